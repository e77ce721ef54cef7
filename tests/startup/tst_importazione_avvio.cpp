// The startup window on a file of the earlier Windows program (a Jet file): it looks at its
// tables and says what it is, OK offers the import of an archive into a new archive beside it
// under the new-archive name rules, and the old file is never changed. The program started on
// such a file offers the same.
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
    void fileDiUnAltroProgramma();
    void nomeRifiutato_data();
    void nomeRifiutato();
    void apertoDallaRigaDiComando_data();
    void apertoDallaRigaDiComando();

  private:
    static QString Fixture() { return FileFixture(QStringLiteral("jet/nwind.mdb")); }
    // No Jet file of the earlier program is at hand: the sample of another program with one of
    // its tables named as one of the archive's ("Orders" and "Stampa" are as long), which is how
    // the file's tables tell an archive of the earlier program.
    static QByteArray ComeArchivioPrecedente(QByteArray jet) {
        return jet.replace("Orders", "Stampa");
    }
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
    jet_ = ComeArchivioPrecedente(LeggiFile(Fixture()));
    QVERIFY(ScriviFile(a_->Archivi() + QStringLiteral("/Vecchio.mdb"), jet_));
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

// A Jet file of another program is told for what it is as soon as it is chosen, and OK has
// nothing to offer for it: no question is asked.
void TestImportazioneAvvio::fileDiUnAltroProgramma() {
    jet_ = LeggiFile(Fixture());
    QVERIFY(ScriviFile(a_->Archivi() + QStringLiteral("/Vecchio.mdb"), jet_));
    AvvioSelezione* w = Avvia();
    QCOMPARE(w->Nome(), QStringLiteral("Vecchio.mdb"));
    auto* messaggio = Controllo<QLabel>(w, "Messaggio");
    QVERIFY(messaggio->isVisible());
    QCOMPARE(messaggio->text(), QStringLiteral("File di Access di un altro programma: non è un "
                                               "archivio della versione precedente"));
    QVERIFY(!Controllo<QPushButton>(w, "OK")->isEnabled());
    a_->dialoghi.Azzera();
    QTest::keyClick(Controllo<QListWidget>(w, "CartellaArchivi"), Qt::Key_Return);
    QVERIFY2(a_->dialoghi.chiesti.isEmpty(), qPrintable(a_->dialoghi.Testi().join(u'|')));
    QCOMPARE(File(), QStringList{QStringLiteral("Vecchio.mdb")});
    QCOMPARE(LeggiFile(a_->Archivi() + QStringLiteral("/Vecchio.mdb")), jet_);
    QVERIFY(!programma_->Principale());
}

void TestImportazioneAvvio::nomeRifiutato_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("messaggi");  // after the input box
    QTest::newRow("barra") << "Vecchio/2" << QStringList{"Il Carattere / non è ammesso"};
    QTest::newRow("punto iniziale")
        << ".Vecchio" << QStringList{"Il nome non può cominciare con un punto"};
    QTest::newRow("solo segni") << "() -"
                                << QStringList{
                                       "Il nome deve contenere almeno una lettera o una cifra"};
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
    const QByteArray prima = LeggiFile(altro);
    AvvioSelezione* w = Avvia();
    Controllo<QListWidget>(w, "CartellaArchivi")->setCurrentRow(1);
    QCOMPARE(w->Nome(), QStringLiteral("Vecchio.mdb"));
    a_->dialoghi.Azzera();
    a_->dialoghi.risposte.enqueue(Risposta::Si);
    a_->dialoghi.testi.enqueue(nome);
    QTest::mouseClick(Controllo<QPushButton>(w, "OK"), Qt::LeftButton);
    QCOMPARE(a_->dialoghi.Testi().mid(2), messaggi);
    QCOMPARE(File(), (QStringList{QStringLiteral("Altro.mdb"), QStringLiteral("Vecchio.mdb")}));
    QCOMPARE(LeggiFile(altro), prima);
    QVERIFY(!programma_->Principale());
}

void TestImportazioneAvvio::apertoDallaRigaDiComando_data() {
    QTest::addColumn<bool>("archivio");
    QTest::newRow("archivio della versione precedente") << true;
    QTest::newRow("file di un altro programma") << false;
}

// "tarvenna FILE.mdb" on a Jet file: the startup window shows it chosen and offers its import,
// or says at once that it is another program's file.
void TestImportazioneAvvio::apertoDallaRigaDiComando() {
    QFETCH(bool, archivio);
    const QString file = a_->Sotto(QStringLiteral("Scrivania/Vecchio.mdb"));
    if (!archivio) {
        jet_ = LeggiFile(Fixture());
    }
    QVERIFY(ScriviFile(file, jet_));
    programma_ = std::make_unique<Programma>(a_->c);
    a_->dialoghi.risposte.enqueue(Risposta::No);
    programma_->Avvia({file});
    QTRY_VERIFY(!a_->dialoghi.chiesti.isEmpty());
    auto* avvio = static_cast<AvvioSelezione*>(programma_->Avvio());
    QVERIFY(avvio->isVisible());
    QCOMPARE(avvio->Percorso(), QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    QCOMPARE(avvio->Nome(), QStringLiteral("Vecchio.mdb"));
    const DialoghiScriptati::Chiesto& primo = a_->dialoghi.chiesti.front();
    if (archivio) {
        QCOMPARE(primo.testo,
                 QStringLiteral(
                     "Vecchio.mdb è un archivio della versione precedente del programma.\n\n"
                     "Importarlo in un nuovo archivio nella stessa cartella? Il file Vecchio.mdb "
                     "non viene modificato."));
        QCOMPARE(primo.pulsanti, Pulsanti::SiNo);
    } else {
        QCOMPARE(primo.testo,
                 QStringLiteral("Vecchio.mdb è un file di Access di un altro programma, non un "
                                "archivio della versione precedente di Tarvenna: contiene le "
                                "tabelle Order Details, Orders, Products, Shippers, Categories e "
                                "altre 4, nessuna delle quali è dell'archivio.\n\nNon si può "
                                "aprire né importare."));
        QCOMPARE(primo.icona, Icona::Avviso);
    }
    QTest::qWait(100);
    QCOMPARE(a_->dialoghi.chiesti.size(), 1);
    QVERIFY(!programma_->Principale());
    QCOMPARE(LeggiFile(file), jet_);
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files),
             QStringList{QStringLiteral("Vecchio.mdb")});
}

QTEST_MAIN(TestImportazioneAvvio)
#include "tst_importazione_avvio.moc"
