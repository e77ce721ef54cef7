#pragma once

#include <QDate>
#include <QString>
#include <optional>

class Dialoghi;

// How dates and amounts are read from what the user types and written back as text, the same
// way in every window.

// The date that `testo` names, read day first (1/8/24, 01-08-2024, 01.08.2024, 15/3 for this
// year); an invalid QDate when it names none. Two-digit years: 00-29 are 2000s, 30-99 1900s.
QDate LeggiData(const QString& testo);
bool DataValida(const QString& testo);
// dd/MM/yyyy.
QString TestoData(const QDate& data);

// Checks and normalises a typed date: six or eight bare digits are read as day, month, year; a
// valid date becomes its date text; anything else that is not empty is reported with the
// message "La data non è corretta" and given back as it stands.
QString ControllaData(Dialoghi* dialoghi, QString& testo);

// Reads an amount from any text shown by the program (1.234,50; € -250,00; 12,5): the digits and
// the first comma are kept, every "-" flips the sign, everything else is dropped.
double LeggiImporto(const QString& testo);

// The largest amount the program keeps and shows to the cent: fifteen digits, as many as a double
// holds exactly.
inline constexpr double ImportoMassimo = 9999999999999.99;

// The amount of `testo` read as LeggiImporto reads it, or nothing when it cannot be shown to the
// cent (more than ImportoMassimo, or more digits than a number holds): typed amounts are checked
// with this before they are stored.
std::optional<double> LeggiImportoControllato(const QString& testo);
// The message for such an amount, naming the box.
QString MessaggioImportoNonValido(const QString& campo);

// 1.234,50; -250,00; 0,00. A value that is no number at all (an overflowing sum) gives
// TestoNonRappresentabile, never a cut text.
QString FormattaImporto(double importo);
inline const QString TestoNonRappresentabile = QStringLiteral("non rappresentabile");
// The same text as ASCII bytes into `uscita`, which holds at least LunghezzaMassimaImporto
// bytes; gives how many were written. For writers that never build a QString per amount.
inline constexpr int LunghezzaMassimaImporto = 560;
int FormattaImporto(double importo, char* uscita);

// A total box: "€ 1.234,50", with "-" in front of everything when negative; rounded half to even.
QString FormattaTotale(double importo);

// The balance box: "€ " and receipts minus payments, both taken as their total boxes show them,
// so the three boxes always agree ("€ -5,50").
QString FormattaSaldo(double incassi, double pagamenti);

// 1 for "gennaio" ... 12 for "dicembre", in any letter case; 0 for anything else.
int NumeroMese(const QString& nome);
