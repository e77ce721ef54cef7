// The search and the column sort of the main window on large archives.
//
//   sort       the same refresh of every open movement (about 550 000 of a million) ordered by
//              each heading, both ways, against the stored order
//   search     the whole refresh (rows, count, totals) of the open movements of every year and
//              of one year, without a search and with searches of one common word, a rare one,
//              two words, an accented word and a word found nowhere; against the floor of the
//              same refresh with SQLite's own LIKE on the same five texts (case-blind for plain
//              letters only, accents not folded)
//   FTS5       what a full-text index of the five texts (unicode61, accents removed) would cost
//              and give, on a copy: its build, the file's growth, a save with its triggers, and
//              the same searches as word prefixes
//
//   bench_ricerca CARTELLA [MOVIMENTI ...]        default 1000000
//
// The archives are those of bench_scadenzario (Bench-<N>.mdb), generated when missing.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <vector>

#include "DialoghiMuti.h"
#include "Generatore.h"
#include "Misure.h"
#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Lettura.h"
#include "core/Contesto.h"
#include "schedule/Griglia.h"
#include "schedule/Selezione.h"

namespace {

using misure::Mediana;
using misure::Millisecondi;

// Shared by the tables, the error messages and the muted dialogs. It is buffered, and the tables
// end their rows with a plain newline, so Misura flushes after a timed row to show it while the
// next one is still being measured.
QTextStream out(stdout);

// One search written three ways, so that the program, the LIKE floor and the full-text index are
// asked for nearly the same thing. The first entry leaves all three texts unset and stands for a
// refresh without a search.
struct Cerca {
    const char* nome;
    QString testo;  // the search box
    QString like;   // the floor's LIKE patterns, one per word
    QString fts;    // the FTS5 query
};

// The floor: the grid's reading with every word as a LIKE over the five texts.
qint64 RefreshLike(Contesto& c, const Filtro& filtro, const QStringList& parole) {
    Condizioni cond = QuerySelezione(filtro);
    for (const QString& p : parole) {
        // The five columns are alternatives for one word, while the words are joined with AND.
        // "rossi fattura" therefore adds two groups and ten parameters, and a row passes even when
        // the two words sit in different columns.
        cond.sql += QStringLiteral(
            " AND (Descrizione LIKE ? OR CliFor LIKE ? OR Riferimento LIKE ? OR "
            "ModalitaPagamento LIKE ? OR Stato LIKE ?)");
        // The placeholders are positional: the same pattern goes in once for each of the five
        // question marks, after the parameters the filter already brought.
        for (int i = 0; i < 5; ++i) {
            cond.parametri << QStringLiteral("%") + p + QStringLiteral("%");
        }
    }
    qint64 n = 0;
    Opera(c, Modo::Lettura, [&](Archivio& a) {
        // Counting restarts inside the body, so the total stays right even if the body is run more
        // than once.
        n = 0;
        // The added conditions begin with AND, so the statement needs a WHERE of its own to hang
        // them on. The ordering comes from the grid's own function, which makes the floor pay for
        // the same order as the program.
        Lettura q(a,
                  QStringLiteral("SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, "
                                 "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso FROM "
                                 "TabellaMovimenti WHERE Indice > 0") +
                      cond.sql + OrdineGriglia(filtro, a.motore()),
                  cond.parametri);
        while (q.Avanti()) {
            // Every column of the row is fetched and thrown away, so the floor includes getting
            // the values out of SQLite and not just stepping over the rows.
            for (int col = 0; col < 10; ++col) {
                (void)q.Byte(col);
            }
            ++n;
        }
    });
    return n;
}

// The rows and totals are local, so building and freeing them is part of each timed run.
qint64 Refresh(Contesto& c, const Filtro& filtro) {
    RigheMovimenti righe;
    Totali totali;
    CaricaSelezione(c, filtro, righe, totali);
    return righe.size();
}

// Runs one or more statements separated by semicolons and ends the whole benchmark at the first
// that fails. The message is not released because the process exits right after printing it.
void Esegui(sqlite3* db, const char* sql) {
    char* errore = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &errore) != SQLITE_OK) {
        out << "SQL non riuscito: " << errore << Qt::endl;
        std::exit(1);
    }
}

