// The release manifest: what a signed manifest may say, what its signature covers, and the
// release tool that makes the key pair and signs a release's folder.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/FileSystemPieno.h"
#include "support/Radice.h"
#include "support/Strumenti.h"
#include "update/Manifesto.h"

// Tests the manifest in memory, then the release tool as a separate process. In memory, FirmaTesto
// or FirmaManifesto signs a text and LeggiManifesto must give it back, or refuse it with an exact
// message; ManifestoDiCartella is checked on folders made for the purpose. The tool's tests run
// the real program through Esegui and judge it by exit code, output and the files it leaves. The
// two key pairs are shared by the in-memory tests and made once in initTestCase, which Qt Test
// runs before the data functions that sign with them.
class TestManifesto : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void confrontaVersioni_data();
    void confrontaVersioni();
    void percorsoAmmesso_data();
    void percorsoAmmesso();
    void corpoRifiutato_data();
    void corpoRifiutato();
    void firma_data();
    void firma();
    void testoFirmatoRiletto();
    void manifestoDiCartella();
    void manifestoDiCartellaRifiutato_data();
    void manifestoDiCartellaRifiutato();
    void strumentoChiavi();
    void strumentoFirma_data();
    void strumentoFirma();
    void strumentoFirmaDiscoPieno();

  private:
    // The pair whose public half the reader is given. The other pair below only makes signatures
    // that must be refused under this one.
    CoppiaChiavi chiavi_;
    CoppiaChiavi altre_;
};

namespace {
// Sixty-four lowercase hex digits, the written form of a 32-byte SHA-256 digest. Only the form
// matters where it is used, since no file is compared with it.
const QByteArray Impronta(64, 'a');
const QByteArray Testa = "TARVENNA-MANIFESTO 1\nprogramma Tarvenna\nversione 2.0.2\n";
const QByteArray RigaBuona = "file 755 10 " + Impronta + " tarvenna\n";

// The line number counts the signed text, signature line included, and starts from 1.
QString NonValido(int riga) {
    return QStringLiteral("il manifesto degli aggiornamenti non è valido (riga %1)").arg(riga);
}

// Runs the release tool to its end, for at most 30 seconds, and returns its exit code. The output
// holds all of standard output followed by all of standard error, so it does not show how the two
// were interleaved.
int Esegui(const QStringList& argomenti, QByteArray* uscita = nullptr) {
    QProcess p;
    p.start(QStringLiteral(TARVENNA_FIRMA), argomenti);
    p.waitForFinished(30000);
    if (uscita != nullptr) {
        *uscita = p.readAllStandardOutput() + p.readAllStandardError();
    }
    return p.exitCode();
}

// Callers count on missing folders being made on the way: lib and rilascio are not created
// anywhere else. A failed check here marks the test as failed but returns from this helper only,
// so the caller goes on.
void Scrivi(const QString& percorso, const QByteArray& contenuto, bool eseguibile = false) {
    QVERIFY(ScriviFile(percorso, contenuto));
    if (eseguibile) {
        QVERIFY(
            QFile::setPermissions(percorso, QFile::permissions(percorso) | QFileDevice::ExeOwner));
    }
}

// A file that cannot be opened gives a marker instead of an empty array, so that a missing file is
// never taken for an empty one in a comparison.
QByteArray Leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<mancante>");
}
}  // namespace

void TestManifesto::initTestCase() {
    chiavi_ = CreaChiavi();
    altre_ = CreaChiavi();
    QCOMPARE(chiavi_.privata.size(), LunghezzaChiavePrivata);
    // The public key must follow from the private one alone; strumentoChiavi relies on this to
    // check the pair written by the tool.
    QCOMPARE(ChiavePubblicaDi(chiavi_.privata), chiavi_.pubblica);
}

