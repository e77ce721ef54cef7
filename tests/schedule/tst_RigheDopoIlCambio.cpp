/*
 * Checks that rows and totals brought up to date in place after a write match a full read of the
 * same selection. Each data row of comeLettaDaCapo pairs an order with a change: the test fills
 * the model and the totals, writes the change to the archive, hands the removed and written keys
 * to AggiornaDalCambio, then reads the selection again and compares. The other tests hold
 * RigheMovimenti to the archive's order for undated movements and for rows put in and taken out
 * singly. They share one temporary archive, which init empties and refills before every test
 * function and data row.
 */
#include <QAbstractItemModelTester>
#include <QTest>
#include <memory>

#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FiltroDiProva.h"

// Lets a Filtro be a column of the test data, streamed in by the _data functions and taken back by
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Filtro)

namespace {
// Equal dates, equal texts in another letter case, equal values where only the key decides, a
// closed movement and one of another year.
const VoceMovimento Movimenti_[] = {
    {"2024-03-05", "fattura 3", "Rossi", "B2", "RID", "Saldato", 12.5, 0, 0},
    {"2024-01-10", "Affitto", "bianchi", "a1", "Bonifico", "Insoluto", 800, 0, 0},
    {"2024-03-05", "Canone", "ROSSI", "", "bonifico", "insoluto", 0, 1200, 0},
    {"2024-12-31", "acconto", "Verdi", "C3", "Contanti", "", -50, 0, 0},
    {"2024-06-01", "Zucchero", "Bianchi", "b2", "RID", "Saldato", 0, 0.5, 0},
    {"2024-02-29", "Fattura 3", "Amato", "a1", "RiBa", "Saldato", 800, 99.99, 1},
    {"2023-11-30", "vecchia", "Neri", "z", "RID", "Insoluto", 10, 0, 0},
    {"2024-03-05", "Fattura 3", "rossi", "B2", "RID", "Saldato", 12.5, 0, 0},
    // Amounts below the cent: totals that end in half a cent round as the exact sum does.
    {"2024-08-08", "Mezzo", "Neri", "h", "RID", "Saldato", 0.0015, 0.0035, 0},
    {"2024-08-09", "Mezzo", "Neri", "h", "RID", "Saldato", 0.1, 0.2, 0},
};

// What is written, as the main window writes it.
enum class Cambio {
    // Each value needs a row in cambi and a case in the switch of comeLettaDaCapo. The switch has
    // no default, so a value without a case would write nothing and compare the grid with an
    // unchanged archive.
    NuovoDentro,
    NuovoAltroAnno,
    NuovoChiuso,
    Sovrascritto,
    SovrascrittoChiuso,
    SovrascrittoAltroAnno,
    EntraNellaSelezione,
    Cancellato,
    Rate,
    StatoCambiato,
    CliForCambiato,
    NonPiuTrovato,
    CambiatoDaUnAltraCopia,
};

Movimento Nuovo(const char* data, const char* descrizione, double pagamento, double incasso,
                bool chiuso = false) {
    // Indice stays unset, which is what makes SalvaMovimento add a movement and hand back a new
    // key instead of overwriting one.
    Movimento m;
    m.DataScadenza = QDate::fromString(QLatin1String(data), Qt::ISODate);
    m.Descrizione = QString::fromUtf8(descrizione);
    m.CliFor = QStringLiteral("Rossi");
    m.ModalitaPagamento = QStringLiteral("RID");
    m.Stato = QStringLiteral("Saldato");
    m.Pagamento = pagamento;
    m.Incasso = incasso;
    m.Chiuso = chiuso;
    return m;
}

// The movement of a grid's row, as the entry row would hold it once loaded.
Movimento DallaRiga(const RigheMovimenti& righe, qsizetype i) {
    const RigaMovimento r = righe.Riga(i);
    Movimento m;
    m.Indice = r.Indice;
    // The date and the amounts come from the accessors of the rows, not from RigaMovimento, whose
    // amounts are in the form shown in the grid. Saving the result again therefore writes back the
    // values that were read.
    m.DataScadenza = righe.DataScadenza(i);
    m.Descrizione = r.Descrizione;
    m.CliFor = r.CliFor;
    m.Riferimento = r.Riferimento;
    m.ModalitaPagamento = r.ModalitaPagamento;
    m.Pagamento = righe.Pagamento(i);
    m.Incasso = righe.Incasso(i);
    m.Stato = r.Stato;
    // Any flag other than 1 counts as open here, an empty one included.
    m.Chiuso = r.Chiuso == 1;
    return m;
}
}  // namespace

