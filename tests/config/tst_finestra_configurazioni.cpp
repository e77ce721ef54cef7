// The configuration window on a temporary archive: load, save, Chiudi, the printout options, the
// printer box, the password box, the logo and the computer's identity.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "config/Configurazione.h"
#include "config/IdentitaComputer.h"
#include "config/Logo.h"
#include "config/Password.h"
#include "config/ui/F_Configurazioni.h"
#include "startup/Avvio.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/StampantiScriptate.h"
#include "support/Strumenti.h"

namespace {
// Loads, edits, saves and leaves the configuration window on a temporary archive, checking both
// what the controls show and what the Configurazioni row holds afterwards. A test usually prepares
// the row, opens the window through Banco::Apri, acts on the controls by object name and reads the
// row back with Riga, which bypasses the window. Command4 saves the fields, Command11 saves the
// password alone, and Command1 leaves the window and brings its values into the run. Asking for
// the password, ending the program and reopening the main window are hooks that record the call,
// so a test carries on past them.
const QString Prompt = QStringLiteral("-----------------Inserisci password----------------");

// The archive, a printer list, the placeholder beside the "program", and the window's hooks
// recorded.
struct Banco {
    ArchivioTemporaneo a;
    StampantiScriptate stampanti;
    // Exit codes in the order asked for. Termina notes the code and returns, so the code under
    // test runs on after the point where the program would have ended.
    QList<int> uscite;
    int riaperture = 0;
    int domande = 0;
    // Read when the question is asked and not copied by Apri; a test sets it before opening, since
    // the question comes during the load.
    bool risposta = true;

    Banco() {
        // Tests pick these by position: 0 is "Ufficio", 1 is "PDF". A change of order breaks
        // stampanteNonDigitabile, chiudi and tabellaVuota.
        stampanti.elenco = {
            {QStringLiteral("Ufficio"), QStringLiteral("HP"), QStringLiteral("socket://1")},
            {QStringLiteral("PDF"), QStringLiteral("CUPS-PDF"), QStringLiteral("cups-pdf:/")}};
        a.c.stampanti = &stampanti;
        // The folder that holds "Nessun logo.bmp", the placeholder shown by "Cancella Immagine";
        // logo points this elsewhere to take the placeholder away.
        a.c.CartellaProgramma = QStringLiteral(TARVENNA_SORGENTI "/resources");
        a.c.CartellaImpostazioni = a.Cartella();
        a.c.Termina = [this](int codice) { uscite << codice; };
    }
    // Sets the hooks before Form_Load, because the load may ask for the password. When the load
    // refuses, the window is destroyed and nullptr returned, so a test that expects a refusal must
    // not use the result. With mostra false the window is loaded but not shown, which is enough to
    // read its controls.
    std::unique_ptr<F_Configurazioni> Apri(bool mostra = true) {
        auto f = std::make_unique<F_Configurazioni>(a.c);
        f->ChiediPassword = [this] {
            ++domande;
            return risposta;
        };
        f->RiapriPrincipale = [this] {
            ++riaperture;
            // Checked inside the hook because the moment matters: the flag must be set before the
            // main window comes back. The same check after Chiudi could not tell whether it was
            // set too late.
            [&] { QVERIFY(a.c.RitornoDaConfigurazione); }();
        };
        if (!f->Form_Load()) {
            return nullptr;
        }
        if (mostra) {
            // The lambda gives QVERIFY a void function to return from. A window that fails to show
            // is recorded as a failure and still returned.
            [&] { QVERIFY(Mostrata(f.get())); }();
        }
        return f;
    }
    // Reads the archive afresh at each call. If the read fails, the failure is recorded and the
    // caller still gets a row, whatever the read left in it.
    RigaConfigurazione Riga() const {
        RigaConfigurazione r;
        [&] { QVERIFY(LeggiConfigurazione(a.Percorso(), r).ok()); }();
        return r;
    }
};

QLineEdit* Testo(QWidget* f, const char* nome) {
    return Controllo<QLineEdit>(f, nome);
}
QCheckBox* Casella(QWidget* f, const char* nome) {
    return Controllo<QCheckBox>(f, nome);
}
// Types over the selected text instead of calling setText, so that the box's length limit applies
// as it does for a user. An empty testo types nothing and leaves the old text in place.
void Scrivi(QWidget* f, const char* nome, const QString& testo) {
    QLineEdit* box = Testo(f, nome);
    box->selectAll();
    QTest::keyClicks(box, testo);
}
QByteArray Bmp(const QImage& immagine) {
    return ByteLogo(immagine);
}
}  // namespace

