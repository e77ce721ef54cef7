#pragma once

class QWidget;

// Every window of the program places itself the same way when it loads: centred across the
// screen and raised by 200 twips above the vertical centre.
void CentraFinestra(QWidget* finestra);
