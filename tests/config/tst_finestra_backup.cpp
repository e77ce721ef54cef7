// The configuration window's backup and restore frames on a temporary archive, clicked as a user
// clicks them: the backup, the folder, the compaction, the list of backups, the date of the one
// picked, the restore button's state and the restore itself.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "archive/OperazioniArchivio.h"
#include "config/Configurazione.h"
#include "config/ui/F_Configurazioni.h"
#include "startup/Backup.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/StampantiScriptate.h"
#include "support/Strumenti.h"

namespace {
// Drives the window against a throwaway archive and judges it by the files on disk, the rows in
// the archive and the texts of the scripted dialogs. A test builds a Banco, lets Apri store the
// backup folder and load the window, queues the dialog answers and then clicks; the answers come
// first because the dialogs open during the click. The restore's steps are hooks that append to
// fatti, so that a test can compare which ran and in what order. The hooks keep the Banco's
// address, so a Banco must outlive the window it opened.
struct Banco {
    ArchivioTemporaneo a;
    StampantiScriptate stampanti;
    QStringList fatti;

    Banco() {
        a.c.stampanti = &stampanti;
        a.c.CartellaProgramma = QStringLiteral(TARVENNA_SORGENTI "/resources");
        a.c.CartellaImpostazioni = a.Cartella() + QStringLiteral("/programma");
        QDir().mkpath(a.c.CartellaImpostazioni);
    }
    // Nothing in Banco creates this folder. The backup test expects a file in it after the click,
    // and cartellaSenzaBackup lists it with no backup made.
    QString Cartella() const { return a.Cartella() + QStringLiteral("/salvataggi"); }
    // Saves the row before the window is made, so that Form_Load finds the backup folder in it,
    // and sets the hooks before the load as well.
    std::unique_ptr<F_Configurazioni> Apri() {
        RigaConfigurazione riga;
        riga.PercorsoBackup = Cartella();
        // QVERIFY leaves its function with a plain return, which a function returning a pointer
        // does not accept, hence the lambda. A failure is recorded, but Apri itself goes on.
        [&] { QVERIFY(SalvaConfigurazione(a.Percorso(), riga).ok()); }();
        auto f = std::make_unique<F_Configurazioni>(a.c);
        f->ChiediPassword = [] { return true; };
        f->Ripristino = [this] {
            PassiRipristino p;
            // The comma yields true after the step is noted, so the main window counts as closed.
            p.ChiudiPrincipale = [this] { return fatti << "chiusa", true; };
            p.ApriPrincipale = [this] { fatti << "aperta"; };
            // Notes itself and then runs the real CreaDB, so the restored archive goes through the
            // actual structure step and not a stub.
            p.ControlloStruttura = [this] {
                fatti << "controllo";
                return CreaDB(a.c, {}, false);
            };
            return p;
        };
        [&] {
            QVERIFY(f->Form_Load());
            QVERIFY(Mostrata(f.get()));
        }();
        return f;
    }
    // Joins the descriptions in Indice order. With the one movement the tests add the result is
    // "salvato"; a second row would show as "salvato,..." and fail the comparison.
    QString Descrizione() const {
        QStringList descrizioni;
        for (const QVariantList& riga :
             a.Righe(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti ORDER BY Indice"))) {
            descrizioni << riga.at(0).toString();
        }
        return descrizioni.join(QLatin1Char(','));
    }
    // A backup's name on the day given: a copy of the archive's own kind (an archive file's, or
    // a server's dump), named after it.
    QString NomeBackup(const QString& giorno) const {
        // The day comes as ddMMyy: 31 December 2024 gives "311224-" followed by the copy's name.
        return giorno + QLatin1Char('-') +
               NomeDelleCopie(a.Percorso(), QFileInfo(a.Percorso()).fileName());
    }
};

QListWidget* Lista(QWidget* f) {
    return Controllo<QListWidget>(f, "List1");
}
QPushButton* Ripristina(QWidget* f) {
    return Controllo<QPushButton>(f, "RipristinaDb");
}
}  // namespace

// The class is declared in a source file, so the .moc included at the end is needed for its slots
// to be found. Qt Test runs ripristino once for each row of ripristino_data.
class TestFinestraBackup : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void backupEdElenco();
    void cartellaSenzaBackup();
    void sceltaCartella();
    void ottimizza();
    void ripristino_data();
    void ripristino();
};