// Read as amounts, 2.1 (21) came before 2.0.1 (201) and 2.0.10 after 2.1.0.
void TestManifesto::confrontaVersioni_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The expected sign: 1 when a is the newer version, -1 when it is the older, 0 when they are
    // the same.
    QTest::addColumn<int>("confronto");
    QTest::newRow("stessa") << "2.0.2"
                            << "2.0.2" << 0;
    QTest::newRow("ultima cifra") << "2.0.1"
                                  << "2.0.2" << -1;
    QTest::newRow("minore con meno componenti") << "2.1"
                                                << "2.0.1" << 1;
    QTest::newRow("maggiore") << "3.0"
                              << "2.0.1" << 1;
    QTest::newRow("minore a due cifre") << "2.2"
                                        << "2.1.1" << 1;
    QTest::newRow("dieci dopo nove") << "2.0.10"
                                     << "2.0.9" << 1;
    QTest::newRow("dieci prima della minore") << "2.0.10"
                                              << "2.1.0" << -1;
    // A component that is not there counts as zero, so 2.1 and 2.1.0 are one version and neither
    // updates the other.
    QTest::newRow("zero in fondo") << "2.1"
                                   << "2.1.0" << 0;
    QTest::newRow("zeri davanti") << "2.01"
                                  << "2.1" << 0;
    // Both second components are too big for a 64-bit integer, and comparing them as text would
    // fail too, since 1 sorts before 9. The longer number must win.
    QTest::newRow("numeri lunghi") << "2.100000000000000000001"
                                   << "2.99999999999999999999" << 1;
    QTest::newRow("spazi") << " 2.1 "
                           << "2.1" << 0;
}

void TestManifesto::confrontaVersioni() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, confronto);
    QCOMPARE(ConfrontaVersioni(a, b), confronto);
    // The swapped call must give the opposite sign, so each row tests both directions and none has
    // to be written twice.
    QCOMPARE(ConfrontaVersioni(b, a), -confronto);
}

void TestManifesto::percorsoAmmesso_data() {
    QTest::addColumn<QString>("percorso");
    QTest::addColumn<bool>("ammesso");
    QTest::newRow("nome semplice") << "tarvenna" << true;
    QTest::newRow("sottocartelle") << "lib/qt6/libx.so.6" << true;
    QTest::newRow("lettere accentate e spazi") << "documenti/Nota è bella.txt" << true;
    QTest::newRow("vuoto") << "" << false;
    QTest::newRow("assoluto") << "/etc/cron.d/tarvenna" << false;
    QTest::newRow("risale") << "../fuori" << false;
    // The path begins with an ordinary step and only then climbs: lib, back to the start, then
    // out. Looking at the first step alone would let it through.
    QTest::newRow("risale dal mezzo") << "lib/../../fuori" << false;
    QTest::newRow("passo vuoto") << "lib//x" << false;
    QTest::newRow("passo punto") << "./tarvenna" << false;
    QTest::newRow("unità di Windows") << "C:tarvenna" << false;
    // The backslash separates folders on Windows only, but these rows have no platform condition:
    // a path is refused everywhere if it is refused anywhere.
    QTest::newRow("barra rovescia") << "lib\\..\\..\\fuori" << false;
    QTest::newRow("punto finale (lo stesso file su Windows)") << "tarvenna." << false;
    // The manifest has one file per line, so a line break in a name would end its line early and
    // turn the rest into a line of its own.
    QTest::newRow("a capo") << "tarvenna\nfile" << false;
    // These two endings are kept for the installation's own files. A release file with such a name
    // could collide with the working file or copy of another.
    QTest::newRow("file di lavoro dell'installazione") << "tarvenna.tarvenna-nuovo" << false;
    QTest::newRow("copia dell'installazione") << "tarvenna.tarvenna-precedente" << false;
}

void TestManifesto::percorsoAmmesso() {
    QFETCH(QString, percorso);
    QFETCH(bool, ammesso);
    QCOMPARE(PercorsoAmmesso(percorso), ammesso);
}

