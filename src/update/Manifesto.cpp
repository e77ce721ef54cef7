/*
 * Builds, signs, reads and checks the signed list of a release's files, using libsodium for
 * signatures and digests. On the making side ManifestoDiCartella walks a folder into a Manifesto,
 * TestoManifesto turns that into text and FirmaTesto puts the signature line in front. On the
 * reading side LeggiManifesto verifies that line over the raw bytes after it and then parses those
 * bytes line by line. Both sides apply PercorsoAmmesso to paths, and both refuse two paths that
 * differ only in letter case. ConfrontaVersioni stands apart and works on version strings alone.
 */
#include "update/Manifesto.h"

#include <sodium.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "update/Installazione.h"

namespace {
// The blank belongs to the prefix: its size is the offset at which the hex digits begin.
const QByteArray RigaFirma = QByteArrayLiteral("firma ");
const QByteArray Intestazione = QByteArrayLiteral("TARVENNA-MANIFESTO 1");
// No release is anywhere near this: a larger number is a fault, not a file.
constexpr qint64 DimensioneMassima = qint64(1) << 32;

// The static runs sodium_init once, on the first call, and keeps the outcome, a failure included,
// for the rest of the process. sodium_init gives 0 on success, 1 when it had already run and -1 on
// failure, hence the test for >= 0.
bool Sodio() {
    static const bool pronto = sodium_init() >= 0;
    return pronto;
}

// Lower-case hex digits of exactly `byte` bytes.
std::optional<QByteArray> DaEsadecimale(const QByteArray& testo, int byte) {
    if (testo.size() != 2 * byte) {
        return std::nullopt;
    }
    // QByteArray::fromHex skips characters that are not hex digits, so without this loop bad text
    // would come back as a shorter array instead of being refused.
    for (const char c : testo) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    return QByteArray::fromHex(testo);
}

std::optional<FileManifesto> LeggiRigaFile(const QByteArray& resto) {
    // "<mode> <size> <digest> <path>": the path is the rest of the line and may hold blanks.
    const QList<QByteArray> parti = resto.split(' ');
    // Fewer than four parts means a field or the path is absent; more than four is a path with
    // blanks in it.
    if (parti.size() < 4) {
        return std::nullopt;
    }
    FileManifesto f;
    if (parti.at(0) == "755") {
        f.eseguibile = true;
    } else if (parti.at(0) != "644") {
        return std::nullopt;
    }
    const QByteArray& dimensione = parti.at(1);
    // At most 12 digits keeps toLongLong far from overflow, and refusing leading zeros leaves each
    // size one spelling: "0" passes, "007" does not.
    if (dimensione.isEmpty() || dimensione.size() > 12 ||
        (dimensione.size() > 1 && dimensione.startsWith('0'))) {
        return std::nullopt;
    }
    for (const char c : dimensione) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    f.dimensione = dimensione.toLongLong();
    // The limit itself, 4294967296, still passes; it has ten digits, so the length test above does
    // not replace this one.
    if (f.dimensione > DimensioneMassima) {
        return std::nullopt;
    }
    const std::optional<QByteArray> impronta = DaEsadecimale(parti.at(2), LunghezzaImpronta);
    if (!impronta) {
        return std::nullopt;
    }
    f.sha256 = *impronta;
    // The 3 counts the blanks after mode, size and digest. For "644 20480 <64 digits> stampa.rpt"
    // the path starts at 3 + 5 + 64 + 3 = 75. Cutting the original bytes here keeps blanks inside
    // the path exactly as they were, double ones too.
    const qsizetype inizio = parti.at(0).size() + parti.at(1).size() + parti.at(2).size() + 3;
    const QByteArray percorso = resto.mid(inizio);
    f.percorso = QString::fromUtf8(percorso);
    // fromUtf8 puts a replacement character where bytes are not valid UTF-8, so converting back
    // and comparing finds a path that was altered on the way.
    if (f.percorso.toUtf8() != percorso || !PercorsoAmmesso(f.percorso)) {
        return std::nullopt;
    }
    return f;
}

QString Refuso(int riga) {
    return QStringLiteral("il manifesto degli aggiornamenti non è valido (riga %1)").arg(riga);
}
}  // namespace

