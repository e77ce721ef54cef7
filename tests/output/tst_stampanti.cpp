// The archive's default printer: the search rules and the selection window.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "output/Stampanti.h"
#include "output/ui/F_SelezioneStampante.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/StampantiScriptate.h"
#include "support/Strumenti.h"

// Each test method takes its cases from the method of the same name ending in _data, where there
// is one. The window tests build an archive on disk and a scripted printer list, and hang the list
// on the context before they construct the window, because the window fills its box from that list
// while it is being built. They then check three places that have to agree: the text in the box,
// the row in Configurazioni and the printer fields of the context.
class TestStampanti : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cerca_data();
    void cerca();
    void leggi_data();
    void leggi();
    void finestraCarica_data();
    void finestraCarica();
    void finestraScelta();
    void finestraCancella_data();
    void finestraCancella();
    void finestraTastiIgnorati();
    void finestraSceltaFallita();
};

namespace {
// Ufficio1 and Ufficio2 share a name but differ in driver and port, so a test can tell which of
// the two was picked.
const InfoStampante Ufficio1{QStringLiteral("Ufficio"), QStringLiteral("HP LaserJet"),
                             QStringLiteral("socket://10.0.0.1")};
const InfoStampante Ufficio2{QStringLiteral("Ufficio"), QStringLiteral("Brother HL"),
                             QStringLiteral("socket://10.0.0.2")};
const InfoStampante Magazzino{QStringLiteral("Magazzino"), QStringLiteral("Epson"),
                              QStringLiteral("usb://Epson")};
}  // namespace

void TestStampanti::cerca_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("trovata");
    QTest::addColumn<QString>("porta");  // of StampantePredefinita afterwards
    // Both Ufficio entries of the list match; the expected port is that of Ufficio2, the later
    // one, so a search that stopped at the first match would fail here.
    QTest::newRow("due con lo stesso nome: vince l'ultima")
        << "Ufficio" << true << "socket://10.0.0.2";
    QTest::newRow("una") << "Magazzino" << true << "usb://Epson";
    // The comparison respects case. "prima" is the port the context held before the call, so the
    // rows without a match also prove that a failed search leaves it alone.
    QTest::newRow("maiuscole diverse: nessuna") << "ufficio" << false << "prima";
    QTest::newRow("nome vuoto: nessuna") << "" << false << "prima";
    QTest::newRow("non installata") << "Altrove" << false << "prima";
}

void TestStampanti::cerca() {
    QFETCH(QString, nome);
    QFETCH(bool, trovata);
    QFETCH(QString, porta);
    Contesto c;
    StampantiScriptate s;
    // Magazzino stands between the two entries of the same name, so the search has to run past an
    // entry that doesn't match to reach the last one.
    s.elenco = {Ufficio1, Magazzino, Ufficio2};
    c.stampanti = &s;
    c.NomeStampantePredefinita = nome;
    // Old values in the name and port make a stray write by an unsuccessful search visible.
    c.StampantePredefinita = QStringLiteral("Precedente");
    c.PortaStampantePredefinita = QStringLiteral("prima");
    QCOMPARE(CercaStampantePredefinita(c), trovata);
    QCOMPARE(c.PortaStampantePredefinita, porta);
    QCOMPARE(c.StampantePredefinita, trovata ? nome : QStringLiteral("Precedente"));
    // The driver has to come from the same entry as the port, which matters when two entries share
    // a name.
    if (nome == QLatin1String("Ufficio")) {
        QCOMPARE(c.DriverStampantePredefinita, QStringLiteral("Brother HL"));
    }
}

void TestStampanti::leggi_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("nome");
    // An empty statement skips the insert, so the table has no row and the name already in the
    // context survives.
    QTest::newRow("nessuna riga: resta") << ""
                                         << "precedente";
    // The row exists but its prnDocs was never written; the null is read as an empty text and does
    // replace the old name.
    QTest::newRow("campo nullo: vuoto") << "INSERT INTO Configurazioni (Tel) VALUES ('1')"
                                        << "";
    QTest::newRow("nome") << "INSERT INTO Configurazioni (prnDocs) VALUES ('Ufficio')"
                          << "Ufficio";
}

