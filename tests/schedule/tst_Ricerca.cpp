/*
 * Checks the free-text search from the folding of single texts up to the command line. The
 * reference is Trovato, a plain test on the array's texts, which is applied to rows loaded without
 * a search and compared with what the archive selects when the same words are in Filtro::Ricerca.
 * The same selection must then hold for totals, cash flow and printout, while separate tests cover
 * the bulk operations and the program's output. Tests that need stored movements build their own
 * archive, so none depends on what another left behind.
 */
#include <QTest>
#include <algorithm>

#include "core/DateImporti.h"
#include "core/Ricerca.h"
#include "output/MotoreReport.h"
#include "output/Stampa.h"
#include "schedule/FlussoCassa.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Lets a whole Filtro be a column of the data table, so each row can pair a search with its other
// conditions.
Q_DECLARE_METATYPE(Filtro)

namespace {
using Voce = VoceMovimento;

// Accents in either form, letter case, both apostrophes, texts that look like SQL or wildcards.
const Voce Movimenti_[] = {
    {"2024-03-05", "Caffè e brioche", "Bar Sport", "Sc. 12", "Contanti", "Saldato", 12.5, 0, 0},
    {"2024-03-06", "CAFFE' macinato", "Torrefazione D'Angelo", "FT-12/A", "Bonifico", "Insoluto",
     80, 0, 0},
    {"2024-03-07", "Fattura 12", "Rossi Srl", "Rif. 7", "RiBa", "Insoluto", 0, 1234.56, 0},
    {"2024-04-01", "Fattura 120", "ROSSI SRL", "", "Bonifico", "Saldato", 0, 500, 1},
    {"2024-04-02", "Noleggio", "Società Élite", "ordine 45", "Bonifico", "", 300, 0, 0},
    {"2024-04-03", "Canone", "Società Elite", "", "RID", "Insoluto", 99.99, 0, 0},
    {"2025-01-10", "Manutenzione ascensore", "Condominio L’Aquila", "", "Bonifico", "Insoluto", 450,
     0, 0},
    {"2025-01-11", "Sconto 100% fine anno", "Verdi_Bianchi", "a_b", "", "Saldato", 0, 10, 0},
    {"2025-02-01", "x' OR '1'='1", "Hacker", "--", "", "", 1, 0, 0},
    {"2025-02-02", "Perché no", "Città di Castello", "n°3", "Contanti", "Insoluto", 0, 77.7, 0},
    {"2025-02-03", "Prestito", nullptr, nullptr, nullptr, nullptr, 1000, 0, 0},
    // The same word decomposed: 'e' followed by a combining grave accent.
    {"2025-02-04", "Caffe\u0300 al banco", "Bar Sport", "", "Contanti", "Saldato", 2, 0, 0},
};

QString Testo(const char* t) {
    // A null pointer in the array becomes a null QString, which adds no text to search, just as a
    // NULL field should.
    return t == nullptr ? QString() : QString::fromUtf8(t);
}

// What the search must select, said plainly: every word somewhere in the five texts, compared
// as NormalizzaRicerca compares.
bool Trovato(const Voce& v, const QString& ricerca) {
    // The line break keeps a word from matching across two fields: without it "oso" would be found
    // where "Noleggio" meets "Società". No searched word can contain the break, since words are
    // split at white space.
    const QString testi =
        NormalizzaRicerca(QStringList{Testo(v.descrizione), Testo(v.clifor), Testo(v.riferimento),
                                      Testo(v.modalita), Testo(v.stato)}
                              .join(QLatin1Char('\n')));
    // Words may sit in different fields and in any order, but none may be missing: "caffè bar"
    // takes the first movement by description and customer, yet not "CAFFE' macinato". A word also
    // matches inside a longer one, so "12" finds "Fattura 120".
    for (const QString& parola : ParoleRicerca(ricerca)) {
        if (!testi.contains(parola)) {
            return false;
        }
    }
    // Also reached when there are no words at all, so a blank search keeps every movement.
    return true;
}
}  // namespace

