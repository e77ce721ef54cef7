// The startup window on temporary folders, with scripted dialogs: what it lists and selects, what
// it writes beside the program, and the hand-over to the main window.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/Programma.h"
#include "archive/FileIni.h"
#include "core/Compilazione.h"
#include "startup/AmbienteAvvio.h"
#include "startup/Avvio.h"
#include "startup/ui/AvvioSelezione.h"
#include "startup/ui/info.h"
#include "support/FileSystemPieno.h"
#include "support/GestoreCartelle.h"
#include "support/ServerConPassword.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

class TestAvvioSelezione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void primoAvvio_data();
    void primoAvvio();
    void nomeSalvato_data();
    void nomeSalvato();
    void cartellaProgrammaNonScrivibile();
    void filePercorsoDiUnaInstallazionePrecedente();
    void spostamentoArchivioVecchio();
    void okScriveIDueFile_data();
    void okScriveIDueFile();
    void okSuDiscoPieno();
    void okDisabilitatoNonApre();
    void invioSuiPulsanti_data();
    void invioSuiPulsanti();
    void fileCopiatoNellaCartellaAperta();
    void timerNonCambiaLArchivioInUso();
    void cartellaMancanteEPoiCreata();
    void SelezionaPercorso();
    void ReImpostaPercorso_data();
    void ReImpostaPercorso();
    void impostazioniBackupDellArchivio();
    void percorsoTroppoLungoRifiutato_data();
    void percorsoTroppoLungoRifiutato();
    void pannelloImpostazioni();
    void annullaEChiusuraTerminano();
    void MostraInfo();
    void ritornoDallaFinestraPrincipale();
    void aperturaDaRigaDiComando_data();
    void aperturaDaRigaDiComando();
    void archivioSulServerNellElenco();
    void archivioSulServerDaRigaDiComando_data();
    void archivioSulServerDaRigaDiComando();
    void passwordDelServerChiestaDaOK();

  private:
    // The window built on the environment and shown until its first activation has run.
    std::unique_ptr<AvvioSelezione> Apri(AmbienteAvvio& a);
};

namespace {
// The list holds the archives in the order shown; tests select by row number, so a row depends on
// the names of the files created and not on the order of creation.
QListWidget* Elenco(QWidget& w) {
    return Controllo<QListWidget>(&w, "CartellaArchivi");
}
QPushButton* Pulsante(QWidget& w, const char* nome) {
    return Controllo<QPushButton>(&w, nome);
}
QString Etichetta(QWidget& w, const char* nome) {
    return Controllo<QLabel>(&w, nome)->text();
}
QStringList Voci(QWidget& w) {
    QStringList voci;
    for (int i = 0; i < Elenco(w)->count(); ++i) {
        voci << Elenco(w)->item(i)->text();
    }
    return voci;
}
// With no current item the result is an empty string, which lets an empty list be compared with an
// empty expected name.
QString Selezionata(QWidget& w) {
    const QListWidgetItem* voce = Elenco(w)->currentItem();
    return voce ? voce->text() : QString();
}
// The folder is a parameter because the settings lie beside the program or, when that folder
// cannot be written, in the shared one.
QString Impostazione(const QString& cartella, const char* chiave) {
    return LeggiFileIni(cartella + QStringLiteral("/Tarvenna.inf"), QStringLiteral("Database"),
                        QString::fromLatin1(chiave));
}
}  // namespace

std::unique_ptr<AvvioSelezione> TestAvvioSelezione::Apri(AmbienteAvvio& a) {
    auto w = std::make_unique<AvvioSelezione>(a.c);
    // The title tells the two phases apart: it is Avvio until the window is shown, then carries
    // the version once the first activation has run. Waiting for the second title is what makes it
    // valid to check the list and the files afterwards. The lambdas give the macros a void
    // function to return from.
    [&] { QCOMPARE(w->windowTitle(), QStringLiteral("Avvio")); }();
    w->show();
    [&] { QTRY_COMPARE(w->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE)); }();
    return w;
}

void TestAvvioSelezione::primoAvvio_data() {
    QTest::addColumn<QStringList>("archivi");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("nessun archivio") << QStringList() << QString();
    // Created as Beta then Alfa, while Alfa is expected: the first in the list's order is chosen,
    // not the first created.
    QTest::newRow("due archivi") << QStringList{"Beta.mdb", "Alfa.mdb"} << "Alfa.mdb";
}

void TestAvvioSelezione::primoAvvio() {
    QFETCH(QStringList, archivi);
    QFETCH(QString, atteso);
    AmbienteAvvio a;
    for (const QString& nome : archivi) {
        AmbienteAvvio::CreaArchivio(a.Archivi() + QLatin1Char('/') + nome);
    }
    auto w = Apri(a);

    QVERIFY(QFileInfo(a.Archivi()).isDir());
    QCOMPARE(w->Percorso(), QDir::toNativeSeparators(a.Archivi()));
    QCOMPARE(w->Nome(), atteso);
    QCOMPARE(Selezionata(*w), atteso);
    QCOMPARE(Pulsante(*w, "OK")->isEnabled(), !atteso.isEmpty());
    QVERIFY(w->Messaggio().isEmpty());
    QVERIFY(!w->findChild<QLabel*>(QStringLiteral("Messaggio"))->isVisible());
    // No archive yet: the panel is open, the way to a new archive in front of the user.
    QCOMPARE(w->ImpostazioniAperte(), atteso.isEmpty());
    if (atteso.isEmpty()) {
        QCOMPARE(w->focusWidget(), Pulsante(*w, "CreaNuovoArchivio"));
    }
    if (!atteso.isEmpty()) {
        QCOMPARE(Impostazione(a.programma, "Nome"), QDir::toNativeSeparators(atteso));
        QCOMPARE(Impostazione(a.programma, "Percorso"), QDir::toNativeSeparators(a.Archivi()));
        QCOMPARE(a.c.PercorsoArchivio,
                 QDir::toNativeSeparators(a.Archivi() + QLatin1Char('/') + atteso));
    }
    QVERIFY(a.terminazioni.isEmpty());
}

void TestAvvioSelezione::nomeSalvato_data() {
    QTest::addColumn<QStringList>("archivi");
    QTest::addColumn<QString>("salvato");
    QTest::addColumn<QString>("atteso");
    // The saved name matches no file, so the choice falls back to the first in the list.
    QTest::newRow("non più presente") << QStringList{"Beta.mdb", "Alfa.mdb"} << "Sparito.mdb"
                                      << "Alfa.mdb";
    // Alfa.mdb comes first in the list, so getting Archivio.mdb proves that the saved name was
    // matched without regard to case and not replaced by the first entry.
    QTest::newRow("maiuscole diverse") << QStringList{"Alfa.mdb", "Archivio.mdb"} << "ARCHIVIO.MDB"
                                       << "Archivio.mdb";
    // Two archives that differ only in case: the saved one, whichever the list shows first.
    QTest::newRow("esatto minuscolo") << QStringList{"Ditta.mdb", "ditta.mdb"} << "ditta.mdb"
                                      << "ditta.mdb";
    QTest::newRow("esatto maiuscolo") << QStringList{"Ditta.mdb", "ditta.mdb"} << "Ditta.mdb"
                                      << "Ditta.mdb";
}

