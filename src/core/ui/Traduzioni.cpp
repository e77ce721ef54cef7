/*
 * Makes Italian the default locale, then loads Qt's base translations into the caller's
 * translator, which must outlive their use.
 */
#include "core/ui/Traduzioni.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool CaricaTraduzioniItaliane(QTranslator& traduttore) {
    // Stays in force even when the load below fails.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    if (!traduttore.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&traduttore);
}
