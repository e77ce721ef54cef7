#pragma once

#include <QList>
#include <QString>

#include "core/CodiciErrore.h"

// Where a server archive lives: a database on a PostgreSQL server. It is named either by a small
// connection file in the archive folder ("Ufficio.pgarchivio", lines "chiave=valore" with the keys
// host, port, dbname, user, sslmode, sslrootcert, service) or by a "postgresql://" address. Neither
// ever holds a password: that comes from PostgreSQL's own places (~/.pgpass, PGPASSFILE, the
// service file) or is asked and kept for the session only.
struct IndirizzoServer {
    QString host;
    int porta = 0;  // 0: libpq's default
    QString database;
    QString utente;
    QString sslmode;
    QString sslrootcert;
    QString servizio;

    // "utente@host:porta/database", for the window's title and the messages: where the data is.
    QString Descrizione() const;
};

// The address's values that are given, each with its libpq keyword ("host", "dbname"...) and
// libpq's environment variable for it ("PGHOST", "PGDATABASE"...), in the order libpq wants them
// (a service first, so that the others given override it). Never a password.
struct VoceIndirizzo {
    const char* chiave;
    const char* variabile;
    QString valore;
};
QList<VoceIndirizzo> VociIndirizzo(const IndirizzoServer& indirizzo);

// The extension of the connection files, without the dot.
inline const QString EstensioneServer = QStringLiteral("pgarchivio");

// Whether `percorso` names a server archive (a connection file or a postgresql:// address)
// rather than an archive file.
bool ArchivioSuServer(const QString& percorso);

// Whether `percorso` is a postgresql:// address, which names no file, rather than a path.
bool IndirizzoDelServer(const QString& percorso);

// The archive's name as the program keeps it: an archive file's or connection file's absolute
// path, a postgresql:// address as it is.
QString PercorsoArchivioAssoluto(const QString& percorso);

// Reads the address of a server archive. Fails with FileNonTrovato when the connection file is
// missing and ValoreNonValido when it or the address cannot be read or holds a password.
ErroreDB LeggiIndirizzoServer(const QString& percorso, IndirizzoServer& indirizzo);

// The text of a connection file for `indirizzo`.
QByteArray TestoFileServer(const IndirizzoServer& indirizzo);

// The password of the session for one server and user, once asked: kept in memory only, never
// written anywhere. Empty when none was given.
QString PasswordDiSessione(const IndirizzoServer& indirizzo);
void ImpostaPasswordDiSessione(const IndirizzoServer& indirizzo, const QString& password);
