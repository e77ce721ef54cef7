#pragma once

#include <QDialog>
#include <QStringList>

#include "invoice/ImportazioneFatture.h"

namespace Ui {
class F_ImportaFatture;
}
struct Contesto;

// The import of electronic invoices: the files the user picks, the preview of every movement to
// be made (side, other party, due date, amount) with the duplicates, the skipped and the refused
// files, one confirmation, then the summary.
class F_ImportaFatture : public QDialog {
    Q_OBJECT
  public:
    explicit F_ImportaFatture(Contesto& contesto, QWidget* parent = nullptr);
    ~F_ImportaFatture() override;

    // The file dialog (several files); false when the user picked none.
    bool ScegliFile();
    // Reads `percorsi` too, and shows the preview of every file chosen so far.
    void AggiungiFile(const QStringList& percorsi);

    const PianoImportazione& Piano() const { return piano_; }
    // Whether the import wrote movements (the schedule is then refreshed).
    bool Importato() const { return importato_; }
    const RiepilogoImportazione& Riepilogo() const { return riepilogo_; }

    // The folder the file dialog opens in, kept for the run.
    static QString& UltimaCartella();

  private:
    void Mostra();
    void Importa_Click();

    Ui::F_ImportaFatture* ui;
    Contesto& c_;
    QStringList percorsi_;
    PianoImportazione piano_;
    RiepilogoImportazione riepilogo_;
    bool importato_ = false;
};
