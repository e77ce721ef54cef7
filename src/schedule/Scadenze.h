#pragma once

#include <QDate>
#include <QString>

#include "core/CodiciErrore.h"
#include "schedule/Selezione.h"

struct Contesto;

// What is late and what falls due soon. A movement that is not closed is overdue once its due
// date is past, and due soon from today up to `giorni` days ahead; a closed movement is neither,
// whatever its date. The same rule colours the grid and fills the notice at the opening.
enum class Urgenza { Nessuna, InScadenza, Scaduto };

Urgenza UrgenzaMovimento(const QDate& scadenza, bool chiuso, const QDate& oggi, int giorni);

// The program variable that holds the number of days ahead, and its value when it holds none
// (or no whole number from 0 up).
inline const QString VariabileGiorniPreavviso = QStringLiteral("GiorniPreavviso");
inline constexpr int GiorniPreavvisoPredefiniti = 7;
// The program variable that turns the notice at the opening off ("0") or on (anything else).
inline const QString VariabileAvvisoScadenze = QStringLiteral("F_Tarvenna_AvvisoScadenze");

int GiorniPreavviso(Contesto& c);
bool AvvisoScadenzeAttivo(Contesto& c);

// Counts and totals of the open movements that are overdue and of those due soon.
struct RiepilogoScadenze {
    qint64 scaduti = 0;
    double incassiScaduti = 0;
    double pagamentiScaduti = 0;
    qint64 inScadenza = 0;
    double incassiInScadenza = 0;
    double pagamentiInScadenza = 0;

    bool Vuoto() const { return scaduti == 0 && inScadenza == 0; }
};

// `ricerca`: the typed words of the search (Filtro::Ricerca) that the movements must hold too.
ErroreDB CaricaRiepilogoScadenze(Contesto& c, const QDate& oggi, int giorni,
                                 RiepilogoScadenze& riepilogo, const QString& ricerca = {});

// The filter that shows exactly those movements: open, due up to `giorni` days from today,
// latest due date first.
Filtro FiltroScadenze(const QDate& oggi, int giorni);

// The notice in words, for instance "3 movimenti aperti scaduti (incassi € 150,00, pagamenti
// € 0,00) e 2 in scadenza (incassi ..., pagamenti ...) nei prossimi 7 giorni.".
QString TestoRiepilogoScadenze(const RiepilogoScadenze& r, int giorni);
