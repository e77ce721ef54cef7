// Many copies of the program writing to one server archive at once, some of them killed, and the
// server itself stopped in the middle of their saves: every save a copy reported is there, once;
// no save is there in part; a copy that could not save says so.
#include <QDir>
#include <QProcess>
#include <QSqlRecord>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "startup/Scrittori.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/ServerProprio.h"

namespace {
// How many rows each description has.
QHash<QString, int> Righe(const QString& archivio) {
    // Opens its own Archivio on the path, so it reads what the database holds at that moment. A
    // description with no rows is absent from the result, and value() on it gives 0, which lets
    // the callers' count checks catch a missing save too.
    QHash<QString, int> righe;
    Archivio a(archivio);
    QSqlQuery q = a.Esegui(
        QStringLiteral("SELECT Descrizione, count(*) FROM TabellaMovimenti GROUP BY Descrizione"));
    while (q.next()) {
        righe.insert(q.value(0).toString(), q.value(1).toInt());
    }
    return righe;
}

}  // namespace

class TestServerScrittori : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void trentaduescrittori();
    void serverFermatoDuranteISalvataggi();
};

void TestServerScrittori::initTestCase() {
    // A skip raised in initTestCase makes Qt Test skip the test functions of the class as well, so
    // neither runs without the test server.
    if (!ServerDiProva::Attivo()) {
        QSKIP("prova degli archivi su server: gira con il server di prova");
    }
}

void TestServerScrittori::trentaduescrittori() {
    ArchivioTemporaneo a;
    Scrittori scrittori(a.Percorso(), 32);
    scrittori.UccidiACaso(400);
    scrittori.Avvia();
    scrittori.Attendi(5000);
    QVERIFY(scrittori.AttendiRiusciti(33));
    scrittori.Ferma();

    int uccisi = 0;
    for (const Scrittori::Inserimento& i : scrittori.Inserimenti()) {
        uccisi += i.ucciso ? 1 : 0;
    }
    qInfo("%d writers killed, %d saved", uccisi, scrittori.Riusciti());
    const QHash<QString, int> righe = Righe(a.Percorso());
    // Holds the killed and failed inserts as well as the successful ones: a copy may be killed
    // after its row went in but before it could report it, so such a row is allowed, provided it
    // is there once.
    QSet<QString> avviati;
    for (const Scrittori::Inserimento& i : scrittori.Inserimenti()) {
        avviati.insert(i.descrizione);
        if (i.riuscito) {
            // Fails on 0 (reported but lost) as on 2 (written twice).
            QVERIFY2(righe.value(i.descrizione) == 1, qPrintable(i.descrizione));
        }
    }
    // Nothing twice, nothing no copy wrote.
    for (auto r = righe.cbegin(); r != righe.cend(); ++r) {
        QVERIFY2(r.value() == 1, qPrintable(r.key()));
        QVERIFY2(avviati.contains(r.key()), qPrintable(r.key()));
    }
}

void TestServerScrittori::serverFermatoDuranteISalvataggi() {
    ServerProprio server;
    QVERIFY(server.ok());
    QTemporaryDir dir;
    // With false the fixture builds no archive; its path is then replaced by the connection file
    // of this test's own server, which can be stopped without touching the shared one.
    ArchivioTemporaneo contesto(false);
    contesto.c.PercorsoArchivio = server.FileConnessione(dir.path());
    QVERIFY(CreaDB(contesto.c, {}, false).errore.ok());

    // Each save writes three instalments in one transaction: all three or none.
    constexpr int copie = 12;
    // QProcess can be neither copied nor moved, hence the pointers. If a check returns early,
    // destroying them kills the copies still running.
    std::vector<std::unique_ptr<QProcess>> processi;
    for (int i = 0; i < copie; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(TARVENNA_CLI),
                 {QStringLiteral("inserisci"), contesto.c.PercorsoArchivio,
                  QStringLiteral("--scadenza"), QStringLiteral("05/03/2024"),
                  QStringLiteral("--descrizione"), QStringLiteral("R%1").arg(i),
                  QStringLiteral("--incasso"), QStringLiteral("30,00"), QStringLiteral("--rate"),
                  QStringLiteral("3"), QStringLiteral("--ogni"), QStringLiteral("30")});
        processi.push_back(std::move(p));
        // With 12 copies this runs once R6 has been started: R0 to R6 may be at any point of their
        // save, while R7 to R11 start after the interruption.
        if (i == copie / 2) {
            QVERIFY(server.Script(QStringLiteral("interrompi")));
        }
    }
    QStringList riusciti;
    int falliti = 0;
    for (int i = 0; i < copie; ++i) {
        QProcess& p = *processi[static_cast<size_t>(i)];
        QVERIFY(p.waitForFinished(120000));
        const QString errore = QString::fromUtf8(p.readAllStandardError());
        if (p.exitCode() == 0) {
            riusciti << QStringLiteral("R%1").arg(i);
        } else {
            ++falliti;
            QVERIFY2(errore.contains(QStringLiteral("Server non raggiungibile")),
                     qPrintable(errore));
        }
    }
    // Without a failed copy the interruption would have hit no save, and the checks below would
    // prove nothing about it.
    QVERIFY(falliti > 0);
    // Has to come before Righe, which needs to reach the server.
    QVERIFY(server.Script(QStringLiteral("riprendi")));
    const QHash<QString, int> righe = Righe(contesto.c.PercorsoArchivio);
    for (const QString& r : std::as_const(riusciti)) {
        QCOMPARE(righe.value(r), 3);
    }
    for (auto r = righe.cbegin(); r != righe.cend(); ++r) {
        // Covers the failed copies too: one may have left no rows, or all three if the commit went
        // through before the connection was lost, but 1 or 2 would be part of a save.
        QVERIFY2(r.value() == 3, qPrintable(r.key()));
    }
}

QTEST_GUILESS_MAIN(TestServerScrittori)
#include "tst_server_scrittori.moc"
