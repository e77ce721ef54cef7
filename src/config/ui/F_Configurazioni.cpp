#include "config/ui/F_Configurazioni.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>

#include "archive/Archivio.h"
#include "archive/Percorsi.h"
#include "archive/Variabili.h"
#include "config/IdentitaComputer.h"
#include "config/Logo.h"
#include "config/Password.h"
#include "config/ui/F_Pass.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "core/OperazioneInCorso.h"
#include "core/UnaAllaVolta.h"
#include "core/ui/Finestre.h"
#include "output/Stampanti.h"
#include "startup/CreazioneEOttimizzazione.h"
#include "ui_F_Configurazioni.h"

namespace {
const QString PromptPassword =
    QStringLiteral("-----------------Inserisci password----------------");
const QString VarMostraNome = QStringLiteral("F_Configurazioni_MostraNome");
const QString VarMostraIpPrivato = QStringLiteral("F_Configurazioni_MostraIpPrivato");
const QString VarMostraIpPubblico = QStringLiteral("F_Configurazioni_MostraIpPubblico");

// A missing file and a missing table are handled alike: either way the database has to be created.
bool ArchivioDaCreare(const ErroreDB& e) {
    return e.codice == CodiciErrore::FileNonTrovato || e.codice == CodiciErrore::TabellaNonTrovata;
}
}  // namespace

