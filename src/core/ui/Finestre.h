#pragma once

class QFont;
class QString;
class QWidget;

// Every window of the program places itself the same way when it loads: centred across the
// screen and raised by 200 twips above the vertical centre.
void CentraFinestra(QWidget* finestra);

// A button that is disabled shows no tooltip: its tooltip says what it does, which it does not
// do while disabled. Applies to the buttons the window holds when called.
void SuggerimentiSoloSeAttivi(QWidget* finestra);

// The type, no larger than `carattere`, in which `testo` fits `spazio` pixels across: a figure is
// drawn smaller rather than cut (a right-aligned box shows only the end of a text too wide).
QFont CarattereCheContiene(const QFont& carattere, const QString& testo, int spazio);

// The hourglass over the whole program while a long operation runs (true), and the normal
// pointer again (false).
void Clessidra(bool mostra);