void TestAvvioSelezione::nomeSalvato() {
    QFETCH(QStringList, archivi);
    QFETCH(QString, salvato);
    QFETCH(QString, atteso);
#ifdef Q_OS_WIN
    if (archivi.contains(QStringLiteral("ditta.mdb"))) {
        QSKIP("Windows' file names ignore case: the two archives are one file there");
    }
#endif
    AmbienteAvvio a;
    for (const QString& nome : archivi) {
        AmbienteAvvio::CreaArchivio(a.Archivi() + QLatin1Char('/') + nome);
    }
    QVERIFY(ScriviFileIni(a.programma + QStringLiteral("/Tarvenna.inf"), QStringLiteral("Database"),
                          QStringLiteral("Nome"), salvato));
    auto w = Apri(a);
    QCOMPARE(w->Nome(), atteso);
    QCOMPARE(Selezionata(*w), atteso);
    QCOMPARE(Impostazione(a.programma, "Nome"), QDir::toNativeSeparators(atteso));
    QVERIFY(Pulsante(*w, "OK")->isEnabled());
}

void TestAvvioSelezione::cartellaProgrammaNonScrivibile() {
    // A folder under a regular file cannot be written, not even by root.
    AmbienteAvvio a;
    QVERIFY(ScriviFile(a.Sotto(QStringLiteral("unfile")), "x"));
    a.ImpostaProgramma(a.Sotto(QStringLiteral("unfile/programma")));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Archivio.mdb"));
    auto w = Apri(a);
    QCOMPARE(a.c.CartellaImpostazioni, QDir::toNativeSeparators(a.condivisa));
    QCOMPARE(w->Nome(), QStringLiteral("Archivio.mdb"));
    QCOMPARE(Impostazione(a.condivisa, "Nome"), QStringLiteral("Archivio.mdb"));
    QCOMPARE(Impostazione(a.condivisa, "Percorso"), QDir::toNativeSeparators(a.Archivi()));
    QVERIFY(Pulsante(*w, "OK")->isEnabled());
}

void TestAvvioSelezione::filePercorsoDiUnaInstallazionePrecedente() {
    AmbienteAvvio a;
    const QString dati = a.Sotto(QStringLiteral("Dati"));
    AmbienteAvvio::CreaArchivio(dati + QStringLiteral("/Ditta.mdb"));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Archivio.mdb"));
    QVERIFY(ScriviFile(a.FilePercorso(), (dati + QStringLiteral("/Ditta.mdb\r\n")).toUtf8()));
    auto w = Apri(a);
    QCOMPARE(w->Percorso(), QDir::toNativeSeparators(dati));
    QCOMPARE(w->Nome(), QStringLiteral("Ditta.mdb"));
    QCOMPARE(Impostazione(a.programma, "Percorso"), QDir::toNativeSeparators(dati));
    QVERIFY(a.terminazioni.isEmpty());
}

void TestAvvioSelezione::spostamentoArchivioVecchio() {
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Vecchio(), 4);
    const QString nuovo = a.Archivi() + QStringLiteral("/Archivio.mdb");
    AmbienteAvvio::CreaArchivio(nuovo, 0);
    QVERIFY(ScriviFile(a.FilePercorso(), (a.Vecchio() + QStringLiteral("\r\n")).toUtf8()));
    auto w = Apri(a);
    QCOMPARE(a.dialoghi.Testi(),
             QStringList{QStringLiteral("Attenzione è stato eseguito un aggiornamento software con "
                                        "spostamento archivio dati (archivio.mdb)")});
    QCOMPARE(a.dialoghi.chiesti.front().icona, Icona::Informazione);
    QCOMPARE(a.terminazioni, QList<int>{0});
    QCOMPARE(AmbienteAvvio::Movimenti(nuovo), 4);
    QVERIFY(!QFileInfo::exists(a.Vecchio()));
}

void TestAvvioSelezione::okScriveIDueFile_data() {
    QTest::addColumn<QString>("come");
    QTest::newRow("pulsante") << "pulsante";
    QTest::newRow("invio nell'elenco") << "invio";
    QTest::newRow("doppio clic") << "doppio";
}

void TestAvvioSelezione::okScriveIDueFile() {
    QFETCH(QString, come);
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Beta.mdb"));
    auto w = Apri(a);
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    w->ApriChiudiImpostazioni(true);

    QListWidget* elenco = Elenco(*w);
    const QRect voce = elenco->visualItemRect(elenco->item(1));
    QTest::mouseClick(elenco->viewport(), Qt::LeftButton, {}, voce.center());
    QCOMPARE(w->Nome(), QStringLiteral("Beta.mdb"));
    // Someone else changed the files meanwhile: OK writes them again.
    QFile::remove(a.FilePercorso());
    QFile::remove(a.programma + QStringLiteral("/Tarvenna.inf"));

    if (come == QLatin1String("pulsante")) {
        QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);
    } else if (come == QLatin1String("invio")) {
        elenco->setFocus();
        QTest::keyClick(elenco, Qt::Key_Return);
    } else {
        QTest::mouseDClick(elenco->viewport(), Qt::LeftButton, {}, voce.center());
    }

    QCOMPARE(scelto.count(), 1);
    const QString percorso = a.Archivi() + QStringLiteral("/Beta.mdb");
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(percorso));
    QCOMPARE(a.c.NomeArchivio, QStringLiteral("Beta.mdb"));
    QCOMPARE(a.c.PercorsoCartellaArchivi, QDir::toNativeSeparators(a.Archivi()));
    QCOMPARE(LeggiFile(a.FilePercorso()),
             (QDir::toNativeSeparators(percorso) + QStringLiteral("\r\n")).toUtf8());
    QCOMPARE(Impostazione(a.programma, "Percorso"), QDir::toNativeSeparators(a.Archivi()));
    QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Beta.mdb"));
    QVERIFY(!w->isVisible());
    QVERIFY(!w->ImpostazioniAperte());
    QVERIFY(a.terminazioni.isEmpty());
}