bool PercorsoAmmesso(const QString& percorso) {
    if (percorso.isEmpty() || percorso.size() > 1024 || percorso.endsWith(SuffissoNuovo) ||
        percorso.endsWith(SuffissoPrecedente)) {
        return false;
    }
    // Banning the colon also rules out drive letters, and banning the backslash keeps Windows from
    // seeing a separator that the split on '/' below would miss.
    for (const QChar c : percorso) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\:*?\"<>|").contains(c)) {
            return false;
        }
    }
    // The split gives an empty step for a leading, doubled or trailing '/', so "/etc/x" fails on
    // its first step and absolute paths need no test of their own.
    for (const QString& passo : percorso.split(QLatin1Char('/'))) {
        // Windows drops a final dot or blank of a name: "tarvenna." would be another file there.
        if (passo.isEmpty() || passo == QLatin1String(".") || passo == QLatin1String("..") ||
            passo.endsWith(QLatin1Char('.')) || passo.endsWith(QLatin1Char(' '))) {
            return false;
        }
    }
    return true;
}

// Works in a fixed order: key length, signature line, signature, header, then the entries.
// Everything up to the signature check fails with the same message; later failures name the line
// or what is missing. A null errore is allowed.
std::optional<Manifesto> LeggiManifesto(const QByteArray& testo, const QByteArray& chiavePubblica,
                                        QString* errore) {
    auto rifiuta = [&](const QString& perche) {
        if (errore != nullptr) {
            *errore = perche;
        }
        return std::nullopt;
    };
    const QString nonFirmato =
        QStringLiteral("il manifesto degli aggiornamenti non porta la firma del produttore");
    // The verify call gets the key as a bare pointer and reads 32 bytes from it, so the length has
    // to be settled here.
    if (!Sodio() || chiavePubblica.size() != LunghezzaChiavePubblica) {
        return rifiuta(nonFirmato);
    }
    const qsizetype finePrima = testo.indexOf('\n');
    if (finePrima < 0 || !testo.startsWith(RigaFirma)) {
        return rifiuta(nonFirmato);
    }
    // Takes the digits between the prefix and the line feed. A carriage return before the line
    // feed would make 129 characters instead of 128 and be refused.
    const std::optional<QByteArray> firma =
        DaEsadecimale(testo.mid(RigaFirma.size(), finePrima - RigaFirma.size()), LunghezzaFirma);
    // The signature is checked over exactly these bytes; any trimming or change of line ends
    // before the check would make it fail.
    const QByteArray corpo = testo.mid(finePrima + 1);
    if (!firma || crypto_sign_verify_detached(
                      reinterpret_cast<const unsigned char*>(firma->constData()),
                      reinterpret_cast<const unsigned char*>(corpo.constData()),
                      static_cast<unsigned long long>(corpo.size()),
                      reinterpret_cast<const unsigned char*>(chiavePubblica.constData())) != 0) {
        return rifiuta(nonFirmato);
    }

    // Only what the signature covers is read from here on.
    QList<QByteArray> righe = corpo.split('\n');
    // The line feed that closes the text leaves one empty part at the end. Just one is dropped, so
    // a further blank line is refused below as an unknown key.
    if (!righe.isEmpty() && righe.back().isEmpty()) {
        righe.removeLast();
    }
    if (righe.isEmpty() || righe.front() != Intestazione) {
        return rifiuta(
            QStringLiteral("il manifesto degli aggiornamenti è di un formato che questo programma "
                           "di aggiornamento non conosce"));
    }
    Manifesto m;
    // A flag of its own, because "cartella" may have an empty value and the field being empty
    // would not show that the line was already seen.
    bool conCartella = false;
    QStringList visti;
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QByteArray& riga = righe.at(i);
        const int numero = static_cast<int>(i) + 2;
        const qsizetype spazio = riga.indexOf(' ');
        const QByteArray chiave = spazio < 0 ? riga : riga.left(spazio);
        const QByteArray valore = spazio < 0 ? QByteArray() : riga.mid(spazio + 1);
        // The isEmpty test on the field admits the key once; a second "programma" or "versione"
        // line, or one with a blank value, falls through to the refusal at the end.
        if (chiave == "programma" && m.programma.isEmpty() && !valore.trimmed().isEmpty()) {
            m.programma = QString::fromUtf8(valore);
        } else if (chiave == "versione" && m.versione.isEmpty() && !valore.trimmed().isEmpty()) {
            m.versione = QString::fromUtf8(valore);
        } else if (chiave == "cartella" && !conCartella) {
            conCartella = true;
            m.cartella = QString::fromUtf8(valore);
        } else if (chiave == "file") {
            const std::optional<FileManifesto> f = LeggiRigaFile(valore);
            // Two lines for one file (also differing only in letter case, one file on Windows)
            // would leave it to chance which one is installed.
            if (!f || visti.contains(f->percorso, Qt::CaseInsensitive)) {
                return rifiuta(Refuso(numero));
            }
            visti << f->percorso;
            m.file << *f;
        } else {
            return rifiuta(Refuso(numero));
        }
    }
    if (m.programma.isEmpty() || m.versione.isEmpty() || m.file.isEmpty()) {
        return rifiuta(
            QStringLiteral("il manifesto degli aggiornamenti non dice programma, versione e file"));
    }
    return m;
}

