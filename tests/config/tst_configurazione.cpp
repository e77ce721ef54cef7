// The configuration row as plain values: every field read and written, Null and missing fields,
// the run-wide values, and writes that fail.
#include <QProcess>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/Percorsi.h"
#include "archive/Schema.h"
#include "config/Configurazione.h"
#include "core/Contesto.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Radice.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

// Each test builds its own ArchivioTemporaneo, so no rows pass from one to another. What they do
// share is the TARVENNA_BACKUP variable of the process: initTestCase sets it, and a test that
// changes it has to put it back.
class TestConfigurazione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void ogniCampoDelloSchema();
    void salvaERilegge();
    void leggi_data();
    void leggi();
    void salvaSoloCampiIndicati();
    void cartellaBackupDiOgniUtente();
    void impostaCampoPerNome();
    void usiDeiCampi();
    void logo_data();
    void logo();
    void testoTroppoLungo();
    void caricaConfigurazione_data();
    void caricaConfigurazione();
    void scritturaFallita_data();
    void scritturaFallita();
    void discoPieno();
};

namespace {
// A row with distinctive values, used both as data to save and as old content that must survive a
// failed save or vanish on a read. Indice is left alone, because the archive assigns it.
RigaConfigurazione RigaCompleta() {
    RigaConfigurazione r;
    r.RagSociale = QStringLiteral("Rossi & Figli S.r.l.");
    // The apostrophe would end a text literal if the value were pasted into the SQL statement.
    r.Indirizzo = QStringLiteral("Via dell'Olmo 3");
    r.Cap = QStringLiteral("40100");
    r.Comune = QStringLiteral("Bologna");
    r.Provincia = QStringLiteral("BO");
    r.Piva = QStringLiteral("01234567890");
    r.Tel = QStringLiteral("051 123456");
    r.Fax = QStringLiteral("051 654321");
    r.Percorso = QStringLiteral("/archivi");
    r.PercorsoBackup = QStringLiteral("/salvataggi/");
    r.prnDocs = QStringLiteral("Ufficio");
    r.Password = QStringLiteral("chiara");
    r.VisualizzaIntestazione = 1;
    r.VisualizzaLogo = 0;
    r.SalvataggioAutomatico = 1;
    r.NascondiCesi = 1;
    r.MessaggioFineDoc = QStringLiteral("Grazie.\nArrivederci");
    r.MostraMessaggioFineDoc = 1;
    r.Banca = QStringLiteral("Banca Uno");
    r.Cab = QStringLiteral("02400");
    r.Abi = QStringLiteral("01005");
    r.Cin = QStringLiteral("X");
    r.CC = QStringLiteral("000000123456");
    r.Iban = QStringLiteral("IT60X0542811101000000123456");
    r.Agenzia = QStringLiteral("Ag. 4");
    r.X = 120;
    r.Y = -7;
    r.PercorsoRicerca = QStringLiteral("/cerca");
    // The length is given because the bytes contain a zero: without it QByteArray would stop there
    // and keep 2 bytes, "BM", instead of 5.
    r.Logo = QByteArray("BM\x00\x01\x02", 5);
    r.CodiceFiscale = QStringLiteral("RSSMRA80A01A944I");
    r.prnDocsPDF = QStringLiteral("PDF");
    return r;
}
}  // namespace

void TestConfigurazione::initTestCase() {
    // The value has no final slash, yet the tests expect "/backup-predefinito/": the slash is
    // added when the default is worked out.
    qputenv("TARVENNA_BACKUP", QByteArrayLiteral("/backup-predefinito"));
}

void TestConfigurazione::ogniCampoDelloSchema() {
    // A field added to the table but not to the row would silently never be read or written; one
    // whose member is of another kind than its column would be read converted, and lose data.
    QStringList schema;
    const RigaConfigurazione riga;
    // The first column is skipped. The others must all be reachable by name, which Indice is not,
    // as impostaCampoPerNome checks.
    for (const DefinizioneCampo& campo : Schema::Configurazioni.campi.subspan(1)) {
        const QString nome = QLatin1String(campo.nome);
        schema << nome;
        // A long column needs an int member and a binary one a QByteArray; columns of any other
        // type are expected as text.
        const int tipo = campo.tipo == TipoCampo::Lungo     ? QMetaType::Int
                         : campo.tipo == TipoCampo::Binario ? QMetaType::QByteArray
                                                            : QMetaType::QString;
        QCOMPARE(ValoreCampoConfigurazione(riga, nome).typeId(), tipo);
    }
    // Lists compare element by element, so the row must name its fields in the order of the
    // table's columns, with none missing or extra.
    QCOMPARE(CampiConfigurazione(), schema);
}

