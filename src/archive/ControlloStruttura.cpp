#include "archive/ControlloStruttura.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"
#include "archive/RiepilogoMovimenti.h"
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
    {&Schema::TabellaAllegati, "Controllo Tabella Allegati Effettuato"},
    {&Schema::TabellaAllegatiMovimenti, "Controllo Tabella Allegati Movimenti Effettuato"},
    {&Schema::TabellaFattureImportate, "Controllo Tabella Fatture Importate Effettuato"},
};

// A failure that concerns the whole file, not one piece: nothing more can be done on it now.
bool Fatale(const ErroreDB& e) {
    using namespace CodiciErrore;
    return e.codice == NonUnArchivio || e.codice == ArchivioDanneggiato || e.codice == DiscoPieno ||
           e.codice == SolaLettura || e.codice == CartellaNonAccessibile ||
           e.codice == PercorsoTroppoLungo || e.codice == ServerNonRaggiungibile ||
           e.codice == AccessoNegato || e.codice == PasswordRichiesta;
}

// Runs one statement of a table procedure; a refusal of that piece skips it only, the rest goes
// on. A busy archive or a failure of the whole file ends the procedure's transaction, so that it
// is tried again whole or reported, never committed with pieces silently missing.
// A savepoint keeps the transaction usable after a refused piece (a server ends a transaction at
// its first error otherwise).
void Passo(Archivio& a, const QString& sql) {
    a.Esegui(QStringLiteral("SAVEPOINT passo"));
    try {
        a.Esegui(sql);
    } catch (const EccezioneDB& e) {
        if (ErroreOccupato(e.errore.codice) || Fatale(e.errore)) {
            throw;
        }
        a.Esegui(QStringLiteral("ROLLBACK TO SAVEPOINT passo"));
    }
    a.Esegui(QStringLiteral("RELEASE SAVEPOINT passo"));
}

}  // namespace

void ControllaTabella(Archivio& a, const DefinizioneTabella& t) {
    a.motore().PrimaDellaStruttura(a);
    const QString nome = Schema::Nome(t);
    if (!a.EsisteTabella(nome)) {
        Passo(a, a.motore().CreaTabellaSql(t));
    }
    QStringList presenti = a.Campi(nome);
    auto presente = [&](const char* campo) {
        return presenti.contains(QLatin1String(campo), Qt::CaseInsensitive);
    };
    for (const DefinizioneCampo& campo : t.campi.subspan(1)) {
        if (!presente(campo.nome)) {
            Passo(a, a.motore().AggiungiCampoSql(t, campo));
        }
    }
    ControllaIndici(a, t);
}

void ControllaIndici(Archivio& a, const DefinizioneTabella& t) {
    const QStringList presenti = a.Campi(Schema::Nome(t));
    auto presente = [&](const char* campo) {
        return campo == nullptr || presenti.contains(QLatin1String(campo), Qt::CaseInsensitive);
    };
    for (const DefinizioneIndice& indice : t.indici) {
        if (presente(indice.campo) && presente(indice.secondo)) {
            Passo(a, a.motore().CreaIndiceSql(t, indice));
        }
    }
}

namespace {
// Whether the archive lacks an index the schema declares on a table it has (an archive made
// before that index was).
bool MancaIndice(Archivio& a) {
    for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
        const QStringList presenti = a.Indici(Schema::Nome(*tabella));
        for (const DefinizioneIndice& indice : tabella->indici) {
            if (!presenti.contains(Schema::NomeIndice(*tabella, indice), Qt::CaseInsensitive)) {
                return true;
            }
        }
    }
    return false;
}

// The notice of a long preparation, shown for as long as the object lives.
class AvvisoInCorso {
  public:
    explicit AvvisoInCorso(const std::function<void(const QString&)>& avviso) : avviso_(avviso) {
        if (avviso_) {
            avviso_(AvvisoPreparazione);
        }
    }
    ~AvvisoInCorso() {
        if (avviso_) {
            avviso_(QString());
        }
    }
    AvvisoInCorso(const AvvisoInCorso&) = delete;
    AvvisoInCorso& operator=(const AvvisoInCorso&) = delete;

  private:
    const std::function<void(const QString&)>& avviso_;
};

// The indexes an older archive lacks, made at its opening: the archive reads the same without
// them, only slower, so an archive held by another copy, read-only or refusing them is left as it
// is, to be tried again at the next opening.
void CompletaIndici(Archivio& a, const std::function<void(const QString&)>& avviso) {
    try {
        if (!MancaIndice(a)) {
            return;
        }
        // Shown before the transaction: showing it lets the interface handle its events.
        const AvvisoInCorso mostrato(avviso);
        a.Inizia(true);
        a.motore().PrimaDellaStruttura(a);
        for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
            ControllaIndici(a, *tabella);
        }
        a.Conferma();
    } catch (const EccezioneDB&) {
        a.Annulla();
    }
}
}  // namespace

