#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "core/CodiciErrore.h"

struct Contesto;

// A whole archive copied onto the other engine, or the same one: an archive file into an empty
// database on a server (an office that outgrows its shared folder), or a server archive into a
// new file (a portable copy). The origin is only read, in one consistent snapshot. The
// destination appears only complete and checked: on a server everything is written in one
// transaction; a file is written under a temporary name beside it and renamed when done. The
// check is the Jet import's: the rows of every table and the sums of payments and receipts, to
// the cent, as in the origin.
struct EsitoSpostamento {
    ErroreDB errore;                      // a failure of either archive
    QString rifiuto;                      // a refusal of the move itself, as told to the user
    QList<QPair<QString, qint64>> righe;  // the rows copied, table by table
    bool ok() const { return errore.ok() && rifiuto.isEmpty(); }
    QString Messaggio() const;
};

// `destinazione`: a connection file or address of an empty database (made when missing), or the
// path of an archive file that does not exist yet.
EsitoSpostamento SpostaArchivio(Contesto& c, const QString& origine, const QString& destinazione);
