#pragma once

#include <QByteArrayView>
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

// A date as the archive stores it, 'YYYY-MM-DD', as the number yyyymmdd: what the rows read from
// the archive keep instead of the text. 0 for anything else (the archive holds only such dates
// or none).
qint32 GiornoArchivio(QByteArrayView iso);
// Such a number as dd/mm/yyyy; empty for 0.
QString TestoGiorno(qint32 giorno);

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

// An amount typed by the user (an amount box, an option of the command line), rounded to the
// cent, half away from zero; nothing when the text is not one amount or is more than
// ImportoMassimo. "-" in front for a negative amount, "€" and blanks around it are allowed; an
// empty text is 0. A "." is a thousands point before a comma or where it parts groups of three
// digits (1.245,80; 1.000; 1.234.567); a lone "." with no comma and not before three digits is
// the decimal point the keypad types (12.5). Two commas, a misplaced group (1.24,5; 1.2.3) or
// any other character are no amount: read the way shown texts are read, they would be stored as
// another number.
std::optional<double> LeggiImportoControllato(const QString& testo);
// Why `testo` was refused, naming the box or the option it was typed in.
QString MessaggioImportoNonValido(const QString& campo, const QString& testo);

// What typing "." or "," at `posizione` of an amount box makes of its text: the keypad's "."
// gives the decimal comma while there is none; a separator typed three digits after that comma
// shows it was a thousands point (1.245,80 typed with the keypad), and it becomes one.
struct SeparatoreDigitato {
    QString testo;
    int cursore = 0;
};
SeparatoreDigitato DigitaSeparatore(const QString& testo, int posizione, QChar tasto);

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
