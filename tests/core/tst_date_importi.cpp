/*
 * Checks how typed text becomes dates and amounts, and how these are written back in Italian form.
 * The data functions supply the rows, and the test of the same name runs once for each of them.
 * Amounts have two readers: LeggiImporto is lenient and falls back to 0, while
 * LeggiImportoControllato refuses what is not one clear amount and returns no value. Several tests
 * send a result back through the opposite function, so a change to a formatter or a reader has to
 * keep the two in step.
 */
#include <QRegularExpression>
#include <QTest>
#include <limits>

#include "core/DateImporti.h"
#include "support/DialoghiScriptati.h"

// Dates and amounts as typed, read and shown.
class TestDateImporti : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void controllaData_data();
    void controllaData();
    void leggiData_data();
    void leggiData();
    void leggiImporto_data();
    void leggiImporto();
    void formattaImporto_data();
    void formattaImporto();
    void formattaTotale_data();
    void formattaTotale();
    void totaleEnorme();
    void leggiImportoControllato_data();
    void leggiImportoControllato();
    void messaggioImportoNonValido_data();
    void messaggioImportoNonValido();
    void digitaSeparatore_data();
    void digitaSeparatore();
    void numeroMese_data();
    void numeroMese();
};

void TestDateImporti::controllaData_data() {
    QTest::addColumn<QString>("digitato");
    QTest::addColumn<QString>("atteso");
    QTest::addColumn<bool>("messaggio");
    // Without separators the digits are split by position: 01, 08 and 24 give 1 August, and the
    // year is completed to 2024.
    QTest::newRow("sei cifre") << "010824"
                               << "01/08/2024" << false;
    QTest::newRow("otto cifre") << "01082024"
                                << "01/08/2024" << false;
    QTest::newRow("senza zeri") << "1/8/2024"
                                << "01/08/2024" << false;
    QTest::newRow("anno a due cifre") << "1/8/24"
                                      << "01/08/2024" << false;
    // Two-digit years fall in two centuries: 24 is read as 2024 but 30 as 1930, so the turn lies
    // somewhere between them.
    QTest::newRow("anno 30 nel novecento") << "1/8/30"
                                           << "01/08/1930" << false;
    QTest::newRow("trattini") << "01-08-2024"
                              << "01/08/2024" << false;
    QTest::newRow("gia normale") << "05/03/2024"
                                 << "05/03/2024" << false;
    QTest::newRow("29 febbraio bisestile") << "29/02/2024"
                                           << "29/02/2024" << false;
    // An impossible date is reported but its text is kept, so the user can correct what was typed.
    QTest::newRow("31 febbraio") << "31/02/2024"
                                 << "31/02/2024" << true;
    // The digits are still laid out with slashes and a full year although 2023 has no 29 February;
    // the message comes on top of that.
    QTest::newRow("29 febbraio non bisestile") << "29022023"
                                               << "29/02/2023" << true;
    // The slashes are put in but the year stays 99.
    QTest::newRow("999999") << "999999"
                            << "99/99/99" << true;
    QTest::newRow("lettere") << "domani"
                             << "domani" << true;
    // An empty box is allowed and brings no message.
    QTest::newRow("vuoto") << ""
                           << "" << false;
}

void TestDateImporti::controllaData() {
    QFETCH(QString, digitato);
    QFETCH(QString, atteso);
    QFETCH(bool, messaggio);
    DialoghiScriptati d;
    QString testo = digitato;
    QCOMPARE(ControllaData(&d, testo), atteso);
    // The text is rewritten in place as well as returned, and the two must agree.
    QCOMPARE(testo, atteso);
    QCOMPARE(d.chiesti.size(), messaggio ? 1 : 0);
    if (messaggio) {
        QCOMPARE(d.chiesti.front().testo, QStringLiteral("La data non è corretta"));
        QCOMPARE(d.chiesti.front().titolo, QStringLiteral("DATA"));
        QCOMPARE(d.chiesti.front().icona, Icona::Errore);
    }
}