void TestConfigurazione::salvaERilegge() {
    ArchivioTemporaneo a;
    const RigaConfigurazione scritta = RigaCompleta();
    QVERIFY(SalvaConfigurazione(a.Percorso(), scritta).ok());
    QCOMPARE(a.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), 1);

    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QVERIFY(letta.Indice > 0);
    // The archive gave the row a number when it was added, while the row written never had one; it
    // is cleared so that the whole rows can be compared.
    letta.Indice = 0;
    QCOMPARE(letta, scritta);

    // A second save overwrites the first row, never adds one.
    RigaConfigurazione cambiata = scritta;
    cambiata.RagSociale = QStringLiteral("Bianchi");
    // An empty logo must be stored as Null, not as a blob of zero bytes; the last check of this
    // test reads the column directly to tell them apart.
    cambiata.Logo.clear();
    QVERIFY(SalvaConfigurazione(a.Percorso(), cambiata).ok());
    QCOMPARE(a.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), 1);
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.RagSociale, QStringLiteral("Bianchi"));
    QVERIFY(letta.Logo.isEmpty());
    QVERIFY(a.Valore(QStringLiteral("SELECT Logo FROM Configurazioni")).isNull());
}

void TestConfigurazione::leggi_data() {
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<bool>("trovata");
    QTest::addColumn<QString>("ragSociale");
    QTest::addColumn<QString>("percorsoBackup");
    QTest::addColumn<int>("salvataggio");

    // An empty table is not an error: the read succeeds, reports no row and hands back the
    // defaults.
    QTest::newRow("tabella vuota") << QStringList{} << false << ""
                                   << "/backup-predefinito/" << 0;
    QTest::newRow("campi nulli") << QStringList{QStringLiteral(
                                        "INSERT INTO Configurazioni (Tel) VALUES (NULL)")}
                                 << true << ""
                                 << "/backup-predefinito/" << 0;
    // The empty text and the older program's default both mean the default folder of whoever
    // reads the archive.
    QTest::newRow("percorso vuoto")
        << QStringList{QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup) VALUES ('')")}
        << true << ""
        << "/backup-predefinito/" << 0;
    QTest::newRow("predefinito del programma precedente")
        << QStringList{QStringLiteral(
               "INSERT INTO Configurazioni (PercorsoBackup) VALUES ('C:\\BackupTarvenna\\')")}
        << true << ""
        << "/backup-predefinito/" << 0;
    // The rows are inserted as 5 and then 2, and "Prima" with number 2 is expected: the lowest
    // Indice decides, not the order of insertion.
    QTest::newRow("conta la prima riga")
        << QStringList{QStringLiteral("INSERT INTO Configurazioni (Indice, RagSociale, "
                                      "SalvataggioAutomatico) VALUES (5, 'Seconda', 0)"),
                       QStringLiteral("INSERT INTO Configurazioni (Indice, RagSociale, "
                                      "SalvataggioAutomatico) VALUES (2, 'Prima', 1)")}
        << true << "Prima"
        << "/backup-predefinito/" << 1;
    // An older table, before the structure check added the later fields.
    QTest::newRow("campi mancanti")
        << QStringList{QStringLiteral("ALTER TABLE Configurazioni DROP COLUMN prnDocsPDF"),
                       QStringLiteral("ALTER TABLE Configurazioni DROP COLUMN PercorsoBackup"),
                       QStringLiteral("INSERT INTO Configurazioni (RagSociale) VALUES ('Vecchia')")}
        << true << "Vecchia"
        << "/backup-predefinito/" << 0;
}

