// The roads that close a window, taken while an operation of the main window or of the
// configuration window is still under way: the public-address page awaited from a slow server on
// 127.0.0.1, a direct printout on a printer of a CUPS scheduler the test starts. No window may be
// deleted under the operation: a close waits for it to end, a restore is refused.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/Programma.h"
#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "config/IdentitaComputer.h"
#include "config/ui/F_Configurazioni.h"
#include "core/Contesto.h"
#include "startup/AmbienteAvvio.h"
#include "support/CupsDiProva.h"
#include "support/Strumenti.h"
#include "update/ServerProva.h"

namespace {
const QString Rifiutato =
    QStringLiteral("Un'operazione è in corso: attendere che finisca, poi ripetere il ripristino.");

}  // namespace

class TestOperazioniInCorso : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteAvvio> a;
    std::unique_ptr<Programma> programma;
    QString archivio;

    // The main window on the archive, its configuration window open over it, and one backup
    // listed and picked there, ready to be restored.
    void Apri() {
        a = std::make_unique<AmbienteAvvio>();
        archivio = a->Archivi() + QStringLiteral("/Ditta.mdb");
        AmbienteAvvio::CreaArchivio(archivio, 1);
        QVERIFY(QFile::copy(QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt"),
                            a->programma + QStringLiteral("/stampa.rpt")));
        programma = std::make_unique<Programma>(a->c);
        programma->Avvia({archivio});
        QVERIFY(programma->Principale());
        Clic(programma->Principale(), "PConfigurazione");
        F_Configurazioni* conf = programma->Configurazione();
        QVERIFY(conf);
        Controllo<QLineEdit>(conf, "PercorsoBackup")->setText(a->backup);
        a->dialoghi.risposte.enqueue(Risposta::Si);
        Clic(conf, "Backup");
        Clic(conf, "Command9");
        Controllo<QListWidget>(conf, "List1")->setCurrentRow(0);
        QVERIFY(Controllo<QPushButton>(conf, "RipristinaDb")->isEnabled());
        // What a restore would bring back differs from what is there now.
        Archivio(archivio).Esegui(QStringLiteral("DELETE FROM TabellaMovimenti"));
        a->dialoghi.Azzera();
    }

    // What the road does, taken from inside the operation.
    void Strada(const QString& strada) {
        if (strada == QLatin1String("Disconnetti")) {
            Clic(programma->Principale(), "Disconnetti");
        } else if (strada == QLatin1String("chiusura")) {
            programma->Principale()->close();
        } else if (strada == QLatin1String("Chiudi")) {
            Clic(programma->Configurazione(), "Command1");
        } else if (strada == QLatin1String("ripristino")) {
            // Confirmed twice, as a user sure of it does.
            a->dialoghi.risposte.enqueue(Risposta::Si);
            a->dialoghi.testi.enqueue(QStringLiteral("SI"));
            Clic(programma->Configurazione(), "RipristinaDb");
        }
    }

    // A refused restore leaves the windows and the archive as they were.
    void ControllaRipristinoRifiutato(QWidget* principale) {
        QCOMPARE(a->dialoghi.Testi(), QStringList{Rifiutato});
        QCOMPARE(AmbienteAvvio::Movimenti(archivio), 0);
        QTest::qWait(100);
        QCOMPARE(programma->Principale(), principale);
        QVERIFY(programma->Configurazione());
        QVERIFY(programma->Configurazione()->isVisible());
    }

    // One scheduler for the whole test, started before anything asks for the printers: the
    // printing library keeps the first server it was told of.
    std::unique_ptr<CupsDiProva> cups;
    QString senzaStampante;

  private Q_SLOTS:
    void initTestCase() {
        senzaStampante = CupsDiProva::MotivoPerSaltare();
        if (senzaStampante.isEmpty()) {
            cups = std::make_unique<CupsDiProva>();
            const QString errore = cups->Avvia();
            QVERIFY2(errore.isEmpty(), qPrintable(errore));
        }
    }
    void cleanupTestCase() { cups.reset(); }
    void cleanup() {
        programma.reset();
        a.reset();
    }

    void durantePaginaIndirizzo_data() {
        QTest::addColumn<QString>("strada");
        QTest::newRow("Disconnetti") << "Disconnetti";
        QTest::newRow("chiusura della finestra principale") << "chiusura";
        QTest::newRow("ripristino") << "ripristino";
    }
    void durantePaginaIndirizzo() {
        QFETCH(QString, strada);
        ServerProva server;
        QVERIFY(server.InAscolto());
        server.risorse.insert(
            "/ip", {"<script>var ip = '203.0.113.7';</script>", ServerProva::Modo::Lento});
        server.ritardoMs = 700;
        Apri();
        QVERIFY(ScriviFileIni(FileImpostazioni(a->c), QStringLiteral("Rete"),
                              QStringLiteral("PaginaIpPubblico"),
                              server.Indirizzo(QStringLiteral("ip")).toString()));
        QPointer<F_Configurazioni> conf = programma->Configurazione();
        QPointer<QWidget> principale = programma->Principale();
        QTest::mouseClick(Controllo<QAbstractButton>(conf, "MostraIpPubblico"), Qt::LeftButton);

        bool presa = false;
        QTimer::singleShot(150, this, [&] {
            // Still waiting for the page.
            presa = server.richieste.size() == 1 &&
                    Controllo<QLabel>(conf, "lblpubblico")->text().isEmpty();
            Strada(strada);
        });
        Clic(conf, "MostraDati");
        QVERIFY(presa);
        // The window the wait wrote into was still there.
        QVERIFY(conf);
        QCOMPARE(Controllo<QLabel>(conf, "lblpubblico")->text(), QStringLiteral("203.0.113.7"));

        if (strada == QLatin1String("ripristino")) {
            ControllaRipristinoRifiutato(principale);
            return;
        }
        // The close asked for during the wait is done once it is over.
        QTRY_VERIFY(!programma->Principale());
        QTRY_VERIFY(!conf);
        QVERIFY(!principale);
        QVERIFY(programma->Avvio());
        QVERIFY(programma->Avvio()->isVisible());
    }

    void duranteStampaDiretta_data() {
        QTest::addColumn<QString>("strada");
        QTest::newRow("Chiudi della configurazione") << "Chiudi";
        QTest::newRow("ripristino") << "ripristino";
        QTest::newRow("Disconnetti") << "Disconnetti";
    }
    void duranteControlloStruttura();
    void duranteStampaDiretta() {
        QFETCH(QString, strada);
        if (!senzaStampante.isEmpty()) {
            QSKIP(qPrintable(senzaStampante));
        }
        Apri();
        a->c.StampanteTrovata = true;
        a->c.StampantePredefinita = QLatin1String(CupsDiProva::NomeStampante);
        QPointer<QWidget> principale = programma->Principale();
        QPointer<F_Configurazioni> conf = programma->Configurazione();
        Controllo<QRadioButton>(principale, "Diretta")->setChecked(true);

        // The first pause between pages takes the road.
        bool presa = false;
        QTimer::singleShot(0, this, [&] {
            presa = true;
            Strada(strada);
        });
        Clic(principale, "Command1");
        QVERIFY(presa);
        QVERIFY(principale);
        QVERIFY(!cups->ricevitore->Lavoro().isEmpty());

        if (strada == QLatin1String("ripristino")) {
            ControllaRipristinoRifiutato(principale);
        } else if (strada == QLatin1String("Chiudi")) {
            // Chiudi is done after the printout: a new main window, the configuration closed.
            QTRY_VERIFY(!conf);
            QTRY_VERIFY(!principale);
            QVERIFY(programma->Principale());
            QVERIFY(programma->Principale()->isVisible());
            QVERIFY(a->terminazioni.isEmpty());
        } else {
            QTRY_VERIFY(!principale);
            QTRY_VERIFY(!conf);
            QVERIFY(programma->Avvio()->isVisible());
        }
    }
};

