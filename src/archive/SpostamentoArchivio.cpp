#include "archive/SpostamentoArchivio.h"

#include <QSqlError>
#include <cmath>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "archive/RiepilogoMovimenti.h"
#include "archive/Schema.h"
#include "archive/ScritturaArchivioNuovo.h"
#include "core/SommaCompensata.h"

namespace {
// The fields of `t` the origin has, in the schema's order.
QStringList CampiComuni(Archivio& origine, const DefinizioneTabella& t) {
    const QStringList presenti = origine.Campi(Schema::Nome(t));
    QStringList campi;
    for (const DefinizioneCampo& campo : t.campi) {
        if (presenti.contains(QLatin1String(campo.nome), Qt::CaseInsensitive)) {
            campi << QLatin1String(campo.nome);
        }
    }
    return campi;
}

qint64 Copia(Archivio& origine, Archivio& destinazione, const DefinizioneTabella& t) {
    const QStringList campi = CampiComuni(origine, t);
    if (campi.isEmpty()) {
        return 0;
    }
    const QString tabella = Schema::Nome(t);
    QStringList segnaposti;
    for (qsizetype i = 0; i < campi.size(); ++i) {
        segnaposti << QStringLiteral("?");
    }
    // Only the schema's own names reach the statements; every value is bound.
    QSqlQuery scrivi = destinazione.Prepara(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(tabella, campi.join(QStringLiteral(", ")), segnaposti.join(QStringLiteral(", "))));
    QSqlQuery leggi =
        origine.Esegui(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(campi.join(QStringLiteral(", ")), tabella, campi.front()));
    qint64 n = 0;
    while (leggi.next()) {
        for (int i = 0; i < campi.size(); ++i) {
            const QVariant v = leggi.value(i);
            // Null stays Null (an invalid QVariant binds it); a text stays a text.
            scrivi.bindValue(i, v.isNull() ? QVariant() : v);
        }
        if (!scrivi.exec()) {
            destinazione.Fallisci(scrivi.lastError());
        }
        ++n;
    }
    return n;
}

struct Somme {
    SommaCompensata pagamenti;
    SommaCompensata incassi;
};

Somme SommeMovimenti(Archivio& a) {
    Somme s;
    QSqlQuery q = a.Esegui(QStringLiteral("SELECT Pagamento, Incasso FROM %1")
                               .arg(Schema::Nome(Schema::TabellaMovimenti)));
    while (q.next()) {
        s.pagamenti.Aggiungi(q.value(0).toDouble());
        s.incassi.Aggiungi(q.value(1).toDouble());
    }
    return s;
}

// Every table of the origin, open in its read transaction, into the new archive, open in its
// write transaction. Gives the rows copied, table by table.
QList<QPair<QString, qint64>> Travasa(Archivio& origine, Archivio& destinazione) {
    QList<QPair<QString, qint64>> righe;
    for (const DefinizioneTabella* t : Schema::Tabelle()) {
        ControllaTabella(destinazione, *t);
    }
    for (const DefinizioneTabella* t : Schema::Tabelle()) {
        if (!origine.EsisteTabella(Schema::Nome(*t))) {
            continue;
        }
        righe.append({Schema::Nome(*t), Copia(origine, destinazione, *t)});
    }
    destinazione.motore().AllineaContatori(destinazione);
    // Built once from the rows copied, not through its triggers row by row.
    ControllaRiepilogo(destinazione);
    return righe;
}

// What the new archive holds against what was copied into it: the rows of every table and the
// sums of payments and receipts. The empty text when they agree.
QString Differenze(Archivio& origine, Archivio& copia, const QList<QPair<QString, qint64>>& righe) {
    for (const auto& [tabella, n] : righe) {
        const qint64 scritte =
            copia.Valore(QStringLiteral("SELECT count(*) FROM %1").arg(tabella)).toLongLong();
        if (scritte != n) {
            return QStringLiteral("Tabella %1: %2 righe nell'origine, %3 nella destinazione.")
                .arg(tabella)
                .arg(n)
                .arg(scritte);
        }
    }
    if (origine.EsisteTabella(Schema::Nome(Schema::TabellaMovimenti))) {
        const Somme prima = SommeMovimenti(origine);
        const Somme dopo = SommeMovimenti(copia);
        if (std::fabs(prima.pagamenti.Valore() - dopo.pagamenti.Valore()) >= 0.005 ||
            std::fabs(prima.incassi.Valore() - dopo.incassi.Valore()) >= 0.005) {
            return QStringLiteral(
                "Le somme dei pagamenti o degli incassi della destinazione non sono quelle "
                "dell'origine.");
        }
    }
    return {};
}
}  // namespace

QString EsitoSpostamento::Messaggio() const {
    if (!rifiuto.isEmpty()) {
        return rifiuto;
    }
    return MessaggioErrore(errore);
}

EsitoSpostamento SpostaArchivio(Contesto& c, const QString& origine, const QString& destinazione) {
    EsitoSpostamento esito;
    if (PercorsoArchivioAssoluto(origine) == PercorsoArchivioAssoluto(destinazione)) {
        esito.rifiuto = QStringLiteral("L'origine e la destinazione sono lo stesso archivio.");
        return esito;
    }
    // The origin is read in one snapshot for the whole move, a busy one waited for as usual; the
    // new archive is written whole or not at all.
    esito.errore = RiprovaOperazione(c, [&]() -> ErroreDB {
        esito.rifiuto.clear();
        esito.righe.clear();
        try {
            Archivio da(origine);
            da.Inizia(false);
            esito.rifiuto = ScriviArchivioNuovo(
                destinazione,
                [&](Archivio& a) {
                    esito.righe = Travasa(da, a);
                    return QString();
                },
                [&](Archivio& a) { return Differenze(da, a, esito.righe); });
            return {};
        } catch (const EccezioneDB& e) {
            return e.errore;
        }
    });
    if (!esito.ok()) {
        esito.righe.clear();
    }
    return esito;
}
