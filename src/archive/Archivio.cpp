#include "archive/Archivio.h"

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

#include "archive/IndirizzoServer.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/OperazioneInCorso.h"

namespace {
QAtomicInt contatoreConnessioni;
}  // namespace

Archivio::Archivio(const QString& percorso, Apertura apertura)
    : nome_(QStringLiteral("tarvenna-%1").arg(contatoreConnessioni.fetchAndAddRelaxed(1))),
      percorso_(percorso),
      motore_(CreaMotore(percorso)) {
    try {
        motore_->Apri(*this, apertura == Apertura::CreaSeManca);
    } catch (...) {
        // The destructor does not run for a constructor that throws: the connection goes here.
        Chiudi();
        throw;
    }
}

Archivio::~Archivio() {
    Chiudi();
}

void Archivio::Chiudi() {
    if (inTransazione_ && db_.isOpen()) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
    inTransazione_ = false;
    db_.close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(nome_)) {
        QSqlDatabase::removeDatabase(nome_);
    }
}

sqlite3* Archivio::Handle() const {
    if (motore_->Server() || !db_.isOpen()) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(db_.driver()->handle().constData());
}

pg_conn* Archivio::HandleServer() const {
    if (!motore_->Server() || !db_.isOpen()) {
        return nullptr;
    }
    return *static_cast<pg_conn* const*>(db_.driver()->handle().constData());
}

void Archivio::Fallisci(const QSqlError& errore) {
    throw EccezioneDB(motore_->Errore(errore, scrittura_));
}

void Archivio::Inizia(bool scrittura) {
    scrittura_ = scrittura;
    for (const QString& sql : motore_->Inizio(scrittura)) {
        QSqlQuery q(db_);
        if (!q.exec(sql)) {
            Fallisci(q.lastError());
        }
        inTransazione_ = true;
    }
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
    // A statement without values runs as it is: a server prepares only queries, not the SET,
    // SAVEPOINT or CREATE statements of the structure check.
    if (parametri.isEmpty()) {
        if (!q.exec(sql)) {
            Fallisci(q.lastError());
        }
        return q;
    }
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

QSqlQuery Archivio::Prepara(const QString& sql) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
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
    return Valore(motore_->EsisteTabellaSql(), {tabella}).toInt() > 0;
}

QStringList Archivio::Campi(const QString& tabella) {
    QStringList campi;
    QSqlQuery q = Esegui(motore_->CampiSql(), {tabella});
    while (q.next()) {
        campi << q.value(0).toString();
    }
    return campi;
}

QStringList Archivio::Indici(const QString& tabella) {
    QStringList indici;
    QSqlQuery q = Esegui(motore_->IndiciSql(), {tabella});
    while (q.next()) {
        indici << q.value(0).toString();
    }
    return indici;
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

bool ArchivioPresente(const QString& percorso) {
    if (!ArchivioSuServer(percorso)) {
        return QFileInfo::exists(percorso);
    }
    try {
        Archivio a(percorso);
        return true;
    } catch (const EccezioneDB& e) {
        return e.errore.codice != CodiciErrore::FileNonTrovato;
    }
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
