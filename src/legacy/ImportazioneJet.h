#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <span>

#include "archive/Schema.h"
#include "legacy/LetturaJet.h"

// Bringing the tables read from an archive of the earlier Windows program into a new archive.

struct ConteggioTabella {
    QString tabella;  // as the archive spells it
    qint64 righe = 0;
};

struct EsitoImportazione {
    // Empty when the new archive is complete and checked; otherwise why not, and no new archive
    // is left behind.
    QString errore;
    // Rows brought across, per table of the archive that the Jet file holds, in the archive's
    // table order.
    QList<ConteggioTabella> conteggi;
    // What the Jet file holds and the archive has no place for: "Tabella.Campo" and table names.
    QStringList campiIgnorati;
    QStringList tabelleIgnorate;
    bool ok() const { return errore.isEmpty(); }
};

// Writes a new archive at `nuovo` (an archive file that must not exist, or a server archive whose
// database holds no table yet) from tables of typed values. Every table
// of `schema` is built as the structure check builds it; for every table of `schema` that
// `tabelle` holds (by name, without regard to case), every field both have (likewise) is copied,
// converted to the archive's type: keys kept as they are, Currency and Double as numbers, dates
// as the calendar day, Yes/No as 0/1, texts and bytes unchanged. A field of the archive that the
// file lacks gets what the structure check gives it (Null; 0 for the closed flag), and the counters
// follow the highest key copied. Everything is written in one transaction, checked against the
// tables as VerificaImportazione checks, and only then becomes the archive at `nuovo`
// (ScriviArchivioNuovo).
EsitoImportazione ScriviArchivioDaJet(
    const QList<TabellaJet>& tabelle, const QString& nuovo,
    std::span<const DefinizioneTabella* const> schema = Schema::Tabelle());

// Reads `fileJet` (only ever read) and writes it into the new archive `nuovo`.
EsitoImportazione ImportaArchivioJet(
    const QString& fileJet, const QString& nuovo,
    std::span<const DefinizioneTabella* const> schema = Schema::Tabelle());

// The check after an import: the rows of every imported table and the sums of the movements'
// payments and receipts in `archivio` against the tables they came from. Gives the differences,
// one line each, or an empty text when there is none.
QString VerificaImportazione(const QList<TabellaJet>& tabelle, const QString& archivio,
                             std::span<const DefinizioneTabella* const> schema = Schema::Tabelle());

// True when the file's tables (their names are enough: LeggiElencoTabelleJet) include one of
// the archive's: an archive of the earlier program, which the import can bring across.
bool ArchivioDellaVersionePrecedente(
    const QList<TabellaJet>& tabelle,
    std::span<const DefinizioneTabella* const> schema = Schema::Tabelle());

// What the user is told of the Jet file `nomeFile` whose tables are not an archive's: that it is
// another program's file, with the first of its tables, and that it can be neither opened nor
// imported.
QString DescrizioneFileJetEstraneo(const QString& nomeFile, const QList<TabellaJet>& tabelle);

// The name proposed for the archive imported from `fileJet`: its name + " (importato)" + ".mdb",
// beside it.
QString NomeArchivioImportato(const QString& fileJet);
