#pragma once

#include <QByteArray>

// The 32 bytes of the public key built into the updater (from chiave-pubblica.txt beside this
// file, which says how it is made).
QByteArray ChiavePubblicaAggiornamenti();
