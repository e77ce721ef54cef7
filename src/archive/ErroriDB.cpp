/*
 * Turns SQLite failures into the program's own error codes and finds which field refused a text as
 * too long. ErroreDaSql takes the number out of a Qt error and leaves the classification to
 * ErroreDaSqlite, which also serves callers that use SQLite directly. CampoRifiutato works on such
 * a result afterwards, reading the constraint name back out of its description, so that text must
 * keep the engine's message.
 */
#include "archive/ErroriDB.h"

#include <QRegularExpression>
#include <QSqlError>

#include "archive/Schema.h"

namespace {
// SQLite's primary result codes, as the driver reports them.
constexpr int SQLITE_ERROR_ = 1;
constexpr int SQLITE_PERM_ = 3;
constexpr int SQLITE_BUSY_ = 5;
constexpr int SQLITE_LOCKED_ = 6;
constexpr int SQLITE_READONLY_ = 8;
constexpr int SQLITE_IOERR_ = 10;
constexpr int SQLITE_CORRUPT_ = 11;
constexpr int SQLITE_FULL_ = 13;
constexpr int SQLITE_CANTOPEN_ = 14;
constexpr int SQLITE_CONSTRAINT_ = 19;
constexpr int SQLITE_NOTADB_ = 26;
}  // namespace

ErroreDB ErroreDaSql(const QSqlError& errore, bool scrittura) {
    bool convertito = false;
    // An error whose native code is empty or not a number cannot be classified and stays generic.
    const int nativo = errore.nativeErrorCode().toInt(&convertito);
    if (!convertito) {
        return ErroreDB{CodiciErrore::ErroreGenerico, errore.text()};
    }
    ErroreDB e = ErroreDaSqlite(nativo, errore.databaseText(), scrittura);
    // The classification reads the engine's message alone; the description then takes Qt's joined
    // text, which still holds the constraint name CampoRifiutato looks for.
    e.descrizione = errore.text();
    return e;
}

ErroreDB ErroreDaSqlite(int codice, const QString& motore, bool scrittura) {
    using namespace CodiciErrore;
    ErroreDB e{ErroreGenerico, motore};
    // The low byte is the primary code, so extended codes fall into the same cases: 2067 & 0xff is
    // 19, a constraint failure.
    switch (codice & 0xff) {
        case SQLITE_BUSY_:
        case SQLITE_LOCKED_:
            e.codice = scrittura ? RecordBloccato : BloccoEsclusivo;
            break;
        case SQLITE_PERM_:
        case SQLITE_READONLY_:
        case SQLITE_CANTOPEN_:
            e.codice = AperturaNegata;
            break;
        case SQLITE_NOTADB_:
            e.codice = NonUnArchivio;
            break;
        case SQLITE_CORRUPT_:
            e.codice = ArchivioDanneggiato;
            break;
        case SQLITE_FULL_:
            e.codice = DiscoPieno;
            break;
        case SQLITE_IOERR_:
            e.codice = ErroreDisco;
            break;
        case SQLITE_CONSTRAINT_:
            // The primary code does not tell which constraint failed, so the message decides; one
            // that matches nothing here, such as a NOT NULL failure, stays ErroreGenerico.
            if (motore.contains(QLatin1String("UNIQUE")) ||
                motore.contains(QLatin1String("PRIMARY KEY"))) {
                e.codice = ChiaveDuplicata;
            } else if (motore.contains(QLatin1String("vuoto_"))) {
                e.codice = TestoVuotoNonAmmesso;
            } else if (motore.contains(QLatin1String("lunghezza_"))) {
                e.codice = TestoTroppoLungo;
            }
            break;
        case SQLITE_ERROR_:
            if (motore.startsWith(QLatin1String("no such table"))) {
                e.codice = TabellaNonTrovata;
            } else if (motore.startsWith(QLatin1String("no such column")) ||
                       motore.contains(QLatin1String("has no column named"))) {
                e.codice = CampoNonTrovato;
            }
            break;
        default:
            break;
    }
    return e;
}

CampoTroppoLungo CampoRifiutato(const ErroreDB& errore,
                                std::initializer_list<const DefinizioneTabella*> tabelle) {
    if (errore.codice != CodiciErrore::TestoTroppoLungo) {
        return {};
    }
    // The check on a text's length is named after its field when the table is built.
    static const QRegularExpression vincolo(QStringLiteral("lunghezza_(\\w+)"));
    const QRegularExpressionMatch trovato = vincolo.match(errore.descrizione);
    if (!trovato.hasMatch()) {
        return {};
    }
    const QString campo = trovato.captured(1);
    for (const DefinizioneTabella* tabella : tabelle) {
        for (const DefinizioneCampo& definizione : tabella->campi) {
            // The first table in the caller's order with that field wins, so a name shared by two
            // tables gives the first one's size.
            if (campo.compare(QLatin1String(definizione.nome), Qt::CaseInsensitive) == 0) {
                return {QString::fromLatin1(definizione.nome), definizione.dimensione};
            }
        }
    }
    return {};
}
