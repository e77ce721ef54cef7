/*
 * Decides whether the company is supplier or customer of an invoice and turns each body into
 * schedule movements. TrovaLato compares normalized codes and gives the side; CorpoIncasso
 * combines that side with the document type into a direction; MovimentiCorpo uses the direction to
 * fill either the receipt or the payment amount. The caller should go on from TrovaLato only when
 * its result is ok(), because CorpoIncasso gives an answer for the other outcomes too. The
 * functions keep no state apart from a constant table of names.
 */
#include "invoice/ScadenzeFattura.h"

#include <QSet>

// Tests the normalized codes, as TrovaLato does, so a field holding only blanks or punctuation
// counts as empty.
bool IdentitaAzienda::Vuota() const {
    return NormalizzaCodice(Piva).isEmpty() && NormalizzaCodice(CodiceFiscale).isEmpty();
}

QString NormalizzaCodice(const QString& codice) {
    QString n;
    for (const QChar ch : codice) {
        if (ch.isLetterOrNumber()) {
            n.append(ch.toUpper());
        }
    }
    // "IT01234567890" and "01234567890" are one VAT number.
    if (n.size() == 13 && n.startsWith(QLatin1String("IT")) &&
        std::all_of(n.cbegin() + 2, n.cend(), [](QChar c) { return c.isDigit(); })) {
        // Runs after the cleaning, so "it 0123-4567890" first becomes "IT01234567890" and then
        // "01234567890". The length and digit tests leave alone other codes that merely begin with
        // IT.
        n.remove(0, 2);
    }
    return n;
}

namespace {
// The codes that name a party: its VAT number (with its country when not Italian) and its tax
// code.
QSet<QString> Codici(const SoggettoFattura& s) {
    QSet<QString> codici;
    if (!s.IdCodice.isEmpty()) {
        // A missing country is taken as Italian. For "DE" and "123456789" the code becomes
        // "DE123456789", so the configuration must hold the country prefix as well to match.
        const bool italiana = s.IdPaese.isEmpty() || s.IdPaese == QLatin1String("IT");
        codici << NormalizzaCodice(italiana ? s.IdCodice : s.IdPaese + s.IdCodice);
    }
    if (!s.CodiceFiscale.isEmpty()) {
        codici << NormalizzaCodice(s.CodiceFiscale);
    }
    // A code made only of punctuation normalizes to nothing. Left in the set, the empty text could
    // match another empty one and name the wrong party.
    codici.remove(QString());
    return codici;
}
}  // namespace

LatoFattura TrovaLato(const Fattura& f, const IdentitaAzienda& azienda) {
    LatoFattura l;
    QSet<QString> nostri{NormalizzaCodice(azienda.Piva), NormalizzaCodice(azienda.CodiceFiscale)};
    // Lets a company with just one of the two codes configured be compared by that one; with
    // neither, the search stops below.
    nostri.remove(QString());
    if (nostri.isEmpty()) {
        l.esito = LatoFattura::Esito::NessunaIdentita;
        l.motivo = QStringLiteral(
            "la configurazione dell'archivio non ha la partita IVA né il codice fiscale "
            "dell'azienda: inserirli nella finestra Configurazione");
        return l;
    }
    // One common code is enough, and the two kinds are mixed in both sets: the company's VAT
    // number also matches a party that gives the same number as its tax code.
    const bool cedente = Codici(f.Cedente).intersects(nostri);
    const bool cessionario = Codici(f.Cessionario).intersects(nostri);
    if (cedente && cessionario) {
        l.esito = LatoFattura::Esito::Entrambe;
        l.motivo = QStringLiteral(
            "l'azienda è sia il fornitore sia il cliente della fattura (autofattura): non si sa "
            "se registrare un incasso o un pagamento");
    } else if (cedente) {
        l.esito = LatoFattura::Esito::Cedente;
    } else if (cessionario) {
        l.esito = LatoFattura::Esito::Cessionario;
    } else {
        l.esito = LatoFattura::Esito::Estranea;
        l.motivo = QStringLiteral(
                       "né il fornitore (%1) né il cliente (%2) hanno la partita IVA o il "
                       "codice fiscale della configurazione: controllarli nella finestra "
                       "Configurazione")
                       .arg(f.Cedente.NomeCompleto(), f.Cessionario.NomeCompleto());
    }
    return l;
}

