/*
 * Gives the default archive's path, or an empty text without a default folder.
 */
#include "core/Contesto.h"

#include <QDir>

QString Contesto::PercorsoArchivioPredefinito() const {
    if (CartellaArchiviPredefinita.isEmpty()) {
        return {};
    }
    return QDir(CartellaArchiviPredefinita).filePath(QStringLiteral("Archivio.mdb"));
}
