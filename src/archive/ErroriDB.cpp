#include "archive/ErroriDB.h"

#include <QSqlError>

namespace {
// SQLite's primary result codes, as the driver reports them.
constexpr int SQLITE_ERROR_ = 1;
constexpr int SQLITE_PERM_ = 3;
constexpr int SQLITE_BUSY_ = 5;
constexpr int SQLITE_LOCKED_ = 6;
constexpr int SQLITE_READONLY_ = 8;
constexpr int SQLITE_CORRUPT_ = 11;
constexpr int SQLITE_CANTOPEN_ = 14;
constexpr int SQLITE_CONSTRAINT_ = 19;
constexpr int SQLITE_NOTADB_ = 26;
}  // namespace

bool ErroreOccupato(int codice) {
    using namespace CodiciErrore;
    return codice == OggettoMancante || codice == AperturaNegata || codice == RecordBloccato ||
           codice == BloccoEsclusivo;
}

ErroreDB ErroreDaSql(const QSqlError& errore, bool scrittura) {
    bool convertito = false;
    const int nativo = errore.nativeErrorCode().toInt(&convertito);
    if (!convertito) {
        return ErroreDB{CodiciErrore::ErroreGenerico, errore.text()};
    }
    ErroreDB e = ErroreDaSqlite(nativo, errore.databaseText(), scrittura);
    e.descrizione = errore.text();
    return e;
}

ErroreDB ErroreDaSqlite(int codice, const QString& motore, bool scrittura) {
    using namespace CodiciErrore;
    ErroreDB e{ErroreGenerico, motore};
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
        case SQLITE_CONSTRAINT_:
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

QString MessaggioErrore(const ErroreDB& errore) {
    using namespace CodiciErrore;
    switch (errore.codice) {
        case Nessuno:
            return {};
        case RecordBloccato:
        case BloccoEsclusivo:
        case AperturaNegata:
        case OggettoMancante:
            return QStringLiteral(
                "L'archivio è occupato da un altro utente o non è accessibile: operazione non "
                "eseguita. Riprovare tra qualche istante.");
        case FileNonTrovato:
            return QStringLiteral("L'archivio non è stato trovato: operazione non eseguita.");
        case PercorsoNonValido:
            return QStringLiteral("La cartella dell'archivio non esiste: operazione non eseguita.");
        case TabellaNonTrovata:
        case CampoNonTrovato:
            return QStringLiteral(
                "La struttura dell'archivio è incompleta: operazione non eseguita.");
        case StrutturaIncompleta:
            return QStringLiteral(
                "Non è stato possibile completare la struttura dell'archivio (forse è in uso da "
                "un altro utente): sarà completata alla prossima apertura.");
        case TestoTroppoLungo:
            return QStringLiteral(
                "Un testo supera la lunghezza consentita dall'archivio: operazione non eseguita.");
        case ValoreNonValido:
            return QStringLiteral("Un valore non è valido: operazione non eseguita.");
        case TestoVuotoNonAmmesso:
            return QStringLiteral("Un campo obbligatorio è vuoto: operazione non eseguita.");
        case ChiaveDuplicata:
            return QStringLiteral(
                "Il valore è già presente nell'archivio: operazione non eseguita.");
        case NonUnArchivio:
            return QStringLiteral(
                "Il file non è un archivio di Tarvenna: nessuna modifica è stata fatta.");
        case ArchivioDanneggiato:
            return QStringLiteral(
                "L'archivio è danneggiato: nessuna modifica è stata fatta. Ripristinare una copia "
                "di salvataggio.");
        default:
            return QStringLiteral("Operazione non eseguita: errore dell'archivio (%1) %2")
                .arg(errore.codice)
                .arg(errore.descrizione);
    }
}