// The files beside the program cannot be written when OK is pressed: they keep the last choice
// whole, the user is told, and the chosen archive opens all the same.
void TestAvvioSelezione::okSuDiscoPieno() {
    FileSystemPieno fs;
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    AmbienteAvvio a;
    const QString programma = fs.Percorso(QStringLiteral("programma"));
    QVERIFY(QDir().mkpath(programma));
    a.ImpostaProgramma(programma);
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Beta.mdb"));
    auto w = Apri(a);
    QCOMPARE(a.c.CartellaImpostazioni, QDir::toNativeSeparators(programma));
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    const QByteArray percorsoPrima = LeggiFile(a.FilePercorso());
    const QByteArray impostazioniPrima = LeggiFile(programma + QStringLiteral("/Tarvenna.inf"));
    QVERIFY(percorsoPrima.contains("Alfa.mdb"));
    fs.Riempi();
    Elenco(*w)->setCurrentRow(1);
    QCOMPARE(w->Nome(), QStringLiteral("Beta.mdb"));

    QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);

    QCOMPARE(a.dialoghi.chiesti.size(), 1);
    QCOMPARE(a.dialoghi.chiesti.front().icona, Icona::Avviso);
    QVERIFY(a.dialoghi.Ultimo().startsWith(QStringLiteral("La scelta dell'archivio non è stata")));
    // It says why: the system's words for the full disk.
    QVERIFY2(a.dialoghi.Ultimo().contains(QStringLiteral("(No space left on device)")),
             qPrintable(a.dialoghi.Ultimo()));
    QCOMPARE(LeggiFile(a.FilePercorso()), percorsoPrima);
    QCOMPARE(LeggiFile(programma + QStringLiteral("/Tarvenna.inf")), impostazioniPrima);
    QCOMPARE(scelto.count(), 1);
    QCOMPARE(a.c.PercorsoArchivio,
             QDir::toNativeSeparators(a.Archivi() + QStringLiteral("/Beta.mdb")));
}

void TestAvvioSelezione::okDisabilitatoNonApre() {
    AmbienteAvvio a;
    auto w = Apri(a);
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    // Without archives OK is disabled, and Enter in the list, which elsewhere does the same as OK,
    // must respect that.
    QVERIFY(!Pulsante(*w, "OK")->isEnabled());
    Elenco(*w)->setFocus();
    QTest::keyClick(Elenco(*w), Qt::Key_Return);
    QCOMPARE(scelto.count(), 0);
    QVERIFY(w->isVisible());
}

void TestAvvioSelezione::invioSuiPulsanti_data() {
    QTest::addColumn<QString>("pulsante");
    QTest::newRow("OK") << "OK";
    QTest::newRow("annulla") << "annulla";
    QTest::newRow("Impostazioni") << "Impostazioni";
    QTest::newRow("ReImpostaPercorso") << "ReImpostaPercorso";
}

void TestAvvioSelezione::invioSuiPulsanti() {
    // Reached with Tab, a button is pressed with Enter as well as with the space bar.
    QFETCH(QString, pulsante);
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    auto w = Apri(a);
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    // This button lies in the settings panel, which is closed when an archive exists; it must be
    // visible to receive the focus and the key.
    if (pulsante == QLatin1String("ReImpostaPercorso")) {
        w->ApriChiudiImpostazioni(true);
    }
    QPushButton* b = Pulsante(*w, pulsante.toLatin1().constData());
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);

    // Each button is recognised by an effect of its own: the signal for OK, the recorded end for
    // annulla, the open panel for Impostazioni, and a message for ReImpostaPercorso, since the
    // folder in use is already the default one.
    if (pulsante == QLatin1String("OK")) {
        QCOMPARE(scelto.count(), 1);
    } else if (pulsante == QLatin1String("annulla")) {
        QCOMPARE(a.terminazioni, QList<int>{0});
    } else if (pulsante == QLatin1String("Impostazioni")) {
        QVERIFY(w->ImpostazioniAperte());
    } else {
        QCOMPARE(a.dialoghi.Testi(),
                 QStringList{QStringLiteral("Il percorso predefinito è già quello impostato")});
    }
}

void TestAvvioSelezione::fileCopiatoNellaCartellaAperta() {
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    GestoreCartelle gestore;
    auto w = Apri(a);
    auto* timer = w->findChild<QTimer*>(QStringLiteral("TimerRefresh"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5000);
    QVERIFY(!timer->isActive());

    w->ApriChiudiImpostazioni(true);
    QTest::mouseClick(Pulsante(*w, "ApriCartellaArchivi"), Qt::LeftButton);
    QCOMPARE(gestore.aperte, QList<QUrl>{QUrl::fromLocalFile(a.Archivi())});
    QVERIFY(timer->isActive());

    QVERIFY(QFile::copy(a.Archivi() + QStringLiteral("/Alfa.mdb"),
                        a.Archivi() + QStringLiteral("/Copia.mdb")));
    QFile::remove(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    // Five seconds are the timer's business, not the test's.
    timer->setInterval(10);
    QTRY_COMPARE(Voci(*w), QStringList{QStringLiteral("Copia.mdb")});
    QCOMPARE(w->Nome(), QStringLiteral("Copia.mdb"));
    QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Copia.mdb"));
}

void TestAvvioSelezione::timerNonCambiaLArchivioInUso() {
    // The folder window was opened once, then the main window opened on Beta: while it works, the
    // archive it uses must stay the one chosen, whatever happens in the folder meanwhile.
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Beta.mdb"));
    GestoreCartelle gestore;
    auto w = Apri(a);
    auto* timer = w->findChild<QTimer*>(QStringLiteral("TimerRefresh"));
    w->ApriChiudiImpostazioni(true);
    QTest::mouseClick(Pulsante(*w, "ApriCartellaArchivi"), Qt::LeftButton);
    Elenco(*w)->setCurrentRow(1);
    QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    const QString beta = a.Archivi() + QStringLiteral("/Beta.mdb");
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(beta));

    // Renamed away (or a share that drops for a moment): the next refresh would pick Alfa.
    QVERIFY(QFile::rename(beta, a.Archivi() + QStringLiteral("/Zeta.mdb")));
    timer->setInterval(10);
    QTest::qWait(200);
    QVERIFY(timer->isActive());
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(beta));
    QCOMPARE(a.c.NomeArchivio, QStringLiteral("Beta.mdb"));
    QCOMPARE(LeggiFile(a.FilePercorso()),
             (QDir::toNativeSeparators(beta) + QStringLiteral("\r\n")).toUtf8());
    QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Beta.mdb"));

    // Back on screen, the list follows the folder again.
    w->show();
    QTRY_COMPARE(Voci(*w), (QStringList{QStringLiteral("Alfa.mdb"), QStringLiteral("Zeta.mdb")}));
}

