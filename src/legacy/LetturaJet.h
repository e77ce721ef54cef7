#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Reading the archives of the earlier Windows program: Microsoft Jet files (Jet 3 and Jet 4,
// ".mdb"), read with libmdb into plain tables of typed values. Nothing here knows the archive's
// own tables: bringing the values into an archive is the importer's work.

// What a column of a Jet table holds, and how its values are given:
enum class TipoJet {
    SiNo,     // Yes/No: bool (never Null)
    Intero,   // Byte, Integer, Long Integer, AutoNumber: qint64
    Valuta,   // Currency: qint64 in ten-thousandths, exactly as stored (12,3456 is 123456)
    Reale,    // Single, Double, Decimal: double
    DataOra,  // Date/Time: QDateTime in UTC (the file knows no time zone)
    Testo,    // Text: QString
    Memo,     // Memo: QString
    Binario,  // OLE Object, Long Binary, Binary: QByteArray, byte for byte
    Altro     // a type the program has no use for (replication id, ...): QString
};

struct ColonnaJet {
    QString nome;
    TipoJet tipo;
};

struct TabellaJet {
    QString nome;
    QList<ColonnaJet> colonne;
    // One value per column, in the columns' order; an invalid QVariant is Null.
    QList<QVariantList> righe;
};

struct EsitoLetturaJet {
    QList<TabellaJet> tabelle;  // the user tables, in the file's catalogue order
    QString errore;             // empty when the whole file was read
    bool ok() const { return errore.isEmpty(); }
};

// True when the file begins as a Jet (or the later ACE) database does.
bool FileJet(const QString& percorso);

// Reads every user table of the file whole. A file that cannot be read whole (truncated,
// damaged, not a Jet file) gives an Italian explanation and no tables: half a table is never
// handed on as if it were all of it. The file is only ever read. A reading that takes longer
// than `limiteMillisecondi` (0: 30 s and 2 s per megabyte, far beyond what a sound file needs)
// is given up as damage: libmdb can loop without end on some damaged files.
EsitoLetturaJet LeggiFileJet(const QString& percorso, int limiteMillisecondi = 0);

// The names of the file's user tables, in its catalogue order, without their columns and rows:
// what the file is, told without reading it whole.
EsitoLetturaJet LeggiElencoTabelleJet(const QString& percorso);

// A Jet Date/Time value (days from 30/12/1899; before that date the whole days count backwards
// while the fraction still counts the hours forwards) as date and time, to the second. Invalid
// outside the years 100 to 9999, which the engine never stores.
QDateTime DataOraJet(double giorni);
