#pragma once

#include <QDialog>
#include <functional>

#include "invoice/Allegati.h"

namespace Ui {
class F_Allegati;
}
struct Contesto;

// The files kept with one movement: its imported invoice, shown as a page, and any document the
// user attaches, opened with the system's viewer or saved as a copy.
class F_Allegati : public QDialog {
    Q_OBJECT
  public:
    F_Allegati(Contesto& contesto, qint64 movimento, const QString& descrizione,
               QWidget* parent = nullptr);
    ~F_Allegati() override;

    // Opens a file with the system's own program; the tests replace it.
    std::function<bool(const QString&)> ApriConSistema;
    // The invoice's page; the tests replace it to look at the window without showing it.
    std::function<void(const QString& nome, const QByteArray& dati)> MostraPagina;

    const QList<Allegato>& Elenco() const { return elenco_; }

    void Carica();
    void Allega_Click();
    void Apri_Click();
    void MostraFattura_Click();
    void SalvaCopia_Click();
    void Rimuovi_Click();

  private:
    const Allegato* Scelto() const;
    bool Contenuto(const Allegato& a, QByteArray& dati);
    void AggiornaPulsanti();

    Ui::F_Allegati* ui;
    Contesto& c_;
    qint64 movimento_;
    QList<Allegato> elenco_;
};
