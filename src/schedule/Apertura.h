#pragma once

#include <QDeadlineTimer>
#include <functional>

#include "core/CodiciErrore.h"

struct Contesto;
struct EsitoControllo;

// Opening an archive for the schedule: the order of the main window's load steps and what a
// step's failure leads to, without a window. The command line opens its archives through the
// same decision.

// What the opening does after one of its steps.
enum class PassoApertura {
    Continua,      // the step worked, or failed in a way the next steps can live with
    CreaArchivio,  // no archive file or a missing table: the structure check creates it
    Abbandona      // the archive cannot be used (busy past the wait, not an archive, damaged,
                   // unreachable, a path too long): the window does not open on it
};

// The decision for a step that ended with `codice` (0 for success).
PassoApertura DecisionePasso(int codice);

struct EsitoPasso {
    PassoApertura passo = PassoApertura::Continua;
    ErroreDB errore;  // the step's failure (none for a step that worked)
};

// Runs one step, trying it again while the archive is busy until `scadenza` (one bound shared
// by all the steps of an opening, not one each). An empty step does nothing and goes on.
EsitoPasso EseguiPassoApertura(Contesto& c, const std::function<ErroreDB()>& passo,
                               const QDeadlineTimer& scadenza);

enum class EsitoApertura {
    Aperta,             // every step done: the schedule can be read
    CreaArchivio,       // a step found no archive or a missing table
    Abbandonata,        // the archive cannot be used: `errore` says why, not yet told the user
    PasswordRifiutata,  // the password was not given: the program ends without error
    PiuRecente          // the archive is newer than the program (the user has been told)
};

struct RisultatoApertura {
    EsitoApertura esito = EsitoApertura::Aperta;
    ErroreDB errore;
};

// The main window's load up to reading the schedule, in its order, all under one wait for a
// busy archive (AttesaMassimaSecondi from the start): the configuration, the password (not when
// coming back from the configuration window, and accepted when no gate is plugged in), the
// default printer, the automatic save (each of c.passiApertura), the probe of the archive's
// structure, then the version check (which runs `controlloStruttura` on an archive to bring up
// to date), then the summary of the movements where it is missing (CompletaRiepilogo).
// RitornoDaConfigurazione is cleared on the way.
RisultatoApertura ApriScadenzario(Contesto& c,
                                  const std::function<EsitoControllo()>& controlloStruttura);
