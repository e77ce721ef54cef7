#include "archive/ErroriMotore.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

// Classification needs the engine's bare message, because some tests below look at how it begins;
// the fuller driver text replaces it in the result only afterwards.
ErroreDB ErroreDaSql(const QSqlError& errore, bool scrittura) {
    bool convertito = false;
    const int nativo = errore.nativeErrorCode().toInt(&convertito);
    // Without a numeric engine code, an empty one included, there is nothing to classify and the
    // error stays generic.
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
        // Neither passes by waiting: the file, its folder or the disk refuse writing.
        case SQLITE_PERM_:
        case SQLITE_READONLY_:
            e.codice = SolaLettura;
            break;
        case SQLITE_FULL_:
            e.codice = DiscoPieno;
            break;
        // Told apart from the path by RifinisciAperturaNegata where the path is known.
        case SQLITE_CANTOPEN_:
            e.codice = AperturaNegata;
            break;
        case SQLITE_NOTADB_:
            e.codice = NonUnArchivio;
            break;
        case SQLITE_CORRUPT_:
            e.codice = ArchivioDanneggiato;
            break;
        case SQLITE_IOERR_:
            e.codice = ErroreDisco;
            break;
        case SQLITE_CONSTRAINT_:
            if (motore.contains(QLatin1String("UNIQUE")) ||
                motore.contains(QLatin1String("PRIMARY KEY"))) {
                e.codice = ChiaveDuplicata;
            } else if (motore.contains(QLatin1String("vuoto_"))) {
                e.codice = TestoVuotoNonAmmesso;
            } else if (motore.contains(QLatin1String("lunghezza_"))) {
                e.codice = TestoTroppoLungo;
            } else if (motore.contains(QLatin1String("CHECK constraint failed"))) {
                // Any other check of a field (a date that is not one): the value does not fit.
                e.codice = ValoreNonValido;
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

ErroreDB ControllaLunghezzaPercorso(const QString& percorso) {
    // Lengths are counted in UTF-8 bytes, not characters: "è" counts as two. The whole absolute
    // path and the file name alone each have their own limit.
    const QFileInfo file(percorso);
    if (file.absoluteFilePath().toUtf8().size() > LunghezzaMassimaPercorso ||
        file.fileName().toUtf8().size() > LunghezzaMassimaNomeArchivio) {
        return ErroreDB{CodiciErrore::PercorsoTroppoLungo,
                        QStringLiteral("Percorso troppo lungo: ") + percorso};
    }
    return {};
}

ErroreDB RifinisciAperturaNegata(const ErroreDB& errore, const QString& percorso, bool scrittura) {
    using namespace CodiciErrore;
    if (errore.codice != AperturaNegata) {
        return errore;
    }
    ErroreDB e = errore;
    // Length comes first, since the access checks below would also fail on an overlong path and
    // blame the folder instead.
    if (!ControllaLunghezzaPercorso(percorso).ok()) {
        e.codice = PercorsoTroppoLungo;
        return e;
    }
#ifdef Q_OS_UNIX
    const QFileInfo file(percorso);
    const QByteArray cartella = QFile::encodeName(file.absolutePath());
    const QByteArray nome = QFile::encodeName(file.absoluteFilePath());
    // A folder that cannot be entered, or a link that loops or leads nowhere, stays so however
    // long one waits.
    if (::access(cartella.constData(), X_OK) != 0 ||
        (file.isSymLink() && ::access(nome.constData(), F_OK) != 0)) {
        e.codice = CartellaNonAccessibile;
        return e;
    }
    // A missing file is not a refusal in itself: only an existing one is tested for reading and
    // writing, while the folder is tested for writing in either case.
    const bool esiste = ::access(nome.constData(), F_OK) == 0;
    if (esiste && ::access(nome.constData(), R_OK) != 0) {
        e.codice = CartellaNonAccessibile;
        return e;
    }
    // Writing needs the file and, for the journal beside it, the folder.
    if (scrittura && ((esiste && ::access(nome.constData(), W_OK) != 0) ||
                      ::access(cartella.constData(), W_OK) != 0)) {
        e.codice = SolaLettura;
        return e;
    }
#else
    Q_UNUSED(scrittura);
#endif
    // Nothing the file system can name: perhaps a network share that comes back.
    return e;
}

CampoTroppoLungo CampoRifiutato(const ErroreDB& errore,
                                std::initializer_list<const DefinizioneTabella*> tabelle) {
    if (errore.codice != CodiciErrore::TestoTroppoLungo) {
        return {};
    }
    // The check on a text's length is named after its field when the table is built.
    static const QRegularExpression vincolo(QStringLiteral("lunghezza_(\\w+)"));
    // The search is not anchored, so it finds the name even behind the driver's own words: "CHECK
    // constraint failed: lunghezza_Note" captures "Note".
    const QRegularExpressionMatch trovato = vincolo.match(errore.descrizione);
    if (!trovato.hasMatch()) {
        return {};
    }
    const QString campo = trovato.captured(1);
    for (const DefinizioneTabella* tabella : tabelle) {
        for (const DefinizioneCampo& definizione : tabella->campi) {
            // The first match wins, so when two tables share a field name the order of `tabelle`
            // decides which size is reported. The name returned is spelled as in the definition,
            // not as in the message.
            if (campo.compare(QLatin1String(definizione.nome), Qt::CaseInsensitive) == 0) {
                return {QString::fromLatin1(definizione.nome), definizione.dimensione};
            }
        }
    }
    return {};
}