// Counts the open movements whose rowid the index returns for the query, reading all ten columns
// as the LIKE floor does. The table is reached through Indice, which the index uses as its rowid.
qint64 ContaFts(sqlite3* db, const QString& match, bool anno) {
    const QString sql =
        QStringLiteral(
            "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, ModalitaPagamento, "
            "Pagamento, Incasso, Stato, Chiuso FROM TabellaMovimenti WHERE Indice IN (SELECT "
            "rowid FROM Ricerca WHERE Ricerca MATCH ?) AND Chiuso <> 1") +
        (anno ? QStringLiteral(" AND DataScadenza >= '%1-01-01' AND DataScadenza <= '%1-12-31'")
                    .arg(generatore::AnnoCorrente() - 2)
              : QString()) +
        QStringLiteral(" ORDER BY Indice DESC");
    sqlite3_stmt* st = nullptr;
    const QByteArray testo = sql.toUtf8();
    sqlite3_prepare_v2(db, testo.constData(), -1, &st, nullptr);
    const QByteArray m = match.toUtf8();
    sqlite3_bind_text(st, 1, m.constData(), -1, SQLITE_TRANSIENT);
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int col = 0; col < 10; ++col) {
            (void)sqlite3_column_text(st, col);
        }
        ++n;
    }
    // The statement must be finalized before the caller closes the connection, since sqlite3_close
    // refuses while one is still alive.
    sqlite3_finalize(st);
    return n;
}

