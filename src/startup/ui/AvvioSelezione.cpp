#include "startup/ui/AvvioSelezione.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "archive/AccessoServer.h"
#include "archive/Percorsi.h"
#include "config/Password.h"
#include "config/ui/F_Pass.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "core/ui/Finestre.h"
#include "legacy/ImportazioneJet.h"
#include "legacy/LetturaJet.h"
#include "startup/AggiornamentoOnLine.h"
#include "startup/Avvio.h"
#include "startup/Backup.h"
#include "startup/CreazioneEOttimizzazione.h"
#include "startup/Spostamento.h"
#include "startup/ui/info.h"
#include "ui_AvvioSelezione.h"

namespace {
// Shown under the list for an archive of the earlier Windows program, which OK imports.
const QString MessaggioArchivioJet = QStringLiteral(
    "Archivio della versione precedente: premere OK per importarlo in un nuovo archivio");
// ... and for a Jet file of another program, told as soon as it is chosen.
const QString MessaggioJetEstraneo = QStringLiteral(
    "File di Access di un altro programma: non è un archivio della versione precedente");
const QString ImpostazioneNonSalvata = QStringLiteral("Impostazione del backup non salvata. ");
// Shown under the list for a server archive whose server asks the user's password, which OK asks.
const QString MessaggioPasswordServer =
    QStringLiteral("Il server dell'archivio chiede la password: premere OK per inserirla");
constexpr int LarghezzaTwip = 9405;
constexpr int TwipPerPixel = 15;
// What the window keeps below the separator that closes it.
constexpr int MargineSotto = 8;
}  // namespace

