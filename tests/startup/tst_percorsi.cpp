// The startup logic without a window: folders, the files beside the program, the archive list, the
// move of an older installation's archive and the backup settings shown for an archive.
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "core/Compilazione.h"
#include "startup/AmbienteAvvio.h"
#include "startup/Avvio.h"
#include "support/Radice.h"
#include "support/Strumenti.h"

// Runs the startup functions against real files in temporary folders and checks both what they
// return and what they leave on disk. Tests that need an installation build an AmbienteAvvio,
// whose folders reach the code through TARVENNA_* environment variables and whose context a.c is
// shared by the calls of one test. SistemaCartelle comes first in those that go on to settings,
// archives or backups, since it puts into a.c the folders the later calls work with. Table rows
// carry marks such as %T, %V and %B because the temporary paths are known only once the test body
// has built its environment; the body replaces them before use.
class TestPercorsi : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs slots by name: the one ending in _data builds the table, and the slot without
    // the suffix then runs once per row. Renaming one without the other breaks the pair.
    void SostituisciTesto_data();
    void SostituisciTesto();
    void cartelleSpeciali();
    void cartelleSenzaSostituzione();
    void creaCartellaUnSoloLivello();
    void filePercorsoRiga();
    void sistemaCartelle();
    void cartellaProgrammaNonScrivibile();
    void cartellaProgrammaSolaLetturaConTestVecchio();
    void ControllaEsistenzaFileInf_data();
    void ControllaEsistenzaFileInf();
    void memorizzaEPubblica();
    void elencoArchivi();
    void elencoCartellaMancante();
    void spostamentoArchivioVecchio_data();
    void spostamentoArchivioVecchio();
    void nessunoSpostamento_data();
    void nessunoSpostamento();
    void copiaFallitaLasciaIntattoIlNuovo();
    void nuovoNonLeggibileNonSostituito_data();
    void nuovoNonLeggibileNonSostituito();
    void CaricaImpostazioniBackup_data();
    void CaricaImpostazioniBackup();
    void scrittureSuDiscoPieno_data();
    void scrittureSuDiscoPieno();
};

// The rows fix a search that ignores case, replaces one match and gives the text back unchanged
// when there is nothing to replace.
void TestPercorsi::SostituisciTesto_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("cercato");
    QTest::addColumn<QString>("sostituto");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("maiuscole diverse") << "C:\\Program Files\\Tarvenna"
                                       << "program files"
                                       << "programmi"
                                       << "C:\\programmi\\Tarvenna";
    // Both X match x, but only the one at index 1 is replaced: a + yy + bXc. A replace-all would
    // give ayybyyc.
    QTest::newRow("solo la prima") << "aXbXc"
                                   << "x"
                                   << "yy"
                                   << "ayybXc";
    QTest::newRow("assente") << "C:\\Tarvenna"
                             << "program files"
                             << "programmi"
                             << "C:\\Tarvenna";
    QTest::newRow("cercato più lungo") << "ab"
                                       << "abc"
                                       << "z"
                                       << "ab";
    // A plain search finds an empty string at position 0, which would put the substitute in front
    // and give "zab". The text must come back as it was.
    QTest::newRow("cercato vuoto") << "ab"
                                   << ""
                                   << "z"
                                   << "ab";
    QTest::newRow("tutto il testo") << "Ab"
                                    << "aB"
                                    << ""
                                    << "";
}

void TestPercorsi::SostituisciTesto() {
    QFETCH(QString, testo);
    QFETCH(QString, cercato);
    QFETCH(QString, sostituto);
    QFETCH(QString, atteso);
    // The leading :: is needed: inside the class the plain name means this slot, which hides the
    // free function under test.
    QCOMPARE(::SostituisciTesto(testo, cercato, sostituto), atteso);
}

