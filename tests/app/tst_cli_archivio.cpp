/*
 * Runs the command-line program as a user would and judges it by its exit code, its two output
 * streams and what is left on disk. Cases that need a file make their own, so they share no state
 * and may run in any order. Where an existing file must be refused, its bytes are read before the
 * run and compared afterwards, since a right message alone would not show that nothing was
 * written. The exit codes separate two kinds of failure: 1 for a well-formed command that cannot
 * be carried out, 2 for a wrong command line.
 */
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "core/Compilazione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FileSystemPieno.h"
#include "support/Strumenti.h"

// tarvenna-cli on archives: creating, completing, refusing, and program variables.
class TestCliArchivio : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void creaNuovo();
    void creaRifiutaArchivioPiuRecente();
    void creaRifiutaFileNonArchivio();
    void fileSqliteDiUnAltroProgrammaIntatto_data();
    void fileSqliteDiUnAltroProgrammaIntatto();
    void creaSuDiscoPieno();
    void variabileScriveELegge();
    void usoErrato_data();
    void usoErrato();
    void aiuto();

  private:
    using Esito = EsitoCli;
    static Esito Esegui(const QStringList& argomenti) { return EseguiCli(argomenti); }
};

void TestCliArchivio::creaNuovo() {
    QTemporaryDir d;
    const QString archivio = d.filePath(QStringLiteral("Nuovo.mdb"));
    const Esito e = Esegui({QStringLiteral("crea"), archivio});
    QCOMPARE(e.codice, 0);
    // SkipEmptyParts keeps a final line break from counting as a twelfth line.
    const QStringList righe = e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(righe.size(), 11);
    QCOMPARE(righe.front(), QStringLiteral("n.1 Controllo Tabella Configurazioni Effettuato"));
    // The index counts from 0 and the printed number from 1, so at(7) is line n.8.
    QCOMPARE(righe.at(7), QStringLiteral("n.8 Controllo Tabella Stampa2 Effettuato"));
    QCOMPARE(righe.back(), QStringLiteral("n.11 Controllo Tabella Fatture Importate Effettuato"));
    // The helper is pointed at the file the command made, so the version is read from the database
    // itself and not taken from the command's word.
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = archivio;
    QCOMPARE(t.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione")).toString(),
             QStringLiteral(TARVENNA_VERSIONE));
    // A second run finds it complete and stamped: nothing to say.
    const Esito ancora = Esegui({QStringLiteral("crea"), archivio});
    QCOMPARE(ancora.codice, 0);
    QCOMPARE(ancora.out, QString());
}

void TestCliArchivio::creaRifiutaArchivioPiuRecente() {
    ArchivioTemporaneo t;
    // The stamp has to stay newer than TARVENNA_VERSIONE, or crea would have no reason to refuse.
    t.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '2.0.2'"));
    QFile f(t.Percorso());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    // Closed so that the same QFile can be opened again after the run and read from its start:
    // open() fails on a file that is already open.
    f.close();
    const Esito e = Esegui({QStringLiteral("crea"), t.Percorso()});
    QCOMPARE(e.codice, 1);
    QVERIFY(
        e.err.contains(QStringLiteral("Eseguire l'aggiornamento del programma (Versione Database: "
                                      "2.0.2 Versione Programma: " TARVENNA_VERSIONE ")")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), prima);
}

