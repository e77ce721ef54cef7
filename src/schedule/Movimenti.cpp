/*
 * Writes, changes and deletes movements one at a time or by selection, and builds the drop-down
 * lists and the notice about saved movements that the selection leaves out. Work on the archive
 * runs inside Opera, whose body may start again when the archive is busy, so each body resets or
 * reassigns what it gathers and results are handed to the caller after Opera has returned. The
 * single and multiple saves and the read-and-modify path all end in ScriviMovimento. The bulk
 * operations join the conditions of QuerySelezione with, when given, a list of keys held in a
 * temporary table.
 */
#include "schedule/Movimenti.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "registry/Anagrafiche.h"

namespace {
QString Movimenti() {
    return Schema::Nome(Schema::TabellaMovimenti);
}

// The value list of one column from its distinct values in descending order, each put at the
// top, so the list ends in ascending order; blanks fill it up to seven entries when the archive
// gave any value at all, so the drop-down keeps its height.
QStringList ListaValori(Contesto& c, const std::function<QStringList(Archivio&)>& distinti,
                        QStringList lista, bool senzaDoppioniDiMaiuscole) {
    // The entries the list was called with: the starting point of each attempt and the answer when
    // the reading fails.
    const QStringList fissi = lista;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        // Without this reset a repeated attempt would put its values on top of those the failed
        // one had already added.
        lista = fissi;
        const QStringList valori = distinti(a);
        for (const QString& valore : valori) {
            if (valore.trimmed().isEmpty()) {
                continue;
            }
            // Compares with the fixed entries as well as those already added: with "Saldato"
            // fixed, a "SALDATO" from the archive is left out.
            if (senzaDoppioniDiMaiuscole && lista.contains(valore, Qt::CaseInsensitive)) {
                continue;
            }
            // The fixed entries stay at the bottom: C, B, A read over Insoluto and Saldato give A,
            // B, C, Insoluto, Saldato, then two blanks to make seven.
            lista.prepend(valore);
        }
        // Looks at what the archive gave, not at what was kept: a lone blank or Null value adds
        // nothing itself but still brings the padding.
        if (!valori.isEmpty()) {
            while (lista.size() < 7) {
                lista.append(QString());
            }
        }
    });
    return e.ok() ? lista : fissi;
}

// The distinct values of an indexed column of the movements, highest first, as GROUP BY gives
// them without the index: values that differ only in letter case are one, shown as the
// movement entered first writes it. Two seeks of the index a value, so the list costs what it
// shows and not the million movements it is drawn from. A group of Null values counts as one
// value, which the lists leave out anyway.
QStringList ValoriDistintiMovimenti(Archivio& a, const QString& campo) {
    const QString tabella = Movimenti();
    // The strict comparison makes each step land on a lower value, so the walk ends; Null does not
    // satisfy it and is looked for separately at the end.
    const QString successivo =
        QStringLiteral("SELECT %2 FROM %1 WHERE %2 < ? ORDER BY %2 DESC LIMIT 1")
            .arg(tabella, campo);
    // The lowest key of the group decides the spelling shown.
    const QString primoDelGruppo =
        QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ? ORDER BY Indice LIMIT 1")
            .arg(tabella, campo);
    QStringList valori;
    QVariant chiave = a.Valore(QStringLiteral("SELECT %2 FROM %1 WHERE %2 IS NOT NULL ORDER BY "
                                              "%2 DESC LIMIT 1")
                                   .arg(tabella, campo));
    // An invalid value means no row was found: at once when the column holds no value but Null,
    // otherwise after the lowest one.
    while (chiave.isValid()) {
        // The spelling goes into the list, but the seek goes on from the key just found in the
        // index.
        valori << a.Valore(primoDelGruppo, {chiave}).toString();
        chiave = a.Valore(successivo, {chiave});
    }
    if (a.Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 IS NULL)")
                     .arg(tabella, campo))
            .toBool()) {
        // Keeps the result non-empty for a column holding nothing but Null, which is what
        // ListaValori looks at before padding.
        valori << QString();
    }
    return valori;
}
}  // namespace

// On failure `esiste` is false, so a caller must look at the error before taking false to mean
// that the movement is absent.
ErroreDB EsisteMovimento(Contesto& c, qint64 indice, bool& esiste) {
    bool trovato = false;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        trovato = a.Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE Indice = ?)")
                               .arg(Movimenti()),
                           {indice})
                      .toBool();
    });
    esiste = e.ok() && trovato;
    return e;
}

