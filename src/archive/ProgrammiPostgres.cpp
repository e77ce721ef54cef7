#include "archive/ProgrammiPostgres.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "archive/IndirizzoServer.h"

namespace {
using namespace CodiciErrore;

// The folders the server's packages put their programs in, newest version first: Debian's
// /usr/lib/postgresql/15/bin (its /usr/bin holds only a wrapper when the client package is
// installed), the Windows installer's C:\Program Files\PostgreSQL\15\bin.
QStringList CartelleDeiPacchetti() {
    if (qEnvironmentVariableIsSet("TARVENNA_CARTELLE_POSTGRES")) {
        return qEnvironmentVariable("TARVENNA_CARTELLE_POSTGRES")
            .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    }
#ifdef Q_OS_WIN
    const QString radice =
        qEnvironmentVariable("ProgramFiles", QStringLiteral("C:/Program Files")) +
        QStringLiteral("/PostgreSQL");
#else
    const QString radice = QStringLiteral("/usr/lib/postgresql");
#endif
    QStringList versioni = QDir(radice).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numerico;
    numerico.setNumericMode(true);
    std::sort(versioni.begin(), versioni.end(),
              [&](const QString& a, const QString& b) { return numerico.compare(a, b) > 0; });
    QStringList cartelle;
    for (const QString& v : std::as_const(versioni)) {
        cartelle << radice + QLatin1Char('/') + v + QStringLiteral("/bin");
    }
    return cartelle;
}

// What the program wrote, mapped onto the program's numbers. Its messages are read in English:
// the child runs with the C locale.
ErroreDB ErroreDelProgramma(const QString& nome, const QString& testo) {
    const QString t = testo.trimmed();
    // Its own lines begin with its name already.
    ErroreDB e{ErroreGenerico, t.startsWith(nome) ? t : nome + QStringLiteral(": ") + t};
    auto contiene = [&](const char* parte) {
        return t.contains(QLatin1String(parte), Qt::CaseInsensitive);
    };
    if (contiene("No space left on device") || contiene("Disk quota exceeded")) {
        e.codice = DiscoPieno;
    } else if (contiene("could not obtain lock") || contiene("lock timeout") ||
               // How pg_dump's --lock-wait-timeout ends a wait.
               contiene("canceling statement due to statement timeout") ||
               contiene("could not serialize") || contiene("deadlock detected")) {
        e.codice = RecordBloccato;
    } else if (contiene("password authentication failed") || contiene("no pg_hba.conf entry") ||
               contiene("permission denied for") || contiene("must be owner")) {
        e.codice = AccessoNegato;
    } else if (contiene("no password supplied")) {
        e.codice = PasswordRichiesta;
    } else if (contiene("server closed the connection") || contiene("terminating connection") ||
               contiene("connection to server") || contiene("could not connect") ||
               contiene("could not receive data") || contiene("could not send data") ||
               contiene("the database system is shutting down") ||
               contiene("the database system is starting up") || contiene("SSL")) {
        e.codice = ServerNonRaggiungibile;
    } else if (contiene("could not open output file") || contiene("could not write") ||
               contiene("could not close") || contiene("could not open input file") ||
               contiene("could not read")) {
        e.codice = contiene("Read-only file system") || contiene("Permission denied") ? SolaLettura
                                                                                      : ErroreDisco;
    }
    return e;
}
}  // namespace

QString ProgrammaPostgres(const QString& nome) {
    const QString sulPath = QStandardPaths::findExecutable(nome);
    if (!sulPath.isEmpty()) {
        return sulPath;
    }
    // An empty list would have the PATH searched again.
    const QStringList cartelle = CartelleDeiPacchetti();
    return cartelle.isEmpty() ? QString() : QStandardPaths::findExecutable(nome, cartelle);
}

ErroreDB EseguiProgrammaPostgres(const QString& programma, const IndirizzoServer& i,
                                 const QStringList& argomenti, QByteArray* uscita) {
    const QString percorso = ProgrammaPostgres(programma);
    if (percorso.isEmpty()) {
        return {StrumentoMancante,
                QStringLiteral("Il programma %1 di PostgreSQL non è installato su questo computer "
                               "(installare il pacchetto %2, o aggiungere la cartella che lo "
                               "contiene al PATH)")
                    .arg(programma, PacchettoClientPostgres)};
    }
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    auto voce = [&](const char* nome, const QString& valore) {
        if (!valore.isEmpty()) {
            ambiente.insert(QLatin1String(nome), valore);
        }
    };
    // Each value as it is, in a variable of its own: a database name is never read as a
    // connection string there, as it would be after --dbname.
    for (const VoceIndirizzo& v : VociIndirizzo(i)) {
        voce(v.variabile, v.valore);
    }
    voce("PGPASSWORD", PasswordDiSessione(i));
    ambiente.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    ambiente.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("Tarvenna"));
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    ambiente.remove(QStringLiteral("LANGUAGE"));
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(percorso, argomenti);
    if (!p.waitForStarted(-1)) {
        return {StrumentoMancante,
                QStringLiteral("Impossibile avviare %1 (%2): installare il pacchetto %3")
                    .arg(percorso, p.errorString(), PacchettoClientPostgres)};
    }
    QByteArray fuori;
    QByteArray err;
    // Read while it runs, so that a long listing never fills the pipe and stalls the child.
    while (!p.waitForFinished(200) && p.state() != QProcess::NotRunning) {
        fuori += p.readAllStandardOutput();
        err += p.readAllStandardError();
    }
    fuori += p.readAllStandardOutput();
    err += p.readAllStandardError();
    const QString errori = QString::fromLocal8Bit(err);
    if (uscita) {
        *uscita = fuori;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return ErroreDelProgramma(programma, errori.isEmpty() ? p.errorString() : errori);
    }
    return {};
}

bool CopiaDelServer(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray("PGDMP");
}
