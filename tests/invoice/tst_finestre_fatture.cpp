/*
 * Clicks through the import preview, the invoice page, the attachments window and the main window,
 * then checks both the widgets and the rows in the archive. The dialogs are scripted: testi holds
 * the paths to hand over, risposte the buttons to press, and chiesti keeps what was asked, in
 * order. An answer has to be queued before the click that needs it, because the click returns only
 * after the window has dealt with it. Where a window would open another one or a system viewer,
 * the test puts a function of its own in its place and records the call.
 */
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

#include "invoice/ui/F_Allegati.h"
#include "invoice/ui/F_Fattura.h"
#include "invoice/ui/F_ImportaFatture.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"
#include "support/SupportoFatture.h"

// The invoice windows on a temporary archive, driven with clicks and the scripted dialogs: the
// preview and its one confirmation, the question on a card's differing fields, the invoice's
// page and its file saved back, attachments, and the main window's two buttons.
class TestFinestreFatture : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void anteprimaPoiImportazione();
    void nessunFileScelto();
    void senzaPartitaIvaNonImporta();
    void schedaDiversaChiede_data();
    void schedaDiversaChiede();
    void paginaEFileOriginale();
    void allegatiDelMovimento();
    void pulsantiDellaFinestraPrincipale();

  private:
    static void Clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Deletes before inserting, so one row remains however often it is called. The VAT number
    // decides which party of an invoice the archive's company is, and so whether a movement is
    // money in or money out.
    static void Configura(const ArchivioTemporaneo& t, const QString& piva) {
        t.Esegui(QStringLiteral("DELETE FROM Configurazioni"));
        t.Esegui(QStringLiteral("INSERT INTO Configurazioni (Piva) VALUES (?)"), {piva});
    }
    static QStringList Riga(QTableWidget* t, int r) {
        QStringList celle;
        for (int i = 0; i < t->columnCount(); ++i) {
            // A cell without an item gives an empty text instead of being left out, so the column
            // positions hold: 1 is the description, 7 the outcome.
            celle << (t->item(r, i) ? t->item(r, i)->text() : QString());
        }
        return celle;
    }
    // Imports one fixture and gives the key of its first movement.
    static qint64 ImportaUna(ArchivioTemporaneo& t, const QString& nome);
};

// Qt Test runs init before every slot and every data row, so the macro stands before each of them.
void TestFinestreFatture::init() {
    RICHIEDI_FATTURE_PROVA();
}

// The archive needs its VAT number first, or the Importa button stays disabled, and it must hold
// no earlier movement, since min takes the lowest key. If nothing was imported, min gives NULL and
// the result is 0, which the caller checks.
qint64 TestFinestreFatture::ImportaUna(ArchivioTemporaneo& t, const QString& nome) {
    F_ImportaFatture w(t.c);
    w.AggiungiFile({FatturaProva(nome)});
    t.dialoghi.risposte << Risposta::Si;
    Clic(Controllo<QPushButton>(&w, "Importa"));
    return t.Valore(QStringLiteral("SELECT min(Indice) FROM TabellaMovimenti")).toLongLong();
}

