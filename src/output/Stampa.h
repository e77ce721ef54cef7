#pragma once

#include <QString>
#include <QStringList>

#include "core/CodiciErrore.h"
#include "output/MotoreReport.h"
#include "schedule/Selezione.h"

struct Contesto;

// The schedule printout: what the main window hands the report engine for the movements its
// filter selects. The report file decides everything else (columns, heading, totals, layout).

// The report file the printout uses, beside the program.
inline constexpr const char* NomeFileReport = "stampa.rpt";

// The selection formula in the engine's language: the movement selection of the filter bar, each
// value typed or chosen by the user written as a literal of the formula (apostrophes doubled),
// the dates only once they have been checked as dates.
QString FormulaSelezione(const Filtro& filtro);

// "-{TabellaMovimenti.indice} " or "-{TabellaMovimenti.datascadenza} "; the column of a clicked
// heading as "+{TabellaMovimenti.descrizione} " (ascending) or with "-" (descending).
QString CampoOrdinamento(const Filtro& filtro);

// The seven parameters for the report's heading, logo and balance, in the engine's form
// "name;value;TRUE": the filter boxes as they stand (they select nothing), the header and logo
// option, the balance option.
QStringList ParametriStampa(const Filtro& filtro, bool logoIntestazione, bool visualizzaSaldo);

// Parameter 5: the company's header and logo are shown when either of the configuration's two
// options is on.
bool LogoIntestazione(const Contesto& c);

// The company's header and logo as the archive's configuration row holds them now (another copy
// may have changed them since the window opened). Gives the failure when the row cannot be read.
ErroreDB LeggiIntestazioneAzienda(Contesto& c, IntestazioneAzienda& azienda);

// The whole request for the archive in use and the report file in the program folder.
RichiestaReport RichiestaStampa(const Contesto& c, const Filtro& filtro, bool visualizzaSaldo,
                                const IntestazioneAzienda& azienda);
