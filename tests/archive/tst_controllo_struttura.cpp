#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "archive/Schema.h"
#include "archive/Variabili.h"
#include "archive/Versione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"
#include "support/StrutturaDiProva.h"

namespace {
// An archive as an older program left it: tables missing, fields missing (Chiuso among them),
// a field of another size, an index missing, a table without Indice, names without cards. Its
// tables are built by the engine from the older program's fields, as that program built them.
void CreaArchivioVecchio(const QString& percorso) {
    using T = TipoCampo;
    static constexpr DefinizioneCampo movimenti[] = {
        {"Indice", T::Contatore},       {"DataScadenza", T::Data},
        {"Descrizione", T::Testo, 50},  {"CliFor", T::Testo, 250},
        {"Riferimento", T::Testo, 250}, {"ModalitaPagamento", T::Testo, 250},
        {"Pagamento", T::Doppio},       {"Incasso", T::Doppio},
        {"Stato", T::Testo, 250}};
    static constexpr DefinizioneCampo schede[] = {{"Indice", T::Contatore},
                                                  {"RagioneSociale", T::Testo, 250}};
    static constexpr DefinizioneCampo stampa[] = {{"Descrizione", T::Testo, 200},
                                                  {"IndiceRif", T::Lungo}};
    const DefinizioneTabella tabelle[] = {
        {"TabellaMovimenti", movimenti, {}}, {"TabellaCliFor", schede, {}}, {"Stampa", stampa, {}}};
    Archivio a(percorso, Archivio::Apertura::CreaSeManca);
    a.Inizia(true);
    a.motore().PrimaDellaStruttura(a);
    for (const DefinizioneTabella& t : tabelle) {
        a.Esegui(a.motore().CreaTabellaSql(t));
        for (const DefinizioneCampo& campo : t.campi.subspan(1)) {
            a.Esegui(a.motore().AggiungiCampoSql(t, campo));
        }
    }
    for (const char* sql : {
             "INSERT INTO TabellaCliFor (RagioneSociale) VALUES ('Rossi')",
             "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Pagamento, Incasso) "
             "VALUES ('2024-01-10', 'a', 'ROSSI', 10, 0), ('2024-01-11', 'b', 'Bianchi', 0, 5), "
             "('2024-01-12', 'c', 'bianchi', 0, 5), ('2024-01-13', 'd', '', 0, 0), "
             "('2024-01-14', 'e', NULL, 0, 0)",
         }) {
        a.Esegui(QLatin1String(sql));
    }
    a.Conferma();
}

// The tables of another program: made with SQLite's own library in a file; on a server, in the
// database the connection file names.
void CreaConSqlite(const QString& percorso, const char* sql) {
    if (ArchivioSuServer(percorso)) {
        Archivio a(percorso, Archivio::Apertura::CreaSeManca);
        for (const QString& istruzione :
             QString::fromUtf8(sql).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!istruzione.trimmed().isEmpty()) {
                a.Esegui(istruzione);
            }
        }
        return;
    }
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(percorso).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// SHA-256 of the whole file, or an empty array when it cannot be opened. A missing file therefore
// compares equal to itself before and after a call, which is why sondaStruttura also checks that
// the file's existence has not changed. An existing empty file still gives a 32-byte digest.
QByteArray Impronta(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
}  // namespace

// Qt Test runs the private slots in the order they are declared here, and calls a slot once for
// each row of the slot with the same name plus _data. The tests share no members, so they can be
// reordered or run singly.
class TestControlloStruttura : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void nuovoArchivio();
    void archivioVecchioCompletato();
    void secondaPassataNonCambiaNulla();
    void nomeVuotoHaUnaScheda();
    void cartellaInesistenteRipiegaSulPredefinito();
    void cartellaInesistenteSenzaRipiego();
    void fileNonArchivioIntatto_data();
    void indiciNuoviSuArchivioEsistente();
    void fileNonArchivioIntatto();
    void archivioInWalCompletato();
    void unSoloLimiteDiAttesa();
    void sondaStruttura_data();
    void sondaStruttura();
    void archivioSenzaMovimenti_data();
    void archivioSenzaMovimenti();
};

