/*
 * Drives the calendar dialog with its clock held at 15 June 2026, so that each expected date can
 * be worked out by hand. The helpers read the label and boxes as the user sees them, and clicks go
 * to day buttons numbered 1 to 42 in six rows of seven, Monday first. The day selected and the
 * month shown are separate: turning pages changes the grid but not the selection. The result
 * leaves through Contesto::DataCalendario, which is emptied on opening and filled on confirmation
 * with Command1.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "calendar/ui/F_Calendario.h"
#include "core/Contesto.h"
#include "support/AperturaFinestre.h"
#include "support/Strumenti.h"

namespace {
// Monday 15 June 2026, half past ten.
QDateTime Adesso() {
    // The function itself is handed to the window as its clock, so the results do not depend on
    // the day the tests run.
    return QDateTime(QDate(2026, 6, 15), QTime(10, 30, 0));
}

QString Datasel(F_Calendario& w) {
    return Controllo<QLabel>(&w, "Datasel")->text();
}
QString Mese(F_Calendario& w) {
    // For an editable box this is the text in its edit line, which may be typed but not yet
    // chosen.
    return Controllo<QComboBox>(&w, "Mese")->currentText();
}
QString Anno(F_Calendario& w) {
    return Controllo<QComboBox>(&w, "anno")->currentText();
}
// The number is the button's place in the grid and not the day: in June 2026 button 10 is day 3.
void ClicGiorno(F_Calendario& w, int k) {
    QTest::mouseClick(w.giorno(k), Qt::LeftButton);
}
// What the user sees as the button's back colour: a pixel inside its border.
QColor ColoreVisto(QPushButton* pulsante) {
    // The colour is read from the painted widget, so it holds whether it comes from a palette or
    // from a style sheet.
    return pulsante->grab().toImage().pixelColor(3, 3);
}
}  // namespace

class TestFinestraCalendario : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void caricamento();
    void coloriVisti_data();
    void coloriVisti();
    void clicSuUnGiorno();
    void conferma_data();
    void conferma();
    void annullaNonRestituisceNulla_data();
    void annullaNonRestituisceNulla();
    void pulsantiVuotiGiranoPagina_data();
    void pulsantiVuotiGiranoPagina();
    void frecceAttraversoLAnno();
    void sceltaDaElencoEBattitura();
    void giornoDelMeseMostrato();
    void meseNonValido();
    void oggiTornaAlMeseCorrente();
    void oraNelTitolo();
    void scegli();
};

void TestFinestraCalendario::caricamento() {
    Contesto c;
    // A leftover date, so that the first check below can show that the constructor clears it.
    c.DataCalendario = QStringLiteral("01/01/2000");
    F_Calendario w(c, nullptr, Adesso);

    QVERIFY(c.DataCalendario.isEmpty());
    QCOMPARE(Datasel(w), QStringLiteral("15/06/2026"));
    QCOMPARE(Controllo<QPushButton>(&w, "oggi")->text(), QStringLiteral("15"));
    QCOMPARE(Mese(w), QStringLiteral("Giugno"));
    QCOMPARE(Anno(w), QStringLiteral("2026"));

    auto* anni = Controllo<QComboBox>(&w, "anno");
    // The list runs from one year before the current one to three years after it: 2025 to 2029.
    QCOMPARE(anni->count(), 5);
    QCOMPARE(anni->itemText(0), QStringLiteral("2025"));
    QCOMPARE(anni->itemText(4), QStringLiteral("2029"));
    auto* mesi = Controllo<QComboBox>(&w, "Mese");
    QCOMPARE(mesi->count(), 12);
    QCOMPARE(mesi->itemText(0), QStringLiteral("Gennaio"));
    QCOMPARE(mesi->itemText(11), QStringLiteral("Dicembre"));

    // June 2026 begins on a Monday, on the second row.
    QVERIFY(w.giorno(7)->text().isEmpty());
    // In this month the day is the button number less 7: button 8 is day 1, 22 is day 15 and 37 is
    // day 30. A month that begins on a Monday leaves the whole first row empty.
    QCOMPARE(w.giorno(8)->text(), QStringLiteral("1"));
    QCOMPARE(w.giorno(37)->text(), QStringLiteral("30"));
    QVERIFY(w.giorno(22)->font().bold());
    // Button 0 exists but is not shown; the grid seen by the user starts at 1.
    QVERIFY(w.giorno(0)->isHidden());

    QCOMPARE(Controllo<QPushButton>(&w, "Command1")->toolTip(), QStringLiteral("CONFERMA"));
    QCOMPARE(Controllo<QPushButton>(&w, "Command2")->toolTip(), QStringLiteral("ANNULLA"));
    QCOMPARE(w.size(), QSize(223, 243));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Button 8 opens the second row and button 42 closes the sixth. Their tops are 80 pixels apart
    // over four rows, 20 for each.
    QCOMPARE(w.giorno(8)->geometry(), QRect(16, 94, 27, 21));
    QCOMPARE(w.giorno(42)->geometry(), QRect(172, 174, 33, 21));
}

void TestFinestraCalendario::coloriVisti_data() {
    QTest::addColumn<int>("pulsante");
    QTest::addColumn<QColor>("colore");
    // Button 3 is a Wednesday and 7 a Sunday, both before the first day. Sundays have their own
    // colour, with or without a day in them.
    QTest::newRow("vuoto feriale") << 3 << QColor(0xD7, 0xD7, 0xEC);
    QTest::newRow("vuoto domenica") << 7 << QColor(0xFE, 0xDE, 0xE7);
    QTest::newRow("giorno feriale") << 8 << QColor(0xB0, 0xB5, 0xDF);
    QTest::newRow("domenica") << 14 << QColor(0xFF, 0x71, 0x71);
    QTest::newRow("oggi, selezionato") << 22 << QColor(0xFF, 0xFF, 0x00);
    // Button 41 falls on a Saturday and takes the plain weekday colour.
    QTest::newRow("vuoto in fondo") << 41 << QColor(0xD7, 0xD7, 0xEC);
}

void TestFinestraCalendario::coloriVisti() {
    QFETCH(int, pulsante);
    QFETCH(QColor, colore);
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    QCOMPARE(ColoreVisto(w.giorno(pulsante)), colore);
}

void TestFinestraCalendario::clicSuUnGiorno() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));

    ClicGiorno(w, 10);
    QCOMPARE(Datasel(w), QStringLiteral("03/06/2026"));
    // A click selects the day but neither closes the window nor, as the last check shows, writes
    // the date to the context.
    QVERIFY(w.isVisible());
    QVERIFY(w.giorno(10)->font().bold());
    QCOMPARE(ColoreVisto(w.giorno(10)), QColor(0xFF, 0xFF, 0x00));
    // Today is no longer the selection.
    QVERIFY(!w.giorno(22)->font().bold());
    // 15 June is a Monday, so once deselected it goes back to the weekday colour; nothing else
    // marks it as today.
    QCOMPARE(ColoreVisto(w.giorno(22)), QColor(0xB0, 0xB5, 0xDF));
    QVERIFY(c.DataCalendario.isEmpty());
}

void TestFinestraCalendario::conferma_data() {
    QTest::addColumn<QStringList>("clic");
    QTest::addColumn<QString>("attesa");
    // Today is selected on opening, so confirming at once returns it.
    QTest::newRow("senza scegliere: oggi") << QStringList() << "15/06/2026";
    QTest::newRow("un giorno") << QStringList({"giorno10"}) << "03/06/2026";
    QTest::newRow("due giorni, vale l'ultimo")
        << QStringList({"giorno10", "giorno14"}) << "07/06/2026";
    // 1 July 2026 is a Wednesday.
    QTest::newRow("mese dopo") << QStringList({"succ", "giorno3"}) << "01/07/2026";
    // Six steps back from June 2026 lead to December 2025, which also begins on a Monday. Its
    // first day is on button 8, so button 35 is day 28.
    QTest::newRow("domenica dell'anno prima")
        << QStringList({"prec", "prec", "prec", "prec", "prec", "prec", "giorno35"})
        << "28/12/2025";
}

void TestFinestraCalendario::conferma() {
    QFETCH(QStringList, clic);
    QFETCH(QString, attesa);
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    // The entries are object names, clicked in order: arrows change the month in which the next
    // day button is read.
    for (const QString& nome : clic) {
        Clic(&w, qPrintable(nome));
    }
    Clic(&w, "Command1");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
    QCOMPARE(c.DataCalendario, attesa);
}

void TestFinestraCalendario::annullaNonRestituisceNulla_data() {
    QTest::addColumn<QString>("modo");
    QTest::newRow("ANNULLA") << "Command2";
    QTest::newRow("chiusura dalla cornice") << "chiudi";
    QTest::newRow("Esc") << "esc";
}

void TestFinestraCalendario::annullaNonRestituisceNulla() {
    QFETCH(QString, modo);
    Contesto c;
    // A date confirmed at an earlier opening.
    c.DataCalendario = QStringLiteral("03/06/2026");
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    // Day 5 is selected but not confirmed. It must not reach the context, and neither may the
    // earlier date survive there, or the caller would take it for a new choice.
    ClicGiorno(w, 12);
    if (modo == QLatin1String("Command2")) {
        Clic(&w, qPrintable(modo));
    } else if (modo == QLatin1String("chiudi")) {
        // Closing from the frame takes a different path from the button and from Esc, yet must end
        // in the same rejected state.
        QVERIFY(w.close());
    } else {
        QTest::keyClick(&w, Qt::Key_Escape);
    }
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(c.DataCalendario.isEmpty());
}

void TestFinestraCalendario::pulsantiVuotiGiranoPagina_data() {
    QTest::addColumn<int>("pulsante");
    QTest::addColumn<QString>("mese");
    QTest::addColumn<int>("primoPulsante");
    // June 2026: buttons 1 to 7 and 38 to 42 hold no day.
    QTest::newRow("prima riga") << 1 << "Maggio" << 5;  // 1 May 2026 is a Friday
    QTest::newRow("domenica della prima riga") << 7 << "Maggio" << 5;
    // 1 July 2026 is a Wednesday, so its first day is on button 3. Empty buttons before the first
    // day turn back a month, those after the last turn forward.
    QTest::newRow("dopo l'ultimo giorno") << 38 << "Luglio" << 3;
    QTest::newRow("ultimo pulsante") << 42 << "Luglio" << 3;
}

void TestFinestraCalendario::pulsantiVuotiGiranoPagina() {
    QFETCH(int, pulsante);
    QFETCH(QString, mese);
    QFETCH(int, primoPulsante);
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    ClicGiorno(w, pulsante);
    QCOMPARE(Mese(w), mese);
    QCOMPARE(Anno(w), QStringLiteral("2026"));
    QCOMPARE(w.giorno(primoPulsante)->text(), QStringLiteral("1"));
    // Turning the page leaves the selected day alone.
    QCOMPARE(Datasel(w), QStringLiteral("15/06/2026"));
}

void TestFinestraCalendario::frecceAttraversoLAnno() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    // Six steps lead from June to December; the seventh has to carry into the next year, and the
    // step back has to undo that.
    for (int i = 0; i < 6; ++i) {
        Clic(&w, "succ");
    }
    QCOMPARE(Mese(w), QStringLiteral("Dicembre"));
    QCOMPARE(Anno(w), QStringLiteral("2026"));
    Clic(&w, "succ");
    QCOMPARE(Mese(w), QStringLiteral("Gennaio"));
    QCOMPARE(Anno(w), QStringLiteral("2027"));
    QCOMPARE(w.giorno(5)->text(), QStringLiteral("1"));  // 1 January 2027 is a Friday
    Clic(&w, "prec");
    QCOMPARE(Mese(w), QStringLiteral("Dicembre"));
    QCOMPARE(Anno(w), QStringLiteral("2026"));
    QCOMPARE(w.giorno(2)->text(), QStringLiteral("1"));  // a Tuesday
}

void TestFinestraCalendario::sceltaDaElencoEBattitura() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    auto* mese = Controllo<QComboBox>(&w, "Mese");
    auto* anno = Controllo<QComboBox>(&w, "anno");

    // Typing changes nothing until a value is chosen.
    mese->setFocus();
    // Selecting the old text first makes the typed name replace it instead of being added to it.
    mese->lineEdit()->selectAll();
    QTest::keyClicks(mese->lineEdit(), QStringLiteral("Dicembre"));
    QCOMPARE(Mese(w), QStringLiteral("Dicembre"));
    // The first day is still on button 8, as in June. In December it would be on button 2.
    QCOMPARE(w.giorno(8)->text(), QStringLiteral("1"));
    // Enter chooses the typed name, and only that: no button of the window is pressed.
    QTest::keyClick(mese->lineEdit(), Qt::Key_Return);
    // A QDialog gives an Enter that nobody handles to its default button, which could close the
    // window. A window still visible shows that the box kept the key.
    QVERIFY(w.isVisible());
    QCOMPARE(Mese(w), QStringLiteral("Dicembre"));
    QCOMPARE(Datasel(w), QStringLiteral("15/06/2026"));
    QCOMPARE(w.giorno(2)->text(), QStringLiteral("1"));  // 1 December 2026 is a Tuesday

    // The arrow keys choose from the list and rebuild the grid at once.
    anno->setFocus();
    // One step down the list takes 2026 to 2027, and the month chosen before stays December.
    QTest::keyClick(anno, Qt::Key_Down);
    QCOMPARE(Anno(w), QStringLiteral("2027"));
    QCOMPARE(w.giorno(3)->text(), QStringLiteral("1"));  // 1 December 2027 is a Wednesday

    // A year typed outside the list, then an arrow: the arrows start from what the boxes say.
    anno->lineEdit()->setText(QStringLiteral("2040"));
    // 2040 is not in the list of 2025 to 2029, and the month is December, so one step forward must
    // give January 2041.
    Clic(&w, "succ");
    QCOMPARE(Mese(w), QStringLiteral("Gennaio"));
    QCOMPARE(Anno(w), QStringLiteral("2041"));
    QCOMPARE(w.giorno(2)->text(), QStringLiteral("1"));  // 1 January 2041 is a Tuesday
}

void TestFinestraCalendario::giornoDelMeseMostrato() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    auto* mese = Controllo<QComboBox>(&w, "Mese");
    // July typed but not chosen: the grid still shows June, and a click on 31 July would be
    // a date that does not exist. The day clicked is the one of the month shown.
    mese->lineEdit()->setText(QStringLiteral("Luglio"));
    ClicGiorno(w, 37);
    QCOMPARE(Datasel(w), QStringLiteral("30/06/2026"));
    // The click also puts the month box back to the month of the grid, so the two agree again.
    QCOMPARE(Mese(w), QStringLiteral("Giugno"));
    QVERIFY(w.giorno(37)->font().bold());
}

void TestFinestraCalendario::meseNonValido() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    auto* mese = Controllo<QComboBox>(&w, "Mese");
    mese->lineEdit()->setText(QStringLiteral("Ago."));
    // Called directly to rebuild the grid from the boxes. "Ago." is not a month name in the list,
    // so the buttons are left without days.
    w.CompilaCalendario();
    // The upper bound is included because button 0 exists beside the numbered ones.
    for (int k = 0; k <= PulsantiGiorno; ++k) {
        QVERIFY(w.giorno(k)->text().isEmpty());
    }
    // With no month to start from, the arrows start from the current one.
    w.succ_Click();
    // The clock says June, so one step forward from it is July, with its first day on button 3.
    QCOMPARE(Mese(w), QStringLiteral("Luglio"));
    QCOMPARE(Anno(w), QStringLiteral("2026"));
    QCOMPARE(w.giorno(3)->text(), QStringLiteral("1"));
}

void TestFinestraCalendario::oggiTornaAlMeseCorrente() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    QVERIFY(Mostrata(&w));
    ClicGiorno(w, 10);
    Clic(&w, "prec");
    Clic(&w, "prec");
    auto* anno = Controllo<QComboBox>(&w, "anno");
    // Two steps back and a typed year move both boxes away from today, so the button has to
    // restore the month and the year.
    anno->lineEdit()->setText(QStringLiteral("2031"));
    Clic(&w, "oggi");
    QCOMPARE(Mese(w), QStringLiteral("Giugno"));
    QCOMPARE(Anno(w), QStringLiteral("2026"));
    // The selection stays the day clicked.
    QCOMPARE(Datasel(w), QStringLiteral("03/06/2026"));
    QVERIFY(w.giorno(10)->font().bold());
    QVERIFY(!w.giorno(22)->font().bold());
}

void TestFinestraCalendario::oraNelTitolo() {
    Contesto c;
    F_Calendario w(c, nullptr, Adesso);
    // The time is followed by 22 blanks. The check retries, so it does not matter whether the
    // title is set at once or at a later timer tick, and the fixed clock keeps the text from
    // changing meanwhile.
    QTRY_COMPARE(w.windowTitle(), QStringLiteral("10:30:00") + QString(22, QLatin1Char(' ')));
    auto* timer = w.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1000);
}

void TestFinestraCalendario::scegli() {
    Contesto c;
    // Scegli does not return until the dialog closes, so the clicks are queued before the call and
    // run inside the dialog's own event loop. The name is captured by value because the lambda
    // runs after premi has returned.
    const auto premi = [](const QString& nome) {
        QTimer::singleShot(0, [nome] {
            QWidget* finestra = QApplication::activeModalWidget();
            QVERIFY(finestra);
            QTest::mouseClick(finestra->findChild<QPushButton*>(QStringLiteral("giorno9")),
                              Qt::LeftButton);
            QTest::mouseClick(finestra->findChild<QPushButton*>(nome), Qt::LeftButton);
        });
    };
    premi(QStringLiteral("Command1"));
    // Button 9 is 2 June. The returned text and the context must carry the same date.
    QCOMPARE(F_Calendario::Scegli(c, nullptr, Adesso), QStringLiteral("02/06/2026"));
    QCOMPARE(c.DataCalendario, QStringLiteral("02/06/2026"));
    premi(QStringLiteral("Command2"));
    // The context still holds the date of the first call here. Cancelling must return an empty
    // text and clear that date as well.
    QVERIFY(F_Calendario::Scegli(c, nullptr, Adesso).isEmpty());
    QVERIFY(c.DataCalendario.isEmpty());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestFinestraCalendario)
#include "tst_finestra_calendario.moc"
