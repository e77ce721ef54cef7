#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "invoice/LetturaFattura.h"

// From an invoice to the movements of the schedule: which side the company is on, and one
// movement per payment line.

// The company's own identity, from its configuration.
struct IdentitaAzienda {
    QString Piva;
    QString CodiceFiscale;

    bool Vuota() const;
};

// Which party of the invoice the company is.
struct LatoFattura {
    enum class Esito { Cedente, Cessionario, NessunaIdentita, Estranea, Entrambe };
    Esito esito = Esito::Estranea;
    // Why nothing can be imported (the last three), in Italian.
    QString motivo;

    bool ok() const { return esito == Esito::Cedente || esito == Esito::Cessionario; }
};

LatoFattura TrovaLato(const Fattura& f, const IdentitaAzienda& azienda);

// A VAT number or tax code as compared: capitals, no blanks or punctuation, an Italian VAT number
// without its "IT".
QString NormalizzaCodice(const QString& codice);

// One movement as an invoice gives it; amounts in cents.
struct MovimentoFattura {
    QDate DataScadenza;
    QString Descrizione;
    QString CliFor;
    QString Riferimento;
    QString ModalitaPagamento;
    qint64 Pagamento = 0;
    qint64 Incasso = 0;
    // What the user should know about how the movement was made (a due date taken from the
    // invoice date), or empty.
    QString Nota;
};

// Whether the body's movements are receipts: the company is the supplier, reversed for a credit
// note.
bool CorpoIncasso(const CorpoFattura& corpo, LatoFattura::Esito lato);

// The movements of one body, naming the other party `cliFor`.
QList<MovimentoFattura> MovimentiCorpo(const CorpoFattura& corpo, bool incasso,
                                       const QString& cliFor);

// "Fatt. 123 del 18/12/2014".
QString DescrizioneFattura(const CorpoFattura& corpo);
// The Italian name of a document type (TD04 → "nota di credito"), the code when unknown.
QString NomeTipoDocumento(const QString& codice);