// Measures one archive from start to end: searches, sorts in SQL, sorts in memory, then the index.
// The test saves and the index go to copies beside the archive, which are removed at the end.
void Misura(Contesto& c, const QString& cartella, int numero) {
    const QString percorso = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
    if (!QFile::exists(percorso)) {
        out << "genero " << percorso << " ..." << Qt::endl;
        generatore::Genera(c, percorso, numero);
    }
    c.PercorsoArchivio = percorso;
    // Called before the size is printed and before the first timing, so its work on the archive is
    // not in any figure.
    CreaDB(c, {}, false);
    const int volte = numero >= 1000000 ? 5 : 7;
    // ContaFts works out the same year for itself. The two must stay equal, or the one-year
    // columns of the two tables would describe different years.
    const QString anno = QString::number(generatore::AnnoCorrente() - 2);
    out << "\n" << numero << " movimenti (" << QFileInfo(percorso).size() / 1024 << " kB)\n";

    // The full-text queries match word beginnings, while LIKE also matches inside words, so the
    // counts can differ. "123456/" is quoted because a slash is not allowed in a bare FTS5 word;
    // the tokenizer drops it, leaving the prefix 123456. Two words side by side mean that both
    // must be present.
    const std::vector<Cerca> cerche{
        {"nessuna", {}, {}, {}},
        {"una parola frequente", QStringLiteral("rossi"), QStringLiteral("rossi"),
         QStringLiteral("rossi*")},
        {"una parola rara", QStringLiteral("123456/"), QStringLiteral("123456/"),
         QStringLiteral("\"123456\"*")},
        {"due parole", QStringLiteral("rossi fattura"), QStringLiteral("rossi fattura"),
         QStringLiteral("rossi* fattura*")},
        {"parola accentata", QStringLiteral("società"), QStringLiteral("società"),
         QStringLiteral("societa*")},
        {"nessun risultato", QStringLiteral("zzzz"), QStringLiteral("zzzz"),
         QStringLiteral("zzzz*")},
    };
    out << "| ricerca | aperti: righe | ms | LIKE | rapporto | un anno: righe | ms | LIKE | "
           "rapporto |\n|---|---|---|---|---|---|---|---|---|\n";
    for (const Cerca& r : cerche) {
        Filtro tutti;
        tutti.Ricerca = r.testo;
        Filtro unAnno = tutti;
        unAnno.AnnoRif = anno;
        // Without a search the list of words is empty and the floor becomes the plain grid query
        // with no LIKE at all.
        const QStringList parole = r.like.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        qint64 righe = 0;
        qint64 righeAnno = 0;
        // Each run overwrites the row count and the last one is printed. The floor's own count is
        // discarded, so the table shows only the program's.
        const double t = Mediana(volte, [&] { righe = Refresh(c, tutti); });
        const double l = Mediana(volte, [&] { RefreshLike(c, tutti, parole); });
        const double ta = Mediana(volte, [&] { righeAnno = Refresh(c, unAnno); });
        const double la = Mediana(volte, [&] { RefreshLike(c, unAnno, parole); });
        // A ratio below 1 means the program beat LIKE: 300 ms against 400 ms prints 0.75.
        out << "| " << r.nome << " | " << righe << " | " << qRound(t) << " | " << qRound(l) << " | "
            << QString::number(t / l, 'f', 2) << " | " << righeAnno << " | " << qRound(ta) << " | "
            << qRound(la) << " | " << QString::number(ta / la, 'f', 2) << " |\n";
        out.flush();
    }

    // The column sort: the same refresh of every open movement ordered by each heading.
    out << "\n| ordine | righe | ms | rapporto con l'ordine memorizzato |\n|---|---|---|---|\n";
    // A filter left at its defaults has no search, year or heading chosen. Its time is the divisor
    // for every ratio in this table, so its own row is 1.00 by definition.
    Filtro memorizzato;
    qint64 righeMemorizzato = 0;
    const double base = Mediana(volte, [&] { righeMemorizzato = Refresh(c, memorizzato); });
    out << "| Inserimento (memorizzato) | " << righeMemorizzato << " | " << qRound(base)
        << " | 1.00 |\n";
    const std::pair<const char*, Filtro::Colonna> colonne[] = {
        {"Data Scad.", Filtro::Colonna::DataScadenza},
        {"Descrizione", Filtro::Colonna::Descrizione},
        {"Cliente/Fornitore", Filtro::Colonna::CliFor},
        {"Riferimento", Filtro::Colonna::Riferimento},
        {"Mod. Pagamento", Filtro::Colonna::ModalitaPagamento},
        {"Pagamento", Filtro::Colonna::Pagamento},
        {"Incasso", Filtro::Colonna::Incasso},
        {"Stato", Filtro::Colonna::Stato}};
    for (const auto& [nome, colonna] : colonne) {
        for (const bool decrescente : {false, true}) {
            Filtro f;
            f.colonnaOrdine = colonna;
            f.decrescente = decrescente;
            qint64 righe = 0;
            const double t = Mediana(volte, [&] { righe = Refresh(c, f); });
            out << "| " << nome << (decrescente ? " decrescente" : " crescente") << " | " << righe
                << " | " << qRound(t) << " | " << QString::number(t / base, 'f', 2) << " |\n";
            out.flush();
        }
    }

    // The same orders put on the rows already read, in place, as the window does.
    out << "\n| ordine sulle righe lette | ms |\n|---|---|\n";
    RigheMovimenti lette;
    Totali totaliLetti;
    // Read once, outside the timing, so the figures below hold the ordering alone, with no query.
    CaricaSelezione(c, memorizzato, lette, totaliLetti);
    for (const auto& [nome, colonna] : colonne) {
        for (const bool decrescente : {false, true}) {
            const double t = Mediana(volte, [&] { lette.Ordina(colonna, decrescente); });
            out << "| " << nome << (decrescente ? " decrescente" : " crescente") << " | "
                << qRound(t) << " |\n";
            out.flush();
        }
    }

    // What an FTS5 index would cost and give, on a copy.
    const QString copia = percorso + QStringLiteral(".fts");
    // QFile::copy does not overwrite, so a copy left by an interrupted run has to go first.
    QFile::remove(copia);
    QFile::copy(percorso, copia);
    sqlite3* db = nullptr;
    sqlite3_open(copia.toUtf8().constData(), &db);
    QElapsedTimer tempo;
    tempo.start();
    // The index keeps no copy of the texts and reads them from TabellaMovimenti. Creating it does
    // not index the rows already there, hence the rebuild. The trigger covers inserts, the one
    // kind of write timed below. All three steps count as build time.
    Esegui(db,
           "CREATE VIRTUAL TABLE Ricerca USING fts5(Descrizione, CliFor, Riferimento, "
           "ModalitaPagamento, Stato, content='TabellaMovimenti', content_rowid='Indice', "
           "tokenize='unicode61 remove_diacritics 2');"
           "INSERT INTO Ricerca(Ricerca) VALUES('rebuild');"
           "CREATE TRIGGER Ricerca_ai AFTER INSERT ON TabellaMovimenti BEGIN INSERT INTO "
           "Ricerca(rowid, Descrizione, CliFor, Riferimento, ModalitaPagamento, Stato) VALUES "
           "(new.Indice, new.Descrizione, new.CliFor, new.Riferimento, new.ModalitaPagamento, "
           "new.Stato); END;");
    const double costruzione = Millisecondi(tempo);
    sqlite3_close(db);
    out << "\nFTS5: costruzione " << qRound(costruzione) << " ms, file da "
        << QFileInfo(percorso).size() / 1024 << " a " << QFileInfo(copia).size() / 1024 << " kB\n";
    // Each of the nine runs opens the file, inserts one movement, commits and closes, so opening
    // and closing are in the time. The rows stay: the indexed copy ends with nine more open
    // movements that match "rossi" and "fattura", which the FTS5 counts below include.
    const auto salva = [](const QString& file) {
        return Mediana(9, [&] {
            sqlite3* d = nullptr;
            sqlite3_open(file.toUtf8().constData(), &d);
            Esegui(d,
                   "BEGIN IMMEDIATE; INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, "
                   "CliFor, Riferimento, ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso) "
                   "VALUES ('2024-03-05', 'Fattura di prova 1', 'Rossi Srl', 'FT 1/2024', "
                   "'Bonifico', 0, 100, 'Insoluto', 0); COMMIT;");
            sqlite3_close(d);
        });
    };
    // The save without an index also gets its own copy, so both start from the same movements and
    // the archive keeps its contents.
    const QString senzaIndice = percorso + QStringLiteral(".copia");
    QFile::remove(senzaIndice);
    QFile::copy(percorso, senzaIndice);
    const double salvaSenza = salva(senzaIndice);
    const double salvaCon = salva(copia);
    out << "salvataggio di un movimento: " << QString::number(salvaSenza, 'f', 1)
        << " ms senza indice, " << QString::number(salvaCon, 'f', 1) << " ms con\n";
    // Reopened only after the saves, so this connection was not open on the file while they were
    // timed.
    sqlite3_open(copia.toUtf8().constData(), &db);
    out << "| ricerca FTS5 | aperti: righe | ms | un anno: righe | ms |\n|---|---|---|---|---|\n";
    for (const Cerca& r : cerche) {
        // An entry without a full-text query has nothing to MATCH, so it gets no row here.
        if (r.fts.isEmpty()) {
            continue;
        }
        qint64 righe = 0;
        qint64 righeAnno = 0;
        const double t = Mediana(volte, [&] {
            // The explicit transaction makes its start and end part of the timed search.
            Esegui(db, "BEGIN");
            righe = ContaFts(db, r.fts, false);
            Esegui(db, "COMMIT");
        });
        const double ta = Mediana(volte, [&] {
            Esegui(db, "BEGIN");
            righeAnno = ContaFts(db, r.fts, true);
            Esegui(db, "COMMIT");
        });
        out << "| " << r.nome << " | " << righe << " | " << qRound(t) << " | " << righeAnno << " | "
            << qRound(ta) << " |\n";
        out.flush();
    }
    // Closed before the copies are deleted, so no connection still holds the file.
    sqlite3_close(db);
    QFile::remove(copia);
    QFile::remove(senzaIndice);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_ricerca CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    QDir().mkpath(cartella);
    // Each number after the folder is one archive to measure, in the order given; "10000 100000"
    // prints two full sets of tables.
    const std::vector<int> numeri = misure::NumeriMovimenti(args, {1000000});
    Contesto c;
    // The context keeps only a pointer to the dialogs, so they are declared here to live through
    // every measurement.
    DialoghiMuti dialoghi(out);
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };
    // One context serves all the archives; Misura points it at the next file each time.
    for (const int numero : numeri) {
        Misura(c, cartella, numero);
    }
    return 0;
}
