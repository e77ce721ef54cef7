// The startup window's management panel, clicked as a user clicks it: a new archive from an empty
// folder to the main window, compaction, backup, the backup settings, and the automatic save when
// the main window opens.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Programma.h"
#include "archive/Archivio.h"
#include "archive/ui/F_CreazioneDB.h"
#include "config/Password.h"
#include "config/ui/F_Configurazioni.h"
#include "core/Compilazione.h"
#include "startup/AmbienteAvvio.h"
#include "startup/Backup.h"
#include "startup/ui/AvvioSelezione.h"
#include "support/GestoreCartelle.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

namespace {

// Typed shorthand over Controllo for reading a button's state (enabled, visible). The presses
// themselves go through Clic, which takes the same control names.
QPushButton* Pulsante(QWidget* w, const char* nome) {
    return Controllo<QPushButton>(w, nome);
}
// Text of the list's current item, which Qt keeps apart from the highlighted ones. With no current
// item the result is an empty string, so a comparison with a file name fails cleanly instead of
// following a null pointer.
QString Selezionata(QWidget* w) {
    const QListWidgetItem* voce = Controllo<QListWidget>(w, "CartellaArchivi")->currentItem();
    return voce ? voce->text() : QString();
}
// Reads the file through an Archivio of its own, so the tests see what is stored and not what a
// window holds in memory. Just the first two columns are taken, so the query has to select two.
// Callers compare the whole list, which checks the number of rows as well as their values. The
// query is declared after the archive and so is destroyed before it, as Qt SQL wants a query gone
// before its connection closes.
QList<QVariantList> Righe(const QString& archivio, const QString& sql) {
    QList<QVariantList> righe;
    Archivio a(archivio);
    QSqlQuery q = a.Esegui(sql);
    while (q.next()) {
        righe << QVariantList{q.value(0), q.value(1)};
    }
    return righe;
}
// Path a backup made today has in the folder given, which comes without a final slash. The name
// depends on the date, so it is worked out at each call and not kept as a constant.
QString BackupDiOggi(const QString& cartella, const QString& nome) {
    return cartella + QLatin1Char('/') + NomeFileBackup(nome, QDate::currentDate());
}
}  // namespace

// Drives the real Programma and its windows with the dialogs replaced. Each test builds an
// AmbienteAvvio first and a Programma on its context after it, so the program is destroyed while
// the context still exists. Answers are queued before the click that needs them: typed texts and
// chosen folders in dialoghi.testi, button replies in dialoghi.risposte. What was asked or told is
// then read back, in order, from dialoghi.chiesti.
class TestGestioneArchivi : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void nuovoArchivioDalPrimoAvvio();
    // Qt Test does not run a slot ending in _data as a test: it calls it to fill the table, then
    // runs the slot of the same name once for each row.
    void nomeRifiutato_data();
    void nomeRifiutato();
    void nomeDiUnaDitta_data();
    void nomeDiUnaDitta();
    void nuovoArchivioInCartellaMancante();
    void ottimizza();
    void spostaSulServerEIndietro();
    void backup_data();
    void backup();
    void impostazioniBackup();
    void impostazioneNonSalvata();
    void ApriCartellaBakcup();
    void passwordPrimaDiOgniAzione_data();
    void passwordPrimaDiOgniAzione();
    void salvataggioAutomaticoAllApertura_data();
    void salvataggioAutomaticoAllApertura();
    void ripristinoRiapreLaFinestraPrincipale();
    void ripristinoDallaConfigurazione();

  private:
    // The program started on the environment, its startup window through its first activation.
    static AvvioSelezione* Avvia(Programma& programma) {
        programma.Avvia({});
        auto* avvio = static_cast<AvvioSelezione*>(programma.Avvio());
        // QTRY_COMPARE leaves the enclosing function with a plain return when it fails, which does
        // not compile in a function that returns a pointer; the lambda gives it a void one to
        // leave. A timeout therefore marks the test as failed, but Avvia still goes on to return
        // the window.
        [&] {
            QTRY_COMPARE(avvio->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
        }();
        return avvio;
    }
};

