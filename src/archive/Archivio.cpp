#include "archive/Archivio.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>

#include "archive/Ricerca.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/OperazioneInCorso.h"

namespace {
QAtomicInt contatoreConnessioni;

ErroreDB Errore(int codice, const QString& descrizione) {
    return ErroreDB{codice, descrizione};
}
}  // namespace

Archivio::Archivio(const QString& percorso, Apertura apertura)
    : nome_(QStringLiteral("tarvenna-%1").arg(contatoreConnessioni.fetchAndAddRelaxed(1))),
      percorso_(percorso) {
    const QFileInfo file(percorso);
    if (percorso.trimmed().isEmpty()) {
        throw EccezioneDB(
            Errore(CodiciErrore::FileNonTrovato, QStringLiteral("Nessun archivio indicato")));
    }
    if (const ErroreDB lunghezza = ControllaLunghezzaPercorso(percorso); !lunghezza.ok()) {
        throw EccezioneDB(lunghezza);
    }
    const bool esiste = file.exists();
    // A link that loops or leads nowhere is no missing file: nothing is created through it.
    if (!esiste && file.isSymLink()) {
        throw EccezioneDB(Errore(CodiciErrore::CartellaNonAccessibile,
                                 QStringLiteral("Collegamento non valido: ") + percorso));
    }
    if (!esiste && apertura == Apertura::Esistente) {
        throw EccezioneDB(
            Errore(CodiciErrore::FileNonTrovato, QStringLiteral("File non trovato: ") + percorso));
    }
    if (!esiste && !file.absoluteDir().exists()) {
        throw EccezioneDB(Errore(CodiciErrore::PercorsoNonValido,
                                 QStringLiteral("Percorso non valido: ") + percorso));
    }
    if (esiste && file.isDir()) {
        throw EccezioneDB(
            Errore(CodiciErrore::NonUnArchivio, QStringLiteral("È una cartella: ") + percorso));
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
                throw EccezioneDB(Errore(CodiciErrore::NonUnArchivio,
                                         QStringLiteral("Non è un archivio: ") + percorso));
            }
            // The write and read versions of the header: 2 for a file in WAL mode.
            wal = testa.size() > 19 && (testa.at(18) == 2 || testa.at(19) == 2);
        }
    }

    // mode=rw never creates the file, even if it disappears between the test above and here.
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    url.setQuery(esiste ? QStringLiteral("mode=rw") : QStringLiteral("mode=rwc"));
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
    db_.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    if (!db_.open()) {
        Fallisci(db_.lastError());
    }
    // Another program's SQLite file is left exactly as it is, its journal mode included: only
    // a file that already holds the tables every archive has is taken for one (and completed).
    if (pieno && !TabelleDellArchivio(wal)) {
        throw EccezioneDB(Errore(CodiciErrore::NonUnArchivio,
                                 QStringLiteral("Non ha le tabelle di un archivio: ") + percorso));
    }
    // The rollback journal works on network shares, where WAL's shared memory does not; reading
    // the mode also tells at once whether the file is an archive at all.
    Esegui(QStringLiteral("PRAGMA journal_mode=DELETE"));
    Esegui(QStringLiteral("PRAGMA synchronous=FULL"));
    RegistraFunzioniRicerca(Handle());
}

bool Archivio::TabelleDellArchivio(bool wal) {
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
        return Valore(sql).toInt() == servono;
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

Archivio::~Archivio() {
    if (inTransazione_) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome_);
}

sqlite3* Archivio::Handle() const {
    return *static_cast<sqlite3* const*>(db_.driver()->handle().constData());
}

void Archivio::Fallisci(const QSqlError& errore) {
    throw EccezioneDB(
        RifinisciAperturaNegata(ErroreDaSql(errore, scrittura_), percorso_, scrittura_));
}

void Archivio::Inizia(bool scrittura) {
    scrittura_ = scrittura;
    QSqlQuery q(db_);
    if (!q.exec(scrittura ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) {
        Fallisci(q.lastError());
    }
    inTransazione_ = true;
}

void Archivio::Conferma() {
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        Fallisci(q.lastError());
    }
    inTransazione_ = false;
}

void Archivio::Annulla() {
    if (inTransazione_) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        inTransazione_ = false;
    }
}

QSqlQuery Archivio::Esegui(const QString& sql, const QVariantList& parametri) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        Fallisci(q.lastError());
    }
    for (qsizetype i = 0; i < parametri.size(); ++i) {
        const QVariant& p = parametri.at(i);
        // A text is always a text: an empty box read as a null QString is stored as '', never as
        // Null. Null is bound only on purpose, with an invalid QVariant.
        if (p.typeId() == QMetaType::QString && p.toString().isNull()) {
            q.bindValue(static_cast<int>(i), QStringLiteral(""));
        } else {
            q.bindValue(static_cast<int>(i), p);
        }
    }
    if (!q.exec()) {
        Fallisci(q.lastError());
    }
    return q;
}

