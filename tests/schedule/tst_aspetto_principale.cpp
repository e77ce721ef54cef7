// Details of the main window that a user sees on every start, checked on the window itself: what
// is shown while idle, captions that read whole, the registry panel's type.
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "registry/ui/PannelloAnagrafiche.h"
#include "schedule/Griglia.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

class TestAspettoPrincipale : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        // Texts longer than their columns: two with the same beginning, two with the same end.
        const QString data = QDate::currentDate().toString(Qt::ISODate);
        for (const QString& testo : TestiLunghi()) {
            arch_.AggiungiMovimento(data, testo, testo, 0, 0);
        }
        finestra_ = ApriPrincipale(arch_.c);
    }

    // The progress bar belongs to the export: while nothing runs it is not an empty white box.
    void barraNascostaAFinestraFerma() {
        QVERIFY(!Controllo<QProgressBar>(finestra_.get(), "ProgressBar")->isVisible());
    }

    // Each check box's caption reads whole: not wider than the box, not covered by a frame drawn
    // over it, not touching the next box.
    void caselleIntere_data() {
        QTest::addColumn<QString>("nome");
        for (const char* nome :
             {"SoloIncassi", "SoloPagamenti", "Chiusi", "VisualizzaSaldo", "Chiuso"}) {
            QTest::newRow(nome) << nome;
        }
    }
    void caselleIntere() {
        QFETCH(QString, nome);
        auto* casella = Controllo<QCheckBox>(finestra_.get(), nome.toLatin1().constData());
        // The caption's own room: the box less its indicator and the gap after it.
        const QStyle* stile = casella->style();
        const int testo = casella->width() -
                          stile->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, casella) -
                          stile->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, casella);
        const QFontMetrics misure(casella->font());
        QVERIFY2(misure.horizontalAdvance(casella->text()) <= testo,
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(misure.horizontalAdvance(casella->text()))
                                .arg(testo)));
        QVERIFY2(misure.height() <= casella->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(misure.height()).arg(casella->height())));
        QCOMPARE(casella->visibleRegion(), QRegion(casella->rect()));
        for (QCheckBox* altra :
             casella->parentWidget()->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
            if (altra != casella) {
                QVERIFY2(!casella->geometry().adjusted(0, 0, 0, 1).intersects(altra->geometry()),
                         qPrintable(altra->objectName()));
            }
        }
    }

    // An editable list draws its text in its line edit, which must have the list's own type:
    // the registry panel's name list, bold on the form, was drawn in the plain type.
    void listeNelLoroCarattere() {
        Controllo<QToolButton>(finestra_.get(), "Command5")->click();
        QVERIFY(finestra_->Pannello().isVisible());
        const QList<QComboBox*> liste = finestra_->findChildren<QComboBox*>();
        QVERIFY(liste.size() > 8);
        for (QComboBox* lista : liste) {
            if (!lista->isEditable() || !lista->isVisible()) {
                continue;
            }
            const QFont atteso = lista->font();
            const QFont disegnato = lista->lineEdit()->font();
            QVERIFY2(disegnato.family() == atteso.family() && disegnato.bold() == atteso.bold() &&
                         disegnato.pointSizeF() == atteso.pointSizeF(),
                     qPrintable(lista->objectName() + QLatin1Char(' ') + disegnato.toString()));
        }
        QVERIFY(Controllo<QComboBox>(&finestra_->Pannello(), "RagioneSociale")
                    ->lineEdit()
                    ->font()
                    .bold());
        Controllo<QToolButton>(finestra_.get(), "Command5")->click();
    }

    // A long text cell word-wrapped in its 18-pixel row and showed its last line: a customer
    // "Autotrasporti Ricci Giovanni e Figli S.n.c." read "Figli S.n.c.". Each shows its
    // beginning, cut with "…", and the whole text is its tooltip.
    void testiLunghiMostranoIlPrincipio_data() {
        QTest::addColumn<int>("colonna");
        QTest::newRow("Descrizione") << int(ModelloMovimenti::ColDescrizione);
        QTest::newRow("CliFor") << int(ModelloMovimenti::ColCliFor);
    }
    void testiLunghiMostranoIlPrincipio() {
        QFETCH(int, colonna);
        auto* griglia = Controllo<QTableView>(finestra_.get(), "RigheArt");
        const QAbstractItemModel* modello = griglia->model();
        QCOMPARE(modello->rowCount(), 3);
        QHash<QString, QImage> celle;
        for (int riga = 0; riga < 3; ++riga) {
            const QModelIndex indice = modello->index(riga, colonna);
            const QString testo = modello->data(indice).toString();
            QVERIFY(QFontMetrics(griglia->font()).horizontalAdvance(testo) >
                    griglia->columnWidth(colonna));
            QCOMPARE(modello->data(indice, Qt::ToolTipRole).toString(), testo);
            celle.insert(testo, griglia->viewport()->grab(griglia->visualRect(indice)).toImage());
        }
        const QStringList testi = TestiLunghi();
        QVERIFY(celle.contains(testi[0]) && celle.contains(testi[1]) && celle.contains(testi[2]));
        // The same beginning looks the same; the same end does not.
        QCOMPARE(celle[testi[0]], celle[testi[1]]);
        QVERIFY(celle[testi[0]] != celle[testi[2]]);
    }

    void cleanupTestCase() { finestra_.reset(); }

  private:
    static QStringList TestiLunghi() {
        return {QStringLiteral("Autotrasporti Ricci Giovanni e Figli S.n.c. - trasporti "
                               "nazionali e internazionali"),
                QStringLiteral("Autotrasporti Ricci Giovanni e Figli S.n.c. - officina di "
                               "riparazione veicoli"),
                QStringLiteral("Spedizioni Bianchi Mario e Nipoti S.r.l. - trasporti "
                               "nazionali e internazionali")};
    }
    ArchivioTemporaneo arch_;
    std::unique_ptr<F_Tarvenna> finestra_;
};

QTEST_MAIN(TestAspettoPrincipale)
#include "tst_aspetto_principale.moc"
