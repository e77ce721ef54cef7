/*
 * Groups the selected movements by the month of their due date and turns them into the figures and
 * axis marks of a chart. CalcolaFlussoCassa walks the rows once into a map keyed by month number,
 * then walks every month from the first to the last while running the balance. The caller's result
 * is replaced only after a successful read. The two axis functions touch no archive; the step
 * between the marks decides whether their labels show cents.
 */
#include "schedule/FlussoCassa.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/SommaImporti.h"

namespace {
// Added by the rule of the window's totals, so that a month's bar and the boxes show the same
// cents for the same movements.
struct Somme {
    SommaImporti incassi;
    SommaImporti pagamenti;
};

// 'YYYY-MM-DD' read as year * 12 + month - 1, or -1 when it is no date.
int MeseDi(QByteArrayView iso) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') {
        return -1;
    }
    int anno = 0;
    for (int i = 0; i < 4; ++i) {
        if (iso[i] < '0' || iso[i] > '9') {
            return -1;
        }
        anno = anno * 10 + (iso[i] - '0');
    }
    const int mese = (iso[5] - '0') * 10 + (iso[6] - '0');
    if (mese < 1 || mese > 12) {
        return -1;
    }
    // Consecutive months get consecutive numbers across a year's end: 2024-12 gives 2024 * 12 + 11
    // = 24299 and 2025-01 gives 24300. The loop in CalcolaFlussoCassa relies on this and undoes it
    // with / 12 and % 12 + 1.
    return anno * 12 + mese - 1;
}
}  // namespace

ErroreDB CalcolaFlussoCassa(Contesto& c, const Filtro& filtro, FlussoCassa& flusso) {
    FlussoCassa letto;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        letto = {};
        // Every movement of the selection: one walk, not the due date's index.
        const Condizioni cond =
            QuerySelezione(filtro, a.motore().ConfrontoSenzaIndice(QStringLiteral("DataScadenza")));
        std::map<int, Somme> perMese;
        Lettura q(a,
                  QStringLiteral("SELECT DataScadenza, Pagamento, Incasso FROM %1 WHERE Indice > 0")
                          .arg(Schema::Nome(Schema::TabellaMovimenti)) +
                      cond.sql,
                  cond.parametri);
        while (q.Avanti()) {
            const int mese = q.Nullo(0) ? -1 : MeseDi(q.Byte(0));
            if (mese < 0) {
                ++letto.senzaData;
                continue;
            }
            Somme& s = perMese[mese];
            s.pagamenti.Aggiungi(q.Reale(1));
            s.incassi.Aggiungi(q.Reale(2));
        }
        // Without a dated movement there is no first or last key to walk between; senzaData may
        // still be above zero.
        if (perMese.empty()) {
            return;
        }
        SommaImporti saldo;
        auto it = perMese.begin();
        for (int mese = perMese.begin()->first; mese <= perMese.rbegin()->first; ++mese) {
            MeseFlusso m;
            m.anno = mese / 12;
            m.mese = mese % 12 + 1;
            if (it != perMese.end() && it->first == mese) {
                m.incassi = it->second.incassi.Valore();
                m.pagamenti = it->second.pagamenti.Valore();
                ++it;
            }
            saldo.Aggiungi(m.incassi);
            saldo.Aggiungi(-m.pagamenti);
            m.saldoProgressivo = saldo.Valore();
            letto.mesi << m;
        }
    });
    if (e.ok()) {
        flusso = letto;
    }
    return e;
}

QList<double> TaccheAsseImporti(double minimo, double massimo, int circa) {
    if (!std::isfinite(minimo) || !std::isfinite(massimo)) {
        return {0, 1};
    }
    if (massimo <= minimo) {
        massimo = minimo + 1;
    }
    // From 0 to 2300 with circa 6 the raw step is 383.3, its power of ten 100 and the ratio 3.83,
    // which goes up to 5. The step is then 500 and the marks run from 0 to 2500.
    const double grezzo = (massimo - minimo) / std::max(circa, 1);
    const double grandezza = std::pow(10.0, std::floor(std::log10(grezzo)));
    const double norma = grezzo / grandezza;
    const double passo = (norma <= 1 ? 1 : norma <= 2 ? 2 : norma <= 5 ? 5 : 10) * grandezza;
    const double da = std::floor(minimo / passo);
    const double a = std::ceil(massimo / passo);
    QList<double> tacche;
    for (double k = da; k <= a; ++k) {
        // Multiplied, not summed, so that no rounding error piles up; never a "-0".
        tacche << (k == 0 ? 0.0 : k * passo);
    }
    return tacche;
}

QString EtichettaAsseImporti(double valore, double passo) {
    QString testo = FormattaImporto(std::fabs(valore));
    // A step of at least 1 puts the marks on whole euros, so the part cut off is zero.
    if (passo >= 1) {
        testo.chop(3);  // ",00"
    }
    return (valore < 0 ? QStringLiteral("-€ ") : QStringLiteral("€ ")) + testo;
}
