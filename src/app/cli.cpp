#include "app/cli.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "archive/AccessoServer.h"
#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/ErroriMotore.h"
#include "archive/IndirizzoServer.h"
#include "archive/Variabili.h"
#include "archive/Versione.h"
#include "schedule/Apertura.h"

namespace cli {

Risposta DialoghiConsole::Messaggio(const QString& testo, Icona, Pulsanti pulsanti,
                                    const QString&) {
    err_ << testo << Qt::endl;
    return pulsanti == Pulsanti::Ok ? Risposta::Ok : Risposta::No;
}

QString DialoghiConsole::ChiediPassword(const QString& richiesta, const QString&) {
    QString letta;
    return LeggiRigaSenzaEco(err_, richiesta + QLatin1Char(' '), letta) ? letta : QString();
}

Argomenti LeggiArgomenti(const QStringList& args, const QStringList& conValore,
                         const QStringList& senzaValore) {
    Argomenti r;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a.startsWith(QLatin1String("--"))) {
            const QString nome = a.mid(2);
            if (conValore.contains(nome)) {
                if (i + 1 >= args.size()) {
                    r.errore = QStringLiteral("manca il valore di %1").arg(a);
                    return r;
                }
                r.opzioni.insert(nome, args.at(++i));
            } else if (senzaValore.contains(nome)) {
                r.opzioni.insert(nome, QString());
            } else {
                r.errore = QStringLiteral("opzione sconosciuta: %1").arg(a);
                return r;
            }
        } else {
            r.posizionali << a;
        }
    }
    return r;
}

int ErroreUso(Ambiente& a, const QString& motivo, const QString& uso) {
    if (!motivo.isEmpty()) {
        a.err << motivo << '\n';
    }
    // The synopsis alone; the whole text is one --help away.
    const QString sinossi = uso.section(QLatin1Char('\n'), 0, 0);
    const QString comando = sinossi.section(QLatin1Char(' '), 0, 0);
    a.err << "uso: tarvenna-cli " << sinossi << " (tarvenna-cli " << comando
          << " --help per i dettagli)" << Qt::endl;
    return Uso;
}

QString TestoStampabile(const QString& testo) {
    QString pulito = testo;
    for (QChar& ch : pulito) {
        if (ch.category() == QChar::Other_Control) {
            ch = QLatin1Char(' ');
        }
    }
    return pulito;
}

int Accedi(Ambiente& a, const QString& percorso) {
    if (const ErroreDB e = AccediAlServer(a.c, percorso); !e.ok()) {
        a.err << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    return Successo;
}

namespace {
// What opening an archive does: create it when missing, complete an older one (structure check,
// then the version stamp) or one without the summary of its movements, refuse a newer one.
// `stampaRighe` prints the progress lines.
int Prepara(Ambiente& a, const QString& percorso, bool stampaRighe) {
    a.c.PercorsoArchivio = PercorsoArchivioAssoluto(percorso);
    int passo = 0;
    EsitoControllo controllo;
    auto controlla = [&] {
        return controllo = CreaDB(
                   a.c,
                   [&](const QString& testo) {
                       if (stampaRighe && testo != ComandoEseguito) {
                           a.out << QStringLiteral("n.%1 %2").arg(++passo).arg(testo) << Qt::endl;
                       }
                   },
                   false);
    };
    const bool nuovo = !ArchivioPresente(a.c.PercorsoArchivio);
    // Nothing is done on an archive with a password, not even bringing its structure up to date,
    // before the password was given.
    if (!nuovo) {
        if (const int esito = ControllaPassword(a); esito != Successo) {
            return esito;
        }
    }
    if (nuovo) {
        controlla();
        if (!controllo.errore.ok()) {
            a.err << MessaggioErrore(controllo.errore) << Qt::endl;
            return Fallimento;
        }
    }
    // A new archive has just been checked: the stamp alone is missing.
    ErroreDB errore;
    const EsitoVersione esito =
        ControllaVersione(a.c, a.c.VersioneProgramma,
                          nuovo ? std::function<EsitoControllo()>([&] { return controllo; })
                                : std::function<EsitoControllo()>(controlla),
                          &errore);
    if (!controllo.errore.ok()) {
        a.err << MessaggioErrore(controllo.errore) << Qt::endl;
        return Fallimento;
    }
    switch (esito) {
        case EsitoVersione::PiuRecente:
            return Fallimento;
        case EsitoVersione::Errore:
            a.err << MessaggioErrore(errore) << Qt::endl;
            return Fallimento;
        default:
            // As the main window's opening does: an archive written without the summary of its
            // movements gets it; one that cannot take it is read from the movements as before.
            CompletaRiepilogo(a.c);
            return Successo;
    }
}
}  // namespace

int ApriArchivio(Ambiente& a, const QString& percorso) {
    // A connection file of a server archive must be there too; its database is looked for
    // by the probe below, which says why it cannot be used.
    if (!ArchivioSuServer(percorso) ? !QFileInfo::exists(percorso)
                                    : !PercorsoArchivioAssoluto(percorso).startsWith(
                                          QLatin1String("postgres"), Qt::CaseInsensitive) &&
                                          !QFileInfo::exists(percorso)) {
        a.err << QStringLiteral("Archivio non trovato: %1").arg(percorso) << Qt::endl;
        return Fallimento;
    }
    // The same decision as the main window's load: an archive that cannot be used (busy past
    // the wait, not an archive, damaged, unreachable) is refused before anything else is read;
    // a missing table is completed by the structure check below.
    const QString assoluto = PercorsoArchivioAssoluto(percorso);
    if (const int esito = Accedi(a, assoluto); esito != Successo) {
        return esito;
    }
    const EsitoPasso sonda = EseguiPassoApertura(
        a.c, [&a, &assoluto] { return SondaStruttura(assoluto, a.c.MostraLavoro); },
        ScadenzaAttesa(a.c));
    if (sonda.passo == PassoApertura::Abbandona) {
        a.err << MessaggioErrore(sonda.errore) << Qt::endl;
        return Fallimento;
    }
    return Prepara(a, percorso, false);
}

int ComandoCrea(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 1) {
        return ErroreUso(a, arg.errore, UsoCrea);
    }
    if (const int esito = Accedi(a, PercorsoArchivioAssoluto(arg.posizionali.front()));
        esito != Successo) {
        return esito;
    }
    return Prepara(a, arg.posizionali.front(), true);
}

int ComandoVariabile(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() < 2 || arg.posizionali.size() > 3) {
        return ErroreUso(a, arg.errore, UsoVariabile);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.at(0)); esito != Successo) {
        return esito;
    }
    const QString& nome = arg.posizionali.at(1);
    if (arg.posizionali.size() == 2) {
        a.out << TestoStampabile(LeggiVariabile(a.c, nome)) << Qt::endl;
        return Successo;
    }
    const ErroreDB e = ScriviVariabile(a.c, nome, arg.posizionali.at(2));
    if (!e.ok()) {
        a.err << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    return Successo;
}

}  // namespace cli