// The tests share no state: each builds its own archive, so they can be run singly or in another
// order. A slot ending in _data supplies the rows for the test of the same name, which fetches the
// columns by their names.
class TestFinestraConfigurazioni : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void tabellaVuota();
    void ogniCampoHaIlSuoControllo();
    void caricaEVisualizza();
    void salvaCampiDigitati();
    void salvataggioFallito();
    void esclusione_data();
    void esclusione();
    void stampanteNonDigitabile();
    void chiudi();
    void controlloPassword_data();
    void controlloPassword();
    void archivioMancante();
    void casellaPassword_data();
    void casellaPassword();
    void logo();
    void datiComputer();
};

void TestFinestraConfigurazioni::tabellaVuota() {
    Banco b;
    auto f = b.Apri();
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("Configurazioni"));
    QCOMPARE(b.domande, 0);  // no row, no password
    for (const char* nome : {"RagSociale", "Indirizzo", "Cap", "Comune", "Provincia", "Piva",
                             "CodiceFiscale", "Tel", "Fax", "Banca", "Iban"}) {
        QVERIFY2(Testo(f.get(), nome)->text().isEmpty(), nome);
    }
    QCOMPARE(Testo(f.get(), "PercorsoBackup")->text(), CartellaBackupPredefinita());
    QVERIFY(!Casella(f.get(), "VisualizzaIntestazione")->isChecked());
    // The password's own button stays disabled until its box gets the focus, as casellaPassword
    // shows.
    QVERIFY(!Controllo<QPushButton>(f.get(), "Command11")->isEnabled());
    QCOMPARE(Testo(f.get(), "Password")->text(), Prompt);
    // The prompt has to be readable, so the box hides its text only once it is entered.
    QCOMPARE(Testo(f.get(), "Password")->echoMode(), QLineEdit::Normal);
    QCOMPARE(Testo(f.get(), "Provincia")->maxLength(), 2);
    QCOMPARE(Testo(f.get(), "RagSociale")->maxLength(), 200);
    auto* lista = Controllo<QComboBox>(f.get(), "prnDocs");
    QCOMPARE(lista->count(), 2);
    QCOMPARE(lista->itemText(1), QStringLiteral("PDF"));
    QCOMPARE(Controllo<QComboBox>(f.get(), "prnDocsPDF")->count(), 2);

    // The visible frames, and the computer's frame inside the window; the hidden ones hidden.
    for (const char* nome :
         {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Frame6", "Frame14"}) {
        // isVisible is false for a child while its window is not shown, so this loop needs the
        // window that Apri shows by default.
        auto* frame = Controllo<QGroupBox>(f.get(), nome);
        QVERIFY2(frame->isVisible(), nome);
        // geometry is relative to the frame's parent, so the comparison with the window's own
        // rectangle suits frames placed directly in it.
        QVERIFY2(f->rect().contains(frame->geometry()), nome);
    }
    QCOMPARE(Controllo<QGroupBox>(f.get(), "Frame14")->title(), QStringLiteral("Dati Computer"));
    for (const char* nome : {"Frame7", "Frame8", "Frame9"}) {
        QVERIFY2(!Controllo<QGroupBox>(f.get(), nome)->isVisible(), nome);
    }

    // Chiudi without saving leaves the table empty; the save adds the row.
    Clic(f.get(), "Command4");
    QCOMPARE(b.a.dialoghi.Testi(), QStringList{QStringLiteral("REGISTRAZIONE EFFETTUATA")});
    QCOMPARE(b.a.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), 1);
    // The default folder was only displayed, since the table had no row; saving writes it down as
    // if it had been typed.
    QCOMPARE(b.Riga().PercorsoBackup, CartellaBackupPredefinita());
}

// Every field the window shows and saves has its control, of a kind that holds its value: a
// field without one would be saved empty over what the archive holds. A text box takes no more
// than the field does, so that what is typed is also saved.
void TestFinestraConfigurazioni::ogniCampoHaIlSuoControllo() {
    Banco b;
    auto f = b.Apri(false);
    QVERIFY(f);
    // A default row, used for nothing but the type each field has.
    const RigaConfigurazione riga;
    // Controls carry the names of the fields, which is how findChild gets from one to the other. A
    // field added to the window's list without a control of that name fails here.
    for (const QString& campo : CampiConfigurazione(NellaFinestra)) {
        QWidget* controllo = f->findChild<QWidget*>(campo);
        QVERIFY2(controllo != nullptr, qPrintable(campo));
        // Whole numbers are the options, each held by a check box; the other fields are text and
        // go on to the checks below.
        if (ValoreCampoConfigurazione(riga, campo).typeId() == QMetaType::Int) {
            QVERIFY2(qobject_cast<QCheckBox*>(controllo) != nullptr, qPrintable(campo));
            continue;
        }
        // A printer is picked from its list, never cut to fit.
        if (qobject_cast<QComboBox*>(controllo) != nullptr) {
            continue;
        }
        auto* casella = qobject_cast<QLineEdit*>(controllo);
        QVERIFY2(casella != nullptr, qPrintable(campo));
        // A box shorter than its field passes, a longer one does not. The province's box takes 2
        // characters: a field of 2 or more is accepted, a field of 1 would lose the second letter.
        QVERIFY2(casella->maxLength() <= DimensioneCampoConfigurazione(campo), qPrintable(campo));
    }
}