namespace {
void Importa(Archivio& a) {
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
    a.Esegui(sql);
}

// A file this run created is taken away again when the check cannot go on with it (a full
// disk): no empty or half-made archive is left for the next start to find. A database on a
// server is left to its administrator.
void TogliCreato(const QString& percorso) {
    if (ArchivioSuServer(percorso)) {
        return;
    }
    QFile::remove(percorso + QStringLiteral("-journal"));
    QFile::remove(percorso);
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

    // One bound for the whole check: a copy that holds the archive is waited for at most that
    // long in all, then every piece still to do is tried once and the check reports.
    const QDeadlineTimer scadenza = ScadenzaAttesa(c);

    // The file itself. A busy archive shows the wait notice and is tried again; a folder that
    // does not exist sends the run to the default archive, once.
    bool creato = false;
    bool senzaTabelle = false;
    for (bool ripiegato = false;;) {
        // A link that leads nowhere is the user's, never taken away.
        const QFileInfo file(c.PercorsoArchivio);
        creato = !ArchivioSuServer(c.PercorsoArchivio) && !file.exists() && !file.isSymLink();
        const ErroreDB e = RiprovaSeOccupato(
            c,
            [&] {
                try {
                    Archivio a(c.PercorsoArchivio, Archivio::Apertura::CreaSeManca);
                    senzaTabelle = a.SenzaTabelle();
                    return ErroreDB{};
                } catch (const EccezioneDB& ex) {
                    return ex.errore;
                }
            },
            scadenza);
        if (e.codice == CodiciErrore::PercorsoNonValido && ripiegaSuPredefinito && !ripiegato &&
            !c.PercorsoArchivioPredefinito().isEmpty()) {
            c.PercorsoArchivio = c.PercorsoArchivioPredefinito();
            ripiegato = true;
            continue;
        }
        if (!e.ok()) {
            if (creato && Fatale(e)) {
                TogliCreato(c.PercorsoArchivio);
            }
            esito.errore = e;
            return esito;
        }
        break;
    }

    // Each step in one transaction of its own, waited for within the one bound.
    auto passo = [&](const std::function<void(Archivio&)>& lavoro) {
        return RiprovaSeOccupato(
            c, [&] { return Tenta(c.PercorsoArchivio, Modo::Scrittura, lavoro); }, scadenza);
    };
    auto fermo = [&](const ErroreDB& e) {
        if (creato) {
            TogliCreato(c.PercorsoArchivio);
        }
        esito.errore = e;
        return esito;
    };
    // An empty file gets every table in one transaction: a check cut short half-way (the
    // program killed, the power gone) leaves an empty file or a whole archive, never a file with
    // a few of the archive's tables, which would no longer be taken for one.
    if (senzaTabelle) {
        const ErroreDB e = passo([&](Archivio& a) {
            for (const Procedura& p : procedure) {
                ControllaTabella(a, *p.tabella);
            }
        });
        if (Fatale(e)) {
            return fermo(e);
        }
    }
    for (const Procedura& p : procedure) {
        const ErroreDB e = passo([&](Archivio& a) { ControllaTabella(a, *p.tabella); });
        if (Fatale(e)) {
            return fermo(e);
        }
        if (e.ok()) {
            scrivi(QLatin1String(p.avanzamento));
        } else {
            ++esito.saltati;
        }
    }
    // The summary after the closed flags are set, so that they are counted once, in its one
    // GROUP BY, and not movement by movement through its triggers.
    for (void (*lavoro)(Archivio&) : {ValorizzaNulli, ControllaRiepilogo, Importa}) {
        const ErroreDB e = passo(lavoro);
        if (Fatale(e)) {
            return fermo(e);
        }
        if (!e.ok()) {
            ++esito.saltati;
        }
    }
    scrivi(ComandoEseguito);
    return esito;
}

ErroreDB SondaStruttura(const QString& percorso,
                        const std::function<void(const QString&)>& avviso) {
    try {
        Archivio a(percorso);
        for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
            if (!a.EsisteTabella(Schema::Nome(*tabella))) {
                return {CodiciErrore::TabellaNonTrovata,
                        QStringLiteral("Tabella %1 non trovata").arg(Schema::Nome(*tabella))};
            }
        }
        CompletaIndici(a, avviso);
    } catch (const EccezioneDB& e) {
        return e.errore;
    }
    return {};
}

void ValorizzaNulli(Archivio& a) {
    a.Esegui(QStringLiteral("UPDATE %1 SET Chiuso = 0 WHERE Indice > 0 AND Chiuso IS NULL")
                 .arg(Schema::Nome(Schema::TabellaMovimenti)));
}

ErroreDB ImportaAnagrafiche(Contesto& c) {
    return Opera(c, Modo::Scrittura, Importa);
}

ErroreDB CompletaRiepilogo(Contesto& c) {
    bool presente = false;
    if (const ErroreDB e = Opera(c, Modo::Lettura,
                                 [&](Archivio& a) {
                                     presente =
                                         !a.EsisteTabella(Schema::Nome(Schema::TabellaMovimenti)) ||
                                         RiepilogoPresente(a);
                                 });
        !e.ok() || presente) {
        return e;
    }
    const AvvisoInCorso mostrato(c.MostraLavoro);
    return Opera(c, Modo::Scrittura, ControllaRiepilogo);
}
