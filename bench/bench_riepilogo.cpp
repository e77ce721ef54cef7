// The count and totals of a selection and the due-soon notice from the archive's summary of the
// movements, against today's reading of every row they cover and against the plainest fast way
// to ask the summary the same; and what keeping the summary costs.
//
//   year, open          TotaliDalRiepilogo in its read transaction against the rows' reading
//                       (PercorriSelezione, no rows kept); floor: the summary's query through
//                       SQLite's own interface, the file opened and closed as the program does
//   notice              CaricaRiepilogoScadenze from the summary against the rows' reading
//   first build         the structure check's building of the summary on an archive without it
//                       (CompletaRiepilogo) against the same GROUP BY alone, read through SQLite
//   triggers            the same statement through SQLite with and without the summary's
//                       triggers, in a transaction rolled back: 100 000 movements inserted, a
//                       month closed, a month deleted; and tarvenna-cli importa-csv of 100 000
//                       movements into a new archive with and without them
//
//   bench_riepilogo CARTELLA [MOVIMENTI ...]     default 10000 100000 1000000 5000000
//
// The archives Bench-N.mdb are generated in CARTELLA once (as the other benchmarks do) and only
// read: the work is done on copies in CARTELLA/lavoro-riepilogo, removed at the end.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <vector>

#include "DialoghiMuti.h"
#include "Generatore.h"
#include "Misure.h"
#include "SqliteDiretto.h"
#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/RiepilogoMovimenti.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "schedule/Griglia.h"
#include "schedule/MovimentiCsv.h"
#include "schedule/Riepilogo.h"
#include "schedule/Scadenze.h"
#include "schedule/Selezione.h"

namespace {

using misure::Mediana;
using misure::Millisecondi;

QTextStream out(stdout);

void Riga(const QString& cosa, double programma, double pavimento, const char* nome) {
    misure::Riga(out, cosa, programma, pavimento, nome);
}

sqlite3* Apri(const QString& percorso) {
    return misure::ApriSqlite(out, percorso);
}

void Esegui(sqlite3* db, const QString& sql) {
    char* errore = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &errore) != SQLITE_OK) {
        out << "non riuscito: " << sql.left(80) << ": " << errore << Qt::endl;
        sqlite3_free(errore);
        std::exit(1);
    }
}

