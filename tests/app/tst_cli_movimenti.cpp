/*
 * Runs the commands that list, insert, change and delete movements, each test on a temporary
 * archive of its own, and checks exit codes, output and the rows left in the archive. Table-driven
 * tests split into a _data function, which only describes the cases, and a test that builds the
 * archive and runs one case at a time. The output format is compared with literal text, while
 * filters are compared with what the program's own loading and totalling functions return for the
 * same archive. Exit code 0 means done, 1 refused or failed, 2 a wrong command line, which also
 * prints the synopsis. One test opens SQLite directly, to hold a write lock while a command runs.
 */
#include <sqlite3.h>

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "core/DateImporti.h"
#include "schedule/Griglia.h"
#include "schedule/Selezione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Lets a Filtro be stored in a QVariant, which is how QTest keeps the values of a data column. It
// has to stand at global scope, before addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(Filtro)

// tarvenna-cli on the schedule: the selection and its totals as the main window shows them, and
// the entry row's operations.
class TestCliMovimenti : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void elencoFormato();
    void elencoDiDatiEstranei_data();
    void elencoDiDatiEstranei();
    void elencoVuoto();
    void filtriComeLaFinestra_data();
    void filtriComeLaFinestra();
    void usoErrato_data();
    void usoErrato();
    void inserisciTestiEsatti();
    void inserisciImporti_data();
    void inserisciImporti();
    void inserisciRifiutato_data();
    void inserisciRifiutato();
    void modifica();
    void modificaErrori();
    void modificaNonPerdeILavoroDiAltri();
    void cancella();
    void cancellaSelezione_data();
    void cancellaSelezione();
    void cambiaStato();

  private:
    using Esito = EsitoCli;
    static Esito Esegui(const QStringList& argomenti) { return EseguiCli(argomenti); }
    // Empty parts are dropped, so the newline that ends the output does not count as a row. For
    // elenca the last four lines are the totals and those before them are movements.
    static QStringList Righe(const QString& out) {
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static qint64 Numero(const ArchivioTemporaneo& t) {
        return t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toLongLong();
    }
    // A little of everything: two years, this year, closed ones, both amounts, a case variant.
    static void Popola(const ArchivioTemporaneo& t);
};

// Makes eight movements, six open and two closed. In the calls the payment comes before the
// receipt, and the 0 or 1 after the state is the closed flag. Tests here rely on exact matches,
// such as a single open movement of Rossi Srl in 2024, so a new row can change their counts.
void TestCliMovimenti::Popola(const ArchivioTemporaneo& t) {
    // A month given without a year means the current year, so one movement has to be dated at run
    // time; a fixed year would fall out of that filter as time passes.
    const QString anno = QString::number(QDate::currentDate().year());
    t.AggiungiMovimento(QStringLiteral("2023-11-30"), QStringLiteral("Fattura 7"),
                        QStringLiteral("Rossi Srl"), 0, 300, QStringLiteral("Insoluto"), 0,
                        QStringLiteral("Bonifico"));
    // Dated on the leap day, the last one a filter on February 2024 has to include. An end of
    // month fixed at 28 would lose it.
    t.AggiungiMovimento(QStringLiteral("2024-02-29"), QStringLiteral("Affitto"),
                        QStringLiteral("Bianchi"), 800, 0, QStringLiteral("Saldato"), 0,
                        QStringLiteral("RID"));
    // The one movement with both a payment and a receipt. Its name and state are also written in
    // another case than in the other rows, so it shows whether the filters compare letters
    // exactly.
    t.AggiungiMovimento(QStringLiteral("2024-01-15"), QStringLiteral("Permuta"),
                        QStringLiteral("ROSSI SRL"), 100, 250, QStringLiteral("saldato"), 0,
                        QStringLiteral("Bonifico"));
    // Same name and year as Permuta but closed, so it must stay out unless --chiusi is given.
    t.AggiungiMovimento(QStringLiteral("2024-05-02"), QStringLiteral("Vecchia"),
                        QStringLiteral("Rossi Srl"), 90, 0, QStringLiteral("Saldato"), 1,
                        QStringLiteral("Contanti"));
    // Has neither amount, so asking only for receipts or only for payments leaves it out. Its date
    // is also the lower limit used by one of the period filters.
    t.AggiungiMovimento(QStringLiteral("2024-06-30"), QStringLiteral("Zero"),
                        QStringLiteral("Verdi"), 0, 0, QStringLiteral("Insoluto"), 0);
    t.AggiungiMovimento(QStringLiteral("2024-07-01"), QStringLiteral("Luglio"),
                        QStringLiteral("Verdi"), 0, 1000, QStringLiteral("Insoluto"), 0,
                        QStringLiteral("Bonifico"));
    t.AggiungiMovimento(anno + QStringLiteral("-03-10"), QStringLiteral("Quest'anno"),
                        QStringLiteral("Bianchi"), 45.5, 0, QStringLiteral("Insoluto"), 0,
                        QStringLiteral("RID"));
    // Dated in March of another year and closed, so the filter on March without a year has two
    // reasons to leave it out.
    t.AggiungiMovimento(QStringLiteral("2022-03-01"), QStringLiteral("Marzo 2022"),
                        QStringLiteral("Bianchi"), 10, 0, QStringLiteral("Saldato"), 1);
}

