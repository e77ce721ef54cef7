#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "archive/Archivio.h"
#include "archive/OperazioniArchivio.h"
#include "archive/Variabili.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// A busy archive: another copy of the program holds a lock; the failed operation is retried from
// its start, with the wait notice, until the lock goes or the retries run out.
class TestOccupato : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void contatoreErrori_data();
    void contatoreErrori();
    void passoRipetutoFinoAlSuccesso();
    void bloccoBreveAtteso_data();
    void bloccoBreveAtteso();
    void bloccoLungoRiportato();

  private:
    // Starts this same program as a second process that holds the archive as BloccoArchivio does
    // for `millisecondi` (or until it is killed), and returns once the lock is taken.
    static std::unique_ptr<QProcess> TieniBlocco(const QString& percorso, int millisecondi);
};

void TestOccupato::contatoreErrori_data() {
    QTest::addColumn<int>("contatore");
    QTest::addColumn<int>("codice");
    QTest::addColumn<bool>("riprova");
    QTest::addColumn<int>("dopo");
    QTest::newRow("occupato 3260 riprovato") << 0 << 3260 << true << 1;
    QTest::newRow("occupato 3356 riprovato") << 10 << 3356 << true << 11;
    QTest::newRow("oggetto mancante 91 riprovato") << 0 << 91 << true << 1;
    QTest::newRow("apertura negata 3051 riprovata") << 0 << 3051 << true << 1;
    QTest::newRow("il 99esimo ancora riprovato") << 98 << 3260 << true << 99;
    QTest::newRow("il 100esimo saltato") << 99 << 3260 << false << 100;
    QTest::newRow("altro codice azzera") << 40 << 3022 << false << 0;
    QTest::newRow("oltre 100 non si azzera piu") << 100 << 3022 << false << 101;
    QTest::newRow("a 10000 saltato") << 9999 << 3260 << false << 10000;
    // The fixture's Termina fails the test: a count never ends the program.
    QTest::newRow("oltre 10000 il programma continua") << 10000 << 3022 << false << 10001;
}

void TestOccupato::contatoreErrori() {
    QFETCH(int, contatore);
    QFETCH(int, codice);
    QFETCH(bool, riprova);
    QFETCH(int, dopo);
    ArchivioTemporaneo t(false);
    t.c.ContatoreErrori = contatore;
    QCOMPARE(GestioneErroreDB(t.c, codice, QStringLiteral("prova")), riprova);
    QCOMPARE(t.c.ContatoreErrori, dopo);
    QCOMPARE(t.attese, riprova ? 1 : 0);
}

void TestOccupato::passoRipetutoFinoAlSuccesso() {
    ArchivioTemporaneo t;
    int esecuzioni = 0;
    const ErroreDB e = Opera(t.c, Modo::Scrittura, [&](Archivio& a) {
        ++esecuzioni;
        a.Esegui(QStringLiteral("INSERT INTO Variabili (NomeVar, ValoreStringa) VALUES (?, ?)"),
                 {QStringLiteral("Tentativo%1").arg(esecuzioni), QStringLiteral("x")});
        if (esecuzioni <= 5) {
            throw EccezioneDB({CodiciErrore::RecordBloccato, QStringLiteral("bloccato")});
        }
    });
    QVERIFY(e.ok());
    QCOMPARE(esecuzioni, 6);
    QCOMPARE(t.c.ContatoreErrori, 5);  // a success does not set it back
    QVERIFY(t.attese >= 5);
    // The five failed tries left nothing behind: each ran in a transaction that was undone.
    QStringList nomi;
    for (const QVariantList& r : t.Righe(QStringLiteral("SELECT NomeVar FROM Variabili"))) {
        nomi << r.at(0).toString();
    }
    QCOMPARE(nomi, QStringList{QStringLiteral("Tentativo6")});
}

std::unique_ptr<QProcess> TestOccupato::TieniBlocco(const QString& percorso, int millisecondi) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVENNA_TIENI_BLOCCO"), percorso);
    env.insert(QStringLiteral("TARVENNA_TIENI_MS"), QString::number(millisecondi));
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {});
    if (!p->waitForReadyRead(10000)) {
        qWarning("the second process did not take the lock");
    }
    return p;
}

void TestOccupato::bloccoBreveAtteso_data() {
    QTest::addColumn<int>("primaDiOra");  // failures counted by earlier operations of the run
    // The compaction cannot run in Opera's transaction and retries on its own.
    QTest::addColumn<bool>("compattazione");
    QTest::newRow("primo dell'esecuzione") << 0 << false;
    // A busy office meets a hundred busy waits within minutes: later operations still wait.
    QTest::newRow("dopo tante attese") << 5000 << false;
    QTest::newRow("compattazione, primo dell'esecuzione") << 0 << true;
    QTest::newRow("compattazione dopo tante attese") << 5000 << true;
}

void TestOccupato::bloccoBreveAtteso() {
    QFETCH(int, primaDiOra);
    QFETCH(bool, compattazione);
    ArchivioTemporaneo t;
    t.c.ContatoreErrori = primaDiOra;
    auto altro = TieniBlocco(t.Percorso(), 1000);
    QElapsedTimer tempo;
    tempo.start();
    const ErroreDB e = compattazione
                           ? CompattaArchivio(t.c, t.Percorso())
                           : ScriviVariabile(t.c, QStringLiteral("Prova"), QStringLiteral("dopo"));
    QVERIFY2(e.ok(), qPrintable(e.descrizione));
    QVERIFY(t.attese > 0);
    QVERIFY(t.c.ContatoreErrori > 0 && t.c.ContatoreErrori < 100);
    if (!compattazione) {
        QCOMPARE(LeggiVariabile(t.c, QStringLiteral("Prova")), QStringLiteral("dopo"));
    }
    altro->waitForFinished();
}

void TestOccupato::bloccoLungoRiportato() {
    ArchivioTemporaneo t;
    // Held past both rounds of retries however slow they run (under wine, on a busy machine; on a
    // server each of the 99 tries first waits for its lock); ended at the end.
    auto altro = TieniBlocco(t.Percorso(), 600000);
    const ErroreDB e = ScriviVariabile(t.c, QStringLiteral("Prova"), QStringLiteral("mai"));
    QVERIFY(ErroreOccupato(e.codice));
    QVERIFY(!MessaggioErrore(e).isEmpty());
    QCOMPARE(t.c.ContatoreErrori, 100);  // 99 retried, the hundredth given up
    // The next operation has its own full retries, not one try because of the last one.
    const int attese = t.attese;
    const ErroreDB ancora = ScriviVariabile(t.c, QStringLiteral("Prova"), QStringLiteral("mai"));
    QVERIFY(ErroreOccupato(ancora.codice));
    QCOMPARE(t.c.ContatoreErrori, 100);
    QCOMPARE(t.attese - attese, 99);
    altro->kill();
    altro->waitForFinished();
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("Prova")), QString());
}

// The second process: hold the lock, say so, wait, let go.
static int TieniBloccoEEsci(const QString& percorso, int millisecondi) {
    BloccoArchivio blocco(percorso);
    if (!blocco.Bloccato()) {
        return 1;
    }
    std::puts("bloccato");
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(millisecondi));
    return 0;
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString percorso = qEnvironmentVariable("TARVENNA_TIENI_BLOCCO");
    if (!percorso.isEmpty()) {
        return TieniBloccoEEsci(percorso, qEnvironmentVariableIntValue("TARVENNA_TIENI_MS"));
    }
    TestOccupato test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_occupato.moc"
