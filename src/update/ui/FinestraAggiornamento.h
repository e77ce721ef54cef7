#pragma once

#include <QDialog>

#include "update/Aggiornatore.h"

namespace Ui {
class FinestraAggiornamento;
}

// The updater's only window: what the updater does, the step under way with a progress bar, and
// the choice to install a newer version once it has been found and its manifest verified.
class FinestraAggiornamento : public QDialog {
    Q_OBJECT
  public:
    // Starts looking for an update as soon as the window is on screen.
    FinestraAggiornamento(const QString& cartellaCondivisa, const QByteArray& chiavePubblica,
                          QWidget* parent = nullptr);
    ~FinestraAggiornamento() override;

    Aggiornatore& aggiornatore() { return aggiornatore_; }

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void MostraAvanzamento(qint64 fatto, qint64 totale);
    void MostraDisponibile();
    void MostraConcluso(Aggiornatore::Esito esito, const QString& messaggio);
    void Installa_Click();

    Ui::FinestraAggiornamento* ui;
    Aggiornatore aggiornatore_;
    bool avviato_ = false;
};
