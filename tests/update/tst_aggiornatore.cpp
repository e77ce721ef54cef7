// The updater against a local HTTP server: a good release is installed; anything that is not
// exactly the signed release (or does not arrive) leaves the program's folder byte for byte as
// it was.
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include "support/Radice.h"
#include "update/BancoAggiornamento.h"
#include "update/Installazione.h"

using Esito = Aggiornatore::Esito;
using Modo = ServerProva::Modo;

// Each test builds its own BancoAggiornamento, which holds a program folder, a signed release and
// a server offering it. The test spoils one thing, photographs the folders, runs the updater
// through Esegui and then compares outcome, message and folders. The photograph has to come after
// the last change made by the test itself, or that change would count as the updater's.
class TestAggiornatore : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void installaLaVersioneNuova();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void giaAggiornato_data();
    void giaAggiornato();
    void versioneNuovaOfferta_data();
    void versioneNuovaOfferta();
    void rifiutato_data();
    void rifiutato();
    void serverChiuso();
    void serverLentissimo_data();
    void serverLentissimo();
    void cartellaProgrammaNonScrivibile();
    void discoPienoDuranteLaScrittura();
    void discoPienoDuranteLoScaricamento();
    void renameFallitoAMetaRimetteIlVecchio();
    void cartellaAlPostoDiUnFile();
    void collegamentoVersoFuoriRifiutato();
    void fileDiLavoroCollegatoNonSeguito();
    void cartellaDelProgrammaCollegata();
    void fileProgrammaInfMancante();
    void rilascioFirmatoDalloStrumento();
};

namespace {
// A file system of `kib` KiB mounted on `cartella` (root only); unmounted when the test ends.
class Montaggio {
  public:
    // Mounts only as root: the && stops before the mount command otherwise, and montato_ stays
    // false. The new file system starts empty and hides whatever the folder held, so a test that
    // needs the old program there must install it again after mounting.
    Montaggio(const QString& cartella, int kib) : cartella_(cartella) {
        QDir().mkpath(cartella);
        montato_ = ComeRadice() &&
                   QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                      QStringLiteral("-o"), QStringLiteral("size=%1k").arg(kib),
                                      QStringLiteral("tmpfs"), cartella}) == 0;
    }
    // Undoes only a mount that succeeded. The lazy option detaches the folder even if something
    // still has a file open in it. Tests declare this object after the bench, so the unmount runs
    // before the bench is destroyed.
    ~Montaggio() {
        if (montato_) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), cartella_});
        }
    }
    bool Montato() const { return montato_; }
    // Makes the whole mount read-only, which stops root too; permission bits alone would not.
    bool SolaLettura() {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), cartella_}) ==
               0;
    }

  private:
    QString cartella_;
    bool montato_ = false;
};

// Names of what is left in a folder, hidden files and subfolders included, so that a failed check
// can print them. A folder that does not exist gives an empty list as well.
QStringList Avanzi(const QString& cartella) {
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
}  // namespace

// The untouched bench is the good case: its release is newer than the installed program and
// properly signed. The other tests start from this state and change it.
void TestAggiornatore::installaLaVersioneNuova() {
    BancoAggiornamento b;
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QVERIFY(e.disponibile);
    QCOMPARE(e.esito, Esito::Installato);
    QVERIFY2(e.messaggio.startsWith(QStringLiteral("Aggiornamento completato: è installata la "
                                                   "versione 2.0.2 di Tarvenna")),
             qPrintable(e.messaggio));

    // The downloads pass through the temporary folder and must be gone once installed.
    QVERIFY2(Avanzi(b.temporanea).isEmpty(), qPrintable(Avanzi(b.temporanea).join(' ')));

    // The release's files, each with its bytes and mode; the user's own file untouched; no work
    // file left beside them.
    const QString atteso = b.Sotto(QStringLiteral("atteso"));
    // Builds the expected folder from the release's own list, so a file added to the bench's
    // release is checked here without further changes.
    for (const auto& f : b.rilascio) {
        BancoAggiornamento::Scrivi(atteso + QLatin1Char('/') + f.percorso, f.contenuto,
                                   f.eseguibile);
    }
    // Not part of the release, so it must come through the update with these exact bytes, the
    // Windows line ending included.
    BancoAggiornamento::Scrivi(atteso + QStringLiteral("/Percorso.txt"),
                               "/home/utente/Archivio.mdb\r\n", false);
    // Comparing whole folders also catches extra files, which checking the release's files one by
    // one would miss.
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), BancoAggiornamento::Fotografia(atteso));
#ifndef Q_OS_WIN  // Windows has no execute mark: a file runs by its name's ending (.exe)
    QVERIFY(QFileInfo(b.programma + QStringLiteral("/tarvenna")).isExecutable());
    QVERIFY(!QFileInfo(b.programma + QStringLiteral("/stampa.rpt")).isExecutable());
