#pragma once

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "archive/ErroriMotore.h"
#include "archive/Motore.h"

struct Contesto;

// One connection to one archive, open for the life of the object and closed with it: an archive
// file or a database on a server (see Motore), which nothing above this layer tells apart.
// Every operation opens its own: several copies of the program may share the archive, so no
// connection is kept between operations. Queries it returns must not outlive it.
class Archivio {
  public:
    enum class Apertura {
        Esistente,   // a missing file is 3024; nothing is ever created
        CreaSeManca  // creates an empty archive when no file is there (3044: no such folder)
    };

    // Throws EccezioneDB.
    explicit Archivio(const QString& percorso, Apertura apertura = Apertura::Esistente);
    ~Archivio();
    Archivio(const Archivio&) = delete;
    Archivio& operator=(const Archivio&) = delete;

    // One short transaction: BEGIN IMMEDIATE when it writes, so a busy archive is found at the
    // start and the whole transaction is tried again, never a statement in the middle of it.
    void Inizia(bool scrittura);
    void Conferma();
    void Annulla();

    // Prepares, binds and runs one statement, forward only. Throws EccezioneDB. A QString
    // parameter is always bound as text (a null QString as ''); bind QVariant() for Null.
    QSqlQuery Esegui(const QString& sql, const QVariantList& parametri = {});
    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant Valore(const QString& sql, const QVariantList& parametri = {});

    bool EsisteTabella(const QString& tabella);
    QStringList Campi(const QString& tabella);
    QStringList Indici(const QString& tabella);

    // A statement prepared for running many times with new values (bindValue, exec); a failure of
    // its exec goes to Fallisci.
    QSqlQuery Prepara(const QString& sql);
    // Throws the program's number for a failed step of this connection.
    [[noreturn]] void Fallisci(const QSqlError& errore);

    // Whether the archive holds no table yet (an empty file, a database just made).
    bool SenzaTabelle() { return motore_->SenzaTabelle(); }

    QSqlDatabase& db() { return db_; }
    const QString& NomeConnessione() const { return nome_; }
    const Motore& motore() const { return *motore_; }
    // The engine's own connection behind the driver, for the few reads done on it directly:
    // SQLite's on an archive file (null on a server), libpq's on a server (null on a file).
    struct sqlite3* Handle() const;
    struct pg_conn* HandleServer() const;
    const QString& percorso() const { return percorso_; }

  private:
    void Chiudi();

    QString nome_;
    QString percorso_;
    std::unique_ptr<Motore> motore_;
    QSqlDatabase db_;
    bool inTransazione_ = false;
    bool scrittura_ = false;
};

enum class Modo { Lettura, Scrittura };

// One try of an operation: open, run `lavoro` in one transaction, commit, close; the failure, if
// any, with nothing of the transaction written.
ErroreDB Tenta(const QString& percorso, Modo modo, const std::function<void(Archivio&)>& lavoro);

// The operation pattern: open the archive at `percorso`, run `lavoro` in one transaction,
// commit, close. A failure is handed to GestioneErroreDB: while it answers true the whole
// transaction is run again from its start; otherwise the failure is given back, nothing of the
// transaction has been written, and the caller decides what the user is told.
ErroreDB Opera(Contesto& c, const QString& percorso, Modo modo,
               const std::function<void(Archivio&)>& lavoro);
// The same on the archive in use, `PercorsoArchivio`.
ErroreDB Opera(Contesto& c, Modo modo, const std::function<void(Archivio&)>& lavoro);

// The retry of the operation pattern around a try of the caller's own, for the work that cannot
// run inside Opera's transaction (VACUUM, a backup): `tentativo` is run again while
// GestioneErroreDB answers true, with the count of failures set back to 0 first.
ErroreDB RiprovaOperazione(Contesto& c, const std::function<ErroreDB()>& tentativo);

// Decides, for one failed step, between waiting and trying again (true) and giving up on the
// step (false), counting failures in ContatoreErrori: at most 99 busy failures of one operation
// are retried. Opera sets the count back to 0 at its start.
bool GestioneErroreDB(Contesto& c, int codice, const QString& descrizione);

// Waits `secondi` while the interface keeps processing its events.
void Pausa(Contesto& c, double secondi);

// Tries `passo` again at once while it fails with a busy code, showing the wait notice, until
// `scadenza` (by default AttesaMassimaSecondi from now); used by the loads that handle a locked
// archive themselves. Once the time has run out `passo` is tried once more and not waited for.
// Gives back the last failure (busy when the time ran out) or success.
ErroreDB RiprovaSeOccupato(Contesto& c, const std::function<ErroreDB()>& passo,
                           const QDeadlineTimer& scadenza);
ErroreDB RiprovaSeOccupato(Contesto& c, const std::function<ErroreDB()>& passo);
// AttesaMassimaSecondi from now.
QDeadlineTimer ScadenzaAttesa(const Contesto& c);

// Whether there is an archive at `percorso` to open: a file there, or on a server the database
// named (which may still be without tables). False as well when the server cannot be reached;
// opening then tells why.
bool ArchivioPresente(const QString& percorso);

// Whether the archive at `percorso` holds no movement, or the failure that kept it from being read.
ErroreDB ArchivioSenzaMovimenti(Contesto& c, const QString& percorso, bool& vuoto);
// True when the archive at `percorso` holds no movement or cannot be read.
bool ArchivioVuoto(Contesto& c, const QString& percorso);

// The text with every apostrophe doubled, for a text placed inside an apostrophe-quoted literal.
QString RaddoppiaApici(const QString& testo);
