#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>

#include "schedule/ui/F_Tarvenna.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Finding, narrowing and ordering the movements in the main window, as a user does it.
class TestFinestraRicerca : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    std::unique_ptr<F_Tarvenna> f;

    template <typename T>
    T* w(const char* nome) {
        return Controllo<T>(f.get(), nome);
    }
    QLineEdit* Ricerca() { return w<QLineEdit>("TestoRicerca"); }
    void Apri() {
        f = std::make_unique<F_Tarvenna>(arch->c);
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Aperta);
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Every year, as after the year box's "C".
        w<QComboBox>("AnnoRif")->setEditText(QString());
        QTest::mouseClick(w<QAbstractButton>("Cerca"), Qt::LeftButton);
    }
    QStringList Descrizioni() {
        QStringList d;
        for (int r = 0; r < f->Modello().rowCount(); ++r) {
            d << f->Modello().Righe().Riga(r).Descrizione;
        }
        return d;
    }

  private Q_SLOTS:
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
        f.reset();
        arch.reset();
    }

    void ricercaDopoUnaPausa() {
        Apri();
        QCOMPARE(f->Modello().rowCount(), 3);
        Ricerca()->setFocus();
        QTest::keyClicks(Ricerca(), QStringLiteral("CAFFE"));
        // Nothing moves while the user is typing; the grid narrows after the pause.
        QCOMPARE(f->Modello().rowCount(), 3);
        QTRY_COMPARE(f->Modello().rowCount(), 1);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Caffè e brioche")});
        QCOMPARE(w<QLineEdit>("TotaleMovimenti")->text(), QStringLiteral("1"));
        QCOMPARE(w<QLineEdit>("TotalePagamenti")->text(), QStringLiteral("€ 12,50"));
        QCOMPARE(w<QLineEdit>("TotaleIncassi")->text(), QStringLiteral("€ 0,00"));
        QVERIFY(Ricerca()->hasFocus());

        // Esc gives every movement back at once.
        QTest::keyClick(Ricerca(), Qt::Key_Escape);
        QCOMPARE(Ricerca()->text(), QString());
        QCOMPARE(f->Modello().rowCount(), 3);
        QCOMPARE(w<QLineEdit>("TotaleMovimenti")->text(), QStringLiteral("3"));
    }

    void ricercaConGliAltriFiltri() {
        Apri();
        Ricerca()->setText(QStringLiteral("fattura"));
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Fattura 12")});
        // Closed movements: the search still holds.
        QTest::mouseClick(w<QCheckBox>("Chiusi"), Qt::LeftButton);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Fattura 13")});
        // Open and closed: both invoices.
        QTest::mouseClick(w<QCheckBox>("Chiusi"), Qt::LeftButton);
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Fattura 13"), QStringLiteral("Fattura 12")}));
        QTest::mouseClick(w<QCheckBox>("Chiusi"), Qt::LeftButton);
        // Two words, both needed; an apostrophe is a letter like the others.
        Ricerca()->setText(QStringLiteral("d'angelo immobiliare"));
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Affitto")});
        // Clearing every filter clears the search too.
        QTest::mouseClick(w<QAbstractButton>("Command16"), Qt::LeftButton);
        QCOMPARE(Ricerca()->text(), QString());
        QCOMPARE(f->Modello().rowCount(), 3);
    }

    void treStatiDeiChiusi() {
        Apri();
        QCheckBox* chiusi = w<QCheckBox>("Chiusi");
        // First click: the closed ones, as before; second: both, the closed ones in grey; third:
        // the open ones again.
        QTest::mouseClick(chiusi, Qt::LeftButton);
        QCOMPARE(chiusi->checkState(), Qt::Checked);
        QCOMPARE(Descrizioni(), QStringList{QStringLiteral("Fattura 13")});
        QTest::mouseClick(chiusi, Qt::LeftButton);
        QCOMPARE(chiusi->checkState(), Qt::PartiallyChecked);
        QCOMPARE(chiusi->text(), QStringLiteral("Tutti"));
        QCOMPARE(f->Modello().rowCount(), 4);
        QCOMPARE(w<QLineEdit>("TotaleMovimenti")->text(), QStringLiteral("4"));
        QCOMPARE(w<QLineEdit>("TotaleIncassi")->text(), QStringLiteral("€ 1.500,00"));
        const int chiusa = Descrizioni().indexOf(QStringLiteral("Fattura 13"));
        const QModelIndex cella = f->Modello().index(chiusa, ModelloMovimenti::ColDescrizione);
        QCOMPARE(cella.data(Qt::ForegroundRole).value<QColor>(), ModelloMovimenti::ColoreChiuso());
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
        QTableView* g = w<QTableView>("RigheArt");
        QHeaderView* testata = g->horizontalHeader();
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
        QTest::keyClick(Ricerca(), Qt::Key_Return);
        QCOMPARE(Descrizioni().first(), QStringLiteral("Fattura 12"));
        // Another heading starts ascending.
        clicIntestazione(ModelloMovimenti::ColCliFor);
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Caffè e brioche"), QStringLiteral("Affitto"),
                              QStringLiteral("Fattura 12")}));
        // The stored option brings its own order back and hides the arrow.
        QTest::mouseClick(w<QAbstractButton>("OrdinaPerData"), Qt::LeftButton);
        QVERIFY(!testata->isSortIndicatorShown());
        QCOMPARE(Descrizioni(),
                 (QStringList{QStringLiteral("Fattura 12"), QStringLiteral("Caffè e brioche"),
                              QStringLiteral("Affitto")}));
    }

    void ctrlFPortaAllaRicerca() {
        Apri();
        w<QTableView>("RigheArt")->setFocus();
        QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Ricerca()->hasFocus());
    }
};

QTEST_MAIN(TestFinestraRicerca)
#include "tst_finestra_ricerca.moc"
