#pragma once

#include <QString>
#include <functional>

class Archivio;

// Writes a new archive at `destinazione`, whole or not at all, on either engine: an archive file
// that does not exist yet is written under a name no reader takes for an archive, beside it, and
// renamed once complete and checked; a database on a server that holds no table yet (made when
// missing) is written and checked in one transaction, seen by others only once committed.
// `scrivi` builds and fills the archive inside its one write transaction; `controlla` reads it
// back once written (a file from the file, after the commit; a server's database within the
// transaction, before the commit). Each gives what went wrong as the user is told it, or an empty
// text. Gives the failure, or an empty text when the new archive is in place; on a failure
// nothing of the new archive is left (a server's database made here stays, without tables).
QString ScriviArchivioNuovo(const QString& destinazione,
                            const std::function<QString(Archivio&)>& scrivi,
                            const std::function<QString(Archivio&)>& controlla);
