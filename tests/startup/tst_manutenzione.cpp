// New archives and compaction: the name rules, the first configuration row, and a compaction that
// either completes or leaves the archive exactly as it was.
#include <QDir>
#include <QFile>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/OperazioniArchivio.h"
#include "archive/Percorsi.h"
#include "startup/Avvio.h"
#include "startup/CreazioneEOttimizzazione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

namespace {
// Everything a compaction must keep: every row of the movements and registry cards, keys included.
QList<QVariantList> Dati(const ArchivioTemporaneo& t) {
    // SELECT * takes in columns added later without a change here, and the order by key makes two
    // readings comparable row by row. The cards follow the movements in one list, so a single
    // comparison covers both tables.
    return t.Righe(QStringLiteral("SELECT * FROM TabellaMovimenti ORDER BY Indice")) +
           t.Righe(QStringLiteral("SELECT * FROM TabellaCliFor ORDER BY Indice"));
}
// An archive worth compacting: many movements written, most of them deleted again.
void Riempi(ArchivioTemporaneo& t) {
    // One statement writes the 3000 rows: row 1 gets "Cliente 1" and payment 1, row 40 gets
    // "Cliente 0" and payment 40, so the names repeat over 40 customers.
    t.Esegui(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Pagamento, Incasso) "
        "SELECT '2024-03-05', 'Movimento con una descrizione ' || i, 'Cliente ' || (i % 40), "
        "i, 0 FROM n"));
    // With keys 1 to 3000, those divisible by ten stay (10, 20 ... 3000): 300 rows out of 3000,
    // their keys full of gaps that a compaction must not close up.
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice % 10 <> 0"));
}
// The last key the movements' counter gave.
qint64 UltimaChiave(const ArchivioTemporaneo& t) {
    // Both queries read the counter without advancing it, so asking does not use up a key. The
    // PostgreSQL name is in lower case because the server folds unquoted identifiers, and it
    // follows the table_column_seq pattern of serial columns.
    return t
        .Valore(ServerDiProva::Attivo()
                    ? QStringLiteral("SELECT last_value FROM tabellamovimenti_indice_seq")
                    : QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = "
                                     "'TabellaMovimenti'"))
        .toLongLong();
}
// On a server: whether the movements' table was vacuumed and analyzed by hand (the server's own
// autovacuum counts apart).
bool Compattata(const ArchivioTemporaneo& t) {
    // Both columns are null until a manual VACUUM and a manual ANALYZE have been recorded, so a
    // vacuum without the analysis still gives false.
    return t
        .Valore(QStringLiteral("SELECT last_vacuum IS NOT NULL AND last_analyze IS NOT NULL "
                               "FROM pg_stat_user_tables WHERE relname = 'tabellamovimenti'"))
        .toBool();
}
}  // namespace

// Qt Test runs the private slots in the order declared here, and a slot whose name ends in _data
// supplies the rows for the slot of the same name without the suffix. A new test has to be a
// private slot to be run.
class TestManutenzione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void ControlloNomeDbOk_data();
    void ControlloNomeDbOk();
    void archivioEsistente();
    void nuovoArchivio();
    void compattazione();
    void conferme_data();
    void conferme();
    void compattazioneOccupata();
    void compattazioneRifiutata_data();
    void compattazioneRifiutata();
    void compattazioneDiscoPieno();
};

// Each row gives a name, whether it is accepted and the exact message expected. An empty message
// means that no dialog may appear.
void TestManutenzione::ControlloNomeDbOk_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("ammesso");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("lettere, cifre, spazi, parentesi") << "Ditta 2024 (bis)" << true << "";
    QTest::newRow("trattini") << "Ditta_2024-b" << true << "";
    QTest::newRow("una cifra") << "7" << true << "";
    // A company's own name, as it is written.
    QTest::newRow("sigla con punti") << "Rossi S.r.l." << true << "";
    QTest::newRow("punto interno") << "Ditta.2024" << true << "";
    QTest::newRow("lettere accentate") << "Caffè Roma" << true << "";
    QTest::newRow("altri alfabeti") << "Müller Straße Ελλάς" << true << "";
    // The accent typed as a mark of its own after the letter.
    QTest::newRow("accento separato") << QStringLiteral("Societa\u0300") << true << "";
    QTest::newRow("punto iniziale")
        << ".Ditta" << false << "Il nome non può cominciare con un punto";
    // The underscore is an accepted character, as "Ditta_2024-b" shows, yet a name made of nothing
    // else is refused: the characters and the need for a letter or digit are separate rules.
    QTest::newRow("solo segni") << "___" << false
                                << "Il nome deve contenere almeno una lettera o una cifra";
    // The dots here come after a hyphen, so the rule on the leading dot does not apply and the
    // name fails for having no letter or digit.
    QTest::newRow("solo punti e segni")
        << "- .." << false << "Il nome deve contenere almeno una lettera o una cifra";
    QTest::newRow("vuoto") << "" << false
                           << "Il nome deve contenere almeno una lettera o una cifra";
    QTest::newRow("barra") << "a/b" << false << "Il Carattere / non è ammesso";
    QTest::newRow("barra rovescia") << "a\\b" << false << "Il Carattere \\ non è ammesso";
    QTest::newRow("due punti") << "C:Ditta" << false << "Il Carattere : non è ammesso";
    QTest::newRow("euro") << "Ditta€" << false << "Il Carattere € non è ammesso";
    // This character takes two UTF-16 units in a QString. The message must show the whole pair; a
    // check that went unit by unit would report half of it.
    QTest::newRow("fuori dal piano di base")
        << QStringLiteral("Ditta\U0001F600") << false
        << QStringLiteral("Il Carattere \U0001F600 non è ammesso");
    // The dot passes, the comma is the first character refused and the semicolon is not reported:
    // one message, for the leftmost offender.
    QTest::newRow("il primo rifiutato") << "a.b,c;d" << false << "Il Carattere , non è ammesso";
}

