#pragma once

#include "core/ErroreDB.h"

class QSqlError;

// Maps an engine error onto the program's numbers. `scrittura` tells whether the failing step
// held (or asked for) the write lock: a busy archive then means a lock held by another user
// (3260), otherwise the archive is held exclusively (3356).
ErroreDB ErroreDaSql(const QSqlError& errore, bool scrittura);
// The same from SQLite's own result code and message.
ErroreDB ErroreDaSqlite(int codice, const QString& messaggio, bool scrittura);
