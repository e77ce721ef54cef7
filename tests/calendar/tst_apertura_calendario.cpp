#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "calendar/ui/F_Calendario.h"
#include "core/DateImporti.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// The calendar as the main window opens it: a double click on one of its date boxes, the
// date confirmed written into that box, the box left as it was when the user cancels.
class TestAperturaCalendario : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    std::unique_ptr<F_Tarvenna> f;

  private Q_SLOTS:
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        f = ApriPrincipale(arch->c);
    }
    void cleanup() {
        f.reset();
        arch.reset();
    }

    void doppioClicSulleDate_data() {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("pulsante");
        for (const char* casella : {"DaData", "AData", "DataScadenza"}) {
            QTest::addRow("%s, conferma", casella) << casella << "Command1";
            QTest::addRow("%s, annulla", casella) << casella << "Command2";
        }
    }
    void doppioClicSulleDate() {
        QFETCH(QString, casella);
        QFETCH(QString, pulsante);
        auto* data = Controllo<QLineEdit>(f.get(), qPrintable(casella));
        data->setText(QStringLiteral("05/03/2024"));

        // The calendar is modal: it is worked while the double click waits for it.
        bool aperto = false;
        QTimer::singleShot(0, this, [&] {
            auto* calendario = qobject_cast<F_Calendario*>(QApplication::activeModalWidget());
            aperto = calendario != nullptr;
            if (!calendario) {
                return;
            }
            QTest::mouseClick(Controllo<QPushButton>(calendario, qPrintable(pulsante)),
                              Qt::LeftButton);
        });
        QTest::mouseDClick(data, Qt::LeftButton, {}, data->rect().center());
        QTRY_VERIFY(aperto);
        QVERIFY(!QApplication::activeModalWidget());

        // Confirming without picking a day hands back today's date.
        const QString attesa = pulsante == QLatin1String("Command1")
                                   ? TestoData(QDate::currentDate())
                                   : QStringLiteral("05/03/2024");
        QCOMPARE(data->text(), attesa);
        QCOMPARE(arch->c.DataCalendario,
                 pulsante == QLatin1String("Command1") ? attesa : QString());
    }
};

QTEST_MAIN(TestAperturaCalendario)
#include "tst_apertura_calendario.moc"