void TestPercorsi::cartelleSpeciali() {
    AmbienteAvvio a;
    // A trailing separator in the override is not handed on.
    qputenv("TARVENNA_DOCUMENTI", (a.documenti + QStringLiteral("/")).toUtf8());
    QCOMPARE(CartellaSpeciale(QStringLiteral("CartellaDocumenti")),
             QDir::toNativeSeparators(a.documenti));
    QCOMPARE(CartellaSpeciale(QStringLiteral("CartellaProgrammi")),
             QDir::toNativeSeparators(a.programmi));
    QCOMPARE(CartellaSpeciale(QStringLiteral("Desktop")), QDir::toNativeSeparators(a.desktop));
    // The names are exact keys. One that is unknown, or differs only in case as on the next line,
    // gives an empty string and not some fallback folder.
    QCOMPARE(CartellaSpeciale(QStringLiteral("Documenti")), QString());
    QCOMPARE(CartellaSpeciale(QStringLiteral("cartelladocumenti")), QString());
    QCOMPARE(CartellaDelProgramma(), QDir::toNativeSeparators(a.programma));
    QCOMPARE(CartellaCondivisaPredefinita(), QDir::toNativeSeparators(a.condivisa));
    // The default backup folder ends with a separator, unlike the shared folder just above. Code
    // that appends a file name must keep the two apart.
    QCOMPARE(CartellaBackupPredefinita(), QDir::toNativeSeparators(a.backup + QStringLiteral("/")));
}

// Environment variables belong to the whole process, so values left by an earlier test or by the
// caller's shell have to be removed before the real defaults can be seen. No AmbienteAvvio is
// built here, since the point is to run without its replacements.
void TestPercorsi::cartelleSenzaSostituzione() {
    // Only the values; nothing is created here.
    qunsetenv("TARVENNA_DOCUMENTI");
    qunsetenv("TARVENNA_PROGRAMMI");
    qunsetenv("TARVENNA_CONDIVISA");
    qunsetenv("TARVENNA_BACKUP");
    QCOMPARE(CartellaSpeciale(QStringLiteral("CartellaDocumenti")),
             QDir::toNativeSeparators(
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
#ifdef Q_OS_WIN
    // The expected value is read from the system and not written out, because the program folder
    // may lie on another drive or under another name.
    QCOMPARE(CartellaSpeciale(QStringLiteral("CartellaProgrammi")),
             QDir::toNativeSeparators(qEnvironmentVariable("ProgramFiles")));
#else
    QCOMPARE(CartellaSpeciale(QStringLiteral("CartellaProgrammi")), QStringLiteral("/opt"));
#endif
#ifdef Q_OS_WIN
    QCOMPARE(CartellaCondivisaPredefinita(), QStringLiteral("C:\\MVShared"));
#else
    QCOMPARE(CartellaCondivisaPredefinita(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/MVShared"));
#endif
#ifdef Q_OS_WIN
    // The earlier program's folder, kept for its users.
    QCOMPARE(CartellaBackupPredefinita(), QStringLiteral("c:\\BackupTarvenna\\"));
#else
    QCOMPARE(CartellaBackupPredefinita(), QDir::homePath() + QStringLiteral("/BackupTarvenna/"));
#endif
}

// CreaCartella makes the last level of a path and nothing above it. With "manca" absent,
// "manca/sotto" is not created and "manca" does not appear either; a change to a call that makes
// whole paths would fail the last two checks.
void TestPercorsi::creaCartellaUnSoloLivello() {
    QTemporaryDir dir;
    const QString una = dir.filePath(QStringLiteral("Archivi Tarvenna"));
    CreaCartella(una);
    QVERIFY(QFileInfo(una).isDir());
    CreaCartella(una);  // already there: nothing happens
    QVERIFY(QFileInfo(una).isDir());
    const QString due = dir.filePath(QStringLiteral("manca/sotto"));
    CreaCartella(due);
    QVERIFY(!QFileInfo::exists(due));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("manca"))));
}

void TestPercorsi::filePercorsoRiga() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Percorso.txt"));
    // A file that does not exist reads as an empty string, the same answer as an empty first line.
    // Callers that must tell the two apart need the optional that SistemaCartelle returns.
    QCOMPARE(LeggiPrimaRiga(file), QString());
    // The à is there to reveal the encoding: it is the single byte E0 in Windows-1252 but the two
    // bytes C3 A0 in UTF-8. A path in plain ASCII would pass with either.
    const QString percorso = QStringLiteral("/dati/Contabilità/Archivio.mdb");
    QVERIFY(ScriviRiga(file, percorso));
    // Written as older installations wrote it: Windows-1252, CRLF.
    QCOMPARE(LeggiFile(file), QByteArray("/dati/Contabilit\xE0/Archivio.mdb\r\n"));
    QCOMPARE(LeggiPrimaRiga(file), percorso);
    // Reading stops at the first line end and drops both the CR and the LF; a CR left on the end
    // would make the path name a different file.
    QVERIFY(ScriviFile(file, "D:\\Dati\\Ditta.mdb\r\nseconda riga\r\n"));
    QCOMPARE(LeggiPrimaRiga(file), QStringLiteral("D:\\Dati\\Ditta.mdb"));
    // An empty line is still written with its line end, so the file exists and holds two bytes.
    // The move of an old archive leaves the path file in just this state.
    QVERIFY(ScriviRiga(file, QString()));
    QCOMPARE(LeggiFile(file), QByteArray("\r\n"));
    // The writer does not create the folder for its file; it reports failure through its result.
    QVERIFY(!ScriviRiga(dir.filePath(QStringLiteral("manca/Percorso.txt")), percorso));
}

