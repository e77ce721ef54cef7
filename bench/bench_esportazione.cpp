// Speed of the spreadsheet export: the default view of the main window (open movements, no year)
// of the generated archives written to the day's workbook, as "Esporta" writes it. Beside it,
// the same rows written by libxlsxwriter (bench/confronto_libxlsxwriter, a program that links
// nothing but libxlsxwriter), reading the same grid texts, in its fast streaming mode
// (constant_memory) and in its default mode.
//
//   bench_esportazione CARTELLA [MOVIMENTI ...]
//
// CARTELLA holds the archives Bench-N.mdb that bench_scadenzario generates (run it first).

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
#include "Misure.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "output/EsportazioneExcel.h"
#include "schedule/Griglia.h"
#include "schedule/Selezione.h"

namespace {

using misure::Mediana;

QTextStream out(stdout);

// The grid's texts, one row a line, tab-separated, for the comparison program.
void ScriviTesti(const RigheMovimenti& righe, const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out << "impossibile scrivere " << percorso << Qt::endl;
        std::exit(1);
    }
    QByteArray riga;
    for (const RigaMovimento& r : righe) {
        riga.clear();
        for (const QString* campo : {&r.DataScadenza, &r.Descrizione, &r.CliFor, &r.Riferimento,
                                     &r.ModalitaPagamento, &r.Pagamento, &r.Incasso, &r.Stato}) {
            if (!riga.isEmpty() || campo != &r.DataScadenza) {
                riga += '\t';
            }
            riga += campo->toUtf8();
        }
        riga += '\n';
        f.write(riga);
    }
}

// The milliseconds the comparison program reports for writing the workbook.
double Confronto(const QString& testi, const QString& uscita, bool streaming) {
    QProcess p;
    QStringList args{testi, uscita};
    if (streaming) {
        args << QStringLiteral("--constant-memory");
    }
    p.start(QStringLiteral(CONFRONTO_LIBXLSXWRITER), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        out << "confronto fallito: " << p.readAllStandardError() << Qt::endl;
        std::exit(1);
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

void Misura(Contesto& c, const QString& cartella, int numero) {
    const QString archivio = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
    if (!QFile::exists(archivio)) {
        out << archivio << " non c'è: generarlo con bench_scadenzario " << cartella << " " << numero
            << Qt::endl;
        std::exit(2);
    }
    c.PercorsoArchivio = archivio;
    RigheMovimenti righe;
    Totali totali;
    if (!CaricaSelezione(c, Filtro{}, righe, totali).ok()) {
        out << "lettura fallita" << Qt::endl;
        std::exit(1);
    }
    const QString lavoro = QDir(cartella).filePath(QStringLiteral("esportazione-%1").arg(numero));
    QDir().mkpath(lavoro);
    const QString modello = QStringLiteral(MODELLO_XLS);
    const int volte = numero >= 1000000 ? 3 : 5;

    std::vector<double> tempi;
    QString file;
    for (int i = 0; i < volte; ++i) {
        QElapsedTimer t;
        t.start();
        const EsitoEsportazione e =
            EsportaMovimenti(modello, lavoro, QDate::currentDate(), righe, [](qsizetype) {});
        tempi.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (!e.ok()) {
            out << e.errore << Qt::endl;
            std::exit(1);
        }
        file = e.percorso;
    }
    const QString testi = QDir(lavoro).filePath(QStringLiteral("righe.tsv"));
    ScriviTesti(righe, testi);
    std::vector<double> streaming;
    std::vector<double> normale;
    const QString suo = QDir(lavoro).filePath(QStringLiteral("libxlsxwriter.xlsx"));
    for (int i = 0; i < volte; ++i) {
        streaming.push_back(Confronto(testi, suo, true));
    }
    const qint64 dimensioneStreaming = QFileInfo(suo).size();
    for (int i = 0; i < volte; ++i) {
        normale.push_back(Confronto(testi, suo, false));
    }
    out << "\n"
        << numero << " movimenti, vista predefinita: " << righe.size() << " righe, mediana di "
        << volte << " prove\n"
        << "  EsportaMovimenti                     " << Mediana(tempi) << " ms, "
        << QFileInfo(file).size() / 1024 << " kB\n"
        << "  libxlsxwriter constant_memory        " << Mediana(streaming) << " ms, "
        << dimensioneStreaming / 1024 << " kB\n"
        << "  libxlsxwriter predefinito            " << Mediana(normale) << " ms, "
        << QFileInfo(suo).size() / 1024 << " kB\n"
        << "  rapporto (constant_memory)           " << Mediana(tempi) / Mediana(streaming)
        << Qt::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_esportazione CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    const std::vector<int> numeri = misure::NumeriMovimenti(args, {100000, 1000000});
    Contesto c;
    DialoghiMuti dialoghi(out);
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };
    for (const int numero : numeri) {
        Misura(c, cartella, numero);
    }
    return 0;
}
