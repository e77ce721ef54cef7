#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

struct sqlite3;

// The search of typed words through the archive's texts, in the one form each engine can run: a
// condition over bound values, so that what the user types never becomes part of a statement.

struct CondizioneRicerca {
    QString sql;  // a whole condition, to be joined with AND; empty when there are no words
    QVariantList parametri;
};

// True for the rows where every one of `parole` (normalised by ParoleRicerca) appears in at least
// one of `colonne`, compared as NormalizzaRicerca compares. `colonne` are column names of the
// program's own, never typed text.
CondizioneRicerca CondizioneParole(const QStringList& colonne, const QStringList& parole);

// Adds to an SQLite connection the function the condition above calls. Every connection the
// program opens has it; it is computed from the stored texts as they are, so a movement written
// by any program is found the same way and nothing is kept in step beside the movements.
void RegistraFunzioniRicerca(sqlite3* connessione);