void TestCliMovimenti::elencoFormato() {
    ArchivioTemporaneo t;
    const qint64 a = t.AggiungiMovimento(
        QStringLiteral("2024-03-05"), QStringLiteral("Fattura 1"), QStringLiteral("Rossi Srl"), 0,
        1254.5, QStringLiteral("Insoluto"), 0, QStringLiteral("Bonifico"), QStringLiteral("F1"));
    const qint64 b = t.AggiungiMovimento(
        QStringLiteral("2024-04-10"), QStringLiteral("Affitto"), QStringLiteral("Bianchi"), 1260, 0,
        QStringLiteral("Saldato"), 0, QStringLiteral("RID"), QStringLiteral("A4"));
    t.AggiungiMovimento(QStringLiteral("2023-12-31"), QStringLiteral("Chiuso"),
                        QStringLiteral("Rossi Srl"), 50, 0, QStringLiteral("Saldato"), 1);
    // No option is given: the default is the open movements of every year, so the closed one from
    // 2023 is missing because of its flag and not because of its date.
    const Esito e = Esegui({QStringLiteral("elenca"), t.Percorso()});
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.err, QString());
    // Latest entered first; the amount that is 0 is an empty field; the closed one is not there.
    const QString atteso =
        QStringLiteral(
            "%1\t10/04/2024\tAffitto\tBianchi\tA4\tRID\t1.260,00\t\tSaldato\n"
            "%2\t05/03/2024\tFattura 1\tRossi Srl\tF1\tBonifico\t\t1.254,50\tInsoluto\n"
            "N° Movim.: 2\n"
            "INCASSI: € 1.254,50\n"
            "PAGAMENTI: € 1.260,00\n"
            "SALDO: € -5,50\n")
            .arg(b)
            .arg(a);
    // The balance is receipts less payments: 1.254,50 - 1.260,00 = -5,50. Had the closed payment
    // of 50 been counted, it would read -55,50. The keys are filled in as b, then a, because the
    // movement entered last is printed first.
    QCOMPARE(e.out, atteso);
}

// What another tool wrote into the archive: control characters in a text, amounts far beyond what
// the program lets anyone type. Every row stays one line of nine fields, every total a number.
void TestCliMovimenti::elencoDiDatiEstranei_data() {
    QTest::addColumn<double>("importo");
    QTest::addColumn<QString>("incassi");
    QTest::newRow("importo normale") << 10.0 << "€ 20,00";
    // The total has over three hundred digits, so the expected text is built by the program's
    // formatter instead of being written out.
    QTest::newRow("1 e 307 zeri") << 1e307 << FormattaTotale(2e307);
    // Each amount fits in a double, whose largest value is about 1.8e308, but their sum of 2e308
    // does not and becomes infinite. The total must then say so in words.
    QTest::newRow("somma oltre ogni numero") << 1e308 << "€ non rappresentabile";
}

void TestCliMovimenti::elencoDiDatiEstranei() {
    QFETCH(double, importo);
    QFETCH(QString, incassi);
    ArchivioTemporaneo t;
    // Holds a NUL, which would cut a C string short, the codes 0x01 and 0x7f, and an escape
    // followed by [2J, the sequence that clears a terminal. Printed as it is, it would act on the
    // user's screen.
    const QString sporco = QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(1) +
                           QStringLiteral("c") + QChar(0x7f) + QChar(0x1b) + QStringLiteral("[2J");
    // Two equal movements, so that the totals are sums: 10 + 10 gives the 20,00 of the first row.
    for (int i = 0; i < 2; ++i) {
        t.AggiungiMovimento(QStringLiteral("2024-03-05"), sporco, sporco, 0, importo, sporco);
    }
    const Esito e = Esegui({QStringLiteral("elenca"), t.Percorso()});
    QCOMPARE(e.codice, 0);
    const QStringList righe = e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two movements and four lines of totals. A control character that broke a line would raise
    // the count.
    QCOMPARE(righe.size(), 6);
    const QStringList campi = righe.front().split(QLatin1Char('\t'));
    QCOMPARE(campi.size(), 9);
    // Each control character becomes one space, and nothing is removed or merged: the two in a row
    // after the c leave two spaces.
    QCOMPARE(campi.at(2), QStringLiteral("a b c  [2J"));
    QCOMPARE(campi.at(8), QStringLiteral("a b c  [2J"));
    for (const QString& r : righe) {
        for (const QChar ch : r) {
            // The tab is a control character too, but here it separates the fields, so it is the
            // one let through.
            QVERIFY2(ch == QLatin1Char('\t') || ch.category() != QChar::Other_Control,
                     qPrintable(r));
        }
    }
    // Catches inf as well as Inf, the ways an infinite number is usually printed.
    QVERIFY(!e.out.contains(QStringLiteral("nf")));
    // Grouped in threes: compare the digits alone.
    QString totale = righe.at(3).mid(QStringLiteral("INCASSI: ").size());
    totale.remove(QLatin1Char('.'));
    QCOMPARE(totale, QString(incassi).remove(QLatin1Char('.')));
}

// A selection with no movements is a valid answer: code 0 and the four totals at zero, not an
// error.
void TestCliMovimenti::elencoVuoto() {
    ArchivioTemporaneo t;
    const Esito e = Esegui({QStringLiteral("elenca"), t.Percorso(), QStringLiteral("--chiusi")});
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out, QStringLiteral("N° Movim.: 0\nINCASSI: € 0,00\nPAGAMENTI: € 0,00\n"
                                   "SALDO: € 0,00\n"));
}

