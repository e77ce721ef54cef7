/*
 * Stores, lists, reads and detaches files kept in the database: the bytes are in one table and the
 * links to movements in another, so several movements can share a file. The database functions run
 * their SQL in a lambda given to Opera and return its error, while optional pointers report
 * whether the record was there. LeggiFileDaAllegare does the disk side and enforces the size
 * limit; AllegaFile stores the bytes it receives without checking them again.
 */
#include "invoice/Allegati.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "archive/Archivio.h"
#include "archive/Schema.h"

namespace {
QString Allegati() {
    return Schema::Nome(Schema::TabellaAllegati);
}
QString Legami() {
    return Schema::Nome(Schema::TabellaAllegatiMovimenti);
}
}  // namespace

ErroreDB ElencoAllegati(Contesto& c, qint64 movimento, QList<Allegato>& elenco) {
    return Opera(c, Modo::Lettura, [&](Archivio& a) {
        // Emptied inside the lambda because Opera may run it again, and a second run would add the
        // same rows twice.
        elenco.clear();
        QSqlQuery q = a.Esegui(
            QStringLiteral("SELECT a.Indice, a.NomeFile, a.Dimensione, a.DataInserimento, "
                           "a.Fattura FROM %1 a JOIN %2 l ON l.IndiceAllegato = a.Indice WHERE "
                           "l.IndiceMovimento = ? ORDER BY a.Indice")
                .arg(Allegati(), Legami()),
            {movimento});
        while (q.next()) {
            Allegato x;
            x.Indice = q.value(0).toLongLong();
            x.NomeFile = q.value(1).toString();
            x.Dimensione = q.value(2).toLongLong();
            x.DataInserimento = QDate::fromString(q.value(3).toString(), Qt::ISODate);
            x.Fattura = q.value(4).toInt() != 0;
            elenco << x;
        }
    });
}

ErroreDB ContenutoAllegato(Contesto& c, qint64 allegato, QByteArray& dati, bool* trovato) {
    bool c_trovato = false;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        QSqlQuery q =
            a.Esegui(QStringLiteral("SELECT Contenuto FROM %1 WHERE Indice = ?").arg(Allegati()),
                     {allegato});
        // next() both tells whether the row exists and moves onto it, so it has to come before
        // value().
        c_trovato = q.next();
        dati = c_trovato ? q.value(0).toByteArray() : QByteArray();
    });
    if (trovato) {
        *trovato = e.ok() && c_trovato;
    }
    return e;
}

QString LeggiFileDaAllegare(const QString& percorso, QByteArray& dati) {
    dati.clear();
    const QFileInfo info(percorso);
    if (!info.isFile()) {
        return QStringLiteral("Il file %1 non esiste.").arg(info.fileName());
    }
    // A file of exactly 67108864 bytes passes; one byte more is refused before anything is read.
    if (info.size() > DimensioneMassimaAllegato) {
        return QStringLiteral("Il file %1 è troppo grande per essere allegato (più di %2 MB).")
            .arg(info.fileName())
            .arg(DimensioneMassimaAllegato / (1024 * 1024));
    }
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Il file %1 non si può leggere: %2")
            .arg(info.fileName(), f.errorString());
    }
    // Asks for one byte beyond the limit, so a file that has grown since the size check is noticed
    // instead of being stored cut short.
    dati = f.read(DimensioneMassimaAllegato + 1);
    if (f.error() != QFileDevice::NoError || dati.size() > DimensioneMassimaAllegato) {
        dati.clear();
        return QStringLiteral("Il file %1 non si può leggere: %2")
            .arg(info.fileName(), f.errorString());
    }
    return {};
}

ErroreDB AllegaFile(Contesto& c, qint64 movimento, const QString& nome, const QByteArray& dati,
                    bool* trovato, qint64* indice) {
    bool esiste = false;
    qint64 chiave = 0;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        chiave = 0;
        // Checked in the same write operation as the inserts, so the movement cannot disappear
        // between the check and the link.
        esiste = a.Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE Indice = ?)")
                              .arg(Schema::Nome(Schema::TabellaMovimenti)),
                          {movimento})
                     .toBool();
        if (!esiste) {
            return;
        }
        // Fattura is written as 0, which is what later lets StaccaAllegato detach the file; the
        // invoice import writes 1.
        QSqlQuery q = a.Esegui(
            QStringLiteral("INSERT INTO %1 (NomeFile, Contenuto, Dimensione, "
                           "DataInserimento, Fattura) VALUES (?, ?, ?, ?, 0)")
                .arg(Allegati()),
            {nome.left(250), dati, dati.size(), QDate::currentDate().toString(Qt::ISODate)});
        // The link row needs this key, so the file must be inserted first.
        chiave = q.lastInsertId().toLongLong();
        a.Esegui(QStringLiteral("INSERT INTO %1 (IndiceAllegato, IndiceMovimento) VALUES (?, ?)")
                     .arg(Legami()),
                 {chiave, movimento});
    });
    if (trovato) {
        *trovato = e.ok() && esiste;
    }
    if (indice) {
        *indice = e.ok() ? chiave : 0;
    }
    return e;
}

ErroreDB StaccaAllegato(Contesto& c, qint64 movimento, qint64 allegato, bool* staccato) {
    bool fatto = false;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        fatto = false;
        const QVariant fattura = a.Valore(
            QStringLiteral("SELECT Fattura FROM %1 WHERE Indice = ?").arg(Allegati()), {allegato});
        // Leaves before any delete when there is no such file or it is an imported invoice, so
        // `fatto` stays false.
        if (!fattura.isValid() || fattura.toInt() != 0) {
            return;
        }
        QSqlQuery q = a.Esegui(
            QStringLiteral("DELETE FROM %1 WHERE IndiceAllegato = ? AND IndiceMovimento = ?")
                .arg(Legami()),
            {allegato, movimento});
        // Zero rows means the file was not linked to this movement.
        fatto = q.numRowsAffected() > 0;
        // Must follow the removal of the link, so that NOT EXISTS sees only the links that remain.
        // A file shared by movements 5 and 8 survives being detached from 5 and is deleted when
        // detached from 8.
        a.Esegui(QStringLiteral("DELETE FROM %1 WHERE Indice = ? AND NOT EXISTS (SELECT 1 FROM "
                                "%2 WHERE IndiceAllegato = ?)")
                     .arg(Allegati(), Legami()),
                 {allegato, allegato});
    });
    if (staccato) {
        *staccato = e.ok() && fatto;
    }
    return e;
}

// Units step by 1024: 1023 gives "1023 byte", 1536 gives "1,5 kB" and 3145728 gives "3,0 MB".
// QString::number writes a point whatever the locale, hence the replacement with a comma.
QString TestoDimensione(qint64 byte) {
    if (byte < 1024) {
        return QStringLiteral("%1 byte").arg(byte);
    }
    if (byte < 1024 * 1024) {
        return QStringLiteral("%1 kB").arg(
            QString::number(byte / 1024.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    return QStringLiteral("%1 MB").arg(QString::number(byte / (1024.0 * 1024.0), 'f', 1)
                                           .replace(QLatin1Char('.'), QLatin1Char(',')));
}
