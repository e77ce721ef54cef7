#pragma once

#include <QString>

#include "core/ErroreDB.h"

struct Contesto;

// Operations on a whole archive. Other copies of the program may be using the archive at the
// same time, so each one takes the archive's locks like any writer, is tried again through
// GestioneErroreDB while another copy holds it, and leaves at every instant either the complete
// old or the complete new content at every path it touches: never a half-written or a missing
// file, never a file renamed or copied over a live archive.

// Compacts the archive in place (SQLite's VACUUM, one transaction of its own): keys, contents
// and structure stay as they are; the file shrinks to what it holds.
ErroreDB CompattaArchivio(Contesto& c, const QString& percorso);

// Writes a consistent snapshot of the archive at `sorgente` to `destinazione`: VACUUM INTO a
// temporary file in the destination's folder, synced to the disk, then renamed over the
// destination. Whatever fails, the destination keeps what it held and no temporary file is
// left. The folder must exist (3044 otherwise).
ErroreDB IstantaneaArchivio(Contesto& c, const QString& sorgente, const QString& destinazione);

// The temporary files IstantaneaArchivio writes begin with the destination's name followed by
// this, so that no reader of the folder takes one for a finished file. One left by a snapshot
// that was interrupted is removed by a later snapshot to the same name once an hour old.
inline const QString SuffissoParziale = QStringLiteral(".parziale-");

// Whether the file at `percorso` may take the place of an archive: a file that SQLite reads as
// an intact database, holding the movements, and stamped by `versione` or an older one (3343 when
// it is not an archive, 3049 when it is damaged, ArchivioPiuRecente when it is newer). Only
// reads it.
ErroreDB VerificaCopiaArchivio(const QString& percorso, const QString& versione);

// Writes the whole content of the archive at `copia` into the live archive at `percorso` through
// SQLite's online backup, in one write transaction of the archive: every other copy of the
// program sees the old or the new content, never a mix, and goes on working on the same file.
ErroreDB ScriviCopiaNellArchivio(Contesto& c, const QString& copia, const QString& percorso);
