/*
 * Stores named options as text rows of one table and reads them back as text or as flags. Both
 * writers go through Scrivi and both readers through Leggi, each inside its own Opera call on the
 * archive. Flags are interpreted by ValoreNumerico, so the reader accepts more forms than the
 * writer produces.
 */
#include "archive/Variabili.h"

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "core/Contesto.h"

namespace {
ErroreDB Scrivi(Contesto& c, const QString& nome, const QString& valore) {
    return Opera(c, Modo::Scrittura, [&](Archivio& a) {
        // SQLite counts the matched rows even when the values do not change, so zero means the
        // name is absent and the insert cannot duplicate it. NomeVar is rewritten too, so the
        // stored spelling follows the latest caller.
        const QSqlQuery aggiornata = a.Esegui(
            QStringLiteral("UPDATE %1 SET NomeVar = ?, ValoreStringa = ? WHERE NomeVar = ?")
                .arg(Schema::Nome(Schema::Variabili)),
            {nome, valore, nome});
        if (aggiornata.numRowsAffected() == 0) {
            a.Esegui(QStringLiteral("INSERT INTO %1 (NomeVar, ValoreStringa) VALUES (?, ?)")
                         .arg(Schema::Nome(Schema::Variabili)),
                     {nome, valore});
        }
    });
}

QVariant Leggi(Contesto& c, const QString& nome) {
    QVariant valore;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        valore = a.Valore(QStringLiteral("SELECT ValoreStringa FROM %1 WHERE NomeVar = ? LIMIT 1")
                              .arg(Schema::Nome(Schema::Variabili)),
                          {nome});
    });
    // A failed read becomes a null value, which the readers treat like a missing variable.
    return e.ok() ? valore : QVariant();
}
}  // namespace

ErroreDB ScriviVariabile(Contesto& c, const QString& nome, const QString& valore) {
    return Scrivi(c, nome, valore);
}

ErroreDB ScriviVariabileBooleana(Contesto& c, const QString& nome, bool valore) {
    return Scrivi(c, nome, valore ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString LeggiVariabile(Contesto& c, const QString& nome) {
    const QVariant v = Leggi(c, nome);
    return v.isNull() ? QString() : v.toString();
}

bool LeggiVariabileBooleana(Contesto& c, const QString& nome) {
    const QVariant v = Leggi(c, nome);
    return !v.isNull() && ValoreNumerico(v.toString()) != 0.0;
}

double ValoreNumerico(const QString& testo) {
    qsizetype i = 0;
    while (i < testo.size() && testo.at(i).isSpace()) {
        ++i;
    }
    const qsizetype inizio = i;
    if (i < testo.size() && (testo.at(i) == QLatin1Char('-') || testo.at(i) == QLatin1Char('+'))) {
        ++i;
    }
    bool cifre = false;
    while (i < testo.size() && testo.at(i).isDigit() && testo.at(i).unicode() < 128) {
        ++i;
        cifre = true;
    }
    if (i < testo.size() && testo.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < testo.size() && testo.at(i).isDigit() && testo.at(i).unicode() < 128) {
            ++i;
            cifre = true;
        }
    }
    // "  -12.5abc" gives inizio 2 and i 7, so "-12.5" is converted. "12,5" stops at the comma and
    // gives 12; "-" or "." alone has no digit and gives 0.
    return cifre ? testo.mid(inizio, i - inizio).toDouble() : 0.0;
}
