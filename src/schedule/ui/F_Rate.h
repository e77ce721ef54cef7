#pragma once

#include <QDialog>
#include <QList>

#include "schedule/Movimenti.h"
#include "schedule/Rate.h"

namespace Ui {
class F_Rate;
}
struct Contesto;

// Splits the movement typed in the entry row into instalments: the number, the rule of their due
// dates, a preview of every instalment as it will be saved, and one save of them all (with the
// registry card) or of none. Accepted once saved; the keys are in Chiavi().
class F_Rate : public QDialog {
    Q_OBJECT
  public:
    F_Rate(Contesto& contesto, const Movimento& movimento, QWidget* parent = nullptr);
    ~F_Rate() override;

    PianoRate Piano() const;
    const QList<Movimento>& Rate() const { return rate_; }
    const QList<qint64>& Chiavi() const { return chiavi_; }

    // Not while the save waits for a busy archive: the save would go on in a closed window.
    void reject() override;

  private:
    void AggiornaAnteprima();
    void Registra();

    Ui::F_Rate* ui;
    Contesto& c_;
    Movimento movimento_;
    QList<Movimento> rate_;
    QList<qint64> chiavi_;
    bool salvataggioInCorso_ = false;
};