#endif
    // One request for the manifest and one for each file: a release of three files makes four. A
    // repeated download would show here.
    QCOMPARE(b.server.richieste.size(), 1 + b.rilascio.size());
}

void TestAggiornatore::giaAggiornato_data() {
    QTest::addColumn<QString>("installata");
    QTest::addColumn<QString>("offerta");
    // Versions compare component by component, each as a number.
    QTest::newRow("stessa versione") << "2.0.2"
                                     << "2.0.2";
    QTest::newRow("offerta più vecchia") << "2.0.2"
                                         << "2.0.1";
    // The second component decides: 1 is more than 0, so the 9 that follows does not matter.
    QTest::newRow("installata più nuova") << "2.1.0"
                                          << "2.0.9";
    // With the dots dropped, 2.1.0 would be 210 and 2.0.10 would be 2010, and the older version
    // would be offered. By components, 1 against 0 settles it before the 10 is looked at.
    QTest::newRow("dieci prima della minore") << "2.1.0"
                                              << "2.0.10";
    // A missing component counts as 0, so 2.1 equals 2.1.0 and is not an update.
    QTest::newRow("zero in fondo") << "2.1.0"
                                   << "2.1";
}

void TestAggiornatore::giaAggiornato() {
    QFETCH(QString, installata);
    QFETCH(QString, offerta);
    BancoAggiornamento b;
    b.ScriviProgrammaInf(installata);
    // The offered version is part of the signed text, so the manifest is made again and then
    // served again; changing only the field would leave the old one on the server.
    b.manifesto = BancoAggiornamento::ManifestoDi(b.rilascio, offerta);
    b.Servi();
    const auto prima = BancoAggiornamento::Fotografia(b.programma);

    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    // Being up to date is an outcome of its own, neither an installation nor an error, and no
    // update is reported as available.
    QVERIFY(!e.disponibile);
    QCOMPARE(e.esito, Esito::GiaAggiornato);
    QCOMPARE(e.messaggio, QStringLiteral("Tarvenna è già aggiornato: la versione installata (%1) "
                                         "è l'ultima disponibile.")
                              .arg(installata));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    // The manifest alone is enough to decide, so no release file may be asked for.
    QCOMPARE(b.server.richieste, QList<QByteArray>{"/manifesto.txt"});
}

// Read as amounts, 2.1 (21) and 3.0 were never offered to 2.0.1 (201), nor 2.2 to 2.1.1.
void TestAggiornatore::versioneNuovaOfferta_data() {
    QTest::addColumn<QString>("installata");
    QTest::addColumn<QString>("offerta");
    // 2.1 is compared as 2.1.0: the second component, 1 against 0, makes it newer although 2.0.1
    // has more digits.
    QTest::newRow("minore") << "2.0.1"
                            << "2.1";
    QTest::newRow("maggiore") << "2.0.1"
                              << "3.0";
    QTest::newRow("minore dopo una correzione") << "2.1.1"
                                                << "2.2";
    // 10 is more than 9 as a number; compared as text, "10" would come before "9" and the update
    // would be missed.
    QTest::newRow("correzione a due cifre") << "2.0.9"
                                            << "2.0.10";
}

void TestAggiornatore::versioneNuovaOfferta() {
    QFETCH(QString, installata);
    QFETCH(QString, offerta);
    BancoAggiornamento b;
    b.ScriviProgrammaInf(installata);
    b.manifesto = BancoAggiornamento::ManifestoDi(b.rilascio, offerta);
    b.Servi();
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    // The updater's message is printed on failure, since it tells why the version was not offered.
    QVERIFY2(e.disponibile, qPrintable(e.messaggio));
    QCOMPARE(e.esito, Esito::Installato);
    // The message must name the version as the manifest writes it, "2.1" and not "2.1.0".
    QVERIFY2(e.messaggio.contains(QStringLiteral("versione %1 di Tarvenna").arg(offerta)),
             qPrintable(e.messaggio));
}

