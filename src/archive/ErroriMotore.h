#pragma once

#include <initializer_list>

#include "core/CodiciErrore.h"

class QSqlError;

// Maps an engine error onto the program's numbers. `scrittura` tells whether the failing step
// held (or asked for) the write lock: a busy archive then means a lock held by another user
// (3260), otherwise the archive is held exclusively (3356).
ErroreDB ErroreDaSql(const QSqlError& errore, bool scrittura);
// The same from SQLite's own result code and message.
ErroreDB ErroreDaSqlite(int codice, const QString& messaggio, bool scrittura);

// PercorsoTroppoLungo when the engine could not open or write an archive at `percorso` (too long
// a path or file name for its journal), otherwise success.
ErroreDB ControllaLunghezzaPercorso(const QString& percorso);

// The engine says only that it could not open a file: this tells, from the path, the conditions
// that waiting will not mend (a folder that cannot be entered, a link that loops, a file or
// folder that allows no writing) from a file that may come back (a network share). Other errors
// come back unchanged.
ErroreDB RifinisciAperturaNegata(const ErroreDB& errore, const QString& percorso, bool scrittura);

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
