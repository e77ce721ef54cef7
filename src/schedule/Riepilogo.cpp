/*
 * Answers count and totals of a selection by adding up per-day summary rows instead of reading the
 * movements. A selection the summary cannot answer gives false and leaves the output argument
 * untouched, so the caller can fall back to the rows. Sums stay whole numbers until the last step
 * turns them into euros.
 */
#include "schedule/Riepilogo.h"

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "archive/RiepilogoMovimenti.h"

double SommeRiepilogo::Pagamenti() const {
    // Converted before dividing, so the fraction survives: 1505000 units give 150.5.
    return static_cast<double>(pagamenti) / RiepilogoMovimenti::UnitaPerEuro;
}

double SommeRiepilogo::Incassi() const {
    return static_cast<double>(incassi) / RiepilogoMovimenti::UnitaPerEuro;
}

bool RiepilogoRisponde(const Filtro& filtro) {
    // The search is judged by the condition it produces, not by its text.
    return filtro.CliFor.isEmpty() && filtro.ModalitaPagamento.isEmpty() &&
           filtro.Stato.isEmpty() && CondizioniRicerca(filtro.Ricerca).sql.isEmpty();
}

bool SommeDalRiepilogo(Archivio& archivio, const Filtro& filtro, SommeRiepilogo& somme,
                       const QString& altre, const QVariantList& parametriAltre) {
    if (!RiepilogoRisponde(filtro) || !RiepilogoPresente(archivio)) {
        return false;
    }
    // The selection's own conditions, as they are written for the movements: the summary's rows
    // carry the same columns.
    const Condizioni cond = QuerySelezione(filtro);
    // Placeholders bind by position, so `altre` and its values both come first. With no matching
    // rows sum() is NULL; coalesce makes it 0, still a valid answer.
    Lettura q(archivio,
              QStringLiteral("SELECT CAST(coalesce(sum(Numero), 0) AS BIGINT), "
                             "CAST(coalesce(sum(SommaPagamenti), 0) AS BIGINT), "
                             "CAST(coalesce(sum(SommaIncassi), 0) AS BIGINT), "
                             "CAST(coalesce(sum(Inesatti), 0) AS BIGINT) FROM %1 WHERE 1 = 1")
                      .arg(RiepilogoMovimenti::Tabella) +
                  altre + cond.sql,
              parametriAltre + cond.parametri);
    SommeRiepilogo lette;
    if (q.Avanti()) {
        lette.numero = q.Intero(0);
        lette.pagamenti = q.Intero(1);
        lette.incassi = q.Intero(2);
        lette.inesatti = q.Intero(3);
    }
    somme = lette;
    return true;
}

bool TotaliDalRiepilogo(Archivio& archivio, const Filtro& filtro, Totali& totali) {
    SommeRiepilogo s;
    // One inexact amount is enough to refuse, since the sums omit it.
    if (!SommeDalRiepilogo(archivio, filtro, s) || s.inesatti > 0) {
        return false;
    }
    ImpostaTotali(totali, s.numero, s.Incassi(), s.Pagamenti());
    return true;
}
