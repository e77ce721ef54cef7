#include "schedule/Selezione.h"

#include <QDate>
#include <QStringList>

#include "archive/Motore.h"
#include "archive/Ricerca.h"
#include "core/DateImporti.h"
#include "core/Ricerca.h"

namespace {
// Due dates are stored as 'YYYY-MM-DD', which compares as the dates do.
QString DataArchivio(const QDate& data) {
    return data.toString(Qt::ISODate);
}

void Aggiungi(Condizioni& c, const char* frammento, const QVariant& valore) {
    c.sql += QLatin1String(frammento);
    c.parametri << valore;
}

// The year the box names for the month and quarter buttons: what "01/01/<text>" reads as, so
// that 24 means 2024 as it does once the box is left; the current year when the text is empty
// or names no year.
int AnnoPeriodo(const QString& annoRif) {
    if (!annoRif.isEmpty()) {
        const QDate data = LeggiData(QStringLiteral("01/01/") + annoRif);
        if (data.isValid()) {
            return data.year();
        }
    }
    return QDate::currentDate().year();
}

Periodo Intervallo(int anno, int meseDa, int meseA) {
    const QDate da(anno, meseDa, 1);
    const int ultimo = QDate(anno, meseA, 1).daysInMonth();
    return {TestoData(da), TestoData(QDate(anno, meseA, ultimo))};
}
}  // namespace

Condizioni QuerySelezione(const Filtro& filtro, const QString& data) {
    Condizioni c;
    const auto condizioneData = [&](const char* confronto, const QVariant& valore) {
        c.sql += QStringLiteral(" AND %1 %2 ?").arg(data, QLatin1String(confronto));
        c.parametri << valore;
    };

    const QDate da = LeggiData(filtro.DaData);
    const QDate a = LeggiData(filtro.AData);
    if (da.isValid()) {
        condizioneData(">=", DataArchivio(da));
    }
    if (a.isValid()) {
        condizioneData("<=", DataArchivio(a));
    }

    if (!filtro.AnnoRif.isEmpty()) {
        // A range on the stored text rather than a function of it, so an index on the due date
        // can serve it. A text that is no year selects nothing rather than being ignored: the
        // user asked for a year, and showing every year instead would mislead the totals.
        bool numero = false;
        const int anno = filtro.AnnoRif.trimmed().toInt(&numero);
        if (numero && anno >= 0 && anno <= 9999) {
            const QString a4 = QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0'));
            condizioneData(">=", a4 + QStringLiteral("-01-01"));
            condizioneData("<=", a4 + QStringLiteral("-12-31"));
        } else {
            c.sql += QLatin1String(" AND 1 = 0");
        }
    }

    // The text columns compare without regard to letter case (COLLATE NOCASE); the value is
    // taken exactly as typed.
    if (!filtro.CliFor.isEmpty()) {
        Aggiungi(c, " AND CliFor = ?", filtro.CliFor);
    }
    if (!filtro.ModalitaPagamento.isEmpty()) {
        Aggiungi(c, " AND ModalitaPagamento = ?", filtro.ModalitaPagamento);
    }
    if (!filtro.Stato.isEmpty()) {
        Aggiungi(c, " AND Stato = ?", filtro.Stato);
    }

    if (filtro.SoloIncassi && !filtro.SoloPagamenti) {
        c.sql += QLatin1String(" AND Incasso <> 0 AND Pagamento = 0");
    } else if (filtro.SoloPagamenti && !filtro.SoloIncassi) {
        c.sql += QLatin1String(" AND Pagamento <> 0 AND Incasso = 0");
    } else if (filtro.SoloIncassi && filtro.SoloPagamenti) {
        c.sql += QLatin1String(" AND Pagamento <> 0 AND Incasso <> 0");
    }

    // Always one or the other, so open and closed movements never mix; a movement whose flag is
    // empty satisfies neither.
    if (!filtro.ApertiEChiusi) {
        c.sql +=
            filtro.Chiusi ? QLatin1String(" AND Chiuso = 1") : QLatin1String(" AND Chiuso <> 1");
    }

    const Condizioni ricerca = CondizioniRicerca(filtro.Ricerca);
    c.sql += ricerca.sql;
    c.parametri += ricerca.parametri;
    return c;
}