F_Configurazioni::F_Configurazioni(Contesto& contesto, QWidget* parent)
    : QWidget(parent), ui(new Ui::F_Configurazioni), c_(contesto) {
    ui->setupUi(this);
    // No close box: the window is left through Chiudi only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());

    // The frame "Dati Computer" lies inside the window, where the user can reach it.
    ui->Frame14->setVisible(true);
    ui->Frame7->setVisible(false);
    ui->Frame8->setVisible(false);
    ui->Frame9->setVisible(false);

    // A box takes no more than its field holds; the form may allow fewer (the province's two).
    for (const QString& campo : CampiConfigurazione(NellaFinestra)) {
        auto* casella = qobject_cast<QLineEdit*>(Controllo(campo));
        const int dimensione = DimensioneCampoConfigurazione(campo);
        if (casella != nullptr && dimensione > 0) {
            casella->setMaxLength(std::min(casella->maxLength(), dimensione));
        }
    }

    ui->prnDocs->installEventFilter(this);
    ui->prnDocs->lineEdit()->installEventFilter(this);
    ui->Password->installEventFilter(this);
    ui->Password->setStyleSheet(MascheraPassword);
    ImpostaPromptPassword();

    connect(ui->Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(ui->Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ui->Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(ui->Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(ui->Command20, &QPushButton::clicked, this, [this] { Command20_Click(); });
    connect(ui->Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(ui->MostraDati, &QPushButton::clicked, this, [this] { MostraDati_Click(); });
    connect(ui->Backup, &QPushButton::clicked, this, [this] { Backup_Click(); });
    connect(ui->Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(ui->Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(ui->Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(ui->List1, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    connect(ui->List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(ui->DataBackup, &QLineEdit::textChanged, this, [this] { DataBackup_Change(); });
    connect(ui->RipristinaDb, &QPushButton::clicked, this, [this] { RipristinaDb_Click(); });
    // Until a backup is picked: disabled and light red.
    ui->RipristinaDb->setEnabled(false);
    ui->RipristinaDb->setStyleSheet(QStringLiteral("background-color: rgb(255, 192, 192);"));
    ui->RipristinaDb->setText(QStringLiteral("Ripristina Backup"));
    connect(ui->Password, &QLineEdit::textChanged, this,
            [this] { ui->Command11->setEnabled(true); });

    // At most one of the two printout options is ticked after any click.
    connect(ui->VisualizzaIntestazione, &QCheckBox::clicked, this, [this] {
        if (ui->VisualizzaLogo->isChecked()) {
            ui->VisualizzaLogo->setChecked(false);
        }
    });
    connect(ui->VisualizzaLogo, &QCheckBox::clicked, this, [this] {
        if (ui->VisualizzaIntestazione->isChecked()) {
            ui->VisualizzaIntestazione->setChecked(false);
        }
    });

    const auto memorizza = [this](QCheckBox* casella, const QString& variabile) {
        connect(casella, &QCheckBox::clicked, this, [this, casella, variabile] {
            // Only the box's memory across openings is lost when this fails.
            ScriviVariabile(c_, variabile,
                            casella->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        });
    };
    memorizza(ui->MostraNome, VarMostraNome);
    memorizza(ui->MostraIpPrivato, VarMostraIpPrivato);
    memorizza(ui->MostraIpPubblico, VarMostraIpPubblico);
}

F_Configurazioni::~F_Configurazioni() {
    delete ui;
}

// Signals are blocked because setText would emit textChanged, and the prompt would then enable
// Command11 as if a password had been typed.
void F_Configurazioni::ImpostaPromptPassword() {
    ui->Password->blockSignals(true);
    ui->Password->setEchoMode(QLineEdit::Normal);
    ui->Password->setText(PromptPassword);
    ui->Password->blockSignals(false);
}

// False means that the password gate was not passed and the window must not be used. True does not
// promise that a row was loaded: it is also given when the archive could not be read.
bool F_Configurazioni::Form_Load() {
    CentraFinestra(this);

    // Command1_Click sets this flag, so a window opened again in the same run does not ask for the
    // password a second time.
    if (!c_.RitornoDaConfigurazione) {
        const std::function<bool()> chiedi =
            ChiediPassword ? ChiediPassword : [this] { return ChiediPasswordConFinestra(c_); };
        const ErroreDB e = RiprovaSeOccupato(c_, [&] { return VerificaPassword(c_, chiedi); });
        if (ArchivioDaCreare(e)) {
            Command2_Click();
            c_.dialoghi->Messaggio(QStringLiteral("ESEGUITA CREAZIONE DATABASE"),
                                   Icona::Informazione);
        }
        // A refused prompt and a failed read both leave the flag false. Termina may be unset, so
        // the caller is told through the return value as well.
        if (!c_.PasswordVerificata) {
            if (c_.Termina) {
                c_.Termina(EXIT_SUCCESS);
            }
            return false;
        }
    }

    ui->MostraNome->setChecked(ValoreNumerico(LeggiVariabile(c_, VarMostraNome)) != 0);
    ui->MostraIpPrivato->setChecked(ValoreNumerico(LeggiVariabile(c_, VarMostraIpPrivato)) != 0);
    ui->MostraIpPubblico->setChecked(ValoreNumerico(LeggiVariabile(c_, VarMostraIpPubblico)) != 0);
    ui->Command11->setEnabled(false);
    caricastampanti();
    // Set before the row is read, so that the box shows the default folder even when the read
    // fails.
    ui->PercorsoBackup->setText(CartellaBackupPredefinita());

    RigaConfigurazione riga;
    const ErroreDB e =
        RiprovaSeOccupato(c_, [&] { return LeggiConfigurazione(c_, c_.PercorsoArchivio, riga); });
    if (ArchivioDaCreare(e)) {
        c_.dialoghi->Messaggio(QStringLiteral("Eseguire creazione database"), Icona::Errore);
        // The window stays open here, since the button that creates the database is on it.
        return true;
    }
    if (e.ok()) {
        CaricaRiga(riga);
    }
    return true;
}

QWidget* F_Configurazioni::Controllo(const QString& campo) const {
    // Every field the window shows has its control of the same name in the form.
    QWidget* controllo = findChild<QWidget*>(campo);
    // Callers may go on with the null pointer: qobject_cast gives null for it, so none of their
    // branches runs and the field is skipped.
    if (!controllo) {
        qWarning("F_Configurazioni: nessun controllo per il campo %s", qPrintable(campo));
    }
    return controllo;
}

// The kind of control decides the conversion: text for line edits and combo boxes, non-zero for
// ticked boxes. A combo box gets its edit text, not a selection, so a printer missing from the
// list is still shown.
void F_Configurazioni::CaricaRiga(const RigaConfigurazione& riga) {
    for (const QString& campo : CampiConfigurazione(NellaFinestra)) {
        const QVariant valore = ValoreCampoConfigurazione(riga, campo);
        QWidget* controllo = Controllo(campo);
        if (auto* casella = qobject_cast<QLineEdit*>(controllo)) {
            casella->setText(valore.toString());
        } else if (auto* spunta = qobject_cast<QCheckBox*>(controllo)) {
            spunta->setChecked(valore.toInt() != 0);
        } else if (auto* lista = qobject_cast<QComboBox*>(controllo)) {
            lista->setEditText(valore.toString());
        }
    }
    MostraLogo(ImmagineLogo(riga.Logo));
}

// The inverse of CaricaRiga. A field marked NellaFinestra needs one of the three kinds of control
// handled here: otherwise it keeps the default of a new row, and Command4_Click writes that
// default over the stored value.
RigaConfigurazione F_Configurazioni::LeggiControlli() const {
    RigaConfigurazione riga;
    for (const QString& campo : CampiConfigurazione(NellaFinestra)) {
        QWidget* controllo = Controllo(campo);
        if (auto* casella = qobject_cast<QLineEdit*>(controllo)) {
            ImpostaCampoConfigurazione(riga, campo, casella->text());
        } else if (auto* spunta = qobject_cast<QCheckBox*>(controllo)) {
            ImpostaCampoConfigurazione(riga, campo, spunta->isChecked() ? 1 : 0);
        } else if (auto* lista = qobject_cast<QComboBox*>(controllo)) {
            ImpostaCampoConfigurazione(riga, campo, lista->currentText());
        }
    }
    // Taken from the image in memory and not from the label, so what is saved is the picture last
    // given to MostraLogo.
    riga.Logo = ByteLogo(logo_);
    return riga;
}

void F_Configurazioni::Command4_Click() {
    QStringList campi = CampiConfigurazione(NellaFinestra);
    const RigaConfigurazione riga = LeggiControlli();
    // No picture shown: the stored logo stays as it is.
    if (!riga.Logo.isEmpty()) {
        campi << QStringLiteral("Logo");
    }
    const ErroreDB e = SalvaCampiConfigurazione(c_, c_.PercorsoArchivio, riga, campi);
    if (!e.ok()) {
        c_.dialoghi->Messaggio(QStringLiteral("Configurazione non salvata.\n") + MessaggioErrore(e),
                               Icona::Errore);
        return;
    }
    // While NuovoArchivioCreato is set the confirmation is left out; the row has been saved either
    // way.
    if (!c_.NuovoArchivioCreato) {
        c_.dialoghi->Messaggio(QStringLiteral("REGISTRAZIONE EFFETTUATA"), Icona::Informazione);
    }
}

// The closing steps run once: after chiusuraConsentita_ is set, a repeated or postponed call
// returns at once.
void F_Configurazioni::Command1_Click() {
    // It deletes this window and the main window: not under an operation still running.
    if (chiusuraConsentita_ || RinviaSeOccupato(c_, this, [this] { Command1_Click(); })) {
        return;
    }
    // The run's values and the printers are refreshed before RiapriPrincipale is called, so that
    // whatever it opens starts from the saved configuration.
    CaricaConfigurazione(c_);
    AggiornaStampantePredefinita(c_);
    caricastampanti();
    c_.RitornoDaConfigurazione = true;
    if (RiapriPrincipale) {
        RiapriPrincipale();
    }
    // Must come before close(), which calls closeEvent at once and would be refused without the
    // flag.
    chiusuraConsentita_ = true;
    close();
}

// Unlike Command1_Click, this neither reloads the configuration nor sets RitornoDaConfigurazione
// nor calls RiapriPrincipale; it serves the restore, after which the values shown are out of date.
void F_Configurazioni::ChiudiSenzaRiaprire() {
    if (RinviaSeOccupato(c_, this, [this] { ChiudiSenzaRiaprire(); })) {
        return;
    }
    chiusuraConsentita_ = true;
    close();
}

void F_Configurazioni::Command11_Click() {
    QString password = ui->Password->text();
    // The prompt left in the box is not a password. It counts as empty, and ImpostaPassword takes
    // an empty text as a request to remove the stored password.
    if (password == PromptPassword) {
        password.clear();
    }
    const ErroreDB e = ImpostaPassword(c_, password);
    CancellaPassword(password);
    // Emptied before the outcome is examined, so the error returns do not leave the typed text in
    // the box.
    ui->Password->clear();
    if (e.codice == CodiciErrore::FileNonTrovato) {
        c_.dialoghi->Messaggio(QStringLiteral("Eseguire creazione database"), Icona::Errore);
        return;
    }
    if (!e.ok()) {
        c_.dialoghi->Messaggio(QStringLiteral("Password non salvata.\n") + MessaggioErrore(e),
                               Icona::Errore);
        return;
    }
    c_.dialoghi->Messaggio(QStringLiteral("PASSWORD IMPOSTATA CORRETTAMENTE"), Icona::Informazione);
}

void F_Configurazioni::MostraLogo(const QImage& immagine) {
    // The member and the label are changed together here, because the label is what the user sees
    // and logo_ is what gets saved.
    logo_ = immagine;
    if (immagine.isNull()) {
        ui->Logo->clear();
    } else {
        ui->Logo->setPixmap(QPixmap::fromImage(immagine));
    }
}

void F_Configurazioni::Command8_Click() {
    const QString file =
        c_.dialoghi->ScegliFile(QStringLiteral("Find Source File"), c_.CartellaProgramma,
                                QStringLiteral("Immagini (*.jpg *.bmp)"));
    if (file.isEmpty()) {
        return;
    }
    const QImage immagine(file);
    // A file that is no picture leaves the image as it was.
    if (!immagine.isNull()) {
        MostraLogo(immagine);
    }
}

// The placeholder becomes the current picture, so a later save stores it like any other logo.
// Clearing the image would not do: a save with a null picture leaves the stored logo in place.
void F_Configurazioni::Command20_Click() {
    const QImage segnaposto(FileNessunLogo(c_));
    if (!segnaposto.isNull()) {
        MostraLogo(segnaposto);
    }
}

void F_Configurazioni::Backup_Click() {
    // The folder is the one now in the box, whether or not it has been saved.
    EseguiBackupManuale(c_, ui->PercorsoBackup->text(), Clessidra);
}

void F_Configurazioni::Command5_Click() {
    // ScegliCartellaConBarra: the chosen folder ends with a separator.
    QString scelta = c_.dialoghi->ScegliCartella(QStringLiteral("Seleziona una cartella:"), {});
    if (scelta.isEmpty()) {
        return;
    }
    scelta = QDir::toNativeSeparators(scelta);
    // On Windows "D:/Copie" becomes "D:\Copie" and gets a final separator, while the root "D:/"
    // becomes "D:\" and already has one.
    if (!scelta.endsWith(QDir::separator())) {
        scelta += QDir::separator();
    }
    ui->PercorsoBackup->setText(scelta);
}

void F_Configurazioni::Command3_Click() {
    EseguiOttimizzazione(c_, c_.PercorsoArchivio, Icona::Nessuna, Clessidra);
}

void F_Configurazioni::Command9_Click() {
    const std::optional<QList<VoceBackup>> voci = ElencaBackup(ui->PercorsoBackup->text());
    // No list at all means a wrong folder, and List1 keeps its entries; an empty list is a valid
    // answer and simply empties it.
    if (!voci) {
        c_.dialoghi->Messaggio(QStringLiteral("Attenzione percorso non corretto"), Icona::Errore);
        return;
    }
    ui->List1->clear();
    for (const VoceBackup& v : *voci) {
        ui->List1->addItem(v.nome);
    }
}

void F_Configurazioni::List1_Click() {
    const QListWidgetItem* voce = ui->List1->currentItem();
    // Clearing the list also changes the current row, so this can run with no current item; the
    // date then stays as it was.
    if (voce) {
        ui->DataBackup->setText(DataBackupDaNome(voce->text()));
    }
}

// Reached through textChanged when List1_Click fills the date, which is how picking a backup
// enables the restore button and turns it green.
void F_Configurazioni::DataBackup_Change() {
    const QString data = ui->DataBackup->text();
    ui->RipristinaDb->setEnabled(!data.isEmpty());
    if (data.isEmpty()) {
        // The system's button colour; the caption keeps its last text.
        ui->RipristinaDb->setStyleSheet(QString());
        return;
    }
    ui->RipristinaDb->setStyleSheet(QStringLiteral("background-color: rgb(192, 255, 192);"));
    ui->RipristinaDb->setText(QStringLiteral("Ripristina Backup (") + data + QLatin1Char(')'));
}

void F_Configurazioni::RipristinaDb_Click() {
    const QListWidgetItem* voce = ui->List1->currentItem();
    // The steps are asked for at the click, not when the window is built; without a callback a
    // default set is passed.
    const PassiRipristino passi = Ripristino ? Ripristino() : PassiRipristino{};
    // With nothing selected an empty name goes to RipristinaBackup. The window closes only when
    // the restore reports success.
    if (RipristinaBackup(c_, ui->PercorsoBackup->text(), voce ? voce->text() : QString(), passi)) {
        // Its values were read from the archive as it was before.
        ChiudiSenzaRiaprire();
    }
}

void F_Configurazioni::Command2_Click() {
    // The three buttons stay off during the callback, so that a click handled meanwhile can
    // neither start a second creation nor save nor close the window. Form_Load also comes through
    // here when it finds no database.
    ui->Command2->setEnabled(false);
    ui->Command1->setEnabled(false);
    ui->Command4->setEnabled(false);
    if (ControlloStruttura) {
        ControlloStruttura();
    }
    ui->Command2->setEnabled(true);
    ui->Command1->setEnabled(true);
    ui->Command4->setEnabled(true);
    ui->StatoCreazione->setText(QStringLiteral("CREAZIONE COMPLETATA CON SUCCESSO"));
}

void F_Configurazioni::MostraDati_Click() {
    // The page is waited for with the windows live; nothing may close them meanwhile.
    const OperazioneInCorso operazione(c_);
    // IpPubblico processes events while it waits, so a second call can arrive before the first has
    // ended; it finds the search already begun and returns. The guard lets go when the function is
    // left, by whichever way.
    const UnaAllaVolta ricerca(ricercaInCorso_);
    if (!ricerca.Iniziata()) {
        return;
    }
    // A box that is not ticked skips its lookup and leaves its label as it was.
    if (ui->MostraIpPrivato->isChecked()) {
        ui->lblprivato->setText(IpPrivato(c_));
    }
    if (ui->MostraNome->isChecked()) {
        ui->lblnome->setText(NomeComputer(c_));
    }
    if (ui->MostraIpPubblico->isChecked()) {
        // The wait can last for seconds, so both buttons are disabled for its length and enabled
        // again once the result is shown.
        ui->MostraDati->setEnabled(false);
        ui->Command1->setEnabled(false);
        const QString ip = IpPubblico(PaginaIpPubblico(c_));
        ui->lblpubblico->setText(ip);
        ui->MostraDati->setEnabled(true);
        ui->Command1->setEnabled(true);
    }
}

void F_Configurazioni::caricastampanti() {
    const QStringList nomi = NomiStampanti(c_);
    for (QComboBox* lista : {ui->prnDocs, ui->prnDocsPDF}) {
        // Clearing empties the edit text, and filling an empty list selects its first entry. The
        // text is put aside and restored so that a refresh never changes the chosen printer.
        const QString testo = lista->currentText();
        lista->clear();
        lista->addItems(nomi);
        lista->setEditText(testo);
    }
}

bool F_Configurazioni::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress &&
        (oggetto == ui->prnDocs || oggetto == ui->prnDocs->lineEdit())) {
        // The printer is chosen from the list, or erased; never typed.
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        // True swallows the key. Backspace passes, to erase the choice, and so do the keys
        // TastoDiScelta accepts.
        return tasto != Qt::Key_Backspace && !TastoDiScelta(tasto);
    }
    if (oggetto == ui->Password && evento->type() == QEvent::FocusIn) {
        // The prompt, or what was typed before, goes; what is typed now is masked.
        ui->Password->setEchoMode(QLineEdit::Password);
        ui->Password->clear();
        // Set explicitly because clearing a box that is already empty emits no textChanged; an
        // empty password can thus be confirmed too, which removes the stored one.
        ui->Command11->setEnabled(true);
    }
    // The focus event goes on to the box as usual; the filter only adds to it.
    return QWidget::eventFilter(oggetto, evento);
}

// Hiding the close box does not stop a close asked for by keyboard or by the system, so such
// requests are ignored here until a handler has allowed them.
void F_Configurazioni::closeEvent(QCloseEvent* evento) {
    if (!chiusuraConsentita_) {
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}