void TestDateImporti::leggiData_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QDate>("data");
    QTest::newRow("giorno prima del mese") << "02/01/2024" << QDate(2024, 1, 2);
    QTest::newRow("punti") << "2.1.2024" << QDate(2024, 1, 2);
    QTest::newRow("blank intorno") << " 2/1/2024 " << QDate(2024, 1, 2);
    // A missing year is taken from today's date, so the expected value is computed when the rows
    // are built.
    QTest::newRow("giorno e mese: anno corrente")
        << "15/3" << QDate(QDate::currentDate().year(), 3, 15);
    // Years of three digits are refused and not completed; an invalid QDate is the sign of failure
    // in these rows.
    QTest::newRow("anno di tre cifre") << "1/1/202" << QDate();
    QTest::newRow("mese 13") << "1/13/2024" << QDate();
    // With the second slash present the year counts as left empty, so the current year is not
    // filled in as it is for "15/3".
    QTest::newRow("due barre sole") << "01/01/" << QDate();
}

void TestDateImporti::leggiData() {
    QFETCH(QString, testo);
    QFETCH(QDate, data);
    QCOMPARE(LeggiData(testo), data);
    // Every date text produced is read back as the same date.
    if (data.isValid()) {
        QCOMPARE(LeggiData(TestoData(data)), data);
    }
}

void TestDateImporti::leggiImporto_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<double>("importo");
    QTest::newRow("totale in euro") << "€ 1.234,50" << 1234.5;
    QTest::newRow("virgola") << "12,5" << 12.5;
    // This reader takes every dot as a thousands point and drops it, so "12.5" is 125.
    // LeggiImportoControllato reads the same text as 12.5.
    QTest::newRow("punto come migliaia") << "12.5" << 125.0;
    QTest::newRow("negativo") << "-12,50" << -12.5;
    QTest::newRow("due meno") << "--5" << 5.0;
    QTest::newRow("meno davanti all'euro") << "-€ 1.234,50" << -1234.5;
    // Only the first comma is the decimal one and later ones are dropped: "1,2,3" becomes 1.23.
    QTest::newRow("piu virgole") << "1,2,3" << 1.23;
    QTest::newRow("euro da solo") << "€" << 0.0;
    QTest::newRow("virgola sola") << "," << 0.0;
    QTest::newRow("vuoto") << "" << 0.0;
    QTest::newRow("virgola iniziale") << ",5" << 0.5;
    QTest::newRow("saldo negativo") << "€ -250,00" << -250.0;
    // More digits than a number holds: unreadable, never an infinite amount in the archive.
    QTest::newRow("cifre senza fine") << QString(400, QLatin1Char('9')) << 0.0;
    // A double ends near 1.8e308, so 400 digits overflow on the negative side too, and the answer
    // is again 0.
    QTest::newRow("cifre senza fine negative") << "-" + QString(400, QLatin1Char('9')) << 0.0;
}

void TestDateImporti::leggiImporto() {
    QFETCH(QString, testo);
    QFETCH(double, importo);
    QCOMPARE(LeggiImporto(testo), importo);
}

void TestDateImporti::formattaImporto_data() {
    QTest::addColumn<double>("importo");
    QTest::addColumn<QString>("testo");
    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("migliaia") << 1234.5 << "1.234,50";
    QTest::newRow("negativo") << -250.0 << "-250,00";
    // The third decimal is rounded away: 1234.567 is shown as 1.234,57.
    QTest::newRow("arrotondato") << 1234.567 << "1.234,57";
    QTest::newRow("milioni") << 1234567.5 << "1.234.567,50";
    QTest::newRow("oltre la maschera") << 1234567890123.0 << "1.234.567.890.123,00";
    // The amount rounds to zero, and the minus sign must go with it.
    QTest::newRow("meno zero") << -0.001 << "0,00";
}

