/*
 * Checks how the main window deals with due dates: the notice at the opening, the urgency colours,
 * the split of a typed movement into instalments and the cash-flow chart. Most tests put movements
 * in a temporary archive, open the window with Apri, act on it and compare boxes, grid rows,
 * dialogs and archive contents. Movements and settings meant for the opening are written before
 * Apri. The instalment and chart windows are handled by a callback registered with AlAprirsi
 * before the key or click that opens them, and the flag it returns tells whether the window came
 * up. Answers to confirmations are likewise queued in advance.
 */
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "archive/Variabili.h"
#include "core/DateImporti.h"
#include "schedule/Scadenze.h"
#include "schedule/ui/F_FlussoCassa.h"
#include "schedule/ui/F_Rate.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
// Dates count from today, so a movement is as late or as near whatever day the tests run:
// Giorno(-1) is yesterday. The ISO text is the form in which the archive holds due dates.
QString Giorno(int giorni) {
    return QDate::currentDate().addDays(giorni).toString(Qt::ISODate);
}
}  // namespace

// What is due, in the main window on a temporary archive: the notice at the opening, the
// colours of the grid, the instalments of the typed movement and the cash-flow chart.
class TestFinestraScadenze : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    // The window works on arch->c, so it is declared after arch and reset before it in cleanup.
    std::unique_ptr<F_Tarvenna> f;

    QLineEdit* box(const char* nome) { return Controllo<QLineEdit>(f.get(), nome); }

    void Apri() { f = ApriPrincipale(arch->c, AttesaPrincipale::Attiva); }
    // One overdue receipt, one payment due soon, one beyond the notice, one closed and late.
    void Movimenti() {
        // With the usual 7 days of notice this gives one overdue receipt of 100 and one payment of
        // 50 due soon. Day 8 is just past the limit, and the last row does not count because it is
        // closed, although it is 5 days late.
        arch->AggiungiMovimento(Giorno(-1), "Fattura 1", "Rossi", 0, 100);
        arch->AggiungiMovimento(Giorno(3), "Affitto", "Bianchi", 50, 0);
        arch->AggiungiMovimento(Giorno(8), "Fattura 2", "Verdi", 0, 70);
        arch->AggiungiMovimento(Giorno(-5), "Fattura 0", "Rossi", 0, 30, {}, 1);
    }
    // Looks at what the grid shows now, so a row number is good only until the next change of the
    // model. Returns the first match, or -1 when no row has that description.
    int RigaDi(const QString& descrizione) {
        for (int r = 0; r < f->Modello().rowCount(); ++r) {
            if (f->Modello().index(r, ModelloMovimenti::ColDescrizione).data().toString() ==
                descrizione) {
                return r;
            }
        }
        return -1;
    }
    void Digita(const char* nome, const QString& testo) {
        QLineEdit* b = box(nome);
        b->setFocus();
        b->selectAll();
        QTest::keyClicks(b, testo);
    }

  private Q_SLOTS:
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        arch->c.PasswordVerificata = false;
    }
    void cleanup() {
        f.reset();
        arch.reset();
    }

    // The notice counts the open movements overdue and due soon, once per opening.
    void avviso_data() {
        // An empty string means that the variable is not written at all, so the window has to fall
        // back on its default.
        QTest::addColumn<QString>("avviso");  // F_Tarvenna_AvvisoScadenze, empty for unset
        QTest::addColumn<QString>("giorni");  // GiorniPreavviso, empty for unset
        QTest::addColumn<bool>("ritorno");    // back from the configuration window
        QTest::addColumn<bool>("movimenti");
        QTest::addColumn<bool>("visibile");
        QTest::addColumn<int>("inScadenza");
        // QTest turns a plain literal into a QString when it is streamed into a row, which is why
        // these fit the QString columns.
        QTest::newRow("apertura") << ""
                                  << "" << false << true << true << 1;
        QTest::newRow("acceso") << "1"
                                << "" << false << true << true << 1;
        QTest::newRow("spento") << "0"
                                << "" << false << true << false << 0;
        // The limit is inclusive: at 8 days the movement due on day 8 joins the one due on day 3.
        QTest::newRow("8 giorni") << ""
                                  << "8" << false << true << true << 2;
        // Nothing falls due within 2 days, yet the notice is shown for the overdue receipt.
        QTest::newRow("2 giorni") << ""
                                  << "2" << false << true << true << 0;
        // A text that is no number counts as the default of 7 days.
        QTest::newRow("giorni non validi") << ""
                                           << "molti" << false << true << true << 1;
        // The same movements as in the first case, but coming back from the configuration keeps
        // the notice from appearing again.
        QTest::newRow("ritorno dalla configurazione") << ""
                                                      << "" << true << true << false << 0;
        QTest::newRow("niente in scadenza") << ""
                                            << "" << false << false << false << 0;
    }
    void avviso() {
        QFETCH(QString, avviso);
        QFETCH(QString, giorni);
        QFETCH(bool, ritorno);
        QFETCH(bool, movimenti);
        QFETCH(bool, visibile);
        QFETCH(int, inScadenza);
        if (movimenti) {
            Movimenti();
        } else {
            // One movement is late but closed, the other open but 30 days away, so neither is a
            // reason for a notice.
            arch->AggiungiMovimento(Giorno(-3), "Saldata", "Rossi", 0, 10, {}, 1);
            arch->AggiungiMovimento(Giorno(30), "Lontana", "Rossi", 0, 10);
        }
        if (!avviso.isEmpty()) {
            // Written before Apri, since the notice is decided during the opening.
            QVERIFY(ScriviVariabile(arch->c, VariabileAvvisoScadenze, avviso).ok());
        }
        if (!giorni.isEmpty()) {
            QVERIFY(ScriviVariabile(arch->c, VariabileGiorniPreavviso, giorni).ok());
        }
        if (ritorno) {
            // Both flags are set before the window is built, which makes this opening a return
            // from the configuration and not a first one.
            arch->c.RitornoDaConfigurazione = true;
            arch->c.PasswordVerificata = true;
        }
        Apri();
        // Never a message box: the notice does not stop the work.
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
        QCOMPARE(f->AvvisoScadenzeVisibile(), visibile);
        QCOMPARE(Controllo<QFrame>(f.get(), "AvvisoScadenze")->isVisible(), visibile);
        // The unset case and "molti" both end at 7, the default.
        const int preavviso = giorni == "8" ? 8 : giorni == "2" ? 2 : 7;
        // The grid is coloured by the same days from the first refresh of the opening. Its
        // year filter shows these rows only while they fall in the current year.
        if (movimenti && QDate::currentDate().addDays(8).year() == QDate::currentDate().year()) {
            // The eighth day decides whether this is checked: on 23 December it is the 31st and
            // the check runs, from the 24th it falls in January and the check is skipped.
            const auto urgenza = [this](const char* descrizione) {
                return f->Modello().UrgenzaRiga(RigaDi(QString::fromLatin1(descrizione)));
            };
            // Due in 3 days, "Affitto" is coloured with 7 or 8 days of notice but not with 2;
            // "Fattura 2", due in 8, only with 8. This comes before the return below, so the
            // colours are checked also when the notice is switched off.
            QCOMPARE(urgenza("Affitto"), preavviso >= 3 ? Urgenza::InScadenza : Urgenza::Nessuna);
            QCOMPARE(urgenza("Fattura 2"), preavviso >= 8 ? Urgenza::InScadenza : Urgenza::Nessuna);
        }
        if (!visibile) {
            return;
        }
        // Builds the expected figures from the count: 0 due soon gives no amounts, 1 gives the
        // payment of 50, 2 adds the receipt of 70. The overdue part is the same in each visible
        // case.
        RiepilogoScadenze atteso;
        atteso.scaduti = 1;
        atteso.incassiScaduti = 100;
        atteso.inScadenza = inScadenza;
        atteso.pagamentiInScadenza = inScadenza > 0 ? 50 : 0;
        atteso.incassiInScadenza = inScadenza > 1 ? 70 : 0;
        // The expected text comes from TestoRiepilogoScadenze itself, so this checks the figures
        // and the days passed to it, not the wording.
        QCOMPARE(Controllo<QLabel>(f.get(), "TestoAvvisoScadenze")->text(),
                 TestoRiepilogoScadenze(atteso, preavviso));
    }

    void mostraImpostaIlFiltro() {
        Movimenti();
        // 400 days are more than a leap year, so this row belongs to an earlier year on whatever
        // day the test runs, and the year filter of the opening hides it.
        arch->AggiungiMovimento(Giorno(-400), "Vecchia", "Neri", 20, 0);
        Apri();
        QVERIFY(f->AvvisoScadenzeVisibile());
        // The user's own filter, which the notice's movements need not match.
        Controllo<QComboBox>(f.get(), "StatoRic")->setEditText("Sospeso");
        Controllo<QCheckBox>(f.get(), "SoloPagamenti")->setChecked(true);
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "MostraScadenze"), Qt::LeftButton);

        QVERIFY(!f->AvvisoScadenzeVisibile());
        // No starting date and no year, so that overdue movements of any age are found; only the
        // end is set, to today plus the 7 days of notice.
        QCOMPARE(box("DaData")->text(), QString());
        QCOMPARE(box("AData")->text(), TestoData(QDate::currentDate().addDays(7)));
        QCOMPARE(Controllo<QComboBox>(f.get(), "AnnoRif")->currentText(), QString());
        QCOMPARE(Controllo<QComboBox>(f.get(), "StatoRic")->currentText(), QString());
        QVERIFY(!Controllo<QCheckBox>(f.get(), "SoloPagamenti")->isChecked());
        QVERIFY(!Controllo<QCheckBox>(f.get(), "Chiusi")->isChecked());
        // Open and due within the days ahead, last year's too; not the closed one, not day 8.
        QCOMPARE(f->Modello().rowCount(), 3);
        QVERIFY(RigaDi("Vecchia") >= 0 && RigaDi("Fattura 1") >= 0 && RigaDi("Affitto") >= 0);
        QCOMPARE(box("TotaleMovimenti")->text(), QStringLiteral("3"));

        // The rows the notice spoke of stand out in the grid.
        const auto colore = [&](const QString& descrizione, int colonna) {
            return f->Modello()
                .index(RigaDi(descrizione), colonna)
                .data(Qt::ForegroundRole)
                .value<QColor>();
        };
        const QColor rosso = ModelloMovimenti::ColoreUrgenza(Urgenza::Scaduto);
        const QColor arancio = ModelloMovimenti::ColoreUrgenza(Urgenza::InScadenza);
        // An overdue row has its amount in red as well as its date; one due soon has only the date
        // coloured, so the payment of "Affitto" keeps the normal colour.
        QCOMPARE(colore("Fattura 1", ModelloMovimenti::ColData), rosso);
        QCOMPARE(colore("Fattura 1", ModelloMovimenti::ColIncasso), rosso);
        QCOMPARE(colore("Affitto", ModelloMovimenti::ColData), arancio);
        QCOMPARE(colore("Affitto", ModelloMovimenti::ColPagamento), QColor());
        QCOMPARE(colore("Vecchia", ModelloMovimenti::ColData), rosso);
    }

    void chiudiLasciaIlFiltro() {
        Movimenti();
        Apri();
        // Counted before the click, as closing the notice must neither change the filter nor
        // reload a different selection.
        const int righe = f->Modello().rowCount();
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "ChiudiAvvisoScadenze"), Qt::LeftButton);
        QVERIFY(!f->AvvisoScadenzeVisibile());
        QCOMPARE(Controllo<QComboBox>(f.get(), "AnnoRif")->currentText(),
                 QString::number(QDate::currentDate().year()));
        QCOMPARE(f->Modello().rowCount(), righe);
        // A refresh does not bring it back.
        QTest::mouseClick(Controllo<QToolButton>(f.get(), "Cerca"), Qt::LeftButton);
        // The search just made reloads the grid, yet the notice that the user closed stays closed.
        QVERIFY(!f->AvvisoScadenzeVisibile());
    }

    // The entry row split into instalments, reached by the keyboard, and the window refreshed
    // as after a save; instalments that fall outside the year shown are told, not lost.
    void dividiInRate_data() {
        QTest::addColumn<int>("mese");
        QTest::addColumn<int>("giorno");
        QTest::addColumn<QString>("messaggio");
        // The first instalment falls 30 days after the typed date and the others follow at about a
        // month. From 10 January all three stay within the year.
        QTest::newRow("tutte nell'anno") << 1 << 10 << QString();
        // 20 October gives 19 November, then one in December and one in January: a single
        // instalment outside, so the message is in the singular.
        QTest::newRow("una nell'anno dopo")
            << 10 << 20
            << "1 delle 3 rate registrate non rientra nella selezione mostrata: per vederla "
               "cambiare la selezione.";
        // 15 November gives 15 December, then January and February: two outside.
        QTest::newRow("due nell'anno dopo")
            << 11 << 15
            << "2 delle 3 rate registrate non rientrano nella selezione mostrata: per vederle "
               "cambiare la selezione.";
        // 10 December already puts the first instalment on 9 January, so none is in the grid and
        // the message speaks of all three.
        QTest::newRow("tutte nell'anno dopo")
            << 12 << 10
            << "Le 3 rate registrate non rientrano nella selezione mostrata: per vederle "
               "cambiare la selezione.";
    }
    void dividiInRate() {
        QFETCH(int, mese);
        QFETCH(int, giorno);
        QFETCH(QString, messaggio);
        Apri();
        const QDate scadenza(QDate::currentDate().year(), mese, giorno);
        // The due date typed as digits, as leaving its box would read it.
        Digita("DataScadenza", scadenza.toString("ddMMyyyy"));
        Digita("Descrizione", "Fattura 9");
        Controllo<QComboBox>(f.get(), "CliFor")->setEditText("Gialli Srl");
        Digita("Incasso", "100");
        QStringList anteprima;
        // The preview is read before the button is pressed, since the table belongs to the
        // instalment window. Columns 1 and 3 hold the description and the amount. The lambda
        // captures by reference, so anteprima has to outlive the wait below.
        const auto aperta = AlAprirsi<F_Rate>([&](F_Rate* rate) {
            auto* t = Controllo<QTableWidget>(rate, "AnteprimaRate");
            for (int r = 0; r < t->rowCount(); ++r) {
                anteprima << t->item(r, 1)->text() + " " + t->item(r, 3)->text();
            }
            QTest::mouseClick(Controllo<QPushButton>(rate, "RegistraRate"), Qt::LeftButton);
        });
        QTest::keyClick(f.get(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(*aperta);
        // 100 does not divide by three in cents: the first two get 33,33 and the last takes the
        // odd cent, 33,34, so that the sum is 100 again.
        QCOMPARE(anteprima, (QStringList{"Fattura 9 rata 1/3 33,33", "Fattura 9 rata 2/3 33,33",
                                         "Fattura 9 rata 3/3 33,34"}));
        // Read from the archive in the order of entry, so the front row is the first instalment,
        // 30 days after the typed date.
        QCOMPARE(arch->Righe("SELECT DataScadenza, Incasso FROM TabellaMovimenti ORDER BY Indice")
                     .front(),
                 (QVariantList{scadenza.addDays(30).toString(Qt::ISODate), 33.33}));
        // Three rows and not four: the typed movement is replaced by its instalments and is not
        // saved itself.
        QCOMPARE(arch->Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 3);
        // Entry row cleared, the grid and the customer lists refreshed.
        QCOMPARE(box("Descrizione")->text(), QString());
        QCOMPARE(box("Incasso")->text(), QString());
        // "Gialli Srl" was typed for the first time here, so it can be in the search list only if
        // the list was reloaded after the instalments were written.
        QVERIFY(Controllo<QComboBox>(f.get(), "CliForRic")->findText("Gialli Srl") >= 0);
        // Holds whatever the month: the count follows the rows in the grid, which are fewer than
        // three when some instalments fall in the next year.
        QCOMPARE(box("TotaleMovimenti")->text(), QString::number(f->Modello().rowCount()));
        QCOMPARE(f->focusWidget(), box("DataScadenza"));
        if (messaggio.isEmpty()) {
            QVERIFY(arch->dialoghi.chiesti.isEmpty());
            QCOMPARE(f->Modello().rowCount(), 3);
        } else {
            QCOMPARE(arch->dialoghi.Testi(), QStringList{messaggio});
            QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Informazione);
        }
    }

    // While it is shown the notice counts what the archive holds after each change: a movement
    // closed, one saved, one deleted; when nothing is due any more it goes away.
    void avvisoSegueICambiamenti() {
        Movimenti();
        Apri();
        // Every year, so that the rows around today are in the grid whatever the date.
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "cdata"), Qt::LeftButton);
        // Finds the label and reads it at each call, so the text is the one after the latest
        // change.
        const auto testo = [this] {
            return Controllo<QLabel>(f.get(), "TestoAvvisoScadenze")->text();
        };
        // Puts the expected text together from bare figures, in the order overdue count and
        // receipts, then due-soon count, payments and receipts. No setting is written in this
        // test, so the default days apply.
        const auto atteso = [](int scaduti, double incassiScaduti, int inScadenza, double pagamenti,
                               double incassi) {
            RiepilogoScadenze r;
            r.scaduti = scaduti;
            r.incassiScaduti = incassiScaduti;
            r.inScadenza = inScadenza;
            r.pagamentiInScadenza = pagamenti;
            r.incassiInScadenza = incassi;
            return TestoRiepilogoScadenze(r, GiorniPreavvisoPredefiniti);
        };
        // The row is looked up again at each call, because a save or a delete moves the others.
        // The click loads the movement, so that what follows acts on it.
        const auto carica = [this](const char* descrizione) {
            QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
            const int riga = RigaDi(QString::fromLatin1(descrizione));
            QVERIFY(riga >= 0);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(f->Modello().index(riga, 1)).center());
        };
        QVERIFY(f->AvvisoScadenzeVisibile());
        QCOMPARE(testo(), atteso(1, 100, 1, 50, 0));

        // The overdue receipt closed.
        carica("Fattura 1");
        Controllo<QCheckBox>(f.get(), "Chiuso")->setChecked(true);
        // Closing a stored movement is an overwrite, which asks for confirmation; the new movement
        // saved further down needs no answer.
        arch->dialoghi.risposte << Risposta::Si;
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "Ins"), Qt::LeftButton);
        // Only the payment of 50 due in 3 days is left.
        QCOMPARE(testo(), atteso(0, 0, 1, 50, 0));

        // A receipt due tomorrow saved.
        Digita("DataScadenza", TestoData(QDate::currentDate().addDays(1)));
        Digita("Descrizione", "Fattura 3");
        Digita("Incasso", "20");
        QTest::mouseClick(Controllo<QPushButton>(f.get(), "Ins"), Qt::LeftButton);
        // Tomorrow is within the 7 days, so the count goes to 2 and the receipts due soon from 0
        // to 20.
        QCOMPARE(testo(), atteso(0, 0, 2, 50, 20));

        // Both deleted: nothing is due, the notice goes.
        for (const char* descrizione : {"Affitto", "Fattura 3"}) {
            carica(descrizione);
            arch->dialoghi.risposte << Risposta::Si;
            QTest::mouseClick(Controllo<QToolButton>(f.get(), "Cancella"), Qt::LeftButton);
        }
        QVERIFY(!f->AvvisoScadenzeVisibile());
        QCOMPARE(Controllo<QFrame>(f.get(), "AvvisoScadenze")->isVisible(), false);
    }

    void rateAnnullateLascianoLaRiga() {
        Apri();
        Digita("DataScadenza", TestoData(QDate::currentDate()));
        Digita("Descrizione", "Fattura 10");
        Digita("Pagamento", "90");
        // Leaves the instalment window by its cancel button: the entry row has to keep what was
        // typed and the archive has to stay empty.
        const auto aperta = AlAprirsi<F_Rate>([](F_Rate* rate) {
            QTest::mouseClick(Controllo<QPushButton>(rate, "AnnullaRate"), Qt::LeftButton);
        });
        QTest::mouseClick(Controllo<QToolButton>(f.get(), "DividiRate"), Qt::LeftButton);
        QTRY_VERIFY(*aperta);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("Fattura 10"));
        QCOMPARE(box("Pagamento")->text(), QStringLiteral("90"));
        QCOMPARE(arch->Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 0);
    }

    // What the save refuses, the split refuses before its window opens.
    void rateRifiutate_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("incasso");
        QTest::addColumn<bool>("registrato");
        QTest::addColumn<QString>("messaggio");
        // Typed in full, but no February has 31 days.
        QTest::newRow("data impossibile")
            << "31/02/2024"
            << "100" << false << "VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI";
        QTest::newRow("senza data")
            << ""
            << "100" << false << "VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI";
        // Fourteen digits, while the limit named in the message has thirteen before the comma.
        QTest::newRow("importo troppo grande")
            << "15/01/2024"
            << "99999999999999" << false
            << "Incasso: importo troppo grande (al massimo 9.999.999.999.999,99)";
        // Two commas, so it cannot be read as an amount with one decimal part.
        QTest::newRow("non un importo")
            << "15/01/2024"
            << "1,245,80" << false
            << "Incasso: «1,245,80» non è un importo (si scrive per esempio 1.245,80)";
        // Here data and incasso are not used: the row comes from the archive and is loaded by a
        // click.
        QTest::newRow("movimento registrato")
            << "15/01/2024"
            << "100" << true
            << "Il movimento è già registrato: per dividerlo in rate digitarlo come nuovo "
               "movimento e cancellare quello registrato.";
    }
    void rateRifiutate() {
        QFETCH(QString, data);
        QFETCH(QString, incasso);
        QFETCH(bool, registrato);
        QFETCH(QString, messaggio);
        if (registrato) {
            arch->AggiungiMovimento(Giorno(1), "Fattura 5", "Rossi", 0, 100);
        }
        Apri();
        if (registrato) {
            QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(f->Modello().index(0, 1)).center());
            // A filled Indice proves that the click loaded the stored movement; without it the
            // split would see an empty row and refuse for another reason.
            QVERIFY(!Controllo<QComboBox>(f.get(), "Indice")->currentText().isEmpty());
        } else {
            // Set directly instead of typed, so each text is in its box exactly as the case gives
            // it.
            box("DataScadenza")->setText(data);
            box("Descrizione")->setText("Fattura 5");
            box("Incasso")->setText(incasso);
        }
        // If the window did open, reject() would close it at once, so the test would fail on the
        // flag instead of waiting for someone to close it.
        const auto aperta = AlAprirsi<F_Rate>([](F_Rate* rate) { rate->reject(); });
        Controllo<QToolButton>(f.get(), "DividiRate")->click();
        // There is no event to wait for when a window must not appear, so some time is allowed
        // before the flag is read.
        QTest::qWait(50);
        QVERIFY(!*aperta);
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        if (!messaggio.isEmpty()) {
            QCOMPARE(arch->dialoghi.Ultimo(), messaggio);
        }
        // A refusal leaves the archive as it was: empty, or with the one movement added above.
        QCOMPARE(arch->Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), registrato ? 1 : 0);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("Fattura 5"));
    }

    // The chart of the selection shown; the month picked there becomes the filter.
    void graficoEMeseScelto() {
        const int anno = QDate::currentDate().year();
        const auto data = [anno](int mese, int giorno) {
            return QDate(anno, mese, giorno).toString(Qt::ISODate);
        };
        arch->AggiungiMovimento(data(2, 10), "Fattura A", "Rossi", 0, 100);
        // The last day of February, 29 or 28 according to the year, so the filter set by the chart
        // is tried at its upper end. No row is added for March.
        arch->AggiungiMovimento(data(2, 29 - (QDate::isLeapYear(anno) ? 0 : 1)), "Affitto",
                                "Bianchi", 40, 0);
        arch->AggiungiMovimento(data(4, 1), "Fattura B", "Rossi", 0, 10);
        arch->AggiungiMovimento(data(5, 1), "Bollo", "Stato", 5, 0);
        Apri();
        // A filter typed but not searched is not what the grid shows: the chart follows the grid.
        box("DaData")->setText(TestoData(QDate(anno, 5, 1)));

        QStringList mesi;
        QStringList importiAsse;
        // The axes are read inside the callback, while the chart window exists; the lists keep the
        // labels for the checks further down.
        const auto aperta = AlAprirsi<F_FlussoCassa>([&](F_FlussoCassa* grafico) {
            auto* vista = Controllo<QChartView>(grafico, "Grafico");
            // axes() gives the base type, so the cast picks out the one with the months; the loop
            // below does the same for the amounts.
            for (QAbstractAxis* asse : vista->chart()->axes(Qt::Horizontal)) {
                if (auto* categorie = qobject_cast<QBarCategoryAxis*>(asse)) {
                    mesi = categorie->categories();
                }
            }
            for (QAbstractAxis* asse : vista->chart()->axes(Qt::Vertical)) {
                if (auto* importi = qobject_cast<QCategoryAxis*>(asse)) {
                    importiAsse = importi->categoriesLabels();
                }
            }
            // A click on February's bars.
            grafico->ScegliMese(0);
        });
        QTest::keyClick(f.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(*aperta);
        // Had the chart read the 1 May just put in DaData, only the month of May would be here.
        QCOMPARE(mesi.size(), 4);  // February to May, March without movements included
        // The amounts in euro, as the totals read them.
        QCOMPARE(importiAsse.front(), QStringLiteral("€ 0"));
        QVERIFY2(importiAsse.contains(QStringLiteral("€ 100")), qPrintable(importiAsse.join('|')));
        // Month 0 is the first one shown, February. The end is found as 1 February plus a month
        // less a day, so 28 or 29, and the date typed earlier has been replaced.
        QCOMPARE(box("DaData")->text(), TestoData(QDate(anno, 2, 1)));
        QCOMPARE(box("AData")->text(), TestoData(QDate(anno, 2, 1).addMonths(1).addDays(-1)));
        // The receipt of the 10th and the payment of the last day; April and May are out of the
        // filter.
        QCOMPARE(f->Modello().rowCount(), 2);
        QCOMPARE(box("TotaleIncassi")->text(), QStringLiteral("€ 100,00"));
        QCOMPARE(box("TotalePagamenti")->text(), QStringLiteral("€ 40,00"));
    }

    void graficoChiusoSenzaScelta() {
        arch->AggiungiMovimento(Giorno(0), "Fattura A", "Rossi", 0, 100);
        Apri();
        const QString anno = Controllo<QComboBox>(f.get(), "AnnoRif")->currentText();
        // Closed without picking a month, the chart must leave dates, year and rows as they were.
        const auto aperta =
            AlAprirsi<F_FlussoCassa>([](F_FlussoCassa* grafico) { grafico->reject(); });
        QTest::mouseClick(Controllo<QToolButton>(f.get(), "GraficoFlussoCassa"), Qt::LeftButton);
        QTRY_VERIFY(*aperta);
        QCOMPARE(box("DaData")->text(), QString());
        QCOMPARE(Controllo<QComboBox>(f.get(), "AnnoRif")->currentText(), anno);
        QCOMPARE(f->Modello().rowCount(), 1);
    }

    void graficoSenzaArchivio() {
        Apri();
        // Dropped after the opening, so the window comes up normally and the first thing to fail
        // is the reading for the chart.
        arch->Esegui("DROP TABLE TabellaMovimenti");
        const auto aperta =
            AlAprirsi<F_FlussoCassa>([](F_FlussoCassa* grafico) { grafico->reject(); });
        // A failed reading has to end in a single error dialog and no chart window, hence the
        // short wait and the check that the flag is still unset.
        Controllo<QToolButton>(f.get(), "GraficoFlussoCassa")->click();
        QTest::qWait(50);
        QVERIFY(!*aperta);
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Errore);
    }

    // The hint under the chart counts the movements it leaves out, in proper Italian.
    void graficoSenzaData_data() {
        QTest::addColumn<qint64>("senzaData");
        QTest::addColumn<QString>("coda");
        // The cast is needed: a plain 0 is an int and would not match the qint64 column. With
        // nothing left out the hint ends with its usual sentence.
        QTest::newRow("nessuno") << qint64(0) << QStringLiteral("scadenzario.");
        QTest::newRow("uno") << qint64(1)
                             << QStringLiteral(
                                    " 1 movimento senza una data valida non compare nel grafico.");
        QTest::newRow("molti") << qint64(3)
                               << QStringLiteral(
                                      " 3 movimenti senza una data valida non "
                                      "compaiono nel grafico.");
    }
    void graficoSenzaData() {
        QFETCH(qint64, senzaData);
        QFETCH(QString, coda);
        FlussoCassa flusso;
        flusso.mesi << MeseFlusso{2026, 3, 100, 40, 60};
        flusso.senzaData = senzaData;
        // Built straight from the data, without main window or archive. The one month is there to
        // give the chart something to draw; the case is decided by senzaData.
        F_FlussoCassa grafico(flusso);
        const QString testo = Controllo<QLabel>(&grafico, "Suggerimento")->text();
        // Only the end is compared, as the sentence on the movements left out comes last in the
        // hint.
        QVERIFY2(testo.endsWith(coda), qPrintable(testo));
    }

    // The new controls stand in free space: inside the window, over none of the controls
    // beside them (shown or hidden), but for the export's bar, which covers the buttons while it
    // runs.
    void controlliInSpazioLibero() {
        Apri();
        for (const char* nome : {"DividiRate", "GraficoFlussoCassa", "AvvisoScadenze"}) {
            QWidget* nuovo = Controllo<QWidget>(f.get(), nome);
            // A control may sit inside a container, so its corner is brought to the window's
            // coordinates before it is compared with the window's rectangle.
            const QRect r(nuovo->mapTo(f.get(), QPoint()), nuovo->size());
            QVERIFY2(f->rect().contains(r), nome);
            for (QWidget* altro :
                 nuovo->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // A control overlaps itself, and the export's bar is meant to cover the buttons,
                // so both are passed over.
                if (altro == nuovo || altro->objectName() == "ProgressBar") {
                    continue;
                }
                // Both rectangles are relative to the same parent, so they need no conversion;
                // controls that merely touch do not intersect.
                QVERIFY2(!nuovo->geometry().intersects(altro->geometry()),
                         qPrintable(QString("%1 copre %2").arg(nome, altro->objectName())));
            }
        }
        QVERIFY(!Controllo<QToolButton>(f.get(), "DividiRate")->toolTip().isEmpty());
        QVERIFY(!Controllo<QToolButton>(f.get(), "GraficoFlussoCassa")->toolTip().isEmpty());

        // While an export runs its bar lies over the two buttons, whole.
        QWidget* barra = Controllo<QWidget>(f.get(), "ProgressBar");
        // childAt, used below, skips hidden widgets, so the bar has to be shown first.
        barra->show();
        for (const char* nome : {"DividiRate", "GraficoFlussoCassa"}) {
            QWidget* pulsante = Controllo<QWidget>(f.get(), nome);
            QVERIFY(barra->geometry().contains(pulsante->geometry()));
            // Containing the button is not enough: childAt returns the topmost child at that
            // point, so this shows that the bar is stacked above the button.
            QCOMPARE(barra->parentWidget()->childAt(pulsante->geometry().center()), barra);
        }
    }
};

QTEST_MAIN(TestFinestraScadenze)
#include "tst_finestra_scadenze.moc"
