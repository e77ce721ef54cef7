// Speed of the archive maintenance on large archives: a backup (EseguiBackupArchivio: the snapshot
// with VACUUM INTO a temporary file, synced, renamed) and a compaction in place (CompattaArchivio:
// VACUUM inside the busy retry), each beside the sqlite3 shell doing the bare statement on the
// same file (`sqlite3 ARCHIVIO "VACUUM INTO '...'"`, `sqlite3 COPIA "VACUUM"`, process start
// included).
//
//   bench_manutenzione CARTELLA [MOVIMENTI ...]      (default: 1000000)
//
// The archives are those of bench_scadenzario (Bench-<N>.mdb), generated in CARTELLA when missing.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <vector>

#include "Generatore.h"
#include "Misure.h"
#include "archive/OperazioniArchivio.h"
#include "core/Contesto.h"
#include "startup/Backup.h"

namespace {

using misure::Mediana;

QTextStream out(stdout);

void Shell(const QString& archivio, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {archivio, sql});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        out << "sqlite3 fallito: " << p.readAllStandardError() << Qt::endl;
        std::exit(1);
    }
}

void Copia(const QString& da, const QString& a) {
    QFile::remove(a);
    if (!QFile::copy(da, a)) {
        out << "copia fallita: " << a << Qt::endl;
        std::exit(1);
    }
}

void Riga(const QString& cosa, double programma, double sqlite) {
    out << QStringLiteral("  %1 %2 ms   sqlite3 %3 ms   rapporto %4")
               .arg(cosa, -28)
               .arg(programma, 9, 'f', 1)
               .arg(sqlite, 9, 'f', 1)
               .arg(programma / sqlite, 0, 'f', 2)
        << Qt::endl;
}

void Misura(Contesto& c, const QString& cartella, int numero) {
    const QString archivio = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
    if (!QFile::exists(archivio)) {
        out << "genero " << archivio << " ..." << Qt::endl;
        generatore::Genera(c, archivio, numero);
    }
    const int volte = numero >= 1000000 ? 3 : 5;
    out << "\n"
        << numero << " movimenti (" << QFileInfo(archivio).size() / 1024 << " kB), mediana di "
        << volte << " prove" << Qt::endl;

    // The backup, from the archive itself into a folder beside it.
    const QString salvataggi = QDir(cartella).filePath(QStringLiteral("backup"));
    QDir().mkpath(salvataggi);
    c.PercorsoArchivio = archivio;
    c.NomeArchivio = QFileInfo(archivio).fileName();
    const QString shellDestinazione = QDir(salvataggi).filePath(QStringLiteral("shell.mdb"));
    const double backup = Mediana(
        volte, [] {},
        [&] {
            if (!EseguiBackupArchivio(c, salvataggi).ok()) {
                out << "backup fallito" << Qt::endl;
                std::exit(1);
            }
        });
    const double shellBackup = Mediana(
        volte, [&] { QFile::remove(shellDestinazione); },
        [&] { Shell(archivio, QStringLiteral("VACUUM INTO '%1'").arg(shellDestinazione)); });
    Riga(QStringLiteral("backup"), backup, shellBackup);

    // The compaction, on a fresh copy each time, so every run has the same work to do.
    const QString copia = QDir(cartella).filePath(QStringLiteral("Compattare-%1.mdb").arg(numero));
    const double compatta = Mediana(
        volte, [&] { Copia(archivio, copia); },
        [&] {
            if (!CompattaArchivio(c, copia).ok()) {
                out << "compattazione fallita" << Qt::endl;
                std::exit(1);
            }
        });
    const double shellCompatta = Mediana(
        volte, [&] { Copia(archivio, copia); }, [&] { Shell(copia, QStringLiteral("VACUUM")); });
    Riga(QStringLiteral("compattazione"), compatta, shellCompatta);
    QFile::remove(copia);
    QFile::remove(shellDestinazione);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_manutenzione CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    QDir().mkpath(cartella);
    const std::vector<int> numeri = misure::NumeriMovimenti(args, {1000000});
    Contesto c;
    c.Termina = [](int codice) { std::exit(codice); };
    for (const int numero : numeri) {
        Misura(c, cartella, numero);
    }
    return 0;
}