// One statement through SQLite's own interface, its values bound as texts, every row stepped.
volatile qint64 pozzo = 0;
void Passa(sqlite3* db, const QString& sql, const QVariantList& parametri) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << "preparazione non riuscita: " << sqlite3_errmsg(db) << Qt::endl;
        std::exit(1);
    }
    for (int k = 0; k < parametri.size(); ++k) {
        const QByteArray t = parametri.at(k).toString().toUtf8();
        sqlite3_bind_text(st, k + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    qint64 letto = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        letto += sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    pozzo = pozzo + letto;
}

// The floor of a count from the summary: the file opened, one read transaction, the summary's
// query, closed.
void PavimentoRiepilogo(const QString& percorso, const Filtro& f) {
    sqlite3* db = Apri(percorso);
    Esegui(db, QStringLiteral("BEGIN"));
    const Condizioni cond = QuerySelezione(f);
    Passa(db,
          QStringLiteral("SELECT sum(Numero), sum(SommaPagamenti), sum(SommaIncassi), "
                         "sum(Inesatti) FROM %1 WHERE 1 = 1")
                  .arg(RiepilogoMovimenti::Tabella) +
              cond.sql,
          cond.parametri);
    Esegui(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
}

void TogliRiepilogo(const QString& percorso) {
    Archivio a(percorso);
    for (const QString& sql : a.motore().TogliRiepilogoSql()) {
        a.Esegui(sql);
    }
}

// A statement's time in a transaction rolled back afterwards, so that every run does the same
// work on the same rows.
double InTransazioneAnnullata(const QString& percorso, const QString& sql) {
    sqlite3* db = Apri(percorso);
    Esegui(db, QStringLiteral("BEGIN IMMEDIATE"));
    QElapsedTimer t;
    t.start();
    Esegui(db, sql);
    const double ms = Millisecondi(t);
    Esegui(db, QStringLiteral("ROLLBACK"));
    sqlite3_close(db);
    return ms;
}

struct Scritture {
    double inserimento = 0;
    double chiusura = 0;
    double cancellazione = 0;
};

Scritture MisuraScritture(const QString& percorso, int anno, int volte) {
    const QString mese =
        QStringLiteral("DataScadenza >= '%1-06-01' AND DataScadenza <= '%1-06-30'").arg(anno);
    Scritture s;
    s.inserimento = Mediana(volte, [&] {
        pozzo =
            pozzo +
            static_cast<qint64>(InTransazioneAnnullata(
                percorso, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM n WHERE i < 100000) INSERT INTO TabellaMovimenti "
                                         "(DataScadenza, Descrizione, CliFor, Pagamento, "
                                         "Incasso, Chiuso) SELECT date('%1-01-01', '+' || (i % "
                                         "365) || ' days'), 'Nuovo ' || i, 'Cliente ' || (i % "
                                         "300), (i % 1000) * 1.25, (i % 7) * 10.5, i % 2 FROM n")
                              .arg(anno)));
    });
    s.chiusura = Mediana(volte, [&] {
        InTransazioneAnnullata(
            percorso,
            QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = 1 - Chiuso WHERE ") + mese);
    });
    s.cancellazione = Mediana(volte, [&] {
        InTransazioneAnnullata(percorso,
                               QStringLiteral("DELETE FROM TabellaMovimenti WHERE ") + mese);
    });
    return s;
}

void Misura(Contesto& c, const QString& cartella, const QString& lavoro, int numero) {
    const QString percorso = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
    if (!QFile::exists(percorso)) {
        out << "genero " << percorso << " ..." << Qt::endl;
        generatore::Genera(c, percorso, numero);
    }
    const QString copia = QDir(lavoro).filePath(QStringLiteral("Riepilogo-%1.mdb").arg(numero));
    QFile::remove(copia);
    if (!QFile::copy(percorso, copia)) {
        out << "copia non riuscita: " << copia << Qt::endl;
        std::exit(1);
    }
    c.PercorsoArchivio = copia;
    // The archive as this version keeps it; then without its summary, as an older copy left it.
    CreaDB(c, {}, false);
    TogliRiepilogo(copia);
    const int volte = numero >= 1000000 ? 3 : 5;
    const int anno = generatore::AnnoCorrente() - 2;
    const QDate oggi = QDate::currentDate();
    out << "\n"
        << numero << " movimenti (" << QFileInfo(copia).size() / 1024 << " kB), mediana di "
        << volte << " prove" << Qt::endl;

    Filtro unAnno;
    unAnno.AnnoRif = QString::number(anno);
    const Filtro aperti;
    Totali t;
    RiepilogoScadenze r;
    const auto scansione = [&](const Filtro& f) {
        return Mediana(volte, [&] { PercorriSelezione(c, f, {}, {}, t); });
    };
    const double annoLetto = scansione(unAnno);
    const QString totaleAnno = t.TotaleIncassi;
    const double apertiLetti = scansione(aperti);
    const double avvisoLetto = Mediana(volte, [&] { CaricaRiepilogoScadenze(c, oggi, 7, r); });
    const Scritture senza = MisuraScritture(copia, anno, volte);

    // The first build, once: what the first opening after the upgrade costs.
    QElapsedTimer cronometro;
    cronometro.start();
    if (!CompletaRiepilogo(c).ok()) {
        out << "costruzione non riuscita" << Qt::endl;
    }
    const double costruzione = Millisecondi(cronometro);
    const double groupBy = Mediana(1, [&] {
        sqlite3* db = Apri(copia);
        Passa(db,
              QStringLiteral("SELECT count(*), sum(Pagamento), sum(Incasso) FROM TabellaMovimenti "
                             "WHERE Indice > 0 GROUP BY DataScadenza, Chiuso, Pagamento <> 0, "
                             "Incasso <> 0"),
              {});
        sqlite3_close(db);
    });
    const qint64 righeRiepilogo =
        Archivio(copia)
            .Valore(QStringLiteral("SELECT count(*) FROM %1").arg(RiepilogoMovimenti::Tabella))
            .toLongLong();

    const auto dalRiepilogo = [&](const Filtro& f) {
        return Mediana(volte * 4, [&] {
            Opera(c, Modo::Lettura, [&](Archivio& a) {
                if (!TotaliDalRiepilogo(a, f, t)) {
                    out << "il riepilogo non risponde" << Qt::endl;
                }
            });
        });
    };
    const auto pavimento = [&](const Filtro& f) {
        return Mediana(volte * 4, [&] { PavimentoRiepilogo(copia, f); });
    };
    const double annoRiepilogo = dalRiepilogo(unAnno);
    if (t.TotaleIncassi != totaleAnno) {
        out << "totali diversi: " << t.TotaleIncassi << " e " << totaleAnno << Qt::endl;
    }
    Riga(QStringLiteral("anno %1 (%2): riepilogo").arg(anno).arg(t.numero), annoRiepilogo,
         pavimento(unAnno), "pavimento");
    Riga(QStringLiteral("anno %1: lettura delle righe").arg(anno), annoLetto, annoRiepilogo,
         "riepilogo");
    const double apertiRiepilogo = dalRiepilogo(aperti);
    Riga(QStringLiteral("aperti (%1): riepilogo").arg(t.numero), apertiRiepilogo, pavimento(aperti),
         "pavimento");
    Riga(QStringLiteral("aperti: lettura delle righe"), apertiLetti, apertiRiepilogo, "riepilogo");
    const double avvisoRiepilogo =
        Mediana(volte * 4, [&] { CaricaRiepilogoScadenze(c, oggi, 7, r); });
    Riga(QStringLiteral("avviso (%1 scaduti, %2 in scadenza): riepilogo")
             .arg(r.scaduti)
             .arg(r.inScadenza),
         avvisoRiepilogo, 0, "");
    Riga(QStringLiteral("avviso: lettura delle righe"), avvisoLetto, avvisoRiepilogo, "riepilogo");
    Riga(QStringLiteral("prima costruzione (%1 righe)").arg(righeRiepilogo), costruzione, groupBy,
         "GROUP BY");

    const Scritture con = MisuraScritture(copia, anno, volte);
    Riga(QStringLiteral("100 000 inserimenti, con i trigger"), con.inserimento, senza.inserimento,
         "senza");
    Riga(QStringLiteral("giugno %1 chiuso, con i trigger").arg(anno), con.chiusura, senza.chiusura,
         "senza");
    Riga(QStringLiteral("giugno %1 cancellato, con i trigger").arg(anno), con.cancellazione,
         senza.cancellazione, "senza");
    QFile::remove(copia);
    c.PercorsoArchivio.clear();
}

// tarvenna-cli importa-csv of `numero` movements into a new archive, with the summary and with
// it taken away first.
void MisuraImportazione(Contesto& c, const QString& cartella, int numero) {
    RigheMovimenti righe;
    for (int i = 0; i < numero; ++i) {
        RigaMovimento r;
        r.DataScadenza = TestoData(QDate(2024, 1, 1).addDays(i % 700));
        r.Descrizione = QStringLiteral("Fattura %1").arg(i);
        r.CliFor = QStringLiteral("Cliente %1").arg(i % 300);
        r.Pagamento = i % 2 == 0 ? FormattaImporto(i % 5000 + 0.25) : QString();
        r.Incasso = i % 3 == 0 ? FormattaImporto(i % 700 * 1.5) : QString();
        r.Chiuso = i % 4 == 0 ? 1 : 0;
        righe.Aggiungi(r);
    }
    const QString csv = QDir(cartella).filePath(QStringLiteral("Riepilogo-importa.csv"));
    if (!ScriviCsv(csv, righe).ok()) {
        out << "CSV non scritto" << Qt::endl;
        return;
    }
    std::vector<double> con, senza;
    for (int i = 0; i < 3; ++i) {
        for (const bool riepilogo : {true, false}) {
            const QString archivio = QDir(cartella).filePath(QStringLiteral("Riepilogo-nuovo.mdb"));
            QFile::remove(archivio);
            c.PercorsoArchivio = archivio;
            CreaDB(c, {}, false);
            if (!riepilogo) {
                TogliRiepilogo(archivio);
            }
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer t;
            t.start();
            p.start(QStringLiteral(TARVENNA_CLI), {QStringLiteral("importa-csv"), archivio, csv});
            p.waitForFinished(-1);
            (riepilogo ? con : senza).push_back(Millisecondi(t));
            if (p.exitCode() != 0) {
                out << "importa-csv non riuscito: " << p.readAllStandardError() << Qt::endl;
            }
            QFile::remove(archivio);
        }
    }
    QFile::remove(csv);
    out << "\nimportazione" << Qt::endl;
    Riga(QStringLiteral("tarvenna-cli importa-csv di %1, con i trigger").arg(numero), Mediana(con),
         Mediana(senza), "senza");
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_riepilogo CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    QDir().mkpath(cartella);
    const std::vector<int> numeri =
        misure::NumeriMovimenti(args, {10000, 100000, 1000000, 5000000});
    Contesto c;
    DialoghiMuti dialoghi(out);
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };
    // The copies and the new archives beside the generated ones, in a folder of their own.
    const QString lavoro = QDir(cartella).filePath(QStringLiteral("lavoro-riepilogo"));
    QDir().mkpath(lavoro);
    MisuraImportazione(c, lavoro, 100000);
    for (const int numero : numeri) {
        Misura(c, cartella, lavoro, numero);
    }
    QDir(lavoro).removeRecursively();
    return 0;
}
