// The grid reads its rows as it draws them: the first page with the count and totals from the
// summary, the others as the user scrolls. What it shows must be exactly what a whole reading
// shows, in the same order, whatever the order, the filter and the page; another copy's change
// between two pages must not be mixed with what was read before it; and every operation on the
// rows shown must see all of them, read or not.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <memory>

#include "archive/Archivio.h"
#include "core/DateImporti.h"
#include "schedule/Griglia.h"
#include "schedule/ui/F_Tarvenna.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

namespace {
const int Anno = QDate::currentDate().year();

// `numero` movements in one statement: due dates spread over the year with many falling on the
// same day (so that pages end between equal dates), every thirteenth without a date, every
// seventh closed, receipts and payments with cents, a few with both.
void Riempi(const ArchivioTemporaneo& arch, int numero, int anno = Anno) {
    QStringList valori;
    for (int i = 1; i <= numero; ++i) {
        const QString data = i % 13 == 0 ? QStringLiteral("NULL")
                                         : QStringLiteral("'%1-%2-%3'")
                                               .arg(anno)
                                               .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                               .arg(i % 5 * 6 + 1, 2, 10, QLatin1Char('0'));
        const double importo = i * 10.25;
        valori << QStringLiteral("(%1, 'Movimento %2', 'Cliente %3', %4, %5, %6)")
                      .arg(data)
                      .arg(i)
                      .arg(i % 4)
                      .arg(i % 3 == 0 ? importo : 0.0)
                      .arg(i % 3 != 0 || i % 9 == 0 ? importo / 2 : 0.0)
                      .arg(i % 7 == 0 ? 1 : 0);
    }
    arch.Esegui(QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, "
                               "Pagamento, Incasso, Chiuso) VALUES ") +
                valori.join(QLatin1Char(',')));
}

QStringList Testi(const RigheMovimenti& righe) {
    QStringList testi;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const RigaMovimento r = righe.Riga(i);
        testi << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(r.Indice)
                     .arg(r.DataScadenza, r.Descrizione, r.CliFor, r.Pagamento, r.Incasso)
                     .arg(r.Chiuso);
    }
    return testi;
}

QStringList Cifre(const Totali& t) {
    return {t.TotaleMovimenti, t.TotaleIncassi, t.TotalePagamenti, t.Saldo};
}

// The selection as the window shows it, read whole.
RigheMovimenti LetturaIntera(ArchivioTemporaneo& arch, const Filtro& f, Totali* totali = nullptr) {
    RigheMovimenti righe;
    Totali t;
    if (!CaricaSelezione(arch.c, f, righe, t).ok()) {
        qFatal("lettura intera non riuscita");
    }
    if (totali != nullptr) {
        *totali = t;
    }
    return righe;
}

Filtro FiltroFinestra(bool perData) {
    Filtro f;
    f.AnnoRif = QString::number(Anno);
    f.ordine = perData ? Filtro::Ordine::Data : Filtro::Ordine::Inserimento;
    return f;
}
}  // namespace

