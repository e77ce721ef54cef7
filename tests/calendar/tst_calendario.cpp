/*
 * Tests the calendar's logic without any window: turning month and year text into a date, laying
 * the days out on numbered buttons with their colours, mapping a button back to its date and
 * moving between months. PrimoDelMese feeds CompilaGriglia, whose grid is then read by
 * GiornoDelPulsante and by the helpers here. Buttons run in weeks from Monday, so a number
 * divisible by 7 is a Sunday, and button 0 exists as an empty box. Where today matters it is
 * passed in as an argument, which keeps the results independent of the clock.
 */
#include <QTest>

#include "calendar/Calendario.h"

// Lets MeseAnno be a column type in the data functions. It has to stand at global scope, before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(MeseAnno)

namespace {
// The buttons that hold a day, in ascending order.
QList<int> PulsantiConGiorno(const GrigliaCalendario& griglia) {
    QList<int> pulsanti;
    // The bound is inclusive because button 0 is a box too: caselle holds PulsantiGiorno + 1
    // entries.
    for (int k = 0; k <= PulsantiGiorno; ++k) {
        if (!griglia.caselle[static_cast<std::size_t>(k)].testo.isEmpty()) {
            pulsanti << k;
        }
    }
    return pulsanti;
}

// Returns a reference into the grid, so the grid must outlive it; k must be between 0 and
// PulsantiGiorno.
const CasellaCalendario& Casella(const GrigliaCalendario& griglia, int k) {
    return griglia.caselle[static_cast<std::size_t>(k)];
}
}  // namespace

class TestCalendario : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void posizioneDeiGiorni_data();
    void posizioneDeiGiorni();
    void colori_data();
    void colori();
    void selezioneFuoriMeseNonColorata();
    void meseNonValidoLasciaGrigliaVuota_data();
    void meseNonValidoLasciaGrigliaVuota();
    void giornoDelPulsante();
    void pulsanteVuotoGiraPagina_data();
    void pulsanteVuotoGiraPagina();
    void meseVicino_data();
    void meseVicino();
    void meseDelleCaselle_data();
    void meseDelleCaselle();
    void elenchi();
};

// The first button is the weekday of the 1st, from Tuesday as 2 to Sunday as 7, except that a
// Monday goes to 8 instead of 1. The last is first + days - 1: March 2026 starts on a Sunday and
// has 31 days, so it runs from 7 to 37.
void TestCalendario::posizioneDeiGiorni_data() {
    QTest::addColumn<QString>("mese");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<int>("primoPulsante");
    QTest::addColumn<int>("ultimoPulsante");
    QTest::addColumn<int>("giorni");

    // June 2026 begins on a Monday: the first row stays empty.
    QTest::newRow("giugno 2026, lunedì") << "Giugno"
                                         << "2026" << 8 << 37 << 30;
    QTest::newRow("marzo 2026, domenica") << "Marzo"
                                          << "2026" << 7 << 37 << 31;
    // 31 days from a Monday: the sixth row is in use.
    QTest::newRow("dicembre 2025, lunedì") << "Dicembre"
                                           << "2025" << 8 << 38 << 31;
    QTest::newRow("febbraio 2024, bisestile") << "Febbraio"
                                              << "2024" << 4 << 32 << 29;
    QTest::newRow("febbraio 2026") << "Febbraio"
                                   << "2026" << 7 << 34 << 28;
    // 2000 is divisible by 400 and so is a leap year. The lower case name also shows that case is
    // ignored.
    QTest::newRow("febbraio 2000, bisestile") << "febbraio"
                                              << "2000" << 2 << 30 << 29;
    // 1900 is divisible by 100 but not by 400, so February has 28 days: 4 + 28 - 1 = 31.
    QTest::newRow("febbraio 1900, non bisestile") << "FEBBRAIO"
                                                  << "1900" << 4 << 31 << 28;
    QTest::newRow("agosto 2026, sabato") << "Agosto"
                                         << "2026" << 6 << 36 << 31;
    // "26" is taken as 2026, giving the same layout as the first row.
    QTest::newRow("anno di due cifre") << "Giugno"
                                       << "26" << 8 << 37 << 30;
}