// Updates the movement when its key is still there, otherwise inserts it. The key returned can
// differ from the one in `m`: if 42 was deleted meanwhile, the row comes back under a new key, and
// callers must go on with that one. It does not check the date; its callers do that first.
qint64 ScriviMovimento(Archivio& a, const Movimento& m) {
    // The order matches the placeholders of both the UPDATE and the INSERT below; a new column has
    // to be added at the same position in all three.
    const QVariantList valori{m.DataScadenza.toString(Qt::ISODate),
                              m.Descrizione,
                              m.CliFor,
                              m.Riferimento,
                              m.ModalitaPagamento,
                              m.Pagamento,
                              m.Incasso,
                              m.Stato,
                              m.Chiuso ? 1 : 0};
    qint64 chiave = 0;
    if (m.Indice && *m.Indice > 0) {
        // The key is appended to a copy, so that `valori` keeps its nine entries for a possible
        // INSERT.
        QSqlQuery q = a.Esegui(
            QStringLiteral("UPDATE %1 SET DataScadenza = ?, Descrizione = ?, "
                           "CliFor = ?, Riferimento = ?, ModalitaPagamento = ?, Pagamento = ?, "
                           "Incasso = ?, Stato = ?, Chiuso = ? WHERE Indice = ?")
                .arg(Movimenti()),
            QVariantList(valori) << *m.Indice);
        if (q.numRowsAffected() > 0) {
            chiave = *m.Indice;
        }
    }
    // No key, or the movement was deleted meanwhile by another user: it comes back as a
    // new one rather than being lost.
    if (chiave == 0) {
        // Indice is not among the columns, so the archive assigns the key, even when `m` carried
        // one.
        QSqlQuery q =
            a.Esegui(QStringLiteral("INSERT INTO %1 (DataScadenza, Descrizione, CliFor, "
                                    "Riferimento, ModalitaPagamento, Pagamento, Incasso, Stato, "
                                    "Chiuso) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(Movimenti()),
                     valori);
        chiave = q.lastInsertId().toLongLong();
    }
    // Runs after an update as after an insert, since an edit may have brought in a new name, and
    // in the same operation as the write.
    AssicuraScheda(a, m.CliFor);
    return chiave;
}

namespace {
std::optional<Movimento> LeggiMovimento(Archivio& a, qint64 indice) {
    QSqlQuery q = a.Esegui(QStringLiteral("SELECT DataScadenza, Descrizione, CliFor, Riferimento, "
                                          "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso "
                                          "FROM %1 WHERE Indice = ?")
                               .arg(Movimenti()),
                           {indice});
    if (!q.next()) {
        return std::nullopt;
    }
    Movimento m;
    m.Indice = indice;
    // An empty or unreadable date becomes an invalid QDate, which ModificaMovimento refuses unless
    // the change sets a valid one.
    m.DataScadenza = QDate::fromString(q.value(0).toString(), Qt::ISODate);
    m.Descrizione = q.value(1).toString();
    m.CliFor = q.value(2).toString();
    m.Riferimento = q.value(3).toString();
    m.ModalitaPagamento = q.value(4).toString();
    m.Pagamento = q.value(5).toDouble();
    m.Incasso = q.value(6).toDouble();
    m.Stato = q.value(7).toString();
    // Any value but 1 reads as open, and is written back as 0 when the movement is saved.
    m.Chiuso = q.value(8).toInt() == 1;
    return m;
}

ErroreDB DataNonValida() {
    return {CodiciErrore::ValoreNonValido, QStringLiteral("Data di scadenza non valida")};
}
}  // namespace

// An invalid date is refused before the archive is opened for writing. `nuovoIndice` may be null
// and is set on success alone.
ErroreDB SalvaMovimento(Contesto& c, const Movimento& m, qint64* nuovoIndice) {
    if (!m.DataScadenza.isValid()) {
        return DataNonValida();
    }
    qint64 chiave = 0;
    const ErroreDB e =
        Opera(c, Modo::Scrittura, [&](Archivio& a) { chiave = ScriviMovimento(a, m); });
    if (e.ok() && nuovoIndice != nullptr) {
        *nuovoIndice = chiave;
    }
    return e;
}

ErroreDB SalvaMovimenti(Contesto& c, const QList<Movimento>& movimenti, QList<qint64>* chiavi) {
    // All the dates are checked before the first write, so a bad date in the last movement stops
    // the whole list.
    for (const Movimento& m : movimenti) {
        if (!m.DataScadenza.isValid()) {
            return DataNonValida();
        }
    }
    QList<qint64> scritte;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        // A repeated attempt writes the movements again; the keys of the earlier one must not
        // remain in the list, whose entries match `movimenti` by position.
        scritte.clear();
        for (const Movimento& m : movimenti) {
            scritte << ScriviMovimento(a, m);
        }
    });
    if (e.ok() && chiavi != nullptr) {
        *chiavi = scritte;
    }
    return e;
}

