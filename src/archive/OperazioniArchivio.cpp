#include "archive/OperazioniArchivio.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>
#include <functional>
#include <utility>

#include "archive/Archivio.h"
#include "archive/ErroriMotore.h"
#include "archive/IndirizzoServer.h"
#include "archive/ProgrammiPostgres.h"
#include "archive/Schema.h"
#include "archive/Versione.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

enum class Rinomina { Fatto, NomePreso, Fallita };

// Renames `da` to `a` only when no file has the name `a`: a file there is never replaced.
Rinomina RinominaSenzaSostituire(const QString& da, const QString& a) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(da).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(a).utf16()),
                    MOVEFILE_WRITE_THROUGH)) {
        return Rinomina::Fatto;
    }
    const DWORD e = GetLastError();
    return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? Rinomina::NomePreso
                                                               : Rinomina::Fallita;
#else
    const QByteArray sorgente = QFile::encodeName(da);
    const QByteArray arrivo = QFile::encodeName(a);
    if (::renameat2(AT_FDCWD, sorgente.constData(), AT_FDCWD, arrivo.constData(),
                    RENAME_NOREPLACE) == 0) {
        return Rinomina::Fatto;
    }
    if (errno == EEXIST) {
        return Rinomina::NomePreso;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return Rinomina::Fallita;
    }
    // A file system that cannot rename so: a hard link is refused as well when the name is taken.
    if (::link(sorgente.constData(), arrivo.constData()) == 0) {
        ::unlink(sorgente.constData());
        return Rinomina::Fatto;
    }
    return errno == EEXIST ? Rinomina::NomePreso : Rinomina::Fallita;
#endif
}

// A database connection of SQLite's own, closed with the object.
class Connessione {
  public:
    Connessione(const QString& percorso, int modo)
        : Connessione(QFile::encodeName(percorso), modo) {}
    Connessione(const QByteArray& nome, int modo) {
        rc_ = sqlite3_open_v2(nome.constData(), &db_, modo, nullptr);
        if (db_) {
            sqlite3_busy_timeout(db_, 0);
        }
    }
    ~Connessione() { sqlite3_close_v2(db_); }
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;
    Connessione(Connessione&& altra) noexcept
        : db_(std::exchange(altra.db_, nullptr)), rc_(altra.rc_) {}