void TestFinestreFatture::anteprimaPoiImportazione() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    F_ImportaFatture w(t.c);
    // One scripted answer carries four paths separated by line ends, as if the user had picked
    // four files at once. Their order is the order of the rows in the preview.
    t.dialoghi.testi << FatturaProva("IT01234567890_FPR02_rate.xml") + QLatin1Char('\n') +
                            FatturaProva("IT01234567890_FSM10.xml") + QLatin1Char('\n') +
                            FatturaProva("IT02182030391_31_tampered.xml.p7m") + QLatin1Char('\n') +
                            FatturaProva("IT01234567890_FPR02.xml");
    QVERIFY(w.ScegliFile());
    QCOMPARE(t.dialoghi.chiesti.at(0).tipo, QStringLiteral("file"));
    auto* anteprima = Controllo<QTableWidget>(&w, "Anteprima");
    // Six rows from four files: three instalments, one skipped file, one refused file and one
    // single payment.
    QCOMPARE(anteprima->rowCount(), 6);
    QCOMPARE(Riga(anteprima, 0),
             (QStringList{"IT01234567890_FPR02_rate.xml", "Fatt. 124 del 18/12/2014 rata 1/3",
                          "31/01/2015", "incasso", "BETA GAMMA", "RIBA", "14,68", "nuova scheda"}));
    // The third instalment gives terms instead of a date, so the preview says how its date is
    // found: 90 days from 18/12/2014 end on 18/03/2015.
    QCOMPARE(Riga(anteprima, 2).at(7),
             QStringLiteral("nuova scheda; scadenza a 90 giorni dal 18/12/2014"));
    // A file that is skipped and one that is refused each keep a row with the reason, so the user
    // sees what became of every file chosen.
    QVERIFY(Riga(anteprima, 3)
                .at(7)
                .startsWith(QStringLiteral("Saltato: fattura elettronica "
                                           "semplificata")));
    QVERIFY(Riga(anteprima, 4).at(7).startsWith(QStringLiteral("Rifiutato: ")));
    QCOMPARE(Riga(anteprima, 5).at(1), QStringLiteral("Fatt. 123 del 18/12/2014"));
    // Only the rows that become movements are added up: 14,68 + 14,67 + 14,67 + 36,08 = 80,10.
    QCOMPARE(Controllo<QLabel>(&w, "Totali")->text(),
             QStringLiteral("Movimenti da creare: 4 (incassi € 80,10, pagamenti € 0,00)"));
    QVERIFY(Controllo<QLabel>(&w, "AvvisoFirma")
                ->text()
                .contains(QStringLiteral("catena dei certificati")));
    // The window is never shown in this slot, so isVisible would be false for every label.
    // isVisibleTo tells whether the label would appear along with the window.
    QVERIFY(!Controllo<QLabel>(&w, "AvvisoConfigurazione")->isVisibleTo(&w));
    // Nothing is written before the one confirmation; a No writes nothing.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
    t.dialoghi.risposte << Risposta::No;
    Clic(Controllo<QPushButton>(&w, "Importa"));
    QCOMPARE(t.dialoghi.Ultimo(), QStringLiteral("Creare 4 movimenti dalle fatture elencate?"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
    t.dialoghi.risposte << Risposta::Si;
    // The same button is pressed again after the No: a refusal must leave the window and its plan
    // ready for another try.
    Clic(Controllo<QPushButton>(&w, "Importa"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 4);
    QVERIFY(w.Importato());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    const DialoghiScriptati::Chiesto riepilogo = t.dialoghi.chiesti.last();
    QCOMPARE(riepilogo.icona, Icona::Avviso);  // one file was refused
    // Two invoices and four movements: the one in instalments gives three and the other gives one.
    QVERIFY(
        riepilogo.testo.startsWith(QStringLiteral("Fatture importate: 2\nMovimenti creati: 4\n")));
    QVERIFY(riepilogo.testo.contains(QStringLiteral("File rifiutati: 1")));

    // Again: everything is a duplicate, the button stays off.
    F_ImportaFatture di_nuovo(t.c);
    di_nuovo.AggiungiFile({FatturaProva("IT01234567890_FPR02_rate.xml")});
    auto* righe = Controllo<QTableWidget>(&di_nuovo, "Anteprima");
    QCOMPARE(righe->rowCount(), 1);
    // The new window finds the invoice in the archive, and a duplicate takes a single row instead
    // of one for each of its three instalments.
    QCOMPARE(Riga(righe, 0).at(7), QStringLiteral("Già importata: sarà saltata"));
    QVERIFY(!Controllo<QPushButton>(&di_nuovo, "Importa")->isEnabled());
}

void TestFinestreFatture::nessunFileScelto() {
    ArchivioTemporaneo t;
    F_ImportaFatture w(t.c);
    // No path is queued, so the file dialog gives nothing back, and ScegliFile has to say that
    // nothing was added.
    QVERIFY(!w.ScegliFile());
    QVERIFY(!Controllo<QPushButton>(&w, "Importa")->isEnabled());
    QCOMPARE(Controllo<QLabel>(&w, "Totali")->text(),
             QStringLiteral("Nessun file scelto: premere Aggiungi file."));
}

void TestFinestreFatture::senzaPartitaIvaNonImporta() {
    ArchivioTemporaneo t;
    F_ImportaFatture w(t.c);
    // The file is a good one, and with the company's VAT number it can be imported; here the
    // missing configuration alone keeps the button off.
    w.AggiungiFile({FatturaProva("IT01234567890_FPR02.xml")});
    auto* avviso = Controllo<QLabel>(&w, "AvvisoConfigurazione");
    QVERIFY(avviso->isVisibleTo(&w));
    QVERIFY(avviso->text().contains(QStringLiteral("Configurazione")));
    QVERIFY(!Controllo<QPushButton>(&w, "Importa")->isEnabled());
}

// Yes and no differ only in the address; both import the invoice. Only Annulla stops the import.
void TestFinestreFatture::schedaDiversaChiede_data() {
    QTest::addColumn<Risposta>("risposta");
    QTest::addColumn<QString>("indirizzo");
    QTest::addColumn<int>("movimenti");
    QTest::newRow("sì: sostituiti") << Risposta::Si << "VIA TORINO 38-B" << 1;
    QTest::newRow("no: lasciati") << Risposta::No << "Via Vecchia 1" << 1;
    QTest::newRow("annulla: niente importato") << Risposta::Annulla << "Via Vecchia 1" << 0;
}

void TestFinestreFatture::schedaDiversaChiede() {
    QFETCH(Risposta, risposta);
    QFETCH(QString, indirizzo);
    QFETCH(int, movimenti);
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    // The card has the name and tax code of the invoice's customer but another address, so the
    // import finds it and has a difference to ask about.
    t.Esegui(
        QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, CodiceFiscale, Indirizzo) "
                       "VALUES ('BETA GAMMA', '09876543210', 'Via Vecchia 1')"));
    F_ImportaFatture w(t.c);
    w.AggiungiFile({FatturaProva("IT01234567890_FPR02.xml")});
    // The answers are used in order: the first yes confirms the movements, the second goes to the
    // question on the card, which is chiesti.at(1).
    t.dialoghi.risposte << Risposta::Si << risposta;
    Clic(Controllo<QPushButton>(&w, "Importa"));
    QCOMPARE(t.dialoghi.chiesti.at(1).pulsanti, Pulsanti::SiNoAnnulla);
    QVERIFY2(t.dialoghi.chiesti.at(1).testo.contains(
                 QStringLiteral("Indirizzo di BETA GAMMA: Via Vecchia 1 → VIA TORINO 38-B")),
             qPrintable(t.dialoghi.chiesti.at(1).testo));
    QCOMPARE(t.Valore(QStringLiteral("SELECT Indirizzo FROM TabellaCliFor")).toString(), indirizzo);
    // After Annulla the count is 0 although the first question was answered yes, so that yes alone
    // may leave nothing written.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), movimenti);
}