AvvioSelezione::AvvioSelezione(Contesto& contesto, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui(new Ui::AvvioSelezione),
      c_(contesto),
      TimerRefresh(new QTimer(this)) {
    ui->setupUi(this);
    // Paths and archive names are shown as they are, never read as markup.
    for (QLabel* etichetta :
         {ui->Nome, ui->Percorso, ui->Messaggio, ui->PercorsoBackup, ui->LabelBackup}) {
        etichetta->setTextFormat(Qt::PlainText);
    }
    ui->Messaggio->setVisible(false);
    // Outside a dialog a button ignores Enter; here a button reached with Tab takes it, as users
    // of the program have always pressed them.
    for (QPushButton* pulsante : findChildren<QPushButton*>()) {
        pulsante->setAutoDefault(true);
    }
    SuggerimentiSoloSeAttivi(this);
    ui->CartellaArchivi->installEventFilter(this);
    ui->CartellaArchivi->viewport()->installEventFilter(this);

    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    TimerRefresh->setInterval(5000);

    // The timer keeps running once started, also while the main window is open; but a hidden
    // list has nobody to show changes to, and its refresh would publish whatever archive it
    // selects: an archive renamed, or a share lost for a moment, would move the main window's
    // work onto another archive. So it refreshes only while the window is on screen.
    connect(TimerRefresh, &QTimer::timeout, this, [this] {
        // A tick during the wait for an archive is skipped: the next one comes in 5 seconds.
        if (isVisible() && !selezioneInCorso_) {
            AggiornaElenco();
        }
    });
    connect(ui->CartellaArchivi, &QListWidget::currentRowChanged, this, [this](int riga) {
        if (riga >= 0) {
            ArchivioSelezionato();
        }
    });
    connect(ui->CartellaArchivi, &QListWidget::itemDoubleClicked, this, &AvvioSelezione::OK_Click);
    connect(ui->OK, &QPushButton::clicked, this, &AvvioSelezione::OK_Click);
    connect(ui->annulla, &QPushButton::clicked, this, &AvvioSelezione::annulla_Click);
    connect(ui->Impostazioni, &QPushButton::clicked, this,
            [this] { ApriChiudiImpostazioni(!impostazioniAperte_); });
    connect(ui->MostraInfo, &QPushButton::clicked, this, &AvvioSelezione::MostraInfo_Click);
    connect(ui->AggiornamentoOnLine, &QPushButton::clicked, this, [this] {
        ui->OK->setFocus();
        AggiornamentoOnLine(c_);
    });
    connect(ui->ApriCartellaArchivi, &QPushButton::clicked, this,
            &AvvioSelezione::ApriCartellaArchivi_Click);
    connect(ui->SelezionaPercorso, &QPushButton::clicked, this,
            &AvvioSelezione::SelezionaPercorso_Click);
    connect(ui->ReImpostaPercorso, &QPushButton::clicked, this,
            &AvvioSelezione::ReImpostaPercorso_Click);
    connect(ui->CreaNuovoArchivio, &QPushButton::clicked, this,
            &AvvioSelezione::CreaNuovoArchivio_Click);
    connect(ui->OttimizzaArchivio, &QPushButton::clicked, this,
            &AvvioSelezione::OttimizzaArchivio_Click);
    connect(ui->SpostaArchivio, &QPushButton::clicked, this, &AvvioSelezione::SpostaArchivio_Click);
    connect(ui->Backup, &QPushButton::clicked, this, &AvvioSelezione::Backup_Click);
    connect(ui->SelezionaPercorsoBackup, &QPushButton::clicked, this,
            &AvvioSelezione::SelezionaPercorsoBackup_Click);
    connect(ui->ApriCartellaBakcup, &QPushButton::clicked, this,
            &AvvioSelezione::ApriCartellaBakcup_Click);
    // Only the user's click stores the option, not the box being set from the archive.
    connect(ui->SalvataggioAutomatico, &QCheckBox::clicked, this,
            &AvvioSelezione::SalvataggioAutomatico_Click);

    // The load.
    ApriChiudiImpostazioni(false);
    CentraFinestra(this);
    rigaFilePercorso_ = SistemaCartelle(c_);
    primaAttivazione_ = true;
}

AvvioSelezione::~AvvioSelezione() {
    delete ui;
}

QString AvvioSelezione::Percorso() const {
    return ui->Percorso->text();
}
QString AvvioSelezione::Nome() const {
    return ui->Nome->text();
}
QString AvvioSelezione::Messaggio() const {
    return ui->Messaggio->text();
}

// Shown, and from here on kept, in the system's own form: a folder saved with '/' (or given so on
// the command line) reads on Windows as Windows writes it.
void AvvioSelezione::ImpostaPercorso(const QString& percorso) {
    const QString nativo = QDir::toNativeSeparators(percorso);
    if (nativo != ui->Percorso->text()) {
        ui->Percorso->setText(nativo);
        AggiornaElenco();
    }
}

void AvvioSelezione::ImpostaNome(const QString& nome) {
    if (nome != ui->Nome->text()) {
        ui->Nome->setText(nome);
        NomeCambiato();
    }
}

void AvvioSelezione::ImpostaMessaggio(const QString& messaggio) {
    if (messaggio != ui->Messaggio->text()) {
        ui->Messaggio->setText(messaggio);
        MessaggioCambiato();
    }
}

void AvvioSelezione::Form_Activate() {
    if (primaAttivazione_) {
        primaAttivazione_ = false;
        const ImpostazioniSalvate salvate = LeggiImpostazioni(c_);
        ImpostaNome(salvate.nome);
        ImpostaPercorso(salvate.percorso);
        if (Percorso().trimmed().isEmpty()) {
            ImpostaPercorso(c_.CartellaArchiviPredefinita);
        }
        if (ControllaPercorsoArchivio(c_, rigaFilePercorso_)) {
            AggiornaElenco();
            c_.dialoghi->Messaggio(
                QStringLiteral("Attenzione è stato eseguito un aggiornamento software con "
                               "spostamento archivio dati (archivio.mdb)"),
                Icona::Informazione);
            if (c_.Termina) {
                c_.Termina(0);
            }
            return;
        }
        // A first start with no archive yet: the panel with "Crea un nuovo archivio" is shown
        // at once, so a new user finds the way to a first archive.
        if (ui->CartellaArchivi->count() == 0) {
            ApriChiudiImpostazioni(true);
        }
        if (std::exchange(importaDopoAttivazione_, false)) {
            // Once the window is on screen and settled, not from inside its activation.
            QTimer::singleShot(0, this, [this] { OffriImportazione(); });
        }
    }
    if (ui->CartellaArchivi->count() == 0 && ui->CreaNuovoArchivio->isVisible()) {
        ui->CreaNuovoArchivio->setFocus();
    } else if (ui->CartellaArchivi->isEnabled() && ui->CartellaArchivi->isVisible()) {
        ui->CartellaArchivi->setFocus();
    } else if (ui->OK->isEnabled() && ui->OK->isVisible()) {
        ui->OK->setFocus();
    }
    setWindowTitle(QStringLiteral("Tarvenna ver.") + c_.VersioneProgramma);
}

void AvvioSelezione::AggiornaElenco() {
    if (selezioneInCorso_) {
        aggiornaDopoSelezione_ = true;
        return;
    }
    AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    const ElencoArchivi elenco = LeggiElencoArchivi(Percorso());
    if (!elenco.ok()) {
        ui->CartellaArchivi->clear();
        ImpostaNome(QString());
        ImpostaMessaggio(QStringLiteral("%1 (%2)").arg(elenco.descrizione).arg(elenco.codice));
        return;
    }
    QStringList elencate;
    for (int i = 0; i < ui->CartellaArchivi->count(); ++i) {
        elencate << ui->CartellaArchivi->item(i)->text();
    }
    // The same names as shown: the list is left as it is, so a refresh every few seconds does
    // not take the user's scrolling back to the chosen archive.
    const bool invariato = elencate == elenco.nomi;
    if (!invariato) {
        ui->CartellaArchivi->clear();
        ui->CartellaArchivi->addItems(elenco.nomi);
        // A server archive's entry tells where its data is.
        for (int i = 0; i < ui->CartellaArchivi->count(); ++i) {
            QListWidgetItem* voce = ui->CartellaArchivi->item(i);
            if (const QString luogo = LuogoArchivio(UnisciPercorso(Percorso(), voce->text()));
                !luogo.isEmpty()) {
                voce->setToolTip(QStringLiteral("Archivio sul server %1").arg(luogo));
            }
        }
    }

    // Selecting an entry runs the archive-selected step, also when it is the one already
    // selected in a list that did not change.
    const auto seleziona = [this](qsizetype riga) {
        if (ui->CartellaArchivi->currentRow() == riga) {
            ArchivioSelezionato();
        } else {
            ui->CartellaArchivi->setCurrentRow(static_cast<int>(riga));
        }
    };
    const QString nome = Nome();
    if (!nome.isEmpty() && !elenco.nomi.isEmpty()) {
        // The exact name first: on a file system that tells letter case apart, two archives may
        // differ only in case, and the saved one is the one meant.
        qsizetype trovato = elenco.nomi.indexOf(nome);
        for (qsizetype i = 0; trovato < 0 && i < elenco.nomi.size(); ++i) {
            if (elenco.nomi.at(i).compare(nome, Qt::CaseInsensitive) == 0) {
                trovato = i;
            }
        }
        if (trovato >= 0) {
            seleziona(trovato);
            return;
        }
    }
    // The list as read holds no selection yet: the first archive is taken.
    if (!elenco.nomi.isEmpty() && !elenco.nomi.front().trimmed().isEmpty()) {
        ImpostaNome(elenco.nomi.front());
        seleziona(0);
        return;
    }
    ImpostaNome(QString());
    NomeCambiato();
    ImpostaMessaggio(QString());
}

void AvvioSelezione::NomeCambiato() {
    AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    AbilitaOK();
}

void AvvioSelezione::MessaggioCambiato() {
    ui->Messaggio->setVisible(!Messaggio().isEmpty());
    AbilitaOK();
}

// OK needs an archive name and no pending error, whichever of the two changed last: an error
// cleared while no archive is listed must not open the main window on the bare folder.
void AvvioSelezione::AbilitaOK() {
    ui->OK->setEnabled(!Nome().trimmed().isEmpty() &&
                       (Messaggio().isEmpty() || accessoDaChiedere_ ||
                        (Messaggio() == MessaggioArchivioJet && ArchivioJet())));
}

// What the Jet file chosen is, by its tables: an archive of the earlier program to import, or
// another program's file (or one that cannot be read) that OK has nothing to do with.
QString AvvioSelezione::MessaggioFileJet() const {
    const EsitoLetturaJet elenco = LeggiElencoTabelleJet(QDir(Percorso()).filePath(Nome()));
    if (!elenco.ok()) {
        return elenco.errore;
    }
    return ArchivioDellaVersionePrecedente(elenco.tabelle) ? MessaggioArchivioJet
                                                           : MessaggioJetEstraneo;
}

void AvvioSelezione::OffriImportazione() {
    if (primaAttivazione_) {
        importaDopoAttivazione_ = true;
        return;
    }
    if (ArchivioJet()) {
        ImportaArchivioPrecedente();
    }
}

// An archive of the earlier Windows program (a Jet file): it cannot be opened, only imported.
bool AvvioSelezione::ArchivioJet() const {
    return !Nome().trimmed().isEmpty() && FileJet(QDir(Percorso()).filePath(Nome()));
}

void AvvioSelezione::ArchivioSelezionato() {
    const QScopedValueRollback<bool> inCorso(selezioneInCorso_, true);
    const QListWidgetItem* voce = ui->CartellaArchivi->currentItem();
    if (voce && !voce->text().isEmpty()) {
        ImpostaNome(voce->text());
        MemorizzaPercorso(c_, Percorso(), Nome());
    }
    MostraImpostazioniBackup();
}

// CaricaImpostazioniBackup: the backup settings of the chosen archive.
void AvvioSelezione::MostraImpostazioniBackup() {
    ImpostaMessaggio(QString());
    const ImpostazioniBackup backup = CaricaImpostazioniBackup(c_, Nome());
    ui->PercorsoBackup->setText(QDir::toNativeSeparators(backup.PercorsoBackup));
    ui->SalvataggioAutomatico->setChecked(backup.SalvataggioAutomatico);
    MostraTitoloBackup(backup.LabelBackup);
    // A server that wants the user's password is asked it by OK, never by a mere selection: the
    // list is read again every few seconds.
    using namespace CodiciErrore;
    accessoDaChiedere_ =
        backup.errore.codice == PasswordRichiesta || backup.errore.codice == AccessoNegato;
    ImpostaMessaggio(ArchivioJet()                               ? MessaggioFileJet()
                     : backup.errore.codice == PasswordRichiesta ? MessaggioPasswordServer
                                                                 : backup.Messaggio);
    if (std::exchange(aggiornaDopoSelezione_, false)) {
        selezioneInCorso_ = false;
        AggiornaElenco();
    }
}

// The frame's title names the archive: a long name is shortened in its middle, so that its start
// and its end both show, and the tooltip gives the whole title.
void AvvioSelezione::MostraTitoloBackup(const QString& titolo) {
    QString testo = titolo;
    const QString nome = Nome();
    const QFontMetrics misure(ui->LabelBackup->font());
    const int spazio = ui->LabelBackup->contentsRect().width();
    if (misure.horizontalAdvance(titolo) > spazio) {
        const bool conNome = !nome.isEmpty() && titolo.endsWith(nome);
        const QString inizio = conNome ? titolo.left(titolo.size() - nome.size()) : QString();
        testo = inizio + misure.elidedText(conNome ? nome : titolo, Qt::ElideMiddle,
                                           spazio - misure.horizontalAdvance(inizio));
    }
    ui->LabelBackup->setText(testo);
    ui->LabelBackup->setToolTip(testo == titolo ? QString() : titolo);
}

void AvvioSelezione::ApriChiudiImpostazioni(bool apri) {
    ui->Line1->setVisible(!apri);
    ui->Line2->setVisible(apri);
    // The panel's controls are out of reach of the keyboard, too, while it is closed.
    for (QWidget* riquadro : {ui->FramePercorso, ui->FrameGestione, ui->FrameBackup}) {
        riquadro->setVisible(apri);
    }
    const QRect separatore = apri ? ui->Line2->geometry() : ui->Line1->geometry();
    setFixedSize(LarghezzaTwip / TwipPerPixel, separatore.bottom() + 1 + MargineSotto);
    impostazioniAperte_ = apri;
}

void AvvioSelezione::OK_Click() {
    // Double click and Enter in the list come here too: only with an archive that can be opened,
    // and not while the one chosen is still being read.
    if (!ui->OK->isEnabled() || selezioneInCorso_) {
        return;
    }
    if (ArchivioJet()) {
        ImportaArchivioPrecedente();
        return;
    }
    const EsitoSalvataggio percorso = AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    if (!AccessoAlServer()) {
        return;
    }
    const EsitoSalvataggio impostazioni = MemorizzaPercorso(c_, Percorso(), Nome());
    if (!percorso || !impostazioni) {
        // The archive opens all the same; the files beside the program keep the last choice
        // they could hold whole.
        c_.dialoghi->Messaggio(QStringLiteral("La scelta dell'archivio non è stata salvata (%1): "
                                              "al prossimo avvio sarà proposta la scelta "
                                              "precedente.")
                                   .arg(percorso ? impostazioni.errore : percorso.errore),
                               Icona::Avviso);
    }
    ApriChiudiImpostazioni(false);
    // Hidden first: a main window that cannot open brings this window back at once.
    hide();
    Q_EMIT ArchivioScelto();
}

void AvvioSelezione::annulla_Click() {
    if (c_.Termina) {
        c_.Termina(0);
    }
}

void AvvioSelezione::MostraInfo_Click() {
    if (!info_) {
        info_ = new info(c_, this);
    }
    info_->open();
}

void AvvioSelezione::ApriCartellaArchivi_Click() {
    TimerRefresh->start();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(Percorso())));
}

