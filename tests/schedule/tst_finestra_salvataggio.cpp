/*
 * Drives the main window by keyboard and mouse and checks what its grid, count and totals hold
 * after a movement is written. Each test starts from a temporary archive filled by init, opens the
 * window on it with Apri, acts as a user would, then compares the model with rows read straight
 * from the archive or with values noted beforehand. Questions are answered from a queue kept by
 * the archive object, so an answer has to be put there before the key or click that raises the
 * question. The window works on the archive and has to be destroyed before it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "core/DateImporti.h"
#include "schedule/Griglia.h"
#include "schedule/ui/F_Rate.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// What the user does in the main window, typed and with Enter.
enum class Azione { Nuovo, NuovoAltroAnno, Sovrascritto, SovrascrittoChiuso, Cancellato, Rate };
// QTest keeps the values of a data column by metatype, so addColumn<Azione> and QFETCH need the
// enum declared here.
Q_DECLARE_METATYPE(Azione)

// After a save, an overwrite or a delete the grid, its count and its totals are what a fresh
// reading of the same selection shows, whatever the order; the grid stays where the user was
// looking; a write the archive refuses leaves the grid as it was.
class TestFinestraSalvataggio : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    // Declared after arch, so that it is destroyed first even when cleanup has not reset it; the
    // window works on arch->c as long as it lives.
    std::unique_ptr<F_Tarvenna> f;

    QLineEdit* box(const char* nome) { return Controllo<QLineEdit>(f.get(), nome); }
    QComboBox* combo(const char* nome) { return Controllo<QComboBox>(f.get(), nome); }
    QTableView* griglia() { return Controllo<QTableView>(f.get(), "RigheArt"); }
    static int Anno() { return QDate::currentDate().year(); }
    static QString DataAnno(int mese, int giorno) {
        return QDate(Anno(), mese, giorno).toString(Qt::ISODate);
    }

    void Apri() { f = ApriPrincipale(arch->c, AttesaPrincipale::Attiva); }
    // Scrolls first, because visualRect of a row out of view lies outside the viewport and the
    // click would miss it. The click also loads the row into the entry boxes, which the overwrite
    // and delete cases rely on.
    void CliccaRiga(int riga) {
        QTableView* g = griglia();
        g->scrollTo(f->Modello().index(riga, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(f->Modello().index(riga, 1)).center());
    }
    // sectionViewportPosition already allows for horizontal scrolling. The click lands in the
    // middle of the section, away from the edges, where a header takes a press for a resize.
    void ClicIntestazione(int colonna) {
        QHeaderView* testata = griglia()->horizontalHeader();
        const int x = testata->sectionViewportPosition(colonna) + testata->sectionSize(colonna) / 2;
        QTest::mouseClick(testata->viewport(), Qt::LeftButton, {},
                          QPoint(x, testata->height() / 2));
    }
    // Replaces what a box of the entry row holds with typed keys.
    void Digita(QWidget* casella, const QString& testo) {
        // Focus moves from box to box as it does for a user. With the old text selected the first
        // key replaces it; an empty testo sends no key, so it would leave the old text in place.
        casella->setFocus();
        if (auto* riga = qobject_cast<QLineEdit*>(casella)) {
            riga->selectAll();
        } else if (auto* lista = qobject_cast<QComboBox*>(casella)) {
            // The keys have to reach the inner line edit, so casella is redirected to it. This
            // needs an editable combo box, since lineEdit() is null on any other.
            lista->lineEdit()->selectAll();
            casella = lista->lineEdit();
        }
        QTest::keyClicks(casella, testo);
    }
    // Enter in the state box, the last of the entry row: the save.
    void Invio() {
        QComboBox* stato = combo("Stato");
        stato->setFocus();
        QTest::keyClick(stato->lineEdit(), Qt::Key_Return);
    }

    // Copies the rows into a plain list, so that QCOMPARE can match two selections row by row and
    // in order, and so that a list taken before an action stays as it was while the model changes.
    static QList<RigaMovimento> Tutte(const RigheMovimenti& righe) {
        QList<RigaMovimento> tutte;
        for (qsizetype i = 0; i < righe.size(); ++i) {
            tutte << righe.Riga(i);
        }
        return tutte;
    }

    // The grid, count and totals equal a fresh reading of the window's selection: this year's
    // open movements in the order shown.
    void ComeLettaDaCapo(Filtro::Ordine ordine, Filtro::Colonna colonna, bool decrescente) {
        // Only the year and the stored order are set. The other fields keep their defaults, which
        // have to select the same rows as the window's own filter does at the opening. Ordina then
        // puts the heading's order on top, as clicks on it do in the window.
        Filtro filtro;
        filtro.AnnoRif = QString::number(Anno());
        filtro.ordine = ordine;
        RigheMovimenti attese;
        Totali totali;
        QVERIFY(CaricaSelezione(arch->c, filtro, attese, totali).ok());
        attese.Ordina(colonna, decrescente);
        QCOMPARE(Tutte(f->Modello().Righe()), Tutte(attese));
        // Compared as displayed text, so the format counts too. With the rows of init the payments
        // are 12.5 + 800 + 0 - 50 + 0 = 762.5 and the receipts 1200.1 + 0.5 = 1200.6; the closed
        // row adds to neither.
        QCOMPARE(box("TotaleMovimenti")->text(), totali.TotaleMovimenti);
        QCOMPARE(box("TotaleIncassi")->text(), totali.TotaleIncassi);
        QCOMPARE(box("TotalePagamenti")->text(), totali.TotalePagamenti);
        QCOMPARE(box("Saldo")->text(), totali.Saldo);
    }

  private Q_SLOTS:
    // QTest runs this before each data row, not once per test function, so no case sees what
    // another one wrote.
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        arch->c.PasswordVerificata = false;
        // The rows give the orders something to decide: two fall due on 5 March, some customers
        // differ only in upper and lower case, one payment is negative and some amounts are zero.
        // The last row is closed, so five of the six are in the grid at the opening.
        arch->AggiungiMovimento(DataAnno(3, 5), "Fattura 3", "Rossi", 12.5, 0, "Saldato");
        arch->AggiungiMovimento(DataAnno(1, 10), "Affitto", "bianchi", 800, 0, "Insoluto");
        arch->AggiungiMovimento(DataAnno(3, 5), "canone", "ROSSI", 0, 1200.1, "insoluto");
        arch->AggiungiMovimento(DataAnno(12, 31), "Acconto", "Verdi", -50, 0);
        arch->AggiungiMovimento(DataAnno(6, 1), "Zucchero", "Bianchi", 0, 0.5, "Saldato");
        arch->AggiungiMovimento(DataAnno(2, 2), "chiuso", "Amato", 800, 99.99, "Saldato", 1);
    }
    void cleanup() {
        f.reset();
        arch.reset();
    }

    void grigliaComeLettaDaCapo_data() {
        QTest::addColumn<bool>("perData");  // the stored order: by due date, else by entry
        QTest::addColumn<int>("colonna");   // a heading clicked, -1 for none
        QTest::addColumn<int>("clic");      // clicks on it: 2 for descending
        QTest::addColumn<Azione>("azione");
        QTest::addColumn<bool>("detto");  // the saved movement is outside the selection
        const std::tuple<const char*, bool, int, int> ordini[] = {
            {"inserimento", false, -1, 0},
            {"per data", true, -1, 0},
            {"descrizione su", false, ModelloMovimenti::ColDescrizione, 1},
            {"pagamento giu", true, ModelloMovimenti::ColPagamento, 2},
            {"data su", false, ModelloMovimenti::ColData, 1},
            {"cliente giu", false, ModelloMovimenti::ColCliFor, 2}};
        // Only the movement dated next year is announced as outside the selection. The one closed
        // while being overwritten leaves the grid as well, but without a message.
        const std::tuple<const char*, Azione, bool> azioni[] = {
            {"nuovo", Azione::Nuovo, false},
            {"nuovo dell'anno dopo", Azione::NuovoAltroAnno, true},
            {"sovrascritto", Azione::Sovrascritto, false},
            {"sovrascritto e chiuso", Azione::SovrascrittoChiuso, false},
            {"cancellato", Azione::Cancellato, false},
            {"in rate", Azione::Rate, false}};
        // Crosses each order with each action: 6 x 6 = 36 cases, named for instance "per data,
        // cancellato".
        for (const auto& [nomeOrdine, perData, colonna, clic] : ordini) {
            for (const auto& [nome, azione, detto] : azioni) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(nomeOrdine),
                                                                      QString::fromUtf8(nome))))
                    << perData << colonna << clic << azione << detto;
            }
        }
    }
    void grigliaComeLettaDaCapo() {
        QFETCH(bool, perData);
        QFETCH(int, colonna);
        QFETCH(int, clic);
        QFETCH(Azione, azione);
        QFETCH(bool, detto);
        Apri();
        Clic(f.get(), perData ? "OrdinaPerData" : "OrdinaPerInserimento");
        const Filtro::Ordine memorizzato =
            perData ? Filtro::Ordine::Data : Filtro::Ordine::Inserimento;
        // The first click on a heading sorts ascending, the second turns it to descending. With
        // clic at 0 the loop does not run, so the -1 in colonna is not used as a section.
        for (int i = 0; i < clic; ++i) {
            ClicIntestazione(colonna);
        }
        // Translates the model's column into the enum that Ordina takes; -1 matches none of them
        // and ends in Nessuna.
        const Filtro::Colonna perColonna =
            colonna == ModelloMovimenti::ColDescrizione ? Filtro::Colonna::Descrizione
            : colonna == ModelloMovimenti::ColPagamento ? Filtro::Colonna::Pagamento
            : colonna == ModelloMovimenti::ColCliFor    ? Filtro::Colonna::CliFor
            : colonna == ModelloMovimenti::ColData      ? Filtro::Colonna::DataScadenza
                                                        : Filtro::Colonna::Nessuna;
        const bool decrescente = clic == 2;
        // Checked before the action too, so that a difference found afterwards comes from the
        // action and not from the opening or the sorting. prima is then 5.
        ComeLettaDaCapo(memorizzato, perColonna, decrescente);
        const int prima = f->Modello().rowCount();

        switch (azione) {
            case Azione::Nuovo:
            case Azione::NuovoAltroAnno:
                // Due on 5 March like two rows already there, so in the order by date the new row
                // has to find its place among equals.
                Digita(box("DataScadenza"),
                       TestoData(QDate(Anno() + (azione == Azione::Nuovo ? 0 : 1), 3, 5)));
                Digita(box("Descrizione"), QStringLiteral("Fattura 4"));
                Digita(combo("CliFor"), QStringLiteral("rossi"));
                Digita(box("Incasso"), QStringLiteral("45,30"));
                Digita(combo("Stato"), QStringLiteral("Insoluto"));
                Invio();
                break;
            case Azione::Sovrascritto:
            case Azione::SovrascrittoChiuso:
                // Which movement is at row 2 depends on the order. By entry, newest on top, it is
                // "canone"; by date it is one of the two of 5 March, and the new date of 15 July
                // takes it past the row of 1 June, so it has to change place.
                CliccaRiga(2);
                // A filled Indice shows that the click loaded a stored movement, so Enter
                // overwrites it instead of adding one.
                QVERIFY(!combo("Indice")->currentText().isEmpty());
                Digita(box("Descrizione"), QStringLiteral("Fattura 3 bis"));
                Digita(box("Pagamento"), QStringLiteral("13,75"));
                Digita(box("DataScadenza"), TestoData(QDate(Anno(), 7, 15)));
                Controllo<QCheckBox>(f.get(), "Chiuso")
                    ->setChecked(azione == Azione::SovrascrittoChiuso);
                // The overwrite asks for confirmation while Enter is being handled; a new movement
                // asks nothing, so the cases above queue no answer.
                arch->dialoghi.risposte << Risposta::Si;
                Invio();
                break;
            case Azione::Rate: {
                // Three instalments a month apart from the typed date, all in the year.
                Digita(box("DataScadenza"), TestoData(QDate(Anno(), 3, 5)));
                Digita(box("Descrizione"), QStringLiteral("Fattura 9"));
                Digita(box("Incasso"), QStringLiteral("100"));
                // The handler is set up before Alt+R, since it has to press the button while the
                // instalment window is up. QTRY_VERIFY then waits for the flag that tells it has
                // run.
                const auto aperta = AlAprirsi<F_Rate>([](F_Rate* rate) {
                    QTest::mouseClick(Controllo<QPushButton>(rate, "RegistraRate"), Qt::LeftButton);
                });
                QTest::keyClick(f.get(), Qt::Key_R, Qt::AltModifier);
                QTRY_VERIFY(*aperta);
                break;
            }
            case Azione::Cancellato:
                CliccaRiga(1);
                arch->dialoghi.risposte << Risposta::Si;
                // The key goes to the grid, since in an entry box Delete would edit the text.
                griglia()->setFocus();
                QTest::keyClick(griglia(), Qt::Key_Delete);
                QCOMPARE(arch->dialoghi.Ultimo(),
                         QStringLiteral("ATTENZIONE CANCELLARE IL MOVIMENTO?"));
                break;
        }
        ComeLettaDaCapo(memorizzato, perColonna, decrescente);
        // Starting from 5 rows: 8 after the split, 6 after a new movement, 4 after a delete or a
        // closing overwrite, and still 5 after a plain overwrite or a movement of next year.
        const int attese = azione == Azione::Rate    ? prima + 3
                           : azione == Azione::Nuovo ? prima + 1
                           : azione == Azione::Cancellato || azione == Azione::SovrascrittoChiuso
                               ? prima - 1
                               : prima;
        QCOMPARE(f->Modello().rowCount(), attese);
        // Confirmations end up in the same list, so the message is picked out by its word
        // "selezione" instead of counting the dialogs.
        QCOMPARE(arch->dialoghi.Testi().filter(QStringLiteral("selezione")).size(), detto ? 1 : 0);
        // The entry row is empty and nothing is highlighted; the heading's order still shows.
        QVERIFY(combo("Indice")->currentText().isEmpty());
        QVERIFY(box("Descrizione")->text().isEmpty());
        QCOMPARE(f->Modello().Evidenziata(), -1);
        // Nor painted as selected: the view selects a neighbour of a row taken out.
        QVERIFY(!griglia()->selectionModel()->hasSelection());
        QCOMPARE(griglia()->horizontalHeader()->isSortIndicatorShown(), clic > 0);
        if (azione != Azione::Cancellato) {
            QCOMPARE(f->focusWidget(), box("DataScadenza"));
        }
    }

    void grigliaFermaDove_data() {
        QTest::addColumn<bool>("scorsa");
        QTest::newRow("in cima") << false;
        QTest::newRow("scorsa a meta'") << true;
    }
    // The grid in the order of entry, where a new movement goes on top: at the top it is seen
    // there; scrolled down, the rows in view stay in view.
    void grigliaFermaDove() {
        QFETCH(bool, scorsa);
        for (int i = 0; i < 80; ++i) {
            // The day runs from 1 to 28 and starts again, for instance i = 28 gives 1 April, so
            // the date stays valid for all 80 rows.
            arch->AggiungiMovimento(DataAnno(4, 1 + i % 28), QStringLiteral("Riga %1").arg(i),
                                    "Rossi", i, 0);
        }
        Apri();
        Clic(f.get(), "OrdinaPerInserimento");
        QTableView* g = griglia();
        if (scorsa) {
            // The 80 rows and the five open ones of init make 85, enough below row 40 for it to
            // reach the top edge.
            g->scrollTo(f->Modello().index(40, 1), QAbstractItemView::PositionAtTop);
        }
        // Remembered by Indice and not by row number: the insertion at row 0 pushes the others
        // down by one, so what was row 40 is row 41 afterwards.
        const qint64 inCima = f->Modello().Righe().Indice(g->rowAt(0));
        Digita(box("DataScadenza"), TestoData(QDate(Anno(), 4, 2)));
        Digita(box("Descrizione"), QStringLiteral("nuovo"));
        Invio();
        const qint64 nuovo =
            arch->Valore(QStringLiteral("SELECT max(Indice) FROM TabellaMovimenti")).toLongLong();
        QCOMPARE(f->Modello().Righe().Indice(0), nuovo);
        QCOMPARE(f->Modello().Righe().Indice(g->rowAt(0)), scorsa ? inCima : nuovo);
        QCOMPARE(g->verticalScrollBar()->value() > 0, scorsa);
    }

    void scritturaRifiutataLasciaLaGriglia_data() {
        QTest::addColumn<QString>("evento");
        QTest::newRow("nuovo") << "INSERT";
        QTest::newRow("sovrascritto") << "UPDATE";
        QTest::newRow("cancellato") << "DELETE";
    }
    void scritturaRifiutataLasciaLaGriglia() {
        QFETCH(QString, evento);
        Apri();
        // Both are noted before the write. An insert of 10 that reached the window would raise the
        // receipts from 1200.6 to 1210.6.
        const QList<RigaMovimento> prima = Tutte(f->Modello().Righe());
        const QString totale = box("TotaleIncassi")->text();
        // Set up after Apri, so the window has loaded its rows normally and only the write that
        // follows is refused.
        arch->Rifiuta(evento, QStringLiteral("TabellaMovimenti"), QStringLiteral("rifiutato"));
        if (evento == QLatin1String("INSERT")) {
            Digita(box("DataScadenza"), TestoData(QDate(Anno(), 3, 5)));
            Digita(box("Descrizione"), QStringLiteral("mai"));
            Digita(box("Incasso"), QStringLiteral("10"));
            Invio();
        } else {
            CliccaRiga(0);
            Digita(box("Incasso"), QStringLiteral("10"));
            arch->dialoghi.risposte << Risposta::Si;
            if (evento == QLatin1String("UPDATE")) {
                Invio();
            } else {
                Clic(f.get(), "Cancella");
            }
        }
        // The last dialog is the one to look at, since an overwrite or a delete has asked for
        // confirmation before the error appears.
        QCOMPARE(arch->dialoghi.chiesti.last().icona, Icona::Errore);
        QCOMPARE(Tutte(f->Modello().Righe()), prima);
        QCOMPARE(box("TotaleIncassi")->text(), totale);
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc included after it is
// needed because a class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestFinestraSalvataggio)
#include "tst_finestra_salvataggio.moc"
