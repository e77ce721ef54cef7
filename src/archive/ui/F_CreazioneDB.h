#pragma once

#include <QWidget>

#include "archive/ControlloStruttura.h"

namespace Ui {
class F_CreazioneDB;
}
struct Contesto;

// The creation window: runs the structure check and lists its progress as numbered lines. It
// stays loaded once used, so a second check in the same run goes on with the numbering.
class F_CreazioneDB : public QWidget {
    Q_OBJECT
  public:
    explicit F_CreazioneDB(Contesto& contesto, QWidget* parent = nullptr);
    ~F_CreazioneDB() override;

    // The click of the hidden CreaDB button: the whole structure check on PercorsoArchivio.
    EsitoControllo CreaDB_Click();

    int Passi() const { return passi_; }

  private:
    void RigaCambiata(const QString& testo);

    Ui::F_CreazioneDB* ui;
    Contesto& c_;
    int passi_ = 0;
};
