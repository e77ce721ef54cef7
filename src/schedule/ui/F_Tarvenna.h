#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "archive/ControlloStruttura.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "schedule/Selezione.h"

namespace Ui {
class F_Tarvenna;
}
struct Contesto;
class QLineEdit;
class PannelloAnagrafiche;
class Ancore;

// The main window: the schedule of the archive at PercorsoArchivio, its filter bar, the grid with
// count and totals, the entry row and the operations on the movements shown. It keeps no
// connection open: every routine opens the archive, works and closes it.
class F_Tarvenna : public QWidget {
    Q_OBJECT
  public:
    explicit F_Tarvenna(Contesto& contesto, QWidget* parent = nullptr);
    ~F_Tarvenna() override;

    enum class EsitoCaricamento {
        Aperta,        // ready to be shown
        DaRicaricare,  // the archive was just created: load a new window afresh
        Fallita,       // the archive cannot be used; the user has been told
        Terminata      // the program was ended (password refused, archive newer than program)
    };
    // The load, in its order, with its own handling of a missing or busy archive.
    EsitoCaricamento Form_Load();

    // The structure check run when the load finds no archive or a missing table. The program
    // sets it to the one with the creation window; on its own the window runs it silently.
    std::function<EsitoControllo()> ControlloStruttura;
    // The configuration window (PConfigurazione) and the default printer's window (Command2, the
    // "S" button), opened by the program.
    std::function<void()> ApriConfigurazione;
    std::function<void()> ApriSelezioneStampante;
    // The import of electronic invoices, opened by the program: true when it wrote movements,
    // which the schedule then shows. ApriAllegati: the files kept with the movement with that key.
    std::function<bool()> ImportaFatture;
    std::function<void(qint64 indice, const QString& descrizione)> ApriAllegati;

    // The grid's rows, the registry card panel and whether the due-soon notice stands above the
    // entry row, as the tests read them.
    ModelloMovimenti& Modello() { return modello_; }
    PannelloAnagrafiche& Pannello() { return *pannello_; }
    bool AvvisoScadenzeVisibile() const;

    // The pause after the last key typed in the search box before the grid narrows.
    static constexpr int RitardoRicercaMs = 300;

  Q_SIGNALS:
    // The user closed the window (Disconnetti or its close box): the startup window comes back.
    void Disconnessa();

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

  private:
    // The calendar for one date box; the picked date text, or empty.
    QString ScegliData();

    // Routines shared by several handlers.
    Filtro LeggiFiltro() const;
    void Aggiorna();
    void AggiornaGriglia(const Filtro& filtro);
    void MostraTotali(const Totali& totali);
    // After a write of movements: the rows of the keys `tolte` leave the grid, the movements
    // with the keys `lette` are read back with the selection's conditions and those it shows
    // take their places, with count, totals and the due-soon notice to match. `come` holds the
    // row loaded in the entry row as the grid showed it, if any. Gives how many of `lette` the
    // selection does not show, -1 when that cannot be told (the archive did not answer).
    qsizetype RiportaCambio(const QList<qint64>& tolte, const QList<qint64>& lette,
                            const RigheMovimenti& come);
    void DimensionaGriglia();
    QList<qint64> ChiaviMostrate() const;
    // The rows the grid shows now, and a page beyond, read if they are not held yet.
    void LeggiRigheVisibili();
    // The rows up to `riga` read; false when they are not held (the user told, or the window
    // refreshed because the selection changed meanwhile).
    bool LeggiRighe(int riga);
    // Every row the grid shows held, as an operation on all of them needs first: false when they
    // cannot be read as the grid shows them (the user has been told why).
    bool LeggiTutte();
    void NascondiVisualizzaSaldo();
    void CaricaAnnoRif();
    void CaricaCombo();
    void CaricaCliFor();
    void PulisciCampi();
    bool controllacampi();

    // Handlers of the controls; some are also reached by keys.
    void Ins_Click();
    void Cancella_Click();
    void Command3_Click();
    void Command17_Click();
    void Command4_Click();
    void RigheArt_Click();
    // The printout of the movements the filter selects, to the preview or the printer.
    void Command1_Click();
    // Writes the movements shown into the day's workbook in a folder the user picks.
    void EsportaExcel_Click();
    // The movements shown as a CSV file for an accountant's spreadsheet, where the user picks.
    void EsportaCsv_Click();
    // Movements from a CSV file: a preview with every row checked, then the valid ones saved.
    void ImportaCsv_Click();
    // The folder the CSV dialogs start from: the last export's, else the documents.
    QString CartellaCsv() const;
    // The folder dialog of the export, with no folder preselected; empty when cancelled.
    QString BrowseForFolder();
    // Opens or closes the registry card panel over the grid.
    void Command5_Click();