void TestDateImporti::formattaImporto() {
    QFETCH(double, importo);
    QFETCH(QString, testo);
    QCOMPARE(FormattaImporto(importo), testo);
    // The expected value is the amount rounded to the cent: 1234.567 becomes 123456.7, then
    // 123457, then 1234.57. Adding 0.0 turns the negative zero left by -0.001 into a plain one.
    QCOMPARE(LeggiImporto(testo), std::round(importo * 100) / 100 + 0.0);
}

void TestDateImporti::formattaTotale_data() {
    QTest::addColumn<double>("importo");
    QTest::addColumn<QString>("testo");
    QTest::newRow("zero") << 0.0 << "€ 0,00";
    QTest::newRow("migliaia") << 1234.5 << "€ 1.234,50";
    // The minus goes before the euro sign, unlike the "€ -250,00" that the readers also accept.
    QTest::newRow("negativo, meno davanti") << -250.0 << "-€ 250,00";
    QTest::newRow("milioni") << 1234567.5 << "€ 1.234.567,50";
    // 0.125 is exact in binary, so this is a true tie, and it goes to the even cent: 0,12 and not
    // 0,13. LeggiImportoControllato instead rounds ties away from zero.
    QTest::newRow("meta cent al pari") << 0.125 << "€ 0,12";
    // Infinity and NaN have no digits to group, so a fixed text takes their place.
    QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << "€ non rappresentabile";
    QTest::newRow("non un numero")
        << std::numeric_limits<double>::quiet_NaN() << "€ non rappresentabile";
}

void TestDateImporti::formattaTotale() {
    QFETCH(double, importo);
    QFETCH(QString, testo);
    QCOMPARE(FormattaTotale(importo), testo);
}

// The cents of so large a total overflowed: it printed "€ ,nf". It is written whole, all 307
// digits of the number, and reads back as the same number.
void TestDateImporti::totaleEnorme() {
    const QString testo = FormattaTotale(-1e307);
    QVERIFY2(testo.startsWith(QStringLiteral("-€ 9.999.999.999")), qPrintable(testo));
    QVERIFY(testo.endsWith(QStringLiteral(",00")));
    // With everything but digits removed, 307 are left for the whole part and 2 for the cents. The
    // double nearest to 1e307 lies just below it, hence the leading nines and one digit fewer than
    // the power of ten.
    QCOMPARE(QString(testo).remove(QRegularExpression(QStringLiteral("[^0-9]"))).size(), 307 + 2);
    QCOMPARE(LeggiImporto(testo), -1e307);
}

