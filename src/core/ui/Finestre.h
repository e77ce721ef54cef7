#pragma once

class QWidget;

// Every window of the program places itself the same way when it loads: centred across the
// screen and raised by 200 twips above the vertical centre.
void CentraFinestra(QWidget* finestra);

// A button that is disabled shows no tooltip: its tooltip says what it does, which it does not
// do while disabled. Applies to the buttons the window holds when called.
void SuggerimentiSoloSeAttivi(QWidget* finestra);