void TestFinestraConfigurazioni::caricaEVisualizza() {
    Banco b;
    RigaConfigurazione r;
    r.RagSociale = QStringLiteral("Rossi Srl");
    r.Provincia = QStringLiteral("BO");
    r.CodiceFiscale = QStringLiteral("RSSMRA");
    r.VisualizzaLogo = 1;
    r.SalvataggioAutomatico = 1;
    // Not among Banco's two printers, unlike the "PDF" stored for the other box.
    r.prnDocs = QStringLiteral("Altrove");
    r.prnDocsPDF = QStringLiteral("PDF");
    r.Banca = QStringLiteral("Banca Uno");
    r.Agenzia = QStringLiteral("Ag. 4");
    r.Logo = Bmp(QImage(QStringLiteral(TARVENNA_SORGENTI "/resources/Nessun logo.bmp")));
    QVERIFY(SalvaConfigurazione(b.a.Percorso(), r).ok());
    // A Null backup folder shows the default one.
    b.a.Esegui(QStringLiteral("UPDATE Configurazioni SET PercorsoBackup = NULL"));

    auto f = b.Apri();
    QCOMPARE(Testo(f.get(), "RagSociale")->text(), QStringLiteral("Rossi Srl"));
    QCOMPARE(Testo(f.get(), "Provincia")->text(), QStringLiteral("BO"));
    QCOMPARE(Testo(f.get(), "CodiceFiscale")->text(), QStringLiteral("RSSMRA"));
    QCOMPARE(Testo(f.get(), "PercorsoBackup")->text(), CartellaBackupPredefinita());
    QVERIFY(Casella(f.get(), "VisualizzaLogo")->isChecked());
    QVERIFY(Casella(f.get(), "SalvataggioAutomatico")->isChecked());
    // A printer not installed here is still shown as stored.
    QCOMPARE(Controllo<QComboBox>(f.get(), "prnDocs")->currentText(), QStringLiteral("Altrove"));
    QCOMPARE(Testo(f.get(), "Banca")->text(), QStringLiteral("Banca Uno"));
    QVERIFY(!f->LogoMostrato().isNull());
    // The placeholder's own size, so the image went through the archive and back without being
    // scaled.
    QCOMPARE(f->LogoMostrato().size(), QSize(320, 240));
    // The image the window keeps and the one in the label are separate; this checks that the
    // picture also reached the label.
    QVERIFY(!Controllo<QLabel>(f.get(), "Logo")->pixmap().isNull());
}

