// The selection formula: how the printout writes it from the filter bar, how the engine reads
// it, and that it selects exactly the movements the grid shows for the same filter.

#include <QTest>
#include <memory>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "archive/Schema.h"
#include "output/Formula.h"
#include "output/Stampa.h"
#include "schedule/Griglia.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FiltroDiProva.h"

// Checks the selection formula in three steps: the exact text built from a filter, the SQL
// condition the parser makes of that text, and the rows the condition picks from a small archive.
// The grid's own loading is the yardstick for the last step, so both sides must agree on keys and
// order. Analizza has to succeed before Sql() is used, and the sort field travels apart from the
// formula, through OrdinamentoSql. One archive, filled before the first test and only read after
// that, serves the slots that run queries. The metatype lets a Filtro be a column of the test
// data.
Q_DECLARE_METATYPE(Filtro)

namespace {
// Texts are compared exactly, spaces included: this piece opens and closes with a blank, so two
// joined pieces show two blanks between them. The condition itself keeps out a row whose key is 0.
const QString Inizio = QStringLiteral(" {TabellaMovimenti.indice} > 0 ");
// A filter for closed movements puts chiuso = 1 in place of this clause, so the expected texts
// never hold both.
const QString Aperti = QStringLiteral(" and {TabellaMovimenti.chiuso} <> 1 ");

// The order is by date unless a key in the list changes it, as "inserimento" does in the sort
// tests.
Filtro F(std::initializer_list<std::pair<const char*, QString>> valori) {
    return FiltroDiProva(valori, Filtro::Ordine::Data);
}
}  // namespace