void TestFinestraBackup::backupEdElenco() {
    Banco b;
    b.a.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("salvato"), {}, 1, 0);
    auto f = b.Apri();
    // Before a pick the button is disabled, with no date in its caption and a pale red style; the
    // pick further down changes all three.
    QVERIFY(!Ripristina(f.get())->isEnabled());
    QCOMPARE(Ripristina(f.get())->text(), QStringLiteral("Ripristina Backup"));
    QVERIFY(Ripristina(f.get())->styleSheet().contains(QStringLiteral("255, 192, 192")));

    // One answer for two dialogs: the question takes it, the closing notice needs none.
    b.a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(f.get(), "Backup");
    QCOMPARE(b.a.dialoghi.Testi(),
             (QStringList{"ESEGUO IL SALVATAGGIO ARCHIVIO SU HARD DISK?", "PROCEDURA TERMINATA"}));
    const QString oggi = b.NomeBackup(QDate::currentDate().toString(u"ddMMyy"));
    QVERIFY(QFileInfo(b.Cartella() + QLatin1Char('/') + oggi).isFile());

    // Two older ones beside it, listed after it.
    for (const char* giorno : {"010125", "311224"}) {
        QVERIFY(QFile::copy(b.Cartella() + QLatin1Char('/') + oggi,
                            b.Cartella() + QLatin1Char('/') + b.NomeBackup(QLatin1String(giorno))));
    }
    Clic(f.get(), "Command9");
    QCOMPARE(Lista(f.get())->count(), 3);
    QCOMPARE(Lista(f.get())->item(0)->text(), oggi);
    // Newest day first, not by name: a descending sort of the names as text would put 311224
    // before 010125.
    QCOMPARE(Lista(f.get())->item(1)->text(), b.NomeBackup(QStringLiteral("010125")));
    QCOMPARE(Lista(f.get())->item(2)->text(), b.NomeBackup(QStringLiteral("311224")));

    // Picking one shows its date and makes the restore button green.
    QTest::mouseClick(Lista(f.get())->viewport(), Qt::LeftButton, {},
                      Lista(f.get())->visualItemRect(Lista(f.get())->item(2)).center());
    // The date is rebuilt from the name's first six digits, 311224, with the century added.
    QCOMPARE(Controllo<QLineEdit>(f.get(), "DataBackup")->text(), QStringLiteral("31/12/2024"));
    QVERIFY(Ripristina(f.get())->isEnabled());
    QCOMPARE(Ripristina(f.get())->text(), QStringLiteral("Ripristina Backup (31/12/2024)"));
    QVERIFY(Ripristina(f.get())->styleSheet().contains(QStringLiteral("192, 255, 192")));

    // Emptied by hand: disabled again, the caption kept.
    Controllo<QLineEdit>(f.get(), "DataBackup")->clear();
    // The list is not touched here, so the button's state follows the text of the date box and not
    // the picked row.
    QVERIFY(!Ripristina(f.get())->isEnabled());
    QCOMPARE(Ripristina(f.get())->text(), QStringLiteral("Ripristina Backup (31/12/2024)"));
    QVERIFY(Ripristina(f.get())->styleSheet().isEmpty());
}

void TestFinestraBackup::cartellaSenzaBackup() {
    Banco b;
    auto f = b.Apri();
    // A row put in by hand, so that a list cleared before the error would show as 0 instead of 1.
    Lista(f.get())->addItem(QStringLiteral("di prima"));
    Clic(f.get(), "Command9");
    QCOMPARE(b.a.dialoghi.Ultimo(), QStringLiteral("Attenzione percorso non corretto"));
    QCOMPARE(b.a.dialoghi.chiesti.back().icona, Icona::Errore);
    // The list stays as it was.
    QCOMPARE(Lista(f.get())->count(), 1);
}

