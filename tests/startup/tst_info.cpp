// The about window: what it says of the program, read from the settings file where it is not
// known to the program, and where it stands on the screen.
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

#include "archive/FileIni.h"
#include "core/Compilazione.h"
#include "startup/AmbienteAvvio.h"
#include "startup/Avvio.h"
#include "startup/ui/info.h"
#include "support/Strumenti.h"

class TestInfo : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void contenuto_data();
    void contenuto();
    void centrata();
};

void TestInfo::contenuto_data() {
    QTest::addColumn<QStringList>("impostazioni");  // key, value, key, value ...
    QTest::addColumn<QString>("produttore");
    QTest::addColumn<QString>("sito");
    QTest::addColumn<QString>("collegamento");  // the address the link opens; empty: no link
    QTest::addColumn<QString>("licenza");
    QTest::newRow("senza impostazioni")
        << QStringList() << "Prodotto da: Tarvenna"
        << "Sito web: non indicato" << QString()
        << "Licenza: GNU GPL, versione 3 o successiva: software libero, senza alcuna garanzia.";
    QTest::newRow("impostate") << QStringList{"Produttore",
                                              "Studio Rossi & Figli",
                                              "SitoWeb",
                                              "https://esempio.invalid/tarvenna?a=1&b=2",
                                              "Licenza",
                                              "Concessa in uso a <Ditta> Srl"}
                               << "Prodotto da: Studio Rossi & Figli"
                               << "Sito web: https://esempio.invalid/tarvenna?a=1&b=2"
                               << "https://esempio.invalid/tarvenna?a=1&b=2"
                               << "Licenza: Concessa in uso a <Ditta> Srl";
    // A licence of three lines reads whole, above the button.
    const QString tre = QStringLiteral(
        "GNU General Public License, versione 3 o successiva: il programma si può "
        "ridistribuire e modificare; è distribuito senza alcuna garanzia, nemmeno quella "
        "implicita di commerciabilità o di idoneità a un fine particolare.");
    QTest::newRow("licenza di tre righe")
        << QStringList{"Licenza", tre} << "Prodotto da: Tarvenna"
        << "Sito web: non indicato" << QString() << "Licenza: " + tre;
    // Only a web page becomes a link: a settings file must not make the window open anything else.
    QTest::newRow("indirizzo che non è una pagina web")
        << QStringList{"SitoWeb", "file:///etc/passwd"} << "Prodotto da: Tarvenna"
        << "Sito web: file:///etc/passwd" << QString()
        << "Licenza: GNU GPL, versione 3 o successiva: software libero, senza alcuna garanzia.";
}

void TestInfo::contenuto() {
    QFETCH(QStringList, impostazioni);
    QFETCH(QString, produttore);
    QFETCH(QString, sito);
    QFETCH(QString, collegamento);
    QFETCH(QString, licenza);
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    for (qsizetype i = 0; i + 1 < impostazioni.size(); i += 2) {
        QVERIFY(ScriviFileIni(FileImpostazioni(a.c), QStringLiteral("Informazioni"),
                              impostazioni.at(i), impostazioni.at(i + 1)));
    }
    info finestra(a.c);
    finestra.show();
    QCOMPARE(Controllo<QLabel>(&finestra, "NomeProgramma")->text(), QStringLiteral("Tarvenna"));
    QCOMPARE(Controllo<QLabel>(&finestra, "Versione")->text(),
             QStringLiteral("Versione " TARVENNA_VERSIONE));
    QCOMPARE(Controllo<QLabel>(&finestra, "Produttore")->text(), produttore);
    QCOMPARE(Controllo<QLabel>(&finestra, "Licenza")->text(), licenza);
    auto* web = Controllo<QLabel>(&finestra, "SitoWeb");
    // What the user reads, markup aside.
    QTextDocument documento;
    documento.setHtml(web->textFormat() == Qt::RichText ? web->text()
                                                        : web->text().toHtmlEscaped());
    QCOMPARE(documento.toPlainText(), sito);
    QCOMPARE(web->textFormat() == Qt::RichText, !collegamento.isEmpty());
    if (!collegamento.isEmpty()) {
        QVERIFY(web->openExternalLinks());
        QVERIFY(
            web->text().contains(QStringLiteral("href=\"%1\"").arg(collegamento.toHtmlEscaped())));
    }
    // Each text whole within the window.
    for (QLabel* etichetta : finestra.findChildren<QLabel*>()) {
        QVERIFY2(finestra.rect().contains(etichetta->geometry()),
                 qPrintable(etichetta->objectName()));
    }
    // Every line of the licence within its label, and the button below it.
    auto* testo = Controllo<QLabel>(&finestra, "Licenza");
    QVERIFY2(testo->heightForWidth(testo->width()) <= testo->height(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(testo->heightForWidth(testo->width()))
                            .arg(testo->height())));
    auto* chiudi = Controllo<QWidget>(&finestra, "Chiudi");
    QVERIFY(chiudi->y() >= testo->geometry().bottom());
    QVERIFY(finestra.rect().contains(chiudi->geometry()));
}

void TestInfo::centrata() {
    // The rule of every window: centred across, raised by 200 twips.
    AmbienteAvvio a;
    SistemaCartelle(a.c);
    info finestra(a.c);
    finestra.show();
    const QRect area = finestra.screen()->availableGeometry();
    const QSize dimensione = finestra.size();
    QCOMPARE(finestra.pos(),
             QPoint(area.x() + (area.width() - dimensione.width()) / 2,
                    area.y() + (area.height() - dimensione.height()) / 2 - 200 / 15));
}

QTEST_MAIN(TestInfo)
#include "tst_info.moc"
