#include "archive/RiepilogoMovimenti.h"

#include "archive/Archivio.h"
#include "archive/Schema.h"

namespace RiepilogoMovimenti {
QString ValoriSql(const Motore& motore, const QString& m, const QString& segno) {
    const QString pagamento = QStringLiteral("coalesce(%1.Pagamento, 0)").arg(m);
    const QString incasso = QStringLiteral("coalesce(%1.Incasso, 0)").arg(m);
    // A movement with an amount not held exactly counts in neither sum, so that the sums stay
    // exact: a selection that takes it in is then counted from the movements.
    const QString esatto = motore.ImportoEsattoSql(pagamento) + QStringLiteral(" AND ") +
                           motore.ImportoEsattoSql(incasso);
    const auto classe = [&](const char* campo) {
        return QStringLiteral("CASE WHEN %1.%2 IS NULL THEN NULL WHEN %1.%2 = 0 THEN 0 ELSE 1 END")
            .arg(m, QLatin1String(campo));
    };
    return QStringLiteral(
               "%1.DataScadenza AS DataScadenza, CASE WHEN %1.Chiuso IS NULL THEN NULL WHEN "
               "%1.Chiuso = 1 THEN 1 ELSE 0 END AS Chiuso, %2 AS Pagamento, %3 AS Incasso, %4 AS "
               "Numero, CASE WHEN %5 THEN %4 * %6 ELSE 0 END AS SommaPagamenti, CASE WHEN %5 THEN "
               "%4 * %7 ELSE 0 END AS SommaIncassi, CASE WHEN %5 THEN 0 ELSE %4 END AS Inesatti")
        .arg(m, classe("Pagamento"), classe("Incasso"), segno, esatto,
             motore.UnitaImportoSql(pagamento), motore.UnitaImportoSql(incasso));
}

QString RiempiSql(const Motore& motore) {
    return QStringLiteral(
               "INSERT INTO %1 (%2) SELECT DataScadenza, Chiuso, Pagamento, Incasso, sum(Numero), "
               "sum(SommaPagamenti), sum(SommaIncassi), sum(Inesatti) FROM (SELECT %3 FROM %4 m "
               "WHERE m.Indice > 0) v GROUP BY DataScadenza, Chiuso, Pagamento, Incasso")
        .arg(Tabella, Colonne, ValoriSql(motore, QStringLiteral("m"), QStringLiteral("1")),
             Schema::Nome(Schema::TabellaMovimenti));
}
}  // namespace RiepilogoMovimenti

bool RiepilogoPresente(Archivio& a) {
    return a.Valore(a.motore().RiepilogoPresenteSql()).toInt() == 1;
}

void ControllaRiepilogo(Archivio& a) {
    a.motore().PrimaDelRiepilogo(a);
    if (!a.EsisteTabella(Schema::Nome(Schema::TabellaMovimenti))) {
        return;
    }
    a.motore().PrimaDellaStruttura(a);
    if (RiepilogoPresente(a)) {
        return;
    }
    // All of it or none: a piece refused leaves the summary as it was, which its readers then do
    // not trust.
    a.Esegui(QStringLiteral("SAVEPOINT riepilogo"));
    try {
        for (const QString& sql : a.motore().TogliRiepilogoSql()) {
            a.Esegui(sql);
        }
        const QStringList crea = a.motore().CreaRiepilogoSql();
        // The table and its key, then its rows, then its other indexes and the triggers: filled
        // in one GROUP BY rather than movement by movement.
        a.Esegui(crea.at(0));
        a.Esegui(crea.at(1));
        a.Esegui(RiepilogoMovimenti::RiempiSql(a.motore()));
        for (qsizetype i = 2; i < crea.size(); ++i) {
            a.Esegui(crea.at(i));
        }
    } catch (const EccezioneDB&) {
        a.Esegui(QStringLiteral("ROLLBACK TO SAVEPOINT riepilogo"));
        a.Esegui(QStringLiteral("RELEASE SAVEPOINT riepilogo"));
        throw;
    }
    a.Esegui(QStringLiteral("RELEASE SAVEPOINT riepilogo"));
}
