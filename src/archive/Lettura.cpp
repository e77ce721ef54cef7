/*
 * Runs one query and hands out its rows forward, one at a time, from an SQLite file or a
 * PostgreSQL server. The constructor prepares and binds the statement, or ApriServer sends it;
 * Avanti must then return true before Nullo, Intero, Reale or Byte may read the current row. A
 * null `istruzione_` is what sends these calls down the server path. There, a query inside a
 * transaction is read through a cursor in blocks, while outside one the whole result is held in
 * `blocco_`. Failures are thrown as EccezioneDB.
 */
#include "archive/Lettura.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QSqlDriver>
#include <charconv>
#include <vector>

#ifdef TARVENNA_SERVER
#include <libpq-fe.h>

#include "archive/MotorePostgres.h"
#endif

#include "archive/Archivio.h"

namespace {
#ifdef TARVENNA_SERVER
// Rows fetched from the server's cursor at a time: few round trips, and a bounded memory however
// many rows the query gives.
constexpr int RigheBlocco = 5000;

// Cursors open in one transaction must have different names; the atomic count keeps them distinct
// across threads too.
QAtomicInt contatoreCursori;

// The program's own statements number their parameters "?"; libpq's "$1", "$2"... A "?" inside a
// quoted literal or name is left alone.
QByteArray Numerati(const QString& sql) {
    const QByteArray testo = sql.toUtf8();
    QByteArray fuori;
    fuori.reserve(testo.size() + 16);
    char quota = 0;
    int n = 0;
    for (const char ch : testo) {
        if (quota != 0) {
            if (ch == quota) {
                quota = 0;
            }
            fuori += ch;
        } else if (ch == '\'' || ch == '"') {
            // A doubled quote needs no case of its own: in 'l''ora?' the second quote closes the
            // text and the third opens it again, so the "?" is still inside.
            quota = ch;
            fuori += ch;
        } else if (ch == '?') {
            fuori += '$' + QByteArray::number(++n);
        } else {
            fuori += ch;
        }
    }
    return fuori;
}
#endif
}  // namespace

Lettura::Lettura(Archivio& archivio, const QString& sql, const QVariantList& parametri)
    : archivio_(archivio) {
    if (archivio_.motore().Server()) {
        ApriServer(sql, parametri);
        return;
    }
    const QByteArray testo = sql.toUtf8();
    const int esito = sqlite3_prepare_v2(archivio_.Handle(), testo.constData(),
                                         static_cast<int>(testo.size()), &istruzione_, nullptr);
    if (esito != SQLITE_OK) {
        Fallisci(esito);
    }
    for (qsizetype i = 0; i < parametri.size(); ++i) {
        const QVariant& p = parametri.at(i);
        const int n = static_cast<int>(i) + 1;
        int legato = SQLITE_OK;
        switch (p.typeId()) {
            case QMetaType::UnknownType:
                legato = sqlite3_bind_null(istruzione_, n);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                legato = sqlite3_bind_int64(istruzione_, n, p.toLongLong());
                break;
            case QMetaType::Double:
                legato = sqlite3_bind_double(istruzione_, n, p.toDouble());
                break;
            default: {
                // `valore` ends with this block, before the statement runs, so SQLITE_TRANSIENT
                // makes SQLite keep its own copy.
                const QByteArray valore = p.toString().toUtf8();
                legato = sqlite3_bind_text(istruzione_, n, valore.constData(),
                                           static_cast<int>(valore.size()), SQLITE_TRANSIENT);
            }
        }
        if (legato != SQLITE_OK) {
            // The destructor does not run for a constructor that throws: the statement goes
            // now, or the connection could not close.
            const ErroreDB errore = ErroreDaSqlite(
                legato, QString::fromUtf8(sqlite3_errmsg(archivio_.Handle())), false);
            sqlite3_finalize(istruzione_);
            istruzione_ = nullptr;
            throw EccezioneDB(errore);
        }
    }
}

Lettura::~Lettura() {
    sqlite3_finalize(istruzione_);
#ifdef TARVENNA_SERVER
    PQclear(blocco_);
    // The cursor ends with its transaction, and in a failed transaction the server refuses CLOSE,
    // so it is sent only while the transaction is open and sound.
    pg_conn* c = archivio_.HandleServer();
    if (!cursore_.isEmpty() && c != nullptr && PQstatus(c) == CONNECTION_OK &&
        PQtransactionStatus(c) == PQTRANS_INTRANS) {
        PQclear(PQexec(c, QByteArray("CLOSE " + cursore_).constData()));
    }
#endif
}

