// Speed and memory of the spreadsheet export: the default view of the main window (open
// movements, no year) of the generated archives written to the day's workbook, as "Esporta"
// writes it; where that view holds more movements than a sheet (5 000 000 movements), the open
// movements of the last three years before this one. Two yardsticks: the floor, the very sheet
// the export wrote, already in memory, deflated at the export's level into a file in the same
// process (alternated with the export), so that what the export adds to the compression it
// cannot avoid shows; and libxlsxwriter (bench/confronto_libxlsxwriter, a program that links
// nothing but libxlsxwriter) writing the same grid texts, in its streaming mode
// (constant_memory) and in its default mode. Beside the time, the export's peak resident growth
// beyond the rows the caller holds.
//
//   bench_esportazione CARTELLA [MOVIMENTI ...]
//
// CARTELLA holds the archives Bench-N.mdb; a missing one is generated there first.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <string>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "DialoghiMuti.h"
#include "Generatore.h"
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

// The sheet part of a workbook, uncompressed.
std::string FoglioDi(const QString& file) {
    int codice = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &codice);
    std::string xml;
    zip_stat_t st;
    if (z == nullptr || zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) != 0) {
        out << "foglio non trovato in " << file << Qt::endl;
        std::exit(1);
    }
    xml.resize(st.size);
    zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
    zip_fread(f, xml.data(), st.size);
    zip_fclose(f);
    zip_discard(z);
    return xml;
}

// The floor: `xml` deflated as a zip entry is (raw deflate at the export's level 1, with its
// CRC) into a file, in pieces as a writer does.
double Deflate(const std::string& xml, const QString& uscita) {
    QElapsedTimer t;
    t.start();
    FILE* f = std::fopen(QFile::encodeName(uscita).constData(), "wb");
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> pezzo(1 << 16);
    uLong crc = crc32(0, nullptr, 0);
    constexpr std::size_t Passo = 1 << 16;
    for (std::size_t da = 0; da < xml.size() || da == 0; da += Passo) {
        const std::size_t n = std::min(Passo, xml.size() - da);
        const auto* dati = reinterpret_cast<const Bytef*>(xml.data() + da);
        crc = crc32(crc, dati, static_cast<uInt>(n));
        z.next_in = const_cast<Bytef*>(dati);
        z.avail_in = static_cast<uInt>(n);
        const bool ultimo = da + n >= xml.size();
        do {
            z.next_out = pezzo.data();
            z.avail_out = static_cast<uInt>(pezzo.size());
            deflate(&z, ultimo ? Z_FINISH : Z_NO_FLUSH);
            std::fwrite(pezzo.data(), 1, pezzo.size() - z.avail_out, f);
        } while (z.avail_out == 0);
        if (ultimo) {
            break;
        }
    }
    deflateEnd(&z);
    std::fwrite(&crc, sizeof crc, 1, f);
    std::fclose(f);
    return misure::Millisecondi(t);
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
        out << "genero " << archivio << " ..." << Qt::endl;
        generatore::Genera(c, archivio, numero);
    }
    c.PercorsoArchivio = archivio;
    RigheMovimenti righe;
    Totali totali;
    Filtro filtro;
    QString vista = QStringLiteral("vista predefinita");
    if (numero >= 5000000) {
        const int anno = generatore::AnnoCorrente();
        filtro.DaData = QStringLiteral("01/01/%1").arg(anno - 3);
        filtro.AData = QStringLiteral("31/12/%1").arg(anno - 1);
        vista = QStringLiteral("aperti dal %1 al %2").arg(filtro.DaData, filtro.AData);
    }
    if (!CaricaSelezione(c, filtro, righe, totali).ok()) {
        out << "lettura fallita" << Qt::endl;
        std::exit(1);
    }
    const QString lavoro = QDir(cartella).filePath(QStringLiteral("esportazione-%1").arg(numero));
    QDir().mkpath(lavoro);
    const QString modello = QStringLiteral(MODELLO_XLS);
    const int volte = numero >= 1000000 ? 3 : 5;

    std::vector<double> tempi;
    std::vector<double> memoria;
    std::vector<double> pavimento;
    QString file;
    std::string xml;
    const QString deflato = QDir(lavoro).filePath(QStringLiteral("foglio.deflate"));
    for (int i = 0; i < volte; ++i) {
        {
            const misure::PiccoMemoria picco;
            QElapsedTimer t;
            t.start();
            const EsitoEsportazione e =
                EsportaMovimenti(modello, lavoro, QDate::currentDate(), righe, [](qsizetype) {});
            tempi.push_back(misure::Millisecondi(t));
            memoria.push_back(static_cast<double>(picco.Crescita()));
            if (!e.ok()) {
                out << e.errore << Qt::endl;
                std::exit(1);
            }
            file = e.percorso;
        }
        if (xml.empty()) {
            xml = FoglioDi(file);
        }
        pavimento.push_back(Deflate(xml, deflato));
    }
    const qint64 dimensioneDeflate = QFileInfo(deflato).size();
    const std::size_t byteXml = xml.size();
    xml = std::string();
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
        << numero << " movimenti, " << vista << ": " << righe.size() << " righe, mediana di "
        << volte << " prove\n"
        << "  EsportaMovimenti                     " << Mediana(tempi) << " ms, "
        << QFileInfo(file).size() / 1024 << " kB, picco di memoria +" << Mediana(memoria) / 1048576
        << " MB\n"
        << "  il suo foglio deflate livello 1      " << Mediana(pavimento) << " ms, "
        << byteXml / 1024 << " kB -> " << dimensioneDeflate / 1024 << " kB\n"
        << "  rapporto (deflate)                   " << Mediana(tempi) / Mediana(pavimento) << "\n"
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
