/*
 * Checks the order and the selection of the movements against a small fixed set, by more than one
 * path. Each test row starts from a fresh archive filled from Movimenti_, and the tests pass one
 * Filtro to the database reading, to the in-place sort or to the printout and compare what comes
 * back. The expected order is worked out here from the array, without the archive, and turned into
 * keys through chiavi. The remaining tests check the ORDER BY text, the totals for open, closed
 * and both, and the colour the grid's model gives closed rows.
 */
#include <QTest>
#include <algorithm>
#include <memory>

#include "archive/Motore.h"
#include "output/MotoreReport.h"
#include "output/Stampa.h"
#include "schedule/Griglia.h"
#include "support/ArchivioTemporaneo.h"

// Makes the enum a type the test data table can store: addColumn and QFETCH carry their values by
// metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Filtro::Colonna)

namespace {
using Voce = VoceMovimento;

// Letter case mixed, equal values (the key must then decide), negative and zero amounts.
const Voce Movimenti_[] = {
    {"2024-03-05", "fattura 3", "Rossi", "B2", "RID", "Saldato", 12.5, 0, 0},
    {"2024-01-10", "Affitto", "bianchi", "a1", "Bonifico", "Insoluto", 800, 0, 0},
    {"2024-03-05", "Canone", "ROSSI", "", "bonifico", "insoluto", 0, 1200, 0},
    {"2023-12-31", "acconto", "Verdi", "C3", "Contanti", "", -50, 0, 1},
    {"2025-06-01", "Zucchero", "Bianchi", "b2", "RID", "Saldato", 0, 0.5, 0},
    {"2024-02-29", "Fattura 3", "Amato", "a1", "RiBa", "Saldato", 800, 99.99, 1},
};

QString Testo(const char* t) {
    return QString::fromUtf8(t);
}
}  // namespace

