#pragma once

#include <QString>
#include <functional>

#include "archive/ControlloStruttura.h"
#include "core/CodiciErrore.h"

struct Contesto;

// An archive remembers which version of the program last brought its structure up to date.
enum class EsitoVersione {
    Invariato,   // stamped with this version: nothing done
    Timbrato,    // never stamped: checked and stamped, no message
    Aggiornato,  // older: checked, stamped, "E' stato eseguito un aggiornamento" shown
    PiuRecente,  // newer than the program: the message shown, nothing written; the caller ends
    Errore       // the archive could not be read or stamped (see `errore`)
};

// A version text compared as the number LeggiImporto reads from it: "2.0.1" counts as 201.
double NumeroVersione(const QString& versione);

// Checks the archive at PercorsoArchivio against `versione`; `controlloStruttura` runs the
// structure check (with the creation window, or on the console). The stamp is written only when
// that check did every piece: an archive left incomplete is checked again at the next opening.
EsitoVersione ControllaVersione(Contesto& c, const QString& versione,
                                const std::function<EsitoControllo()>& controlloStruttura,
                                ErroreDB* errore = nullptr);

QString MessaggioVersionePiuRecente(const QString& versioneArchivio, const QString& versione);
