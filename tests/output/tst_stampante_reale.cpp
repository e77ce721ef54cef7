// Printing on a real printer: a CUPS scheduler of the test's own (support/CupsDiProva.h) with
// one printer that sends its jobs to a socket the test listens on, so the document the program
// prints is read back and checked.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/CupsDiProva.h"
#include "support/Strumenti.h"

namespace {
const char* const NomeStampante = CupsDiProva::NomeStampante;

// Saves the job as a file, since pdftotext reads from a path, and returns what it writes to
// standard output, which "-" selects. The wait ends after 30 seconds, and the result is empty if
// the program does not start.
QString Testo(const QByteArray& pdf, const QString& cartella) {
    const QString file = QDir(cartella).filePath(QStringLiteral("lavoro.pdf"));
    QFile f(file);
    // Each job reuses the same file name, so a shorter PDF must not keep the tail of the one
    // before.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// The scheduler and the archive are built once and shared by both tests. Each test prints one job
// and then takes it from the receiver, so a job left unread could be taken for the next test's.
class TestStampanteReale : public QObject {
    Q_OBJECT

    std::unique_ptr<CupsDiProva> cups;
    // Owned by cups and valid only as long as it lives.
    Ricevitore* ricevitore = nullptr;
    std::unique_ptr<ArchivioTemporaneo> arch;

  private Q_SLOTS:
    void initTestCase() {
        // An empty reason means the scheduler can run here. Skipping in initTestCase skips every
        // test of the class.
        if (const QString motivo = CupsDiProva::MotivoPerSaltare(); !motivo.isEmpty()) {
            QSKIP(qPrintable(motivo));
        }
        cups = std::make_unique<CupsDiProva>();
        const QString errore = cups->Avvia();
        QVERIFY2(errore.isEmpty(), qPrintable(errore));
        ricevitore = cups->ricevitore.get();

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
        // Both pointers are still null after a skip, and resetting them then does nothing.
        arch.reset();
        cups.reset();
    }

    // "Diretta" prints on the archive's printer, found on this computer, without asking.
    void direttaSullaStampanteDellArchivio() {
        arch->c.StampanteTrovata = true;
        arch->c.StampantePredefinita = QLatin1String(NomeStampante);
        const auto f = ApriPrincipale(arch->c);
        Controllo<QRadioButton>(f.get(), "Diretta")->setChecked(true);
        QToolButton* stampa = Controllo<QToolButton>(f.get(), "Command1");
        QTest::mouseClick(stampa, Qt::LeftButton, {}, stampa->rect().center());
        // A question or an error would be recorded here, and its text is shown if the check fails.
        QVERIFY2(arch->dialoghi.chiesti.isEmpty(), qPrintable(arch->dialoghi.Ultimo()));
        const QString testo = Testo(ricevitore->Lavoro(), arch->Cartella());
        QVERIFY2(testo.contains(QStringLiteral("Fattura uno")) &&
                     testo.contains(QStringLiteral("Fattura due")),
                 qPrintable(testo));
        // The amount 120.5 is printed the Italian way, with a comma and two decimals.
        QVERIFY(testo.contains(QStringLiteral("€ 120,50")));
    }

    void rigaDiComandoSullaStampante() {
        // The printer is named on the command line, with no window involved. The filter "rossi"
        // matches "Rossi" whatever the case, so the D'Angelo movement, "Fattura uno", must be
        // missing from the page.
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
