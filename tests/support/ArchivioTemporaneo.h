#pragma once

#include <QTemporaryDir>
#include <QVariantList>
#include <span>

#include "core/Contesto.h"
#include "support/DialoghiScriptati.h"

// One movement of a test's table of movements, its texts as UTF-8 literals (a null text is an
// empty one) and the date as 'YYYY-MM-DD'.
struct VoceMovimento {
    const char* data;
    const char* descrizione;
    const char* clifor;
    const char* riferimento;
    const char* modalita;
    const char* stato;
    double pagamento;
    double incasso;
    int chiuso;
};

// A temporary folder with a context pointing at "Archivio.mdb" inside it (or, when the run's
// archives are on the test server, at "Archivio.pgarchivio" naming a database of its own),
// scripted dialogs, and no pauses: the fixture of most tests.
class ArchivioTemporaneo {
  public:
    // `crea`: build the complete archive (structure check and version stamp) at once.
    explicit ArchivioTemporaneo(bool crea = true);
    ~ArchivioTemporaneo();
    ArchivioTemporaneo(const ArchivioTemporaneo&) = delete;
    ArchivioTemporaneo& operator=(const ArchivioTemporaneo&) = delete;

    QString Cartella() const { return dir.path(); }
    QString Percorso() const { return c.PercorsoArchivio; }

    // Runs SQL straight on the archive (for setting up and checking), outside the program's
    // routines. Fails the test on error.
    void Esegui(const QString& sql, const QVariantList& parametri = {}) const;
    QVariant Valore(const QString& sql, const QVariantList& parametri = {}) const;
    QList<QVariantList> Righe(const QString& sql, const QVariantList& parametri = {}) const;

    // Makes the archive refuse every `evento` ("INSERT", "UPDATE" or "DELETE") on `tabella`, or
    // only those whose row satisfies `condizione` (SQL on NEW or OLD), with the error
    // `messaggio`: a fault met in the middle of an operation.
    void Rifiuta(const QString& evento, const QString& tabella, const QString& messaggio,
                 const QString& condizione = {}) const;

    // Adds a movement by SQL; the date as 'YYYY-MM-DD'. Gives its key.
    qint64 AggiungiMovimento(const QString& data, const QString& descrizione, const QString& clifor,
                             double pagamento, double incasso, const QString& stato = {},
                             int chiuso = 0, const QString& modalita = {},
                             const QString& riferimento = {}) const;
    // Adds a table of movements in its order. Gives their keys, in the same order.
    QList<qint64> AggiungiMovimenti(std::span<const VoceMovimento> voci) const;

    QTemporaryDir dir;
    Contesto c;
    DialoghiScriptati dialoghi;
    int attese = 0;    // how many times the wait notice was shown
    QString database;  // on the test server: the fixture's database
};