void TestManifesto::corpoRifiutato_data() {
    // Signed with the right key, but not what a manifest says: refused whole.
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("errore");
    auto riga5 = [](const QByteArray& riga) { return Testa + riga + '\n'; };
    QTest::newRow("modo sconosciuto")
        << riga5("file 777 10 " + Impronta + " tarvenna") << NonValido(5);
    QTest::newRow("dimensione negativa")
        << riga5("file 644 -1 " + Impronta + " tarvenna") << NonValido(5);
    // A number has one accepted spelling: 010 is refused, not read as 10.
    QTest::newRow("dimensione con zeri davanti")
        << riga5("file 644 010 " + Impronta + " tarvenna") << NonValido(5);
    // Well formed, and within what 64 bits can hold, so it is the amount itself that must be
    // refused.
    QTest::newRow("dimensione enorme")
        << riga5("file 644 99999999999 " + Impronta + " tarvenna") << NonValido(5);
    QTest::newRow("impronta corta")
        << riga5("file 644 10 " + Impronta.left(63) + " tarvenna") << NonValido(5);
    QTest::newRow("impronta maiuscola")
        << riga5("file 644 10 " + Impronta.toUpper() + " tarvenna") << NonValido(5);
    QTest::newRow("senza percorso") << riga5("file 644 10 " + Impronta) << NonValido(5);
    QTest::newRow("percorso che esce")
        << riga5("file 644 10 " + Impronta + " ../.bashrc") << NonValido(5);
    QTest::newRow("percorso assoluto")
        << riga5("file 644 10 " + Impronta + " /etc/passwd") << NonValido(5);
    // The names differ only in the case of a letter. Where file names ignore case they are one
    // file, and the second would replace the first. The first line is good, so the error falls on
    // the second.
    QTest::newRow("stesso file due volte")
        << Testa + RigaBuona + "file 644 10 " + Impronta + " Tarvenna\n"
        << NonValido(6);
    QTest::newRow("riga sconosciuta") << Testa + RigaBuona + "esegui /bin/sh\n" << NonValido(6);
    // A repeated version is an error and does not replace the first one, even though the line is
    // well formed.
    QTest::newRow("versione due volte") << Testa + "versione 9.9.9\n" + RigaBuona << NonValido(5);
    QTest::newRow("riga vuota") << Testa + "\n" + RigaBuona << NonValido(5);
    QTest::newRow("formato più recente")
        << QByteArray("TARVENNA-MANIFESTO 2\nprogramma Tarvenna\nversione 2.0.2\n") + RigaBuona
        << "il manifesto degli aggiornamenti è di un formato che questo programma di "
           "aggiornamento non conosce";
    // What is missing is known only once the whole text has been read, so this message and the
    // next name no line.
    QTest::newRow("senza versione")
        << QByteArray("TARVENNA-MANIFESTO 1\nprogramma Tarvenna\n") + RigaBuona
        << "il manifesto degli aggiornamenti non dice programma, versione e file";
    QTest::newRow("senza file") << Testa
                                << "il manifesto degli aggiornamenti non dice programma, "
                                   "versione e file";
}

void TestManifesto::corpoRifiutato() {
    QFETCH(QByteArray, corpo);
    QFETCH(QString, errore);
    QString perche;
    // The signature is good in every row, so a refusal can come only from the content. Comparing
    // the message also makes sure that it is refused for the reason meant by the row.
    QVERIFY(!LeggiManifesto(FirmaTesto(corpo, chiavi_.privata), chiavi_.pubblica, &perche));
    QCOMPARE(perche, errore);
}