void TestFinestraConfigurazioni::salvaCampiDigitati() {
    Banco b;
    RigaConfigurazione r;
    r.RagSociale = QStringLiteral("Vecchia");
    // A stored password makes the load ask once, which the count after Apri confirms.
    r.Password = QStringLiteral("chiara");
    r.Banca = QStringLiteral("Banca Uno");
    r.Cab = QStringLiteral("02400");
    r.X = 12;
    r.MessaggioFineDoc = QStringLiteral("Grazie");
    r.Logo = Bmp(QImage(QStringLiteral(TARVENNA_SORGENTI "/resources/Nessun logo.bmp")));
    QVERIFY(SalvaConfigurazione(b.a.Percorso(), r).ok());
    b.risposta = true;
    auto f = b.Apri();
    QCOMPARE(b.domande, 1);

    // Names paired with the text to type. The values differ from the stored ones, so a field that
    // was not saved shows up in the comparison below.
    const QList<std::pair<const char*, QString>> valori{
        {"RagSociale", QStringLiteral("Bianchi & C. S.n.c.")},
        {"Indirizzo", QStringLiteral("Via Roma 1")},
        {"Cap", QStringLiteral("00100")},
        {"Comune", QStringLiteral("Roma")},
        {"Provincia", QStringLiteral("RM")},
        {"Piva", QStringLiteral("09876543210")},
        {"CodiceFiscale", QStringLiteral("BNCGNN")},
        {"Tel", QStringLiteral("06 1")},
        {"Fax", QStringLiteral("06 2")},
        {"PercorsoBackup", QStringLiteral("/salvataggi/")},
    };
    for (const auto& [nome, valore] : valori) {
        Scrivi(f.get(), nome, valore);
    }
    // The province box holds two characters.
    Scrivi(f.get(), "Provincia", QStringLiteral("RMX"));
    // Both boxes start clear, as the row was saved with neither option set, so one click ticks
    // each. VisualizzaLogo is left alone and must be stored as 0.
    QTest::mouseClick(Casella(f.get(), "SalvataggioAutomatico"), Qt::LeftButton);
    QTest::mouseClick(Casella(f.get(), "VisualizzaIntestazione"), Qt::LeftButton);
    Clic(f.get(), "Command4");
    QCOMPARE(b.a.dialoghi.Testi(), QStringList{QStringLiteral("REGISTRAZIONE EFFETTUATA")});

    const RigaConfigurazione letta = b.Riga();
    QCOMPARE(letta.RagSociale, QStringLiteral("Bianchi & C. S.n.c."));
    QCOMPARE(letta.Indirizzo, QStringLiteral("Via Roma 1"));
    QCOMPARE(letta.Cap, QStringLiteral("00100"));
    QCOMPARE(letta.Comune, QStringLiteral("Roma"));
    QCOMPARE(letta.Provincia, QStringLiteral("RM"));
    QCOMPARE(letta.Piva, QStringLiteral("09876543210"));
    QCOMPARE(letta.CodiceFiscale, QStringLiteral("BNCGNN"));
    QCOMPARE(letta.Tel, QStringLiteral("06 1"));
    QCOMPARE(letta.Fax, QStringLiteral("06 2"));
    QCOMPARE(letta.PercorsoBackup, QStringLiteral("/salvataggi/"));
    QCOMPARE(letta.SalvataggioAutomatico, 1);
    QCOMPARE(letta.VisualizzaIntestazione, 1);
    QCOMPARE(letta.VisualizzaLogo, 0);
    // What the window does not show is carried through or left alone.
    QCOMPARE(letta.Banca, QStringLiteral("Banca Uno"));
    QCOMPARE(letta.Cab, QStringLiteral("02400"));
    // Still the plain text stored at the start: saving the window neither clears the password nor
    // turns it into a hash.
    QCOMPARE(letta.Password, QStringLiteral("chiara"));
    QCOMPARE(letta.X, 12);
    QCOMPARE(letta.MessaggioFineDoc, QStringLiteral("Grazie"));
    // Equal byte for byte: with no new picture chosen, the save does not alter the stored one.
    QCOMPARE(letta.Logo, r.Logo);

    // A new archive's first save tells nothing.
    b.a.dialoghi.Azzera();
    // The notice seen after the save above must not appear once this flag is set.
    b.a.c.NuovoArchivioCreato = true;
    Clic(f.get(), "Command4");
    QVERIFY(b.a.dialoghi.chiesti.isEmpty());
}

// Holds the archive locked during a click on each of the two save buttons. Each must report its
// own error, leave the row as it was and show no success notice beside it.
void TestFinestraConfigurazioni::salvataggioFallito() {
    Banco b;
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (RagSociale) VALUES ('Vecchia')"));
    auto f = b.Apri();
    Scrivi(f.get(), "RagSociale", QStringLiteral("Nuova"));
    {
        // The lock lasts as long as these braces. It has to be gone before Riga reads the row
        // back.
        BloccoArchivio blocco(b.a.Percorso());
        // Without the lock the save would succeed and the test would fail further down for a
        // misleading reason.
        QVERIFY(blocco.Bloccato());
        Clic(f.get(), "Command4");
    }
    // One dialog in all: the error is not followed by "REGISTRAZIONE EFFETTUATA".
    QCOMPARE(b.a.dialoghi.chiesti.size(), 1);
    QVERIFY(b.a.dialoghi.Ultimo().startsWith(QStringLiteral("Configurazione non salvata.")));
    QCOMPARE(b.a.dialoghi.chiesti.front().icona, Icona::Errore);
    QCOMPARE(b.Riga().RagSociale, QStringLiteral("Vecchia"));
    // What was typed is still there, to be saved again.
    QCOMPARE(Testo(f.get(), "RagSociale")->text(), QStringLiteral("Nuova"));

    // The password's own save, refused the same way, keeps the old password.
    b.a.Esegui(QStringLiteral("UPDATE Configurazioni SET Password = 'vecchia'"));
    b.a.dialoghi.Azzera();
    QLineEdit* password = Testo(f.get(), "Password");
    // Focus empties the prompt and enables Command11; without it the click would fall on a
    // disabled button. The focus arrives through events, hence the wait on the next line.
    password->setFocus();
    QTRY_VERIFY(password->hasFocus());
    QTest::keyClicks(password, QStringLiteral("nuova"));
    {
        BloccoArchivio blocco(b.a.Percorso());
        QVERIFY(blocco.Bloccato());
        Clic(f.get(), "Command11");
    }
    QCOMPARE(b.a.dialoghi.chiesti.size(), 1);
    QVERIFY(b.a.dialoghi.Ultimo().startsWith(QStringLiteral("Password non salvata.")));
    QCOMPARE(b.Riga().Password, QStringLiteral("vecchia"));
}