void TestControlloStruttura::nuovoArchivio() {
    ArchivioTemporaneo t(false);
    QStringList righe;
    const EsitoControllo esito = CreaDB(
        t.c, [&](const QString& r) { righe << r; }, false);
    QVERIFY(esito.errore.ok());
    QCOMPARE(esito.saltati, 0);
    QCOMPARE(righe, (QStringList{QStringLiteral("Controllo Tabella Configurazioni Effettuato"),
                                 QStringLiteral("Controllo Tabella Versione Effettuato"),
                                 QStringLiteral("Controllo Tabella Stampa Effettuato"),
                                 QStringLiteral("Controllo Variabili Effettuato"),
                                 QStringLiteral("Controllo Tabella CliFor Effettuato"),
                                 QStringLiteral("Controllo Tabella Anagrafiche Effettuato"),
                                 QStringLiteral("Controllo Tabella Movimenti Effettuato"),
                                 QStringLiteral("Controllo Tabella Stampa2 Effettuato"),
                                 QStringLiteral("Controllo Tabella Allegati Effettuato"),
                                 QStringLiteral("Controllo Tabella Allegati Movimenti Effettuato"),
                                 QStringLiteral("Controllo Tabella Fatture Importate Effettuato"),
                                 QStringLiteral("COMANDO ESEGUITO")}));
    {
        Archivio a(t.Percorso());
        for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
            QVERIFY2(a.EsisteTabella(Schema::Nome(*tabella)), tabella->nome);
        }
    }
    SOLO_SU_FILE("il modo del giornale è quello di un file SQLite");
    // A new archive is journalled the way network shares need.
    QCOMPARE(t.Valore(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
}

void TestControlloStruttura::archivioVecchioCompletato() {
    ArchivioTemporaneo t(false);
    CreaArchivioVecchio(t.Percorso());
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());

    {
        Archivio a(t.Percorso());
        // Each name as the engine keeps it: on a server in lower case, as its unquoted names.
        const auto nome = [&](const QString& n) { return a.motore().Identificatore(n); };
        const auto campi = [&](const char* tabella) {
            QStringList c;
            for (const QString& campo : a.Campi(QLatin1String(tabella))) {
                c << nome(campo);
            }
            return c;
        };
        // Chiuso added last, and 0 in every old movement.
        QCOMPARE(campi("TabellaMovimenti").back(), nome(QStringLiteral("Chiuso")));
        // Fields added to the old registry.
        QVERIFY(campi("TabellaCliFor").contains(nome(QStringLiteral("Note"))));
        // A table without Indice does not get it.
        QVERIFY(!campi("Stampa").contains(nome(QStringLiteral("Indice"))));
    }
    QCOMPARE(
        t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE Chiuso = 0")).toInt(),
        5);
    // An existing field is never changed: Descrizione keeps its 50 characters.
    try {
        Archivio a(t.Percorso());
        a.Esegui(QStringLiteral("INSERT INTO TabellaMovimenti (Descrizione) VALUES (?)"),
                 {QString(51, QLatin1Char('x'))});
        QFAIL("a 51-character description was accepted");
    } catch (const EccezioneDB&) {
    }
    // The registry's index added; the index on the Indice that Stampa lacks is not made, its
    // other index is.
    QVERIFY(LeggiIndice(t.Percorso(), QStringLiteral("TabellaCliFor_PrimaryKey")).has_value());
    QVERIFY(!LeggiIndice(t.Percorso(), QStringLiteral("Stampa_Primario")).has_value());
    QVERIFY(LeggiIndice(t.Percorso(), QStringLiteral("Stampa_Secondario")).has_value());
    // One card per missing name, case not counting (Bianchi and bianchi are one), Rossi kept,
    // the empty name gets one, the Null name none; the other fields hold the empty text.
    const QList<QVariantList> schede = t.Righe(
        QStringLiteral("SELECT RagioneSociale, Cognome, Note FROM TabellaCliFor ORDER BY Indice"));
    QCOMPARE(schede.size(), 3);
    QCOMPARE(schede.at(0).at(0).toString(), QStringLiteral("Rossi"));
    QStringList nuove{schede.at(1).at(0).toString(), schede.at(2).at(0).toString()};
    nuove.sort(Qt::CaseInsensitive);
    QCOMPARE(nuove.at(0), QString());
    QCOMPARE(nuove.at(1).toLower(), QStringLiteral("bianchi"));
    QVERIFY(!schede.at(1).at(1).isNull());
    QCOMPARE(schede.at(1).at(2).toString(), QString());
}

