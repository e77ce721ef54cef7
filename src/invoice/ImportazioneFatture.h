#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/CodiciErrore.h"
#include "invoice/LetturaFattura.h"
#include "invoice/ScadenzeFattura.h"
#include "registry/Anagrafiche.h"

struct Contesto;

// Electronic invoices into the archive: first a plan that reads the files and looks at the
// archive without writing (what the preview shows), then the import of that plan, one file in
// one transaction with its movements, cards, duplicate records and kept file.

// One invoice body of a file.
struct VoceFattura {
    int corpo = 1;  // its place in the file, from 1
    CorpoFattura dati;
    bool incasso = false;
    SoggettoFattura controparte;
    SchedaAnagrafica scheda;  // the other party's card as the invoice fills it
    // The card the movements name: an existing one with the party's VAT number, tax code or
    // name, or a new one.
    QString cliFor;
    bool schedaNuova = false;
    QStringList campiCompletati;  // fields of an existing card that are empty and get filled
    QStringList differenze;       // "Telefono: 06 1 → 06 2": filled fields the invoice differs on
    QList<MovimentoFattura> movimenti;
    // Imported already (the same other party's VAT number or tax code, number, date and type),
    // or met earlier in the same import: skipped.
    bool duplicato = false;
};

struct FileFattureDaImportare {
    enum class Stato { DaImportare, Duplicato, NonFattura, Rifiutato };
    DocumentoFattura documento;
    Stato stato = Stato::Rifiutato;
    QString motivo;
    QList<VoceFattura> voci;
};

struct PianoImportazione {
    IdentitaAzienda azienda;
    // The configuration has neither VAT number nor tax code: nothing can be imported.
    QString problemaConfigurazione;
    QList<FileFattureDaImportare> file;

    int MovimentiDaCreare() const;
    bool HaDifferenze() const;
    bool HaRifiuti() const;
};

// Reads `percorsi` (files .xml, .p7m, .zip) and plans their import into the archive in use.
// The failure, if any, of reading the archive (the configuration, the cards, the invoices
// imported before); the files' own problems are in the plan.
ErroreDB PreparaImportazione(Contesto& c, const QStringList& percorsi, PianoImportazione& piano);
// The same on documents already read.
ErroreDB PreparaDocumenti(Contesto& c, const QList<DocumentoFattura>& documenti,
                          PianoImportazione& piano);

struct RiepilogoImportazione {
    int fatture = 0;
    int movimenti = 0;
    int schedeCreate = 0;
    int schedeCompletate = 0;
    int duplicati = 0;
    int nonFatture = 0;
    int rifiutati = 0;
    QStringList righe;  // one line per file
    bool HaRifiuti() const { return rifiutati > 0; }
};

// Imports the plan, one file per transaction: every movement of a file with its cards and records,
// or nothing of it. Existing cards' filled fields are changed only when `aggiornaDifferenze`.
// An invoice imported meanwhile by another user is found again inside the transaction and
// skipped.
RiepilogoImportazione EseguiImportazione(Contesto& c, const PianoImportazione& piano,
                                         bool aggiornaDifferenze);

// The summary as the window and the command line show it.
QString TestoRiepilogo(const RiepilogoImportazione& r);
// "incasso" or "pagamento".
QString NomeLato(bool incasso);