void AvvioSelezione::SelezionaPercorso_Click() {
    const QString scelta =
        c_.dialoghi->ScegliCartella(QStringLiteral("Seleziona una cartella:"), Percorso());
    if (scelta.trimmed().isEmpty()) {
        return;
    }
    ImpostaPercorso(scelta);
    MemorizzaPercorso(c_, Percorso(), Nome());
}

void AvvioSelezione::ReImpostaPercorso_Click() {
    const QString predefinita = c_.CartellaArchiviPredefinita;
    if (StessoPercorso(Percorso(), predefinita)) {
        c_.dialoghi->Messaggio(QStringLiteral("Il percorso predefinito è già quello impostato"),
                               Icona::Informazione);
        return;
    }
    const Risposta risposta = c_.dialoghi->Messaggio(
        QStringLiteral("Reimpostare il percorso della cartella archivi in :\n\n") + predefinita,
        Icona::Domanda, Pulsanti::SiNo);
    if (risposta == Risposta::Si) {
        ImpostaPercorso(predefinita);
        MemorizzaPercorso(c_, Percorso(), Nome());
    }
}

// The file name of a new archive in the archives folder, asked of the user under the name rules;
// empty when the user gives none. A name refused (by the rules, or because an archive of the
// folder has it: its configuration would be reset to the defaults) keeps the box open with the
// typed text and the reason.
QString AvvioSelezione::ChiediNomeNuovoArchivio(const QString& richiesta, const QString& titolo,
                                                const QString& proposto) {
    const auto controllo = [this](const QString& digitato) {
        const QString nome = digitato.trimmed();
        if (const QString motivo = MotivoNomeDbRifiutato(nome); !motivo.isEmpty()) {
            return motivo;
        }
        if (const QString esistente = ArchivioEsistente(Percorso(), nome + QStringLiteral(".mdb"));
            !esistente.isEmpty()) {
            return QStringLiteral("Nella cartella archivi esiste già %1: indicare un altro nome.")
                .arg(esistente);
        }
        return QString();
    };
    const QString nome =
        c_.dialoghi->ChiediTestoControllato(richiesta, titolo, proposto, controllo).trimmed();
    return nome.isEmpty() ? QString() : nome + QStringLiteral(".mdb");
}