void TestFinestraConfigurazioni::esclusione_data() {
    QTest::addColumn<QString>("prima");  // ticked at load
    QTest::addColumn<QString>("cliccata");
    QTest::addColumn<int>("intestazione");
    QTest::addColumn<int>("logo");
    QTest::newRow("logo toglie l'intestazione") << "VisualizzaIntestazione"
                                                << "VisualizzaLogo" << 0 << 1;
    QTest::newRow("intestazione toglie il logo") << "VisualizzaLogo"
                                                 << "VisualizzaIntestazione" << 1 << 0;
    QTest::newRow("togliere l'unica spunta") << "VisualizzaLogo"
                                             << "VisualizzaLogo" << 0 << 0;
}

// The header and the logo exclude each other, but one of them is not required: at most one box is
// ticked. Clicking the other box moves the tick, while clicking the ticked one leaves both at 0.
// The boxes are checked before the save and the row after it, so a failure tells whether the
// window or the save is wrong.
void TestFinestraConfigurazioni::esclusione() {
    QFETCH(QString, prima);
    QFETCH(QString, cliccata);
    QFETCH(int, intestazione);
    QFETCH(int, logo);
    Banco b;
    // The column's name is put into the statement as text because SQL parameters stand for values,
    // not for names.
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (%1) VALUES (1)").arg(prima));
    auto f = b.Apri();
    QTest::mouseClick(Casella(f.get(), qPrintable(cliccata)), Qt::LeftButton);
    QCOMPARE(Casella(f.get(), "VisualizzaIntestazione")->isChecked(), intestazione == 1);
    QCOMPARE(Casella(f.get(), "VisualizzaLogo")->isChecked(), logo == 1);
    Clic(f.get(), "Command4");
    QCOMPARE(b.Riga().VisualizzaIntestazione, intestazione);
    QCOMPARE(b.Riga().VisualizzaLogo, logo);
}

// The printer box has an edit line but refuses letters: a name comes from the list or is erased
// with Backspace.
void TestFinestraConfigurazioni::stampanteNonDigitabile() {
    Banco b;
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (prnDocs) VALUES ('Ufficio')"));
    auto f = b.Apri();
    auto* lista = Controllo<QComboBox>(f.get(), "prnDocs");
    lista->setFocus();
    // The cursor goes to the end with nothing selected, so Delete finds no character after it and
    // each Backspace takes one letter.
    lista->lineEdit()->end(false);
    QTest::keyClicks(lista, QStringLiteral("xy"));
    QTest::keyClick(lista, Qt::Key_Delete);
    QCOMPARE(lista->currentText(), QStringLiteral("Ufficio"));
    // Seven presses for the seven letters of "Ufficio", which leave the box empty.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(lista, Qt::Key_Backspace);
    }
    QCOMPARE(lista->currentText(), QString());
    // Chosen from the list instead.
    lista->setCurrentIndex(1);
    QCOMPARE(lista->currentText(), QStringLiteral("PDF"));
    Clic(f.get(), "Command4");
    QCOMPARE(b.Riga().prnDocs, QStringLiteral("PDF"));
}

