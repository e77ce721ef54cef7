// "Stampa" in the main window: the preview with the schedule's pages, the options, saving the
// preview as PDF, and the messages when the report or the printer cannot be used.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "schedule/ui/F_Tarvenna.h"
#include "schedule/ui/StampaScadenzario.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

class TestFinestraStampa : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    std::unique_ptr<F_Tarvenna> f;

    // Clicks "Stampa"; `anteprima` runs on the preview once it is up (then it is closed). Gives
    // whether a preview was shown.
    bool Stampa(const std::function<void(QPrintPreviewDialog&)>& anteprima = {}) {
        bool mostrata = false;
        QTimer controllo;
        controllo.setInterval(20);
        connect(&controllo, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible()) {
                return;
            }
            controllo.stop();
            mostrata = true;
            if (anteprima) {
                anteprima(*d);
            }
            d->reject();
        });
        controllo.start();
        Clic(f.get(), "Command1");
        return mostrata;
    }

  private Q_SLOTS:
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        arch->c.CartellaProgramma = arch->Cartella();
        QVERIFY(QFile::copy(QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt"),
                            arch->dir.filePath(QStringLiteral("stampa.rpt"))));
        for (int i = 1; i <= 90; ++i) {
            arch->AggiungiMovimento(
                QDate(QDate::currentDate().year(), 3, i % 28 + 1).toString(Qt::ISODate),
                QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')),
                i % 3 ? QStringLiteral("D'Angelo") : QStringLiteral("Rossi"), i, 0);
        }
        f = ApriPrincipale(arch->c);
        arch->dialoghi.Azzera();
    }
    void cleanup() {
        f.reset();
        arch.reset();
    }

    // With no option chosen the run previews and "Con Anteprima" becomes chosen; the preview holds
    // the pages of the movements the filter selects, and is titled in Italian.
    void anteprimaDelleRigheFiltrate() {
        Controllo<QComboBox>(f.get(), "CliForRic")->setEditText(QStringLiteral("D'Angelo"));
        Controllo<QRadioButton>(f.get(), "ConAnteprima")->setChecked(false);
        Controllo<QRadioButton>(f.get(), "Diretta")->setChecked(false);
        int pagine = -1;
        QString titolo;
        QVERIFY(Stampa([&](QPrintPreviewDialog& d) {
            titolo = d.windowTitle();
            pagine = d.findChild<QPrintPreviewWidget*>()->pageCount();
        }));
        QCOMPARE(titolo, StampaScadenzario::TitoloAnteprima());
        QVERIFY(Controllo<QRadioButton>(f.get(), "ConAnteprima")->isChecked());
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
        // 60 rows of D'Angelo: two landscape pages; all 90 would take three.
        QCOMPARE(pagine, 2);
        Controllo<QComboBox>(f.get(), "CliForRic")->setEditText(QString());
        QVERIFY(Stampa([&](QPrintPreviewDialog& d) {
            pagine = d.findChild<QPrintPreviewWidget*>()->pageCount();
        }));
        QCOMPARE(pagine, 3);
    }

    // "Salva come PDF" of the preview writes the same pages to the file the user names.
    void salvaComePdfDallAnteprima() {
        const QString pdf = arch->dir.filePath(QStringLiteral("anteprima.pdf"));
        arch->dialoghi.testi.enqueue(pdf);
        Controllo<QComboBox>(f.get(), "CliForRic")->setEditText(QStringLiteral("Rossi"));
        // The company's header as the configuration row holds it at the click.
        arch->c.VisualizzaIntestazioneConfigurato = true;
        arch->Esegui(QStringLiteral("DELETE FROM Configurazioni"));
        arch->Esegui(QStringLiteral(
            "INSERT INTO Configurazioni (RagSociale, Piva) VALUES ('Ditta Verdi', '123')"));
        QVERIFY(Stampa([&](QPrintPreviewDialog& d) {
            QAction* salva = d.findChild<QAction*>(QStringLiteral("SalvaPdf"));
            QVERIFY(salva != nullptr);
            salva->trigger();
        }));
        QCOMPARE(arch->dialoghi.Testi(), QStringList{QStringLiteral("Salva la stampa come PDF")});
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (!p.waitForStarted()) {
            // Poppler's pdftotext is a program of Linux's (none under wine).
            QSKIP("pdftotext is not installed: the PDF's text is not read");
        }
        p.waitForFinished(30000);
        const QString testo = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(testo.count(QRegularExpression(QStringLiteral("\\bM\\d{3}\\b"))), 30);
        QVERIFY(testo.contains(QStringLiteral("Cliente/Fornitore: Rossi")));
        QVERIFY(testo.contains(QStringLiteral("Ditta Verdi")));
        QVERIFY(testo.contains(QStringLiteral("P.IVA 123")));
    }

    // A missing or invalid report file, or a printer that is not there: a message naming the
    // cause, no preview, and the window as it was.
    void messaggiQuandoNonSiPuoStampare_data() {
        QTest::addColumn<QByteArray>("report");  // "-": no file
        QTest::addColumn<bool>("diretta");
        QTest::addColumn<QString>("stampante");  // the archive's printer, found
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("report mancante") << QByteArray("-") << false << QString()
                                         << "Non trovo il file del report \"stampa.rpt\"";
        QTest::newRow("report non valido")
            << QByteArray("<report tabella=\"TabellaMovimenti\">\n  <colonne>\n</report>") << false
            << QString() << "Il file del report \"stampa.rpt\" non è valido, riga 3:";
        QTest::newRow("stampante che non c'è")
            << QByteArray() << true << "Stampante del magazzino"
            << "La stampante \"Stampante del magazzino\" non è disponibile.";
    }
    void messaggiQuandoNonSiPuoStampare() {
        QFETCH(QByteArray, report);
        QFETCH(bool, diretta);
        QFETCH(QString, stampante);
        QFETCH(QString, messaggio);
        const QString file = arch->dir.filePath(QStringLiteral("stampa.rpt"));
        if (report == "-") {
            QVERIFY(QFile::remove(file));
        } else if (!report.isEmpty()) {
            QVERIFY(ScriviFile(file, report));
        }
        if (!stampante.isEmpty()) {
            arch->c.StampanteTrovata = true;
            arch->c.StampantePredefinita = stampante;
        }
        Controllo<QRadioButton>(f.get(), diretta ? "Diretta" : "ConAnteprima")->setChecked(true);
        const int righe = f->Modello().rowCount();
        QVERIFY(!Stampa());
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QVERIFY2(arch->dialoghi.Ultimo().startsWith(messaggio),
                 qPrintable(arch->dialoghi.Ultimo()));
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Errore);
        QCOMPARE(f->Modello().rowCount(), righe);
        QVERIFY(f->isVisible());
    }
};

QTEST_MAIN(TestFinestraStampa)
#include "tst_finestra_stampa.moc"