// The check has to be repeatable. After a first pass has completed the old archive, a second must
// leave both the schema text and the number of cards as they were, so no card is added twice for
// the same name.
void TestControlloStruttura::secondaPassataNonCambiaNulla() {
    ArchivioTemporaneo t(false);
    CreaArchivioVecchio(t.Percorso());
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    const QStringList struttura = Struttura(t.Percorso());
    const int schede = t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt();
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    QCOMPARE(Struttura(t.Percorso()), struttura);
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), schede);
}

void TestControlloStruttura::nomeVuotoHaUnaScheda() {
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-05-01"), QStringLiteral("x"), QStringLiteral(""), 1,
                        0);
    t.AggiungiMovimento(QStringLiteral("2024-05-02"), QStringLiteral("y"), QStringLiteral(""), 1,
                        0);
    // Two movements with the same name and two imports must still give a single card: neither the
    // repeated name nor the repeated run may add another.
    QVERIFY(ImportaAnagrafiche(t.c).ok());
    QVERIFY(ImportaAnagrafiche(t.c).ok());
    QCOMPARE(
        t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor WHERE RagioneSociale = ''"))
            .toInt(),
        1);
}

void TestControlloStruttura::cartellaInesistenteRipiegaSulPredefinito() {
    SOLO_SU_FILE("la cartella mancante è quella di un file d'archivio");
    ArchivioTemporaneo t(false);
    t.c.CartellaArchiviPredefinita =
        QDir(t.Cartella()).filePath(QStringLiteral("Archivi Tarvenna"));
    QVERIFY(QDir().mkpath(t.c.CartellaArchiviPredefinita));
    t.c.PercorsoArchivio = QDir(t.Cartella()).filePath(QStringLiteral("manca/Archivio.mdb"));
    QVERIFY(CreaDB(t.c, {}, true).errore.ok());
    QCOMPARE(t.c.PercorsoArchivio, t.c.PercorsoArchivioPredefinito());
    QVERIFY(QFile::exists(t.c.PercorsoArchivioPredefinito()));
    QVERIFY(!QDir(t.Cartella()).exists(QStringLiteral("manca")));
}

void TestControlloStruttura::cartellaInesistenteSenzaRipiego() {
    SOLO_SU_FILE("la cartella mancante è quella di un file d'archivio");
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = QDir(t.Cartella()).filePath(QStringLiteral("manca/Archivio.mdb"));
    QCOMPARE(CreaDB(t.c, {}, false).errore.codice, CodiciErrore::PercorsoNonValido);
}

void TestControlloStruttura::indiciNuoviSuArchivioEsistente() {
    // An archive of the previous version: everything but the indexes of the value lists.
    ArchivioTemporaneo arch;
    arch.AggiungiMovimento("2024-01-01", "m", "Rossi", 1, 0, "Saldato", 0, "Bonifico");
    arch.Esegui("INSERT INTO TabellaCliFor (RagioneSociale) VALUES ('Rossi')");
    for (const char* indice : {"Stato", "ModalitaPagamento", "CliFor"}) {
        arch.Esegui(QStringLiteral("DROP INDEX TabellaMovimenti_%1").arg(QLatin1String(indice)));
    }
    const auto istantanea = [&] {
        QStringList righe;
        // Everything but the indexes of the movements.
        for (const QString& r : Struttura(arch.Percorso())) {
            if (!r.startsWith(QLatin1String("index|TabellaMovimenti_"), Qt::CaseInsensitive)) {
                righe << r;
            }
        }
        for (const DefinizioneTabella* t : Schema::Tabelle()) {
            for (const QVariantList& r :
                 arch.Righe(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(Schema::Nome(*t)))) {
                QStringList campi;
                for (const QVariant& v : r) {
                    campi << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                }
                righe << campi.join(QLatin1Char('|'));
            }
        }
        return righe;
    };
    const QStringList prima = istantanea();
    QVERIFY(CreaDB(arch.c, {}, false).errore.ok());
    QCOMPARE(istantanea(), prima);
    for (const char* indice : {"Stato", "ModalitaPagamento", "CliFor"}) {
        const std::optional<IndiceLetto> letto =
            LeggiIndice(arch.Percorso(), QStringLiteral("TabellaMovimenti_%1").arg(indice));
        QVERIFY2(letto.has_value(), indice);
        QVERIFY(letto->campi.compare(QLatin1String(indice), Qt::CaseInsensitive) == 0);
        QVERIFY(!letto->univoco);
    }
    SOLO_SU_FILE("l'istruzione che ha creato l'indice è quella che SQLite conserva");
    for (const char* indice : {"Stato", "ModalitaPagamento", "CliFor"}) {
        QCOMPARE(arch.Valore("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?",
                             {QStringLiteral("TabellaMovimenti_%1").arg(QLatin1String(indice))})
                     .toString(),
                 QStringLiteral("CREATE INDEX \"TabellaMovimenti_%1\" ON \"TabellaMovimenti\" "
                                "(\"%1\")")
                     .arg(QLatin1String(indice)));
    }
}