// Writes the values as they stand, without checks or escapes, so none may hold a line feed: it
// would begin a new line for LeggiManifesto. An empty cartella gets no line.
QByteArray TestoManifesto(const Manifesto& manifesto) {
    QByteArray testo = Intestazione + '\n';
    testo += "programma " + manifesto.programma.toUtf8() + '\n';
    testo += "versione " + manifesto.versione.toUtf8() + '\n';
    if (!manifesto.cartella.isEmpty()) {
        testo += "cartella " + manifesto.cartella.toUtf8() + '\n';
    }
    for (const FileManifesto& f : manifesto.file) {
        testo += "file " + QByteArray(f.eseguibile ? "755" : "644") + ' ' +
                 QByteArray::number(f.dimensione) + ' ' + f.sha256.toHex() + ' ' +
                 f.percorso.toUtf8() + '\n';
    }
    return testo;
}

QByteArray FirmaManifesto(const Manifesto& manifesto, const QByteArray& chiavePrivata) {
    return FirmaTesto(TestoManifesto(manifesto), chiavePrivata);
}

QByteArray FirmaTesto(const QByteArray& corpo, const QByteArray& chiavePrivata) {
    if (!Sodio() || chiavePrivata.size() != LunghezzaChiavePrivata) {
        return {};
    }
    // An Ed25519 signature is always 64 bytes, so the buffer is sized up front and the output
    // length is not asked for (nullptr).
    QByteArray firma(LunghezzaFirma, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(firma.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(corpo.constData()),
                         static_cast<unsigned long long>(corpo.size()),
                         reinterpret_cast<const unsigned char*>(chiavePrivata.constData()));
    return RigaFirma + firma.toHex() + '\n' + corpo;
}

// The header declares the state as 128 raw bytes, which spares its users sodium.h; this stops the
// build if libsodium's real state would not fit.
static_assert(sizeof(crypto_hash_sha256_state) <= 128);

CalcoloImpronta::CalcoloImpronta() {
    Sodio();
    crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(stato_));
}

void CalcoloImpronta::Aggiungi(const QByteArray& byte) {
    crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(stato_),
                              reinterpret_cast<const unsigned char*>(byte.constData()),
                              static_cast<unsigned long long>(byte.size()));
}

QByteArray CalcoloImpronta::Risultato() {
    QByteArray impronta(LunghezzaImpronta, '\0');
    crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(stato_),
                             reinterpret_cast<unsigned char*>(impronta.data()));
    return impronta;
}

// Reads in blocks of 1 MiB, so memory use does not grow with the file. An empty file is no
// failure: the loop is skipped and the digest is that of zero bytes.
std::optional<QByteArray> ImprontaFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    CalcoloImpronta impronta;
    while (!f.atEnd()) {
        const QByteArray blocco = f.read(1 << 20);
        if (blocco.isEmpty() && f.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        impronta.Aggiungi(blocco);
    }
    if (f.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return impronta.Risultato();
}

CoppiaChiavi CreaChiavi() {
    CoppiaChiavi c{QByteArray(LunghezzaChiavePrivata, '\0'),
                   QByteArray(LunghezzaChiavePubblica, '\0')};
    if (!Sodio()) {
        return {};
    }
    // libsodium takes the public key first, while CoppiaChiavi holds the secret one first; swapped
    // arguments would write 64 bytes into the 32-byte buffer.
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(c.pubblica.data()),
                        reinterpret_cast<unsigned char*>(c.privata.data()));
    return c;
}

