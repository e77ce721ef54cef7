// tarvenna-cli's maintenance commands run as a user runs them: nuovo, compatta, backup,
// backup-elenco, ripristina; what they print, their exit codes, and what they leave on disk.
#include <QDir>
#include <QFile>
#include <QTest>

#include "config/Password.h"
#include "core/Compilazione.h"
#include "startup/Backup.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
// Builds the file name a backup of nome should get today, through the program's own
// NomeFileBackup, so the checks on freshly made backups hold on whatever day they run.
QString Oggi(const QString& nome) {
    return NomeFileBackup(nome, QDate::currentDate());
}
}  // namespace

// The tests drive the program through EseguiCli and then look at the files directly. In the cases
// here exit code 0 is success, 1 an operation that failed, and 2 a request refused for its
// arguments. The tests share the environment set in initTestCase and the folder programma_, so
// whatever one of them leaves there is seen by the next.
class TestCliManutenzione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void nuovo_data();
    void nuovo();
    void compattaEBackup();
    void backupCartellaConfigurata();
    void elenco();
    void ripristina_data();
    void ripristina();
    void ripristinaChiedeLaPassword();

  private:
    // Lives as long as the test object, so the path put in the environment stays good for all the
    // tests; the folder is deleted with it.
    QTemporaryDir programma_;
};

void TestCliManutenzione::initTestCase() {
    // The safety copy of a restore goes beside the program: here, a folder of the test's own.
    qputenv("TARVENNA_CARTELLA_PROGRAMMA", QFile::encodeName(programma_.path()));
    // Only a path is given: the test does not create bk itself. Being under programma_, it
    // disappears with it.
    qputenv("TARVENNA_BACKUP", QFile::encodeName(programma_.filePath(QStringLiteral("bk"))));
}

void TestCliManutenzione::nuovo_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("err");  // a part of standard error
    QTest::newRow("ammesso") << "Ditta 2024 (bis)" << 0 << "";
    QTest::newRow("ragione sociale") << "Caffè Rossi S.r.l." << 0 << "";
    QTest::newRow("punto iniziale") << ".Ditta" << 2 << "Il nome non può cominciare con un punto";
    // The refused name is repeated in the message exactly as typed.
    QTest::newRow("solo segni") << "___" << 2 << "nome non valido: ___";
    // Differs from the file on disk only in its capital letter, and must still count as taken on
    // every platform. The message gives the name as the disk has it, Esistente.mdb.
    QTest::newRow("esistente") << "esistente" << 1 << "esiste già Esistente.mdb";
    // The slash is refused as a character of the name, hence 2. A folder argument that does not
    // exist gives 1 instead, as the end of nuovo checks.
    QTest::newRow("cartella mancante") << "manca/Ditta" << 2 << "Il Carattere / non è ammesso";
}

void TestCliManutenzione::nuovo() {
    QFETCH(QString, nome);
    QFETCH(int, codice);
    QFETCH(QString, err);
    QTemporaryDir dir;
    ArchivioTemporaneo esistente(false);
    // An empty file is enough to occupy the name. The temporary QFile closes at the end of the
    // statement, so the command finds it free.
    QVERIFY(QFile(dir.filePath(QStringLiteral("Esistente.mdb"))).open(QIODevice::WriteOnly));
    const EsitoCli e = EseguiCli({QStringLiteral("nuovo"), dir.path(), nome});
    QCOMPARE(e.codice, codice);
    QVERIFY2(e.err.contains(err), qPrintable(e.err));
    const QString file = dir.filePath(nome + QStringLiteral(".mdb"));
    if (codice == 0) {
        QCOMPARE(e.out.trimmed(), QDir::toNativeSeparators(file));
        // This object serves only to run queries: pointed at the file the command has just made,
        // it reads that one.
        esistente.c.PercorsoArchivio = file;
        QCOMPARE(
            esistente.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione")).toString(),
            QStringLiteral(TARVENNA_VERSIONE));
        QCOMPARE(esistente
                     .Valore(QStringLiteral("SELECT SalvataggioAutomatico FROM "
                                            "Configurazioni"))
                     .toInt(),
                 0);
    } else {
        // A refusal must leave no half-made archive, so the whole list of files is compared.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("Esistente.mdb")});
    }
    // A folder that is not there.
    QCOMPARE(EseguiCli({QStringLiteral("nuovo"), dir.filePath(QStringLiteral("manca")),
                        QStringLiteral("Ditta")})
                 .codice,
             1);
}

