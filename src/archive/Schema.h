#pragma once

#include <QString>
#include <span>

// The archive's tables, declared once. The structure check builds them from these constants, and
// routines name tables through them (Schema::Nome), never with a name of their own.
enum class TipoCampo { Contatore, Lungo, Doppio, Data, Testo, Memo, Binario };

struct DefinizioneCampo {
    const char* nome;
    TipoCampo tipo;
    int dimensione = 0;        // Testo only: the most characters it holds
    bool ammetteVuoto = true;  // Testo and Memo: whether the empty text is accepted
};

struct DefinizioneIndice {
    const char* nome;
    const char* campo;
    bool primario;
    bool univoco;
    // A second field, which orders the rows of equal values of the first; null for none.
    const char* secondo = nullptr;
};

struct DefinizioneTabella {
    const char* nome;
    std::span<const DefinizioneCampo> campi;
    std::span<const DefinizioneIndice> indici;
};

namespace Schema {
// In the order the structure check runs them.
extern const DefinizioneTabella Configurazioni;
extern const DefinizioneTabella TabellaVersione;
extern const DefinizioneTabella Stampa;
extern const DefinizioneTabella Variabili;
extern const DefinizioneTabella TabellaCliFor;
extern const DefinizioneTabella TabellaAnagrafiche;
extern const DefinizioneTabella TabellaMovimenti;
extern const DefinizioneTabella Stampa2;
extern const DefinizioneTabella TabellaAllegati;
extern const DefinizioneTabella TabellaAllegatiMovimenti;
extern const DefinizioneTabella TabellaFattureImportate;

std::span<const DefinizioneTabella* const> Tabelle();

// The tables that tell an archive from any other SQLite file: the movements and the registry of
// the customers and suppliers they name, which every archive has held since the program's first
// version. A file with both is an archive (one missing its other tables is completed by the
// structure check); a file with only some other table of the archive's names (a "Stampa" or a
// "Configurazioni" of another program) is not, and is never written to.
std::span<const DefinizioneTabella* const> TabelleIndispensabili();

// SQLite keeps index names for the whole file, so each is stored qualified by its table.
QString NomeIndice(const DefinizioneTabella& tabella, const DefinizioneIndice& indice);

// The table's name as SQL names it, so that no routine spells a table name of its own.
QString Nome(const DefinizioneTabella& tabella);

// The start of the statement that adds registry cards: the name from the SQL expression `nome`,
// every other field the empty text (never null) until the user fills it in. The caller appends
// the FROM and WHERE of the SELECT, if any.
QString InserisciSchedaVuotaSql(const QString& nome);
}  // namespace Schema