// Follows one name from the input box to the main window, checking after the creation each place
// that must agree on it: the list, Nome(), the context's path, the file on disk and the file that
// records the last path.
void TestGestioneArchivi::nuovoArchivioDalPrimoAvvio() {
    AmbienteAvvio a;
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    // Nothing to open yet: the panel is open on the way to a new archive.
    QVERIFY(!Pulsante(w, "OK")->isEnabled());
    QVERIFY(w->ImpostazioniAperte());
    QVERIFY(Pulsante(w, "CreaNuovoArchivio")->isVisible());

    // The spaces around the name are there to be dropped, while the inner ones and the brackets
    // stay: "  Ditta 2024 (bis) " has to become "Ditta 2024 (bis).mdb", with the extension added
    // by the program.
    a.dialoghi.testi.enqueue(QStringLiteral("  Ditta 2024 (bis) "));
    Clic(w, "CreaNuovoArchivio");
    QCOMPARE(a.dialoghi.chiesti.front().testo,
             QStringLiteral("Indicare il nome dell'archivio da creare"));
    QCOMPARE(a.dialoghi.chiesti.front().titolo, QStringLiteral("Creazione Nuovo Archivio"));
    QCOMPARE(a.dialoghi.Ultimo(), QStringLiteral("Operazione Effettuata"));
    QCOMPARE(a.dialoghi.chiesti.back().icona, Icona::Informazione);
    const QString archivio = a.Archivi() + QStringLiteral("/Ditta 2024 (bis).mdb");
    QCOMPARE(Selezionata(w), QStringLiteral("Ditta 2024 (bis).mdb"));
    QCOMPARE(w->Nome(), QStringLiteral("Ditta 2024 (bis).mdb"));
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(archivio));
    QVERIFY(!a.c.NuovoArchivioCreato);
    // Built through the creation window, with its first configuration row.
    QVERIFY(programma.Creazione().Passi() > 0);
    // The default backup folder is each user's own: stored empty, not as the creator's folder.
    QCOMPARE(Righe(archivio, QStringLiteral("SELECT PercorsoBackup, SalvataggioAutomatico FROM "
                                            "Configurazioni")),
             (QList<QVariantList>{{QString(), 0}}));
    // Goes with the check on the stored row: the archive holds no path, yet the label shows the
    // environment's default folder, ending in a separator. The empty value is thus resolved when
    // it is shown and is not written back.
    QCOMPARE(Controllo<QLabel>(w, "PercorsoBackup")->text(),
             QDir::toNativeSeparators(a.backup + QStringLiteral("/")));
    // The recorded path is compared as UTF-8 bytes, in the platform's own separators; trimmed()
    // lets the file end with a newline.
    QCOMPARE(LeggiFile(a.FilePercorso()).trimmed(), QDir::toNativeSeparators(archivio).toUtf8());

    // OK opens the main window on it, with no further question.
    a.dialoghi.Azzera();
    // The dialogs of the creation were cleared just before, so the check below that none was asked
    // concerns the click on OK alone.
    QVERIFY(Pulsante(w, "OK")->isEnabled());
    Clic(w, "OK");
    QVERIFY(programma.Principale());
    QVERIFY(programma.Principale()->isVisible());
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(archivio));
    QVERIFY2(a.dialoghi.chiesti.isEmpty(), qPrintable(a.dialoghi.Testi().join(u'|')));
    QVERIFY(a.terminazioni.isEmpty());
}

// The messages listed are those that follow the input box. The names fail for different reasons: a
// forbidden character, a bad first character, no letter or digit at all, nothing typed, and a name
// already taken.
void TestGestioneArchivi::nomeRifiutato_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("messaggi");  // after the input box
    QTest::newRow("barra") << "Ditta/2024" << QStringList{"Il Carattere / non è ammesso"};
    QTest::newRow("punto iniziale")
        << ".Ditta" << QStringList{"Il nome non può cominciare con un punto"};
    QTest::newRow("solo segni") << "___"
                                << QStringList{
                                       "Il nome deve contenere almeno una lettera o una cifra"};
    // An empty text stands for a cancelled box: no reason is given, and the creation simply stops.
    QTest::newRow("annullato") << "" << QStringList();
    // "ALFA" differs from Alfa.mdb in case and lacks the extension, and it must still clash. The
    // comparison cannot be left to the file system, since one that tells case apart would accept
    // both files.
    QTest::newRow("esistente")
        << "ALFA"
        << QStringList{
               "Nella cartella archivi esiste già Alfa.mdb: indicare un altro "
               "nome."};
}

