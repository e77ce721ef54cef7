#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "archive/ControlloStruttura.h"

namespace Ui {
class AvvioSelezione;
}
class QTimer;
struct Contesto;
class info;

// The startup window: the user picks the archives folder and one of its archives, and OK hands
// the chosen archive to the main window. Loaded once per run and only hidden while the main
// window is open; its management panel (folder, archives, backup) opens below the list.
class AvvioSelezione : public QWidget {
    Q_OBJECT
  public:
    // Runs the load: settles the run's folders and files in the context.
    explicit AvvioSelezione(Contesto& contesto, QWidget* parent = nullptr);
    ~AvvioSelezione() override;

    // What runs every time the window becomes active: the first time it restores the last
    // choice, moves an older installation's archive and lists the archives; every time it gives
    // the focus to the list and sets the caption.
    void Form_Activate();

    // Re-reads the archive list of the folder shown and selects the archive (the folder-changed
    // step); also what the refresh timer runs.
    void AggiornaElenco();

    // Opens (true) or closes the management panel.
    void ApriChiudiImpostazioni(bool apri);

    // The shown values the steps act on. Setting a different value runs its change step.
    QString Percorso() const;
    QString Nome() const;
    QString Messaggio() const;
    void ImpostaPercorso(const QString& percorso);
    void ImpostaNome(const QString& nome);
    void ImpostaMessaggio(const QString& messaggio);

    bool ImpostazioniAperte() const { return impostazioniAperte_; }

    // Offers the import of the archive shown when it is a file of the earlier Windows program,
    // as OK does: at once, or after the first activation when that is still to come.
    void OffriImportazione();

    // The structure check run on a new archive; the program plugs in its creation window. Empty:
    // the check without a window.
    std::function<EsitoControllo()> ControlloStruttura;

    // The prompt for the chosen archive's password, asked before an action of this window reads
    // or changes a protected archive; true when the right one was given. Empty: the password
    // window F_Pass.
    std::function<bool()> ChiediPassword;

  Q_SIGNALS:
    // OK: the chosen archive is published in PercorsoArchivio; the main window is to open on it.
    void ArchivioScelto();

  protected:
    void changeEvent(QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    void NomeCambiato();
    void MessaggioCambiato();
    void AbilitaOK();
    bool ArchivioJet() const;
    QString MessaggioFileJet() const;
    void ImportaArchivioPrecedente();
    void ArchivioSelezionato();
    void MostraTitoloBackup(const QString& titolo);
    void OK_Click();
    void annulla_Click();
    void MostraInfo_Click();
    void ApriCartellaArchivi_Click();
    void SelezionaPercorso_Click();
    void ReImpostaPercorso_Click();
    void CreaNuovoArchivio_Click();
    QString ChiediNomeNuovoArchivio(const QString& richiesta, const QString& titolo,
                                    const QString& proposto);
    void OttimizzaArchivio_Click();
    void SpostaArchivio_Click();
    void Backup_Click();
    void SelezionaPercorsoBackup_Click();
    void ApriCartellaBakcup_Click();
    void SalvataggioAutomatico_Click();
    void MostraImpostazioniBackup();
    void MemorizzaPercorsoBackup();
    bool PasswordAccettata(const QString& rifiuto);
    bool AccessoAlServer();

    Ui::AvvioSelezione* ui;
    Contesto& c_;
    QTimer* TimerRefresh;
    info* info_ = nullptr;
    bool primaAttivazione_ = false;
    // OffriImportazione asked before the first activation.
    bool importaDopoAttivazione_ = false;
    bool impostazioniAperte_ = false;
    // The chosen archive is being read (its backup settings), maybe waiting for a busy archive
    // while events are processed: the list, Nome and PercorsoArchivio must not move meanwhile.
    bool selezioneInCorso_ = false;
    // A change of folder asked for during that wait, done once it is over.
    bool aggiornaDopoSelezione_ = false;
    // The first line of "Percorso.txt" as found at load, before this run rewrote it.
    std::optional<QString> rigaFilePercorso_;
    // The chosen archive's server asks a password, or refused the one given: OK asks it.
    bool accessoDaChiedere_ = false;
    // The archive whose password was last given here: not asked again while it stays chosen.
    QString passwordAccettataPer_;
};
