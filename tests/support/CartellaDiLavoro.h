#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// An .xlsx workbook read back for the tests, with libzip and pugixml but none of the export's
// code: what a spreadsheet program would find in it.

// Every part of the zip by name; empty when the file is not a zip.
QMap<QString, QByteArray> PartiZip(const QString& percorso);

struct CellaLetta {
    enum class Tipo { Numero, Testo, Formula };
    Tipo tipo = Tipo::Numero;
    QString testo;  // the text, its _xHHHH_ escapes decoded; for a number its digits
    double numero = 0;
    int stile = 0;
    QString formato;  // the number format of its style ("General", "dd/mm/yyyy", "#,##0.00" ...)
};

struct FoglioLetto {
    QString errore;                     // empty when the sheet was read and is well formed
    QMap<QString, CellaLetta> celle;    // by reference: "A1", "B12"
    QMap<int, QString> formatoColonna;  // the number format of each column's style
    QString cellaInAltoASinistra;       // topLeftCell of a frozen pane, empty when none
    QString dimensione;                 // the ref of <dimension>
    int ultimaRiga = 0;
    // The cell's text ("" when the cell is missing).
    QString Testo(const QString& ref) const { return celle.value(ref).testo; }
    bool Ha(const QString& ref) const { return celle.contains(ref); }
};

// The sheet called `nome`, found as a spreadsheet program finds it (package relationships, the
// workbook's sheet list). Rows must come in order and every cell must lie in its row.
FoglioLetto LeggiFoglio(const QString& percorso, const QString& nome = QStringLiteral("Foglio1"));

// Puts `dati` into the zip as the part `nome` (replacing it): for templates made to measure.
bool SostituisciParte(const QString& percorso, const QString& nome, const QByteArray& dati);