// Reads, changes and writes back within one write operation, so that `cambia` works on the
// movement as it stands there. `cambia` may be called again, on a freshly read movement, if the
// attempt is repeated, so it should have no other lasting effects. A missing key is no error: the
// result is ok and `trovato` is false.
ErroreDB ModificaMovimento(Contesto& c, qint64 indice,
                           const std::function<void(Movimento&)>& cambia, bool* trovato) {
    bool esiste = false;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        std::optional<Movimento> m = LeggiMovimento(a, indice);
        esiste = m.has_value();
        if (!m) {
            return;
        }
        cambia(*m);
        if (!m->DataScadenza.isValid()) {
            // Thrown rather than returned, because the body of the operation gives no result; it
            // leaves before anything is written.
            throw EccezioneDB(DataNonValida());
        }
        // Puts the key back in case `cambia` altered it, which would otherwise overwrite another
        // movement or insert a copy.
        m->Indice = indice;
        ScriviMovimento(a, *m);
    });
    if (trovato != nullptr) {
        *trovato = e.ok() && esiste;
    }
    return e;
}

// Deleting a key that no longer exists succeeds with `cancellato` false; on failure it is false
// too.
ErroreDB CancellaMovimento(Contesto& c, qint64 indice, bool* cancellato) {
    bool fatto = false;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        fatto =
            a.Esegui(QStringLiteral("DELETE FROM %1 WHERE Indice = ?").arg(Movimenti()), {indice})
                .numRowsAffected() > 0;
    });
    if (cancellato != nullptr) {
        *cancellato = e.ok() && fatto;
    }
    return e;
}

namespace {
// The condition that keeps a bulk change to the keys given, which the connection holds in a
// temporary table of its own for the length of the operation.
QString SoloMostrati(Archivio& a, const QList<qint64>& mostrati) {
    // The table can outlast an operation on the same connection, hence IF NOT EXISTS here and the
    // emptying that follows.
    a.Esegui(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Mostrati (Indice INTEGER PRIMARY KEY)"));
    // Unqualified, the name finds the connection's temporary table before any table of the
    // archive, on either engine.
    a.Esegui(QStringLiteral("DELETE FROM Mostrati"));
    QSqlQuery q = a.Prepara(QStringLiteral("INSERT INTO Mostrati (Indice) VALUES (?)"));
    // The primary key would refuse a repeated key and fail the whole operation: 7, 7, 9 must go in
    // as 7 and 9.
    QSet<qint64> visti;
    for (const qint64 k : mostrati) {
        if (visti.contains(k)) {
            continue;
        }
        visti.insert(k);
        q.bindValue(0, k);
        // The prepared query is run directly, so its failure has to be passed on by hand.
        if (!q.exec()) {
            a.Fallisci(q.lastError());
        }
    }
    // With an empty list the table is empty and the condition matches no row, so nothing is
    // changed.
    return QStringLiteral(" AND Indice IN (SELECT Indice FROM Mostrati)");
}

// A null `mostrati` means the whole selection, whereas a pointer to an empty list means no
// movement at all.
ErroreDB Cancella(Contesto& c, const Filtro& filtro, const QList<qint64>* mostrati,
                  qint64* numero) {
    const Condizioni cond = QuerySelezione(filtro);
    qint64 n = 0;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        const QString solo = mostrati != nullptr ? SoloMostrati(a, *mostrati) : QString();
        // The fixed first condition gives the others, which are appended as further AND terms,
        // something to follow even when the filter adds none.
        n = a.Esegui(QStringLiteral("DELETE FROM %1 WHERE Indice > 0").arg(Movimenti()) + cond.sql +
                         solo,
                     cond.parametri)
                .numRowsAffected();
    });
    if (numero != nullptr) {
        *numero = e.ok() ? n : 0;
    }
    return e;
}

