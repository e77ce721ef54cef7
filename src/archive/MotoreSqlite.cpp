#include "archive/MotoreSqlite.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

#include "archive/Archivio.h"
#include "archive/ErroriMotore.h"
#include "archive/Ricerca.h"
#include "archive/RiepilogoMovimenti.h"
#include "archive/Schema.h"

namespace {
ErroreDB Rifiuto(int codice, const QString& descrizione) {
    return ErroreDB{codice, descrizione};
}

QString Virgolette(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

QString DefinizioneSql(const DefinizioneCampo& campo) {
    const QString nome = QLatin1String(campo.nome);
    const QString col = Virgolette(nome);
    switch (campo.tipo) {
        case TipoCampo::Contatore:
            return col + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        case TipoCampo::Lungo:
            return col + QStringLiteral(" INTEGER");
        case TipoCampo::Doppio:
            return col + QStringLiteral(" REAL");
        case TipoCampo::Data:
            // Kept as 'YYYY-MM-DD', which sorts and compares as dates do.
            return col + QStringLiteral(
                             " TEXT CONSTRAINT \"data_%1\" CHECK (%2 IS NULL OR %2 IS "
                             "date(%2, '+0 days'))")
                             .arg(nome, col);
        case TipoCampo::Testo: {
            QString s = col + QStringLiteral(
                                  " TEXT COLLATE NOCASE CONSTRAINT \"lunghezza_%1\" "
                                  "CHECK (length(%2) <= %3)")
                                  .arg(nome, col)
                                  .arg(campo.dimensione);
            if (!campo.ammetteVuoto) {
                s += QStringLiteral(" CONSTRAINT \"vuoto_%1\" CHECK (length(%2) > 0)")
                         .arg(nome, col);
            }
            return s;
        }
        case TipoCampo::Memo:
            return col + QStringLiteral(" TEXT COLLATE NOCASE");
        case TipoCampo::Binario:
            return col + QStringLiteral(" BLOB");
    }
    return col;
}
}  // namespace

void MotoreSqlite::Apri(Archivio& a, bool creaSeManca) {
    const QString& percorso = percorso_;
    const QFileInfo file(percorso);
    if (percorso.trimmed().isEmpty()) {
        throw EccezioneDB(
            Rifiuto(CodiciErrore::FileNonTrovato, QStringLiteral("Nessun archivio indicato")));
    }
    if (const ErroreDB lunghezza = ControllaLunghezzaPercorso(percorso); !lunghezza.ok()) {
        throw EccezioneDB(lunghezza);
    }
    const bool esiste = file.exists();
    // A link that loops or leads nowhere is no missing file: nothing is created through it.
    if (!esiste && file.isSymLink()) {
        throw EccezioneDB(Rifiuto(CodiciErrore::CartellaNonAccessibile,
                                  QStringLiteral("Collegamento non valido: ") + percorso));
    }
    if (!esiste && !creaSeManca) {
        throw EccezioneDB(
            Rifiuto(CodiciErrore::FileNonTrovato, QStringLiteral("File non trovato: ") + percorso));
    }
    if (!esiste && !file.absoluteDir().exists()) {
        throw EccezioneDB(Rifiuto(CodiciErrore::PercorsoNonValido,
                                  QStringLiteral("Percorso non valido: ") + percorso));
    }
    if (esiste && file.isDir()) {
        throw EccezioneDB(
            Rifiuto(CodiciErrore::NonUnArchivio, QStringLiteral("È una cartella: ") + percorso));
    }
    // SQLite takes a file too short for its header as an empty database and would write into
    // it: a file that does not begin as an archive is never opened as one. (An empty file holds
    // nothing to lose and becomes an archive.)
    bool wal = false;
    const bool pieno = esiste && file.size() > 0;
    if (pieno) {
        QFile f(percorso);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray testa = f.read(100);
            if (!testa.startsWith(QByteArray("SQLite format 3", 16))) {
                throw EccezioneDB(Rifiuto(CodiciErrore::NonUnArchivio,
                                          QStringLiteral("Non è un archivio: ") + percorso));
            }
            // The write and read versions of the header: 2 for a file in WAL mode.
            wal = testa.size() > 19 && (testa.at(18) == 2 || testa.at(19) == 2);
        }
    }

    // mode=rw never creates the file, even if it disappears between the test above and here.
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    url.setQuery(esiste ? QStringLiteral("mode=rw") : QStringLiteral("mode=rwc"));
    QSqlDatabase& db = a.db();
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), a.NomeConnessione());
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open()) {
        a.Fallisci(db.lastError());
    }
    // Another program's SQLite file is left exactly as it is, its journal mode included: only
    // a file that already holds the tables every archive has is taken for one (and completed).
    if (pieno && !TabelleDellArchivio(a, wal)) {
        throw EccezioneDB(Rifiuto(CodiciErrore::NonUnArchivio,
                                  QStringLiteral("Non ha le tabelle di un archivio: ") + percorso));
    }
    // The rollback journal works on network shares, where WAL's shared memory does not; reading
    // the mode also tells at once whether the file is an archive at all.
    a.Esegui(QStringLiteral("PRAGMA journal_mode=DELETE"));
    a.Esegui(QStringLiteral("PRAGMA synchronous=FULL"));
    RegistraFunzioniRicerca(a.Handle());
}