void TestManifesto::firma_data() {
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<QByteArray>("chiave");
    QTest::addColumn<bool>("accettato");
    const QByteArray corpo = Testa + RigaBuona;
    const QByteArray firmato = FirmaTesto(corpo, chiavi_.privata);
    QTest::newRow("firma buona") << firmato << chiavi_.pubblica << true;

    QByteArray corpoCambiato = firmato;
    // Turns version 2.0.2 into 2.0.3. The search cannot stop inside the signature, whose hex
    // digits include no dots.
    corpoCambiato[corpoCambiato.indexOf("2.0.2") + 4] = '3';
    QTest::newRow("un byte del corpo cambiato") << corpoCambiato << chiavi_.pubblica << false;
    // The added line would be valid in a manifest, so this row shows that the signature covers the
    // text to its very end.
    QByteArray inCoda = firmato + "file 755 10 " + Impronta + " altro\n";
    QTest::newRow("una riga aggiunta in coda") << inCoda << chiavi_.pubblica << false;
    QByteArray firmaCambiata = firmato;
    // Position 10 is among the signature's digits, which start at 6. The new digit is again a hex
    // digit and always differs from the old one, so the form stays right and only the value is
    // wrong.
    firmaCambiata[10] = firmaCambiata[10] == 'a' ? 'b' : 'a';
    QTest::newRow("un byte della firma cambiato") << firmaCambiata << chiavi_.pubblica << false;
    QTest::newRow("firmato da un'altra chiave")
        << FirmaTesto(corpo, altre_.privata) << chiavi_.pubblica << false;
    QTest::newRow("senza firma") << corpo << chiavi_.pubblica << false;
    QByteArray maiuscola = firmato;
    // The 128 digits would decode to the same 64 bytes in either case, so what is refused here is
    // the spelling.
    maiuscola.replace(6, 128, firmato.mid(6, 128).toUpper());
    QTest::newRow("firma in cifre maiuscole") << maiuscola << chiavi_.pubblica << false;
    // One byte short of the 32 that a public key has: it must count as a refusal like the others.
    QTest::newRow("chiave pubblica di lunghezza sbagliata")
        << firmato << chiavi_.pubblica.left(31) << false;
}

void TestManifesto::firma() {
    QFETCH(QByteArray, testo);
    QFETCH(QByteArray, chiave);
    QFETCH(bool, accettato);
    QString perche;
    const std::optional<Manifesto> m = LeggiManifesto(testo, chiave, &perche);
    QCOMPARE(m.has_value(), accettato);
    if (!accettato) {
        // Every refusal gives the same message, whether the signature is absent, malformed or made
        // with another key.
        QCOMPARE(perche, QStringLiteral("il manifesto degli aggiornamenti non porta la firma del "
                                        "produttore"));
    }
}

// Writes and reads back the values most likely to be lost on the way: a name with spaces and
// accented letters, an empty file, digest bytes above 127, both states of the execute mark, and a
// folder for the files, which Testa does not have.
void TestManifesto::testoFirmatoRiletto() {
    const Manifesto m{
        QStringLiteral("Tarvenna"),
        QStringLiteral("2.1.0"),
        QStringLiteral("versioni/2.1.0/"),
        {{QStringLiteral("tarvenna"), 1834528, QByteArray(32, '\x01'), true},
         {QStringLiteral("documenti/Nota è bella.txt"), 0, QByteArray(32, '\xfe'), false}}};
    QString perche;
    const std::optional<Manifesto> letto =
        LeggiManifesto(FirmaManifesto(m, chiavi_.privata), chiavi_.pubblica, &perche);
    QVERIFY2(letto, qPrintable(perche));
    QCOMPARE(letto->programma, m.programma);
    QCOMPARE(letto->versione, m.versione);
    QCOMPARE(letto->cartella, m.cartella);
    QCOMPARE(letto->file.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(letto->file.at(i).percorso, m.file.at(i).percorso);
        QCOMPARE(letto->file.at(i).dimensione, m.file.at(i).dimensione);
        QCOMPARE(letto->file.at(i).sha256, m.file.at(i).sha256);
        QCOMPARE(letto->file.at(i).eseguibile, m.file.at(i).eseguibile);
    }
}