class TestGrigliaAPagine : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    std::unique_ptr<F_Tarvenna> f;

    // The window on the archive, reading pages of `pagina` rows, in the due date's order or in
    // the order of entry, shown.
    void Apri(int pagina, bool perData) {
        f = ApriPrincipale(
            arch->c, AttesaPrincipale::Mostrata,
            [pagina](F_Tarvenna& w) { w.Modello().ImpostaRighePerPagina(pagina); },
            [perData](F_Tarvenna& w) {
                if (perData != Controllo<QRadioButton>(&w, "OrdinaPerData")->isChecked()) {
                    Clic(&w, perData ? "OrdinaPerData" : "OrdinaPerInserimento");
                }
            });
        arch->dialoghi.Azzera();
    }
    QTableView* Griglia() const { return Controllo<QTableView>(f.get(), "RigheArt"); }
    QString Numero() const { return Controllo<QLineEdit>(f.get(), "TotaleMovimenti")->text(); }
    qint64 Contati(const QString& condizione) const {
        return arch
            ->Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE ") + condizione)
            .toLongLong();
    }

  private Q_SLOTS:
    void init() { arch = std::make_unique<ArchivioTemporaneo>(); }
    void cleanup() {
        f.reset();
        arch.reset();
    }

    // Page by page, the same rows in the same order with the same count and totals as one
    // reading of the whole selection.
    void comeLaLetturaIntera_data() {
        QTest::addColumn<bool>("perData");
        QTest::addColumn<QString>("anno");
        QTest::addColumn<int>("chiusi");  // 0 open, 1 closed, 2 both
        QTest::addColumn<bool>("soloIncassi");
        QTest::addColumn<QString>("cliFor");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("aPagine");  // whether the summary answers it
        const QString anno = QString::number(Anno);
        QTest::newRow("per data, anno, aperti, pagina piccola")
            << true << anno << 0 << false << "" << 7 << true;
        QTest::newRow("per inserimento, anno, aperti, pagina piccola")
            << false << anno << 0 << false << "" << 7 << true;
        QTest::newRow("per data, tutti gli anni e i senza data, aperti e chiusi")
            << true << "" << 2 << false << "" << 5 << true;
        QTest::newRow("per inserimento, tutti, aperti e chiusi")
            << false << "" << 2 << false << "" << 5 << true;
        QTest::newRow("per data, chiusi") << true << "" << 1 << false << "" << 3 << true;
        QTest::newRow("per data, solo incassi") << true << anno << 0 << true << "" << 4 << true;
        QTest::newRow("pagina più grande della selezione")
            << true << anno << 0 << false << "" << 1000 << true;
        QTest::newRow("pagina di una riga") << true << "" << 2 << false << "" << 1 << true;
        // The summary cannot answer a customer: the whole selection is read at once.
        QTest::newRow("un cliente, letto intero")
            << true << "" << 2 << false << "Cliente 1" << 5 << false;
    }
    void comeLaLetturaIntera() {
        QFETCH(bool, perData);
        QFETCH(QString, anno);
        QFETCH(int, chiusi);
        QFETCH(bool, soloIncassi);
        QFETCH(QString, cliFor);
        QFETCH(int, pagina);
        QFETCH(bool, aPagine);
        Riempi(*arch, 90);
        Riempi(*arch, 20, Anno - 1);
        Filtro f;
        f.AnnoRif = anno;
        f.Chiusi = chiusi == 1;
        f.ApertiEChiusi = chiusi == 2;
        f.SoloIncassi = soloIncassi;
        f.CliFor = cliFor;
        f.ordine = perData ? Filtro::Ordine::Data : Filtro::Ordine::Inserimento;
        Totali interi;
        const RigheMovimenti intere = LetturaIntera(*arch, f, &interi);
        QVERIFY(intere.size() > 3);

        RigheMovimenti prime;
        Totali totali;
        bool completa = true;
        QVERIFY(ApriSelezione(arch->c, f, pagina, prime, totali, completa).ok());
        QCOMPARE(completa, !aPagine || pagina >= intere.size());
        QCOMPARE(prime.size(), completa ? intere.size() : qsizetype(pagina));
        ModelloMovimenti m;
        m.ImpostaRighePerPagina(pagina);
        if (completa) {
            m.Imposta(std::move(prime));
        } else {
            m.ImpostaPrime(arch->c, f, std::move(prime), totali);
        }
        QCOMPARE(m.rowCount(), int(intere.size()));
        QCOMPARE(Cifre(totali), Cifre(interi));
        // As a view going down would ask: a row beyond those held, then the next beyond.
        for (int riga = 0; riga < m.rowCount(); riga += pagina + 2) {
            QCOMPARE(m.CaricaFino(riga), ModelloMovimenti::EsitoLettura::Letta);
            QVERIFY(m.Righe().size() > riga);
            QCOMPARE(m.index(riga, ModelloMovimenti::ColIndice).data().toLongLong(),
                     intere.Indice(riga));
        }
        QCOMPARE(m.CaricaTutte(), ModelloMovimenti::EsitoLettura::Letta);
        QVERIFY(m.Completa());
        QCOMPARE(Testi(m.Righe()), Testi(intere));
        if (perData) {
            // No date last, on either engine.
            bool senzaData = false;
            for (qsizetype i = 0; i < m.Righe().size(); ++i) {
                QVERIFY(!senzaData || !m.Righe().DataScadenza(i).isValid());
                senzaData = senzaData || !m.Righe().DataScadenza(i).isValid();
            }
        }
    }

    // The window opens on its first page only and reads the rest as the user goes down the grid,
    // with the keys or the scroll bar; at the end it holds the whole selection, as read whole.
    void scorrendoFinoInFondo_data() {
        QTest::addColumn<bool>("perData");
        QTest::addColumn<bool>("conITasti");
        QTest::newRow("per data, Ctrl+Fine") << true << true;
        QTest::newRow("per inserimento, Ctrl+Fine") << false << true;
        QTest::newRow("per data, barra di scorrimento") << true << false;
    }
    void scorrendoFinoInFondo() {
        QFETCH(bool, perData);
        QFETCH(bool, conITasti);
        Riempi(*arch, 400);
        Apri(20, perData);
        const int numero = f->Modello().rowCount();
        QCOMPARE(Numero(), QString::number(numero));
        QVERIFY(f->Modello().Righe().size() < numero);
        // The rows drawn are held, none is drawn empty.
        const int ultimaVisibile = Griglia()->rowAt(Griglia()->viewport()->height() - 1);
        QVERIFY(f->Modello().Righe().size() > std::max(ultimaVisibile, 0));

        if (conITasti) {
            Griglia()->setFocus();
            QTest::keyClick(Griglia(), Qt::Key_Down);
            QTest::keyClick(Griglia(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(Griglia()->currentIndex().row(), numero - 1);
        } else {
            QScrollBar* barra = Griglia()->verticalScrollBar();
            barra->setValue(barra->maximum() / 2);
            QVERIFY(f->Modello().Righe().size() > Griglia()->rowAt(0));
            QVERIFY(!f->Modello().Completa());
            barra->setValue(barra->maximum());
        }
        QCoreApplication::processEvents();
        const RigheMovimenti intere = LetturaIntera(*arch, FiltroFinestra(perData));
        QCOMPARE(f->Modello().rowCount(), int(intere.size()));
        QVERIFY(f->Modello().Righe().size() >
                Griglia()->rowAt(Griglia()->viewport()->height() - 1));
        QCOMPARE(f->Modello().CaricaTutte(), ModelloMovimenti::EsitoLettura::Letta);
        QCOMPARE(Testi(f->Modello().Righe()), Testi(intere));
        if (conITasti) {
            // The last row, reached by the key, is loaded into the entry row as any other.
            QCOMPARE(Controllo<QLineEdit>(f.get(), "Descrizione")->text(),
                     intere.Riga(intere.size() - 1).Descrizione);
        }
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
    }

    // Another copy saves or deletes a movement of the selection after the first page was read:
    // going on down, the window does not put rows of the new reading under those of the old one,
    // it reads the whole selection again, count and totals with it.
    void unAltraCopiaCambiaLaSelezione_data() {
        QTest::addColumn<bool>("aggiunge");
        QTest::newRow("aggiunge un movimento") << true;
        QTest::newRow("ne cancella uno") << false;
    }
    void unAltraCopiaCambiaLaSelezione() {
        QFETCH(bool, aggiunge);
        Riempi(*arch, 300);
        Apri(20, true);
        const int prima = f->Modello().rowCount();
        if (aggiunge) {
            arch->AggiungiMovimento(QStringLiteral("%1-06-15").arg(Anno),
                                    QStringLiteral("Salvato altrove"), {}, 0, 55.5);
        } else {
            arch->Esegui(
                QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice = (SELECT "
                               "max(Indice) FROM TabellaMovimenti WHERE Chiuso <> 1 AND "
                               "DataScadenza IS NOT NULL)"));
        }
        QScrollBar* barra = Griglia()->verticalScrollBar();
        barra->setValue(barra->maximum());
        QCoreApplication::processEvents();
        Totali totali;
        const RigheMovimenti intere = LetturaIntera(*arch, FiltroFinestra(true), &totali);
        QCOMPARE(int(intere.size()), prima + (aggiunge ? 1 : -1));
        QCOMPARE(f->Modello().rowCount(), int(intere.size()));
        QCOMPARE(Numero(), totali.TotaleMovimenti);
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleIncassi")->text(), totali.TotaleIncassi);
        QCOMPARE(f->Modello().CaricaTutte(), ModelloMovimenti::EsitoLettura::Letta);
        QCOMPARE(Testi(f->Modello().Righe()), Testi(intere));
        QVERIFY(arch->dialoghi.chiesti.isEmpty());
    }

    // A movement saved in the window while the grid still has rows to read: one whose place is
    // among the rows held takes it at once; one whose place is past them is counted, and is
    // there when the grid gets to it. Either way the grid ends as a fresh reading shows it,
    // without reading the whole selection again.
    void salvataggioConRigheDaLeggere_data() {
        QTest::addColumn<QString>("data");
        QTest::newRow("tra le righe lette") << QStringLiteral("31/12/%1").arg(Anno);
        QTest::newRow("oltre le righe lette") << QStringLiteral("01/01/%1").arg(Anno);
    }
    void salvataggioConRigheDaLeggere() {
        QFETCH(QString, data);
        Riempi(*arch, 300);
        Apri(20, true);
        const int prima = f->Modello().rowCount();
        QScrollBar* barra = Griglia()->verticalScrollBar();
        barra->setValue(barra->maximum() / 2);
        const qsizetype tenute = f->Modello().Righe().size();
        QVERIFY(tenute > 40 && tenute < prima);
        Controllo<QLineEdit>(f.get(), "DataScadenza")->setText(data);
        Controllo<QLineEdit>(f.get(), "Descrizione")->setText(QStringLiteral("Nuovo"));
        Controllo<QLineEdit>(f.get(), "Incasso")->setText(QStringLiteral("12,34"));
        Clic(f.get(), "Ins");
        Totali totali;
        const RigheMovimenti intere = LetturaIntera(*arch, FiltroFinestra(true), &totali);
        QCOMPARE(int(intere.size()), prima + 1);
        QCOMPARE(f->Modello().rowCount(), prima + 1);
        QCOMPARE(Numero(), totali.TotaleMovimenti);
        QCOMPARE(Controllo<QLineEdit>(f.get(), "TotaleIncassi")->text(), totali.TotaleIncassi);
        // Not a refresh, which would hold the first page alone: the rows held are those held
        // before, with the new one if it falls among them.
        QCOMPARE(f->Modello().Righe().size(),
                 tenute + (data.startsWith(QLatin1String("31")) ? 1 : 0));
        barra->setValue(barra->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(f->Modello().CaricaTutte(), ModelloMovimenti::EsitoLettura::Letta);
        QCOMPARE(Testi(f->Modello().Righe()), Testi(intere));
        QCOMPARE(Numero(), totali.TotaleMovimenti);
    }

    // An operation on every movement shown touches every one of them, also those the grid has
    // not read yet: the rest is read first.
    void operazioniSuTuttiIMostrati_data() {
        QTest::addColumn<QString>("operazione");
        QTest::newRow("cancella tutti") << QStringLiteral("Command17");
        QTest::newRow("cambia stato") << QStringLiteral("Command4");
        QTest::newRow("esporta in CSV") << QStringLiteral("EsportaCsv");
        QTest::newRow("ordina per colonna") << QStringLiteral("testata");
    }
    void operazioniSuTuttiIMostrati() {
        QFETCH(QString, operazione);
        Riempi(*arch, 300);
        Riempi(*arch, 30, Anno - 1);
        Apri(20, true);
        const QString mostrati = QStringLiteral(
                                     "Chiuso <> 1 AND DataScadenza BETWEEN '%1-01-01' AND "
                                     "'%1-12-31'")
                                     .arg(Anno);
        const qint64 numero = Contati(mostrati);
        const qint64 tutti = Contati(QStringLiteral("1 = 1"));
        QCOMPARE(f->Modello().rowCount(), int(numero));
        QVERIFY(f->Modello().Righe().size() < numero);
        QTemporaryDir dir;
        if (operazione == QLatin1String("Command17")) {
            arch->dialoghi.risposte << Risposta::Si;
            arch->dialoghi.testi << QStringLiteral("confermo");
            Clic(f.get(), "Command17");
            QCOMPARE(arch->dialoghi.Ultimo(), QStringLiteral("Procedura Terminata"));
            QCOMPARE(Contati(mostrati), qint64(0));
            QCOMPARE(Contati(QStringLiteral("1 = 1")), tutti - numero);
            QCOMPARE(Numero(), QStringLiteral("0"));
        } else if (operazione == QLatin1String("Command4")) {
            Controllo<QComboBox>(f.get(), "Stato2")->setEditText(QStringLiteral("Saldato"));
            arch->dialoghi.risposte << Risposta::Si;
            Clic(f.get(), "Command4");
            QCOMPARE(Contati(mostrati + QStringLiteral(" AND Stato = 'Saldato'")), numero);
            QCOMPARE(Contati(QStringLiteral("Stato = 'Saldato'")), numero);
        } else if (operazione == QLatin1String("EsportaCsv")) {
            const QString file = dir.filePath(QStringLiteral("mostrati.csv"));
            arch->dialoghi.testi.enqueue(file);
            f->findChild<QAction*>(QStringLiteral("EsportaCsv"))->trigger();
            QVERIFY2(arch->dialoghi.Ultimo().startsWith(
                         QStringLiteral("PROCEDURA TERMINATA: %1 movimenti").arg(numero)),
                     qPrintable(arch->dialoghi.Ultimo()));
            QFile letto(file);
            QVERIFY(letto.open(QIODevice::ReadOnly));
            QCOMPARE(letto.readAll().count("\r\n"), numero + 1);
        } else {
            // A heading's order puts every row of the selection in order, not the first page.
            QTest::mouseClick(Griglia()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(Griglia()->horizontalHeader()->sectionViewportPosition(
                                         ModelloMovimenti::ColIncasso) +
                                         5,
                                     5));
            QVERIFY(f->Modello().Completa());
            QCOMPARE(f->Modello().rowCount(), int(numero));
            Filtro ordinato = FiltroFinestra(true);
            RigheMovimenti intere = LetturaIntera(*arch, ordinato);
            intere.Ordina(Filtro::Colonna::Incasso, false);
            QCOMPARE(Testi(f->Modello().Righe()), Testi(intere));
        }
    }

    // Another copy changed the selection before a bulk operation read the rows not shown yet:
    // the operation is not done on a list the user has not seen; the window shows the new one
    // and says why.
    void operazioneSuUnaSelezioneCambiata() {
        Riempi(*arch, 300);
        Apri(20, true);
        const qint64 tutti = Contati(QStringLiteral("1 = 1"));
        arch->AggiungiMovimento(QStringLiteral("%1-06-15").arg(Anno),
                                QStringLiteral("Salvato altrove"), {}, 0, 55.5);
        arch->dialoghi.risposte << Risposta::Si;
        arch->dialoghi.testi << QStringLiteral("confermo");
        Clic(f.get(), "Command17");
        QCOMPARE(Contati(QStringLiteral("1 = 1")), tutti + 1);
        QCOMPARE(arch->dialoghi.Ultimo(),
                 QStringLiteral("I movimenti visualizzati sono stati modificati da un'altra "
                                "postazione: l'elenco è stato aggiornato. Ripetere l'operazione."));
        Totali totali;
        LetturaIntera(*arch, FiltroFinestra(true), &totali);
        QCOMPARE(Numero(), totali.TotaleMovimenti);
        QCOMPARE(f->Modello().rowCount(), int(totali.numero));
    }

    // A page the archive does not give is reported, and the rows it should have filled are not
    // left standing empty as if they were movements.
    void paginaNonLettaSegnalata() {
        Riempi(*arch, 300);
        Apri(20, true);
        const int tenute = static_cast<int>(f->Modello().Righe().size());
        QVERIFY(tenute < f->Modello().rowCount());
        arch->Esegui(QStringLiteral("ALTER TABLE TabellaMovimenti RENAME TO TabellaSpostata"));
        QScrollBar* barra = Griglia()->verticalScrollBar();
        barra->setValue(barra->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(arch->dialoghi.chiesti.size(), 1);
        QCOMPARE(arch->dialoghi.chiesti.front().icona, Icona::Errore);
        QCOMPARE(f->Modello().rowCount(), int(f->Modello().Righe().size()));
        for (int riga = 0; riga < f->Modello().rowCount(); ++riga) {
            QVERIFY(f->Modello().index(riga, ModelloMovimenti::ColIndice).data().isValid());
        }
    }
};

QTEST_MAIN(TestGrigliaAPagine)
#include "tst_griglia_a_pagine.moc"
