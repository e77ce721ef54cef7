#pragma once

#include <QString>
#include <filesystem>

#include "core/Salvataggio.h"

// The folders the program relies on outside the archive, and the small file operations on the
// files it keeps beside itself.
//
// The program was born on Windows, where its folders are the system's own (Program Files, the
// user's Documents, "C:\MVShared", "c:\BackupTarvenna\"); there they are used as they are. On
// Linux each maps onto the place a Linux user expects:
//
//   Program Files    /opt, where self-contained programs are installed (an older installation
//                    kept its archive in Program Files + "Tarvenna")
//   Documents        the XDG Documents folder (QStandardPaths)
//   Desktop          the XDG Desktop folder (QStandardPaths)
//   C:\MVShared      "MVShared" in the user's data folder (~/.local/share/MVShared)
//   c:\BackupTarvenna\   "BackupTarvenna" in the user's home folder
//
// Every root can be replaced by an environment variable, so that a test (or an administrator)
// can move the whole program into a folder of its choice without touching the user's home:
//
//   TARVENNA_CARTELLA_PROGRAMMA   the program's own folder (where "Percorso.txt" lives)
//   TARVENNA_PROGRAMMI            Program Files
//   TARVENNA_DOCUMENTI            Documents
//   TARVENNA_DESKTOP              Desktop
//   TARVENNA_CONDIVISA            the shared folder
//   TARVENNA_BACKUP               the default backup folder
//
// Paths are handed out with the platform's own separators and without a trailing one (the
// default backup folder keeps its trailing separator, as users have always seen it).

struct Contesto;

// The files the program keeps beside itself, which every subsystem may read:
//
//   "Percorso.txt"   in CartellaImpostazioni (the program's folder when the program may write
//                    there): one line, the full path of the archive last opened (an empty line:
//                    none chosen).
//   "Tarvenna.inf"   in CartellaImpostazioni: the settings file; section [Database], keys
//                    Percorso (the archives folder) and Nome (the archive's file name), and the
//                    settings of other subsystems in sections of their own.
//   "test.inf"       in the program's folder: written at every start to learn whether the program
//                    may write beside itself.
inline const QString NomeFilePercorso = QStringLiteral("Percorso.txt");
inline const QString NomeFileImpostazioni = QStringLiteral("Tarvenna.inf");
inline const QString NomeFileTest = QStringLiteral("test.inf");

// "Percorso.txt" and "Tarvenna.inf" of the run (in c.CartellaImpostazioni).
QString FilePercorso(const Contesto& c);
QString FileImpostazioni(const Contesto& c);

// The system folder of "CartellaProgrammi", "CartellaDocumenti" or "Desktop"; the empty text for
// any other key or when the system has no such folder.
QString CartellaSpeciale(const QString& chiave);

// The file of this user's own settings on this computer (the main window's size):
// "Tarvenna/Tarvenna.conf" in the user's configuration folder, or TARVENNA_IMPOSTAZIONI_UTENTE.
QString FileImpostazioniUtente();

// The folder the program runs from.
QString CartellaDelProgramma();
// The folder shared by every copy of the program on this computer ("C:\MVShared" on Windows).
QString CartellaCondivisaPredefinita();
// The backup folder an archive uses until its configuration names another ("c:\BackupTarvenna\").
QString CartellaBackupPredefinita();

// The text with the first occurrence of `cercato`, compared without regard to letter case,
// replaced by `sostituto`; unchanged when `cercato` does not occur (or is empty).
QString SostituisciTesto(const QString& testo, const QString& cercato, const QString& sostituto);

// Creates that one folder (not its parents). Every failure is ignored: a folder that is already
// there, a missing parent, no right to write.
void CreaCartella(const QString& cartella);

// `nome` inside `cartella`, with the platform's separators; a trailing separator of the folder is
// not doubled.
QString UnisciPercorso(const QString& cartella, const QString& nome);

// True when both texts name the same path: separators and "." or ".." steps do not matter, nor
// letter case where the file system ignores it (Windows).
bool StessoPercorso(const QString& a, const QString& b);

// The first line of a text file beside the program, without its line end; empty when the file is
// missing or empty.
QString LeggiPrimaRiga(const QString& file);
// Rewrites the whole file with one line, ended by a line break. The file is replaced at once, so
// a reader never finds it half written. Gives the reason when it could not be written.
EsitoSalvataggio ScriviRiga(const QString& file, const QString& riga);

// Replaces `destinazione` with a complete copy of `sorgente`: the copy is written beside it under
// a temporary name and renamed over it only once whole, so a failure at any point (a full disk, a
// read error) leaves the destination as it was. With `permessiDellaSorgente` the copy takes the
// source's permissions (a program stays runnable); otherwise it keeps those of the file it
// replaces. Gives the reason when the copy was not made.
EsitoSalvataggio CopiaSostituendo(const QString& sorgente, const QString& destinazione,
                                  bool permessiDellaSorgente = false);

// Renames `da` to `a` in one step, replacing a file already at `a` (a reader finds the old file or
// the new one, never none). Both must be on the same file system. False, with `da` left where it
// was, when the rename could not be made.
bool RinominaSostituendo(const QString& da, const QString& a);

// The path as the standard library's file operations take it (the file-name encoding Qt uses).
std::filesystem::path PercorsoDiSistema(const QString& percorso);