void TestCalendario::posizioneDeiGiorni() {
    QFETCH(QString, mese);
    QFETCH(QString, anno);
    QFETCH(int, primoPulsante);
    QFETCH(int, ultimoPulsante);
    QFETCH(int, giorni);

    // The invalid date means that nothing is selected.
    const GrigliaCalendario griglia = CompilaGriglia(PrimoDelMese(mese, anno), QDate());
    const QList<int> pulsanti = PulsantiConGiorno(griglia);
    // Checked before first() and last(), which need a list that is not empty; a failed QCOMPARE
    // leaves the function at once.
    QCOMPARE(pulsanti.size(), giorni);
    QCOMPARE(pulsanti.first(), primoPulsante);
    QCOMPARE(pulsanti.last(), ultimoPulsante);
    // The days run on consecutive buttons, 1 to the last.
    for (int i = 0; i < pulsanti.size(); ++i) {
        QCOMPARE(pulsanti.at(i), primoPulsante + i);
        QCOMPARE(Casella(griglia, pulsanti.at(i)).testo, QString::number(i + 1));
    }
}

void TestCalendario::colori_data() {
    QTest::addColumn<int>("pulsante");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QColor>("sfondo");
    QTest::addColumn<bool>("grassetto");

    // June 2026 with 15/06/2026 selected.
    QTest::newRow("vuoto, lunedì") << 1 << "" << QColor(0xD7, 0xD7, 0xEC) << false;
    QTest::newRow("vuoto, sabato") << 6 << "" << QColor(0xD7, 0xD7, 0xEC) << false;
    QTest::newRow("vuoto, domenica") << 7 << "" << QColor(0xFE, 0xDE, 0xE7) << false;
    // 0 is divisible by 7, so the box gets the colour of an empty Sunday.
    QTest::newRow("pulsante 0") << 0 << "" << QColor(0xFE, 0xDE, 0xE7) << false;
    QTest::newRow("giorno feriale") << 8 << "1" << QColor(0xB0, 0xB5, 0xDF) << false;
    // 13 % 7 is 6, a Saturday, coloured like the other working days; only Sunday stands apart.
    QTest::newRow("sabato") << 13 << "6" << QColor(0xB0, 0xB5, 0xDF) << false;
    QTest::newRow("domenica") << 14 << "7" << QColor(0xFF, 0x71, 0x71) << false;
    // June starts on button 8, so the 15th is on 8 + 14 = 22. The selection replaces the weekday
    // colour and is the only case in bold.
    QTest::newRow("selezionato") << 22 << "15" << QColor(0xFF, 0xFF, 0x00) << true;
    QTest::newRow("ultimo giorno") << 37 << "30" << QColor(0xB0, 0xB5, 0xDF) << false;
    QTest::newRow("vuoto dopo il mese") << 38 << "" << QColor(0xD7, 0xD7, 0xEC) << false;
    QTest::newRow("vuoto, ultima domenica") << 42 << "" << QColor(0xFE, 0xDE, 0xE7) << false;
}

void TestCalendario::colori() {
    QFETCH(int, pulsante);
    QFETCH(QString, testo);
    QFETCH(QColor, sfondo);
    QFETCH(bool, grassetto);

    const GrigliaCalendario griglia = CompilaGriglia(
        PrimoDelMese(QStringLiteral("Giugno"), QStringLiteral("2026")), QDate(2026, 6, 15));
    QCOMPARE(Casella(griglia, pulsante).testo, testo);
    QCOMPARE(Casella(griglia, pulsante).sfondo, sfondo);
    QCOMPARE(Casella(griglia, pulsante).grassetto, grassetto);
}

void TestCalendario::selezioneFuoriMeseNonColorata() {
    // The same day number in another month is not the selected date.
    const GrigliaCalendario griglia = CompilaGriglia(
        PrimoDelMese(QStringLiteral("Luglio"), QStringLiteral("2026")), QDate(2026, 6, 15));
    for (const CasellaCalendario& casella : griglia.caselle) {
        // July 2026 has a 15th as well, so a comparison by day number alone would fail here.
        QVERIFY(!casella.grassetto);
        QVERIFY(casella.sfondo != ColoriCalendario::Selezionato);
    }
}

