#pragma once

// The floors' own way into an archive file: SQLite's C interface, nothing of the program.

#include <sqlite3.h>

#include <QString>
#include <QTextStream>
#include <cstdlib>

namespace misure {

// The file opened for reading and writing; a file that does not open ends the run, saying so.
inline sqlite3* ApriSqlite(QTextStream& out, const QString& percorso) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(percorso.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        out << "apertura non riuscita: " << percorso << Qt::endl;
        std::exit(1);
    }
    return db;
}

}  // namespace misure
