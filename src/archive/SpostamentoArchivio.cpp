#include "archive/SpostamentoArchivio.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <cmath>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "archive/OperazioniArchivio.h"
#include "archive/Schema.h"
#include "core/SommaCompensata.h"

namespace {
struct Rifiuto {
    QString motivo;
};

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

// Everything into `destinazione`, open in its write transaction, from `origine`, open in its
// read transaction; throws Rifiuto when the copy does not match.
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
    for (const auto& [tabella, n] : std::as_const(righe)) {
        const qint64 scritte =
            destinazione.Valore(QStringLiteral("SELECT count(*) FROM %1").arg(tabella))
                .toLongLong();
        if (scritte != n) {
            throw Rifiuto{QStringLiteral("Tabella %1: %2 righe nell'origine, %3 nella "
                                         "destinazione.")
                              .arg(tabella)
                              .arg(n)
                              .arg(scritte)};
        }
    }
    if (origine.EsisteTabella(Schema::Nome(Schema::TabellaMovimenti))) {
        const Somme prima = SommeMovimenti(origine);
        const Somme dopo = SommeMovimenti(destinazione);
        if (std::fabs(prima.pagamenti.Valore() - dopo.pagamenti.Valore()) >= 0.005 ||
            std::fabs(prima.incassi.Valore() - dopo.incassi.Valore()) >= 0.005) {
            throw Rifiuto{QStringLiteral(
                "Le somme dei pagamenti o degli incassi della destinazione non sono quelle "
                "dell'origine.")};
        }
    }
    return righe;
}

void TogliFile(const QString& percorso) {
    QFile::remove(percorso + QStringLiteral("-journal"));
    QFile::remove(percorso);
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
    const bool suServer = ArchivioSuServer(destinazione);
    if (PercorsoArchivioAssoluto(origine) == PercorsoArchivioAssoluto(destinazione)) {
        esito.rifiuto = QStringLiteral("L'origine e la destinazione sono lo stesso archivio.");
        return esito;
    }
    if (!suServer && QFileInfo::exists(destinazione)) {
        esito.rifiuto = QStringLiteral(
                            "Il file %1 esiste già: lo spostamento scrive sempre un archivio "
                            "nuovo.")
                            .arg(destinazione);
        return esito;
    }
    // A file is written under a name no reader takes for an archive, then renamed.
    const QString scritto = suServer
                                ? destinazione
                                : destinazione + SuffissoParziale +
                                      QString::number(QRandomGenerator::global()->generate(), 16);
    esito.errore = RiprovaOperazione(c, [&]() -> ErroreDB {
        try {
            Archivio da(origine);
            da.Inizia(false);
            Archivio a(scritto, Archivio::Apertura::CreaSeManca);
            if (!a.SenzaTabelle()) {
                throw Rifiuto{
                    QStringLiteral("La destinazione %1 non è vuota: lo spostamento scrive solo in "
                                   "un database senza tabelle.")
                        .arg(suServer ? destinazione : scritto)};
            }
            a.Inizia(true);
            esito.righe = Travasa(da, a);
            a.Conferma();
            return {};
        } catch (const EccezioneDB& e) {
            if (!suServer) {
                TogliFile(scritto);
            }
            return e.errore;
        } catch (const Rifiuto& r) {
            if (!suServer) {
                TogliFile(scritto);
            }
            esito.rifiuto = r.motivo;
            return {};
        }
    });
    if (!esito.ok()) {
        esito.righe.clear();
        return esito;
    }
    if (!suServer && !QFile::rename(scritto, destinazione)) {
        TogliFile(scritto);
        esito.rifiuto = QStringLiteral("L'archivio non è stato scritto come %1.").arg(destinazione);
        esito.righe.clear();
    }
    return esito;
}