void TestAvvioSelezione::cartellaMancanteEPoiCreata() {
    AmbienteAvvio a;
    const QString altrove = a.Sotto(QStringLiteral("rete/Archivi"));
    QVERIFY(ScriviFileIni(a.programma + QStringLiteral("/Tarvenna.inf"), QStringLiteral("Database"),
                          QStringLiteral("Percorso"), altrove));
    auto w = Apri(a);
    QCOMPARE(w->Percorso(), QDir::toNativeSeparators(altrove));
    QCOMPARE(w->Messaggio(), QStringLiteral("Impossibile trovare il percorso (76)"));
    QVERIFY(w->findChild<QLabel*>(QStringLiteral("Messaggio"))->isVisible());
    QVERIFY(w->Nome().isEmpty());
    QVERIFY(!Pulsante(*w, "OK")->isEnabled());

    // The share comes back, but holds no archive yet: the error goes, OK stays off.
    QDir().mkpath(altrove);
    w->AggiornaElenco();
    QVERIFY(w->Messaggio().isEmpty());
    QVERIFY(!w->findChild<QLabel*>(QStringLiteral("Messaggio"))->isVisible());
    QVERIFY(!Pulsante(*w, "OK")->isEnabled());

    AmbienteAvvio::CreaArchivio(altrove + QStringLiteral("/Ditta.mdb"));
    w->AggiornaElenco();
    QCOMPARE(w->Nome(), QStringLiteral("Ditta.mdb"));
    QVERIFY(Pulsante(*w, "OK")->isEnabled());
}

void TestAvvioSelezione::SelezionaPercorso() {
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    const QString altrove = a.Sotto(QStringLiteral("Altrove"));
    AmbienteAvvio::CreaArchivio(altrove + QStringLiteral("/Zeta.mdb"));
    auto w = Apri(a);
    w->ApriChiudiImpostazioni(true);

    // Cancelled: nothing changes.
    a.dialoghi.testi.enqueue(QString());
    QTest::mouseClick(Pulsante(*w, "SelezionaPercorso"), Qt::LeftButton);
    QCOMPARE(a.dialoghi.chiesti.size(), 1);
    QCOMPARE(a.dialoghi.chiesti.front().tipo, QStringLiteral("cartella"));
    // The scripted dialogs record a folder dialog's title as its text, its start as its title.
    QCOMPARE(a.dialoghi.chiesti.front().testo, QStringLiteral("Seleziona una cartella:"));
    QCOMPARE(a.dialoghi.chiesti.front().titolo, QDir::toNativeSeparators(a.Archivi()));
    QCOMPARE(w->Percorso(), QDir::toNativeSeparators(a.Archivi()));

    a.dialoghi.testi.enqueue(altrove);
    QTest::mouseClick(Pulsante(*w, "SelezionaPercorso"), Qt::LeftButton);
    QCOMPARE(w->Percorso(), QDir::toNativeSeparators(altrove));
    QCOMPARE(Voci(*w), QStringList{QStringLiteral("Zeta.mdb")});
    QCOMPARE(w->Nome(), QStringLiteral("Zeta.mdb"));
    QCOMPARE(Impostazione(a.programma, "Percorso"), QDir::toNativeSeparators(altrove));
    QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Zeta.mdb"));
    QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(altrove + QStringLiteral("/Zeta.mdb")));
}

void TestAvvioSelezione::ReImpostaPercorso_data() {
    QTest::addColumn<bool>("giaPredefinito");
    // The answer travels through the table as an int and is cast back to Risposta when it is
    // queued.
    QTest::addColumn<int>("risposta");
    QTest::addColumn<bool>("reimpostato");
    QTest::newRow("già predefinito") << true << int(Risposta::Ok) << false;
    QTest::newRow("sì") << false << int(Risposta::Si) << true;
    QTest::newRow("no") << false << int(Risposta::No) << false;
}

void TestAvvioSelezione::ReImpostaPercorso() {
    QFETCH(bool, giaPredefinito);
    QFETCH(int, risposta);
    QFETCH(bool, reimpostato);
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    const QString altrove = a.Sotto(QStringLiteral("Altrove"));
    AmbienteAvvio::CreaArchivio(altrove + QStringLiteral("/Zeta.mdb"));
    if (!giaPredefinito) {
        QVERIFY(ScriviFileIni(a.programma + QStringLiteral("/Tarvenna.inf"),
                              QStringLiteral("Database"), QStringLiteral("Percorso"), altrove));
    }
    auto w = Apri(a);
    w->ApriChiudiImpostazioni(true);
    a.dialoghi.risposte.enqueue(static_cast<Risposta>(risposta));
    QTest::mouseClick(Pulsante(*w, "ReImpostaPercorso"), Qt::LeftButton);

    QCOMPARE(a.dialoghi.chiesti.size(), 1);
    const DialoghiScriptati::Chiesto& chiesto = a.dialoghi.chiesti.front();
    if (giaPredefinito) {
        QCOMPARE(chiesto.testo, QStringLiteral("Il percorso predefinito è già quello impostato"));
        QCOMPARE(chiesto.icona, Icona::Informazione);
        QCOMPARE(chiesto.pulsanti, Pulsanti::Ok);
    } else {
        QCOMPARE(chiesto.testo,
                 QStringLiteral("Reimpostare il percorso della cartella archivi in :\n\n") +
                     QDir::toNativeSeparators(a.Archivi()));
        QCOMPARE(chiesto.pulsanti, Pulsanti::SiNo);
    }
    const QString atteso = giaPredefinito || reimpostato ? a.Archivi() : altrove;
    QCOMPARE(w->Percorso(), QDir::toNativeSeparators(atteso));
    QCOMPARE(Impostazione(a.programma, "Percorso"), QDir::toNativeSeparators(atteso));
    QCOMPARE(w->Nome(),
             atteso == altrove ? QStringLiteral("Zeta.mdb") : QStringLiteral("Alfa.mdb"));
}

