#pragma once

#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>

#include "calendar/Calendario.h"

namespace Ui {
class F_Calendario;
}
class QComboBox;
class QPushButton;
struct Contesto;

// The calendar date picker: one month as a grid of day buttons, Monday first. Opened modally by
// the date boxes of the main window; the date confirmed comes back in Contesto::DataCalendario,
// which stays empty when the user cancels or closes the window.
class F_Calendario : public QDialog {
    Q_OBJECT
  public:
    // The clock gives "now"; empty means the system clock. Tests pass a fixed one.
    using Orologio = std::function<QDateTime()>;

    // Loads the window: DataCalendario emptied, today selected, today's month shown.
    explicit F_Calendario(Contesto& c, QWidget* parent = nullptr, Orologio orologio = {});
    ~F_Calendario() override;

    // Shows the calendar modally and returns the date text confirmed (dd/MM/yyyy), also left in
    // c.DataCalendario; empty when the user cancelled or closed the window.
    static QString Scegli(Contesto& c, QWidget* parent = nullptr, Orologio orologio = {});

    // Day button k (0 to 42; 0 is never shown).
    QPushButton* giorno(int k) const { return giorno_.at(static_cast<std::size_t>(k)); }
    // The grid as last filled.
    const GrigliaCalendario& Griglia() const { return griglia_; }

  public Q_SLOTS:
    // Fills the day buttons for the month and year in the boxes; boxes left empty get today's.
    void CompilaCalendario();
    // Fills the month and year lists.
    void PreparaCalandario();

    void Command1_Click();  // confirm
    void Command2_Click();  // cancel
    void prec_Click();
    void succ_Click();
    void oggi_Click();
    void giorno_Click(int k);
    void Timer1_Timer();

  public:
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

  private:
    QDate Oggi() const;
    void MostraMese(MeseAnno m);

    Ui::F_Calendario* ui;
    Contesto& c_;
    Orologio orologio_;
    std::array<QPushButton*, PulsantiGiorno + 1> giorno_{};
    QTimer Timer1;
    GrigliaCalendario griglia_;
    QPixmap sfondo_;
};
