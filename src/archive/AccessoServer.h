#pragma once

#include <QString>

#include "core/CodiciErrore.h"

struct Contesto;

// Where the archive at `percorso` lives, for the window's title: "utente@host:porta/database" of
// a server archive, so that a user knows where the data is; the empty text for an archive file.
QString LuogoArchivio(const QString& percorso);

// The first contact with the archive at `percorso`, before a window or a command works on it.
// When its server asks for a password, or refused the one given earlier in this session, the
// password is asked through c.dialoghi (the typing hidden), kept for the session and the
// connection tried again, three times at most. Gives back PasswordRichiesta when the user gave
// none, AccessoNegato when the server refused the last one given (which is then forgotten);
// anything else is left to the caller's own opening, which tells it. An archive file gives back
// at once.
ErroreDB AccediAlServer(Contesto& c, const QString& percorso);
