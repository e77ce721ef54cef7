#pragma once

#include <QDialog>

#include "schedule/FlussoCassa.h"

namespace Ui {
class F_FlussoCassa;
}

// The cash-flow chart of the selection the main window shows: receipts and payments of each
// month as bars, the running balance as a line, the months along the bottom. A click on a
// month's bars hands that month back (MeseScelto) and closes the chart; the window does not
// read the archive itself: it is given the figures.
class F_FlussoCassa : public QDialog {
    Q_OBJECT
  public:
    explicit F_FlussoCassa(const FlussoCassa& flusso, QWidget* parent = nullptr);
    ~F_FlussoCassa() override;

    // The month clicked, or anno 0 when none was.
    int AnnoScelto() const { return annoScelto_; }
    int MeseSceltoNumero() const { return meseScelto_; }

    // The month at position `indice` along the axis chosen, as a click on its bars does.
    void ScegliMese(int indice);

  Q_SIGNALS:
    void MeseScelto(int anno, int mese);

  private:
    Ui::F_FlussoCassa* ui;
    FlussoCassa flusso_;
    int annoScelto_ = 0;
    int meseScelto_ = 0;
};
