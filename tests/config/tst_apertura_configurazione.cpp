// The program's road through the password gate and the configuration window: the main window
// asks for the archive's password, PConfigurazione asks it again, Chiudi re-opens the main window
// without it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/Programma.h"
#include "config/Configurazione.h"
#include "config/Password.h"
#include "config/ui/F_Configurazioni.h"
#include "config/ui/F_Pass.h"
#include "output/ui/F_SelezioneStampante.h"
#include "startup/AmbienteAvvio.h"
#include "support/StampantiScriptate.h"
#include "support/Strumenti.h"

namespace {
// Answers the next password prompt that opens: types `testo` and presses Enter, or "Annulla"
// when `annulla`. Counts the prompts answered.
struct RispostaPassword {
    // Adds up over all the calls on one object: configurazioneEChiudi expects 1 answer at the
    // opening and 2 after the click on PConfigurazione.
    int prompt = 0;
    // Has to be called before the action that opens the prompt. The callers check the outcome as
    // soon as that action returns, so the answer must come from a timer firing while the prompt is
    // open. Each call arms one answer, and the object must outlive it because the lambda keeps
    // `this`.
    void Prossima(const QString& testo, bool annulla = false) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        // The text and the flag are captured by value, since the lambda runs after Prossima has
        // returned. The timer is also the context object, so the connection ends with it.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, testo, annulla] {
            auto* f = qobject_cast<F_Pass*>(QApplication::activeModalWidget());
            // No modal window, or one of another class, gives null here; the timer keeps running
            // and looks again 10 ms later.
            if (f == nullptr || !f->isVisible()) {
                return;
            }
            // Stopped before the box is touched: the click or the Enter may run an event loop of
            // its own, in which a live timer could answer a second time. deleteLater, not delete,
            // because this lambda belongs to the timer's own signal and still uses its captures.
            timer->stop();
            timer->deleteLater();
            ++prompt;
            if (annulla) {
                QTest::mouseClick(Controllo<QPushButton>(f, "Command2"), Qt::LeftButton);
                return;
            }
            auto* box = Controllo<QLineEdit>(f, "Password");
            QTest::keyClicks(box, testo);
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer->start();
    }
};
}  // namespace

// Each test runs the real Programma on the context `a->c` and an archive made by init(), then
// judges it by three traces: the windows it holds, the exits and messages recorded in `a`, and the
// row read back from the archive.
class TestAperturaConfigurazione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void controlloAllApertura_data();
    void controlloAllApertura();
    void configurazioneEChiudi();
    void pulsanteStampante();

  private:
    std::unique_ptr<AmbienteAvvio> a;
    QString archivio;
};

// Qt Test calls this before each test function and again before each data row, so a name or
// printer stored by one test does not reach the next.
void TestAperturaConfigurazione::init() {
    a = std::make_unique<AmbienteAvvio>();
    archivio = a->Archivi() + QStringLiteral("/Ditta.mdb");
    AmbienteAvvio::CreaArchivio(archivio);
    RigaConfigurazione r;
    r.RagSociale = QStringLiteral("Ditta");
    // The row gets what RecordPassword makes of the text, while the prompts are answered with the
    // plain "Segreta".
    r.Password = RecordPassword(QStringLiteral("Segreta"));
    QVERIFY(SalvaConfigurazione(archivio, r).ok());
}

void TestAperturaConfigurazione::controlloAllApertura_data() {
    QTest::addColumn<QString>("digitata");
    QTest::addColumn<bool>("annulla");
    QTest::addColumn<bool>("aperta");
    QTest::addColumn<int>("uscita");
    // The -1 is a filler: the test returns before it compares the exit code when the window opens.
    QTest::newRow("giusta") << "Segreta" << false << true << -1;
    // One letter of different case is enough to be refused with code 1, while cancelling leaves
    // with code 0.
    QTest::newRow("maiuscole diverse") << "segreta" << false << false << 1;
    QTest::newRow("annulla") << "" << true << false << 0;
}

void TestAperturaConfigurazione::controlloAllApertura() {
    QFETCH(QString, digitata);
    QFETCH(bool, annulla);
    QFETCH(bool, aperta);
    QFETCH(int, uscita);
    Programma programma(a->c);
    RispostaPassword risposta;
    // Armed before Avvia, which shows the prompt and returns only once it has been answered.
    risposta.Prossima(digitata, annulla);
    programma.Avvia({archivio});
    QCOMPARE(risposta.prompt, 1);
    QCOMPARE(bool(programma.Principale()), aperta);
    if (aperta) {
        QVERIFY(a->terminazioni.isEmpty());
        QVERIFY(a->c.PasswordVerificata);
        return;
    }
    // The first way out is the one the program takes.
    QVERIFY(!a->terminazioni.isEmpty());
    QCOMPARE(a->terminazioni.front(), uscita);
    // Only the wrong password brings a message; cancelling leaves without one.
    QCOMPARE(a->dialoghi.Testi(),
             uscita == 1 ? QStringList{QStringLiteral("PASSWORD ERRATA")} : QStringList{});
}

