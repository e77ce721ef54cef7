#include "schedule/Apertura.h"

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "core/Contesto.h"

PassoApertura DecisionePasso(int codice) {
    using namespace CodiciErrore;
    if (codice == FileNonTrovato || codice == TabellaNonTrovata) {
        return PassoApertura::CreaArchivio;
    }
    // A file that is no archive at all is never created over; waiting will not mend the others,
    // nor a server that cannot be reached or refuses this user: every later step would fail the
    // same way, behind a window opened on nothing.
    if (ErroreOccupato(codice) || codice == NonUnArchivio || codice == ArchivioDanneggiato ||
        codice == CartellaNonAccessibile || codice == PercorsoTroppoLungo ||
        codice == ServerNonRaggiungibile || codice == AccessoNegato ||
        codice == PasswordRichiesta) {
        return PassoApertura::Abbandona;
    }
    // Any other failure: the opening goes on with its next step.
    return PassoApertura::Continua;
}

EsitoPasso EseguiPassoApertura(Contesto& c, const std::function<ErroreDB()>& passo,
                               const QDeadlineTimer& scadenza) {
    if (!passo) {
        return {};
    }
    const ErroreDB e = RiprovaSeOccupato(c, passo, scadenza);
    return {DecisionePasso(e.codice), e};
}

namespace {
// Called only for a step that did not end in Continua, so whatever is not CreaArchivio counts as
// abandoned. The step's error travels along for the caller to show.
RisultatoApertura Interrotta(const EsitoPasso& p) {
    return {p.passo == PassoApertura::CreaArchivio ? EsitoApertura::CreaArchivio
                                                   : EsitoApertura::Abbandonata,
            p.errore};
}
}  // namespace

RisultatoApertura ApriScadenzario(Contesto& c,
                                  const std::function<EsitoControllo()>& controlloStruttura) {
    const QDeadlineTimer scadenza = ScadenzaAttesa(c);
    auto passo = [&c, &scadenza](const std::function<ErroreDB()>& f) {
        return EseguiPassoApertura(c, f, scadenza);
    };
    const Contesto::PassiApertura& passi = c.passiApertura;

    if (const EsitoPasso p = passo(passi.CaricaConfigurazione);
        p.passo != PassoApertura::Continua) {
        return Interrotta(p);
    }
    if (!c.RitornoDaConfigurazione) {
        if (passi.VerificaPassword) {
            if (const EsitoPasso p = passo(passi.VerificaPassword);
                p.passo != PassoApertura::Continua) {
                return Interrotta(p);
            }
        } else {
            c.PasswordVerificata = true;
        }
    }
    c.RitornoDaConfigurazione = false;
    if (!c.PasswordVerificata) {
        return {EsitoApertura::PasswordRifiutata, {}};
    }
    for (const auto& f : {passi.StampantePredefinita, passi.ControllaSalvataggioAutomatico}) {
        if (const EsitoPasso p = passo(f); p.passo != PassoApertura::Continua) {
            return Interrotta(p);
        }
    }

    // The probe: a missing file or table is found here, before anything is read from it.
    const QString percorso = c.PercorsoArchivio;
    if (const EsitoPasso p =
            passo([&c, &percorso] { return SondaStruttura(percorso, c.MostraLavoro); });
        p.passo != PassoApertura::Continua) {
        return Interrotta(p);
    }

    bool piuRecente = false;
    const EsitoPasso versione = passo([&]() -> ErroreDB {
        ErroreDB errore;
        piuRecente = ControllaVersione(c, c.VersioneProgramma, controlloStruttura, &errore) ==
                     EsitoVersione::PiuRecente;
        return errore;
    });
    if (piuRecente) {
        return {EsitoApertura::PiuRecente, {}};
    }
    if (versione.passo != PassoApertura::Continua) {
        return Interrotta(versione);
    }
    // An archive of the same version may still lack the summary of its movements (written by a
    // copy that did not keep one): built once here, it spares every later refresh a scan. Not
    // built, the schedule is read from the movements as before, so a failure stops nothing.
    passo([&c] { return CompletaRiepilogo(c); });
    return {EsitoApertura::Aperta, {}};
}
