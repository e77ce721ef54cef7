#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/CodiciErrore.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"

struct Contesto;

// Movements as a semicolon-separated file, for an accountant's spreadsheet and back: one header
// row with the grid's headings, then one row a movement; dates GG/MM/AAAA, amounts with the
// decimal comma and no thousands points (empty for 0), "Sì" or "No" for closed.

// The headings, in the order they are written.
QStringList ColonneCsv();

// The day's file: "17.12.2026.csv".
QString NomeFileCsv(const QDate& giorno);

// The whole file's bytes: the byte order mark, the header, the rows.
QByteArray TestoCsv(const RigheMovimenti& righe);

struct EsitoCsv {
    QString percorso;
    QString errore;  // in words for the user; empty when the file was written
    bool ok() const { return errore.isEmpty(); }
};

// Writes the rows to `percorso`, replacing what was there only once the new file is whole.
EsitoCsv ScriviCsv(const QString& percorso, const RigheMovimenti& righe);

// One row of a file being imported: the movement it gives, or why it cannot be saved.
struct RigaCsv {
    int linea = 0;      // the file's line the row starts on
    QStringList campi;  // as read, in the file's column order
    Movimento movimento;
    QString errore;  // empty: the row can be saved
    bool ok() const { return errore.isEmpty(); }
};

struct ImportazioneCsv {
    QString errore;       // the file cannot be imported at all (unreadable, no known header)
    QStringList colonne;  // the file's header, as written there
    QList<RigaCsv> righe;
    qsizetype Valide() const;
    QList<Movimento> MovimentiValidi() const;
};

// Reads and checks every row as the entry row checks a typed movement: a due date, amounts the
// program can keep to the cent, texts that fit their fields, none a spreadsheet formula.
// Nothing is saved.
ImportazioneCsv LeggiCsv(const QByteArray& dati);
ImportazioneCsv LeggiFileCsv(const QString& percorso);

// "riga 4: data di scadenza non valida (31/02/2024)".
QString DescriviErrore(const RigaCsv& riga);

// Saves the valid movements of the file, with their registry cards, in one transaction: all of
// them or, on a failure, none.
ErroreDB SalvaImportazioneCsv(Contesto& c, const ImportazioneCsv& importazione,
                              QList<qint64>* chiavi = nullptr);
