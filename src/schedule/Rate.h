#pragma once

#include <QList>
#include <QString>

#include "schedule/Movimenti.h"

// A movement split into instalments, as Italian invoices are paid: "30/60/90 giorni" (every N
// days from the movement's due date), "30/60/90 giorni fine mese" (the same, moved to the end
// of that month), or on one fixed day of each month starting from the due date's month.
enum class RegolaRate { OgniGiorni, FineMese, GiornoDelMese };

struct PianoRate {
    int numero = 3;
    RegolaRate regola = RegolaRate::OgniGiorni;
    int giorni = 30;         // OgniGiorni, FineMese: days between instalments
    int giornoDelMese = 10;  // GiornoDelMese: 1-31, the month's last day where it has fewer
};

inline constexpr int MassimoRate = 120;

// Why the plan cannot be used, in Italian, or the empty text when it can.
QString ControllaPianoRate(const PianoRate& piano);

// The instalments of `base`, in order of due date: each a new movement (no key) with the
// fields of `base`, its own due date, the description followed by " rata i/n", and its share of
// each amount split to the cent with the remainder on the last one. Empty when the plan cannot
// be used or `base` has no valid due date.
QList<Movimento> CalcolaRate(const Movimento& base, const PianoRate& piano);