void Lettura::ApriServer(const QString& sql, const QVariantList& parametri) {
#ifdef TARVENNA_SERVER
    pg_conn* c = archivio_.HandleServer();
    std::vector<QByteArray> valori;
    std::vector<const char*> puntatori;
    valori.reserve(static_cast<size_t>(parametri.size()));
    for (const QVariant& p : parametri) {
        switch (p.typeId()) {
            case QMetaType::UnknownType:
                valori.emplace_back();
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                valori.push_back(QByteArray::number(p.toLongLong()));
                break;
            case QMetaType::Double:
                valori.push_back(QByteArray::number(p.toDouble(), 'g', 17));
                break;
            default:
                // A text is a text, never Null, as Archivio binds it.
                valori.push_back(p.toString().toUtf8());
                if (valori.back().isNull()) {
                    valori.back() = QByteArray("");
                }
        }
        // A null pointer is how libpq receives Null: the empty array left for a missing value
        // gives one, while the "" set for an empty text does not.
        puntatori.push_back(valori.back().isNull() ? nullptr : valori.back().constData());
    }
    QByteArray testo = Numerati(sql);
    // PostgreSQL keeps a plain cursor only inside a transaction; outside one the query runs as it
    // is and gives its rows at once.
    const bool inTransazione = PQtransactionStatus(c) == PQTRANS_INTRANS;
    if (inTransazione) {
        cursore_ = "tarvenna_lettura_" + QByteArray::number(contatoreCursori.fetchAndAddRelaxed(1));
        testo = "DECLARE " + cursore_ + " NO SCROLL CURSOR FOR " + testo;
    }
    // With no types given the server infers them; the final 0 asks for results as text, which
    // Intero and Reale parse.
    PGresult* r = PQexecParams(c, testo.constData(), static_cast<int>(puntatori.size()), nullptr,
                               puntatori.data(), nullptr, nullptr, 0);
    const ExecStatusType stato = PQresultStatus(r);
    // DECLARE answers PGRES_COMMAND_OK, a plain query PGRES_TUPLES_OK. A null result counts as a
    // fatal error and also goes to FallisciServer, which frees `r` and throws.
    if (stato != PGRES_COMMAND_OK && stato != PGRES_TUPLES_OK) {
        cursore_.clear();
        FallisciServer(r);
    }
    if (inTransazione) {
        PQclear(r);
    } else {
        blocco_ = r;
    }
#else
    Q_UNUSED(sql);
    Q_UNUSED(parametri);
#endif
}

bool Lettura::AvantiServer() {
#ifdef TARVENNA_SERVER
    if (blocco_ != nullptr && riga_ + 1 < PQntuples(blocco_)) {
        ++riga_;
        return true;
    }
    if (cursore_.isEmpty()) {
        return false;
    }
    // Released and set to null before the fetch, so that if it fails the destructor does not free
    // the block twice. Views that Byte gave into the old block end here.
    PQclear(blocco_);
    blocco_ = nullptr;
    riga_ = -1;
    // With 12000 rows the fetches bring 5000, 5000, 2000 and then none; the empty block ends the
    // reading.
    const QByteArray fetch =
        "FETCH FORWARD " + QByteArray::number(RigheBlocco) + " FROM " + cursore_;
    PGresult* r = PQexec(archivio_.HandleServer(), fetch.constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        FallisciServer(r);
    }
    blocco_ = r;
    if (PQntuples(r) == 0) {
        return false;
    }
    riga_ = 0;
    return true;
#else
    return false;
#endif
}

void Lettura::FallisciServer(pg_result* r) {
#ifdef TARVENNA_SERVER
    pg_conn* c = archivio_.HandleServer();
    const char* stato = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    // The texts are copied into the error before PQclear frees them. A failure without an
    // SQLSTATE, such as a lost connection, passes an empty code.
    const ErroreDB e = ErroreDaPostgres(
        QString::fromLatin1(stato != nullptr ? stato : ""),
        QString::fromUtf8(r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed(),
        c == nullptr || PQstatus(c) != CONNECTION_OK);
    PQclear(r);
    throw EccezioneDB(e);
#else
    Q_UNUSED(r);
    throw EccezioneDB({CodiciErrore::ErroreGenerico, QString()});
#endif
}

bool Lettura::Avanti() {
    if (istruzione_ == nullptr) {
        return AvantiServer();
    }
    // After SQLITE_DONE another sqlite3_step would start the query afresh, so the end is
    // remembered.
    if (finita_) {
        return false;
    }
    const int esito = sqlite3_step(istruzione_);
    if (esito == SQLITE_ROW) {
        return true;
    }
    if (esito == SQLITE_DONE) {
        finita_ = true;
        return false;
    }
    Fallisci(esito);
}

bool Lettura::Nullo(int colonna) const {
#ifdef TARVENNA_SERVER
    if (istruzione_ == nullptr) {
        return PQgetisnull(blocco_, riga_, colonna) != 0;
    }
#endif
    return sqlite3_column_type(istruzione_, colonna) == SQLITE_NULL;
}

qint64 Lettura::Intero(int colonna) const {
#ifdef TARVENNA_SERVER
    if (istruzione_ == nullptr) {
        // A Null arrives as an empty text and from_chars leaves `v` at 0, the value SQLite gives
        // for a Null too; Nullo tells it from a real 0.
        const QByteArrayView t = Byte(colonna);
        qint64 v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
#endif
    return sqlite3_column_int64(istruzione_, colonna);
}

double Lettura::Reale(int colonna) const {
#ifdef TARVENNA_SERVER
    if (istruzione_ == nullptr) {
        // The server writes a double in its shortest exact form: read back, it is the same value.
        const QByteArrayView t = Byte(colonna);
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
#endif
    return sqlite3_column_double(istruzione_, colonna);
}

// The view owns nothing: it holds only until the next Avanti or, on SQLite, until the column is
// read as another type.
QByteArrayView Lettura::Byte(int colonna) const {
#ifdef TARVENNA_SERVER
    if (istruzione_ == nullptr) {
        return {PQgetvalue(blocco_, riga_, colonna), PQgetlength(blocco_, riga_, colonna)};
    }
#endif
    // The text is asked for first, since that may convert the value to UTF-8 and so change the
    // length sqlite3_column_bytes gives.
    const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(istruzione_, colonna));
    return {testo, sqlite3_column_bytes(istruzione_, colonna)};
}

// The false says that a reading holds no write lock, so a busy archive becomes BloccoEsclusivo and
// not RecordBloccato.
void Lettura::Fallisci(int codice) const {
    throw EccezioneDB(
        ErroreDaSqlite(codice, QString::fromUtf8(sqlite3_errmsg(archivio_.Handle())), false));
}