bool MotoreSqlite::TabelleDellArchivio(Archivio& a, bool wal) {
    QStringList nomi;
    for (const DefinizioneTabella* t : Schema::TabelleIndispensabili()) {
        nomi << QLatin1String(t->nome);
    }
    const int servono = static_cast<int>(nomi.size());
    const QString sql = QStringLiteral(
                            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name "
                            "COLLATE NOCASE IN ('%1')")
                            .arg(nomi.join(QStringLiteral("', '")));
    if (!wal) {
        // A plain read: it takes the shared lock only, and a busy archive is waited for as usual.
        return a.Valore(sql).toInt() == servono;
    }
    // A file in WAL mode is read as it lies, without its -wal and -shm files being made or
    // checkpointed: the program's own archives never stay in WAL mode, so one that does is looked
    // at without touching it.
    QUrl url = QUrl::fromLocalFile(QFileInfo(percorso_).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=ro&immutable=1"));
    sqlite3* sonda = nullptr;
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    int esito =
        sqlite3_open_v2(uri.constData(), &sonda, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* q = nullptr;
    int conte = 0;
    if (esito == SQLITE_OK) {
        const QByteArray testo = sql.toUtf8();
        esito = sqlite3_prepare_v2(sonda, testo.constData(), -1, &q, nullptr);
    }
    if (esito == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
        conte = sqlite3_column_int(q, 0);
    } else {
        esito = sonda != nullptr ? sqlite3_errcode(sonda) : SQLITE_CANTOPEN;
    }
    const QString motore = sonda != nullptr ? QString::fromUtf8(sqlite3_errmsg(sonda)) : QString();
    sqlite3_finalize(q);
    sqlite3_close(sonda);
    if (esito != SQLITE_OK) {
        throw EccezioneDB(
            RifinisciAperturaNegata(ErroreDaSqlite(esito, motore, false), percorso_, false));
    }
    return conte == servono;
}

QStringList MotoreSqlite::Inizio(bool scrittura) const {
    return {scrittura ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")};
}

ErroreDB MotoreSqlite::Errore(const QSqlError& errore, bool scrittura) const {
    return RifinisciAperturaNegata(ErroreDaSql(errore, scrittura), percorso_, scrittura);
}

QString MotoreSqlite::Identificatore(const QString& nome) const {
    return Virgolette(nome);
}

QString MotoreSqlite::OrdineSenzaIndice(const QString& campo) const {
    // A unary plus keeps the column's collation but makes the term no longer the bare column.
    return QLatin1Char('+') + campo;
}

QString MotoreSqlite::ConfrontoSenzaIndice(const QString& campo) const {
    return OrdineSenzaIndice(campo);
}

QString MotoreSqlite::OrdineNulli(bool) const {
    // Already the engine's own order.
    return {};
}

QString MotoreSqlite::EsisteTabellaSql() const {
    return QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
}

QString MotoreSqlite::CampiSql() const {
    return QStringLiteral("SELECT name FROM pragma_table_info(?)");
}

QString MotoreSqlite::CreaTabellaSql(const DefinizioneTabella& tabella) const {
    return QStringLiteral("CREATE TABLE %1 (%2) STRICT")
        .arg(Virgolette(QLatin1String(tabella.nome)), DefinizioneSql(tabella.campi.front()));
}

QString MotoreSqlite::AggiungiCampoSql(const DefinizioneTabella& tabella,
                                       const DefinizioneCampo& campo) const {
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(Virgolette(QLatin1String(tabella.nome)), DefinizioneSql(campo));
}

QString MotoreSqlite::CreaIndiceSql(const DefinizioneTabella& tabella,
                                    const DefinizioneIndice& indice) const {
    QString campi = Virgolette(QLatin1String(indice.campo));
    // Every index of a file archive ends with the row's key already, in order: the counter
    // named again would only be stored twice.
    const DefinizioneCampo& primo = tabella.campi.front();
    const bool contatore = indice.secondo != nullptr && primo.tipo == TipoCampo::Contatore &&
                           QLatin1String(indice.secondo) == QLatin1String(primo.nome);
    if (indice.secondo != nullptr && !contatore) {
        campi += QStringLiteral(", ") + Virgolette(QLatin1String(indice.secondo));
    }
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(indice.univoco ? QStringLiteral("UNIQUE ") : QString(),
             Virgolette(Schema::NomeIndice(tabella, indice)),
             Virgolette(QLatin1String(tabella.nome)), campi);
}

QString MotoreSqlite::IndiciSql() const {
    return QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE");
}

bool MotoreSqlite::SenzaTabelle() {
    return QFileInfo(percorso_).size() == 0;
}

QString MotoreSqlite::ImportoEsattoSql(const QString& x) const {
    // round() keeps its work in doubles below 2^52, so the test is the same on every SQLite that
    // may run the triggers (a tool's own among them).
    return QStringLiteral("(abs(%1) <= %2 AND round(%1 * %3) / %3.0 = %1)")
        .arg(x, QString::number(RiepilogoMovimenti::ImportoMassimoEsatto, 'f', 1))
        .arg(RiepilogoMovimenti::UnitaPerEuro);
}

QString MotoreSqlite::UnitaImportoSql(const QString& x) const {
    return QStringLiteral("CAST(round(%1 * %2) AS INTEGER)")
        .arg(x)
        .arg(RiepilogoMovimenti::UnitaPerEuro);
}

namespace {
// One movement's row added to the summary `segno` times, as a trigger's statement: a day and
// class met for the first time get a row, a known one adds to it. SQLite's unique keys let
// Nulls be distinct, so the key names each Null as a value no class takes.
QString AggiungiAlRiepilogo(const Motore& m, const QString& riga, const QString& segno) {
    return QStringLiteral(
               "INSERT INTO %1 (%2) SELECT %3 WHERE %4.Indice > 0 ON CONFLICT "
               "(ifnull(DataScadenza, "
               "''), ifnull(Chiuso, -1), ifnull(Pagamento, -1), ifnull(Incasso, -1)) DO UPDATE SET "
               "Numero = Numero + excluded.Numero, SommaPagamenti = SommaPagamenti + "
               "excluded.SommaPagamenti, SommaIncassi = SommaIncassi + excluded.SommaIncassi, "
               "Inesatti = Inesatti + excluded.Inesatti;")
        .arg(RiepilogoMovimenti::Tabella, RiepilogoMovimenti::Colonne,
             RiepilogoMovimenti::ValoriSql(m, riga, segno), riga);
}
}  // namespace

QStringList MotoreSqlite::CreaRiepilogoSql() const {
    using namespace RiepilogoMovimenti;
    const QString movimenti = Schema::Nome(Schema::TabellaMovimenti);
    return {
        QStringLiteral("CREATE TABLE %1 (DataScadenza TEXT, Chiuso INTEGER, Pagamento INTEGER, "
                       "Incasso INTEGER, Numero INTEGER NOT NULL, SommaPagamenti INTEGER NOT "
                       "NULL, SommaIncassi INTEGER NOT NULL, Inesatti INTEGER NOT NULL) STRICT")
            .arg(Tabella),
        QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (ifnull(DataScadenza, ''), ifnull(Chiuso, "
                       "-1), ifnull(Pagamento, -1), ifnull(Incasso, -1))")
            .arg(IndiceChiave, Tabella),
        QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(IndiceDate, Tabella, Colonne),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
            .arg(TriggerInserimento, movimenti,
                 AggiungiAlRiepilogo(*this, QStringLiteral("NEW"), QStringLiteral("1"))),
        // Only a change of what the summary holds: a new state or description costs nothing.
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Indice, DataScadenza, Pagamento, "
                       "Incasso, Chiuso ON %2 BEGIN %3 %4 END")
            .arg(TriggerModifica, movimenti,
                 AggiungiAlRiepilogo(*this, QStringLiteral("OLD"), QStringLiteral("-1")),
                 AggiungiAlRiepilogo(*this, QStringLiteral("NEW"), QStringLiteral("1"))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
            .arg(TriggerCancellazione, movimenti,
                 AggiungiAlRiepilogo(*this, QStringLiteral("OLD"), QStringLiteral("-1"))),
    };
}

QStringList MotoreSqlite::TogliRiepilogoSql() const {
    using namespace RiepilogoMovimenti;
    return {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerInserimento),
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerModifica),
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerCancellazione),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(Tabella)};
}

QString MotoreSqlite::RiepilogoPresenteSql() const {
    using namespace RiepilogoMovimenti;
    return QStringLiteral(
               "SELECT CASE WHEN count(*) = 6 THEN 1 ELSE 0 END FROM sqlite_schema WHERE (type = "
               "'table' AND name = '%1') OR (type = 'index' AND name IN ('%2', '%7') AND "
               "tbl_name = '%1') OR (type = 'trigger' AND tbl_name = '%3' COLLATE NOCASE AND name "
               "IN ('%4', '%5', '%6'))")
        .arg(Tabella, IndiceChiave, Schema::Nome(Schema::TabellaMovimenti), TriggerInserimento,
             TriggerModifica, TriggerCancellazione, IndiceDate);
}