// Inputs for which PrimoDelMese must give an invalid date: the month has to be a full name with
// nothing around it, and the year a positive number of at most four digits.
void TestCalendario::meseNonValidoLasciaGrigliaVuota_data() {
    QTest::addColumn<QString>("mese");
    QTest::addColumn<QString>("anno");

    QTest::newRow("abbreviazione") << "Ago."
                                   << "2026";
    QTest::newRow("spazi intorno al nome") << " Giugno"
                                           << "2026";
    QTest::newRow("mese vuoto") << ""
                                << "2026";
    QTest::newRow("anno vuoto") << "Giugno"
                                << "";
    QTest::newRow("anno non numerico") << "Giugno"
                                       << "duemila";
    // Two-digit years are completed, but "0" is not read as 2000.
    QTest::newRow("anno zero") << "Giugno"
                               << "0";
    QTest::newRow("anno negativo") << "Giugno"
                                   << "-2026";
    QTest::newRow("anno di cinque cifre") << "Giugno"
                                          << "20260";
}

void TestCalendario::meseNonValidoLasciaGrigliaVuota() {
    QFETCH(QString, mese);
    QFETCH(QString, anno);

    const QDate primo = PrimoDelMese(mese, anno);
    QVERIFY(!primo.isValid());
    // An invalid month still gives a complete grid, with every box empty and coloured, so it can
    // be drawn as it is. The selected date passed here must leave no trace.
    const GrigliaCalendario griglia = CompilaGriglia(primo, QDate(2026, 6, 15));
    QVERIFY(PulsantiConGiorno(griglia).isEmpty());
    for (int k = 0; k <= PulsantiGiorno; ++k) {
        QCOMPARE(Casella(griglia, k).sfondo,
                 k % 7 == 0 ? ColoriCalendario::VuotoDomenica : ColoriCalendario::VuotoFeriale);
    }
}

// The reverse of the layout: button 8 is the 1st and 37 the 30th. A box without a day gives an
// invalid date, whether it lies before the month, after it, or in a grid with no month at all.
void TestCalendario::giornoDelPulsante() {
    const GrigliaCalendario giugno = CompilaGriglia(QDate(2026, 6, 1), QDate());
    QCOMPARE(GiornoDelPulsante(giugno, 8), QDate(2026, 6, 1));
    QCOMPARE(GiornoDelPulsante(giugno, 37), QDate(2026, 6, 30));
    QVERIFY(!GiornoDelPulsante(giugno, 7).isValid());
    QVERIFY(!GiornoDelPulsante(giugno, 38).isValid());
    QVERIFY(!GiornoDelPulsante(giugno, 0).isValid());
    QVERIFY(!GiornoDelPulsante(CompilaGriglia(QDate(), QDate()), 8).isValid());
}

// An empty button turns the page back below 20 and forward from 20 on. In a month's grid the empty
// boxes before the 1st go no further than 7, and those after the last day start at 30 at the
// earliest (28 days from button 2), so the threshold falls well between the two groups.
void TestCalendario::pulsanteVuotoGiraPagina_data() {
    QTest::addColumn<int>("pulsante");
    QTest::addColumn<bool>("successivo");
    QTest::newRow("primo pulsante") << 1 << false;
    QTest::newRow("ultimo prima della soglia") << 19 << false;
    QTest::newRow("soglia") << 20 << true;
    QTest::newRow("ultimo pulsante") << 42 << true;
}

void TestCalendario::pulsanteVuotoGiraPagina() {
    QFETCH(int, pulsante);
    QFETCH(bool, successivo);
    QCOMPARE(VuotoVersoSuccessivo(pulsante), successivo);
}