// The configuration window's load finds a table missing and runs the structure check, whose
// window processes events at every step: Disconnetti of the main window meanwhile waits for it.
void TestOperazioniInCorso::duranteControlloStruttura() {
    a = std::make_unique<AmbienteAvvio>();
    archivio = a->Archivi() + QStringLiteral("/Ditta.mdb");
    AmbienteAvvio::CreaArchivio(archivio);
    programma = std::make_unique<Programma>(a->c);
    programma->Avvia({archivio});
    QPointer<QWidget> principale = programma->Principale();
    QVERIFY(principale);
    Archivio(archivio).Esegui(QStringLiteral("DROP TABLE Configurazioni"));

    bool presa = false;
    QTimer::singleShot(0, this, [&] {
        presa = a->c.OperazioniInCorso > 0;
        Clic(principale, "Disconnetti");
        // Not under the check.
        presa = presa && principale && principale->isVisible();
    });
    Clic(principale, "PConfigurazione");
    QVERIFY(presa);
    QVERIFY(a->dialoghi.Testi().contains(QStringLiteral("ESEGUITA CREAZIONE DATABASE")));
    // Once the check is over, Disconnetti is done: the configuration window goes with the main
    // window.
    QTRY_VERIFY(!principale);
    QTRY_VERIFY(!programma->Configurazione());
    QVERIFY(programma->Avvio()->isVisible());
    QVERIFY(Archivio(archivio).EsisteTabella(QStringLiteral("Configurazioni")));
}

QTEST_MAIN(TestOperazioniInCorso)
#include "tst_operazioni_in_corso.moc"
