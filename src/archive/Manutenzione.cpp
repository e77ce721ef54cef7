#include "archive/Manutenzione.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>

#include "archive/Archivio.h"
#include "archive/ErroriDB.h"
#include "archive/Schema.h"
#include "archive/Versione.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {

ErroreDB ErroreFile(int codice, const QString& descrizione) {
    return ErroreDB{codice, descrizione};
}

// Forces what was written to the file (or the folder's list of names) onto the disk.
bool Sincronizza(const QString& percorso, bool cartella) {
#ifdef Q_OS_WIN
    if (cartella) {
        return true;  // NTFS journals the rename itself
    }
    QFile f(percorso);
    if (!f.open(QIODevice::ReadWrite)) {
        return false;
    }
    return _commit(f.handle()) == 0;
#else
    const int fd = ::open(QFile::encodeName(percorso).constData(),
                          (cartella ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

// Renames `da` to `a` in one step, replacing a file already there.
bool RinominaSostituendo(const QString& da, const QString& a) {
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(da).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(a).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()) == 0;
#endif
}

// A database connection of SQLite's own, closed with the object.
class Connessione {
  public:
    Connessione(const QString& percorso, int modo) {
        rc_ = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db_, modo, nullptr);
        if (db_) {
            sqlite3_busy_timeout(db_, 0);
        }
    }
    ~Connessione() { sqlite3_close_v2(db_); }
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;

    bool Aperta() const { return rc_ == SQLITE_OK; }
    sqlite3* db() const { return db_; }
    ErroreDB Errore(bool scrittura) const {
        return ErroreDaSqlite(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)),
                              scrittura);
    }

    // The first column of the first row as text; `trovato` false when there is no row.
    ErroreDB Testo(const char* sql, QString& risultato, bool* trovato = nullptr) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            return Errore(false);
        }
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            risultato =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        if (trovato) {
            *trovato = rc == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            return Errore(false);
        }
        return {};
    }

  private:
    sqlite3* db_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// True when the file begins as every SQLite database does (an empty file does not).