// Each row names a fault, which rifiutato() turns into a change to the bench, the exact message
// expected, and whether release files are requested before the refusal. A "%1" in a message stands
// for the manifest's address, unknown here because the server picks its port when the test runs.
void TestAggiornatore::rifiutato_data() {
    QTest::addColumn<QString>("guasto");
    QTest::addColumn<QString>("messaggio");
    QTest::addColumn<bool>("fileChiesti");

    const QString nonFirmato = QStringLiteral(
        "Aggiornamento rifiutato: il manifesto degli aggiornamenti non porta la firma del "
        "produttore. Nessun file è stato installato.");
    // A changed text, another key and no signature at all must give the same message: in each case
    // the maker's signature does not match.
    QTest::newRow("manifesto cambiato dopo la firma") << "cambiato" << nonFirmato << false;
    QTest::newRow("firma di un'altra chiave") << "altra chiave" << nonFirmato << false;
    QTest::newRow("manifesto senza firma") << "senza firma" << nonFirmato << false;
    // The signature is good here. The program's name is checked as well, so that a manifest signed
    // for one program cannot update another.
    QTest::newRow("manifesto di un altro programma")
        << "altro programma"
        << "Aggiornamento rifiutato: il manifesto degli aggiornamenti è per \"Altro\", non per "
           "\"Tarvenna\". Nessun file è stato installato."
        << false;
    // Signed correctly too, but its files would come from a file: address. The refusal names the
    // first file and comes before any download.
    QTest::newRow("file presi dal computer stesso")
        << "cartella locale"
        << "Il manifesto degli aggiornamenti indica un indirizzo non valido per \"tarvenna\". "
           "Nessun file è stato installato."
        << false;
    QTest::newRow("manifesto che non c'è")
        << "manifesto 404"
        << "Il server degli aggiornamenti ha risposto con un errore (HTTP 404) per \"%1\"."
        << false;
    // The 2 seconds are how long the updater waits for data under the bench's settings; a change
    // there changes this text and that of the "fermo" row.
    QTest::newRow("server che non risponde al manifesto")
        << "manifesto muto"
        << "Il server degli aggiornamenti non risponde (nessun dato per \"%1\" in 2 secondi)."
        << false;
    QTest::newRow("impronta diversa")
        << "impronta"
        << "Il file \"stampa.rpt\" scaricato non è quello dell'aggiornamento firmato (la sua "
           "impronta SHA-256 è diversa). Nessun file è stato installato."
        << true;
    // Says "more than 600" and not the real length: going past the signed size is already enough
    // to refuse.
    QTest::newRow("file più lungo")
        << "lungo"
        << "Il file \"stampa.rpt\" scaricato non ha la dimensione indicata dall'aggiornamento "
           "firmato (più di 600 byte). Nessun file è stato installato."
        << true;
    QTest::newRow("file più corto")
        << "corto"
        << "Il file \"stampa.rpt\" scaricato non ha la dimensione indicata dall'aggiornamento "
           "firmato (599 byte invece di 600). Nessun file è stato installato."
        << true;
    // The server announces 600 bytes, sends 600 / 2 = 300 and closes. This differs from the
    // shorter file above, whose announced length matches what is sent.
    QTest::newRow("scaricamento troncato")
        << "troncato"
        << "Il file \"stampa.rpt\" è arrivato incompleto (300 byte di 600). Nessun file è stato "
           "installato."
        << true;
    // The same 300 bytes arrive, but the connection stays open, so only the wait for data can end
    // the download.
    QTest::newRow("server che smette di rispondere")
        << "fermo"
        << "Il server degli aggiornamenti non risponde (nessun dato per \"stampa.rpt\" in 2 "
           "secondi). Nessun file è stato installato."
        << true;
    QTest::newRow("file che non c'è")
        << "file 404"
        << "Il server degli aggiornamenti ha risposto con un errore (HTTP 404) per "
           "\"stampa.rpt\". Nessun file è stato installato."
        << true;
}