std::optional<Manifesto> ManifestoDiCartella(const QString& cartella, const QString& programma,
                                             const QString& versione, QString* errore) {
    auto rifiuta = [&](const QString& perche) {
        if (errore != nullptr) {
            *errore = perche;
        }
        return std::nullopt;
    };
    const QDir radice(cartella);
    if (!radice.exists()) {
        return rifiuta(QStringLiteral("la cartella \"%1\" non esiste").arg(cartella));
    }
    Manifesto m{programma, versione, {}, {}};
    // Hidden and System bring in dot files as well as broken links and special files, so the
    // latter are met and refused below instead of being passed over unnoticed. Links to folders
    // are not followed.
    QDirIterator giro(cartella,
                      QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    QStringList percorsi;
    while (giro.hasNext()) {
        giro.next();
        const QFileInfo info = giro.fileInfo();
        const QString relativo = radice.relativeFilePath(info.filePath());
        // isSymLink comes first because isFile and isDir answer for the link's target.
        if (info.isSymLink() || (!info.isFile() && !info.isDir())) {
            return rifiuta(QStringLiteral("\"%1\" non è un file").arg(relativo));
        }
        // Folders are not recorded, so an empty one leaves no trace in the manifest.
        if (info.isFile()) {
            percorsi << relativo;
        }
    }
    // The iterator promises no order; sorting makes the same contents give the same text.
    percorsi.sort();
    QSet<QString> visti;
    for (const QString& relativo : percorsi) {
        if (!PercorsoAmmesso(relativo)) {
            return rifiuta(
                QStringLiteral("il nome \"%1\" non può essere installato").arg(relativo));
        }
        // One file on Windows, and LeggiManifesto refuses such a manifest.
        if (visti.contains(relativo.toLower())) {
            return rifiuta(QStringLiteral("\"%1\" c'è due volte, con lettere maiuscole e "
                                          "minuscole diverse")
                               .arg(relativo));
        }
        visti.insert(relativo.toLower());
        const QString completo = radice.filePath(relativo);
        const std::optional<QByteArray> impronta = ImprontaFile(completo);
        if (!impronta) {
            return rifiuta(QStringLiteral("impossibile leggere \"%1\"").arg(relativo));
        }
        // Size and mode are read after the digest, in a separate step, so the folder must not
        // change while this runs.
        const QFileInfo info(completo);
        m.file << FileManifesto{relativo, info.size(), *impronta,
                                info.permission(QFileDevice::ExeOwner)};
    }
    if (m.file.isEmpty()) {
        return rifiuta(QStringLiteral("la cartella \"%1\" non contiene file").arg(cartella));
    }
    return m;
}

QByteArray ChiavePubblicaDi(const QByteArray& chiavePrivata) {
    if (!Sodio() || chiavePrivata.size() != LunghezzaChiavePrivata) {
        return {};
    }
    QByteArray pubblica(LunghezzaChiavePubblica, '\0');
    // libsodium's secret key carries the public key in its second half, so this extracts it and
    // needs no other input.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(pubblica.data()),
                                 reinterpret_cast<const unsigned char*>(chiavePrivata.constData()));
    return pubblica;
}

namespace {
// A version component's number as its digits without leading zeros, so that numbers of any
// length compare by length first.
QStringView NumeroComponente(QStringView parte) {
    qsizetype cifre = 0;
    while (cifre < parte.size() && parte.at(cifre) >= QLatin1Char('0') &&
           parte.at(cifre) <= QLatin1Char('9')) {
        ++cifre;
    }
    // Zeros are dropped from the digits alone: "010rc2" gives "10", while "0", "rc" and an empty
    // part all give an empty view, which stands for 0.
    qsizetype zeri = 0;
    while (zeri < cifre && parte.at(zeri) == QLatin1Char('0')) {
        ++zeri;
    }
    return parte.mid(zeri, cifre - zeri);
}
}  // namespace

int ConfrontaVersioni(const QString& a, const QString& b) {
    // The parts are views into a and b, not copies, and hold good while those strings live.
    const QList<QStringView> pa = QStringView(a).trimmed().split(QLatin1Char('.'));
    const QList<QStringView> pb = QStringView(b).trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const QStringView x = i < pa.size() ? NumeroComponente(pa.at(i)) : QStringView();
        const QStringView y = i < pb.size() ? NumeroComponente(pb.at(i)) : QStringView();
        // Without leading zeros, more digits means a larger number: for 2.0.10 against 2.0.9 the
        // third parts have sizes 2 and 1, which gives 1.
        if (x.size() != y.size()) {
            return x.size() < y.size() ? -1 : 1;
        }
        // At equal length, comparing digit by digit gives the numeric order, with no conversion
        // that could overflow.
        if (const int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}