bool IntestazioneSqlite(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// A snapshot interrupted (the program killed, the power gone) leaves its temporary file behind.
// One not touched for an hour belongs to no snapshot still being written, by this copy or any
// other, and goes.
void TogliParzialiAbbandonati(const QFileInfo& arrivo) {
    const QDir cartella = arrivo.absoluteDir();
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList parziali = cartella.entryInfoList(
        {arrivo.fileName() + SuffissoParziale + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : parziali) {
        if (f.lastModified() < limite) {
            QFile::remove(f.absoluteFilePath());
        }
    }
}

}  // namespace

ErroreDB CompattaArchivio(Contesto& c, const QString& percorso) {
    return RiprovaOperazione(c, [&]() -> ErroreDB {
        try {
            Archivio a(percorso);
            // VACUUM runs in a transaction of its own, journaled like any other: a failure or a
            // crash half-way leaves the archive as it was.
            a.Esegui(QStringLiteral("VACUUM"));
        } catch (const EccezioneDB& e) {
            return e.errore;
        }
        return {};
    });
}

ErroreDB IstantaneaArchivio(Contesto& c, const QString& sorgente, const QString& destinazione) {
    const QFileInfo arrivo(destinazione);
    if (!arrivo.absoluteDir().exists()) {
        return ErroreFile(CodiciErrore::PercorsoNonValido,
                          QStringLiteral("Cartella inesistente: ") + arrivo.absolutePath());
    }
    // A random name of its own, so that two copies saving the same archive on the same day never
    // write into one file.
    const QString temporaneo =
        arrivo.absoluteFilePath() + SuffissoParziale +
        QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    auto togli = [&] { QFile::remove(temporaneo); };
    TogliParzialiAbbandonati(arrivo);

    const ErroreDB e = RiprovaOperazione(c, [&]() -> ErroreDB {
        // VACUUM INTO wants a file that is missing or empty; a failed attempt may have written
        // part of one.
        togli();
        {
            QFile vuoto(temporaneo);
            if (!vuoto.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                const bool scrivibile = QFileInfo(arrivo.absolutePath()).isWritable();
                return ErroreFile(
                    scrivibile ? CodiciErrore::ErroreDisco : CodiciErrore::SolaLettura,
                    QStringLiteral("Impossibile scrivere %1: %2")
                        .arg(temporaneo, vuoto.errorString()));
            }
        }
        try {
            Archivio a(sorgente);
            // One read transaction: the snapshot holds exactly what was committed when it began.
            a.Esegui(QStringLiteral("VACUUM INTO ?"), {temporaneo});
        } catch (const EccezioneDB& errore) {
            return errore.errore;
        }
        return {};
    });
    if (!e.ok()) {
        togli();
        return e;
    }
    if (!Sincronizza(temporaneo, false)) {
        togli();
        return ErroreFile(CodiciErrore::ErroreDisco,
                          QStringLiteral("Impossibile salvare su disco ") + temporaneo);
    }
    if (!RinominaSostituendo(temporaneo, arrivo.absoluteFilePath())) {
        togli();
        return ErroreFile(CodiciErrore::ErroreDisco,
                          QStringLiteral("Impossibile rinominare %1 in %2")
                              .arg(temporaneo, arrivo.absoluteFilePath()));
    }
    // The new name itself must survive a power cut too.
    Sincronizza(arrivo.absolutePath(), true);
    return {};
}

ErroreDB VerificaCopiaArchivio(const QString& percorso, const QString& versione) {
    const QFileInfo info(percorso);
    if (!info.exists()) {
        return ErroreFile(CodiciErrore::FileNonTrovato,
                          QStringLiteral("File non trovato: ") + percorso);
    }
    if (!info.isFile() || !IntestazioneSqlite(percorso)) {
        return ErroreFile(CodiciErrore::NonUnArchivio,
                          QStringLiteral("Non è un archivio: ") + percorso);
    }
    Connessione copia(percorso, SQLITE_OPEN_READONLY);
    if (!copia.Aperta()) {
        return copia.Errore(false);
    }
    QString esito;
    if (ErroreDB e = copia.Testo("PRAGMA quick_check", esito); !e.ok()) {
        return e;
    }
    if (esito != QLatin1String("ok")) {
        return ErroreFile(CodiciErrore::ArchivioDanneggiato, esito);
    }
    QString tabelle;
    const QByteArray cerca =
        QStringLiteral(
            "SELECT group_concat(name, '|') FROM sqlite_schema WHERE type = 'table' AND name "
            "IN ('%1', '%2') COLLATE NOCASE")
            .arg(Schema::Nome(Schema::TabellaMovimenti), Schema::Nome(Schema::TabellaVersione))
            .toUtf8();
    if (ErroreDB e = copia.Testo(cerca.constData(), tabelle); !e.ok()) {
        return e;
    }
    const QStringList presenti = tabelle.split(u'|');
    if (!presenti.contains(Schema::Nome(Schema::TabellaMovimenti), Qt::CaseInsensitive)) {
        return ErroreFile(CodiciErrore::NonUnArchivio,
                          QStringLiteral("Non è un archivio di Tarvenna: ") + percorso);
    }
    if (presenti.contains(Schema::Nome(Schema::TabellaVersione), Qt::CaseInsensitive)) {
        QString stampata;
        bool trovata = false;
        const QByteArray sql = QStringLiteral("SELECT Versione FROM %1 ORDER BY Indice LIMIT 1")
                                   .arg(Schema::Nome(Schema::TabellaVersione))
                                   .toUtf8();
        if (ErroreDB e = copia.Testo(sql.constData(), stampata, &trovata); !e.ok()) {
            return e;
        }
        if (trovata && NumeroVersione(stampata) > NumeroVersione(versione)) {
            return ErroreFile(CodiciErrore::ArchivioPiuRecente,
                              QStringLiteral("Versione dell'archivio: ") + stampata);
        }
    }
    return {};
}

ErroreDB ScriviCopiaNellArchivio(Contesto& c, const QString& copia, const QString& percorso) {
    return RiprovaOperazione(c, [&]() -> ErroreDB {
        try {
            // The archive as every operation opens it: never created, a file that is not an
            // archive refused, the rollback journal.
            Archivio archivio(percorso);
            Connessione sorgente(copia, SQLITE_OPEN_READONLY);
            if (!sorgente.Aperta()) {
                return sorgente.Errore(false);
            }
            sqlite3* destinazione = archivio.Handle();
            sqlite3_backup* b = sqlite3_backup_init(destinazione, "main", sorgente.db(), "main");
            if (!b) {
                return ErroreDaSqlite(sqlite3_extended_errcode(destinazione),
                                      QString::fromUtf8(sqlite3_errmsg(destinazione)), true);
            }
            // Every page in one step: one write transaction of the archive, committed whole or
            // rolled back whole.
            const int passo = sqlite3_backup_step(b, -1);
            const int fine = sqlite3_backup_finish(b);
            if (passo != SQLITE_DONE || fine != SQLITE_OK) {
                const int codice = passo != SQLITE_DONE ? passo : fine;
                return ErroreDaSqlite(codice, QString::fromUtf8(sqlite3_errstr(codice)), true);
            }
        } catch (const EccezioneDB& e) {
            return e.errore;
        }
        return {};
    });
}
