/*
 * Chooses the engine for an archive path and hands its ownership to the caller; connecting is left
 * to a later Apri.
 */
#include "archive/Motore.h"

#include "archive/IndirizzoServer.h"
#include "archive/MotoreSqlite.h"
#ifdef TARVENNA_SERVER
#include "archive/MotorePostgres.h"
#endif

std::unique_ptr<Motore> CreaMotore(const QString& percorso) {
    if (ArchivioSuServer(percorso)) {
#ifdef TARVENNA_SERVER
        return std::make_unique<MotorePostgres>(percorso);
#else
        // Built without TARVENNA_SERVER, a server archive is refused here instead of falling
        // through to MotoreSqlite as a file path.
        throw EccezioneDB({CodiciErrore::ServerNonRaggiungibile,
                           QStringLiteral("questa versione del programma non apre archivi su un "
                                          "server PostgreSQL")});
#endif
    }
    return std::make_unique<MotoreSqlite>(percorso);
}
