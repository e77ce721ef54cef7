/*
 * Starts Qt, fills the context with dialogs and an exit action, and gives Programma the arguments
 * without the program's name.
 */
#include <QApplication>
#include <QTranslator>

#include "app/Programma.h"
#include "core/Compilazione.h"
#include "core/Contesto.h"
#include "core/ui/DialoghiQt.h"
#include "core/ui/Traduzioni.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvenna"));
    QApplication::setApplicationVersion(QStringLiteral(TARVENNA_VERSIONE));
    QTranslator traduzioni;
    CaricaTraduzioniItaliane(traduzioni);

    // Declared before programma, so the context and dialogs are destroyed after it.
    Contesto c;
    DialoghiQt dialoghi;
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };

    Programma programma(c);
    programma.Avvia(QApplication::arguments().mid(1));
    return QApplication::exec();
}
