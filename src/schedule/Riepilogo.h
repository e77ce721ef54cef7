#pragma once

#include "schedule/Griglia.h"
#include "schedule/Selezione.h"

class Archivio;

// Count and totals of the selection from the archive's per-day summary, inside the caller's
// read transaction (so a caller can read rows in the same snapshot). False when the summary
// cannot answer this selection (a customer, method, state or search condition, or amounts the
// summary does not hold exactly): the caller then counts by reading the rows. Throws EccezioneDB.
bool TotaliDalRiepilogo(Archivio& archivio, const Filtro& filtro, Totali& totali);

// What the summary holds of a selection's movements: their number, the sums of their payments
// and receipts in units of 1/10000, and how many of them have an amount it does not hold
// exactly (the sums then leave them out).
struct SommeRiepilogo {
    qint64 numero = 0;
    qint64 pagamenti = 0;
    qint64 incassi = 0;
    qint64 inesatti = 0;

    double Pagamenti() const;
    double Incassi() const;
};

// Whether the summary can answer the selection at all: its conditions are only on the due date,
// the closed flag and which amounts are not zero.
bool RiepilogoRisponde(const Filtro& filtro);

// The summary's sums of the selection's movements, inside the caller's transaction; `altre`:
// conditions of the caller's own on the summary's columns (" AND ..."), with their values before
// the selection's. False when the summary cannot answer the selection or the archive does not
// hold it whole. Throws EccezioneDB.
bool SommeDalRiepilogo(Archivio& archivio, const Filtro& filtro, SommeRiepilogo& somme,
                       const QString& altre = {}, const QVariantList& parametriAltre = {});