void TestFinestreFatture::paginaEFileOriginale() {
    ArchivioTemporaneo t;
    const QByteArray busta = LeggiProva("IT02182030391_31.xml.p7m");
    // The page is built straight from the name and the bytes, with no import and no configuration,
    // so it must read the signed envelope by itself.
    F_Fattura pagina(t.c, QStringLiteral("IT02182030391_31.xml.p7m"), busta);
    const QString testo = pagina.TestoPagina();
    for (const char* atteso :
         {"Fattura n. 2 del 08/06/2018", "Azienda di esempio", "CIR 2000 snc",
          "Partita IVA: IT01180680397", "Riepilogo IVA", "Totale documento: € 122,00",
          "La fattura non indica termini di pagamento."}) {
        // fromUtf8 keeps the euro sign whole, and the same text doubles as the failure message, so
        // a failed run names what the page lacks.
        QVERIFY2(testo.contains(QString::fromUtf8(atteso)), atteso);
    }
    QVERIFY(Controllo<QLabel>(&pagina, "AvvisoFirma")->isVisibleTo(&pagina));
    QTemporaryDir dir;
    const QString dove = dir.filePath(QStringLiteral("copia.p7m"));
    t.dialoghi.testi << dove;
    Clic(Controllo<QPushButton>(&pagina, "SalvaOriginale"));
    QFile f(dove);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The saved copy must be the signed envelope byte for byte, not the invoice taken out of it.
    QCOMPARE(f.readAll(), busta);
    // A folder that cannot be written: said, nothing claimed.
    t.dialoghi.testi << dir.filePath(QStringLiteral("manca/copia.p7m"));
    // The folder "manca" was never created, so the copy can't be opened for writing.
    Clic(Controllo<QPushButton>(&pagina, "SalvaOriginale"));
    QCOMPARE(t.dialoghi.chiesti.last().icona, Icona::Errore);

    // The lines and payment terms of an invoice that has them.
    F_Fattura rate(t.c, QStringLiteral("r.xml"), LeggiProva("IT01234567890_FPR02_rate.xml"));
    for (const char* atteso : {"FORNITURE VARIE PER UFFICIO", "RIBA (MP12)", "31/01/2015",
                               "90 giorni dal 18/12/2014", "14,67", "Imponibile"}) {
        QVERIFY2(rate.TestoPagina().contains(QString::fromUtf8(atteso)), atteso);
    }
    // Only the part after the last separator is kept, and the backslash counts as one on systems
    // where it is an ordinary character too. A name like "..", which leaves nothing usable,
    // becomes "allegato".
    QCOMPARE(NomeFileSicuro(QStringLiteral("../../etc/x.xml")), QStringLiteral("x.xml"));
    QCOMPARE(NomeFileSicuro(QStringLiteral("C:\\a\\b.p7m")), QStringLiteral("b.p7m"));
    QCOMPARE(NomeFileSicuro(QStringLiteral("..")), QStringLiteral("allegato"));
}

