// The updater's window on a local server: what it shows while it looks, the choice to install a
// newer version, and how it ends.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "support/AperturaFinestre.h"
#include "support/Strumenti.h"
#include "update/BancoAggiornamento.h"
#include "update/ui/FinestraAggiornamento.h"

// Drives the updater's window as a user would and compares what it shows with what happens on
// disk. Each test builds its own BancoAggiornamento, adjusts its server or installed version if
// the case needs it, photographs the program's folder, and only then opens the window. The small
// helpers find the window's controls by name, and the QTRY_ macros poll them while the event loop
// runs the update. Comparing the photographs proves that nothing was installed.
class TestFinestraAggiornamento : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void installaDallaFinestra();
    void esitoSenzaInstallare_data();
    void esitoSenzaInstallare();
    void chiusaDuranteLoScaricamento();
};

namespace {
// Looks the label up at each call, so a QTRY_ macro that evaluates it again sees the current text.
QString Stato(QWidget& w) {
    return Controllo<QLabel>(&w, "Stato")->text();
}
QPushButton* Installa(QWidget& w) {
    return Controllo<QPushButton>(&w, "Installa");
}
QProgressBar* Barra(QWidget& w) {
    return Controllo<QProgressBar>(&w, "Avanzamento");
}
}  // namespace

void TestFinestraAggiornamento::installaDallaFinestra() {
    BancoAggiornamento b;
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    FinestraAggiornamento w(b.condivisa, b.chiavi.pubblica);
    QCOMPARE(w.windowTitle(), QStringLiteral("Aggiornamento di Tarvenna"));
    QVERIFY(Mostrata(&w));
    // Nothing is installed without the user's word.
    QTRY_VERIFY(Installa(w)->isVisible());
    QCOMPARE(Stato(w),
             QStringLiteral("È disponibile la versione 2.0.2 di Tarvenna (installata: 2.0.1)."));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    // One request was enough to learn the new version: the release's files are not fetched ahead
    // of the user's choice.
    QCOMPARE(b.server.richieste.size(), 1);
    // QTest::keyClick sends the key to the widget it is given, focused or not, so only this check
    // shows that a user's Enter would land here.
    QVERIFY(Installa(w)->hasFocus());

    // Enter on the focused button installs, as a click would.
    QTest::keyClick(Installa(w), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(Stato(w).startsWith(QStringLiteral("Aggiornamento completato")),
                             20000);
    QVERIFY(!Installa(w)->isVisible());
    QCOMPARE(Barra(w)->value(), Barra(w)->maximum());
    // A bar left at 0 of 0 could pass the comparison above too.
    QVERIFY(Barra(w)->maximum() > 0);
    QFile programma(b.programma + QStringLiteral("/tarvenna"));
    QVERIFY(programma.open(QIODevice::ReadOnly));
    QCOMPARE(programma.readAll(), b.rilascio.front().contenuto);

    QTest::mouseClick(Controllo<QPushButton>(&w, "Chiudi"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void TestFinestraAggiornamento::esitoSenzaInstallare_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("stato");
    QTest::addColumn<bool>("errore");
    QTest::newRow("già aggiornato")
        << "aggiornato"
        << "Tarvenna è già aggiornato: la versione installata (2.0.2) è l'ultima disponibile."
        << false;
    QTest::newRow("firma di un'altra chiave")
        << "altra chiave"
        << "Aggiornamento rifiutato: il manifesto degli aggiornamenti non porta la firma del "
           "produttore. Nessun file è stato installato."
        << true;
}

void TestFinestraAggiornamento::esitoSenzaInstallare() {
    QFETCH(QString, caso);
    QFETCH(QString, stato);
    QFETCH(bool, errore);
    BancoAggiornamento b;
    if (caso == QLatin1String("aggiornato")) {
        b.ScriviProgrammaInf(QStringLiteral("2.0.2"));
    } else {
        // The same manifest under another key: its content stays good, so only the signature can
        // cause the refusal.
        b.server.risorse["/manifesto.txt"].corpo =
            FirmaManifesto(b.manifesto, b.altreChiavi.privata);
    }
    // Taken after the case's own setup, so that only changes made from the window on count.
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    FinestraAggiornamento w(b.condivisa, b.chiavi.pubblica);
    w.show();
    QTRY_COMPARE_WITH_TIMEOUT(Stato(w), stato, 20000);
    QVERIFY(!Installa(w)->isVisible());
    // An error must not look like a finished update.
    QCOMPARE(Barra(w)->value(), errore ? 0 : Barra(w)->maximum());
    QCOMPARE(Controllo<QLabel>(&w, "Stato")->styleSheet().contains(QLatin1String("color")), errore);
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
}

void TestFinestraAggiornamento::chiusaDuranteLoScaricamento() {
    // Closing the window while a file hangs on a silent server ends the update: nothing is
    // installed, and nothing is left half done.
    BancoAggiornamento b;
    b.server.risorse[BancoAggiornamento::PercorsoHttp(QStringLiteral("stampa.rpt"))].modo =
        ServerProva::Modo::Fermo;
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    {
        // The inner block destroys the window before the checks below.
        FinestraAggiornamento w(b.condivisa, b.chiavi.pubblica);
        w.show();
        QTRY_VERIFY(Installa(w)->isVisible());
        QTest::mouseClick(Installa(w), Qt::LeftButton);
        QTRY_VERIFY(Stato(w).startsWith(QStringLiteral("Scaricamento di \"stampa.rpt\"")));
        // Some progress must already be counted, so that closing interrupts an update truly under
        // way.
        QTRY_VERIFY(Barra(w)->value() > 0);
        QTest::mouseClick(Controllo<QPushButton>(&w, "Chiudi"), Qt::LeftButton);
    }
    // Keeps the event loop running a little after the window is gone, so that any work still
    // queued would show in the checks.
    QTest::qWait(100);
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    QCOMPARE(QDir(b.temporanea).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestFinestraAggiornamento)
#include "tst_finestra_aggiornamento.moc"
