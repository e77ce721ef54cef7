#pragma once

#include <QString>

#include "core/SommaImporti.h"

class Archivio;
class Motore;

// The per-day summary of the movements that the archive keeps exact by itself: one row per due
// date (as stored, Null included) and class of the closed flag (Null, 1, 0 for any other value),
// of the payment and of the receipt (Null, 0, 1 for any other value), holding how many movements
// fall there and the sums of their payments and receipts in units of 1/10000. The rows carry the
// very columns the selection's conditions name (DataScadenza, Chiuso, Pagamento, Incasso), so a
// selection by dates, year, open or closed, receipts or payments applies to them as written.
// An amount is held exactly when it is a whole number of 1/10000 no larger than
// ImportoMassimoEsatto; a movement with an amount that is not counts in `Inesatti` and in neither
// sum, and a selection that takes it in is counted from the movements themselves.
// Triggers on the movements keep it, whoever writes them (another copy, an older one, a tool).
// Only movements with a key above 0 count, as the selection has only those.
namespace RiepilogoMovimenti {
inline const QString Tabella = QStringLiteral("TabellaRiepilogo");
// The columns, in the order the statements below give their values.
inline const QString Colonne = QStringLiteral(
    "DataScadenza, Chiuso, Pagamento, Incasso, Numero, SommaPagamenti, SommaIncassi, Inesatti");
// The names of the pieces the summary needs: its key, the index its readings go through and the
// triggers that keep it.
inline const QString IndiceChiave = QStringLiteral("TabellaRiepilogo_Chiave");
// On a file only, where the key is on expressions that no range of dates can use: the whole row
// in the order of the due date, so that a year, the days past or the next few are read from
// that range alone (a server's key is on the columns themselves and serves).
inline const QString IndiceDate = QStringLiteral("TabellaRiepilogo_Date");
inline const QString TriggerInserimento = QStringLiteral("TabellaMovimenti_Riepilogo_Inserimento");
inline const QString TriggerModifica = QStringLiteral("TabellaMovimenti_Riepilogo_Modifica");
inline const QString TriggerCancellazione =
    QStringLiteral("TabellaMovimenti_Riepilogo_Cancellazione");
// On a server only, where TRUNCATE fires no delete trigger.
inline const QString TriggerSvuotamento = QStringLiteral("TabellaMovimenti_Riepilogo_Svuotamento");

// The rule of SommaImporti, which the reading of the movements follows too. A larger amount is
// left to the movements: so that no day's sum can overflow 64 bits however many movements it
// holds (nearly a million at this amount), and no write is ever refused by it.
inline constexpr double ImportoMassimoEsatto = SommaImporti::ImportoMassimoEsatto;
inline constexpr qint64 UnitaPerEuro = SommaImporti::UnitaPerEuro;

// The values of the summary's columns for the movement `m` (a row's alias, NEW or OLD) counted
// `segno` times ("1" or "-1"), in the order of Colonne and named as they are, in the SQL of
// `motore`.
QString ValoriSql(const Motore& motore, const QString& m, const QString& segno);

// The statement that fills the empty summary from the movements, in one GROUP BY.
QString RiempiSql(const Motore& motore);
}  // namespace RiepilogoMovimenti

// Whether the archive holds the summary whole: its table, its indexes and every trigger that
// keeps it. Only then does it agree with the movements. Inside the caller's transaction.
bool RiepilogoPresente(Archivio& a);

// Inside the caller's write transaction, which it must open (on a server the lock it takes must
// come before the transaction's first reading): when any piece of the summary is missing, what
// is left of it goes and it is built again and filled from the movements. Nothing when the
// archive has no movements table. Throws EccezioneDB.
void ControllaRiepilogo(Archivio& a);