void TestControlloStruttura::fileNonArchivioIntatto_data() {
    QTest::addColumn<QByteArray>("contenuto");
    QTest::newRow("testo") << QByteArray("Questo non è un archivio\n");
    QTest::newRow("un byte") << QByteArray("x");
    QByteArray danneggiato("SQLite format 3");
    // The 15 characters and this zero make up SQLite's 16-byte file signature; with the 4080 bytes
    // that follow, the file is 4096 bytes long and only its signature is valid.
    danneggiato.append('\0');
    danneggiato.append(QByteArray(4080, '\x7f'));
    QTest::newRow("intestazione sqlite e poi rumore") << danneggiato;
    // The length is given because the data begins with a zero byte, where a constructor reading up
    // to the terminator would stop: 4 bytes plus the 15 of the text make 19.
    QTest::newRow("vecchio formato") << QByteArray("\x00\x01\x00\x00Standard Jet DB", 19);
    // Another program's SQLite files: nothing of the archive in them, so not even their journal
    // mode may change.
    QTest::newRow("sqlite di un altro programma, in WAL")
        << QByteArray("PRAGMA journal_mode=WAL; CREATE TABLE clienti (nome TEXT);");
    QTest::newRow("sqlite di un altro programma")
        << QByteArray("CREATE TABLE clienti (nome TEXT); INSERT INTO clienti VALUES ('Rossi');");
    // SQLite writes nothing to a new database until something is stored in it; setting
    // user_version makes it write a real header without any table.
    QTest::newRow("sqlite senza tabelle") << QByteArray("PRAGMA user_version = 7;");
    // A table or two named like the archive's do not make a file an archive.
    QTest::newRow("sqlite con la sola tabella Stampa")
        << QByteArray("CREATE TABLE Stampa (Descrizione TEXT); INSERT INTO Stampa VALUES ('x');");
    QTest::newRow("sqlite in WAL con Configurazioni e Variabili") << QByteArray(
        "PRAGMA journal_mode=WAL; CREATE TABLE Configurazioni (Indice INTEGER PRIMARY "
        "KEY); CREATE TABLE Variabili (NomeVar TEXT);");
    // Marks the border with archivioInWalCompletato: TabellaMovimenti alone is refused, while
    // TabellaMovimenti together with TabellaCliFor is accepted and completed.
    QTest::newRow("sqlite con i movimenti e senza anagrafica")
        << QByteArray("CREATE TABLE TabellaMovimenti (Indice INTEGER PRIMARY KEY);");
}

void TestControlloStruttura::fileNonArchivioIntatto() {
    QFETCH(QByteArray, contenuto);
    if (!contenuto.startsWith("CREATE")) {
        SOLO_SU_FILE("i byte e le impostazioni di un file SQLite");
    }
    ArchivioTemporaneo t(false);
    if (contenuto.startsWith("PRAGMA") || contenuto.startsWith("CREATE")) {
        CreaConSqlite(t.Percorso(), contenuto.constData());
    } else {
        QVERIFY(ScriviFile(t.Percorso(), contenuto));
    }
    const QByteArray prima = Impronta(t.Percorso());
    const QStringList struttura = Struttura(t.Percorso());

    QVERIFY(!CreaDB(t.c, {}, true).errore.ok());
    QCOMPARE(ControllaVersione(t.c, t.c.VersioneProgramma, [&] { return CreaDB(t.c, {}, true); }),
             EsitoVersione::Errore);
    QVERIFY(!ScriviVariabile(t.c, QStringLiteral("X"), QStringLiteral("1")).ok());
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("X")), QString());
    QVERIFY(ArchivioVuoto(t.c, t.Percorso()));

    QCOMPARE(Impronta(t.Percorso()), prima);
    QCOMPARE(Struttura(t.Percorso()), struttura);
    QCOMPARE(QDir(t.Cartella()).entryList(QDir::Files).size(), 1);
}

