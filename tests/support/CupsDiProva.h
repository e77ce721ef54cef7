#pragma once

// A CUPS scheduler of the test's own (its own folder and socket, started and stopped with the
// object) with one printer that sends its jobs to a socket on 127.0.0.1 the object listens on,
// so the document the program prints is read back.

#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
// Takes connections on 127.0.0.1 at a free port and keeps what each one sends.
class Ricevitore {
  public:
    Ricevitore() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        filo_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0 || fermo_) {
                    if (c >= 0) {
                        close(c);
                    }
                    return;
                }
                char buffer[65536];
                QByteArray lavoro;
                for (ssize_t letti; (letti = read(c, buffer, sizeof buffer)) > 0;) {
                    lavoro.append(buffer, letti);
                }
                close(c);
                const std::lock_guard<std::mutex> blocco(mutex_);
                lavori_ << lavoro;
            }
        });
    }
    ~Ricevitore() {
        fermo_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        filo_.join();
    }
    Ricevitore(const Ricevitore&) = delete;
    Ricevitore& operator=(const Ricevitore&) = delete;

    int Porta() const { return porta_; }
    // The next document received, waiting at most 30 s while events go on.
    QByteArray Lavoro() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            {
                const std::lock_guard<std::mutex> blocco(mutex_);
                if (!lavori_.isEmpty()) {
                    return lavori_.takeFirst();
                }
            }
            QTest::qWait(50);
        }
        return {};
    }

  private:
    int fd_ = -1;
    int porta_ = 0;
    std::atomic<bool> fermo_{false};
    std::thread filo_;
    std::mutex mutex_;
    QList<QByteArray> lavori_;
};

class CupsDiProva {
  public:
    static constexpr const char* NomeStampante = "TarvennaProva";

    // Why this machine cannot run one (empty when it can): the test skips, saying so.
    static QString MotivoPerSaltare() {
        if (geteuid() != 0 ||
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin"}).isEmpty()) {
            return QStringLiteral("serve root e cupsd (pacchetto cups) per una stampante di prova");
        }
        return {};
    }

    // Starts the scheduler and adds the printer; every client of this process (Qt's printer
    // list, the command line) talks to it alone. What went wrong, or empty.
    QString Avvia() {
        const QString d = cups_.path();
        for (const char* sotto : {"spool", "cache", "state", "log", "ppd"}) {
            QDir(d).mkpath(QLatin1String(sotto));
        }
        QProcess::execute(QStringLiteral("chown"), {"-R", "lp", d});
        if (!Scrivi(
                d + QStringLiteral("/cupsd.conf"),
                QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nWebInterface No\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
                    .arg(d)) ||
            !Scrivi(d + QStringLiteral("/cups-files.conf"),
                    QStringLiteral(
                        "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir "
                        "%1/state\nTempDir %1/spool\nErrorLog %1/log/error_log\nAccessLog "
                        "%1/log/access_log\nPageLog %1/log/page_log\nServerBin /usr/lib/cups\n"
                        "DataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup root\n")
                        .arg(d))) {
            return QStringLiteral("configurazione di cupsd non scritta in ") + d;
        }
        cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                     {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        if (!cupsd_.waitForStarted()) {
            return QStringLiteral("cupsd non partito");
        }
        qputenv("CUPS_SERVER", (d + QStringLiteral("/cups.sock")).toUtf8());
        ricevitore = std::make_unique<Ricevitore>();
        QElapsedTimer t;
        t.start();
        int esito = -1;
        while (t.elapsed() < 10000 &&
               (esito = QProcess::execute(
                    QStringLiteral("lpadmin"),
                    {"-p", NomeStampante, "-E", "-v",
                     QStringLiteral("socket://127.0.0.1:%1").arg(ricevitore->Porta()), "-m",
                     "raw"})) != 0) {
            QTest::qWait(100);
        }
        if (esito != 0) {
            return QStringLiteral("lpadmin non ha aggiunto la stampante (%1)").arg(esito);
        }
        if (QPrinterInfo::printerInfo(QLatin1String(NomeStampante)).isNull()) {
            return QStringLiteral("la stampante di prova non è nell'elenco di Qt");
        }
        return {};
    }

    ~CupsDiProva() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            cupsd_.waitForFinished(5000);
        }
        ricevitore.reset();
    }

    std::unique_ptr<Ricevitore> ricevitore;

  private:
    static bool Scrivi(const QString& file, const QString& testo) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(testo.toUtf8()) >= 0;
    }

    QTemporaryDir cups_;
    QProcess cupsd_;
};
#else
// Windows has no CUPS: the tests that print through one skip, saying so.
class Ricevitore {
  public:
    QByteArray Lavoro() { return {}; }
};

class CupsDiProva {
  public:
    static constexpr const char* NomeStampante = "TarvennaProva";
    static QString MotivoPerSaltare() {
        return QStringLiteral("CUPS c'è solo su Linux: nessuna stampante di prova");
    }
    QString Avvia() { return MotivoPerSaltare(); }
    std::unique_ptr<Ricevitore> ricevitore;
};
#endif