// A text file with an archive's extension: crea has to go by the content, not the name, and the
// letter must survive.
void TestCliArchivio::creaRifiutaFileNonArchivio() {
    QTemporaryDir d;
    const QString file = d.filePath(QStringLiteral("Lettera.mdb"));
    QVERIFY(ScriviFile(file, "Gentile cliente,\n"));
    const Esito e = Esegui({QStringLiteral("crea"), file});
    QCOMPARE(e.codice, 1);
    QVERIFY(e.err.contains(QStringLiteral("non è un archivio")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Gentile cliente,\n"));
}

// Any command on another program's SQLite file: refused before anything is written to it, its
// journal mode included (it was switched to the rollback journal and given the eight tables).
void TestCliArchivio::fileSqliteDiUnAltroProgrammaIntatto_data() {
    // A row holds the command without its file. The test inserts the path at position 1, so
    // {variabile, X} runs as variabile, path of clienti.db, X.
    QTest::addColumn<QStringList>("comando");
    QTest::newRow("elenca") << QStringList{QStringLiteral("elenca")};
    QTest::newRow("crea") << QStringList{QStringLiteral("crea")};
    QTest::newRow("variabile") << QStringList{QStringLiteral("variabile"), QStringLiteral("X")};
}

void TestCliArchivio::fileSqliteDiUnAltroProgrammaIntatto() {
    QFETCH(QStringList, comando);
    QTemporaryDir d;
    const QString file = d.filePath(QStringLiteral("clienti.db"));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // WAL mode is recorded in the header of the database file, so a mere change of journal mode
    // alters the bytes compared below, even if no table is touched.
    QCOMPARE(sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL; CREATE TABLE clienti (nome TEXT); "
                          "INSERT INTO clienti VALUES ('Rossi');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Closing the last connection folds the WAL back into the database and removes it, so `prima`
    // holds the whole content and clienti.db is alone in the folder before the run.
    sqlite3_close(db);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();

    comando.insert(1, file);
    const Esito e = Esegui(comando);

    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains(QStringLiteral("non è un archivio di Tarvenna")), qPrintable(e.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), prima);
    // No journal, -wal or -shm file may be left beside it either.
    QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{QStringLiteral("clienti.db")});
}

// crea on a full disk says so (it blamed another user) and leaves no file behind.
void TestCliArchivio::creaSuDiscoPieno() {
    FileSystemPieno fs;
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    fs.Riempi();
    const Esito e = Esegui({QStringLiteral("crea"), fs.Percorso(QStringLiteral("Nuovo.mdb"))});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains(QStringLiteral("disco dell'archivio è pieno")), qPrintable(e.err));
    QVERIFY(!e.err.contains(QStringLiteral("altro utente")));
    // An archive begun and then given up would be listed here.
    QCOMPARE(QDir(fs.Cartella()).entryList(QDir::Files), QStringList());
}

void TestCliArchivio::variabileScriveELegge() {
    ArchivioTemporaneo t;
    // With a value after the name the command writes the variable; with the name alone, as below,
    // it reads it.
    QCOMPARE(Esegui({QStringLiteral("variabile"), t.Percorso(),
                     QStringLiteral("F_Tarvenna_Diretta"), QStringLiteral("-1")})
                 .codice,
             0);
    // The name is spelled in lower case on purpose: what was written as F_Tarvenna_Diretta must be
    // found whatever the case.
    const Esito letta =
        Esegui({QStringLiteral("variabile"), t.Percorso(), QStringLiteral("f_tarvenna_diretta")});
    QCOMPARE(letta.codice, 0);
    QCOMPARE(letta.out, QStringLiteral("-1\n"));
    // A name of 60 characters is too long, yet the command line is well formed, so the code is 1
    // and not 2.
    const Esito rifiutata = Esegui({QStringLiteral("variabile"), t.Percorso(),
                                    QString(60, QLatin1Char('n')), QStringLiteral("x")});
    QCOMPARE(rifiutata.codice, 1);
    QVERIFY(rifiutata.err.contains(QStringLiteral("lunghezza")));
    const Esito mancante =
        Esegui({QStringLiteral("variabile"), QDir(t.Cartella()).filePath(QStringLiteral("no.mdb")),
                QStringLiteral("x")});
    QCOMPARE(mancante.codice, 1);
    // SQLite by default creates a database it is asked to open, so a mistyped path must be caught
    // before that.
    QVERIFY(!QFile::exists(QDir(t.Cartella()).filePath(QStringLiteral("no.mdb"))));
}

void TestCliArchivio::usoErrato_data() {
    QTest::addColumn<QStringList>("argomenti");
    QTest::newRow("nessun argomento") << QStringList{};
    QTest::newRow("comando sconosciuto") << QStringList{QStringLiteral("vola")};
    QTest::newRow("crea senza archivio") << QStringList{QStringLiteral("crea")};
    // a.mdb does not exist, and a missing archive gives 1: the expected 2 shows that the arguments
    // are checked before the file is looked for.
    QTest::newRow("variabile senza nome")
        << QStringList{QStringLiteral("variabile"), QStringLiteral("a.mdb")};
}

void TestCliArchivio::usoErrato() {
    QFETCH(QStringList, argomenti);
    const Esito e = Esegui(argomenti);
    QCOMPARE(e.codice, 2);
}

void TestCliArchivio::aiuto() {
    const Esito e = Esegui({QStringLiteral("--help")});
    QCOMPARE(e.codice, 0);
    QVERIFY(e.out.contains(QStringLiteral("uso: tarvenna-cli")));
    QVERIFY(e.out.contains(QStringLiteral("crea ARCHIVIO")));
}

QTEST_GUILESS_MAIN(TestCliArchivio)
#include "tst_cli_archivio.moc"
