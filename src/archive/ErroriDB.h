#pragma once

#include <initializer_list>

#include "core/ErroreDB.h"

class QSqlError;

// Maps an engine error onto the program's numbers. `scrittura` tells whether the failing step
// held (or asked for) the write lock: a busy archive then means a lock held by another user
// (3260), otherwise the archive is held exclusively (3356).
ErroreDB ErroreDaSql(const QSqlError& errore, bool scrittura);
// The same from SQLite's own result code and message.
ErroreDB ErroreDaSqlite(int codice, const QString& messaggio, bool scrittura);

struct DefinizioneTabella;

// A text refused as longer than its field (TestoTroppoLungo): the field the archive's check names
// and the most characters it holds, looked up in `tabelle` in order. Empty, 0 when the refusal
// names no field of those tables.
struct CampoTroppoLungo {
    QString campo;
    int massimo = 0;
};
CampoTroppoLungo CampoRifiutato(const ErroreDB& errore,
                                std::initializer_list<const DefinizioneTabella*> tabelle);
