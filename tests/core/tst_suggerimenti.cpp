// Tooltips of the buttons of the two windows a user sees on every start: the system's own texts
// where it gives them, and none on a button that is disabled (it would promise what the button
// does not do).
#include <QAbstractButton>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "schedule/ui/F_Tarvenna.h"
#include "startup/AmbienteAvvio.h"
#include "startup/ui/AvvioSelezione.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
// What the user sees when the mouse rests on the button.
QString Mostrato(QAbstractButton* pulsante) {
    // The one shown before goes at once (hideText lets it fade out).
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel")) {
            w->hide();
        }
    }
    const QPoint punto = pulsante->rect().center();
    QHelpEvent evento(QEvent::ToolTip, punto, pulsante->mapToGlobal(punto));
    QApplication::sendEvent(pulsante, &evento);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
}  // namespace

class TestSuggerimenti : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void pulsanti_data();
    void pulsanti();
};

void TestSuggerimenti::pulsanti_data() {
    QTest::addColumn<QString>("finestra");
    // The system's texts, where it gives one for a button of that window.
    QTest::addColumn<QStringList>("testi");  // name, tooltip, name, tooltip ...
    QTest::newRow("avvio") << "avvio"
                           << QStringList{"AggiornamentoOnLine", "SCARICA AGGIORNAMENTI ON LINE"};
    QTest::newRow("principale") << "principale"
                                << QStringList{"CL",           "CANCELLA SELEZIONE",
                                               "Command16",    "CANCELLA SELEZIONE",
                                               "Cancella",     "CANCELLA MOVIMENTO SELEZIONATO",
                                               "EsportaExcel", "ESPORTA IN EXCEL"};
}

void TestSuggerimenti::pulsanti() {
    QFETCH(QString, finestra);
    QFETCH(QStringList, testi);
    AmbienteAvvio a;
    ArchivioTemporaneo arch;
    std::unique_ptr<QWidget> w;
    if (finestra == QLatin1String("avvio")) {
        AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Archivio.mdb"));
        w = std::make_unique<AvvioSelezione>(a.c);
        static_cast<AvvioSelezione*>(w.get())->ApriChiudiImpostazioni(true);
        QVERIFY(Mostrata(w.get()));
    } else {
        w = ApriPrincipale(arch.c);
    }

    for (qsizetype i = 0; i + 1 < testi.size(); i += 2) {
        QCOMPARE(Controllo<QAbstractButton>(w.get(), testi.at(i).toLatin1().constData())->toolTip(),
                 testi.at(i + 1));
    }
    for (QAbstractButton* pulsante : w->findChildren<QAbstractButton*>()) {
        // An enabled button without a tooltip of its own lets its frame's show.
        if (!pulsante->isVisible() || (pulsante->isEnabled() && pulsante->toolTip().isEmpty())) {
            continue;
        }
        const QString atteso = pulsante->isEnabled() ? pulsante->toolTip() : QString();
        QVERIFY2(Mostrato(pulsante) == atteso, qPrintable(pulsante->objectName()));
    }
    QToolTip::hideText();
}

QTEST_MAIN(TestSuggerimenti)
#include "tst_suggerimenti.moc"
