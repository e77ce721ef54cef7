#include "archive/IndirizzoServer.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QUrl>
#include <QUrlQuery>

namespace {
const QString Schema1 = QStringLiteral("postgresql://");
const QString Schema2 = QStringLiteral("postgres://");

bool Indirizzo(const QString& percorso) {
    return percorso.startsWith(Schema1, Qt::CaseInsensitive) ||
           percorso.startsWith(Schema2, Qt::CaseInsensitive);
}

ErroreDB NonValido(const QString& motivo) {
    return {CodiciErrore::ValoreNonValido, motivo};
}

const QString SenzaPassword = QStringLiteral(
    "la password non va scritta nell'indirizzo del server: va nel file .pgpass oppure viene "
    "chiesta all'apertura");

// One value of a connection file or address, by its libpq key.
ErroreDB Imposta(IndirizzoServer& i, const QString& chiave, const QString& valore) {
    // The key alone is normalised here, so "Host " counts as "host"; the value is taken as it
    // comes. A key given twice keeps the last value.
    const QString k = chiave.trimmed().toLower();
    if (k == QLatin1String("host")) {
        i.host = valore;
    } else if (k == QLatin1String("port")) {
        bool ok = false;
        i.porta = valore.toInt(&ok);
        // Port 0 is refused along with text that is no number, because 0 in `porta` already means
        // that no port was given; 1 to 65535 pass.
        if (!ok || i.porta <= 0 || i.porta > 65535) {
            return NonValido(QStringLiteral("porta del server non valida: ") + valore);
        }
    } else if (k == QLatin1String("dbname")) {
        i.database = valore;
    } else if (k == QLatin1String("user")) {
        i.utente = valore;
    } else if (k == QLatin1String("sslmode")) {
        static const QStringList modi{QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (!modi.contains(valore)) {
            return NonValido(QStringLiteral("modo TLS non valido: ") + valore);
        }
        i.sslmode = valore;
    } else if (k == QLatin1String("sslrootcert")) {
        i.sslrootcert = valore;
    } else if (k == QLatin1String("service")) {
        i.servizio = valore;
    } else if (k == QLatin1String("password")) {
        return NonValido(SenzaPassword);
    } else {
        return NonValido(QStringLiteral("voce sconosciuta nell'indirizzo del server: ") + chiave);
    }
    return {};
}

ErroreDB DaIndirizzo(const QString& testo, IndirizzoServer& i) {
    const QUrl url(testo, QUrl::StrictMode);
    if (!url.isValid()) {
        return NonValido(QStringLiteral("indirizzo del server non valido: ") + url.errorString());
    }
    // A password in the user part is caught here, one given as "?password=" by Imposta.
    if (!url.password().isEmpty()) {
        return NonValido(SenzaPassword);
    }
    i.host = url.host();
    i.porta = url.port(0);
    i.utente = url.userName();
    i.database = url.path().mid(1);
    // Query items come after the address's own parts, so "?port=5433" overrides a port written
    // after the host.
    for (const auto& [chiave, valore] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (ErroreDB e = Imposta(i, chiave, valore); !e.ok()) {
            return e;
        }
    }
    return {};
}

QMutex custode;
// To be called only with `custode` held, and for as long as the reference is used.
QHash<QString, QString>& Password() {
    static QHash<QString, QString> password;
    return password;
}
}  // namespace

// Also the key of the session passwords: a change to this text changes which addresses share one.
// User anna, host srv, port 5433 and database ufficio give "anna@srv:5433/ufficio".
QString IndirizzoServer::Descrizione() const {
    QString d;
    if (!utente.isEmpty()) {
        d += utente + QLatin1Char('@');
    }
    d += host.isEmpty() ? QStringLiteral("localhost") : host;
    if (porta != 0) {
        d += QLatin1Char(':') + QString::number(porta);
    }
    if (!database.isEmpty()) {
        d += QLatin1Char('/') + database;
    }
    if (!servizio.isEmpty() && database.isEmpty()) {
        d += QStringLiteral(" (servizio ") + servizio + QLatin1Char(')');
    }
    return d;
}

bool IndirizzoDelServer(const QString& percorso) {
    return Indirizzo(percorso);
}

bool ArchivioSuServer(const QString& percorso) {
    return Indirizzo(percorso) ||
           QFileInfo(percorso).suffix().compare(EstensioneServer, Qt::CaseInsensitive) == 0;
}

QString PercorsoArchivioAssoluto(const QString& percorso) {
    return Indirizzo(percorso) ? percorso : QFileInfo(percorso).absoluteFilePath();
}

ErroreDB LeggiIndirizzoServer(const QString& percorso, IndirizzoServer& indirizzo) {
    // Values left from an earlier reading must not survive, since keys missing from the source are
    // not set. After a failure it may hold those read so far.
    indirizzo = {};
    if (Indirizzo(percorso)) {
        return DaIndirizzo(percorso, indirizzo);
    }
    QFile f(percorso);
    if (!f.exists()) {
        return {CodiciErrore::FileNonTrovato, QStringLiteral("File non trovato: ") + percorso};
    }
    // A connection file is a few lines: anything larger is not one.
    if (f.size() > 16 * 1024) {
        return {CodiciErrore::NonUnArchivio,
                QStringLiteral("file del server troppo grande: ") + percorso};
    }
    if (!f.open(QIODevice::ReadOnly)) {
        return NonValido(QStringLiteral("file del server non leggibile: ") + percorso);
    }
    const QString testo = QString::fromUtf8(f.readAll());
    for (QString riga : testo.split(QLatin1Char('\n'))) {
        riga = riga.trimmed();
        // A heading in brackets is skipped like a comment, so the keys under different headings
        // fill the same address.
        if (riga.isEmpty() || riga.startsWith(QLatin1Char('#')) ||
            riga.startsWith(QLatin1Char(';')) || riga.startsWith(QLatin1Char('['))) {
            continue;
        }
        const qsizetype uguale = riga.indexOf(QLatin1Char('='));
        // A line that is no "key=value" at all: some other file under the archive's name.
        if (uguale <= 0) {
            return {CodiciErrore::NonUnArchivio,
                    QStringLiteral("riga non valida nel file del server: ") + riga};
        }
        // Only the first "=" parts the line, so a value may contain others: "host=srv" has it at
        // 4, giving "host" and "srv".
        if (ErroreDB e = Imposta(indirizzo, riga.left(uguale), riga.mid(uguale + 1).trimmed());
            !e.ok()) {
            return e;
        }
    }
    // A service can supply the database by itself, so either of the two is enough.
    if (indirizzo.database.isEmpty() && indirizzo.servizio.isEmpty()) {
        return NonValido(QStringLiteral("il file del server non dice il database (dbname): ") +
                         percorso);
    }
    return {};
}

QList<VoceIndirizzo> VociIndirizzo(const IndirizzoServer& i) {
    const VoceIndirizzo tutte[] = {
        {"service", "PGSERVICE", i.servizio},
        {"host", "PGHOST", i.host},
        {"port", "PGPORT", i.porta != 0 ? QString::number(i.porta) : QString()},
        {"dbname", "PGDATABASE", i.database},
        {"user", "PGUSER", i.utente},
        {"sslmode", "PGSSLMODE", i.sslmode},
        {"sslrootcert", "PGSSLROOTCERT", i.sslrootcert},
    };
    QList<VoceIndirizzo> date;
    for (const VoceIndirizzo& v : tutte) {
        // Port 0 became an empty text above, so it drops out here and libpq's default applies.
        if (!v.valore.isEmpty()) {
            date.append(v);
        }
    }
    return date;
}

QByteArray TestoFileServer(const IndirizzoServer& i) {
    QString t = QStringLiteral(
        "# Archivio di Tarvenna su un server PostgreSQL.\n"
        "# La password non si scrive qui: va nel file .pgpass.\n");
    for (const VoceIndirizzo& v : VociIndirizzo(i)) {
        t += QLatin1String(v.chiave) + QLatin1Char('=') + v.valore + QLatin1Char('\n');
    }
    return t.toUtf8();
}

QString PasswordDiSessione(const IndirizzoServer& indirizzo) {
    const QMutexLocker blocco(&custode);
    return Password().value(indirizzo.Descrizione());
}

void ImpostaPasswordDiSessione(const IndirizzoServer& indirizzo, const QString& password) {
    const QMutexLocker blocco(&custode);
    Password().insert(indirizzo.Descrizione(), password);
}