void TestConfigurazione::leggi() {
    QFETCH(QStringList, sql);
    QFETCH(bool, trovata);
    QFETCH(QString, ragSociale);
    QFETCH(QString, percorsoBackup);
    QFETCH(int, salvataggio);
    ArchivioTemporaneo a;
    for (const QString& s : sql) {
        a.Esegui(s);
    }
    // Starts from a full row so that a field the read forgets to reset shows up as an old value.
    RigaConfigurazione riga = RigaCompleta();
    // Starts as the opposite of the expected answer, so the check below passes only if the read
    // really sets it.
    bool esiste = !trovata;
    QVERIFY(LeggiConfigurazione(a.c, a.Percorso(), riga, &esiste).ok());
    QCOMPARE(esiste, trovata);
    QCOMPARE(riga.RagSociale, ragSociale);
    // On Windows this turns the slashes into backslashes, elsewhere it changes nothing, so one
    // data table serves both.
    QCOMPARE(riga.PercorsoBackup, QDir::toNativeSeparators(percorsoBackup));
    QCOMPARE(riga.SalvataggioAutomatico, salvataggio);
    // Nothing of the row given in survives.
    QVERIFY(riga.Password.isEmpty());
    QVERIFY(riga.Logo.isEmpty());
    QCOMPARE(riga.prnDocsPDF, QString());
}

void TestConfigurazione::salvaSoloCampiIndicati() {
    ArchivioTemporaneo a;
    QVERIFY(SalvaConfigurazione(a.Percorso(), RigaCompleta()).ok());
    RigaConfigurazione altra;
    altra.RagSociale = QStringLiteral("Nuova");
    // Set in the row but not named in the call: the saved password must remain "chiara", which
    // shows that the list of names decides what is written, not the content of the row.
    altra.Password = QStringLiteral("mai scritta");
    QVERIFY(
        SalvaCampiConfigurazione(a.c, a.Percorso(), altra, {QStringLiteral("RagSociale")}).ok());
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.RagSociale, QStringLiteral("Nuova"));
    QCOMPARE(letta.Password, QStringLiteral("chiara"));
    QCOMPARE(letta.Logo, RigaCompleta().Logo);

    // On an empty table the row added holds the named fields only.
    ArchivioTemporaneo vuoto;
    // prnDocs was never set in `altra`, so what is written is its empty default.
    QVERIFY(SalvaCampiConfigurazione(vuoto.c, vuoto.Percorso(), altra, {QStringLiteral("prnDocs")})
                .ok());
    const QList<QVariantList> righe =
        vuoto.Righe(QStringLiteral("SELECT prnDocs, RagSociale, Password FROM Configurazioni"));
    QCOMPARE(righe.size(), 1);
    QCOMPARE(righe[0][0].toString(), QString());
    // A Null would also convert to an empty text and pass the line above; this tells the named
    // field, written as empty, from the two unnamed ones, left Null.
    QVERIFY(!righe[0][0].isNull());
    QVERIFY(righe[0][1].isNull());
    QVERIFY(righe[0][2].isNull());
}

// The archive is shared: the backup folder one user sees as the default is not stored as that
// user's folder (another user would back up into it), but as the empty text, which each user
// reads as a default of his own.
void TestConfigurazione::cartellaBackupDiOgniUtente() {
    ArchivioTemporaneo a;
    // Must come before `nuova` is built, because the row takes its default folder from the
    // environment at construction.
    qputenv("TARVENNA_BACKUP", QByteArrayLiteral("/home/primo/BackupTarvenna"));
    RigaConfigurazione nuova;
    QCOMPARE(nuova.PercorsoBackup,
             QDir::toNativeSeparators(QStringLiteral("/home/primo/BackupTarvenna/")));
    QVERIFY(SalvaConfigurazione(a.Percorso(), nuova).ok());
    // The folder in the row equals the default of the moment, so the empty text is stored in its
    // place.
    QCOMPARE(a.Valore(QStringLiteral("SELECT PercorsoBackup FROM Configurazioni")).toString(),
             QString());

    // Plays a second user on the same archive: the stored empty text now has to read as this
    // user's folder, both through the row and through the run-wide value.
    qputenv("TARVENNA_BACKUP", QByteArrayLiteral("/home/secondo/BackupTarvenna"));
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.PercorsoBackup,
             QDir::toNativeSeparators(QStringLiteral("/home/secondo/BackupTarvenna/")));
    QVERIFY(CaricaConfigurazione(a.c).ok());
    QCOMPARE(a.c.PercorsoBackupConfigurato,
             QDir::toNativeSeparators(QStringLiteral("/home/secondo/BackupTarvenna/")));

    // A folder chosen by the user is kept as chosen, also one inside a home.
    letta.PercorsoBackup = QStringLiteral("/home/primo/Salvataggi");
    QVERIFY(SalvaConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(a.Valore(QStringLiteral("SELECT PercorsoBackup FROM Configurazioni")).toString(),
             QStringLiteral("/home/primo/Salvataggi"));
    // Later tests, such as caricaConfigurazione, expect the default set by initTestCase.
    qputenv("TARVENNA_BACKUP", QByteArrayLiteral("/backup-predefinito"));
}