void TestCliManutenzione::compattaEBackup() {
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("uno"), {}, 1, 0);
    const EsitoCli compatta = EseguiCli({QStringLiteral("compatta"), t.Percorso()});
    QCOMPARE(compatta.codice, 0);
    QCOMPARE(compatta.out.trimmed(), QStringLiteral("Ottimizzazione conclusa"));

    // The test does not make this folder: the backup command has to.
    const QString cartella = t.Cartella() + QStringLiteral("/salvataggi");
    const EsitoCli backup = EseguiCli({QStringLiteral("backup"), t.Percorso(), cartella});
    QCOMPARE(backup.codice, 0);
    const QString file = cartella + QLatin1Char('/') + Oggi(QStringLiteral("Archivio.mdb"));
    QCOMPARE(backup.out.trimmed(), QDir::toNativeSeparators(file));
    QVERIFY(QFileInfo(file).isFile());

    // Another process holds the archive: the busy messages, nothing changed.
    const QByteArray prima = LeggiFile(file);
    BloccoAltroProcesso altro(t.Percorso());
    // Without the lock really held, the exit codes below would prove nothing. It lasts until altro
    // goes out of scope at the end of the test.
    QVERIFY(altro.Bloccato());
    const EsitoCli occupato = EseguiCli({QStringLiteral("compatta"), t.Percorso()});
    QCOMPARE(occupato.codice, 1);
    QCOMPARE(EseguiCli({QStringLiteral("backup"), t.Percorso(), cartella}).codice, 1);
    QCOMPARE(LeggiFile(file), prima);
}

void TestCliManutenzione::backupCartellaConfigurata() {
    ArchivioTemporaneo t;
    const QString cartella = t.Cartella() + QStringLiteral("/configurata");
    // The path is stored with a closing slash, while the output expected below has a single
    // separator before the file name: joining the two must not double it.
    t.Esegui(QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, SalvataggioAutomatico) "
                            "VALUES (?, 0)"),
             {cartella + QLatin1Char('/')});
    // No folder argument here, so the destination comes from PercorsoBackup.
    const EsitoCli e = EseguiCli({QStringLiteral("backup"), t.Percorso()});
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out.trimmed(), QDir::toNativeSeparators(cartella + QLatin1Char('/') +
                                                       Oggi(QStringLiteral("Archivio.mdb"))));
    // A folder that cannot be made: what failed, on standard error.
    QFile(t.Cartella() + QStringLiteral("/unfile")).open(QIODevice::WriteOnly);
    // unfile is a plain file, so no folder x can be made under it.
    const EsitoCli fallito = EseguiCli(
        {QStringLiteral("backup"), t.Percorso(), t.Cartella() + QStringLiteral("/unfile/x")});
    QCOMPARE(fallito.codice, 1);
    QVERIFY2(fallito.err.startsWith(QStringLiteral("Backup non eseguito: ")),
             qPrintable(fallito.err));
}

void TestCliManutenzione::elenco() {
    QTemporaryDir dir;
    for (const char* nome : {"010125-A.mdb", "311224-A.mdb", "150125-A.mdb"}) {
        QVERIFY(QFile(dir.filePath(QString::fromLatin1(nome))).open(QIODevice::WriteOnly));
    }
    const EsitoCli e = EseguiCli({QStringLiteral("backup-elenco"), dir.path()});
    QCOMPARE(e.codice, 0);
    // Newest first by the date in the name, read as day, month, year: 150125 is 15/01/2025.
    // Sorting the names as text would put 311224 at the top, though it is the oldest.
    QCOMPARE(e.out, QStringLiteral("150125-A.mdb\t15/01/2025\n010125-A.mdb\t01/01/2025\n"
                                   "311224-A.mdb\t31/12/2024\n"));
    QTemporaryDir vuota;
    const EsitoCli nessuno = EseguiCli({QStringLiteral("backup-elenco"), vuota.path()});
    // A folder without backups is reported as a wrong path, not as an empty list.
    QCOMPARE(nessuno.codice, 1);
    QCOMPARE(nessuno.err.trimmed(), QStringLiteral("Attenzione percorso non corretto"));
}

