#pragma once

#include <QDialog>
#include <QList>

#include "schedule/MovimentiCsv.h"

namespace Ui {
class F_ImportaCsv;
}
struct Contesto;

// The preview of a CSV file of movements before anything is saved: every row with what it gives
// or why it cannot be saved, named by its line. "Salva" stores the valid rows in one transaction,
// after asking when some rows are left out; accepted once saved, the keys in Chiavi().
class F_ImportaCsv : public QDialog {
    Q_OBJECT
  public:
    F_ImportaCsv(Contesto& contesto, ImportazioneCsv importazione, const QString& file,
                 QWidget* parent = nullptr);
    ~F_ImportaCsv() override;

    const QList<qint64>& Chiavi() const { return chiavi_; }

  private:
    void Salva_Click();

    Ui::F_ImportaCsv* ui;
    Contesto& c_;
    ImportazioneCsv importazione_;
    QList<qint64> chiavi_;
};
