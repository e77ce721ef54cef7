// Speed and memory of the schedule printout: the report engine writing the PDF of the default
// view (open movements, by due date) of each archive asked for, and of one year of those of a
// million movements and more, with the shipped "stampa.rpt".
//
//   bench_stampa CARTELLA [FILE.rpt] [MOVIMENTI ...]      (default 100000 1000000)
//
// CARTELLA holds the archives Bench-N.mdb; a missing one is generated there first. The
// yardstick is the plainest fast way to the same pages: the same rows in the same order read
// with one prepared statement, each cell (dates and amounts formatted) drawn with
// QPainter::drawText at its place on a QPdfWriter, a new page every as many rows as the engine
// puts on one, no formula, no layout. Beside each time, the peak resident growth of the run.

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "Generatore.h"
#include "Misure.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "output/MotoreReport.h"
#include "output/Stampa.h"

namespace {

using misure::Mediana;

QTextStream out(stdout);

// Figures of one engine run. The two times are milliseconds and stay apart so that main can report
// reading and drawing separately as well as their sum.
struct Tempi {
    double prepara = 0;
    double disegna = 0;
    int pagine = 0;
    qsizetype righe = 0;
    qint64 memoria = 0;  // peak resident growth, bytes
};

// Runs the engine once from start to finish. The memory probe and the clock are set up before the
// Report exists, so building it counts in both. Either step failing ends the program with code 1,
// so no median ever includes a failed run.
Tempi TempiReport(Contesto& c, const RichiestaReport& r, const QString& pdf) {
    Tempi t;
    const misure::PiccoMemoria picco;
    QElapsedTimer orologio;
    orologio.start();
    Report report;
    if (const EsitoReport e = report.Prepara(c, r); !e.ok()) {
        out << e.messaggio << Qt::endl;
        std::exit(1);
    }
    // Nanoseconds over 1e6 keep the fraction of a millisecond. The restart makes the next reading
    // cover the drawing alone.
    t.prepara = static_cast<double>(orologio.nsecsElapsed()) / 1e6;
    orologio.restart();
    int pagine = 0;
    if (const EsitoReport e = ScriviPdf(report, pdf,
                                        [&](int, int n) {
                                            // Each call overwrites the count, so the value left is
                                            // the one from the last call, or 0 if no call came.
                                            pagine = n;
                                            return true;
                                        });
        !e.ok()) {
        out << e.messaggio << Qt::endl;
        std::exit(1);
    }
    t.disegna = static_cast<double>(orologio.nsecsElapsed()) / 1e6;
    t.pagine = pagine;
    t.righe = report.NumeroRighe();
    t.memoria = picco.Crescita();
    return t;
}

// The same rows, plainly: one statement, the amounts and dates formatted, every cell drawn.
double Pavimento(const QString& archivio, const QString& where, const QString& pdf,
                 int righePerPagina, qint64& memoria) {
    const misure::PiccoMemoria picco;
    QElapsedTimer orologio;
    // The clock starts before the archive is opened and the statement prepared, so the floor pays
    // for its own setup just as the engine's total includes Prepara.
    orologio.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(archivio.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The condition is pasted in as text, which works because main builds it from fixed strings
    // and an integer year. The column order matters: the drawing loop picks the date by index 0
    // and the amounts by 5 and 6.
    const QByteArray sql = QStringLiteral(
                               "SELECT DataScadenza, Descrizione, CliFor, Riferimento, "
                               "ModalitaPagamento, Pagamento, Incasso, Stato FROM "
                               "TabellaMovimenti WHERE %1 ORDER BY DataScadenza DESC")
                               .arg(where)
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    // Declared before the writer and the painter, so it is destroyed after them; the writer keeps
    // a pointer to it.
    QFile file(pdf);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QPdfWriter scrittore(&file);
    // A4 on its side less the margins leaves 273 by 190 mm, and the eight column widths below add
    // up to exactly 273.
    scrittore.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                        QMarginsF(12, 10, 12, 10), QPageLayout::Millimeter));
    QPainter p(&scrittore);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9);
    p.setFont(font);
    // Device units per millimetre, used for both x and y: at 1200 dpi, 1200 / 25.4 is about 47.2.
    const double mm = scrittore.logicalDpiY() / 25.4;
    const double larghezze[] = {20, 66, 55, 32, 32, 25, 25, 18};
    int riga = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Tested before drawing, not after, so rows that exactly fill a page leave no blank one
        // behind: 60 rows at 30 a page call newPage once, before the 31st. The limit must be at
        // least 1, which main ensures.
        if (riga == righePerPagina) {
            scrittore.newPage();
            riga = 0;
        }
        // The first row sits 40 mm down and each next one 5.5 mm lower, so the 28th (riga 27)
        // lands at 188.5 mm, still inside the 190.
        const double y = (40 + riga * 5.5) * mm;
        double x = 0;
        for (int c = 0; c < 8; ++c) {
            QString testo;
            if (c == 5 || c == 6) {
                // SQLite reads a NULL as 0 here, so a missing amount and a zero one both leave the
                // cell blank.
                const double importo = sqlite3_column_double(st, c);
                testo = importo == 0 ? QString() : FormattaImporto(importo);
            } else if (c == 0) {
                const auto* iso = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                // Rearranges the ISO text by position, without parsing a date: 2024-03-15 becomes
                // 15/03/2024.
                const char g[10] = {iso[8], iso[9], '/',    iso[5], iso[6],
                                    '/',    iso[0], iso[1], iso[2], iso[3]};
                testo = QString::fromLatin1(g, 10);
            } else {
                testo =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            }
            p.drawText(QPointF(x, y), testo);
            x += larghezze[c] * mm;
        }
        ++riga;
    }
    // Ending the painter completes the PDF, so it has to happen before the clock is read.
    p.end();
    sqlite3_finalize(st);
    sqlite3_close(db);
    const double ms = static_cast<double>(orologio.nsecsElapsed()) / 1e6;
    memoria = picco.Crescita();
    return ms;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Set before the application object is built, because Qt chooses its platform plugin there. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_stampa CARTELLA [FILE.rpt] [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    // The report is recognised by its ending alone and taken off the list, so what remains in args
    // is just the movement counts.
    const QString rpt = !args.isEmpty() && args.front().endsWith(QLatin1String(".rpt"))
                            ? args.takeFirst()
                            : QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../src/stampa.rpt"));
    Contesto c;
    c.Termina = [](int codice) { std::exit(codice); };
    const int anno = QDate::currentDate().year() - 2;

    struct Caso {
        int numero;
        bool annoSolo;
    };
    std::vector<Caso> casi;
    for (const int numero : misure::NumeriMovimenti(args, {100000, 1000000})) {
        casi.push_back({numero, false});
        // The defaults therefore give three cases: one for 100000 and two for 1000000, the second
        // reusing the archive the first found or generated.
        if (numero >= 1000000) {
            casi.push_back({numero, true});
        }
    }
    for (const Caso caso : casi) {
        const QString archivio =
            QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(caso.numero));
        if (!QFile::exists(archivio)) {
            out << "genero " << archivio << " ..." << Qt::endl;
            generatore::Genera(c, archivio, caso.numero);
        }
        // The filter drives the engine and the where text drives the floor. Both must select the
        // same rows in the same order, so a change to one needs the matching change in the other,
        // or the ratio compares different work.
        Filtro f;
        f.ordine = Filtro::Ordine::Data;
        QString where = QStringLiteral("Indice > 0 AND Chiuso <> 1");
        if (caso.annoSolo) {
            f.AnnoRif = QString::number(anno);
            where +=
                QStringLiteral(" AND DataScadenza BETWEEN '%1-01-01' AND '%1-12-31'").arg(anno);
        }
        RichiestaReport r;
        r.fileReport = rpt;
        r.database = archivio;
        r.formulaSelezione = FormulaSelezione(f);
        r.campoOrdinamento = CampoOrdinamento(f);
        r.parametri = ParametriStampa(f, false, true);
        const QString pdf = QDir(cartella).filePath(QStringLiteral("bench-stampa.pdf"));
        const QString pdfPavimento = QDir(cartella).filePath(QStringLiteral("bench-pavimento.pdf"));

        std::vector<double> prepara, disegna, totale, pavimento, memoria, memoriaPavimento;
        Tempi t;
        // The engine goes first in each round because the floor needs its row and page counts.
        // Alternating the two also spreads any drift in the machine's speed over both.
        for (int prova = 0; prova < 3; ++prova) {
            t = TempiReport(c, r, pdf);
            prepara.push_back(t.prepara);
            disegna.push_back(t.disegna);
            totale.push_back(t.prepara + t.disegna);
            memoria.push_back(static_cast<double>(t.memoria));
            // As many rows on a page as the engine puts there, so both write the same pages.
            const int perPagina =
                static_cast<int>((t.righe + t.pagine - 1) / std::max(1, t.pagine));
            qint64 m = 0;
            // Rows per page are rounded up: 1000 rows on 36 pages give 1035 / 36 = 28, and 28 a
            // page fills 36 pages again, where 27 would need 38. An empty report would give 0,
            // hence the minimum of 1.
            pavimento.push_back(
                Pavimento(archivio, where, pdfPavimento, std::max(1, perPagina), m));
            memoriaPavimento.push_back(static_cast<double>(m));
        }
        // Rows, pages and file size come from the last engine run, since t is overwritten each
        // round; only the figures below are medians.
        out << caso.numero << " movimenti, "
            << (caso.annoSolo ? QStringLiteral("anno %1").arg(anno)
                              : QStringLiteral("vista iniziale"))
            << ": " << t.righe << " righe, " << t.pagine << " pagine, PDF "
            << QFileInfo(pdf).size() / 1024 << " kB (mediana di 3)" << Qt::endl;
        // The total is the median of the per-run sums, so the two parts in brackets need not add
        // up to it. A ratio of 2.00 means the engine took twice as long as the floor.
        out << QStringLiteral(
                   "  motore %1 ms (lettura %2, disegno e PDF %3)   semplice %4 ms   rapporto %5")
                   .arg(Mediana(totale), 0, 'f', 0)
                   .arg(Mediana(prepara), 0, 'f', 0)
                   .arg(Mediana(disegna), 0, 'f', 0)
                   .arg(Mediana(pavimento), 0, 'f', 0)
                   .arg(Mediana(totale) / Mediana(pavimento), 0, 'f', 2)
            << Qt::endl;
        // At least 1, so that a report without rows does not divide by zero.
        const double righe = static_cast<double>(std::max<qsizetype>(t.righe, 1));
        out << QStringLiteral(
                   "  picco di memoria: motore +%1 MB (%2 byte per riga)   semplice +%3 MB")
                   .arg(Mediana(memoria) / 1048576, 0, 'f', 1)
                   .arg(Mediana(memoria) / righe, 0, 'f', 0)
                   .arg(Mediana(memoriaPavimento) / 1048576, 0, 'f', 1)
            << Qt::endl;
    }
    return 0;
}