void TestCliMovimenti::filtriComeLaFinestra_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<Filtro>("filtro");
    // Builds a Filtro in one expression by passing it to a function that sets the fields, so a row
    // names just the fields that differ from the default.
    const auto filtro = [](auto&& imposta) {
        Filtro f;
        imposta(f);
        return f;
    };
    const QString anno = QString::number(QDate::currentDate().year());
    QTest::newRow("nessun filtro: aperti di ogni anno") << QStringList{} << Filtro{};
    QTest::newRow("anno") << QStringList{QStringLiteral("--anno"), QStringLiteral("2024")}
                          << filtro([](Filtro& f) { f.AnnoRif = QStringLiteral("2024"); });
    // Two digits are completed to a year of this century, so 24 selects the same movements as
    // 2024.
    QTest::newRow("anno di due cifre")
        << QStringList{QStringLiteral("--anno"), QStringLiteral("24")}
        << filtro([](Filtro& f) { f.AnnoRif = QStringLiteral("2024"); });
    // With a year the month sets both the year condition and the period. The last day depends on
    // the year: 29 in 2024.
    QTest::newRow("febbraio bisestile")
        << QStringList{QStringLiteral("--mese"), QStringLiteral("2"), QStringLiteral("--anno"),
                       QStringLiteral("2024")}
        << filtro([](Filtro& f) {
               f.AnnoRif = QStringLiteral("2024");
               f.DaData = QStringLiteral("01/02/2024");
               f.AData = QStringLiteral("29/02/2024");
           });
    // Without --anno the month becomes a period in the current year, and AnnoRif stays unset.
    QTest::newRow("mese senza anno: quest'anno, nessuna condizione d'anno")
        << QStringList{QStringLiteral("--mese"), QStringLiteral("3")} << filtro([&](Filtro& f) {
               f.DaData = QStringLiteral("01/03/") + anno;
               f.AData = QStringLiteral("31/03/") + anno;
           });
    // The fourth quarter starts at month (4 - 1) * 3 + 1 = 10 and ends with December.
    QTest::newRow("trimestre") << QStringList{QStringLiteral("--trimestre"), QStringLiteral("4"),
                                              QStringLiteral("--anno"), QStringLiteral("2023")}
                               << filtro([](Filtro& f) {
                                      f.AnnoRif = QStringLiteral("2023");
                                      f.DaData = QStringLiteral("01/10/2023");
                                      f.AData = QStringLiteral("31/12/2023");
                                  });
    // Dates may be typed without separators or in a short form: 01122023 is read as 01/12/2023 and
    // 29/2/24 as 29/02/2024.
    QTest::newRow("periodo, date scritte in cifre")
        << QStringList{QStringLiteral("--dal"), QStringLiteral("01122023"), QStringLiteral("--al"),
                       QStringLiteral("29/2/24")}
        << filtro([](Filtro& f) {
               f.DaData = QStringLiteral("01/12/2023");
               f.AData = QStringLiteral("29/02/2024");
           });
    QTest::newRow("solo il limite inferiore")
        << QStringList{QStringLiteral("--dal"), QStringLiteral("30/06/2024")}
        << filtro([](Filtro& f) { f.DaData = QStringLiteral("30/06/2024"); });
    QTest::newRow("cliente senza badare alle maiuscole")
        << QStringList{QStringLiteral("--clifor"), QStringLiteral("rossi srl")}
        << filtro([](Filtro& f) { f.CliFor = QStringLiteral("rossi srl"); });
    QTest::newRow("modalità e stato")
        << QStringList{QStringLiteral("--modalita"), QStringLiteral("Bonifico"),
                       QStringLiteral("--stato"), QStringLiteral("Saldato")}
        << filtro([](Filtro& f) {
               f.ModalitaPagamento = QStringLiteral("Bonifico");
               f.Stato = QStringLiteral("Saldato");
           });
    QTest::newRow("solo incassi") << QStringList{QStringLiteral("--solo-incassi")}
                                  << filtro([](Filtro& f) { f.SoloIncassi = true; });
    QTest::newRow("solo pagamenti") << QStringList{QStringLiteral("--solo-pagamenti")}
                                    << filtro([](Filtro& f) { f.SoloPagamenti = true; });
    // The two options narrow each other instead of adding up: of the rows made by Popola, Permuta
    // alone has both amounts.
    QTest::newRow("entrambi: solo chi ha i due importi")
        << QStringList{QStringLiteral("--solo-incassi"), QStringLiteral("--solo-pagamenti")}
        << filtro([](Filtro& f) {
               f.SoloIncassi = true;
               f.SoloPagamenti = true;
           });
    QTest::newRow("chiusi per data")
        << QStringList{QStringLiteral("--chiusi"), QStringLiteral("--ordina"),
                       QStringLiteral("data")}
        << filtro([](Filtro& f) {
               f.Chiusi = true;
               f.ordine = Filtro::Ordine::Data;
           });
    // Written with a capital here and in lower case in the row above: both have to be accepted.
    QTest::newRow("per data") << QStringList{QStringLiteral("--ordina"), QStringLiteral("Data")}
                              << filtro([](Filtro& f) { f.ordine = Filtro::Ordine::Data; });
}

// The expected side is computed by calling the program's functions with the Filtro of the row, the
// printed side by giving the options to the command. The test therefore shows that the options are
// translated into the right Filtro; it does not judge by itself which movements a Filtro should
// select.
void TestCliMovimenti::filtriComeLaFinestra() {
    QFETCH(QStringList, opzioni);
    QFETCH(Filtro, filtro);
    ArchivioTemporaneo t;
    Popola(t);
    const Esito e = Esegui(QStringList{QStringLiteral("elenca"), t.Percorso()} + opzioni);
    QCOMPARE(e.codice, 0);
    QStringList righe = Righe(e.out);
    // Four lines of totals are printed even for an empty selection. Checking it first keeps the
    // two cuts below within the list.
    QVERIFY(righe.size() >= 4);
    const QStringList totali = righe.mid(righe.size() - 4);
    righe.resize(righe.size() - 4);

    RigheMovimenti attese;
    QVERIFY(CaricaMovimenti(t.c, filtro, attese).ok());
    Totali tot;
    // Both calls receive the same tot, and its texts are read only after both have succeeded.
    QVERIFY(CalcolaTotaleMovimenti(t.c, filtro, tot).ok());
    QVERIFY(CalcolaTotali(t.c, filtro, tot).ok());
    QStringList chiavi;
    for (const QString& riga : std::as_const(righe)) {
        // The first field is the key, which identifies the movement without comparing its texts
        // again.
        chiavi << riga.section(QLatin1Char('\t'), 0, 0);
    }
    QStringList chiaviAttese;
    for (const RigaMovimento& r : attese) {
        chiaviAttese << QString::number(r.Indice);
    }
    // Comparing lists checks the order too, which is what the rows with --ordina are about.
    QCOMPARE(chiavi, chiaviAttese);
    QCOMPARE(totali, (QStringList{QStringLiteral("N° Movim.: ") + tot.TotaleMovimenti,
                                  QStringLiteral("INCASSI: ") + tot.TotaleIncassi,
                                  QStringLiteral("PAGAMENTI: ") + tot.TotalePagamenti,
                                  QStringLiteral("SALDO: ") + tot.Saldo}));
}