void TestFinestraBackup::sceltaCartella() {
    Banco b;
    auto f = b.Apri();
    // One text for two clicks: the first takes it, the second finds the queue empty, which stands
    // for a cancelled dialog.
    b.a.dialoghi.testi.enqueue(QStringLiteral("/media/chiavetta"));
    Clic(f.get(), "Command5");
    QCOMPARE(b.a.dialoghi.chiesti.back().tipo, QStringLiteral("cartella"));
    // The window adds the closing separator: the folder chosen had none.
    QCOMPARE(Controllo<QLineEdit>(f.get(), "PercorsoBackup")->text(),
             QDir::toNativeSeparators(QStringLiteral("/media/chiavetta/")));
    // Cancelled: the text stays.
    Clic(f.get(), "Command5");
    QCOMPARE(Controllo<QLineEdit>(f.get(), "PercorsoBackup")->text(),
             QDir::toNativeSeparators(QStringLiteral("/media/chiavetta/")));
}

void TestFinestraBackup::ottimizza() {
    Banco b;
    auto f = b.Apri();
    // The typed word and the yes or no wait in separate queues, so the order of these two lines
    // does not matter.
    b.a.dialoghi.testi.enqueue(QStringLiteral("confermo"));
    b.a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(f.get(), "Command3");
    QCOMPARE(b.a.dialoghi.Ultimo(), QStringLiteral("Ottimizzazione conclusa"));
    // Without an icon here, unlike the startup window's.
    QCOMPARE(b.a.dialoghi.chiesti.back().icona, Icona::Nessuna);
}

void TestFinestraBackup::ripristino_data() {
    QTest::addColumn<bool>("seleziona");
    QTest::addColumn<QString>("parola");
    QTest::addColumn<bool>("ripristinato");
    QTest::newRow("confermato") << true << "si" << true;
    // Differs from the accepted "si" by both the capital and the trailing space; the row does not
    // tell which of the two gets it refused.
    QTest::newRow("parola sbagliata") << true << "Si " << false;
    QTest::newRow("nulla selezionato") << false << "SI" << false;
}

void TestFinestraBackup::ripristino() {
    QFETCH(bool, seleziona);
    QFETCH(QString, parola);
    QFETCH(bool, ripristinato);
    Banco b;
    b.a.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("salvato"), {}, 1, 0);
    auto f = b.Apri();
    b.a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(f.get(), "Backup");
    // Changed after the backup was made: the backup holds "salvato" and the live archive
    // "attuale", so the description alone tells which of them is in place at the end.
    b.a.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = 'attuale'"));
    Clic(f.get(), "Command9");
    if (seleziona) {
        Lista(f.get())->setCurrentRow(0);
    } else {
        // A date typed in by hand enables the button with nothing picked.
        Controllo<QLineEdit>(f.get(), "DataBackup")->setText(QStringLiteral("01/01/2025"));
    }
    // Drops the dialogs of the backup and the listing, so that Ultimo below speaks of the restore.
    b.a.dialoghi.Azzera();
    b.a.dialoghi.risposte.enqueue(Risposta::Si);
    b.a.dialoghi.testi.enqueue(parola);
    Clic(f.get(), "RipristinaDb");
    QCOMPARE(b.Descrizione(), ripristinato ? QStringLiteral("salvato") : QStringLiteral("attuale"));
    if (ripristinato) {
        // The main window is closed first, and opened again once the structure check has run.
        QCOMPARE(b.fatti, (QStringList{"chiusa", "controllo", "aperta"}));
        // The window's values were the archive's before the restore: it closes.
        QVERIFY(!f->isVisible());
        // The restore leaves a safety copy in the settings folder, which is neither the archive's
        // own folder nor that of the backups.
        QVERIFY(QFileInfo(b.a.c.CartellaImpostazioni + QLatin1Char('/') +
                          NomeDelleCopie(b.a.Percorso(), NomeCopiaSicurezza))
                    .isFile());
    } else {
        // The refusal comes before the main window is closed: no hook has run, and the window
        // stays open for another try.
        QVERIFY(b.fatti.isEmpty());
        QVERIFY(f->isVisible());
    }
    if (!seleziona) {
        QCOMPARE(
            b.a.dialoghi.Ultimo(),
            QStringLiteral("Problemi nella procedura di ripristino ... ripristino non effettuato"));
    }
}

QTEST_MAIN(TestFinestraBackup)
#include "tst_finestra_backup.moc"