void AvvioSelezione::CreaNuovoArchivio_Click() {
    const QString file =
        ChiediNomeNuovoArchivio(QStringLiteral("Indicare il nome dell'archivio da creare"),
                                QStringLiteral("Creazione Nuovo Archivio"), QString());
    if (file.isEmpty()) {
        return;
    }
    ImpostaNome(file);
    AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    const QString archivio = c_.PercorsoArchivio;
    const ErroreDB errore =
        SottoClessidra(Clessidra, [this] { return CreaArchivioNuovo(c_, ControlloStruttura); });
    AggiornaElenco();
    if (errore.ok()) {
        c_.dialoghi->Messaggio(QStringLiteral("Operazione Effettuata"), Icona::Informazione);
    } else {
        // Said with the archive's name: nothing is made elsewhere in its place.
        c_.dialoghi->Messaggio(QStringLiteral("Creazione dell'archivio %1 non riuscita. ")
                                       .arg(QDir::toNativeSeparators(archivio)) +
                                   MessaggioErrore(errore),
                               Icona::Errore);
    }
}

// What reads or changes the chosen archive from here (its backup, compaction, backup settings)
// asks its password first, as the configuration window's load does; once given, it is not asked
// again while the same archive stays chosen. False when the action is not to run; when the
// archive cannot be read, the user is told `rifiuto` and why.
bool AvvioSelezione::PasswordAccettata(const QString& rifiuto) {
    AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    if (!AccessoAlServer()) {
        return false;
    }
    if (!passwordAccettataPer_.isEmpty() &&
        StessoPercorso(passwordAccettataPer_, c_.PercorsoArchivio)) {
        return true;
    }
    const std::function<bool()> chiedi =
        ChiediPassword ? ChiediPassword : [this] { return ChiediPasswordConFinestra(c_); };
    // Its read waits for a busy archive as every operation does.
    const ErroreDB e = VerificaPassword(c_, chiedi);
    using namespace CodiciErrore;
    // No file, or no configuration: no password to ask; the action says what it finds.
    if (e.codice == FileNonTrovato || e.codice == TabellaNonTrovata) {
        return true;
    }
    if (!e.ok()) {
        c_.dialoghi->Messaggio(rifiuto + MessaggioErrore(e), Icona::Errore);
        return false;
    }
    if (!c_.PasswordVerificata) {
        return false;
    }
    passwordAccettataPer_ = c_.PercorsoArchivio;
    return true;
}

