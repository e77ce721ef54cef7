/*
 * Drives the Excel export from the main window's button and checks what the user is asked, what
 * lands in the output folder and how the progress bar moves. Before each test, init builds a fresh
 * archive, opens the window on it and empties the one output folder that the tests share. A test
 * then queues the replies of the scripted dialogs, clicks through Esporta and reads the written
 * workbook back with LeggiFoglio. The replies must be queued before the click, because the
 * questions come up while the click is still being handled. Checks on the window in mid-export run
 * from the dialogs' message hook.
 */
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/DateImporti.h"
#include "output/EsportazioneExcel.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/CartellaDiLavoro.h"
#include "support/Strumenti.h"

// Lets the data table of secondaEsportazioneChiede carry a Risposta column.
Q_DECLARE_METATYPE(Risposta)

namespace {
// Scripted dialogs that also look at the window when a message comes up.
class DialoghiOsservati : public DialoghiScriptati {
  public:
    std::function<void()> alMessaggio;
    // The hook runs before the base class replies, so it sees the window while the export is still
    // waiting for this message.
    Risposta Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                       const QString& titolo) override {
        // Calling an empty std::function throws, and the tests that only need the replies leave
        // the hook unset.
        if (alMessaggio) {
            alMessaggio();
        }
        return DialoghiScriptati::Messaggio(testo, icona, pulsanti, titolo);
    }
};
}  // namespace

