/*
 * Checks two stores of settings: named variables in the archive's Variabili table, and INI files
 * on disk. The variable cases write with ScriviVariabile or its boolean form and read back through
 * both readers, so the stored text and its meaning as a boolean are checked together. The INI
 * cases work in a temporary folder and often compare raw bytes besides the value read, because
 * line ends, encoding and untouched lines must survive a write. Refused writes are recognised by
 * their error code or a false result, and by the absence of any row or file.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "archive/FileIni.h"
#include "archive/Variabili.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Program variables in the archive, and the INI files beside the program.
class TestVariabili : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void variabileMaiScritta();
    void stessoNomeDueVolte();
    void booleanaScrittaERiletta();
    void testoLettoComeBooleana_data();
    void testoLettoComeBooleana();
    void valoreNumerico_data();
    void valoreNumerico();
    void scritturaRifiutataRiportata();

    void iniMancante();
    void iniScriveELeggeSenzaMaiuscole();
    void iniSostituisceMantenendoIlResto();
    void iniFileDiVecchiaInstallazione();
    void iniTroncaA255();
    void iniSezioneRipetuta();
};

void TestVariabili::variabileMaiScritta() {
    ArchivioTemporaneo t;
    // A name with no row reads as an empty text, or as false, and not as an error. QCOMPARE holds
    // a null and an empty QString equal, so callers should not rely on which of the two they get.
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("F_Tarvenna_VisualizzaSaldo")), QString());
    QCOMPARE(LeggiVariabileBooleana(t.c, QStringLiteral("F_Tarvenna_OrdinaPerData")), false);
}

void TestVariabili::stessoNomeDueVolte() {
    ArchivioTemporaneo t;
    QVERIFY(ScriviVariabile(t.c, QStringLiteral("Nome"), QStringLiteral("primo")).ok());
    // Names are matched without regard to case, so the second write replaces the value of the
    // first row and the count stays at 1.
    QVERIFY(ScriviVariabile(t.c, QStringLiteral("NOME"), QStringLiteral("secondo")).ok());
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM Variabili")).toInt(), 1);
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("nome")), QStringLiteral("secondo"));
}

void TestVariabili::booleanaScrittaERiletta() {
    ArchivioTemporaneo t;
    QVERIFY(ScriviVariabileBooleana(t.c, QStringLiteral("F_Tarvenna_Diretta"), true).ok());
    // True is stored as the text "-1" and false as "0". Reading the raw text as well fixes the
    // stored form, which the boolean reader alone would not show.
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("F_Tarvenna_Diretta")), QStringLiteral("-1"));
    QVERIFY(LeggiVariabileBooleana(t.c, QStringLiteral("F_Tarvenna_Diretta")));
    QVERIFY(ScriviVariabileBooleana(t.c, QStringLiteral("F_Tarvenna_Diretta"), false).ok());
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("F_Tarvenna_Diretta")), QStringLiteral("0"));
    QVERIFY(!LeggiVariabileBooleana(t.c, QStringLiteral("F_Tarvenna_Diretta")));
}

void TestVariabili::testoLettoComeBooleana_data() {
    QTest::addColumn<QString>("valore");
    QTest::addColumn<bool>("vero");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("vuoto") << "" << false;
    QTest::newRow("lettera") << "a1" << false;
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number: "  2x" gives 2, which is true. "a1" has no number at its start, gives 0 and is
    // false.
    QTest::newRow("blank poi numero") << "  2x" << true;
}

void TestVariabili::testoLettoComeBooleana() {
    QFETCH(QString, valore);
    QFETCH(bool, vero);
    ArchivioTemporaneo t;
    QVERIFY(ScriviVariabile(t.c, QStringLiteral("V"), valore).ok());
    QCOMPARE(LeggiVariabileBooleana(t.c, QStringLiteral("V")), vero);
}

void TestVariabili::valoreNumerico_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<double>("numero");
    QTest::newRow("-1") << "-1" << -1.0;
    // The blank is skipped and the letters end the number, leaving 12.5. Text with no digits at
    // its start, such as "-" or "abc", gives 0 and no error.
    QTest::newRow("decimali") << " 12.5abc" << 12.5;
    QTest::newRow("segno da solo") << "-" << 0.0;
    QTest::newRow("lettere") << "abc" << 0.0;
    // The comma is not a decimal sign here, whatever the user's locale: reading stops at it and 3
    // is left.
    QTest::newRow("virgola ferma") << "3,7" << 3.0;
}

void TestVariabili::valoreNumerico() {
    QFETCH(QString, testo);
    QFETCH(double, numero);
    QCOMPARE(ValoreNumerico(testo), numero);
}

void TestVariabili::scritturaRifiutataRiportata() {
    ArchivioTemporaneo t;
    // A name of 51 characters and a value of 201 are each over their limit. They are refused and
    // not shortened, as the row count of 0 below confirms.
    QCOMPARE(ScriviVariabile(t.c, QString(51, QLatin1Char('n')), QStringLiteral("x")).codice,
             CodiciErrore::TestoTroppoLungo);
    QCOMPARE(ScriviVariabile(t.c, QStringLiteral("n"), QString(201, QLatin1Char('x'))).codice,
             CodiciErrore::TestoTroppoLungo);
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM Variabili")).toInt(), 0);
    // From here on the context names an archive that does not exist. The write must report that
    // and must not create the file as a side effect.
    t.c.PercorsoArchivio = QDir(t.Cartella()).filePath(QStringLiteral("altro.mdb"));
    QCOMPARE(ScriviVariabile(t.c, QStringLiteral("n"), QStringLiteral("x")).codice,
             CodiciErrore::FileNonTrovato);
    QVERIFY(!QFile::exists(t.c.PercorsoArchivio));
}

void TestVariabili::iniMancante() {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("Tarvenna.inf"));
    // A missing file, a missing key and a missing section all read as an empty text. Writing
    // creates the file and its section when they are absent.
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Percorso")), QString());
    QVERIFY(ScriviFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome"),
                          QStringLiteral("Archivio.mdb")));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Percorso")), QString());
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Altro"), QStringLiteral("Nome")), QString());
    // The file can be created but its folder is not: with "manca" absent the write returns false.
    QVERIFY(!ScriviFileIni(d.filePath(QStringLiteral("manca/x.inf")), QStringLiteral("A"),
                           QStringLiteral("B"), QStringLiteral("C")));
}

void TestVariabili::iniScriveELeggeSenzaMaiuscole() {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("Tarvenna.inf"));
    QVERIFY(ScriviFileIni(f, QStringLiteral("Database"), QStringLiteral("Percorso"),
                          QStringLiteral("/dati/Archivi Tarvenna")));
    QVERIFY(ScriviFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome"),
                          QStringLiteral("Ditta è.mdb")));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("DATABASE"), QStringLiteral("percorso")),
             QStringLiteral("/dati/Archivi Tarvenna"));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("database"), QStringLiteral("NOME")),
             QStringLiteral("Ditta è.mdb"));
    QFile file(f);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The names keep the case they were first written in, lines end in CR LF, and the accented
    // letter is the single byte E8 instead of the two bytes of UTF-8. The second key joins the
    // existing section.
    QCOMPARE(
        file.readAll(),
        QByteArray("[Database]\r\nPercorso=/dati/Archivi Tarvenna\r\nNome=Ditta \xe8.mdb\r\n"));
}

void TestVariabili::iniSostituisceMantenendoIlResto() {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("x.inf"));
    QVERIFY(
        ScriviFile(f,
                   "; commento\r\n[Test]\r\nTest=OK\r\n\r\n[Database]\r\nPercorso=C:\\vecchio\r\n"
                   "Nome=a.mdb\r\n"));
    // Section and key are given in another case and must still find the existing line; otherwise a
    // second Percorso would be added.
    QVERIFY(ScriviFileIni(f, QStringLiteral("database"), QStringLiteral("PERCORSO"),
                          QStringLiteral("C:\\nuovo")));
    QVERIFY(ScriviFileIni(f, QStringLiteral("Test"), QStringLiteral("Altro"), QStringLiteral("1")));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Percorso")),
             QStringLiteral("C:\\nuovo"));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome")),
             QStringLiteral("a.mdb"));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Test"), QStringLiteral("Test")), QStringLiteral("OK"));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Test"), QStringLiteral("Altro")), QStringLiteral("1"));
    QFile file(f);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A new key goes right after the last key of its section and before the blank line that
    // separates the next one. The comment line at the top is kept.
    QVERIFY(file.readAll().startsWith("; commento\r\n[Test]\r\nTest=OK\r\nAltro=1\r\n\r\n"));
}

void TestVariabili::iniFileDiVecchiaInstallazione() {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("Tarvenna.inf"));
    // Blanks inside the brackets, around the equals sign and at the end of the line, quotes around
    // a value and bare LF line ends are all accepted. The byte E0 is read as "à".
    QVERIFY(ScriviFile(f, "[ Database ]\nPercorso = D:\\Dati\\Citt\xe0  \nNome=\"Ditta.mdb\"\n"));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Percorso")),
             QStringLiteral("D:\\Dati\\Città"));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome")),
             QStringLiteral("Ditta.mdb"));
}

void TestVariabili::iniTroncaA255() {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("x.inf"));
    const QString lungo(300, QLatin1Char('z'));
    QVERIFY(ScriviFileIni(f, QStringLiteral("S"), QStringLiteral("K"), lungo));
    // Writing 300 characters succeeds, but only the first 255 come back. The check does not tell
    // whether the writer or the reader cuts the value.
    QCOMPARE(LeggiFileIni(f, QStringLiteral("S"), QStringLiteral("K")), lungo.left(255));
}

void TestVariabili::iniSezioneRipetuta() {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("Tarvenna.inf"));
    QVERIFY(ScriviFile(f,
                       "[Database]\r\nPercorso=C:\\primo\r\n[Altro]\r\nx=1\r\n"
                       "[database]\r\nPercorso=C:\\secondo\r\nNome=b.mdb\r\n"));
    // As the system's profile functions do, only the first section of a name counts.
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Percorso")),
             QStringLiteral("C:\\primo"));
    // Nome stands only in the second section of that name, so it reads as missing.
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome")), QString());
    QVERIFY(ScriviFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome"),
                          QStringLiteral("a.mdb")));
    QCOMPARE(LeggiFileIni(f, QStringLiteral("Database"), QStringLiteral("Nome")),
             QStringLiteral("a.mdb"));
    QFile file(f);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The write goes to the first section as well, after its last key. The second section keeps
    // its own Nome=b.mdb, byte for byte.
    QCOMPARE(file.readAll(),
             QByteArray("[Database]\r\nPercorso=C:\\primo\r\nNome=a.mdb\r\n[Altro]\r\nx=1\r\n"
                        "[database]\r\nPercorso=C:\\secondo\r\nNome=b.mdb\r\n"));
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestVariabili)
#include "tst_variabili.moc"
