/*
 * Checks which movements a filter selects, in what order and with what totals, and the helpers
 * that turn a month, a quarter or a typed year into values for the filter. One temporary archive
 * is filled once in initTestCase and shared, so the tests must leave it unchanged. selezione puts
 * each filter through the plain reading, the separate count and totals, and the reading in one
 * pass, and all of them have to agree. Expected lists are the one-letter descriptions in grid
 * order, by default the last inserted first. parametriLegati and ordine look at the query text
 * itself.
 */
#include <QDate>
#include <QTest>
#include <memory>

#include "archive/Motore.h"
#include "core/DateImporti.h"
#include "schedule/Griglia.h"
#include "schedule/Selezione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FiltroDiProva.h"

// Needed for the Filtro column of selezione_data; it has to stand at global scope.
Q_DECLARE_METATYPE(Filtro)

namespace {
// Switches such as perdata, chiusi, incassi and pagamenti are listed without a text: naming them
// is what turns them on.
Filtro F(std::initializer_list<std::pair<const char*, QString>> valori) {
    return FiltroDiProva(valori);
}

// Expected years are reckoned from today's date, so the cases that fall back on the current year
// don't go stale.
QString Anno(int delta = 0) {
    return QString::number(QDate::currentDate().year() + delta);
}
}  // namespace

