/*
 * Lists the printers Qt reports and asks CUPS for the device URI of each, giving an empty port
 * where CUPS has no answer or its header is absent at build time.
 */
#include "output/ui/StampantiQt.h"

#include <QPrinterInfo>

#if __has_include(<cups/cups.h>)
#include <cups/cups.h>
#define TARVENNA_CUPS 1
#endif

namespace {
QString Porta(const QString& nome) {
#ifdef TARVENNA_CUPS
    const QByteArray coda = nome.toLocal8Bit();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, coda.constData(), nullptr);
    if (dest == nullptr) {
        return {};
    }
    const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    // The URI points into memory owned by dest, so it is copied before dest is freed.
    const QString porta = uri != nullptr ? QString::fromLocal8Bit(uri) : QString();
    cupsFreeDests(1, dest);
    return porta;
#else
    Q_UNUSED(nome);
    return {};
#endif
}
}  // namespace

QList<InfoStampante> ElencoStampantiQt::Stampanti() const {
    QList<InfoStampante> elenco;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters()) {
        elenco << InfoStampante{p.printerName(), p.makeAndModel(), Porta(p.printerName())};
    }
    return elenco;
}
