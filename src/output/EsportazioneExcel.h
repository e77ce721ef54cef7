#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "schedule/Griglia.h"

// The export of the grid's movements to a spreadsheet: a copy of the template workbook "repxls"
// (an .xlsx kept in the program folder) whose sheet "Foglio1" gets one row per grid row from row
// 2 on: the due date as a date value, the texts as texts, the amounts as numbers (no cell for 0).
// Cells take the style of their column in the template, so the template decides how dates and
// amounts look. A template row whose column A holds something is kept as it is, and the grid
// row meant for it is not written.

inline constexpr const char* NomeModelloXls = "repxls";

// The rows a sheet holds; the first takes the titles, so a selection of more movements than the
// rest is refused before anything is written (the spreadsheet programs would not open the file).
inline constexpr qsizetype RigheFoglioMassime = 1048576;
inline constexpr qsizetype MovimentiFoglioMassimi = RigheFoglioMassime - 1;

// "repxls" in the program folder.
QString PercorsoModelloXls(const QString& cartellaProgramma);

// The export file of one day: "17.12.2026.xlsx".
QString NomeFileEsportazione(const QDate& giorno);

struct EsitoEsportazione {
    QString percorso;  // the file written (also when it failed: the one that was meant)
    QString errore;    // what went wrong, in words for the user; empty when the file is written
    bool ok() const { return errore.isEmpty(); }
};

// Writes the day's file into `cartella`, replacing an earlier one only once the new one is
// complete: a failure leaves the earlier file as it was and no partial file behind.
// `avanzamento` is told how many grid rows are done, now and then and once at the end.
EsitoEsportazione EsportaMovimenti(const QString& modello, const QString& cartella,
                                   const QDate& giorno, const RigheMovimenti& righe,
                                   const std::function<void(qsizetype)>& avanzamento = {});

// The same into the workbook `file`, of any name.
EsitoEsportazione EsportaMovimentiInFile(const QString& modello, const QString& file,
                                         const RigheMovimenti& righe,
                                         const std::function<void(qsizetype)>& avanzamento = {});

// A name for a second export of the same day that leaves the first one alone:
// "17.12.2026 (2).xlsx", the first number free in `cartella`.
QString NomeFileLibero(const QString& cartella, const QDate& giorno);

// The spreadsheet's date serial (days since 30/12/1899, with the 1900 leap day that the
// spreadsheet programs count); 0 for a date they cannot hold (before 1900 or invalid).
qint64 SerialeData(const QDate& data);
