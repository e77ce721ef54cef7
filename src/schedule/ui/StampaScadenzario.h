#pragma once

#include "output/MotoreReport.h"

struct Contesto;
class QWidget;
class QPagedPaintDevice;

// Runs one printout of the report engine for a window: to Qt's print preview (zoom, pages, print,
// save as PDF) or straight to a printer, with the pages' progress shown and a cancel button. A
// failure (no report file, an invalid one, an archive that cannot be read, no usable printer) is
// told in a message that names the cause; the calling window is left as it was.
class StampaScadenzario {
  public:
    enum class Destinazione { Anteprima, Stampante };

    StampaScadenzario(Contesto& contesto, QWidget* finestra);

    // True when the printout was shown or printed.
    bool Esegui(const RichiestaReport& richiesta, Destinazione destinazione);

    // The title of the preview window.
    static QString TitoloAnteprima();

  private:
    // Draws the prepared report with a progress window; false when it failed or was cancelled
    // (the reason already told, except for a cancel).
    bool Disegna(QPagedPaintDevice& dispositivo);
    // Over `sopra`, the window the user is looking at (the preview).
    bool SalvaPdf(QWidget* sopra);

    Contesto& c_;
    QWidget* finestra_;
    Report report_;
};
