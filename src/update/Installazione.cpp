#include "update/Installazione.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "archive/Percorsi.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {
struct Passo {
    QString destinazione;
    QString nuovo;
    QString precedente;
    bool esisteva = false;
    bool nuovoScritto = false;
    bool precedenteFatto = false;
    bool sostituito = false;
};

constexpr QFileDevice::Permissions PermessiDati = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions PermessiProgramma =
    PermessiDati | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
    QFileDevice::ExeOther;

// Makes what was written reach the disk before the renames that rely on it. Space a file system
// grants late (network shares) is refused here, and then the file is not whole; a file system
// that cannot sync at all is no failure.
bool Sincronizza(int descrittore) {
#ifdef Q_OS_UNIX
    return ::fsync(descrittore) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
#else
    Q_UNUSED(descrittore);
    return true;
#endif
}

void SincronizzaCartella(const QString& cartella) {
#ifdef Q_OS_UNIX
    const int d = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
#else
    Q_UNUSED(cartella);
#endif
}

bool ScriviAccanto(const QString& sorgente, const QString& nuovo, bool eseguibile) {
    QFile da(sorgente);
    QFile a(nuovo);
    // A leftover of an earlier run is replaced, never written through: were it a link, the file
    // would land where it leads.
    QFile::remove(nuovo);
    if (!da.open(QIODevice::ReadOnly) || !a.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !a.setPermissions(eseguibile ? PermessiProgramma : PermessiDati)) {
        return false;
    }
    while (!da.atEnd()) {
        const QByteArray blocco = da.read(1 << 20);
        if ((blocco.isEmpty() && da.error() != QFileDevice::NoError) ||
            a.write(blocco) != blocco.size()) {
            return false;
        }
    }
    if (da.error() != QFileDevice::NoError || !a.flush() || !Sincronizza(a.handle())) {
        return false;
    }
    a.close();
    return a.error() == QFileDevice::NoError;
}

// The old file under a second name: a hard link where the file system has them (the target is
// never missing, and nothing is copied), a copy elsewhere.
bool ConservaPrecedente(const QString& destinazione, const QString& precedente) {
    QFile::remove(precedente);
    std::error_code errore;
    std::filesystem::create_hard_link(PercorsoDiSistema(destinazione),
                                      PercorsoDiSistema(precedente), errore);
    return !errore || CopiaSostituendo(destinazione, precedente, true).ok();
}

// Creates the missing folders above `cartella`, remembering them so that a failure can take them
// away again.
bool CreaCartelle(const QString& cartella, QStringList* create) {
    QStringList mancanti;
    for (QString c = QDir::cleanPath(cartella); !QFileInfo::exists(c); c = QFileInfo(c).path()) {
        mancanti.prepend(c);
    }
    for (const QString& c : mancanti) {
        if (!QDir().mkdir(c)) {
            return false;
        }
        create->append(c);
    }
    return true;
}

// Takes back whatever the installation changed, the replaced files first. False when an old file
// could not be put back: it then stays under its second name, and the message says where.
bool Annulla(QList<Passo>& passi, const QStringList& cartelleCreate, QString* nonRipristinato) {
    bool tutto = true;
    for (qsizetype i = passi.size() - 1; i >= 0; --i) {
        Passo& p = passi[i];
        if (p.sostituito) {
            const bool ripristinato = p.esisteva ? RinominaSostituendo(p.precedente, p.destinazione)
                                                 : QFile::remove(p.destinazione);
            if (!ripristinato) {
                tutto = false;
                p.precedenteFatto = false;  // the only copy of the old file: it stays
                if (nonRipristinato->isEmpty()) {
                    *nonRipristinato = p.esisteva ? p.precedente : p.destinazione;
                }
            }
        }
        if (p.nuovoScritto) {
            QFile::remove(p.nuovo);
        }
        if (p.precedenteFatto) {
            QFile::remove(p.precedente);
        }
    }
    for (qsizetype i = cartelleCreate.size() - 1; i >= 0; --i) {
        QDir().rmdir(cartelleCreate.at(i));
    }
    return tutto;
}

QString MessaggioAnnullato(QList<Passo>& passi, const QStringList& cartelleCreate,
                           const QString& perche) {
    QString nonRipristinato;
    if (Annulla(passi, cartelleCreate, &nonRipristinato)) {
        return perche + QStringLiteral(" La versione installata non è stata modificata.");
    }
    return perche +
           QStringLiteral(
               " ATTENZIONE: non è stato possibile rimettere al suo posto un file della "
               "versione installata; la sua copia è \"") +
           QDir::toNativeSeparators(nonRipristinato) + QStringLiteral("\".");
}

bool Collegamento(const QFileInfo& info) {
#ifdef Q_OS_WIN
    return info.isSymLink() || info.isJunction();
#else
    return info.isSymLink();
#endif
}
}  // namespace