void TestGestioneArchivi::nomeRifiutato() {
    QFETCH(QString, nome);
    QFETCH(QStringList, messaggi);
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa);
    // A row with values unlike the defaults, so that a creation that touched this archive would
    // show. The temporary Archivio closes at the end of the statement, and the bytes kept for
    // comparison are read after that.
    Archivio(alfa).Esegui(QStringLiteral(
        "INSERT INTO Configurazioni (RagSociale, PercorsoBackup, SalvataggioAutomatico) VALUES "
        "('Alfa Srl', '/salvataggi', 1)"));
    const QByteArray prima = LeggiFile(alfa);
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    a.dialoghi.testi.enqueue(nome);
    Clic(w, "CreaNuovoArchivio");
    // The first entry is the input box itself, so mid(1) leaves the messages that came after it.
    // For the cancelled row that is an empty list.
    QCOMPARE(a.dialoghi.Testi().mid(1), messaggi);
    if (!messaggi.isEmpty()) {
        // Said in the box, which stays open with the name as typed.
        QCOMPARE(a.dialoghi.chiesti.at(1).tipo, QStringLiteral("motivo"));
        QCOMPARE(a.dialoghi.chiesti.at(1).predefinito, nome);
    }
    QCOMPARE(QDir(a.Archivi()).entryList(QDir::Files), QStringList{QStringLiteral("Alfa.mdb")});
    // The archive that has that name keeps its configuration.
    QCOMPARE(LeggiFile(alfa), prima);
    QCOMPARE(w->Nome(), QStringLiteral("Alfa.mdb"));
}

void TestGestioneArchivi::nomeDiUnaDitta_data() {
    QTest::addColumn<QStringList>("digitati");  // in the one box, the last one accepted
    QTest::addColumn<QString>("file");
    // The last dot belongs to the name and is kept, so "Rossi S.r.l." plus ".mdb" gives two dots
    // in a row. Taking what follows a dot for an extension would cut the company's name.
    QTest::newRow("sigla con punti") << QStringList{"Rossi S.r.l."} << "Rossi S.r.l..mdb";
    QTest::newRow("lettere accentate") << QStringList{"Caffè Roma"} << "Caffè Roma.mdb";
    QTest::newRow("corretto nella finestra rimasta aperta")
        << QStringList{"Caffè/Roma", "Caffè Roma"} << "Caffè Roma.mdb";
}

// Every text typed is queued before the single click, and the box takes them one after the other
// until one is accepted.
void TestGestioneArchivi::nomeDiUnaDitta() {
    QFETCH(QStringList, digitati);
    QFETCH(QString, file);
    AmbienteAvvio a;
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    for (const QString& d : digitati) {
        a.dialoghi.testi.enqueue(d);
    }
    Clic(w, "CreaNuovoArchivio");
    QStringList attesi{QStringLiteral("Indicare il nome dell'archivio da creare")};
    // With two texts, "Caffè/Roma" and "Caffè Roma", three entries are expected: the question, the
    // reason for the refusal and the final message. The question does not come twice, because the
    // same box stays open.
    if (digitati.size() > 1) {
        attesi << QStringLiteral("Il Carattere / non è ammesso");
    }
    attesi << QStringLiteral("Operazione Effettuata");
    QCOMPARE(a.dialoghi.Testi(), attesi);
    QCOMPARE(QDir(a.Archivi()).entryList(QDir::Files), QStringList{file});
    QCOMPARE(Selezionata(w), file);
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(a.Archivi() + QLatin1Char('/') + file));
}

// The archives folder gone (a share not connected, a folder removed): the creation says it made
// nothing, and makes nothing anywhere else.
void TestGestioneArchivi::nuovoArchivioInCartellaMancante() {
    AmbienteAvvio a;
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    const QString mancante = a.Sotto(QStringLiteral("Archivi sul server"));
    // The folder is named but not created. The default folder's content is noted next, to show
    // later that the archive was not made there as a fallback.
    w->ImpostaPercorso(mancante);
    const QStringList predefiniti = QDir(a.Archivi()).entryList(QDir::Files);
    a.dialoghi.Azzera();
    a.dialoghi.testi.enqueue(QStringLiteral("Ditta"));
    Clic(w, "CreaNuovoArchivio");
    QVERIFY(!a.dialoghi.Testi().contains(QStringLiteral("Operazione Effettuata")));
    const QString ditta = mancante + QStringLiteral("/Ditta.mdb");
    QCOMPARE(a.dialoghi.Ultimo(),
             QStringLiteral("Creazione dell'archivio %1 non riuscita. La cartella "
                            "dell'archivio non esiste: operazione non eseguita.")
                 .arg(QDir::toNativeSeparators(ditta)));
    QCOMPARE(a.dialoghi.chiesti.back().icona, Icona::Errore);
    // A creation that made the missing folder itself would hide a share that is not connected, so
    // the folder must still be absent afterwards.
    QVERIFY(!QFileInfo::exists(mancante));
    QCOMPARE(QDir(a.Archivi()).entryList(QDir::Files), predefiniti);
    QVERIFY(!a.c.NuovoArchivioCreato);
    QVERIFY(!Pulsante(w, "OK")->isEnabled());
}