void TestManifesto::manifestoDiCartella() {
    QTemporaryDir d;
    // Longer than 64 KiB, so a digest taken from only a first block of that size would not match.
    const QByteArray programma(70000, 'p');
    Scrivi(d.filePath(QStringLiteral("tarvenna")), programma, true);
    Scrivi(d.filePath(QStringLiteral("stampa.rpt")), "rapporto");
    Scrivi(d.filePath(QStringLiteral("lib/libx.so")), "");
    QString perche;
    const std::optional<Manifesto> m =
        ManifestoDiCartella(d.path(), QStringLiteral("Tarvenna"), QStringLiteral("2.0.2"), &perche);
    QVERIFY2(m, qPrintable(perche));
    QCOMPARE(m->programma, QStringLiteral("Tarvenna"));
    QCOMPARE(m->versione, QStringLiteral("2.0.2"));
    QStringList percorsi;
    for (const FileManifesto& f : m->file) {
        percorsi << f.percorso;
    }
    // The files were created in the opposite order, so this order comes from sorting by path. An
    // empty file is listed like any other.
    QCOMPARE(percorsi, (QStringList{"lib/libx.so", "stampa.rpt", "tarvenna"}));
    // Digests checked against Qt's own SHA-256.
    const QByteArray contenuti[] = {"", "rapporto", programma};
    // The contents stand in the order of the sorted paths above, so the same index picks a file
    // and its expected bytes.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m->file.at(i).dimensione, contenuti[i].size());
        QCOMPARE(m->file.at(i).sha256,
                 QCryptographicHash::hash(contenuti[i], QCryptographicHash::Sha256));
    }
    QCOMPARE(m->file.at(0).eseguibile, false);
#ifndef Q_OS_WIN  // Windows has no execute mark: a file runs by its name's ending (.exe)
    QCOMPARE(m->file.at(2).eseguibile, true);
#endif
}

void TestManifesto::manifestoDiCartellaRifiutato_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("errore");
    QTest::newRow("collegamento") << "collegamento"
                                  << "\"collegamento\" non è un file";
    // The %1 stands for the temporary folder's path, which is known only when the test runs.
    QTest::newRow("cartella vuota") << "vuota"
                                    << "la cartella \"%1\" non contiene file";
    QTest::newRow("nome con punto finale") << "punto"
                                           << "il nome \"tarvenna.\" non può essere "
                                              "installato";
    QTest::newRow("maiuscole e minuscole") << "maiuscole"
                                           << "\"tarvenna\" c'è due volte, con lettere "
                                              "maiuscole e minuscole diverse";
}

void TestManifesto::manifestoDiCartellaRifiutato() {
    QFETCH(QString, caso);
    QFETCH(QString, errore);
#ifdef Q_OS_WIN
    // The release tool runs on Linux; on Windows these folders cannot be made.
    if (caso == QLatin1String("collegamento")) {
        QSKIP("QFile::link makes shortcuts (.lnk files) on Windows, not links the system follows");
    } else if (caso == QLatin1String("punto")) {
        QSKIP("Windows drops a name's final dot: the file is \"tarvenna\"");
    } else if (caso == QLatin1String("maiuscole")) {
        QSKIP("Windows' file names ignore case: the two files are one");
    }
#endif
    // The case "vuota" has no branch below: the new folder is simply left empty.
    QTemporaryDir d;
    if (caso == QLatin1String("collegamento")) {
        // An ordinary file beside the link keeps the folder from being refused as empty.
        Scrivi(d.filePath(QStringLiteral("tarvenna")), "p");
        QVERIFY(
            QFile::link(QStringLiteral("/etc/passwd"), d.filePath(QStringLiteral("collegamento"))));
    } else if (caso == QLatin1String("punto")) {
        Scrivi(d.filePath(QStringLiteral("tarvenna.")), "p");
    } else if (caso == QLatin1String("maiuscole")) {
        Scrivi(d.filePath(QStringLiteral("Tarvenna")), "p");
        Scrivi(d.filePath(QStringLiteral("tarvenna")), "q");
    }
    QString perche;
    QVERIFY(!ManifestoDiCartella(d.path(), QStringLiteral("Tarvenna"), QStringLiteral("2.0.2"),
                                 &perche));
    // The path is filled in only where the message has a place for it, because QString::arg warns
    // when there is none.
    QCOMPARE(perche, errore.contains(QLatin1String("%1")) ? errore.arg(d.path()) : errore);
}

