/*
 * Runs the command-line program on temporary archives and judges it by its exit code, its printed
 * text and the rows left in the database. The listing test fills one archive and queries it with
 * different day windows. The two insertion tests are data driven: Qt runs each once per row of its
 * _data slot, and each run adds that row's options to a fixed command line on an archive of its
 * own.
 */
#include <QDate>
#include <QTest>

#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// tarvenna-cli on what is late and due soon, and on a movement split into instalments.
class TestCliScadenze : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void scadenze() {
        ArchivioTemporaneo t;
        const QDate oggi = QDate::currentDate();
        // Dates are counted from today, so the expected groups hold whatever day the test runs.
        const auto iso = [&](int giorni) { return oggi.addDays(giorni).toString(Qt::ISODate); };
        t.AggiungiMovimento(iso(-3), QStringLiteral("scaduto"), QStringLiteral("A"), 0, 120);
        t.AggiungiMovimento(iso(2), QStringLiteral("presto"), QStringLiteral("B"), 45.5, 0);
        t.AggiungiMovimento(iso(10), QStringLiteral("più avanti"), QStringLiteral("B"), 0, 9);
        // Its past date would make this one late, but the final 1 keeps it out of the list and the
        // totals: the late income below is 120, not 127.
        t.AggiungiMovimento(iso(-1), QStringLiteral("chiuso"), QStringLiteral("C"), 0, 7, {}, 1);

        EsitoCli e = EseguiCli({QStringLiteral("scadenze"), t.Percorso()});
        QCOMPARE(e.codice, 0);
        QVERIFY(e.out.contains(QStringLiteral("\tscaduto\t")));
        QVERIFY(e.out.contains(QStringLiteral("\tpresto\t")));
        QVERIFY(!e.out.contains(QStringLiteral("più avanti")));
        QVERIFY(!e.out.contains(QStringLiteral("chiuso")));
        QVERIFY2(e.out.contains(QStringLiteral(
                     "SCADUTI: 1 (incassi € 120,00, pagamenti € 0,00)\n"
                     "IN SCADENZA ENTRO 7 GIORNI: 1 (incassi € 0,00, pagamenti € 45,50)")),
                 qPrintable(e.out));

        // The last day counts: with 10 days the movement at +10 joins the one at +2, giving 2. The
        // default window of 7 left it out.
        e = EseguiCli({QStringLiteral("scadenze"), t.Percorso(), QStringLiteral("--giorni"),
                       QStringLiteral("10")});
        QCOMPARE(e.codice, 0);
        QVERIFY(e.out.contains(QStringLiteral("più avanti")));
        QVERIFY(e.out.contains(QStringLiteral("IN SCADENZA ENTRO 10 GIORNI: 2 ")));

        e = EseguiCli({QStringLiteral("scadenze"), t.Percorso(), QStringLiteral("--giorni"),
                       QStringLiteral("-1")});
        QCOMPARE(e.codice, 2);
    }

    void inserisciARate_data() {
        QTest::addColumn<QStringList>("opzioni");
        QTest::addColumn<QStringList>("date");
        QTest::addColumn<QStringList>("importi");
        // Counting starts one interval after 15/01/2024: +30, +60 and +90 days, across a 29-day
        // February. 100 / 3 is rounded to 33.33 and the last instalment takes the leftover cent,
        // 33.34, so the sum stays 100.
        QTest::newRow("30/60/90") << QStringList{"--rate", "3", "--ogni", "30"}
                                  << QStringList{"2024-02-14", "2024-03-15", "2024-04-14"}
                                  << QStringList{"33.33", "33.33", "33.34"};
        // The days are added first, giving 14 February and 15 March, then each date moves to the
        // end of its month.
        QTest::newRow("fine mese")
            << QStringList{"--rate", "2", "--ogni", "30", "--fine-mese"}
            << QStringList{"2024-02-29", "2024-03-31"} << QStringList{"50", "50"};
    }
    void inserisciARate() {
        QFETCH(QStringList, opzioni);
        QFETCH(QStringList, date);
        QFETCH(QStringList, importi);
        ArchivioTemporaneo t;
        const EsitoCli e =
            EseguiCli(QStringList{QStringLiteral("inserisci"), t.Percorso(),
                                  QStringLiteral("--scadenza"), QStringLiteral("15/01/2024"),
                                  QStringLiteral("--descrizione"), QStringLiteral("Fatt. 9"),
                                  QStringLiteral("--incasso"), QStringLiteral("100")} +
                      opzioni);
        QCOMPARE(e.codice, 0);
        QCOMPARE(e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), date.size());
        const QList<QVariantList> righe = t.Righe(QStringLiteral(
            "SELECT DataScadenza, Descrizione, Incasso FROM TabellaMovimenti ORDER BY Indice"));
        // A wrong count ends the test here, before the loop could index past the expected lists.
        QCOMPARE(righe.size(), date.size());
        for (int i = 0; i < righe.size(); ++i) {
            QCOMPARE(righe[i][0].toString(), date[i]);
            QCOMPARE(righe[i][1].toString(),
                     QStringLiteral("Fatt. 9 rata %1/%2").arg(i + 1).arg(date.size()));
            QCOMPARE(righe[i][2].toDouble(), importi[i].toDouble());
        }
    }

    void rateErrate_data() {
        QTest::addColumn<QStringList>("opzioni");
        QTest::newRow("zero rate") << QStringList{"--rate", "0"};
        QTest::newRow("rate non numeriche") << QStringList{"--rate", "tre"};
        QTest::newRow("giorni senza rate") << QStringList{"--ogni", "30"};
        QTest::newRow("fine mese senza rate") << QStringList{"--fine-mese"};
        QTest::newRow("zero giorni") << QStringList{"--rate", "2", "--ogni", "0"};
    }
    void rateErrate() {
        QFETCH(QStringList, opzioni);
        ArchivioTemporaneo t;
        const EsitoCli e =
            EseguiCli(QStringList{QStringLiteral("inserisci"), t.Percorso(),
                                  QStringLiteral("--scadenza"), QStringLiteral("15/01/2024")} +
                      opzioni);
        QCOMPARE(e.codice, 2);
        // Exit code 2 alone would not show that nothing was written before the refusal.
        QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliScadenze)
#include "tst_cli_scadenze.moc"