// Compaction asks for two confirmations, a typed word and then a yes or no. The final count of 3
// movements shows that the data went through it whole, and the cursor check that no busy cursor is
// left over the application.
void TestGestioneArchivi::ottimizza() {
    AmbienteAvvio a;
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    // No archive in the folder: nothing happens, nothing is asked.
    Clic(w, "OttimizzaArchivio");
    QVERIFY(a.dialoghi.chiesti.isEmpty());

    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"), 3);
    // The file was made behind the window's back, so the list is refreshed by hand rather than
    // waiting for the timer. No row is clicked afterwards: the button is expected to act on the
    // one archive the refresh finds.
    w->AggiornaElenco();
    a.dialoghi.testi.enqueue(QStringLiteral("confermo"));
    a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(w, "OttimizzaArchivio");
    QCOMPARE(a.dialoghi.Testi(),
             (QStringList{"PER EFFETTUARE L'OPERAZIONE DIGITARE: confermo",
                          "CONFERMI L'OTTIMIZZAZIONE DEL DATABASE", "Ottimizzazione conclusa"}));
    QCOMPARE(a.dialoghi.chiesti.back().icona, Icona::Informazione);
    QCOMPARE(AmbienteAvvio::Movimenti(a.Archivi() + QStringLiteral("/Alfa.mdb")), 3);
    QVERIFY(!QGuiApplication::overrideCursor());
}

// An archive file into an empty server database and back into a new file, from the panel's button:
// the same movements at each step, the origin left as it was, and the list showing the new file.
void TestGestioneArchivi::spostaSulServerEIndietro() {
    AmbienteAvvio a;
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    // No archive chosen: nothing is asked but that.
    Clic(w, "SpostaArchivio");
    QCOMPARE(a.dialoghi.Testi(),
             QStringList{"Scegliere prima nell'elenco l'archivio da spostare."});
    a.dialoghi.chiesti.clear();

    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa, 3);
    w->AggiornaElenco();
    Controllo<QListWidget>(w, "CartellaArchivi")->setCurrentRow(0);
    QCOMPARE(Selezionata(w), QStringLiteral("Alfa.mdb"));
    // Kept to show, once the movements are on the server, that the origin has not changed by a
    // single byte: the operation copies, despite the button's name.
    const QByteArray prima = LeggiFile(alfa);

    // The user cancels the choice of the server archive: nothing more.
    a.dialoghi.testi.enqueue(QString());
    Clic(w, "SpostaArchivio");
    QCOMPARE(a.dialoghi.Testi(), QStringList{"Archivio sul server in cui spostare"});
    // What follows needs a real database server. Where none is configured for the tests, the test
    // ends here, having covered the missing choice and the cancelled one.
    if (!ServerDiProva::Attivo()) {
        return;
    }
    const QString ufficio = a.Archivi() + QStringLiteral("/Ufficio.pgarchivio");
    // The database must exist, empty, before the move, since a destination with data in it is
    // refused. The name returned serves to drop the database at the end.
    const QString database = ServerDiProva::NuovoDatabase(ufficio);
    a.dialoghi.testi.enqueue(ufficio);
    a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(w, "SpostaArchivio");
    QCOMPARE(a.dialoghi.Ultimo(), QStringLiteral("Spostamento eseguito: 3 movimenti copiati in %1.")
                                      .arg(QDir::toNativeSeparators(ufficio)));
    QCOMPARE(AmbienteAvvio::Movimenti(ufficio), 3);
    QCOMPARE(LeggiFile(alfa), prima);

    // Back from the server into a new file, proposed beside the archives.
    const QList<QListWidgetItem*> voci =
        Controllo<QListWidget>(w, "CartellaArchivi")
            ->findItems(QStringLiteral("Ufficio.pgarchivio"), Qt::MatchExactly);
    // Makes sure there is one entry before front() is used. The test does not refresh the list
    // itself after the move, so the entry has to be there by the window's own doing.
    QCOMPARE(voci.size(), 1);
    Controllo<QListWidget>(w, "CartellaArchivi")->setCurrentItem(voci.front());
    a.dialoghi.chiesti.clear();
    const QString portatile = a.Archivi() + QStringLiteral("/Portatile.mdb");
    a.dialoghi.testi.enqueue(portatile);
    a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(w, "SpostaArchivio");
    QCOMPARE(a.dialoghi.Ultimo(), QStringLiteral("Spostamento eseguito: 3 movimenti copiati in %1.")
                                      .arg(QDir::toNativeSeparators(portatile)));
    QCOMPARE(AmbienteAvvio::Movimenti(portatile), 3);
    QVERIFY(!Controllo<QListWidget>(w, "CartellaArchivi")
                 ->findItems(QStringLiteral("Portatile.mdb"), Qt::MatchExactly)
                 .isEmpty());

    // Into the same server archive again: refused, it is no longer empty.
    Controllo<QListWidget>(w, "CartellaArchivi")->setCurrentRow(0);
    a.dialoghi.testi.enqueue(ufficio);
    a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(w, "SpostaArchivio");
    QVERIFY2(a.dialoghi.Ultimo().startsWith(QStringLiteral("Spostamento non eseguito.")),
             qPrintable(a.dialoghi.Ultimo()));
    // Still 3 and not 6: the refused move added nothing to the movements that were already there.
    QCOMPARE(AmbienteAvvio::Movimenti(ufficio), 3);
    ServerDiProva::EliminaDatabase(database);
}