// The server's password for the archive chosen, when its server asks one, asked before anything
// is done on it (its settings shown again once they can be read). False when the user gave none
// that the server took; a refusal is told.
bool AvvioSelezione::AccessoAlServer() {
    ErroreDB e;
    {
        // While the box is open the list stays as it is, as during any read of the archive.
        const QScopedValueRollback<bool> inCorso(selezioneInCorso_, true);
        e = AccediAlServer(c_, c_.PercorsoArchivio);
    }
    if (e.codice == CodiciErrore::AccessoNegato) {
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
    }
    if (!e.ok()) {
        return false;
    }
    if (accessoDaChiedere_) {
        // What could not be read before the password, shown now; a failure of its own keeps the
        // archive closed, as for any archive.
        MostraImpostazioniBackup();
        return ui->OK->isEnabled();
    }
    return true;
}

void AvvioSelezione::SpostaArchivio_Click() {
    AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    if (Nome().trimmed().isEmpty()) {
        c_.dialoghi->Messaggio(
            QStringLiteral("Scegliere prima nell'elenco l'archivio da spostare."),
            Icona::Informazione);
        return;
    }
    if (!PasswordAccettata(QStringLiteral("Spostamento non eseguito. "))) {
        return;
    }
    EseguiSpostamento(c_, c_.PercorsoArchivio, Percorso(), Clessidra);
    AggiornaElenco();
}

