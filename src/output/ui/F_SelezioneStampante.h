#pragma once

#include <QDialog>

namespace Ui {
class F_SelezioneStampante;
}
struct Contesto;

// The small window of the main window's "S" button: the archive's default printer, chosen from
// the installed printers or erased (Delete or Backspace), stored at once.
class F_SelezioneStampante : public QDialog {
    Q_OBJECT
  public:
    explicit F_SelezioneStampante(Contesto& contesto, QWidget* parent = nullptr);
    ~F_SelezioneStampante() override;

    // Stores the box's text as the default printer and refreshes the run's printer.
    void prnDocs_Click();

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    Ui::F_SelezioneStampante* ui;
    Contesto& c_;
};