    // The file as it lies, only read: no lock is taken and no journal, WAL or shared-memory file
    // is made beside it, so a file in WAL mode, another program's or one on a read-only medium
    // is left exactly as it was. Only for a file that nobody writes meanwhile.
    static Connessione ComeGiace(const QString& percorso) {
        QUrl url = QUrl::fromLocalFile(QFileInfo(percorso).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=ro&immutable=1"));
        return Connessione(url.toString(QUrl::FullyEncoded).toUtf8(),
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }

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

// A new empty file beside `arrivo`, named after it with SuffissoParziale and a random part of its
// own, so that two copies writing the same name at once never write into one file.
ErroreDB CreaTemporaneo(const QFileInfo& arrivo, QString& temporaneo) {
    temporaneo =
        arrivo.absoluteFilePath() + SuffissoParziale +
        QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    QFile vuoto(temporaneo);
    if (!vuoto.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const bool scrivibile = QFileInfo(arrivo.absolutePath()).isWritable();
        return ErroreFile(
            scrivibile ? CodiciErrore::ErroreDisco : CodiciErrore::SolaLettura,
            QStringLiteral("Impossibile scrivere %1: %2").arg(temporaneo, vuoto.errorString()));
    }
    return {};
}

// Gives the finished, synced file `temporaneo` the first free name of `nome` in `cartella`: a
// file there is never replaced. The temporary file is gone whatever happens.
ErroreDB DaiNomeLibero(const QString& temporaneo, const QString& cartella, const QString& nome,
                       QString& fatta) {
    auto togli = [&] { QFile::remove(temporaneo); };
    if (!Sincronizza(temporaneo, false)) {
        togli();
        return ErroreFile(CodiciErrore::ErroreDisco,
                          QStringLiteral("Impossibile salvare su disco ") + temporaneo);
    }
    const QString dove = QFileInfo(QDir(cartella).filePath(nome)).absolutePath();
    for (;;) {
        const QString libero = QDir(dove).filePath(NomeLibero(cartella, nome));
        switch (RinominaSenzaSostituire(temporaneo, libero)) {
            case Rinomina::Fatto:
                Sincronizza(dove, true);
                fatta = libero;
                return {};
            case Rinomina::NomePreso:
                // Taken between the look and the rename: the next free name.
                continue;
            case Rinomina::Fallita:
                togli();
                return ErroreFile(
                    CodiciErrore::ErroreDisco,
                    QStringLiteral("Impossibile rinominare %1 in %2").arg(temporaneo, libero));
        }
    }
}

// One try of a server archive's snapshot into `file`, an empty file already there: pg_dump in
// its custom format, which reads one snapshot of the database in one transaction. The archive is
// opened first, so that a database that is missing or is not an archive is refused as on any
// other operation.
ErroreDB DumpDelServer(const QString& sorgente, const QString& file) {
    IndirizzoServer indirizzo;
    if (ErroreDB e = LeggiIndirizzoServer(sorgente, indirizzo); !e.ok()) {
        return e;
    }
    try {
        Archivio a(sorgente);
    } catch (const EccezioneDB& e) {
        return e.errore;
    }
    // A table held by another session (a structure check under way) is waited for as long as
    // the server's writers wait; then the program's own retry takes over.
    return EseguiProgrammaPostgres(
        QStringLiteral("pg_dump"), indirizzo,
        {QStringLiteral("--format=custom"), QStringLiteral("--lock-wait-timeout=500ms"),
         QStringLiteral("--file=") + file});
}

// The names of the tables a dump holds, in lower case, from its table of contents.
QStringList TabelleDelDump(const QByteArray& elenco) {
    static const QRegularExpression tabella(QStringLiteral("^\\d+; \\d+ \\d+ TABLE \\S+ (\\S+) "),
                                            QRegularExpression::MultilineOption);
    QStringList nomi;
    for (auto m = tabella.globalMatch(QString::fromUtf8(elenco)); m.hasNext();) {
        nomi << m.next().captured(1).toLower();
    }
    return nomi;
}

// The version stamp a dump carries: the first row of its version table, read from the data
// pg_restore gives back for that table alone. Empty when the table is empty.
ErroreDB VersioneDelDump(const QString& percorso, QString& versione) {
    QByteArray dati;
    if (ErroreDB e = EseguiProgrammaPostgres(
            QStringLiteral("pg_restore"), IndirizzoServer{},
            {QStringLiteral("--data-only"),
             QStringLiteral("--table=") + Schema::Nome(Schema::TabellaVersione).toLower(),
             QStringLiteral("--file=-"), percorso},
            &dati);
        !e.ok()) {
        return e;
    }
    const QStringList righe = QString::fromUtf8(dati).split(u'\n');
    qsizetype colonna = -1;
    qint64 primo = 0;
    bool dentro = false;
    for (const QString& riga : righe) {
        if (!dentro) {
            if (riga.startsWith(QLatin1String("COPY "))) {
                const qsizetype da = riga.indexOf(u'(');
                const qsizetype a = riga.indexOf(u')');
                const QStringList campi = riga.mid(da + 1, a - da - 1).split(QStringLiteral(", "));
                colonna = campi.indexOf(QStringLiteral("versione"));
                dentro = true;
            }
            continue;
        }
        if (riga == QLatin1String("\\.")) {
            break;
        }
        const QStringList valori = riga.split(u'\t');
        const qint64 indice = valori.value(0).toLongLong();
        if (colonna >= 0 && colonna < valori.size() && (versione.isEmpty() || indice < primo)) {
            versione = valori.at(colonna);
            primo = indice;
        }
    }
    return {};
}

// Whether the dump at `percorso` may take the place of a server archive's content.
ErroreDB VerificaDump(const QString& percorso, const QString& versione) {
    QByteArray elenco;
    const QString assoluto = QFileInfo(percorso).absoluteFilePath();
    if (ErroreDB e = EseguiProgrammaPostgres(QStringLiteral("pg_restore"), IndirizzoServer{},
                                             {QStringLiteral("--list"), assoluto}, &elenco);
        !e.ok()) {
        if (e.codice == CodiciErrore::StrumentoMancante) {
            return e;
        }
        return ErroreFile(CodiciErrore::ArchivioDanneggiato, e.descrizione);
    }
    const QStringList tabelle = TabelleDelDump(elenco);
    for (const DefinizioneTabella* t : Schema::TabelleIndispensabili()) {
        if (!tabelle.contains(Schema::Nome(*t).toLower())) {
            return ErroreFile(CodiciErrore::NonUnArchivio,
                              QStringLiteral("Non è un archivio di Tarvenna: ") + percorso);
        }
    }
    if (tabelle.contains(Schema::Nome(Schema::TabellaVersione).toLower())) {
        QString stampata;
        if (ErroreDB e = VersioneDelDump(assoluto, stampata); !e.ok()) {
            return ErroreFile(CodiciErrore::ArchivioDanneggiato, e.descrizione);
        }
        if (!stampata.isEmpty() && NumeroVersione(stampata) > NumeroVersione(versione)) {
            return ErroreFile(CodiciErrore::ArchivioPiuRecente,
                              QStringLiteral("Versione dell'archivio: ") + stampata);
        }
    }
    return {};
}

// A backup of one kind of archive never goes into the other: a dump of the server into an
// archive file, or an archive file into a server's database.
ErroreDB StessoTipo(const QString& copia, const QString& archivio) {
    const bool delServer = CopiaDelServer(copia);
    if (delServer == ArchivioSuServer(archivio)) {
        return {};
    }
    return ErroreFile(CodiciErrore::NonUnArchivio,
                      delServer ? QStringLiteral("%1 è il backup di un archivio su un server: si "
                                                 "ripristina solo in un archivio sul server")
                                      .arg(QDir::toNativeSeparators(copia))
                                : QStringLiteral("%1 è il backup di un archivio su file: in un "
                                                 "archivio sul server si ripristina solo un "
                                                 "backup del server (.%2)")
                                      .arg(QDir::toNativeSeparators(copia), EstensioneCopiaServer));
}

}  // namespace

ErroreDB CompattaArchivio(Contesto& c, const QString& percorso) {
    return RiprovaOperazione(c, [&]() -> ErroreDB {
        try {
            Archivio a(percorso);
            // VACUUM runs in a transaction of its own, journaled like any other: a failure or a
            // crash half-way leaves the archive as it was. A server's VACUUM never changes what
            // the tables hold; ANALYZE brings its planner's figures up to date at the same time.
            if (a.motore().Server()) {
                // A table held by another session is waited for as long as by any writer, then
                // reported busy and tried again.
                a.Esegui(QStringLiteral("SET lock_timeout = '500ms'"));
                a.Esegui(QStringLiteral("VACUUM (ANALYZE)"));
            } else {
                a.Esegui(QStringLiteral("VACUUM"));
            }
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
    QString temporaneo;
    auto togli = [&] {
        if (!temporaneo.isEmpty()) {
            QFile::remove(temporaneo);
        }
    };
    TogliParzialiAbbandonati(arrivo);
    const bool server = ArchivioSuServer(sorgente);

    const ErroreDB e = RiprovaOperazione(c, [&]() -> ErroreDB {
        // VACUUM INTO wants a file that is missing or empty; a failed attempt may have written
        // part of one.
        togli();
        if (ErroreDB vuoto = CreaTemporaneo(arrivo, temporaneo); !vuoto.ok()) {
            temporaneo.clear();
            return vuoto;
        }
        if (server) {
            return DumpDelServer(sorgente, temporaneo);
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

ErroreDB VerificaCopiaArchivio(const QString& percorso, const QString& versione,
                               const QString& archivio) {
    const QFileInfo info(percorso);
    if (!info.exists()) {
        return ErroreFile(CodiciErrore::FileNonTrovato,
                          QStringLiteral("File non trovato: ") + percorso);
    }
    if (!archivio.isEmpty()) {
        if (ErroreDB e = StessoTipo(percorso, archivio); !e.ok()) {
            return e;
        }
    }
    if (info.isFile() && CopiaDelServer(percorso)) {
        return VerificaDump(percorso, versione);
    }
    if (!info.isFile() || !IntestazioneSqlite(percorso)) {
        return ErroreFile(CodiciErrore::NonUnArchivio,
                          QStringLiteral("Non è un archivio: ") + percorso);
    }
    // A file in WAL mode keeps part of its content in its -wal file while a program has it open;
    // read without it, the copy would lack what was written last.
    if (QFileInfo(percorso + QStringLiteral("-wal")).size() > 0) {
        return ErroreFile(CodiciErrore::NonUnArchivio,
                          QStringLiteral("Il file %1 è in uso da un altro programma (ha accanto "
                                         "il suo file -wal): chiuderlo e riprovare.")
                              .arg(percorso));
    }
    Connessione copia = Connessione::ComeGiace(percorso);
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
            "IN ('%1', '%2', '%3') COLLATE NOCASE")
            .arg(Schema::Nome(Schema::TabellaMovimenti), Schema::Nome(Schema::TabellaCliFor),
                 Schema::Nome(Schema::TabellaVersione))
            .toUtf8();
    if (ErroreDB e = copia.Testo(cerca.constData(), tabelle); !e.ok()) {
        return e;
    }
    const QStringList presenti = tabelle.split(u'|');
    for (const DefinizioneTabella* t : Schema::TabelleIndispensabili()) {
        if (!presenti.contains(Schema::Nome(*t), Qt::CaseInsensitive)) {
            return ErroreFile(CodiciErrore::NonUnArchivio,
                              QStringLiteral("Non è un archivio di Tarvenna: ") + percorso);
        }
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

namespace {
// Closes the online backup however its caller leaves: unless the last step copied everything,
// the write transaction it holds on the archive is rolled back and nothing is changed.
class Travaso {
  public:
    Travaso(sqlite3* destinazione, sqlite3* sorgente)
        : b_(sqlite3_backup_init(destinazione, "main", sorgente, "main")) {}
    ~Travaso() { Chiudi(); }
    Travaso(const Travaso&) = delete;
    Travaso& operator=(const Travaso&) = delete;

    bool Pronto() const { return b_ != nullptr; }
    int Passo(int pagine) { return sqlite3_backup_step(b_, pagine); }
    int Chiudi() {
        const int rc = b_ ? sqlite3_backup_finish(b_) : SQLITE_OK;
        b_ = nullptr;
        return rc;
    }

  private:
    sqlite3_backup* b_;
};

// The safety copy of the archive at `percorso`, which the caller holds exclusively (so the file
// on the disk is exactly what was last committed and nobody changes it meanwhile): a snapshot
// written under a temporary name, synced, then given the first free name. The archive is read as
// it lies, without locks of its own, which the caller's lock would refuse.
ErroreDB FaiCopiaSicurezza(const QString& percorso, const QString& cartella, const QString& nome,
                           QString& fatta) {
    const QFileInfo arrivo(QDir(cartella).filePath(nome));
    if (!arrivo.absoluteDir().exists()) {
        return ErroreFile(CodiciErrore::PercorsoNonValido,
                          QStringLiteral("Cartella inesistente: ") + arrivo.absolutePath());
    }
    TogliParzialiAbbandonati(arrivo);
    QString temporaneo;
    if (ErroreDB e = CreaTemporaneo(arrivo, temporaneo); !e.ok()) {
        return e;
    }
    auto togli = [&] { QFile::remove(temporaneo); };
    {
        Connessione archivio = Connessione::ComeGiace(percorso);
        if (!archivio.Aperta()) {
            togli();
            return archivio.Errore(false);
        }
        sqlite3_stmt* st = nullptr;
        const QByteArray destinazione = temporaneo.toUtf8();
        int rc = sqlite3_prepare_v2(archivio.db(), "VACUUM INTO ?1", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, destinazione.constData(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            const ErroreDB e = archivio.Errore(true);
            togli();
            return e;
        }
    }
    return DaiNomeLibero(temporaneo, cartella, nome, fatta);
}

// Busy while any other session is connected to the server archive's database: its restore
// replaces every table, which must not happen under another user's work.
ErroreDB SessioniAltrui(const QString& percorso) {
    try {
        Archivio a(percorso);
        const int altre = a.Valore(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                  "datname = current_database() AND pid <> "
                                                  "pg_backend_pid() AND backend_type = ?"),
                                   {QStringLiteral("client backend")})
                              .toInt();
        if (altre > 0) {
            return {CodiciErrore::RecordBloccato,
                    QStringLiteral("%1 altre sessioni sono collegate al database").arg(altre)};
        }
    } catch (const EccezioneDB& e) {
        return e.errore;
    }
    return {};
}

// The conninfo naming the server archive's database for pg_restore's --dbname, which reads its
// value as one: the name quoted as libpq quotes values, so that it is only ever a name.
QString DatabaseComeConnessione(const IndirizzoServer& i) {
    const QString nome = !i.database.isEmpty() ? i.database : i.utente;
    if (nome.isEmpty() && !i.servizio.isEmpty()) {
        QString s = i.servizio;
        s.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        return QStringLiteral("service='%1'").arg(s);
    }
    QString n = nome;
    n.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("dbname='%1'").arg(n);
}

// The restore of a dump into a server archive: refused as busy while another session is
// connected; a safety dump of the database first, then pg_restore in one transaction, which
// replaces every object the dump holds and is committed whole or not at all.
EsitoScritturaRipristino RipristinaSulServer(Contesto& c, const QString& copia,
                                             const QString& percorso,
                                             const QString& cartellaSicurezza,
                                             const QString& nomeSicurezza) {
    EsitoScritturaRipristino esito;
    IndirizzoServer indirizzo;
    if (ErroreDB e = LeggiIndirizzoServer(percorso, indirizzo); !e.ok()) {
        esito.errore = e;
        return esito;
    }
    const QString sorgente = QFileInfo(copia).absoluteFilePath();
    // What goes back: everything the dump holds but its extensions (citext), which belong to the
    // database, are made once by a user who may, and stay as they are; dropping one would need
    // that user's rights.
    QByteArray elenco;
    if (ErroreDB e = EseguiProgrammaPostgres(QStringLiteral("pg_restore"), IndirizzoServer{},
                                             {QStringLiteral("--list"), sorgente}, &elenco);
        !e.ok()) {
        esito.errore = e.codice == CodiciErrore::StrumentoMancante
                           ? e
                           : ErroreFile(CodiciErrore::ArchivioDanneggiato, e.descrizione);
        return esito;
    }
    QTemporaryFile lista;
    {
        QByteArray scelti;
        for (const QByteArray& riga : elenco.split('\n')) {
            if (!riga.contains(" EXTENSION ")) {
                scelti += riga + '\n';
            }
        }
        if (!lista.open() || lista.write(scelti) != scelti.size() || !lista.flush()) {
            esito.errore = ErroreFile(CodiciErrore::ErroreDisco,
                                      QStringLiteral("Impossibile scrivere ") + lista.fileName());
            return esito;
        }
    }
    const QString nome = NomeDelleCopie(percorso, nomeSicurezza);
    const QFileInfo arrivo(QDir(cartellaSicurezza).filePath(nome));
    esito.errore = RiprovaOperazione(c, [&]() -> ErroreDB {
        esito.copiaSicurezzaFallita = false;
        esito.copiaSicurezza.clear();
        if (ErroreDB e = SessioniAltrui(percorso); !e.ok()) {
            return e;
        }
        auto fallita = [&](const ErroreDB& e) {
            esito.copiaSicurezzaFallita = true;
            return e;
        };
        if (!arrivo.absoluteDir().exists()) {
            return fallita(
                ErroreFile(CodiciErrore::PercorsoNonValido,
                           QStringLiteral("Cartella inesistente: ") + arrivo.absolutePath()));
        }
        TogliParzialiAbbandonati(arrivo);
        QString temporaneo;
        if (ErroreDB e = CreaTemporaneo(arrivo, temporaneo); !e.ok()) {
            return fallita(e);
        }
        if (ErroreDB e = DumpDelServer(percorso, temporaneo); !e.ok()) {
            QFile::remove(temporaneo);
            return ErroreOccupato(e.codice) ? e : fallita(e);
        }
        if (ErroreDB e = DaiNomeLibero(temporaneo, cartellaSicurezza, nome, esito.copiaSicurezza);
            !e.ok()) {
            return fallita(e);
        }
        auto senzaCopia = [&](const ErroreDB& e) {
            // The archive is as it was: a safety copy of it is of no use.
            QFile::remove(esito.copiaSicurezza);
            esito.copiaSicurezza.clear();
            return e;
        };
        // Looked at again just before: a session that came while the safety copy was written
        // might have saved something it does not hold.
        if (ErroreDB e = SessioniAltrui(percorso); !e.ok()) {
            return senzaCopia(e);
        }
        if (ErroreDB e = EseguiProgrammaPostgres(
                QStringLiteral("pg_restore"), indirizzo,
                {QStringLiteral("--single-transaction"), QStringLiteral("--clean"),
                 QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                 QStringLiteral("--use-list=") + lista.fileName(),
                 QStringLiteral("--dbname=") + DatabaseComeConnessione(indirizzo), sorgente});
            !e.ok()) {
            // With the connection gone nobody can tell whether the server committed just
            // before: the safety copy is kept, and the user told where it is.
            return e.codice == CodiciErrore::ServerNonRaggiungibile ? e : senzaCopia(e);
        }
        return {};
    });
    return esito;
}
}  // namespace

EsitoScritturaRipristino RipristinaNellArchivio(Contesto& c, const QString& copia,
                                                const QString& percorso,
                                                const QString& cartellaSicurezza,
                                                const QString& nomeSicurezza) {
    EsitoScritturaRipristino esito;
    if (ErroreDB e = StessoTipo(copia, percorso); !e.ok()) {
        esito.errore = e;
        return esito;
    }
    if (ArchivioSuServer(percorso)) {
        return RipristinaSulServer(c, copia, percorso, cartellaSicurezza, nomeSicurezza);
    }
    esito.errore = RiprovaOperazione(c, [&]() -> ErroreDB {
        esito.copiaSicurezzaFallita = false;
        esito.copiaSicurezza.clear();
        try {
            // The archive as every operation opens it: never created, a file that is not an
            // archive refused, the rollback journal.
            Archivio archivio(percorso);
            Connessione sorgente = Connessione::ComeGiace(copia);
            if (!sorgente.Aperta()) {
                return sorgente.Errore(false);
            }
            sqlite3* destinazione = archivio.Handle();
            Travaso travaso(destinazione, sorgente.db());
            if (!travaso.Pronto()) {
                return ErroreDaSqlite(sqlite3_extended_errcode(destinazione),
                                      QString::fromUtf8(sqlite3_errmsg(destinazione)), true);
            }
            // No page yet: this first step takes the archive's exclusive lock, which the backup
            // keeps until it is finished. From here on no other copy reads or writes the archive.
            // The exclusive lock needs the archive free of readers too. Asked for by the
            // program's own retry alone, it could wait for ever while other copies keep reading;
            // SQLite's own short wait holds the pending lock meanwhile, which lets the readers
            // there finish and keeps new ones out.
            sqlite3_busy_timeout(destinazione, 500);
            const int blocco = travaso.Passo(0);
            sqlite3_busy_timeout(destinazione, 0);
            if (const int rc = blocco; rc != SQLITE_OK) {
                travaso.Chiudi();
                return ErroreDaSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)), true);
            }
            if (ErroreDB e = FaiCopiaSicurezza(percorso, cartellaSicurezza, nomeSicurezza,
                                               esito.copiaSicurezza);
                !e.ok()) {
                esito.copiaSicurezzaFallita = true;
                return e;
            }
            // Every page in one step: one write transaction of the archive, committed whole or
            // rolled back whole.
            const int passo = travaso.Passo(-1);
            const int fine = travaso.Chiudi();
            if (passo != SQLITE_DONE || fine != SQLITE_OK) {
                // The archive is as it was: a safety copy of it is of no use.
                QFile::remove(esito.copiaSicurezza);
                esito.copiaSicurezza.clear();
                const int codice = passo != SQLITE_DONE ? passo : fine;
                return ErroreDaSqlite(codice, QString::fromUtf8(sqlite3_errstr(codice)), true);
            }
            // The pages came with the backup's header: one that another tool left in WAL mode
            // would put the archive in WAL mode too, which network shares cannot take.
            // The restore is committed whatever this gives: the next opening sets it anyway.
            try {
                archivio.Esegui(QStringLiteral("PRAGMA journal_mode=DELETE"));
            } catch (const EccezioneDB&) {
            }
        } catch (const EccezioneDB& e) {
            return e.errore;
        }
        return {};
    });
    return esito;
}

QString NomeLibero(const QString& cartella, const QString& nome) {
    const QDir dir(cartella);
    const QFileInfo f(nome);
    const QString base = f.completeBaseName();
    const QString estensione = f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
    for (int n = 1;; ++n) {
        const QString candidato =
            n == 1 ? nome : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(estensione);
        const QFileInfo occupato(dir.filePath(candidato));
        // A link that leads nowhere takes its name too.
        if (!occupato.exists() && !occupato.isSymLink()) {
            return candidato;
        }
    }
}

QString NomeDelleCopie(const QString& percorso, const QString& nome) {
    if (!ArchivioSuServer(percorso)) {
        return nome;
    }
    QString base = QFileInfo(nome).completeBaseName();
    if (nome.contains(QLatin1String("://"))) {
        // An address: the copies take the database's name.
        IndirizzoServer indirizzo;
        LeggiIndirizzoServer(nome, indirizzo);
        base = indirizzo.database.isEmpty() ? QStringLiteral("server") : indirizzo.database;
    }
    return base + QLatin1Char('.') + EstensioneCopiaServer;
}

QStringList FiltriCopie() {
    return {QStringLiteral("*.mdb"), QStringLiteral("*.") + EstensioneCopiaServer};
}