void AvvioSelezione::OttimizzaArchivio_Click() {
    AggiornaDBPath_e_Variabili(c_, Percorso(), Nome());
    if (Nome().trimmed().isEmpty() || !QFileInfo(c_.PercorsoArchivio).isFile()) {
        return;
    }
    if (!PasswordAccettata(QStringLiteral("Ottimizzazione non eseguita. "))) {
        return;
    }
    EseguiOttimizzazione(c_, c_.PercorsoArchivio, Icona::Informazione, Clessidra);
}

void AvvioSelezione::Backup_Click() {
    if (!PasswordAccettata(QStringLiteral("Backup non eseguito: "))) {
        return;
    }
    // The folder as the archive names it now: another copy may have changed it since the list
    // was read.
    MostraImpostazioniBackup();
    EseguiBackupManuale(c_, ui->PercorsoBackup->text(), Clessidra);
}

void AvvioSelezione::SelezionaPercorsoBackup_Click() {
    if (!PasswordAccettata(ImpostazioneNonSalvata)) {
        return;
    }
    const QString scelta =
        c_.dialoghi->ScegliCartella(QStringLiteral("Seleziona una cartella:"), Percorso());
    if (scelta.trimmed().isEmpty()) {
        return;
    }
    ui->PercorsoBackup->setText(QDir::toNativeSeparators(scelta));
    MemorizzaPercorsoBackup();
}