void TestManutenzione::ControlloNomeDbOk() {
    QFETCH(QString, nome);
    QFETCH(bool, ammesso);
    QFETCH(QString, messaggio);
    DialoghiScriptati d;
    // The leading :: is needed because the slot has the same name as the function under test and
    // would hide it.
    QCOMPARE(::ControlloNomeDbOk(&d, nome), ammesso);
    // Comparing the whole list also catches a second message after a refusal, or a message for an
    // accepted name.
    QCOMPARE(d.Testi(), messaggio.isEmpty() ? QStringList() : QStringList{messaggio});
    if (!messaggio.isEmpty()) {
        QCOMPARE(d.chiesti.front().icona, Icona::Informazione);
    }
}

void TestManutenzione::archivioEsistente() {
    QTemporaryDir dir;
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The lookup is by name, so the content does not matter.
    QFile(dir.filePath(QStringLiteral("Ditta.mdb"))).open(QIODevice::WriteOnly);
    QCOMPARE(ArchivioEsistente(dir.path(), QStringLiteral("Ditta.mdb")),
             QStringLiteral("Ditta.mdb"));
    // A match that differs in case returns the name as it stands on disk, not as it was asked for.
    QCOMPARE(ArchivioEsistente(dir.path(), QStringLiteral("DITTA.mdb")),
             QStringLiteral("Ditta.mdb"));
    QCOMPARE(ArchivioEsistente(dir.path(), QStringLiteral("Altra.mdb")), QString());
}

void TestManutenzione::nuovoArchivio() {
    ArchivioTemporaneo t(false);
    qputenv("TARVENNA_BACKUP", QFile::encodeName(t.Cartella() + QStringLiteral("/bk")));
    // On a server the connection file names a database not made yet: it is created.
    if (!ServerDiProva::Attivo()) {
        t.c.PercorsoArchivio = t.Cartella() + QStringLiteral("/Ditta 2024 (bis).mdb");
    }
    bool duranteLaCreazione = false;
    // The callback does the actual creation and notes the flag while CreaArchivioNuovo is still
    // running: it must be true in there and false again after the return.
    const ErroreDB e = CreaArchivioNuovo(t.c, [&] {
        duranteLaCreazione = t.c.NuovoArchivioCreato;
        return CreaDB(t.c, {}, false);
    });
    // Unset before the first check, because a failing QVERIFY2 returns at once and would leave the
    // variable set for the tests that follow.
    qunsetenv("TARVENNA_BACKUP");
    QVERIFY2(e.ok(), qPrintable(e.descrizione));
    QVERIFY(duranteLaCreazione);
    QVERIFY(!t.c.NuovoArchivioCreato);
    // The structure and one configuration row with the defaults; the default backup folder is
    // stored empty, so that each user of the archive backs up into a default folder of his own.
    QCOMPARE(t.Righe(QStringLiteral("SELECT PercorsoBackup, SalvataggioAutomatico FROM "
                                    "Configurazioni")),
             (QList<QVariantList>{{QString(), 0}}));
    const ImpostazioniBackup backup = CaricaImpostazioniBackup(t.c, QStringLiteral("x"));
    QVERIFY(backup.errore.ok());
    QVERIFY(!backup.SalvataggioAutomatico);
}