void TestCliManutenzione::ripristina_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<bool>("archivio");  // the backup is a real one
    QTest::addColumn<int>("codice");
    QTest::newRow("SI") << QStringList{"--conferma", "SI"} << true << 0;
    QTest::newRow("si") << QStringList{"--conferma", "si"} << true << 0;
    QTest::newRow("senza conferma") << QStringList() << true << 2;
    // The value is not trimmed and forgiven: this one counts as no confirmation, with the same
    // code 2 as the missing option.
    QTest::newRow("conferma sbagliata") << QStringList{"--conferma", "Si "} << true << 2;
    QTest::newRow("non è un archivio") << QStringList{"--conferma", "SI"} << false << 1;
}

void TestCliManutenzione::ripristina() {
    QFETCH(QStringList, opzioni);
    QFETCH(bool, archivio);
    QFETCH(int, codice);
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("salvato"), {}, 1, 0);
    const QString backup = t.Cartella() + QStringLiteral("/171226-Archivio.mdb");
    if (archivio) {
        QCOMPARE(EseguiCli({QStringLiteral("backup"), t.Percorso(), t.Cartella()}).codice, 0);
        // A fixed name lets both kinds of row pass the same path to the command.
        QVERIFY(QFile::rename(
            t.Cartella() + QLatin1Char('/') + Oggi(QStringLiteral("Archivio.mdb")), backup));
    } else {
        QVERIFY(ScriviFile(backup, "non un archivio"));
    }
    // Done after the backup, so the two states can be told apart: the backup says "salvato", the
    // archive "attuale".
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = 'attuale'"));
    // Must follow the update, or the comparison for the refused rows would fail.
    const QByteArray prima = LeggiFile(t.Percorso());
    const EsitoCli e =
        EseguiCli(QStringList{QStringLiteral("ripristina"), t.Percorso(), backup} + opzioni);
    QCOMPARE(e.codice, codice);
    const QString copia = programma_.filePath(QStringLiteral("copia.mdb"));
    if (codice == 0) {
        QCOMPARE(
            e.out.trimmed(),
            QStringLiteral("Ripristino effettuato; copia di sicurezza dell'archivio di prima: ") +
                QDir::toNativeSeparators(copia));
        QCOMPARE(t.Valore(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti")).toString(),
                 QStringLiteral("salvato"));
        // The safety copy must open as an archive and hold the state from just before the restore.
        ArchivioTemporaneo sicurezza(false);
        sicurezza.c.PercorsoArchivio = copia;
        QCOMPARE(
            sicurezza.Valore(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti")).toString(),
            QStringLiteral("attuale"));
    } else {
        QCOMPARE(LeggiFile(t.Percorso()), prima);
    }
    // The folder is shared by the rows: a copy left here could pass for the next row's own. Where
    // none was made, the removal simply does nothing.
    QFile::remove(copia);
}

void TestCliManutenzione::ripristinaChiedeLaPassword() {
    ArchivioTemporaneo t;
    const EsitoCli backup = EseguiCli({QStringLiteral("backup"), t.Percorso(), t.Cartella()});
    QCOMPARE(backup.codice, 0);
    // Set after the backup, which therefore has no password: the one asked for below is that of
    // the archive about to be replaced.
    QVERIFY(ImpostaPassword(t.c, QStringLiteral("Segreta")).ok());
    const QByteArray prima = LeggiFile(t.Percorso());
    const QStringList comando{QStringLiteral("ripristina"), t.Percorso(), backup.out.trimmed(),
                              QStringLiteral("--conferma"), QStringLiteral("SI")};
    // The command takes the password from the environment, so the same arguments serve for both
    // attempts.
    qputenv("TARVENNA_PASSWORD", "Sbagliata");
    const EsitoCli rifiutato = EseguiCli(comando);
    QCOMPARE(rifiutato.codice, 1);
    QVERIFY2(rifiutato.err.contains(QStringLiteral("PASSWORD ERRATA")), qPrintable(rifiutato.err));
    QCOMPARE(LeggiFile(t.Percorso()), prima);
    qputenv("TARVENNA_PASSWORD", "Segreta");
    QCOMPARE(EseguiCli(comando).codice, 0);
    // The variable belongs to the whole process and would otherwise reach later commands.
    qunsetenv("TARVENNA_PASSWORD");
    QFile::remove(programma_.filePath(QStringLiteral("copia.mdb")));
}

QTEST_GUILESS_MAIN(TestCliManutenzione)
#include "tst_cli_manutenzione.moc"
