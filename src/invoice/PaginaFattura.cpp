/*
 * Turns an invoice already read into one HTML string for display or printing. For each body it
 * writes the heading, the two parties, the lines, the VAT summary, the total and the payment
 * terms, in that order. Small helpers format amounts, decimals and dates; Soggetto builds a
 * party's cell and Tabella a bordered table. Escaping is done where a text of the file enters a
 * cell or paragraph, because Tabella inserts what it receives as markup. Nothing is kept between
 * calls.
 */
#include "invoice/PaginaFattura.h"

#include <QStringList>

#include "core/DateImporti.h"
#include "invoice/ScadenzeFattura.h"

namespace {
QString E(const QString& t) {
    return t.toHtmlEscaped();
}

// The division by 100 is for display only, 123456 cents becoming 1234.56 before formatting; the
// invoice keeps its whole cents.
QString Euro(qint64 centesimi) {
    return FormattaImporto(static_cast<double>(centesimi) / 100.0);
}

// A decimal of the file ("5.00") written the Italian way.
QString Decimale(const QString& t) {
    // Works on a copy, since replace changes the string in place. The digits stay as written:
    // "2.50000" becomes "2,50000", with no rounding and no thousands separators.
    return E(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// An invalid date gives an empty text, which the payment table below relies on to recognise a
// missing due date.
QString Data(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Gives one half-width table cell, to be placed inside an open row. The name line is always
// present, the others only when the invoice has the value. `titolo` goes in unescaped, so it must
// be a text of the program, not of the file.
QString Soggetto(const QString& titolo, const SoggettoFattura& s) {
    QStringList righe;
    righe << QStringLiteral("<b>%1</b>").arg(E(s.NomeCompleto()));
    // The join leaves a blank at one end when either part is missing, and a lone blank when both
    // are; trimming turns the latter into an empty text, so no blank line is added.
    const QString via = QStringList{s.Indirizzo, s.NumeroCivico}.join(QLatin1Char(' ')).trimmed();
    if (!via.isEmpty()) {
        righe << E(via);
    }
    // The place is put together unescaped and escaped once when added to the lines; escaping the
    // pieces too would show entities such as &amp; to the reader. "00100", "Roma" and "RM" give
    // "00100 Roma (RM)".
    QString luogo = QStringList{s.Cap, s.Comune}.join(QLatin1Char(' ')).trimmed();
    if (!s.Provincia.isEmpty()) {
        luogo += QStringLiteral(" (%1)").arg(s.Provincia);
    }
    if (!s.Nazione.isEmpty() && s.Nazione != QLatin1String("IT")) {
        luogo += QStringLiteral(" %1").arg(s.Nazione);
    }
    // Trimmed again because a province or country without postcode and town leaves a blank in
    // front.
    if (!luogo.trimmed().isEmpty()) {
        righe << E(luogo.trimmed());
    }
    if (!s.IdCodice.isEmpty()) {
        // The country code is kept here even for Italy.
        righe << QStringLiteral("Partita IVA: %1").arg(E(s.IdPaese + s.IdCodice));
    }
    if (!s.CodiceFiscale.isEmpty()) {
        righe << QStringLiteral("Codice fiscale: %1").arg(E(s.CodiceFiscale));
    }
    if (!s.Telefono.isEmpty()) {
        righe << QStringLiteral("Telefono: %1").arg(E(s.Telefono));
    }
    if (!s.Email.isEmpty()) {
        righe << QStringLiteral("E-mail: %1").arg(E(s.Email));
    }
    if (!s.Pec.isEmpty()) {
        righe << QStringLiteral("PEC: %1").arg(E(s.Pec));
    }
    return QStringLiteral("<td width=\"50%\" valign=\"top\"><small>%1</small><br>%2</td>")
        .arg(titolo, righe.join(QStringLiteral("<br>")));
}

// `aDestra` holds the zero-based columns to align right; headings keep their own alignment. Cells
// and headings are inserted as HTML, so callers must escape them first. Without rows the result is
// a table with its heading row alone.
QString Tabella(const QStringList& intestazioni, const QList<QStringList>& righe,
                const QList<int>& aDestra) {
    QString h = QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
        "style=\"border-collapse: collapse; border-color: #999999\"><tr bgcolor=\"#e8e8e8\">");
    for (const QString& t : intestazioni) {
        h += QStringLiteral("<th>%1</th>").arg(t);
    }
    h += QStringLiteral("</tr>");
    for (const QStringList& r : righe) {
        h += QStringLiteral("<tr>");
        for (int i = 0; i < r.size(); ++i) {
            h += aDestra.contains(i) ? QStringLiteral("<td align=\"right\">%1</td>").arg(r.at(i))
                                     : QStringLiteral("<td>%1</td>").arg(r.at(i));
        }
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table>");
}
}  // namespace

QString PaginaFattura(const Fattura& f, bool firmata) {
    QString h = QStringLiteral("<html><body style=\"font-family: Arial, 'Liberation Sans'\">");
    // The parties belong to the whole file, but are repeated in each section so that every
    // document of a lot can be read by itself.
    for (const CorpoFattura& c : f.Corpi) {
        QString tipo = NomeTipoDocumento(c.TipoDocumento);
        tipo[0] = tipo[0].toUpper();
        // The three values are replaced in a single arg call: with chained calls, a "%3" inside
        // the invoice number would be taken for the place of the date.
        h += QStringLiteral("<h2>%1 n. %2 del %3</h2>").arg(E(tipo), E(c.Numero), Data(c.Data));
        // The fourth marker follows the third with no blank because its text, when the file is
        // signed, brings its own comma.
        h += QStringLiteral("<p><small>Tipo documento %1, divisa %2, formato %3%4</small></p>")
                 .arg(E(c.TipoDocumento), E(c.Divisa), E(f.Versione),
                      firmata ? QStringLiteral(", file firmato digitalmente") : QString());
        h += QStringLiteral("<table width=\"100%\" cellpadding=\"4\"><tr>") +
             Soggetto(QStringLiteral("Cedente / prestatore (fornitore)"), f.Cedente) +
             Soggetto(QStringLiteral("Cessionario / committente (cliente)"), f.Cessionario) +
             QStringLiteral("</tr></table>");
        if (!c.Causale.isEmpty()) {
            h += QStringLiteral("<p><b>Causale:</b> %1</p>")
                     .arg(E(c.Causale.join(QLatin1Char(' '))));
        }
        QList<QStringList> linee;
        for (const LineaFattura& l : c.Linee) {
            // The order of the cells must match the headings below. A quantity "2.00" with unit
            // "PZ" shows as "2,00 PZ", and Natura, when given, takes the place of the rate.
            linee << QStringList{
                E(l.NumeroLinea),
                E(l.Descrizione),
                Decimale(l.Quantita) +
                    (l.UnitaMisura.isEmpty() ? QString() : QStringLiteral(" ") + E(l.UnitaMisura)),
                Decimale(l.PrezzoUnitario),
                l.Natura.isEmpty() ? Decimale(l.AliquotaIVA) + QStringLiteral("%") : E(l.Natura),
                Decimale(l.PrezzoTotale)};
        }
        h += QStringLiteral("<h3>Righe</h3>") +
             Tabella({QStringLiteral("N."), QStringLiteral("Descrizione"),
                      QStringLiteral("Quantità"), QStringLiteral("Prezzo unitario"),
                      QStringLiteral("IVA"), QStringLiteral("Prezzo totale")},
                     linee, {2, 3, 4, 5});
        QList<QStringList> riepiloghi;
        for (const RiepilogoIva& r : c.Riepiloghi) {
            // Unlike in the lines, the rate stays beside Natura here: "0.00" with "N4" shows as
            // "0,00% N4".
            riepiloghi << QStringList{
                r.Natura.isEmpty() ? Decimale(r.AliquotaIVA) + QStringLiteral("%")
                                   : Decimale(r.AliquotaIVA) + QStringLiteral("% ") + E(r.Natura),
                Euro(r.Imponibile), Euro(r.Imposta), E(r.EsigibilitaIVA)};
        }
        h += QStringLiteral("<h3>Riepilogo IVA</h3>") +
             Tabella({QStringLiteral("Aliquota"), QStringLiteral("Imponibile"),
                      QStringLiteral("Imposta"), QStringLiteral("Esigibilità")},
                     riepiloghi, {0, 1, 2});
        // The note tells the reader that the total was calculated. It depends on whether the file
        // gives a total, not on its value, so a stated total of zero has no note.
        h += QStringLiteral("<p align=\"right\"><b>Totale documento: € %1</b>%2</p>")
                 .arg(Euro(c.Totale()),
                      c.ImportoTotaleDocumento
                          ? QString()
                          : QStringLiteral(" <small>(somma del riepilogo IVA)</small>"));
        h += QStringLiteral("<h3>Pagamento</h3>");
        if (c.Pagamenti.isEmpty()) {
            h += QStringLiteral("<p>La fattura non indica termini di pagamento.</p>");
        } else {
            QList<QStringList> pagamenti;
            for (const DettaglioPagamento& p : c.Pagamenti) {
                QString scadenza = Data(p.DataScadenza);
                // Without a due date the terms are shown in words, counted from the reference date
                // or else from the invoice date: 30 days on an invoice of 18/12/2014 give "30
                // giorni dal 18/12/2014". With neither date nor days the cell stays empty.
                if (scadenza.isEmpty() && p.GiorniTermini) {
                    scadenza =
                        QStringLiteral("%1 giorni dal %2")
                            .arg(*p.GiorniTermini)
                            .arg(Data(p.DataRiferimentoTermini.isValid() ? p.DataRiferimentoTermini
                                                                         : c.Data));
                }
                pagamenti << QStringList{
                    E(p.CondizioniPagamento),
                    E(NomeModalitaPagamento(p.ModalitaPagamento)) + QStringLiteral(" (") +
                        E(p.ModalitaPagamento) + QStringLiteral(")"),
                    scadenza, Euro(p.Importo),
                    E(QStringList{p.IstitutoFinanziario, p.Iban}.join(QLatin1Char(' ')).trimmed())};
            }
            h += Tabella(
                {QStringLiteral("Condizioni"), QStringLiteral("Modalità"),
                 QStringLiteral("Scadenza"), QStringLiteral("Importo"), QStringLiteral("Banca")},
                pagamenti, {3});
        }
        h += QStringLiteral("<hr>");
    }
    return h + QStringLiteral("</body></html>");
}