class TestRicerca : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void normalizza_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("accento") << QStringLiteral("Caffè") << QStringLiteral("caffe");
        QTest::newRow("maiuscole accentate")
            << QStringLiteral("ÀÈÉÌÒÙ") << QStringLiteral("aeeiou");
        // The combining accent is a character of its own and has to be dropped: six characters
        // become five.
        QTest::newRow("accento scomposto")
            << QStringLiteral("Caffe\u0300") << QStringLiteral("caffe");
        QTest::newRow("apostrofo tipografico")
            << QStringLiteral("L’Aquila") << QStringLiteral("l'aquila");
        QTest::newRow("legatura") << QStringLiteral("ﬁne") << QStringLiteral("fine");
        QTest::newRow("spazio non separabile")
            << QStringLiteral("a\u00a0b") << QStringLiteral("a b");
        // Only the letter case changes here; hyphen, slash and digits must survive, or references
        // could not be searched as written.
        QTest::newRow("ascii") << QStringLiteral("FT-12/A") << QStringLiteral("ft-12/a");
        QTest::newRow("accento grave ascii")
            << QStringLiteral("D`Angelo") << QStringLiteral("d'angelo");
    }
    void normalizza() {
        QFETCH(QString, testo);
        QFETCH(QString, atteso);
        QCOMPARE(NormalizzaRicerca(testo), atteso);
        // The archive's side works on bytes, with its fast path for plain letters.
        std::string byte;
        // Both functions must fold alike, because a word folded one way would miss a stored text
        // folded another. A change to either needs the same change in the other.
        NormalizzaRicercaUtf8(testo.toStdString(), byte);
        QCOMPARE(QString::fromStdString(byte), atteso);
    }

    void parole() {
        // Spaces and tabs both separate, and those at the ends produce no empty word. "Caffè" and
        // "caffe" fold to the same word, which is kept once, at its first place.
        QCOMPARE(ParoleRicerca(QStringLiteral("  Caffè\tBAR  caffe ")),
                 (QStringList{QStringLiteral("caffe"), QStringLiteral("bar")}));
        QVERIFY(ParoleRicerca(QStringLiteral(" \t ")).isEmpty());
    }

    void comeUnFiltroSemplice_data() {
        QTest::addColumn<QString>("ricerca");
        QTest::addColumn<Filtro>("filtro");
        Filtro tutti;
        // With AnnoRif empty the year sets no limit, so movements of both 2024 and 2025 take part.
        // The filters below are copies of this one with a single condition changed.
        tutti.AnnoRif.clear();
        Filtro chiusi = tutti;
        chiusi.Chiusi = true;
        Filtro anno2024 = tutti;
        anno2024.AnnoRif = QStringLiteral("2024");
        Filtro bonifico = tutti;
        bonifico.ModalitaPagamento = QStringLiteral("bonifico");
        Filtro incassi = tutti;
        incassi.SoloIncassi = true;
        // "100%" and "_" must match as plain characters: taken as a wildcard, "_" would fit almost
        // any text, while only one movement contains it. Quotes and "--" must likewise stay text
        // and not become part of a statement. "nessunaparola" covers an empty result, and "elite
        // societa" has its words in reverse order.
        const QString cerche[] = {
            QStringLiteral("caffe"),
            QStringLiteral("CAFFÈ"),
            QStringLiteral("caffè bar"),
            QStringLiteral("bar caffe sport"),
            QStringLiteral("12"),
            QStringLiteral("fattura 12"),
            QStringLiteral("rossi"),
            QStringLiteral("d'angelo"),
            QStringLiteral("l'aquila"),
            QStringLiteral("L’AQUILA"),
            QStringLiteral("elite societa"),
            QStringLiteral("citta"),
            QStringLiteral("insoluto"),
            QStringLiteral("riba"),
            QStringLiteral("100%"),
            QStringLiteral("_"),
            QStringLiteral("' or '1'='1"),
            QStringLiteral("--"),
            QStringLiteral("nessunaparola"),
            QStringLiteral("n°3"),
            QStringLiteral("caffe nessuna"),
            QStringLiteral("prestito"),
            QStringLiteral(""),
            QStringLiteral("   "),
        };
        for (const QString& r : cerche) {
            QTest::newRow(qPrintable(QStringLiteral("«%1» aperti").arg(r))) << r << tutti;
        }
        for (const QString& r :
             {QStringLiteral("rossi"), QStringLiteral("fattura 12"), QStringLiteral("")}) {
            QTest::newRow(qPrintable(QStringLiteral("«%1» chiusi").arg(r))) << r << chiusi;
        }
        for (const QString& r : {QStringLiteral("caffe"), QStringLiteral("bonifico")}) {
            QTest::newRow(qPrintable(QStringLiteral("«%1» 2024").arg(r))) << r << anno2024;
        }
        // The search narrows the other conditions and does not replace them, hence these pairs
        // with a payment method and with receipts only.
        QTest::newRow("caffe e modalità") << QStringLiteral("caffe") << bonifico;
        QTest::newRow("12 e solo incassi") << QStringLiteral("12") << incassi;
    }
    // The rows found are those a plain test of every movement finds, under every other filter, in
    // the grid's order; the count and the totals are those of exactly those rows.
    void comeUnFiltroSemplice() {
        QFETCH(QString, ricerca);
        QFETCH(Filtro, filtro);
        ArchivioTemporaneo arch;
        const QList<qint64> chiavi = arch.AggiungiMovimenti(Movimenti_);
        // NULL texts, as another program may leave them.
        arch.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET CliFor = NULL, Riferimento = "
                                   "NULL, ModalitaPagamento = NULL, Stato = NULL WHERE Indice = ?"),
                    {chiavi.at(10)});

        // Loading first without the search leaves year, state and method to the archive, so only
        // the search itself is worked out again here. Walking these rows in turn also gives the
        // expected keys in the grid's order.
        RigheMovimenti senza;
        Totali totaliSenza;
        QVERIFY(CaricaSelezione(arch.c, filtro, senza, totaliSenza).ok());
        QList<qint64> attese;
        double incassi = 0;
        double pagamenti = 0;
        for (qsizetype i = 0; i < senza.size(); ++i) {
            const qint64 k = senza.Indice(i);
            // The key leads back to the array entry; it has to be one of chiavi, as indexOf gives
            // -1 for any other.
            const Voce& v = Movimenti_[chiavi.indexOf(k)];
            if (Trovato(v, ricerca)) {
                attese << k;
                incassi += v.incasso;
                pagamenti += v.pagamento;
            }
        }

        Filtro cercato = filtro;
        cercato.Ricerca = ricerca;
        RigheMovimenti righe;
        Totali totali;
        QVERIFY(CaricaSelezione(arch.c, cercato, righe, totali).ok());
        QList<qint64> trovate;
        for (qsizetype i = 0; i < righe.size(); ++i) {
            trovate << righe.Indice(i);
        }
        QCOMPARE(trovate, attese);
        // The count is held twice, as a number and as text for display, and both must agree with
        // the rows.
        QCOMPARE(totali.numero, qint64(attese.size()));
        QCOMPARE(totali.TotaleMovimenti, QString::number(attese.size()));
        // Sums of doubles may differ in the last bits with the order of adding, so the amounts are
        // compared as formatted, to the cent.
        QCOMPARE(totali.TotaleIncassi, FormattaTotale(incassi));
        QCOMPARE(totali.TotalePagamenti, FormattaTotale(pagamenti));

        // The cash-flow chart adds up the same movements.
        FlussoCassa flusso;
        QVERIFY(CalcolaFlussoCassa(arch.c, cercato, flusso).ok());
        double incassiMesi = 0;
        // The chart splits the receipts by month, so their sum shows a movement that was lost or
        // counted twice.
        for (const MeseFlusso& m : flusso.mesi) {
            incassiMesi += m.incassi;
        }
        QCOMPARE(FormattaTotale(incassiMesi), FormattaTotale(incassi));

        // And so does the printout.
        IntestazioneAzienda azienda;
        RichiestaReport richiesta = RichiestaStampa(arch.c, cercato, true, azienda);
        richiesta.fileReport = QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt");
        Report report;
        // Preparing must succeed even when the search finds nothing; the report then has zero
        // rows.
        const EsitoReport esito = report.Prepara(arch.c, richiesta);
        QVERIFY2(esito.ok(), qPrintable(esito.messaggio));
        QCOMPARE(report.NumeroRighe(), qsizetype(attese.size()));
    }

    // The operations on all movements shown touch the movements found, and no other.
    void operazioniSuiMostrati() {
        ArchivioTemporaneo arch;
        arch.AggiungiMovimenti(Movimenti_);
        Filtro f;
        f.AnnoRif.clear();
        f.Ricerca = QStringLiteral("caffe");
        qint64 n = 0;
        QVERIFY(CambiaStatoSelezione(arch.c, f, QStringLiteral("Visto"), &n).ok());
        QCOMPARE(n, qint64(3));
        QCOMPARE(arch.Valore(QStringLiteral(
                                 "SELECT count(*) FROM TabellaMovimenti WHERE Stato = 'Visto'"))
                     .toInt(),
                 3);
        // The same filter still finds the three after the change, because their word is in the
        // description. The state is searched as well, so a filter on "saldato" would have lost
        // them once they became "Visto".
        QVERIFY(CancellaMovimentiSelezione(arch.c, f, &n).ok());
        QCOMPARE(n, qint64(3));
        // Twelve movements less three leave nine, the closed one included.
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(),
                 int(std::size(Movimenti_)) - 3);
    }

    void rigaDiComando() {
        ArchivioTemporaneo arch;
        arch.AggiungiMovimenti(Movimenti_);
        const EsitoCli e = EseguiCli({QStringLiteral("elenca"), arch.Percorso(),
                                      QStringLiteral("--cerca"), QStringLiteral("CAFFÈ bar")});
        QCOMPARE(e.codice, 0);
        const QStringList righe = e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two movements and four further lines, the first three of which are the count and the two
        // totals. The movement of 2025 is listed before that of 2024.
        QCOMPARE(righe.size(), 2 + 4);
        QVERIFY(righe.at(0).contains(QStringLiteral("Caffe\u0300 al banco")));
        QVERIFY(righe.at(1).contains(QStringLiteral("Caffè e brioche")));
        QCOMPARE(righe.at(2), QStringLiteral("N° Movim.: 2"));
        QCOMPARE(righe.at(3), QStringLiteral("INCASSI: € 0,00"));
        // 12.50 for the brioche plus 2.00 at the counter; neither movement has a receipt.
        QCOMPARE(righe.at(4), QStringLiteral("PAGAMENTI: € 14,50"));

        // Open and closed together: the closed "Fattura 120" too.
        const EsitoCli entrambi =
            EseguiCli({QStringLiteral("elenca"), arch.Percorso(), QStringLiteral("--cerca"),
                       QStringLiteral("fattura 12"), QStringLiteral("--aperti-e-chiusi")});
        QCOMPARE(entrambi.codice, 0);
        // The line break is part of the text looked for, so that a count such as 20 would not pass
        // as 2.
        QVERIFY(entrambi.out.contains(QStringLiteral("N° Movim.: 2\n")));
        // The command line refuses the two options together with exit code 2, whereas in a Filtro
        // with both flags set ApertiEChiusi prevails.
        QCOMPARE(EseguiCli({QStringLiteral("elenca"), arch.Percorso(), QStringLiteral("--chiusi"),
                            QStringLiteral("--aperti-e-chiusi")})
                     .codice,
                 2);
    }
};

// The tests run under a main without a GUI application, and the generated moc code follows since
// the class is declared in this source.
QTEST_GUILESS_MAIN(TestRicerca)
#include "tst_Ricerca.moc"
