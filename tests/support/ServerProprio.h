#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <filesystem>

#include "archive/IndirizzoServer.h"

// A PostgreSQL server of one test's own, which the test may stop or pause (the run's shared
// server serves other tests); stopped at the end whatever happens.
class ServerProprio {
  public:
    ServerProprio() {
        // As root the cluster belongs to a throwaway user, who must be able to enter the folder.
        std::filesystem::permissions(
            dir_.path().toStdString(),
            std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
            std::filesystem::perm_options::add);
        // A port nobody listens on now: the test servers of other builds use ports of their own.
        QTcpServer libera;
        libera.listen(QHostAddress::LocalHost, 0);
        porta_ = libera.serverPort();
        libera.close();
        ok_ = Script(QStringLiteral("avvia"));
    }
    ~ServerProprio() { Script(QStringLiteral("ferma")); }
    bool Script(const QString& azione) const {
        return QProcess::execute(
                   QStringLiteral(TARVENNA_SORGENTI "/tests/support/server_postgres.sh"),
                   {azione, dir_.filePath(QStringLiteral("server")), QString::number(porta_)}) == 0;
    }
    bool ok() const { return ok_; }
    QString FileConnessione(const QString& cartella) const {
        IndirizzoServer i;
        i.host = QStringLiteral("127.0.0.1");
        i.porta = porta_;
        i.database = QStringLiteral("ufficio");
        i.utente = QStringLiteral("postgres");
        const QString file = QDir(cartella).filePath(QStringLiteral("Ufficio.pgarchivio"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(TestoFileServer(i));
        }
        return file;
    }

  private:
    QTemporaryDir dir_;
    int porta_ = 0;
    bool ok_ = false;
};
