#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace Ui {
class F_Fattura;
}
struct Contesto;

// One kept invoice as a readable page, drawn by the program, and saved back as the very file that
// was imported (a signed one with its envelope).
class F_Fattura : public QDialog {
    Q_OBJECT
  public:
    F_Fattura(Contesto& contesto, const QString& nomeFile, const QByteArray& originale,
              QWidget* parent = nullptr);
    ~F_Fattura() override;

    // The page's text, as the tests read it.
    QString TestoPagina() const;
    void SalvaOriginale_Click();

  private:
    Ui::F_Fattura* ui;
    Contesto& c_;
    QString nomeFile_;
    QByteArray originale_;
};

// Writes a kept file where the user chose, whole or not at all; a failure is told. True when
// written.
bool SalvaCopiaFile(Contesto& c, const QString& percorso, const QByteArray& dati);

// The file name to propose or write for a kept file: its last part only, without characters that
// name folders or drives, so that a name from a sender never leads outside the chosen folder.
QString NomeFileSicuro(const QString& nome);
