/*
 * Fills a new archive with pseudo-random movements drawn from a fixed seed. Genera builds it in a
 * temporary file beside the target and gives it the final name after the last insert, so a caller
 * can take a file found under that name as complete. It works through the caller's Contesto and
 * leaves PercorsoArchivio on the temporary name, so the caller must set its own path again
 * afterwards. Dates are laid around AnnoCorrente, which the year filters of a benchmark can share.
 */
#pragma once

// The archives the benchmarks work on: generated once into a folder, reused by later runs.

#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <random>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "core/Contesto.h"

namespace generatore {

// The archives cover ten years around this one, so that "one year" and "one month" select a
// realistic share of them.
inline int AnnoCorrente() {
    return QDate::currentDate().year();
}

// Mixed data as a small company piles it up: some hundreds of customers and suppliers, a few
// payment methods and states, receipts, payments, the odd movement with both or neither, most
// old movements closed.
inline void Genera(Contesto& c, const QString& percorso, int numero) {
    const QString lavoro = percorso + QStringLiteral(".tmp");
    QFile::remove(lavoro);
    // CreaDB and ControllaVersione are given the context and no path, so it must point to the
    // temporary file before they run.
    c.PercorsoArchivio = lavoro;
    CreaDB(c, {}, false);
    ControllaVersione(c, c.VersioneProgramma, {});

    const char* const cognomi[] = {
        "Rossi",  "Bianchi",  "Verdi",   "Esposito", "Romano",  "Colombo", "Ricci",   "Marino",
        "Greco",  "Bruno",    "Gallo",   "Conti",    "De Luca", "Mancini", "Costa",   "Giordano",
        "Rizzo",  "Lombardi", "Moretti", "Barbieri", "Fontana", "Santoro", "Mariani", "Rinaldi",
        "Caruso", "Ferrara",  "Galli",   "Martini",  "Leone",   "D'Angelo"};
    const char* const forme[] = {"Srl",   "S.p.A.", "& Figli",     "Snc",       "Sas",
                                 "Mario", "Giulia", "Costruzioni", "Trasporti", "Forniture"};
    // 30 surnames by 10 forms give 300 distinct names, from "Rossi Srl" on.
    QStringList nomi;
    for (const char* cognome : cognomi) {
        for (const char* forma : forme) {
            nomi << QStringLiteral("%1 %2").arg(QLatin1String(cognome), QLatin1String(forma));
        }
    }
    const QStringList modalita{QStringLiteral("Bonifico"), QStringLiteral("RID"),
                               QStringLiteral("Ri.Ba."),   QStringLiteral("Contanti"),
                               QStringLiteral("Assegno"),  QStringLiteral("Carta di credito")};
    const QStringList descrizioni{QStringLiteral("Fattura n. %1"), QStringLiteral("Rata %1"),
                                  QStringLiteral("Acconto ordine %1"),
                                  QStringLiteral("Nota di credito %1"),
                                  QStringLiteral("Canone contratto %1")};

    // Every draw moves the sequence on: adding, dropping or reordering one changes all the data
    // after it. `tra` includes both its ends.
    std::mt19937 caso(20240305);
    const auto tra = [&](int da, int a) { return std::uniform_int_distribution<int>(da, a)(caso); };
    const QDate inizio(AnnoCorrente() - 8, 1, 1);
    // In 2025 the span runs from 2017-01-01 to 2026-12-31, 3651 days, and both end dates can be
    // drawn.
    const int giorni = static_cast<int>(inizio.daysTo(QDate(AnnoCorrente() + 1, 12, 31)));
    const QDate oggi = QDate::currentDate();

    Archivio a(lavoro);
    a.Inizia(true);
    for (const QString& nome : std::as_const(nomi)) {
        a.Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale) VALUES (?)"), {nome});
    }
    QSqlQuery q(a.db());
    q.prepare(QStringLiteral(
        "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Riferimento, "
        "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?)"));
    for (int i = 1; i <= numero; ++i) {
        const QDate data = inizio.addDays(tra(0, giorni));
        const int tipo = tra(0, 99);
        const double importo = tra(1000, 2000000) / 100.0;
        double pagamento = 0;
        double incasso = 0;
        // Of 100 draws, 55 are receipts, 40 payments, 3 carry both amounts and the last 2 neither.
        // Amounts are drawn in cents: 1000 becomes 10.00.
        if (tipo < 55) {
            incasso = importo;
        } else if (tipo < 95) {
            pagamento = importo;
        } else if (tipo < 98) {
            incasso = importo;
            pagamento = tra(100, 50000) / 100.0;
        }
        const int s = tra(0, 99);
        const QString stato = s < 50   ? QStringLiteral("Saldato")
                              : s < 75 ? QStringLiteral("Insoluto")
                              : s < 95 ? QString()
                                       : QStringLiteral("In attesa");
        // Due more than 60 days ago: closed 50 times in 100, otherwise 5. A future date gives a
        // negative count and is not old.
        const bool vecchio = data.daysTo(oggi) > 60;
        const int chiuso = tra(0, 99) < (vecchio ? 50 : 5) ? 1 : 0;
        // Values bind by position, so these calls must keep the order of the column list above.
        q.addBindValue(data.toString(Qt::ISODate));
        q.addBindValue(descrizioni.at(tra(0, 4)).arg(i));
        q.addBindValue(nomi.at(tra(0, static_cast<int>(nomi.size()) - 1)));
        q.addBindValue(tra(0, 9) < 3 ? QString()
                                     : QStringLiteral("FT %1/%2").arg(i).arg(data.year()));
        q.addBindValue(modalita.at(tra(0, static_cast<int>(modalita.size()) - 1)));
        q.addBindValue(pagamento);
        q.addBindValue(incasso);
        q.addBindValue(stato);
        q.addBindValue(chiuso);
        if (!q.exec()) {
            std::fputs("generazione fallita\n", stderr);
            std::exit(1);
        }
    }
    a.Conferma();
    // QFile::rename does not overwrite, so the target name must be free first.
    QFile::remove(percorso);
    QFile::rename(lavoro, percorso);
}

}  // namespace generatore
