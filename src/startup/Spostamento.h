#pragma once

#include <QString>
#include <functional>

#include "core/Dialoghi.h"

struct Contesto;

// The move of the archive chosen in the startup window onto the other engine: an archive file
// into a server archive named by a connection file, a server archive into a new portable file.
// Asks where (a connection file, or the new file's name proposed beside the archives), confirms,
// moves under the hourglass and tells the outcome. `cartella`: the archives folder.
void EseguiSpostamento(Contesto& c, const QString& origine, const QString& cartella,
                       const std::function<void(bool)>& clessidra);
