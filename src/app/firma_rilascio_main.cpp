// tarvenna-firma-rilascio: makes the maker's key pair, and the signed manifest of a release.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <optional>

#include "core/Salvataggio.h"
#include "update/Manifesto.h"

namespace {
// A command line tool with two commands: one makes a key pair and stores each half as a line of
// hex, the other describes a folder in a manifest, signs it and writes it out. `main` picks the
// command by the first argument and passes on the rest with the two output streams. Both commands
// write through the same helper, and the private key file made by the first is what the second
// reads back. Results go to standard output, errors to standard error, and the exit code tells a
// wrong call from an operation that failed.
constexpr int Riuscito = 0;
constexpr int NonRiuscito = 1;
constexpr int Uso = 2;

const char* const Aiuto =
    "tarvenna-firma-rilascio: le chiavi del produttore e il manifesto firmato di una versione.\n"
    "\n"
    "uso:\n"
    "  tarvenna-firma-rilascio chiavi PRIVATA PUBBLICA\n"
    "      crea una coppia di chiavi: la chiave privata in PRIVATA (leggibile solo dal\n"
    "      proprietario; da custodire fuori dal repository) e la riga della chiave pubblica in\n"
    "      PUBBLICA (va in src/update/chiave-pubblica.txt)\n"
    "  tarvenna-firma-rilascio firma --chiave PRIVATA --versione VERSIONE [--programma NOME]\n"
    "                                [--cartella-file PERCORSO] CARTELLA MANIFESTO\n"
    "      scrive in MANIFESTO il manifesto, firmato con la chiave in PRIVATA, di tutti i file\n"
    "      di CARTELLA (sottocartelle comprese) come vanno nella cartella del programma;\n"
    "      NOME: il programma (Tarvenna); PERCORSO: dove stanno i file rispetto all'indirizzo\n"
    "      del manifesto (predefinito: accanto al manifesto)\n"
    "\n"
    "Esce con 0 se riesce, 1 se l'operazione non riesce, 2 se gli argomenti sono errati.\n";

// A key file holds one line of hex digits.
std::optional<QByteArray> LeggiChiavePrivata(const QString& file, QString* errore) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *errore = QStringLiteral("impossibile leggere la chiave privata \"%1\"").arg(file);
        return std::nullopt;
    }
    // The read is capped at 4096 bytes, so a wrong and very large file is not loaded whole.
    // Trimming drops the newline that `Chiavi` puts after the digits.
    const QByteArray testo = f.read(4096).trimmed();
    const QByteArray chiave = QByteArray::fromHex(testo);
    // `fromHex` skips characters that are not hex digits, so the length alone proves little.
    // Encoding the result again and comparing exposes anything skipped: "0a zz" decodes to one
    // byte, which gives back "0a" and does not match. Lowering the text lets uppercase digits
    // pass.
    if (chiave.size() != LunghezzaChiavePrivata || chiave.toHex() != testo.toLower()) {
        *errore = QStringLiteral("\"%1\" non contiene una chiave privata").arg(file);
        return std::nullopt;
    }
    return chiave;
}

// QSaveFile collects the content in a temporary file and replaces the target only on commit, so a
// return before the last line leaves whatever was at `file` as it was.
EsitoSalvataggio ScriviFile(const QString& file, const QByteArray& contenuto, bool privato) {
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        return EsitoSalvataggio::Fallito(f.errorString());
    }
    // The permissions are narrowed while the file is still empty, so no byte of the key is written
    // under the default ones. If that fails, nothing is saved. The error text is copied before the
    // cancel so that the cancel cannot alter it.
    if (privato && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString motivo = f.errorString();
        f.cancelWriting();
        return EsitoSalvataggio::Fallito(motivo);
    }
    if (EsitoSalvataggio scritto = ScriviTutto(f, contenuto); !scritto) {
        return scritto;
    }
    return ConcludiSalvataggio(f);
}

int Chiavi(const QStringList& argomenti, QTextStream& out, QTextStream& err) {
    if (argomenti.size() != 2) {
        err << Aiuto;
        return Uso;
    }
    const QString privata = argomenti.at(0);
    const QString pubblica = argomenti.at(1);
    // A key pair already made is never overwritten: releases signed with it would be orphaned.
    for (const QString& file : {privata, pubblica}) {
        // Both paths are tested before any key is made, so a PUBBLICA that already exists stops
        // the command without leaving a new private key behind.
        if (QFileInfo::exists(file)) {
            err << QStringLiteral("\"%1\" esiste già: non viene sovrascritto").arg(file)
                << Qt::endl;
            return NonRiuscito;
        }
    }
    const CoppiaChiavi chiavi = CreaChiavi();
    // An empty private half is how a failed creation shows itself; nothing has been written yet.
    if (chiavi.privata.isEmpty()) {
        err << QStringLiteral("impossibile creare la coppia di chiavi") << Qt::endl;
        return NonRiuscito;
    }
    // The private half goes first: if it cannot be stored, no public key is published that nobody
    // could sign for.
    if (const EsitoSalvataggio e = ScriviFile(privata, chiavi.privata.toHex() + '\n', true); !e) {
        err << QStringLiteral("impossibile scrivere la chiave privata \"%1\": %2")
                   .arg(privata, e.errore)
            << Qt::endl;
        return NonRiuscito;
    }
    if (const EsitoSalvataggio e = ScriviFile(pubblica, chiavi.pubblica.toHex() + '\n', false);
        !e) {
        err << QStringLiteral("impossibile scrivere la chiave pubblica \"%1\": %2")
                   .arg(pubblica, e.errore)
            << Qt::endl;
        return NonRiuscito;
    }
    out << QStringLiteral("chiave pubblica: ") << QString::fromLatin1(chiavi.pubblica.toHex())
        << Qt::endl;
    return Riuscito;
}

