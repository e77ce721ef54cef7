#pragma once

#include "output/Stampanti.h"

// The printers Qt knows (CUPS underneath on Linux): the queue name, its make and model as the
// driver, and its device URI as the port.
class ElencoStampantiQt : public ElencoStampanti {
  public:
    QList<InfoStampante> Stampanti() const override;
};