void TestDateImporti::leggiImportoControllato_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<double>("importo");
    QTest::newRow("normale") << "1.234,50" << true << 1234.5;
    QTest::newRow("vuoto") << "" << true << 0.0;
    QTest::newRow("solo spazi") << "  " << true << 0.0;
    // The limit has 13 whole digits and 2 decimals, 15 in all, which a double can still hold
    // exactly enough to give back the cent.
    QTest::newRow("il massimo") << "9.999.999.999.999,99" << true << 9999999999999.99;
    QTest::newRow("il massimo negativo") << "-9999999999999,99" << true << -9999999999999.99;
    QTest::newRow("un centesimo oltre") << "10.000.000.000.000,00" << false << 0.0;
    QTest::newRow("oltre senza decimali") << "10.000.000.000.000" << false << 0.0;
    // The limit is applied after rounding: ,995 goes up to 10.000.000.000.000,00, which is one
    // cent too many.
    QTest::newRow("oltre arrotondando") << "9.999.999.999.999,995" << false << 0.0;
    QTest::newRow("cifre senza fine") << "1" + QString(400, QLatin1Char('0')) << false << 0.0;
    // The thousands point, where a dot was a decimal point or dropped.
    QTest::newRow("migliaia e decimali") << "1.245,80" << true << 1245.8;
    // One dot with three digits after it and at most three before it is a thousands point, so this
    // is 1000 and not 1.
    QTest::newRow("mille") << "1.000" << true << 1000.0;
    QTest::newRow("milioni") << "1.234.567" << true << 1234567.0;
    // A single digit after the dot cannot be a group of thousands, so the dot is read as a decimal
    // one.
    QTest::newRow("punto decimale") << "12.5" << true << 12.5;
    // Four digits stand before the dot, so it cannot separate thousands: the text is read as
    // 1234.567 and rounded to 1234.57.
    QTest::newRow("punto decimale dopo quattro cifre") << "1234.567" << true << 1234.57;
    QTest::newRow("punto e due decimali") << "1234.56" << true << 1234.56;
    QTest::newRow("punto davanti") << ".5" << true << 0.5;
    QTest::newRow("virgola davanti") << ",5" << true << 0.5;
    QTest::newRow("virgola in fondo") << "5," << true << 5.0;
    QTest::newRow("zeri davanti") << "007,50" << true << 7.5;
    // To the cent, half away from zero, as the digits say (1,005 is no double).
    QTest::newRow("mezzo centesimo") << "1,005" << true << 1.01;
    QTest::newRow("mezzo centesimo negativo") << "-1,005" << true << -1.01;
    QTest::newRow("sotto il mezzo") << "1,00499" << true << 1.0;
    // The result is a plain zero, and it is valid: rounding to nothing is not an error.
    QTest::newRow("meno zero") << "-0,001" << true << 0.0;
    // As the program shows amounts, with or without the euro sign.
    QTest::newRow("euro") << "€ 7,00" << true << 7.0;
    QTest::newRow("euro in fondo") << "7,00 €" << true << 7.0;
    QTest::newRow("meno davanti all'euro") << "-€ 1.234,50" << true << -1234.5;
    QTest::newRow("meno dopo l'euro") << "€ -250,00" << true << -250.0;
    QTest::newRow("spazi intorno") << " 5 " << true << 5.0;
    // No one amount.
    QTest::newRow("due virgole") << "1,245,80" << false << 0.0;
    // Once there is a comma, the dots can only be thousands points, and each must be followed by
    // exactly three digits.
    QTest::newRow("gruppo corto") << "1.24,5" << false << 0.0;
    QTest::newRow("gruppo lungo") << "1.2345,00" << false << 0.0;
    // With the comma the first group may have at most three digits. The same digits without ",00"
    // are accepted above as a decimal number.
    QTest::newRow("primo gruppo lungo") << "1234.567,00" << false << 0.0;
    QTest::newRow("punti sparsi") << "1.2.3" << false << 0.0;
    QTest::newRow("punto dopo la virgola") << "1,234.5" << false << 0.0;
    QTest::newRow("lettere") << "dieci" << false << 0.0;
    QTest::newRow("cifra e lettera") << "12a" << false << 0.0;
    // Blanks are ignored at the ends but not between digits, where they could hide two numbers.
    QTest::newRow("spazio dentro") << "1 234" << false << 0.0;
    QTest::newRow("due meno") << "--5" << false << 0.0;
    QTest::newRow("virgola sola") << "," << false << 0.0;
    QTest::newRow("meno solo") << "-" << false << 0.0;
    // Unicode counts these as digits too, but the reader takes only 0 to 9.
    QTest::newRow("cifre arabo-indiche") << QString::fromUtf8("\u0661\u0662") << false << 0.0;
}

void TestDateImporti::leggiImportoControllato() {
    QFETCH(QString, testo);
    QFETCH(bool, valido);
    QFETCH(double, importo);
    const std::optional<double> letto = LeggiImportoControllato(testo);
    QCOMPARE(letto.has_value(), valido);
    // The value is looked at only when there is one, since an empty optional must not be
    // dereferenced.
    if (valido) {
        QCOMPARE(*letto, importo);
        // What is kept is shown back to the cent.
        QCOMPARE(LeggiImporto(FormattaImporto(*letto)), importo);
    }
}

