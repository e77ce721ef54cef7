/*
 * Runs one SQL query directly on SQLite's C interface. The constructor compiles the statement and
 * binds the parameters, Avanti steps through the rows, the column readers look at the current row,
 * and the destructor releases the statement. The readers make sense only after Avanti has returned
 * true. Failures leave as EccezioneDB, mapped as those of a step that holds no write lock.
 */
#include "archive/Lettura.h"

#include <sqlite3.h>

#include <QSqlDriver>

#include "archive/Archivio.h"

Lettura::Lettura(Archivio& archivio, const QString& sql, const QVariantList& parametri)
    : archivio_(archivio) {
    const QByteArray testo = sql.toUtf8();
    const int esito = sqlite3_prepare_v2(archivio_.Handle(), testo.constData(),
                                         static_cast<int>(testo.size()), &istruzione_, nullptr);
    if (esito != SQLITE_OK) {
        // A failed compilation leaves the statement null, so throwing here leaks nothing.
        Fallisci(esito);
    }
    for (qsizetype i = 0; i < parametri.size(); ++i) {
        const QVariant& p = parametri.at(i);
        // SQLite numbers parameters from 1, but result columns from 0.
        const int n = static_cast<int>(i) + 1;
        int legato = SQLITE_OK;
        switch (p.typeId()) {
            // Only an invalid QVariant binds NULL; a null QString takes the default branch and
            // binds empty text.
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
                const QByteArray valore = p.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since `valore` is gone before the
                // first step.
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
}

bool Lettura::Avanti() {
    // Stop at the first false: stepping a finished statement again restarts the query.
    const int esito = sqlite3_step(istruzione_);
    if (esito == SQLITE_ROW) {
        return true;
    }
    if (esito == SQLITE_DONE) {
        return false;
    }
    Fallisci(esito);
}

bool Lettura::Nullo(int colonna) const {
    // Ask this before Byte on the same column, as a text conversion can disturb the reported type.
    // Intero and Reale give 0 for NULL, so only this tells the two apart.
    return sqlite3_column_type(istruzione_, colonna) == SQLITE_NULL;
}

qint64 Lettura::Intero(int colonna) const {
    return sqlite3_column_int64(istruzione_, colonna);
}

double Lettura::Reale(int colonna) const {
    return sqlite3_column_double(istruzione_, colonna);
}

QByteArrayView Lettura::Byte(int colonna) const {
    // The text is fetched before its size, so that the size counts the UTF-8 form; NULL gives an
    // empty view.
    const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(istruzione_, colonna));
    return {testo, sqlite3_column_bytes(istruzione_, colonna)};
}

void Lettura::Fallisci(int codice) const {
    throw EccezioneDB(
        ErroreDaSqlite(codice, QString::fromUtf8(sqlite3_errmsg(archivio_.Handle())), false));
}
