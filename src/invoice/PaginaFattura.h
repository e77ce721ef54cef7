#pragma once

#include <QString>

#include "invoice/LetturaFattura.h"

// An invoice as a readable page, drawn by the program from what was read (never from a style
// sheet the file names): the parties, the lines, the VAT summary and the payment terms of every
// body, as HTML for a text view or a printer. Every text of the file is escaped.
QString PaginaFattura(const Fattura& f, bool firmata);