// A protected archive is neither read nor changed from the startup window without its password:
// its backup, its compaction, the automatic-save box and the backup folder all ask it first. A
// wrong one (or none) leaves the archive, its settings and the backup folder as they were; the
// right one is asked once for the archive chosen.
void TestGestioneArchivi::passwordPrimaDiOgniAzione_data() {
    QTest::addColumn<QString>("azione");
    QTest::addColumn<bool>("accettata");
    // The actions are the names of the controls to click, so the same string picks the control and
    // the expected result. Four actions, each with the password refused and given, make eight
    // rows.
    for (const char* azione :
         {"Backup", "OttimizzaArchivio", "SalvataggioAutomatico", "SelezionaPercorsoBackup"}) {
        QTest::addRow("%s, password rifiutata", azione) << azione << false;
        QTest::addRow("%s, password data", azione) << azione << true;
    }
}

void TestGestioneArchivi::passwordPrimaDiOgniAzione() {
    QFETCH(QString, azione);
    QFETCH(bool, accettata);
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa, 2);
    const QString cartella = a.Sotto(QStringLiteral("salvataggi"));
    Archivio(alfa).Esegui(QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, "
                                         "SalvataggioAutomatico) VALUES (?, 0)"),
                          {cartella});
    // ImpostaPassword receives the context and no file name, so the context must point at the
    // archive beforehand. All this happens before the program starts, which then finds the archive
    // already protected.
    a.c.PercorsoArchivio = alfa;
    QVERIFY(ImpostaPassword(a.c, QStringLiteral("segreta")).ok());
    const QString config =
        QStringLiteral("SELECT PercorsoBackup, SalvataggioAutomatico FROM Configurazioni");
    // Read after the row and the password are in place, so that any difference found later comes
    // from the action under test.
    const QByteArray prima = LeggiFile(alfa);

    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    int chieste = 0;
    // Takes the place of the password window: it counts the requests and gives the row's answer.
    // It is set after Avvia, when the startup window exists, and before the first action.
    w->ChiediPassword = [&] {
        ++chieste;
        return accettata;
    };
    const auto esegui = [&] {
        if (azione == QLatin1String("SalvataggioAutomatico")) {
            auto* casella = Controllo<QCheckBox>(w, "SalvataggioAutomatico");
            // A QCheckBox reacts to clicks on its box and its text, not on the empty space to
            // their right. The click goes 5 pixels from the left edge at half height, where the
            // box is drawn, because the centre of a wide control could miss it.
            QTest::mouseClick(casella, Qt::LeftButton, {}, QPoint(5, casella->height() / 2));
        } else {
            Clic(w, azione.toLatin1().constData());
        }
    };
    const QString scelta = a.Sotto(QStringLiteral("altrove"));
    // One set of answers serves the four actions, and each takes what it needs: a backup its yes,
    // the compaction the typed word and a yes, the folder choice the path. The automatic-save box
    // needs none of them.
    if (accettata) {
        a.dialoghi.risposte.enqueue(Risposta::Si);
        a.dialoghi.testi.enqueue(azione == QLatin1String("OttimizzaArchivio") ? "confermo"
                                                                              : scelta);
        a.dialoghi.risposte.enqueue(Risposta::Si);
    }
    esegui();
    // Checked before the results: one request, whether the password was then accepted or not.
    QCOMPARE(chieste, 1);
    const QString backup = BackupDiOggi(cartella, QStringLiteral("Alfa.mdb"));
    if (!accettata) {
        // Nothing asked, read into a file or written.
        QVERIFY2(a.dialoghi.chiesti.isEmpty(), qPrintable(a.dialoghi.Testi().join('|')));
        QVERIFY(!QFileInfo::exists(backup));
        QCOMPARE(LeggiFile(alfa), prima);
        QVERIFY(!Controllo<QCheckBox>(w, "SalvataggioAutomatico")->isChecked());
        return;
    }
    if (azione == QLatin1String("Backup")) {
        QVERIFY(QFileInfo::exists(backup));
    } else if (azione == QLatin1String("OttimizzaArchivio")) {
        QCOMPARE(a.dialoghi.Ultimo(), QStringLiteral("Ottimizzazione conclusa"));
    } else if (azione == QLatin1String("SalvataggioAutomatico")) {
        // The box changes its own column and leaves the other alone: the row goes from the folder
        // with 0 to the same folder with 1. The branch below is the reverse, a new folder and
        // still 0.
        QCOMPARE(Righe(alfa, config),
                 (QList<QVariantList>{{QDir::toNativeSeparators(cartella), 1}}));
    } else {
        QCOMPARE(Righe(alfa, config), (QList<QVariantList>{{QDir::toNativeSeparators(scelta), 0}}));
    }
    // Given once, it is not asked again for the same archive.
    a.dialoghi.risposte.enqueue(Risposta::No);
    Clic(w, "Backup");
    // What the backup does here does not matter, just that a second protected action started
    // without raising the count to 2.
    QCOMPARE(chieste, 1);
}

