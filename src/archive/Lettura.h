#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>

struct sqlite3_stmt;
struct pg_result;
class Archivio;

// A query walked straight on the engine's own interface (SQLite's statements; on a server, a
// libpq cursor fetched in batches), over an Archivio's connection and inside its transaction.
// Only the schedule's reads use it (the grid's rows, and the totals read alone): at a million
// movements the driver's per-cell conversions cost more than the query itself, while here a
// value that recurs on thousands of rows is recognised by its bytes and never converted twice.
// Throws EccezioneDB.
class Lettura {
  public:
    Lettura(Archivio& archivio, const QString& sql, const QVariantList& parametri);
    ~Lettura();
    Lettura(const Lettura&) = delete;
    Lettura& operator=(const Lettura&) = delete;

    // Moves to the next row; false past the last one.
    bool Avanti();

    bool Nullo(int colonna) const;
    qint64 Intero(int colonna) const;
    double Reale(int colonna) const;
    // The column's UTF-8 bytes, valid until the next Avanti().
    QByteArrayView Byte(int colonna) const;

  private:
    [[noreturn]] void Fallisci(int codice) const;
    void ApriServer(const QString& sql, const QVariantList& parametri);
    bool AvantiServer();
    [[noreturn]] void FallisciServer(pg_result* risultato);

    Archivio& archivio_;
    sqlite3_stmt* istruzione_ = nullptr;
    // Past the last row: SQLite would start the statement over at the next step.
    bool finita_ = false;
    // On a server: the batch of rows fetched, the row within it, and the cursor's name (empty
    // when the whole result came at once, outside a transaction).
    pg_result* blocco_ = nullptr;
    int riga_ = -1;
    QByteArray cursore_;
};
