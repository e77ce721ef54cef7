/*
 * Describes the archive's tables as constant data: arrays of fields and of indexes, gathered by
 * one DefinizioneTabella per table, whose spans point back into those arrays. Callers walk the
 * definitions through Tabelle() and turn them into SQL with the small functions at the end. The
 * order of fields carries meaning: copying an archive follows it, and the statement for an empty
 * card relies on the first two places of TabellaCliFor.
 */
#include "archive/Schema.h"

#include <array>

namespace {
using T = TipoCampo;

// Comes first in every table but Variabili. Its name must stay the "Indice" that the index
// definitions below spell out, since nothing ties the two together when compiling.
constexpr DefinizioneCampo Contatore{"Indice", T::Contatore};
// `n` is the length limit in characters. The empty text is accepted; a field that refuses it is
// written out in full, as NomeVar is.
constexpr DefinizioneCampo Testo(const char* nome, int n) {
    return {nome, T::Testo, n, true};
}
constexpr DefinizioneCampo Lungo(const char* nome) {
    return {nome, T::Lungo};
}
// No limit is given, so `dimensione` stays 0, and the default accepts the empty text, which
// InserisciSchedaVuotaSql writes into Note.
constexpr DefinizioneCampo Memo(const char* nome) {
    return {nome, T::Memo};
}

// Shared by the tables whose only index is their key. The two flags are `primario` and `univoco`,
// in that order. A table with more indexes repeats this entry in an array of its own.
constexpr std::array indicePrimario{DefinizioneIndice{"PrimaryKey", "Indice", true, true}};

constexpr std::array campiConfigurazioni{
    Contatore,
    Testo("RagSociale", 200),
    Testo("Indirizzo", 200),
    Testo("Cap", 200),
    Testo("Comune", 200),
    Testo("Provincia", 200),
    Testo("Piva", 200),
    Testo("Tel", 200),
    Testo("Fax", 200),
    Testo("Percorso", 200),
    Testo("PercorsoBackup", 200),
    Testo("prnDocs", 200),
    Testo("Password", 200),
    Lungo("VisualizzaIntestazione"),
    Lungo("VisualizzaLogo"),
    Lungo("SalvataggioAutomatico"),
    Lungo("NascondiCesi"),
    Memo("MessaggioFineDoc"),
    Lungo("MostraMessaggioFineDoc"),
    Testo("Banca", 250),
    Testo("Cab", 250),
    Testo("Abi", 250),
    Testo("Cin", 250),
    Testo("CC", 250),
    Testo("Iban", 250),
    Testo("Agenzia", 250),
    Lungo("X"),
    Lungo("Y"),
    Testo("PercorsoRicerca", 250),
    DefinizioneCampo{"Logo", T::Binario},
    Testo("CodiceFiscale", 250),
    Testo("prnDocsPDF", 250),
};

constexpr std::array campiVersione{Contatore, Testo("Versione", 200)};

constexpr std::array campiStampa{Contatore, Testo("Descrizione", 200), Lungo("IndiceRif"),
                                 Memo("DescrizioneMemo")};
// Despite its name, "Primario" is declared unique but not primary. "Secondario" lets many rows
// share one IndiceRif.
constexpr std::array indiciStampa{DefinizioneIndice{"Primario", "Indice", false, true},
                                  DefinizioneIndice{"Secondario", "IndiceRif", false, false}};

// The one table without a counter: its rows are known by NomeVar, which is therefore the only text
// field here that refuses the empty text.
constexpr std::array campiVariabili{DefinizioneCampo{"NomeVar", T::Testo, 50, false},
                                    Testo("ValoreStringa", 200)};
constexpr std::array indiciVariabili{DefinizioneIndice{"NomeVarInd", "NomeVar", true, true}};

// InserisciSchedaVuotaSql goes by position here: RagioneSociale must stay second, and whatever
// follows it must accept the empty text. A number or a date added to this list would be given ''
// as its value.
constexpr std::array campiCliFor{
    Contatore,
    Testo("RagioneSociale", 250),
    Testo("Cognome", 250),
    Testo("Nome", 250),
    Testo("Indirizzo", 250),
    Testo("Cap", 250),
    Testo("Citta", 250),
    Testo("Provincia", 250),
    Testo("PIva", 250),
    Testo("CodiceFiscale", 250),
    Testo("Cellulare", 250),
    Testo("Telefono", 250),
    Testo("Fax", 250),
    Testo("Email", 250),
    Testo("Web", 250),
    Testo("Banca", 250),
    Testo("Iban", 250),
    Testo("Cab", 250),
    Testo("Abi", 250),
    Testo("Cin", 250),
    Testo("CC", 250),
    Testo("Agenzia", 250),
    Memo("Note"),
};

constexpr std::array campiAnagrafiche{
    Contatore,
    Testo("CodiceAnagrafica", 250),
    Testo("RagSociale", 250),
    Testo("Nome", 250),
    Testo("Cognome", 250),
    Testo("Indirizzo", 200),
    Testo("Cap", 200),
    Testo("Comune", 200),
    Testo("Provincia", 200),
    Testo("Piva", 200),
    Testo("CodiceFiscale", 200),
    Testo("Cellulare", 200),
    Testo("Telefono", 200),
    Testo("Fax", 200),
    Testo("Email", 200),
    Testo("Web", 200),
    Memo("Note"),
};

// The summary in RiepilogoMovimenti names DataScadenza, Chiuso, Pagamento and Incasso in SQL text
// of its own, so a field renamed here must be renamed there too. The amounts are doubles and may
// be Null, which the summary counts as 0 in its sums.
constexpr std::array campiMovimenti{
    Contatore,
    DefinizioneCampo{"DataScadenza", T::Data},
    Testo("Descrizione", 250),
    Testo("CliFor", 250),
    Testo("Riferimento", 250),
    Testo("ModalitaPagamento", 250),
    DefinizioneCampo{"Pagamento", T::Doppio},
    DefinizioneCampo{"Incasso", T::Doppio},
    Testo("Stato", 250),
    Lungo("Chiuso"),
};

// The value lists of the main window read the distinct states and payment methods from these
// indexes instead of every movement; the customer's or supplier's index serves the filter and
// the check that movements name a card.
constexpr std::array indiciMovimenti{
    DefinizioneIndice{"PrimaryKey", "Indice", true, true},
    DefinizioneIndice{"Stato", "Stato", false, false},
    DefinizioneIndice{"ModalitaPagamento", "ModalitaPagamento", false, false},
    DefinizioneIndice{"CliFor", "CliFor", false, false},
    // The grid in the due date's order reads its first rows (the latest due dates) from here
    // without sorting the whole selection, and each next page from where the last one ended;
    // the key breaks ties between equal dates as the grid's order does.
    DefinizioneIndice{"DataScadenza", "DataScadenza", false, false, "Indice"}};

constexpr std::array campiStampa2{
    Contatore,          Testo("Des1", 250), Testo("Des2", 250), Testo("Des3", 250),
    Testo("Des4", 250), Testo("Des5", 250), Testo("Des6", 250), Lungo("IndiceRif"),
    Lungo("Grassetto"), Testo("Des7", 250), Testo("Des8", 250), Testo("Des9", 250),
};
// As in Stampa, the first index is unique without being primary. The names are used as spelled:
// the second is stored as Stampa2_Secondrio, and another spelling would ask for a different index.
constexpr std::array indiciStampa2{DefinizioneIndice{"Primario", "Indice", false, true},
                                   DefinizioneIndice{"Secondrio", "IndiceRif", false, false}};

// The electronic invoices imported (one row per invoice body, so that one imported again is
// known), the files kept with the movements, and which movements each file belongs to.
constexpr std::array campiAllegati{
    Contatore,
    Testo("NomeFile", 250),
    DefinizioneCampo{"Contenuto", T::Binario},
    Lungo("Dimensione"),
    DefinizioneCampo{"DataInserimento", T::Data},
    Lungo("Fattura"),
};

constexpr std::array campiAllegatiMovimenti{Contatore, Lungo("IndiceAllegato"),
                                            Lungo("IndiceMovimento")};
// Neither link is unique, as a file can belong to several movements and a movement can have
// several files. One index for each side serves the search from either end.
constexpr std::array indiciAllegatiMovimenti{
    DefinizioneIndice{"PrimaryKey", "Indice", true, true},
    DefinizioneIndice{"IndiceAllegato", "IndiceAllegato", false, false},
    DefinizioneIndice{"IndiceMovimento", "IndiceMovimento", false, false}};

constexpr std::array campiFattureImportate{
    Contatore,
    Testo("PIva", 30),
    Testo("CodiceFiscale", 30),
    Testo("Numero", 50),
    DefinizioneCampo{"Data", T::Data},
    Testo("TipoDocumento", 10),
    Lungo("Corpo"),
    Lungo("IndiceAllegato"),
    DefinizioneCampo{"DataImportazione", T::Data},
};
// Numero only speeds up the search and is not unique: two suppliers can give their invoices the
// same number.
constexpr std::array indiciFattureImportate{DefinizioneIndice{"PrimaryKey", "Indice", true, true},
                                            DefinizioneIndice{"Numero", "Numero", false, false}};

}  // namespace

