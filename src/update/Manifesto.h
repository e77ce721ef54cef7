#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The release manifest: which version a release is and, for every file of it, where it goes in
// the program's folder, its size and its SHA-256 digest. The updater installs nothing that the
// manifest does not name, nor any file whose size or digest differs from it, and it trusts the
// manifest only when it carries a valid Ed25519 signature by the key of the program's maker.
//
// The manifest is UTF-8 text with LF line ends. Its first line holds the signature, which covers
// every byte after that line:
//
//   firma <the 64-byte Ed25519 signature, 128 hex digits>
//   TARVENNA-MANIFESTO 1
//   programma Tarvenna
//   versione 2.0.2
//   cartella 2.0.2/                                  (optional: where the files are, relative to
//                                                      the manifest's address; default: beside it)
//   file 755 1834528 <SHA-256, 64 hex digits> tarvenna
//   file 644 20480 <SHA-256> stampa.rpt
//
// A file line gives the mode (755 for a program, 644 for anything else), the size in bytes, the
// digest and the path inside the program's folder ('/' between folders), which is the rest of the
// line. Nothing else is accepted: a manifest that does not read exactly so is refused whole.

inline constexpr int LunghezzaChiavePubblica = 32;
inline constexpr int LunghezzaChiavePrivata = 64;
inline constexpr int LunghezzaFirma = 64;
inline constexpr int LunghezzaImpronta = 32;

struct FileManifesto {
    QString percorso;  // inside the program's folder, '/' between folders
    qint64 dimensione = 0;
    QByteArray sha256;  // the digest's 32 bytes
    bool eseguibile = false;
};

struct Manifesto {
    QString programma;
    QString versione;
    QString cartella;  // where the files are, relative to the manifest's address
    QList<FileManifesto> file;
};

// A path the manifest may name: relative, inside the program's folder, no "." or ".." step, no
// empty step, nothing a file name cannot hold on Linux or Windows, nor a name the installation
// uses for its own work files.
bool PercorsoAmmesso(const QString& percorso);

// The manifest in `testo` when its signature verifies against `chiavePubblica` (32 bytes) and
// every line of it reads as it should; otherwise nothing, and `errore` says why in Italian.
std::optional<Manifesto> LeggiManifesto(const QByteArray& testo, const QByteArray& chiavePubblica,
                                        QString* errore);

// The text that the signature covers, as LeggiManifesto reads it back.
QByteArray TestoManifesto(const Manifesto& manifesto);

// The signed manifest: the signature line by `chiavePrivata` (64 bytes, libsodium's secret key)
// followed by the text. Empty for a key of another length.
QByteArray FirmaManifesto(const Manifesto& manifesto, const QByteArray& chiavePrivata);
// The same for any text.
QByteArray FirmaTesto(const QByteArray& testo, const QByteArray& chiavePrivata);

// The SHA-256 digest of bytes that come in pieces (a download as it arrives).
class CalcoloImpronta {
  public:
    CalcoloImpronta();
    void Aggiungi(const QByteArray& byte);
    // The digest's 32 bytes; the calculation is over.
    QByteArray Risultato();

  private:
    alignas(64) unsigned char stato_[128];
};

// The digest of a file's contents, or nothing when it cannot be read.
std::optional<QByteArray> ImprontaFile(const QString& file);

// The manifest of a release folder: every file in it and its subfolders, sorted by path, a file
// that its owner may run marked 755. Nothing, with `errore` saying why, when a file cannot be
// read or its path is not one a manifest may name (a link counts as such: a release holds files).
std::optional<Manifesto> ManifestoDiCartella(const QString& cartella, const QString& programma,
                                             const QString& versione, QString* errore);

// Compares two release versions ("2.0.10", "2.1") component by component, each a whole number
// (its leading digits; none counts as 0), a missing component as 0: 2.1 is 2.1.0, 2.0.10 is
// newer than 2.0.9. Negative when `a` is older than `b`, 0 when the same, positive when newer.
int ConfrontaVersioni(const QString& a, const QString& b);

// The public key (32 bytes) of a secret key (64 bytes); empty for anything else.
QByteArray ChiavePubblicaDi(const QByteArray& chiavePrivata);

// A new key pair: the secret key (64 bytes) and the public key (32 bytes).
struct CoppiaChiavi {
    QByteArray privata;
    QByteArray pubblica;
};
CoppiaChiavi CreaChiavi();
