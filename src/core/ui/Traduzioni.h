#pragma once

class QTranslator;

// Loads Qt's own Italian texts (standard buttons "Sì", "No", "Annulla", dialog captions) into
// `traduttore` and installs it. False when the translation files are not on this machine.
bool CaricaTraduzioniItaliane(QTranslator& traduttore);