void TestGestioneArchivi::backup_data() {
    QTest::addColumn<Risposta>("risposta");
    QTest::addColumn<bool>("cartellaValida");
    QTest::addColumn<QString>("messaggio");  // how the last one begins; empty: only the question
    QTest::newRow("sì") << Risposta::Si << true << "PROCEDURA TERMINATA";
    QTest::newRow("no") << Risposta::No << true << "";
    QTest::newRow("cartella impossibile") << Risposta::Si << false << "Backup non eseguito: ";
}

void TestGestioneArchivi::backup() {
    QFETCH(Risposta, risposta);
    QFETCH(bool, cartellaValida);
    QFETCH(QString, messaggio);
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa, 2);
    // A plain file where the path needs a folder: "unfile/salvataggi" cannot be created under it,
    // whoever runs the tests. Removed permissions would not do, as an administrator's account can
    // bypass them.
    QVERIFY(ScriviFile(a.Sotto(QStringLiteral("unfile")), "x"));
    const QString cartella = cartellaValida ? a.Sotto(QStringLiteral("salvataggi"))
                                            : a.Sotto(QStringLiteral("unfile/salvataggi"));
    Archivio(alfa).Esegui(QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, "
                                         "SalvataggioAutomatico) VALUES (?, 0)"),
                          {cartella});
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    a.dialoghi.risposte.enqueue(risposta);
    Clic(w, "Backup");
    QCOMPARE(a.dialoghi.chiesti.front().testo,
             QStringLiteral("ESEGUO IL SALVATAGGIO ARCHIVIO SU HARD DISK?"));
    QCOMPARE(a.dialoghi.chiesti.front().pulsanti, Pulsanti::SiNo);
    // A "no" ends with the question alone, so one entry; a "yes" adds the outcome, good or bad, so
    // two.
    QCOMPARE(a.dialoghi.chiesti.size(), messaggio.isEmpty() ? 1 : 2);
    const bool fatto = risposta == Risposta::Si && cartellaValida;
    QCOMPARE(QFileInfo(BackupDiOggi(cartella, QStringLiteral("Alfa.mdb"))).isFile(), fatto);
    if (!messaggio.isEmpty()) {
        QVERIFY2(a.dialoghi.Ultimo().startsWith(messaggio), qPrintable(a.dialoghi.Ultimo()));
        QCOMPARE(a.dialoghi.chiesti.back().icona, fatto ? Icona::Informazione : Icona::Errore);
    }
    if (fatto) {
        // A file with the right name is not enough: it is opened as an archive and must hold the 2
        // movements of the original.
        QCOMPARE(AmbienteAvvio::Movimenti(BackupDiOggi(cartella, QStringLiteral("Alfa.mdb"))), 2);
    }
}

