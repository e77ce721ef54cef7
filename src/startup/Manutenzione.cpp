/*
 * Checks the name of an archive, finds a folder entry that already bears it, creates an archive
 * with its first configuration row, and compacts one after two confirmations. Creation takes its
 * path from the context and hands any error back to the caller. Compaction gets its path as an
 * argument and tells the user the outcome itself.
 */
#include "startup/Manutenzione.h"

#include <QDir>

#include "archive/Manutenzione.h"
#include "archive/Percorsi.h"
#include "config/Configurazione.h"
#include "core/Contesto.h"
#include "startup/Avvio.h"

namespace {
bool LetteraOCifra(char32_t ch) {
    return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9');
}
bool SegnoAmmesso(char32_t ch) {
    return ch == U'_' || ch == U'-' || ch == U' ' || ch == U'(' || ch == U')';
}
}  // namespace

bool ControlloNomeDbOk(Dialoghi* dialoghi, const QString& nome) {
    // Stays false until a letter or digit is met, so an empty name or one such as "(-)" is refused
    // without a message.
    bool contenuto = false;
    // By whole characters, so that one outside the basic plane is named whole in the message.
    for (const char32_t ch : nome.toUcs4()) {
        if (LetteraOCifra(ch)) {
            contenuto = true;
        } else if (!SegnoAmmesso(ch)) {
            if (dialoghi) {
                dialoghi->Messaggio(QStringLiteral("Il Carattere ") + QString::fromUcs4(&ch, 1) +
                                        QStringLiteral(" non è ammesso"),
                                    Icona::Informazione);
            }
            return false;
        }
    }
    return contenuto;
}

QString ArchivioEsistente(const QString& cartella, const QString& nomeFile) {
    // Folders, hidden and system entries count too, since each of them occupies its name. The
    // match ignores case: "prova.mdb" finds "PROVA.mdb", returned as spelled on disk.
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
    // Marks the context as creating an archive while the structure check and the first save run;
    // it is cleared below on success and on error alike.
    c.NuovoArchivioCreato = true;
    const EsitoControllo controllo =
        controlloStruttura ? controlloStruttura() : CreaDB(c, {}, false);
    ErroreDB errore = controllo.errore;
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
    // The match is exact, so "Confermo" ends the operation silently.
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
