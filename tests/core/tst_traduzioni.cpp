/*
 * Loads the Italian translations and reads back the labels a message box gives its Yes, No and
 * Cancel buttons.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include "core/ui/Traduzioni.h"

// The standard buttons speak Italian.
class TestTraduzioni : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void pulsantiInItaliano() {
        QTranslator t;
        QVERIFY(CaricaTraduzioniItaliane(t));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // A label may carry an & for its keyboard shortcut, placed differently per platform, so
        // only the words are compared.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Sì"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')),
                 QStringLiteral("No"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Annulla"));
    }
};

QTEST_MAIN(TestTraduzioni)
#include "tst_traduzioni.moc"
