#pragma once

#include <QString>

#include "core/CodiciErrore.h"

struct Contesto;

// Named options kept in the archive's table Variabili, so that each archive remembers its own.
// Names are matched without regard to case. A flag is stored as "-1" (true) or "0".

ErroreDB ScriviVariabile(Contesto& c, const QString& nome, const QString& valore);
ErroreDB ScriviVariabileBooleana(Contesto& c, const QString& nome, bool valore);
// Empty when the variable is missing or cannot be read.
QString LeggiVariabile(Contesto& c, const QString& nome);
// True when the value reads as a number other than 0; false when missing or unreadable.
bool LeggiVariabileBooleana(Contesto& c, const QString& nome);

// The number at the start of a text: blanks skipped, an optional sign, digits, an optional point
// and decimals; a text with no number reads as 0.
double ValoreNumerico(const QString& testo);
