#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "archive/Archivio.h"

// Other copies of the program writing to one archive without pause: each of `numero` lanes runs
// `tarvenna-cli inserisci` again and again, a new process as soon as the last one ended, every
// movement with a description of its own. Records what each process reported and when.
class Scrittori : public QObject {
  public:
    struct Inserimento {
        QString descrizione;
        qint64 inizio = 0;  // ms on the object's clock
        qint64 fine = -1;   // -1 while running, or killed
        bool riuscito = false;
        bool ucciso = false;
        bool nonAvviato = false;  // the system could not start the process
        QString uscita;  // how the process ended and what it wrote, for a failure's message
    };

    Scrittori(const QString& archivio, int numero) : archivio_(archivio) {
        orologio_.start();
        for (int i = 0; i < numero; ++i) {
            corsie_.push_back(std::make_unique<Corsia>());
        }
    }
    ~Scrittori() override { Ferma(); }

    qint64 Adesso() const { return orologio_.elapsed(); }

    void Avvia() {
        attivi_ = true;
        for (size_t i = 0; i < corsie_.size(); ++i) {
            Lancia(i);
        }
    }

    // Lets the event loop run (and so the lanes go on) for `ms`.
    void Attendi(int ms) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qSleep(1);
        }
    }

    // Lets the lanes go on until `totale` of their inserts have been acknowledged in all, so that
    // a test's wait does not hang on how fast this machine runs processes; gives up after
    // `limiteMs` and says whether the count was reached.
    bool AttendiRiusciti(int totale, int limiteMs = 120000) const {
        QElapsedTimer t;
        t.start();
        while (Riusciti() < totale) {
            if (t.elapsed() >= limiteMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qSleep(1);
        }
        return true;
    }

    // Runs another process to its end while the lanes go on writing; gives its exit code.
    int EseguiIntanto(QProcess& p, qint64* inizio, qint64* fine) {
        *inizio = Adesso();
        p.start(QStringLiteral(TARVENNA_CLI), p.arguments());
        p.waitForStarted(10000);
        while (p.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            p.waitForFinished(5);
        }
        *fine = Adesso();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Every lane ends its current process and starts no other.
    void Ferma() {
        attivi_ = false;
        for (auto& c : corsie_) {
            if (c->processo.state() != QProcess::NotRunning) {
                c->processo.waitForFinished(60000);
                QCoreApplication::processEvents();
            }
        }
        QCoreApplication::processEvents();
    }

    // Kills every lane's process at once (SIGKILL), each at a random moment of its life.
    void UccidiACaso(int limiteMs) { uccidiEntro_ = limiteMs; }

    const QList<Inserimento>& Inserimenti() const { return fatti_; }
    int Riusciti() const {
        int n = 0;
        for (const Inserimento& i : fatti_) {
            n += i.riuscito ? 1 : 0;
        }
        return n;
    }

  private:
    struct Corsia {
        QProcess processo;
        int indice = -1;  // of the running insert in fatti_
        bool collegata = false;
    };

    void Lancia(size_t n) {
        Corsia& c = *corsie_[n];
        if (!c.collegata) {
            c.collegata = true;
            connect(&c.processo, &QProcess::finished, this,
                    [this, n](int codice, QProcess::ExitStatus stato) {
                        Corsia& corsia = *corsie_[n];
                        Inserimento& fatto = fatti_[corsia.indice];
                        if (stato == QProcess::NormalExit) {
                            fatto.fine = Adesso();
                            fatto.riuscito = codice == 0;
                        } else {
                            fatto.ucciso = true;
                        }
                        fatto.uscita = QStringLiteral("%1 code %2: %3")
                                           .arg(fatto.descrizione)
                                           .arg(codice, 0, 16)
                                           .arg(QString::fromLocal8Bit(corsia.processo.readAll()));
                        if (attivi_) {
                            Lancia(n);
                        }
                    });
            connect(&c.processo, &QProcess::errorOccurred, this,
                    [this, n](QProcess::ProcessError errore) {
                        Corsia& corsia = *corsie_[n];
                        Inserimento& fatto = fatti_[corsia.indice];
                        fatto.uscita += QStringLiteral(" [error %1: %2]")
                                            .arg(errore)
                                            .arg(corsia.processo.errorString());
                        // A process the system could not start wrote nothing: the lane goes
                        // on with the next one (later, not from inside start()).
                        if (errore == QProcess::FailedToStart) {
                            fatto.fine = Adesso();
                            fatto.nonAvviato = true;
                            if (attivi_) {
                                QTimer::singleShot(10, this, [this, n] {
                                    if (attivi_) {
                                        Lancia(n);
                                    }
                                });
                            }
                        }
                    });
        }
        Inserimento i;
        i.descrizione = QStringLiteral("S%1-%2").arg(n).arg(++numerati_);
        i.uscita = i.descrizione + QStringLiteral(" not ended");
        i.inizio = Adesso();
        c.indice = static_cast<int>(fatti_.size());
        fatti_.append(i);
        c.processo.setProcessChannelMode(QProcess::MergedChannels);
        c.processo.start(QStringLiteral(TARVENNA_CLI),
                         {QStringLiteral("inserisci"), archivio_, QStringLiteral("--scadenza"),
                          QStringLiteral("05/03/2024"), QStringLiteral("--descrizione"),
                          i.descrizione, QStringLiteral("--pagamento"), QStringLiteral("10,00")});
        if (uccidiEntro_ > 0) {
            const int dopo = static_cast<int>(QRandomGenerator::global()->bounded(uccidiEntro_));
            QProcess* p = &c.processo;
            const int indice = c.indice;
            QTimer::singleShot(dopo, this, [this, p, indice, n] {
                if (corsie_[n]->indice == indice && p->state() != QProcess::NotRunning) {
                    p->kill();
                }
            });
        }
    }

    QString archivio_;
    QElapsedTimer orologio_;
    std::vector<std::unique_ptr<Corsia>> corsie_;
    QList<Inserimento> fatti_;
    bool attivi_ = false;
    int numerati_ = 0;
    int uccidiEntro_ = 0;
};

// The descriptions of the movements in an archive file.
inline QSet<QString> DescrizioniIn(const QString& percorso) {
    QSet<QString> d;
    Archivio a(percorso);
    QSqlQuery q = a.Esegui(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti"));
    while (q.next()) {
        d.insert(q.value(0).toString());
    }
    return d;
}

inline QString IntegritaDi(const QString& percorso) {
    Archivio a(percorso);
    return a.Valore(QStringLiteral("PRAGMA integrity_check")).toString();
}
