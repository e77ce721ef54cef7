#pragma once

#include <QString>
#include <QStringList>

#include "core/CodiciErrore.h"

struct IndirizzoServer;

// PostgreSQL's own programs, run for the maintenance of a server archive: pg_dump writes its
// copies, pg_restore puts one back. Both come with the server's client package; the program does
// not bring them.

// The package that brings pg_dump and pg_restore, named in the message when they are missing.
inline const QString PacchettoClientPostgres = QStringLiteral("postgresql-client-15");

// The extension of a server archive's copies (PostgreSQL's custom format), without the dot.
inline const QString EstensioneCopiaServer = QStringLiteral("pgdump");

// The path of one of PostgreSQL's programs ("pg_dump"): found on the PATH, else in the folders
// where the server's packages put it (TARVENNA_CARTELLE_POSTGRES, a list of folders like PATH,
// takes their place). Empty when it is nowhere.
QString ProgrammaPostgres(const QString& nome);

// Runs `programma` (pg_dump, pg_restore) with `argomenti` on the server of `indirizzo`, and waits
// for it. The connection's values go to the child in its environment only, the session's
// password among them: never on its command line, which other users of the computer can read.
// A missing program fails with StrumentoMancante naming the package; the program's failure is
// mapped onto the program's numbers from what it wrote (busy, server lost, disk full, refused).
// `uscita`, when given, receives what the program wrote on its standard output.
ErroreDB EseguiProgrammaPostgres(const QString& programma, const IndirizzoServer& indirizzo,
                                 const QStringList& argomenti, QByteArray* uscita = nullptr);

// Whether the file begins as every dump in PostgreSQL's custom format does.
bool CopiaDelServer(const QString& percorso);