void AvvioSelezione::ApriCartellaBakcup_Click() {
    TimerRefresh->start();
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QDir::fromNativeSeparators(ui->PercorsoBackup->text())));
}

void AvvioSelezione::SalvataggioAutomatico_Click() {
    if (!PasswordAccettata(ImpostazioneNonSalvata)) {
        // The box shows again what the archive holds.
        ui->SalvataggioAutomatico->setChecked(!ui->SalvataggioAutomatico->isChecked());
        return;
    }
    MemorizzaPercorsoBackup();
}

void AvvioSelezione::MemorizzaPercorsoBackup() {
    if (c_.NomeArchivio.isEmpty() && c_.PercorsoCartellaArchivi.isEmpty()) {
        return;
    }
    const ErroreDB e = SalvaImpostazioniBackup(c_, ui->PercorsoBackup->text(),
                                               ui->SalvataggioAutomatico->isChecked());
    ImpostaMessaggio(QString());
    if (!e.ok()) {
        // The setting was not stored: say so, and show again what the archive holds.
        c_.dialoghi->Messaggio(ImpostazioneNonSalvata + MessaggioErrore(e), Icona::Errore);
        MostraImpostazioniBackup();
    }
}

void AvvioSelezione::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::ActivationChange && isActiveWindow()) {
        Form_Activate();
    }
}

void AvvioSelezione::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Without a window manager (or when it refuses the focus) the window may never become active:
    // its first activation then runs once it is on screen all the same.
    if (primaAttivazione_) {
        QTimer::singleShot(0, this, [this] {
            if (primaAttivazione_) {
                Form_Activate();
            }
        });
    }
}

void AvvioSelezione::closeEvent(QCloseEvent* evento) {
    // The last window of the program: closing it ends the program.
    evento->accept();
    if (c_.Termina) {
        c_.Termina(0);
    }
}