// Placed after the anonymous namespace is closed, because the macro needs global scope. Cambio can
// still be named from here without a qualifier.
Q_DECLARE_METATYPE(Cambio)

// The grid brought up to date from a change alone equals the grid read afresh: the same rows in
// the same order, the same count and totals, in every order the grid knows.
class TestRigheDopoIlCambio : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;

    // The selection read as the window reads it: in the archive's order, then a heading's order
    // put on the rows.
    void Leggi(const Filtro& filtro, RigheMovimenti& righe, Totali& totali) {
        // Only the heading's column is cleared, and only in a copy. The rest of the filter still
        // goes to the query, and the caller's filter keeps the column for the sort below.
        Filtro lettura = filtro;
        lettura.colonnaOrdine = Filtro::Colonna::Nessuna;
        // QVERIFY returns without a value when it fails, so the function has to be void and gives
        // its results back through the references.
        QVERIFY(CaricaSelezione(arch->c, lettura, righe, totali).ok());
        righe.Ordina(filtro.colonnaOrdine, filtro.decrescente);
    }

    static QList<RigaMovimento> Tutte(const RigheMovimenti& righe) {
        // Copied into a list so that QCOMPARE can go through two grids row by row and name the
        // first index that differs.
        QList<RigaMovimento> tutte;
        for (qsizetype i = 0; i < righe.size(); ++i) {
            tutte << righe.Riga(i);
        }
        return tutte;
    }

  private Q_SLOTS:
    void initTestCase() { arch = std::make_unique<ArchivioTemporaneo>(); }
    // Runs before each data row too, so a change written by one case is gone before the next. Keys
    // are not reset by any statement here, so the tests take them from the rows or from the save
    // and don't assume numbers.
    void init() {
        arch->Esegui(QStringLiteral("DELETE FROM TabellaMovimenti"));
        arch->AggiungiMovimenti(Movimenti_);
    }
    void cleanupTestCase() { arch.reset(); }

    void comeLettaDaCapo_data() {
        QTest::addColumn<Filtro>("ordine");
        QTest::addColumn<Cambio>("cambio");
        // How many of the written movements the filter leaves out of the grid afterwards. Removed
        // keys don't count: a deletion expects 0, and three instalments with one in 2025 expect 1.
        QTest::addColumn<int>("fuori");
        QList<std::pair<QString, Filtro>> ordini;
        ordini << std::pair{QStringLiteral("inserimento"), FiltroDiProva({})}
               << std::pair{QStringLiteral("per data"), FiltroDiProva({{"perdata", {}}})};
        const std::pair<const char*, Filtro::Colonna> colonne[] = {
            {"data", Filtro::Colonna::DataScadenza},
            {"descrizione", Filtro::Colonna::Descrizione},
            {"cliente", Filtro::Colonna::CliFor},
            {"riferimento", Filtro::Colonna::Riferimento},
            {"modalita", Filtro::Colonna::ModalitaPagamento},
            {"pagamento", Filtro::Colonna::Pagamento},
            {"incasso", Filtro::Colonna::Incasso},
            {"stato", Filtro::Colonna::Stato}};
        // Eight columns in two directions, with the two orders above, make 18 orders. Crossed with
        // the 13 changes below they give 234 data rows.
        for (const auto& [nome, colonna] : colonne) {
            for (const bool decrescente : {false, true}) {
                Filtro f;
                f.colonnaOrdine = colonna;
                f.decrescente = decrescente;
                ordini << std::pair{
                    QStringLiteral("%1 %2").arg(QLatin1String(nome), decrescente ? "giu" : "su"),
                    f};
            }
        }
        const std::tuple<const char*, Cambio, int> cambi[] = {
            {"nuovo nella selezione", Cambio::NuovoDentro, 0},
            {"nuovo di un altro anno", Cambio::NuovoAltroAnno, 1},
            {"nuovo chiuso", Cambio::NuovoChiuso, 1},
            {"sovrascritto", Cambio::Sovrascritto, 0},
            {"sovrascritto e chiuso", Cambio::SovrascrittoChiuso, 1},
            {"sovrascritto in un altro anno", Cambio::SovrascrittoAltroAnno, 1},
            {"portato nella selezione", Cambio::EntraNellaSelezione, 0},
            {"cancellato", Cambio::Cancellato, 0},
            {"rate", Cambio::Rate, 1},
            {"stato cambiato", Cambio::StatoCambiato, 1},
            {"cliente cambiato", Cambio::CliForCambiato, 1},
            {"non piu' trovato dalla ricerca", Cambio::NonPiuTrovato, 1},
            {"cambiato da un'altra copia", Cambio::CambiatoDaUnAltraCopia, 0}};
        for (const auto& [nomeOrdine, ordine] : ordini) {
            for (const auto& [nome, cambio, fuori] : cambi) {
                QTest::newRow(qPrintable(nomeOrdine + QStringLiteral(", ") + QLatin1String(nome)))
                    << ordine << cambio << fuori;
            }
        }
    }
    void comeLettaDaCapo() {
        QFETCH(Filtro, ordine);
        QFETCH(Cambio, cambio);
        QFETCH(int, fuori);
        Filtro filtro = ordine;
        // Eight of the ten movements remain under this filter: the closed one and the one of 2023
        // drop out.
        filtro.AnnoRif = QStringLiteral("2024");
        // These three changes need a narrower filter that the chosen row meets before the write
        // and no longer meets after it. The values are in lower case while the archive holds mixed
        // case, so the match has to ignore case.
        if (cambio == Cambio::StatoCambiato) {
            filtro.Stato = QStringLiteral("saldato");
        } else if (cambio == Cambio::CliForCambiato) {
            filtro.CliFor = QStringLiteral("rossi");
        } else if (cambio == Cambio::NonPiuTrovato) {
            filtro.Ricerca = QStringLiteral("fattura");
        }

        RigheMovimenti lette;
        Totali totali;
        Leggi(filtro, lette, totali);
        // The search for fattura is the tightest case, with two open movements that match. Fewer
        // rows would leave nothing beside the chosen one to show a wrong position.
        QVERIFY(lette.size() >= 2);
        ModelloMovimenti modello;
        // Attached while the model is still empty, so it follows the first filling and every later
        // row signal. A row inserted or removed without the proper announcement fails the test
        // even if the final contents are right.
        QAbstractItemModelTester controllo(&modello,
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        modello.Imposta(std::move(lette));
        TotaliMostrati mostrati;
        mostrati.Imposta(totali);

        // A row in the middle of the grid, loaded as the user loads it.
        const RigheMovimenti& righe = modello.Righe();
        // With eight rows this is row 4, the fifth; with the two left by the search it is row 1,
        // the last.
        const qsizetype scelta = righe.size() / 2;
        RigheMovimenti come;
        // The chosen row as it stood when loaded. AggiornaDalCambio receives it beside the keys,
        // and the cases that don't start from this row clear it.
        come.Aggiungi(righe, scelta);
        Movimento m = DallaRiga(righe, scelta);
        const qint64 k = *m.Indice;

        // An overwritten movement goes into both lists: it leaves its old place and is put in
        // again by its new values. A new one is only in scritte, a deleted one only in tolte.
        QList<qint64> tolte;
        QList<qint64> scritte;
        qint64 nuova = 0;
        switch (cambio) {
            case Cambio::NuovoDentro:
                // 5 March 2024 is already the date of three movements in the year, so in the
                // orders by date the new row has to find its place among equals.
                QVERIFY(
                    SalvaMovimento(arch->c, Nuovo("2024-03-05", "Nuovo", 7.25, 0), &nuova).ok());
                scritte << nuova;
                come.clear();
                break;
            case Cambio::NuovoAltroAnno:
                QVERIFY(SalvaMovimento(arch->c, Nuovo("2025-01-01", "Dopo", 7.25, 0), &nuova).ok());
                scritte << nuova;
                come.clear();
                break;
            case Cambio::NuovoChiuso:
                QVERIFY(SalvaMovimento(arch->c, Nuovo("2024-04-01", "Chiuso", 0, 3, true), &nuova)
                            .ok());
                scritte << nuova;
                come.clear();
                break;
            case Cambio::Sovrascritto:
            case Cambio::SovrascrittoChiuso:
            case Cambio::SovrascrittoAltroAnno:
            case Cambio::StatoCambiato:
            case Cambio::CliForCambiato:
            case Cambio::NonPiuTrovato:
                // Date, description, amounts and reference all change, so a row left in its old
                // place or an old amount left in the totals shows up. The date of 15 July 2024
                // stays inside the selected year, and only SovrascrittoAltroAnno leaves it.
                m.Descrizione = cambio == Cambio::NonPiuTrovato ? QStringLiteral("Canone 2")
                                                                : QStringLiteral("Fattura 3b");
                m.DataScadenza = cambio == Cambio::SovrascrittoAltroAnno ? QDate(2025, 2, 1)
                                                                         : QDate(2024, 7, 15);
                m.Pagamento += 0.35;
                m.Incasso = 41.1;
                m.Riferimento = QStringLiteral("A0");
                m.Chiuso = cambio == Cambio::SovrascrittoChiuso;
                if (cambio == Cambio::StatoCambiato) {
                    m.Stato = QStringLiteral("Insoluto");
                }
                if (cambio == Cambio::CliForCambiato) {
                    m.CliFor = QStringLiteral("Bianchi");
                }
                QVERIFY(SalvaMovimento(arch->c, m, &nuova).ok());
                // Saving a movement that has a key must keep that key, or tolte and scritte below
                // would name the wrong row.
                QCOMPARE(nuova, k);
                tolte << k;
                scritte << k;
                break;
            case Cambio::EntraNellaSelezione: {
                // The movement of 2023, which the grid does not show, moved into the year.
                const qint64 vecchia =
                    arch->Valore(QStringLiteral(
                                     "SELECT Indice FROM TabellaMovimenti WHERE Descrizione = ?"),
                                 {QStringLiteral("vecchia")})
                        .toLongLong();
                // Makes sure that the key is really absent from the grid before the change. It
                // still goes into tolte, so removing a key that has no row must leave the rows and
                // totals as they are.
                QCOMPARE(righe.Trova(vecchia, filtro), qsizetype(-1));
                QVERIFY(ModificaMovimento(arch->c, vecchia, [](Movimento& v) {
                            v.DataScadenza = QDate(2024, 3, 5);
                        }).ok());
                tolte << vecchia;
                scritte << vecchia;
                come.clear();
                break;
            }
            case Cambio::Cancellato:
                QVERIFY(CancellaMovimento(arch->c, k).ok());
                tolte << k;
                break;
            case Cambio::Rate: {
                QList<qint64> rate;
                // The dates are deliberately out of order, 1 April before 5 March, so the rows
                // can't simply be put in one after the other. The third falls in 2025 and is the
                // one counted as not shown.
                QVERIFY(SalvaMovimenti(arch->c,
                                       {Nuovo("2024-04-01", "Rata 1", 0, 10),
                                        Nuovo("2024-03-05", "Rata 2", 0, 10),
                                        Nuovo("2025-04-01", "Rata 3", 0, 10)},
                                       &rate)
                            .ok());
                scritte = rate;
                come.clear();
                break;
            }
            case Cambio::CambiatoDaUnAltraCopia: {
                // Another copy moved the loaded movement after the user loaded it, and the grid
                // has been read again since: the row loaded is no longer where the grid has it.
                arch->Esegui(QStringLiteral("UPDATE TabellaMovimenti SET DataScadenza = "
                                            "'2024-11-11', Descrizione = 'zz', Pagamento = 1, "
                                            "Incasso = 2, Stato = 'Altro', CliFor = 'Zeta', "
                                            "ModalitaPagamento = 'Zeta', Riferimento = 'zz' "
                                            "WHERE Indice = ?"),
                             {k});
                // The grid now holds the values of the other copy while come and m keep the older
                // ones. Looking for the row by the values in come leads to the wrong place, so it
                // has to be found by its key.
                RigheMovimenti dinuovo;
                Leggi(filtro, dinuovo, totali);
                modello.Imposta(std::move(dinuovo));
                mostrati.Imposta(totali);
                // The save puts the older date and amounts back over those of the other copy. For
                // the totals to agree, the amounts taken off must be the 1 and 2 now in the grid,
                // not those in come.
                m.Descrizione = QStringLiteral("dopo");
                QVERIFY(SalvaMovimento(arch->c, m, &nuova).ok());
                tolte << k;
                scritte << k;
                break;
            }
        }

        // Starts at a value that no case expects, so a count that was not set can't pass for 0.
        qsizetype nonMostrate = -1;
        QVERIFY(
            AggiornaDalCambio(arch->c, filtro, tolte, scritte, come, modello, mostrati, nonMostrate)
                .ok());
        QCOMPARE(nonMostrate, qsizetype(fuori));

        // Read only now, after the write and the update, so the archive itself gives the expected
        // rows and no list has to be kept by hand for each case.
        RigheMovimenti attese;
        Totali totaliAttesi;
        Leggi(filtro, attese, totaliAttesi);
        QCOMPARE(modello.rowCount(), int(attese.size()));
        QCOMPARE(Tutte(modello.Righe()), Tutte(attese));
        const Totali& t = mostrati.Valore();
        QCOMPARE(t.numero, totaliAttesi.numero);
        QCOMPARE(t.TotaleMovimenti, totaliAttesi.TotaleMovimenti);
        QCOMPARE(t.TotaleIncassi, totaliAttesi.TotaleIncassi);
        QCOMPARE(t.TotalePagamenti, totaliAttesi.TotalePagamenti);
        QCOMPARE(t.Saldo, totaliAttesi.Saldo);
        // The figures behind the texts are compared as well, since a difference too small for the
        // formatted total would otherwise go unseen and pile up over later changes.
        QCOMPARE(t.incassi, totaliAttesi.incassi);
        QCOMPARE(t.pagamenti, totaliAttesi.pagamenti);
    }

    // Movements without a due date come first ascending and last descending, on either engine,
    // as the rows put in their places in memory have them.
    void senzaDataComeInMemoria_data() {
        QTest::addColumn<Filtro>("ordine");
        QTest::newRow("per data") << FiltroDiProva({{"perdata", {}}});
        for (const bool decrescente : {false, true}) {
            Filtro f;
            f.colonnaOrdine = Filtro::Colonna::DataScadenza;
            f.decrescente = decrescente;
            QTest::newRow(decrescente ? "colonna della data, giu" : "colonna della data, su") << f;
        }
    }
    void senzaDataComeInMemoria() {
        QFETCH(Filtro, ordine);
        // Takes the closed movement in too, so all ten from init and the two added here are
        // compared.
        ordine.ApertiEChiusi = true;
        const QList<qint64> senza{
            arch->AggiungiMovimento(QStringLiteral("2024-05-05"), "senza 1", "Neri", 1, 0),
            arch->AggiungiMovimento(QStringLiteral("2024-05-05"), "senza 2", "Neri", 2, 0)};
        // Both lose their date after being added, so they tie with each other and the rest of the
        // order has to decide between them in the same way on both sides.
        for (const qint64 k : senza) {
            arch->Esegui(
                QStringLiteral("UPDATE TabellaMovimenti SET DataScadenza = NULL WHERE Indice = ?"),
                {k});
        }
        // The archive's order.
        RigheMovimenti archivio;
        QVERIFY(CaricaMovimenti(arch->c, ordine, archivio).ok());
        // The same rows, each put in its place in memory.
        Filtro tutte = FiltroDiProva({});
        tutte.ApertiEChiusi = true;
        RigheMovimenti perChiave;
        QVERIFY(CaricaMovimenti(arch->c, tutte, perChiave).ok());
        // Filled from rows read in another order, one at a time, so that each position comes from
        // Inserisci and none from the query being checked.
        RigheMovimenti inMemoria;
        for (qsizetype i = 0; i < perChiave.size(); ++i) {
            inMemoria.Inserisci(perChiave, i, ordine);
        }
        QCOMPARE(Tutte(inMemoria), Tutte(archivio));
        // The two undated rows are first only under an ascending heading. With twelve rows the
        // other orders have them at 10 and 11. Checking the place itself matters, since the two
        // lists could also agree on a wrong one.
        const qsizetype primaSenza =
            ordine.colonnaOrdine != Filtro::Colonna::Nessuna && !ordine.decrescente
                ? 0
                : archivio.size() - 2;
        QVERIFY(!archivio.DataScadenza(primaSenza).isValid());
        QVERIFY(!archivio.DataScadenza(primaSenza + 1).isValid());
    }

    // The rows put in and taken out one by one keep the order, the cells and the sort of a
    // heading; a row found by its values is the one with its key.
    void inserireEToglierePerRiga() {
        RigheMovimenti tutte;
        QVERIFY(CaricaMovimenti(arch->c, FiltroDiProva({}), tutte).ok());
        const Filtro perData = FiltroDiProva({{"perdata", {}}});
        RigheMovimenti righe;
        // Nine open movements, the one of 2023 included as no year is set. Each goes straight to
        // its place by date.
        for (qsizetype i = 0; i < tutte.size(); ++i) {
            righe.Inserisci(tutte, i, perData);
        }
        RigheMovimenti attese;
        Filtro tutteLeData = perData;
        tutteLeData.ApertiEChiusi = true;
        QVERIFY(CaricaMovimenti(arch->c, tutteLeData, attese).ok());
        // Open ones only were read: the same order, the closed ones aside.
        QList<RigaMovimento> aperte;
        for (const RigaMovimento& r : Tutte(attese)) {
            if (r.Chiuso == 0) {
                aperte << r;
            }
        }
        QCOMPARE(Tutte(righe), aperte);
        for (qsizetype i = 0; i < tutte.size(); ++i) {
            // A list of one row that carries the values to look for, in the same form as come in
            // comeLettaDaCapo.
            RigheMovimenti una;
            una.Aggiungi(tutte, i);
            const qsizetype dove = righe.Trova(tutte.Indice(i), perData, &una);
            QVERIFY(dove >= 0);
            QCOMPARE(righe.Riga(dove), tutte.Riga(i));
        }
        // Out go the first, the last and one between.
        const qint64 primaTolta = righe.Indice(0);
        for (int passo = 0; passo < 3; ++passo) {
            // From nine rows go index 0, then index 7 of eight, then index 2 of seven: the
            // movements of 31 December 2024, 30 November 2023 and 1 June 2024. Six remain, and
            // aperte loses the same index each time.
            const qsizetype riga = passo == 0 ? 0 : (passo == 1 ? righe.size() - 1 : 2);
            aperte.removeAt(riga);
            righe.Togli(riga);
            QCOMPARE(Tutte(righe), aperte);
        }
        QCOMPARE(righe.Trova(aperte.front().Indice + 1000, perData), qsizetype(-1));
        // A heading's sort over rows taken out and put in.
        for (qsizetype i = 0; i < tutte.size(); ++i) {
            if (tutte.Indice(i) == primaTolta) {
                // The latest date belongs to this row, so putting it back must return position 0.
                QCOMPARE(righe.Inserisci(tutte, i, perData), qsizetype(0));
            }
        }
        righe.Ordina(Filtro::Colonna::Descrizione, false);
        RigheMovimenti ordinate;
        QVERIFY(CaricaMovimenti(arch->c, FiltroDiProva({}), ordinate).ok());
        ordinate.Ordina(Filtro::Colonna::Descrizione, false);
        QList<qint64> chiavi;
        for (qsizetype i = 0; i < righe.size(); ++i) {
            chiavi << righe.Indice(i);
        }
        QList<qint64> chiaviAttese;
        for (qsizetype i = 0; i < ordinate.size(); ++i) {
            // ordinate holds all nine open rows and righe only seven, so the expected keys are cut
            // down to those still present, in the order they have there.
            if (chiavi.contains(ordinate.Indice(i))) {
                chiaviAttese << ordinate.Indice(i);
            }
        }
        QCOMPARE(chiavi, chiaviAttese);
        // Empties the rows while a heading's sort is on them, down to the removal of the last one.
        while (!righe.empty()) {
            righe.Togli(0);
        }
        QCOMPARE(righe.size(), qsizetype(0));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRigheDopoIlCambio)
#include "tst_RigheDopoIlCambio.moc"
