#pragma once

#include <QString>

// The tests of the archive's users run twice: on archive files and, with TARVENNA_PROVE_SERVER
// set ("host:port" of the PostgreSQL server the test run started), on server archives. A test
// that is about files themselves (their locks, permissions, a full disk) runs on files only.
namespace ServerDiProva {
// Whether this run's archives are on the test server.
bool Attivo();

// A new, empty database on the test server for one fixture, and its connection file written at
// `fileConnessione`. Gives the database's name.
QString NuovoDatabase(const QString& fileConnessione);

// Takes the database away, whoever is still connected to it.
void EliminaDatabase(const QString& nome);
}  // namespace ServerDiProva

// Skips the rest of a test function on server archives, saying why.
#define SOLO_SU_FILE(perche)                                                  \
    do {                                                                      \
        if (ServerDiProva::Attivo()) {                                        \
            QSKIP(qPrintable(QStringLiteral("solo sugli archivi su file: ") + \
                             QStringLiteral(perche)));                        \
        }                                                                     \
    } while (false)
