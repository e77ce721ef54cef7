// The startup window on an archive of the earlier Windows program (a Jet file): it says so, OK
// offers the import into a new archive beside it under the new-archive name rules, and the old
// file is never changed.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/Programma.h"
#include "core/Compilazione.h"
#include "startup/AmbienteAvvio.h"
#include "startup/ui/AvvioSelezione.h"
#include "support/Fixture.h"
#include "support/Strumenti.h"

class TestImportazioneAvvio : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void offertaRifiutata();
    void importazioneNonRiuscita();
    void nomeRifiutato_data();
    void nomeRifiutato();

  private:
    static QString Fixture() { return FileFixture(QStringLiteral("jet/nwind.mdb")); }
    // The program started with the Jet file alone in the archives folder.
    AvvioSelezione* Avvia();
    QStringList File() const { return QDir(a_->Archivi()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<AmbienteAvvio> a_;
    std::unique_ptr<Programma> programma_;
    QByteArray jet_;
};

void TestImportazioneAvvio::init() {
    // The old environment goes first: it unsets the variables the new one sets.
    programma_.reset();
    a_.reset();
    RICHIEDI_FIXTURE(QStringLiteral("jet/nwind.mdb"));
    a_ = std::make_unique<AmbienteAvvio>();
    jet_ = AmbienteAvvio::LeggiFile(Fixture());
    AmbienteAvvio::ScriviFile(a_->Archivi() + QStringLiteral("/Vecchio.mdb"), jet_);
}

AvvioSelezione* TestImportazioneAvvio::Avvia() {
    programma_ = std::make_unique<Programma>(a_->c);
    programma_->Avvia({});
    auto* avvio = static_cast<AvvioSelezione*>(programma_->Avvio());
    [&] {
        QTRY_COMPARE(avvio->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
    }();
    return avvio;
}

void TestImportazioneAvvio::offertaRifiutata() {
    AvvioSelezione* w = Avvia();
    QCOMPARE(w->Nome(), QStringLiteral("Vecchio.mdb"));
    auto* messaggio = Controllo<QLabel>(w, "Messaggio");
    QVERIFY(messaggio->isVisible());
    QCOMPARE(messaggio->text(),
             QStringLiteral("Archivio della versione precedente: premere OK per importarlo in un "
                            "nuovo archivio"));
    auto* ok = Controllo<QPushButton>(w, "OK");
    QVERIFY(ok->isEnabled());
    a_->dialoghi.Azzera();
    a_->dialoghi.risposte.enqueue(Risposta::No);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(a_->dialoghi.Testi(),
             QStringList{QStringLiteral(
                 "Vecchio.mdb è un archivio della versione precedente del programma.\n\n"
                 "Importarlo in un nuovo archivio nella stessa cartella? Il file Vecchio.mdb "
                 "non viene modificato.")});
    QCOMPARE(a_->dialoghi.chiesti.front().pulsanti, Pulsanti::SiNo);
    QCOMPARE(a_->dialoghi.chiesti.front().icona, Icona::Domanda);
    QVERIFY(!programma_->Principale());
    QCOMPARE(File(), QStringList{QStringLiteral("Vecchio.mdb")});
}

// No Jet file with the archive's tables exists to import; a sample file of another program goes
// the whole way to the import, which refuses it and says why.
void TestImportazioneAvvio::importazioneNonRiuscita() {
    AvvioSelezione* w = Avvia();
    a_->dialoghi.Azzera();
    a_->dialoghi.risposte.enqueue(Risposta::Si);
    a_->dialoghi.testi.enqueue(QStringLiteral("Vecchio (importato)"));
    QTest::keyClick(Controllo<QListWidget>(w, "CartellaArchivi"), Qt::Key_Return);
    QCOMPARE(a_->dialoghi.chiesti.size(), 3);
    const DialoghiScriptati::Chiesto& nome = a_->dialoghi.chiesti.at(1);
    QCOMPARE(nome.testo, QStringLiteral("Indicare il nome del nuovo archivio"));
    QCOMPARE(nome.titolo, QStringLiteral("Importazione Archivio"));
    QCOMPARE(nome.predefinito, QStringLiteral("Vecchio (importato)"));
    const DialoghiScriptati::Chiesto& esito = a_->dialoghi.chiesti.at(2);
    QCOMPARE(esito.icona, Icona::Errore);
    QVERIFY2(esito.testo.startsWith(QStringLiteral(
                 "Importazione non riuscita: nessun nuovo archivio è stato creato.\n\nIl file non "
                 "contiene nessuna tabella dell'archivio")),
             qPrintable(esito.testo));
    QVERIFY(
        esito.testo.contains(QString::fromUtf8("Tabelle non importate (il nuovo archivio non "
                                               "le prevede): Order Details, ")));
    QVERIFY(esito.testo.contains(QString::fromUtf8("Umsätze")));
    QCOMPARE(File(), QStringList{QStringLiteral("Vecchio.mdb")});
    QCOMPARE(AmbienteAvvio::LeggiFile(a_->Archivi() + QStringLiteral("/Vecchio.mdb")), jet_);
    QVERIFY(!programma_->Principale());
    QCOMPARE(w->Nome(), QStringLiteral("Vecchio.mdb"));
}

void TestImportazioneAvvio::nomeRifiutato_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("messaggi");  // after the input box
    QTest::newRow("punto") << "Vecchio.2" << QStringList{"Il Carattere . non è ammesso"};
    QTest::newRow("accento") << "Società" << QStringList{"Il Carattere à non è ammesso"};
    QTest::newRow("solo segni") << "() -" << QStringList();
    QTest::newRow("annullato") << "" << QStringList();
    QTest::newRow("esistente") << "ALTRO"
                               << QStringList{
                                      "Nella cartella archivi esiste già Altro.mdb: "
                                      "indicare un altro nome."};
}

void TestImportazioneAvvio::nomeRifiutato() {
    QFETCH(QString, nome);
    QFETCH(QStringList, messaggi);
    const QString altro = a_->Archivi() + QStringLiteral("/Altro.mdb");
    AmbienteAvvio::CreaArchivio(altro);
    const QByteArray prima = AmbienteAvvio::LeggiFile(altro);
    AvvioSelezione* w = Avvia();
    Controllo<QListWidget>(w, "CartellaArchivi")->setCurrentRow(1);
    QCOMPARE(w->Nome(), QStringLiteral("Vecchio.mdb"));
    a_->dialoghi.Azzera();
    a_->dialoghi.risposte.enqueue(Risposta::Si);
    a_->dialoghi.testi.enqueue(nome);
    QTest::mouseClick(Controllo<QPushButton>(w, "OK"), Qt::LeftButton);
    QCOMPARE(a_->dialoghi.Testi().mid(2), messaggi);
    QCOMPARE(File(), (QStringList{QStringLiteral("Altro.mdb"), QStringLiteral("Vecchio.mdb")}));
    QCOMPARE(AmbienteAvvio::LeggiFile(altro), prima);
    QVERIFY(!programma_->Principale());
}

QTEST_MAIN(TestImportazioneAvvio)
#include "tst_importazione_avvio.moc"
