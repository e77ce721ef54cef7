#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include "core/Dialoghi.h"

// Dialogs for tests: answers from a queue, and a record of everything asked, word for word.
// A question with no queued answer reads as "No" (or cancel), so a forgotten answer never
// confirms something irreversible.
class DialoghiScriptati : public Dialoghi {
  public:
    struct Chiesto {
        // "messaggio", "testo", "password", "cartella", "file", "salva"; "motivo": the reason an
        // input box that stays open gave for refusing the text in `predefinito`.
        QString tipo;
        QString testo;
        Icona icona = Icona::Nessuna;
        Pulsanti pulsanti = Pulsanti::Ok;
        QString titolo;
        QString predefinito;  // the text an input box offered
    };

    QQueue<Risposta> risposte;
    // Answers for ChiediTesto, ScegliCartella, ScegliFile, SalvaFile; for ScegliFileMultipli the
    // files of one answer are separated by line ends.
    QQueue<QString> testi;
    // Answers for ChiediPassword, apart: a password never comes from the queue of shown texts.
    QQueue<QString> password;
    QList<Chiesto> chiesti;

    Risposta Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                       const QString& titolo) override;
    QString ChiediTesto(const QString& richiesta, const QString& titolo,
                        const QString& predefinito) override;
    // Each refused answer is recorded with its reason, and the next queued one is what the user
    // types instead; with none left the user cancels.
    QString ChiediTestoControllato(
        const QString& richiesta, const QString& titolo, const QString& predefinito,
        const std::function<QString(const QString&)>& controllo) override;
    QString ChiediPassword(const QString& richiesta, const QString& titolo) override;
    QString ScegliCartella(const QString& titolo, const QString& partenza) override;
    QString ScegliFile(const QString& titolo, const QString& cartella,
                       const QString& filtro) override;
    QStringList ScegliFileMultipli(const QString& titolo, const QString& cartella,
                                   const QString& filtro) override;
    QString SalvaFile(const QString& titolo, const QString& proposto,
                      const QString& filtro) override;

    // The texts of everything asked, in order.
    QStringList Testi() const;
    QString Ultimo() const { return chiesti.isEmpty() ? QString() : chiesti.back().testo; }
    void Azzera() {
        chiesti.clear();
        risposte.clear();
        testi.clear();
        password.clear();
    }
};