void TestPercorsi::sistemaCartelle() {
    AmbienteAvvio a;
    QDir(a.documenti).removeRecursively();  // a Linux account without Documents yet
#ifndef Q_OS_WIN
    // Nor its data folder: ~/.local/share is missing whole on a new account.
    a.condivisa = a.Sotto(QStringLiteral("casa/.local/share/MVShared"));
    qputenv("TARVENNA_CONDIVISA", a.condivisa.toUtf8());
#endif
    // Set to true beforehand so that the check below proves SistemaCartelle resets it, and does
    // not merely find a starting value of false.
    a.c.NuovoArchivioCreato = true;
    const std::optional<QString> riga = SistemaCartelle(a.c);
    // An empty optional means that there is no archive path file at all, which is not the same as
    // a file with an empty line.
    QVERIFY(!riga);
    QCOMPARE(a.c.VersioneProgramma, QStringLiteral(TARVENNA_VERSIONE));
    QVERIFY(!a.c.NuovoArchivioCreato);
    QCOMPARE(a.c.CartellaProgramma, QDir::toNativeSeparators(a.programma));
    QCOMPARE(a.c.CartellaCondivisa, QDir::toNativeSeparators(a.condivisa));
    // Outside Windows several levels of this path were absent, so a call that makes one level, as
    // CreaCartella does, would not be enough here.
    QVERIFY(QFileInfo(a.condivisa).isDir());
    // The settings stay beside the program when a trial write there succeeds. The trial is
    // test.inf with Test=OK in its section Test, and the file stays in the folder afterwards.
    QCOMPARE(a.c.CartellaImpostazioni, QDir::toNativeSeparators(a.programma));
    QCOMPARE(LeggiFileIni(a.programma + QStringLiteral("/test.inf"), QStringLiteral("Test"),
                          QStringLiteral("Test")),
             QStringLiteral("OK"));
    QCOMPARE(a.c.CartellaArchiviPredefinita, QDir::toNativeSeparators(a.Archivi()));
    QVERIFY(QFileInfo(a.Archivi()).isDir());
    // Setting up the folders must not create the settings file: ControllaEsistenzaFileInf treats
    // its presence as a sign that settings already exist, and would then no longer take over the
    // path of an earlier installation.
    QVERIFY(!QFileInfo::exists(a.programma + QStringLiteral("/Tarvenna.inf")));

    // The archive path file is handed back as found.
    QVERIFY(ScriviFile(a.FilePercorso(), "/altrove/Ditta.mdb\r\n"));
    QCOMPARE(SistemaCartelle(a.c), std::optional<QString>(QStringLiteral("/altrove/Ditta.mdb")));
}

void TestPercorsi::cartellaProgrammaNonScrivibile() {
    // A path under a regular file can be written by nobody, root included.
    AmbienteAvvio a;
    QVERIFY(ScriviFile(a.Sotto(QStringLiteral("unfile")), "x"));
    a.ImpostaProgramma(a.Sotto(QStringLiteral("unfile/programma")));
    SistemaCartelle(a.c);
    // The trial write fails, so the shared folder takes the place of the program folder for the
    // settings, and the writes below must follow it there.
    QCOMPARE(a.c.CartellaImpostazioni, QDir::toNativeSeparators(a.condivisa));
    QVERIFY(MemorizzaPercorso(a.c, a.Archivi(), QStringLiteral("Archivio.mdb")));
    QCOMPARE(LeggiFileIni(a.condivisa + QStringLiteral("/Tarvenna.inf"), QStringLiteral("Database"),
                          QStringLiteral("Nome")),
             QStringLiteral("Archivio.mdb"));
    // The archive path file follows the settings file: an installed program cannot write beside
    // itself, and the choice must still be remembered.
    QVERIFY(AggiornaDBPath_e_Variabili(a.c, a.Archivi(), QStringLiteral("Archivio.mdb")));
    // The expected bytes are built as UTF-8 while the file is written in Windows-1252. The two
    // agree for ASCII only, so this comparison needs a temporary path without accented letters.
    QCOMPARE(LeggiFile(a.condivisa + QStringLiteral("/Percorso.txt")),
             (QDir::toNativeSeparators(a.Archivi() + QStringLiteral("/Archivio.mdb")) +
              QStringLiteral("\r\n"))
                 .toUtf8());
}

