#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Every message box, input box and file or folder dialog of the program goes through this
// interface: the windows use the Qt implementation, the tests a scripted one that answers as
// told and records what was asked, word for word.
enum class Icona { Nessuna, Informazione, Domanda, Avviso, Errore };
enum class Pulsanti { Ok, SiNo, SiNoAnnulla };
enum class Risposta { Ok, Si, No, Annulla };

class Dialoghi {
  public:
    virtual ~Dialoghi() = default;

    // A message box; the title is the program's name unless given.
    virtual Risposta Messaggio(const QString& testo, Icona icona = Icona::Nessuna,
                               Pulsanti pulsanti = Pulsanti::Ok, const QString& titolo = {}) = 0;

    // An input box: the typed text, or the empty text when the user cancels.
    virtual QString ChiediTesto(const QString& richiesta, const QString& titolo = {},
                                const QString& predefinito = {}) = 0;

    // An input box that stays open, with what was typed, until the text passes `controllo`,
    // which gives the reason for refusing it (shown in the box) or the empty text to accept it.
    // The text accepted, or the empty text when the user cancels. Where no box can stay open the
    // reason is told in a message and nothing is accepted.
    virtual QString ChiediTestoControllato(
        const QString& richiesta, const QString& titolo, const QString& predefinito,
        const std::function<QString(const QString&)>& controllo) {
        const QString testo = ChiediTesto(richiesta, titolo, predefinito);
        if (testo.isEmpty()) {
            return {};
        }
        if (const QString motivo = controllo(testo); !motivo.isEmpty()) {
            Messaggio(motivo, Icona::Informazione, Pulsanti::Ok, titolo);
            return {};
        }
        return testo;
    }

    // An input box for a password, which shows nothing of what is typed: the typed text, or the
    // empty text when the user cancels. One that cannot hide the typing asks nothing and cancels.
    virtual QString ChiediPassword(const QString& richiesta, const QString& titolo = {}) {
        Q_UNUSED(richiesta);
        Q_UNUSED(titolo);
        return {};
    }

    // A folder dialog starting at `partenza`: the chosen folder, or empty on cancel.
    virtual QString ScegliCartella(const QString& titolo, const QString& partenza) = 0;

    // A file dialog for opening: the chosen file, or empty on cancel.
    // `filtro` is in Qt's form, for example "Immagini (*.bmp *.jpg)".
    virtual QString ScegliFile(const QString& titolo, const QString& cartella,
                               const QString& filtro) = 0;

    // A file dialog for opening several files at once: the chosen files, or none on cancel.
    virtual QStringList ScegliFileMultipli(const QString& titolo, const QString& cartella,
                                           const QString& filtro) {
        const QString file = ScegliFile(titolo, cartella, filtro);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }

    // A file dialog for saving, proposing `proposto` (a folder and a name): the chosen file, or
    // empty on cancel. One that cannot ask (the command line) cancels.
    virtual QString SalvaFile(const QString& titolo, const QString& proposto,
                              const QString& filtro) {
        Q_UNUSED(titolo);
        Q_UNUSED(proposto);
        Q_UNUSED(filtro);
        return {};
    }
};
