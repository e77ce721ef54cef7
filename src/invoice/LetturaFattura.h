#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Reading of Italian electronic invoices (FatturaPA 1.2): a file, a signed envelope (.p7m, DER or
// Base64 text) or a .zip of them gives one document per invoice file found, each read whole or
// refused whole. Amounts are kept in cents, exactly as written.

// One party of the invoice, as its header gives it.
struct SoggettoFattura {
    QString Denominazione;
    QString Nome;
    QString Cognome;
    QString IdPaese;  // of the VAT number
    QString IdCodice;
    QString CodiceFiscale;
    QString Indirizzo;
    QString NumeroCivico;
    QString Cap;
    QString Comune;
    QString Provincia;
    QString Nazione;
    QString Telefono;
    QString Fax;
    QString Email;
    QString Pec;

    // Denominazione, else "Nome Cognome".
    QString NomeCompleto() const;
    // The VAT number as the registry keeps it: the code alone for Italy, else with its country.
    QString PartitaIva() const;
};

struct LineaFattura {
    QString NumeroLinea;
    QString Descrizione;
    QString Quantita;
    QString UnitaMisura;
    QString PrezzoUnitario;
    QString PrezzoTotale;
    QString AliquotaIVA;
    QString Natura;
};

struct RiepilogoIva {
    QString AliquotaIVA;
    QString Natura;
    qint64 Imponibile = 0;  // cents
    qint64 Imposta = 0;
    QString EsigibilitaIVA;
};

struct DettaglioPagamento {
    QString CondizioniPagamento;  // of the block the line belongs to (TP01, TP02, TP03)
    QString Beneficiario;
    QString ModalitaPagamento;  // MP01 ... MP23
    QDate DataRiferimentoTermini;
    std::optional<int> GiorniTermini;
    QDate DataScadenza;
    qint64 Importo = 0;  // cents
    QString IstitutoFinanziario;
    QString Iban;
    QString Abi;
    QString Cab;
};

// One invoice body: one document of the file (a lot holds several).
struct CorpoFattura {
    QString TipoDocumento;  // TD01, TD04 ...
    QString Divisa;
    QDate Data;
    QString Numero;
    std::optional<qint64> ImportoTotaleDocumento;  // cents
    QStringList Causale;
    QList<LineaFattura> Linee;
    QList<RiepilogoIva> Riepiloghi;
    QList<DettaglioPagamento> Pagamenti;

    // ImportoTotaleDocumento, else taxable amount plus tax of every VAT summary.
    qint64 Totale() const;
};

struct Fattura {
    QString Versione;  // FPR12, FPA12
    SoggettoFattura Cedente;
    SoggettoFattura Cessionario;
    QList<CorpoFattura> Corpi;
};

// One file met while reading: an invoice, a file that is not one (skipped), or a refused one.
struct DocumentoFattura {
    enum class Esito { Letta, NonFattura, Rifiutata };
    Esito esito = Esito::Rifiutata;
    // The name shown to the user: the file's, and inside a .zip "lotto.zip › entry".
    QString nome;
    // Why it was skipped or refused, in Italian.
    QString motivo;
    // The file's bytes as received (the signed envelope itself, not its content): what is kept.
    QByteArray originale;
    // The file's own name, without the folders, for keeping and saving back.
    QString nomeFile;
    bool firmata = false;
    Fattura fattura;
};

// The bounds of what is read: beyond them a file is refused, never read in part.
namespace LimitiFattura {
inline constexpr qint64 DimensioneMassimaFile = 256LL * 1024 * 1024;      // a file on disk
inline constexpr qint64 DimensioneMassimaDocumento = 32LL * 1024 * 1024;  // one XML or envelope
inline constexpr qint64 DimensioneMassimaZip = 512LL * 1024 * 1024;       // all entries unpacked
inline constexpr int VociMassimeZip = 10000;
inline constexpr int ContenitoriAnnidati = 4;  // zip in zip, envelope in envelope
inline constexpr int ProfonditaMassimaXml = 64;
}  // namespace LimitiFattura

// Reads the file at `percorso` (any of the three kinds, told apart by their content).
QList<DocumentoFattura> LeggiFileFattura(const QString& percorso);
// The same on bytes already read; `nome` names them in the messages.
QList<DocumentoFattura> LeggiDatiFattura(const QString& nome, const QByteArray& dati);

// The invoice in an XML text (its encoding from its prolog or byte-order mark). Gives the reason
// of a refusal in `motivo`, or an empty text; `nonFattura` tells a valid XML that is not an
// ordinary electronic invoice (a simplified one, any other document).
std::optional<Fattura> LeggiXmlFattura(const QByteArray& xml, QString& motivo, bool& nonFattura);

// The content of a signed CMS envelope after checking its signature against it; an envelope
// whose content does not match its signature, or that holds none, gives no content and a reason.
// The signer's certificate chain is not checked.
std::optional<QByteArray> ApriBustaFirmata(const QByteArray& der, QString& motivo);

// Italian name of a payment method code (MP05 → "bonifico"); the code itself when unknown.
QString NomeModalitaPagamento(const QString& codice);

// A decimal amount of the format ("1234.56", "-0.5") in cents; more decimals are rounded half
// away from zero. None for a text that is not a number.
std::optional<qint64> LeggiCentesimi(const QString& testo);
