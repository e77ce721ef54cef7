#pragma once

#include <QList>

#include "core/CodiciErrore.h"
#include "schedule/Selezione.h"

struct Contesto;

// The selection's receipts and payments by month of their due date, and the balance as it runs
// from the first month: the figures of the cash-flow chart.
struct MeseFlusso {
    int anno = 0;
    int mese = 0;  // 1-12
    double incassi = 0;
    double pagamenti = 0;
    double saldoProgressivo = 0;  // receipts minus payments from the first month to this one
};

struct FlussoCassa {
    // Every month from the first due date to the last, a month without movements included, so
    // the months stand evenly along the axis.
    QList<MeseFlusso> mesi;
    // Movements of the selection without a valid due date: in the grid's totals, in no month.
    qint64 senzaData = 0;
};

// The same movements as the grid for that filter, read in one transaction.
ErroreDB CalcolaFlussoCassa(Contesto& c, const Filtro& filtro, FlussoCassa& flusso);

// The values marked along the amounts' axis of the chart: round steps (1, 2 or 5 times a power
// of ten), about `circa` of them, from at or below `minimo` to at or above `massimo`.
QList<double> TaccheAsseImporti(double minimo, double massimo, int circa = 6);

// The label of one mark, as the totals read: "€ 15.000.000", "-€ 2.500", "€ 0,50" (cents only
// when the steps are smaller than a euro).
QString EtichettaAsseImporti(double valore, double passo);
