#pragma once

#include <QList>
#include <QString>

#include "core/CodiciErrore.h"

struct Contesto;

// One installed printer as the printout needs it.
struct InfoStampante {
    QString nome;    // the device name, shown in lists and stored in the archive
    QString driver;  // make and model
    QString porta;   // device URI
    bool operator==(const InfoStampante&) const = default;
};

// The printers installed on this computer, in the system's order. The program uses Qt's list
// (CUPS underneath); the tests give a list of their own.
class ElencoStampanti {
  public:
    virtual ~ElencoStampanti() = default;
    virtual QList<InfoStampante> Stampanti() const = 0;
};

// The archive's own default printer: a device name kept in the configuration row (prnDocs). It
// never changes the system's default printer.

// Reads the stored name into NomeStampantePredefinita (empty for a Null field); an archive without
// a configuration row leaves it as it was.
ErroreDB LeggiStampantePredefinita(Contesto& c);

// Looks NomeStampantePredefinita up among the installed printers, letter case counting; where two
// bear the name the later one wins. A printer found becomes StampantePredefinita; none found leaves
// it as it was. True when one was found; an empty name finds nothing.
bool CercaStampantePredefinita(Contesto& c);

// Both, in that order, setting StampanteTrovata.
ErroreDB AggiornaStampantePredefinita(Contesto& c);

// The device names of the installed printers, in the system's order.
QStringList NomiStampanti(const Contesto& c);

// Stores `nome` as the archive's default printer (the empty text: none), adding a configuration
// row when there is none, then refreshes the run's values as above.
ErroreDB MemorizzaStampantePredefinita(Contesto& c, const QString& nome);