void TestCliMovimenti::usoErrato_data() {
    QTest::addColumn<QStringList>("argomenti");
    QTest::addColumn<QString>("motivo");
    // Data functions run before the test creates its archive, so the path is not known yet and a
    // placeholder holds its position among the arguments.
    const QString a = QStringLiteral("@");  // replaced by the archive
    const auto elenca = [&](const QStringList& resto) {
        return QStringList{QStringLiteral("elenca"), a} + resto;
    };
    const auto inserisci = [&](const QStringList& resto) {
        return QStringList{QStringLiteral("inserisci"), a} + resto;
    };
    QTest::newRow("mese 13") << elenca({QStringLiteral("--mese"), QStringLiteral("13")})
                             << QStringLiteral("mese non valido");
    QTest::newRow("trimestre 0") << elenca({QStringLiteral("--trimestre"), QStringLiteral("0")})
                                 << QStringLiteral("trimestre non valido");
    // In a filter an impossible date is a wrong argument and gives code 2. The same date given to
    // inserisci is a refused movement and gives 1, as inserisciRifiutato checks.
    QTest::newRow("data che non è una data")
        << elenca({QStringLiteral("--dal"), QStringLiteral("31/02/2024")})
        << QStringLiteral("data non valida");
    QTest::newRow("testo al posto della data")
        << elenca({QStringLiteral("--al"), QStringLiteral("domani")})
        << QStringLiteral("data non valida");
    QTest::newRow("anno non numerico")
        << elenca({QStringLiteral("--anno"), QStringLiteral("duemila")})
        << QStringLiteral("anno non valido");
    QTest::newRow("ordinamento sconosciuto")
        << elenca({QStringLiteral("--ordina"), QStringLiteral("importo")})
        << QStringLiteral("ordinamento sconosciuto");
    // A month already stands for a period, so it cannot be combined with an explicit limit, even
    // when just one of the two is given.
    QTest::newRow("mese con le date")
        << elenca({QStringLiteral("--mese"), QStringLiteral("1"), QStringLiteral("--al"),
                   QStringLiteral("01/01/2024")})
        << QStringLiteral("--mese");
    QTest::newRow("opzione sconosciuta")
        << elenca({QStringLiteral("--tutti")}) << QStringLiteral("opzione sconosciuta");
    QTest::newRow("valore mancante")
        << elenca({QStringLiteral("--clifor")}) << QStringLiteral("manca il valore");
    QTest::newRow("elenca senza archivio")
        << QStringList{QStringLiteral("elenca")} << QStringLiteral("uso:");
    QTest::newRow("inserisci senza scadenza")
        << inserisci({QStringLiteral("--descrizione"), QStringLiteral("x")})
        << QStringLiteral("manca --scadenza");
    QTest::newRow("importo con lettere")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--pagamento"), QStringLiteral("dieci")})
        << QString::fromUtf8("--pagamento: «dieci» non è un importo");
    // Amounts that could not be shown to the cent: they were stored as 0 with exit 0.
    QTest::newRow("importo senza fine")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--incasso"),
                      QStringLiteral("1") + QString(400, QLatin1Char('0'))})
        << QStringLiteral("--incasso: importo troppo grande");
    // This is 10.000.000.000.000, one cent above the largest amount accepted, so it tests the
    // limit from just outside.
    QTest::newRow("importo oltre il massimo")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--pagamento"), QStringLiteral("10000000000000")})
        << QStringLiteral("al massimo 9.999.999.999.999,99");
    // These are the Arabic-Indic digits for 1, 2 and 3. Unicode classes them as decimal digits, so
    // a check with QChar::isDigit would let them through; only the digits 0 to 9 are wanted.
    QTest::newRow("cifre arabo-indiche")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--pagamento"), QString::fromUtf8("\u0661\u0662\u0663")})
        << QStringLiteral("non è un importo");
    // Read as a shown text they were stored as 10 and as 1,2458.
    QTest::newRow("migliaia oltre il massimo")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--pagamento"), QStringLiteral("10.000.000.000.000")})
        << QStringLiteral("--pagamento: importo troppo grande");
    QTest::newRow("due virgole") << inserisci(
                                        {QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                                         QStringLiteral("--incasso"), QStringLiteral("1,245,80")})
                                 << QString::fromUtf8("--incasso: «1,245,80» non è un importo");
    // The point is followed by two digits and then a comma, so it can be neither a thousands
    // separator nor the decimal sign.
    QTest::newRow("gruppo fuori posto")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--incasso"), QStringLiteral("1.24,5")})
        << QString::fromUtf8("--incasso: «1.24,5» non è un importo");
    // The two options set the same flag to opposite values, so giving both is refused instead of
    // letting the last one win.
    QTest::newRow("chiuso e aperto")
        << inserisci({QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                      QStringLiteral("--chiuso"), QStringLiteral("--aperto")})
        << QStringLiteral("--aperto");
    QTest::newRow("chiave non numerica")
        << QStringList{QStringLiteral("modifica"), a, QStringLiteral("uno")}
        << QStringLiteral("chiave non valida");
    // Keys start above zero, so 0 is refused as an argument before any movement is looked for.
    QTest::newRow("chiave zero") << QStringList{QStringLiteral("cancella"), a, QStringLiteral("0")}
                                 << QStringLiteral("chiave non valida");
    QTest::newRow("cambia-stato senza stato")
        << QStringList{QStringLiteral("cambia-stato"), a} << QStringLiteral("uso:");
    // Every command says what was wrong with its arguments, not just its synopsis.
    QTest::newRow("crea con opzione sconosciuta")
        << QStringList{QStringLiteral("crea"), a, QStringLiteral("--forza")}
        << QStringLiteral("opzione sconosciuta: --forza");
    QTest::newRow("backup con opzione sconosciuta")
        << QStringList{QStringLiteral("backup"), a, QStringLiteral("--cartella")}
        << QStringLiteral("opzione sconosciuta: --cartella");
    QTest::newRow("ripristina senza il valore di conferma")
        << QStringList{QStringLiteral("ripristina"), a, a, QStringLiteral("--conferma")}
        << QStringLiteral("manca il valore di --conferma");
}

