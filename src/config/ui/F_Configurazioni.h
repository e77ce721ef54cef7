#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "archive/ControlloStruttura.h"
#include "config/Configurazione.h"
#include "startup/Backup.h"

namespace Ui {
class F_Configurazioni;
}
struct Contesto;

// The configuration window: the archive's configuration row (company header, logo, default
// printer, backup folder and options, hidden bank data) with its save, the program password, and
// the computer's identity. It has no close box: Chiudi reloads the run's settings and has the
// main window opened again. It holds no SQL.
//
// The backup and restore controls (Backup, Command5, Command3, Command9, List1, DataBackup,
// RipristinaDb) run the backup code of startup/Backup.h and startup/CreazioneEOttimizzazione.h.
class F_Configurazioni : public QWidget {
    Q_OBJECT
  public:
    explicit F_Configurazioni(Contesto& contesto, QWidget* parent = nullptr);
    ~F_Configurazioni() override;

    // The password prompt (F_Pass); true when the right password was typed.
    std::function<bool()> ChiediPassword;
    // The structure check run by the hidden "CREAZIONE ARCHIVI" step.
    std::function<EsitoControllo()> ControlloStruttura;
    // Closes the main window and opens it again (its whole load runs); called by Chiudi.
    std::function<void()> RiapriPrincipale;
    // What a restore does around the archive's replacement (the main window closed and opened
    // again, the structure check); empty steps do nothing.
    std::function<PassiRipristino()> Ripristino;

    // The load, in its order. False when the program was ended (password refused) and the
    // window must not be shown.
    bool Form_Load();

    void Command4_Click();   // Salva Configurazione
    void Command1_Click();   // Chiudi
    void Command11_Click();  // the password's Salva
    void Command8_Click();   // Seleziona Immagine
    void Command20_Click();  // Cancella Immagine
    void Command2_Click();   // CREAZIONE ARCHIVI (hidden)
    void MostraDati_Click();
    // Backup and restore.
    void Backup_Click();
    void Command5_Click();  // Seleziona Percorso
    void Command3_Click();  // Ottimizza Archivio
    void Command9_Click();  // Visualizza backup effettuati
    void List1_Click();
    void DataBackup_Change();
    void RipristinaDb_Click();
    void caricastampanti();
    // Closes the window without Chiudi's steps: the main window it belonged to has gone.
    void ChiudiSenzaRiaprire();

    // The picture shown in Logo, as it will be stored.
    const QImage& LogoMostrato() const { return logo_; }

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

  private:
    void MostraLogo(const QImage& immagine);
    // The control that shows the field of that name (a field of the window's, NellaFinestra).
    QWidget* Controllo(const QString& campo) const;
    // The window's fields into their controls, and back.
    void CaricaRiga(const RigaConfigurazione& riga);
    RigaConfigurazione LeggiControlli() const;
    void ImpostaPromptPassword();

    Ui::F_Configurazioni* ui;
    Contesto& c_;
    QImage logo_;
    bool chiusuraConsentita_ = false;
    bool ricercaInCorso_ = false;
};
