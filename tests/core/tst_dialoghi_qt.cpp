// The program's own input box on screen: its title reads whole, what is typed comes back, and a
// cancel gives the empty text.
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/ui/DialoghiQt.h"
#include "support/Strumenti.h"

class TestDialoghiQt : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void titoloIntero_data() {
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("visto");  // the title as the box shows it
        QTest::newRow("creazione") << "Creazione Nuovo Archivio"
                                   << "Creazione Nuovo Archivio";
        QTest::newRow("importazione") << "Importazione Archivio"
                                      << "Importazione Archivio";
        QTest::newRow("senza titolo") << QString() << "Tarvenna";
    }
    void titoloIntero() {
        QFETCH(QString, titolo);
        QFETCH(QString, visto);
        DialoghiQt dialoghi;
        QString titoloVisto;
        int larghezza = 0;
        AlAprirsi<QInputDialog>([&](QInputDialog* box) {
            titoloVisto = box->windowTitle();
            larghezza = box->width();
            QLineEdit* riga = box->findChild<QLineEdit*>();
            QTest::keyClick(riga, Qt::Key_End);
            QTest::keyClicks(riga, QStringLiteral(" Srl"));
            box->accept();
        });
        const QString testo =
            dialoghi.ChiediTesto(QStringLiteral("Nome:"), titolo, QStringLiteral("Rossi"));
        QCOMPARE(titoloVisto, visto);
        QCOMPARE(testo, QStringLiteral("Rossi Srl"));
        // Wider than the title in a bold type a fifth larger, with room for the bar's buttons.
        QFont grassetto = QApplication::font();
        grassetto.setBold(true);
        grassetto.setPointSizeF(grassetto.pointSizeF() * 1.2);
        QVERIFY2(larghezza >= QFontMetrics(grassetto).horizontalAdvance(visto) + 100,
                 qPrintable(QString::number(larghezza)));
    }

    void annullatoDaVuoto() {
        DialoghiQt dialoghi;
        AlAprirsi<QInputDialog>([](QInputDialog* box) { box->reject(); });
        QCOMPARE(dialoghi.ChiediTesto(QStringLiteral("Nome:"), QString(), QStringLiteral("x")),
                 QString());
    }
};

QTEST_MAIN(TestDialoghiQt)
#include "tst_dialoghi_qt.moc"