// Applies the row's fault, then checks that the update ends in an error with nothing changed in
// the program's folder or the shared one, and nothing left in the temporary one.
void TestAggiornatore::rifiutato() {
    QFETCH(QString, guasto);
    QFETCH(QString, messaggio);
    QFETCH(bool, fileChiesti);
    BancoAggiornamento b;
    // The path under which the server offers this file. It must match the key used by the bench,
    // because indexing the hash with an unknown path would add an empty resource instead of
    // changing the real one.
    const QByteArray rapporto = BancoAggiornamento::PercorsoHttp(QStringLiteral("stampa.rpt"));
    auto& risorse = b.server.risorse;
    // A fault name with no branch here would leave the good release in place, and the test would
    // fail at the check for an error.
    if (guasto == QLatin1String("cambiato")) {
        // Edits the text already signed and served, so the signature no longer belongs to it.
        risorse["/manifesto.txt"].corpo.replace("versione 2.0.2", "versione 2.0.3");
    } else if (guasto == QLatin1String("altra chiave")) {
        // A well-formed signature, made with the second key pair, while the updater is given the
        // public key of the first.
        risorse["/manifesto.txt"].corpo = FirmaManifesto(b.manifesto, b.altreChiavi.privata);
    } else if (guasto == QLatin1String("senza firma")) {
        risorse["/manifesto.txt"].corpo = TestoManifesto(b.manifesto);
    } else if (guasto == QLatin1String("altro programma")) {
        // Servi() signs and publishes the manifest again after the change. Without it the server
        // would go on offering the old, valid one.
        b.manifesto.programma = QStringLiteral("Altro");
        b.Servi();
    } else if (guasto == QLatin1String("cartella locale")) {
        b.manifesto.cartella = QUrl::fromLocalFile(b.temporanea + QLatin1Char('/')).toString();
        b.Servi();
    } else if (guasto == QLatin1String("manifesto 404")) {
        risorse["/manifesto.txt"].modo = Modo::NonTrovato;
    } else if (guasto == QLatin1String("manifesto muto")) {
        risorse["/manifesto.txt"].modo = Modo::Muto;
    } else if (guasto == QLatin1String("impronta")) {
        // Replaces one byte and keeps the length at 600, so the size check passes and only the
        // SHA-256 can tell.
        risorse[rapporto].corpo[10] = 'X';
    } else if (guasto == QLatin1String("lungo")) {
        // Seven bytes in UTF-8, as the accented letter takes two: 607 are sent and announced,
        // against 600 in the manifest.
        risorse[rapporto].corpo += "in più";
    } else if (guasto == QLatin1String("corto")) {
        risorse[rapporto].corpo.chop(1);
    } else if (guasto == QLatin1String("troncato")) {
        risorse[rapporto].modo = Modo::Troncato;
    } else if (guasto == QLatin1String("fermo")) {
        risorse[rapporto].modo = Modo::Fermo;
    } else if (guasto == QLatin1String("file 404")) {
        // The server answers 404 to a path it does not know, so removing the resource is enough.
        risorse.remove(rapporto);
    }
    // Taken after the fault is in place and just before the run, so any difference comes from the
    // updater.
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    const auto condivisaPrima = BancoAggiornamento::Fotografia(b.condivisa);

    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    const QString indirizzo = b.server.Indirizzo(QStringLiteral("manifesto.txt")).toString();
    // Only some messages hold a "%1"; calling arg() on the others would make Qt print a warning
    // about the missing place.
    QCOMPARE(e.messaggio,
             messaggio.contains(QLatin1String("%1")) ? messaggio.arg(indirizzo) : messaggio);
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    QCOMPARE(BancoAggiornamento::Fotografia(b.condivisa), condivisaPrima);
    // What was downloaded is gone with the failure.
    QCOMPARE(Avanzi(b.temporanea), QStringList());
    // Nothing but the manifest is fetched before the manifest checks; the files come after it.
    QCOMPARE(b.server.richieste.size() > 1, fileChiesti);
}

// Nobody answers at the address, so the connection itself is refused. This must read differently
// from a server that accepts and stays silent.
void TestAggiornatore::serverChiuso() {
    BancoAggiornamento b;
    // A port that was free a moment ago: nobody listens on it.
    quint16 porta = 0;
    {
        // The system picks a free port, and leaving the block closes the listener, so connecting
        // to that port is refused at once.
        QTcpServer libero;
        QVERIFY(libero.listen(QHostAddress::LocalHost, 0));
        porta = libero.serverPort();
    }
    // Replaces the address in the bench's settings file, so the updater looks for the manifest on
    // the closed port and not on the bench's server.
    QVERIFY(ScriviFileIni(b.condivisa + QLatin1Char('/') + NomeFileImpostazioniAggiornamento,
                          QStringLiteral("Aggiornamento"), QStringLiteral("Indirizzo"),
                          QStringLiteral("http://127.0.0.1:%1/manifesto.txt").arg(porta)));
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio, QStringLiteral("Impossibile scaricare \"http://127.0.0.1:%1/"
                                         "manifesto.txt\" dal server degli aggiornamenti: il "
                                         "server ha rifiutato la connessione.")
                              .arg(porta));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
}