void TestFinestraConfigurazioni::chiudi() {
    Banco b;
    // "Altrove" is not installed, so StampanteTrovata is still false after the save, although
    // "Ufficio" has been chosen by then.
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (prnDocs) VALUES ('Altrove')"));
    // A value different from the one typed later, to tell whether the save or Chiudi brings the
    // new one into the run.
    b.a.c.PercorsoBackupConfigurato = QStringLiteral("/prima");
    auto f = b.Apri();
    QTest::mouseClick(Casella(f.get(), "VisualizzaLogo"), Qt::LeftButton);
    Scrivi(f.get(), "PercorsoBackup", QStringLiteral("/nuovo/"));
    Controllo<QComboBox>(f.get(), "prnDocs")->setCurrentIndex(0);
    Clic(f.get(), "Command4");
    // The run's values change only at Chiudi.
    QCOMPARE(b.a.c.PercorsoBackupConfigurato, QStringLiteral("/prima"));
    QVERIFY(!b.a.c.StampanteTrovata);

    // The window's own close does nothing: it is left through Chiudi.
    f->close();
    QVERIFY(f->isVisible());
    // Typed after the save on purpose: Chiudi must drop it, so the stored name is still empty at
    // the end.
    Scrivi(f.get(), "RagSociale", QStringLiteral("mai salvata"));
    Clic(f.get(), "Command1");
    QVERIFY(!f->isVisible());
    QCOMPARE(b.riaperture, 1);
    QVERIFY(b.a.c.RitornoDaConfigurazione);
    QCOMPARE(b.a.c.PercorsoBackupConfigurato, QStringLiteral("/nuovo/"));
    QVERIFY(b.a.c.VisualizzaLogoConfigurato);
    QVERIFY(!b.a.c.VisualizzaIntestazioneConfigurato);
    QCOMPARE(b.a.c.NomeStampantePredefinita, QStringLiteral("Ufficio"));
    QVERIFY(b.a.c.StampanteTrovata);
    // The row stores the printer's name; the port comes from the entry of that name in the printer
    // list, here the first one.
    QCOMPARE(b.a.c.PortaStampantePredefinita, QStringLiteral("socket://1"));
    QCOMPARE(b.Riga().RagSociale, QString());
}

void TestFinestraConfigurazioni::controlloPassword_data() {
    QTest::addColumn<bool>("ritorno");
    QTest::addColumn<bool>("risposta");
    QTest::addColumn<int>("domande");
    QTest::addColumn<bool>("aperta");
    QTest::newRow("giusta") << false << true << 1 << true;
    QTest::newRow("rifiutata: il programma finisce") << false << false << 1 << false;
    // The answer is set to a refusal here, so a question asked by mistake would also keep the
    // window from opening.
    QTest::newRow("di ritorno da Chiudi: non chiesta") << true << false << 0 << true;
}

void TestFinestraConfigurazioni::controlloPassword() {
    QFETCH(bool, ritorno);
    QFETCH(bool, risposta);
    QFETCH(int, domande);
    QFETCH(bool, aperta);
    Banco b;
    // The password is stored as the record RecordPassword makes, not as plain text. ChiediPassword
    // is a hook, so its answer decides and no password is compared here.
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (Password) VALUES (?)"),
               {RecordPassword(QStringLiteral("x"))});
    b.a.c.RitornoDaConfigurazione = ritorno;
    b.risposta = risposta;
    auto f = b.Apri(false);
    QCOMPARE(b.domande, domande);
    QCOMPARE(f != nullptr, aperta);
    // A refusal ends the program once, with code 0; an opened window must not have asked for an
    // end at all.
    QCOMPARE(b.uscite, aperta ? QList<int>{} : QList<int>{0});
}

void TestFinestraConfigurazioni::archivioMancante() {
    // Found by the load itself: the window opens with its defaults.
    {
        Banco b;
        b.a.Esegui(QStringLiteral("DROP TABLE Configurazioni"));
        // With this flag the password check is skipped, so the missing table is met by the load
        // itself and not earlier.
        b.a.c.RitornoDaConfigurazione = true;
        auto f = b.Apri(false);
        QVERIFY(f);
        QCOMPARE(b.a.dialoghi.Testi(), QStringList{QStringLiteral("Eseguire creazione database")});
        QCOMPARE(Testo(f.get(), "PercorsoBackup")->text(), CartellaBackupPredefinita());
    }
    // Found by the password check: the archive is created through the hidden step, and the
    // program ends, to be started again on it.
    Banco b;
    QFile::remove(b.a.Percorso());
    int controlli = 0;
    // Built by hand and not through Apri, which would destroy the window when Form_Load refuses,
    // while StatoCreazione is read from it afterwards.
    auto f = std::make_unique<F_Configurazioni>(b.a.c);
    f->ChiediPassword = [] { return true; };
    // Counts the call and returns a default outcome, which the window takes as success. It creates
    // no archive, so the texts below are all there is to check.
    f->ControlloStruttura = [&] {
        ++controlli;
        return EsitoControllo{};
    };
    QVERIFY(!f->Form_Load());
    QCOMPARE(controlli, 1);
    QCOMPARE(Testo(f.get(), "StatoCreazione")->text(),
             QStringLiteral("CREAZIONE COMPLETATA CON SUCCESSO"));
    QCOMPARE(b.a.dialoghi.Testi(), QStringList{QStringLiteral("ESEGUITA CREAZIONE DATABASE")});
    QCOMPARE(b.uscite, QList<int>{0});
}

