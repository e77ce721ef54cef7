#pragma once

#include <QString>

#include "core/Salvataggio.h"

// One key of an INI file, read and written the way the system's profile-string functions do, so
// that the files written by older installations read back unchanged: "[Section]" and
// "Key=value" lines, no escaping, sections and keys matched without regard to case, Windows-1252
// text with CRLF line ends.

// Creates the file, the section and the key as needed and replaces an existing value. Gives the
// reason when the file could not be written.
EsitoSalvataggio ScriviFileIni(const QString& file, const QString& sezione, const QString& chiave,
                               const QString& valore);

// The value, at most 255 characters; empty when the file, the section or the key is missing.
QString LeggiFileIni(const QString& file, const QString& sezione, const QString& chiave);

// The code page of the files beside the program (INI files, "Percorso.txt"): older installations
// wrote them in Windows-1252, so every reader and writer of such a file goes through these two.
QString DaWindows1252(const QByteArray& byte);
QByteArray AWindows1252(const QString& testo);
