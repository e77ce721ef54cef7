/*
 * Splits one movement into dated instalments. CalcolaRate checks the plan with ControllaPianoRate,
 * then builds each instalment from a copy of the base, taking its date from Scadenza and its
 * amounts from Quota. The helpers rely on that check and do not test their arguments again.
 */
#include "schedule/Rate.h"

#include <cmath>

namespace {
// The share of one instalment in cents: equal parts, the cents that do not divide going to
// the last instalment, so the parts always add up to the whole.
double Quota(double importo, int indice, int numero) {
    // Whole cents avoid the drift of dividing doubles. For 100.00 in 3 parts, 10000 / 3 gives
    // 3333, so the shares are 33.33, 33.33 and 33.34.
    const auto centesimi = static_cast<long long>(std::llround(importo * 100));
    const long long parte = centesimi / numero;
    const long long quota = indice == numero - 1 ? centesimi - parte * (numero - 1) : parte;
    return static_cast<double>(quota) / 100;
}

QDate FineDelMese(const QDate& d) {
    return QDate(d.year(), d.month(), d.daysInMonth());
}

QDate GiornoNelMese(int anno, int mese, int giorno) {
    const QDate primo(anno, mese, 1);
    // Day 31 in a February of 28 days becomes the 28th.
    return QDate(anno, mese, std::min(giorno, primo.daysInMonth()));
}

QDate Scadenza(const QDate& base, const PianoRate& p, int indice) {
    switch (p.regola) {
        case RegolaRate::OgniGiorni:
            return base.addDays(static_cast<qint64>(p.giorni) * (indice + 1));
        case RegolaRate::FineMese:
            // The days are added first and the result then moved: 15/01/2025 plus 30 days is
            // 14/02/2025, which gives 28/02/2025.
            return FineDelMese(base.addDays(static_cast<qint64>(p.giorni) * (indice + 1)));
        case RegolaRate::GiornoDelMese: {
            // The first instalment falls in the due date's month when that day is still ahead.
            const int inizio = p.giornoDelMese >= base.day() ? 0 : 1;
            // Counting from the first of the month keeps a short month from shifting later dates.
            // With a due date of 20/01 and day 10, the instalments fall on 10/02, 10/03 and so on.
            const QDate mese = QDate(base.year(), base.month(), 1).addMonths(inizio + indice);
            return GiornoNelMese(mese.year(), mese.month(), p.giornoDelMese);
        }
    }
    return {};
}
}  // namespace

QString ControllaPianoRate(const PianoRate& p) {
    if (p.numero < 1 || p.numero > MassimoRate) {
        return QStringLiteral("Il numero delle rate deve essere compreso tra 1 e %1.")
            .arg(MassimoRate);
    }
    // Each rule checks only the field it uses, so a leftover value in the other one does not block
    // the plan.
    if (p.regola != RegolaRate::GiornoDelMese && (p.giorni < 1 || p.giorni > 366)) {
        return QStringLiteral(
            "I giorni tra una rata e l'altra devono essere compresi tra 1 e 366.");
    }
    if (p.regola == RegolaRate::GiornoDelMese && (p.giornoDelMese < 1 || p.giornoDelMese > 31)) {
        return QStringLiteral("Il giorno del mese deve essere compreso tra 1 e 31.");
    }
    return {};
}

QList<Movimento> CalcolaRate(const Movimento& base, const PianoRate& piano) {
    QList<Movimento> rate;
    if (!ControllaPianoRate(piano).isEmpty() || !base.DataScadenza.isValid()) {
        return rate;
    }
    for (int i = 0; i < piano.numero; ++i) {
        Movimento m = base;
        // Without this, each instalment would keep the base's key and overwrite the same stored
        // movement when saved.
        m.Indice.reset();
        m.DataScadenza = Scadenza(base.DataScadenza, piano, i);
        const QString rata = QStringLiteral("rata %1/%2").arg(i + 1).arg(piano.numero);
        m.Descrizione =
            base.Descrizione.isEmpty() ? rata : base.Descrizione + QLatin1Char(' ') + rata;
        m.Pagamento = Quota(base.Pagamento, i, piano.numero);
        m.Incasso = Quota(base.Incasso, i, piano.numero);
        rate << m;
    }
    return rate;
}
