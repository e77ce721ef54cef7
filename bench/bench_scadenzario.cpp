// Speed and memory of the schedule on large archives, each against an honest floor: the same
// work done the plainest fast way in the same conditions.
//
//   refresh       the whole refresh of the main window (rows into the grid's model, count,
//                 totals) against the same grid query walked through SQLite's statement
//                 interface in this process, reading every column of every row
//   memory        the process's resident growth while the model holds the rows of the default
//                 view, against the UTF-8 text those rows show
//   value lists   the three lists reloaded after every change of movements
//   elenca        `tarvenna-cli elenca > /dev/null` against this program printing every column
//                 of the same query through the statement interface (`--stampa`), both as
//                 processes
//   save, delete  a save, the delete of all movements shown for one month (on a copy)
//   upgrade       the structure check of an older archive (no Chiuso, no cards, no stamp)
//                 against a plain ALTER TABLE ADD COLUMN + UPDATE of Chiuso on the same file
//
//   bench_scadenzario CARTELLA [MOVIMENTI ...]        default 10000 100000 1000000
//   bench_scadenzario --stampa ARCHIVIO                the printing floor
//
// The archives are generated in CARTELLA once and reused by later runs.

#include <malloc.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>
#include <random>
#include <vector>

#include "Aggiornamento.h"
#include "DialoghiMuti.h"
#include "Generatore.h"
#include "Misure.h"
#include "SqliteDiretto.h"
#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/RiepilogoMovimenti.h"
#include "archive/Versione.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "schedule/Selezione.h"

namespace {

using generatore::AnnoCorrente;
using generatore::Genera;
using misure::Mediana;
using misure::Millisecondi;
using misure::VoceStatus;

QTextStream out(stdout);

// The floor: one statement of SQLite's own interface in this process, the values bound.
class Istruzione {
  public:
    Istruzione(sqlite3* db, const QString& sql, const QVariantList& parametri) : db_(db) {
        const QByteArray testo = sql.toUtf8();
        if (sqlite3_prepare_v2(db, testo.constData(), -1, &st_, nullptr) != SQLITE_OK) {
            out << "preparazione non riuscita: " << sqlite3_errmsg(db) << Qt::endl;
            std::exit(1);
        }
        for (int k = 0; k < parametri.size(); ++k) {
            const QVariant& v = parametri.at(k);
            if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st_, k + 1, t.constData(), static_cast<int>(t.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st_, k + 1, v.toLongLong());
            }
        }
    }
    ~Istruzione() { sqlite3_finalize(st_); }
    sqlite3_stmt* st() { return st_; }

