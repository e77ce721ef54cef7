// Printing on a real printer: a CUPS scheduler of the test's own (its own folder and socket,
// started and stopped here) with one printer that sends its jobs to a socket this test listens
// on, so the document the program prints is read back and checked.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "schedule/ui/F_Tarvenna.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
const char* const NomeStampante = "TarvennaProva";

// Takes one connection on 127.0.0.1 at a free port and keeps what it receives.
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

QString Testo(const QByteArray& pdf, const QString& cartella) {
    const QString file = QDir(cartella).filePath(QStringLiteral("lavoro.pdf"));
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

class TestStampanteReale : public QObject {
    Q_OBJECT

    QTemporaryDir cups;
    QProcess cupsd;
    std::unique_ptr<Ricevitore> ricevitore;
    std::unique_ptr<ArchivioTemporaneo> arch;

  private Q_SLOTS:
    void initTestCase() {
        if (geteuid() != 0 ||
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin"}).isEmpty()) {
            QSKIP("serve root e cupsd (pacchetto cups) per una stampante di prova");
        }
        const QString d = cups.path();
        for (const char* sotto : {"spool", "cache", "state", "log", "ppd"}) {
            QDir(d).mkpath(QLatin1String(sotto));
        }
        QProcess::execute(QStringLiteral("chown"), {"-R", "lp", d});
        QFile conf(d + QStringLiteral("/cupsd.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(
            QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nWebInterface No\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
                .arg(d)
                .toUtf8());
        conf.close();
        QFile file(d + QStringLiteral("/cups-files.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir "
                           "%1/state\nTempDir %1/spool\nErrorLog %1/log/error_log\nAccessLog "
                           "%1/log/access_log\nPageLog %1/log/page_log\nServerBin /usr/lib/cups\n"
                           "DataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup root\n")
                .arg(d)
                .toUtf8());
        file.close();
        cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                    {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        QVERIFY(cupsd.waitForStarted());
        // Every client of this process (Qt's printer list, the command line) talks to it alone.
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
        QCOMPARE(esito, 0);
        QVERIFY(!QPrinterInfo::printerInfo(QLatin1String(NomeStampante)).isNull());

        arch = std::make_unique<ArchivioTemporaneo>();
        arch->c.CartellaProgramma = arch->Cartella();
        QVERIFY(QFile::copy(QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt"),
                            arch->dir.filePath(QStringLiteral("stampa.rpt"))));
        const QString oggi = QDate::currentDate().toString(Qt::ISODate);
        arch->AggiungiMovimento(oggi, QStringLiteral("Fattura uno"), QStringLiteral("D'Angelo"),
                                120.5, 0);
        arch->AggiungiMovimento(oggi, QStringLiteral("Fattura due"), QStringLiteral("Rossi"), 0,
                                80);
    }
    void cleanupTestCase() {
        arch.reset();
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            cupsd.waitForFinished(5000);
        }
        ricevitore.reset();
    }

    // "Diretta" prints on the archive's printer, found on this computer, without asking.
    void direttaSullaStampanteDellArchivio() {
        arch->c.StampanteTrovata = true;
        arch->c.StampantePredefinita = QLatin1String(NomeStampante);
        F_Tarvenna f(arch->c);
        QCOMPARE(f.Form_Load(), F_Tarvenna::EsitoCaricamento::Aperta);
        f.show();
        Controllo<QRadioButton>(&f, "Diretta")->setChecked(true);
        QToolButton* stampa = Controllo<QToolButton>(&f, "Command1");
        QTest::mouseClick(stampa, Qt::LeftButton, {}, stampa->rect().center());
        QVERIFY2(arch->dialoghi.chiesti.isEmpty(), qPrintable(arch->dialoghi.Ultimo()));
        const QString testo = Testo(ricevitore->Lavoro(), arch->Cartella());
        QVERIFY2(testo.contains(QStringLiteral("Fattura uno")) &&
                     testo.contains(QStringLiteral("Fattura due")),
                 qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("€ 120,50")));
    }

    void rigaDiComandoSullaStampante() {
        const EsitoCli e = EseguiCli(
            {"stampa", arch->Percorso(), "--stampante", NomeStampante, "--clifor", "rossi"});
        QVERIFY2(e.codice == 0, qPrintable(e.err));
        const QString testo = Testo(ricevitore->Lavoro(), arch->Cartella());
        QVERIFY(testo.contains(QStringLiteral("Fattura due")));
        QVERIFY(!testo.contains(QStringLiteral("Fattura uno")));
    }
};

QTEST_MAIN(TestStampanteReale)
#include "tst_stampante_reale.moc"