void TestCliMovimenti::usoErrato() {
    QFETCH(QStringList, argomenti);
    QFETCH(QString, motivo);
    ArchivioTemporaneo t;
    // One stored movement is enough to notice a command that went on in spite of its wrong
    // arguments: an insertion or a deletion changes the count, an edit changes the text.
    const qint64 chiave = t.AggiungiMovimento(QStringLiteral("2024-01-01"), QStringLiteral("x"),
                                              QStringLiteral("y"), 1, 0);
    // The replacement works inside the strings, so no other argument in the table may contain the
    // placeholder character. Rows that use it twice get the same path in both positions.
    argomenti.replaceInStrings(QStringLiteral("@"), t.Percorso());
    const Esito e = Esegui(argomenti);
    QCOMPARE(e.codice, 2);
    // A misused command prints nothing on standard output, so a script that reads it cannot take
    // an error text for a result.
    QCOMPARE(e.out, QString());
    QVERIFY2(e.err.contains(motivo), qPrintable(e.err));
    // The synopsis goes with the reason and does not replace it, so both are looked for.
    QVERIFY(e.err.contains(QStringLiteral("uso: tarvenna-cli")));
    QCOMPARE(Numero(t), 1);
    QCOMPARE(t.Valore(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti WHERE Indice = ?"),
                      {chiave})
                 .toString(),
             QStringLiteral("x"));
}

void TestCliMovimenti::inserisciTestiEsatti() {
    ArchivioTemporaneo t;
    // Both texts contain quotes and pieces of SQL. Pasted into a statement they would end the
    // string and run as code, so finding them stored unchanged shows that they were handled as
    // plain values.
    const QString descrizione = QStringLiteral("L'acconto'; DELETE FROM TabellaMovimenti; --");
    const QString clifor = QStringLiteral("D'Angelo \" OR 1=1 --");
    const Esito e =
        Esegui({QStringLiteral("inserisci"), t.Percorso(), QStringLiteral("--scadenza"),
                QStringLiteral("050324"), QStringLiteral("--descrizione"), descrizione,
                QStringLiteral("--clifor"), clifor, QStringLiteral("--riferimento"),
                QStringLiteral(" spazi "), QStringLiteral("--modalita"), QStringLiteral("Ri.Ba."),
                QStringLiteral("--pagamento"), QStringLiteral("1234.56"), QStringLiteral("--stato"),
                QStringLiteral("Da verificare"), QStringLiteral("--chiuso")});
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.err, QString());
    bool ok = false;
    // On success the output is the new key alone, so it can be used directly as the argument of
    // modifica or cancella.
    const qint64 chiave = e.out.trimmed().toLongLong(&ok);
    QVERIFY(ok && chiave > 0);
    const QList<QVariantList> righe =
        t.Righe(QStringLiteral("SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, "
                               "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso "
                               "FROM TabellaMovimenti"));
    QCOMPARE(righe.size(), 1);
    // The date is stored in ISO form, 050324 becoming 2024-03-05; the spaces around the reference
    // are kept, and the receipt that was not given is 0.
    QCOMPARE(righe.front(), (QVariantList{chiave, QStringLiteral("2024-03-05"), descrizione, clifor,
                                          QStringLiteral(" spazi "), QStringLiteral("Ri.Ba."),
                                          1234.56, 0.0, QStringLiteral("Da verificare"), 1}));
    // The registry card of the new name, as the entry row makes it.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor WHERE RagioneSociale = ?"),
                      {clifor})
                 .toInt(),
             1);
    // Selected back by the same texts, shown exactly.
    const Esito elenco = Esegui({QStringLiteral("elenca"), t.Percorso(), QStringLiteral("--chiusi"),
                                 QStringLiteral("--clifor"), clifor, QStringLiteral("--stato"),
                                 QStringLiteral("da verificare")});
    QCOMPARE(elenco.codice, 0);
    // The state is found although the filter is in lower case, and it is printed as it was
    // entered. The two texts go through a single arg call with two parameters, which replaces both
    // markers in one pass, so a percent sign in the first could not be taken for a marker.
    QCOMPARE(Righe(elenco.out).front(),
             QStringLiteral("%1\t05/03/2024\t%2\t%3\t spazi \tRi.Ba.\t1.234,56\t\tDa verificare")
                 .arg(chiave)
                 .arg(descrizione, clifor));
}