QVariant Archivio::Valore(const QString& sql, const QVariantList& parametri) {
    QSqlQuery q = Esegui(sql, parametri);
    if (q.next()) {
        return q.value(0);
    }
    if (q.lastError().isValid()) {
        Fallisci(q.lastError());
    }
    return {};
}

bool Archivio::EsisteTabella(const QString& tabella) {
    return Valore(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                 "name = ? COLLATE NOCASE"),
                  {tabella})
               .toInt() > 0;
}

QStringList Archivio::Campi(const QString& tabella) {
    QStringList campi;
    QSqlQuery q = Esegui(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabella});
    while (q.next()) {
        campi << q.value(0).toString();
    }
    return campi;
}

ErroreDB Tenta(const QString& percorso, Modo modo, const std::function<void(Archivio&)>& lavoro) {
    try {
        Archivio a(percorso);
        a.Inizia(modo == Modo::Scrittura);
        lavoro(a);
        a.Conferma();
        return {};
    } catch (const EccezioneDB& e) {
        return e.errore;
    }
}

ErroreDB RiprovaOperazione(Contesto& c, const std::function<ErroreDB()>& tentativo) {
    // Each operation has its full retries, however many earlier ones met a busy archive.
    c.ContatoreErrori = 0;
    for (;;) {
        const ErroreDB errore = tentativo();
        if (errore.ok() || !GestioneErroreDB(c, errore.codice, errore.descrizione)) {
            return errore;
        }
    }
}

ErroreDB Opera(Contesto& c, const QString& percorso, Modo modo,
               const std::function<void(Archivio&)>& lavoro) {
    return RiprovaOperazione(c, [&] { return Tenta(percorso, modo, lavoro); });
}

ErroreDB Opera(Contesto& c, Modo modo, const std::function<void(Archivio&)>& lavoro) {
    return Opera(c, c.PercorsoArchivio, modo, lavoro);
}

bool GestioneErroreDB(Contesto& c, int codice, const QString& descrizione) {
    Q_UNUSED(descrizione);
    c.ContatoreErrori += 1;
    if (c.ContatoreErrori <= 99) {
        if (ErroreOccupato(codice)) {
            // The events handled here are as much part of the wait as the pause's: a window
            // asked to close now must see the operation still under way.
            const OperazioneInCorso inAttesa(c);
            if (c.ElaboraEventi) {
                c.ElaboraEventi();
            }
            if (c.MostraAttesa) {
                c.MostraAttesa();
            }
            Pausa(c, 0.03);
            return true;
        }
        c.ContatoreErrori = 0;
    }
    // From the hundredth failure of an operation on, nothing is retried; the program goes on
    // (it never ends by itself because of a count) and the caller reports the failure.
    return false;
}

void Pausa(Contesto& c, double secondi) {
    const OperazioneInCorso inAttesa(c);
    QElapsedTimer inizio;
    inizio.start();
    const qint64 limite = static_cast<qint64>(secondi * 1000.0);
    while (inizio.elapsed() <= limite) {
        if (c.ElaboraEventi) {
            c.ElaboraEventi();
        }
        QThread::msleep(1);
    }
}

ErroreDB RiprovaSeOccupato(Contesto& c, const std::function<ErroreDB()>& passo,
                           const QDeadlineTimer& scadenza) {
    for (;;) {
        ErroreDB e = passo();
        if (!ErroreOccupato(e.codice) || scadenza.hasExpired()) {
            return e;
        }
        const OperazioneInCorso inAttesa(c);
        if (c.MostraAttesa) {
            c.MostraAttesa();
        }
        // A short breath, so that a lock held by another copy can be released.
        Pausa(c, 0.01);
    }
}

ErroreDB RiprovaSeOccupato(Contesto& c, const std::function<ErroreDB()>& passo) {
    return RiprovaSeOccupato(c, passo, ScadenzaAttesa(c));
}

QDeadlineTimer ScadenzaAttesa(const Contesto& c) {
    return QDeadlineTimer(static_cast<qint64>(c.AttesaMassimaSecondi * 1000.0));
}

ErroreDB ArchivioSenzaMovimenti(Contesto& c, const QString& percorso, bool& vuoto) {
    return Opera(c, percorso, Modo::Lettura, [&](Archivio& a) {
        vuoto = !a.Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE Indice > 0)")
                              .arg(Schema::Nome(Schema::TabellaMovimenti)))
                     .toBool();
    });
}

bool ArchivioVuoto(Contesto& c, const QString& percorso) {
    bool vuoto = true;
    return !ArchivioSenzaMovimenti(c, percorso, vuoto).ok() || vuoto;
}

QString RaddoppiaApici(const QString& testo) {
    QString risultato;
    risultato.reserve(testo.size());
    for (const QChar ch : testo) {
        risultato.append(ch);
        if (ch == QLatin1Char('\'')) {
            risultato.append(ch);
        }
    }
    return risultato;
}