void TestFinestraConfigurazioni::casellaPassword_data() {
    QTest::addColumn<QString>("digitata");
    QTest::newRow("nuova password") << "Nuova#1";
    QTest::newRow("vuota: tolta") << "";
}

void TestFinestraConfigurazioni::casellaPassword() {
    QFETCH(QString, digitata);
    Banco b;
    // Stored as plain text, so the test also covers replacing a password that is not a hash
    // record.
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (Password) VALUES ('vecchia')"));
    auto f = b.Apri();
    QLineEdit* box = Testo(f.get(), "Password");
    // The prompt never shows the stored password.
    QCOMPARE(box->text(), Prompt);
    box->setFocus();
    // Waits for the focus to arrive, since the checks that follow look at what gaining it has
    // done.
    QTRY_VERIFY(box->hasFocus());
    QVERIFY(box->text().isEmpty());
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QVERIFY(Controllo<QPushButton>(f.get(), "Command11")->isEnabled());
    // For the empty row this types nothing; the box is already empty, and the button then takes
    // the password away.
    QTest::keyClicks(box, digitata);
    Clic(f.get(), "Command11");
    QCOMPARE(b.a.dialoghi.Testi(), QStringList{QStringLiteral("PASSWORD IMPOSTATA CORRETTAMENTE")});
    // The box is left empty after the save, so the typed password does not stay in it.
    QVERIFY(box->text().isEmpty());
    const QString memorizzata = b.Riga().Password;
    if (digitata.isEmpty()) {
        QCOMPARE(memorizzata, QString());
    } else {
        // The record is not the typed text, so the two are matched through PasswordCorrisponde
        // instead of being compared as strings.
        QVERIFY(RecordHash(memorizzata));
        QVERIFY(PasswordCorrisponde(digitata, memorizzata));
    }
    // The window's save leaves the password as the password's own button set it.
    Clic(f.get(), "Command4");
    QCOMPARE(b.Riga().Password, memorizzata);
}

void TestFinestraConfigurazioni::logo() {
    Banco b;
    // Scaled to 40 by 30, unlike the 320 by 240 placeholder and the 64 by 48 JPEG, so the size
    // alone tells which picture the window shows.
    const QByteArray vecchio =
        Bmp(QImage(QStringLiteral(TARVENNA_SORGENTI "/resources/Nessun logo.bmp")).scaled(40, 30));
    b.a.Esegui(QStringLiteral("INSERT INTO Configurazioni (Logo) VALUES (?)"), {vecchio});
    auto f = b.Apri();

    // Cancelled dialog, and a file that is no picture: the image stays.
    b.a.dialoghi.testi.enqueue(QString());
    Clic(f.get(), "Command8");
    QCOMPARE(f->LogoMostrato().size(), QSize(40, 30));
    // Named as a JPEG but holding plain text: it is refused for its content, as the extension
    // would let it pass.
    const QString nonImmagine = b.a.Cartella() + QStringLiteral("/finto.jpg");
    QVERIFY(ScriviFile(nonImmagine, "non un'immagine"));
    b.a.dialoghi.testi.enqueue(nonImmagine);
    Clic(f.get(), "Command8");
    QCOMPARE(f->LogoMostrato().size(), QSize(40, 30));
    QCOMPARE(b.a.dialoghi.chiesti.back().testo, QStringLiteral("Find Source File"));

    // A JPEG picture is stored as a bitmap.
    QImage rossa(64, 48, QImage::Format_RGB32);
    rossa.fill(Qt::red);
    const QString jpeg = b.a.Cartella() + QStringLiteral("/logo.jpg");
    QVERIFY(rossa.save(jpeg, "JPG"));
    b.a.dialoghi.testi.enqueue(jpeg);
    Clic(f.get(), "Command8");
    QCOMPARE(f->LogoMostrato().size(), QSize(64, 48));
    Clic(f.get(), "Command4");
    QByteArray memorizzato = b.Riga().Logo;
    // A BMP file begins with the letters BM, so the JPEG bytes were not stored as they came.
    QVERIFY(memorizzato.startsWith("BM"));
    QCOMPARE(ImmagineLogo(memorizzato).size(), QSize(64, 48));

    // "Cancella Immagine" shows the placeholder, and the save stores it; the option stays.
    QVERIFY(!Casella(f.get(), "VisualizzaLogo")->isChecked());
    Clic(f.get(), "Command20");
    QCOMPARE(f->LogoMostrato().size(), QSize(320, 240));
    Clic(f.get(), "Command4");
    memorizzato = b.Riga().Logo;
    QVERIFY(memorizzato.startsWith("BM"));
    // Both sides are brought to the same pixel format first, because images in different formats
    // do not compare equal even when they look the same.
    QCOMPARE(ImmagineLogo(memorizzato).convertToFormat(QImage::Format_RGB888),
             QImage(QStringLiteral(TARVENNA_SORGENTI "/resources/Nessun logo.bmp"))
                 .convertToFormat(QImage::Format_RGB888));
    QCOMPARE(b.Riga().VisualizzaLogo, 0);

    // Without the placeholder beside the program the image stays as it was.
    b.a.c.CartellaProgramma = b.a.Cartella();
    b.a.dialoghi.testi.enqueue(jpeg);
    Clic(f.get(), "Command8");
    Clic(f.get(), "Command20");
    // The size of the JPEG picked just before, not the placeholder's 320 by 240.
    QCOMPARE(f->LogoMostrato().size(), QSize(64, 48));
}

