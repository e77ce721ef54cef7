#include "archive/Ricerca.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/Ricerca.h"

namespace {

constexpr const char* NomeFunzione = "tarvenna_contiene";

// The words of the first argument, split once per statement and kept by SQLite beside it.
struct Parole {
    std::vector<std::string> elenco;
};

void LiberaParole(void* p) {
    delete static_cast<Parole*>(p);
}

// tarvenna_contiene(words, text1, text2, ...): 1 when each blank-separated word of `words`
// appears in the normalised texts, 0 otherwise.
void Contiene(sqlite3_context* contesto, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_int(contesto, 0);
        return;
    }
    auto* parole = static_cast<Parole*>(sqlite3_get_auxdata(contesto, 0));
    if (parole == nullptr) {
        parole = new Parole;
        const auto* testo = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const std::string_view tutte(testo != nullptr ? testo : "",
                                     static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
        std::size_t inizio = 0;
        while (inizio < tutte.size()) {
            std::size_t fine = tutte.find(' ', inizio);
            if (fine == std::string_view::npos) {
                fine = tutte.size();
            }
            if (fine > inizio) {
                parole->elenco.emplace_back(tutte.substr(inizio, fine - inizio));
            }
            inizio = fine + 1;
        }
        // SQLite keeps it for the statement's life and frees it; from now on it is its to free.
        sqlite3_set_auxdata(contesto, 0, parole, LiberaParole);
        parole = static_cast<Parole*>(sqlite3_get_auxdata(contesto, 0));
        if (parole == nullptr) {
            sqlite3_result_error_nomem(contesto);
            return;
        }
    }
    thread_local std::string testi;
    testi.clear();
    for (int i = 1; i < argc; ++i) {
        const auto* testo = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        if (testo != nullptr) {
            // A line end between two texts: no word holds one, so none is found across two.
            testi += '\n';
            NormalizzaRicercaUtf8(
                std::string_view(testo, static_cast<std::size_t>(sqlite3_value_bytes(argv[i]))),
                testi);
        }
    }
    for (const std::string& parola : parole->elenco) {
        if (testi.find(parola) == std::string::npos) {
            sqlite3_result_int(contesto, 0);
            return;
        }
    }
    sqlite3_result_int(contesto, 1);
}

}  // namespace

CondizioneRicerca CondizioneParole(const QStringList& colonne, const QStringList& parole) {
    CondizioneRicerca c;
    if (parole.isEmpty() || colonne.isEmpty()) {
        return c;
    }
    c.sql = QLatin1String(NomeFunzione) + QStringLiteral("(?, ") +
            colonne.join(QStringLiteral(", ")) + QStringLiteral(") = 1");
    c.parametri << parole.join(QLatin1Char(' '));
    return c;
}

void RegistraFunzioniRicerca(sqlite3* connessione) {
    sqlite3_create_function_v2(connessione, NomeFunzione, -1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               Contiene, nullptr, nullptr, nullptr);
}
