// The password of a server archive: asked when the server wants one, kept for the session only,
// asked again when the server refused it; PostgreSQL's own places (.pgpass, PGPASSWORD) spare the
// question. On a server of the test's own that asks every connection a password.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "archive/AccessoServer.h"
#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"
#include "core/Contesto.h"
#include "support/DialoghiScriptati.h"
#include "support/ServerConPassword.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

class TestAccessoServer : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void password_data();
    void password();
    void fileDiPasswordDiPostgres_data();
    void fileDiPasswordDiPostgres();
    void archivioSuFile();

  private:
    std::unique_ptr<ServerConPassword> server_;
    QTemporaryDir dir_;
    QString file_;
};

void TestAccessoServer::initTestCase() {
    if (ServerDiProva::Attivo()) {
        QSKIP("avvia un server suo, lo stesso in entrambe le esecuzioni");
    }
#ifdef Q_OS_WIN
    // Under wine: the cluster is made by a script of Linux's (initdb, pg_ctl), and the Windows
    // build's Qt carries no PostgreSQL driver.
    QSKIP("il server di prova si avvia solo su Linux");
#endif
    // Elsewhere a cluster that does not start is a failure, never a skip that hides the tests.
    server_ = std::make_unique<ServerConPassword>();
    QVERIFY(server_->Attivo());
    file_ = dir_.filePath(QStringLiteral("Ufficio.pgarchivio"));
    QVERIFY(server_->ScriviFile(file_));
}

void TestAccessoServer::cleanupTestCase() {
    server_.reset();
}

void TestAccessoServer::init() {
    // Each case starts as a new session would, with no password given.
    ImpostaPasswordDiSessione(server_->Indirizzo(), QString());
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
}

void TestAccessoServer::password_data() {
    QTest::addColumn<QStringList>("digitate");  // what the user types, box after box
    QTest::addColumn<int>("codice");            // what the access gives back
    QTest::addColumn<int>("richieste");         // how many boxes were shown
    QTest::newRow("giusta") << QStringList{QStringLiteral("segreta")} << 0 << 1;
    QTest::newRow("annullata") << QStringList{} << CodiciErrore::PasswordRichiesta << 1;
    QTest::newRow("sbagliata, poi giusta")
        << QStringList{QStringLiteral("sbagliata"), QStringLiteral("segreta")} << 0 << 2;
    QTest::newRow("sbagliata, poi annullata")
        << QStringList{QStringLiteral("sbagliata")} << CodiciErrore::AccessoNegato << 2;
    // Three tries, then the refusal is told.
    QTest::newRow("sempre sbagliata") << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                     QStringLiteral("c"), QStringLiteral("segreta")}
                                      << CodiciErrore::AccessoNegato << 3;
}

void TestAccessoServer::password() {
    QFETCH(QStringList, digitate);
    QFETCH(int, codice);
    QFETCH(int, richieste);
    Contesto c;
    DialoghiScriptati dialoghi;
    c.dialoghi = &dialoghi;
    for (const QString& p : digitate) {
        dialoghi.password.enqueue(p);
    }
    const ErroreDB e = AccediAlServer(c, file_);
    QCOMPARE(e.codice, codice);
    QCOMPARE(dialoghi.chiesti.size(), richieste);
    const QString dove = server_->Indirizzo().Descrizione();
    for (qsizetype i = 0; i < dialoghi.chiesti.size(); ++i) {
        const DialoghiScriptati::Chiesto& box = dialoghi.chiesti.at(i);
        QCOMPARE(box.tipo, QStringLiteral("password"));
        QCOMPARE(box.titolo, QStringLiteral("Accesso al server"));
        QVERIFY2(
            box.testo.contains(QStringLiteral("mario@127.0.0.1:%1/ufficio").arg(server_->Porta())),
            qPrintable(box.testo));
        // From the second box on the user is told the last one was refused.
        QCOMPARE(box.testo.startsWith(QStringLiteral("Il server non ha accettato la password.")),
                 i > 0);
    }
    if (codice == CodiciErrore::AccessoNegato) {
        // Said plainly, with the server's reason; the refused password is not kept.
        QVERIFY2(MessaggioErrore(e).startsWith(QStringLiteral("Il server ha rifiutato l'accesso")),
                 qPrintable(MessaggioErrore(e)));
        QVERIFY(PasswordDiSessione(server_->Indirizzo()).isEmpty());
    }
    if (codice == 0) {
        // Kept for the session: every later operation opens with it, and nothing is asked again.
        QCOMPARE(PasswordDiSessione(server_->Indirizzo()), ServerConPassword::Password);
        QVERIFY(Tenta(file_, Modo::Lettura, [](Archivio&) {}).ok());
        dialoghi.Azzera();
        QVERIFY(AccediAlServer(c, file_).ok());
        QVERIFY(dialoghi.chiesti.isEmpty());
        // Never written beside the archive.
        QFile f(file_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("segreta"));
    } else {
        QCOMPARE(Tenta(file_, Modo::Lettura, [](Archivio&) {}).codice,
                 CodiciErrore::PasswordRichiesta);
    }
}

// The password in PostgreSQL's own places: nothing is asked.
void TestAccessoServer::fileDiPasswordDiPostgres_data() {
    QTest::addColumn<QString>("dove");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("codice");
    QTest::newRow(".pgpass") << "file"
                             << "segreta" << 0;
    QTest::newRow("PGPASSWORD") << "ambiente"
                                << "segreta" << 0;
    // A wrong one there is not the program's to ask again: the refusal is told at once.
    QTest::newRow(".pgpass sbagliato") << "file"
                                       << "vecchia" << int(CodiciErrore::AccessoNegato);
}

void TestAccessoServer::fileDiPasswordDiPostgres() {
    QFETCH(QString, dove);
    QFETCH(QString, password);
    QFETCH(int, codice);
    if (dove == QLatin1String("file")) {
        const QString pgpass = dir_.filePath(QStringLiteral("pgpass"));
        QVERIFY(ScriviFile(pgpass, QStringLiteral("127.0.0.1:%1:ufficio:mario:%2\n")
                                       .arg(server_->Porta())
                                       .arg(password)
                                       .toUtf8()));
        // libpq ignores a password file that others can read.
        QVERIFY(QFile::setPermissions(pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        qputenv("PGPASSFILE", pgpass.toUtf8());
    } else {
        qputenv("PGPASSWORD", password.toUtf8());
    }
    Contesto c;
    DialoghiScriptati dialoghi;
    c.dialoghi = &dialoghi;
    dialoghi.password.enqueue(QStringLiteral("segreta"));
    QCOMPARE(AccediAlServer(c, file_).codice, codice);
    QVERIFY(dialoghi.chiesti.isEmpty());
}

// An archive file has no server to ask anything.
void TestAccessoServer::archivioSuFile() {
    Contesto c;
    DialoghiScriptati dialoghi;
    c.dialoghi = &dialoghi;
    QVERIFY(AccediAlServer(c, dir_.filePath(QStringLiteral("Manca.mdb"))).ok());
    QVERIFY(dialoghi.chiesti.isEmpty());
    QVERIFY(LuogoArchivio(dir_.filePath(QStringLiteral("Manca.mdb"))).isEmpty());
    QCOMPARE(LuogoArchivio(file_),
             QStringLiteral("mario@127.0.0.1:%1/ufficio").arg(server_->Porta()));
}

QTEST_GUILESS_MAIN(TestAccessoServer)
#include "tst_accesso_server.moc"
