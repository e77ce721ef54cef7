/*
 * Turns the state of the filter bar into the request the report engine runs: a selection formula,
 * a sort field, a list of named parameters and the company's heading. RichiestaStampa joins these
 * pieces but takes the heading as an argument, so LeggiIntestazioneAzienda has to run before it.
 * The words of the search box travel outside the formula, as SQL with bound values.
 */
#include "output/Stampa.h"

#include <QDir>

#include "archive/Archivio.h"
#include "config/Configurazione.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"

QString FormulaSelezione(const Filtro& f) {
    // This condition stands even for an empty filter, so each later piece can simply begin with "
    // and ".
    QString formula = QStringLiteral(" {TabellaMovimenti.indice} > 0 ");
    const bool da = DataValida(f.DaData);
    const bool a = DataValida(f.AData);
    // A date that fails the check adds no bound, which leaves that side of the period open. Both
    // bounds include the day they name.
    if (da) {
        formula += QStringLiteral(" and {TabellaMovimenti.datascadenza} >= datevalue( '") +
                   RaddoppiaApici(f.DaData) + QStringLiteral("') ");
    }
    if (a) {
        formula += QStringLiteral(" and {TabellaMovimenti.datascadenza} <= datevalue( '") +
                   RaddoppiaApici(f.AData) + QStringLiteral("') ");
    }
    if (!f.AnnoRif.isEmpty()) {
        // Never free text in the formula: the box holds a four-digit year once left, and anything
        // else selects nothing, as the grid does.
        bool numero = false;
        const int anno = f.AnnoRif.trimmed().toInt(&numero);
        if (numero && anno >= 0 && anno <= 9999) {
            // Padding to four digits writes a typed 24 as 0024, while 2024 stays as it is.
            formula += QStringLiteral(" and year({TabellaMovimenti.datascadenza}) = ") +
                       QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0')) + QLatin1Char(' ');
        } else {
            // Together with the opening indice > 0 this can never hold, so 20a, -5 or blanks alone
            // select no row.
            formula += QStringLiteral(" and {TabellaMovimenti.indice} < 0 ");
        }
    }
    if (!f.CliFor.isEmpty()) {
        formula += QStringLiteral(" and {TabellaMovimenti.clifor} = '") + RaddoppiaApici(f.CliFor) +
                   QStringLiteral("' ");
    }
    if (!f.ModalitaPagamento.isEmpty()) {
        formula += QStringLiteral(" and {TabellaMovimenti.ModalitaPagamento} = '") +
                   RaddoppiaApici(f.ModalitaPagamento) + QStringLiteral("' ");
    }
    if (!f.Stato.isEmpty()) {
        formula += QStringLiteral(" and {TabellaMovimenti.Stato} = '") + RaddoppiaApici(f.Stato) +
                   QStringLiteral("' ");
    }
    // One flag alone wants its own amount non-zero and the other amount zero. Both flags want both
    // amounts non-zero, so a movement with just one of them drops out. With neither flag the
    // amounts are not looked at.
    if (f.SoloIncassi && !f.SoloPagamenti) {
        formula += QStringLiteral(
            " and {TabellaMovimenti.incasso} <> 0 and {TabellaMovimenti.pagamento} = 0");
    } else if (f.SoloPagamenti && !f.SoloIncassi) {
        formula += QStringLiteral(
            " and {TabellaMovimenti.pagamento} <> 0 and {TabellaMovimenti.incasso} = 0");
    } else if (f.SoloPagamenti && f.SoloIncassi) {
        formula += QStringLiteral(
            " and {TabellaMovimenti.pagamento} <> 0 and {TabellaMovimenti.incasso} <> 0");
    }
    // Chiusi counts only while ApertiEChiusi is off.
    if (!f.ApertiEChiusi) {
        formula += f.Chiusi ? QStringLiteral(" and {TabellaMovimenti.chiuso} = 1 ")
                            : QStringLiteral(" and {TabellaMovimenti.chiuso} <> 1 ");
    }
    return formula;
}

QString CampoOrdinamento(const Filtro& filtro) {
    // A heading clicked in the grid orders the printout as it orders the grid.
    if (const QString campo = CampoColonna(filtro.colonnaOrdine); !campo.isEmpty()) {
        return (filtro.decrescente ? QStringLiteral("-{TabellaMovimenti.")
                                   : QStringLiteral("+{TabellaMovimenti.")) +
               campo.toLower() + QStringLiteral("} ");
    }
    // Reached when CampoColonna gives no field. Both fallbacks are descending: the highest indice
    // or the latest due date comes first.
    return filtro.ordine == Filtro::Ordine::Inserimento
               ? QStringLiteral("-{TabellaMovimenti.indice} ")
               : QStringLiteral("-{TabellaMovimenti.datascadenza} ");
}

QStringList ParametriStampa(const Filtro& f, bool logoIntestazione, bool visualizzaSaldo) {
    const auto parametro = [](const char* nome, const QString& valore) {
        return QLatin1String(nome) + QLatin1Char(';') + valore + QStringLiteral(";TRUE");
    };
    // The filter texts go in as typed, without date check or doubled apostrophes, because they are
    // parameter values and not part of the formula.
    return {
        parametro("Dadata", f.DaData),
        parametro("adata", f.AData),
        parametro("CliFor", f.CliFor),
        parametro("ModalitaPagamento", f.ModalitaPagamento),
        parametro("Stato", f.Stato),
        parametro("VisualizzaLogoIntestazione",
                  logoIntestazione ? QStringLiteral("1") : QStringLiteral("0")),
        parametro("VisualizzaSaldo", visualizzaSaldo ? QStringLiteral("1") : QStringLiteral("0"))};
}

bool LogoIntestazione(const Contesto& c) {
    return c.VisualizzaLogoConfigurato || c.VisualizzaIntestazioneConfigurato;
}

ErroreDB LeggiIntestazioneAzienda(Contesto& c, IntestazioneAzienda& azienda) {
    // The result is held until the end so that the password is cleared after a failed read too.
    const ErroreDB e = LeggiConfigurazione(c, c.PercorsoArchivio, azienda);
    // The heading never needs the password record; it does not travel with the print.
    azienda.Password.clear();
    return e;
}

RichiestaReport RichiestaStampa(const Contesto& c, const Filtro& filtro, bool visualizzaSaldo,
                                const IntestazioneAzienda& azienda) {
    RichiestaReport r;
    r.fileReport = QDir(c.CartellaProgramma).filePath(QLatin1String(NomeFileReport));
    r.database = c.PercorsoArchivio;
    r.formulaSelezione = FormulaSelezione(filtro);
    const Condizioni ricerca = CondizioniRicerca(filtro.Ricerca);
    // The SQL and its values come from one Condizioni and must stay paired, since the values fill
    // the placeholders of that SQL.
    r.condizioneAggiunta = ricerca.sql;
    r.parametriAggiunti = ricerca.parametri;
    r.parametri = ParametriStampa(filtro, LogoIntestazione(c), visualizzaSaldo);
    r.campoOrdinamento = CampoOrdinamento(filtro);
    r.azienda = azienda;
    return r;
}
