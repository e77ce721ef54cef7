// The startup window's archive list while other things happen: a click that comes during a wait
// for a busy archive, and the periodic refresh under a user who scrolls a long list.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "archive/Archivio.h"
#include "core/Compilazione.h"
#include "startup/AmbienteAvvio.h"
#include "startup/ui/AvvioSelezione.h"
#include "support/GestoreCartelle.h"
#include "support/Strumenti.h"

namespace {
QListWidget* Elenco(QWidget& w) {
    return Controllo<QListWidget>(&w, "CartellaArchivi");
}
QString Selezionata(QWidget& w) {
    const QListWidgetItem* voce = Elenco(w)->currentItem();
    return voce ? voce->text() : QString();
}
// The highlighted entries, which the user reads as the choice.
QStringList Evidenziate(QWidget& w) {
    QStringList voci;
    for (const QListWidgetItem* voce : Elenco(w)->selectedItems()) {
        voci << voce->text();
    }
    return voci;
}
QPoint Punto(QWidget& w, const QString& nome) {
    QListWidget* elenco = Elenco(w);
    const QList<QListWidgetItem*> voci = elenco->findItems(nome, Qt::MatchExactly);
    if (voci.isEmpty()) {
        return {};
    }
    elenco->scrollToItem(voci.front());
    return elenco->visualItemRect(voci.front()).center();
}
void Clic(QWidget& w, const QString& nome) {
    QTest::mouseClick(Elenco(w)->viewport(), Qt::LeftButton, {}, Punto(w, nome));
}
}  // namespace

class TestElencoArchivi : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void clicDuranteUnAttesa_data();
    void clicDuranteUnAttesa();
    void aggiornamentoNonSpostaLElenco();
    void titoloBackupConNomeLungo_data();
    void titoloBackupConNomeLungo();

  private:
    std::unique_ptr<AvvioSelezione> Apri(AmbienteAvvio& a) {
        auto w = std::make_unique<AvvioSelezione>(a.c);
        w->show();
        [&] {
            QTRY_COMPARE(w->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
        }();
        return w;
    }
};

void TestElencoArchivi::clicDuranteUnAttesa_data() {
    // What the user does while the list waits for p2, held by another copy of the program: it is
    // ignored, and p2 is the choice once the wait is over.
    QTest::addColumn<QString>("durante");
    QTest::newRow("clic su un altro archivio") << "p1";
    QTest::newRow("clic su OK") << "OK";
    QTest::newRow("aggiornamento dell'elenco") << "timer";
}

void TestElencoArchivi::clicDuranteUnAttesa() {
    QFETCH(QString, durante);
    AmbienteAvvio a;
    a.c.ElaboraEventi = [] { QApplication::processEvents(); };
    for (const char* nome : {"p1.mdb", "p2.mdb", "p3.mdb"}) {
        AmbienteAvvio::CreaArchivio(a.Archivi() + QLatin1Char('/') + QLatin1String(nome));
    }
    GestoreCartelle gestore;
    auto w = Apri(a);
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    auto* timer = w->findChild<QTimer*>(QStringLiteral("TimerRefresh"));
    w->ApriChiudiImpostazioni(true);
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "ApriCartellaArchivi"), Qt::LeftButton);
    timer->stop();
    Clic(*w, QStringLiteral("p3.mdb"));
    QCOMPARE(w->Nome(), QStringLiteral("p3.mdb"));

    auto blocco = std::make_unique<BloccoArchivio>(a.Archivi() + QStringLiteral("/p2.mdb"));
    QVERIFY(blocco->Bloccato());
    bool fatto = false;
    // The press on p2 waits; its release and what follows come in during the wait, in the order
    // the user made them.
    const QPoint p2 = Punto(*w, QStringLiteral("p2.mdb"));
    QTimer::singleShot(100, w.get(), [&] {
        QTest::mouseRelease(Elenco(*w)->viewport(), Qt::LeftButton, {}, p2);
        if (durante == QLatin1String("p1")) {
            Clic(*w, QStringLiteral("p1.mdb"));
        } else if (durante == QLatin1String("OK")) {
            QTest::mouseClick(Controllo<QPushButton>(w.get(), "OK"), Qt::LeftButton);
        } else {
            timer->setInterval(10);
            timer->start();
            QTest::qWait(100);
            timer->stop();
        }
        fatto = true;
    });
    QTimer::singleShot(400, w.get(), [&] { blocco.reset(); });
    QTest::mousePress(Elenco(*w)->viewport(), Qt::LeftButton, {}, p2);
    QTRY_VERIFY(fatto);
    QTRY_VERIFY(!blocco);
    QTest::qWait(50);

    // Never half applied: the list, the name and the archive OK opens all say the same.
    const QString atteso = QStringLiteral("p2.mdb");
    QCOMPARE(Selezionata(*w), atteso);
    QCOMPARE(Evidenziate(*w), QStringList{atteso});
    QCOMPARE(w->Nome(), atteso);
    QCOMPARE(a.c.PercorsoArchivio,
             QDir::toNativeSeparators(a.Archivi() + QLatin1Char('/') + atteso));
    QCOMPARE(Controllo<QLabel>(w.get(), "LabelBackup")->text(),
             QStringLiteral("PERCORSO CARTELLA BACKUP"));
    // OK during the wait opened nothing: the archive it would have opened was not settled yet.
    QCOMPARE(scelto.count(), 0);
    QVERIFY(w->Messaggio().isEmpty());
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "OK"), Qt::LeftButton);
    QCOMPARE(scelto.count(), 1);
    QCOMPARE(a.c.PercorsoArchivio,
             QDir::toNativeSeparators(a.Archivi() + QLatin1Char('/') + atteso));
}

