/*
 * Checks the path from stored movements to what the grid shows: rows loaded through a filter,
 * totals computed from the same selection, and the table model that receives the rows. The
 * database tests fill a temporary archive, call the loading functions with a Filtro and compare
 * formatted Italian text, while the model tests build rows in memory and need no archive. In the
 * model, rows go in first through Imposta, and highlight and due date settings are then laid over
 * them. No state passes from one test to another.
 */
#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include "schedule/Griglia.h"
#include "support/ArchivioTemporaneo.h"

// Lets a Filtro travel inside a QVariant, which the data table of totali needs for its first
// column.
Q_DECLARE_METATYPE(Filtro)

namespace {
// Three rows with default cells, for tests where only the number of rows matters. A fresh set is
// built on each call, so a model can be filled twice without sharing anything.
RigheMovimenti TreRigheVuote() {
    RigheMovimenti righe;
    for (int i = 0; i < 3; ++i) {
        righe.Aggiungi(CelleMovimento{});
    }
    return righe;
}
}  // namespace

class TestGriglia : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Follows stored values to the texts of a row: ISO dates turn into day/month/year and amounts
    // get dots for thousands and a comma with two decimals. Rows come back with the last added
    // first, so the first movement is found at index 1.
    void righe() {
        ArchivioTemporaneo arch;
        const qint64 k =
            arch.AggiungiMovimento(QStringLiteral("2024-03-05"), "Fattura 12", "Rossi Srl",
                                   1234567.5, 0, "Insoluto", 0, "Bonifico", "Rif. 7");
        // 0.001 is not zero, yet it rounds to 0,00 at two decimals. It shows that blanking looks
        // at the displayed amount rather than the stored one.
        arch.AggiungiMovimento(QStringLiteral("2024-03-06"), "Nota", "Bianchi", -250, 0.001);
        arch.AggiungiMovimento(QStringLiteral("2024-03-07"), "Chiuso", "Bianchi", 0, 12.3456, {},
                               1);

        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch.c, Filtro{}, righe).ok());
        // Three movements were added, but the default filter keeps the open ones and the third is
        // closed.
        QCOMPARE(righe.size(), std::size_t(2));
        const RigaMovimento& r = righe[1];
        QCOMPARE(r.Indice, k);
        QCOMPARE(r.DataScadenza, QStringLiteral("05/03/2024"));
        QCOMPARE(r.Descrizione, QStringLiteral("Fattura 12"));
        QCOMPARE(r.CliFor, QStringLiteral("Rossi Srl"));
        QCOMPARE(r.Riferimento, QStringLiteral("Rif. 7"));
        QCOMPARE(r.ModalitaPagamento, QStringLiteral("Bonifico"));
        QCOMPARE(r.Pagamento, QStringLiteral("1.234.567,50"));
        QCOMPARE(r.Incasso, QString());  // 0 shows as an empty cell
        QCOMPARE(r.Stato, QStringLiteral("Insoluto"));
        QCOMPARE(r.Chiuso, 0);
        // An amount that shows as 0,00 is blank too; a NULL state reads as empty.
        QCOMPARE(righe[0].Pagamento, QStringLiteral("-250,00"));
        QCOMPARE(righe[0].Incasso, QString());
        QCOMPARE(righe[0].Stato, QString());

        // The same container is loaded again: the size of 1 below proves that a load replaces the
        // old rows instead of adding to them. The amount 12.3456 rounds up to 12,35.
        Filtro chiusi;
        chiusi.Chiusi = true;
        QVERIFY(CaricaMovimenti(arch.c, chiusi, righe).ok());
        QCOMPARE(righe.size(), qsizetype(1));
        QCOMPARE(righe[0].Incasso, QStringLiteral("12,35"));
        QCOMPARE(righe[0].Chiuso, 1);
    }

    void valoriRipetutiCondivisi() {
        // A million rows must stay light: a customer, method or state that recurs is held once,
        // not once a row. 5000 rows naming one long customer would hold a megabyte of it alone.
        ArchivioTemporaneo arch;
        // 206 characters, long enough that one copy per row would outweigh the rest of the row's
        // data.
        const QString cliente = QStringLiteral("Rossi ") + QString(200, QLatin1Char('x'));
        // One recursive statement adds all 5000 rows, described F1 to F5000, much faster than as
        // many single inserts.
        arch.Esegui(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "5000) INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, "
                        "Pagamento, Incasso, Stato, ModalitaPagamento, Chiuso) SELECT "
                        "'2024-03-05', 'F' || i, ?, 10, 0, 'Insoluto', 'Bonifico', 0 FROM n"),
                    {cliente});
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch.c, Filtro{}, righe).ok());
        QCOMPARE(righe.size(), qsizetype(5000));
        // The limit is 1,536,000 bytes. The name alone, repeated 5000 times at one byte per
        // character, would take 1,030,000 and leave about 100 bytes a row for everything else; at
        // two bytes per character it would already exceed the limit.
        QVERIFY2(righe.MemoriaUsata() < 1500 * 1024,
                 qPrintable(QString::number(righe.MemoriaUsata())));
        // First, middle and last row, to see that shared values are still found correctly across
        // the whole set. The newest comes first, so index 0 reads F5000 and index 4999 reads F1.
        for (const qsizetype i : {qsizetype(0), qsizetype(2500), qsizetype(4999)}) {
            const RigaMovimento r = righe[i];
            QCOMPARE(r.CliFor, cliente);
            QCOMPARE(r.Stato, QStringLiteral("Insoluto"));
            QCOMPARE(r.ModalitaPagamento, QStringLiteral("Bonifico"));
            QCOMPARE(r.DataScadenza, QStringLiteral("05/03/2024"));
            QCOMPARE(r.Pagamento, QStringLiteral("10,00"));
            QCOMPARE(r.Descrizione, QStringLiteral("F%1").arg(5000 - i));
        }
    }

    // A failed load must not leave the rows of the previous one on show. The first load succeeds
    // on purpose: without a row in the container, finding it empty at the end would prove nothing.
    void righeFallite() {
        ArchivioTemporaneo arch;
        arch.AggiungiMovimento(QStringLiteral("2024-03-05"), "A", "X", 1, 0);
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch.c, Filtro{}, righe).ok());
        QCOMPARE(righe.size(), qsizetype(1));
        // The changed path names a file that does not exist. The load has to report that, not
        // create an empty archive and return no rows.
        arch.c.PercorsoArchivio += QStringLiteral(".manca");
        const ErroreDB e = CaricaMovimenti(arch.c, Filtro{}, righe);
        QCOMPARE(e.codice, CodiciErrore::FileNonTrovato);
        QVERIFY(righe.empty());
    }

    // Each row gives a filter and the four texts expected from the six movements that totali
    // inserts. Expected amounts include the euro sign, since the functions deliver text ready for
    // display.
    void totali_data() {
        QTest::addColumn<Filtro>("filtro");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("incassi");
        QTest::addColumn<QString>("pagamenti");
        QTest::addColumn<QString>("saldo");

        Filtro tutti;
        // The movement with both amounts at zero counts among the 4 but adds nothing: 1000
        // received less 1000 + 250 paid gives -250. The two filters by kind leave it out, hence 1
        // and 2 further down.
        QTest::newRow("aperti") << tutti << "4"
                                << "€ 1.000,00"
                                << "€ 1.250,00"
                                << "€ -250,00";
        Filtro incassi;
        incassi.SoloIncassi = true;
        QTest::newRow("solo incassi") << incassi << "1"
                                      << "€ 1.000,00"
                                      << "€ 0,00"
                                      << "€ 1.000,00";
        Filtro pagamenti;
        pagamenti.SoloPagamenti = true;
        QTest::newRow("solo pagamenti") << pagamenti << "2"
                                        << "€ 0,00"
                                        << "€ 1.250,00"
                                        << "€ -1.250,00";
        Filtro chiusi;
        chiusi.Chiusi = true;
        // The sign goes before the euro symbol in a negative total and after it in a negative
        // balance, so the two need different formatting. The balance is -1234.50 - 1234567.50 =
        // -1235802.00.
        QTest::newRow("chiusi, totale negativo") << chiusi << "2"
                                                 << "-€ 1.234,50"
                                                 << "€ 1.234.567,50"
                                                 << "€ -1.235.802,00";
        Filtro nessuno;
        nessuno.CliFor = QStringLiteral("Nessuno");
        // A selection without movements gives zeros written out in full, not empty texts.
        QTest::newRow("nessun movimento") << nessuno << "0"
                                          << "€ 0,00"
                                          << "€ 0,00"
                                          << "€ 0,00";
    }
    void totali() {
        QFETCH(Filtro, filtro);
        QFETCH(QString, numero);
        QFETCH(QString, incassi);
        QFETCH(QString, pagamenti);
        QFETCH(QString, saldo);

        ArchivioTemporaneo arch;
        arch.AggiungiMovimento(QStringLiteral("2024-01-01"), "incasso", "A", 0, 1000);
        arch.AggiungiMovimento(QStringLiteral("2024-01-02"), "pagamento", "A", 1000, 0);
        arch.AggiungiMovimento(QStringLiteral("2024-01-03"), "pagamento", "A", 250, 0);
        arch.AggiungiMovimento(QStringLiteral("2024-01-04"), "nulla", "A", 0, 0);
        arch.AggiungiMovimento(QStringLiteral("2024-01-05"), "storno", "A", 0, -1234.5, {}, 1);
        arch.AggiungiMovimento(QStringLiteral("2024-01-06"), "grande", "A", 1234567.5, 0, {}, 1);

        // The two calls complete the same object: one fills in the number of movements, the other
        // the amounts and the balance. Neither may wipe what the other wrote.
        Totali t;
        QVERIFY(CalcolaTotaleMovimenti(arch.c, filtro, t).ok());
        QVERIFY(CalcolaTotali(arch.c, filtro, t).ok());
        QCOMPARE(t.TotaleMovimenti, numero);
        QCOMPARE(t.TotaleIncassi, incassi);
        QCOMPARE(t.TotalePagamenti, pagamenti);
        QCOMPARE(t.Saldo, saldo);
    }

    void totaliComeLAggiornamento() {
        // A thousand cents beside a very large amount and its reversal: a naive sum loses some
        // of them. The totals alone and the refresh must show the same, exact, figures.
        ArchivioTemporaneo arch;
        // Near 1e12 a double moves in steps of about 0.000122, so adding 0.01 really adds
        // 0.010009765625. A thousand such additions make 10.009765625, which would show as 10,01
        // once the large amount is reversed.
        arch.AggiungiMovimento(QStringLiteral("2024-01-01"), "enorme", "A", 1e12, 1e12);
        arch.Esegui(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, Pagamento, Incasso, Chiuso) "
            "SELECT '2024-01-02', 'centesimo', 0.01, 0.01, 0 FROM n"));
        arch.AggiungiMovimento(QStringLiteral("2024-01-03"), "storno", "A", -1e12, -1e12);

        // Rounding errors depend on the order of the additions, so the figures are checked with
        // both sort orders.
        for (const Filtro::Ordine ordine : {Filtro::Ordine::Inserimento, Filtro::Ordine::Data}) {
            Filtro f;
            f.ordine = ordine;
            // Here count and amounts come from two calls, below rows and totals come from one.
            // Both ways have to agree for the same filter.
            Totali separati;
            QVERIFY(CalcolaTotaleMovimenti(arch.c, f, separati).ok());
            QVERIFY(CalcolaTotali(arch.c, f, separati).ok());
            RigheMovimenti righe;
            Totali insieme;
            QVERIFY(CaricaSelezione(arch.c, f, righe, insieme).ok());

            QCOMPARE(insieme.TotaleIncassi, QStringLiteral("€ 10,00"));
            QCOMPARE(insieme.TotalePagamenti, QStringLiteral("€ 10,00"));
            QCOMPARE(separati.TotaleMovimenti, insieme.TotaleMovimenti);
            QCOMPARE(separati.TotaleIncassi, insieme.TotaleIncassi);
            QCOMPARE(separati.TotalePagamenti, insieme.TotalePagamenti);
            QCOMPARE(separati.Saldo, insieme.Saldo);
            // The values behind the texts have to match too, not just their formatted form.
            QCOMPARE(separati.incassi, insieme.incassi);
            QCOMPARE(separati.pagamenti, insieme.pagamenti);
        }
    }

    // Unlike rows, which are emptied when a load fails, totals keep their earlier values. Both
    // functions must therefore write to the object only after they have succeeded.
    void totaliFallitiLascianoIValori() {
        ArchivioTemporaneo arch;
        arch.c.PercorsoArchivio += QStringLiteral(".manca");
        Totali t;
        t.TotaleMovimenti = QStringLiteral("9");
        t.Saldo = QStringLiteral("€ 1,00");
        QVERIFY(!CalcolaTotaleMovimenti(arch.c, Filtro{}, t).ok());
        QVERIFY(!CalcolaTotali(arch.c, Filtro{}, t).ok());
        QCOMPARE(t.TotaleMovimenti, QStringLiteral("9"));
        QCOMPARE(t.Saldo, QStringLiteral("€ 1,00"));
    }

    // The filled row sits between two empty ones, so an error in the row index would show up as
    // missing values.
    void modello() {
        ModelloMovimenti m;
        RigheMovimenti righe;
        CelleMovimento vuota;
        CelleMovimento celle;
        celle.Indice = 42;
        celle.DataScadenza = "2024-03-05";
        celle.Pagamento = 1;
        celle.Stato = "Saldato";
        celle.Chiuso = 1;
        righe.Aggiungi(vuota);
        righe.Aggiungi(celle);
        righe.Aggiungi(vuota);
        // The rows are moved into the model, so righe must not be read after this line.
        m.Imposta(std::move(righe));

        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.columnCount(), 10);
        QCOMPARE(m.index(1, ModelloMovimenti::ColIndice).data().toLongLong(), 42);
        QCOMPARE(m.index(1, ModelloMovimenti::ColData).data().toString(), "05/03/2024");
        QCOMPARE(m.index(1, ModelloMovimenti::ColPagamento).data().toString(), "1,00");
        QCOMPARE(m.index(1, ModelloMovimenti::ColStato).data().toString(), "Saldato");
        QCOMPARE(m.index(1, ModelloMovimenti::ColChiuso).data().toInt(), 1);

        // The titles follow the order of the columns, and the key column has an empty one. Moving
        // a column means changing this list too.
        const QStringList titoli{"",
                                 "Data Scad.",
                                 "Descrizione",
                                 "Cliente/Fornitore",
                                 "Riferimento",
                                 "Mod. Pagamento",
                                 "Pagamento",
                                 "Incasso",
                                 "Stato",
                                 "Chiuso"};
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titoli[c]);
        }

        // Reads the alignment of row 0, which is empty: alignment depends on the column and not on
        // the content.
        const auto allineamento = [&](int c) {
            return m.index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        };
        QCOMPARE(allineamento(ModelloMovimenti::ColPagamento), Qt::AlignRight | Qt::AlignBottom);
        QCOMPARE(allineamento(ModelloMovimenti::ColIncasso), Qt::AlignRight | Qt::AlignBottom);
        // One baseline for the whole row.
        for (int c = ModelloMovimenti::ColData; c <= ModelloMovimenti::ColStato; ++c) {
            QCOMPARE(allineamento(c) & Qt::AlignVertical_Mask, Qt::AlignBottom);
        }
    }

    void evidenziata() {
        ModelloMovimenti m;
        m.Imposta(TreRigheVuote());
        // The spy is attached after the rows are set, so that it counts just the signals caused by
        // highlighting.
        QSignalSpy cambiati(&m, &QAbstractItemModel::dataChanged);
        QCOMPARE(m.Evidenziata(), -1);

        m.ImpostaEvidenziata(1);
        m.ImpostaEvidenziata(2);
        QCOMPARE(m.Evidenziata(), 2);
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(m.index(2, c).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 255));
            QVERIFY(!m.index(1, c).data(Qt::BackgroundRole).isValid());
        }
        // The first click repaints one row, the second the old and the new one.
        QCOMPARE(cambiati.size(), 3);

        // Row 7 does not exist in a model of three rows. An index out of range clears the
        // highlight instead of being kept for later.
        m.ImpostaEvidenziata(7);
        QCOMPARE(m.Evidenziata(), -1);
        m.ImpostaEvidenziata(0);
        // New rows drop the highlight even though row 0 still exists, because the same position
        // may now hold another movement.
        m.Imposta(TreRigheVuote());
        QCOMPARE(m.Evidenziata(), -1);
        QVERIFY(!m.index(0, 0).data(Qt::BackgroundRole).isValid());
    }

    // The colour of the due date and of the receipt, by the day the model is told is today.
    void urgenza_data() {
        QTest::addColumn<int>("giorni");  // the due date, days from today
        QTest::addColumn<int>("chiuso");
        QTest::addColumn<double>("incasso");
        QTest::addColumn<int>("attesa");  // Urgenza
        const int scaduto = int(Urgenza::Scaduto);
        const int inScadenza = int(Urgenza::InScadenza);
        const int nessuna = int(Urgenza::Nessuna);
        QTest::newRow("ieri") << -1 << 0 << 100.0 << scaduto;
        QTest::newRow("un anno fa") << -365 << 0 << 100.0 << scaduto;
        QTest::newRow("oggi") << 0 << 0 << 100.0 << inScadenza;
        QTest::newRow("fra 7 giorni") << 7 << 0 << 100.0 << inScadenza;
        QTest::newRow("fra 8 giorni") << 8 << 0 << 100.0 << nessuna;
        QTest::newRow("ieri ma chiuso") << -1 << 1 << 100.0 << nessuna;
        QTest::newRow("oggi ma chiuso") << 0 << 1 << 100.0 << nessuna;
        // With a receipt of zero the test stores a payment instead. The row is just as overdue,
        // but its receipt cell stays uncoloured.
        QTest::newRow("pagamento scaduto") << -1 << 0 << 0.0 << scaduto;
    }
    void urgenza() {
        QFETCH(int, giorni);
        QFETCH(int, chiuso);
        QFETCH(double, incasso);
        QFETCH(int, attesa);
        // A fixed day across a month end and a leap day: the rule counts calendar days.
        const QDate oggi(2024, 2, 26);
        const QByteArray data = oggi.addDays(giorni).toString(Qt::ISODate).toLatin1();
        CelleMovimento celle;
        celle.DataScadenza = data;
        celle.Chiuso = chiuso;
        celle.Incasso = incasso;
        // Exactly one of the two amounts is set, so the row is either a receipt or a payment.
        celle.Pagamento = incasso == 0 ? 50 : 0;
        RigheMovimenti righe;
        righe.Aggiungi(celle);
        ModelloMovimenti m;
        m.Imposta(std::move(righe));

        // Until the window says which day it is, nothing is urgent.
        QVERIFY(!m.index(0, ModelloMovimenti::ColData).data(Qt::ForegroundRole).isValid());
        QCOMPARE(m.index(0, ModelloMovimenti::ColData).data(ModelloMovimenti::RuoloUrgenza).toInt(),
                 int(Urgenza::Nessuna));

        m.ImpostaScadenze(oggi, 7);
        const QColor colore = ModelloMovimenti::ColoreUrgenza(Urgenza(attesa));
        // The urgency role answers the same in every column, while the colour is limited to the
        // date and a receipt other than zero. When nothing is urgent, the expected colour is
        // itself invalid and equals QColor(), so the comparison holds for those cases too.
        for (int c = 0; c < ModelloMovimenti::NumeroColonne; ++c) {
            const QModelIndex i = m.index(0, c);
            QCOMPARE(i.data(ModelloMovimenti::RuoloUrgenza).toInt(), attesa);
            const bool colorata = c == ModelloMovimenti::ColData ||
                                  (c == ModelloMovimenti::ColIncasso && incasso != 0);
            QCOMPARE(i.data(Qt::ForegroundRole).value<QColor>(), colorata ? colore : QColor());
        }

        // The highlighted row keeps its ordinary text, whatever its urgency.
        m.ImpostaEvidenziata(0);
        QVERIFY(!m.index(0, ModelloMovimenti::ColData).data(Qt::ForegroundRole).isValid());
        QCOMPARE(m.index(0, ModelloMovimenti::ColData).data(ModelloMovimenti::RuoloUrgenza).toInt(),
                 attesa);
    }

    // Checks the colours by their properties rather than by exact values, so a shade can be
    // adjusted as long as it stays readable and distinct.
    void coloriDistinti() {
        const QColor rosso = ModelloMovimenti::ColoreUrgenza(Urgenza::Scaduto);
        const QColor arancio = ModelloMovimenti::ColoreUrgenza(Urgenza::InScadenza);
        QVERIFY(rosso.isValid() && arancio.isValid() && rosso != arancio);
        QVERIFY(!ModelloMovimenti::ColoreUrgenza(Urgenza::Nessuna).isValid());
        // Red and orange, dark enough to read on the grid's white.
        QVERIFY(rosso.red() > 180 && rosso.green() < 60 && rosso.blue() < 60);
        QVERIFY(arancio.red() > arancio.green() && arancio.green() > arancio.blue());
        QVERIFY(arancio.lightnessF() < 0.5);
    }

    // A new day or a new number of days repaints the rows; the same ones do not.
    void nuovoGiornoRidipinge() {
        CelleMovimento celle;
        celle.DataScadenza = "2024-03-01";
        RigheMovimenti righe;
        righe.Aggiungi(celle);
        ModelloMovimenti m;
        m.Imposta(std::move(righe));
        QSignalSpy cambiati(&m, &QAbstractItemModel::dataChanged);
        // The due date is 1 March. Seen from 20 February it is 10 days away and not urgent, from
        // 23 February exactly 7 and due soon, from 2 March one day past.
        m.ImpostaScadenze(QDate(2024, 2, 20), 7);
        QCOMPARE(m.index(0, 1).data(ModelloMovimenti::RuoloUrgenza).toInt(), int(Urgenza::Nessuna));
        m.ImpostaScadenze(QDate(2024, 2, 20), 7);
        m.ImpostaScadenze(QDate(2024, 2, 23), 7);
        QCOMPARE(m.index(0, 1).data(ModelloMovimenti::RuoloUrgenza).toInt(),
                 int(Urgenza::InScadenza));
        m.ImpostaScadenze(QDate(2024, 3, 2), 7);
        QCOMPARE(m.index(0, 1).data(ModelloMovimenti::RuoloUrgenza).toInt(), int(Urgenza::Scaduto));
        // Four calls but three signals, since the second one repeats the same day and number of
        // days.
        QCOMPARE(cambiati.size(), 3);
        // The third argument of dataChanged lists the changed roles. The text colour must be named
        // there explicitly: an empty list, which in Qt stands for all roles, would fail here.
        QVERIFY(cambiati.back().at(2).value<QList<int>>().contains(Qt::ForegroundRole));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestGriglia)
#include "tst_Griglia.moc"
