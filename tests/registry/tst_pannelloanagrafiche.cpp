/*
 * Tests the registry panel by itself, on a temporary archive and without the main window. Banco
 * joins the archive, its scripted dialogs and the panel, and collects the addresses the panel
 * would open, so a test can type and click as a user does and then compare boxes, messages and
 * table rows. The tests follow a card from loading, by name or by a pick from the list, through
 * editing to saving, deleting or clearing. Those that look at the focus have to activate the
 * window first.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "registry/ui/PannelloAnagrafiche.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
// The boxes of the two groups that are cleared together, with the column each one shows.
const QList<std::pair<const char*, const char*>> datiAnagrafici{{"Cognome", "Cognome"},
                                                                {"Nome", "Nome"},
                                                                {"Indirizzo", "Indirizzo"},
                                                                {"Cap", "Cap"},
                                                                {"Citta", "Citta"},
                                                                {"Provincia", "Provincia"},
                                                                {"Piva", "PIva"},
                                                                {"CodiceFiscale", "CodiceFiscale"},
                                                                {"Cellulare", "Cellulare"},
                                                                {"Telefono", "Telefono"},
                                                                {"Fax", "Fax"},
                                                                {"Email", "Email"},
                                                                {"Web", "Web"}};
// The name of a control and that of its column are not always equal: the box abi shows the column
// Abi, as Piva above shows PIva. Tests look up the box by the first and query the table by the
// second.
const QList<std::pair<const char*, const char*>> datiBancari{
    {"Banca", "Banca"}, {"Iban", "Iban"}, {"Cab", "Cab"},        {"abi", "Abi"},
    {"Cin", "Cin"},     {"CC", "CC"},     {"Agenzia", "Agenzia"}};

// A panel on a temporary archive, with scripted dialogs and the addresses it would open.
struct Banco {
    // With crea false there is no archive file, which is how the tests bring about a read error.
    explicit Banco(bool crea = true) : t(crea), p(t.c) {
        // Replaces the opening of addresses, so that no browser or mail program starts; true tells
        // the panel that it worked.
        p.ApriUrl = [this](const QUrl& url) {
            aperti << url.toString();
            return true;
        };
    }

    QLineEdit* casella(const char* nome) { return Controllo<QLineEdit>(&p, nome); }
    QComboBox* ragioneSociale() { return Controllo<QComboBox>(&p, "RagioneSociale"); }
    QPlainTextEdit* note() { return Controllo<QPlainTextEdit>(&p, "Note"); }
    void clic(const char* nome) {
        QTest::mouseClick(Controllo<QPushButton>(&p, nome), Qt::LeftButton);
    }

    // Without a note the column is given a null QString, which one test below has to allow for
    // when it compares rows.
    void AggiungiScheda(const QString& nome, const QString& citta, const QString& note = {}) {
        t.Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, Citta, Note) VALUES "
                                "(?, ?, ?)"),
                 {nome, citta, note});
    }
    qint64 Schede() const {
        return t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toLongLong();
    }
    // Includes the empty entries that fill the list up to seven, so tests can compare the list
    // exactly as the box holds it.
    QStringList Voci() {
        QStringList voci;
        for (int i = 0; i < ragioneSociale()->count(); ++i) {
            voci << ragioneSociale()->itemText(i);
        }
        return voci;
    }
    // Every box filled with a text of its own.
    void RiempiTutto() {
        ragioneSociale()->setEditText(QStringLiteral("nome"));
        // Only the control's name is used here; the column's name comes along because both groups
        // are lists of pairs.
        for (const auto& gruppo : {datiAnagrafici, datiBancari}) {
            for (const auto& [controllo, campo] : gruppo) {
                // One character fits every box, even Cin, which keeps no more than one; a longer
                // text could be cut by setText.
                casella(controllo)->setText(QStringLiteral("1"));
            }
        }
        note()->setPlainText(QStringLiteral("nota"));
    }
    // Makes the panel the active window, so that focus moves as they do for the user.
    void Attiva() {
        p.activateWindow();
        // Activation is granted by the window system some time after the request; checking the
        // focus earlier would give random results.
        QVERIFY(QTest::qWaitForWindowActive(&p));
    }

    // Must stay before the panel: members are built in this order and the panel's constructor
    // takes t.c, and in destruction the panel goes before the archive it uses.
    ArchivioTemporaneo t;
    PannelloAnagrafiche p;
    QStringList aperti;
};
}  // namespace

class TestPannelloAnagrafiche : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void aspetto() {
        Banco b;
        QCOMPARE(b.p.objectName(), QStringLiteral("FrameAnagrafiche"));
        QCOMPARE(b.p.size(), QSize(1001, 413));
        // A new panel is hidden and counts as closed until Apri is called.
        QVERIFY(!b.p.isVisible());
        QVERIFY(!b.p.Aperto());
        QCOMPARE(Controllo<QPushButton>(&b.p, "Command7")->text(),
                 QStringLiteral("REGISTRA MODIFICHE"));
        QCOMPARE(Controllo<QPushButton>(&b.p, "Command11")->text(), QStringLiteral("CANCELLA"));
        QCOMPARE(Controllo<QPushButton>(&b.p, "Command9")->text(), QStringLiteral("NUOVO"));
        for (const char* pulsante : {"Command8", "cancellacampibanca", "Command7", "Command11",
                                     "Command9", "Command6", "OpenUrl"}) {
            // The button's name is passed as the message, so that a failure inside the loop says
            // which icon is missing.
            QVERIFY2(!Controllo<QPushButton>(&b.p, pulsante)->icon().isNull(), pulsante);
        }
        QCOMPARE(b.ragioneSociale()->geometry(), QRect(90, 32, 389, 23));
        QCOMPARE(b.note()->geometry(), QRect(510, 32, 477, 373));
        QCOMPARE(b.casella("Cin")->alignment(), Qt::AlignCenter);
        QCOMPARE(b.p.palette().color(QPalette::Window), QColor(212, 208, 200));
    }

    void apri_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mostrato");
        QTest::addColumn<QString>("citta");
        QTest::addColumn<QString>("nota");
        // The name is asked for in capitals, but the box must show it as it is stored.
        QTest::newRow("nota, scritta in altro modo") << "ROSSI SRL"
                                                     << "Rossi Srl"
                                                     << "Milano"
                                                     << "paga a 60 giorni";
        // An unknown name opens the panel empty and without a message; the name asked for is not
        // copied into the box.
        QTest::newRow("sconosciuta") << "Verdi"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("vuoto") << ""
                               << ""
                               << ""
                               << "";
    }
    void apri() {
        QFETCH(QString, nome);
        QFETCH(QString, mostrato);
        QFETCH(QString, citta);
        QFETCH(QString, nota);
        Banco b;
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"),
                         QStringLiteral("paga a 60 giorni"));
        // Leftovers in all the boxes make the test sensitive to fields that opening fails to
        // clear. The stored card has no bank and no surname, so those two boxes must end up empty.
        b.RiempiTutto();
        b.p.Apri(nome);
        QVERIFY(b.p.Aperto());
        QVERIFY(b.p.isVisible());
        QCOMPARE(b.ragioneSociale()->currentText(), mostrato);
        QCOMPARE(b.casella("Citta")->text(), citta);
        QCOMPARE(b.note()->toPlainText(), nota);
        // What the panel held before is gone, also where the card has nothing.
        QCOMPARE(b.casella("Banca")->text(), QString());
        QCOMPARE(b.casella("Cognome")->text(), QString());
        // The panel gave the name box the focus while opening, but focusWidget reports it only
        // once the window is active.
        b.Attiva();
        QCOMPARE(QApplication::focusWidget(), b.ragioneSociale());
        QVERIFY(b.t.dialoghi.chiesti.isEmpty());
    }

    void chiudiSvuotaEAvvisa() {
        Banco b;
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        b.p.Apri(QStringLiteral("Rossi Srl"));
        // Connected after the panel was opened, so the count covers the closing alone.
        QSignalSpy chiuso(&b.p, &PannelloAnagrafiche::Chiuso);
        b.p.Chiudi();
        QCOMPARE(chiuso.count(), 1);
        QVERIFY(!b.p.Aperto());
        QVERIFY(!b.p.isVisible());
        QCOMPARE(b.ragioneSociale()->currentText(), QString());
        QCOMPARE(b.casella("Citta")->text(), QString());
    }

    void caricaDaCliForAncheAPannelloChiuso() {
        Banco b;
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        // Loading does not open the panel: it only prepares the card for when the user opens it.
        b.p.CaricaDaCliFor(QStringLiteral("rossi srl"));
        QVERIFY(!b.p.Aperto());
        QVERIFY(!b.p.isVisible());
        QCOMPARE(b.ragioneSociale()->currentText(), QStringLiteral("Rossi Srl"));
        QCOMPARE(b.casella("Citta")->text(), QStringLiteral("Milano"));
        // An unknown name clears the card loaded before, so that the panel never shows one
        // customer's data for another's name.
        b.p.CaricaDaCliFor(QStringLiteral("Verdi"));
        QCOMPARE(b.ragioneSociale()->currentText(), QString());
        QCOMPARE(b.casella("Citta")->text(), QString());
    }

    void archivioIlleggibile() {
        Banco b(false);
        b.p.Apri(QStringLiteral("Rossi Srl"));
        // Exactly one message is expected, though opening the panel may touch the archive more
        // than once.
        QCOMPARE(b.t.dialoghi.Testi(),
                 QStringList{MessaggioErrore(ErroreDB{CodiciErrore::FileNonTrovato, {}})});
        QCOMPARE(b.t.dialoghi.chiesti.back().icona, Icona::Errore);
        QCOMPARE(b.ragioneSociale()->currentText(), QString());
    }

    void registraUnaSchedaNuova() {
        Banco b;
        b.p.Apri({});
        // The trailing blank is typed on purpose: further down the stored name must still have it.
        QTest::keyClicks(b.ragioneSociale(), QStringLiteral("Bianchi & Figli "));
        for (const auto& gruppo : {datiAnagrafici, datiBancari}) {
            for (const auto& [controllo, campo] : gruppo) {
                // Each box gets its own control name followed by " scritto", so two swapped
                // columns show. Boxes with a limit keep just the beginning, which is why Cin is
                // later expected to be "C".
                QTest::keyClicks(b.casella(controllo),
                                 QLatin1String(controllo) + QStringLiteral(" scritto"));
            }
        }
        // The boxes' limits hold for typing.
        b.casella("Cap")->clear();
        // Six digits are typed and five are kept, giving 20100; in the same way MIL becomes MI in
        // the next box.
        QTest::keyClicks(b.casella("Cap"), QStringLiteral("201001"));
        b.casella("Provincia")->clear();
        QTest::keyClicks(b.casella("Provincia"), QStringLiteral("MIL"));
        QTest::keyClicks(b.note(), QStringLiteral("riga uno"));
        QTest::keyClick(b.note(), Qt::Key_Return);
        QTest::keyClicks(b.note(), QStringLiteral("riga due"));

        b.clic("Command7");
        QCOMPARE(b.t.dialoghi.Testi(), QStringList{QStringLiteral("Registrazione Effettuata")});
        QCOMPARE(b.t.dialoghi.chiesti.back().icona, Icona::Informazione);
        QCOMPARE(b.Schede(), 1);
        // The names unquoted: a server keeps them in lower case.
        auto valore = [&](const char* campo) {
            return b.t
                .Valore(QStringLiteral("SELECT %1 FROM TabellaCliFor").arg(QLatin1String(campo)))
                .toString();
        };
        QCOMPARE(valore("RagioneSociale"), QStringLiteral("Bianchi & Figli "));
        for (const auto& gruppo : {datiAnagrafici, datiBancari}) {
            for (const auto& [controllo, campo] : gruppo) {
                // The comparison is with what the box holds, not with what was typed, since some
                // boxes have cut the text short.
                QCOMPARE(valore(campo), b.casella(controllo)->text());
            }
        }
        QCOMPARE(valore("Cap"), QStringLiteral("20100"));
        QCOMPARE(valore("Provincia"), QStringLiteral("MI"));
        QCOMPARE(valore("Cin"), QStringLiteral("C"));
        QCOMPARE(valore("Indirizzo"), QStringLiteral("Indirizzo scritto"));
        // The Enter key pressed in the note is stored as a plain line feed.
        QCOMPARE(valore("Note"), QStringLiteral("riga uno\nriga due"));
    }

    void registraUnaSchedaModificata() {
        Banco b;
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        b.AggiungiScheda(QStringLiteral("Verdi"), QStringLiteral("Como"));
        b.p.Apri(QStringLiteral("rossi srl"));
        // The box holds the loaded Milano; without clearing it, the typed city would be added to
        // that text.
        b.casella("Citta")->clear();
        QTest::keyClicks(b.casella("Citta"), QStringLiteral("Torino"));
        b.clic("Command7");
        QCOMPARE(b.t.dialoghi.Testi(), QStringList{QStringLiteral("Registrazione Effettuata")});
        QCOMPARE(b.Schede(), 2);
        const auto righe = b.t.Righe(
            QStringLiteral("SELECT RagioneSociale, Citta FROM TabellaCliFor ORDER BY Indice"));
        // The card was opened as "rossi srl", but the panel took over the stored spelling, so
        // saving finds the same card and leaves its name unchanged.
        QCOMPARE(righe.at(0),
                 (QVariantList{QStringLiteral("Rossi Srl"), QStringLiteral("Torino")}));
        QCOMPARE(righe.at(1), (QVariantList{QStringLiteral("Verdi"), QStringLiteral("Como")}));
    }

    void nomeCompostoDaCognomeENome_data() {
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("cognome e nome") << "Bianchi"
                                        << "Anna"
                                        << "Bianchi Anna";
        QTest::newRow("solo nome") << ""
                                   << "Anna"
                                   << "Anna";
        QTest::newRow("solo cognome") << "Bianchi"
                                      << ""
                                      << "Bianchi";
        // With no name and nothing to build one from, the save is dropped silently, even though
        // the city is filled in.
        QTest::newRow("nessuno: nulla, senza messaggi") << ""
                                                        << ""
                                                        << "";
    }
    void nomeCompostoDaCognomeENome() {
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        QFETCH(QString, atteso);
        Banco b;
        b.p.Apri({});
        QTest::keyClicks(b.casella("Cognome"), cognome);
        QTest::keyClicks(b.casella("Nome"), nome);
        QTest::keyClicks(b.casella("Citta"), QStringLiteral("Lecco"));
        b.clic("Command7");
        // The name box was left empty, so the save builds the name from Cognome and Nome. It also
        // writes it into the box, so the user sees under which name the card was stored.
        QCOMPARE(b.ragioneSociale()->currentText(), atteso);
        if (atteso.isEmpty()) {
            QCOMPARE(b.Schede(), 0);
            QVERIFY(b.t.dialoghi.chiesti.isEmpty());
        } else {
            // The doubled braces make a list with a single row, which also checks that only one
            // card was added.
            QCOMPARE(b.t.Righe(QStringLiteral("SELECT RagioneSociale, Cognome, Nome, Citta FROM "
                                              "TabellaCliFor")),
                     (QList<QVariantList>{{atteso, cognome, nome, QStringLiteral("Lecco")}}));
        }
    }

    void registrazioneNonRiuscitaLoDice_data() {
        // A text too long for its field: the message names it and the focus goes there.
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("messaggio");
        // The message uses a caption meant for the user, not the column's name: Email appears as
        // em@il and RagioneSociale as Rag.Sociale.
        QTest::newRow("em@il") << "Email"
                               << "em@il: al massimo 250 caratteri";
        QTest::newRow("telefono") << "Telefono"
                                  << "Telefono: al massimo 250 caratteri";
        QTest::newRow("ragione sociale") << "RagioneSociale"
                                         << "Rag.Sociale: al massimo 250 caratteri";
    }
    void registrazioneNonRiuscitaLoDice() {
        QFETCH(QString, casella);
        QFETCH(QString, messaggio);
        Banco b;
        b.p.Apri({});
        // A valid name is needed first, otherwise the save would stop at the empty name before it
        // checks the other lengths.
        QTest::keyClicks(b.ragioneSociale(), QStringLiteral("Rossi Srl"));
        QWidget* box = nullptr;
        if (casella == QLatin1String("RagioneSociale")) {
            // 251 characters, one over the limit quoted in the message. The text is set directly,
            // as typing it would only be slower.
            b.ragioneSociale()->setEditText(QString(251, QLatin1Char('r')));
            box = b.ragioneSociale();
        } else {
            b.casella(casella.toLatin1().constData())->setText(QString(251, QLatin1Char('a')));
            box = b.casella(casella.toLatin1().constData());
        }
        b.clic("Command7");
        QCOMPARE(b.t.dialoghi.Testi(), QStringList{messaggio});
        QCOMPARE(b.t.dialoghi.chiesti.back().icona, Icona::Errore);
        // The refusal comes before anything is written, so there is no half-saved card.
        QCOMPARE(b.Schede(), 0);
        // The focus of an editable combo box may sit in the line edit inside it, so a widget
        // within the box counts as well.
        QTRY_VERIFY(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
        // What was typed stays, to be mended and saved again.
        if (box != b.ragioneSociale()) {
            QCOMPARE(b.ragioneSociale()->currentText(), QStringLiteral("Rossi Srl"));
        }
    }

    void cancella_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<Risposta>("risposta");
        QTest::addColumn<QStringList>("messaggi");
        QTest::addColumn<QStringList>("restano");
        const QString domanda = QStringLiteral("ATTENZIONE CANCELLARE L'ANAGRAFICA SELEZIONATA?");
        const QString fatto = QStringLiteral("Cancellazione Effettuata");
        const QStringList tutte{"Rossi Srl", "Verdi"};
        // The check for an empty name comes first: the user is told to select a card, and the
        // queued answer is never asked for.
        QTest::newRow("nome vuoto")
            << "" << Risposta::Si
            << QStringList{"ATTENZIONE, SELEZIONARE L'ANAGRAFICA DA CANCELLARE"} << tutte;
        // The movement names ROSSI SRL and the card is Rossi Srl, so the check for movements has
        // to ignore case. It stops the delete before the question is put.
        QTest::newRow("nominata da movimenti")
            << "Rossi Srl" << Risposta::Si
            << QStringList{"ATTENZIONE ESISTONO MOVIMENTI ASSOCIATI ALL'ANAGRAFICA, IMPOSSIBILE "
                           "CANCELLARE!"}
            << tutte;
        QTest::newRow("non confermata") << "Verdi" << Risposta::No << QStringList{domanda} << tutte;
        // The typed name is in lower case and still deletes the card Verdi, as the match ignores
        // case here too.
        QTest::newRow("confermata")
            << "verdi" << Risposta::Si << QStringList{domanda, fatto} << QStringList{"Rossi Srl"};
        // A name without a card goes through the same question and the same final message, and
        // both stored cards stay.
        QTest::newRow("nessuna scheda con quel nome")
            << "Neri" << Risposta::Si << QStringList{domanda, fatto} << tutte;
    }
    void cancella() {
        QFETCH(QString, nome);
        QFETCH(Risposta, risposta);
        QFETCH(QStringList, messaggi);
        QFETCH(QStringList, restano);
        Banco b;
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        b.AggiungiScheda(QStringLiteral("Verdi"), QStringLiteral("Como"));
        b.t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("fattura 12"),
                              QStringLiteral("ROSSI SRL"), 0, 100);
        b.p.Apri({});
        // The name is typed rather than loaded, so no card fills the other boxes. The city typed
        // next then serves to show whether the panel has been emptied.
        QTest::keyClicks(b.ragioneSociale(), nome);
        QTest::keyClicks(b.casella("Citta"), QStringLiteral("scritta"));
        // The answer has to be queued before the click, because the dialog is answered while the
        // click is still being handled.
        b.t.dialoghi.risposte.enqueue(risposta);
        b.clic("Command11");

        QCOMPARE(b.t.dialoghi.Testi(), messaggi);
        // Besides its text each message must have the right look: the question offers Si and No,
        // the confirmation is marked as information, and the two refusals have no icon and only an
        // Ok button.
        for (const auto& chiesto : b.t.dialoghi.chiesti) {
            if (chiesto.testo.startsWith(QStringLiteral("ATTENZIONE CANCELLARE"))) {
                QCOMPARE(chiesto.icona, Icona::Domanda);
                QCOMPARE(chiesto.pulsanti, Pulsanti::SiNo);
            } else if (chiesto.testo == QStringLiteral("Cancellazione Effettuata")) {
                QCOMPARE(chiesto.icona, Icona::Informazione);
            } else {
                QCOMPARE(chiesto.icona, Icona::Nessuna);
                QCOMPARE(chiesto.pulsanti, Pulsanti::Ok);
            }
        }
        QStringList schede;
        for (const auto& r : b.t.Righe(
                 QStringLiteral("SELECT RagioneSociale FROM TabellaCliFor ORDER BY Indice"))) {
            schede << r.at(0).toString();
        }
        QCOMPARE(schede, restano);
        // After a delete the panel is emptied for a new card; otherwise it keeps what it shows.
        const bool svuotato = messaggi.contains(QStringLiteral("Cancellazione Effettuata"));
        QCOMPARE(b.casella("Citta")->text(), svuotato ? QString() : QStringLiteral("scritta"));
        QCOMPARE(b.ragioneSociale()->currentText(), svuotato ? QString() : nome);
    }

    void cancellaSenzaRispostaSuiMovimenti() {
        Banco b(false);
        b.p.Apri({});
        QTest::keyClicks(b.ragioneSociale(), QStringLiteral("Rossi Srl"));
        // Opening the panel without an archive may already have produced messages; they are
        // dropped, so that the check covers the delete alone.
        b.t.dialoghi.Azzera();
        // A yes stands ready, yet only the error may appear: if the check for movements can't be
        // made, the delete must not go on to its question.
        b.t.dialoghi.risposte.enqueue(Risposta::Si);
        b.clic("Command11");
        QCOMPARE(b.t.dialoghi.Testi(),
                 QStringList{MessaggioErrore(ErroreDB{CodiciErrore::FileNonTrovato, {}})});
        QCOMPARE(b.ragioneSociale()->currentText(), QStringLiteral("Rossi Srl"));
    }

    void elencoRicaricatoEntrandoNelNome() {
        Banco b;
        b.AggiungiScheda(QStringLiteral("Verdi"), QStringLiteral("Como"));
        b.AggiungiScheda(QStringLiteral("Bianchi"), QStringLiteral("Lecco"));
        b.p.Apri({});
        b.Attiva();
        // The focus is moved away first, because the list is reloaded on entering the name box;
        // with the focus already there, Command9 would bring about no entry.
        b.note()->setFocus();
        b.clic("Command9");
        QCOMPARE(QApplication::focusWidget(), b.ragioneSociale());
        // Two names and five empty entries make up the seven.
        QCOMPARE(b.Voci(), (QStringList{"Bianchi", "Verdi", "", "", "", "", ""}));

        // A card added meanwhile, by another copy of the program, shows the next time the box
        // is entered; the typed text stays.
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        // A name made of blanks only must not show up in the list, so the next count sees one new
        // name and not two.
        b.AggiungiScheda(QStringLiteral("  "), QString());
        QTest::keyClicks(b.ragioneSociale(), QStringLiteral("Ros"));
        b.note()->setFocus();
        // Tab has to leave the note instead of writing a tab into it, and the name box is the next
        // one in the tab order.
        QTest::keyClick(b.note(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b.ragioneSociale());
        // Three names now, hence four empty entries. Reloading sorts the new name in between and
        // leaves the text "Ros" alone.
        QCOMPARE(b.Voci(), (QStringList{"Bianchi", "Rossi Srl", "Verdi", "", "", "", ""}));
        QCOMPARE(b.ragioneSociale()->currentText(), QStringLiteral("Ros"));
        // Typing loads nothing.
        QCOMPARE(b.casella("Citta")->text(), QString());

        // Picking a name from the list loads its card.
        QComboBox* box = b.ragioneSociale();
        box->showPopup();
        QAbstractItemView* lista = box->view();
        QTRY_VERIFY(lista->isVisible());
        // Row 2 is the third entry: Bianchi is 0, Rossi Srl is 1 and Verdi is 2.
        const QModelIndex verdi = lista->model()->index(2, 0);
        // The click goes to the viewport, since visualRect gives its position in the viewport's
        // coordinates.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(verdi).center());
        QTRY_VERIFY(!lista->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("Verdi"));
        QCOMPARE(b.casella("Citta")->text(), QStringLiteral("Como"));
        // Picking a name must not add an entry to the list or take one away.
        QCOMPARE(b.Voci().size(), 7);
    }

    // The name is free text: leaving the box or pressing Enter is no pick from the list, and
    // the text stays as typed. Otherwise what was typed on the panel would give way to the
    // stored card, or a new card would be saved over an existing one.
    void nomeDigitatoNonCaricaLaScheda_data() {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<int>("tasto");
        QTest::addColumn<QList<QVariantList>>("schede");
        // On saving, "verdi" matches the stored Verdi, so that card takes the typed spelling, city
        // and note, and no third card appears.
        const QList<QVariantList> aggiornata{{"verdi", "Napoli", "nota nuova"},
                                             {"Rossi Srl", "Milano", ""}};
        QTest::newRow("nome di una scheda, Tab")
            << "verdi" << static_cast<int>(Qt::Key_Tab) << aggiornata;
        QTest::newRow("nome di una scheda, Invio")
            << "verdi" << static_cast<int>(Qt::Key_Return) << aggiornata;
        // "Ross" is the beginning of Rossi Srl. If the box completed it on leaving, the save would
        // overwrite that card; instead a third card named Ross is expected.
        QTest::newRow("inizio del nome di un'altra scheda")
            << "Ross" << static_cast<int>(Qt::Key_Tab)
            << QList<QVariantList>{{"Verdi", "Como", ""},
                                   {"Rossi Srl", "Milano", ""},
                                   {"Ross", "Napoli", "nota nuova"}};
    }
    void nomeDigitatoNonCaricaLaScheda() {
        QFETCH(QString, digitato);
        QFETCH(int, tasto);
        QFETCH(QList<QVariantList>, schede);
        Banco b;
        b.AggiungiScheda(QStringLiteral("Verdi"), QStringLiteral("Como"));
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        b.p.Apri({});
        b.Attiva();
        // The boxes are filled before the name, the order in which a wrongly loaded card would
        // wipe out what was typed.
        b.casella("Citta")->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(b.casella("Citta"), QStringLiteral("Napoli"));
        b.note()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(b.note(), QStringLiteral("nota nuova"));
        b.ragioneSociale()->setFocus(Qt::TabFocusReason);
        // Verdi was stored first, so Rossi Srl at the head shows that the list has been loaded and
        // sorted on entering the box.
        QCOMPARE(b.Voci().first(), QStringLiteral("Rossi Srl"));
        QTest::keyClicks(b.ragioneSociale(), digitato);
        QTest::keyClick(b.ragioneSociale(), static_cast<Qt::Key>(tasto));
        // Enter alone does not leave the box, so the focus is moved to the button in both cases
        // and the leaving is tested each time.
        Controllo<QPushButton>(&b.p, "Command7")->setFocus(Qt::TabFocusReason);
        QCOMPARE(b.ragioneSociale()->currentText(), digitato);
        QCOMPARE(b.casella("Citta")->text(), QStringLiteral("Napoli"));
        QCOMPARE(b.note()->toPlainText(), QStringLiteral("nota nuova"));

        b.clic("Command7");
        QCOMPARE(b.t.dialoghi.Testi(), QStringList{QStringLiteral("Registrazione Effettuata")});
        // The cards added without a note hold a null there; coalesce turns it into an empty text,
        // so that the rows compare equal to the expected ones.
        QCOMPARE(b.t.Righe(QStringLiteral(
                     "SELECT RagioneSociale, Citta, coalesce(Note, '') FROM TabellaCliFor "
                     "ORDER BY Indice")),
                 schede);
    }

    void nuovoSvuotaTutto() {
        Banco b;
        b.p.Apri({});
        b.Attiva();
        // Filled after opening, because Apri empties the boxes itself and would hide a button that
        // does nothing.
        b.RiempiTutto();
        b.clic("Command9");
        QCOMPARE(b.ragioneSociale()->currentText(), QString());
        for (const auto& gruppo : {datiAnagrafici, datiBancari}) {
            for (const auto& [controllo, campo] : gruppo) {
                QCOMPARE(b.casella(controllo)->text(), QString());
            }
        }
        QCOMPARE(b.note()->toPlainText(), QString());
        QCOMPARE(QApplication::focusWidget(), b.ragioneSociale());
    }

    void pulsantiPulisci_data() {
        QTest::addColumn<QString>("pulsante");
        QTest::addColumn<bool>("anagrafici");  // whether the personal data are emptied
        // This button empties the name too, while the one for the bank data leaves it; the note is
        // kept by both.
        QTest::newRow("dati anagrafici") << "Command8" << true;
        QTest::newRow("dati bancari") << "cancellacampibanca" << false;
    }
    void pulsantiPulisci() {
        QFETCH(QString, pulsante);
        QFETCH(bool, anagrafici);
        Banco b;
        b.p.Apri({});
        b.RiempiTutto();
        b.clic(qPrintable(pulsante));
        // The two expected texts are mirror images. For Command8 the personal boxes must be empty
        // and the bank boxes still hold "1"; for the other button it is the reverse.
        const QString vuotoSe = anagrafici ? QString() : QStringLiteral("1");
        const QString pienoSe = anagrafici ? QStringLiteral("1") : QString();
        QCOMPARE(b.ragioneSociale()->currentText(),
                 anagrafici ? QString() : QStringLiteral("nome"));
        for (const auto& [controllo, campo] : datiAnagrafici) {
            QCOMPARE(b.casella(controllo)->text(), vuotoSe);
        }
        for (const auto& [controllo, campo] : datiBancari) {
            QCOMPARE(b.casella(controllo)->text(), pienoSe);
        }
        QCOMPARE(b.note()->toPlainText(), QStringLiteral("nota"));
    }

    void indirizziAperti_data() {
        QTest::addColumn<QString>("pulsante");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("aperti");
        QTest::newRow("posta") << "Command6"
                               << "info@rossi.it" << QStringList{"mailto:info@rossi.it"};
        // A text of blanks counts as empty: nothing is opened and no message appears.
        QTest::newRow("posta, solo blank") << "Command6"
                                           << "   " << QStringList{};
        QTest::newRow("posta vuota") << "Command6"
                                     << "" << QStringList{};
        // An address typed without a scheme gets http in front, while one that already has a
        // scheme, as in the next row, is opened unchanged.
        QTest::newRow("sito senza schema") << "OpenUrl"
                                           << "www.rossi.it" << QStringList{"http://www.rossi.it"};
        QTest::newRow("sito con schema")
            << "OpenUrl"
            << "https://rossi.it/contatti" << QStringList{"https://rossi.it/contatti"};
        QTest::newRow("sito vuoto") << "OpenUrl"
                                    << "" << QStringList{};
    }
    void indirizziAperti() {
        QFETCH(QString, pulsante);
        QFETCH(QString, testo);
        QFETCH(QStringList, aperti);
        Banco b;
        b.p.Apri({});
        // Command6 reads the mail box and OpenUrl the web box, so the text goes where the button
        // under test will look.
        b.casella(pulsante == QStringLiteral("Command6") ? "Email" : "Web")->setText(testo);
        b.clic(qPrintable(pulsante));
        QCOMPARE(b.aperti, aperti);
        QVERIFY(b.t.dialoghi.chiesti.isEmpty());
    }

    void testoMemorizzatoPiuLungoDelLimite() {
        Banco b;
        b.AggiungiScheda(QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        // No condition is needed, as the archive holds a single card. Six characters are one more
        // than the box lets the user type.
        b.t.Esegui(QStringLiteral("UPDATE TabellaCliFor SET Cap = '123456'"));
        b.p.Apri(QStringLiteral("Rossi Srl"));
        // setText cuts a text at the box's limit, so the panel has to make room for a longer
        // stored one. Otherwise merely opening and saving the card would shorten it, which the
        // query after the save rules out.
        QCOMPARE(b.casella("Cap")->text(), QStringLiteral("123456"));
        b.clic("Command7");
        QCOMPARE(b.t.Valore(QStringLiteral("SELECT Cap FROM TabellaCliFor")).toString(),
                 QStringLiteral("123456"));
        // A new card has the usual limit again.
        b.clic("Command9");
        // The room made for the long text must not outlast that card: of six digits typed on a new
        // one, five remain.
        QTest::keyClicks(b.casella("Cap"), QStringLiteral("999999"));
        QCOMPARE(b.casella("Cap")->text(), QStringLiteral("99999"));
    }
};

QTEST_MAIN(TestPannelloAnagrafiche)
#include "tst_pannelloanagrafiche.moc"