// Checks the arguments, loads the key, builds the manifest from the folder, signs it, verifies the
// result and only then writes it, so an earlier failure leaves no output file. `errore` is shared
// by the steps that report a reason.
int Firma(const QStringList& argomenti, QTextStream& out, QTextStream& err) {
    QString chiave, versione, cartellaFile, programma = QStringLiteral("Tarvenna");
    QStringList posizionali;
    for (qsizetype i = 0; i < argomenti.size(); ++i) {
        const QString& a = argomenti.at(i);
        // Points at the variable the option fills, or is null when the argument is not a known
        // option. A repeated option overwrites the earlier value.
        QString* valore = a == QLatin1String("--chiave")          ? &chiave
                          : a == QLatin1String("--versione")      ? &versione
                          : a == QLatin1String("--programma")     ? &programma
                          : a == QLatin1String("--cartella-file") ? &cartellaFile
                                                                  : nullptr;
        if (valore != nullptr) {
            // The index moves on to the value here, so the loop does not see it as an argument of
            // its own. With three arguments and `--chiave` last, `i` goes from 2 to 3, equals the
            // size, and the call is refused.
            if (++i == argomenti.size()) {
                err << Aiuto;
                return Uso;
            }
            *valore = argomenti.at(i);
        } else if (a.startsWith(QLatin1String("--"))) {
            err << Aiuto;
            return Uso;
        } else {
            posizionali << a;
        }
    }
    // `programma` has a default, so it is blank only if passed that way. `cartellaFile` may stay
    // empty, which means the files lie beside the manifest. Line breaks are refused in all three
    // texts that go into the manifest.
    if (chiave.isEmpty() || versione.trimmed().isEmpty() || programma.trimmed().isEmpty() ||
        posizionali.size() != 2 || versione.contains(QLatin1Char('\n')) ||
        programma.contains(QLatin1Char('\n')) || cartellaFile.contains(QLatin1Char('\n'))) {
        err << Aiuto;
        return Uso;
    }
    QString errore;
    const std::optional<QByteArray> privata = LeggiChiavePrivata(chiave, &errore);
    if (!privata) {
        err << errore << Qt::endl;
        return NonRiuscito;
    }
    const QString cartella = posizionali.at(0);
    const QString uscita = posizionali.at(1);
    std::optional<Manifesto> m = ManifestoDiCartella(cartella, programma, versione, &errore);
    if (!m) {
        err << errore << Qt::endl;
        return NonRiuscito;
    }
    // This has to be set before signing, so that the signed manifest carries the location of the
    // files.
    m->cartella = cartellaFile;
    // Canonical paths resolve links and "..", so another spelling of the same folder is still
    // recognised. The closing slash keeps siblings apart: with `/r/1/` as prefix, `/r/1/sub/`
    // matches but `/r/10/` does not.
    const QString dentro = QFileInfo(cartella).canonicalFilePath() + QLatin1Char('/');
    // The folder of the output is resolved, not the output itself, because `canonicalFilePath`
    // returns an empty string for a file that does not exist yet.
    if (QFileInfo(QFileInfo(uscita).absolutePath())
            .canonicalFilePath()
            .append(QLatin1Char('/'))
            .startsWith(dentro)) {
        err << QStringLiteral("il manifesto non può stare nella cartella dei file della versione")
            << Qt::endl;
        return NonRiuscito;
    }
    const QByteArray firmato = FirmaManifesto(*m, *privata);
    // Read back as the updater reads it: a manifest this tool writes is one the updater accepts.
    if (firmato.isEmpty() || !LeggiManifesto(firmato, ChiavePubblicaDi(*privata), &errore)) {
        err << QStringLiteral("manifesto non valido: ") << errore << Qt::endl;
        return NonRiuscito;
    }
    if (const EsitoSalvataggio e = ScriviFile(uscita, firmato, false); !e) {
        err << QStringLiteral("impossibile scrivere il manifesto \"%1\": %2").arg(uscita, e.errore)
            << Qt::endl;
        return NonRiuscito;
    }
    // The public key is derived from the private one in use, so it can be compared with the line
    // `chiavi` printed when the pair was made.
    out << QStringLiteral("%1 %2: %3 file, firmato con la chiave pubblica %4")
               .arg(programma, versione)
               .arg(m->file.size())
               .arg(QString::fromLatin1(ChiavePubblicaDi(*privata).toHex()))
        << Qt::endl;
    return Riuscito;
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList argomenti = QCoreApplication::arguments().mid(1);
    // The same text serves two cases: asked for with `--help` it is normal output and exit code 0;
    // with no arguments it is an error and exit code 2.
    if (argomenti.isEmpty() || argomenti.front() == QLatin1String("--help")) {
        (argomenti.isEmpty() ? err : out) << Aiuto;
        return argomenti.isEmpty() ? Uso : Riuscito;
    }
    if (argomenti.front() == QLatin1String("chiavi")) {
        return Chiavi(argomenti.mid(1), out, err);
    }
    if (argomenti.front() == QLatin1String("firma")) {
        return Firma(argomenti.mid(1), out, err);
    }
    // Reached when the first argument is no known command.
    err << Aiuto;
    return Uso;
}
