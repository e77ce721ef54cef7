/*
 * Checks the arithmetic behind due dates: chart axis ticks, urgency of a movement, the notice of
 * overdue items, instalment plans and monthly cash flow. The pure functions are driven by data
 * tables, one row per boundary. The others run on an ArchivioTemporaneo created inside the test,
 * so no row leaks from one case to the next. Where two calculations must agree, as the notice with
 * its filter or the cash flow with the grid's totals, both run on the same archive and are
 * compared with each other.
 */
#include <QTest>

#include "archive/Variabili.h"
#include "core/DateImporti.h"
#include "schedule/FlussoCassa.h"
#include "schedule/Griglia.h"
#include "schedule/Rate.h"
#include "schedule/Scadenze.h"
#include "support/ArchivioTemporaneo.h"

// Makes the enum known to QMetaType, through which addColumn and QFETCH store and read a column's
// values.
Q_DECLARE_METATYPE(Urgenza)
Q_DECLARE_METATYPE(RegolaRate)

namespace {
// A fixed day keeps the results independent of the clock. The 7 day limit falls on 27 February,
// and the first day past it on the 28th.
const QDate oggi(2024, 2, 20);

QString Iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The amounts come in the order payment, receipt. The texts matter too: the instalment tests
// expect CliFor copied unchanged and Descrizione extended with the instalment's number.
Movimento Base(const QDate& scadenza, double pagamento, double incasso) {
    Movimento m;
    m.DataScadenza = scadenza;
    m.Descrizione = QStringLiteral("Fattura 12");
    m.CliFor = QStringLiteral("Rossi Srl");
    m.ModalitaPagamento = QStringLiteral("Ri.Ba.");
    m.Pagamento = pagamento;
    m.Incasso = incasso;
    m.Stato = QStringLiteral("Insoluto");
    return m;
}
}  // namespace