void TestElencoArchivi::aggiornamentoNonSpostaLElenco() {
    AmbienteAvvio a;
    for (int i = 0; i < 300; ++i) {
        QVERIFY(ScriviFile(a.Archivi() + QStringLiteral("/a%1.mdb").arg(i, 3, 10, QLatin1Char('0')),
                           {}));
    }
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/a150.mdb"));
    GestoreCartelle gestore;
    auto w = Apri(a);
    w->ApriChiudiImpostazioni(true);
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "ApriCartellaArchivi"), Qt::LeftButton);
    auto* timer = w->findChild<QTimer*>(QStringLiteral("TimerRefresh"));
    Clic(*w, QStringLiteral("a150.mdb"));
    QCOMPARE(w->Nome(), QStringLiteral("a150.mdb"));

    // The user scrolls to the end of the list while the refresh runs.
    QScrollBar* barra = Elenco(*w)->verticalScrollBar();
    barra->setValue(barra->maximum());
    const int posizione = barra->value();
    QVERIFY(posizione > 0);
    timer->setInterval(10);
    QTest::qWait(150);
    QCOMPARE(barra->value(), posizione);
    QCOMPARE(Selezionata(*w), QStringLiteral("a150.mdb"));
    QCOMPARE(w->Nome(), QStringLiteral("a150.mdb"));

    // An archive added to the folder is listed, and the choice stays.
    QVERIFY(ScriviFile(a.Archivi() + QStringLiteral("/b.mdb"), {}));
    QTRY_COMPARE(Elenco(*w)->count(), 301);
    QCOMPARE(Selezionata(*w), QStringLiteral("a150.mdb"));
    QCOMPARE(w->Nome(), QStringLiteral("a150.mdb"));
    timer->stop();
}

void TestElencoArchivi::titoloBackupConNomeLungo_data() {
    QTest::addColumn<QString>("nome");
    QTest::newRow("corto") << "Ditta.mdb";
    QTest::newRow("19 caratteri") << "Ditta Rossi 123.mdb";
    QTest::newRow("lungo") << "Rossi Mario e Figli Costruzioni Generali 2024.mdb";
    QTest::newRow("lunghissimo") << QString(QStringLiteral("Archivio ").repeated(20) + "fine.mdb");
}

void TestElencoArchivi::titoloBackupConNomeLungo() {
    // The frame's title names the archive whole or shortened in the middle (its start and its
    // extension both show), never cut at its end; the tooltip then gives the whole title.
    QFETCH(QString, nome);
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QLatin1Char('/') + nome);
    {
        Archivio archivio(a.Archivi() + QLatin1Char('/') + nome);
        archivio.Esegui(
            QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, "
                           "SalvataggioAutomatico) VALUES ('/tmp/b', 0)"));
    }
    auto w = Apri(a);
    w->ApriChiudiImpostazioni(true);
    QCOMPARE(w->Nome(), nome);
    auto* titolo = Controllo<QLabel>(w.get(), "LabelBackup");
    const QString intero = QStringLiteral("PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: ") + nome;
    QVERIFY(QFontMetrics(titolo->font()).horizontalAdvance(titolo->text()) <=
            titolo->contentsRect().width());
    QVERIFY(titolo->text().startsWith(
        QStringLiteral("PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: ") + nome.left(3)));
    QVERIFY(titolo->text().endsWith(QStringLiteral(".mdb")));
    if (titolo->text() == intero) {
        QVERIFY(titolo->toolTip().isEmpty());
    } else {
        QVERIFY(titolo->text().contains(QChar(0x2026)));
        QCOMPARE(titolo->toolTip(), intero);
    }
    if (nome.size() <= 9) {
        QCOMPARE(titolo->text(), QDir::toNativeSeparators(intero));
    }
}

QTEST_MAIN(TestElencoArchivi)
#include "tst_elenco_archivi.moc"
