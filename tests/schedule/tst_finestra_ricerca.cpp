/*
 * Drives the main window with simulated clicks and keys against a temporary archive, then compares
 * the rows left in its model, the totals and the heading arrow with what a user should see. Each
 * test gets a fresh archive of four movements, one of them closed, and opens the window on it
 * before anything else is looked up. Rows are read in model order, so one comparison checks both
 * filtering and sorting. Answers to dialogs are queued before the action that asks for them, and
 * the modal preview is worked from a timer.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Finding, narrowing and ordering the movements in the main window, as a user does it.
class TestFinestraRicerca : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    // Declared after the archive, so it is destroyed first: the window is opened on arch->c.
    std::unique_ptr<F_Tarvenna> f;

    // Looked up in the current window at each call, so it is usable only after Apri().
    QLineEdit* Ricerca() { return Controllo<QLineEdit>(f.get(), "TestoRicerca"); }
    void Apri() {
        // Waits for an active window, because Qt gives keyboard focus, and so a true hasFocus(),
        // only to widgets of an active one.
        f = ApriPrincipale(arch->c, AttesaPrincipale::Attiva);
        // Every year, as after the year box's "C".
        Controllo<QComboBox>(f.get(), "AnnoRif")->setEditText(QString());
        // The empty year takes effect through this click; the 2024 rows are then listed whatever
        // the current year is.
        QTest::mouseClick(Controllo<QAbstractButton>(f.get(), "Cerca"), Qt::LeftButton);
    }
    // Reads the model rather than the painted cells, top row first, so a list comparison fails on
    // a wrong order as well as on a wrong row.
    QStringList Descrizioni() {
        QStringList d;
        for (int r = 0; r < f->Modello().rowCount(); ++r) {
            d << f->Modello().Righe().Riga(r).Descrizione;
        }
        return d;
    }

  private Q_SLOTS:
    // Affitto is entered last but has the earliest date, so order of entry and order by date give
    // different lists. Fattura 13, with the final 1, is the closed movement: the tests start from
    // three rows, not four.
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        arch->AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("Caffè e brioche"),
                                QStringLiteral("Bar Sport"), 12.5, 0, QStringLiteral("Saldato"));
        arch->AggiungiMovimento(QStringLiteral("2024-03-06"), QStringLiteral("Fattura 12"),
                                QStringLiteral("Rossi Srl"), 0, 1200, QStringLiteral("Insoluto"));
        arch->AggiungiMovimento(QStringLiteral("2024-03-07"), QStringLiteral("Fattura 13"),
                                QStringLiteral("Bianchi"), 0, 300, QStringLiteral("Insoluto"), 1);
        arch->AggiungiMovimento(QStringLiteral("2024-02-01"), QStringLiteral("Affitto"),
                                QStringLiteral("Immobiliare D'Angelo"), 800, 0);
    }
    void cleanup() {
        // The window goes before the archive it works on.
        f.reset();
        arch.reset();
    }

    void ricercaDopoUnaPausa() {
        Apri();
        QCOMPARE(f->Modello().rowCount(), 3);
        Ricerca()->setFocus();
        // Capitals and no accent on purpose: the search has to find "Caffè" whatever the case or
        // the accent.
        QTest::keyClicks(Ricerca(), QStringLiteral("CAFFE"));
        // Nothing moves while the user is typing; the grid narrows after the pause.
        QCOMPARE(f->Modello().rowCount(), 3);
        // QTRY_COMPARE keeps the event loop running while it waits, which lets the delayed search
        // fire; a plain QCOMPARE here would still see three rows.
        QTRY_COMPARE(f->Modello().rowCount(), 1);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Caffè e brioche")});
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleMovimenti")->text(), QStringLiteral("1"));
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotalePagamenti")->text(),
                 QStringLiteral("€ 12,50"));
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleIncassi")->text(), QStringLiteral("€ 0,00"));
        // The refresh must not take the focus away, or the user's next letters would go elsewhere.
        QVERIFY(Ricerca()->hasFocus());

        // Esc gives every movement back at once.
        QTest::keyClick(Ricerca(), Qt::Key_Escape);
        QCOMPARE(Ricerca()->text(), QString());
        QCOMPARE(f->Modello().rowCount(), 3);
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleMovimenti")->text(), QStringLiteral("3"));
    }

    void ricercaConGliAltriFiltri() {
        Apri();
        Ricerca()->setText(QStringLiteral("fattura"));
        // Return applies the text without the pause, so the next comparison needs no wait. Fattura
        // 13 also matches but is closed, hence one row.
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Fattura 12")});
        // Closed movements: the search still holds.
        QTest::mouseClick(Controllo<QCheckBox>(f.get(), "Chiusi"), Qt::LeftButton);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Fattura 13")});
        // Open and closed: both invoices.
        QTest::mouseClick(Controllo<QCheckBox>(f.get(), "Chiusi"), Qt::LeftButton);
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Fattura 13"), QStringLiteral("Fattura 12")}));
        // Third click of the cycle: back to open movements only, which the final count of three
        // relies on.
        QTest::mouseClick(Controllo<QCheckBox>(f.get(), "Chiusi"), Qt::LeftButton);
        // Two words, both needed; an apostrophe is a letter like the others.
        Ricerca()->setText(QStringLiteral("d'angelo immobiliare"));
        // The words are in the opposite order to the customer's name and do not occur in the
        // description "Affitto", so the match is word by word and covers the customer too.
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Affitto")});
        // Clearing every filter clears the search too.
        QTest::mouseClick(Controllo<QAbstractButton>(f.get(), "Command16"), Qt::LeftButton);
        QCOMPARE(Ricerca()->text(), QString());
        QCOMPARE(f->Modello().rowCount(), 3);
    }

    void treStatiDeiChiusi() {
        Apri();
        QCheckBox* chiusi = Controllo<QCheckBox>(f.get(), "Chiusi");
        // First click: the closed ones, as before; second: both, the closed ones in grey; third:
        // the open ones again.
        QTest::mouseClick(chiusi, Qt::LeftButton);
        QCOMPARE(chiusi->checkState(), Qt::Checked);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Fattura 13")});
        QTest::mouseClick(chiusi, Qt::LeftButton);
        // A plain three-state QCheckBox goes from unchecked to partially checked first; here
        // checked comes first, so the cycle is the window's own.
        QCOMPARE(chiusi->checkState(), Qt::PartiallyChecked);
        QCOMPARE(chiusi->text(), QStringLiteral("Tutti"));
        QCOMPARE(f->Modello().rowCount(), 4);
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleMovimenti")->text(), QStringLiteral("4"));
        // Open and closed are summed together: 1200 + 300 = 1500.
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleIncassi")->text(),
                 QStringLiteral("€ 1.500,00"));
        // The row is found by its description, so the colour check does not depend on the sort
        // order.
        const int chiusa = Descrizioni().indexOf(QStringLiteral("Fattura 13"));
        const QModelIndex cella = f->Modello().index(chiusa, ModelloMovimenti::ColDescrizione);
        QCOMPARE(cella.data(Qt::ForegroundRole).value<QColor>(), ModelloMovimenti::ColoreChiuso());
        // An open row supplies no colour of its own, so the view paints it with its normal text
        // colour.
        QVERIFY(!f->Modello()
                     .index(Descrizioni().indexOf(QStringLiteral("Affitto")), 2)
                     .data(Qt::ForegroundRole)
                     .isValid());
        QTest::mouseClick(chiusi, Qt::LeftButton);
        QCOMPARE(chiusi->checkState(), Qt::Unchecked);
        QCOMPARE(chiusi->text(), QStringLiteral("Chiusi"));
        QCOMPARE(f->Modello().rowCount(), 3);
        // The keyboard goes round the same way.
        chiusi->setFocus();
        QTest::keyClick(chiusi, Qt::Key_Space);
        QCOMPARE(chiusi->checkState(), Qt::Checked);
    }

    void ordinaPerIntestazione() {
        Apri();
        QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
        QHeaderView* testata = g->horizontalHeader();
        // Clicks the middle of the heading, away from the edges where a press would resize the
        // column. The position is relative to the viewport, so it allows for horizontal scrolling.
        const auto clicIntestazione = [&](int colonna) {
            const int x =
                testata->sectionViewportPosition(colonna) + testata->sectionSize(colonna) / 2;
            QTest::mouseClick(testata->viewport(), Qt::LeftButton, {},
                              QPoint(x, testata->height() / 2));
        };
        // The stored order first: the latest entered on top.
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Affitto"), QStringLiteral("Fattura 12"),
                              QStringLiteral("Caffè e brioche")}));
        QVERIFY(!testata->isSortIndicatorShown());
        clicIntestazione(ModelloMovimenti::ColIncasso);
        // Caffè and Affitto tie at 0 and come before 1200. The tie puts Caffè first, and the
        // descending click below reverses the whole list, the tied pair included.
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Caffè e brioche"), QStringLiteral("Affitto"),
                              QStringLiteral("Fattura 12")}));
        QVERIFY(testata->isSortIndicatorShown());
        QCOMPARE(testata->sortIndicatorSection(), int(ModelloMovimenti::ColIncasso));
        QCOMPARE(testata->sortIndicatorOrder(), Qt::AscendingOrder);
        clicIntestazione(ModelloMovimenti::ColIncasso);
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Fattura 12"), QStringLiteral("Affitto"),
                              QStringLiteral("Caffè e brioche")}));
        QCOMPARE(testata->sortIndicatorOrder(), Qt::DescendingOrder);
        // The order holds through a search and any other refresh.
        Ricerca()->setText(QStringLiteral("a"));
        // "a" occurs in all three open movements, so no row drops out and only the order is being
        // tested.
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        QCOMPARE(Descrizioni().first(), QStringLiteral("Fattura 12"));
        // Another heading starts ascending.
        clicIntestazione(ModelloMovimenti::ColCliFor);
        // By customer: Bar Sport, Immobiliare D'Angelo, Rossi Srl.
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Caffè e brioche"), QStringLiteral("Affitto"),
                              QStringLiteral("Fattura 12")}));
        // The stored option brings its own order back and hides the arrow.
        QTest::mouseClick(Controllo<QAbstractButton>(f.get(), "OrdinaPerData"), Qt::LeftButton);
        QVERIFY(!testata->isSortIndicatorShown());
        // By date, newest first: 6 March, 5 March, 1 February.
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Fattura 12"), QStringLiteral("Caffè e brioche"),
                              QStringLiteral("Affitto")}));
    }

    // Export the movements shown for the accountant, then bring a file of movements back in
    // through the preview, saving the good rows only once the user agrees.
    void esportaEImportaCsv() {
        Apri();
        QTemporaryDir dir;
        const QString esportato = dir.filePath(QStringLiteral("commercialista.csv"));
        Ricerca()->setText(QStringLiteral("fattura"));
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        // The path has to be queued before the trigger, since the export asks for it while the
        // action runs.
        arch->dialoghi.testi.enqueue(esportato);
        f->findChild<QAction*>(QStringLiteral("EsportaCsv"))->trigger();
        QVERIFY(
            arch->dialoghi.Ultimo().startsWith(QStringLiteral("PROCEDURA TERMINATA: 1 movimenti")));
        QFile file(esportato);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray dati = file.readAll();
        // The file opens with the UTF-8 byte order mark. The literal is split after \xBF because
        // the "Da" that follows are hex digits and would be read as part of the escape.
        QVERIFY(
            dati.startsWith("\xEF\xBB\xBF"
                            "Data Scad.;"));
        // Day first, decimal comma, no thousands separator; the payment of 0 leaves an empty field
        // rather than 0,00.
        QVERIFY(dati.contains("06/03/2024;Fattura 12;Rossi Srl;;;;1200,00;Insoluto;No\r\n"));

        const QString daImportare = dir.filePath(QStringLiteral("nuovi.csv"));
        // The columns are fewer than in the export and in another order, so they are matched by
        // heading. Rows one and four are good; the second holds a formula and the third a date
        // that does not exist, 31 April.
        QVERIFY(ScriviFile(daImportare,
                           "Descrizione;Data Scad.;Incasso\r\nFattura 77;01/04/2024;77,70\r\n"
                           "=1+1;02/04/2024;5\r\nFattura 78;31/04/2024;1\r\nFattura 79;03/04/2024;"
                           "1.000,00\r\n"));
        // Forgets the export's dialogs, so that the index into chiesti below counts from this
        // import.
        arch->dialoghi.Azzera();
        arch->dialoghi.testi.enqueue(daImportare);
        arch->dialoghi.risposte.enqueue(Risposta::Si);
        bool vista = false;
        // Scheduled before the trigger because the modal preview blocks it: the timer fires inside
        // the preview's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* anteprima = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(anteprima != nullptr);
            auto* tabella = anteprima->findChild<QTableWidget*>(QStringLiteral("RigheCsv"));
            QCOMPARE(tabella->rowCount(), 4);
            QCOMPARE(tabella->item(0, 1)->text(), QStringLiteral("OK"));
            QCOMPARE(tabella->item(1, 0)->text(), QStringLiteral("3"));
            QVERIFY(tabella->item(1, 1)->text().contains(QStringLiteral("formula")));
            QVERIFY(tabella->item(2, 1)->text().contains(QStringLiteral("data di scadenza")));
            QCOMPARE(tabella->item(3, 8)->text(), QStringLiteral("1.000,00"));
            vista = true;
            QTest::mouseClick(anteprima->findChild<QPushButton*>(QStringLiteral("Salva")),
                              Qt::LeftButton);
        });
        f->findChild<QAction*>(QStringLiteral("ImportaCsv"))->trigger();
        // A failed check inside the lambda returns only from the lambda; this flag shows that it
        // got as far as the click.
        QVERIFY(vista);
        // Entry 0 is the request for the file, entry 1 the question about saving.
        QCOMPARE(arch->dialoghi.chiesti.at(1).testo,
                 QStringLiteral("2 righe hanno errori e non saranno importate. Salvare le 2 righe "
                                "valide?"));
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Movimenti importati: 2"));
        // The pattern would also count Fattura 78, so 2 proves that the bad row was left out.
        QCOMPARE(arch->Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE "
                                             "Descrizione LIKE 'Fattura 7%'"))
                     .toInt(),
                 2);
        // The grid shows them at once, under the search still typed.
        QCOMPARE(Descrizioni().size(), 3);
    }

    // Declining the question saves nothing.
    void importazioneRifiutata() {
        Apri();
        QTemporaryDir dir;
        const QString daImportare = dir.filePath(QStringLiteral("nuovi.csv"));
        QVERIFY(ScriviFile(daImportare,
                           "Data Scad.;Descrizione\r\n01/04/2024;buona\r\nxx;cattiva\r\n"));
        arch->dialoghi.testi.enqueue(daImportare);
        arch->dialoghi.risposte.enqueue(Risposta::No);
        QTimer::singleShot(0, this, [&] {
            auto* anteprima = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(anteprima != nullptr);
            QTest::mouseClick(anteprima->findChild<QPushButton*>(QStringLiteral("Salva")),
                              Qt::LeftButton);
            // Answering No returns to the preview instead of closing it, so Annulla is needed to
            // end the modal loop and let trigger() return.
            QVERIFY(anteprima->isVisible());
            QTest::mouseClick(anteprima->findChild<QPushButton*>(QStringLiteral("Annulla")),
                              Qt::LeftButton);
        });
        f->findChild<QAction*>(QStringLiteral("ImportaCsv"))->trigger();
        // The four movements from init(), the closed one included: not even the good row was
        // saved.
        QCOMPARE(arch->Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 4);
    }

    // Part of a name, in any letter case, offers the names that hold it; picking one filters.
    void clienteDaUnaParteDelNome() {
        // Inserted before Apri(), so the names are in the archive when the window opens.
        for (const char* nome : {"Bar Sport", "Rossi Srl", "Bianchi", "Immobiliare D'Angelo"}) {
            arch->Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale) VALUES (?)"),
                         {QString::fromUtf8(nome)});
        }
        Apri();
        QComboBox* box = Controllo<QComboBox>(f.get(), "CliForRic");
        QCompleter* nomi = box->completer();
        QVERIFY(nomi != nullptr);
        box->lineEdit()->setFocus();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("ANGEL"));
        // The typed letters come from the middle of the name, so matching only the beginning would
        // find nothing.
        QCOMPARE(nomi->completionCount(), 1);
        QCOMPARE(nomi->currentCompletion(), QStringLiteral("Immobiliare D'Angelo"));
        QTRY_VERIFY(nomi->popup()->isVisible());
        // The completion model holds just the matches, so row 0 is the one name found; Return on
        // the list then picks it as a user would.
        nomi->popup()->setCurrentIndex(nomi->completionModel()->index(0, 0));
        QTest::keyClick(nomi->popup(), Qt::Key_Return);
        QCOMPARE(box->currentText(), QStringLiteral("Immobiliare D'Angelo"));
        // The choice filters by itself, with no click on the search button.
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Affitto")});
    }

    void ctrlFPortaAllaRicerca() {
        Apri();
        // Focus starts in the grid, so the final check cannot pass merely because the search box
        // already had it.
        Controllo<QTableView>(f.get(), "RigheArt")->setFocus();
        QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Ricerca()->hasFocus());
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The .moc include must
// follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFinestraRicerca)
#include "tst_finestra_ricerca.moc"