void TestAvvioSelezione::impostazioniBackupDellArchivio() {
    AmbienteAvvio a;
    const QString alfa = a.Archivi() + QStringLiteral("/Alfa.mdb");
    AmbienteAvvio::CreaArchivio(alfa);
    Archivio(alfa).Esegui(
        QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, "
                       "SalvataggioAutomatico) VALUES ('/salvataggi/alfa', 1)"));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Beta.mdb"));
    // A file that only looks like an archive.
    QVERIFY(ScriviFile(a.Archivi() + QStringLiteral("/Gamma.mdb"), "non un archivio"));
    // A row written before the backup fields existed: both are Null.
    const QString delta = a.Archivi() + QStringLiteral("/Delta.mdb");
    AmbienteAvvio::CreaArchivio(delta);
    Archivio(delta).Esegui(QStringLiteral("INSERT INTO Configurazioni (RagSociale) VALUES ('D')"));
    auto w = Apri(a);
    auto* automatico = w->findChild<QCheckBox*>(QStringLiteral("SalvataggioAutomatico"));
    QCOMPARE(automatico->text(), QStringLiteral("Abilita Salvataggio Automatico Archivi"));

    QCOMPARE(w->Nome(), QStringLiteral("Alfa.mdb"));
    QCOMPARE(Etichetta(*w, "PercorsoBackup"),
             QDir::toNativeSeparators(QStringLiteral("/salvataggi/alfa")));
    QVERIFY(automatico->isChecked());
    QCOMPARE(Etichetta(*w, "LabelBackup"),
             QStringLiteral("PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Alfa.mdb"));

    // An archive without configuration shows the defaults, not the previous archive's values.
    Elenco(*w)->setCurrentRow(1);
    QCOMPARE(w->Nome(), QStringLiteral("Beta.mdb"));
    QCOMPARE(Etichetta(*w, "PercorsoBackup"),
             QDir::toNativeSeparators(a.backup + QStringLiteral("/")));
    QVERIFY(!automatico->isChecked());
    QCOMPARE(Etichetta(*w, "LabelBackup"), QStringLiteral("PERCORSO CARTELLA BACKUP"));
    QVERIFY(Pulsante(*w, "OK")->isEnabled());

    // Null fields read as their defaults: the archive can be opened.
    Elenco(*w)->setCurrentRow(2);
    QCOMPARE(w->Nome(), QStringLiteral("Delta.mdb"));
    QVERIFY(w->Messaggio().isEmpty());
    QCOMPARE(Etichetta(*w, "PercorsoBackup"),
             QDir::toNativeSeparators(a.backup + QStringLiteral("/")));
    QVERIFY(!automatico->isChecked());
    QVERIFY(Pulsante(*w, "OK")->isEnabled());

    Elenco(*w)->setCurrentRow(3);
    QCOMPARE(w->Nome(), QStringLiteral("Gamma.mdb"));
    QVERIFY(!w->Messaggio().isEmpty());
    QVERIFY(!Pulsante(*w, "OK")->isEnabled());

    Elenco(*w)->setCurrentRow(0);
    QVERIFY(w->Messaggio().isEmpty());
    QVERIFY(Pulsante(*w, "OK")->isEnabled());
}

// An archive the engine could read but never write (its journal's name would be too long) is
// refused as soon as it is chosen, with what is wrong and what to do; OK stays disabled.
void TestAvvioSelezione::percorsoTroppoLungoRifiutato_data() {
    QTest::addColumn<bool>("cartellaProfonda");
    QTest::addColumn<QString>("nome");
    // The name has 246 + 4 = 250 characters, which fits the usual limit of 255 for a file name, so
    // the copy succeeds. With SQLite's suffix -journal it would reach 258, which does not fit.
    QTest::newRow("nome del file troppo lungo") << false << QString(246, QLatin1Char('n')) + ".mdb";
    QTest::newRow("cartella troppo profonda") << true << QStringLiteral("Ditta.mdb");
}

void TestAvvioSelezione::percorsoTroppoLungoRifiutato() {
    QFETCH(bool, cartellaProfonda);
    QFETCH(QString, nome);
    AmbienteAvvio a;
    QString cartella = a.Archivi();
    if (cartellaProfonda) {
        cartella = a.Sotto(QStringLiteral("Altrove"));
        // Each turn adds 41 characters, a slash and a name of 40, so the loop stops between 500
        // and 540. Here the length of the whole path is the problem, while each single name stays
        // short.
        while (cartella.size() < 500) {
            cartella += QStringLiteral("/") + QString(40, QLatin1Char('d'));
        }
    }
    // A real archive, copied there by hand (the program itself makes none at such a path).
    const QString modello = a.Sotto(QStringLiteral("Modello.mdb"));
    // Made at a short path and then copied, so the contents are those of a valid archive and only
    // the path can be the reason for the refusal.
    AmbienteAvvio::CreaArchivio(modello);
    QVERIFY(QDir().mkpath(cartella));
    QVERIFY(QFile::copy(modello, cartella + QLatin1Char('/') + nome));
    int attese = 0;
    // Counts the requests to show the waiting notice; set before the window opens, because in the
    // first row the archive is already selected during the opening.
    a.c.MostraAttesa = [&] { ++attese; };
    auto w = Apri(a);
    // The deep folder is not the default one, so it has to be chosen through the folder dialog;
    // the long name lies in the default folder and needs no further step.
    if (cartellaProfonda) {
        w->ApriChiudiImpostazioni(true);
        a.dialoghi.testi.enqueue(cartella);
        QTest::mouseClick(Pulsante(*w, "SelezionaPercorso"), Qt::LeftButton);
    }
    // The archive is refused but stays selected, so the message and the name shown refer to the
    // same file.
    QCOMPARE(w->Nome(), nome);
    QVERIFY2(w->Messaggio().contains(QStringLiteral("troppo lungo")), qPrintable(w->Messaggio()));
    QVERIFY(w->Messaggio().contains(QStringLiteral("più corti")));
    QVERIFY(!Pulsante(*w, "OK")->isEnabled());
    // The refusal comes before any long work is announced: the notice is not requested even once.
    QCOMPARE(attese, 0);
}

void TestAvvioSelezione::pannelloImpostazioni() {
    AmbienteAvvio a;
    // With no archive at all the panel opens by itself (see primoAvvio).
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Archivio.mdb"));
    auto w = Apri(a);
    // The width is 627 pixels, and the same value is checked again with the panel open: only the
    // height may change.
    QCOMPARE(w->width(), 9405 / 15);
    QVERIFY(!w->ImpostazioniAperte());
    // Kept to check two things later: the open window is taller, and closing the panel gives back
    // exactly this height.
    const int chiusa = w->height();
    auto* riquadro = w->findChild<QWidget*>(QStringLiteral("FramePercorso"));
    QVERIFY(!riquadro->isVisible());

    QTest::mouseClick(Pulsante(*w, "Impostazioni"), Qt::LeftButton);
    QVERIFY(w->ImpostazioniAperte());
    QVERIFY(w->height() > chiusa);
    QCOMPARE(w->width(), 9405 / 15);
    QVERIFY(riquadro->isVisible());
    for (const char* nome : {"FramePercorso", "FrameGestione", "FrameBackup"}) {
        auto* f = w->findChild<QWidget*>(QString::fromLatin1(nome));
        // A frame that ended below the window's edge would be cut off although it counts as
        // visible, so the geometry is compared with the height.
        QVERIFY2(f->geometry().bottom() < w->height(), nome);
    }
    // These are object names and must be spelled as the window has them. The name is also given to
    // QVERIFY2 as its message, so a failure tells which button it was.
    for (const char* nome :
         {"ApriCartellaArchivi", "ReImpostaPercorso", "SelezionaPercorso", "CreaNuovoArchivio",
          "OttimizzaArchivio", "ApriCartellaBakcup", "Backup", "SelezionaPercorsoBackup"}) {
        QVERIFY2(Pulsante(*w, nome)->isEnabled(), nome);
        // The buttons carry no text, so the tooltip is what tells the user in words what they do;
        // a missing one would leave the button unexplained.
        QVERIFY2(!Pulsante(*w, nome)->toolTip().isEmpty(), nome);
        QVERIFY2(Pulsante(*w, nome)->text().isEmpty(), nome);
    }
    QVERIFY(Controllo<QCheckBox>(w.get(), "SalvataggioAutomatico")->isEnabled());

    QTest::mouseClick(Pulsante(*w, "Impostazioni"), Qt::LeftButton);
    QVERIFY(!w->ImpostazioniAperte());
    QCOMPARE(w->height(), chiusa);
}