void TestManifesto::strumentoChiavi() {
    QTemporaryDir d;
    const QString privata = d.filePath(QStringLiteral("privata"));
    const QString pubblica = d.filePath(QStringLiteral("pubblica"));
    QByteArray uscita;
    QCOMPARE(Esegui({QStringLiteral("chiavi"), privata, pubblica}, &uscita), 0);
    // The private key is its owner's alone. (On Windows a file's access is in its access list,
    // taken from its folder's, which Qt does not read by default.)
#ifndef Q_OS_WIN
    QCOMPARE(QFile::permissions(privata), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadUser | QFileDevice::WriteUser);
#endif
    // The key file holds hex digits as text. Deriving the public key from it proves that the two
    // files belong together, which checking their lengths would not.
    const QByteArray chiavePrivata = QByteArray::fromHex(Leggi(privata).trimmed());
    const QByteArray riga = Leggi(pubblica);
    QVERIFY(riga.endsWith('\n'));
    QCOMPARE(riga.trimmed().size(), 64);
    QCOMPARE(ChiavePubblicaDi(chiavePrivata).toHex(), riga.trimmed());
    QVERIFY(uscita.contains(riga.trimmed()));

    // A pair already made is never overwritten.
    const QByteArray primaPrivata = Leggi(privata);
    // The private key's file exists while the public one's name is new. The run must fail before
    // writing either, or the new public key would match no private key on disk.
    QCOMPARE(
        Esegui({QStringLiteral("chiavi"), privata, d.filePath(QStringLiteral("altra"))}, &uscita),
        1);
    QCOMPARE(Leggi(privata), primaPrivata);
    QVERIFY(!QFileInfo::exists(d.filePath(QStringLiteral("altra"))));
    // A folder that cannot be written: reported, nothing left behind.
    QCOMPARE(Esegui({QStringLiteral("chiavi"), privata + QStringLiteral("/sotto/privata"),
                     d.filePath(QStringLiteral("pubblica2"))}),
             1);
    QVERIFY(!QFileInfo::exists(d.filePath(QStringLiteral("pubblica2"))));
}

void TestManifesto::strumentoFirma_data() {
    QTest::addColumn<QString>("caso");
    // The tool exits with 0 when the manifest is signed, 1 when the work fails, and 2 when the
    // command line itself is wrong.
    QTest::addColumn<int>("codice");
    QTest::newRow("firma una versione") << "buono" << 0;
    QTest::newRow("chiave che non è una chiave") << "chiave rotta" << 1;
    QTest::newRow("chiave mancante") << "chiave mancante" << 1;
    QTest::newRow("manifesto dentro la cartella dei file") << "dentro" << 1;
    QTest::newRow("manifesto in una cartella che non si scrive") << "non scrivibile" << 1;
    QTest::newRow("senza versione") << "senza versione" << 2;
    QTest::newRow("opzione sconosciuta") << "opzione" << 2;
}

