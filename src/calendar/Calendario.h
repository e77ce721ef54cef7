#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// The month grid of the calendar date picker, without a window: 42 day buttons in six rows of
// seven, Monday first, plus a button 0 that is never shown but takes its colours like the
// Sunday column. A function that depends on today's date takes it as an argument, so that the
// same call always gives the same result.

inline constexpr int PulsantiGiorno = 42;

// Back colours of the day buttons.
namespace ColoriCalendario {
inline const QColor VuotoFeriale{0xD7, 0xD7, 0xEC};   // no day, Monday to Saturday
inline const QColor VuotoDomenica{0xFE, 0xDE, 0xE7};  // no day, Sunday column and button 0
inline const QColor Feriale{0xB0, 0xB5, 0xDF};        // a day, Monday to Saturday
inline const QColor Domenica{0xFF, 0x71, 0x71};       // a Sunday
inline const QColor Selezionato{0xFF, 0xFF, 0x00};    // the selected date
}  // namespace ColoriCalendario

struct CasellaCalendario {
    QString testo;  // the day number; empty when the button holds no day
    QColor sfondo;
    bool grassetto = false;
};

struct GrigliaCalendario {
    // The first day of the month shown; invalid when the boxes name no month, and then every
    // button is empty.
    QDate primo;
    std::array<CasellaCalendario, PulsantiGiorno + 1> caselle;
};

struct MeseAnno {
    int mese = 0;  // 1 to 12
    int anno = 0;
};

// "Gennaio" ... "Dicembre", in that order.
QStringList NomiMesi();
// The name of month 1 to 12; empty for any other number.
QString NomeMese(int mese);
// The years offered: last year, this year and the next three, ascending.
QStringList AnniCalendario(const QDate& oggi);

// The first day of the month that the month box (a month name in any letter case) and the
// year box name; invalid when the name is no month or the year is not a positive number.
QDate PrimoDelMese(const QString& mese, const QString& anno);

// The button (1 to 42) that holds day `giorno` of the month that begins on `primo`. A month
// that begins on a Monday leaves the first row empty, so day 1 is never on a row of its own
// with nothing of the month before it.
int PulsanteDelGiorno(const QDate& primo, int giorno);

// The grid of the month that begins on `primo` (invalid: the empty grid), with `selezionata`
// in yellow bold when it lies in that month.
GrigliaCalendario CompilaGriglia(const QDate& primo, const QDate& selezionata);

// The date on button `pulsante` (1 to 42) of the grid; invalid when the button holds no day.
QDate GiornoDelPulsante(const GrigliaCalendario& griglia, int pulsante);

// A click on a button with no day turns the page: from the first rows backwards, from the
// last rows forwards.
bool VuotoVersoSuccessivo(int pulsante);

// The month the boxes name (an empty box stands for today's month or year), or today's month
// when they name none, so that the arrows always have a month to start from.
MeseAnno MeseDelleCaselle(const QString& mese, const QString& anno, const QDate& oggi);
MeseAnno MesePrecedente(MeseAnno m);
MeseAnno MeseSuccessivo(MeseAnno m);
