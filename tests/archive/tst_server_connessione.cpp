// How a server archive is named and what the user is told when it cannot be reached or used.
#include <QDir>
#include <QFile>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

class TestServerConnessione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void indirizzi_data();
    void indirizzi();
    void aperturaRifiutata_data();
    void aperturaRifiutata();
    void databaseDiAltri();
};

void TestServerConnessione::indirizzi_data() {
    QTest::addColumn<QString>("testo");  // a postgresql:// address, or a connection file's lines
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("descrizione");
    QTest::newRow("indirizzo completo")
        << "postgresql://anna@db.ufficio.lan:5433/scadenze?sslmode=verify-full"
        << CodiciErrore::Nessuno << "anna@db.ufficio.lan:5433/scadenze";
    QTest::newRow("indirizzo minimo")
        << "postgres://server/ditta" << CodiciErrore::Nessuno << "server/ditta";
    QTest::newRow("password nell'indirizzo")
        << "postgresql://anna:segreta@server/ditta" << CodiciErrore::ValoreNonValido << "";
    QTest::newRow("modo TLS sconosciuto")
        << "postgresql://server/ditta?sslmode=forse" << CodiciErrore::ValoreNonValido << "";
    QTest::newRow("file completo")
        << "# ufficio\nhost=10.0.0.5\nport=5432\ndbname=ditta\nuser=mario\nsslmode=require\n"
        << CodiciErrore::Nessuno << "mario@10.0.0.5:5432/ditta";
    QTest::newRow("file con sezione e spazi") << "[Server]\n host = db \n dbname = ditta\n"
                                              << CodiciErrore::Nessuno << "db/ditta";
    QTest::newRow("file con password") << "host=db\ndbname=ditta\npassword=segreta\n"
                                       << CodiciErrore::ValoreNonValido << "";
    QTest::newRow("un altro file") << "Fatture 2024\n" << CodiciErrore::NonUnArchivio << "";
    QTest::newRow("file senza database") << "host=db\nuser=mario\n"
                                         << CodiciErrore::ValoreNonValido << "";
    QTest::newRow("porta non valida") << "host=db\ndbname=ditta\nport=99999\n"
                                      << CodiciErrore::ValoreNonValido << "";
    QTest::newRow("voce sconosciuta") << "host=db\ndbname=ditta\noptions=-c x=1\n"
                                      << CodiciErrore::ValoreNonValido << "";
}

void TestServerConnessione::indirizzi() {
    QFETCH(QString, testo);
    QFETCH(int, codice);
    QFETCH(QString, descrizione);
    QTemporaryDir dir;
    QString percorso = testo;
    if (!testo.startsWith(QLatin1String("postgres"))) {
        percorso = QDir(dir.path()).filePath(QStringLiteral("Ditta.pgarchivio"));
        QVERIFY(ScriviFile(percorso, testo.toUtf8()));
    }
    QVERIFY(ArchivioSuServer(percorso));
    IndirizzoServer indirizzo;
    const ErroreDB e = LeggiIndirizzoServer(percorso, indirizzo);
    QCOMPARE(e.codice, codice);
    if (e.ok()) {
        QCOMPARE(indirizzo.Descrizione(), descrizione);
        // Written back and read again, it is the same address.
        const QString copia = QDir(dir.path()).filePath(QStringLiteral("Copia.pgarchivio"));
        QVERIFY(ScriviFile(copia, TestoFileServer(indirizzo)));
        IndirizzoServer riletto;
        QVERIFY(LeggiIndirizzoServer(copia, riletto).ok());
        QCOMPARE(riletto.Descrizione(), descrizione);
        QCOMPARE(riletto.sslmode, indirizzo.sslmode);
    }
    QVERIFY(!ArchivioSuServer(QStringLiteral("/archivi/Ditta.mdb")));
}

void TestServerConnessione::aperturaRifiutata_data() {
    QTest::addColumn<QString>("righe");  // of the connection file; %1 the test server's port
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("nelMessaggio");
    QTest::newRow("nessun server su quella porta")
        << "host=127.0.0.1\nport=1\ndbname=ditta\nuser=postgres\n"
        << CodiciErrore::ServerNonRaggiungibile << "Server non raggiungibile";
    QTest::newRow("TLS richiesto da un server che non lo offre")
        << "host=127.0.0.1\nport=%1\ndbname=postgres\nuser=postgres\nsslmode=require\n"
        << CodiciErrore::ServerNonRaggiungibile << "SSL";
    QTest::newRow("database che non c'è")
        << "host=127.0.0.1\nport=%1\ndbname=manca_del_tutto\nuser=postgres\n"
        << CodiciErrore::FileNonTrovato << "non è stato trovato";
    QTest::newRow("utente che non c'è")
        << "host=127.0.0.1\nport=%1\ndbname=postgres\nuser=nessuno\n"
        << CodiciErrore::ServerNonRaggiungibile << "nessuno";
}

void TestServerConnessione::aperturaRifiutata() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("chiede al server di prova");
    }
    QFETCH(QString, righe);
    QFETCH(int, codice);
    QFETCH(QString, nelMessaggio);
    const QString porta =
        qEnvironmentVariable("TARVENNA_PROVE_SERVER").section(QLatin1Char(':'), -1);
    QTemporaryDir dir;
    const QString percorso = QDir(dir.path()).filePath(QStringLiteral("Ditta.pgarchivio"));
    QVERIFY(ScriviFile(percorso,
                       (righe.contains(QLatin1String("%1")) ? righe.arg(porta) : righe).toUtf8()));
    try {
        Archivio a(percorso);
        QFAIL("aperto");
    } catch (const EccezioneDB& e) {
        QCOMPARE(e.errore.codice, codice);
        const QString messaggio = MessaggioErrore(e.errore);
        QVERIFY2(messaggio.contains(nelMessaggio), qPrintable(messaggio));
    }
}

void TestServerConnessione::databaseDiAltri() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("chiede al server di prova");
    }
    // A database that holds another program's tables is never taken for an archive, nor written.
    ArchivioTemporaneo a(false);
    { Archivio vuoto(a.Percorso(), Archivio::Apertura::CreaSeManca); }
    a.Esegui(QStringLiteral("CREATE TABLE fatture (numero integer)"));
    try {
        Archivio aperto(a.Percorso(), Archivio::Apertura::CreaSeManca);
        QFAIL("aperto");
    } catch (const EccezioneDB& e) {
        QCOMPARE(e.errore.codice, CodiciErrore::NonUnArchivio);
    }
}

QTEST_GUILESS_MAIN(TestServerConnessione)
#include "tst_server_connessione.moc"