void TestAvvioSelezione::annullaEChiusuraTerminano() {
    AmbienteAvvio a;
    auto w = Apri(a);
    QTest::mouseClick(Pulsante(*w, "annulla"), Qt::LeftButton);
    // Termina only records here, so the window is still there after annulla and can be closed as a
    // second, separate way out. Closing adds another 0 to the list.
    QCOMPARE(a.terminazioni, QList<int>{0});
    w->close();
    QCOMPARE(a.terminazioni, (QList<int>{0, 0}));
}

void TestAvvioSelezione::MostraInfo() {
    AmbienteAvvio a;
    auto w = Apri(a);
    QTest::mouseClick(Pulsante(*w, "MostraInfo"), Qt::LeftButton);
    auto* finestra = w->findChild<info*>(QStringLiteral("info"));
    QVERIFY(finestra);
    QVERIFY(finestra->isVisible());
    QCOMPARE(Etichetta(*finestra, "NomeProgramma"), QStringLiteral("Tarvenna"));
    QCOMPARE(Etichetta(*finestra, "Versione"),
             QDir::toNativeSeparators(QStringLiteral("Versione " TARVENNA_VERSIONE)));
    QTest::mouseClick(Pulsante(*finestra, "Chiudi"), Qt::LeftButton);
    QVERIFY(!finestra->isVisible());
}