ErroreDB CambiaStato(Contesto& c, const Filtro& filtro, const QString& stato,
                     const QList<qint64>* mostrati, qint64* numero) {
    const Condizioni cond = QuerySelezione(filtro);
    qint64 n = 0;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        const QString solo = mostrati != nullptr ? SoloMostrati(a, *mostrati) : QString();
        // The new state fills the first placeholder, so it must come before the parameters of the
        // conditions.
        n = a.Esegui(QStringLiteral("UPDATE %1 SET Stato = ? WHERE Indice > 0").arg(Movimenti()) +
                         cond.sql + solo,
                     QVariantList{stato} + cond.parametri)
                .numRowsAffected();
    });
    if (numero != nullptr) {
        *numero = e.ok() ? n : 0;
    }
    return e;
}
}  // namespace

ErroreDB CancellaMovimentiSelezione(Contesto& c, const Filtro& filtro, qint64* numero) {
    return Cancella(c, filtro, nullptr, numero);
}

// Deletes movements that are in `mostrati` and still meet the filter: one added to the selection
// after the list was made stays, and so does a listed one that has since left the selection.
ErroreDB CancellaMovimentiSelezione(Contesto& c, const Filtro& filtro,
                                    const QList<qint64>& mostrati, qint64* numero) {
    return Cancella(c, filtro, &mostrati, numero);
}

ErroreDB CambiaStatoSelezione(Contesto& c, const Filtro& filtro, const QString& stato,
                              qint64* numero) {
    return CambiaStato(c, filtro, stato, nullptr, numero);
}

ErroreDB CambiaStatoSelezione(Contesto& c, const Filtro& filtro, const QString& stato,
                              const QList<qint64>& mostrati, qint64* numero) {
    return CambiaStato(c, filtro, stato, &mostrati, numero);
}

// The two fixed states are offered even when the archive is empty or cannot be read.
QStringList ElencoStati(Contesto& c) {
    return ListaValori(
        c, [](Archivio& a) { return ValoriDistintiMovimenti(a, QStringLiteral("Stato")); },
        {QStringLiteral("Insoluto"), QStringLiteral("Saldato")}, true);
}

QStringList ElencoModalitaPagamento(Contesto& c) {
    return ListaValori(
        c,
        [](Archivio& a) { return ValoriDistintiMovimenti(a, QStringLiteral("ModalitaPagamento")); },
        {}, false);
}

QStringList ElencoCliFor(Contesto& c) {
    // The registry is small: its names are grouped as they are.
    return ListaValori(
        c,
        [](Archivio& a) {
            QStringList nomi;
            // Descending, as ListaValori needs in order to end up ascending.
            QSqlQuery q = a.Esegui(QStringLiteral("SELECT RagioneSociale FROM %1 GROUP BY "
                                                  "RagioneSociale ORDER BY RagioneSociale DESC")
                                       .arg(Schema::Nome(Schema::TabellaCliFor)));
            while (q.next()) {
                nomi << q.value(0).toString();
            }
            return nomi;
        },
        {}, false);
}

// Gives an empty text when nothing is left out. Without `rate` the singular sentence is used
// whatever the counts.
QString TestoFuoriSelezione(qsizetype fuori, qsizetype registrati, bool rate) {
    if (fuori <= 0 || registrati <= 0) {
        return {};
    }
    // Completes each sentence below after "selezione"; its placeholder takes "per vederla", "per
    // vederlo" or "per vederle" to agree with the subject.
    const QString dopo = QStringLiteral(" mostrata: %1 cambiare la selezione.");
    if (!rate || registrati == 1) {
        const QString cosa =
            rate ? QStringLiteral("La rata registrata") : QStringLiteral("Il movimento registrato");
        return cosa + QStringLiteral(" non rientra nella selezione") +
               dopo.arg(rate ? QStringLiteral("per vederla") : QStringLiteral("per vederlo"));
    }
    if (fuori >= registrati) {
        return QStringLiteral("Le %1 rate registrate non rientrano nella selezione")
                   .arg(registrati) +
               dopo.arg(QStringLiteral("per vederle"));
    }
    // One of several needs a singular verb and pronoun: 1 of 5 gives "1 delle 5 rate registrate
    // non rientra", while 2 of 5 falls through to "2 delle 5 rate registrate non rientrano".
    if (fuori == 1) {
        return QStringLiteral("1 delle %1 rate registrate non rientra nella selezione")
                   .arg(registrati) +
               dopo.arg(QStringLiteral("per vederla"));
    }
    return QStringLiteral("%1 delle %2 rate registrate non rientrano nella selezione")
               .arg(fuori)
               .arg(registrati) +
           dopo.arg(QStringLiteral("per vederle"));
}
