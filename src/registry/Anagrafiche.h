#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "core/CodiciErrore.h"

struct Contesto;
class Archivio;

// A customer's or supplier's registry card as plain values. A card is known by its name alone:
// movements name it by RagioneSociale, and the table's numeric key is never used to find it.
struct SchedaAnagrafica {
    QString RagioneSociale;
    QString Cognome;
    QString Nome;
    QString Indirizzo;
    QString Cap;
    QString Citta;
    QString Provincia;
    QString PIva;
    QString CodiceFiscale;
    QString Cellulare;
    QString Telefono;
    QString Fax;
    QString Email;
    QString Web;
    QString Banca;
    QString Iban;
    QString Cab;
    QString Abi;
    QString Cin;
    QString CC;
    QString Agenzia;
    QString Note;

    bool operator==(const SchedaAnagrafica&) const = default;
};

// One field of the card: its column in TabellaCliFor and the member that holds it.
struct CampoScheda {
    const char* nome;
    QString SchedaAnagrafica::*membro;
};

// The 22 fields in the table's order, RagioneSociale first and Note last.
std::span<const CampoScheda> CampiScheda();

// Names match without regard to letter case (ROSSI SRL finds Rossi Srl). Nothing makes names
// unique: where several cards bear one name, every operation below acts on the first of them,
// the one added first.

// The first card with that name, or none. Fields that hold no value read as the empty text.
ErroreDB CercaScheda(Contesto& c, const QString& nome, std::optional<SchedaAnagrafica>& trovata);

// Writes all 22 fields as given (not trimmed) over the first card named s.RagioneSociale, or
// adds a new card when none bears that name: there is no rename, so a changed name makes a new
// card and leaves the old one as it was. `aggiunta` tells which of the two happened.
ErroreDB SalvaScheda(Contesto& c, const SchedaAnagrafica& s, bool* aggiunta = nullptr);

// Deletes the first card with that name; `cancellata` tells whether there was one.
ErroreDB CancellaScheda(Contesto& c, const QString& nome, bool* cancellata = nullptr);

// The name list of the card panel: every card's name in ascending order, one entry a card (a name
// borne by two cards is listed twice), blank names left out; then empty entries up to seven.
// An empty registry gives an empty list, without blanks.
ErroreDB ElencoRagioniSociali(Contesto& c, QStringList& nomi);

// The name of a card typed without one: surname, one blank, first name; or whichever of the two
// is not empty.
QString ComponiRagioneSociale(const QString& cognome, const QString& nome);

// Links with the movements, which name a card by its text alone.
// Inside the caller's write transaction (a movement's save stays one transaction with its card):
// a card with that name exists afterwards, matched without regard to case.
void AssicuraScheda(Archivio& a, const QString& nome);
// The same in a transaction of its own.
ErroreDB CreaAnagrafica(Contesto& c, const QString& nome);
// Whether movements name the card; on a failure `esistono` is false and the failure is the
// answer, so that a card is never deleted on an unknown one.
ErroreDB EsistenzaMovimentiAssociati(Contesto& c, const QString& nome, bool& esistono);
