#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

#include "config/Configurazione.h"
#include "output/DefinizioneReport.h"
#include "output/RigheReport.h"

struct Contesto;
class QPagedPaintDevice;

// The program's own report engine: it reads a report definition file, opens the archive itself,
// takes the rows that the selection formula selects in the order of the sort field, and draws
// the pages with QPainter on any paged device: a printer, a PDF file, the preview.

// The company's header and logo for the heading: the archive's configuration row itself, so that
// a heading field is read where every configuration field is (RagSociale, Indirizzo, Cap, Comune,
// Provincia, Piva, Tel, Fax and Logo are drawn).
using IntestazioneAzienda = RigaConfigurazione;

// Everything the program hands the engine for one run.
struct RichiestaReport {
    QString fileReport;        // the definition file
    QString database;          // the archive the report reads
    QString formulaSelezione;  // empty: every row
    // A further condition of the caller's own, as SQL over bound values (" AND ..."), for what
    // the formula language cannot say (the search of typed words); empty: none.
    QString condizioneAggiunta;
    QVariantList parametriAggiunti;
    // "name;value;TRUE": TRUE makes the value the parameter's current value.
    QStringList parametri;
    QString campoOrdinamento;  // "-{Table.field} "; empty: the table's order
    IntestazioneAzienda azienda;
};

struct EsitoReport {
    enum class Stato { Riuscito, Fallito, Annullato };
    Stato stato = Stato::Riuscito;
    QString messaggio;  // what went wrong, for the user
    bool ok() const { return stato == Stato::Riuscito; }
    static EsitoReport Fallito(QString messaggio) { return {Stato::Fallito, std::move(messaggio)}; }
};

// Called before each page is drawn (1-based) with the number of pages; false stops the run.
using AvanzamentoReport = std::function<bool(int pagina, int pagine)>;

class Report {
  public:
    // Reads the definition, checks the formula and the sort field, reads the rows and their
    // totals in one reading of the archive. Nothing is drawn yet.
    EsitoReport Prepara(Contesto& c, const RichiestaReport& richiesta);

    // Sets the definition's page layout on the device and draws every page on it. The device must
    // not be painted on yet.
    EsitoReport Disegna(QPagedPaintDevice& dispositivo,
                        const AvanzamentoReport& avanzamento = {}) const;

    const DefinizioneReport& Definizione() const { return definizione_; }
    qsizetype NumeroRighe() const;

  private:
    // The value of a parameter, "" when it was not given.
    QString Parametro(const QString& nome) const;

    struct Misure;
    Misure Misura(QPagedPaintDevice& dispositivo) const;
    double DisegnaIntestazione(class QPainter& p, const Misure& m) const;

    DefinizioneReport definizione_;
    QMap<QString, QString> parametri_;  // names in lower case
    IntestazioneAzienda azienda_;
    QString dataStampa_;
    RigheReport righe_;
    QList<QPair<QString, QString>> totali_;
};

// Writes the report as a PDF file. The file is written beside its final place and renamed over
// it only when whole: a run that fails or is cancelled leaves what was there before.
EsitoReport ScriviPdf(const Report& report, const QString& percorso,
                      const AvanzamentoReport& avanzamento = {});
