/*
 * Works out the folders and files the program uses, and reads, writes, copies and renames small
 * files there. A folder lookup takes an environment variable through Radice, or else a platform
 * default, and passes it through Pulito to get one spelling. Nothing is cached, so a changed
 * variable counts from the next call. Paths are handled with forward slashes inside and handed
 * back with native separators. Functions that write report failure through their result, except
 * CreaCartella, which stays silent.
 */
#include "archive/Percorsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <system_error>

#include "archive/FileIni.h"
#include "core/Contesto.h"
#include "core/Salvataggio.h"

namespace {
// The value of an overriding environment variable, or `altrimenti` when it is not set.
QString Radice(const char* variabile, const QString& altrimenti) {
    // A variable holding only blanks counts as not set.
    const QString valore = qEnvironmentVariable(variabile).trimmed();
    return valore.isEmpty() ? altrimenti : valore;
}

// Native separators, no trailing separator (except for a root such as "/" or "C:\").
QString Pulito(const QString& cartella) {
    if (cartella.isEmpty()) {
        return {};
    }
    QString p = QDir::fromNativeSeparators(cartella);
    // "/srv/dati//" becomes "/srv/dati", while "C:/" keeps its slash, since "C:" alone means the
    // current folder of that drive.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')) && !p.endsWith(QLatin1String(":/"))) {
        p.chop(1);
    }
    return QDir::toNativeSeparators(p);
}

QString CartellaDiSistema(QStandardPaths::StandardLocation luogo) {
    return QStandardPaths::writableLocation(luogo);
}
}  // namespace

QString CartellaSpeciale(const QString& chiave) {
    // Keys are matched with their case; an unknown one ends in an empty string, which callers must
    // take as no folder.
    if (chiave == QLatin1String("CartellaProgrammi")) {
#ifdef Q_OS_WIN
        const QString sistema = qEnvironmentVariable("ProgramFiles");
        return Pulito(Radice("TARVENNA_PROGRAMMI", sistema));
#else
        return Pulito(Radice("TARVENNA_PROGRAMMI", QStringLiteral("/opt")));
#endif
    }
    if (chiave == QLatin1String("CartellaDocumenti")) {
        return Pulito(
            Radice("TARVENNA_DOCUMENTI", CartellaDiSistema(QStandardPaths::DocumentsLocation)));
    }
    if (chiave == QLatin1String("Desktop")) {
        return Pulito(
            Radice("TARVENNA_DESKTOP", CartellaDiSistema(QStandardPaths::DesktopLocation)));
    }
    return {};
}

QString CartellaDelProgramma() {
    // Without the override, the QCoreApplication object must already exist, or Qt gives an empty
    // path.
    return Pulito(Radice("TARVENNA_CARTELLA_PROGRAMMA", QCoreApplication::applicationDirPath()));
}

QString CartellaCondivisaPredefinita() {
#ifdef Q_OS_WIN
    return Pulito(Radice("TARVENNA_CONDIVISA", QStringLiteral("C:\\MVShared")));
#else
    return Pulito(
        Radice("TARVENNA_CONDIVISA", QDir(CartellaDiSistema(QStandardPaths::GenericDataLocation))
                                         .filePath(QStringLiteral("MVShared"))));
#endif
}

QString CartellaBackupPredefinita() {
#ifdef Q_OS_WIN
    const QString predefinita = QStringLiteral("c:\\BackupTarvenna\\");
#else
    const QString predefinita = QDir::home().filePath(QStringLiteral("BackupTarvenna"));
#endif
    const QString cartella = Radice("TARVENNA_BACKUP", predefinita);
    // Overrides "/srv/b" and "/srv/b/" both give "/srv/b/", so a file name can be appended
    // directly.
    return Pulito(cartella) + QDir::separator();
}

QString FileImpostazioniUtente() {
    const QString predefinito = QDir(CartellaDiSistema(QStandardPaths::GenericConfigLocation))
                                    .filePath(QStringLiteral("Tarvenna/Tarvenna.conf"));
    // The override replaces the whole file path, not just its folder.
    return QDir::toNativeSeparators(Radice("TARVENNA_IMPOSTAZIONI_UTENTE", predefinito));
}