void TestStampanti::leggi() {
    QFETCH(QString, sql);
    QFETCH(QString, nome);
    ArchivioTemporaneo a;
    if (!sql.isEmpty()) {
        a.Esegui(sql);
    }
    a.c.NomeStampantePredefinita = QStringLiteral("precedente");
    // Success is expected in all three cases: neither a missing row nor a null field counts as an
    // error.
    QVERIFY(LeggiStampantePredefinita(a.c).ok());
    QCOMPARE(a.c.NomeStampantePredefinita, nome);
}

void TestStampanti::finestraCarica_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("testo");
    QTest::newRow("nessuna riga") << ""
                                  << "Stampante";
    QTest::newRow("nome memorizzato") << "INSERT INTO Configurazioni (prnDocs) VALUES ('Magazzino')"
                                      << "Magazzino";
    // With the table gone the name can't be read; the window still opens with its usual text,
    // after one message.
    QTest::newRow("senza tabella") << "DROP TABLE Configurazioni"
                                   << "Stampante";
}

void TestStampanti::finestraCarica() {
    QFETCH(QString, sql);
    QFETCH(QString, testo);
    ArchivioTemporaneo a;
    StampantiScriptate s;
    s.elenco = {Ufficio1, Magazzino};
    a.c.stampanti = &s;
    if (!sql.isEmpty()) {
        a.Esegui(sql);
    }
    F_SelezioneStampante f(a.c);
    auto* lista = Controllo<QComboBox>(&f, "prnDocs");
    QCOMPARE(lista->count(), 2);
    QCOMPARE(lista->itemText(0), QStringLiteral("Ufficio"));
    QCOMPARE(lista->itemText(1), QStringLiteral("Magazzino"));
    // "Stampante" is not one of the two printers, and the count above is still 2, so the window
    // shows that text without adding it to the list.
    QCOMPARE(lista->currentText(), testo);
    QCOMPARE(Controllo<QLabel>(&f, "Label20")->text(),
             QStringLiteral("SELEZIONA STAMPANTE PREDEFINITA"));
    // Only the dropped table leads to a dialog; an empty table is a normal state and must stay
    // silent.
    if (sql.startsWith(QLatin1String("DROP"))) {
        QCOMPARE(a.dialoghi.Testi(), QStringList{QStringLiteral("Eseguire creazione database")});
    } else {
        QVERIFY(a.dialoghi.chiesti.isEmpty());
    }
    QVERIFY(Mostrata(&f));
    // Activation of a window is asynchronous, so the focus is polled for instead of being checked
    // once.
    QTRY_VERIFY(Controllo<QPushButton>(&f, "Fine")->hasFocus());
    QTest::mouseClick(Controllo<QPushButton>(&f, "Fine"), Qt::LeftButton);
    QVERIFY(!f.isVisible());
}

void TestStampanti::finestraScelta() {
    ArchivioTemporaneo a;
    StampantiScriptate s;
    s.elenco = {Ufficio1, Magazzino};
    a.c.stampanti = &s;
    F_SelezioneStampante f(a.c);
    QVERIFY(Mostrata(&f));
    auto* lista = Controllo<QComboBox>(&f, "prnDocs");
    lista->setFocus();
    // Choosing from the list with the keyboard, as a click would.
    QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
    // The popup has to be on screen before the next keys are sent, since they go to its view and
    // not to the box.
    QTRY_VERIFY(lista->view()->isVisible());
    QTest::keyClick(lista->view(), Qt::Key_Down);
    QTest::keyClick(lista->view(), Qt::Key_Return);
    QCOMPARE(lista->currentText(), QStringLiteral("Magazzino"));
    // An archive without a row gets one that holds the printer only.
    const QList<QVariantList> righe =
        a.Righe(QStringLiteral("SELECT prnDocs, RagSociale FROM Configurazioni"));
    QCOMPARE(righe.size(), 1);
    QCOMPARE(righe[0][0].toString(), QStringLiteral("Magazzino"));
    QVERIFY(righe[0][1].isNull());
    // The pick reaches the context as well as the table, so the rest of the program can use the
    // printer without reading the archive again.
    QVERIFY(a.c.StampanteTrovata);
    QCOMPARE(a.c.StampantePredefinita, QStringLiteral("Magazzino"));
}