    // Splits the movement typed in the entry row into instalments (F_Rate); once they are
    // saved, the grid and the lists are refreshed as after a save.
    void DividiRate_Click();
    // The cash-flow chart of the movements shown (F_FlussoCassa); a month picked there becomes
    // the filter's dates.
    void GraficoFlussoCassa_Click();
    void ScegliMeseFlusso(int anno, int mese);
    // The invoice import and the files of the movement loaded in the entry row.
    void ImportaFatture_Click();
    void Allegati_Click();
    // The due-soon notice above the entry row: "Mostra" sets the filter to the open movements
    // overdue and due soon and refreshes.
    void MostraScadenze_Click();

    // The event filter, split by the control each part serves; true when the event was used.
    bool EventoGriglia(QObject* oggetto, QEvent* evento);
    bool EventoAnno(QEvent* evento);
    bool EventoRicerca(QEvent* evento);
    bool EventoData(QLineEdit* box, QEvent* evento);
    bool EventoRigaInserimento(QWidget* box, QEvent* evento);

    // A missing archive found by the load: created, and the load is to start afresh.
    EsitoCaricamento CreaArchivio();
    // Ends the program with that exit code.
    EsitoCaricamento Termina(int codice);
    void Collega();
    void ImpostaAspetto();
    void AncoraControlli();
    void RipristinaDimensioni();
    void MemorizzaDimensioni();
    void Periodo_(const Periodo& periodo);
    // The closed box's three states: open movements, closed ones, both.
    void ImpostaChiusi(Qt::CheckState stato);
    // A click on a grid heading: that column's order, reversed by a second click.
    void OrdinaPerColonna(int sezione);
    void LasciaData(QLineEdit* box);
    void SpostaFuoco(QWidget* da);
    void TogliEvidenziata();
    void RipristinaOpzioni();
    void MemorizzaOrdinamento();
    void MemorizzaStampa();
    // Whether the movement with that key (0: none loaded) is in the archive; false, with the
    // user told, when the archive cannot say.
    bool Esiste(qint64 indice, bool& esiste);
    void AvvisaErrore(const ErroreDB& errore);
    bool IndicaTestoTroppoLungo(const ErroreDB& errore);
    void PannelloChiuso();
    void FuocoSullaData();
    void ColoraCommand5(bool aperto);
    void PreparaScadenze();
    void AvvisoScadenze();
    void SeguiAvvisoScadenze();
    enum class Riepilogo { Riempito, Vuoto, NonLetto };
    Riepilogo RiempiAvvisoScadenze();
    Movimento MovimentoDigitato() const;
    void AvvisaFuoriSelezione(qsizetype fuori, qsizetype salvati, bool rate);
    bool ChiusoMostrato(qint64 indice) const;

    Ui::F_Tarvenna* ui;
    Contesto& c_;
    ModelloMovimenti modello_;
    // The filter the grid was last filled with. The operations on "the movements shown" use it,
    // not the boxes, which may have been changed since (cl2 and typed dates do not refresh).
    Filtro filtroMostrato_;
    PannelloAnagrafiche* pannello_ = nullptr;
    Ancore* ancore_ = nullptr;
    bool controlloInCorso_ = false;
    bool selezionaAlRilascio_ = false;
    // A change of movements is under way: while it waits for a busy archive the window still
    // takes clicks, and a second save or delete started then would be done twice.
    bool cambioInCorso_ = false;
    bool ingressoGriglia_ = false;  // the grid is given a current row that the user did not pick
    // The days ahead that count as due soon, read at the load.
    int giorniPreavviso_ = GiorniPreavvisoPredefiniti;
    // Whether the last refresh read the archive: only then does the grid say what is shown.
    bool grigliaLetta_ = false;
    // The count and totals shown, kept up to date by the window's own changes.
    TotaliMostrati totaliMostrati_;
    // The grid's row loaded in the entry row, as the grid showed it (none when the row is
    // empty or typed): a save or delete finds it in the grid by its place in the order.
    RigheMovimenti caricata_;
    bool letturaRighe_ = false;  // rows of the grid are being read
    QTimer ritardoRicerca_;
    // The heading clicked last, if any, and its direction: until one is clicked the stored sort
    // option orders the grid.
    Filtro::Colonna colonnaOrdine_ = Filtro::Colonna::Nessuna;
    bool decrescente_ = false;
};