QString ControllaCollegamenti(const QString& cartellaProgramma, const QStringList& percorsi) {
    const QString radice = QFileInfo(cartellaProgramma).canonicalFilePath();
    if (radice.isEmpty()) {
        return QStringLiteral(
                   "La cartella del programma \"%1\" non esiste: l'aggiornamento non "
                   "è stato installato.")
            .arg(QDir::toNativeSeparators(cartellaProgramma));
    }
    for (const QString& percorso : percorsi) {
        // The folders on the way; the file itself, a link or not, is replaced by a rename, which
        // never follows a link.
        QStringList cartelle = percorso.split(QLatin1Char('/'));
        cartelle.removeLast();
        QString passo = radice;
        for (const QString& nome : cartelle) {
            passo += QLatin1Char('/') + nome;
            const QFileInfo info(passo);
            if (Collegamento(info)) {
                return QStringLiteral(
                           "Aggiornamento rifiutato: \"%1\" nella cartella del programma è un "
                           "collegamento a \"%2\", e \"%3\" andrebbe fuori dalla cartella del "
                           "programma. L'aggiornamento non è stato installato.")
                    .arg(QDir::toNativeSeparators(passo),
                         QDir::toNativeSeparators(info.symLinkTarget()), percorso);
            }
            if (!info.exists()) {
                break;  // the rest is made new by the installation
            }
        }
    }
    return {};
}

bool CartellaScrivibile(const QString& cartella) {
    QTemporaryFile prova(UnisciPercorso(cartella, QStringLiteral(".tarvenna-prova-XXXXXX")));
    return QFileInfo(cartella).isDir() && prova.open();
}

QString InstallaFile(const QString& cartellaProgramma, const QList<FileDaInstallare>& file,
                     const Rinomina& rinomina) {
    const Rinomina rinominaAvanti = rinomina ? rinomina : Rinomina(RinominaSostituendo);
    QStringList percorsi;
    for (const FileDaInstallare& f : file) {
        percorsi << f.percorso;
    }
    if (QString rifiuto = ControllaCollegamenti(cartellaProgramma, percorsi); !rifiuto.isEmpty()) {
        return rifiuto;
    }
    // Every file under the folder as it really is, the links of its own path resolved.
    const QDir radice(QFileInfo(cartellaProgramma).canonicalFilePath());
    QList<Passo> passi;
    for (const FileDaInstallare& f : file) {
        Passo p;
        p.destinazione = QDir::cleanPath(radice.filePath(f.percorso));
        p.nuovo = p.destinazione + SuffissoNuovo;
        p.precedente = p.destinazione + SuffissoPrecedente;
        const QFileInfo info(p.destinazione);
        if (info.isDir()) {
            return QStringLiteral(
                       "Nella cartella del programma \"%1\" è una cartella, non un "
                       "file: l'aggiornamento non è stato installato.")
                .arg(QDir::toNativeSeparators(p.destinazione));
        }
        p.esisteva = info.exists() || info.isSymLink();
        passi << p;
    }

    QStringList cartelleCreate;
    for (qsizetype i = 0; i < passi.size(); ++i) {
        Passo& p = passi[i];
        const bool cartellaPronta = CreaCartelle(QFileInfo(p.destinazione).path(), &cartelleCreate);
        p.nuovoScritto = cartellaPronta;
        if (!cartellaPronta ||
            !ScriviAccanto(file.at(i).sorgente, p.nuovo, file.at(i).eseguibile)) {
            return MessaggioAnnullato(
                passi, cartelleCreate,
                QStringLiteral("Impossibile scrivere \"%1\" nella cartella del programma (disco "
                               "pieno o scrittura non permessa).")
                    .arg(QDir::toNativeSeparators(p.destinazione)));
        }
    }

    for (Passo& p : passi) {
        p.precedenteFatto = p.esisteva && ConservaPrecedente(p.destinazione, p.precedente);
        if (p.esisteva && !p.precedenteFatto) {
            return MessaggioAnnullato(
                passi, cartelleCreate,
                QStringLiteral("Impossibile conservare una copia di \"%1\" durante "
                               "l'installazione.")
                    .arg(QDir::toNativeSeparators(p.destinazione)));
        }
        if (!rinominaAvanti(p.nuovo, p.destinazione)) {
            return MessaggioAnnullato(passi, cartelleCreate,
                                      QStringLiteral("Impossibile mettere al suo posto \"%1\".")
                                          .arg(QDir::toNativeSeparators(p.destinazione)));
        }
        p.nuovoScritto = false;
        p.sostituito = true;
    }

    QStringList cartelle;
    for (const Passo& p : passi) {
        if (p.precedenteFatto) {
            QFile::remove(p.precedente);
        }
        const QString cartella = QFileInfo(p.destinazione).path();
        if (!cartelle.contains(cartella)) {
            cartelle << cartella;
            SincronizzaCartella(cartella);
        }
    }
    return {};
}
