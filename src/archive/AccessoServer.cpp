/*
 * Tries a server archive with an empty read transaction and turns a missing or refused password
 * into a dialog loop, the session's password carrying each answer to the next try. Both public
 * functions give back an empty result when the path names no server or its address cannot be read.
 */
#include "archive/AccessoServer.h"

#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"

namespace {
constexpr int ProveMassime = 3;

bool Accesso(const ErroreDB& e) {
    return e.codice == CodiciErrore::PasswordRichiesta || e.codice == CodiciErrore::AccessoNegato;
}
}  // namespace

QString LuogoArchivio(const QString& percorso) {
    IndirizzoServer indirizzo;
    if (!ArchivioSuServer(percorso) || !LeggiIndirizzoServer(percorso, indirizzo).ok()) {
        return {};
    }
    return indirizzo.Descrizione();
}

ErroreDB AccediAlServer(Contesto& c, const QString& percorso) {
    IndirizzoServer indirizzo;
    if (!ArchivioSuServer(percorso) || !LeggiIndirizzoServer(percorso, indirizzo).ok()) {
        return {};
    }
    const auto prova = [&] { return Tenta(percorso, Modo::Lettura, [](Archivio&) {}); };
    ErroreDB e = prova();
    // The first try comes before the loop, so three answers mean up to four connections; without
    // dialogs its result stands.
    for (int volta = 0; volta < ProveMassime && c.dialoghi != nullptr; ++volta) {
        // A refusal of a password the program did not give (one of ~/.pgpass, or a role that may
        // not connect at all) is not mended by asking.
        const bool rifiutata =
            e.codice == CodiciErrore::AccessoNegato && !PasswordDiSessione(indirizzo).isEmpty();
        if (e.codice != CodiciErrore::PasswordRichiesta && !rifiutata) {
            break;
        }
        QString richiesta =
            QStringLiteral("Password per l'archivio sul server %1:").arg(indirizzo.Descrizione());
        if (rifiutata) {
            richiesta.prepend(QStringLiteral("Il server non ha accettato la password.\n\n"));
        }
        const QString password =
            c.dialoghi->ChiediPassword(richiesta, QStringLiteral("Accesso al server"));
        // e still holds the last try's failure, so giving up after a refusal returns
        // AccessoNegato.
        if (password.isEmpty()) {
            break;
        }
        // Set before the try, because prova hands on only the path.
        ImpostaPasswordDiSessione(indirizzo, password);
        e = prova();
    }
    if (e.codice == CodiciErrore::AccessoNegato) {
        ImpostaPasswordDiSessione(indirizzo, QString());
    }
    // ServerNonRaggiungibile, for one, comes back as ok.
    return Accesso(e) ? e : ErroreDB{};
}