void TestConfigurazione::logo_data() {
    QTest::addColumn<int>("dimensione");
    // The sizes turn on pieces of 2048 bytes: 4096 is exactly two, 5000 is two and a remainder of
    // 904, and 1 is a remainder alone.
    QTest::newRow("4096 byte: due pezzi interi") << 4096;
    QTest::newRow("5000 byte: resto e due pezzi") << 5000;
    QTest::newRow("un byte") << 1;
    QTest::newRow("2 MB") << 2 * 1024 * 1024;
}

void TestConfigurazione::logo() {
    QFETCH(int, dimensione);
    ArchivioTemporaneo a;
    RigaConfigurazione riga;
    riga.Logo.resize(dimensione);
    for (int i = 0; i < dimensione; ++i) {
        // i * 7 alone repeats every 256 bytes, so all the pieces of 2048 would look the same.
        // Adding i / 2048 shifts each piece by one: bytes 0, 2048 and 4096 become 0, 1 and 2, and
        // neighbouring pieces swapped or written twice are noticed.
        riga.Logo[i] = static_cast<char>((i * 7 + i / 2048) & 0xFF);
    }
    QVERIFY(SalvaConfigurazione(a.Percorso(), riga).ok());
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.Logo.size(), dimensione);
    QVERIFY(letta.Logo == riga.Logo);
}

void TestConfigurazione::testoTroppoLungo() {
    ArchivioTemporaneo a;
    QVERIFY(SalvaConfigurazione(a.Percorso(), RigaCompleta()).ok());
    RigaConfigurazione lunga = RigaCompleta();
    // One character over the 200 that fit. Tel, changed as well, is valid on its own and shows
    // that one bad field holds back the whole save.
    lunga.RagSociale = QString(201, QLatin1Char('x'));
    lunga.Tel = QStringLiteral("nuovo");
    const ErroreDB e = SalvaConfigurazione(a.Percorso(), lunga);
    QCOMPARE(e.codice, CodiciErrore::TestoTroppoLungo);
    // Nothing of that save was written.
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.RagSociale, RigaCompleta().RagSociale);
    QCOMPARE(letta.Tel, RigaCompleta().Tel);

    // 200 characters fit.
    lunga.RagSociale = QString(200, QChar(u'è'));
    QVERIFY(SalvaConfigurazione(a.Percorso(), lunga).ok());
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.RagSociale, lunga.RagSociale);
}

void TestConfigurazione::caricaConfigurazione_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("intestazione");
    QTest::addColumn<QString>("backup");

    // The previous values are true, true, "/prima".
    QTest::newRow("nessuna riga: restano") << "" << true << true << "/prima";
    QTest::newRow("valori")
        << "INSERT INTO Configurazioni (VisualizzaLogo, VisualizzaIntestazione, PercorsoBackup) "
           "VALUES (0, 1, '/b/')"
        << false << true << "/b/";
    QTest::newRow("nulli") << "INSERT INTO Configurazioni (Tel) VALUES ('1')" << false << false
                           << "/backup-predefinito/";
    QTest::newRow("percorso vuoto")
        << "INSERT INTO Configurazioni (PercorsoBackup, VisualizzaLogo) VALUES ('', 1)" << true
        << false << "/backup-predefinito/";
}

void TestConfigurazione::caricaConfigurazione() {
    QFETCH(QString, sql);
    QFETCH(bool, logo);
    QFETCH(bool, intestazione);
    QFETCH(QString, backup);
    ArchivioTemporaneo a;
    // An empty statement stands for a table with no row.
    if (!sql.isEmpty()) {
        a.Esegui(sql);
    }
    // Both flags start true and the folder at a value that is no default, so a value left alone
    // can be told from one reset.
    a.c.VisualizzaLogoConfigurato = true;
    a.c.VisualizzaIntestazioneConfigurato = true;
    a.c.PercorsoBackupConfigurato = QStringLiteral("/prima");
    QVERIFY(CaricaConfigurazione(a.c).ok());
    QCOMPARE(a.c.VisualizzaLogoConfigurato, logo);
    QCOMPARE(a.c.VisualizzaIntestazioneConfigurato, intestazione);
    // A folder as the archive holds it, or the default in Windows' form there.
    QCOMPARE(QDir::toNativeSeparators(a.c.PercorsoBackupConfigurato),
             QDir::toNativeSeparators(backup));
}

