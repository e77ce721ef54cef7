#pragma once

#include <QDialog>

namespace Ui {
class info;
}
struct Contesto;

// The about window: the program's name and version, its maker, web address and licence.
class info : public QDialog {
    Q_OBJECT
  public:
    explicit info(const Contesto& contesto, QWidget* parent = nullptr);
    ~info() override;

  private:
    void MostraLicenzaIntera();

    Ui::info* ui;
};
