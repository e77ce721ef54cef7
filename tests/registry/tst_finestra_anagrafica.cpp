/*
 * Drives the registry card inside the main window: opening and closing it, loading it from the
 * entry row, and its colours under the window's style sheet. Every test starts from a new archive
 * with one card and a new main window built on it, and works on the real controls, found by name.
 * The panel and the entry row stay in step at set moments: opening the panel or picking a name
 * loads a card, and closing the panel refreshes the name lists.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "registry/ui/PannelloAnagrafiche.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// The registry card as the main window opens it: Command5, the entry row's CliFor, and
// "Nuovo Movimento" closing it.
class TestFinestraAnagrafica : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    // Declared after the archive because it works on the archive's context; members are destroyed
    // in reverse order, so the window goes first.
    std::unique_ptr<F_Tarvenna> f;

    // The button's caption is broken over several lines; joining them with blanks lets the tests
    // compare plain sentences.
    QString Didascalia() {
        return Controllo<QToolButton>(f.get(), "Command5")
            ->text()
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // Samples what is really painted, near the left edge and halfway down, instead of trusting the
    // palette.
    QColor Colore() {
        QToolButton* b = Controllo<QToolButton>(f.get(), "Command5");
        return b->grab().toImage().pixelColor(3, b->height() / 2);
    }

  private Q_SLOTS:
    // Qt Test runs this before each test and each data row, so a card saved by one test is not
    // seen by the next.
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        // The card is stored before the window is opened, so that the window finds it when it
        // fills its name lists.
        arch->Esegui(
            QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, Citta, Cognome, Nome, "
                           "Indirizzo, Cap, Provincia, PIva, CodiceFiscale, Cellulare, "
                           "Telefono, Fax, Email, Web, Banca, Iban, Cab, Abi, Cin, CC, "
                           "Agenzia, Note) VALUES ('Rossi Srl', 'Torino', '', '', '', '', "
                           "'', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '')"));
        f = ApriPrincipale(arch->c);
    }
    // The window must go before the archive whose context it uses.
    void cleanup() {
        f.reset();
        arch.reset();
    }

    void apreEChiudeConCommand5() {
        PannelloAnagrafiche& p = f->Pannello();
        QVERIFY(!p.isVisible());
        QCOMPARE(Didascalia(), QStringLiteral("Apri Scheda Anagrafica"));
        QCOMPARE(Colore(), QColor(192, 255, 192));
        // Typed in another case than the stored name, to show that the search ignores case and the
        // panel displays the stored spelling.
        Controllo<QComboBox>(f.get(), "CliFor")->setEditText(QStringLiteral("ROSSI SRL"));
        Clic(f.get(), "Command5");
        QVERIFY(p.isVisible());
        // Integer division drops the remainders: 130 / 15 gives 8 and 2420 / 15 gives 161.
        QCOMPARE(p.pos(), QPoint(130 / 15, 2420 / 15));
        QCOMPARE(Didascalia(), QStringLiteral("Chiudi Scheda Anagrafica"));
        QCOMPARE(Colore(), QColor(255, 192, 192));
        // The card of the entry row's name, in its stored case.
        QCOMPARE(p.findChild<QComboBox*>(QStringLiteral("RagioneSociale"))->currentText(),
                 QStringLiteral("Rossi Srl"));
        QCOMPARE(p.findChild<QLineEdit*>(QStringLiteral("Citta"))->text(),
                 QStringLiteral("Torino"));

        // A card saved on the panel is in the entry row's list once the panel closes.
        p.findChild<QComboBox*>(QStringLiteral("RagioneSociale"))
            ->setEditText(QStringLiteral("Verdi Spa"));
        QTest::mouseClick(p.findChild<QAbstractButton*>(QStringLiteral("Command7")),
                          Qt::LeftButton);
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Registrazione Effettuata"));
        // While the panel is open the entry row still has its old list; the new name arrives with
        // the close below.
        QCOMPARE(Controllo<QComboBox>(f.get(), "CliFor")->findText(QStringLiteral("Verdi Spa")),
                 -1);
        Clic(f.get(), "Command5");
        QVERIFY(!p.isVisible());
        QCOMPARE(Didascalia(), QStringLiteral("Apri Scheda Anagrafica"));
        QCOMPARE(Colore(), QColor(192, 255, 192));
        // Both lists of names have to be refreshed, the one of the entry row and the one named
        // CliForRic.
        QVERIFY(Controllo<QComboBox>(f.get(), "CliFor")->findText(QStringLiteral("Verdi Spa")) >=
                0);
        QVERIFY(Controllo<QComboBox>(f.get(), "CliForRic")->findText(QStringLiteral("Verdi Spa")) >=
                0);
    }

    // The card's colours as they end up inside the main window, whose style sheet covers the
    // card too: the palette role of each control in every state and, where the role fills the
    // control flat, the colour the user sees.
    void coloriDellaScheda_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("ruolo");
        QTest::addColumn<QColor>("colore");
        const struct {
            const char* nome;
            QPalette::ColorRole ruolo;
            QColor colore;
        } righe[] = {
            {"FrameAnagrafiche", QPalette::Window, QColor(212, 208, 200)},
            {"RagioneSociale", QPalette::Base, QColor(192, 192, 255)},
            {"Cognome", QPalette::Base, QColor(192, 192, 255)},
            {"Nome", QPalette::Base, QColor(192, 192, 255)},
            {"Note", QPalette::Base, QColor(255, 255, 242)},
            {"Command8", QPalette::Button, QColor(255, 128, 128)},
            {"cancellacampibanca", QPalette::Button, QColor(255, 128, 128)},
            {"Command11", QPalette::Button, QColor(255, 128, 128)},
            {"Command7", QPalette::Button, QColor(192, 255, 192)},
            {"Command6", QPalette::Button, QColor(212, 208, 200)},
            {"OpenUrl", QPalette::Button, QColor(212, 208, 200)},
            {"Command9", QPalette::Button, QColor(212, 208, 200)},
        };
        for (const auto& r : righe) {
            // The role is stored as an int, a type the data table handles without registration,
            // and is cast back in the test.
            QTest::newRow(r.nome) << QString::fromLatin1(r.nome) << int(r.ruolo) << r.colore;
        }
    }
    void coloriDellaScheda() {
        QFETCH(QString, nome);
        QFETCH(int, ruolo);
        QFETCH(QColor, colore);
        PannelloAnagrafiche& p = f->Pannello();
        Clic(f.get(), "Command5");
        QVERIFY(p.isVisible());
        // The first row names the panel itself, which a search among its children would not find.
        QWidget* c = nome == p.objectName() ? &p : Controllo<QWidget>(&p, qPrintable(nome));
        // Left to itself a style may grey out a disabled control, so the three groups are checked
        // one by one.
        for (const QPalette::ColorGroup gruppo :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(c->palette().color(gruppo, QPalette::ColorRole(ruolo)), colore);
        }
        // Buttons shade their colour; a box and the card itself show it as it is.
        if (ruolo != QPalette::Button) {
            // The card is sampled next to its corner, away from the controls lying on it, and a
            // box at its centre.
            const QPoint punto = c == &p ? QPoint(1, 1) : c->rect().center();
            QCOMPARE(c->grab().toImage().pixelColor(punto), colore);
        }
    }

    void sceltaDiCliForCaricaLaScheda() {
        PannelloAnagrafiche& p = f->Pannello();
        QComboBox* clifor = Controllo<QComboBox>(f.get(), "CliFor");
        const int i = clifor->findText(QStringLiteral("Rossi Srl"));
        QVERIFY(i >= 0);
        clifor->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the signal is sent by hand.
        Q_EMIT clifor->activated(i);
        QCOMPARE(p.findChild<QLineEdit*>(QStringLiteral("Citta"))->text(),
                 QStringLiteral("Torino"));
        QVERIFY(!p.isVisible());  // loaded, whether open or not
    }

    void nuovoMovimentoChiudeLaScheda() {
        Clic(f.get(), "Command5");
        QVERIFY(f->Pannello().isVisible());
        Clic(f.get(), "Command3");
        QVERIFY(!f->Pannello().isVisible());
        QCOMPARE(Didascalia(), QStringLiteral("Apri Scheda Anagrafica"));
        // A widget has the focus only in an active window, so the check is waived where the
        // platform did not activate this one.
        QVERIFY(Controllo<QLineEdit>(f.get(), "DataScadenza")->hasFocus() || !f->isActiveWindow());
    }
};

QTEST_MAIN(TestFinestraAnagrafica)
#include "tst_finestra_anagrafica.moc"