void TestFinestraConfigurazioni::datiComputer() {
    QTcpServer server;
    // Port 0 lets the system choose a free one. The server must be listening before its port is
    // written to the settings file below.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        connect(s, &QTcpSocket::readyRead, s, [s] {
            // The request is read and ignored: whatever is asked for, the answer is the same page.
            s->readAll();
            // The window has to pick the address out of a script. This one belongs to a range
            // reserved for documentation, so it cannot be mistaken for the machine's own.
            const QByteArray corpo = "<script>var ip = '203.0.113.7';</script>";
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(corpo.size()) +
                     "\r\nConnection: close\r\n\r\n" + corpo);
            // Bytes still waiting are sent before the connection closes, so the page is not cut
            // short.
            s->disconnectFromHost();
        });
    });
    Banco b;
    QVERIFY(ScriviFileIni(FileImpostazioni(b.a.c), QStringLiteral("Rete"),
                          QStringLiteral("PaginaIpPubblico"),
                          QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    auto f = b.Apri();
    auto* nome = Controllo<QLabel>(f.get(), "lblnome");
    auto* pubblico = Controllo<QLabel>(f.get(), "lblpubblico");
    // A mark put in by hand: a label the click should leave alone must still show it.
    nome->setText(QStringLiteral("prima"));

    // All three clear: nothing changes.
    Clic(f.get(), "MostraDati");
    QCOMPARE(nome->text(), QStringLiteral("prima"));
    QCOMPARE(pubblico->text(), QString());

    QTest::mouseClick(Casella(f.get(), "MostraIpPubblico"), Qt::LeftButton);
    Clic(f.get(), "MostraDati");
    // Server and window live in the same thread, so the page can be served only while events are
    // being processed between the click and this check.
    QCOMPARE(pubblico->text(), QStringLiteral("203.0.113.7"));
    QCOMPARE(nome->text(), QStringLiteral("prima"));
    QVERIFY(Controllo<QPushButton>(f.get(), "MostraDati")->isEnabled());

    // The boxes are remembered by the archive.
    QTest::mouseClick(Casella(f.get(), "MostraNome"), Qt::LeftButton);
    Clic(f.get(), "MostraDati");
    QVERIFY(!nome->text().isEmpty());
    QVERIFY(nome->text() != QStringLiteral("prima"));
    // The first window is gone before the second is made, so the ticks found there cannot come
    // from live controls.
    f.reset();
    b.a.c.RitornoDaConfigurazione = true;
    auto di_nuovo = b.Apri(false);
    QVERIFY(Casella(di_nuovo.get(), "MostraNome")->isChecked());
    QVERIFY(Casella(di_nuovo.get(), "MostraIpPubblico")->isChecked());
    QVERIFY(!Casella(di_nuovo.get(), "MostraIpPrivato")->isChecked());

    // No server: the label says so, in bounded time.
    server.close();
    // A closed server reports port 0, so the page is now looked for at port 0 of the local
    // machine, where nothing answers.
    QVERIFY(ScriviFileIni(FileImpostazioni(b.a.c), QStringLiteral("Rete"),
                          QStringLiteral("PaginaIpPubblico"),
                          QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    // MostraIpPubblico stays ticked from the load, so the public address is the one thing left to
    // ask for.
    Casella(di_nuovo.get(), "MostraNome")->setChecked(false);
    // Called directly, without a click, since this window was loaded but not shown.
    di_nuovo->MostraDati_Click();
    QCOMPARE(Controllo<QLabel>(di_nuovo.get(), "lblpubblico")->text(), ImpossibileAccederePagina);
}

QTEST_MAIN(TestFinestraConfigurazioni)
#include "tst_finestra_configurazioni.moc"
