/*
 * Compares the version stamped in an archive with the program's and brings an older or unstamped
 * archive up to date. The stamp is read first, then the structure check runs, and the new stamp is
 * written only after that check has succeeded. A failure in between therefore leaves the old
 * stamp, and the next call tries again.
 */
#include "archive/Versione.h"

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"

double NumeroVersione(const QString& versione) {
    return LeggiImporto(versione);
}

QString MessaggioVersionePiuRecente(const QString& versioneArchivio, const QString& versione) {
    return QStringLiteral(
               "Attenzione, la versione del database è più aggiornata rispetto a quella del "
               "programma!\r\nEseguire l'aggiornamento del programma (Versione Database: ") +
           versioneArchivio + QStringLiteral(" Versione Programma: ") + versione +
           QStringLiteral(")");
}

// An equal stamp or a newer archive returns before anything is written. `errore` may be null and
// is filled only when the result is Errore.
EsitoVersione ControllaVersione(Contesto& c, const QString& versione,
                                const std::function<EsitoControllo()>& controlloStruttura,
                                ErroreDB* errore) {
    auto fallito = [&](const ErroreDB& e) {
        if (errore != nullptr) {
            *errore = e;
        }
        return EsitoVersione::Errore;
    };

    // Kept apart from the text because an archive with no stamp must not be compared: its empty
    // version says nothing about age.
    bool timbrato = false;
    QString versioneArchivio;
    const ErroreDB letto = Opera(c, Modo::Lettura, [&](Archivio& a) {
        // An archive older than the table has no stamp: the structure check below makes it.
        if (!a.EsisteTabella(Schema::Nome(Schema::TabellaVersione))) {
            return;
        }
        QSqlQuery q = a.Esegui(QStringLiteral("SELECT Versione FROM %1 ORDER BY Indice LIMIT 1")
                                   .arg(Schema::Nome(Schema::TabellaVersione)));
        if (q.next()) {
            timbrato = true;
            versioneArchivio = q.value(0).toString();
        }
    });
    if (!letto.ok()) {
        return fallito(letto);
    }

    const double programma = NumeroVersione(versione);
    const double archivio = NumeroVersione(versioneArchivio);
    if (timbrato && programma == archivio) {
        return EsitoVersione::Invariato;
    }
    if (timbrato && programma < archivio) {
        // Without dialogs the outcome is the same, only unannounced.
        if (c.dialoghi != nullptr) {
            c.dialoghi->Messaggio(MessaggioVersionePiuRecente(versioneArchivio, versione),
                                  Icona::Errore);
        }
        return EsitoVersione::PiuRecente;
    }

    if (controlloStruttura) {
        const EsitoControllo fatto = controlloStruttura();
        if (!fatto.errore.ok()) {
            return fallito(fatto.errore);
        }
        // Skipped parts count as a failure even when the check reports no error; stamping here
        // would make the next call return Invariato and leave them incomplete.
        if (fatto.saltati > 0) {
            return fallito(
                {CodiciErrore::StrutturaIncompleta,
                 QStringLiteral("%1 parti della struttura non completate").arg(fatto.saltati)});
        }
    }
    const ErroreDB scritto = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        // Picks the same row as the reading above, the lowest Indice, so the next call reads the
        // stamp written here. Any other rows stay as they are.
        const QVariant primo =
            a.Valore(QStringLiteral("SELECT Indice FROM %1 ORDER BY Indice LIMIT 1")
                         .arg(Schema::Nome(Schema::TabellaVersione)));
        if (primo.isValid()) {
            a.Esegui(QStringLiteral("UPDATE %1 SET Versione = ? WHERE Indice = ?")
                         .arg(Schema::Nome(Schema::TabellaVersione)),
                     {versione, primo});
        } else {
            a.Esegui(QStringLiteral("INSERT INTO %1 (Versione) VALUES (?)")
                         .arg(Schema::Nome(Schema::TabellaVersione)),
                     {versione});
        }
    });
    if (!scritto.ok()) {
        return fallito(scritto);
    }
    // A first stamp is not announced as an update.
    if (!timbrato) {
        return EsitoVersione::Timbrato;
    }
    if (c.dialoghi != nullptr) {
        c.dialoghi->Messaggio(QStringLiteral("E' stato eseguito un aggiornamento"),
                              Icona::Informazione);
    }
    return EsitoVersione::Aggiornato;
}
