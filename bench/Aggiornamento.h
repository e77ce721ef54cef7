#pragma once

// The refresh chain of the main window, all of it, as the benchmarks time it: the selection's
// rows, count and totals read at once, then handed to the grid's model.

#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include "core/Contesto.h"
#include "schedule/Griglia.h"
#include "schedule/Selezione.h"

struct Aggiornamento {
    qint64 righe = 0;
    qint64 numero = 0;
};

inline Aggiornamento Aggiorna(Contesto& c, const Filtro& f, ModelloMovimenti& modello) {
    RigheMovimenti righe;
    Totali totali;
    if (!CaricaSelezione(c, f, righe, totali).ok()) {
        QTextStream(stderr) << "aggiornamento non riuscito" << Qt::endl;
        std::exit(1);
    }
    modello.Imposta(std::move(righe));
    return {modello.Righe().size(), totali.numero};
}