// Follows the one configuration row through each change, written as path and flag: no row, then
// empty and 1, the chosen folder and 1, the same after a cancelled choice, and the folder with 0.
// Each control must keep the other's column, and the whole list is compared, so a second row would
// fail too.
void TestGestioneArchivi::impostazioniBackup() {
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa);
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    auto* automatico = Controllo<QCheckBox>(w, "SalvataggioAutomatico");
    const QString config =
        QStringLiteral("SELECT PercorsoBackup, SalvataggioAutomatico FROM Configurazioni");

    // The box adds the row the archive lacked.
    QTest::mouseClick(automatico, Qt::LeftButton, {}, QPoint(5, automatico->height() / 2));
    QVERIFY(automatico->isChecked());
    QCOMPARE(Righe(alfa, config), (QList<QVariantList>{{QString(), 1}}));

    const QString scelta = a.Sotto(QStringLiteral("altrove"));
    a.dialoghi.testi.enqueue(scelta);
    Clic(w, "SelezionaPercorsoBackup");
    QCOMPARE(a.dialoghi.chiesti.back().tipo, QStringLiteral("cartella"));
    QCOMPARE(Controllo<QLabel>(w, "PercorsoBackup")->text(), QDir::toNativeSeparators(scelta));
    QCOMPARE(Righe(alfa, config), (QList<QVariantList>{{QDir::toNativeSeparators(scelta), 1}}));

    // Cancelled: nothing changes.
    Clic(w, "SelezionaPercorsoBackup");
    // No new folder was queued for this click, which is how the test cancels the choice. The path
    // saved before must not be replaced by an empty one.
    QCOMPARE(Righe(alfa, config), (QList<QVariantList>{{QDir::toNativeSeparators(scelta), 1}}));

    QTest::mouseClick(automatico, Qt::LeftButton, {}, QPoint(5, automatico->height() / 2));
    QCOMPARE(Righe(alfa, config), (QList<QVariantList>{{QDir::toNativeSeparators(scelta), 0}}));
    QVERIFY(w->Messaggio().isEmpty());
}

void TestGestioneArchivi::impostazioneNonSalvata() {
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa);
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    auto* automatico = Controllo<QCheckBox>(w, "SalvataggioAutomatico");
    const QByteArray prima = LeggiFile(alfa);
    {
        // The archive is held as if by another copy of the program, for the time of the click
        // alone. The block ends with this scope, so the file is read again below when it is free.
        BloccoAltroProcesso altro(alfa);
        QVERIFY(altro.Bloccato());
        QTest::mouseClick(automatico, Qt::LeftButton, {}, QPoint(5, automatico->height() / 2));
    }
    // Said, and the box shows again what the archive holds.
    QVERIFY2(a.dialoghi.Ultimo().startsWith(QStringLiteral("Impostazione del backup non salvata.")),
             qPrintable(a.dialoghi.Ultimo()));
    // Qt has already ticked the box by the time the save fails, so the window has to take the tick
    // back; otherwise it would promise an automatic save that the archive does not ask for.
    QVERIFY(!automatico->isChecked());
    QCOMPARE(LeggiFile(alfa), prima);
}

void TestGestioneArchivi::ApriCartellaBakcup() {
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    // Must exist before the click: it receives the request to open the folder and keeps the
    // address in aperte, so no file manager starts during the test.
    GestoreCartelle gestore;
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    w->ApriChiudiImpostazioni(true);
    Clic(w, "ApriCartellaBakcup");
    // The archive has no configuration row, so the folder opened is the default one, with its
    // final slash.
    QCOMPARE(gestore.aperte, QList<QUrl>{QUrl::fromLocalFile(a.backup + QStringLiteral("/"))});
    QVERIFY(w->findChild<QTimer*>(QStringLiteral("TimerRefresh"))->isActive());
}

void TestGestioneArchivi::salvataggioAutomaticoAllApertura_data() {
    QTest::addColumn<int>("attivo");
    QTest::addColumn<bool>("cartellaValida");
    QTest::newRow("attivo") << 1 << true;
    QTest::newRow("disattivo") << 0 << true;
    QTest::newRow("attivo, cartella impossibile") << 1 << false;
}