// A server sending a byte every 200 ms is never silent for the 2 seconds waited: the updater
// kept downloading for ever. One download and the files of an update each have a limit.
void TestAggiornatore::serverLentissimo_data() {
    // In each row the limit set to 1 second is the one meant to end the run, and the other, at 60,
    // stays out of the way. The file has 600 bytes, which at one every 200 ms take 120 seconds, so
    // neither limit could be met by finishing.
    QTest::addColumn<QByteArray>("lento");
    QTest::addColumn<int>("limiteFile");
    QTest::addColumn<int>("limiteAggiornamento");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("un file") << BancoAggiornamento::PercorsoHttp(QStringLiteral("stampa.rpt")) << 1
                             << 60
                             << "Lo scaricamento di \"stampa.rpt\" non si è concluso entro 1 "
                                "secondo: il server degli aggiornamenti è troppo lento. Nessun "
                                "file è stato installato.";
    QTest::newRow("l'aggiornamento")
        << BancoAggiornamento::PercorsoHttp(QStringLiteral("stampa.rpt")) << 60 << 1
        << "L'aggiornamento non si è concluso entro 1 secondo: il server degli aggiornamenti è "
           "troppo lento. Nessun file è stato installato.";
    // The "@" stands for the manifest's address, filled in by the test once the server has its
    // port. The message does not end with the sentence about installed files, since none had been
    // reached.
    QTest::newRow("il manifesto") << QByteArray("/manifesto.txt") << 1 << 60
                                  << "Lo scaricamento di \"@\" non si è concluso entro 1 secondo: "
                                     "il server degli aggiornamenti è troppo lento.";
}

void TestAggiornatore::serverLentissimo() {
    QFETCH(QByteArray, lento);
    QFETCH(int, limiteFile);
    QFETCH(int, limiteAggiornamento);
    QFETCH(QString, messaggio);
    BancoAggiornamento b;
    const QString impostazioni = b.condivisa + QLatin1Char('/') + NomeFileImpostazioniAggiornamento;
    // Both limits go into the same section of the same file, one key at a time, so the second
    // write must keep the first.
    QVERIFY(ScriviFileIni(impostazioni, QStringLiteral("Aggiornamento"),
                          QStringLiteral("LimiteFile"), QString::number(limiteFile)));
    QVERIFY(ScriviFileIni(impostazioni, QStringLiteral("Aggiornamento"),
                          QStringLiteral("LimiteAggiornamento"),
                          QString::number(limiteAggiornamento)));
    // Indexing the hash with a wrong path would silently add an empty resource and leave the real
    // one fast; this check stops the test first.
    QVERIFY(b.server.risorse.contains(lento));
    // Changes only the way of sending: the body stays the signed one, so slowness is the only
    // thing wrong.
    b.server.risorse[lento].modo = Modo::Goccia;
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio,
             QString(messaggio).replace(
                 QLatin1Char('@'), b.server.Indirizzo(QStringLiteral("manifesto.txt")).toString()));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    QVERIFY2(Avanzi(b.temporanea).isEmpty(), qPrintable(Avanzi(b.temporanea).join(' ')));
}