namespace Schema {
// The spans own nothing: they point at the arrays above, which live as long as the program. An
// array made on the spot in their place would leave them dangling.
const DefinizioneTabella Configurazioni{"Configurazioni", campiConfigurazioni, indicePrimario};
const DefinizioneTabella TabellaVersione{"TabellaVersione", campiVersione, indicePrimario};
const DefinizioneTabella Stampa{"Stampa", campiStampa, indiciStampa};
const DefinizioneTabella Variabili{"Variabili", campiVariabili, indiciVariabili};
const DefinizioneTabella TabellaCliFor{"TabellaCliFor", campiCliFor, indicePrimario};
const DefinizioneTabella TabellaAnagrafiche{"TabellaAnagrafiche", campiAnagrafiche, indicePrimario};
const DefinizioneTabella TabellaMovimenti{"TabellaMovimenti", campiMovimenti, indiciMovimenti};
const DefinizioneTabella Stampa2{"Stampa2", campiStampa2, indiciStampa2};
const DefinizioneTabella TabellaAllegati{"TabellaAllegati", campiAllegati, indicePrimario};
const DefinizioneTabella TabellaAllegatiMovimenti{"TabellaAllegatiMovimenti",
                                                  campiAllegatiMovimenti, indiciAllegatiMovimenti};
const DefinizioneTabella TabellaFattureImportate{"TabellaFattureImportate", campiFattureImportate,
                                                 indiciFattureImportate};

// The array is static so that the span returned stays valid after the call. A new table needs its
// pointer here and the count raised: too small a count does not compile, while too large a one
// leaves null pointers at the end, which callers such as Travasa would dereference.
std::span<const DefinizioneTabella* const> Tabelle() {
    static const std::array<const DefinizioneTabella*, 11> tabelle{&Configurazioni,
                                                                   &TabellaVersione,
                                                                   &Stampa,
                                                                   &Variabili,
                                                                   &TabellaCliFor,
                                                                   &TabellaAnagrafiche,
                                                                   &TabellaMovimenti,
                                                                   &Stampa2,
                                                                   &TabellaAllegati,
                                                                   &TabellaAllegatiMovimenti,
                                                                   &TabellaFattureImportate};
    return tabelle;
}

// Points at the same objects as Tabelle(), so the two lists cannot disagree on a name or a field.
std::span<const DefinizioneTabella* const> TabelleIndispensabili() {
    static const std::array<const DefinizioneTabella*, 2> tabelle{&TabellaMovimenti,
                                                                  &TabellaCliFor};
    return tabelle;
}

// The index "Stato" of TabellaMovimenti becomes "TabellaMovimenti_Stato". Without the prefix the
// "PrimaryKey" of several tables would clash.
QString NomeIndice(const DefinizioneTabella& tabella, const DefinizioneIndice& indice) {
    return QLatin1String(tabella.nome) + QLatin1Char('_') + QLatin1String(indice.nome);
}

QString Nome(const DefinizioneTabella& tabella) {
    return QLatin1String(tabella.nome);
}

// With `nome` as "m.CliFor" it gives "INSERT INTO TabellaCliFor (RagioneSociale, Cognome, ...,
// Note) SELECT m.CliFor, '', ..., ''". Indice is left out, so that the database assigns it. `nome`
// enters the statement as it is, so it must be an SQL expression or a placeholder, never typed
// text.
QString InserisciSchedaVuotaSql(const QString& nome) {
    // The counter and the name come first; every other field is a text or memo.
    QString campi = QLatin1String(TabellaCliFor.campi[1].nome);
    QString valori = nome;
    for (const DefinizioneCampo& campo : TabellaCliFor.campi.subspan(2)) {
        campi += QStringLiteral(", ") + QLatin1String(campo.nome);
        valori += QStringLiteral(", ''");
    }
    // The three texts go in with a single arg() call, so a "%1" inside `nome` is not taken for a
    // placeholder.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3").arg(Nome(TabellaCliFor), campi, valori);
}
}  // namespace Schema