class TestFormula : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ArchivioTemporaneo> arch;

    // The keys the engine's reading of `formula` and `ordinamento` selects, in its order.
    QList<qint64> Selezionati(const QString& formula, const QString& ordinamento) {
        // Follows the printout's path by hand: parse, sort field, SQL, query. A fault is written
        // to the test log here because the caller gets back just an empty list.
        Formula f;
        const ErroreFormula e = f.Analizza(formula, Schema::TabellaMovimenti);
        if (!e.ok()) {
            qWarning("%s", qPrintable(e.Testo()));
            return {};
        }
        QString orderBy;
        if (!OrdinamentoSql(ordinamento, Schema::TabellaMovimenti, orderBy).ok()) {
            return {};
        }
        // The condition's text and its values stay apart, and the values reach the query as
        // parameters.
        const CondizioneSql sql = f.Sql();
        QList<qint64> chiavi;
        Opera(arch->c, Modo::Lettura, [&](Archivio& a) {
            // Emptied inside the callback, so that running it a second time would not double the
            // keys.
            chiavi.clear();
            // The sort text begins with its own blank, as in " ORDER BY Indice DESC", so it can
            // follow the condition directly.
            Lettura q(
                a, QStringLiteral("SELECT Indice FROM TabellaMovimenti WHERE ") + sql.sql + orderBy,
                sql.parametri);
            while (q.Avanti()) {
                chiavi << q.Intero(0);
            }
        });
        return chiavi;
    }

  private Q_SLOTS:
    void initTestCase() {
        arch = std::make_unique<ArchivioTemporaneo>();
        // Key 0 is given by hand because the printout's formula begins with indice > 0: this row
        // must stay out of the printed selections and turn up for a blank formula.
        arch->Esegui(QStringLiteral(
            "INSERT INTO TabellaMovimenti (Indice, DataScadenza, Descrizione, Pagamento, "
            "Incasso, Chiuso) VALUES (0, '2024-05-05', 'zero', 1, 0, 0)"));
        // a and b carry the same name in different letter case, a and e fall on the same day, c
        // has both a payment and a receipt, d and g are closed, and e holds a quote and SQL words
        // that must remain plain text.
        arch->AggiungiMovimento("2024-01-10", "a", "D'Angelo", 100, 0, "Saldato", 0, "Ri.Ba.");
        arch->AggiungiMovimento("2024-01-31", "b", "d'angelo", 0, 50, "", 0, "Bonifico");
        arch->AggiungiMovimento("2024-02-01", "c", "Rossi", 10, 20, "Insoluto", 0, "ri.ba.");
        arch->AggiungiMovimento("2023-12-31", "d", "Rossi", 5, 0, "Saldato", 1, "");
        arch->AggiungiMovimento("2024-01-10", "e", "x' OR 1=1 --", 7, 0, "saldato", 0, "Contanti");
        arch->AggiungiMovimento("2025-03-03", "f", "Bianchi", 0, 0, "Insoluto", 0, "Ri.Ba.");
        arch->AggiungiMovimento("2024-06-15", "g", "Bianchi", 3, 0, "Saldato", 1, "Bonifico");
        // Null in the texts and in the closed flag: neither open nor closed, as in the grid.
        arch->Esegui(
            QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, "
                           "Pagamento, Incasso, Chiuso) VALUES ('2024-01-20', 'h', 1, 1, NULL)"));
    }

    // The formula as the printout writes it for each filter.
    void formulaDelFiltro_data() {
        QTest::addColumn<Filtro>("filtro");
        QTest::addColumn<QString>("formula");
        // The date goes into datevalue as the filter has it, day first.
        const QString da =
            QStringLiteral(" and {TabellaMovimenti.datascadenza} >= datevalue( '01/01/2024') ");
        const QString a =
            QStringLiteral(" and {TabellaMovimenti.datascadenza} <= datevalue( '31/01/2024') ");
        QTest::newRow("nessun filtro") << F({}) << Inizio + Aperti;
        QTest::newRow("due date") << F({{"da", "01/01/2024"}, {"a", "31/01/2024"}})
                                  << Inizio + da + a + Aperti;
        QTest::newRow("solo dal") << F({{"da", "01/01/2024"}}) << Inizio + da + Aperti;
        QTest::newRow("solo al") << F({{"a", "31/01/2024"}}) << Inizio + a + Aperti;
        // There is no 32nd of January, so that clause is left out while the valid upper bound
        // stays.
        QTest::newRow("dal non è una data")
            << F({{"da", "32/01/2024"}, {"a", "31/01/2024"}}) << Inizio + a + Aperti;
        QTest::newRow("dal è un testo con apice") << F({{"da", "l'1 gennaio"}}) << Inizio + Aperti;
        QTest::newRow("anno") << F({{"anno", "2024"}})
                              << Inizio + " and year({TabellaMovimenti.datascadenza}) = 2024 " +
                                     Aperti;
        // The year is written without quotes, so a text that is not a number never reaches the
        // formula. A clause that contradicts indice > 0 takes its place, and the selection comes
        // out empty rather than unrestricted.
        QTest::newRow("anno che non è un numero")
            << F({{"anno", "2024') or (1=1"}})
            << Inizio + " and {TabellaMovimenti.indice} < 0 " + Aperti;
        // An apostrophe inside a quoted text is doubled, so it does not end the text.
        QTest::newRow("D'Angelo") << F({{"clifor", "D'Angelo"}})
                                  << Inizio + " and {TabellaMovimenti.clifor} = 'D''Angelo' " +
                                         Aperti;
        QTest::newRow("modalità e stato")
            << F({{"modalita", "Ri.Ba."}, {"stato", "it's"}})
            << Inizio + " and {TabellaMovimenti.ModalitaPagamento} = 'Ri.Ba.' " +
                   " and {TabellaMovimenti.Stato} = 'it''s' " + Aperti;
        // Receipts alone means a zero payment too, so a movement with both amounts, such as c with
        // 10 and 20, is left out. This clause has no closing blank, unlike those for dates and
        // texts.
        QTest::newRow("solo incassi")
            << F({{"incassi", ""}})
            << Inizio +
                   " and {TabellaMovimenti.incasso} <> 0 and {TabellaMovimenti.pagamento} = 0" +
                   Aperti;
        QTest::newRow("solo pagamenti")
            << F({{"pagamenti", ""}})
            << Inizio +
                   " and {TabellaMovimenti.pagamento} <> 0 and {TabellaMovimenti.incasso} = 0" +
                   Aperti;
        // Asking for both narrows the selection instead of widening it: both amounts must differ
        // from zero. Among the open rows that leaves c alone.
        QTest::newRow("incassi e pagamenti")
            << F({{"incassi", ""}, {"pagamenti", ""}})
            << Inizio +
                   " and {TabellaMovimenti.pagamento} <> 0 and {TabellaMovimenti.incasso} <> 0" +
                   Aperti;
        QTest::newRow("chiusi") << F({{"chiusi", ""}})
                                << Inizio + " and {TabellaMovimenti.chiuso} = 1 ";
    }
    void formulaDelFiltro() {
        QFETCH(Filtro, filtro);
        QFETCH(QString, formula);
        QCOMPARE(FormulaSelezione(filtro), formula);
        // Every formula the printout writes is one the engine reads.
        Formula f;
        QVERIFY2(f.Analizza(formula, Schema::TabellaMovimenti).ok(), qPrintable(formula));
    }

    void ordinamentoEParametri() {
        // The minus asks for descending order; the ordinamento cases show how the sign becomes
        // SQL.
        QCOMPARE(CampoOrdinamento(F({})), QStringLiteral("-{TabellaMovimenti.datascadenza} "));
        QCOMPARE(CampoOrdinamento(F({{"inserimento", ""}})),
                 QStringLiteral("-{TabellaMovimenti.indice} "));
        // The two flags are the company heading and the balance, in that order. The semicolon in
        // A;B is passed through as it is, so the value is whatever lies between the first
        // separator and the last.
        const QStringList p =
            ParametriStampa(F({{"da", "01/01/2024"}, {"clifor", "A;B"}}), true, false);
        QCOMPARE(p, (QStringList{"Dadata;01/01/2024;TRUE", "adata;;TRUE", "CliFor;A;B;TRUE",
                                 "ModalitaPagamento;;TRUE", "Stato;;TRUE",
                                 "VisualizzaLogoIntestazione;1;TRUE", "VisualizzaSaldo;0;TRUE"}));
        // The first five entries echo the filter; mid(5) keeps the two switches.
        QCOMPARE(ParametriStampa(F({}), false, true).mid(5),
                 (QStringList{"VisualizzaLogoIntestazione;0;TRUE", "VisualizzaSaldo;1;TRUE"}));
    }

    // The printout selects the same movements, in the same order, as the grid for that filter.
    void stesseRigheDellaGriglia_data() {
        QTest::addColumn<Filtro>("filtro");
        QTest::newRow("nessun filtro") << F({});
        QTest::newRow("per inserimento") << F({{"inserimento", ""}});
        QTest::newRow("gennaio") << F({{"da", "01/01/2024"}, {"a", "31/01/2024"}});
        QTest::newRow("solo dal") << F({{"da", "31/01/2024"}});
        // a and e are both due on 10/01/2024, so this case also checks that equal dates fall in
        // the same order on both sides.
        QTest::newRow("solo al") << F({{"a", "10/01/2024"}});
        QTest::newRow("anno") << F({{"anno", "2024"}});
        // The formula contradicts itself and selects nothing, so the grid must be empty too.
        QTest::newRow("anno non valido") << F({{"anno", "abc"}});
        QTest::newRow("D'Angelo in ogni maiuscola") << F({{"clifor", "D'ANGELO"}});
        // This is the very name stored in e, so the right answer is that one row. If the
        // apostrophe ended the text, the rest would act as a condition.
        QTest::newRow("testo che tenta di uscire dall'apice") << F({{"clifor", "x' OR 1=1 --"}});
        QTest::newRow("modalità senza maiuscole") << F({{"modalita", "RI.BA."}});
        QTest::newRow("stato") << F({{"stato", "saldato"}});
        QTest::newRow("solo incassi") << F({{"incassi", ""}});
        QTest::newRow("solo pagamenti") << F({{"pagamenti", ""}});
        QTest::newRow("incassi e pagamenti") << F({{"incassi", ""}, {"pagamenti", ""}});
        QTest::newRow("chiusi") << F({{"chiusi", ""}});
        // c alone satisfies all these conditions together.
        QTest::newRow("tutto insieme") << F({{"da", "01/01/2024"},
                                             {"a", "31/12/2024"},
                                             {"anno", "2024"},
                                             {"clifor", "rossi"},
                                             {"stato", "INSOLUTO"},
                                             {"pagamenti", ""},
                                             {"incassi", ""}});
    }
    void stesseRigheDellaGriglia() {
        QFETCH(Filtro, filtro);
        RigheMovimenti righe;
        // The expected keys come from the grid's own loading, not from a list written here, so a
        // change to the grid's rules must be matched in the formula or this test fails.
        QVERIFY(CaricaMovimenti(arch->c, filtro, righe).ok());
        QList<qint64> griglia;
        for (const RigaMovimento r : righe) {
            griglia << r.Indice;
        }
        // Comparing lists checks the order as well as the members.
        QCOMPARE(Selezionati(FormulaSelezione(filtro), CampoOrdinamento(filtro)), griglia);
    }

    // The language itself, beyond what the printout writes: letter case, quotes, not, or.
    void linguaggio_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("descrizioni");
        // Rossi is the name on c and d; NOT drops d, which is closed.
        QTest::newRow("nomi in ogni maiuscola")
            << "{TABELLAMOVIMENTI.CliFor} = 'rossi' AND NOT ({tabellamovimenti.chiuso} = 1)"
            << "c";
        // The state finds c and f, the amount over 99 finds a with its 100. Without the
        // parentheses the key test would bind to the second half alone.
        QTest::newRow("or e parentesi")
            << "({TabellaMovimenti.stato} = 'insoluto' or {TabellaMovimenti.pagamento} > 99) and "
               "{TabellaMovimenti.indice} > 0"
            << "a,c,f";
        // Between double quotes an apostrophe needs no doubling.
        QTest::newRow("virgolette doppie raddoppiate") << "{TabellaMovimenti.clifor} = \"D'Angelo\""
                                                       << "a,b";
        QTest::newRow("testo contro testo senza maiuscole")
            << "'ABC' = 'abc' and {TabellaMovimenti.descrizione} = 'A'"
            << "a";
        // d is due on 31/12/2023 and f on 03/03/2025.
        QTest::newRow("anno e data") << "year({TabellaMovimenti.datascadenza}) <= 2023 or "
                                        "{TabellaMovimenti.datascadenza} > datevalue('31/12/2024')"
                                     << "d,f";
        // "and" binds first: a enters with its payment of 100, b with its receipt of 50. If "or"
        // bound first, the final = 50 would apply to both halves and a would be lost.
        QTest::newRow("and prima di or, negativi e decimali")
            << "{TabellaMovimenti.pagamento} >= 99.5 or {TabellaMovimenti.incasso} > -1 and "
               "{TabellaMovimenti.incasso} = 50"
            << "a,b";
        // Blank text is a valid formula that restricts nothing: the row with key 0 and the one
        // with Nulls appear too.
        QTest::newRow("formula vuota: tutte") << "  "
                                              << "a,b,c,d,e,f,g,h,zero";
    }
    void linguaggio() {
        QFETCH(QString, formula);
        QFETCH(QString, descrizioni);
        Formula f;
        const ErroreFormula e = f.Analizza(formula, Schema::TabellaMovimenti);
        QVERIFY2(e.ok(), qPrintable(e.Testo()));
        const CondizioneSql sql = f.Sql();
        QStringList trovate;
        for (const QVariantList& r :
             arch->Righe(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti WHERE ") +
                             sql.sql + QStringLiteral(" ORDER BY Descrizione"),
                         sql.parametri)) {
            trovate << r.front().toString();
        }
        QCOMPARE(trovate.join(QLatin1Char(',')), descrizioni);
    }

    // A formula that cannot be read is refused whole, with the place of the fault.
    void errori_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("posizione");
        QTest::addColumn<QString>("messaggio");
        // Positions count from 0. The field fills 0 to 24 and " = " the next three, so 28 is the
        // opening quote, not the end of the text.
        QTest::newRow("testo non chiuso")
            << "{TabellaMovimenti.clifor} = 'Rossi" << 28 << "testo non chiuso";
        QTest::newRow("campo sconosciuto") << "{TabellaMovimenti.importo} > 0" << 0
                                           << "campo sconosciuto: {TabellaMovimenti.importo}";
        QTest::newRow("tabella sconosciuta")
            << "{Movimenti.clifor} = 'a'" << 0 << "campo sconosciuto";
        QTest::newRow("campo non chiuso")
            << "{TabellaMovimenti.clifor = 'a'" << 0 << "campo non chiuso";
        QTest::newRow("funzione sconosciuta")
            << "month({TabellaMovimenti.datascadenza}) = 1" << 0 << "funzione sconosciuta: month";
        QTest::newRow("testo dopo la fine")
            << "{TabellaMovimenti.indice} > 0 {TabellaMovimenti.indice}" << 30
            << "testo inatteso dopo la fine";
        QTest::newRow("parola dopo la fine")
            << "{TabellaMovimenti.indice} > 0 e 1 = 1" << 30 << "testo inatteso dopo la fine";
        // The text is 30 characters long, so the fault is placed just past its end.
        QTest::newRow("parentesi non chiusa")
            << "({TabellaMovimenti.indice} > 0" << 30 << "manca \")\"";
        // The position is that of the date text: 31 characters of field, 4 of operator and blanks,
        // 10 of "datevalue(".
        QTest::newRow("data non valida")
            << "{TabellaMovimenti.datascadenza} >= datevalue('31/02/2024')" << 45
            << "data non valida";
        // A mismatch of types is placed at the operator, after the field's 31 characters and a
        // blank.
        QTest::newRow("data contro testo") << "{TabellaMovimenti.datascadenza} >= '01/01/2024'"
                                           << 32 << "confronto fra una data e un testo";
        QTest::newRow("numero contro testo")
            << "{TabellaMovimenti.chiuso} = '1'" << 26 << "confronto fra un numero e un testo";
        // The fault lies in the left operand, so its position is given and not that of "and".
        QTest::newRow("and senza condizione")
            << "{TabellaMovimenti.indice} and 1 = 1" << 0 << "\"and\" vuole una condizione";
        QTest::newRow("non una condizione")
            << "{TabellaMovimenti.indice}" << 0 << "deve essere una condizione";
        QTest::newRow("manca il valore")
            << "{TabellaMovimenti.indice} >" << 27 << "finisce dove ci vuole un valore";
        QTest::newRow("carattere estraneo")
            << "{TabellaMovimenti.indice} > 0; drop table x" << 29 << "carattere non ammesso";
    }
    void errori() {
        QFETCH(QString, formula);
        QFETCH(int, posizione);
        QFETCH(QString, messaggio);
        Formula f;
        const ErroreFormula e = f.Analizza(formula, Schema::TabellaMovimenti);
        QVERIFY(!e.ok());
        // The message is matched by a fragment, while the position must be exact.
        QVERIFY2(e.messaggio.contains(messaggio), qPrintable(e.messaggio));
        QCOMPARE(e.posizione, posizione);
        // Refused whole: nothing is left to select a part of the rows.
        QCOMPARE(f.Sql().sql, QStringLiteral("1 = 1"));
    }

    void ordinamento_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("orderBy");
        // The key is added as a second criterion in the same direction, so rows with equal dates
        // have a fixed order.
        QTest::newRow("data discendente") << "-{TabellaMovimenti.datascadenza} "
                                          << " ORDER BY DataScadenza DESC, Indice DESC";
        QTest::newRow("chiave") << "-{TabellaMovimenti.indice} "
                                << " ORDER BY Indice DESC";
        // A leading blank and a plus are accepted, and the column comes out in the schema's
        // spelling, not in that of the text.
        QTest::newRow("crescente, maiuscole") << " +{TABELLAMOVIMENTI.CLIFOR}"
                                              << " ORDER BY CliFor ASC, Indice ASC";
        QTest::newRow("senza segno") << "{TabellaMovimenti.stato}"
                                     << " ORDER BY Stato ASC, Indice ASC";
        QTest::newRow("campo sconosciuto") << "-{TabellaMovimenti.data} "
                                           << "";
        QTest::newRow("non un campo") << "-datascadenza"
                                      << "";
    }
    void ordinamento() {
        QFETCH(QString, campo);
        QFETCH(QString, orderBy);
        QString sql;
        const ErroreFormula e = OrdinamentoSql(campo, Schema::TabellaMovimenti, sql);
        // An empty expected text marks a field that must be refused.
        QCOMPARE(e.ok(), !orderBy.isEmpty());
        QCOMPARE(sql, orderBy);
    }
};

// Nothing here draws, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestFormula)
#include "tst_Formula.moc"