void TestFinestreFatture::allegatiDelMovimento() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    const qint64 movimento = ImportaUna(t, QStringLiteral("IT01234567890_FPR02.xml"));
    QVERIFY(movimento > 0);
    F_Allegati w(t.c, movimento, QStringLiteral("Fatt. 123"));
    QString mostrato;
    QByteArray dati;
    // Takes the place of the page window and keeps what it would have been given.
    w.MostraPagina = [&](const QString& nome, const QByteArray& d) {
        mostrato = nome;
        dati = d;
    };
    QStringList aperti;
    // Stands in for the system's viewer, so no other program starts; true reports that the file
    // was opened.
    w.ApriConSistema = [&](const QString& percorso) {
        aperti << percorso;
        return true;
    };
    auto* elenco = Controllo<QTableWidget>(&w, "ElencoAllegati");
    // The import has already attached the invoice's own file, so the list starts with one row, and
    // that row can't be removed.
    QCOMPARE(elenco->rowCount(), 1);
    QCOMPARE(elenco->item(0, 1)->text(), QStringLiteral("fattura elettronica importata"));
    QVERIFY(!Controllo<QPushButton>(&w, "Rimuovi")->isEnabled());
    Clic(Controllo<QPushButton>(&w, "MostraFattura"));
    QCOMPARE(mostrato, QStringLiteral("IT01234567890_FPR02.xml"));
    // The page receives the bytes kept in the archive, and they must equal the file that was
    // imported.
    QCOMPARE(dati, LeggiProva("IT01234567890_FPR02.xml"));

    // A document of the user's, attached, opened with the system's viewer, then taken away.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fattura carta.pdf"));
    QVERIFY(ScriviFile(pdf, "%PDF-1.4 prova"));
    t.dialoghi.testi << pdf;
    Clic(Controllo<QPushButton>(&w, "Allega"));
    QCOMPARE(elenco->rowCount(), 2);
    QCOMPARE(elenco->item(1, 0)->text(), QStringLiteral("fattura carta.pdf"));
    // The new attachment becomes the current row, and the clicks on Apri and Rimuovi below rely on
    // that. It is no electronic invoice, so MostraFattura goes off.
    QCOMPARE(elenco->currentRow(), 1);
    QVERIFY(!Controllo<QPushButton>(&w, "MostraFattura")->isEnabled());
    Clic(Controllo<QPushButton>(&w, "Apri"));
    QCOMPARE(aperti.size(), 1);
    // The name has to survive whole, space and extension included, because systems commonly choose
    // the viewer by the extension.
    QVERIFY(aperti.at(0).endsWith(QStringLiteral("/fattura carta.pdf")));
    QFile aperto(aperti.at(0));
    QVERIFY(aperto.open(QIODevice::ReadOnly));
    QCOMPARE(aperto.readAll(), QByteArray("%PDF-1.4 prova"));
    t.dialoghi.risposte << Risposta::Si;
    Clic(Controllo<QPushButton>(&w, "Rimuovi"));
    QCOMPARE(t.dialoghi.Ultimo(),
             QStringLiteral("Togliere l'allegato fattura carta.pdf dal movimento?"));
    QCOMPARE(elenco->rowCount(), 1);
    // Removing takes the document itself out of the archive as well as its row in the list; the 1
    // that remains is the invoice's file.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaAllegati")).toInt(), 1);

    // A file too large, or a movement deleted meanwhile: said, nothing kept.
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti"));
    t.dialoghi.testi << pdf;
    Clic(Controllo<QPushButton>(&w, "Allega"));
    QVERIFY(t.dialoghi.Ultimo().contains(QStringLiteral("non è più nell'archivio")));
    // Still the invoice's file alone: the refused document left nothing behind.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaAllegati")).toInt(), 1);
}