void TestPercorsi::cartellaProgrammaSolaLetturaConTestVecchio() {
#ifdef Q_OS_WIN
    QSKIP(
        "Windows ignores the read-only mark on folders: the folder under a regular file covers "
        "this");
#endif
    // Permission bits do not hold root back, so the folder would still be writable and the
    // fallback would not be taken.
    if (ComeRadice()) {
        QSKIP("Root writes into read-only folders: the folder under a regular file covers this.");
    }
    AmbienteAvvio a;
    // Left by a time the folder was writable.
    QVERIFY(ScriviFileIni(a.programma + QStringLiteral("/test.inf"), QStringLiteral("Test"),
                          QStringLiteral("Test"), QStringLiteral("OK")));
    // The folder loses its write bit, but the old test.inf in it still reads OK. Finding that mark
    // is therefore no proof: the trial has to depend on whether the new write succeeded.
    QFile::setPermissions(a.programma, QFile::ReadOwner | QFile::ExeOwner);
    SistemaCartelle(a.c);
    // The write bit comes back before the comparison, because a failing QCOMPARE returns at once
    // and the temporary folder could then not be emptied.
    QFile::setPermissions(a.programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(a.c.CartellaImpostazioni, QDir::toNativeSeparators(a.condivisa));
}

void TestPercorsi::ControllaEsistenzaFileInf_data() {
    // In the texts, %T stands for the temporary folder and %V for the old default archive.
    QTest::addColumn<QString>("riga");
    QTest::addColumn<bool>("impostazioniEsistenti");
    QTest::addColumn<QString>("percorsoAtteso");  // null: no settings file is written
    QTest::newRow("installazione precedente") << "%T/Dati/Ditta.mdb" << false << "%T/Dati";
    // The expected path is empty but not null, so the body goes on to read the existing file and
    // checks that no Percorso was added and that Nome kept its value.
    QTest::newRow("file impostazioni già presente") << "%T/Dati/Ditta.mdb" << true << "";
    // The old default archive is not recorded as a chosen one; bringing it over to the new folder
    // is the work of ControllaPercorsoArchivio.
    QTest::newRow("archivio vecchio predefinito") << "%V" << false << QString();
    QTest::newRow("riga vuota") << "" << false << QString();
    QTest::newRow("troppo corta") << "/a" << false << QString();
    QTest::newRow("senza separatore") << "Ditta.mdb" << false << QString();
    // The folder is what stands before the last separator. Here that is nothing, so no settings
    // file is written, while "/d/Ditta.mdb" in the next row leaves "/d", which is short but
    // usable.
    QTest::newRow("separatore solo all'inizio") << "/Ditta.mdb" << false << QString();
    QTest::newRow("nella radice") << "/d/Ditta.mdb" << false << "/d";
}

void TestPercorsi::ControllaEsistenzaFileInf() {
    QFETCH(QString, riga);
    QFETCH(bool, impostazioniEsistenti);
    QFETCH(QString, percorsoAtteso);
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    const QString inf = a.programma + QStringLiteral("/Tarvenna.inf");
    if (impostazioniEsistenti) {
        QVERIFY(ScriviFileIni(inf, QStringLiteral("Database"), QStringLiteral("Nome"),
                              QStringLiteral("Mio.mdb")));
    }
    // The marks are replaced after the environment exists. A null expected path stays null through
    // replace, which the isNull test further down relies on.
    riga.replace(QStringLiteral("%T"), a.dir.path()).replace(QStringLiteral("%V"), a.Vecchio());
    percorsoAtteso.replace(QStringLiteral("%T"), a.dir.path());
    QVERIFY(ScriviRiga(a.FilePercorso(), riga));

    ::ControllaEsistenzaFileInf(a.c);

    // isNull and not isEmpty: the row with settings already present expects an empty path and must
    // not end here.
    if (percorsoAtteso.isNull()) {
        QVERIFY(!QFileInfo::exists(inf));
        return;
    }
    QCOMPARE(LeggiFileIni(inf, QStringLiteral("Database"), QStringLiteral("Percorso")),
             percorsoAtteso);
    // The name is never taken from the archive path file.
    QCOMPARE(LeggiFileIni(inf, QStringLiteral("Database"), QStringLiteral("Nome")),
             impostazioniEsistenti ? QStringLiteral("Mio.mdb") : QString());
}

void TestPercorsi::memorizzaEPubblica() {
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    // This call publishes the choice in the context and writes it to the archive path file. The
    // settings file is written separately by MemorizzaPercorso, which is why the test calls both
    // before it reads the settings back.
    QVERIFY(AggiornaDBPath_e_Variabili(a.c, a.Archivi(), QStringLiteral("Ditta.mdb")));
    QCOMPARE(a.c.NomeArchivio, QStringLiteral("Ditta.mdb"));
    QCOMPARE(a.c.PercorsoCartellaArchivi, a.Archivi());
    QCOMPARE(a.c.PercorsoArchivio,
             QDir::toNativeSeparators(a.Archivi() + QStringLiteral("/Ditta.mdb")));
    QCOMPARE(LeggiFile(a.FilePercorso()),
             (QDir::toNativeSeparators(a.Archivi() + QStringLiteral("/Ditta.mdb")) +
              QStringLiteral("\r\n"))
                 .toUtf8());

    QVERIFY(MemorizzaPercorso(a.c, a.Archivi(), QStringLiteral("Ditta.mdb")));
    const ImpostazioniSalvate s = LeggiImpostazioni(a.c);
    QCOMPARE(s.percorso, a.Archivi());
    QCOMPARE(s.nome, QStringLiteral("Ditta.mdb"));
}

// Names are matched by their ending without regard to case, and the two endings differ: "copiamdb"
// is listed without a dot, while "pgarchivio" alone is not, so the server ending needs its dot.
// Hidden files are left out.
void TestPercorsi::elencoArchivi() {
    QTemporaryDir dir;
    // The connection files of server archives are listed among the archive files, sorted with
    // them; a backup or copy of one is not.
    for (const char* nome : {"beta.mdb", "Alfa.MDB", "copiamdb", "note.txt", "Alfa.MDB-journal",
                             ".nascosto.mdb", "Gamma.mdb.bak", "Ufficio.pgarchivio",
                             "Bilancio.PGARCHIVIO", "Ufficio.pgarchivio.bak", "pgarchivio"}) {
        QVERIFY(ScriviFile(dir.filePath(QString::fromLatin1(nome)), "x"));
    }
    // A folder with a matching name must not be offered as an archive, so the listing has to look
    // at files only.
    QDir(dir.path()).mkdir(QStringLiteral("cartella.mdb"));
    const ElencoArchivi elenco = LeggiElencoArchivi(dir.path());
    QVERIFY(elenco.ok());
    // The order ignores case. A comparison by character code would put Bilancio and Ufficio before
    // beta, since capitals come before small letters there.
    QCOMPARE(elenco.nomi,
             QStringList({QStringLiteral("Alfa.MDB"), QStringLiteral("beta.mdb"),
                          QStringLiteral("Bilancio.PGARCHIVIO"), QStringLiteral("copiamdb"),
                          QStringLiteral("Ufficio.pgarchivio")}));
}

// A folder that does not exist, an empty name and a name of blanks all give the same error. The
// empty one matters most: QDir takes an empty path as the current folder, so without a check the
// archives of an unrelated place could be listed.
void TestPercorsi::elencoCartellaMancante() {
    QTemporaryDir dir;
    for (const QString& cartella :
         {dir.filePath(QStringLiteral("manca")), QString(), QStringLiteral("   ")}) {
        const ElencoArchivi elenco = LeggiElencoArchivi(cartella);
        QCOMPARE(elenco.codice, 76);
        QCOMPARE(elenco.descrizione, QStringLiteral("Impossibile trovare il percorso"));
        QVERIFY(elenco.nomi.isEmpty());
    }
}

void TestPercorsi::spostamentoArchivioVecchio_data() {
    QTest::addColumn<QString>("riga");  // null: no archive path file
    QTest::newRow("nessun file percorso") << QString();
    QTest::newRow("riga vuota") << "";
    QTest::newRow("archivio vecchio") << "%V";
}

// The move takes place when the old archive exists, the new one is there without movements, and
// the path file is absent, empty or names the old archive. Three movements against none let the
// counts show whose content lies at the new place.
void TestPercorsi::spostamentoArchivioVecchio() {
    QFETCH(QString, riga);
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    AmbienteAvvio::CreaArchivio(a.Vecchio(), 3);
    const QString nuovo = a.Archivi() + QStringLiteral("/Archivio.mdb");
    AmbienteAvvio::CreaArchivio(nuovo, 0);
    // Kept as an optional to pass on the same distinction SistemaCartelle makes: no value for no
    // file, an empty string for an empty line.
    std::optional<QString> trovata;
    if (!riga.isNull()) {
        trovata = riga.replace(QStringLiteral("%V"), a.Vecchio());
        QVERIFY(ScriviRiga(a.FilePercorso(), *trovata));
    }

    QVERIFY(ControllaPercorsoArchivio(a.c, trovata));

    QCOMPARE(AmbienteAvvio::Movimenti(nuovo), 3);
    QVERIFY(!QFileInfo::exists(a.Vecchio()));
    const QStringList rimasti =
        QDir(a.programmi + QStringLiteral("/Tarvenna")).entryList(QDir::Files);
    // The old archive is renamed and not deleted, so its folder still holds exactly one file, with
    // all three movements in it. The name gets eight digits, a dash and three pairs of digits
    // parted by dots; a colon could not be used in a Windows file name.
    QCOMPARE(rimasti.size(), 1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Archivio-old\\d{8}-\\d\\d\\.\\d\\d\\.\\d\\d\\.mdb$"))
            .match(rimasti.front())
            .hasMatch(),
        qPrintable(rimasti.front()));
    QCOMPARE(AmbienteAvvio::Movimenti(a.programmi + QStringLiteral("/Tarvenna/") + rimasti.front()),
             3);
    // The path file ends up with an empty line in every row, including the one that started
    // without the file, so it no longer names the old archive.
    QCOMPARE(LeggiFile(a.FilePercorso()), QByteArray("\r\n"));
    // No work file is left beside the new archive.
    QCOMPARE(QDir(a.Archivi()).entryList(QDir::Files), QStringList{QStringLiteral("Archivio.mdb")});
}

// Each row breaks one condition of the move and keeps the others, so a condition dropped from the
// code shows up as one failing row.
void TestPercorsi::nessunoSpostamento_data() {
    QTest::addColumn<QString>("riga");
    QTest::addColumn<bool>("vecchio");
    QTest::addColumn<int>("movimentiNuovo");  // -1: no new archive
    QTest::newRow("file percorso su un altro archivio") << "/altrove/Ditta.mdb" << true << 0;
    QTest::newRow("nuovo archivio con movimenti") << "" << true << 2;
    // An absent new archive also stops the move: the old one is not copied into the empty place,
    // and no file may appear there.
    QTest::newRow("nuovo archivio assente") << "" << true << -1;
    QTest::newRow("archivio vecchio assente") << "" << false << 0;
}

void TestPercorsi::nessunoSpostamento() {
    QFETCH(QString, riga);
    QFETCH(bool, vecchio);
    QFETCH(int, movimentiNuovo);
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    if (vecchio) {
        AmbienteAvvio::CreaArchivio(a.Vecchio(), 3);
    }
    const QString nuovo = a.Archivi() + QStringLiteral("/Archivio.mdb");
    if (movimentiNuovo >= 0) {
        AmbienteAvvio::CreaArchivio(nuovo, movimentiNuovo);
    }
    QVERIFY(ScriviRiga(a.FilePercorso(), riga));

    QVERIFY(!ControllaPercorsoArchivio(a.c, riga));

    // Compared with the flag and not with true, because one row starts without an old archive and
    // none may appear.
    QCOMPARE(QFileInfo::exists(a.Vecchio()), vecchio);
    if (movimentiNuovo >= 0) {
        QCOMPARE(AmbienteAvvio::Movimenti(nuovo), movimentiNuovo);
    } else {
        QVERIFY(!QFileInfo::exists(nuovo));
    }
    QCOMPARE(LeggiPrimaRiga(a.FilePercorso()), riga);
}

// A folder made at the old archive's path passes a test for existence and fails only when the copy
// tries to read it. The new archive must then keep its bytes, with no partly written work file
// beside it, and the old path must not be renamed.
void TestPercorsi::copiaFallitaLasciaIntattoIlNuovo() {
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    // Something that exists at the old path but cannot be read as a file.
    QDir().mkpath(a.Vecchio());
    const QString nuovo = a.Archivi() + QStringLiteral("/Archivio.mdb");
    AmbienteAvvio::CreaArchivio(nuovo, 0);
    const QByteArray prima = LeggiFile(nuovo);

    QVERIFY(!ControllaPercorsoArchivio(a.c, std::nullopt));

    QCOMPARE(LeggiFile(nuovo), prima);
    QCOMPARE(QDir(a.Archivi()).entryList(QDir::Files), QStringList{QStringLiteral("Archivio.mdb")});
    QVERIFY(QFileInfo(a.Vecchio()).isDir());
}

// What lies at the new archive's place cannot be read: it may be another copy's archive in use,
// or a damaged one. It is never replaced by the old archive.
void TestPercorsi::nuovoNonLeggibileNonSostituito_data() {
    QTest::addColumn<QString>("cosa");
    QTest::newRow("non un archivio") << "testo";
    QTest::newRow("in uso da un'altra copia") << "bloccato";
}

void TestPercorsi::nuovoNonLeggibileNonSostituito() {
    QFETCH(QString, cosa);
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    AmbienteAvvio::CreaArchivio(a.Vecchio(), 3);
    const QString nuovo = a.Archivi() + QStringLiteral("/Archivio.mdb");
    // Declared outside the branches because the lock has to last through the call under test; as a
    // local of the else block it would be released before ControllaPercorsoArchivio ran.
    std::unique_ptr<BloccoArchivio> altro;
    if (cosa == QLatin1String("testo")) {
        // Plain text has no movements to count. A failed count must not be taken for zero, since
        // zero is what allows the replacement.
        QVERIFY(ScriviFile(nuovo, "appunti, non un archivio"));
    } else {
        AmbienteAvvio::CreaArchivio(nuovo, 2);
        altro = std::make_unique<BloccoArchivio>(nuovo);
        QVERIFY(altro->Bloccato());
    }
    const QByteArray prima = LeggiFile(nuovo);

    QVERIFY(!ControllaPercorsoArchivio(a.c, std::nullopt));

    QCOMPARE(LeggiFile(nuovo), prima);
    QVERIFY(QFileInfo::exists(a.Vecchio()));
}

// The label depends on whether Configurazioni has a row, not on what the row holds: even a row of
// nulls gives the label with the archive's name, while an empty table gives the general one. Path
// and automatic flag fall back separately, so a null path does not switch off a saved flag of 1.
void TestPercorsi::CaricaImpostazioniBackup_data() {
    QTest::addColumn<QString>("sql");  // run on the archive first; "-" for no archive at all
    QTest::addColumn<QString>("percorso");
    QTest::addColumn<bool>("automatico");
    QTest::addColumn<QString>("etichetta");
    QTest::addColumn<bool>("errore");
    const QString predefinito = QStringLiteral("%B");
    QTest::newRow("nessuna riga") << "" << predefinito << false << "PERCORSO CARTELLA BACKUP"
                                  << false;
    QTest::newRow("riga completa")
        << "INSERT INTO Configurazioni (PercorsoBackup, SalvataggioAutomatico) "
           "VALUES ('/salvataggi/', 1)"
        << "/salvataggi/" << true << "PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ditta.mdb"
        << false;
    QTest::newRow("salvataggio spento")
        << "INSERT INTO Configurazioni (PercorsoBackup, SalvataggioAutomatico) VALUES ('/b', 0)"
        << "/b" << false << "PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ditta.mdb" << false;
    // Fields never written since they were added read as their defaults: the archive opens.
    QTest::newRow("percorso nullo")
        << "INSERT INTO Configurazioni (SalvataggioAutomatico) VALUES (1)" << predefinito << true
        << "PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ditta.mdb" << false;
    QTest::newRow("salvataggio nullo")
        << "INSERT INTO Configurazioni (PercorsoBackup) VALUES ('/b')"
        << "/b" << false << "PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ditta.mdb" << false;
    QTest::newRow("riga tutta nulla")
        << "INSERT INTO Configurazioni (RagSociale) VALUES (NULL)" << predefinito << false
        << "PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ditta.mdb" << false;
    QTest::newRow("percorso vuoto")
        << "INSERT INTO Configurazioni (PercorsoBackup, SalvataggioAutomatico) VALUES ('', 0)"
        << predefinito << false << "PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ditta.mdb" << false;
    // Only this row expects a message. The defaults are still filled in beside it, so the caller
    // has values to show along with the error.
    QTest::newRow("archivio mancante")
        << "-" << predefinito << false << "PERCORSO CARTELLA BACKUP" << true;
}

void TestPercorsi::CaricaImpostazioniBackup() {
    QFETCH(QString, sql);
    QFETCH(QString, percorso);
    QFETCH(bool, automatico);
    QFETCH(QString, etichetta);
    QFETCH(bool, errore);
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    // Set directly, since this test needs just the path in the context and not the path file that
    // AggiornaDBPath_e_Variabili would write as well.
    a.c.PercorsoArchivio = a.Archivi() + QStringLiteral("/Ditta.mdb");
    if (sql != QLatin1String("-")) {
        AmbienteAvvio::CreaArchivio(a.c.PercorsoArchivio);
        if (!sql.isEmpty()) {
            // The temporary object lives until the end of the statement, so this handle on the
            // archive is gone before the settings are read from the same file.
            Archivio(a.c.PercorsoArchivio).Esegui(sql);
        }
    }
    percorso.replace(QStringLiteral("%B"), a.backup + QStringLiteral("/"));

    const ImpostazioniBackup b = ::CaricaImpostazioniBackup(a.c, QStringLiteral("Ditta.mdb"));

    // A folder as the archive holds it, or the default in Windows' form there.
    QCOMPARE(QDir::toNativeSeparators(b.PercorsoBackup), QDir::toNativeSeparators(percorso));
    QCOMPARE(b.SalvataggioAutomatico, automatico);
    QCOMPARE(b.LabelBackup, etichetta);
    QCOMPARE(!b.Messaggio.isEmpty(), errore);
}

void TestPercorsi::scrittureSuDiscoPieno_data() {
    QTest::addColumn<QString>("scrittura");
    QTest::newRow("file INI") << "ini";
    QTest::newRow("file di una riga") << "riga";
    QTest::newRow("copia che sostituisce") << "copia";
}

void TestPercorsi::scrittureSuDiscoPieno() {
    // The files beside the program are small: their bytes wait in a buffer until the commit, and
    // a disk that is full then must fail the write, never leave an empty file in the old one's
    // place.
    QFETCH(QString, scrittura);
    // Mounting needs root, so for an ordinary account this test is skipped and not failed.
    if (!ComeRadice()) {
        QSKIP("serve root per montare un file system piccolo");
    }
    QTemporaryDir dir;
    const QString pieno = dir.filePath(QStringLiteral("pieno"));
    QVERIFY(QDir().mkpath(pieno));
    QVERIFY(QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=16k"), QStringLiteral("tmpfs"), pieno}) == 0);
    // The guard is declared after the temporary folder and so runs before its removal, also when a
    // check fails and returns early. With the small disk still mounted the folder could not be
    // removed; -l detaches it even if something still holds it open.
    const auto smonta = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), pieno});
    });
    const QString file = pieno + QStringLiteral("/Tarvenna.inf");
    const QByteArray vecchio = "[Database]\r\nPercorso=/dati\r\n";
    // The old content goes in while there is still room; it is what has to survive the failed
    // write.
    QVERIFY(ScriviFile(file, vecchio));
    // The source lies outside the small disk, so reading it works and only the write of the copy
    // meets the full one.
    const QString sorgente = dir.filePath(QStringLiteral("sorgente"));
    QVERIFY(ScriviFile(sorgente, "una copia piccola"));
    {
        // Unbuffered, so that each write meets the disk at once and the loop ends on the first
        // block not taken whole. With a buffer the writes would seem to succeed and the disk might
        // not be full when the test goes on.
        QFile riempi(pieno + QStringLiteral("/riempimento"));
        QVERIFY(riempi.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (riempi.write(QByteArray(512, 'r')) == 512) {
        }
    }

    // The result converts to true on success and carries the reason for a failure in errore, so
    // one variable serves all three writers.
    EsitoSalvataggio scritto;
    if (scrittura == QLatin1String("ini")) {
        scritto = ScriviFileIni(file, QStringLiteral("Database"), QStringLiteral("Nome"),
                                QStringLiteral("Archivio.mdb"));
    } else if (scrittura == QLatin1String("riga")) {
        scritto = ScriviRiga(file, QStringLiteral("/dati/Archivio.mdb"));
    } else {
        scritto = CopiaSostituendo(sorgente, file);
    }
    QVERIFY(!scritto);
    // The reason is the system's, for the message that reports the failed save.
    QVERIFY2(scritto.errore.contains(QStringLiteral("No space left on device")),
             qPrintable(scritto.errore));
    QCOMPARE(LeggiFile(file), vecchio);
    // Hidden files are included so that a work file under a dotted name would be noticed too. The
    // sort respects case, which puts the capital T before the small r.
    QCOMPARE(QDir(pieno).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("Tarvenna.inf"), QStringLiteral("riempimento")}));
}

// Starts the tests with a core application and no GUI, so no display is needed. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPercorsi)
#include "tst_percorsi.moc"
