#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/CodiciErrore.h"
#include "schedule/Selezione.h"

struct Contesto;

// One movement as the entry row holds it, already read into values.
struct Movimento {
    std::optional<qint64> Indice;  // empty: not saved yet
    QDate DataScadenza;
    QString Descrizione;
    QString CliFor;
    QString Riferimento;
    QString ModalitaPagamento;
    double Pagamento = 0;
    double Incasso = 0;
    QString Stato;
    bool Chiuso = false;
};

// Whether a movement with that key is in the archive; on a failure `esiste` is false and the
// failure is the answer (a busy archive says nothing about the movement).
ErroreDB EsisteMovimento(Contesto& c, qint64 indice, bool& esiste);

// Saves the movement (a due date that is not valid is refused with ValoreNonValido): overwrites the
// one with its key when there is one, else adds it (a movement deleted meanwhile by another user
// comes back with a new key). Then makes sure the registry card of its customer or supplier exists,
// in the same transaction: a refused save stores nothing at all. `nuovoIndice` receives the key the
// movement has now.
ErroreDB SalvaMovimento(Contesto& c, const Movimento& m, qint64* nuovoIndice = nullptr);

class Archivio;
// Inside the caller's write transaction: overwrites the movement with its key, or adds it when it
// has none or it is gone; then makes sure its registry card exists. Gives the key it has now.
qint64 ScriviMovimento(Archivio& a, const Movimento& m);

// Saves several movements as SalvaMovimento does, all in one transaction: either every one of
// them (with their registry cards) is stored, or none. `chiavi` receives their keys in order.
ErroreDB SalvaMovimenti(Contesto& c, const QList<Movimento>& movimenti,
                        QList<qint64>* chiavi = nullptr);

// Changes the stored movement with that key in one transaction: `cambia` gets it as it stands in
// the archive and changes only what it means to, so whatever another user has just written to
// the other fields stays. `trovato` tells whether there was one; when there is none nothing is
// written.
ErroreDB ModificaMovimento(Contesto& c, qint64 indice,
                           const std::function<void(Movimento&)>& cambia, bool* trovato = nullptr);

// Deletes the movement with that key; `cancellato` tells whether there was one.
ErroreDB CancellaMovimento(Contesto& c, qint64 indice, bool* cancellato = nullptr);

// All or nothing, over exactly the movements the selection shows.
ErroreDB CancellaMovimentiSelezione(Contesto& c, const Filtro& filtro, qint64* numero = nullptr);
ErroreDB CambiaStatoSelezione(Contesto& c, const Filtro& filtro, const QString& stato,
                              qint64* numero = nullptr);
// The same, kept to the movements with the keys `mostrati` (those a window has shown): one that
// another copy of the program saved since, though it matches the filter, was never seen, and is
// left alone.
ErroreDB CancellaMovimentiSelezione(Contesto& c, const Filtro& filtro,
                                    const QList<qint64>& mostrati, qint64* numero = nullptr);
ErroreDB CambiaStatoSelezione(Contesto& c, const Filtro& filtro, const QString& stato,
                              const QList<qint64>& mostrati, qint64* numero = nullptr);

// The value lists, from the top, as the combo boxes show them.
// States: the other states in ascending order, "Insoluto", "Saldato", blanks up to seven.
QStringList ElencoStati(Contesto& c);
// Payment methods and customer/supplier names in ascending order, blanks up to seven; empty when
// there is none.
QStringList ElencoModalitaPagamento(Contesto& c);
QStringList ElencoCliFor(Contesto& c);

// What to tell the user when `fuori` of the `registrati` movements just saved (instalments when
// `rate`) are not among those the window shows: they were saved, but the selection hides them.
// Empty when all of them are shown.
QString TestoFuoriSelezione(qsizetype fuori, qsizetype registrati, bool rate);
