/*
 * Names throwaway databases on the test server, writes their connection files and drops them
 * afterwards. The server's address is read from the environment at each call, and the drop goes
 * through a short-lived superuser connection to "postgres". Failures are only logged, so a caller
 * isn't told of them.
 */
#include "support/ServerDiProva.h"

#ifdef TARVENNA_SERVER
#include <libpq-fe.h>
#endif

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "archive/IndirizzoServer.h"

namespace {
QAtomicInt contatore;

struct Server {
    QString host;
    int porta = 0;
};

Server Indirizzo() {
    const QString valore = qEnvironmentVariable("TARVENNA_PROVE_SERVER");
    // The last colon splits host from port, so a host with colons of its own stays whole:
    // "::1:5433" gives "::1" and 5433.
    const qsizetype duepunti = valore.lastIndexOf(QLatin1Char(':'));
    return {valore.left(duepunti), valore.mid(duepunti + 1).toInt()};
}

// Runs one statement on the server's "postgres" database, as its superuser.
bool Gestione(const QByteArray& sql) {
#ifndef TARVENNA_SERVER
    Q_UNUSED(sql);
    return false;
#else
    const Server s = Indirizzo();
    const QByteArray info = "host=" + s.host.toUtf8() + " port=" + QByteArray::number(s.porta) +
                            " dbname=postgres user=postgres connect_timeout=10";
    PGconn* c = PQconnectdb(info.constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.constData());
        // Only statements that return no rows count as done; a SELECT would end in PGRES_TUPLES_OK
        // and read as failed.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) {
            qWarning("%s: %s", sql.constData(), PQresultErrorMessage(r));
        }
        PQclear(r);
    } else {
        qWarning("server di prova: %s", PQerrorMessage(c));
    }
    // Needed after a failed connection too, since libpq allocates the object anyway.
    PQfinish(c);
    return ok;
#endif
}
}  // namespace

namespace ServerDiProva {
bool Attivo() {
    return !qEnvironmentVariableIsEmpty("TARVENNA_PROVE_SERVER");
}

QString NuovoDatabase(const QString& fileConnessione) {
    const Server s = Indirizzo();
    // The process id keeps test programs running together apart, the counter the databases of one
    // program: prova_4321_0, then prova_4321_1.
    const QString nome = QStringLiteral("prova_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(contatore.fetchAndAddRelaxed(1));
    IndirizzoServer i;
    i.host = s.host;
    i.porta = s.porta;
    i.database = nome;
    i.utente = QStringLiteral("postgres");
    QFile f(fileConnessione);
    if (!f.open(QIODevice::WriteOnly) || f.write(TestoFileServer(i)) < 0) {
        qWarning("file del server non scritto: %s", qPrintable(fileConnessione));
    }
    return nome;
}

void EliminaDatabase(const QString& nome) {
    Gestione("DROP DATABASE IF EXISTS \"" + nome.toUtf8() + "\" WITH (FORCE)");
}
}  // namespace ServerDiProva