// "Esporta" of the main window on a temporary archive, clicked as a user clicks it.
class TestFinestraEsportazione : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    std::unique_ptr<F_Tarvenna> f;
    DialoghiOsservati dialoghi;
    // One folder for the whole run, so files outlive the test that wrote them until the next init
    // removes them.
    QTemporaryDir uscita;
    QString file;

    QProgressBar* Barra() { return Controllo<QProgressBar>(f.get(), "ProgressBar"); }
    // The click returns once the export and its messages are over, so callers can check the
    // outcome straight away.
    void Esporta() {
        QToolButton* b = Controllo<QToolButton>(f.get(), "EsportaExcel");
        QVERIFY(b->isEnabled());
        QCOMPARE(b->toolTip(), QStringLiteral("ESPORTA IN EXCEL"));
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    QString Anno(int delta = 0) const {
        return QString::number(QDate::currentDate().year() + delta);
    }

  private Q_SLOTS:
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        // The export takes its template from this folder; modelloMancanteLoDice points it at an
        // empty one to make the export fail.
        arch->c.CartellaProgramma = QFileInfo(QStringLiteral(TARVENNA_MODELLO_XLS)).path();
        dialoghi.Azzera();
        // A hook left by an earlier test holds references to that test's locals, so it must be
        // gone before the window opens.
        dialoghi.alMessaggio = {};
        arch->c.dialoghi = &dialoghi;
        arch->AggiungiMovimento(Anno() + "-03-05", "prima", "Rossi Srl", 0, 150, "Saldato");
        arch->AggiungiMovimento(Anno() + "-01-10", "seconda", "Bianchi Snc", 1234.5, 0);
        arch->AggiungiMovimento(Anno() + "-07-20", "terza", "Rossi Srl", 10, 20, "Insoluto");
        // This movement stays out of the rows the window shows at first: the tests count 3, not 4.
        arch->AggiungiMovimento(Anno(-1) + "-02-01", "chiusa", "Rossi Srl", 5, 0, {}, 1);
        f = ApriPrincipale(arch->c);
        file = QDir(uscita.path()).filePath(NomeFileEsportazione(QDate::currentDate()));
        // Each test starts from an empty output folder.
        for (const QString& nome : QDir(uscita.path()).entryList(QDir::Files)) {
            QFile::remove(QDir(uscita.path()).filePath(nome));
        }
        // Drops whatever opening the window may have recorded, so that the counts in chiesti start
        // from the click.
        dialoghi.Azzera();
    }
    void cleanup() {
        // The window works on the archive's context, so it goes first.
        f.reset();
        arch.reset();
    }

    void annullareNonScriveNulla() {
        // A folder from an earlier export must be neither proposed in the question nor kept after
        // cancelling.
        arch->c.CartellaEsportazione = QStringLiteral("/tmp/precedente/");
        // No text is queued, which the export takes as a cancelled folder question.
        Esporta();
        QCOMPARE(dialoghi.chiesti.size(), 1);
        QCOMPARE(dialoghi.chiesti.front().tipo, QStringLiteral("cartella"));
        QCOMPARE(dialoghi.chiesti.front().testo, QStringLiteral("Seleziona una cartella:"));
        QCOMPARE(dialoghi.chiesti.front().titolo, QString());  // nothing preselected
        QVERIFY(arch->c.CartellaEsportazione.isEmpty());
        QVERIFY(QDir(uscita.path()).isEmpty());
        QCOMPARE(Barra()->value(), 0);
    }

    // The rows of the grid as it stands, filter and order included, with the bar while they are
    // written and the message at the end.
    void esportaLeRigheMostrate() {
        Controllo<QComboBox>(f.get(), "CliForRic")->setEditText(QStringLiteral("rossi srl"));
        QToolButton* cerca = Controllo<QToolButton>(f.get(), "Cerca");
        QTest::mouseClick(cerca, Qt::LeftButton, {}, cerca->rect().center());
        // Copied before the export, so the sheet is compared with the rows and order of the grid
        // at the click.
        std::vector<RigaMovimento> griglia;
        for (const RigaMovimento& r : f->Modello().Righe()) {
            griglia.push_back(r);
        }
        // Three movements belong to Rossi Srl, but last year's is not shown. The filter is typed
        // in lower case and still matches.
        QCOMPARE(griglia.size(), size_t(2));

        // Both start at the value that fails the checks below, so a hook that never runs is
        // noticed.
        bool barraVista = false;
        bool chiusa = true;
        dialoghi.alMessaggio = [&] {
            // With two rows the maximum is 3, equal to the last row of the sheet, and the bar has
            // already reached it when the message comes up.
            barraVista = Barra()->isVisible() && Barra()->maximum() == 3 && Barra()->value() == 3;
            // The window does not go away under its export.
            chiusa = f->close();
        };
        dialoghi.testi.enqueue(uscita.path());
        Esporta();
        // The final message says where the file went.
        QCOMPARE(dialoghi.Ultimo(), QStringLiteral("PROCEDURA TERMINATA\n\nFile salvato: ") +
                                        QDir::toNativeSeparators(file));
        QCOMPARE(dialoghi.chiesti.back().icona, Icona::Informazione);
        QVERIFY(barraVista);
        QVERIFY(!chiusa);
        QVERIFY(f->isVisible());
        QVERIFY(!Barra()->isVisible());
        QCOMPARE(arch->c.CartellaEsportazione, QDir::toNativeSeparators(uscita.path() + "/"));

        const FoglioLetto foglio = LeggiFoglio(file);
        QVERIFY2(foglio.errore.isEmpty(), qPrintable(foglio.errore));
        QCOMPARE(foglio.ultimaRiga, 3);
        for (int i = 0; i < 2; ++i) {
            // Data starts on the sheet's second row: grid row 0 is read from B2, row 1 from B3.
            const QString n = QString::number(i + 2);
            QCOMPARE(foglio.Testo("B" + n), griglia.at(i).Descrizione);
            QCOMPARE(foglio.Testo("C" + n), QStringLiteral("Rossi Srl"));
            // The date is stored as a serial number, not as text, so the numbers are compared.
            QCOMPARE(foglio.celle.value("A" + n).numero,
                     double(SerialeData(LeggiData(griglia.at(i).DataScadenza))));
            QCOMPARE(foglio.celle.value("G" + n).numero, LeggiImporto(griglia.at(i).Incasso));
        }
        // "prima" has a zero amount, and its F cell must be absent altogether. The grid's order
        // decides whether that is F2 or F3.
        QVERIFY(!foglio.Ha("F" + QString::number(griglia.at(0).Descrizione == "prima" ? 2 : 3)));
    }

    // A second export the same day asks before it replaces the first; No keeps both.
    void secondaEsportazioneChiede_data() {
        QTest::addColumn<Risposta>("risposta");
        QTest::addColumn<QString>("scritto");  // the file written, empty for none
        const QString oggi = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("sostituisce") << Risposta::Si << oggi + ".xlsx";
        // The test also puts a " (2)" file in the folder, so the next free name is " (3)".
        QTest::newRow("tiene entrambi") << Risposta::No << oggi + " (3).xlsx";
        QTest::newRow("annulla") << Risposta::Annulla << QString();
    }
    void secondaEsportazioneChiede() {
        QFETCH(Risposta, risposta);
        QFETCH(QString, scritto);
        // Not a workbook, so a file left alone can be told by its bytes.
        const QByteArray vecchio("la prima esportazione");
        const QString secondo =
            QDir(uscita.path())
                .filePath(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                          " (2).xlsx");
        for (const QString& nome : {file, secondo}) {
            QVERIFY(ScriviFile(nome, vecchio));
        }
        dialoghi.testi.enqueue(uscita.path());
        dialoghi.risposte << risposta;
        Esporta();
        // The folder question and the replace question make 2; the closing message makes 3 and
        // does not come after Annulla.
        QCOMPARE(dialoghi.chiesti.size(), scritto.isEmpty() ? 2 : 3);
        const auto& domanda = dialoghi.chiesti.at(1);
        QCOMPARE(domanda.icona, Icona::Domanda);
        QCOMPARE(domanda.pulsanti, Pulsanti::SiNoAnnulla);
        QVERIFY2(domanda.testo.contains(QFileInfo(file).fileName()) &&
                     domanda.testo.contains(QFileInfo(secondo).fileName().replace(" (2)", " (3)")),
                 qPrintable(domanda.testo));
        // Compares two booleans: the old bytes must survive exactly when the reply is not Si.
        QCOMPARE(LeggiFile(file) == vecchio, risposta != Risposta::Si);
        QCOMPARE(LeggiFile(secondo), vecchio);
        // Two files were there at the start. Si replaces one in place, No adds a third, Annulla
        // changes nothing.
        QCOMPARE(QDir(uscita.path()).entryList(QDir::Files).size(),
                 risposta == Risposta::No ? 3 : 2);
        if (scritto.isEmpty()) {
            QVERIFY(!Barra()->isVisible());
            return;
        }
        const QString percorso = QDir(uscita.path()).filePath(scritto);
        QCOMPARE(dialoghi.Ultimo(), QStringLiteral("PROCEDURA TERMINATA\n\nFile salvato: ") +
                                        QDir::toNativeSeparators(percorso));
        const FoglioLetto foglio = LeggiFoglio(percorso);
        QVERIFY2(foglio.errore.isEmpty(), qPrintable(foglio.errore));
        QCOMPARE(foglio.ultimaRiga, 4);
    }

    // A search typed just before the export waits for the export's end: the rows do not change
    // under the file being written, which holds the rows shown when it started.
    void ricercaInAttesaAspettaLaFine() {
        // With today's file already there the export stops to ask, which gives the hook a moment
        // before the end.
        QVERIFY(ScriviFile(file, "l'esportazione di prima"));
        QTest::keyClicks(Controllo<QLineEdit>(f.get(), "TestoRicerca"), QStringLiteral("prima"));
        // -1 means not measured yet: the hook also runs for the closing message, and just the
        // first reading counts.
        int righeDurante = -1;
        dialoghi.alMessaggio = [&] {
            if (righeDurante < 0) {
                // Well past the search's pause, with the window's events running.
                QTest::qWait(3 * F_Tarvenna::RitardoRicercaMs);
                righeDurante = f->Modello().rowCount();
            }
        };
        dialoghi.testi.enqueue(uscita.path());
        dialoghi.risposte << Risposta::Si;
        Esporta();
        // The typed search would leave 1 row; 3 shows that it was held back.
        QCOMPARE(righeDurante, 3);
        const FoglioLetto foglio = LeggiFoglio(file);
        QVERIFY2(foglio.errore.isEmpty(), qPrintable(foglio.errore));
        QCOMPARE(foglio.ultimaRiga, 4);
        // Then the search is done.
        QTRY_COMPARE(f->Modello().rowCount(), 1);
    }

    // The bar moves with the rows written, not from empty to full at the end.
    void barraSegueLeRighe() {
        for (int i = 0; i < 120; ++i) {
            arch->AggiungiMovimento(Anno() + "-04-01", QStringLiteral("riga %1").arg(i), "Verdi", 1,
                                    0);
        }
        // The new rows went straight into the archive, so the grid needs a search to load them:
        // 120 plus the 3 of init.
        QToolButton* cerca = Controllo<QToolButton>(f.get(), "Cerca");
        QTest::mouseClick(cerca, Qt::LeftButton, {}, cerca->rect().center());
        QCOMPARE(f->Modello().rowCount(), 123);
        QList<int> valori;
        connect(Barra(), &QProgressBar::valueChanged, this, [&](int v) { valori << v; });
        dialoghi.testi.enqueue(uscita.path());
        Esporta();
        QVERIFY2(dialoghi.Ultimo().startsWith(QStringLiteral("PROCEDURA TERMINATA")),
                 qPrintable(dialoghi.Ultimo()));
        // A bar that jumped from empty to full would give just a value or two. The limit leaves
        // room for steps that cover several rows.
        QVERIFY2(valori.size() > 50, qPrintable(QString::number(valori.size())));
        QVERIFY(std::is_sorted(valori.cbegin(), valori.cend()));
        // The last change must be the one to the maximum, so the bar may not be set back to 0
        // afterwards.
        QCOMPARE(valori.back(), Barra()->maximum());
    }

    void modelloMancanteLoDice() {
        QTemporaryDir vuota;
        // Changed after the window is open: the export must look the folder up at the click.
        arch->c.CartellaProgramma = vuota.path();
        dialoghi.testi.enqueue(uscita.path());
        Esporta();
        QCOMPARE(dialoghi.chiesti.back().icona, Icona::Errore);
        QVERIFY2(dialoghi.Ultimo().contains(QStringLiteral("repxls")),
                 qPrintable(dialoghi.Ultimo()));
        QVERIFY(!dialoghi.Testi().contains(QStringLiteral("PROCEDURA TERMINATA")));
        QVERIFY(QDir(uscita.path()).isEmpty());
        QVERIFY(!Barra()->isVisible());
    }
};

QTEST_MAIN(TestFinestraEsportazione)
#include "tst_finestra_esportazione.moc"