QString SostituisciTesto(const QString& testo, const QString& cercato, const QString& sostituto) {
    // An empty search text would be found at position 0 and the substitute put in front.
    if (cercato.isEmpty() || cercato.size() > testo.size()) {
        return testo;
    }
    // Only the first match is replaced, whatever its case: "abcABC" with "BC" replaced by "x"
    // gives "axABC".
    const qsizetype dove = testo.indexOf(cercato, 0, Qt::CaseInsensitive);
    if (dove < 0) {
        return testo;
    }
    QString risultato = testo;
    return risultato.replace(dove, cercato.size(), sostituto);
}

void CreaCartella(const QString& cartella) {
    if (cartella.trimmed().isEmpty()) {
        return;
    }
    // Makes the last level only, so the parent must exist. The result is dropped: a failure shows
    // up when something is written there.
    QDir().mkdir(QDir::fromNativeSeparators(cartella));
}

QString UnisciPercorso(const QString& cartella, const QString& nome) {
    QString base = QDir::fromNativeSeparators(cartella);
    // An empty folder gives the bare name; adding a slash would point it at the root.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    return QDir::toNativeSeparators(base + nome);
}

// Compares text without asking the disk: "/srv/a/../b/" equals "/srv/b", but a link and its target
// differ.
bool StessoPercorso(const QString& a, const QString& b) {
    const QString pa = QDir::cleanPath(QDir::fromNativeSeparators(a.trimmed()));
    const QString pb = QDir::cleanPath(QDir::fromNativeSeparators(b.trimmed()));
#ifdef Q_OS_WIN
    return pa.compare(pb, Qt::CaseInsensitive) == 0;
#else
    return pa == pb;
#endif
}

QString LeggiPrimaRiga(const QString& file) {
    QFile f(file);
    // An unreadable file and an empty first line give the same empty result.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray riga = f.readLine();
    while (riga.endsWith('\n') || riga.endsWith('\r')) {
        riga.chop(1);
    }
    return DaWindows1252(riga);
}

EsitoSalvataggio ScriviRiga(const QString& file, const QString& riga) {
    // LeggiPrimaRiga strips this line ending again; a line break inside the text would cut what it
    // reads back.
    return SalvaFile(file, AWindows1252(riga + QStringLiteral("\r\n")));
}

EsitoSalvataggio CopiaSostituendo(const QString& sorgente, const QString& destinazione,
                                  bool permessiDellaSorgente) {
    QFile da(sorgente);
    if (!da.open(QIODevice::ReadOnly)) {
        return EsitoSalvataggio::Fallito(da.errorString());
    }
    // The data gathers in a temporary file, so a return before the commit leaves the destination's
    // old content.
    QSaveFile a(destinazione);
    if (!a.open(QIODevice::WriteOnly)) {
        return EsitoSalvataggio::Fallito(a.errorString());
    }
    if (permessiDellaSorgente && !a.setPermissions(da.permissions())) {
        // Taken first, because cancelWriting puts its own message in the error string.
        const QString motivo = a.errorString();
        a.cancelWriting();
        return EsitoSalvataggio::Fallito(motivo);
    }
    constexpr qint64 blocco = 1 << 20;
    while (!da.atEnd()) {
        const QByteArray dati = da.read(blocco);
        if (dati.isEmpty() && da.error() != QFileDevice::NoError) {
            a.cancelWriting();
            return EsitoSalvataggio::Fallito(da.errorString());
        }
        if (EsitoSalvataggio scritto = ScriviTutto(a, dati); !scritto) {
            return scritto;
        }
    }
    // A failed read can also end the loop; without this check a shortened copy would be committed.
    if (da.error() != QFileDevice::NoError) {
        a.cancelWriting();
        return EsitoSalvataggio::Fallito(da.errorString());
    }
    return ConcludiSalvataggio(a);
}

bool RinominaSostituendo(const QString& da, const QString& a) {
    std::error_code errore;
    std::filesystem::rename(PercorsoDiSistema(da), PercorsoDiSistema(a), errore);
    return !errore;
}

std::filesystem::path PercorsoDiSistema(const QString& percorso) {
#ifdef Q_OS_WIN
    // Wide characters keep names that the system's narrow code page cannot hold.
    return std::filesystem::path(QDir::toNativeSeparators(percorso).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(percorso).toStdString());
#endif
}

QString FilePercorso(const Contesto& c) {
    // Beside the program where the program may write there, as it always was; an installation
    // the user cannot write (/opt/tarvenna) keeps it with the settings file instead.
    return UnisciPercorso(c.CartellaImpostazioni, NomeFilePercorso);
}

QString FileImpostazioni(const Contesto& c) {
    return UnisciPercorso(c.CartellaImpostazioni, NomeFileImpostazioni);
}