void TestAperturaConfigurazione::configurazioneEChiudi() {
    Programma programma(a->c);
    RispostaPassword risposta;
    risposta.Prossima(QStringLiteral("Segreta"));
    programma.Avvia({archivio});
    QVERIFY(programma.Principale());
    QWidget* prima = programma.Principale();
    // A QPointer turns null when its widget is destroyed, which a plain pointer cannot show.
    const QPointer<QWidget> vecchia = prima;

    // PConfigurazione asks the password again.
    risposta.Prossima(QStringLiteral("Segreta"));
    QTest::mouseClick(Controllo<QToolButton>(prima, "PConfigurazione"), Qt::LeftButton);
    QCOMPARE(risposta.prompt, 2);
    F_Configurazioni* conf = programma.Configurazione();
    QVERIFY(conf);
    QVERIFY(conf->isVisible());
    QCOMPARE(Controllo<QLineEdit>(conf, "RagSociale")->text(), QStringLiteral("Ditta"));
    // A second click brings the same window forward.
    QTest::mouseClick(Controllo<QToolButton>(prima, "PConfigurazione"), Qt::LeftButton);
    QCOMPARE(programma.Configurazione(), conf);
    QCOMPARE(risposta.prompt, 2);

    QLineEdit* ragione = Controllo<QLineEdit>(conf, "RagSociale");
    // Without the selection the typed text would be added to "Ditta" instead of replacing it.
    ragione->selectAll();
    QTest::keyClicks(ragione, QStringLiteral("Nuova Ditta S.r.l."));
    QTest::mouseClick(Controllo<QPushButton>(conf, "Command4"), Qt::LeftButton);
    QTest::mouseClick(Controllo<QPushButton>(conf, "Command1"), Qt::LeftButton);

    // A new main window, opened without the password; the flag is spent.
    QCOMPARE(risposta.prompt, 2);
    // The window may be destroyed only when control is back in the event loop, so this polls
    // instead of checking once.
    QTRY_VERIFY(!programma.Configurazione());
    QVERIFY(programma.Principale());
    // The old one is gone (its address may well be the new one's: the pointers prove nothing).
    QTRY_VERIFY(vecchia.isNull());
    QVERIFY(programma.Principale()->isVisible());
    QVERIFY(!a->c.RitornoDaConfigurazione);
    QVERIFY(a->terminazioni.isEmpty());
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(archivio, letta).ok());
    QCOMPARE(letta.RagSociale, QStringLiteral("Nuova Ditta S.r.l."));

    // Disconnetti closes a configuration window left open with it.
    risposta.Prossima(QStringLiteral("Segreta"));
    QTest::mouseClick(Controllo<QToolButton>(programma.Principale(), "PConfigurazione"),
                      Qt::LeftButton);
    QVERIFY(programma.Configurazione());
    QTest::mouseClick(Controllo<QToolButton>(programma.Principale(), "Disconnetti"),
                      Qt::LeftButton);
    QTRY_VERIFY(!programma.Configurazione());
}

void TestAperturaConfigurazione::pulsanteStampante() {
    Programma programma(a->c);
    StampantiScriptate stampanti;
    stampanti.elenco = {
        {QStringLiteral("Ufficio"), QStringLiteral("HP"), QStringLiteral("lpd://1")},
        {QStringLiteral("Magazzino"), QStringLiteral("Epson"), QStringLiteral("usb://2")}};
    a->c.stampanti = &stampanti;
    RispostaPassword risposta;
    risposta.Prossima(QStringLiteral("Segreta"));
    programma.Avvia({archivio});
    QWidget* principale = programma.Principale();
    QVERIFY(principale);
    QVERIFY(!a->c.StampanteTrovata);

    // The "S" button opens the printer window modally; a choice there is stored at once.
    bool vista = false;
    // The click below does not return while the modal window is open, so the choice is scheduled
    // first and runs inside that window's event loop. Capturing by reference works because the
    // click ends before the locals do.
    QTimer::singleShot(50, this, [&] {
        auto* f = qobject_cast<F_SelezioneStampante*>(QApplication::activeModalWidget());
        vista = f != nullptr;
        if (f == nullptr) {
            return;
        }
        auto* lista = Controllo<QComboBox>(f, "prnDocs");
        lista->setCurrentIndex(1);
        // setCurrentIndex does not emit activated(), which Qt sends only for a choice made by the
        // user, so the test emits it. Index 1 is the second printer of the list, "Magazzino".
        Q_EMIT lista->activated(1);
        QTest::mouseClick(Controllo<QPushButton>(f, "Fine"), Qt::LeftButton);
    });
    QTest::mouseClick(Controllo<QPushButton>(principale, "Command2"), Qt::LeftButton);
    QVERIFY(vista);
    QVERIFY(a->c.StampanteTrovata);
    QCOMPARE(a->c.StampantePredefinita, QStringLiteral("Magazzino"));
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(archivio, letta).ok());
    QCOMPARE(letta.prnDocs, QStringLiteral("Magazzino"));
    // The print button names it when the window is activated again.
    QEvent attivazione(QEvent::ActivationChange);
    principale->activateWindow();
    // sendEvent delivers at once, so the window must already be active when the event arrives, and
    // the tooltip can be read on the next line.
    QTRY_VERIFY(principale->isActiveWindow());
    QCoreApplication::sendEvent(principale, &attivazione);
    QCOMPARE(Controllo<QToolButton>(principale, "Command1")->toolTip(),
             QStringLiteral("Stampa con Magazzino"));
}

QTEST_MAIN(TestAperturaConfigurazione)
#include "tst_apertura_configurazione.moc"
