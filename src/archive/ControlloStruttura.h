#pragma once

#include <QString>
#include <functional>

#include "core/CodiciErrore.h"

struct Contesto;

// The structure check: creates the archive at PercorsoArchivio when no file is there, then table
// by table creates what is missing (tables, fields, indexes) without touching what exists, sets
// the closed flag of old movements to 0, builds the summary of the movements when any piece of it
// is missing (RiepilogoMovimenti.h) and makes a registry card for every name that movements use
// and the registry lacks. Run twice, the second run changes nothing.
struct EsitoControllo {
    // Success, or the failure that stopped the whole check (a file that is not an archive is
    // never written to; a folder that does not exist, when there is no default to fall back to).
    ErroreDB errore;
    // The procedures that could not be done, skipped as the check goes on.
    int saltati = 0;
};

// `riga` receives each procedure's progress text as it ends, then "COMANDO ESEGUITO".
// When `ripiegaSuPredefinito` is set, a path in a folder that does not exist is replaced, for the
// rest of the run, by the default archive path.
EsitoControllo CreaDB(Contesto& c, const std::function<void(const QString&)>& riga,
                      bool ripiegaSuPredefinito);

// The probe the main window's load runs before it reads anything: whether the archive at
// `percorso` is there with every table of the schema. It changes nothing but the indexes an
// older archive with every table lacks, which it makes (ControllaIndici) when the archive lets
// it write now, and otherwise leaves for the next opening.
// FileNonTrovato when no file is there, TabellaNonTrovata naming the first table missing (both
// mean the structure check is to run), else the failure of opening it (busy, not an archive,
// damaged, unreachable) or success. While it makes them, `avviso` shows AvvisoPreparazione (then
// an empty text).
ErroreDB SondaStruttura(const QString& percorso,
                        const std::function<void(const QString&)>& avviso = {});

class Archivio;
struct DefinizioneTabella;
// One table procedure, inside the caller's write transaction on `a`: the table with its first
// field when it is missing, then every missing field after the existing ones, then every missing
// index. An existing field is never changed, whatever its type or size; a table without the
// indexed field gets no index. A refused piece is skipped; a busy archive or a failure of the
// whole file throws EccezioneDB.
void ControllaTabella(Archivio& a, const DefinizioneTabella& tabella);
// Its last part alone: every missing index whose fields the table has.
void ControllaIndici(Archivio& a, const DefinizioneTabella& tabella);

// The two repairs that close the check, also usable on their own.
// Movements without a closed flag get 0, inside the caller's write transaction (throws
// EccezioneDB).
void ValorizzaNulli(Archivio& a);
// A card for every name the movements use and no card bears, in a transaction of its own.
ErroreDB ImportaAnagrafiche(Contesto& c);
// The summary of the movements built, in a transaction of its own, when a piece of it is missing
// (an archive written by a program that did not know it, a server's backup from before it):
// what the structure check does for it alone. Looks only, when it is whole. While it builds,
// c.MostraLavoro shows AvvisoPreparazione.
ErroreDB CompletaRiepilogo(Contesto& c);

// What the user is told while an archive made by an earlier version gets, once, the indexes and
// the summary this version reads it with: seconds on an archive of millions of movements.
inline const QString AvvisoPreparazione = QStringLiteral(
    "Preparazione dell'archivio per questa versione del programma.\nSi fa una volta sola e "
    "può richiedere qualche secondo: attendere.");

inline const QString ComandoEseguito = QStringLiteral("COMANDO ESEGUITO");
