#include "archive/ControlloStruttura.h"

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "core/Contesto.h"

namespace {
struct Procedura {
    const DefinizioneTabella* tabella;
    const char* avanzamento;
};

const Procedura procedure[] = {
    {&Schema::Configurazioni, "Controllo Tabella Configurazioni Effettuato"},
    {&Schema::TabellaVersione, "Controllo Tabella Versione Effettuato"},
    {&Schema::Stampa, "Controllo Tabella Stampa Effettuato"},
    {&Schema::Variabili, "Controllo Variabili Effettuato"},
    {&Schema::TabellaCliFor, "Controllo Tabella CliFor Effettuato"},
    {&Schema::TabellaAnagrafiche, "Controllo Tabella Anagrafiche Effettuato"},
    {&Schema::TabellaMovimenti, "Controllo Tabella Movimenti Effettuato"},
    {&Schema::Stampa2, "Controllo Tabella Stampa2 Effettuato"},
};

// Runs one statement of a table procedure; a refusal skips that piece only, the rest goes on.
void Passo(Archivio& a, const QString& sql) {
    try {
        a.Esegui(sql);
    } catch (const EccezioneDB&) {
    }
}

}  // namespace

ErroreDB ControllaTabella(const QString& percorso, const DefinizioneTabella& t) {
    try {
        Archivio a(percorso);
        a.Inizia(true);
        const QString nome = QLatin1String(t.nome);
        if (!a.EsisteTabella(nome)) {
            Passo(a, Schema::CreaTabellaSql(t));
        }
        QStringList presenti = a.Campi(nome);
        auto presente = [&](const char* campo) {
            return presenti.contains(QLatin1String(campo), Qt::CaseInsensitive);
        };
        for (const DefinizioneCampo& campo : t.campi.subspan(1)) {
            if (!presente(campo.nome)) {
                Passo(a, Schema::AggiungiCampoSql(t, campo));
            }
        }
        presenti = a.Campi(nome);
        for (const DefinizioneIndice& indice : t.indici) {
            if (presente(indice.campo)) {
                Passo(a, Schema::CreaIndiceSql(t, indice));
            }
        }
        a.Conferma();
        return {};
    } catch (const EccezioneDB& e) {
        return e.errore;
    }
}

namespace {
// A file that is there but is no archive stops the whole check at once: nothing may be written
// over it.
bool Fatale(const ErroreDB& e) {
    return e.codice == CodiciErrore::NonUnArchivio || e.codice == CodiciErrore::ArchivioDanneggiato;
}
}  // namespace

EsitoControllo CreaDB(Contesto& c, const std::function<void(const QString&)>& riga,
                      bool ripiegaSuPredefinito) {
    EsitoControllo esito;
    auto scrivi = [&](const QString& testo) {
        if (riga) {
            riga(testo);
        }
    };

    // The file itself. A busy archive shows the wait notice and is tried again; a folder that
    // does not exist sends the run to the default archive, once.
    for (bool ripiegato = false;;) {
        const ErroreDB e = RiprovaSeOccupato(c, [&] {
            try {
                Archivio a(c.PercorsoArchivio, Archivio::Apertura::CreaSeManca);
                return ErroreDB{};
            } catch (const EccezioneDB& ex) {
                return ex.errore;
            }
        });
        if (e.codice == CodiciErrore::PercorsoNonValido && ripiegaSuPredefinito && !ripiegato &&
            !c.PercorsoArchivioPredefinito().isEmpty()) {
            c.PercorsoArchivio = c.PercorsoArchivioPredefinito();
            ripiegato = true;
            continue;
        }
        if (!e.ok()) {
            esito.errore = e;
            return esito;
        }
        break;
    }

    for (const Procedura& p : procedure) {
        const ErroreDB e =
            RiprovaSeOccupato(c, [&] { return ControllaTabella(c.PercorsoArchivio, *p.tabella); });
        if (Fatale(e)) {
            esito.errore = e;
            return esito;
        }
        if (e.ok()) {
            scrivi(QLatin1String(p.avanzamento));
        } else {
            ++esito.saltati;
        }
    }
    if (!ValorizzaCampiNulli(c).ok()) {
        ++esito.saltati;
    }
    if (!ImportaAnagrafiche(c).ok()) {
        ++esito.saltati;
    }
    scrivi(ComandoEseguito);
    return esito;
}

ErroreDB ValorizzaCampiNulli(Contesto& c) {
    return Opera(c, Modo::Scrittura, [](Archivio& a) {
        a.Esegui(QStringLiteral("UPDATE %1 SET Chiuso = 0 WHERE Indice > 0 AND Chiuso IS NULL")
                     .arg(Schema::Nome(Schema::TabellaMovimenti)));
    });
}

ErroreDB ImportaAnagrafiche(Contesto& c) {
    // One card per name that movements use and no card bears; names compare without regard to
    // case, so Rossi and ROSSI share a card. A Null name cannot be looked up and gets none. The
    // distinct names are gathered first, so the cards are searched once per name and not once
    // per movement.
    const QString movimenti = Schema::Nome(Schema::TabellaMovimenti);
    const QString schede = Schema::Nome(Schema::TabellaCliFor);
    const QString sql =
        QStringLiteral(
            "WITH nomi AS MATERIALIZED (SELECT CliFor FROM %1 WHERE Indice > 0 AND "
            "CliFor IS NOT NULL GROUP BY CliFor) ")
            .arg(movimenti) +
        Schema::InserisciSchedaVuotaSql(QStringLiteral("n.CliFor")) +
        QStringLiteral(
            " FROM nomi n WHERE NOT EXISTS (SELECT 1 FROM %1 c WHERE c.RagioneSociale "
            "= n.CliFor) ORDER BY n.CliFor")
            .arg(schede);
    return Opera(c, Modo::Scrittura, [&](Archivio& a) { a.Esegui(sql); });
}
