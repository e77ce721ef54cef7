#pragma once

class QDialog;
class QEvent;
class QFont;
class QString;
class QWidget;

// Every window of the program places itself the same way when it loads: centred across the
// screen and raised by 200 twips above the vertical centre.
void CentraFinestra(QWidget* finestra);

// A button that is disabled shows no tooltip: its tooltip says what it does, which it does not
// do while disabled. Applies to the buttons the window holds when called.
void SuggerimentiSoloSeAttivi(QWidget* finestra);

// The small fixed dialogs: modal, of the form's size, with a title and a close box only.
void DialogoFisso(QDialog* dialogo);

// Whether the event is a press of Enter, on the main keyboard or the keypad.
bool PressioneInvio(const QEvent* evento);

// A list whose value is chosen from it, never typed: whether a key pressed in it goes through to
// the list (the keys that move through it or open it, and Tab to move on).
bool TastoDiScelta(int tasto);

// The type, no larger than `carattere`, in which `testo` fits `spazio` pixels across: a figure is
// drawn smaller rather than cut (a right-aligned box shows only the end of a text too wide).
QFont CarattereCheContiene(const QFont& carattere, const QString& testo, int spazio);

// The hourglass over the whole program while a long operation runs (true), and the normal
// pointer again (false).
void Clessidra(bool mostra);
