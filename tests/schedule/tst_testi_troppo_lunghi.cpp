// A movement with a text longer than its field is refused: the message names the field and the
// focus goes to its box, so the user knows what to shorten; nothing is stored and the row stays.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

class TestTestiTroppoLunghi : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void salvataggio_data() {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("Descrizione") << "Descrizione"
                                     << "Descrizione: al massimo 250 caratteri";
        // Too long for the movement and for the registry card it makes.
        QTest::newRow("CliFor") << "CliFor"
                                << "Cliente/Fornitore: al massimo 250 caratteri";
        QTest::newRow("Riferimento") << "Riferimento"
                                     << "Riferimento: al massimo 250 caratteri";
        QTest::newRow("ModalitaPagamento") << "ModalitaPagamento"
                                           << "Mod. Pagamento: al massimo 250 caratteri";
        QTest::newRow("Stato") << "Stato"
                               << "Stato: al massimo 250 caratteri";
    }
    void salvataggio() {
        QFETCH(QString, casella);
        QFETCH(QString, messaggio);
        ArchivioTemporaneo arch;
        const auto f = ApriPrincipale(arch.c);
        const QString lungo(251, QLatin1Char('x'));
        Controllo<QLineEdit>(f.get(), "DataScadenza")
            ->setText(
                // In the year the grid shows: a save outside it would add a message of its own.
                QDate(QDate::currentDate().year(), 3, 5).toString(QStringLiteral("dd/MM/yyyy")));
        QWidget* box = Controllo<QWidget>(f.get(), casella.toLatin1().constData());
        if (auto* lista = qobject_cast<QComboBox*>(box)) {
            lista->setEditText(lungo);
        } else {
            static_cast<QLineEdit*>(box)->setText(lungo);
        }
        Controllo<QLineEdit>(f.get(), "Pagamento")->setText(QStringLiteral("10"));
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "Ins"), Qt::LeftButton);

        QCOMPARE(arch.dialoghi.Testi(), QStringList{messaggio});
        QCOMPARE(arch.dialoghi.chiesti.back().icona, Icona::Errore);
        QTRY_VERIFY(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), 0);
        QCOMPARE(Controllo<QLineEdit>(f.get(), "Pagamento")->text(), QStringLiteral("10"));

        // Shortened to the limit, it is saved.
        const QString giusto(250, QLatin1Char('x'));
        if (auto* lista = qobject_cast<QComboBox*>(box)) {
            lista->setEditText(giusto);
        } else {
            static_cast<QLineEdit*>(box)->setText(giusto);
        }
        arch.dialoghi.Azzera();
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "Ins"), Qt::LeftButton);
        QCOMPARE(arch.dialoghi.Testi(), QStringList());
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 1);
    }
};

QTEST_MAIN(TestTestiTroppoLunghi)
#include "tst_testi_troppo_lunghi.moc"
