#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <utility>

#include "schedule/Selezione.h"

// A filter bar written as the tests read best: F({{"da", "01/01/2024"}, {"incassi", ""}}).
// Keys: da, a, anno, clifor, modalita, stato; flags: incassi, pagamenti, chiusi; the order:
// perdata, inserimento (otherwise `ordine`).
inline Filtro FiltroDiProva(std::initializer_list<std::pair<const char*, QString>> valori,
                            Filtro::Ordine ordine = Filtro::Ordine::Inserimento) {
    Filtro f;
    f.ordine = ordine;
    for (const auto& [campo, valore] : valori) {
        const QByteArray c(campo);
        if (c == "da")
            f.DaData = valore;
        else if (c == "a")
            f.AData = valore;
        else if (c == "anno")
            f.AnnoRif = valore;
        else if (c == "clifor")
            f.CliFor = valore;
        else if (c == "modalita")
            f.ModalitaPagamento = valore;
        else if (c == "stato")
            f.Stato = valore;
        else if (c == "incassi")
            f.SoloIncassi = true;
        else if (c == "pagamenti")
            f.SoloPagamenti = true;
        else if (c == "chiusi")
            f.Chiusi = true;
        else if (c == "perdata")
            f.ordine = Filtro::Ordine::Data;
        else if (c == "inserimento")
            f.ordine = Filtro::Ordine::Inserimento;
        else
            qFatal("campo sconosciuto %s", campo);
    }
    return f;
}
