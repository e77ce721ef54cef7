#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/Contesto.h"
#include "core/ui/DialoghiQt.h"
#include "startup/ui/Programma.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvenna"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.1"));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    // Qt's own Italian texts for the standard buttons and dialogs: "Sì", "No", "Annulla".
    QTranslator traduzioni;
    if (traduzioni.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&traduzioni);
    }

    Contesto c;
    DialoghiQt dialoghi;
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };

    Programma programma(c);
    programma.Avvia(QApplication::arguments().mid(1));
    return QApplication::exec();
}
