/*
 * Carries one archive across to the other engine as a conversation with the user, in which each
 * step can end the run before anything is copied. The kind of the origin fixes the direction, and
 * with it the file dialog, the wording of the question and whether a server login comes first. The
 * copying itself is left to SpostaArchivio, whose outcome becomes the closing message.
 */
#include "startup/Spostamento.h"

#include <QDir>
#include <QFileInfo>

#include "archive/AccessoServer.h"
#include "archive/IndirizzoServer.h"
#include "archive/SpostamentoArchivio.h"
#include "core/Contesto.h"
#include "startup/Avvio.h"

// c.dialoghi must be set, since it is dereferenced at once. The origin's own password is not asked
// here: SpostaArchivio_Click does that before calling, and reads the list again afterwards.
void EseguiSpostamento(Contesto& c, const QString& origine, const QString& cartella,
                       const std::function<void(bool)>& clessidra) {
    Dialoghi& d = *c.dialoghi;
    const bool versoFile = ArchivioSuServer(origine);
    QString destinazione;
    if (versoFile) {
        // Only the last suffix is dropped, so an origin whose base name is "Studio.Nord" proposes
        // "Studio.Nord - copia.mdb".
        const QString proposto = QDir(cartella).filePath(QFileInfo(origine).completeBaseName() +
                                                         QStringLiteral(" - copia.mdb"));
        destinazione = d.SalvaFile(QStringLiteral("Copia portatile dell'archivio"), proposto,
                                   QStringLiteral("Archivi (*.mdb)"));
    } else {
        destinazione =
            d.ScegliFile(QStringLiteral("Archivio sul server in cui spostare"), cartella,
                         QStringLiteral("Archivi su server (*.%1)").arg(EstensioneServer));
    }
    if (destinazione.isEmpty()) {
        return;
    }
    // "Ufficio" becomes "Ufficio.mdb"; a name that already has a suffix is kept as typed.
    if (versoFile && QFileInfo(destinazione).suffix().isEmpty()) {
        destinazione += QStringLiteral(".mdb");
    }
    const QString nomeOrigine = QDir::toNativeSeparators(origine);
    const QString nomeDestinazione = QDir::toNativeSeparators(destinazione);
    // The three texts go in with one arg call, so a "%1" inside a path is not taken for a
    // placeholder.
    if (d.Messaggio(QStringLiteral("Copiare l'archivio %1 in %2?\nL'archivio di origine non viene "
                                   "modificato; la destinazione deve essere %3.")
                        .arg(nomeOrigine, nomeDestinazione,
                             versoFile ? QStringLiteral("un file nuovo")
                                       : QStringLiteral("un database vuoto")),
                    Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    // A server that asks its password asks it before the work begins.
    if (!versoFile) {
        // Only these two codes stop here; after any other error the move is still tried, and its
        // own outcome is told.
        if (const ErroreDB e = AccediAlServer(c, destinazione);
            e.codice == CodiciErrore::PasswordRichiesta ||
            e.codice == CodiciErrore::AccessoNegato) {
            d.Messaggio(QStringLiteral("Spostamento non eseguito. ") + MessaggioErrore(e),
                        Icona::Errore);
            return;
        }
    }
    const EsitoSpostamento esito =
        SottoClessidra(clessidra, [&] { return SpostaArchivio(c, origine, destinazione); });
    if (!esito.ok()) {
        d.Messaggio(QStringLiteral("Spostamento non eseguito. ") + esito.Messaggio(),
                    Icona::Errore);
        return;
    }
    // Stays 0 when the outcome lists no such table.
    qint64 movimenti = 0;
    for (const auto& [tabella, righe] : esito.righe) {
        if (tabella == QLatin1String("TabellaMovimenti")) {
            movimenti = righe;
        }
    }
    d.Messaggio(QStringLiteral("Spostamento eseguito: %1 movimenti copiati in %2.")
                    .arg(movimenti)
                    .arg(nomeDestinazione),
                Icona::Informazione);
}
