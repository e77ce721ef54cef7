#include "calendar/Calendario.h"

#include "core/DateImporti.h"

QStringList NomiMesi() {
    return {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
            QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
            QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
            QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
}

QString NomeMese(int mese) {
    if (mese < 1 || mese > 12) {
        return {};
    }
    return NomiMesi().at(mese - 1);
}

QStringList AnniCalendario(const QDate& oggi) {
    QStringList anni;
    for (int anno = oggi.year() - 1; anno <= oggi.year() + 3; ++anno) {
        anni << QString::number(anno);
    }
    return anni;
}

QDate PrimoDelMese(const QString& mese, const QString& anno) {
    const int m = NumeroMese(mese);
    bool ok = false;
    const int numero = anno.trimmed().toInt(&ok);
    if (!ok || numero <= 0 || m == 0) {
        return {};
    }
    // Read as any typed date is, so a two-digit year means the same here as in a date box.
    return LeggiData(QStringLiteral("01/%1/%2").arg(m).arg(anno.trimmed()));
}

int PulsanteDelGiorno(const QDate& primo, int giorno) {
    // Day of the week counted from Sunday = 1 to Saturday = 7; Sunday and Monday move on by a
    // week so that day 1 lands in the Sunday column of the first row or on the second row.
    int w = primo.dayOfWeek() % 7 + 1;
    if (w == 1) {
        w = 8;
    } else if (w == 2) {
        w = 9;
    }
    return w + giorno - 2;
}

GrigliaCalendario CompilaGriglia(const QDate& primo, const QDate& selezionata) {
    GrigliaCalendario griglia;
    griglia.primo = primo.isValid() ? primo : QDate();
    for (int k = 0; k <= PulsantiGiorno; ++k) {
        griglia.caselle[k].sfondo =
            k % 7 == 0 ? ColoriCalendario::VuotoDomenica : ColoriCalendario::VuotoFeriale;
    }
    if (!griglia.primo.isValid()) {
        return griglia;
    }
    for (int d = 1; d <= primo.daysInMonth(); ++d) {
        const int k = PulsanteDelGiorno(primo, d);
        CasellaCalendario& casella = griglia.caselle[k];
        casella.testo = QString::number(d);
        casella.sfondo = k % 7 == 0 ? ColoriCalendario::Domenica : ColoriCalendario::Feriale;
        if (selezionata == primo.addDays(d - 1)) {
            casella.sfondo = ColoriCalendario::Selezionato;
            casella.grassetto = true;
        }
    }
    return griglia;
}

QDate GiornoDelPulsante(const GrigliaCalendario& griglia, int pulsante) {
    if (pulsante < 1 || pulsante > PulsantiGiorno || !griglia.primo.isValid()) {
        return {};
    }
    const int giorno = pulsante - PulsanteDelGiorno(griglia.primo, 1) + 1;
    if (giorno < 1 || giorno > griglia.primo.daysInMonth()) {
        return {};
    }
    return griglia.primo.addDays(giorno - 1);
}

bool VuotoVersoSuccessivo(int pulsante) {
    return pulsante >= 20;
}

MeseAnno MeseDelleCaselle(const QString& mese, const QString& anno, const QDate& oggi) {
    // An empty box stands for today's month or year, as when the calendar opens.
    const QDate primo = PrimoDelMese(mese.isEmpty() ? NomeMese(oggi.month()) : mese,
                                     anno.isEmpty() ? QString::number(oggi.year()) : anno);
    if (primo.isValid()) {
        return {primo.month(), primo.year()};
    }
    return {oggi.month(), oggi.year()};
}

MeseAnno MesePrecedente(MeseAnno m) {
    return m.mese == 1 ? MeseAnno{12, m.anno - 1} : MeseAnno{m.mese - 1, m.anno};
}

MeseAnno MeseSuccessivo(MeseAnno m) {
    return m.mese == 12 ? MeseAnno{1, m.anno + 1} : MeseAnno{m.mese + 1, m.anno};
}
