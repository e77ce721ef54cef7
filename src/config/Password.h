#pragma once

#include <QString>
#include <functional>

#include "core/CodiciErrore.h"

struct Contesto;

// The program password of an archive, kept in the configuration row's Password field (200
// characters). A password set by this program is stored as libsodium's Argon2id record
// ("$argon2id$v=19$m=...,t=...,p=...$salt$digest": the function, its parameters, a random salt of
// its own and the digest, about 100 characters). Any other non-empty value is a password kept in
// the clear by an earlier version, still accepted when typed exactly. Empty: no password.

// True when the stored value is a hashed record rather than a password kept in the clear.
bool RecordHash(const QString& memorizzata);

// The record of a newly typed password: a fresh salt, interactive limits. Empty when the library
// could not compute it (out of memory).
QString RecordPassword(const QString& password);

// Whether the typed password is the stored one: a record is verified by the library, a password
// kept in the clear is compared exactly, letter case included. An empty stored value matches
// nothing here (no password is asked for then).
bool PasswordCorrisponde(const QString& digitata, const QString& memorizzata);

// Overwrites a typed password in memory before it is let go.
void CancellaPassword(QString& password);

// The stored value of the first configuration row; `riga` tells whether there is one. A Null
// field reads as the empty text.
ErroreDB LeggiPasswordMemorizzata(Contesto& c, QString& memorizzata, bool* riga = nullptr);

// The password gate of the archive at PercorsoArchivio: PasswordVerificata becomes true when the
// archive has no configuration row, its password is empty, or `chiedi` (the prompt, shown only
// when a password is set) accepts. Every other way leaves it false, and the caller ends the
// program. A failure of the read (busy, missing file or table) is given back with the flag false.
ErroreDB VerificaPassword(Contesto& c, const std::function<bool()>& chiedi);

// Sets the password of the archive at PercorsoArchivio to `password` (hashed), or removes it when
// empty. With no configuration row, an empty password writes nothing and another adds a row that
// holds only the record.
ErroreDB ImpostaPassword(Contesto& c, const QString& password);