Condizioni CondizioniRicerca(const QString& ricerca) {
    // The texts a user reads in the grid's row; the amounts and the date have their own filters.
    static const QStringList colonne{QStringLiteral("Descrizione"), QStringLiteral("CliFor"),
                                     QStringLiteral("Riferimento"),
                                     QStringLiteral("ModalitaPagamento"), QStringLiteral("Stato")};
    Condizioni c;
    const CondizioneRicerca r = CondizioneParole(colonne, ParoleRicerca(ricerca));
    if (!r.sql.isEmpty()) {
        c.sql = QStringLiteral(" AND ") + r.sql;
        c.parametri = r.parametri;
    }
    return c;
}

QString CampoColonna(Filtro::Colonna colonna) {
    switch (colonna) {
        case Filtro::Colonna::Nessuna:
            break;
        case Filtro::Colonna::DataScadenza:
            return QStringLiteral("DataScadenza");
        case Filtro::Colonna::Descrizione:
            return QStringLiteral("Descrizione");
        case Filtro::Colonna::CliFor:
            return QStringLiteral("CliFor");
        case Filtro::Colonna::Riferimento:
            return QStringLiteral("Riferimento");
        case Filtro::Colonna::ModalitaPagamento:
            return QStringLiteral("ModalitaPagamento");
        case Filtro::Colonna::Pagamento:
            return QStringLiteral("Pagamento");
        case Filtro::Colonna::Incasso:
            return QStringLiteral("Incasso");
        case Filtro::Colonna::Stato:
            return QStringLiteral("Stato");
    }
    return {};
}

QString OrdineGriglia(const Filtro& filtro, const Motore& motore, const QString& data) {
    // Sorted in the archive's own query: the rows come in their order as they are read, so a
    // heading's click costs one refresh and nothing more, however many rows there are. The texts
    // sort as their columns compare (letter case does not count).
    if (const QString campo = CampoColonna(filtro.colonnaOrdine); !campo.isEmpty()) {
        const QString verso = filtro.decrescente ? QStringLiteral(" DESC") : QString();
        // No index: walking the customer's index and fetching each row from it was three times
        // slower than one sort.
        return QStringLiteral(" ORDER BY ") + motore.OrdineSenzaIndice(campo) + verso +
               motore.OrdineNulli(filtro.decrescente) + QStringLiteral(", Indice") + verso;
    }
    // The key breaks ties between equal due dates, so a refresh never reshuffles them.
    return filtro.ordine == Filtro::Ordine::Data
               ? QStringLiteral(" ORDER BY %1 DESC").arg(data) + motore.OrdineNulli(true) +
                     QStringLiteral(", Indice DESC")
               : QStringLiteral(" ORDER BY Indice DESC");
}

Periodo PeriodoMese(int mese, const QString& annoRif) {
    if (mese < 1 || mese > 12) {
        return {};
    }
    return Intervallo(AnnoPeriodo(annoRif), mese, mese);
}

Periodo PeriodoTrimestre(int trimestre, const QString& annoRif) {
    if (trimestre < 1 || trimestre > 4) {
        return {};
    }
    const int primo = (trimestre - 1) * 3 + 1;
    return Intervallo(AnnoPeriodo(annoRif), primo, primo + 2);
}

QStringList AnniRiferimento() {
    const int anno = QDate::currentDate().year();
    QStringList anni;
    for (int a = anno + 1; a >= anno - 5; --a) {
        anni << QString::number(a);
    }
    return anni;
}

QString NormalizzaAnno(const QString& testo) {
    const QDate data = LeggiData(QStringLiteral("01/01/") + testo);
    const int anno = data.isValid() ? data.year() : QDate::currentDate().year();
    return QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0'));
}
