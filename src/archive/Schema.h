#pragma once

#include <QString>
#include <span>

// The archive's tables, declared once. The structure check builds them from these constants and
// every other routine names tables and fields by them.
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

std::span<const DefinizioneTabella* const> Tabelle();

// SQLite keeps index names for the whole file, so each is stored qualified by its table.
QString NomeIndice(const DefinizioneTabella& tabella, const DefinizioneIndice& indice);

// The column clause of one field: its type, collation and checks.
QString DefinizioneSql(const DefinizioneCampo& campo);
// CREATE TABLE with the first field only; the others are added one by one, as for an old archive.
QString CreaTabellaSql(const DefinizioneTabella& tabella);
QString AggiungiCampoSql(const DefinizioneTabella& tabella, const DefinizioneCampo& campo);
QString CreaIndiceSql(const DefinizioneTabella& tabella, const DefinizioneIndice& indice);

// The 21 text fields of a registry card besides its name, in the card's order.
std::span<const char* const> CampiSchedaOltreNome();
}  // namespace Schema
