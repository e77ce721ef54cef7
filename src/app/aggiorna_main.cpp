// tarvenna-aggiorna: the updater, started by the program's "Aggiornamento on line" from its
// working copy in the shared folder, with no arguments.
#include <QApplication>
#include <QNetworkProxyFactory>
#include <QTranslator>

#include "archive/Percorsi.h"
#include "core/ui/Traduzioni.h"
#include "update/ChiavePubblica.h"
#include "update/ui/FinestraAggiornamento.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvenna"));
    QTranslator traduzioni;
    CaricaTraduzioniItaliane(traduzioni);
    // Behind a proxy the system's settings (http_proxy and the like) are the ones to use.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    FinestraAggiornamento finestra(CartellaCondivisaPredefinita(), ChiavePubblicaAggiornamenti());
    finestra.show();
    return QApplication::exec();
}