void TestConfigurazione::scritturaFallita_data() {
    QTest::addColumn<QString>("come");
    QTest::newRow("archivio bloccato da un'altra copia") << "blocco";
    QTest::newRow("file in sola lettura") << "sola lettura";
    QTest::newRow("archivio mancante") << "mancante";
}

void TestConfigurazione::scritturaFallita() {
    QFETCH(QString, come);
    ArchivioTemporaneo a;
    QVERIFY(SalvaConfigurazione(a.Percorso(), RigaCompleta()).ok());
    RigaConfigurazione nuova = RigaCompleta();
    nuova.RagSociale = QStringLiteral("Mai scritta");

    // Stays empty except in the locked case, so the reset further down does nothing in the others.
    std::unique_ptr<BloccoArchivio> blocco;
    QString percorso = a.Percorso();
    if (come == QLatin1String("blocco")) {
        blocco = std::make_unique<BloccoArchivio>(a.Percorso());
        QVERIFY(blocco->Bloccato());
    } else if (come == QLatin1String("sola lettura")) {
        SOLO_SU_FILE("the permissions of the archive file");
        // Root is not held back by permission bits, so the save would succeed and the case would
        // prove nothing.
        if (ScrittureOltreIPermessi()) {
            QSKIP("root writes read-only files");
        }
        QFile::setPermissions(a.Percorso(), QFile::ReadOwner);
    } else {
        // The folder exists and only the file is missing, so a save that creates missing files
        // would succeed here; the check on exists() rules that out.
        percorso = a.Cartella() + QStringLiteral("/altro.mdb");
    }
    const ErroreDB e = SalvaConfigurazione(a.c, percorso, nuova);
    QVERIFY(!e.ok());
    QVERIFY(!MessaggioErrore(e).isEmpty());
    if (come == QLatin1String("mancante")) {
        QCOMPARE(e.codice, CodiciErrore::FileNonTrovato);
        QVERIFY(!QFile::exists(percorso));
    }
    // The lock is released and the write permission given back before the archive is read again,
    // so that the read tests its content and not the obstacle.
    blocco.reset();
    QFile::setPermissions(a.Percorso(), QFile::ReadOwner | QFile::WriteOwner);
    RigaConfigurazione letta;
    QVERIFY(LeggiConfigurazione(a.Percorso(), letta).ok());
    QCOMPARE(letta.RagSociale, RigaCompleta().RagSociale);
}

void TestConfigurazione::discoPieno() {
    SOLO_SU_FILE("a full disk under the archive file");
    // Checked first because without root the mount is bound to fail, and the reason for skipping
    // is then clear.
    if (!ComeRadice()) {
        QSKIP("mounting a small filesystem needs root");
    }
    QTemporaryDir punto;
    // execute returns the exit code of mount, or a negative value when the command cannot be
    // started, so any result but 0 leads to the skip.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=600k"), QStringLiteral("tmpfs"), punto.path()}) !=
        0) {
        QSKIP("tmpfs cannot be mounted here");
    }
    // Declared after `punto`, so it is destroyed first: the filesystem is detached before
    // QTemporaryDir removes the folder. Being a guard, it also runs when a failed check returns
    // early. The -l option detaches even if a file there is still open.
    const auto smonta = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), punto.path()});
    });
    ArchivioTemporaneo a;
    // The archive is filled in its usual place and then copied, so the small filesystem has to
    // hold just the finished file.
    QVERIFY(SalvaConfigurazione(a.Percorso(), RigaCompleta()).ok());
    const QString percorso = punto.path() + QStringLiteral("/Archivio.mdb");
    QVERIFY(QFile::copy(a.Percorso(), percorso));

    // A logo larger than the space left.
    RigaConfigurazione grande = RigaCompleta();
    grande.RagSociale = QStringLiteral("Mai scritta");
    // 2 MB against a filesystem of 600 KB: it cannot fit, however little the archive itself takes.
    grande.Logo = QByteArray(2 * 1024 * 1024, 'L');
    const ErroreDB e = SalvaConfigurazione(a.c, percorso, grande);
    QVERIFY(!e.ok());
    RigaConfigurazione letta;
    // Reading must still work on the full disk, and must find the whole old row, logo included,
    // with no part of the new one.
    QVERIFY(LeggiConfigurazione(percorso, letta).ok());
    QCOMPARE(letta.RagSociale, RigaCompleta().RagSociale);
    QCOMPARE(letta.Logo, RigaCompleta().Logo);
}

