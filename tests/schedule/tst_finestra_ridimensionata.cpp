// The main window on a screen larger than its form: enlarged, maximised and back, on a
// temporary archive. The grid and the notice take the room, the description and customer
// columns first; every other control keeps its place by its corner; the size is the user's.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
// The form's size: the design's 1017 x 710 and the strip of the invoice buttons below.
const QSize Progetto(1017, 740);

// Each named control's place in the window.
QMap<QString, QRect> Posti(QWidget* finestra) {
    QMap<QString, QRect> posti;
    for (QWidget* w : finestra->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            posti.insert(w->objectName(), QRect(w->mapTo(finestra, QPoint()), w->size()));
        }
    }
    return posti;
}
}  // namespace

class TestFinestraRidimensionata : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    std::unique_ptr<F_Tarvenna> f;
    QTemporaryDir utente;

    void Apri() { f = ApriPrincipale(arch->c); }
    QRect Posto(const char* nome) {
        QWidget* c = Controllo<QWidget>(f.get(), nome);
        return QRect(c->mapTo(f.get(), QPoint()), c->size());
    }

  private Q_SLOTS:
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        arch->AggiungiMovimento(QStringLiteral("2026-01-10"), QStringLiteral("Fattura 1"),
                                QStringLiteral("Rossi Srl"), 0, 100);
    }
    void cleanup() {
        f.reset();
        arch.reset();
    }

    // At the form's size nothing has moved, also after the window was enlarged and brought back.
    void allaDimensioneDelProgettoComePrima() {
        Apri();
        QCOMPARE(f->size(), Progetto);
        QCOMPARE(f->minimumSize(), Progetto);
        QVERIFY(f->maximumSize().width() > Progetto.width());
        QVERIFY(f->windowFlags() & Qt::WindowMaximizeButtonHint);
        const QMap<QString, QRect> prima = Posti(f.get());
        f->resize(1600, 1000);
        QVERIFY(Posti(f.get()) != prima);
        f->resize(Progetto);
        const QMap<QString, QRect> dopo = Posti(f.get());
        for (auto i = prima.cbegin(); i != prima.cend(); ++i) {
            QVERIFY2(dopo.value(i.key()) == i.value(), qPrintable(i.key()));
        }
    }

    void ingrandita_data() {
        QTest::addColumn<QSize>("dimensioni");
        QTest::newRow("poco piu' larga") << QSize(1200, Progetto.height());
        QTest::newRow("piu' alta") << QSize(1017, 1000);
        QTest::newRow("schermo intero") << QSize(1920, 1050);
    }
    void ingrandita() {
        QFETCH(QSize, dimensioni);
        Apri();
        const QMap<QString, QRect> prima = Posti(f.get());
        f->resize(dimensioni);
        QCOMPARE(f->size(), dimensioni);
        const int dx = dimensioni.width() - Progetto.width();
        const int dy = dimensioni.height() - Progetto.height();
        const auto era = [&](const char* nome) { return prima.value(QString::fromLatin1(nome)); };

        // The grid and the notice take the new room.
        QCOMPARE(Posto("RigheArt"), era("RigheArt").adjusted(0, 0, dx, dy));
        QCOMPARE(Posto("AvvisoScadenze"), era("AvvisoScadenze").adjusted(0, 0, dx, 0));
        // The filter stays by the top left corner, the buttons of the band by the top right.
        for (const char* nome : {"SoloIncassi", "DaData", "Gennaio", "AnnoRif", "CliForRic",
                                 "StatoRic", "Cerca", "DataScadenza", "Command3", "Stato2"}) {
            const QRect atteso = era(nome).translated(
                0, QByteArray(nome) == "Command3" || QByteArray(nome) == "Stato2" ? dy : 0);
            QVERIFY2(Posto(nome) == atteso, nome);
        }
        for (const char* nome :
             {"Command5", "PConfigurazione", "VisualizzaSaldo", "TotaleMovimenti", "Ins",
              "MostraScadenze", "ChiudiAvvisoScadenze"}) {
            QVERIFY2(Posto(nome) == era(nome).translated(dx, 0), nome);
        }
        // Under the grid, by the bottom corners.
        for (const char* nome : {"TotaleIncassi", "TotalePagamenti", "Saldo", "Disconnetti", "Fine",
                                 "Command1", "OrdinaPerData", "Diretta"}) {
            QVERIFY2(Posto(nome) == era(nome).translated(dx, dy), nome);
        }
        for (const char* nome : {"DividiRate", "GraficoFlussoCassa", "Command17"}) {
            QVERIFY2(Posto(nome) == era(nome).translated(0, dy), nome);
        }

        // The entry row spends the width on the description and the customer first; the row
        // stays a row, box by box, and ends where it ended by the right side.
        const int descrizione = Posto("Descrizione").width() - era("Descrizione").width();
        const int clifor = Posto("CliFor").width() - era("CliFor").width();
        QVERIFY(dx == 0 || (descrizione > 0 && clifor > 0));
        QCOMPARE(Posto("Pagamento").width(), era("Pagamento").width());
        if (dx <= 600) {
            QCOMPARE(descrizione + clifor, dx);
            QCOMPARE(Posto("Riferimento").width(), era("Riferimento").width());
        } else {
            QVERIFY(Posto("Riferimento").width() > era("Riferimento").width());
        }
        const char* riga[] = {
            "DataScadenza", "Descrizione", "CliFor", "Riferimento", "ModalitaPagamento",
            "Pagamento",    "Incasso",     "Stato",  "Ins"};
        for (size_t i = 1; i < std::size(riga); ++i) {
            QVERIFY2(Posto(riga[i]).left() > Posto(riga[i - 1]).right(), riga[i]);
            QVERIFY2(Posto(riga[i]).left() - Posto(riga[i - 1]).right() ==
                         era(riga[i]).left() - era(riga[i - 1]).right(),
                     riga[i]);
        }
        // The grid's columns stand under their boxes.
        QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
        QCOMPARE(g->columnWidth(ModelloMovimenti::ColDescrizione),
                 Posto("Descrizione").width() + 1);
        QCOMPARE(g->columnWidth(ModelloMovimenti::ColCliFor), Posto("CliFor").width() + 1);
        QCOMPARE(g->columnWidth(ModelloMovimenti::ColStato), Posto("Stato").width() + 1);
        // What stood within the window stays within it.
        for (QWidget* c : f->findChildren<QWidget*>()) {
            if (c->isVisibleTo(f.get()) && c->window() == f.get() &&
                QRect(QPoint(), Progetto).contains(prima.value(c->objectName()))) {
                const QRect r(c->mapTo(f.get(), QPoint()), c->size());
                QVERIFY2(f->rect().contains(r), qPrintable(c->objectName()));
            }
        }
    }

    // The size, and whether it was maximised, are kept for the next opening by this user.
    void dimensioniRicordate() {
        arch->c.FileImpostazioniUtente = utente.filePath(QStringLiteral("Tarvenna.conf"));
        Apri();
        QCOMPARE(f->size(), Progetto);
        f->resize(1300, 800);
        QTest::mouseClick(Controllo<QToolButton>(f.get(), "Disconnetti"), Qt::LeftButton);
        QVERIFY(!f->isVisible());
        QCOMPARE(QSettings(arch->c.FileImpostazioniUtente, QSettings::IniFormat)
                     .value(QStringLiteral("F_Tarvenna/Dimensioni"))
                     .toSize(),
                 QSize(1300, 800));

        Apri();
        QCOMPARE(f->size(), QSize(1300, 800));
        QVERIFY(!f->isMaximized());
        f->showMaximized();
        QTRY_VERIFY(f->isMaximized());
        f->close();

        Apri();
        QTRY_VERIFY(f->isMaximized());
        // Back from maximised, the size it had before.
        f->showNormal();
        QTRY_COMPARE(f->size(), QSize(1300, 800));
    }

    // A kept size smaller than the form, or one from a larger screen, is brought within.
    void dimensioniFuoriMisura_data() {
        QTest::addColumn<QSize>("tenute");
        QTest::newRow("piu' piccola") << QSize(600, 400);
        QTest::newRow("piu' grande dello schermo") << QSize(20000, 20000);
    }
    void dimensioniFuoriMisura() {
        QFETCH(QSize, tenute);
        arch->c.FileImpostazioniUtente = utente.filePath(QStringLiteral("fuori.conf"));
        QSettings(arch->c.FileImpostazioniUtente, QSettings::IniFormat)
            .setValue(QStringLiteral("F_Tarvenna/Dimensioni"), tenute);
        Apri();
        QVERIFY(f->width() >= Progetto.width() && f->height() >= Progetto.height());
        QVERIFY(f->width() < 20000 && f->height() < 20000);
    }
};

// A screen of today's size: the offscreen platform's own is smaller than the window's form. The
// screen's file is named from the current folder: in the platform's arguments a drive letter's
// colon would end the file's name.
int main(int argc, char** argv) {
    QTemporaryDir cartella;
    const QString corrente = QDir::currentPath();
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        QFile schermo(cartella.filePath(QStringLiteral("schermo.json")));
        if (schermo.open(QIODevice::WriteOnly)) {
            schermo.write(R"({"screens": [{"name": "prova", "x": 0, "y": 0, "width": 1920,
                          "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            schermo.close();
            QDir::setCurrent(cartella.path());
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=schermo.json");
        }
    }
    QApplication app(argc, argv);
    QDir::setCurrent(corrente);
    TestFinestraRidimensionata prova;
    return QTest::qExec(&prova, argc, argv);
}
#include "tst_finestra_ridimensionata.moc"