bool CorpoIncasso(const CorpoFattura& corpo, LatoFattura::Esito lato) {
    // Any side other than Cedente counts as the customer here, which is why the side must have
    // been checked before.
    const bool incasso = lato == LatoFattura::Esito::Cedente;
    // A credit note settles the other way: the supplier pays back, the customer collects.
    return corpo.TipoDocumento == QLatin1String("TD04") ? !incasso : incasso;
}

QString DescrizioneFattura(const CorpoFattura& corpo) {
    return QStringLiteral("Fatt. %1 del %2")
        .arg(corpo.Numero, corpo.Data.toString(QStringLiteral("dd/MM/yyyy")));
}

QList<MovimentoFattura> MovimentiCorpo(const CorpoFattura& corpo, bool incasso,
                                       const QString& cliFor) {
    QList<MovimentoFattura> movimenti;
    const QString descrizione = DescrizioneFattura(corpo);
    // Fills what the movements of a body have in common. The amount goes to one of the two fields,
    // sign included, and the other stays zero.
    auto nuovo = [&](qint64 importo) {
        MovimentoFattura m;
        m.Descrizione = descrizione;
        m.CliFor = cliFor;
        m.Riferimento = corpo.Numero;
        (incasso ? m.Incasso : m.Pagamento) = importo;
        return m;
    };
    if (corpo.Pagamenti.isEmpty()) {
        // No payment lines still gives one movement, for the whole total, with a note explaining
        // the date.
        MovimentoFattura m = nuovo(corpo.Totale());
        m.DataScadenza = corpo.Data;
        m.Nota = QStringLiteral(
            "senza termini di pagamento: totale del documento alla data "
            "della fattura");
        movimenti << m;
        return movimenti;
    }
    const qsizetype n = corpo.Pagamenti.size();
    for (qsizetype i = 0; i < n; ++i) {
        const DettaglioPagamento& p = corpo.Pagamenti.at(i);
        MovimentoFattura m = nuovo(p.Importo);
        // Only several payment lines are numbered, from 1: the first of two reads "Fatt. 123 del
        // 18/12/2014 rata 1/2".
        if (n > 1) {
            m.Descrizione += QStringLiteral(" rata %1/%2").arg(i + 1).arg(n);
        }
        m.ModalitaPagamento =
            p.ModalitaPagamento.isEmpty() ? QString() : NomeModalitaPagamento(p.ModalitaPagamento);
        // A stated due date wins over a number of days, and needs no note because nothing was
        // derived.
        if (p.DataScadenza.isValid()) {
            m.DataScadenza = p.DataScadenza;
        } else if (p.GiorniTermini) {
            // Days without a reference date run from the invoice date.
            const QDate base =
                p.DataRiferimentoTermini.isValid() ? p.DataRiferimentoTermini : corpo.Data;
            // 30 days from 18/12/2014 fall due on 17/01/2015. The note keeps the days and the
            // starting date, so the user can check the result.
            m.DataScadenza = base.addDays(*p.GiorniTermini);
            m.Nota = QStringLiteral("scadenza a %1 giorni dal %2")
                         .arg(*p.GiorniTermini)
                         .arg(base.toString(QStringLiteral("dd/MM/yyyy")));
        } else {
            m.DataScadenza = corpo.Data;
            m.Nota = QStringLiteral("scadenza non indicata: data della fattura");
        }
        movimenti << m;
    }
    return movimenti;
}

QString NomeTipoDocumento(const QString& codice) {
    // Built once, at the first call. The names are lower-case, and a code not listed here is
    // returned unchanged.
    static const QHash<QString, QString> nomi{
        {QStringLiteral("TD01"), QStringLiteral("fattura")},
        {QStringLiteral("TD02"), QStringLiteral("acconto/anticipo su fattura")},
        {QStringLiteral("TD03"), QStringLiteral("acconto/anticipo su parcella")},
        {QStringLiteral("TD04"), QStringLiteral("nota di credito")},
        {QStringLiteral("TD05"), QStringLiteral("nota di debito")},
        {QStringLiteral("TD06"), QStringLiteral("parcella")},
        {QStringLiteral("TD24"), QStringLiteral("fattura differita")},
        {QStringLiteral("TD25"), QStringLiteral("fattura differita")},
    };
    return nomi.value(codice, codice);
}
