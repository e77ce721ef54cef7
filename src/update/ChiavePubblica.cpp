#include "update/ChiavePubblica.h"

// TARVENNA_CHIAVE_PUBBLICA: the key line of chiave-pubblica.txt, checked and handed in by CMake.
QByteArray ChiavePubblicaAggiornamenti() {
    return QByteArray::fromHex(QByteArrayLiteral(TARVENNA_CHIAVE_PUBBLICA));
}
