#include "schedule/Scadenze.h"

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "archive/Schema.h"
#include "archive/Variabili.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/SommaImporti.h"
#include "schedule/Riepilogo.h"

Urgenza UrgenzaMovimento(const QDate& scadenza, bool chiuso, const QDate& oggi, int giorni) {
    if (chiuso || !scadenza.isValid()) {
        return Urgenza::Nessuna;
    }
    if (scadenza < oggi) {
        return Urgenza::Scaduto;
    }
    // Both ends count: a movement due today is due soon, not overdue, and with 0 days only today's
    // qualify.
    if (scadenza <= oggi.addDays(giorni)) {
        return Urgenza::InScadenza;
    }
    return Urgenza::Nessuna;
}

int GiorniPreavviso(Contesto& c) {
    bool numero = false;
    // Empty or non-numeric text leaves the flag false, so the default is used, as it is for a
    // number out of range.
    const int giorni = LeggiVariabile(c, VariabileGiorniPreavviso).trimmed().toInt(&numero);
    // A year ahead is the most a notice of what is "due soon" can sensibly mean.
    return numero && giorni >= 0 && giorni <= 366 ? giorni : GiorniPreavvisoPredefiniti;
}

bool AvvisoScadenzeAttivo(Contesto& c) {
    // Only an explicit "0" turns the notice off; an empty value leaves it on.
    return LeggiVariabile(c, VariabileAvvisoScadenze).trimmed() != QLatin1String("0");
}

Filtro FiltroScadenze(const QDate& oggi, int giorni) {
    Filtro f;
    // There is an upper limit but no lower one, so overdue movements are selected together with
    // those coming up.
    f.AData = TestoData(oggi.addDays(giorni));
    f.ordine = Filtro::Ordine::Data;
    return f;
}

ErroreDB CaricaRiepilogoScadenze(Contesto& c, const QDate& oggi, int giorni,
                                 RiepilogoScadenze& riepilogo, const QString& ricerca) {
    Filtro filtro = FiltroScadenze(oggi, giorni);
    filtro.Ricerca = ricerca;
    const QString oggiArchivio = oggi.toString(Qt::ISODate);
    RiepilogoScadenze letto;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        letto = {};
        // From the summary of the movements when it holds these exactly: the days before today,
        // then today and the days ahead.
        SommeRiepilogo scaduti;
        SommeRiepilogo inScadenza;
        if (SommeDalRiepilogo(a, filtro, scaduti, QStringLiteral(" AND DataScadenza < ?"),
                              {oggiArchivio}) &&
            scaduti.inesatti == 0 &&
            SommeDalRiepilogo(a, filtro, inScadenza, QStringLiteral(" AND DataScadenza >= ?"),
                              {oggiArchivio}) &&
            inScadenza.inesatti == 0) {
            letto.scaduti = scaduti.numero;
            letto.incassiScaduti = scaduti.Incassi();
            letto.pagamentiScaduti = scaduti.Pagamenti();
            letto.inScadenza = inScadenza.numero;
            letto.incassiInScadenza = inScadenza.Incassi();
            letto.pagamentiInScadenza = inScadenza.Pagamenti();
            return;
        }
        SommaImporti incassiScaduti, pagamentiScaduti, incassiInScadenza, pagamentiInScadenza;
        // Most of the open movements are before the last of these days: one walk, not the due
        // date's index (at a million movements 0.94 s through it against about 0.1 s).
        const Condizioni cond =
            QuerySelezione(filtro, a.motore().ConfrontoSenzaIndice(QStringLiteral("DataScadenza")));
        // The stored dates compare as text in the order of the dates. The comparison is read as
        // a number: a server gives it as a truth value of its own.
        Lettura q(a,
                  QStringLiteral("SELECT CASE WHEN DataScadenza < ? THEN 1 ELSE 0 END, "
                                 "Pagamento, Incasso FROM %1 WHERE "
                                 "Indice > 0 AND DataScadenza IS NOT NULL")
                          .arg(Schema::Nome(Schema::TabellaMovimenti)) +
                      cond.sql,
                  QVariantList{oggiArchivio} + cond.parametri);
        while (q.Avanti()) {
            if (q.Intero(0) != 0) {
                ++letto.scaduti;
                pagamentiScaduti.Aggiungi(q.Reale(1));
                incassiScaduti.Aggiungi(q.Reale(2));
            } else {
                ++letto.inScadenza;
                pagamentiInScadenza.Aggiungi(q.Reale(1));
                incassiInScadenza.Aggiungi(q.Reale(2));
            }
        }
        letto.incassiScaduti = incassiScaduti.Valore();
        letto.pagamentiScaduti = pagamentiScaduti.Valore();
        letto.incassiInScadenza = incassiInScadenza.Valore();
        letto.pagamentiInScadenza = pagamentiInScadenza.Valore();
    });
    if (e.ok()) {
        riepilogo = letto;
    }
    return e;
}

QString TestoRiepilogoScadenze(const RiepilogoScadenze& r, int giorni) {
    const auto parte = [](qint64 n, const char* uno, const char* molti, double incassi,
                          double pagamenti) {
        return QStringLiteral("%1 %2 (incassi %3, pagamenti %4)")
            .arg(n)
            .arg(QString::fromUtf8(n == 1 ? uno : molti), FormattaTotale(incassi),
                 FormattaTotale(pagamenti));
    };
    // The period follows the same day count as the query: 0 reads "oggi", 1 "entro domani", and 7
    // "nei prossimi 7 giorni".
    const QString periodo = giorni == 1   ? QStringLiteral("entro domani")
                            : giorni == 0 ? QStringLiteral("oggi")
                                          : QStringLiteral("nei prossimi %1 giorni").arg(giorni);
    return parte(r.scaduti, "movimento aperto scaduto", "movimenti aperti scaduti",
                 r.incassiScaduti, r.pagamentiScaduti) +
           QStringLiteral(" e ") +
           parte(r.inScadenza, "in scadenza", "in scadenza", r.incassiInScadenza,
                 r.pagamentiInScadenza) +
           QLatin1Char(' ') + periodo + QLatin1Char('.');
}
