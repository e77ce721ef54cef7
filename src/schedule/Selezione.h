#pragma once

#include <QString>
#include <QVariantList>

class Motore;

struct Contesto;

// The filter bar read into plain values: what the main window shows is always exactly the
// movements (key above 0) that satisfy the conditions these values select.
struct Filtro {
    QString DaData;  // texts as the boxes hold them; one that is no date gives no condition
    QString AData;
    QString AnnoRif;  // empty: no year condition
    QString CliFor;   // empty: no condition; compared without regard to case, not trimmed
    QString ModalitaPagamento;
    QString Stato;
    bool SoloIncassi = false;
    bool SoloPagamenti = false;
    bool Chiusi = false;  // closed movements instead of open ones
    // Open and closed movements alike; Chiusi then counts for nothing.
    bool ApertiEChiusi = false;
    // Typed words, each of which must appear in the movement's description, customer or
    // supplier, reference, payment method or state, without regard to case or accents; empty:
    // no condition.
    QString Ricerca;

    enum class Ordine { Inserimento, Data };
    Ordine ordine = Ordine::Inserimento;  // latest entered first, or latest due date first

    // A column heading clicked in the grid: the rows in the order of that column instead of
    // `ordine`, equal values in the order of their keys in the same direction.
    enum class Colonna {
        Nessuna,
        DataScadenza,
        Descrizione,
        CliFor,
        Riferimento,
        ModalitaPagamento,
        Pagamento,
        Incasso,
        Stato
    };
    Colonna colonnaOrdine = Colonna::Nessuna;
    bool decrescente = false;

    bool operator==(const Filtro&) const = default;
};

// The archive's field of a sortable column; empty for Colonna::Nessuna.
QString CampoColonna(Filtro::Colonna colonna);

// Conditions to append after "... WHERE Indice > 0", each starting with " AND ", with the values
// they bind, in the order they appear.
struct Condizioni {
    QString sql;
    QVariantList parametri;
};

// `data` is how the conditions name the due date: a reading of the whole selection passes
// Motore::OrdineSenzaIndice("DataScadenza"), so that a year is read in one walk of the movements
// and not row by row through the due date's index, which is slower for anything wider than a
// few months (README).
Condizioni QuerySelezione(const Filtro& filtro,
                          const QString& data = QStringLiteral("DataScadenza"));

// The search's part of those conditions alone (" AND ..." or nothing), for a reading that states
// the others in its own language (the printout's formula).
Condizioni CondizioniRicerca(const QString& ricerca);

// " ORDER BY ..." for the grid, in the SQL of the archive's engine. `data` names the due date
// as QuerySelezione's `data` does.
QString OrdineGriglia(const Filtro& filtro, const Motore& motore,
                      const QString& data = QStringLiteral("DataScadenza"));

// The two date texts that the month (1-12) and quarter (1-4) buttons put in the date boxes, for
// the year in the year box, or the current year when it is empty or not a number.
struct Periodo {
    QString DaData;
    QString AData;
};
Periodo PeriodoMese(int mese, const QString& annoRif);
Periodo PeriodoTrimestre(int trimestre, const QString& annoRif);

// The year box's list, from the top: next year, this year, ... five years ago.
QStringList AnniRiferimento();
// What leaving the year box leaves in it: the four-digit year it names, else the current year.
QString NormalizzaAnno(const QString& testo);
