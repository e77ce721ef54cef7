#pragma once

#include <QString>
#include <QStringList>

#include "core/CodiciErrore.h"

struct Contesto;

// Operations on a whole archive. Other copies of the program may be using the archive at the
// same time, so each one takes the archive's locks like any writer, is tried again through
// GestioneErroreDB while another copy holds it, and leaves at every instant either the complete
// old or the complete new content at every path it touches: never a half-written or a missing
// file, never a file renamed or copied over a live archive.

// Compacts the archive in place (SQLite's VACUUM, one transaction of its own): keys, contents
// and structure stay as they are; the file shrinks to what it holds. On a server, VACUUM
// (ANALYZE): the space of deleted rows is made free for new ones and the planner's figures are
// brought up to date.
ErroreDB CompattaArchivio(Contesto& c, const QString& percorso);

// Writes a consistent snapshot of the archive at `sorgente` to `destinazione`: VACUUM INTO a
// temporary file in the destination's folder, synced to the disk, then renamed over the
// destination. Whatever fails, the destination keeps what it held and no temporary file is
// left. The folder must exist (3044 otherwise). A server archive's snapshot is PostgreSQL's own
// dump (pg_dump, custom format), written and renamed the same way; without pg_dump on this
// computer it fails with StrumentoMancante, naming the package to install.
ErroreDB IstantaneaArchivio(Contesto& c, const QString& sorgente, const QString& destinazione);

// The temporary files IstantaneaArchivio writes begin with the destination's name followed by
// this, so that no reader of the folder takes one for a finished file. One left by a snapshot
// that was interrupted is removed by a later snapshot to the same name once an hour old.
inline const QString SuffissoParziale = QStringLiteral(".parziale-");

// Whether the file at `percorso` may take the place of an archive: a file that SQLite reads as
// an intact database, holding the tables every archive has, and stamped by `versione` or an older
// one (3343 when it is not an archive, 3049 when it is damaged, ArchivioPiuRecente when it is
// newer). Only reads it, as it lies: nothing is made beside it, not even for a file in WAL mode.
// A server archive's dump is read through pg_restore, with the same checks. When `archivio` is
// given, a copy of the other kind of archive (a dump for an archive file, an archive file for a
// server archive) is refused as well (3343).
ErroreDB VerificaCopiaArchivio(const QString& percorso, const QString& versione,
                               const QString& archivio = {});

// The restore of the archive at `copia` over the live archive at `percorso`, with the safety copy
// of what the archive held. The archive is held from before the safety copy until the restored
// content is committed, so that a save of another copy of the program lands either before (and is
// in the safety copy) or after (and is kept on the restored content): never in between, lost.
// The backup's content goes in through SQLite's online backup, in one write transaction of the
// archive: every other copy sees the old or the new content, never a mix, and goes on working on
// the same file. `copia` is only read, as it lies: no journal or WAL file is made beside it.
// The safety copy is a new file in `cartellaSicurezza` named `nomeSicurezza`, or, when a file of
// that name is there, "copia (2).mdb", "copia (3).mdb" and so on: it never replaces a file.
// On a server archive the restore is refused as busy while any other session is connected to the
// database; the safety copy is a dump ("copia.pgdump"), and pg_restore puts the backup in, in one
// transaction that replaces every table it holds: committed whole, or the archive stays as it was.
struct EsitoScritturaRipristino {
    ErroreDB errore;
    bool copiaSicurezzaFallita = false;  // the failure came while the safety copy was made
    // The safety copy, once made: kept on success, and on a failure that cannot tell whether the
    // restore was committed (a server lost in the middle of it).
    QString copiaSicurezza;
    bool ok() const { return errore.ok(); }
};
EsitoScritturaRipristino RipristinaNellArchivio(Contesto& c, const QString& copia,
                                                const QString& percorso,
                                                const QString& cartellaSicurezza,
                                                const QString& nomeSicurezza);

// The name the copies (backups, safety copies) of the archive at `percorso` take, given `nome`:
// an archive file's copies are archive files, named as it is; a server archive's are dumps,
// "NOME.pgdump" after its connection file (or its database, for an address).
QString NomeDelleCopie(const QString& percorso, const QString& nome);

// The names a folder of copies is listed by: archive files and servers' dumps.
QStringList FiltriCopie();

// The first of `nome`, "base (2).ext", "base (3).ext", ... that names no file in `cartella`.
QString NomeLibero(const QString& cartella, const QString& nome);
