/*
 * Stands in for the user: each dialog call is recorded in chiesti and answered at once from queues
 * the test fills beforehand. Message answers, texts and passwords have separate queues, and the
 * file and folder choosers draw on the same one as the text requests, so the test must queue those
 * in the order the program will ask. An empty queue acts as a refusal: No, or an empty text.
 */
#include "support/DialoghiScriptati.h"

Risposta DialoghiScriptati::Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                                      const QString& titolo) {
    chiesti.append({QStringLiteral("messaggio"), testo, icona, pulsanti, titolo, {}});
    // An Ok-only message takes nothing from the queue, so the test queues answers just for the
    // real questions.
    if (pulsanti == Pulsanti::Ok) {
        return Risposta::Ok;
    }
    return risposte.isEmpty() ? Risposta::No : risposte.dequeue();
}

QString DialoghiScriptati::ChiediTesto(const QString& richiesta, const QString& titolo,
                                       const QString& predefinito) {
    chiesti.append(
        {QStringLiteral("testo"), richiesta, Icona::Nessuna, Pulsanti::Ok, titolo, predefinito});
    return testi.isEmpty() ? QString() : testi.dequeue();
}

QString DialoghiScriptati::ChiediTestoControllato(
    const QString& richiesta, const QString& titolo, const QString& predefinito,
    const std::function<QString(const QString&)>& controllo) {
    chiesti.append(
        {QStringLiteral("testo"), richiesta, Icona::Nessuna, Pulsanti::Ok, titolo, predefinito});
    // Plays the user retrying: with "abc" and "12" queued and a check that refuses "abc", chiesti
    // gets the request, then a "motivo" entry with the reason and the refused text, and "12" is
    // returned.
    while (!testi.isEmpty()) {
        const QString testo = testi.dequeue();
        // An empty text in the queue is a cancel and never reaches the check.
        if (testo.isEmpty()) {
            return {};
        }
        const QString motivo = controllo(testo);
        if (motivo.isEmpty()) {
            return testo;
        }
        chiesti.append(
            {QStringLiteral("motivo"), motivo, Icona::Nessuna, Pulsanti::Ok, titolo, testo});
    }
    // The queue ran out with each text refused: ends as a cancel rather than asking forever.
    return {};
}

QString DialoghiScriptati::ChiediPassword(const QString& richiesta, const QString& titolo) {
    chiesti.append(
        {QStringLiteral("password"), richiesta, Icona::Nessuna, Pulsanti::Ok, titolo, {}});
    return password.isEmpty() ? QString() : password.dequeue();
}

QString DialoghiScriptati::ScegliCartella(const QString& titolo, const QString& partenza) {
    // For the choosers the dialog's title goes in the text field, and the starting folder or
    // proposed name in the title field.
    chiesti.append(
        {QStringLiteral("cartella"), titolo, Icona::Nessuna, Pulsanti::Ok, partenza, {}});
    return testi.isEmpty() ? QString() : testi.dequeue();
}

QString DialoghiScriptati::ScegliFile(const QString& titolo, const QString& cartella,
                                      const QString&) {
    chiesti.append({QStringLiteral("file"), titolo, Icona::Nessuna, Pulsanti::Ok, cartella, {}});
    return testi.isEmpty() ? QString() : testi.dequeue();
}

QStringList DialoghiScriptati::ScegliFileMultipli(const QString& titolo, const QString& cartella,
                                                  const QString&) {
    chiesti.append({QStringLiteral("file"), titolo, Icona::Nessuna, Pulsanti::Ok, cartella, {}});
    const QString risposta = testi.isEmpty() ? QString() : testi.dequeue();
    // Several files are queued as one text separated by newlines. Splitting an empty text would
    // give a list with one empty name, so a cancel is turned into an empty list here.
    return risposta.isEmpty() ? QStringList() : risposta.split(QLatin1Char('\n'));
}

QString DialoghiScriptati::SalvaFile(const QString& titolo, const QString& proposto,
                                     const QString&) {
    chiesti.append({QStringLiteral("salva"), titolo, Icona::Nessuna, Pulsanti::Ok, proposto, {}});
    return testi.isEmpty() ? QString() : testi.dequeue();
}

QStringList DialoghiScriptati::Testi() const {
    QStringList t;
    // In the order asked, including the reasons recorded for refused texts.
    for (const Chiesto& c : chiesti) {
        t << c.testo;
    }
    return t;
}