void TestCliMovimenti::inserisciImporti_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<double>("importo");
    // With two digits after it, a single point is the decimal sign, as typed on a numeric keypad.
    QTest::newRow("punto digitato come virgola") << QStringLiteral("1234.56") << 1234.56;
    QTest::newRow("come lo mostra il programma") << QStringLiteral("1.234,50") << 1234.5;
    QTest::newRow("virgola") << QStringLiteral("12,5") << 12.5;
    QTest::newRow("negativo") << QStringLiteral("-250") << -250.0;
    QTest::newRow("con l'euro") << QStringLiteral("€ 7,00") << 7.0;
    QTest::newRow("vuoto") << QString() << 0.0;
    // The limit itself is accepted, and it holds for negative amounts as well.
    QTest::newRow("il massimo") << QStringLiteral("-9.999.999.999.999,99") << -9999999999999.99;
    // Stored as 1,00 and as 1,234567.
    QTest::newRow("mille") << QStringLiteral("1.000") << 1000.0;
    QTest::newRow("milioni") << QStringLiteral("1.234.567") << 1234567.0;
    // The double nearest to 1.005 lies slightly below it, so multiplying by 100 and rounding could
    // give 1,00. Rounding has to follow the decimal text, which gives 1,01.
    QTest::newRow("al centesimo") << QStringLiteral("1,005") << 1.01;
}

void TestCliMovimenti::inserisciImporti() {
    QFETCH(QString, testo);
    QFETCH(double, importo);
    ArchivioTemporaneo t;
    const Esito e = Esegui({QStringLiteral("inserisci"), t.Percorso(), QStringLiteral("--scadenza"),
                            QStringLiteral("01/01/2024"), QStringLiteral("--incasso"), testo});
    QCOMPARE(e.codice, 0);
    QCOMPARE(t.Valore(QStringLiteral("SELECT Incasso FROM TabellaMovimenti")).toDouble(), importo);
    // The amount that was not given must be 0, so the receipt has not ended up in the payment as
    // well.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Pagamento FROM TabellaMovimenti")).toDouble(), 0.0);
}

void TestCliMovimenti::inserisciRifiutato_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<QStringList>("messaggi");
    // Two messages are expected: the first says what is wrong with the date, the second that a
    // required field is not filled in properly. An empty date needs only the second.
    QTest::newRow("data impossibile")
        << QStringList{QStringLiteral("--scadenza"), QStringLiteral("31/02/2024")}
        << QStringList{QStringLiteral("La data non è corretta"),
                       QStringLiteral("VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI")};
    QTest::newRow("data vuota") << QStringList{QStringLiteral("--scadenza"), QString()}
                                << QStringList{QStringLiteral(
                                       "VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI")};
    // The archive refuses a text longer than its field: neither the movement nor the card stays.
    // The option that gave the text is named, as the window names its box.
    QTest::newRow("descrizione troppo lunga")
        << QStringList{QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                       QStringLiteral("--descrizione"), QString(251, QLatin1Char('d'))}
        << QStringList{QStringLiteral("--descrizione: al massimo 250 caratteri")};
    // 251 characters, one more than the limit, so the row fails for the length and nothing else.
    QTest::newRow("stato troppo lungo")
        << QStringList{QStringLiteral("--scadenza"), QStringLiteral("01/01/2024"),
                       QStringLiteral("--stato"), QString(251, QLatin1Char('s'))}
        << QStringList{QStringLiteral("--stato: al massimo 250 caratteri")};
}

// The name given to --clifor is not in the registry, so an accepted movement would also create its
// card. The last check needs it: a card left behind would mean that the refusal undid only half of
// the work.
void TestCliMovimenti::inserisciRifiutato() {
    QFETCH(QStringList, opzioni);
    QFETCH(QStringList, messaggi);
    ArchivioTemporaneo t;
    const Esito e =
        Esegui(QStringList{QStringLiteral("inserisci"), t.Percorso(), QStringLiteral("--clifor"),
                           QStringLiteral("Nuovo Cliente")} +
               opzioni);
    QCOMPARE(e.codice, 1);
    QCOMPARE(e.out, QString());
    for (const QString& m : std::as_const(messaggi)) {
        QVERIFY2(e.err.contains(m), qPrintable(e.err));
    }
    QCOMPARE(Numero(t), 0);
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), 0);
}

void TestCliMovimenti::modifica() {
    ArchivioTemporaneo t;
    // Every field the command can change has a value, so one lost by a partial change would show
    // in the comparison.
    const qint64 chiave = t.AggiungiMovimento(
        QStringLiteral("2024-03-05"), QStringLiteral("Fattura 1"), QStringLiteral("Rossi Srl"),
        10.25, 20, QStringLiteral("Insoluto"), 0, QStringLiteral("Bonifico"), QStringLiteral("F1"));
    const QString sql = QStringLiteral(
        "SELECT DataScadenza, Descrizione, CliFor, Riferimento, ModalitaPagamento, Pagamento, "
        "Incasso, Stato, Chiuso FROM TabellaMovimenti WHERE Indice = ?");
    // Only what is given changes.
    Esito e =
        Esegui({QStringLiteral("modifica"), t.Percorso(), QString::number(chiave),
                QStringLiteral("--stato"), QStringLiteral("Saldato"), QStringLiteral("--chiuso")});
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out.trimmed(), QString::number(chiave));
    // If no row has that key, value(0) gives an empty list and the comparison fails with a
    // message, where at(0) would stop the whole test program.
    QCOMPARE(t.Righe(sql, {chiave}).value(0),
             (QVariantList{QStringLiteral("2024-03-05"), QStringLiteral("Fattura 1"),
                           QStringLiteral("Rossi Srl"), QStringLiteral("F1"),
                           QStringLiteral("Bonifico"), 10.25, 20.0, QStringLiteral("Saldato"), 1}));
    e = Esegui({QStringLiteral("modifica"), t.Percorso(), QString::number(chiave),
                QStringLiteral("--aperto"), QStringLiteral("--scadenza"), QStringLiteral("1/4/24"),
                QStringLiteral("--incasso"), QString(), QStringLiteral("--descrizione"), QString(),
                QStringLiteral("--clifor"), QStringLiteral("Bianchi")});
    QCOMPARE(e.codice, 0);
    // An option given with an empty value clears its field, while an option left out keeps it: the
    // description becomes empty and the receipt 0, but the payment stays 10,25 and the reference
    // F1. The state is still Saldato from the first change, since this one sets only the flag back
    // to open.
    QCOMPARE(t.Righe(sql, {chiave}).value(0),
             (QVariantList{QStringLiteral("2024-04-01"), QString(), QStringLiteral("Bianchi"),
                           QStringLiteral("F1"), QStringLiteral("Bonifico"), 10.25, 0.0,
                           QStringLiteral("Saldato"), 0}));
    QCOMPARE(Numero(t), 1);
    // Changing the name to one not yet known adds its card to the registry, as an insertion does.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor WHERE RagioneSociale = ?"),
                      {QStringLiteral("Bianchi")})
                 .toInt(),
             1);
}