// January and December are the rows that matter: the month wraps and the year has to move with it.
void TestCalendario::meseVicino_data() {
    QTest::addColumn<MeseAnno>("mostrato");
    QTest::addColumn<MeseAnno>("precedente");
    QTest::addColumn<MeseAnno>("successivo");
    QTest::newRow("gennaio") << MeseAnno{1, 2026} << MeseAnno{12, 2025} << MeseAnno{2, 2026};
    QTest::newRow("dicembre") << MeseAnno{12, 2025} << MeseAnno{11, 2025} << MeseAnno{1, 2026};
    QTest::newRow("giugno") << MeseAnno{6, 2026} << MeseAnno{5, 2026} << MeseAnno{7, 2026};
}

void TestCalendario::meseVicino() {
    QFETCH(MeseAnno, mostrato);
    QFETCH(MeseAnno, precedente);
    QFETCH(MeseAnno, successivo);
    const MeseAnno p = MesePrecedente(mostrato);
    const MeseAnno s = MeseSuccessivo(mostrato);
    // Month and year are compared separately, so a failure names the part that is wrong.
    QCOMPARE(p.mese, precedente.mese);
    QCOMPARE(p.anno, precedente.anno);
    QCOMPARE(s.mese, successivo.mese);
    QCOMPARE(s.anno, successivo.anno);
}

void TestCalendario::meseDelleCaselle_data() {
    QTest::addColumn<QString>("mese");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<int>("meseAtteso");
    QTest::addColumn<int>("annoAtteso");

    // Today is 15/06/2026.
    QTest::newRow("mese valido") << "Marzo"
                                 << "2030" << 3 << 2030;
    QTest::newRow("lettere qualsiasi") << "mARZO"
                                       << "2030" << 3 << 2030;
    // Years of two digits are completed here as in PrimoDelMese: "27" is 2027.
    QTest::newRow("anno di due cifre") << "Marzo"
                                       << "27" << 3 << 2027;
    QTest::newRow("mese vuoto") << ""
                                << "2030" << 6 << 2030;
    QTest::newRow("anno vuoto") << "Marzo"
                                << "" << 3 << 2026;
    QTest::newRow("entrambi vuoti") << ""
                                    << "" << 6 << 2026;
    // Text that names no month discards the valid 2030 as well, and both parts fall back to today.
    // A blank box is treated differently: only the blank part is filled in from today.
    QTest::newRow("mese non valido") << "Marz"
                                     << "2030" << 6 << 2026;
    QTest::newRow("anno non valido") << "Marzo"
                                     << "abc" << 6 << 2026;
}

void TestCalendario::meseDelleCaselle() {
    QFETCH(QString, mese);
    QFETCH(QString, anno);
    QFETCH(int, meseAtteso);
    QFETCH(int, annoAtteso);
    // The fixed date stands in for today and supplies every fallback value in the rows above.
    const MeseAnno m = MeseDelleCaselle(mese, anno, QDate(2026, 6, 15));
    QCOMPARE(m.mese, meseAtteso);
    QCOMPARE(m.anno, annoAtteso);
}

void TestCalendario::elenchi() {
    // The list runs from the year before the given date to three years after it.
    QCOMPARE(AnniCalendario(QDate(2026, 1, 1)),
             QStringList({"2025", "2026", "2027", "2028", "2029"}));
    const QStringList mesi = NomiMesi();
    QCOMPARE(mesi.size(), 12);
    QCOMPARE(mesi.first(), QStringLiteral("Gennaio"));
    // The list counts from 0, so index 8 is the ninth month, while NomeMese takes the month number
    // from 1 to 12 and gives an empty name outside that range.
    QCOMPARE(mesi.at(8), QStringLiteral("Settembre"));
    QCOMPARE(mesi.last(), QStringLiteral("Dicembre"));
    QCOMPARE(NomeMese(6), QStringLiteral("Giugno"));
    QVERIFY(NomeMese(0).isEmpty());
    QVERIFY(NomeMese(13).isEmpty());
}

// QColor is a plain value that needs no GUI application, so the test can run without a display.
QTEST_GUILESS_MAIN(TestCalendario)
#include "tst_calendario.moc"
