#pragma once

#include <QPointer>
#include <QWidget>

#include "core/Dialoghi.h"

// The program's dialogs on screen, owned by the window that is active when they open.
class DialoghiQt : public Dialoghi {
  public:
    Risposta Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                       const QString& titolo) override;
    QString ChiediTesto(const QString& richiesta, const QString& titolo,
                        const QString& predefinito) override;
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
};

// The width a dialog needs for its title to read whole in the title bar.
int LarghezzaPerTitolo(const QString& titolo);
