#pragma once

#include "output/Stampanti.h"

// A printer list for tests: exactly the printers it is given, in that order.
class StampantiScriptate : public ElencoStampanti {
  public:
    QList<InfoStampante> elenco;
    QList<InfoStampante> Stampanti() const override { return elenco; }
};