void TestCliMovimenti::modificaErrori() {
    ArchivioTemporaneo t;
    const qint64 chiave = t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("A"),
                                              QStringLiteral("B"), 1, 0);
    // A key with no movement: nothing is added in its place.
    Esito e = Esegui({QStringLiteral("modifica"), t.Percorso(), QString::number(chiave + 100),
                      QStringLiteral("--descrizione"), QStringLiteral("nuova")});
    QCOMPARE(e.codice, 1);
    // The message has to name the key, since in a script that changes many movements the user must
    // know which one was not found.
    QVERIFY2(e.err.contains(QString::number(chiave + 100)), qPrintable(e.err));
    QCOMPARE(Numero(t), 1);
    // A wrong date changes nothing, not even the other options.
    e = Esegui({QStringLiteral("modifica"), t.Percorso(), QString::number(chiave),
                QStringLiteral("--descrizione"), QStringLiteral("nuova"),
                QStringLiteral("--scadenza"), QStringLiteral("30/02/2024")});
    QCOMPARE(e.codice, 1);
    QVERIFY(e.err.contains(QStringLiteral("La data non è corretta")));
    // The new description was valid by itself. Finding the old one shows that the options are
    // applied together or not at all.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti")).toString(),
             QStringLiteral("A"));
    // A refused save keeps the stored movement as it was.
    e = Esegui({QStringLiteral("modifica"), t.Percorso(), QString::number(chiave),
                QStringLiteral("--stato"), QString(300, QLatin1Char('s'))});
    QCOMPARE(e.codice, 1);
    QVERIFY(!e.err.isEmpty());
    // The movement was added without a state, so it must still have none; a text cut to the
    // permitted length would show up here.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Stato FROM TabellaMovimenti")).toString(), QString());
}

