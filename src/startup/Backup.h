#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "archive/ControlloStruttura.h"
#include "core/CodiciErrore.h"

struct Contesto;

// Backups of an archive and their restore.
//
// A backup is a file named ddmmyy + "-" + the archive's file name (171226-Archivio.mdb; a server
// archive's is a dump of its own kind, 171226-Ufficio.pgdump) in the
// backup folder that the archive's configuration names; a later backup of the same archive on
// the same day replaces that day's file, and the folder is never cleaned. Each backup is a
// consistent snapshot of the live archive, written under a temporary name and renamed only once
// complete and on the disk, so a backup that fails leaves that day's earlier one as it was.

// ddmmyy-<archive file name>.
QString NomeFileBackup(const QString& nomeArchivio, const QDate& giorno);

struct EsitoBackup {
    ErroreDB errore;
    QString file;  // the backup file written (or that was to be written)
    // Empty, or what the user is told about the folder: the one named could not be used here and
    // the backup went into the default one.
    QString avviso;
    bool ok() const { return errore.ok(); }
};

// The folder a backup of the archive goes into when its configuration names `indicata`: that
// folder, or the user's default one when the text is empty, or when it cannot name a folder on
// this computer: a path of Windows (a drive letter, a \\server share) on another system, or a
// path that is not complete (which would be taken from wherever the program was started). In
// those two cases `avviso` says so.
QString CartellaBackupDaUsare(const QString& indicata, QString* avviso = nullptr);

// Backs up the archive at PercorsoArchivio into `cartella` (created when missing, one level only),
// as CartellaBackupDaUsare gives it.
EsitoBackup EseguiBackupArchivio(Contesto& c, const QString& cartella,
                                 const QDate& giorno = QDate::currentDate());

// What the user is told about a backup that failed: what went wrong, and that the earlier backup
// is untouched.
QString MessaggioBackupNonEseguito(const EsitoBackup& esito);

// The backup the user asks for with a window's button: the question "ESEGUO IL SALVATAGGIO
// ARCHIVIO SU HARD DISK?", the backup into `cartella` with `clessidra` showing the hourglass, then
// "PROCEDURA TERMINATA" or what failed.
void EseguiBackupManuale(Contesto& c, const QString& cartella,
                         const std::function<void(bool)>& clessidra = {});

// An archive on another computer is never saved automatically: one whose path is a share name
// (\\server\share\..., or //server/share/...) and, on Linux, one on a mounted network file system
// (NFS, SMB/CIFS, SSHFS and the like, also as mounted by the desktop's file manager), and an
// archive on a server, which every copy of the program in the office opens.
bool ArchivioInRete(const QString& percorso);
// The file-system types, as the system names them ("nfs4", "cifs", "fuse.sshfs"), that live on
// another computer.
bool FileSystemDiRete(const QString& tipo);

// The automatic save of the main window's load: when the archive's configuration asks for it and
// the archive is not on another computer, backs it up into the configured folder without a
// question. A backup that fails is told to the user at once, in one message; the load goes on.
// Gives back only the failures the load handles itself (no archive, no table), so that the
// archive is created.
ErroreDB ControllaSalvataggioAutomatico(Contesto& c);

// The backups found in a folder: at most `massimo`, newest first; equal dates by name, and the
// files whose name does not begin with a date last. Nothing when the folder holds no file at all
// or is not there.
struct VoceBackup {
    QString nome;
    QDate data;  // invalid when the name does not begin with ddmmyy
};
std::optional<QList<VoceBackup>> ElencaBackup(const QString& cartella, int massimo = 1000);

// The date a backup's name begins with, as dd/mm/yyyy; empty when it begins with none.
QString DataBackupDaNome(const QString& nome);

// The folder of the safety copy "copia.mdb" that a restore makes of the archive first: the
// program's folder when the program may write there, else the folder of its settings file. A
// file already there under that name (an earlier safety copy, or an archive) is never replaced:
// the copy takes the next free name, "copia (2).mdb" and so on ("copia.pgdump" for a server
// archive).
QString CartellaCopiaSicurezza(const Contesto& c);
inline const QString NomeCopiaSicurezza = QStringLiteral("copia.mdb");

// Puts the backup file in the place of the archive at PercorsoArchivio: checks that the file is an
// archive this program can take, then, holding the archive so that no other copy writes in
// between, makes the safety copy of the archive and writes the backup into it in one
// transaction. Nothing is changed unless every step before the last succeeded, and the last
// changes the archive whole or not at all.
struct EsitoRipristino {
    enum class Passo { Verifica, CopiaSicurezza, Scrittura, Fatto };
    Passo passo = Passo::Verifica;  // the step that failed, or Fatto
    ErroreDB errore;
    QString copiaSicurezza;  // the safety copy, once made
    bool ok() const { return passo == Passo::Fatto; }
};
EsitoRipristino RipristinaArchivio(Contesto& c, const QString& fileBackup);

// What the user is told about a restore that failed.
QString MessaggioRipristinoNonEseguito(const EsitoRipristino& esito);

// The restore as the configuration window's button runs it: the two confirmations (the typed
// word "SI" in any letter case), the checks of the folder and of the selected backup, the main
// window closed, RipristinaArchivio, the structure check that brings an older backup up to date,
// and the main window opened again. True when the archive was restored.
struct PassiRipristino {
    std::function<bool()> ChiudiPrincipale;  // false when the main window cannot close now
    std::function<void()> ApriPrincipale;
    std::function<EsitoControllo()> ControlloStruttura;
    std::function<void(bool)> Clessidra;  // the hourglass on (true) and off while it works
};
bool RipristinaBackup(Contesto& c, const QString& cartella, const QString& selezionato,
                      const PassiRipristino& passi);