// Makes the folder unwritable in one of two ways, by a read-only mount for root and by permissions
// for other users, then expects the same refusal from both.
void TestAggiornatore::cartellaProgrammaNonScrivibile() {
    // As when the program was installed by the system's package manager, into a folder the user
    // may not write: the update is found but not installed.
#ifdef Q_OS_WIN
    QSKIP("Windows ignores the read-only mark on folders, and wine keeps no access lists");
#endif
    BancoAggiornamento b;
    Montaggio m(b.programma, 1024);
    // Permissions do not hold root back, so root gets a real read-only file system. The old
    // program is written between mounting and remounting, while the folder is still writable.
    if (ComeRadice()) {
        QVERIFY(m.Montato());
        BancoAggiornamento::InstallaVecchio(b.programma);
        QVERIFY(m.SolaLettura());
    } else {
        // The owner may still list and enter the folder but not create, rename or remove anything
        // in it.
        QVERIFY(QFile::setPermissions(b.programma, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    // Done before the checks, because a failed check leaves the test at once and would leave
    // behind a folder that cannot be emptied.
    QFile::setPermissions(b.programma,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Both must be reported: there is a newer version, and it could not be installed.
    QVERIFY(e.disponibile);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio,
             QStringLiteral("La cartella del programma \"%1\" non può essere scritta: "
                            "l'aggiornamento non è stato installato. Se il programma è stato "
                            "installato con il gestore dei pacchetti del sistema, va aggiornato "
                            "con quello.")
                 .arg(b.programma));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    // Refused before anything was downloaded.
    QCOMPARE(b.server.richieste, QList<QByteArray>{"/manifesto.txt"});
}

// Here the downloads succeed, since the temporary folder is not the small one, and space runs out
// while the new files are written in the program's folder.
void TestAggiornatore::discoPienoDuranteLaScrittura() {
    BancoAggiornamento b;
    // 64 KiB hold the old program, but not the 200 KiB of the new one.
    Montaggio m(b.programma, 64);
    if (!m.Montato()) {
        QSKIP("serve root per montare un file system piccolo");
    }
    // The mount hides the program the bench had installed, so it is written again on the small
    // file system.
    BancoAggiornamento::InstallaVecchio(b.programma);
    // The new program does not fit beside the old one.
    b.rilascio[0].contenuto = QByteArray(200 * 1024, 'P');
    // The manifest carries each file's size and SHA-256. Without making it again, the larger file
    // would be refused for its size before the disk could fill.
    b.manifesto = BancoAggiornamento::ManifestoDi(b.rilascio, QStringLiteral("2.0.2"));
    b.Servi();
    const auto prima = BancoAggiornamento::Fotografia(b.programma);

    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio,
             QStringLiteral("Impossibile scrivere \"%1/tarvenna\" nella cartella del programma "
                            "(disco pieno o scrittura non permessa). La versione installata non "
                            "è stata modificata.")
                 .arg(b.programma));
    // The part already written must be removed too, or it would show up as an extra file.
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
}

// The counterpart of the test above: the program's folder has room, and the temporary one fills
// up.
void TestAggiornatore::discoPienoDuranteLoScaricamento() {
    // The downloads wait in the temporary folder until every one has been checked.
    BancoAggiornamento b;
    // 16 KiB against a first file of 100 KiB: the very first download cannot be saved.
    Montaggio m(b.temporanea, 16);
    if (!m.Montato()) {
        QSKIP("serve root per montare un file system piccolo");
    }
    b.rilascio[0].contenuto = QByteArray(100 * 1024, 'P');
    b.manifesto = BancoAggiornamento::ManifestoDi(b.rilascio, QStringLiteral("2.0.2"));
    b.Servi();
    const auto prima = BancoAggiornamento::Fotografia(b.programma);

    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio, QStringLiteral("Impossibile salvare \"tarvenna\" scaricato (disco "
                                         "pieno?). Nessun file è stato installato."));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
    // The partial download must go as well; left there, it would keep the disk full.
    QCOMPARE(Avanzi(b.temporanea), QStringList());
}

// Esegui accepts a function to use in place of the real rename, which lets the test fail at a
// chosen step without touching the disk's state.
void TestAggiornatore::renameFallitoAMetaRimetteIlVecchio() {
    // The first file is already in place when the second cannot be renamed in: the first goes
    // back, and the old version keeps working.
    BancoAggiornamento b;
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    int rinomine = 0;
    // On the first call the counter becomes 1 and the file is really replaced: QFile::rename does
    // not overwrite, so the old one is moved to ".via", the new one put in its place and ".via"
    // removed. On the second call the counter is 2, the && stops at once, and false is returned
    // with nothing moved.
    const BancoAggiornamento::Esito e =
        b.Esegui(b.chiavi.pubblica, [&](const QString& da, const QString& a) {
            return ++rinomine < 2 && QFile::rename(a, a + QStringLiteral(".via")) &&
                   QFile::rename(da, a) && QFile::remove(a + QStringLiteral(".via"));
        });
    // Exactly two calls: the updater stops at the first failure, and putting the first file back
    // does not go through this function.
    QCOMPARE(rinomine, 2);
    QCOMPARE(e.esito, Esito::Errore);
    // The message names the release's second file, the one that failed, not the one that was put
    // back.
    QCOMPARE(e.messaggio,
             QStringLiteral("Impossibile mettere al suo posto \"%1\". La "
                            "versione installata non è stata modificata.")
                 .arg(QDir::toNativeSeparators(b.programma + QStringLiteral("/stampa.rpt"))));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
}

// A folder stands where the release has a file. The updater must refuse it and not remove the
// folder, whose contents are not its own.
void TestAggiornatore::cartellaAlPostoDiUnFile() {
    BancoAggiornamento b;
    QVERIFY(QFile::remove(b.programma + QStringLiteral("/stampa.rpt")));
    // Creates both levels. The inner folder keeps stampa.rpt from being empty, so its loss would
    // show in the photograph.
    QVERIFY(QDir().mkpath(b.programma + QStringLiteral("/stampa.rpt/dentro")));
    const auto prima = BancoAggiornamento::Fotografia(b.programma);
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio,
             QStringLiteral("Nella cartella del programma \"%1\" è una "
                            "cartella, non un file: l'aggiornamento non è stato "
                            "installato.")
                 .arg(QDir::toNativeSeparators(b.programma + QStringLiteral("/stampa.rpt"))));
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), prima);
}