void TestAvvioSelezione::ritornoDallaFinestraPrincipale() {
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Beta.mdb"));
    Programma programma(a.c);
    programma.Avvia({});
    QWidget* avvio = programma.Avvio();
    QVERIFY(avvio);
    QTRY_COMPARE(avvio->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
    Elenco(*avvio)->setCurrentRow(1);
    QTest::mouseClick(Pulsante(*avvio, "OK"), Qt::LeftButton);
    QVERIFY(!avvio->isVisible());
    QCOMPARE(a.c.PercorsoArchivio,
             QDir::toNativeSeparators(a.Archivi() + QStringLiteral("/Beta.mdb")));

    QWidget* principale = programma.Principale();
    QVERIFY(principale);
    QVERIFY(principale->isVisible());

    // Back from the main window's Disconnetti: the same window, the choice kept, the settings not
    // read again.
    QVERIFY(ScriviFileIni(a.programma + QStringLiteral("/Tarvenna.inf"), QStringLiteral("Database"),
                          QStringLiteral("Nome"), QStringLiteral("Alfa.mdb")));
    QTest::mouseClick(principale->findChild<QToolButton*>(QStringLiteral("Disconnetti")),
                      Qt::LeftButton);
    QTRY_VERIFY(!programma.Principale());
    QCOMPARE(programma.Avvio(), avvio);
    QVERIFY(avvio->isVisible());
    QCOMPARE(static_cast<AvvioSelezione*>(avvio)->Nome(), QStringLiteral("Beta.mdb"));

    // Its close box leads back as well.
    QTest::mouseClick(Pulsante(*avvio, "OK"), Qt::LeftButton);
    QVERIFY(!avvio->isVisible());
    QTRY_VERIFY(programma.Principale());
    programma.Principale()->close();
    QVERIFY(avvio->isVisible());
    QVERIFY(a.terminazioni.isEmpty());
}

void TestAvvioSelezione::aperturaDaRigaDiComando_data() {
    // The case name steers how the test prepares the argument; principale says which of the two
    // windows must open, and messaggio is the expected text, with %1 standing for the argument.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("principale");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("archivio") << "archivio" << true << QString();
    // A new archive named on purpose is created by the main window's load.
    QTest::newRow("archivio nuovo") << "nuovo" << true << QString();
    // Never created where a typing slip or an option points.
    QTest::newRow("cartella mancante")
        << "mancante" << false << QStringLiteral("L'archivio indicato non esiste: %1");
    QTest::newRow("nome non da archivio")
        << "nomesbagliato" << false << QStringLiteral("L'archivio indicato non esiste: %1");
    QTest::newRow("opzione") << "--help" << false
                             << QStringLiteral("L'archivio indicato non esiste: %1");
    QTest::newRow("cartella") << "cartella" << false
                              << QStringLiteral("L'archivio indicato non esiste: %1");
    QTest::newRow("non un archivio")
        << "nonarchivio" << false
        << QStringLiteral("Il file non è un archivio di Tarvenna: nessuna modifica è stata fatta.");
}

void TestAvvioSelezione::aperturaDaRigaDiComando() {
    QFETCH(QString, caso);
    QFETCH(bool, principale);
    QFETCH(QString, messaggio);
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    const QString dati = a.Sotto(QStringLiteral("Dati"));
    QDir().mkpath(dati);
    QString argomento = dati + QStringLiteral("/Ditta.mdb");
    if (caso == QLatin1String("archivio")) {
        AmbienteAvvio::CreaArchivio(argomento);
    } else if (caso == QLatin1String("nonarchivio")) {
        QVERIFY(ScriviFile(argomento, "non un archivio"));
    } else if (caso == QLatin1String("cartella")) {
        argomento = dati;
    } else if (caso == QLatin1String("--help")) {
        argomento = caso;
    } else if (caso == QLatin1String("mancante")) {
        argomento = dati + QStringLiteral("/Manca/Ditta.mdb");
    } else if (caso == QLatin1String("nomesbagliato")) {
        argomento = dati + QStringLiteral("/Ditta.txt");
    }
    // A relative argument is read from the current folder: the temporary one, never the test's.
    const QString corrente = QDir::currentPath();
    QDir::setCurrent(dati);
    const auto ripristina = qScopeGuard([&] { QDir::setCurrent(corrente); });
    const QByteArray prima = LeggiFile(argomento);
    Programma programma(a.c);
    programma.Avvia({argomento});

    QCOMPARE(bool(programma.Principale()), principale);
    if (principale) {
        QVERIFY(programma.Principale()->isVisible());
        QVERIFY(!programma.Avvio());
        QCOMPARE(a.c.PercorsoArchivio, QDir::toNativeSeparators(argomento));
        QCOMPARE(Impostazione(a.programma, "Percorso"), dati);
        QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Ditta.mdb"));
        QCOMPARE(a.dialoghi.Testi(),
                 caso == QLatin1String("nuovo")
                     ? QStringList{QStringLiteral("ESEGUITA CREAZIONE DATABASE")}
                     : QStringList{});
        QVERIFY(QFileInfo(argomento).isFile());

        // Disconnetti: the startup window is loaded now, on the archive just opened.
        QTest::mouseClick(
            programma.Principale()->findChild<QToolButton*>(QStringLiteral("Disconnetti")),
            Qt::LeftButton);
        QVERIFY(programma.Avvio());
        auto* avvio = static_cast<AvvioSelezione*>(programma.Avvio());
        QTRY_COMPARE(avvio->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
        QVERIFY(avvio->isVisible());
        QCOMPARE(avvio->Percorso(), QDir::toNativeSeparators(dati));
        QCOMPARE(avvio->Nome(), QStringLiteral("Ditta.mdb"));
        return;
    }
    // Told, nothing created or changed, and the startup window offers the archive chosen last.
    QCOMPARE(a.dialoghi.Testi(), QStringList{messaggio.arg(argomento)});
    QCOMPARE(a.dialoghi.chiesti.front().icona, Icona::Errore);
    QCOMPARE(LeggiFile(argomento), prima);
    QCOMPARE(QFileInfo::exists(argomento), caso != QLatin1String("mancante") &&
                                               caso != QLatin1String("--help") &&
                                               caso != QLatin1String("nomesbagliato"));
    QVERIFY(programma.Avvio());
    auto* avvio = static_cast<AvvioSelezione*>(programma.Avvio());
    QVERIFY(avvio->isVisible());
    QTRY_COMPARE(avvio->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
    if (caso == QLatin1String("nonarchivio")) {
        // Named on purpose, so published as the window's OK would: shown with its error, and OK
        // stays off.
        QCOMPARE(avvio->Percorso(), QDir::toNativeSeparators(dati));
        QCOMPARE(avvio->Nome(), QStringLiteral("Ditta.mdb"));
        QVERIFY(!avvio->Messaggio().isEmpty());
        QVERIFY(!Pulsante(*avvio, "OK")->isEnabled());
    } else {
        QCOMPARE(avvio->Percorso(), QDir::toNativeSeparators(a.Archivi()));
        QCOMPARE(avvio->Nome(), QStringLiteral("Alfa.mdb"));
    }
    QVERIFY(a.terminazioni.isEmpty());
}

namespace {
// A server archive of the test server, named by the connection file `file`, made complete; its
// database goes away with the object.
class ArchivioSulServer {
  public:
    explicit ArchivioSulServer(const QString& file) : file_(file) {
        QDir().mkpath(QFileInfo(file).path());
        database = ServerDiProva::NuovoDatabase(file);
        AmbienteAvvio::CreaArchivio(file);
    }
    ~ArchivioSulServer() { ServerDiProva::EliminaDatabase(database); }
    // The same archive named by its postgresql:// address.
    QString Indirizzo() const {
        return QStringLiteral("postgresql://postgres@%1/%2")
            .arg(qEnvironmentVariable("TARVENNA_PROVE_SERVER"), database);
    }
    QString database;

  private:
    QString file_;
};
}  // namespace

// A server archive's connection file is listed among the archive files and opened by OK as they
// are: its settings read from the server, its path published and saved for the next start.
void TestAvvioSelezione::archivioSulServerNellElenco() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("solo con il server di prova");
    }
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    const QString ufficio = a.Archivi() + QStringLiteral("/Ufficio.pgarchivio");
    const ArchivioSulServer server(ufficio);
    Archivio(ufficio).Esegui(
        QStringLiteral("INSERT INTO Configurazioni (PercorsoBackup, "
                       "SalvataggioAutomatico) VALUES ('/salvataggi/uff', 1)"));
    auto w = Apri(a);
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    QCOMPARE(Voci(*w),
             QStringList({QStringLiteral("Alfa.mdb"), QStringLiteral("Ufficio.pgarchivio")}));
    // Where its data is, said on the entry; an archive file's says nothing.
    QCOMPARE(Elenco(*w)->item(1)->toolTip(),
             QStringLiteral("Archivio sul server postgres@%1/%2")
                 .arg(qEnvironmentVariable("TARVENNA_PROVE_SERVER"), server.database));
    QVERIFY(Elenco(*w)->item(0)->toolTip().isEmpty());

    Elenco(*w)->setCurrentRow(1);
    QCOMPARE(w->Nome(), QStringLiteral("Ufficio.pgarchivio"));
    QVERIFY2(w->Messaggio().isEmpty(), qPrintable(w->Messaggio()));
    QCOMPARE(Etichetta(*w, "PercorsoBackup"), QStringLiteral("/salvataggi/uff"));
    QCOMPARE(Etichetta(*w, "LabelBackup"),
             QStringLiteral("PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: Ufficio.pgarchivio"));
    QVERIFY(Pulsante(*w, "OK")->isEnabled());

    QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);
    QCOMPARE(scelto.count(), 1);
    QCOMPARE(a.c.PercorsoArchivio, ufficio);
    QCOMPARE(LeggiFile(a.FilePercorso()), (ufficio + QStringLiteral("\r\n")).toUtf8());
    QCOMPARE(Impostazione(a.programma, "Percorso"), a.Archivi());
    QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Ufficio.pgarchivio"));
    QVERIFY(a.dialoghi.chiesti.isEmpty());
}

// "tarvenna FILE" with a server archive: its connection file, or its postgresql:// address.
void TestAvvioSelezione::archivioSulServerDaRigaDiComando_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("messaggio");  // empty: the main window opens
    QTest::newRow("file di connessione") << "file" << QString();
    QTest::newRow("file di connessione relativo") << "relativo" << QString();
    QTest::newRow("indirizzo") << "indirizzo" << QString();
    QTest::newRow("file di connessione mancante")
        << "mancante" << QStringLiteral("L'archivio indicato non esiste: %1");
    // Never taken, and never written anywhere from here.
    QTest::newRow("indirizzo con la password")
        << "password"
        << QStringLiteral(
               "L'archivio indicato non si può aprire: la password non va scritta "
               "nell'indirizzo del server: va nel file .pgpass oppure viene chiesta "
               "all'apertura");
}