void TestStampanti::finestraCancella_data() {
    QTest::addColumn<int>("tasto");
    // The key travels through the data table as an int and is cast back to Qt::Key when it is
    // pressed.
    QTest::newRow("Canc") << int(Qt::Key_Delete);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
}

void TestStampanti::finestraCancella() {
    QFETCH(int, tasto);
    ArchivioTemporaneo a;
    StampantiScriptate s;
    s.elenco = {Ufficio1};
    a.c.stampanti = &s;
    // Tel is filled too, so the test can tell a cleared prnDocs from a deleted row.
    a.Esegui(QStringLiteral("INSERT INTO Configurazioni (prnDocs, Tel) VALUES ('Ufficio', '9')"));
    a.c.StampantePredefinita = QStringLiteral("Ufficio");
    a.c.StampanteTrovata = true;
    F_SelezioneStampante f(a.c);
    QVERIFY(Mostrata(&f));
    auto* lista = Controllo<QComboBox>(&f, "prnDocs");
    lista->setFocus();
    QTest::keyClick(lista, static_cast<Qt::Key>(tasto));
    QCOMPARE(lista->currentText(), QString());
    // A null and an empty text both compare equal to QString(), so either way of clearing the
    // column passes.
    QCOMPARE(a.Valore(QStringLiteral("SELECT prnDocs FROM Configurazioni")).toString(), QString());
    QCOMPARE(a.Valore(QStringLiteral("SELECT Tel FROM Configurazioni")).toString(),
             QStringLiteral("9"));
    QVERIFY(!a.c.StampanteTrovata);
    // The tooltip keeps naming the printer found before.
    QCOMPARE(a.c.StampantePredefinita, QStringLiteral("Ufficio"));
}

void TestStampanti::finestraTastiIgnorati() {
    ArchivioTemporaneo a;
    StampantiScriptate s;
    s.elenco = {Ufficio1};
    a.c.stampanti = &s;
    a.Esegui(QStringLiteral("INSERT INTO Configurazioni (prnDocs) VALUES ('Ufficio')"));
    F_SelezioneStampante f(a.c);
    QVERIFY(Mostrata(&f));
    auto* lista = Controllo<QComboBox>(&f, "prnDocs");
    lista->setFocus();
    // Neither letters nor Enter may change the box or the stored name; Canc and Backspace are the
    // keys that clear it.
    QTest::keyClicks(lista, QStringLiteral("xyz"));
    QTest::keyClick(lista, Qt::Key_Return);
    QCOMPARE(lista->currentText(), QStringLiteral("Ufficio"));
    QCOMPARE(a.Valore(QStringLiteral("SELECT prnDocs FROM Configurazioni")).toString(),
             QStringLiteral("Ufficio"));
}

void TestStampanti::finestraSceltaFallita() {
    ArchivioTemporaneo a;
    StampantiScriptate s;
    s.elenco = {Ufficio1};
    a.c.stampanti = &s;
    F_SelezioneStampante f(a.c);
    // The lock is taken after the window has been built, so that loading works and the failure
    // falls on the write alone.
    BloccoArchivio blocco(a.Percorso());
    QVERIFY(blocco.Bloccato());
    // The handler is called directly, so the window needs neither to be shown nor to have the
    // focus.
    f.prnDocs_Click();
    // The failure is told; nothing was stored.
    QCOMPARE(a.dialoghi.chiesti.size(), 1);
    QCOMPARE(a.dialoghi.chiesti.front().icona, Icona::Errore);
    // The lock is released first, so that the test's own query can read the archive and confirm
    // that no row was added.
    blocco.Libera();
    QCOMPARE(a.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), 0);
    QVERIFY(!a.c.StampanteTrovata);
}

QTEST_MAIN(TestStampanti)
#include "tst_stampanti.moc"
