#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include "archive/ui/Attendere.h"
#include "archive/ui/AvvisoLavoro.h"
#include "archive/ui/F_CreazioneDB.h"
#include "support/ArchivioTemporaneo.h"

// The creation window's numbered progress lines, and the wait notice.
class TestFinestraCreazione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void righeNumerate();
    void attendereSiChiudeDaSolo();
    void avvisoDiUnLavoroLungo();
};

void TestFinestraCreazione::righeNumerate() {
    ArchivioTemporaneo t(false);
    F_CreazioneDB w(t.c);
    QCOMPARE(w.windowTitle(), QStringLiteral("CreazioneDB"));
    QVERIFY(w.CreaDB_Click().errore.ok());
    auto* griglia = w.findChild<QTableWidget*>(QStringLiteral("Help"));
    QVERIFY(griglia);
    QCOMPARE(griglia->rowCount(), 11);
    QCOMPARE(griglia->item(0, 0)->text(),
             QStringLiteral("n.1 Controllo Tabella Configurazioni Effettuato"));
    QCOMPARE(griglia->item(7, 0)->text(),
             QStringLiteral("n.8 Controllo Tabella Stampa2 Effettuato"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("riga"))->text(),
             QStringLiteral("COMANDO ESEGUITO"));
    // The window stays loaded: a second check goes on with the numbering.
    QVERIFY(w.CreaDB_Click().errore.ok());
    QCOMPARE(griglia->rowCount(), 22);
    QCOMPARE(griglia->item(11, 0)->text(),
             QStringLiteral("n.12 Controllo Tabella Configurazioni Effettuato"));
}

void TestFinestraCreazione::attendereSiChiudeDaSolo() {
    Attendere a;
    QCOMPARE(a.windowTitle(), QStringLiteral("Avviso dal Database"));
    a.Mostra();
    QVERIFY(a.isVisible());
    // In the middle of the screen, like every window of the program, not in a corner.
    const QRect schermo = a.screen()->availableGeometry();
    QCOMPARE(a.pos(), QPoint(schermo.x() + (schermo.width() - a.width()) / 2,
                             schermo.y() + (schermo.height() - a.height()) / 2 - 200 / 15));
    QTRY_VERIFY_WITH_TIMEOUT(!a.isVisible(), 2000);
}

// The notice of a long preparation: painted at once with the hourglass, kept across two pieces
// of work in a row, gone with the hourglass once the program is free again.
void TestFinestraCreazione::avvisoDiUnLavoroLungo() {
    AvvisoLavoro a;
    a.Mostra(QStringLiteral("Primo lavoro"));
    QVERIFY(a.isVisible());
    QCOMPARE(a.findChild<QLabel*>(QStringLiteral("lblAvviso"))->text(),
             QStringLiteral("Primo lavoro"));
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    const QRect schermo = a.screen()->availableGeometry();
    QCOMPARE(a.pos(), QPoint(schermo.x() + (schermo.width() - a.width()) / 2,
                             schermo.y() + (schermo.height() - a.height()) / 2 - 200 / 15));
    // Ended and the next begun before the program is free: one notice, one hourglass.
    a.Mostra(QString());
    a.Mostra(QStringLiteral("Secondo lavoro"));
    QCoreApplication::processEvents();
    QVERIFY(a.isVisible());
    QCOMPARE(a.findChild<QLabel*>(QStringLiteral("lblAvviso"))->text(),
             QStringLiteral("Secondo lavoro"));
    a.Mostra(QString());
    QTRY_VERIFY(!a.isVisible());
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestFinestraCreazione)
#include "tst_finestra_creazione.moc"
