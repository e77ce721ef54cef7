#include "startup/CreazioneEOttimizzazione.h"

#include <QDir>
#include <QFileInfo>

#include "archive/OperazioniArchivio.h"
#include "archive/Percorsi.h"
#include "config/Configurazione.h"
#include "core/Contesto.h"
#include "startup/Avvio.h"

namespace {
bool LetteraOCifra(char32_t ch) {
    return QChar::isLetter(ch) || (ch >= U'0' && ch <= U'9');
}
bool SegnoAmmesso(char32_t ch) {
    // An accent typed as a mark of its own after the letter belongs to the letter.
    return ch == U'_' || ch == U'-' || ch == U' ' || ch == U'(' || ch == U')' || ch == U'.' ||
           QChar::isMark(ch);
}
}  // namespace

QString MotivoNomeDbRifiutato(const QString& nome) {
    if (nome.startsWith(QLatin1Char('.'))) {
        return QStringLiteral("Il nome non può cominciare con un punto");
    }
    bool contenuto = false;
    // By whole characters, so that one outside the basic plane is named whole in the message.
    for (const char32_t ch : nome.toUcs4()) {
        if (LetteraOCifra(ch)) {
            contenuto = true;
        } else if (!SegnoAmmesso(ch)) {
            return QStringLiteral("Il Carattere ") + QString::fromUcs4(&ch, 1) +
                   QStringLiteral(" non è ammesso");
        }
    }
    return contenuto ? QString()
                     : QStringLiteral("Il nome deve contenere almeno una lettera o una cifra");
}

bool ControlloNomeDbOk(Dialoghi* dialoghi, const QString& nome) {
    const QString motivo = MotivoNomeDbRifiutato(nome);
    if (!motivo.isEmpty() && dialoghi) {
        dialoghi->Messaggio(motivo, Icona::Informazione);
    }
    return motivo.isEmpty();
}

QString ArchivioEsistente(const QString& cartella, const QString& nomeFile) {
    const QStringList nomi =
        QDir(QDir::fromNativeSeparators(cartella))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : nomi) {
        if (n.compare(nomeFile, Qt::CaseInsensitive) == 0) {
            return n;
        }
    }
    return {};
}

ErroreDB CreaArchivioNuovo(Contesto& c, const std::function<EsitoControllo()>& controlloStruttura) {
    // The archive named, or none: the check that opens an archive takes the default one when the
    // folder is not there, which would be an archive the user never asked for, made elsewhere.
    const QString voluto = c.PercorsoArchivio;
    if (!QFileInfo(voluto).absoluteDir().exists()) {
        return {CodiciErrore::PercorsoNonValido,
                QStringLiteral("La cartella %1 non esiste.")
                    .arg(QDir::toNativeSeparators(QFileInfo(voluto).absolutePath()))};
    }
    c.NuovoArchivioCreato = true;
    const EsitoControllo controllo =
        controlloStruttura ? controlloStruttura() : CreaDB(c, {}, false);
    ErroreDB errore = controllo.errore;
    if (errore.ok() && c.PercorsoArchivio != voluto) {
        // The folder went away meanwhile.
        c.PercorsoArchivio = voluto;
        errore = {CodiciErrore::PercorsoNonValido,
                  QStringLiteral("La cartella %1 non esiste.")
                      .arg(QDir::toNativeSeparators(QFileInfo(voluto).absolutePath()))};
    }
    if (errore.ok()) {
        // The first configuration row: what the configuration window shows for an archive that
        // has none (no header, the default backup folder, every option off).
        errore = SalvaConfigurazione(c, c.PercorsoArchivio, RigaConfigurazione());
    }
    c.NuovoArchivioCreato = false;
    return errore;
}

void EseguiOttimizzazione(Contesto& c, const QString& percorso, Icona iconaConclusa,
                          const std::function<void(bool)>& clessidra) {
    Dialoghi& d = *c.dialoghi;
    if (d.ChiediTesto(QStringLiteral("PER EFFETTUARE L'OPERAZIONE DIGITARE: confermo")) !=
        QLatin1String("confermo")) {
        return;
    }
    if (d.Messaggio(QStringLiteral("CONFERMI L'OTTIMIZZAZIONE DEL DATABASE"), Icona::Nessuna,
                    Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    const ErroreDB e = SottoClessidra(clessidra, [&] { return CompattaArchivio(c, percorso); });
    if (e.ok()) {
        d.Messaggio(QStringLiteral("Ottimizzazione conclusa"), iconaConclusa);
    } else if (ErroreOccupato(e.codice)) {
        d.Messaggio(MessaggioOttimizzazioneImpossibile, Icona::Nessuna);
    } else {
        d.Messaggio(MessaggioErrore(e), Icona::Errore);
    }
}
