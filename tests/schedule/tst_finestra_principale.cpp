/*
 * Drives F_Tarvenna on a temporary archive and checks both what the window shows and what is
 * stored. A case usually adds its movements, opens the window with Apri, queues the answers to the
 * questions that will come, and then clicks or types; the answers go first because a dialog is
 * answered inside the click that raises it. The window and the test share one context, arch->c,
 * through which the load's steps, the wait for a busy archive and the end of the program are
 * replaced. Cases about a busy archive hold it with a second lock and let timers act while the
 * window waits. Rows are expected latest entered first unless another order is chosen.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "archive/AccessoServer.h"
#include "archive/Archivio.h"
#include "core/Compilazione.h"
#include "core/DateImporti.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Lets Risposta be a column of the data tables, which addColumn and QFETCH need for a type of our
// own.
Q_DECLARE_METATYPE(Risposta)

// The main window on a temporary archive, driven as a user would: clicks, typing, Enter.
class TestFinestraPrincipale : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    // Declared after `arch` so that it is destroyed before it: the window works on the context
    // that `arch` owns.
    std::unique_ptr<F_Tarvenna> f;

    // Finds a control of the current window by its object name, so it can be used only after `f`
    // has been set. Do not keep the pointer across a new Apri, which replaces the window.
    QLineEdit* box(const char* nome) { return Controllo<QLineEdit>(f.get(), nome); }
    QComboBox* combo(const char* nome) { return Controllo<QComboBox>(f.get(), nome); }

    // A fresh window on the current archive, loaded and shown.
    void Apri() { f = ApriPrincipale(arch->c, AttesaPrincipale::Attiva); }
    // Counts the rows the grid shows, after the filters; Contati counts what is stored.
    int Righe() { return f->Modello().rowCount(); }
    QString Anno() const { return QString::number(QDate::currentDate().year()); }
    // Dates are built in the current year because the window opens with that year as its filter,
    // and a movement with a fixed year would drop out of the grid as time passes.
    QString DataAnno(int mese, int giorno) const {
        return QDate(QDate::currentDate().year(), mese, giorno).toString(Qt::ISODate);
    }
    // Column 1 is used because column 0 is hidden and has no area to click. The click goes to the
    // viewport, since visualRect gives its coordinates in the viewport's system.
    void CliccaRiga(int riga) {
        QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
        const QRect r = g->visualRect(f->Modello().index(riga, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // `dove` is put into the SQL as it is, so it must be a complete condition. The default, 1 = 1,
    // counts the whole table, closed movements and other years included.
    qint64 Contati(const QString& dove = QStringLiteral("1 = 1")) {
        return arch->Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE ") + dove)
            .toLongLong();
    }

  private Q_SLOTS:
    // The password flag starts false, so that a case which finds it true afterwards knows the load
    // has set it.
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        arch->c.PasswordVerificata = false;
    }
    // The window goes first, while the context it works on still exists.
    void cleanup() {
        f.reset();
        arch.reset();
    }

    void apreUnArchivioNuovoCreandolo() {
        arch = std::make_unique<ArchivioTemporaneo>(false);
        f = std::make_unique<F_Tarvenna>(arch->c);
        // A load that has to create the archive does not go on with it: it returns DaRicaricare,
        // and the caller builds a new window and loads again, as Apri does further down.
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::DaRicaricare);
        QVERIFY(ArchivioPresente(arch->Percorso()));
        QCOMPARE(arch->dialoghi.Testi(),
                 QStringList{QStringLiteral("ESEGUITA CREAZIONE DATABASE")});
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Informazione);

        // The fresh load opens on the new, empty archive with the defaults of a first run.
        arch->dialoghi.Azzera();
        Apri();
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
        // On a server the title also says where the data is.
        const QString luogo = LuogoArchivio(arch->Percorso());
        QCOMPARE(f->windowTitle(),
                 QStringLiteral("Tarvenna Ver." TARVENNA_VERSIONE) +
                     (luogo.isEmpty() ? QString() : QStringLiteral(" (server %1)").arg(luogo)));
        // On a first run no choice has been stored, so neither button of the two pairs, order and
        // print mode, is chosen.
        QVERIFY(!Controllo<QRadioButton>(f.get(), "OrdinaPerData")->isChecked());
        QVERIFY(!Controllo<QRadioButton>(f.get(), "OrdinaPerInserimento")->isChecked());
        QVERIFY(!Controllo<QRadioButton>(f.get(), "ConAnteprima")->isChecked());
        QVERIFY(!Controllo<QRadioButton>(f.get(), "Diretta")->isChecked());
        QVERIFY(!box("Saldo")->isVisible());
        QCOMPARE(combo("AnnoRif")->currentText(), Anno());
        QCOMPARE(combo("AnnoRif")->count(), 7);
        QCOMPARE(box("TotaleMovimenti")->text(), QStringLiteral("0"));
        QCOMPARE(box("TotaleIncassi")->text(), QStringLiteral("€ 0,00"));
        QCOMPARE(Righe(), 0);
        // No password step was given, and the load itself marks the password as verified.
        QVERIFY(arch->c.PasswordVerificata);
    }

    void apreUnArchivioSenzaUnaTabella() {
        // A missing table takes the same path as a missing file: creation, the same message, then
        // a second load.
        arch->Esegui(QStringLiteral("DROP TABLE TabellaAnagrafiche"));
        f = std::make_unique<F_Tarvenna>(arch->c);
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::DaRicaricare);
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("ESEGUITA CREAZIONE DATABASE"));
        arch->dialoghi.Azzera();
        Apri();
        // The archive had no movements before either, so the 0 shows that TabellaMovimenti can be
        // read, not that rows were kept or dropped.
        QCOMPARE(Contati(), 0);
    }

    void passiDiAperturaInOrdine() {
        QStringList fatti;
        auto& p = arch->c.passiApertura;
        // The comma expression records the name and then returns an empty ErroreDB, which means
        // success.
        p.CaricaConfigurazione = [&] { return fatti << "configurazione", ErroreDB{}; };
        p.VerificaPassword = [&] {
            fatti << "password";
            // The step has to set the flag as well as succeed, otherwise the load ends as it does
            // in passwordRifiutataTermina.
            arch->c.PasswordVerificata = true;
            return ErroreDB{};
        };
        p.StampantePredefinita = [&] { return fatti << "stampante", ErroreDB{}; };
        p.ControllaSalvataggioAutomatico = [&] { return fatti << "salvataggio", ErroreDB{}; };
        Apri();
        QCOMPARE(fatti, (QStringList{"configurazione", "password", "stampante", "salvataggio"}));

        // Back from the configuration window: no password, and the flag is cleared.
        fatti.clear();
        arch->c.RitornoDaConfigurazione = true;
        Apri();
        // PasswordVerificata is still true from the first load and the return flag is set, so the
        // password step is left out while the other three run again in the same order.
        QCOMPARE(fatti, (QStringList{"configurazione", "stampante", "salvataggio"}));
        QVERIFY(!arch->c.RitornoDaConfigurazione);
    }

    void passwordRifiutataTermina() {
        int termina = -1;
        // Replaces the end of the program, which would take the test with it. The start value -1
        // tells "not called" from the exit code 0 expected below.
        arch->c.Termina = [&](int codice) { termina = codice; };
        bool stampante = false;
        arch->c.passiApertura.VerificaPassword = [&] {
            // The refusal is the false flag; the step itself reports no error.
            arch->c.PasswordVerificata = false;
            return ErroreDB{};
        };
        arch->c.passiApertura.StampantePredefinita = [&] { return stampante = true, ErroreDB{}; };
        f = std::make_unique<F_Tarvenna>(arch->c);
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Terminata);
        QCOMPARE(termina, 0);
        // The printer step comes after the password, so it must not have run.
        QVERIFY(!stampante);
    }

    void archivioPiuRecenteTermina() {
        arch->Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '9.9.9'"));
        int termina = -1;
        arch->c.Termina = [&](int codice) { termina = codice; };
        f = std::make_unique<F_Tarvenna>(arch->c);
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Terminata);
        // Any call is enough here: the exit code is not compared, just that it is no longer -1.
        QVERIFY(termina != -1);
        QVERIFY(arch->dialoghi.Ultimo().startsWith(QStringLiteral("Attenzione, la versione")));
    }

    void archivioOccupato_data() {
        QTest::addColumn<bool>("liberato");
        QTest::newRow("liberato durante l'attesa") << true;
        QTest::newRow("occupato oltre l'attesa") << false;
    }
    void archivioOccupato() {
        QFETCH(bool, liberato);
        // Another copy of the program holds the archive.
        BloccoArchivio altro(arch->Percorso());
        QVERIFY(altro.Bloccato());
        // The wait runs on this same thread, so the timer that frees the lock can fire only if the
        // wait processes events.
        arch->c.ElaboraEventi = [] { QCoreApplication::processEvents(); };
        if (liberato) {
            // The lock is captured by reference. That holds because Form_Load does not return
            // before the lock is freed or the wait has run out, and `altro` lives to the end of
            // the function.
            QTimer::singleShot(300, this, [&altro] { altro.Libera(); });
        }
        // The wait's bound, low so that the test does not wait 30 seconds for it.
        arch->c.AttesaMassimaSecondi = 1.0;
        f = std::make_unique<F_Tarvenna>(arch->c);
        const auto esito = f->Form_Load();
        QVERIFY(arch->attese > 0);
        if (liberato) {
            // Freed after 300 ms, well inside the bound of one second: the load goes on as if
            // nothing had happened, and no message is shown.
            QCOMPARE(esito, F_Tarvenna::EsitoCaricamento::Aperta);
            QVERIFY(arch->dialoghi.chiesti.isEmpty());
        } else {
            // Past the bound the load fails with a single message, and the program is not ended as
            // it is for a refused password.
            QCOMPARE(esito, F_Tarvenna::EsitoCaricamento::Fallita);
            QCOMPARE(arch->dialoghi.chiesti.size(), 1);
            QVERIFY(arch->dialoghi.Ultimo().startsWith(QStringLiteral("L'archivio è occupato")));
        }
    }

    // Two steps of the load each meet a busy archive for most of the bound: the bound is one for
    // the whole load, so the second is given up and reported (it used to wait a bound of its own,
    // and the load could wait that long for every step in turn).
    void unSoloLimitePerIlCaricamento() {
        arch->c.AttesaMassimaSecondi = 1.0;
        // Makes a step that is busy for the given time from its first call. The clock sits in a
        // shared_ptr because a lambda's captures are const when it is called, and so that copies
        // of the step share one start.
        auto occupatoPer = [](int millisecondi) {
            return [millisecondi, inizio = std::make_shared<QElapsedTimer>()]() -> ErroreDB {
                if (!inizio->isValid()) {
                    inizio->start();
                }
                if (inizio->elapsed() < millisecondi) {
                    return {CodiciErrore::RecordBloccato, QStringLiteral("occupato")};
                }
                return {};
            };
        };
        // With a bound of 1000 ms the first step succeeds after about 700. The second would need
        // until about 1400, so it is given up at about 1000. With a bound for each step, 700 would
        // fit both times and the load would succeed.
        arch->c.passiApertura.CaricaConfigurazione = occupatoPer(700);
        arch->c.passiApertura.StampantePredefinita = occupatoPer(700);
        f = std::make_unique<F_Tarvenna>(arch->c);
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Fallita);
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QVERIFY(arch->dialoghi.Ultimo().startsWith(QStringLiteral("L'archivio è occupato")));
    }

    // A refresh waiting for a busy archive (Cerca) keeps the window open under it; the window
    // closes as asked once the wait is over.
    void chiusuraDuranteUnAggiornamentoInAttesa() {
        Apri();
        BloccoArchivio altro(arch->Percorso());
        QVERIFY(altro.Bloccato());
        arch->c.ElaboraEventi = [] { QCoreApplication::processEvents(); };
        QSignalSpy disconnessa(f.get(), &F_Tarvenna::Disconnessa);
        // The order in time matters: the refresh starts waiting at once, the close is asked at 100
        // ms, in the middle of the wait, and the lock is freed at 300 ms.
        QTimer::singleShot(100, this, [this] { Clic(f.get(), "Disconnetti"); });
        QTimer::singleShot(300, this, [&altro] { altro.Libera(); });
        Clic(f.get(), "Cerca");
        QVERIFY(arch->attese > 0);
        // When the click on Cerca returns, the close is still pending: the signal has not been
        // sent and the window is on screen.
        QCOMPARE(disconnessa.count(), 0);
        QVERIFY(f->isVisible());
        // The count of running operations is back to zero, which the pending close depends on.
        QCOMPARE(arch->c.OperazioniInCorso, 0);
        // Once the wait is over the window closes as asked, once.
        QTRY_COMPARE(disconnessa.count(), 1);
        // Leaves time for a second signal to arrive, so that the count of one below means exactly
        // once.
        QTest::qWait(100);
        QCOMPARE(disconnessa.count(), 1);
    }

    // `controllo` is the control to click, empty for none. `attese` lists the descriptions
    // expected in the grid, in any order.
    void filtri_data() {
        QTest::addColumn<QString>("controllo");
        QTest::addColumn<QString>("anno");  // the year box before the click; "-" leaves it
        QTest::addColumn<QStringList>("attese");
        QTest::newRow("all'apertura, l'anno") << ""
                                              << "-" << QStringList{"mar", "ago", "nov"};
        QTest::newRow("marzo") << "Marzo"
                               << "-" << QStringList{"mar"};
        QTest::newRow("agosto") << "Agosto"
                                << "-" << QStringList{"ago"};
        QTest::newRow("gennaio, vuoto") << "Gennaio"
                                        << "-" << QStringList{};
        // The movement of 31 August falls in July to September, and the one of 1 November in the
        // fourth quarter.
        QTest::newRow("3° trimestre") << "TerzoTrimestre"
                                      << "-" << QStringList{"ago"};
        QTest::newRow("4° trimestre") << "QuartoTrimestre"
                                      << "-" << QStringList{"nov"};
        QTest::newRow("anno scorso") << "Cerca" << QString::number(QDate::currentDate().year() - 1)
                                     << QStringList{"vecchio"};
        // cdata leaves the search without a year, so last year's movement joins the others, while
        // the closed one stays out.
        QTest::newRow("senza anno") << "cdata"
                                    << "-" << QStringList{"mar", "ago", "nov", "vecchio"};
        // With the year box empty, the month button takes March of the current year and leaves the
        // box empty. The date boxes checked at the end show 01/03 and 31/03 of this year.
        QTest::newRow("marzo, anno vuoto") << "Marzo"
                                           << "" << QStringList{"mar"};
    }
    void filtri() {
        QFETCH(QString, controllo);
        QFETCH(QString, anno);
        QFETCH(QStringList, attese);
        arch->AggiungiMovimento(DataAnno(3, 10), "mar", "Rossi", 10, 0);
        arch->AggiungiMovimento(DataAnno(8, 31), "ago", "Bianchi", 0, 20);
        arch->AggiungiMovimento(DataAnno(11, 1), "nov", "Rossi", 5, 5);
        // Going back a year from 29 February gives 28 February, so the date is valid and in the
        // previous year on whatever day the test runs.
        arch->AggiungiMovimento(QDate::currentDate().addYears(-1).toString(Qt::ISODate), "vecchio",
                                "Verdi", 1, 0);
        // Dated in March, so it matches the year, the month and the empty filter. It is missing
        // from the expected lists because it is closed, and no row here asks for closed movements.
        arch->AggiungiMovimento(DataAnno(3, 11), "chiuso", "Rossi", 1, 0, {}, 1);
        Apri();
        if (anno != QStringLiteral("-")) {
            // The text is set without giving the box the focus, so the box is not left afterwards
            // and an empty year is not filled in, unlike in annoNormalizzatoLasciandolo.
            combo("AnnoRif")->setEditText(anno);
        }
        if (!controllo.isEmpty()) {
            Clic(f.get(), qPrintable(controllo));
        }
        QStringList viste;
        for (const RigaMovimento& r : f->Modello().Righe()) {
            viste << r.Descrizione;
        }
        // Both lists are sorted because this test is about which movements pass the filter; their
        // order is checked in ordinamentoMemorizzatoERipristinato.
        viste.sort();
        attese.sort();
        QCOMPARE(viste, attese);
        QCOMPARE(box("TotaleMovimenti")->text(), QString::number(attese.size()));
        if (controllo == QStringLiteral("Marzo")) {
            QCOMPARE(box("DaData")->text(), "01/03/" + Anno());
            QCOMPARE(box("AData")->text(), "31/03/" + Anno());
            QCOMPARE(combo("AnnoRif")->currentText(), anno == "-" ? Anno() : anno);
        }
    }

    void filtriCaselleECombo() {
        // The three rows differ so that each filter picks one: "a" is an open payment of Rossi,
        // "b" an open receipt of Bianchi, "c" a closed receipt of Rossi. "c" shares its customer
        // with "a" and its state with "b", so it would appear beside them if closed rows were let
        // through.
        arch->AggiungiMovimento(DataAnno(3, 10), "a", "Rossi", 10, 0, "Saldato", 0, "Bonifico");
        arch->AggiungiMovimento(DataAnno(4, 10), "b", "Bianchi", 0, 20, "Insoluto", 0, "RiBa");
        arch->AggiungiMovimento(DataAnno(5, 10), "c", "Rossi", 0, 30, "Insoluto", 1, "RiBa");
        Apri();
        auto descrizioni = [&] {
            QStringList d;
            for (const RigaMovimento& r : f->Modello().Righe()) {
                d << r.Descrizione;
            }
            return d;
        };
        QCOMPARE(descrizioni(), (QStringList{"b", "a"}));  // latest entered first

        // A typed date range counts once refreshed; leaving the box normalises it.
        box("DaData")->setFocus();
        // Eight digits without separators become 01/04 of the year when the box is left. From that
        // day on, "b" of 10 April stays and "a" of 10 March goes.
        box("DaData")->setText(QStringLiteral("0104") + Anno());
        box("AData")->setFocus();
        QCOMPARE(box("DaData")->text(), "01/04/" + Anno());
        QCOMPARE(descrizioni(), (QStringList{"b", "a"}));  // leaving does not refresh
        Clic(f.get(), "Cerca");
        QCOMPARE(descrizioni(), QStringList{"b"});
        Clic(f.get(), "CL");
        QVERIFY(box("DaData")->text().isEmpty());

        // The customer is matched without regard to case. Finding "a", dated in March, also shows
        // that the date cleared by CL no longer counts.
        combo("CliForRic")->setEditText(QStringLiteral("rossi"));
        Clic(f.get(), "Cerca");
        QCOMPARE(descrizioni(), QStringList{"a"});
        Controllo<QCheckBox>(f.get(), "Chiusi")->setFocus();
        // The box goes through three states, one a click, and each click refreshes: closed
        // movements alone, then open and closed together, then the open ones again. The customer
        // filter still holds, so "b" does not appear in any of them.
        Clic(f.get(), "Chiusi");
        QCOMPARE(descrizioni(), QStringList{"c"});
        Clic(f.get(), "Chiusi");  // open and closed together
        QStringList entrambi = descrizioni();
        entrambi.sort();
        QCOMPARE(entrambi, (QStringList{"a", "c"}));
        Clic(f.get(), "Chiusi");  // the open ones again
        Clic(f.get(), "cl2");
        QCOMPARE(descrizioni(), QStringList{"a"});  // clearing alone does not refresh
        // Both "b" and "c" are Insoluto, but "c" is closed. "b" belongs to Bianchi, so it can show
        // only because cl2 has emptied the customer box.
        combo("StatoRic")->setEditText(QStringLiteral("Insoluto"));
        Clic(f.get(), "Cerca");
        QCOMPARE(descrizioni(), QStringList{"b"});
        Clic(f.get(), "Command16");
        QVERIFY(combo("StatoRic")->currentText().isEmpty());
        QVERIFY(combo("AnnoRif")->currentText().isEmpty());
        // Clicking the box refreshes by itself, without Cerca. "a" is Saldato, so its return shows
        // that Command16 has dropped the state filter too.
        Clic(f.get(), "SoloPagamenti");
        QCOMPARE(descrizioni(), QStringList{"a"});
        // The first filter is taken off before the other is set, so that the result comes from
        // SoloIncassi alone.
        Clic(f.get(), "SoloPagamenti");
        Clic(f.get(), "SoloIncassi");
        QCOMPARE(descrizioni(), QStringList{"b"});
    }

    // The year is put in order when the box is left: two digits are completed, "24" to 2024, and
    // an empty box gets the current year. The focus is moved in and out by hand because that is
    // what starts it.
    void annoNormalizzatoLasciandolo() {
        Apri();
        QComboBox* anno = combo("AnnoRif");
        anno->setFocus();
        anno->setEditText(QStringLiteral("24"));
        box("DaData")->setFocus();
        QCOMPARE(anno->currentText(), QStringLiteral("2024"));
        anno->setFocus();
        anno->setEditText(QString());
        box("DaData")->setFocus();
        QCOMPARE(anno->currentText(), Anno());
    }

    void ordinamentoMemorizzatoERipristinato() {
        // Entered in the order May, February, September. Latest entered first would give
        // September, February, May, and latest date first gives September, May, February, so the
        // two orders can be told apart from the second row on.
        arch->AggiungiMovimento(DataAnno(5, 1), "maggio", "", 1, 0);
        arch->AggiungiMovimento(DataAnno(2, 1), "febbraio", "", 1, 0);
        arch->AggiungiMovimento(DataAnno(9, 1), "settembre", "", 1, 0);
        Apri();
        QCOMPARE(f->Modello().Righe().front().Descrizione, QStringLiteral("settembre"));
        Clic(f.get(), "OrdinaPerData");
        QStringList d;
        for (const RigaMovimento& r : f->Modello().Righe()) {
            d << r.Descrizione;
        }
        QCOMPARE(d, (QStringList{"settembre", "maggio", "febbraio"}));
        Clic(f.get(), "OrdinaPerData");  // a click on the chosen one keeps it chosen
        QVERIFY(Controllo<QRadioButton>(f.get(), "OrdinaPerData")->isChecked());
        Clic(f.get(), "Diretta");
        Clic(f.get(), "VisualizzaSaldo");
        QVERIFY(box("Saldo")->isVisible());

        // A new window on the same archive: what it shows as chosen can come only from what the
        // first one stored.
        Apri();
        QVERIFY(Controllo<QRadioButton>(f.get(), "OrdinaPerData")->isChecked());
        QVERIFY(!Controllo<QRadioButton>(f.get(), "OrdinaPerInserimento")->isChecked());
        QVERIFY(Controllo<QRadioButton>(f.get(), "Diretta")->isChecked());
        QVERIFY(!Controllo<QRadioButton>(f.get(), "ConAnteprima")->isChecked());
        QVERIFY(Controllo<QCheckBox>(f.get(), "VisualizzaSaldo")->isChecked());
        QVERIFY(box("Saldo")->isVisible());
        // The choice is stored in Variabili as text, under the window's name and the control's
        // name joined by an underscore.
        QCOMPARE(arch->Valore("SELECT ValoreStringa FROM Variabili WHERE NomeVar = "
                              "'F_Tarvenna_VisualizzaSaldo'")
                     .toString(),
                 QStringLiteral("1"));

        // The second round stores the opposite choices, so the values read back cannot be defaults
        // that happened to match.
        Clic(f.get(), "VisualizzaSaldo");
        Clic(f.get(), "OrdinaPerInserimento");
        Apri();
        QVERIFY(!box("Saldo")->isVisible());
        QVERIFY(Controllo<QRadioButton>(f.get(), "OrdinaPerInserimento")->isChecked());
        QVERIFY(!Controllo<QRadioButton>(f.get(), "OrdinaPerData")->isChecked());
    }

    void testoDigitatoNeiCampiARestaCosi_data() {
        QTest::addColumn<QString>("digitato");
        QTest::newRow("nome in altre maiuscole") << "rossi srl";
        QTest::newRow("inizio di un altro nome") << "Ross";
    }
    void testoDigitatoNeiCampiARestaCosi() {
        QFETCH(QString, digitato);
        // The customer is stored before Apri, so the name is there when the window loads. The city
        // is given so that a card loaded by mistake would show "Torino" in the box checked below.
        arch->Esegui(
            QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, Citta) VALUES "
                           "('Rossi Srl', 'Torino')"));
        Apri();
        QComboBox* clifor = combo("CliFor");
        clifor->setFocus();
        // Real keys are sent, since an editable QComboBox by default completes what is typed from
        // its list, without regard to case. Both texts would be caught by that: one differs in
        // case alone, the other is the beginning of the name.
        QTest::keyClicks(clifor->lineEdit(), digitato);
        QTest::keyClick(clifor->lineEdit(), Qt::Key_Tab);
        // Neither completed nor rewritten to the stored name, and no card loaded for it.
        QCOMPARE(clifor->currentText(), digitato);
        QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("Citta"))->text(), QString());
    }

    void invioNellAnnoCerca() {
        arch->AggiungiMovimento(QStringLiteral("2024-05-10"), QStringLiteral("vecchio"),
                                QStringLiteral("c"), 1, 0);
        Apri();
        QComboBox* anno = combo("AnnoRif");
        anno->setFocus();
        anno->lineEdit()->selectAll();
        QTest::keyClicks(anno->lineEdit(), QStringLiteral("24"));
        // One Enter does two things in order: the year is completed to 2024, and then the search
        // runs with it and finds the movement of May 2024.
        QTest::keyClick(anno->lineEdit(), Qt::Key_Return);
        QCOMPARE(anno->currentText(), QStringLiteral("2024"));
        QCOMPARE(Righe(), 1);
    }

    void caratteriDelleBande() {
        Apri();
        // Every control of the two bands speaks Arial 9 bold, unless the form gives it its own.
        for (const char* nome :
             {"Frame2", "SoloIncassi", "Label3", "CliForRic", "DaData", "Gennaio", "Descrizione",
              "Label6", "VisualizzaSaldo", "Command3", "Command5"}) {
            const QFont c = Controllo<QWidget>(f.get(), nome)->font();
            // QFont::family gives the family that was asked for, not the one the system found, so
            // the check also passes where Arial is not installed.
            QVERIFY2(c.family() == QLatin1String("Arial") && c.pointSizeF() == 9 && c.bold(), nome);
        }
        // These two are controls with a type of their own: the order button is not bold, and Cerca
        // is slightly larger than the rest.
        QVERIFY(!Controllo<QWidget>(f.get(), "OrdinaPerData")->font().bold());
        QCOMPARE(Controllo<QWidget>(f.get(), "Cerca")->font().pointSizeF(), 9.75);
        // Opening and closing the registry card restyles Command5: it keeps its type.
        Clic(f.get(), "Command5");
        Clic(f.get(), "Command5");
        QCOMPARE(Controllo<QWidget>(f.get(), "Command5")->font().family(), QStringLiteral("Arial"));
        QVERIFY(Controllo<QWidget>(f.get(), "Command5")->font().bold());
    }

    void fileCheNonEArchivioNonSiApre() {
        arch = std::make_unique<ArchivioTemporaneo>(false);
        // A plain text file stands where the archive should be. It must be neither taken for an
        // archive nor replaced by a new one.
        QVERIFY(ScriviFile(arch->Percorso(), "Fatture 2024\n"));
        f = std::make_unique<F_Tarvenna>(arch->c);
        QCOMPARE(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Fallita);
        // The single message is the one MessaggioErrore gives for this code, so the test follows
        // its wording if that changes.
        QCOMPARE(arch->dialoghi.Testi(),
                 QStringList{MessaggioErrore({CodiciErrore::NonUnArchivio, QString()})});
        QFile file(arch->Percorso());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are compared because the refusal must leave the user's file exactly as it was.
        QCOMPARE(file.readAll(), QByteArray("Fatture 2024\n"));
    }

    // Typing at once after the opening enters a movement: the due date has the focus, with
    // today's date selected, and neither a filter box nor a check box takes the keys.
    void allAperturaSiDigitaLaScadenza() {
        Apri();
        QLineEdit* data = box("DataScadenza");
        QCOMPARE(QApplication::focusWidget(), data);
        // The text is today's date in the form the box shows, and all of it is selected, so the
        // first key typed replaces it.
        QCOMPARE(data->text(), TestoData(QDate::currentDate()));
        QCOMPARE(data->selectedText(), data->text());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15032024"));
        // The digits stay as typed while the box has the focus; the slashes come when it is left,
        // as inserimentoConInvio shows.
        QCOMPARE(data->text(), QStringLiteral("15032024"));
    }

    void clicSullaDataNonMangiaCioCheSiDigita() {
        Apri();
        QLineEdit* data = box("DataScadenza");
        box("Descrizione")->setFocus();
        // Click into the box, then type at once: events in between must not select the text
        // again and swallow the first digits.
        QTest::mouseClick(data, Qt::LeftButton, {}, data->rect().center());
        QCOMPARE(data->selectedText(), TestoData(QDate::currentDate()));
        QTest::keyClicks(data, QStringLiteral("15"));
        // Lets any selection that was put off to the event loop happen now. If it selected "15"
        // again, the digits typed next would replace it and the box would read 032024.
        QCoreApplication::processEvents();
        QTest::keyClicks(data, QStringLiteral("032024"));
        QCOMPARE(data->text(), QStringLiteral("15032024"));
    }

    void inserimentoConInvio() {
        Apri();
        QLineEdit* data = box("DataScadenza");
        data->setFocus();
        QCOMPARE(data->text(), TestoData(QDate::currentDate()));
        QCOMPARE(data->selectedText(), data->text());
        QTest::keyClicks(data, QStringLiteral("15032024"));
        // Enter goes to whichever widget has the focus, so the test follows the window's own order
        // of fields and goes wrong if a step of it changes.
        auto invio = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
        invio();
        // Leaving the box with Enter turns the eight digits into a date.
        QCOMPARE(data->text(), QStringLiteral("15/03/2024"));
        QCOMPARE(QApplication::focusWidget(), box("Descrizione"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Fattura 12"));
        invio();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rossi Srl"));
        invio();
        QCOMPARE(QApplication::focusWidget(), box("Riferimento"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("F/12"));
        invio();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bonifico"));
        invio();
        QCOMPARE(QApplication::focusWidget(), box("Pagamento"));
        // The point of the numeric keypad is turned into the decimal comma while typing.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234.56"));
        QCOMPARE(box("Pagamento")->text(), QStringLiteral("1234,56"));
        invio();
        invio();  // no receipt
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sospeso"));
        // On the last field Enter saves instead of moving on.
        invio();  // saves

        const auto righe = arch->Righe(
            "SELECT DataScadenza, Descrizione, CliFor, Riferimento, ModalitaPagamento, Pagamento, "
            "Incasso, Stato, Chiuso FROM TabellaMovimenti");
        QCOMPARE(righe.size(), 1);
        // The date is stored in ISO form and the amounts as numbers. The receipt that was skipped
        // is stored as 0, and the movement is open.
        QCOMPARE(righe[0], (QVariantList{"2024-03-15", "Fattura 12", "Rossi Srl", "F/12",
                                         "Bonifico", 1234.56, 0.0, "Sospeso", 0}));
        // Saving a movement with a new customer also adds the customer to the registry, once.
        QCOMPARE(arch->Valore("SELECT count(*) FROM TabellaCliFor WHERE RagioneSociale = "
                              "'Rossi Srl'")
                     .toInt(),
                 1);
        // Saved in 2024, while the grid shows this year: the user is told where it went.
        QCOMPARE(arch->dialoghi.Testi(),
                 QStringList{"Il movimento registrato non rientra nella selezione mostrata: per "
                             "vederlo cambiare la selezione."});
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Informazione);
        // The row is ready for the next movement, the lists know the new values.
        QCOMPARE(QApplication::focusWidget(), data);
        QCOMPARE(data->text(), TestoData(QDate::currentDate()));
        QVERIFY(box("Descrizione")->text().isEmpty());
        // The new values reach both the entry lists and the filter lists without a new load of the
        // window.
        QVERIFY(combo("Stato")->findText(QStringLiteral("Sospeso")) >= 0);
        QVERIFY(combo("Stato2")->findText(QStringLiteral("Sospeso")) >= 0);
        QVERIFY(combo("ModalitaPagamentoRic")->findText(QStringLiteral("Bonifico")) >= 0);
        QVERIFY(combo("CliForRic")->findText(QStringLiteral("Rossi Srl")) >= 0);
    }

    // A saved movement that the selection does not show is told; one the user has just closed
    // is meant to leave the open ones.
    void salvataggioFuoriSelezione_data() {
        QTest::addColumn<int>("anni");  // years from the current one
        QTest::addColumn<bool>("caricato");
        QTest::addColumn<bool>("chiuso");
        QTest::addColumn<bool>("detto");
        QTest::newRow("nell'anno") << 0 << false << false << false;
        QTest::newRow("l'anno prima") << -1 << false << false << true;
        // The grid shows open movements, so a new one saved as closed is not in it and the user is
        // told.
        QTest::newRow("nuovo gia' chiuso") << 0 << false << true << true;
        // Here the user has closed a movement that was on screen. Its leaving the grid is what was
        // asked for, so nothing is said.
        QTest::newRow("caricato e chiuso") << 0 << true << true << false;
        QTest::newRow("caricato, spostato all'anno dopo") << 1 << true << false << true;
    }
    void salvataggioFuoriSelezione() {
        QFETCH(int, anni);
        QFETCH(bool, caricato);
        QFETCH(bool, chiuso);
        QFETCH(bool, detto);
        arch->AggiungiMovimento(DataAnno(6, 1), "registrato", "Rossi", 100, 0);
        Apri();
        if (caricato) {
            CliccaRiga(0);
            // Saving a loaded movement asks whether to overwrite it; the yes is queued for that
            // question.
            arch->dialoghi.risposte << Risposta::Si;
        }
        // The day is 2 June of the year to test: 0 stays inside the year shown by the grid, -1 and
        // 1 fall outside it.
        box("DataScadenza")->setText(TestoData(QDate(QDate::currentDate().year() + anni, 6, 2)));
        box("Descrizione")->setText(QStringLiteral("nuovo"));
        Controllo<QCheckBox>(f.get(), "Chiuso")->setChecked(chiuso);
        Clic(f.get(), "Ins");
        QCOMPARE(Contati(QStringLiteral("Descrizione = 'nuovo'")), 1);
        // The overwrite question is in the same list of messages, so the notice is picked out by a
        // word that the question does not contain.
        const QStringList detti = arch->dialoghi.Testi().filter(QStringLiteral("selezione"));
        QCOMPARE(detti.size(), detto ? 1 : 0);
        // The window's own focus widget is asked, which is known even when the window is not the
        // active one.
        QCOMPARE(f->focusWidget(), box("DataScadenza"));
    }

    // While a save waits for a busy archive the window keeps processing events; the user who
    // presses the button again meanwhile must not get the movement saved twice.
    void secondoClicDuranteLAttesa() {
        Apri();
        BloccoArchivio altro(arch->Percorso());
        QVERIFY(altro.Bloccato());
        arch->c.ElaboraEventi = [] { QCoreApplication::processEvents(); };
        // A date in the year shown, so that the save gives no notice and the check for no dialogs
        // at all can hold.
        box("DataScadenza")->setText(TestoData(QDate(QDate::currentDate().year(), 2, 1)));
        box("Descrizione")->setText(QStringLiteral("una volta sola"));
        // The timers are set before the first click, which does not return until the save is over.
        // The second click comes at 100 ms and the close at 200, both before the lock is freed at
        // 400.
        QTimer::singleShot(100, this, [this] { Clic(f.get(), "Ins"); });
        // Nor close the window under the waiting save (it would be deleted and used again).
        QSignalSpy disconnessa(f.get(), &F_Tarvenna::Disconnessa);
        QTimer::singleShot(200, this, [this] { Clic(f.get(), "Disconnetti"); });
        QTimer::singleShot(400, this, [&altro] { altro.Libera(); });
        Clic(f.get(), "Ins");
        QVERIFY(arch->attese > 0);
        // One movement from two clicks: the second, which came while the first was waiting, did
        // not start a save of its own.
        QCOMPARE(Contati(), 1);
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
        QCOMPARE(disconnessa.count(), 0);
        QVERIFY(f->isVisible());
    }

    // A wrong date is refused twice, with different messages: when the box is left, and again by
    // the save. The text stays in the box both times, so the user can correct it.
    void dataNonValidaNonSalva() {
        Apri();
        box("DataScadenza")->setFocus();
        box("DataScadenza")->setText(QStringLiteral("31/02/2024"));
        box("Descrizione")->setFocus();
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("La data non è corretta"));
        Clic(f.get(), "Ins");
        QCOMPARE(arch->dialoghi.Ultimo(),
                 QStringLiteral("VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI"));
        QCOMPARE(Contati(), 0);
        QCOMPARE(box("DataScadenza")->text(), QStringLiteral("31/02/2024"));
    }

    void salvataggioRifiutatoTieneLaRiga() {
        Apri();
        box("DataScadenza")->setText(QStringLiteral("01/02/2024"));
        // Fifty characters over the limit of 250 that the message states.
        const QString lunga(300, QLatin1Char('x'));
        box("Descrizione")->setText(lunga);
        box("Pagamento")->setText(QStringLiteral("10,00"));
        Clic(f.get(), "Ins");
        QCOMPARE(Contati(), 0);
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Errore);
        // The refusal names the box to shorten.
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Descrizione: al massimo 250 caratteri"));
        // A refused save leaves the whole entry row as it was, the other boxes included, and
        // nothing has to be typed again.
        QCOMPARE(box("Descrizione")->text(), lunga);
        QCOMPARE(box("DataScadenza")->text(), QStringLiteral("01/02/2024"));
        QCOMPARE(box("Pagamento")->text(), QStringLiteral("10,00"));
    }

    // An amount the program cannot show to the cent was saved as 0 without a word.
    void importoNonRappresentabileRifiutato_data() {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("testo");
        // A 1 with 400 zeros is beyond what a double can hold, about 1.8 times 10 to the 308,
        // while the second row is a plain number one cent above the maximum given in the message.
        QTest::newRow("pagamento senza fine")
            << "Pagamento" << QStringLiteral("1") + QString(400, QLatin1Char('0'));
        QTest::newRow("incasso oltre il massimo") << "Incasso" << QStringLiteral("10000000000000");
    }
    void importoNonRappresentabileRifiutato() {
        QFETCH(QString, casella);
        QFETCH(QString, testo);
        Apri();
        box("DataScadenza")->setText(QStringLiteral("01/02/2024"));
        // `casella` serves both as the object name of the box and as the beginning of the expected
        // message, so renaming the control affects both.
        box(casella.toLatin1().constData())->setText(testo);
        Clic(f.get(), "Ins");
        QCOMPARE(Contati(), 0);
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QCOMPARE(
            arch->dialoghi.Ultimo(),
            casella + QStringLiteral(": importo troppo grande (al massimo 9.999.999.999.999,99)"));
        QCOMPARE(box(casella.toLatin1().constData())->text(), testo);
        // The focus goes to the box that was refused, so the user can correct it at once.
        QCOMPARE(QApplication::focusWidget(), box(casella.toLatin1().constData()));
    }

    // Typed the Italian way, 1.245,80 became 1,245,80 in the box and was saved as 1,2458.
    void importoDigitato_data() {
        QTest::addColumn<QString>("tasti");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("salvato");
        // `testo` is what the box shows after the keys, `salvato` what the archive holds. A point
        // that separates thousands stays, while in "12.5" it is the decimal point and becomes a
        // comma.
        QTest::newRow("migliaia e decimali") << "1.245,80"
                                             << "1.245,80" << 1245.8;
        QTest::newRow("due gruppi") << "1.245.300"
                                    << "1.245.300" << 1245300.0;
        QTest::newRow("punto del tastierino") << "12.5"
                                              << "12,5" << 12.5;
        // The amount is rounded to the cent with the half going up. As a double 1.005 lies
        // slightly below its written value, so rounding the binary number directly would give 1.00
        // and not 1.01.
        QTest::newRow("al centesimo") << "1,005"
                                      << "1,005" << 1.01;
    }
    void importoDigitato() {
        QFETCH(QString, tasti);
        QFETCH(QString, testo);
        QFETCH(double, salvato);
        Apri();
        // In the year shown, so that the save has nothing to say.
        box("DataScadenza")->setText(TestoData(QDate(QDate::currentDate().year(), 2, 1)));
        box("Pagamento")->setFocus();
        // Typed key by key and not with setText, because the point is dealt with as it is typed.
        QTest::keyClicks(box("Pagamento"), tasti);
        QCOMPARE(box("Pagamento")->text(), testo);
        Clic(f.get(), "Ins");
        // On failure this prints the message the window gave, which tells why the amount was
        // refused.
        QVERIFY2(arch->dialoghi.chiesti.isEmpty(), qPrintable(arch->dialoghi.Ultimo()));
        QCOMPARE(arch->Valore("SELECT Pagamento FROM TabellaMovimenti").toDouble(), salvato);
    }

    // A text that is no one amount was saved as whatever its digits made.
    void importoNonValidoTieneLaRiga_data() {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("testo");
        QTest::newRow("due virgole") << "Incasso"
                                     << "1,245,80";
        // After a point there must be groups of three digits: "24" is too short for thousands, and
        // the comma that follows rules out a decimal point.
        QTest::newRow("gruppo fuori posto") << "Pagamento"
                                            << "1.24,5";
        QTest::newRow("lettere") << "Pagamento"
                                 << "dieci";
    }
    void importoNonValidoTieneLaRiga() {
        QFETCH(QString, casella);
        QFETCH(QString, testo);
        Apri();
        QLineEdit* importo = box(casella.toLatin1().constData());
        box("DataScadenza")->setText(QStringLiteral("01/02/2024"));
        box("Descrizione")->setText(QStringLiteral("da tenere"));
        // setText puts the text in without any keys, so it reaches the save exactly as written
        // here.
        importo->setText(testo);
        Clic(f.get(), "Ins");
        QCOMPARE(Contati(), 0);
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Errore);
        // The message names the box and quotes the text as it was typed.
        QCOMPARE(arch->dialoghi.Ultimo(),
                 casella + QString::fromUtf8(": «") + testo +
                     QString::fromUtf8("» non è un importo (si scrive per esempio 1.245,80)"));
        QCOMPARE(importo->text(), testo);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("da tenere"));
        QCOMPARE(QApplication::focusWidget(), importo);
    }

    void sovrascrittura_data() {
        QTest::addColumn<Risposta>("risposta");
        QTest::newRow("Sì") << Risposta::Si;
        QTest::newRow("No") << Risposta::No;
    }
    void sovrascrittura() {
        QFETCH(Risposta, risposta);
        const qint64 k = arch->AggiungiMovimento(DataAnno(6, 1), "prima", "Rossi", 100, 0,
                                                 "Insoluto", 0, "RiBa", "R1");
        Apri();
        CliccaRiga(0);
        // Clicking a row loads it into the entry row and puts its key in Indice. A filled Indice
        // is what makes Ins overwrite that movement instead of adding one.
        QCOMPARE(combo("Indice")->currentText(), QString::number(k));
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("prima"));
        QCOMPARE(box("Pagamento")->text(), QStringLiteral("100,00"));
        QCOMPARE(combo("Stato")->currentText(), QStringLiteral("Insoluto"));
        QCOMPARE(f->Modello().Evidenziata(), 0);
        box("Descrizione")->setText(QStringLiteral("seconda"));
        // Queued before the click, because the question is asked and answered inside it.
        arch->dialoghi.risposte << risposta;
        Clic(f.get(), "Ins");
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("ATTENZIONE SI STA' SOVRASCRIVENDO UN "
                                                         "MOVIMENTO GIA' ESISTENTE. CONTINUARE?"));
        // Still one movement, whatever the answer: an overwrite changes the stored row and does
        // not add a second.
        QCOMPARE(Contati(), 1);
        const QString salvata =
            arch->Valore("SELECT Descrizione FROM TabellaMovimenti WHERE Indice = ?", {k})
                .toString();
        // After a yes the entry row is emptied for the next movement. After a no the archive is
        // untouched, while the edited text and the loaded key stay, so the user can go on from
        // there.
        if (risposta == Risposta::Si) {
            QCOMPARE(salvata, QStringLiteral("seconda"));
            QVERIFY(box("Descrizione")->text().isEmpty());
            QVERIFY(combo("Indice")->currentText().isEmpty());
        } else {
            QCOMPARE(salvata, QStringLiteral("prima"));
            QCOMPARE(box("Descrizione")->text(), QStringLiteral("seconda"));
            QCOMPARE(combo("Indice")->currentText(), QString::number(k));
        }
    }

    // Another copy holds the archive while a loaded movement is overwritten or deleted, past the
    // retries: the program cannot tell whether the movement is there. That is no answer: the
    // user is told the archive is busy, nothing else is tried, and the row stays loaded.
    void occupatoSulMovimentoCaricato_data() {
        QTest::addColumn<QString>("pulsante");
        QTest::newRow("sovrascrivi") << QStringLiteral("Ins");
        QTest::newRow("cancella") << QStringLiteral("Cancella");
    }
    void occupatoSulMovimentoCaricato() {
        QFETCH(QString, pulsante);
        const qint64 k = arch->AggiungiMovimento(DataAnno(6, 1), "prima", "Rossi", 100, 0,
                                                 "Insoluto", 0, "RiBa", "R1");
        Apri();
        CliccaRiga(0);
        QCOMPARE(combo("Indice")->currentText(), QString::number(k));
        box("Descrizione")->setText(QStringLiteral("seconda"));
        // The lock is taken after the row has been loaded, so that the first access to meet it is
        // the one made by the button.
        BloccoArchivio altro(arch->Percorso());
        QVERIFY(altro.Bloccato());
        // Waits made while opening must not be counted, so the number is taken just before the
        // click.
        const int attesePrima = arch->attese;
        Clic(f.get(), pulsante.toLatin1().constData());
        // Freed before the checks, which read the same archive.
        altro.Libera();
        // The one dialog is the error: the question about overwriting or deleting was not asked,
        // as it makes sense only for a movement known to be there.
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Errore);
        QVERIFY(arch->dialoghi.Ultimo().startsWith(QStringLiteral("L'archivio è occupato")));
        // One operation only, given up after its 99 retries: no save or delete was tried on an
        // unknown answer.
        QCOMPARE(arch->c.ContatoreErrori, 100);
        // A hundred failed attempts have 99 waits between them; a second operation tried after the
        // first would have added its own.
        QCOMPARE(arch->attese - attesePrima, 99);
        QCOMPARE(combo("Indice")->currentText(), QString::number(k));
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("seconda"));
        QCOMPARE(Contati(), 1);
        QCOMPARE(arch->Valore("SELECT Descrizione FROM TabellaMovimenti WHERE Indice = ?", {k})
                     .toString(),
                 QStringLiteral("prima"));
    }

    void dopoUnaDomandaLaDataEPronta() {
        // The question's box takes the activation away; when the save is done the due date must
        // still show today's date, selected, though no focus event comes back with the window.
        arch->AggiungiMovimento(DataAnno(6, 1), "prima", "Rossi", 100, 0);
        Apri();
        CliccaRiga(0);
        QWidget altra;
        // Another window is made active, as a message box would do, and it stays active during the
        // save.
        QVERIFY(Attivata(&altra));
        arch->dialoghi.risposte << Risposta::Si;
        Clic(f.get(), "Ins");
        QCOMPARE(box("DataScadenza")->text(), TestoData(QDate::currentDate()));
        // The selection is checked besides the text, because the first key typed must replace the
        // date.
        QCOMPARE(box("DataScadenza")->selectedText(), box("DataScadenza")->text());
        QCOMPARE(f->focusWidget(), box("DataScadenza"));
    }

    void cancellaUno() {
        arch->AggiungiMovimento(DataAnno(6, 1), "uno", "Rossi", 100, 0);
        const qint64 k2 = arch->AggiungiMovimento(DataAnno(6, 2), "due", "Rossi", 100, 0);
        Apri();
        // Nothing is loaded yet, so the button explains what to do and asks no question.
        Clic(f.get(), "Cancella");
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("SELEZIONARE IL MOVIMENTO DA CANCELLARE"));
        CliccaRiga(0);  // "due", latest entered
        arch->dialoghi.risposte << Risposta::No;
        Clic(f.get(), "Cancella");
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("ATTENZIONE CANCELLARE IL MOVIMENTO?"));
        QCOMPARE(Contati(), 2);
        // A no to the deletion empties the entry row, unlike a no to the overwrite, which keeps
        // it. That is why the row is clicked again below.
        QVERIFY(box("Descrizione")->text().isEmpty());
        CliccaRiga(0);
        arch->dialoghi.risposte << Risposta::Si;
        Clic(f.get(), "Cancella");
        QCOMPARE(Contati(), 1);
        QCOMPARE(Contati(QStringLiteral("Indice = %1").arg(k2)), 0);
        QCOMPARE(Righe(), 1);
        QCOMPARE(box("TotaleMovimenti")->text(), QStringLiteral("1"));
    }

    // The word is accepted in capitals too, but it must be exactly that word: "conferma" and a
    // leading space are both refused.
    void cancellaTutti_data() {
        QTest::addColumn<Risposta>("domanda");
        QTest::addColumn<QString>("parola");
        QTest::addColumn<bool>("cancellati");
        QTest::newRow("confermo") << Risposta::Si << "confermo" << true;
        QTest::newRow("CONFERMO") << Risposta::Si << "CONFERMO" << true;
        QTest::newRow("conferma") << Risposta::Si << "conferma" << false;
        QTest::newRow("spazio davanti") << Risposta::Si << " confermo" << false;
        QTest::newRow("annulla") << Risposta::Annulla << "confermo" << false;
        QTest::newRow("no") << Risposta::No << "confermo" << false;
    }
    void cancellaTutti() {
        QFETCH(Risposta, domanda);
        QFETCH(QString, parola);
        QFETCH(bool, cancellati);
        arch->AggiungiMovimento(DataAnno(6, 1), "visto", "Rossi", 100, 0);
        arch->AggiungiMovimento(DataAnno(7, 1), "visto", "Rossi", 100, 0);
        arch->AggiungiMovimento(DataAnno(7, 2), "chiuso", "Rossi", 100, 0, {}, 1);
        Apri();
        arch->dialoghi.risposte << domanda;
        // The word is used only if the first answer is yes; in the other rows it is queued but not
        // asked for.
        arch->dialoghi.testi << parola;
        Clic(f.get(), "Command17");
        QCOMPARE(arch->dialoghi.chiesti.front().testo,
                 QStringLiteral("Attenzione questa operazione cancellerà tutti i movimenti "
                                "visualizzati, continuare?"));
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Avviso);
        QCOMPARE(arch->dialoghi.chiesti.front().pulsanti, Pulsanti::SiNoAnnulla);
        // Three movements are stored and two are shown, since the third is closed. The deletion
        // takes the two shown and leaves 1; a refusal leaves 3 stored and 2 in the grid.
        QCOMPARE(Contati(), cancellati ? 1 : 3);
        QCOMPARE(Righe(), cancellati ? 0 : 2);
        // The second dialog exists only after a yes, so the list has no second element to read in
        // the other rows.
        if (domanda == Risposta::Si) {
            QCOMPARE(arch->dialoghi.chiesti.at(1).testo,
                     QStringLiteral("PER EFFETTUARE L'OPERAZIONE DIGITARE: confermo"));
        }
        // Compares both ways: the closing message must come when the deletion was done and must be
        // missing when it was not.
        QCOMPARE(arch->dialoghi.Ultimo() == QStringLiteral("Procedura Terminata"), cancellati);
    }

    // Another copy saves a movement that matches the filter after this window's refresh: the
    // bulk operations touch only what this window has shown, and the newcomer is kept as it was.
    void operazioniDiGruppoLascianoIlNonVisto_data() {
        QTest::addColumn<QString>("pulsante");
        QTest::newRow("cancella tutti") << QStringLiteral("Command17");
        QTest::newRow("cambia stato") << QStringLiteral("Command4");
    }
    void operazioniDiGruppoLascianoIlNonVisto() {
        QFETCH(QString, pulsante);
        const qint64 visto =
            arch->AggiungiMovimento(DataAnno(6, 1), "visto", "Rossi", 100, 0, "Insoluto");
        Apri();
        QCOMPARE(Righe(), 1);
        // Added straight to the archive, so the open window does not know of it, though it matches
        // the year and is open.
        const qint64 nuovo =
            arch->AggiungiMovimento(DataAnno(6, 2), "nuovo", "Bianchi", 50, 0, "Insoluto");
        // Everything either button may need is prepared: Command17 uses the yes and the word,
        // Command4 the yes and the new state.
        arch->dialoghi.risposte << Risposta::Si;
        arch->dialoghi.testi << QStringLiteral("confermo");
        combo("Stato2")->setEditText(QStringLiteral("Saldato"));
        Clic(f.get(), pulsante.toLatin1().constData());
        if (pulsante == QStringLiteral("Command17")) {
            QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Procedura Terminata"));
            QCOMPARE(Contati(QStringLiteral("Indice = %1").arg(visto)), 0);
        } else {
            QCOMPARE(Contati(QStringLiteral("Indice = %1 AND Stato = 'Saldato'").arg(visto)), 1);
        }
        // The newcomer is checked for both buttons: it must still exist, with its first state.
        QCOMPARE(Contati(QStringLiteral("Indice = %1 AND Stato = 'Insoluto'").arg(nuovo)), 1);
        // The refresh after it shows the newcomer.
        QVERIFY(
            box("TotaleMovimenti")->text() ==
            (pulsante == QStringLiteral("Command17") ? QStringLiteral("1") : QStringLiteral("2")));
    }

    void cancellaTuttiSuGrigliaVuota() {
        Apri();
        arch->dialoghi.risposte << Risposta::Si;
        arch->dialoghi.testi << QStringLiteral("confermo");
        Clic(f.get(), "Command17");
        // With no rows to delete the questions and the closing message are the same; an empty
        // selection is not an error.
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Procedura Terminata"));
    }

    void cambiaStatoDeiVisibili() {
        arch->AggiungiMovimento(DataAnno(6, 1), "a", "Rossi", 100, 0, "Insoluto");
        arch->AggiungiMovimento(DataAnno(6, 2), "b", "Rossi", 100, 0, "Insoluto");
        arch->AggiungiMovimento(DataAnno(6, 3), "c", "Rossi", 100, 0, "Insoluto", 1);
        Apri();
        // An empty state is refused before any question, and the focus goes to the box to fill in.
        combo("Stato2")->setEditText(QString());
        Clic(f.get(), "Command4");
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Attenzione selezionare uno stato"));
        QCOMPARE(QApplication::focusWidget(), combo("Stato2"));

        // A state that is not in the list may be typed; after the change it is added to the
        // filter's list too.
        combo("Stato2")->setEditText(QStringLiteral("Pagato a mano"));
        arch->dialoghi.risposte << Risposta::No;
        Clic(f.get(), "Command4");
        QCOMPARE(arch->dialoghi.Ultimo(),
                 QStringLiteral("Attenzione, modificare lo stato dei movimenti visualizzati in: "
                                "Pagato a mano ?"));
        QCOMPARE(Contati("Stato = 'Insoluto'"), 3);

        arch->dialoghi.risposte << Risposta::Si;
        Clic(f.get(), "Command4");
        // The two open movements change. "c" is closed and so not in the grid, and it keeps
        // Insoluto.
        QCOMPARE(Contati("Stato = 'Pagato a mano'"), 2);
        QCOMPARE(Contati("Stato = 'Insoluto' AND Chiuso = 1"), 1);
        QVERIFY(combo("StatoRic")->findText(QStringLiteral("Pagato a mano")) >= 0);
    }

    void tastiDellaGriglia() {
        arch->AggiungiMovimento(DataAnno(6, 1), "uno", "Rossi", 100, 0);
        arch->AggiungiMovimento(DataAnno(6, 2), "due", "Rossi", 0, 50);
        Apri();
        QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
        CliccaRiga(0);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("due"));
        // A payment of zero is shown as an empty box, not as 0,00.
        QCOMPARE(box("Pagamento")->text(), QString());
        // Arrow keys load the row they reach; only that one is highlighted.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("uno"));
        QCOMPARE(f->Modello().Evidenziata(), 1);

        // Escape empties the row and goes to the due date.
        QTest::keyClick(g, Qt::Key_Escape);
        QVERIFY(box("Descrizione")->text().isEmpty());
        // -1 means that no row is highlighted.
        QCOMPARE(f->Modello().Evidenziata(), -1);
        QCOMPARE(QApplication::focusWidget(), box("DataScadenza"));

        // A letter goes to the due date without being typed there.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_A);
        QCOMPARE(QApplication::focusWidget(), box("DataScadenza"));
        // The date is still today's: the letter moved the focus but was not passed on to the box,
        // where it would have replaced the selected text.
        QCOMPARE(box("DataScadenza")->text(), TestoData(QDate::currentDate()));

        // Delete with nothing loaded does nothing; with a row loaded it asks.
        arch->dialoghi.Azzera();
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Delete);
        // Escape has unloaded the row, so Delete has nothing to act on and, unlike the Cancella
        // button, says nothing.
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
        CliccaRiga(0);
        arch->dialoghi.risposte << Risposta::Si;
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("ATTENZIONE CANCELLARE IL MOVIMENTO?"));
        QCOMPARE(Contati(), 1);
        QVERIFY(combo("Indice")->currentText().isEmpty());
    }

    void entrareNellaGrigliaDaTastieraNonCaricaUnaRiga() {
        arch->AggiungiMovimento(DataAnno(6, 1), "uno", "Rossi", 100, 0);
        arch->AggiungiMovimento(DataAnno(6, 2), "due", "Rossi", 0, 50);
        Apri();
        QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
        box("Descrizione")->setFocus();
        QTest::keyClicks(box("Descrizione"), QStringLiteral("nuova"));
        // Tab on from the end of the entry row: the grid gets the focus, the typed row stays.
        Controllo<QPushButton>(f.get(), "Ins")->setFocus();
        // A real Tab key is used, because the reason for entering is what the grid must tell
        // apart: arriving by keyboard is not choosing a row.
        QTest::keyClick(Controllo<QPushButton>(f.get(), "Ins"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), g);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("nuova"));
        QVERIFY(combo("Indice")->currentText().isEmpty());
        QCOMPARE(f->Modello().Evidenziata(), -1);
        // An arrow key is the user's choice of a row: that one is loaded.
        QTest::keyClick(g, Qt::Key_Down);
        // "due" is row 0 and "uno" row 1, so the first Down moves from the top row to the second
        // and loads that.
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("uno"));
        QTest::keyClick(g, Qt::Key_Up);
        QCOMPARE(box("Descrizione")->text(), QStringLiteral("due"));
        QCOMPARE(f->Modello().Evidenziata(), 0);
    }

    // The bulk operations act on the movements the grid shows, also when the filter boxes have
    // been changed since the last refresh (cl2 clears them without refreshing).
    void operazioniDiGruppoSuiMovimentiMostrati_data() {
        QTest::addColumn<QString>("pulsante");
        QTest::newRow("cancella movimenti") << "Command17";
        QTest::newRow("modifica stato") << "Command4";
    }
    void operazioniDiGruppoSuiMovimentiMostrati() {
        QFETCH(QString, pulsante);
        arch->AggiungiMovimento(DataAnno(6, 1), "a", "Rossi", 100, 0, "Insoluto");
        arch->AggiungiMovimento(DataAnno(6, 2), "b", "Rossi", 100, 0, "Insoluto");
        arch->AggiungiMovimento(DataAnno(6, 3), "c", "Bianchi", 100, 0, "Insoluto");
        Apri();
        combo("CliForRic")->setEditText(QStringLiteral("Rossi"));
        Clic(f.get(), "Cerca");
        // Now the grid shows the two movements of Rossi while the customer box is empty. An
        // operation that built its selection from the boxes would also take the one of Bianchi.
        Clic(f.get(), "cl2");
        QCOMPARE(Righe(), 2);
        QVERIFY(combo("CliForRic")->currentText().isEmpty());
        arch->dialoghi.risposte << Risposta::Si;
        arch->dialoghi.testi << QStringLiteral("confermo");
        combo("Stato2")->setEditText(QStringLiteral("Saldato"));
        Clic(f.get(), qPrintable(pulsante));
        if (pulsante == QStringLiteral("Command17")) {
            QCOMPARE(Contati(), 1);
            QCOMPARE(Contati(QStringLiteral("CliFor = 'Bianchi'")), 1);
        } else {
            // The two rows on screen change state, and the one that only the empty box would let
            // in does not.
            QCOMPARE(Contati(QStringLiteral("Stato = 'Saldato'")), 2);
            QCOMPARE(Contati(QStringLiteral("CliFor = 'Bianchi' AND Stato = 'Insoluto'")), 1);
        }
    }

    // A button clicked with the mouse takes the focus, so the box just typed in is left (and its
    // text read as the box reads it) before the button acts.
    void pulsanteLeggeIlCampoAppenaDigitato_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QString>("pulsante");
        QTest::addColumn<QString>("atteso");
        QTest::addColumn<QStringList>("viste");
        // The year is computed so that its two digits are completed to last year whenever the test
        // runs; the padding keeps a leading zero, as in "09" for 2009.
        const int scorso = QDate::currentDate().year() - 1;
        QTest::newRow("data e Cerca") << "DaData"
                                      << "0108" + Anno() << "Cerca"
                                      << "01/08/" + Anno() << QStringList{"ago"};
        QTest::newRow("anno a due cifre e mese")
            << "AnnoRif" << QString::number(scorso % 100).rightJustified(2, QLatin1Char('0'))
            << "Marzo" << QString::number(scorso) << QStringList{"marzo scorso"};
    }
    void pulsanteLeggeIlCampoAppenaDigitato() {
        QFETCH(QString, campo);
        QFETCH(QString, digitato);
        QFETCH(QString, pulsante);
        QFETCH(QString, atteso);
        QFETCH(QStringList, viste);
        arch->AggiungiMovimento(DataAnno(3, 10), "mar", "", 10, 0);
        arch->AggiungiMovimento(DataAnno(8, 10), "ago", "", 10, 0);
        arch->AggiungiMovimento(QDate(QDate::currentDate().year() - 1, 3, 5).toString(Qt::ISODate),
                                "marzo scorso", "", 10, 0);
        Apri();
        // This local name hides the member function box, so the helper cannot be called in the
        // rest of this function.
        QWidget* box = Controllo<QWidget>(f.get(), qPrintable(campo));
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        // A combo box takes its typing in the line edit inside it, so the keys are sent there; a
        // plain box takes them itself.
        QWidget* riga =
            qobject_cast<QComboBox*>(box) ? qobject_cast<QComboBox*>(box)->lineEdit() : box;
        // Selects what is there, so that the typed text replaces it: the year box opens with the
        // current year in it.
        QTest::keyClick(riga, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(riga, digitato);
        Clic(f.get(), qPrintable(pulsante));
        const QString testo = qobject_cast<QComboBox*>(box)
                                  ? qobject_cast<QComboBox*>(box)->currentText()
                                  : qobject_cast<QLineEdit*>(box)->text();
        QCOMPARE(testo, atteso);
        QStringList d;
        for (const RigaMovimento& r : f->Modello().Righe()) {
            d << r.Descrizione;
        }
        // The list shows that the button worked with the corrected text: in the second row March
        // of last year is found, and March of this year is not.
        QCOMPARE(d, viste);
    }

    // A double click on a date box opens the calendar; a confirmed date replaces the box's text,
    // a cancelled calendar leaves it as it was.
    void calendarioDaiCampiData_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("pulsante");
        QTest::addColumn<bool>("scelta");
        for (const char* campo : {"DaData", "AData", "DataScadenza"}) {
            // Command1 and Command2 are the calendar's own buttons, to confirm and to cancel.
            QTest::addRow("%s, conferma", campo) << campo << "Command1" << true;
            QTest::addRow("%s, annulla", campo) << campo << "Command2" << false;
        }
    }
    void calendarioDaiCampiData() {
        QFETCH(QString, campo);
        QFETCH(QString, pulsante);
        QFETCH(bool, scelta);
        Apri();
        QLineEdit* data = box(qPrintable(campo));
        // A date other than today's, so that a confirmed calendar and a cancelled one leave
        // different texts.
        data->setText(QStringLiteral("01/01/2020"));
        bool aperto = false;
        // The double click does not return while the modal calendar is open, so the click that
        // closes it is scheduled first and runs inside the calendar's own event loop.
        QTimer::singleShot(0, this, [&] {
            QWidget* calendario = QApplication::activeModalWidget();
            QVERIFY(calendario);
            aperto = calendario->objectName() == QStringLiteral("F_Calendario");
            QTest::mouseClick(Controllo<QPushButton>(calendario, qPrintable(pulsante)),
                              Qt::LeftButton);
        });
        QTest::mouseDClick(data, Qt::LeftButton, {}, data->rect().center());
        // Without this check the cancelled rows would also pass if no calendar had opened.
        QVERIFY(aperto);
        QCOMPARE(data->text(),
                 scelta ? TestoData(QDate::currentDate()) : QStringLiteral("01/01/2020"));
        // The chosen date is also left in the shared context, and a cancelled calendar leaves it
        // empty.
        QCOMPARE(arch->c.DataCalendario.isEmpty(), !scelta);
    }

    void nuovoMovimento() {
        arch->AggiungiMovimento(DataAnno(6, 1), "uno", "Rossi", 100, 0);
        Apri();
        CliccaRiga(0);
        // Drops the loaded movement without saving or deleting it: the key and the highlight go,
        // and the row is ready for a new one.
        Clic(f.get(), "Command3");
        QVERIFY(combo("Indice")->currentText().isEmpty());
        QCOMPARE(f->Modello().Evidenziata(), -1);
        QCOMPARE(QApplication::focusWidget(), box("DataScadenza"));
        QCOMPARE(box("DataScadenza")->text(), TestoData(QDate::currentDate()));
    }

    void totaliESaldo() {
        arch->AggiungiMovimento(DataAnno(6, 1), "a", "", 1250, 0);
        arch->AggiungiMovimento(DataAnno(6, 2), "b", "", 0, 1000);
        Apri();
        QCOMPARE(box("TotalePagamenti")->text(), QStringLiteral("€ 1.250,00"));
        QCOMPARE(box("TotaleIncassi")->text(), QStringLiteral("€ 1.000,00"));
        // Receipts less payments, 1000 - 1250 = -250. The balance is computed even while its box
        // is hidden.
        QCOMPARE(box("Saldo")->text(), QStringLiteral("€ -250,00"));
        QVERIFY(!box("Saldo")->isVisible());
        QVERIFY(!box("Text5")->isVisible());
        QTableView* g = Controllo<QTableView>(f.get(), "RigheArt");
        // Columns 0 and 9 are in the model but not shown, which is why CliccaRiga clicks on column
        // 1.
        QVERIFY(g->isColumnHidden(0));
        QVERIFY(g->isColumnHidden(9));
        // The grid's date column is lined up with the entry box, one pixel wider than it.
        QCOMPARE(g->columnWidth(1), box("DataScadenza")->width() + 1);
    }

    void disconnettiChiude() {
        Apri();
        bool disconnessa = false;
        connect(f.get(), &F_Tarvenna::Disconnessa, this, [&] { disconnessa = true; });
        Clic(f.get(), "Disconnetti");
        QVERIFY(disconnessa);
        QVERIFY(!f->isVisible());
    }

    void fineTermina() {
        Apri();
        int termina = -1;
        // Set after the window has opened: the window reads it from the shared context when Fine
        // is clicked.
        arch->c.Termina = [&](int codice) { termina = codice; };
        Clic(f.get(), "Fine");
        QCOMPARE(termina, 0);
    }
};

// Unlike the guiless main, this one starts a QApplication, which the widgets and the focus checks
// need.
QTEST_MAIN(TestFinestraPrincipale)
#include "tst_finestra_principale.moc"
