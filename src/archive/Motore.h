#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/CodiciErrore.h"

class Archivio;
class QSqlError;
struct DefinizioneCampo;
struct DefinizioneIndice;
struct DefinizioneTabella;

// What differs between the two engines an archive can live on: an SQLite file (the default) or
// a database on a PostgreSQL server. Everything above the archive layer speaks through Archivio
// and never asks which one it is; each engine's own SQL (types, case-blind texts, counters, the
// start of a transaction, the meaning of its errors) lives in its implementation.
class Motore {
  public:
    virtual ~Motore() = default;

    virtual bool Server() const = 0;

    // Opens the connection of `a` (a.db()), completing what every connection needs. Throws
    // EccezioneDB. `creaSeManca`: an archive that is not there is made empty.
    virtual void Apri(Archivio& a, bool creaSeManca) = 0;

    // The statements that begin one transaction: a writing one takes the archive's write lock
    // (or the server's strictest isolation) at once, so a conflict is met at its start.
    virtual QStringList Inizio(bool scrittura) const = 0;

    // The program's number for an engine failure of a step.
    virtual ErroreDB Errore(const QSqlError& errore, bool scrittura) const = 0;

    // A table's or field's name as a quoted identifier, for the names that need it ("ORDER
    // DETAILS"): on a server names are kept in lower case, as its unquoted names are, so that the
    // program's unquoted statements find them.
    virtual QString Identificatore(const QString& nome) const = 0;

    // A column as a sort key that keeps the column's comparison but is not served by its index:
    // walking an index and fetching each row from it is slower than one sort of the selection,
    // and a server's planner misjudges it too (every year's open movements by due date: 1.0-1.3 s
    // through the index, 0.39 s sorted, at 1 000 000).
    virtual QString OrdineSenzaIndice(const QString& campo) const = 0;
    // A column in a condition, met without its index where the engine cannot judge when the index
    // pays: on a file, whose planner has no statistics, a year's range through the due date's
    // index costs more than the walk of the key's range; a server's planner weighs it from its
    // statistics (through the index for a month, not for a year), so it gets the bare column.
    virtual QString ConfrontoSenzaIndice(const QString& campo) const = 0;
    // What follows a sort term's direction so that Nulls stand before every value, as a file
    // sorts them (first ascending, last descending): the grid's rows sorted in memory put them
    // there, and an order read from the archive must agree with it on either engine.
    virtual QString OrdineNulli(bool decrescente) const = 0;

    // One bound parameter, the table's name: how many tables of that name (0 or 1).
    virtual QString EsisteTabellaSql() const = 0;
    // One bound parameter, the table's name: its column names, one a row.
    virtual QString CampiSql() const = 0;

    // One bound parameter, the table's name: the names of its indexes, one a row.
    virtual QString IndiciSql() const = 0;

    // The table with its first field; the others are added one by one, as for an old archive.
    virtual QString CreaTabellaSql(const DefinizioneTabella& tabella) const = 0;
    virtual QString AggiungiCampoSql(const DefinizioneTabella& tabella,
                                     const DefinizioneCampo& campo) const = 0;
    virtual QString CreaIndiceSql(const DefinizioneTabella& tabella,
                                  const DefinizioneIndice& indice) const = 0;

    // Run at the start of each transaction of the structure check, before it changes tables:
    // what the engine needs first (on a server, one check at a time and the types and functions
    // the tables use).
    virtual void PrimaDellaStruttura(Archivio& a) const = 0;

    // Whether the archive holds nothing yet (an empty file, a database without tables): it then
    // gets every table in one transaction. Opens nothing when there is nothing there.
    virtual bool SenzaTabelle() = 0;

    // The per-day summary of the movements (archive/RiepilogoMovimenti.h) in this engine's SQL.
    // Whether the amount `x` (an expression never Null) is held exactly, as a truth value; and
    // `x` as a whole number of 1/10000.
    virtual QString ImportoEsattoSql(const QString& x) const = 0;
    virtual QString UnitaImportoSql(const QString& x) const = 0;
    // The summary's table and key, then (after it is filled) its other indexes and triggers; the
    // statements that take away whatever of them is there.
    virtual QStringList CreaRiepilogoSql() const = 0;
    virtual QStringList TogliRiepilogoSql() const = 0;
    // 1 when the table, its indexes and every trigger are there, else 0.
    virtual QString RiepilogoPresenteSql() const = 0;
    // Run first in the transaction that builds the summary: on a server, the lock that keeps
    // other writers of movements out until it commits, taken before the transaction's snapshot
    // so that nothing they committed is missed. Nothing when there is no movements table.
    virtual void PrimaDelRiepilogo(Archivio& a) const = 0;

    // After a copy that set the counters' values itself (a move or an import): the next key of
    // each counter follows the highest one stored.
    virtual void AllineaContatori(Archivio& a) const = 0;
};

// The engine of the archive that `percorso` names: a connection file or a postgresql://
// address names a server archive, anything else an archive file.
std::unique_ptr<Motore> CreaMotore(const QString& percorso);