void TestManutenzione::compattazione() {
    ArchivioTemporaneo t;
    Riempi(t);
    const QList<QVariantList> prima = Dati(t);
    // Size and counter are taken before the compaction, as both are compared with what it leaves.
    const qint64 dimensione = QFileInfo(t.Percorso()).size();
    const qint64 sequenza = UltimaChiave(t);
    // The answers are queued beforehand because the call asks its questions before it returns:
    // first the typed word, then the Yes or No.
    t.dialoghi.testi.enqueue(QStringLiteral("confermo"));
    t.dialoghi.risposte.enqueue(Risposta::Si);
    QList<bool> clessidra;
    // The list records every call in order, so the check below wants the wait cursor shown once
    // and then hidden once.
    EseguiOttimizzazione(t.c, t.Percorso(), Icona::Informazione,
                         [&](bool mostra) { clessidra << mostra; });
    QCOMPARE(t.dialoghi.Testi(),
             (QStringList{"PER EFFETTUARE L'OPERAZIONE DIGITARE: confermo",
                          "CONFERMI L'OTTIMIZZAZIONE DEL DATABASE", "Ottimizzazione conclusa"}));
    QCOMPARE(t.dialoghi.chiesti.at(1).icona, Icona::Nessuna);
    QCOMPARE(t.dialoghi.chiesti.at(1).pulsanti, Pulsanti::SiNo);
    QCOMPARE(t.dialoghi.chiesti.at(2).icona, Icona::Informazione);
    QCOMPARE(clessidra, (QList<bool>{true, false}));
    if (ServerDiProva::Attivo()) {
        QVERIFY(Compattata(t));
    } else {
        // About nine rows in ten were deleted, so a file that gives back its free pages falls well
        // under half its former size.
        QVERIFY(QFileInfo(t.Percorso()).size() < dimensione / 2);
        QCOMPARE(t.Valore(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }
    // Same rows, same keys, and a new movement does not take a deleted one's key.
    QCOMPARE(Dati(t), prima);
    // This adds a row, so it has to come after the comparison with the earlier data. If the
    // counter stood at 3000, the new key must be 3001.
    QCOMPARE(t.AggiungiMovimento(QStringLiteral("2025-01-01"), QStringLiteral("nuovo"), {}, 1, 0),
             sequenza + 1);
    // Nothing is left beside the archive.
    QCOMPARE(QDir(t.Cartella()).entryList(QDir::Files),
             QStringList{QFileInfo(t.Percorso()).fileName()});
}

// The last column counts the dialogs shown: 1 when the typed word stops the operation, 2 when it
// gets as far as the Yes or No. The word must match exactly, so a capital letter or a leading
// space is enough to stop it. Those rows still queue a Yes, so that a word wrongly accepted would
// let the compaction run and be noticed.
void TestManutenzione::conferme_data() {
    QTest::addColumn<QString>("parola");
    QTest::addColumn<Risposta>("risposta");
    QTest::addColumn<int>("domande");
    QTest::newRow("Confermo") << "Confermo" << Risposta::Si << 1;
    QTest::newRow("CONFERMO") << "CONFERMO" << Risposta::Si << 1;
    QTest::newRow("con uno spazio") << " confermo" << Risposta::Si << 1;
    QTest::newRow("annullato") << "" << Risposta::Si << 1;
    QTest::newRow("no alla domanda") << "confermo" << Risposta::No << 2;
}

void TestManutenzione::conferme() {
    QFETCH(QString, parola);
    QFETCH(Risposta, risposta);
    QFETCH(int, domande);
    ArchivioTemporaneo t;
    Riempi(t);
    const QByteArray prima = LeggiFile(t.Percorso());
    t.dialoghi.testi.enqueue(parola);
    t.dialoghi.risposte.enqueue(risposta);
    bool clessidra = false;
    // The flag is set whatever the argument, so even a call that hides the cursor counts as a
    // failure.
    EseguiOttimizzazione(t.c, t.Percorso(), Icona::Informazione, [&](bool) { clessidra = true; });
    QCOMPARE(t.dialoghi.chiesti.size(), domande);
    QVERIFY(!clessidra);
    QCOMPARE(LeggiFile(t.Percorso()), prima);
    if (ServerDiProva::Attivo()) {
        // The path on a server is that of the connection file, whose bytes say nothing about the
        // tables; the server's own statistics are asked instead.
        QVERIFY(!Compattata(t));
    }
}

void TestManutenzione::compattazioneOccupata() {
    SOLO_SU_FILE("il file dell'archivio bloccato da un altro processo");
    ArchivioTemporaneo t;
    Riempi(t);
    const QByteArray prima = LeggiFile(t.Percorso());
    BloccoAltroProcesso altro(t.Percorso());
    // Without this check a lock that was not obtained would make the rest of the test meaningless.
    QVERIFY(altro.Bloccato());
    t.dialoghi.testi.enqueue(QStringLiteral("confermo"));
    t.dialoghi.risposte.enqueue(Risposta::Si);
    EseguiOttimizzazione(t.c, t.Percorso(), Icona::Nessuna);
    QCOMPARE(t.dialoghi.Ultimo(),
             QStringLiteral("ATTENZIONE!   Ottimizzazione Impossibile.     La base-dati è occupata "
                            "da un'altra applicazione."));
    // The busy message carries the icon given by the caller, here none, unlike the refusals tested
    // further down, which show the error icon.
    QCOMPARE(t.dialoghi.chiesti.back().icona, Icona::Nessuna);
    altro.Libera();
    QCOMPARE(LeggiFile(t.Percorso()), prima);
}

void TestManutenzione::compattazioneRifiutata_data() {
    QTest::addColumn<QByteArray>("contenuto");
    QTest::addColumn<int>("codice");
    // On a server: a database holding another program's table, and no database at all.
    QTest::newRow("non è un archivio")
        << QByteArray("Standard Jet DB, un archivio di Access") << CodiciErrore::NonUnArchivio;
    // Empty content stands for no file, or no database on a server; the test creates something
    // just when the content is not empty.
    QTest::newRow("nessun file") << QByteArray() << CodiciErrore::FileNonTrovato;
}

void TestManutenzione::compattazioneRifiutata() {
    QFETCH(QByteArray, contenuto);
    QFETCH(int, codice);
    ArchivioTemporaneo t(false);
    if (ServerDiProva::Attivo()) {
        if (!contenuto.isEmpty()) {
            Archivio(t.Percorso(), Archivio::Apertura::CreaSeManca)
                .Esegui(QStringLiteral("CREATE TABLE clienti (nome text)"));
        }
        QCOMPARE(CompattaArchivio(t.c, t.Percorso()).codice, codice);
        // A refused compaction must not create the missing database, nor remove the one that
        // belongs to another program.
        QCOMPARE(ArchivioPresente(t.Percorso()), !contenuto.isEmpty());
    } else {
        if (!contenuto.isEmpty()) {
            QVERIFY(ScriviFile(t.Percorso(), contenuto));
        }
        QCOMPARE(CompattaArchivio(t.c, t.Percorso()).codice, codice);
        QCOMPARE(LeggiFile(t.Percorso()), contenuto);
    }
    // The same refusal is now reached through the dialogs: the user must read the message for the
    // same code, with the error icon although the caller passed none.
    t.dialoghi.testi.enqueue(QStringLiteral("confermo"));
    t.dialoghi.risposte.enqueue(Risposta::Si);
    EseguiOttimizzazione(t.c, t.Percorso(), Icona::Nessuna);
    QCOMPARE(t.dialoghi.Ultimo(), MessaggioErrore(ErroreDB{codice, {}}));
    QCOMPARE(t.dialoghi.chiesti.back().icona, Icona::Errore);
}

void TestManutenzione::compattazioneDiscoPieno() {
    SOLO_SU_FILE("il file dell'archivio su un disco pieno");
    QTemporaryDir dir;
    const QString disco = dir.filePath(QStringLiteral("disco"));
    // Room for the archive of 300 movements and the journal of deleting most of them.
    FileSystemPiccolo fs(disco, 1536);
    if (!fs.Montato()) {
        QSKIP("Mounting a small file system needs root.");
    }
    ArchivioTemporaneo t(false);
    // The path is moved to the small disk before CreaDB, so that the archive and its journal both
    // compete for that space.
    t.c.PercorsoArchivio = disco + QStringLiteral("/Archivio.mdb");
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    // This fills the archive with rows, while fs.Riempi() below fills the disk. The order matters,
    // since the inserts and deletes need free space themselves.
    Riempi(t);
    const QList<QVariantList> prima = Dati(t);
    const QByteArray file = LeggiFile(t.Percorso());
    // No room for the journal that keeps the compaction undoable.
    fs.Riempi();
    const ErroreDB e = CompattaArchivio(t.c, t.Percorso());
    QCOMPARE(e.codice, CodiciErrore::DiscoPieno);
    QCOMPARE(LeggiFile(t.Percorso()), file);
    QCOMPARE(Dati(t), prima);
    // The second name is the file that takes up the disk. An exact list shows that the failed
    // compaction left no journal or partial copy behind.
    QCOMPARE(QDir(disco).entryList(QDir::Files),
             (QStringList{QStringLiteral("Archivio.mdb"), QStringLiteral("riempimento")}));
}

// No display is needed: the dialogs are scripted and no window is opened.
QTEST_GUILESS_MAIN(TestManutenzione)
#include "tst_manutenzione.moc"