void TestFinestreFatture::pulsantiDellaFinestraPrincipale() {
    ArchivioTemporaneo t;
    t.c.PasswordVerificata = false;
    // A day in the current year, whatever the date of the run, so that both movements are among
    // the rows the main window shows.
    const QString data = QDate(QDate::currentDate().year(), 3, 1).toString(Qt::ISODate);
    const qint64 chiave =
        t.AggiungiMovimento(data, QStringLiteral("Fatt. 9"), QStringLiteral("Rossi"), 0, 100);
    const auto f = ApriPrincipale(t.c);
    int importazioni = 0;
    // Replaces the import window: it writes one movement directly and returns true, the sign that
    // something was imported. The extra row checked below appears only if the window then reads
    // the archive again.
    f->ImportaFatture = [&] {
        ++importazioni;
        t.AggiungiMovimento(data, QStringLiteral("Fatt. 10"), QStringLiteral("Bianchi"), 0, 50);
        return true;
    };
    QList<qint64> chiesti;
    f->ApriAllegati = [&](qint64 indice, const QString& descrizione) {
        chiesti << indice;
        // Inside a lambda a failed QCOMPARE leaves only the lambda; the test still counts as
        // failed, but the slot runs on.
        QCOMPARE(descrizione, QStringLiteral("Fatt. 9"));
    };
    const int prima = f->Modello().rowCount();
    Clic(Controllo<QToolButton>(f.get(), "ImportaFatture"));
    QCOMPARE(importazioni, 1);
    QCOMPARE(f->Modello().rowCount(), prima + 1);  // the schedule shows what was imported
    // No movement in the entry row: the user is told to pick one.
    Clic(Controllo<QToolButton>(f.get(), "Allegati"));
    QVERIFY(chiesti.isEmpty());
    QVERIFY(t.dialoghi.Ultimo().contains(QStringLiteral("SELEZIONARE")));
    auto* griglia = Controllo<QTableView>(f.get(), "RigheArt");
    for (int r = 0; r < f->Modello().rowCount(); ++r) {
        // The row is looked up by its key, because the imported movement may have changed the
        // positions. visualRect gives viewport coordinates, so the click goes to the viewport and
        // not to the table.
        if (f->Modello().Righe().Riga(r).Indice == chiave) {
            QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {},
                              griglia->visualRect(f->Modello().index(r, 1)).center());
        }
    }
    Clic(Controllo<QToolButton>(f.get(), "Allegati"));
    // Exactly one call with the chosen key; the earlier click with no movement selected must have
    // added none.
    QCOMPARE(chiesti, QList<qint64>{chiave});
}

QTEST_MAIN(TestFinestreFatture)
#include "tst_finestre_fatture.moc"
