#include <QLineEdit>
#include <QTest>
#include <memory>

#include "core/DateImporti.h"
#include "schedule/ui/F_Tarvenna.h"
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
    }
    void totaliGrandiInteri() {
        QFETCH(double, pagamento);
        QFETCH(double, incasso);
        ArchivioTemporaneo arch;
        arch.AggiungiMovimento(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("x"),
                               QStringLiteral("c"), pagamento, incasso);
        F_Tarvenna f(arch.c);
        QCOMPARE(f.Form_Load(), F_Tarvenna::EsitoCaricamento::Aperta);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (const char* nome : {"TotalePagamenti", "TotaleIncassi", "Saldo", "TotaleMovimenti"}) {
            auto* box = Controllo<QLineEdit>(&f, nome);
            const int larghezza = QFontMetrics(box->font()).horizontalAdvance(box->text());
            QVERIFY2(larghezza <= box->contentsRect().width() - 4,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nome), box->text())));
        }
        QCOMPARE(Controllo<QLineEdit>(&f, "TotalePagamenti")->text(), FormattaTotale(pagamento));
        // A small figure keeps the box's own type.
        if (pagamento < 1000) {
            auto* box = Controllo<QLineEdit>(&f, "TotalePagamenti");
            QCOMPARE(box->font().pointSizeF(), box->property("puntiDisegno").toDouble());
        }
    }
};

QTEST_MAIN(TestFinestraTotali)
#include "tst_finestra_totali.moc"