class TestScadenze : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The chart's amounts axis: round steps covering the range, labelled as the totals read.
    void asseImporti_data() {
        QTest::addColumn<double>("minimo");
        QTest::addColumn<double>("massimo");
        QTest::addColumn<QStringList>("etichette");
        // The range is cut into steps of 5,000,000, giving four ticks, and whole steps are
        // labelled without decimals.
        QTest::newRow("milioni") << 0.0 << 15000000.0
                                 << QStringList{"€ 0", "€ 5.000.000", "€ 10.000.000",
                                                "€ 15.000.000"};
        // The axis goes past the minimum to the next whole step: with steps of 5,000, -2,500
        // starts it at -5,000, and zero stays on a tick.
        QTest::newRow("saldo negativo")
            << -2500.0 << 10000.0 << QStringList{"-€ 5.000", "€ 0", "€ 5.000", "€ 10.000"};
        // An empty range has no width to divide, so it is shown as 0 to 1 in steps of 0.20, with
        // decimals in the labels.
        QTest::newRow("niente") << 0.0 << 0.0 << QStringList{"€ 0,00", "€ 0,20", "€ 0,40",
                                                             "€ 0,60", "€ 0,80", "€ 1,00"};
        // The top is rounded up to a whole step: 1,234 with steps of 500 ends at 1,500.
        QTest::newRow("non arrotondato")
            << 0.0 << 1234.0 << QStringList{"€ 0", "€ 500", "€ 1.000", "€ 1.500"};
    }
    void asseImporti() {
        QFETCH(double, minimo);
        QFETCH(double, massimo);
        QFETCH(QStringList, etichette);
        const QList<double> tacche = TaccheAsseImporti(minimo, massimo);
        // The ticks may go past the range but must not cut it, or part of the chart would fall
        // outside its axis.
        QVERIFY(tacche.front() <= minimo && tacche.back() >= massimo);
        QStringList lette;
        for (double v : tacche) {
            // The label also takes the distance between ticks, since the value alone cannot tell
            // the format: zero reads "€ 0" with steps of 5,000 and "€ 0,00" with steps of 0.20.
            lette << EtichettaAsseImporti(v, tacche[1] - tacche[0]);
        }
        QCOMPARE(lette, etichette);
    }

    void urgenza_data() {
        QTest::addColumn<QDate>("scadenza");
        QTest::addColumn<bool>("chiuso");
        QTest::addColumn<Urgenza>("attesa");
        QTest::newRow("ieri") << oggi.addDays(-1) << false << Urgenza::Scaduto;
        QTest::newRow("un anno fa") << oggi.addYears(-1) << false << Urgenza::Scaduto;
        // Due today is not yet overdue: Scaduto starts the day after the due date.
        QTest::newRow("oggi") << oggi << false << Urgenza::InScadenza;
        // The last day of notice is included, so with 7 days the 27th still counts and the 28th
        // does not.
        QTest::newRow("tra 7 giorni") << oggi.addDays(7) << false << Urgenza::InScadenza;
        QTest::newRow("tra 8 giorni") << oggi.addDays(8) << false << Urgenza::Nessuna;
        // Being closed wins over the date, however late the movement is.
        QTest::newRow("ieri ma chiuso") << oggi.addDays(-1) << true << Urgenza::Nessuna;
        QTest::newRow("oggi ma chiuso") << oggi << true << Urgenza::Nessuna;
        // A null date has no place before or after today and must not be taken for an overdue one.
        QTest::newRow("senza data") << QDate() << false << Urgenza::Nessuna;
    }
    void urgenza() {
        QFETCH(QDate, scadenza);
        QFETCH(bool, chiuso);
        QFETCH(Urgenza, attesa);
        QCOMPARE(UrgenzaMovimento(scadenza, chiuso, oggi, 7), attesa);
    }

    void giorniPreavviso_data() {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<int>("giorni");
        // A null string stands for a variable that was not written at all; the expected 7 is the
        // default.
        QTest::newRow("nessuna variabile") << QString() << 7;
        QTest::newRow("scelta") << "15" << 15;
        // Zero is a valid choice, meaning notice on the day itself, and must not be confused with
        // a missing value.
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negativa") << "-3" << 7;
        QTest::newRow("non un numero") << "una settimana" << 7;
        // A number can be well formed and still out of range; it then falls back to 7 and is not
        // cut down to a maximum.
        QTest::newRow("troppi") << "5000" << 7;
    }
    void giorniPreavviso() {
        QFETCH(QString, valore);
        QFETCH(int, giorni);
        ArchivioTemporaneo arch;
        // isNull, not isEmpty: only the null string skips the write, so the default is read from
        // an archive without the variable.
        if (!valore.isNull()) {
            QVERIFY(ScriviVariabile(arch.c, VariabileGiorniPreavviso, valore).ok());
        }
        QCOMPARE(GiorniPreavviso(arch.c), giorni);
    }

    // One movement on each side of every limit: -1 and -400 days are overdue, 0 and +7 are due
    // soon, +8 is too far. The excluded ones carry large amounts, 1,000 and 500, so counting
    // either by mistake changes the sums plainly.
    void riepilogoAiConfini() {
        ArchivioTemporaneo arch;
        arch.AggiungiMovimento(Iso(oggi.addDays(-1)), "ieri", "A", 0, 100);
        arch.AggiungiMovimento(Iso(oggi.addDays(-400)), "molto prima", "A", 40, 0);
        arch.AggiungiMovimento(Iso(oggi), "oggi", "B", 25.5, 0);
        arch.AggiungiMovimento(Iso(oggi.addDays(7)), "tra sette", "B", 0, 10);
        arch.AggiungiMovimento(Iso(oggi.addDays(8)), "tra otto", "B", 0, 1000);
        // The last argument marks the movement as closed, which keeps it out although its date has
        // passed.
        arch.AggiungiMovimento(Iso(oggi.addDays(-2)), "chiuso", "C", 0, 500, {}, 1);
        RiepilogoScadenze r;
        QVERIFY(CaricaRiepilogoScadenze(arch.c, oggi, 7, r).ok());
        QCOMPARE(r.scaduti, 2);
        QCOMPARE(r.incassiScaduti, 100.0);
        QCOMPARE(r.pagamentiScaduti, 40.0);
        QCOMPARE(r.inScadenza, 2);
        QCOMPARE(r.incassiInScadenza, 10.0);
        QCOMPARE(r.pagamentiInScadenza, 25.5);
        QCOMPARE(TestoRiepilogoScadenze(r, 7),
                 QStringLiteral("2 movimenti aperti scaduti (incassi € 100,00, pagamenti € 40,00) "
                                "e 2 in scadenza (incassi € 10,00, pagamenti € 25,50) nei "
                                "prossimi 7 giorni."));

        // The filter offered by the notice shows exactly those four movements.
        RigheMovimenti righe;
        Totali t;
        QVERIFY(CaricaSelezione(arch.c, FiltroScadenze(oggi, 7), righe, t).ok());
        // The summary and the filter select by separate calls, so the count and both sums must
        // match: 4 movements, receipts 110, payments 65.50.
        QCOMPARE(t.numero, r.scaduti + r.inScadenza);
        QCOMPARE(t.incassi, r.incassiScaduti + r.incassiInScadenza);
        QCOMPARE(t.pagamenti, r.pagamentiScaduti + r.pagamentiInScadenza);
    }

    void riepilogoArchivioMancante() {
        ArchivioTemporaneo arch;
        arch.c.PercorsoArchivio += QStringLiteral(".manca");
        RiepilogoScadenze r;
        // A value no calculation here could give, to show that a failed load does not touch the
        // caller's summary.
        r.scaduti = 99;
        QCOMPARE(CaricaRiepilogoScadenze(arch.c, oggi, 7, r).codice, CodiciErrore::FileNonTrovato);
        QCOMPARE(r.scaduti, 99);  // left as it was
    }

    void rateDate_data() {
        QTest::addColumn<QDate>("base");
        QTest::addColumn<RegolaRate>("regola");
        QTest::addColumn<int>("valore");  // days, or the day of the month
        QTest::addColumn<QStringList>("date");
        // The first instalment falls 30 days after the base date, not on it, and the days are
        // counted on the calendar: 15 January plus 60 is 15 March in a leap year.
        QTest::newRow("30/60/90") << QDate(2024, 1, 15) << RegolaRate::OgniGiorni << 30
                                  << QStringList{"2024-02-14", "2024-03-15", "2024-04-14"};
        // The days are added first and the result then moved to the end of its month: 14 February
        // becomes the 29th, 15 March the 31st.
        QTest::newRow("30/60/90 fine mese")
            << QDate(2024, 1, 15) << RegolaRate::FineMese << 30
            << QStringList{"2024-02-29", "2024-03-31", "2024-04-30"};
        QTest::newRow("fine mese anno non bisestile")
            << QDate(2023, 1, 15) << RegolaRate::FineMese << 30
            << QStringList{"2023-02-28", "2023-03-31", "2023-04-30"};
        // 30 November plus 30, 60 and 90 days gives 30 December, 29 January and 28 February, each
        // then taken to its month's end.
        QTest::newRow("a cavallo d'anno") << QDate(2024, 11, 30) << RegolaRate::FineMese << 30
                                          << QStringList{"2024-12-31", "2025-01-31", "2025-02-28"};
        // A month without a day 31 uses its last day, and the next month goes back to 31: the
        // shortened date is not the base for the one after.
        QTest::newRow("giorno 31 di ogni mese")
            << QDate(2024, 1, 10) << RegolaRate::GiornoDelMese << 31
            << QStringList{"2024-01-31", "2024-02-29", "2024-03-31"};
        // The 10th has already passed on 20 January, so the plan starts in February.
        QTest::newRow("giorno già passato nel mese")
            << QDate(2024, 1, 20) << RegolaRate::GiornoDelMese << 10
            << QStringList{"2024-02-10", "2024-03-10", "2024-04-10"};
        // When the base date is itself the chosen day, it is the first instalment.
        QTest::newRow("giorno uguale alla scadenza")
            << QDate(2024, 1, 10) << RegolaRate::GiornoDelMese << 10
            << QStringList{"2024-01-10", "2024-02-10", "2024-03-10"};
    }
    void rateDate() {
        QFETCH(QDate, base);
        QFETCH(RegolaRate, regola);
        QFETCH(int, valore);
        QFETCH(QStringList, date);
        PianoRate p;
        p.numero = 3;
        p.regola = regola;
        // Both fields get the same number, so one column serves every rule, whether it counts days
        // or names a day of the month.
        p.giorni = valore;
        p.giornoDelMese = valore;
        QStringList trovate;
        for (const Movimento& m : CalcolaRate(Base(base, 0, 100), p)) {
            trovate << Iso(m.DataScadenza);
        }
        QCOMPARE(trovate, date);
    }

    void rateImporti_data() {
        QTest::addColumn<int>("numero");
        QTest::addColumn<double>("importo");
        QTest::addColumn<QList<double>>("quote");
        // Each share is cut to the cent and the last takes the remainder: 33.33 twice leaves
        // 33.34, so the sum is exactly the amount.
        QTest::newRow("100 in 3") << 3 << 100.0 << QList<double>{33.33, 33.33, 33.34};
        QTest::newRow("pari") << 4 << 1000.0 << QList<double>{250, 250, 250, 250};
        // Two cents in three give less than a cent each: the first shares are 0 and the last
        // carries it all. Rounding to the nearest cent would give 0.01 here.
        QTest::newRow("centesimi") << 3 << 0.02 << QList<double>{0, 0, 0.02};
        // Shares are cut towards zero, so a negative amount splits as the mirror of the positive
        // one.
        QTest::newRow("negativo") << 3 << -100.0 << QList<double>{-33.33, -33.33, -33.34};
        QTest::newRow("una sola") << 1 << 1234.56 << QList<double>{1234.56};
    }
    void rateImporti() {
        QFETCH(int, numero);
        QFETCH(double, importo);
        QFETCH(QList<double>, quote);
        PianoRate p;
        p.numero = numero;
        const QList<Movimento> rate = CalcolaRate(Base(QDate(2024, 1, 1), importo, 0), p);
        QCOMPARE(rate.size(), numero);
        for (int i = 0; i < numero; ++i) {
            QCOMPARE(rate[i].Pagamento, quote[i]);
            QCOMPARE(rate[i].Incasso, 0.0);
            QCOMPARE(rate[i].Descrizione,
                     QStringLiteral("Fattura 12 rata %1/%2").arg(i + 1).arg(numero));
            QCOMPARE(rate[i].CliFor, QStringLiteral("Rossi Srl"));
            // An instalment has no key until it is saved; one copied from the base movement would
            // point at an existing row.
            QVERIFY(!rate[i].Indice.has_value());
        }
    }

    void pianoNonValido_data() {
        QTest::addColumn<int>("numero");
        QTest::addColumn<RegolaRate>("regola");
        QTest::addColumn<int>("valore");
        QTest::newRow("nessuna rata") << 0 << RegolaRate::OgniGiorni << 30;
        QTest::newRow("troppe rate") << MassimoRate + 1 << RegolaRate::OgniGiorni << 30;
        QTest::newRow("zero giorni") << 3 << RegolaRate::FineMese << 0;
        // The number goes in both fields, and 32 is a fine count of days: it is the day of the
        // month that makes this plan invalid.
        QTest::newRow("giorno 32") << 3 << RegolaRate::GiornoDelMese << 32;
    }
    void pianoNonValido() {
        QFETCH(int, numero);
        QFETCH(RegolaRate, regola);
        QFETCH(int, valore);
        PianoRate p{numero, regola, valore, valore};
        QVERIFY(!ControllaPianoRate(p).isEmpty());
        // An invalid plan gives no instalments at all, so a caller that skips the check does not
        // get a partial list.
        QVERIFY(CalcolaRate(Base(QDate(2024, 1, 1), 10, 0), p).isEmpty());
    }

    void rateSalvateTutteONessuna() {
        ArchivioTemporaneo arch;
        PianoRate p;
        QList<Movimento> rate = CalcolaRate(Base(QDate(2024, 1, 15), 0, 100), p);
        QList<qint64> chiavi;
        QVERIFY(SalvaMovimenti(arch.c, rate, &chiavi).ok());
        QCOMPARE(chiavi.size(), 3);
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 3);
        QCOMPARE(arch.Valore("SELECT sum(Incasso) FROM TabellaMovimenti").toDouble(), 100.0);
        // Three instalments for the same customer create one registry card, not three.
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaCliFor").toInt(), 1);

        // One instalment the archive refuses (a description past its field) stores none.
        rate = CalcolaRate(Base(QDate(2024, 1, 15), 0, 100), p);
        // 251 characters is one past the limit. The refused instalment is the last, so the two
        // before it must be undone as well.
        rate[2].Descrizione = QString(251, QLatin1Char('x'));
        // A new name on the first instalment would add a second card; the count still at 1 below
        // shows that the registry is undone too.
        rate[0].CliFor = QStringLiteral("Nuovo cliente");
        QCOMPARE(SalvaMovimenti(arch.c, rate).codice, CodiciErrore::TestoTroppoLungo);
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 3);
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaCliFor").toInt(), 1);
    }

    void flussoPerMese() {
        ArchivioTemporaneo arch;
        arch.AggiungiMovimento("2024-01-05", "a", "A", 0, 100);
        arch.AggiungiMovimento("2024-01-31", "b", "A", 30, 0);
        arch.AggiungiMovimento("2024-03-10", "c", "B", 0, 0.1);
        arch.AggiungiMovimento("2024-03-11", "d", "B", 0, 0.2);
        arch.AggiungiMovimento("2024-04-01", "e", "B", 500, 0);
        // The only February movement is closed: its 999 must not appear, yet the month must.
        arch.AggiungiMovimento("2024-02-01", "chiuso", "B", 0, 999, {}, 1);
        FlussoCassa f;
        QVERIFY(CalcolaFlussoCassa(arch.c, Filtro{}, f).ok());
        QCOMPARE(f.mesi.size(), 4);  // February, with no open movement, is there all the same
        // Year, month, receipts, payments and running balance. The balance carries over from month
        // to month: 70 stays 70 in February, 70.3 after March, and 70.3 - 500 = -429.7 in April.
        const QList<QList<double>> attesi{{2024, 1, 100, 30, 70},
                                          {2024, 2, 0, 0, 70},
                                          {2024, 3, 0.3, 0, 70.3},
                                          {2024, 4, 0, 500, -429.7}};
        for (int i = 0; i < f.mesi.size(); ++i) {
            const MeseFlusso& m = f.mesi[i];
            QCOMPARE(m.anno, int(attesi[i][0]));
            QCOMPARE(m.mese, int(attesi[i][1]));
            QCOMPARE(m.incassi, attesi[i][2]);
            QCOMPARE(m.pagamenti, attesi[i][3]);
            // The balance comes from repeated sums of binary fractions, so it is compared within a
            // tolerance.
            QVERIFY2(qAbs(m.saldoProgressivo - attesi[i][4]) < 1e-9,
                     qPrintable(QString::number(m.saldoProgressivo)));
        }
    }

    // A month whose receipts add to exactly half a cent (amounts a tool wrote to the tenth of a
    // cent) shows the cent the window's boxes show, whichever way the binary sum falls.
    void flussoAlMezzoCentesimo_data() {
        QTest::addColumn<QList<double>>("incassi");
        // The exact sum is 203,720.635, half a cent that a double cannot hold exactly; the row's
        // name says on which side it falls.
        QTest::newRow("somma binaria sotto il mezzo centesimo")
            << QList<double>{196332.3, 7388.335};
        QTest::newRow("negativa") << QList<double>{-162468.15, 4053.355};
    }
    void flussoAlMezzoCentesimo() {
        QFETCH(QList<double>, incassi);
        ArchivioTemporaneo arch;
        for (qsizetype i = 0; i < incassi.size(); ++i) {
            arch.AggiungiMovimento("2024-05-10", QStringLiteral("m%1").arg(i), "Rossi", 0,
                                   incassi.at(i));
        }
        FlussoCassa f;
        QVERIFY(CalcolaFlussoCassa(arch.c, Filtro{}, f).ok());
        RigheMovimenti righe;
        Totali t;
        QVERIFY(CaricaSelezione(arch.c, Filtro{}, righe, t).ok());
        QCOMPARE(f.mesi.size(), 1);
        QCOMPARE(FormattaTotale(f.mesi[0].incassi), t.TotaleIncassi);
        // There are no payments, so the balance of the only month must read the same as its
        // receipts.
        QCOMPARE(FormattaTotale(f.mesi[0].saldoProgressivo), t.TotaleIncassi);
    }

    void flussoComeLeTotaliDellaGriglia_data() {
        QTest::addColumn<Filtro>("filtro");
        Filtro tutti;
        QTest::newRow("aperti") << tutti;
        Filtro chiusi;
        chiusi.Chiusi = true;
        QTest::newRow("chiusi") << chiusi;
        Filtro anno;
        anno.AnnoRif = QStringLiteral("2023");
        QTest::newRow("un anno") << anno;
        Filtro cliente;
        // The rows store "Rossi Srl": the cash flow and the grid must treat the difference in case
        // alike.
        cliente.CliFor = QStringLiteral("rossi srl");
        QTest::newRow("un cliente") << cliente;
        Filtro incassi;
        incassi.SoloIncassi = true;
        QTest::newRow("solo incassi") << incassi;
    }
    void flussoComeLeTotaliDellaGriglia() {
        QFETCH(Filtro, filtro);
        ArchivioTemporaneo arch;
        // Amounts that add naively to other cents, spread over two years.
        for (int i = 0; i < 200; ++i) {
            // Steps of 3 days from 1 January 2023 reach 20 August 2024, so the year filter has
            // rows to leave out.
            const QDate d = QDate(2023, 1, 1).addDays(i * 3);
            // Odd rows are payments, even rows receipts of over a thousand million, and every
            // fifth is closed. Row 10, for one, is a closed receipt of 1,000,000,000.10 for
            // Bianchi on 31 January 2023.
            arch.AggiungiMovimento(
                Iso(d), QStringLiteral("m%1").arg(i),
                i % 3 == 0 ? QStringLiteral("Rossi Srl") : QStringLiteral("Bianchi"),
                i % 2 ? 0.1 * i : 0, i % 2 ? 0 : 1e9 + 0.01 * i, {}, i % 5 == 0);
        }
        FlussoCassa f;
        QVERIFY(CalcolaFlussoCassa(arch.c, filtro, f).ok());
        RigheMovimenti righe;
        Totali t;
        QVERIFY(CaricaSelezione(arch.c, filtro, righe, t).ok());
        double incassi = 0, pagamenti = 0;
        for (const MeseFlusso& m : f.mesi) {
            incassi += m.incassi;
            pagamenti += m.pagamenti;
        }
        // Compared as formatted text, because what must agree is the cents the user reads, not the
        // last bits of two sums made in a different order.
        QCOMPARE(FormattaTotale(incassi), t.TotaleIncassi);
        QCOMPARE(FormattaTotale(pagamenti), t.TotalePagamenti);
        // A filter that selects nothing gives no months, and last() needs a list that is not
        // empty.
        if (!f.mesi.isEmpty()) {
            QCOMPARE(FormattaTotale(f.mesi.last().saldoProgressivo),
                     FormattaTotale(t.incassi - t.pagamenti));
        }
    }
};

// No window is opened here, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestScadenze)
#include "tst_scadenze.moc"
