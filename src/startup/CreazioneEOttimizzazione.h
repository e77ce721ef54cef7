#pragma once

#include <QString>
#include <functional>

#include "archive/ControlloStruttura.h"
#include "core/CodiciErrore.h"
#include "core/Dialoghi.h"

struct Contesto;

// Creating a new archive in the archives folder and compacting ("ottimizzazione") an archive.

// Why a typed name may not become an archive's file name, or the empty text when it may. Letters
// (accented ones and those of other alphabets too, as a company's name has them), the digits and
// the signs "_", "-", " ", "(", ")" and "." ("Rossi S.r.l."), with at least one letter or digit;
// not a dot first, which would make a hidden file. The first character refused is named: "Il
// Carattere X non è ammesso".
QString MotivoNomeDbRifiutato(const QString& nome);

// MotivoNomeDbRifiutato as a yes or no; the reason of a refusal is told (information icon).
bool ControlloNomeDbOk(Dialoghi* dialoghi, const QString& nome);

// The archive in `cartella` whose file name is `nomeFile` without regard to letter case, if any.
QString ArchivioEsistente(const QString& cartella, const QString& nomeFile);

// Makes the new archive at PercorsoArchivio: the structure (through `controlloStruttura`, the
// creation window in the program) and its first configuration row, with the defaults of a
// configuration never edited. NuovoArchivioCreato is set while it runs. Gives the failure that
// stopped it.
ErroreDB CreaArchivioNuovo(Contesto& c, const std::function<EsitoControllo()>& controlloStruttura);

// The compaction as both windows' buttons run it: the typed "confermo" (letter case counts), the
// question, the compaction with `clessidra` showing the hourglass (true) and taking it away
// (false), then "Ottimizzazione conclusa" with `iconaConclusa`, or what stopped it.
void EseguiOttimizzazione(Contesto& c, const QString& percorso, Icona iconaConclusa,
                          const std::function<void(bool)>& clessidra = {});

inline const QString MessaggioOttimizzazioneImpossibile = QStringLiteral(
    "ATTENZIONE!   Ottimizzazione Impossibile.     La base-dati è occupata da un'altra "
    "applicazione.");
