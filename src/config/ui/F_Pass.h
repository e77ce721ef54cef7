#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class F_Pass;
}
struct Contesto;

// Every typed password character is shown as "#".
inline const QString MascheraPassword =
    QStringLiteral("QLineEdit { lineedit-password-character: 35; }");

// The password prompt of an archive that has one: the right password closes it accepted and sets
// PasswordVerificata; a wrong one ("PASSWORD ERRATA") or Annulla ends the program. Closing it any
// other way leaves PasswordVerificata false, and the caller ends the program.
class F_Pass : public QDialog {
    Q_OBJECT
  public:
    explicit F_Pass(Contesto& contesto, QWidget* parent = nullptr);
    ~F_Pass() override;

    void Command1_Click();  // Conferma (also Enter in the box)
    void Command2_Click();  // Annulla

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    Ui::F_Pass* ui;
    Contesto& c_;
};

// The prompt as the password gate wants it: shows F_Pass modally, true when accepted.
bool ChiediPasswordConFinestra(Contesto& c);