  private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

QString SqlGriglia(const Filtro& f) {
    return QStringLiteral(
               "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, "
               "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso FROM TabellaMovimenti "
               "WHERE Indice > 0") +
           QuerySelezione(f).sql + OrdineGriglia(f, *CreaMotore(QStringLiteral("Archivio.mdb")));
}

sqlite3* Apri(const QString& percorso) {
    return misure::ApriSqlite(out, percorso);
}

// Where the floor's reads go, so that the compiler keeps them.
volatile std::size_t pozzo = 0;

// The grid's query walked with every column read, in one transaction, as a program that does
// nothing else would: the floor of the refresh.
void Pavimento(const QString& percorso, const Filtro& f) {
    sqlite3* db = Apri(percorso);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::size_t letto = 0;
    {
        Istruzione q(db, SqlGriglia(f), QuerySelezione(f).parametri);
        sqlite3_stmt* st = q.st();
        while (sqlite3_step(st) == SQLITE_ROW) {
            letto += static_cast<std::size_t>(sqlite3_column_int64(st, 0));
            for (const int col : {1, 2, 3, 4, 5, 8}) {
                if (sqlite3_column_text(st, col) != nullptr) {
                    letto += static_cast<std::size_t>(sqlite3_column_bytes(st, col));
                }
            }
            letto += static_cast<std::size_t>(sqlite3_column_double(st, 6) +
                                              sqlite3_column_double(st, 7));
            letto += static_cast<std::size_t>(sqlite3_column_int64(st, 9));
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    pozzo = pozzo + letto;
}

// The printing floor: every column of the default view's rows to standard output with printf,
// then the count. Run as `bench_scadenzario --stampa ARCHIVIO > /dev/null`.
int Stampa(const QString& percorso) {
    sqlite3* db = Apri(percorso);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    qint64 righe = 0;
    double incassi = 0;
    double pagamenti = 0;
    {
        const Filtro f;
        Istruzione q(db, SqlGriglia(f), QuerySelezione(f).parametri);
        sqlite3_stmt* st = q.st();
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::printf("%lld\t%s\t%s\t%s\t%s\t%s\t%.2f\t%.2f\t%s\n",
                        static_cast<long long>(sqlite3_column_int64(st, 0)),
                        sqlite3_column_text(st, 1), sqlite3_column_text(st, 2),
                        sqlite3_column_text(st, 3), sqlite3_column_text(st, 4),
                        sqlite3_column_text(st, 5), sqlite3_column_double(st, 6),
                        sqlite3_column_double(st, 7), sqlite3_column_text(st, 8));
            pagamenti += sqlite3_column_double(st, 6);
            incassi += sqlite3_column_double(st, 7);
            ++righe;
        }
    }
    std::printf("%lld\n%.2f\n%.2f\n%.2f\n", static_cast<long long>(righe), incassi, pagamenti,
                incassi - pagamenti);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// A program run with its output thrown away, as `program args > /dev/null`.
double TempoProcesso(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(programma, argomenti);
    p.waitForFinished(-1);
    const double ms = Millisecondi(t);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out << programma << " non riuscito: " << p.readAllStandardError() << Qt::endl;
    }
    return ms;
}

void Riga(const QString& cosa, double programma, double pavimento, const char* nome) {
    misure::Riga(out, cosa, programma, pavimento, nome);
}

// An archive as an older version of the program left it: no Chiuso, no registry cards, no
// version stamp, no summary of the movements and none of the indexes added since. The
// summary's triggers name Chiuso, so they go before it.
void FaiVecchio(const QString& percorso) {
    sqlite3* db = Apri(percorso);
    QStringList passi;
    for (const QString& trigger :
         {RiepilogoMovimenti::TriggerInserimento, RiepilogoMovimenti::TriggerModifica,
          RiepilogoMovimenti::TriggerCancellazione}) {
        passi << QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger;
    }
    passi << QStringLiteral("DROP TABLE IF EXISTS ") + RiepilogoMovimenti::Tabella
          << QStringLiteral("DROP INDEX IF EXISTS TabellaMovimenti_DataScadenza")
          << QStringLiteral("DROP INDEX IF EXISTS TabellaMovimenti_Stato")
          << QStringLiteral("DROP INDEX IF EXISTS TabellaMovimenti_ModalitaPagamento")
          << QStringLiteral("DROP INDEX IF EXISTS TabellaMovimenti_CliFor")
          << QStringLiteral("ALTER TABLE TabellaMovimenti DROP COLUMN Chiuso")
          << QStringLiteral("DELETE FROM TabellaCliFor")
          << QStringLiteral("DROP TABLE TabellaVersione") << QStringLiteral("VACUUM");
    for (const QString& passo : passi) {
        if (sqlite3_exec(db, passo.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            out << "preparazione dell'archivio vecchio non riuscita: " << sqlite3_errmsg(db)
                << Qt::endl;
            std::exit(1);
        }
    }
    sqlite3_close(db);
}

void Misura(Contesto& c, const QString& cartella, int numero) {
    const QString percorso = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
    if (!QFile::exists(percorso)) {
        out << "genero " << percorso << " ..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        Genera(c, percorso, numero);
        out << "  generato in " << Millisecondi(t) / 1000 << " s" << Qt::endl;
    }
    c.PercorsoArchivio = percorso;
    // The archive as this version keeps it (the value lists' indexes included).
    CreaDB(c, {}, false);
    const int volte = numero >= 1000000 ? 3 : 5;
    const int anno = AnnoCorrente() - 2;
    out << "\n"
        << numero << " movimenti (" << QFileInfo(percorso).size() / 1024 << " kB), "
        << "mediana di " << volte << " prove" << Qt::endl;

    // Memory first: what holding the rows of the default view costs the process.
    {
        malloc_trim(0);
        const qint64 rssPrima = VoceStatus("VmRSS:");
        ModelloMovimenti modello;
        Aggiorna(c, Filtro{}, modello);
        const qint64 rssDopo = VoceStatus("VmRSS:");
        qint64 utf8 = 0;
        for (const RigaMovimento& r : modello.Righe()) {
            const QString campi[] = {
                QString::number(r.Indice), r.DataScadenza, r.Descrizione, r.CliFor, r.Riferimento,
                r.ModalitaPagamento,       r.Pagamento,    r.Incasso,     r.Stato};
            for (const QString& campo : campi) {
                utf8 += campo.toUtf8().size() + 1;  // and its tab or line end
            }
        }
        const qint64 righe = modello.Righe().size();
        const qint64 crescita = (rssDopo - rssPrima) * 1024;
        out << QStringLiteral(
                   "  memoria delle %1 righe: residente +%2 kB (%3 byte per riga; struttura "
                   "%4 kB); testo %5 kB in UTF-8; rapporto %6 sul testo")
                   .arg(righe)
                   .arg(rssDopo - rssPrima)
                   .arg(righe > 0 ? crescita / righe : 0)
                   .arg(modello.Righe().MemoriaUsata() / 1024)
                   .arg(utf8 / 1024)
                   .arg(utf8 > 0 ? static_cast<double>(crescita) / utf8 : 0, 0, 'f', 2)
            << Qt::endl;
    }

    Filtro predefinito;
    Filtro unAnno;
    unAnno.AnnoRif = QString::number(anno);
    for (const auto& [nome, f] :
         {std::pair{QStringLiteral("aggiornamento aperti"), predefinito},
          std::pair{QStringLiteral("aggiornamento anno %1").arg(anno), unAnno}}) {
        ModelloMovimenti modello;
        Aggiornamento esito;
        // Alternated, so both meet the same state of the machine and of its caches.
        std::vector<double> programma, pavimento;
        for (int i = 0; i < volte; ++i) {
            programma.push_back(Mediana(1, [&] { esito = Aggiorna(c, f, modello); }));
            modello.Imposta({});
            pavimento.push_back(Mediana(1, [&] { Pavimento(percorso, f); }));
        }
        Riga(QStringLiteral("%1 (%2 righe)").arg(nome).arg(esito.righe), Mediana(programma),
             Mediana(pavimento), "pavimento");
    }

    {
        QStringList stati, modalita, clifor;
        const double liste = Mediana(volte, [&] {
            stati = ElencoStati(c);
            modalita = ElencoModalitaPagamento(c);
            clifor = ElencoCliFor(c);
        });
        Riga(QStringLiteral("liste di valori (%1 stati, %2 modalità, %3 nomi)")
                 .arg(stati.size())
                 .arg(modalita.size())
                 .arg(clifor.size()),
             liste, 0, "");
    }

    // The command-line listing of the default view, end to end, against the printing floor.
    {
        std::vector<double> cli, pavimento;
        for (int i = 0; i < volte; ++i) {
            cli.push_back(
                TempoProcesso(QStringLiteral(TARVENNA_CLI), {QStringLiteral("elenca"), percorso}));
            pavimento.push_back(TempoProcesso(QCoreApplication::applicationFilePath(),
                                              {QStringLiteral("--stampa"), percorso}));
        }
        Riga(QStringLiteral("tarvenna-cli elenca > /dev/null"), Mediana(cli), Mediana(pavimento),
             "printf");
    }

    // Writes go to a copy, so the archive stays as generated.
    const QString copia = QDir(cartella).filePath(QStringLiteral("Copia-%1.mdb").arg(numero));
    const auto copiaFresca = [&] {
        QFile::remove(copia);
        QFile::copy(percorso, copia);
    };
    copiaFresca();
    c.PercorsoArchivio = copia;
    int n = 0;
    const double salva = Mediana(volte, [&] {
        Movimento m;
        m.DataScadenza = QDate::currentDate();
        m.Descrizione = QStringLiteral("Fattura di prova %1").arg(++n);
        m.CliFor = QStringLiteral("Cliente nuovo %1").arg(n);
        m.Incasso = 1234.5;
        m.Stato = QStringLiteral("Insoluto");
        if (!SalvaMovimento(c, m).ok()) {
            out << "salvataggio non riuscito" << Qt::endl;
        }
    });
    Riga(QStringLiteral("salvataggio di un movimento"), salva, 0, "");

    Filtro mese;
    mese.AnnoRif = QString::number(anno);
    const Periodo giugno = PeriodoMese(6, mese.AnnoRif);
    mese.DaData = giugno.DaData;
    mese.AData = giugno.AData;
    qint64 cancellati = 0;
    const double cancella = Mediana(volte, copiaFresca, [&] {
        if (!CancellaMovimentiSelezione(c, mese, &cancellati).ok()) {
            out << "cancellazione non riuscita" << Qt::endl;
        }
    });
    const double cancellaPavimento = Mediana(volte, copiaFresca, [&] {
        sqlite3* db = Apri(copia);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            const Condizioni cond = QuerySelezione(mese);
            Istruzione q(db,
                         QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice > 0") + cond.sql,
                         cond.parametri);
            sqlite3_step(q.st());
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    Riga(QStringLiteral("cancellazione di giugno %1 (%2)").arg(anno).arg(cancellati), cancella,
         cancellaPavimento, "pavimento");

    // The first open of an older archive: the structure check against the plain UPDATE that
    // adds the column it must add.
    {
        copiaFresca();
        FaiVecchio(copia);
        const QString vecchia = copia + QStringLiteral(".vecchia");
        QFile::remove(vecchia);
        QFile::copy(copia, vecchia);
        c.PercorsoArchivio = copia;
        QElapsedTimer t;
        t.start();
        CreaDB(c, {}, false);
        const double controllo = Millisecondi(t);
        sqlite3* db = Apri(vecchia);
        t.restart();
        sqlite3_exec(db,
                     "BEGIN IMMEDIATE; ALTER TABLE TabellaMovimenti ADD COLUMN Chiuso INTEGER; "
                     "UPDATE TabellaMovimenti SET Chiuso = 0 WHERE Indice > 0 AND Chiuso IS "
                     "NULL; COMMIT",
                     nullptr, nullptr, nullptr);
        const double update = Millisecondi(t);
        sqlite3_close(db);
        QFile::remove(vecchia);
        Riga(QStringLiteral("controllo struttura di un archivio vecchio"), controllo, update,
             "UPDATE");
    }
    QFile::remove(copia);
    c.PercorsoArchivio = percorso;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.front() == QLatin1String("--stampa")) {
        return Stampa(args.at(1));
    }
    if (args.isEmpty()) {
        out << "uso: bench_scadenzario CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    QDir().mkpath(cartella);
    const std::vector<int> numeri = misure::NumeriMovimenti(args, {10000, 100000, 1000000});

    Contesto c;
    DialoghiMuti dialoghi(out);
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };
    for (const int numero : numeri) {
        Misura(c, cartella, numero);
    }
    return 0;
}
