#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "core/CodiciErrore.h"

struct Contesto;

// Files kept in the archive with the movements: the invoice each imported movement comes from,
// and any document a user attaches (the PDF of a paper invoice).
struct Allegato {
    qint64 Indice = 0;
    QString NomeFile;
    qint64 Dimensione = 0;
    QDate DataInserimento;
    bool Fattura = false;  // an electronic invoice the import kept
};

// The largest file that can be attached.
inline constexpr qint64 DimensioneMassimaAllegato = 64LL * 1024 * 1024;

// The files of the movement with that key, in the order they were added.
ErroreDB ElencoAllegati(Contesto& c, qint64 movimento, QList<Allegato>& elenco);
// The bytes of one file; `trovato` false when it is gone.
ErroreDB ContenutoAllegato(Contesto& c, qint64 allegato, QByteArray& dati, bool* trovato = nullptr);

// Reads a file to attach; the reason, in Italian, when it cannot be (missing, unreadable, too
// large), else the empty text.
QString LeggiFileDaAllegare(const QString& percorso, QByteArray& dati);
// Keeps `dati` as the file `nome` of the movement with that key, in one transaction.
// `trovato` false (nothing written) when the movement is gone.
ErroreDB AllegaFile(Contesto& c, qint64 movimento, const QString& nome, const QByteArray& dati,
                    bool* trovato = nullptr, qint64* indice = nullptr);
// Detaches the file from the movement; a document no other movement keeps is deleted with it.
// An imported invoice stays (it records what was imported) and cannot be detached: `staccato`
// tells whether anything was done.
ErroreDB StaccaAllegato(Contesto& c, qint64 movimento, qint64 allegato, bool* staccato = nullptr);

// "12,3 kB".
QString TestoDimensione(qint64 byte);