// Three outcomes are expected. Active with a usable folder: today's file and no dialog. Not
// active: no file and no dialog. Active with an impossible folder: no file and one message, and
// the main window opens all the same.
void TestGestioneArchivi::salvataggioAutomaticoAllApertura() {
    QFETCH(int, attivo);
    QFETCH(bool, cartellaValida);
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa, 1);
    QVERIFY(ScriviFile(a.Sotto(QStringLiteral("unfile")), "x"));
    const QString cartella = cartellaValida ? a.Sotto(QStringLiteral("automatici"))
                                            : a.Sotto(QStringLiteral("unfile/automatici"));
    Archivio(alfa).Esegui(QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, "
                                         "SalvataggioAutomatico) VALUES (?, ?)"),
                          {cartella, attivo});
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    Clic(w, "OK");
    // The main window opens in every case; a failed save is told once.
    QVERIFY(programma.Principale());
    QVERIFY(programma.Principale()->isVisible());
    const bool fatto = attivo == 1 && cartellaValida;
    QCOMPARE(QFileInfo(BackupDiOggi(cartella, QStringLiteral("Alfa.mdb"))).isFile(), fatto);
    if (attivo == 1 && !cartellaValida) {
        QCOMPARE(a.dialoghi.chiesti.size(), 1);
        QVERIFY(a.dialoghi.Ultimo().startsWith(
            QStringLiteral("Salvataggio automatico dell'archivio. Backup non eseguito: ")));
    } else {
        QVERIFY2(a.dialoghi.chiesti.isEmpty(), qPrintable(a.dialoghi.Testi().join(u'|')));
    }
}

void TestGestioneArchivi::ripristinoRiapreLaFinestraPrincipale() {
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa, 1);
    const QString cartella = a.Sotto(QStringLiteral("salvataggi"));
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    Clic(w, "OK");
    // A QPointer becomes null when its widget is destroyed, which is what shows that the old
    // window is gone. Comparing plain addresses would prove little, since the new window could be
    // given the same one.
    QPointer<QWidget> prima = programma.Principale();
    QVERIFY(prima && prima->isVisible());
    // The order matters: the backup is taken with 1 movement, then the table is emptied. The count
    // of 1 at the end can therefore come from the restored file alone.
    const EsitoBackup backup = EseguiBackupArchivio(a.c, cartella);
    QVERIFY(backup.ok());
    Archivio(alfa).Esegui(QStringLiteral("DELETE FROM TabellaMovimenti"));

    a.dialoghi.risposte.enqueue(Risposta::Si);
    a.dialoghi.testi.enqueue(QStringLiteral("SI"));
    // The restore is called directly, with the steps the program supplies for it; the next test
    // reaches it through the configuration window's buttons.
    QVERIFY(RipristinaBackup(a.c, cartella, QFileInfo(backup.file).fileName(),
                             programma.PassiDelRipristino()));
    // The main window again, loaded afresh on the restored archive; the startup window stays
    // hidden.
    QTRY_VERIFY(!prima);
    QVERIFY(programma.Principale());
    QVERIFY(programma.Principale()->isVisible());
    QVERIFY(!w->isVisible());
    QCOMPARE(AmbienteAvvio::Movimenti(alfa), 1);
    QVERIFY(a.dialoghi.Ultimo().startsWith(QStringLiteral("Ripristino effettuato.")));
}

// The same restore by way of the buttons, with a second window open on the archive. The movements
// go from 2 to 0 and back to 2, and both old windows must be gone at the end, as they were loaded
// from the archive that was replaced.
void TestGestioneArchivi::ripristinoDallaConfigurazione() {
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa, 2);
    Programma programma(a.c);
    AvvioSelezione* w = Avvia(programma);
    Clic(w, "OK");
    QPointer<QWidget> principale = programma.Principale();
    QVERIFY(principale);
    programma.ApriConfigurazione();
    QPointer<F_Configurazioni> configurazione = programma.Configurazione();
    QVERIFY(configurazione && configurazione->isVisible());
    a.dialoghi.risposte.enqueue(Risposta::Si);
    Clic(configurazione, "Backup");
    Archivio(alfa).Esegui(QStringLiteral("DELETE FROM TabellaMovimenti"));
    Clic(configurazione, "Command9");
    // The row is chosen after the click on Command9, and row 0 is taken to be the one backup this
    // test has made.
    Controllo<QListWidget>(configurazione, "List1")->setCurrentRow(0);

    // Clears what the backup asked, then queues the two confirmations of the restore: the yes and
    // the typed "SI".
    a.dialoghi.Azzera();
    a.dialoghi.risposte.enqueue(Risposta::Si);
    a.dialoghi.testi.enqueue(QStringLiteral("SI"));
    Clic(configurazione, "RipristinaDb");
    QCOMPARE(AmbienteAvvio::Movimenti(alfa), 2);
    // A new main window on the restored archive; the configuration window gone with the old one.
    QTRY_VERIFY(!principale);
    // Waited for rather than checked at once, because Qt may put off a window's destruction until
    // events are processed again.
    QTRY_VERIFY(!configurazione);
    QVERIFY(programma.Principale() && programma.Principale()->isVisible());
    QVERIFY(!w->isVisible());
}

// The windows need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestGestioneArchivi)
#include "tst_gestione_archivi.moc"