// With lib -> ../fuori in the program's folder and a release listing lib/x.txt, the updater
// replaced fuori/x.txt.
void TestAggiornatore::collegamentoVersoFuoriRifiutato() {
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes shortcuts (.lnk files) on Windows, not links the system follows");
#endif
    BancoAggiornamento b;
    const QString fuori = b.Sotto(QStringLiteral("fuori"));
    BancoAggiornamento::Scrivi(fuori + QStringLiteral("/x.txt"), "di un altro\n", false);
    // A relative link is resolved from the folder that holds it, so this leads to "fuori" beside
    // the program's folder.
    QVERIFY(QFile::link(QStringLiteral("../fuori"), b.programma + QStringLiteral("/lib")));
    // Adds a file whose path passes through the link. The release is then signed and served again,
    // so that the link is the only reason to refuse.
    b.rilascio << BancoAggiornamento::FileRilascio{QStringLiteral("lib/x.txt"), "nuovo\n"};
    b.manifesto = BancoAggiornamento::ManifestoDi(b.rilascio, QStringLiteral("2.0.2"));
    b.Servi();
    // Both sides are photographed: the folder that must not be reached and the one with the link,
    // which has to stay as it is.
    const auto programma = BancoAggiornamento::Fotografia(b.programma);
    const auto altrove = BancoAggiornamento::Fotografia(fuori);

    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    // The file named is not lib/x.txt but another of the release under lib/. It comes earlier in
    // the list, and the first path that leads outside ends the check.
    QCOMPARE(e.messaggio,
             QStringLiteral("Aggiornamento rifiutato: \"%1/lib\" nella cartella del programma è un "
                            "collegamento a \"%2\", e \"lib/librerie nuove/libtarvenna.so\" "
                            "andrebbe fuori dalla cartella del programma. L'aggiornamento non è "
                            "stato installato.")
                 .arg(b.programma, fuori));
    QCOMPARE(BancoAggiornamento::Fotografia(fuori), altrove);
    QCOMPARE(BancoAggiornamento::Fotografia(b.programma), programma);
    // Nothing was downloaded for it.
    QCOMPARE(b.server.richieste, QList<QByteArray>{"/manifesto.txt"});

    // The installation itself refuses it too, should the link appear after the downloads.
    const QString scaricato = b.Sotto(QStringLiteral("x.txt"));
    BancoAggiornamento::Scrivi(scaricato, "nuovo\n", false);
    // Calls the installation directly, skipping the check made before the downloads. It returns
    // the text of the refusal, so an empty string here would fail the next check.
    const QString rifiuto = InstallaFile(
        b.programma, {FileDaInstallare{QStringLiteral("lib/x.txt"), scaricato, false}});
    // Only the beginning is compared: it is enough to show that the link was the reason.
    QVERIFY2(
        rifiuto.startsWith(QStringLiteral("Aggiornamento rifiutato: \"%1/lib\"").arg(b.programma)),
        qPrintable(rifiuto));
    QCOMPARE(BancoAggiornamento::Fotografia(fuori), altrove);
}

// A work file left as a link leading out of the folder is replaced, not written through.
void TestAggiornatore::fileDiLavoroCollegatoNonSeguito() {
    BancoAggiornamento b;
    const QString fuori = b.Sotto(QStringLiteral("fuori"));
    BancoAggiornamento::Scrivi(fuori + QStringLiteral("/rubato"), "di un altro\n", false);
    // The link has the very name the updater uses for the new stampa.rpt before renaming it.
    // Opening that name for writing would follow the link and overwrite "rubato".
    QVERIFY(QFile::link(QStringLiteral("../fuori/rubato"),
                        b.programma + QStringLiteral("/stampa.rpt") + SuffissoNuovo));
    const auto altrove = BancoAggiornamento::Fotografia(fuori);
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Installato);
    // The outside file keeps its bytes, which shows that the link was removed and not written
    // through.
    QCOMPARE(BancoAggiornamento::Fotografia(fuori), altrove);
    QFile rapporto(b.programma + QStringLiteral("/stampa.rpt"));
    QVERIFY(rapporto.open(QIODevice::ReadOnly));
    // The release's second entry is stampa.rpt; this index depends on the order in the bench.
    QCOMPARE(rapporto.readAll(), b.rilascio.at(1).contenuto);
    // exists() follows links, and "rubato" is still there, so a link left behind would be found
    // too.
    QVERIFY(!QFileInfo::exists(b.programma + QStringLiteral("/stampa.rpt") + SuffissoNuovo));
}

// The program's folder reached through a link is the folder it leads to: installed there.
void TestAggiornatore::cartellaDelProgrammaCollegata() {
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes shortcuts (.lnk files) on Windows, not links the system follows");
#endif
    BancoAggiornamento b;
    const QString vera = b.programma;
    // From here the bench works through the link, while "vera" keeps the real path for the checks.
    b.programma = b.Sotto(QStringLiteral("collegata"));
    QVERIFY(QFile::link(vera, b.programma));
    b.ScriviProgrammaInf(QStringLiteral("2.0.1"));
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Installato);
    // Read by the real path, so the new program must have landed in the folder the link leads to.
    QFile programma(vera + QStringLiteral("/tarvenna"));
    QVERIFY(programma.open(QIODevice::ReadOnly));
    QCOMPARE(programma.readAll(), b.rilascio.at(0).contenuto);
    // The link must still be a link: replacing it with a folder of files would cut it off from the
    // real one.
    QVERIFY(QFileInfo(b.programma).isSymLink());
}