class TestSelezione : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ArchivioTemporaneo> arch;

    // The descriptions of the rows the grid would show, in its order.
    QString Mostrati(const Filtro& f) {
        RigheMovimenti righe;
        const ErroreDB e = CaricaMovimenti(arch->c, f, righe);
        // QVERIFY can't be used in a function that returns a value, so an error is only printed
        // here. selezione reads the same filter again under QVERIFY, which keeps a failed query
        // from passing as an empty selection.
        if (!e.ok()) {
            qWarning("%s", qPrintable(e.descrizione));
        }
        QStringList d;
        for (const RigaMovimento& r : righe) {
            d << r.Descrizione;
        }
        return d.join(QLatin1Char(','));
    }

  private Q_SLOTS:
    void initTestCase() {
        arch = std::make_unique<ArchivioTemporaneo>();
        // A row with key 0 is never part of any selection.
        arch->Esegui(QStringLiteral(
            "INSERT INTO TabellaMovimenti (Indice, DataScadenza, Descrizione, Pagamento, "
            "Incasso, Chiuso) VALUES (0, '2024-05-05', 'zero', 1, 0, 0)"));
        // The payment comes before the receipt, and the closed flag stands between the state and
        // the method of payment.
        const auto M = [this](const char* data, const char* d, const QString& clifor, double pag,
                              double inc, const QString& stato, int chiuso,
                              const QString& modalita) {
            arch->AggiungiMovimento(QLatin1String(data), QLatin1String(d), clifor, pag, inc, stato,
                                    chiuso, modalita);
        };
        // The order of these calls matters: keys grow with each insertion and the default order
        // runs from the last key back. A movement added in between changes many of the expected
        // lists.
        M("2024-01-15", "A", "Rossi Srl", 100, 0, "Saldato", 0, "Bonifico");
        M("2024-02-29", "B", "ROSSI SRL", 0, 250.5, "Insoluto", 0, "RiBa");
        M("2024-03-31", "C", "Bianchi", 1000, 1250, "Saldato", 0, "bonifico");
        M("2024-12-31", "D", "Verdi", 0, 0, "", 0, "Contanti");
        M("2023-12-31", "E", "Rossi Srl", 50, 0, "Insoluto", 1, "Bonifico");
        M("2025-01-01", "F", "L'Aquila Snc", 0, 75, "saldato", 0, "Bonifico");
        M("2024-06-30", "G", "x' OR 1=1 --", 20, 0, "Saldato", 0, "");
        M("2024-04-01", "H", " Rossi Srl", 10, 0, "Sospeso", 0, "");
        M("2024-01-15", "I", "Bianchi", 5, 0, "", 0, "");
        // By its year, customer, method, state and payment J would fit many of the filters below,
        // so its absence from the lists shows that the closed flag alone keeps it out.
        M("2024-07-01", "J", "Rossi Srl", 7, 0, "Saldato", 0, "Bonifico");
        // A movement whose closed flag is empty is neither open nor closed.
        arch->Esegui(
            QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = NULL WHERE "
                           "Descrizione = 'J'"));
    }

    void selezione_data() {
        QTest::addColumn<Filtro>("filtro");
        QTest::addColumn<QString>("attesi");

        QTest::newRow("nessun filtro: aperti, ultimi inseriti prima") << F({}) << "I,H,G,F,D,C,B,A";
        QTest::newRow("per data, a parità di data l'ultimo inserito")
            << F({{"perdata", {}}}) << "F,D,G,H,C,B,I,A";
        QTest::newRow("chiusi") << F({{"chiusi", {}}}) << "E";
        QTest::newRow("anno") << F({{"anno", "2024"}}) << "I,H,G,D,C,B,A";
        QTest::newRow("anno senza aperti") << F({{"anno", "2023"}}) << "";
        QTest::newRow("anno chiusi") << F({{"anno", "2023"}, {"chiusi", {}}}) << "E";
        QTest::newRow("anno con spazi") << F({{"anno", " 2025 "}}) << "F";
        // The year box of the filter is taken literally, unlike NormalizzaAnno, which makes 2024
        // of 24, and unlike the date boxes, where 29/2/24 means 2024.
        QTest::newRow("anno a due cifre è l'anno 24") << F({{"anno", "24"}}) << "";
        QTest::newRow("anno che non è un numero") << F({{"anno", "duemila"}}) << "";
        QTest::newRow("anno che sembra SQL") << F({{"anno", "2024 OR 1=1"}}) << "";
        QTest::newRow("dal") << F({{"da", "31/03/2024"}}) << "H,G,F,D,C";
        QTest::newRow("al, giorno incluso") << F({{"a", "29/02/2024"}}) << "I,B,A";
        QTest::newRow("dal e al") << F({{"da", "15/01/2024"}, {"a", "29/2/24"}}) << "I,B,A";
        QTest::newRow("un solo giorno") << F({{"da", "15/01/2024"}, {"a", "15/01/2024"}}) << "I,A";
        QTest::newRow("estremi rovesciati non scambiati")
            << F({{"da", "29/02/2024"}, {"a", "15/01/2024"}}) << "";
        // 31 February and a word are both dropped as limits, so the result is the same as with no
        // filter at all.
        QTest::newRow("data non valida ignorata")
            << F({{"da", "31/02/2024"}, {"a", "ieri"}}) << "I,H,G,F,D,C,B,A";
        QTest::newRow("periodo fuori dall'anno")
            << F({{"da", "01/01/2025"}, {"a", "31/12/2025"}, {"anno", "2024"}}) << "";
        QTest::newRow("periodo e anno")
            << F({{"da", "01/01/2024"}, {"anno", "2024"}}) << "I,H,G,D,C,B,A";
        // H has the same name with a leading space and is not matched, E is closed and J has no
        // flag, which leaves B and A.
        QTest::newRow("cliente senza badare alle maiuscole")
            << F({{"clifor", "rossi srl"}}) << "B,A";
        QTest::newRow("cliente non rifilato") << F({{"clifor", " Rossi Srl"}}) << "H";
        QTest::newRow("cliente con apostrofo") << F({{"clifor", "L'Aquila Snc"}}) << "F";
        // Joined into the query, this text would end the literal and match every row. Bound as a
        // value it equals the customer of G and nothing else.
        QTest::newRow("testo che sembra SQL") << F({{"clifor", "x' OR 1=1 --"}}) << "G";
        QTest::newRow("testo che sembra SQL, altro") << F({{"clifor", "' OR '1'='1"}}) << "";
        QTest::newRow("modalità") << F({{"modalita", "BONIFICO"}}) << "F,C,A";
        QTest::newRow("stato") << F({{"stato", "saldato"}}) << "G,F,C,A";
        QTest::newRow("stato non rifilato") << F({{"stato", "Saldato "}}) << "";
        // Each switch alone asks for that amount and not the other: C has 1000 paid and 1250
        // received, so it appears in neither single list. With both switches on, C is the only one
        // left, and D with two zeros never appears.
        QTest::newRow("solo incassi") << F({{"incassi", {}}}) << "F,B";
        QTest::newRow("solo pagamenti") << F({{"pagamenti", {}}}) << "I,H,G,A";
        QTest::newRow("incassi e pagamenti insieme")
            << F({{"incassi", {}}, {"pagamenti", {}}}) << "C";
        QTest::newRow("combinati") << F({{"anno", "2024"},
                                         {"clifor", "ROSSI srl"},
                                         {"pagamenti", {}},
                                         {"modalita", "bonifico"}})
                                   << "A";
        QTest::newRow("combinati chiusi")
            << F({{"clifor", "rossi srl"}, {"pagamenti", {}}, {"chiusi", {}}}) << "E";
    }
    void selezione() {
        QFETCH(Filtro, filtro);
        QFETCH(QString, attesi);
        QCOMPARE(Mostrati(filtro), attesi);

        // The count and the totals describe exactly the rows shown.
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch->c, filtro, righe).ok());
        // Summed again from the cells of the rows. With no filter the payments are 100 + 1000 + 20
        // + 10 + 5 = 1135 and the receipts 250.5 + 1250 + 75 = 1575.5; J would add 7 if it slipped
        // in.
        double pagamenti = 0;
        double incassi = 0;
        for (const RigaMovimento& r : righe) {
            pagamenti += LeggiImporto(r.Pagamento);
            incassi += LeggiImporto(r.Incasso);
        }
        Totali t;
        // The two calls fill the same Totali, so both must succeed before any of its fields is
        // compared.
        QVERIFY(CalcolaTotaleMovimenti(arch->c, filtro, t).ok());
        QVERIFY(CalcolaTotali(arch->c, filtro, t).ok());
        QCOMPARE(t.numero, qint64(righe.size()));
        QCOMPARE(t.TotaleMovimenti, QString::number(righe.size()));
        // Both sides are compared as formatted text, so the sum made here only has to agree to the
        // precision shown. An empty selection must give the text for zero.
        QCOMPARE(t.TotaleIncassi, FormattaTotale(incassi));
        QCOMPARE(t.TotalePagamenti, FormattaTotale(pagamenti));

        // The refresh in one pass gives the same rows and the same figures.
        RigheMovimenti insieme;
        Totali ti;
        QVERIFY(CaricaSelezione(arch->c, filtro, insieme, ti).ok());
        QCOMPARE(insieme.size(), righe.size());
        QCOMPARE(ti.TotaleMovimenti, t.TotaleMovimenti);
        QCOMPARE(ti.TotaleIncassi, t.TotaleIncassi);
        QCOMPARE(ti.TotalePagamenti, t.TotalePagamenti);
        QCOMPARE(ti.Saldo, t.Saldo);
    }

    void parametriLegati() {
        // Whatever the user typed reaches the archive as a value, never as query text.
        const Condizioni c = QuerySelezione(F({{"da", "01/01/2024"},
                                               {"a", "31/12/2024"},
                                               {"anno", "2024"},
                                               {"clifor", "x'--"},
                                               {"modalita", "m"},
                                               {"stato", "s"}}));
        QVERIFY(!c.sql.contains(QLatin1String("x'")));
        // Placeholders are matched by position, so the order of the values is part of the check.
        // The year adds two dates of its own, its first and last day, after those of the period:
        // seven values for six filter entries.
        QCOMPARE(c.parametri, (QVariantList{"2024-01-01", "2024-12-31", "2024-01-01", "2024-12-31",
                                            "x'--", "m", "s"}));
        // A placeholder too many or too few would shift the values after it or make the query
        // fail.
        QCOMPARE(c.sql.count(QLatin1Char('?')), c.parametri.size());
    }

    void ordine() {
        const std::unique_ptr<Motore> motore = CreaMotore(QStringLiteral("Archivio.mdb"));
        QCOMPARE(OrdineGriglia(F({}), *motore), QStringLiteral(" ORDER BY Indice DESC"));
        // Only the start is fixed here. What follows decides between equal dates, and the result
        // of that is checked in selezione.
        QVERIFY(
            OrdineGriglia(F({{"perdata", {}}}), *motore).startsWith(" ORDER BY DataScadenza DESC"));
    }

    void periodi_data() {
        QTest::addColumn<bool>("trimestre");
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("anno");
        QTest::addColumn<QString>("da");
        QTest::addColumn<QString>("a");

        QTest::newRow("gennaio") << false << 1 << "2024"
                                 << "01/01/2024"
                                 << "31/01/2024";
        QTest::newRow("febbraio bisestile") << false << 2 << "2024"
                                            << "01/02/2024"
                                            << "29/02/2024";
        QTest::newRow("febbraio comune") << false << 2 << "2023"
                                         << "01/02/2023"
                                         << "28/02/2023";
        // 1900 is divisible by 100 but not by 400, so it is not a leap year, while 2000 is.
        QTest::newRow("febbraio 1900") << false << 2 << "1900"
                                       << "01/02/1900"
                                       << "28/02/1900";
        QTest::newRow("febbraio 2000") << false << 2 << "2000"
                                       << "01/02/2000"
                                       << "29/02/2000";
        QTest::newRow("aprile") << false << 4 << "2024"
                                << "01/04/2024"
                                << "30/04/2024";
        QTest::newRow("dicembre") << false << 12 << "2023"
                                  << "01/12/2023"
                                  << "31/12/2023";
        QTest::newRow("anno a due cifre") << false << 2 << "28"
                                          << "01/02/2028"
                                          << "29/02/2028";
        QTest::newRow("anno vuoto: quello corrente") << false << 11 << ""
                                                     << "01/11/" + Anno() << "30/11/" + Anno();
        QTest::newRow("anno non numero: quello corrente") << false << 6 << "abc"
                                                          << "01/06/" + Anno() << "30/06/" + Anno();
        // Quarter n starts in month 3n - 2 and ends in month 3n, so the third runs from July to
        // September.
        QTest::newRow("primo trimestre") << true << 1 << "2024"
                                         << "01/01/2024"
                                         << "31/03/2024";
        QTest::newRow("secondo trimestre") << true << 2 << "2024"
                                           << "01/04/2024"
                                           << "30/06/2024";
        QTest::newRow("terzo trimestre") << true << 3 << "2023"
                                         << "01/07/2023"
                                         << "30/09/2023";
        QTest::newRow("quarto trimestre") << true << 4 << ""
                                          << "01/10/" + Anno() << "31/12/" + Anno();
    }
    void periodi() {
        QFETCH(bool, trimestre);
        QFETCH(int, numero);
        QFETCH(QString, anno);
        QFETCH(QString, da);
        QFETCH(QString, a);
        // The flag picks the function, and with it the meaning of numero: a quarter from 1 to 4 or
        // a month from 1 to 12.
        const Periodo p = trimestre ? PeriodoTrimestre(numero, anno) : PeriodoMese(numero, anno);
        QCOMPARE(p.DaData, da);
        QCOMPARE(p.AData, a);
    }

    void meseSelezionaIlMese() {
        // The month's bounds, put in the date boxes, select the whole month and nothing more.
        const Periodo p = PeriodoMese(2, QStringLiteral("2024"));
        // B falls on 29 February, the last day of the month in a leap year, so it is lost if the
        // upper limit is a day short.
        QCOMPARE(Mostrati(F({{"da", p.DaData}, {"a", p.AData}})), QStringLiteral("B"));
        const Periodo t = PeriodoTrimestre(1, QStringLiteral("2024"));
        // C on 31 March is in and H on 1 April is out, which pins the end of the quarter to the
        // day.
        QCOMPARE(Mostrati(F({{"da", t.DaData}, {"a", t.AData}})), QStringLiteral("I,C,B,A"));
    }

    void anni() {
        const QStringList anni = AnniRiferimento();
        // One year ahead, the current one and five back: in 2024 the list would run from 2025 down
        // to 2019.
        QCOMPARE(anni.size(), 7);
        QCOMPARE(anni.first(), Anno(1));
        QCOMPARE(anni.at(1), Anno());
        QCOMPARE(anni.last(), Anno(-5));
    }

    void normalizzaAnno_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("quattro cifre") << "2023"
                                       << "2023";
        QTest::newRow("due cifre") << "24"
                                   << "2024";
        // Two digits can land in either century: 24 gives 2024 and 95 gives 1995. Together with 28
        // giving 2028 in periodi_data, this places the change of century somewhere after 28 and no
        // later than 95.
        QTest::newRow("due cifre del secolo scorso") << "95"
                                                     << "1995";
        QTest::newRow("vuoto") << "" << Anno();
        QTest::newRow("non un anno") << "abc" << Anno();
        // Three digits are neither a short nor a full year, so the current year is used, as for an
        // empty text or a word.
        QTest::newRow("tre cifre") << "202" << Anno();
    }
    void normalizzaAnno() {
        QFETCH(QString, testo);
        QFETCH(QString, atteso);
        QCOMPARE(NormalizzaAnno(testo), atteso);
    }
};

// The moc include has to follow the class, since the meta-object code it brings in needs the full
// definition.
QTEST_MAIN(TestSelezione)
#include "tst_Selezione.moc"
