#pragma once

#include <QTimer>
#include <QWidget>

namespace Ui {
class Attendere;
}

// The small notice "Attendere... Database Occupato": shown, without blocking, at each busy
// failure, and closed by itself half a second later.
class Attendere : public QWidget {
    Q_OBJECT
  public:
    explicit Attendere(QWidget* parent = nullptr);
    ~Attendere() override;

    // Shows the notice if hidden, restarts its half second and paints it at once.
    void Mostra();

  private:
    Ui::Attendere* ui;
    QTimer timer_;
};