// Without this file the updater can't know what is installed, so it stops with advice on how to
// start it properly.
void TestAggiornatore::fileProgrammaInfMancante() {
    BancoAggiornamento b;
    QVERIFY(QFile::remove(b.condivisa + QStringLiteral("/Programma.inf")));
    const BancoAggiornamento::Esito e = b.Esegui(b.chiavi.pubblica);
    QCOMPARE(e.esito, Esito::Errore);
    QCOMPARE(e.messaggio, QStringLiteral("Nella cartella \"%1\" manca il file \"Programma.inf\" "
                                         "che descrive il programma da aggiornare: avviare "
                                         "l'aggiornamento dal pulsante \"Aggiornamento on line\" "
                                         "del programma.")
                              .arg(QDir::toNativeSeparators(b.condivisa)));
    // Not even the manifest is requested: the missing file is noticed before any connection.
    QCOMPARE(b.server.richieste, QList<QByteArray>());
}

void TestAggiornatore::rilascioFirmatoDalloStrumento() {
    // The maker's road: a key pair and a signed manifest made with the release tool, the
    // release's folder served as it is.
    BancoAggiornamento b;
    const QString chiavi = b.Sotto(QStringLiteral("chiavi"));
    QVERIFY(QDir().mkpath(chiavi));
    // Runs the release tool, whose path the build supplies as TARVENNA_FIRMA, waits up to 30
    // seconds and returns its exit code, 0 meaning success.
    auto esegui = [](const QStringList& argomenti) {
        QProcess p;
        p.start(QStringLiteral(TARVENNA_FIRMA), argomenti);
        p.waitForFinished(30000);
        return p.exitCode();
    };
    // Makes a new key pair, unrelated to the bench's, so the manifest signed below is valid only
    // with the public key written here.
    QCOMPARE(esegui({QStringLiteral("chiavi"), chiavi + QStringLiteral("/privata"),
                     chiavi + QStringLiteral("/pubblica")}),
             0);
    const QString cartella = b.Sotto(QStringLiteral("rilascio"));
    // The tool reads real files, so the release is laid out on disk with the same paths, bytes and
    // execute marks that the server offers.
    for (const auto& f : b.rilascio) {
        BancoAggiornamento::Scrivi(cartella + QLatin1Char('/') + f.percorso, f.contenuto,
                                   f.eseguibile);
    }
    const QString manifesto = b.Sotto(QStringLiteral("manifesto.txt"));
    // "file/" is relative, so it is resolved against the manifest's address and has to lead to the
    // paths the bench already serves.
    QCOMPARE(esegui({QStringLiteral("firma"), QStringLiteral("--chiave"),
                     chiavi + QStringLiteral("/privata"), QStringLiteral("--versione"),
                     QStringLiteral("2.0.2"), QStringLiteral("--cartella-file"),
                     QStringLiteral("file/"), cartella, manifesto}),
             0);
    QFile m(manifesto);
    QVERIFY(m.open(QIODevice::ReadOnly));
    // Only the manifest is replaced. The files are still the bench's, so the sizes and SHA-256
    // computed by the tool must agree with them.
    b.server.risorse["/manifesto.txt"].corpo = m.readAll();
    QFile p(chiavi + QStringLiteral("/pubblica"));
    QVERIFY(p.open(QIODevice::ReadOnly));

    // The tool writes the public key as hexadecimal text; trimmed() drops the line ending, and
    // fromHex() gives the raw bytes Esegui expects.
    const BancoAggiornamento::Esito e = b.Esegui(QByteArray::fromHex(p.readAll().trimmed()));
    QCOMPARE(e.esito, Esito::Installato);
    for (const auto& f : b.rilascio) {
        QFile installato(b.programma + QLatin1Char('/') + f.percorso);
        QVERIFY(installato.open(QIODevice::ReadOnly));
        QCOMPARE(installato.readAll(), f.contenuto);
#ifndef Q_OS_WIN  // Windows has no execute mark: a file runs by its name's ending (.exe)
        // The execute mark travels in the manifest, so this shows that the tool recorded it and
        // the updater applied it, in both the set and the unset case.
        QCOMPARE(QFileInfo(installato).isExecutable(), f.eseguibile);
#endif
    }
}

// The local server's sockets and timers need a QCoreApplication, which this main creates; no
// display is needed.
QTEST_GUILESS_MAIN(TestAggiornatore)
#include "tst_aggiornatore.moc"
