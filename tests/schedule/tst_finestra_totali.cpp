#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>

#include "core/DateImporti.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// The totals band shows every figure whole, however large: a right-aligned box too narrow for
// its text would show only its end, and 2.218.649.818,85 would read 8.649.818,85.
class TestFinestraTotali : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void totaliGrandiInteri_data() {
        QTest::addColumn<double>("pagamento");
        QTest::addColumn<double>("incasso");
        QTest::newRow("piccoli") << 12.5 << 7.0;
        QTest::newRow("miliardi") << 2218649818.85 << 3211186367.14;
        QTest::newRow("saldo negativo enorme") << 987654321098.76 << 0.0;
        QTest::newRow("solo gli incassi grandi") << 1922.5 << 1500000000.0;
    }
    void totaliGrandiInteri() {
        QFETCH(double, pagamento);
        QFETCH(double, incasso);
        ArchivioTemporaneo arch;
        arch.AggiungiMovimento(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("x"),
                               QStringLiteral("c"), pagamento, incasso);
        const auto f = ApriPrincipale(arch.c);
        for (const char* nome : {"TotalePagamenti", "TotaleIncassi", "Saldo", "TotaleMovimenti"}) {
            auto* box = Controllo<QLineEdit>(f.get(), nome);
            const int larghezza = QFontMetrics(box->font()).horizontalAdvance(box->text());
            QVERIFY2(larghezza <= box->contentsRect().width() - 4,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nome), box->text())));
        }
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotalePagamenti")->text(),
                 FormattaTotale(pagamento));
        // The two totals side by side are drawn in one type, the smaller one either needs; two
        // small figures keep the boxes' own.
        auto* pagamenti = Controllo<QLineEdit>(f.get(), "TotalePagamenti");
        auto* incassi = Controllo<QLineEdit>(f.get(), "TotaleIncassi");
        QCOMPARE(pagamenti->font().pointSizeF(), incassi->font().pointSizeF());
        const bool piccoli = pagamento < 1000 && incasso < 1000;
        QCOMPARE(pagamenti->font().pointSizeF() == pagamenti->property("puntiDisegno").toDouble(),
                 piccoli);
    }

    // The same for an amount in the grid's cells and in the entry row's boxes: 1.234.567,50 read
    // "234.567,50" in the Incasso column, with no ellipsis and no tooltip.
    void importiDelMovimentoInteri_data() {
        QTest::addColumn<double>("importo");
        QTest::addColumn<QString>("testo");
        QTest::newRow("piccolo") << 12.5 << "12,50";
        QTest::newRow("milioni") << 1234567.5 << "1.234.567,50";
        QTest::newRow("miliardi") << 987654321.99 << "987.654.321,99";
    }
    void importiDelMovimentoInteri() {
        QFETCH(double, importo);
        QFETCH(QString, testo);
        ArchivioTemporaneo arch;
        arch.AggiungiMovimento(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("x"),
                               QStringLiteral("c"), importo, importo);
        const auto f = ApriPrincipale(arch.c);
        auto* griglia = Controllo<QTableView>(f.get(), "RigheArt");
        for (int colonna : {ModelloMovimenti::ColPagamento, ModelloMovimenti::ColIncasso}) {
            const QModelIndex cella = griglia->model()->index(0, colonna);
            QCOMPARE(cella.data().toString(), testo);
            QCOMPARE(cella.data(Qt::ToolTipRole).toString(), testo);
            // What the cell draws: the text in the type its delegate gives it, within the column.
            QStyleOptionViewItem opzione;
            opzione.initFrom(griglia);
            opzione.font = griglia->font();
            opzione.rect = griglia->visualRect(cella);
            const QSize serve = griglia->itemDelegateForIndex(cella)->sizeHint(opzione, cella);
            QVERIFY2(serve.width() <= griglia->columnWidth(colonna),
                     qPrintable(QStringLiteral("%1 > %2")
                                    .arg(serve.width())
                                    .arg(griglia->columnWidth(colonna))));
        }
        // Loaded into the entry row, the boxes show it whole too.
        const QRect riga =
            griglia->visualRect(griglia->model()->index(0, ModelloMovimenti::ColData));
        QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {}, riga.center());
        for (const char* nome : {"Pagamento", "Incasso"}) {
            auto* box = Controllo<QLineEdit>(f.get(), nome);
            QCOMPARE(box->text(), testo);
            QCOMPARE(box->toolTip(), testo);
            QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(testo) <=
                         box->contentsRect().width() - 4,
                     nome);
        }
    }
};

QTEST_MAIN(TestFinestraTotali)
#include "tst_finestra_totali.moc"
