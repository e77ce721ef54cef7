#pragma once

#include <QString>
#include <functional>
#include <optional>

struct Contesto;

// The hand-over to the updater, a separate program delivered beside this one. The program writes
// into the shared folder a file that describes the installed program, copies the updater there
// and starts the copy, which can then replace the program's files (itself included) while it
// runs. Nothing comes back from the updater.
//
//   "Programma.inf"          in the shared folder: section [Programma], keys Programma (the
//                            program's name), Versione (its version text) and Percorso (the
//                            program's folder), in that order. Rewritten whole at every use.
//   "tarvenna-aggiorna"      the updater, in the program's folder.
//   "tarvenna-aggiorna-tmp"  its working copy in the shared folder, replaced at every use.

inline const QString NomeFileProgrammaInf = QStringLiteral("Programma.inf");
inline const QString SezioneProgrammaInf = QStringLiteral("Programma");
inline const QString ChiaveProgrammaInfProgramma = QStringLiteral("Programma");
inline const QString ChiaveProgrammaInfVersione = QStringLiteral("Versione");
inline const QString ChiaveProgrammaInfPercorso = QStringLiteral("Percorso");
inline const QString NomeProgramma = QStringLiteral("Tarvenna");
#ifdef Q_OS_WIN
inline const QString NomeAggiornatore = QStringLiteral("tarvenna-aggiorna.exe");
inline const QString NomeCopiaAggiornatore = QStringLiteral("tarvenna-aggiorna-tmp.exe");
#else
inline const QString NomeAggiornatore = QStringLiteral("tarvenna-aggiorna");
inline const QString NomeCopiaAggiornatore = QStringLiteral("tarvenna-aggiorna-tmp");
#endif

enum class EsitoConsegna {
    Rifiutato,             // the user answered No: nothing written
    Avviato,               // hand-off file written, updater copied and started
    AggiornatoreMancante,  // no updater beside the program (the hand-off file is written all the
                           // same)
    NonPreparato,          // the hand-off file or the copy could not be written: nothing started
    NonAvviato             // both written, but the copy could not be started
};

// Starts a program detached, with no arguments, in the current folder; false when it could not
// be started. The program does not wait for it.
using AvviaProgramma = std::function<bool(const QString& programma)>;
bool AvviaStaccato(const QString& programma);

// The startup window's "Aggiornamento on line", after the focus went to OK: asks whether to look
// for updates; on Yes writes the hand-off file, copies the updater into the shared folder and
// starts the copy with `avvia`, telling the user through the context's dialogs when any of that
// could not be done. An old hand-off file or copy stays as it was until its replacement is
// complete.
EsitoConsegna AggiornamentoOnLine(const Contesto& c, const AvviaProgramma& avvia = AvviaStaccato);

// The installed program as the hand-off file in `cartellaCondivisa` describes it; nothing when
// the file is missing or lacks the program's name, version or folder.
struct ProgrammaInstallato {
    QString programma;
    QString versione;
    QString cartella;
};
std::optional<ProgrammaInstallato> LeggiProgrammaInf(const QString& cartellaCondivisa);