class TestOrdinamento : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    // chiavi[i] is the archive's key of Movimenti_[i]. The tests count on keys growing with i, so
    // that comparing positions is the same as comparing keys.
    QList<qint64> chiavi;

  private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so what one
    // row writes, such as the emptied flag in aperteChiuseOEntrambe, is not seen by the next.
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        chiavi = arch->AggiungiMovimenti(Movimenti_);
    }

    void perColonna_data() {
        QTest::addColumn<Filtro::Colonna>("colonna");
        QTest::addColumn<bool>("decrescente");
        // Eight columns in two directions make sixteen rows. Nessuna is left out because it stands
        // for the stored order, which has a test of its own.
        const std::pair<const char*, Filtro::Colonna> colonne[] = {
            {"data", Filtro::Colonna::DataScadenza},
            {"descrizione", Filtro::Colonna::Descrizione},
            {"cliente", Filtro::Colonna::CliFor},
            {"riferimento", Filtro::Colonna::Riferimento},
            {"modalità", Filtro::Colonna::ModalitaPagamento},
            {"pagamento", Filtro::Colonna::Pagamento},
            {"incasso", Filtro::Colonna::Incasso},
            {"stato", Filtro::Colonna::Stato}};
        for (const auto& [nome, colonna] : colonne) {
            QTest::newRow(qPrintable(QStringLiteral("%1 crescente").arg(QString::fromUtf8(nome))))
                << colonna << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 decrescente").arg(QString::fromUtf8(nome))))
                << colonna << true;
        }
    }
    // The grid's rows equal the movements sorted here by the same column, letter case not
    // counting, equal values in the order of their keys in the same direction; open and closed
    // together so that every movement takes part.
    void perColonna() {
        QFETCH(Filtro::Colonna, colonna);
        QFETCH(bool, decrescente);
        QList<int> attese;
        for (int i = 0; i < int(std::size(Movimenti_)); ++i) {
            attese << i;
        }
        const auto chiave = [&](int i) -> QVariant {
            const Voce& v = Movimenti_[i];
            switch (colonna) {
                // The dates are ISO text, year first, so comparing them as text puts them in time
                // order.
                case Filtro::Colonna::DataScadenza:
                    return Testo(v.data);
                // Lower case makes "fattura 3" and "Fattura 3" equal, which leaves positions 0 and
                // 5 to be told apart by their keys.
                case Filtro::Colonna::Descrizione:
                    return Testo(v.descrizione).toLower();
                case Filtro::Colonna::CliFor:
                    return Testo(v.clifor).toLower();
                case Filtro::Colonna::Riferimento:
                    return Testo(v.riferimento).toLower();
                case Filtro::Colonna::ModalitaPagamento:
                    return Testo(v.modalita).toLower();
                // Amounts stay numbers, so -50 comes before 0 and 12.5 before 800.
                case Filtro::Colonna::Pagamento:
                    return v.pagamento;
                case Filtro::Colonna::Incasso:
                    return v.incasso;
                case Filtro::Colonna::Stato:
                    return Testo(v.stato).toLower();
                case Filtro::Colonna::Nessuna:
                    break;
            }
            // Reached only for Nessuna, which no data row passes.
            return {};
        };
        // For payments ascending the positions come out 3, 2, 4, 0, 1, 5: -50, then the two zeros,
        // 12.5, and the two 800s. Descending gives exactly the reverse, 5, 1, 0, 4, 2, 3, because
        // ties turn round too.
        std::stable_sort(attese.begin(), attese.end(), [&](int a, int b) {
            const QVariant ka = chiave(a);
            const QVariant kb = chiave(b);
            const auto ordine = QVariant::compare(ka, kb);
            // Positions differ, so no two movements are left tied and only one order can be right.
            // A tie broken the same way in both directions would fail the descending rows.
            if (ordine == QPartialOrdering::Equivalent) {
                return decrescente ? a > b : a < b;
            }
            return decrescente ? ordine == QPartialOrdering::Greater
                               : ordine == QPartialOrdering::Less;
        });
        QList<qint64> chiaviAttese;
        for (const int i : attese) {
            chiaviAttese << chiavi.at(i);
        }

        Filtro f;
        f.ApertiEChiusi = true;
        f.colonnaOrdine = colonna;
        f.decrescente = decrescente;
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch->c, f, righe).ok());
        QList<qint64> lette;
        for (qsizetype i = 0; i < righe.size(); ++i) {
            lette << righe.Indice(i);
        }
        QCOMPARE(lette, chiaviAttese);

        // The rows read in the stored order and then sorted in place (as the window does) come
        // out the same.
        Filtro memorizzato = f;
        memorizzato.colonnaOrdine = Filtro::Colonna::Nessuna;
        // The rows of the first reading are still in righe. The comparison below needs this load
        // to replace them: six keys, not twelve.
        QVERIFY(CaricaMovimenti(arch->c, memorizzato, righe).ok());
        righe.Ordina(colonna, decrescente);
        lette.clear();
        for (qsizetype i = 0; i < righe.size(); ++i) {
            lette << righe.Indice(i);
        }
        QCOMPARE(lette, chiaviAttese);
        // The keys alone would not show a sort that moved them without their cells, so the first
        // row's text is compared with the movement its key belongs to.
        QCOMPARE(righe.Riga(0).Descrizione,
                 Testo(Movimenti_[chiavi.indexOf(chiaviAttese.front())].descrizione));

        // The printout takes the same order from its sort field.
        const QString campo = CampoOrdinamento(f);
        // The sort field's first character is its direction, minus for descending and plus for
        // ascending.
        QVERIFY(campo.startsWith(decrescente ? QLatin1Char('-') : QLatin1Char('+')));
        IntestazioneAzienda azienda;
        RichiestaReport r = RichiestaStampa(arch->c, f, false, azienda);
        r.fileReport = QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt");
        Report report;
        const EsitoReport esito = report.Prepara(arch->c, r);
        QVERIFY2(esito.ok(), qPrintable(esito.messaggio));
        QCOMPARE(report.NumeroRighe(), qsizetype(std::size(Movimenti_)));
    }

    // Without a heading clicked the stored option orders the grid, as it always has.
    void senzaColonnaLOrdineMemorizzato() {
        Filtro f;
        f.ApertiEChiusi = true;
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch->c, f, righe).ok());
        // The last movement added has the highest key, so the default order puts it first.
        QCOMPARE(righe.Indice(0), chiavi.last());
        const std::unique_ptr<Motore> motore = CreaMotore(arch->Percorso());
        QCOMPARE(OrdineGriglia(f, *motore), QStringLiteral(" ORDER BY Indice DESC"));
        // Ordering by date keeps the key as second term; without it the two movements of
        // 2024-03-05 would have no fixed order.
        f.ordine = Filtro::Ordine::Data;
        // A server puts Nulls last descending only when told, as a file does on its own.
        QCOMPARE(OrdineGriglia(f, *motore),
                 motore->Server()
                     ? QStringLiteral(" ORDER BY DataScadenza DESC NULLS LAST, Indice DESC")
                     : QStringLiteral(" ORDER BY DataScadenza DESC, Indice DESC"));
    }

    void aperteChiuseOEntrambe_data() {
        QTest::addColumn<bool>("chiusi");
        QTest::addColumn<bool>("entrambi");
        QTest::addColumn<int>("righe");
        QTest::addColumn<QString>("incassi");
        // The expected counts cover only the six movements of the array. Open receipts are 1200 +
        // 0.5 = 1200.50, the closed one is 99.99, and both together make 1300.49.
        QTest::newRow("aperti") << false << false << 4 << QStringLiteral("€ 1.200,50");
        QTest::newRow("chiusi") << true << false << 2 << QStringLiteral("€ 99,99");
        QTest::newRow("entrambi") << false << true << 6 << QStringLiteral("€ 1.300,49");
        QTest::newRow("entrambi vince su chiusi")
            << true << true << 6 << QStringLiteral("€ 1.300,49");
    }
    void aperteChiuseOEntrambe() {
        QFETCH(bool, chiusi);
        QFETCH(bool, entrambi);
        QFETCH(int, righe);
        QFETCH(QString, incassi);
        // A movement whose closed flag is empty is open to no one but "both".
        const qint64 senza =
            arch->AggiungiMovimento(QStringLiteral("2024-05-05"), QStringLiteral("Senza flag"),
                                    QStringLiteral("Neri"), 1, 0);
        arch->Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = NULL WHERE Indice = ?"),
                     {senza});
        Filtro f;
        f.Chiusi = chiusi;
        f.ApertiEChiusi = entrambi;
        RigheMovimenti lette;
        Totali totali;
        QVERIFY(CaricaSelezione(arch->c, f, lette, totali).ok());
        // The movement with the empty flag adds one row only under "both": 7 there, but still 4
        // open and 2 closed.
        QCOMPARE(lette.size(), qsizetype(righe + (entrambi ? 1 : 0)));
        // That extra movement has no receipt, so the expected total is the same whether it is
        // selected or not.
        QCOMPARE(totali.TotaleIncassi, incassi);
        // The printout selects the same movements.
        IntestazioneAzienda azienda;
        RichiestaReport r = RichiestaStampa(arch->c, f, false, azienda);
        r.fileReport = QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt");
        Report report;
        QVERIFY(report.Prepara(arch->c, r).ok());
        QCOMPARE(report.NumeroRighe(), lette.size());
    }

    void grigioPerIChiusi() {
        Filtro f;
        f.ApertiEChiusi = true;
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch->c, f, righe).ok());
        ModelloMovimenti m;
        m.Imposta(std::move(righe));
        // The loop keeps the last closed and the last open row it meets. Starting from -1 lets the
        // check after it stop the test if either kind is missing.
        int chiusa = -1;
        int aperta = -1;
        for (int r = 0; r < m.rowCount(); ++r) {
            (m.Righe().Chiuso(r) ? chiusa : aperta) = r;
        }
        QVERIFY(chiusa >= 0 && aperta >= 0);
        const auto colore = [&](int r) {
            return m.data(m.index(r, ModelloMovimenti::ColDescrizione), Qt::ForegroundRole);
        };
        // With the option off even a closed row has no colour of its own; an invalid value leaves
        // the choice to the view.
        QVERIFY(!colore(chiusa).isValid());
        m.ImpostaGrigioChiusi(true);
        QCOMPARE(colore(chiusa).value<QColor>(), ModelloMovimenti::ColoreChiuso());
        QVERIFY(!colore(aperta).isValid());
    }
};

// Runs on a QCoreApplication, so no display is needed; QColor is a plain value and works without
// one. The .moc is included below because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestOrdinamento)
#include "tst_Ordinamento.moc"