void TestCliMovimenti::modificaNonPerdeILavoroDiAltri() {
    ArchivioTemporaneo t;
    const qint64 chiave =
        t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("prima"),
                            QStringLiteral("Rossi"), 1, 0, QStringLiteral("Insoluto"));
    // Another copy holds the write lock while this one changes the state, and meanwhile changes
    // the description: the state is changed over the new description, not over the old one.
    sqlite3* altro = nullptr;
    // SQLite expects the path in UTF-8. This connection plays the part of the other copy of the
    // program.
    QCOMPARE(
        sqlite3_open_v2(t.Percorso().toUtf8().constData(), &altro, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // In SQLite's rollback journal mode others can still read meanwhile, so the command could load
    // the old description and then wait; saving that whole row later would undo the other copy's
    // work.
    QCOMPARE(sqlite3_exec(altro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QProcess p;
    // Started with QProcess because the command has to stay running while this test still holds
    // the lock and works on the archive.
    p.start(QStringLiteral(TARVENNA_CLI),
            {QStringLiteral("modifica"), t.Percorso(), QString::number(chiave),
             QStringLiteral("--stato"), QStringLiteral("Saldato")});
    QByteArray errori;
    QElapsedTimer tempo;
    tempo.start();
    // The message on standard error proves that the command has reached the lock. Waiting for it,
    // instead of sleeping for a fixed time, makes the order of events certain. The loop also ends
    // after 20 seconds or if the process stops, so a failure cannot hang the test.
    while (!errori.contains("Database Occupato") && tempo.elapsed() < 20000 &&
           p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        errori += p.readAllStandardError();
    }
    const QByteArray aggiorna = "UPDATE TabellaMovimenti SET Descrizione = 'dopo' WHERE Indice = " +
                                QByteArray::number(chiave);
    // Done only now, after the command has found the archive busy, so the change falls in the
    // middle of its work.
    QCOMPARE(sqlite3_exec(altro, aggiorna.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Releases the lock, and the waiting command can go on by itself.
    QCOMPARE(sqlite3_exec(altro, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(altro);
    QVERIFY(p.waitForFinished(30000));
    // Checked after the lock is released and the process has ended, so a missing message does not
    // leave the command waiting on an open transaction.
    QVERIFY2(errori.contains("Database Occupato"), errori.constData());
    QCOMPARE(p.exitCode(), 0);
    // Both changes must be there: dopo from the other copy and Saldato from the command.
    QCOMPARE(t.Righe(QStringLiteral("SELECT Descrizione, Stato FROM TabellaMovimenti WHERE "
                                    "Indice = ?"),
                     {chiave})
                 .value(0),
             (QVariantList{QStringLiteral("dopo"), QStringLiteral("Saldato")}));
}

void TestCliMovimenti::cancella() {
    ArchivioTemporaneo t;
    const qint64 chiave = t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("A"),
                                              QStringLiteral("B"), 1, 0);
    const qint64 altra = t.AggiungiMovimento(QStringLiteral("2024-03-06"), QStringLiteral("C"),
                                             QStringLiteral("B"), 2, 0);
    Esito e = Esegui({QStringLiteral("cancella"), t.Percorso(), QString::number(chiave)});
    QCOMPARE(e.codice, 0);
    // Joining the keys that are left checks in one comparison how many movements remain and that
    // the right one was deleted.
    QCOMPARE(
        t.Valore(QStringLiteral("SELECT group_concat(Indice) FROM TabellaMovimenti")).toString(),
        QString::number(altra));
    // Deleting the same key again is an error, not a silent success, and the other movement must
    // survive it.
    e = Esegui({QStringLiteral("cancella"), t.Percorso(), QString::number(chiave)});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains(QStringLiteral("SELEZIONARE IL MOVIMENTO DA CANCELLARE")),
             qPrintable(e.err));
    QCOMPARE(Numero(t), 1);
}

void TestCliMovimenti::cancellaSelezione_data() {
    QTest::addColumn<QStringList>("conferma");
    QTest::addColumn<bool>("cancella");
    QTest::newRow("confermo") << QStringList{QStringLiteral("--conferma"),
                                             QStringLiteral("confermo")}
                              << true;
    QTest::newRow("in maiuscolo") << QStringList{QStringLiteral("--conferma"),
                                                 QStringLiteral("CONFERMO")}
                                  << true;
    // The word must match in full: conferma differs from it by one letter and is not accepted.
    QTest::newRow("altra parola") << QStringList{QStringLiteral("--conferma"),
                                                 QStringLiteral("conferma")}
                                  << false;
    // Case is ignored but spaces are not: the text is compared without trimming.
    QTest::newRow("con uno spazio")
        << QStringList{QStringLiteral("--conferma"), QStringLiteral(" confermo")} << false;
    QTest::newRow("senza conferma") << QStringList{} << false;
}

void TestCliMovimenti::cancellaSelezione() {
    QFETCH(QStringList, conferma);
    QFETCH(bool, cancella);
    ArchivioTemporaneo t;
    Popola(t);
    const qint64 prima = Numero(t);
    // Open movements of 2024 of Rossi Srl, in any case of letters: one of them.
    const QStringList filtro{QStringLiteral("--anno"), QStringLiteral("2024"),
                             QStringLiteral("--clifor"), QStringLiteral("rossi srl")};
    // Counts what elenca shows for the filter by taking the four lines of totals away. The
    // deletion gets the same filter, so the user can look at a selection first and then delete
    // just that.
    const qint64 mostrati =
        Righe(Esegui(QStringList{QStringLiteral("elenca"), t.Percorso()} + filtro).out).size() - 4;
    // The one match is Permuta: Fattura 7 is of 2023 and Vecchia is closed. The check keeps the
    // test meaningful if Popola changes, since an empty selection would delete nothing in either
    // case.
    QCOMPARE(mostrati, 1);
    const Esito e =
        Esegui(QStringList{QStringLiteral("cancella-selezione"), t.Percorso()} + filtro + conferma);
    if (cancella) {
        QCOMPARE(e.codice, 0);
        QCOMPARE(e.out, QStringLiteral("Movimenti cancellati: 1\n"));
        QCOMPARE(Numero(t), prima - mostrati);
        // The count alone would also be right if a different movement had gone.
        QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti "
                                         "WHERE Descrizione = 'Permuta'"))
                     .toInt(),
                 0);
    } else {
        QCOMPARE(e.codice, 1);
        // The refusal tells the user exactly what to add to the command to go ahead.
        QVERIFY2(e.err.contains(QStringLiteral("--conferma confermo")), qPrintable(e.err));
        QCOMPARE(Numero(t), prima);
    }
}

void TestCliMovimenti::cambiaStato() {
    ArchivioTemporaneo t;
    Popola(t);
    const QString sql = QStringLiteral(
        "SELECT Descrizione, Stato, Chiuso, Pagamento FROM TabellaMovimenti ORDER BY Indice");
    // Ordered by key, so that the lists read before and after a command can be compared row by
    // row.
    const QList<QVariantList> prima = t.Righe(sql);
    // No state: nothing changes.
    Esito e = Esegui({QStringLiteral("cambia-stato"), t.Percorso(), QString()});
    QCOMPARE(e.codice, 1);
    QVERIFY(e.err.contains(QStringLiteral("Attenzione selezionare uno stato")));
    // An empty state is refused before anything is written; otherwise it would clear the state of
    // the whole selection.
    QCOMPARE(t.Righe(sql), prima);
    // The closed movements of Rossi Srl (one) and of Bianchi (one): only Rossi's.
    e = Esegui({QStringLiteral("cambia-stato"), t.Percorso(), QStringLiteral("In attesa"),
                QStringLiteral("--chiusi"), QStringLiteral("--clifor"),
                QStringLiteral("Rossi Srl")});
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out, QStringLiteral("Movimenti modificati: 1\n"));
    // The expected table is the earlier one with a single value replaced, so a change to any other
    // row or to the other columns read makes the comparison fail. Permuta also belongs to Rossi
    // Srl when case is ignored, but it is open and --chiusi leaves it out.
    QList<QVariantList> attese = prima;
    for (QVariantList& r : attese) {
        if (r.at(0).toString() == QLatin1String("Vecchia")) {
            // Column 1 of the query is the state. The list was copied before the loop, so prima
            // keeps the old values.
            r[1] = QStringLiteral("In attesa");
        }
    }
    QCOMPARE(t.Righe(sql), attese);
}

// Starts the tests with a QCoreApplication, so they run without a display; QProcess needs no more
// than that.
QTEST_GUILESS_MAIN(TestCliMovimenti)
#include "tst_cli_movimenti.moc"