void TestManifesto::strumentoFirma() {
    QFETCH(QString, caso);
    QFETCH(int, codice);
    QTemporaryDir d;
    QString privata = d.filePath(QStringLiteral("privata"));
    QCOMPARE(Esegui({QStringLiteral("chiavi"), privata, d.filePath(QStringLiteral("pubblica"))}),
             0);
    const QString rilascio = d.filePath(QStringLiteral("rilascio"));
    Scrivi(rilascio + QStringLiteral("/tarvenna"), "programma", true);
    Scrivi(rilascio + QStringLiteral("/stampa.rpt"), "rapporto");
    QString manifesto = d.filePath(QStringLiteral("manifesto.txt"));
    // An older manifest is already in place, so that a failed run can be shown to leave it as it
    // was.
    Scrivi(manifesto, "manifesto di prima");
    QStringList opzioni{QStringLiteral("--versione"), QStringLiteral("2.0.2")};
    if (caso == QLatin1String("chiave rotta")) {
        Scrivi(privata, "questa non è una chiave\n");
    } else if (caso == QLatin1String("chiave mancante")) {
        privata = d.filePath(QStringLiteral("nessuna"));
    } else if (caso == QLatin1String("dentro")) {
        manifesto = rilascio + QStringLiteral("/manifesto.txt");
    } else if (caso == QLatin1String("non scrivibile")) {
        // In this path tarvenna is a file of the release, not a folder, so the manifesto cannot be
        // created there.
        manifesto = rilascio + QStringLiteral("/tarvenna/manifesto.txt");
    } else if (caso == QLatin1String("senza versione")) {
        // Drops the option together with its value; the other arguments stay valid.
        opzioni.clear();
    } else if (caso == QLatin1String("opzione")) {
        opzioni << QStringLiteral("--firma-anche-questo");
    }
    QByteArray uscita;
    const int esito =
        Esegui(QStringList{QStringLiteral("firma"), QStringLiteral("--chiave"), privata} + opzioni +
                   QStringList{rilascio, manifesto},
               &uscita);
    QVERIFY2(esito == codice, uscita.constData());
    if (codice == 0) {
        QString perche;
        // Reads the result as an updater would, with the public key taken from the file that the
        // tool wrote.
        const std::optional<Manifesto> m = LeggiManifesto(
            Leggi(manifesto),
            QByteArray::fromHex(Leggi(d.filePath(QStringLiteral("pubblica"))).trimmed()), &perche);
        QVERIFY2(m, qPrintable(perche));
        QCOMPARE(m->versione, QStringLiteral("2.0.2"));
        QCOMPARE(m->file.size(), 2);
    } else {
        // Names the first path again instead of using manifesto, which two of the cases have
        // pointed elsewhere.
        QCOMPARE(Leggi(d.filePath(QStringLiteral("manifesto.txt"))),
                 QByteArray("manifesto di prima"));
        QVERIFY(!QFileInfo::exists(rilascio + QStringLiteral("/manifesto.txt")));
    }
}

void TestManifesto::strumentoFirmaDiscoPieno() {
    if (!ComeRadice()) {
        QSKIP("serve root per montare un file system piccolo");
    }
    QTemporaryDir d;
    const QString privata = d.filePath(QStringLiteral("privata"));
    QCOMPARE(Esegui({QStringLiteral("chiavi"), privata, d.filePath(QStringLiteral("pubblica"))}),
             0);
    const QString rilascio = d.filePath(QStringLiteral("rilascio"));
    // Each file adds a line of over 100 bytes to the manifest, so 200 of them make more than
    // 20,000 bytes, while the older manifest written below is tiny.
    for (int i = 0; i < 200; ++i) {
        Scrivi(rilascio + QStringLiteral("/file-con-un-nome-lungo-%1.dat").arg(i), "x");
    }
    FileSystemPieno pieno(8);
    QVERIFY(pieno.Montato());
    const QString manifesto = pieno.Percorso(QStringLiteral("manifesto.txt"));
    Scrivi(manifesto, "manifesto di prima");
    QByteArray uscita;
    const int esito =
        Esegui({QStringLiteral("firma"), QStringLiteral("--chiave"), privata,
                QStringLiteral("--versione"), QStringLiteral("2.0.2"), rilascio, manifesto},
               &uscita);
    const QByteArray dopo = Leggi(manifesto);
    // Hidden files are listed too, so that a partly written temporary file with a leading dot
    // would not go unnoticed.
    const QStringList rimasti = QDir(pieno.Cartella()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(esito, 1);
    QVERIFY2(uscita.contains("impossibile scrivere il manifesto"), uscita.constData());
    // The old manifest must survive whole: a tool that emptied it before writing the new one would
    // lose it when the space ran out.
    QCOMPARE(dopo, QByteArray("manifesto di prima"));
    QCOMPARE(rimasti, QStringList{QStringLiteral("manifesto.txt")});
}

// No test here needs a window, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestManifesto)
#include "tst_manifesto.moc"