bool AvvioSelezione::eventFilter(QObject* oggetto, QEvent* evento) {
    // A click or a key in the list while the archive chosen is still being read is ignored: half
    // applied, it would highlight one archive and have OK open another.
    if (selezioneInCorso_ &&
        (oggetto == ui->CartellaArchivi || oggetto == ui->CartellaArchivi->viewport()) &&
        (evento->type() == QEvent::MouseButtonPress ||
         evento->type() == QEvent::MouseButtonDblClick || evento->type() == QEvent::KeyPress)) {
        return true;
    }
    if (oggetto == ui->CartellaArchivi && PressioneInvio(evento)) {
        OK_Click();
        return true;
    }
    return QWidget::eventFilter(oggetto, evento);
}

// The old archive is only read; the new one is made beside it under the new-archive name rules,
// and opened once it is complete and checked.
void AvvioSelezione::ImportaArchivioPrecedente() {
    const QString vecchio = QDir(Percorso()).filePath(Nome());
    // The file is looked at before anything is asked: whether it is an archive of the earlier
    // program is told first, and the tables read here are the ones imported.
    const EsitoLetturaJet lettura =
        SottoClessidra(Clessidra, [&] { return LeggiFileJet(vecchio); });
    if (!lettura.ok()) {
        c_.dialoghi->Messaggio(QStringLiteral("Importazione non riuscita: nessun nuovo archivio è "
                                              "stato creato.\n\n") +
                                   lettura.errore,
                               Icona::Errore);
        return;
    }
    if (!ArchivioDellaVersionePrecedente(lettura.tabelle)) {
        c_.dialoghi->Messaggio(DescrizioneFileJetEstraneo(Nome(), lettura.tabelle), Icona::Avviso);
        return;
    }
    if (c_.dialoghi->Messaggio(QStringLiteral("%1 è un archivio della versione precedente del "
                                              "programma.\n\nImportarlo in un nuovo archivio "
                                              "nella stessa cartella? Il file %1 non viene "
                                              "modificato.")
                                   .arg(Nome()),
                               Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    const QString file =
        ChiediNomeNuovoArchivio(QStringLiteral("Indicare il nome del nuovo archivio"),
                                QStringLiteral("Importazione Archivio"),
                                QFileInfo(NomeArchivioImportato(vecchio)).completeBaseName());
    if (file.isEmpty()) {
        return;
    }
    const EsitoImportazione esito = SottoClessidra(Clessidra, [&] {
        return ScriviArchivioDaJet(lettura.tabelle, QDir(Percorso()).filePath(file));
    });
    QStringList righe;
    if (!esito.campiIgnorati.isEmpty()) {
        righe << QStringLiteral("Campi non importati (il nuovo archivio non li prevede): ") +
                     esito.campiIgnorati.join(QStringLiteral(", "));
    }
    if (!esito.tabelleIgnorate.isEmpty()) {
        righe << QStringLiteral("Tabelle non importate (il nuovo archivio non le prevede): ") +
                     esito.tabelleIgnorate.join(QStringLiteral(", "));
    }
    if (!esito.ok()) {
        righe.prepend(QStringLiteral("Importazione non riuscita: nessun nuovo archivio è stato "
                                     "creato.\n\n") +
                      esito.errore);
        c_.dialoghi->Messaggio(righe.join(QStringLiteral("\n\n")), Icona::Errore);
        return;
    }
    QStringList conteggi{
        QStringLiteral("Importazione completata. Righe importate in %1:").arg(file)};
    for (const ConteggioTabella& c : esito.conteggi) {
        conteggi << QStringLiteral("%1: %2").arg(c.tabella).arg(c.righe);
    }
    righe.prepend(conteggi.join(QLatin1Char('\n')));
    c_.dialoghi->Messaggio(righe.join(QStringLiteral("\n\n")), Icona::Informazione);
    ImpostaNome(file);
    MemorizzaPercorso(c_, Percorso(), Nome());
    AggiornaElenco();
    OK_Click();
}
