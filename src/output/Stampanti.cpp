/*
 * Keeps the archive's default printer in step with the printers installed: the stored name is read
 * into the context, then looked up in the list that c.stampanti supplies. Storing a new name ends
 * with the same read and lookup, so the context follows the archive.
 */
#include "output/Stampanti.h"

#include <QStringList>

#include "config/Configurazione.h"
#include "core/Contesto.h"

ErroreDB LeggiStampantePredefinita(Contesto& c) {
    RigaConfigurazione riga;
    bool trovata = false;
    const ErroreDB e = LeggiConfigurazione(c, c.PercorsoArchivio, riga, &trovata);
    // Without this test a missing row would overwrite the name with the empty text of a fresh
    // riga.
    if (trovata) {
        c.NomeStampantePredefinita = riga.prnDocs;
    }
    return e;
}

bool CercaStampantePredefinita(Contesto& c) {
    if (c.stampanti == nullptr || c.NomeStampantePredefinita.isEmpty()) {
        return false;
    }
    bool trovata = false;
    for (const InfoStampante& s : c.stampanti->Stampanti()) {
        if (s.nome == c.NomeStampantePredefinita) {
            c.StampantePredefinita = s.nome;
            c.DriverStampantePredefinita = s.driver;
            c.PortaStampantePredefinita = s.porta;
            trovata = true;
        }
    }
    return trovata;
}

ErroreDB AggiornaStampantePredefinita(Contesto& c) {
    const ErroreDB e = LeggiStampantePredefinita(c);
    // The lookup runs even after a failed read, using the name the context already held.
    c.StampanteTrovata = CercaStampantePredefinita(c);
    return e;
}

QStringList NomiStampanti(const Contesto& c) {
    QStringList nomi;
    if (c.stampanti != nullptr) {
        for (const InfoStampante& s : c.stampanti->Stampanti()) {
            nomi << s.nome;
        }
    }
    return nomi;
}

ErroreDB MemorizzaStampantePredefinita(Contesto& c, const QString& nome) {
    RigaConfigurazione riga;
    riga.prnDocs = nome;
    // Only prnDocs is named for saving, because the other members of riga were never filled.
    const ErroreDB e =
        SalvaCampiConfigurazione(c, c.PercorsoArchivio, riga, {QStringLiteral("prnDocs")});
    if (!e.ok()) {
        return e;
    }
    return AggiornaStampantePredefinita(c);
}
