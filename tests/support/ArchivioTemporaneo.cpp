/*
 * Gives a test a context on a throwaway archive, either a file in a temporary folder or a database
 * on the test server, and ways to fill, read and sabotage it with SQL. The SQL methods open an
 * Archivio of their own and close it on return, so they share no connection or transaction with
 * the program under test. On a database error Esegui fails the test, while the reading and adding
 * methods warn and return an empty or partial result, leaving the test's own checks to notice.
 */
#include "support/ArchivioTemporaneo.h"

#include <QDir>
#include <QSqlError>
#include <QSqlRecord>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "support/ServerDiProva.h"

ArchivioTemporaneo::ArchivioTemporaneo(bool crea) {
    if (ServerDiProva::Attivo()) {
        c.PercorsoArchivio = QDir(dir.path()).filePath(QStringLiteral("Archivio.pgarchivio"));
        database = ServerDiProva::NuovoDatabase(c.PercorsoArchivio);
    } else {
        c.PercorsoArchivio = QDir(dir.path()).filePath(QStringLiteral("Archivio.mdb"));
    }
    // The context keeps a pointer to a member, and the lambda below captures this: a copied
    // fixture would point into the original, which is why copying is deleted.
    c.dialoghi = &dialoghi;
    c.MostraAttesa = [this] { ++attese; };
    // A request to end the program becomes a test failure instead of closing the test process.
    c.Termina = [](int codice) { QFAIL(qPrintable(QStringLiteral("Termina(%1)").arg(codice))); };
    if (crea) {
        // The structure has to exist before the version check can work on it.
        CreaDB(c, {}, false);
        ControllaVersione(c, c.VersioneProgramma, {});
    }
}

ArchivioTemporaneo::~ArchivioTemporaneo() {
    // Stays empty when the archive is a file, which goes away with the temporary folder.
    if (!database.isEmpty()) {
        ServerDiProva::EliminaDatabase(database);
    }
}

void ArchivioTemporaneo::Esegui(const QString& sql, const QVariantList& parametri) const {
    try {
        Archivio a(c.PercorsoArchivio);
        a.Esegui(sql, parametri);
    } catch (const EccezioneDB& e) {
        // QFAIL returns from this method only: the test is marked failed, but its following lines
        // still run unless it checks.
        QFAIL(qPrintable(sql + QStringLiteral(": ") + e.errore.descrizione));
    }
}

QVariant ArchivioTemporaneo::Valore(const QString& sql, const QVariantList& parametri) const {
    try {
        Archivio a(c.PercorsoArchivio);
        return a.Valore(sql, parametri);
    } catch (const EccezioneDB& e) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(e.errore.descrizione));
        return {};
    }
}

QList<QVariantList> ArchivioTemporaneo::Righe(const QString& sql,
                                              const QVariantList& parametri) const {
    QList<QVariantList> righe;
    try {
        Archivio a(c.PercorsoArchivio);
        QSqlQuery q = a.Esegui(sql, parametri);
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i) {
                r << q.value(i);
            }
            righe << r;
        }
    } catch (const EccezioneDB& e) {
        // Rows read before the error are kept and returned.
        qWarning("%s: %s", qPrintable(sql), qPrintable(e.errore.descrizione));
    }
    return righe;
}

void ArchivioTemporaneo::Rifiuta(const QString& evento, const QString& tabella,
                                 const QString& messaggio, const QString& condizione) const {
    // The name comes from table and event, for example rifiuta_tabellamovimenti_insert, so an
    // archive takes one refusal for each pair: a second one would clash with the existing trigger.
    const QString nome = QStringLiteral("rifiuta_%1_%2").arg(tabella, evento).toLower();
    const QString testo = QLatin1Char('\'') + RaddoppiaApici(messaggio) + QLatin1Char('\'');
    if (ServerDiProva::Attivo()) {
        // PostgreSQL wants the trigger's action in a function, created first. The error aborts the
        // whole transaction there, whereas ABORT in the SQLite branch undoes the statement and
        // leaves the transaction open.
        Esegui(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                              "RAISE EXCEPTION %2; END $f$")
                   .arg(nome, testo));
        // PostgreSQL requires the parentheses around the WHEN condition; SQLite does not.
        Esegui(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE "
                              "FUNCTION %1()")
                   .arg(nome, evento, tabella,
                        condizione.isEmpty() ? QString()
                                             : QStringLiteral("WHEN (%1)").arg(condizione)));
    } else {
        Esegui(
            QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, "
                           "%5); END")
                .arg(nome, evento, tabella,
                     condizione.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(condizione),
                     testo));
    }
}

qint64 ArchivioTemporaneo::AggiungiMovimento(const QString& data, const QString& descrizione,
                                             const QString& clifor, double pagamento,
                                             double incasso, const QString& stato, int chiuso,
                                             const QString& modalita,
                                             const QString& riferimento) const {
    try {
        Archivio a(c.PercorsoArchivio);
        // The values follow the column list, where Riferimento comes before ModalitaPagamento, the
        // reverse of this method's parameters. Both are texts, so a swap would compile unnoticed.
        QSqlQuery q = a.Esegui(
            QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, "
                           "Riferimento, ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {data, descrizione, clifor, riferimento, modalita, pagamento, incasso, stato, chiuso});
        return q.lastInsertId().toLongLong();
    } catch (const EccezioneDB& e) {
        qWarning("AggiungiMovimento: %s", qPrintable(e.errore.descrizione));
        // 0 stands for a failed insert.
        return 0;
    }
}

QList<qint64> ArchivioTemporaneo::AggiungiMovimenti(std::span<const VoceMovimento> voci) const {
    const auto testo = [](const char* t) {
        return t == nullptr ? QString() : QString::fromUtf8(t);
    };
    QList<qint64> chiavi;
    for (const VoceMovimento& v : voci) {
        // A failed insert leaves its 0 in the list, so the key at position i still belongs to
        // voci[i].
        chiavi << AggiungiMovimento(testo(v.data), testo(v.descrizione), testo(v.clifor),
                                    v.pagamento, v.incasso, testo(v.stato), v.chiuso,
                                    testo(v.modalita), testo(v.riferimento));
    }
    return chiavi;
}