void TestDateImporti::messaggioImportoNonValido_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("messaggio");
    // The text is well formed and only exceeds the limit, so the message names the limit and does
    // not speak of bad writing.
    QTest::newRow("troppo grande")
        << "10.000.000.000.000"
        << "Incasso: importo troppo grande (al massimo 9.999.999.999.999,99)";
    // The text is quoted back without its leading blank, followed by an example of the right form.
    QTest::newRow("due virgole")
        << " 1,245,80"
        << "Incasso: «1,245,80» non è un importo (si scrive per esempio 1.245,80)";
}

void TestDateImporti::messaggioImportoNonValido() {
    QFETCH(QString, testo);
    QFETCH(QString, messaggio);
    QCOMPARE(MessaggioImportoNonValido(QStringLiteral("Incasso"), testo), messaggio);
}

// Keys typed one after another into an empty amount box, "." and "," through DigitaSeparatore.
void TestDateImporti::digitaSeparatore_data() {
    QTest::addColumn<QString>("tasti");
    QTest::addColumn<QString>("testo");
    // The digits are put in without DigitaSeparatore, so the comma must already be in the box
    // before the 5 is typed.
    QTest::newRow("punto del tastierino") << "12.5"
                                          << "12,5";
    // The first separator can be settled for good only when the next one is typed: after "1.245"
    // the comma shows that the dot stood for thousands.
    QTest::newRow("migliaia e decimali") << "1.245,80"
                                         << "1.245,80";
    QTest::newRow("due gruppi e decimali") << "1.245.300,00"
                                           << "1.245.300,00";
    QTest::newRow("due gruppi") << "1.245.300"
                                << "1.245.300";
    QTest::newRow("virgola") << "12,50"
                             << "12,50";
    // A dot after the comma stays as typed: it is neither dropped nor turned into another comma.
    QTest::newRow("punto dopo la virgola") << "12,5."
                                           << "12,5.";
    // The second comma does not undo the first. The box keeps the text, and judging it is left to
    // the reader.
    QTest::newRow("seconda virgola") << "1,2,3"
                                     << "1,2,3";
}

void TestDateImporti::digitaSeparatore() {
    QFETCH(QString, tasti);
    QFETCH(QString, testo);
    QString box;
    int cursore = 0;
    for (const QChar tasto : tasti) {
        if (tasto == QLatin1Char('.') || tasto == QLatin1Char(',')) {
            // Text and cursor both come back from the call, since an earlier separator may have to
            // be rewritten and not just one character added.
            const SeparatoreDigitato d = DigitaSeparatore(box, cursore, tasto);
            box = d.testo;
            cursore = d.cursore;
        } else {
            box.insert(cursore++, tasto);
        }
    }
    QCOMPARE(box, testo);
    // The keys are typed at the end of the box, so a cursor left anywhere else would put the next
    // digit in the wrong place.
    QCOMPARE(cursore, box.size());
}

// Case does not matter, but the name must be whole and without blanks around it; anything else
// gives 0, which is no month.
void TestDateImporti::numeroMese_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("numero");
    QTest::newRow("Agosto") << "Agosto" << 8;
    QTest::newRow("AGOSTO") << "AGOSTO" << 8;
    QTest::newRow("gennaio") << "gennaio" << 1;
    QTest::newRow("Dicembre") << "Dicembre" << 12;
    QTest::newRow("abbreviato") << "Ago." << 0;
    QTest::newRow("blank") << " Agosto" << 0;
}

void TestDateImporti::numeroMese() {
    QFETCH(QString, nome);
    QFETCH(int, numero);
    QCOMPARE(NumeroMese(nome), numero);
}

// The dialogs are scripted and no widget is created, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestDateImporti)
#include "tst_date_importi.moc"
