#pragma once

#include <QString>
#include <QVariantList>
#include <memory>

struct DefinizioneTabella;

// The selection formulas of the report engine, in the language the program has always handed to
// its report engine:
//
//   {TabellaMovimenti.datascadenza} >= datevalue( '01/03/2024') and not ({TabellaMovimenti.clifor}
//   = 'D''Angelo' or year({TabellaMovimenti.datascadenza}) = 2023)
//
// Fields are {Table.field} of the report's table; numbers; texts between apostrophes (or double
// quotes), the delimiter doubled inside; = <> < <= > >=; and, or, not; parentheses;
// datevalue('dd/mm/yyyy') and year(date). Names of fields, functions and words ignore letter
// case, and so do comparisons of texts, as the archive's do.
//
// A formula is read once into a tree and checked (every field exists, both sides of a comparison
// are of one kind, the whole is a condition); only then is it run, so a formula with a mistake
// selects nothing at all instead of part of the rows. It runs as a condition of the archive's own
// query with every value bound, never glued into the statement.

struct ErroreFormula {
    int posizione = -1;  // 0-based character where the fault was found
    QString messaggio;   // empty: no fault
    bool ok() const { return messaggio.isEmpty(); }
    // "carattere 12: ..." for the user.
    QString Testo() const;
};

struct NodoFormula;

// What a formula or a sort field asks of the archive, as SQL over bound values.
struct CondizioneSql {
    QString sql;
    QVariantList parametri;
};

class Formula {
  public:
    Formula();
    ~Formula();
    Formula(Formula&&) noexcept;
    Formula& operator=(Formula&&) noexcept;

    // Reads and checks `testo` against the fields of `tabella`. An empty (or blank) formula
    // selects every row. On a fault the formula is left empty and the fault given back.
    ErroreFormula Analizza(const QString& testo, const DefinizioneTabella& tabella);

    // The condition, to stand after WHERE (always a whole parenthesised expression), or "1" for
    // an empty formula.
    CondizioneSql Sql() const;

  private:
    std::unique_ptr<NodoFormula> radice_;
};

// A sort field in the engine's form: an optional "+" (ascending) or "-" (descending) followed by
// one {Table.field}, blanks around it allowed: "-{TabellaMovimenti.datascadenza} ". Gives the
// ORDER BY clause (" ORDER BY DataScadenza DESC, Indice DESC": rows with equal values keep the
// order of their keys, in the same direction) or the fault.
ErroreFormula OrdinamentoSql(const QString& campo, const DefinizioneTabella& tabella,
                             QString& orderBy);