// An archive that a user switched to WAL with the sqlite3 shell is still an archive: it is
// completed, and goes back to the rollback journal that works on network shares.
void TestControlloStruttura::archivioInWalCompletato() {
    SOLO_SU_FILE("il giornale WAL è di un file SQLite");
    ArchivioTemporaneo t(false);
    CreaConSqlite(t.Percorso(),
                  "PRAGMA journal_mode=WAL; CREATE TABLE TabellaMovimenti (Indice INTEGER "
                  "PRIMARY KEY, Descrizione TEXT); CREATE TABLE TabellaCliFor (Indice INTEGER "
                  "PRIMARY KEY, RagioneSociale TEXT);");
    const EsitoControllo e = CreaDB(t.c, {}, false);
    QVERIFY(e.errore.ok());
    QCOMPARE(e.saltati, 0);
    QVERIFY(t.Valore(QStringLiteral("SELECT count(*) FROM Configurazioni")).isValid());
    QCOMPARE(t.Valore(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
}

// Another copy holds the write lock through the whole check of an older archive: the check
// waits once, for the one bound, then says what it could not do (it used to wait the bound for
// each piece in turn: four minutes at 30 seconds).
void TestControlloStruttura::unSoloLimiteDiAttesa() {
    ArchivioTemporaneo t(false);
    CreaArchivioVecchio(t.Percorso());
    // The other copy is in the middle of its own check: it holds the archive's write lock, and on
    // a server the lock of the structure checks.
    Archivio altra(t.Percorso());
    altra.Inizia(true);
    altra.motore().PrimaDellaStruttura(altra);
    t.c.AttesaMassimaSecondi = 1.0;
    // What one refused try costs by itself (on a server its wait for the lock, before it is
    // reported busy): the bound is on the waiting between tries, not on that.
    QElapsedTimer uno;
    uno.start();
    QVERIFY(ErroreOccupato(Tenta(t.Percorso(), Modo::Scrittura, [](Archivio& a) {
                               a.motore().PrimaDellaStruttura(a);
                           }).codice));
    const qint64 tentativo = uno.elapsed();
    // The tables, the closed flags, the summary of the movements and the cards.
    const int pezzi = static_cast<int>(Schema::Tabelle().size()) + 3;
    QElapsedTimer tempo;
    tempo.start();

    const EsitoControllo e = CreaDB(t.c, {}, false);

    // Every table and the three repairs, none done; far less than a bound for each.
    QVERIFY(e.errore.ok());
    QCOMPARE(e.saltati, pezzi);
    QVERIFY2(tempo.elapsed() < 4000 + pezzi * tentativo,
             qPrintable(QString::number(tempo.elapsed())));
    QVERIFY(t.attese > 0);
    altra.Annulla();
}

// Builds main with a QCoreApplication, so no display is needed. The slots defined further down
// still run, because the class above already declares them.
QTEST_GUILESS_MAIN(TestControlloStruttura)
#include "tst_controllo_struttura.moc"

namespace {
// The file a case starts from: "completo", "senza Stampa2" (complete but for its last table),
// "vecchio", "testo" (a text file), "altro" (another program's SQLite file), "nessuno" (none).
void Prepara(ArchivioTemporaneo& t, const QString& come) {
    if (come == QLatin1String("completo") || come == QLatin1String("senza Stampa2")) {
        QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    }
    if (come == QLatin1String("senza Stampa2")) {
        t.Esegui(QStringLiteral("DROP TABLE Stampa2"));
    } else if (come == QLatin1String("vecchio")) {
        CreaArchivioVecchio(t.Percorso());
    } else if (come == QLatin1String("testo")) {
        QVERIFY(ScriviFile(t.Percorso(), "Questo non è un archivio\n"));
    } else if (come == QLatin1String("altro")) {
        CreaConSqlite(t.Percorso(), "CREATE TABLE clienti (nome TEXT);");
    }
}
}  // namespace

// The load's probe tells a missing file or table (the structure check is to run) from a file that
// must not be touched, and reads only: the file is the same afterwards, and none is created.
void TestControlloStruttura::sondaStruttura_data() {
    QTest::addColumn<QString>("preparazione");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("tabella");
    QTest::newRow("archivio completo") << "completo" << 0 << QString();
    QTest::newRow("nessun file") << "nessuno" << CodiciErrore::FileNonTrovato << QString();
    // Several tables are missing from the old archive, yet the expected description names
    // Configurazioni, which is also the first table that CreaDB reports on.
    QTest::newRow("archivio vecchio")
        << "vecchio" << CodiciErrore::TabellaNonTrovata << QStringLiteral("Configurazioni");
    QTest::newRow("solo l'ultima tabella manca")
        << "senza Stampa2" << CodiciErrore::TabellaNonTrovata << QStringLiteral("Stampa2");
    QTest::newRow("file di testo") << "testo" << CodiciErrore::NonUnArchivio << QString();
    QTest::newRow("sqlite di un altro programma")
        << "altro" << CodiciErrore::NonUnArchivio << QString();
}

void TestControlloStruttura::sondaStruttura() {
    QFETCH(QString, preparazione);
    QFETCH(int, codice);
    QFETCH(QString, tabella);
    if (preparazione == QLatin1String("testo")) {
        SOLO_SU_FILE("un file di testo al posto dell'archivio");
    }
    ArchivioTemporaneo t(false);
    Prepara(t, preparazione);
    const QByteArray prima = Impronta(t.Percorso());
    const QStringList struttura = Struttura(t.Percorso());

    const ErroreDB e = SondaStruttura(t.Percorso());

    QCOMPARE(e.codice, codice);
    if (!tabella.isEmpty()) {
        QVERIFY2(e.descrizione.contains(tabella), qPrintable(e.descrizione));
    }
    QCOMPARE(Impronta(t.Percorso()), prima);
    QCOMPARE(Struttura(t.Percorso()), struttura);
    QCOMPARE(ArchivioPresente(t.Percorso()), preparazione != QLatin1String("nessuno"));
}

// The form that gives the failure tells an unreadable archive from an empty one; ArchivioVuoto
// takes both for empty.
void TestControlloStruttura::archivioSenzaMovimenti_data() {
    QTest::addColumn<QString>("preparazione");
    QTest::addColumn<int>("movimenti");
    QTest::addColumn<int>("codice");
    QTest::addColumn<bool>("vuoto");
    // Only a complete archive can be given movements; the rows without a usable file ask for 0, as
    // there is no table to insert into.
    QTest::newRow("un movimento") << "completo" << 1 << 0 << false;
    QTest::newRow("nessun movimento") << "completo" << 0 << 0 << true;
    QTest::newRow("nessun file") << "nessuno" << 0 << CodiciErrore::FileNonTrovato << true;
    QTest::newRow("non un archivio") << "testo" << 0 << CodiciErrore::NonUnArchivio << true;
}

void TestControlloStruttura::archivioSenzaMovimenti() {
    QFETCH(QString, preparazione);
    QFETCH(int, movimenti);
    QFETCH(int, codice);
    QFETCH(bool, vuoto);
    if (preparazione == QLatin1String("testo")) {
        SOLO_SU_FILE("un file di testo al posto dell'archivio");
    }
    ArchivioTemporaneo t(false);
    Prepara(t, preparazione);
    for (int i = 0; i < movimenti; ++i) {
        t.AggiungiMovimento(QStringLiteral("2024-01-10"), QStringLiteral("a"),
                            QStringLiteral("Rossi"), 10, 0);
    }
    bool letto = !vuoto;
    QCOMPARE(ArchivioSenzaMovimenti(t.c, t.Percorso(), letto).codice, codice);
    if (codice == 0) {
        QCOMPARE(letto, vuoto);
    }
    QCOMPARE(ArchivioVuoto(t.c, t.Percorso()), vuoto);
}