// Creates a QCoreApplication only, so these tests need no display. The test functions defined
// below it are still run, as they are declared in the class.
QTEST_GUILESS_MAIN(TestConfigurazione)
#include "tst_configurazione.moc"

// A field set by its name lands in its member, converted; an unknown name changes nothing.
void TestConfigurazione::impostaCampoPerNome() {
    RigaConfigurazione riga;
    QVERIFY(ImpostaCampoConfigurazione(riga, QStringLiteral("Tel"), QStringLiteral("0432 1")));
    // Given as text but stored in an int member: "1" must become 1.
    QVERIFY(
        ImpostaCampoConfigurazione(riga, QStringLiteral("VisualizzaLogo"), QStringLiteral("1")));
    QVERIFY(ImpostaCampoConfigurazione(riga, QStringLiteral("Logo"), QByteArray("BM")));
    QCOMPARE(riga.Tel, QStringLiteral("0432 1"));
    QCOMPARE(riga.VisualizzaLogo, 1);
    QCOMPARE(riga.Logo, QByteArray("BM"));
    const RigaConfigurazione prima = riga;
    // Three ways to miss: the row's own number, which cannot be set by name, a name that does not
    // exist, and "tel", which shows that case matters.
    for (const char* nome : {"Indice", "Nessuno", "tel"}) {
        QVERIFY2(!ImpostaCampoConfigurazione(riga, QLatin1String(nome), QStringLiteral("x")), nome);
    }
    QCOMPARE(riga.Tel, prima.Tel);
    // Read back by name, in the member's own type.
    QCOMPARE(ValoreCampoConfigurazione(riga, QStringLiteral("Tel")), QVariant(riga.Tel));
    QCOMPARE(ValoreCampoConfigurazione(riga, QStringLiteral("VisualizzaLogo")).typeId(),
             QMetaType::Int);
    QCOMPARE(ValoreCampoConfigurazione(riga, QStringLiteral("Logo")).toByteArray(),
             QByteArray("BM"));
    // A name that is not served gives an invalid QVariant, not an empty text, so a caller can tell
    // it from an empty field.
    QVERIFY(!ValoreCampoConfigurazione(riga, QStringLiteral("Indice")).isValid());
}

// The uses of the fields: what the command line sets it also prints; the password is printed
// only as set or not and neither the window nor the command line writes it as a field.
void TestConfigurazione::usiDeiCampi() {
    const QStringList tutti = CampiConfigurazione();
    const QStringList stampati = CampiConfigurazione(NellaStampa);
    // The first loop keeps the command line within what is printed, the second keeps all three
    // uses within the fields of the row, so a misspelt name in any of them is caught.
    for (const QString& nome : CampiConfigurazione(DallaRigaDiComando)) {
        QVERIFY2(stampati.contains(nome), qPrintable(nome));
    }
    for (const UsoCampoConfigurazione uso : {NellaFinestra, DallaRigaDiComando, NellaStampa}) {
        for (const QString& nome : CampiConfigurazione(uso)) {
            QVERIFY2(tutti.contains(nome), qPrintable(nome));
        }
    }
    // The comparison is with the whole list: marking a second field as secret, or unmarking this
    // one, fails here.
    QCOMPARE(CampiConfigurazione(Segreto), QStringList{QStringLiteral("Password")});
    QVERIFY(!CampiConfigurazione(NellaFinestra).contains(QStringLiteral("Password")));
    QVERIFY(!CampiConfigurazione(DallaRigaDiComando).contains(QStringLiteral("Password")));
    // The window saves its own fields only, never the ones that the rest of the program keeps
    // (the logo it saves apart, when a picture is shown).
    const QStringList finestra = CampiConfigurazione(NellaFinestra);
    for (const char* altrui : {"Percorso", "Password", "NascondiCesi", "MessaggioFineDoc",
                               "MostraMessaggioFineDoc", "X", "Y", "PercorsoRicerca", "Logo"}) {
        // Checked first because a name that no longer exists would pass the next check without
        // proving anything.
        QVERIFY2(tutti.contains(QLatin1String(altrui)), altrui);
        QVERIFY2(!finestra.contains(QLatin1String(altrui)), altrui);
    }
}
