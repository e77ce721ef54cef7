// While the delete of the movement shown waits for an archive held by another copy, the window
// still processes events: a click on another row must not load that row under the question,
// which would then delete a movement other than the one the entry row shows.
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

class TestGrigliaDuranteAttesa : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The timers and the scripted answer are set up before the click on Cancella, because that
    // click returns only once the delete has ended.
    void clicSuUnAltraRigaDuranteLaCancellazione() {
        ArchivioTemporaneo arch;
        const QString oggi = QDate::currentDate().toString(Qt::ISODate);
        const qint64 primo = arch.AggiungiMovimento(oggi, QStringLiteral("Primo"), {}, 10, 0);
        const qint64 secondo = arch.AggiungiMovimento(oggi, QStringLiteral("Secondo"), {}, 20, 0);
        const auto f = ApriPrincipale(arch.c);
        auto* griglia = Controllo<QTableView>(f.get(), "RigheArt");
        auto* descrizione = Controllo<QLineEdit>(f.get(), "Descrizione");
        // Finds the row by its description, so the click does not depend on the grid's sort order;
        // a text not found gives QPoint(), the viewport's top left corner.
        const auto riga = [&](const QString& testo) {
            for (int r = 0; r < griglia->model()->rowCount(); ++r) {
                const QModelIndex i = griglia->model()->index(r, ModelloMovimenti::ColDescrizione);
                if (i.data().toString() == testo) {
                    return griglia->visualRect(i).center();
                }
            }
            return QPoint();
        };
        QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {}, riga(QStringLiteral("Primo")));
        QCOMPARE(descrizione->text(), QStringLiteral("Primo"));

        BloccoArchivio altro(arch.Percorso());
        QVERIFY(altro.Bloccato());
        // Lets the wait run the event loop, which is what allows the two timers below to fire
        // while the delete is still pending.
        arch.c.ElaboraEventi = [] { QCoreApplication::processEvents(); };
        QString mostrataDuranteLAttesa;
        // At 100 ms the other lock is still held, as it is released only at 300 ms, so this click
        // falls inside the wait.
        QTimer::singleShot(100, this, [&] {
            QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {},
                              riga(QStringLiteral("Secondo")));
            mostrataDuranteLAttesa = descrizione->text();
        });
        QTimer::singleShot(300, this, [&altro] { altro.Libera(); });
        arch.dialoghi.risposte.enqueue(Risposta::Si);
        QTest::mouseClick(Controllo<QToolButton>(f.get(), "Cancella"), Qt::LeftButton);

        // Without a wait, the checks that follow would prove nothing about a click made during
        // one.
        QVERIFY(arch.attese > 0);
        QCOMPARE(mostrataDuranteLAttesa, QStringLiteral("Primo"));
        QCOMPARE(arch.dialoghi.Testi(), QStringList{"ATTENZIONE CANCELLARE IL MOVIMENTO?"});
        // Only the second movement is left: the delete took the one shown when Cancella was
        // clicked.
        QCOMPARE(arch.Righe(QStringLiteral("SELECT Indice FROM TabellaMovimenti")),
                 QList<QVariantList>{{secondo}});
        Q_UNUSED(primo);
    }
};

QTEST_MAIN(TestGrigliaDuranteAttesa)
#include "tst_griglia_durante_attesa.moc"
