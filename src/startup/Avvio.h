#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "archive/IndirizzoServer.h"
#include "archive/Percorsi.h"
#include "core/CodiciErrore.h"

struct Contesto;

// What the startup window does without a window: settling the run's folders, the two files beside
// the program that remember the archive last chosen (their names and places are in
// archive/Percorsi.h, where every subsystem finds them), the archive list, the move of an archive
// left by an older installation, the backup settings shown for the chosen archive, and the
// hourglass around the window's long operations.

inline const QString NomeArchivioPredefinito = QStringLiteral("Archivio.mdb");
// The archive list shows the files whose name ends with "mdb" (any letter case), and the
// connection files of the archives on a server beside them.
inline const QStringList FiltriArchivi = {QStringLiteral("*mdb"),
                                          QStringLiteral("*.") + EstensioneServer};

// Where an older installation kept its only archive: Program Files + "Tarvenna\Archivio.mdb".
QString PercorsoArchivioVecchio();

// Settles the run's folders and files, in order: the version, the program folder (with the
// localised "Programmi" tried when the folder holds no file), the shared folder (created), the
// write test that decides where the settings file lives, the default archives folder, the seeding
// of the settings file from an older installation, and the creation of the default archives
// folder. Gives back the first line of "Percorso.txt" as it was found, before anything rewrote it
// (nothing when there was no such file).
std::optional<QString> SistemaCartelle(Contesto& c);

// Seeds the settings file from an older installation's "Percorso.txt": when there is no settings
// file and the archive path file names an archive other than the old default one, its folder
// becomes the saved archives folder (no name is saved).
void ControllaEsistenzaFileInf(const Contesto& c);

// The saved archives folder and archive name (empty when not saved).
struct ImpostazioniSalvate {
    QString percorso;
    QString nome;
};
ImpostazioniSalvate LeggiImpostazioni(const Contesto& c);

// Saves the archives folder, then the archive name, into the settings file. Gives the reason when
// the file could not be written.
EsitoSalvataggio MemorizzaPercorso(const Contesto& c, const QString& percorso, const QString& nome);

// Publishes the chosen archive for the run (NomeArchivio, PercorsoCartellaArchivi,
// PercorsoArchivio) and rewrites "Percorso.txt" with its path. Gives the reason when the file
// could not be written; the run's values are set all the same.
EsitoSalvataggio AggiornaDBPath_e_Variabili(Contesto& c, const QString& percorso,
                                            const QString& nome);

// The archive files of a folder, sorted by name without regard to case; on failure the error's
// number and description (76 for a folder that is not there).
struct ElencoArchivi {
    QStringList nomi;
    int codice = 0;
    QString descrizione;
    bool ok() const { return codice == 0; }
};
ElencoArchivi LeggiElencoArchivi(const QString& cartella,
                                 const QStringList& filtri = FiltriArchivi);

// Moves the archive of an older installation into the default archives folder, when the default
// archive there holds no movement and the older installation's archive was the one in use
// (`rigaFilePercorso`: the first line of "Percorso.txt" found at start, nothing when there was no
// such file). The default archive is replaced at once by the complete copy, never left half
// written; the old file is then renamed, beside itself, to "Archivio-old<ddmmyyyy>-<time>.mdb" and
// "Percorso.txt" emptied. True when the move was made: the caller tells the user and ends the
// program, which is started again on the moved archive.
bool ControllaPercorsoArchivio(Contesto& c, const std::optional<QString>& rigaFilePercorso);

// The backup settings of the archive at PercorsoArchivio, as the startup window shows them.
struct ImpostazioniBackup {
    QString PercorsoBackup;
    bool SalvataggioAutomatico = false;
    QString LabelBackup;
    // Empty, or the reason the settings could not be read (which keeps the archive from being
    // opened).
    QString Messaggio;
    ErroreDB errore;
};
// `nome`: the archive's name as shown, for the frame's title.
ImpostazioniBackup CaricaImpostazioniBackup(Contesto& c, const QString& nome);

// Stores the backup folder and the automatic-save flag into the configuration row of the archive
// at PercorsoArchivio (the row is added when the archive has none). Gives the failure.
ErroreDB SalvaImpostazioniBackup(Contesto& c, const QString& cartella, bool automatico);

// Runs `lavoro` with the hourglass shown through `clessidra` (when there is one) for its whole
// length, and gives back what it gives.
template <typename Lavoro>
auto SottoClessidra(const std::function<void(bool)>& clessidra, Lavoro&& lavoro) {
    if (clessidra) {
        clessidra(true);
    }
    auto esito = lavoro();
    if (clessidra) {
        clessidra(false);
    }
    return esito;
}
