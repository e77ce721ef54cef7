#include "core/CodiciErrore.h"

QString MessaggioErrore(const ErroreDB& errore) {
    using namespace CodiciErrore;
    switch (errore.codice) {
        case Nessuno:
            return {};
        case RecordBloccato:
        case BloccoEsclusivo:
        case AperturaNegata:
        case OggettoMancante:
            return QStringLiteral(
                "L'archivio è occupato da un altro utente o non è accessibile: operazione non "
                "eseguita. Riprovare tra qualche istante.");
        case ServerNonRaggiungibile:
            return QStringLiteral("Server non raggiungibile (%1): operazione non eseguita.")
                .arg(errore.descrizione.trimmed());
        case AccessoNegato:
            return QStringLiteral(
                       "Il server ha rifiutato l'accesso (utente o password non validi, o "
                       "permessi mancanti: %1): operazione non eseguita.")
                .arg(errore.descrizione.trimmed());
        case StrumentoMancante:
            // The text names the program and the package that brings it.
            return errore.descrizione.trimmed() + QStringLiteral(": operazione non eseguita.");
        case PasswordRichiesta:
            return QStringLiteral(
                "Il server dell'archivio chiede la password dell'utente: operazione non "
                "eseguita.");
        case FileNonTrovato:
            return QStringLiteral("L'archivio non è stato trovato: operazione non eseguita.");
        case DiscoPieno:
            return QStringLiteral(
                "Il disco dell'archivio è pieno: operazione non eseguita. Liberare spazio e "
                "riprovare.");
        case SolaLettura:
            return QStringLiteral(
                "L'archivio è in sola lettura (il file, la sua cartella o il disco non permettono "
                "di scrivere): operazione non eseguita.");
        case CartellaNonAccessibile:
            return QStringLiteral(
                "La cartella dell'archivio non è accessibile (permessi mancanti o collegamento non "
                "valido): operazione non eseguita.");
        case PercorsoTroppoLungo:
            return MessaggioPercorsoTroppoLungo();
        case PercorsoNonValido:
            return QStringLiteral("La cartella dell'archivio non esiste: operazione non eseguita.");
        case TabellaNonTrovata:
        case CampoNonTrovato:
            return QStringLiteral(
                "La struttura dell'archivio è incompleta: operazione non eseguita.");
        case StrutturaIncompleta:
            return QStringLiteral(
                "Non è stato possibile completare la struttura dell'archivio (forse è in uso da "
                "un altro utente): sarà completata alla prossima apertura.");
        case TestoTroppoLungo:
            return QStringLiteral(
                "Un testo supera la lunghezza consentita dall'archivio: operazione non eseguita.");
        case ValoreNonValido:
            return QStringLiteral("Un valore non è valido: operazione non eseguita.");
        case TestoVuotoNonAmmesso:
            return QStringLiteral("Un campo obbligatorio è vuoto: operazione non eseguita.");
        case ChiaveDuplicata:
            return QStringLiteral(
                "Il valore è già presente nell'archivio: operazione non eseguita.");
        case NonUnArchivio:
            return QStringLiteral(
                "Il file non è un archivio di Tarvenna: nessuna modifica è stata fatta.");
        case ArchivioDanneggiato:
            return QStringLiteral(
                "L'archivio è danneggiato: nessuna modifica è stata fatta. Ripristinare una copia "
                "di salvataggio.");
        case ErroreDisco:
            return QStringLiteral(
                "Errore di lettura o scrittura sul disco o in rete: operazione non eseguita.");
        case ArchivioPiuRecente:
            return QStringLiteral(
                "L'archivio è stato scritto da una versione più recente del programma: nessuna "
                "modifica è stata fatta. Aggiornare il programma.");
        default:
            return QStringLiteral("Operazione non eseguita: errore dell'archivio (%1) %2")
                .arg(errore.codice)
                .arg(errore.descrizione);
    }
}

// Both limits are filled in from the constants, so the sentence follows them if they change. They
// leave room for the eight bytes of "-journal": 512 - 8 = 504 and 255 - 8 = 247.
QString MessaggioPercorsoTroppoLungo() {
    return QStringLiteral(
               "Il percorso dell'archivio è troppo lungo: al massimo %1 caratteri in tutto e %2 "
               "per il nome del file. Scegliere una cartella o un nome più corti.")
        .arg(LunghezzaMassimaPercorso)
        .arg(LunghezzaMassimaNomeArchivio);
}