void TestAvvioSelezione::archivioSulServerDaRigaDiComando() {
    QFETCH(QString, caso);
    QFETCH(QString, messaggio);
    if (messaggio.isEmpty() && !ServerDiProva::Attivo()) {
        QSKIP("solo con il server di prova");
    }
    AmbienteAvvio a;
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Alfa.mdb"));
    const QString dati = a.Sotto(QStringLiteral("Dati"));
    QDir().mkpath(dati);
    const QString file = dati + QStringLiteral("/Ufficio.pgarchivio");
    std::unique_ptr<ArchivioSulServer> server;
    QString argomento = file;
    if (messaggio.isEmpty()) {
        server = std::make_unique<ArchivioSulServer>(file);
    }
    if (caso == QLatin1String("relativo")) {
        argomento = QStringLiteral("Ufficio.pgarchivio");
    } else if (caso == QLatin1String("indirizzo")) {
        argomento = server->Indirizzo();
    } else if (caso == QLatin1String("password")) {
        argomento = QStringLiteral("postgresql://mario:segreta@127.0.0.1/ufficio");
    }
    const QString corrente = QDir::currentPath();
    QDir::setCurrent(dati);
    const auto ripristina = qScopeGuard([&] { QDir::setCurrent(corrente); });
    Programma programma(a.c);
    programma.Avvia({argomento});

    if (!messaggio.isEmpty()) {
        if (messaggio.contains(QLatin1String("%1"))) {
            messaggio = messaggio.arg(argomento);
        }
        QCOMPARE(a.dialoghi.Testi(), QStringList{messaggio});
        QCOMPARE(a.dialoghi.chiesti.front().icona, Icona::Errore);
        QVERIFY(!programma.Principale());
        QVERIFY(programma.Avvio() && programma.Avvio()->isVisible());
        QVERIFY(!LeggiFile(a.FilePercorso()).contains("segreta"));
        QVERIFY(!LeggiFile(a.programma + QStringLiteral("/Tarvenna.inf")).contains("segreta"));
        return;
    }
    QVERIFY2(programma.Principale(), qPrintable(a.dialoghi.Testi().join(QLatin1Char('|'))));
    QVERIFY(programma.Principale()->isVisible());
    QVERIFY(a.dialoghi.chiesti.isEmpty());
    // The title says where the data is, and as whom it is reached.
    QCOMPARE(programma.Principale()->windowTitle(),
             QStringLiteral("Tarvenna Ver." TARVENNA_VERSIONE " (server postgres@%1/%2)")
                 .arg(qEnvironmentVariable("TARVENNA_PROVE_SERVER"), server->database));
    if (caso == QLatin1String("indirizzo")) {
        // The address is this run's archive only: the next start offers what was chosen before.
        QCOMPARE(a.c.PercorsoArchivio, argomento);
        QCOMPARE(a.c.NomeArchivio, server->database);
        QVERIFY(Impostazione(a.programma, "Nome").isEmpty());
    } else {
        QCOMPARE(a.c.PercorsoArchivio, file);
        QCOMPARE(Impostazione(a.programma, "Percorso"), dati);
        QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Ufficio.pgarchivio"));
    }
}

// A server that asks every connection a password: choosing its archive asks nothing (the list is
// read again every few seconds), OK asks the password, and opens once the server took one.
void TestAvvioSelezione::passwordDelServerChiestaDaOK() {
#ifdef Q_OS_WIN
    // Under wine: the cluster is made by a script of Linux's (initdb, pg_ctl), and the Windows
    // build's Qt carries no PostgreSQL driver.
    QSKIP("il server di prova si avvia solo su Linux");
#endif
    if (ServerDiProva::Attivo()) {
        QSKIP("avvia un server suo, lo stesso in entrambe le esecuzioni");
    }
    const ServerConPassword server;
    QVERIFY(server.Attivo());
    AmbienteAvvio a;
    const QString ufficio = a.Archivi() + QStringLiteral("/Ufficio.pgarchivio");
    QDir().mkpath(a.Archivi());
    QVERIFY(server.ScriviFile(ufficio));
    ImpostaPasswordDiSessione(server.Indirizzo(), ServerConPassword::Password);
    AmbienteAvvio::CreaArchivio(ufficio);
    // A new session: no password given yet.
    ImpostaPasswordDiSessione(server.Indirizzo(), QString());

    auto w = Apri(a);
    QSignalSpy scelto(w.get(), &AvvioSelezione::ArchivioScelto);
    QCOMPARE(w->Nome(), QStringLiteral("Ufficio.pgarchivio"));
    QCOMPARE(
        w->Messaggio(),
        QStringLiteral("Il server dell'archivio chiede la password: premere OK per inserirla"));
    QVERIFY(Pulsante(*w, "OK")->isEnabled());
    QVERIFY(a.dialoghi.chiesti.isEmpty());

    // Cancelled: nothing opens, nothing more is said.
    QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);
    QCOMPARE(a.dialoghi.chiesti.size(), 1);
    QCOMPARE(a.dialoghi.chiesti.front().tipo, QStringLiteral("password"));
    QCOMPARE(scelto.count(), 0);
    QVERIFY(w->isVisible());

    // A wrong one, then cancelled: the refusal is told.
    a.dialoghi.Azzera();
    a.dialoghi.password.enqueue(QStringLiteral("sbagliata"));
    QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);
    QCOMPARE(a.dialoghi.chiesti.size(), 3);
    QCOMPARE(a.dialoghi.chiesti.at(2).tipo, QStringLiteral("messaggio"));
    QCOMPARE(a.dialoghi.chiesti.at(2).icona, Icona::Errore);
    QVERIFY2(a.dialoghi.chiesti.at(2).testo.startsWith(
                 QStringLiteral("Il server ha rifiutato l'accesso")),
             qPrintable(a.dialoghi.chiesti.at(2).testo));
    QCOMPARE(scelto.count(), 0);

    // The right one: the archive's settings are read, and the main window is to open on it.
    a.dialoghi.Azzera();
    a.dialoghi.password.enqueue(ServerConPassword::Password);
    QTest::mouseClick(Pulsante(*w, "OK"), Qt::LeftButton);
    QCOMPARE(a.dialoghi.chiesti.size(), 1);
    QCOMPARE(scelto.count(), 1);
    QVERIFY(w->Messaggio().isEmpty());
    QCOMPARE(a.c.PercorsoArchivio, ufficio);
    QCOMPARE(Impostazione(a.programma, "Nome"), QStringLiteral("Ufficio.pgarchivio"));
    ImpostaPasswordDiSessione(server.Indirizzo(), QString());
}

// Two classes in this source file use Q_OBJECT, GestoreCartelle and the test itself; the moc
// include below supplies the generated code for both.
QTEST_MAIN(TestAvvioSelezione)
#include "tst_avvioselezione.moc"
