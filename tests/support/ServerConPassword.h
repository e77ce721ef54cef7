#pragma once

// A PostgreSQL cluster of the test's own, started and stopped with the object, on which every
// connection logs in with a password (SCRAM), as on an office's server: the run's shared test
// server trusts every local connection, so no password would ever be asked there. It holds the
// role "mario" with the password "segreta" and his database "ufficio", still without tables.

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "archive/IndirizzoServer.h"

class ServerConPassword {
  public:
    static inline const QString Utente = QStringLiteral("mario");
    static inline const QString Password = QStringLiteral("segreta");
    static inline const QString Database = QStringLiteral("ufficio");

    ServerConPassword() {
        // A free port of the loopback, asked of the system.
        {
            QTcpServer libero;
            libero.listen(QHostAddress::LocalHost, 0);
            porta_ = libero.serverPort();
        }
        // The cluster belongs to a user of its own when the tests run as root: it must reach its
        // folder.
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFileDevice::ExeGroup |
                                               QFileDevice::ExeOther);
        cartella_ = dir_.filePath(QStringLiteral("cluster"));
        const QString file = dir_.filePath(QStringLiteral("password-amministratore"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(Amministratore) < 0) {
            return;
        }
        f.close();
        if (!Script({QStringLiteral("avvia"), cartella_, QString::number(porta_), file})) {
            return;
        }
        avviato_ = true;
        attivo_ = Psql("CREATE ROLE mario LOGIN PASSWORD 'segreta'") &&
                  Psql(
                      "CREATE DATABASE ufficio OWNER mario TEMPLATE template0 ENCODING 'UTF8' "
                      "LC_COLLATE 'C' LC_CTYPE 'C'") &&
                  Psql("CREATE EXTENSION IF NOT EXISTS citext", "ufficio");
    }
    ~ServerConPassword() {
        if (avviato_) {
            Script({QStringLiteral("ferma"), cartella_, QString::number(porta_)});
        }
    }
    ServerConPassword(const ServerConPassword&) = delete;
    ServerConPassword& operator=(const ServerConPassword&) = delete;

    // False when the cluster could not be made (the reason is in the test's output).
    bool Attivo() const { return attivo_; }
    int Porta() const { return porta_; }

    // Mario's address of his database on this server.
    IndirizzoServer Indirizzo() const {
        IndirizzoServer i;
        i.host = QStringLiteral("127.0.0.1");
        i.porta = porta_;
        i.database = Database;
        i.utente = Utente;
        return i;
    }
    // Writes Mario's connection file at `percorso`.
    bool ScriviFile(const QString& percorso) const {
        QFile f(percorso);
        return f.open(QIODevice::WriteOnly) && f.write(TestoFileServer(Indirizzo())) > 0;
    }

  private:
    static constexpr const char* Amministratore = "amministratore-di-prova";

    bool Script(const QStringList& argomenti) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"),
                QStringList{QStringLiteral(TARVENNA_SORGENTI "/tests/support/server_postgres.sh")} +
                    argomenti);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    // One statement as the superuser, through psql with the superuser's password.
    bool Psql(const char* sql, const char* database = "postgres") const {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(Amministratore));
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                 QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                 QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(porta_),
                 QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"),
                 QString::fromLatin1(database), QStringLiteral("-c"), QString::fromLatin1(sql)});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QString cartella_;
    int porta_ = 0;
    bool avviato_ = false;
    bool attivo_ = false;
};
