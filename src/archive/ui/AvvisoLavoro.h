#pragma once

#include <QTimer>
#include <QWidget>

namespace Ui {
class AvvisoLavoro;
}

// The notice of a long piece of work the program does on its own (an older archive prepared at
// its first opening), shown with the hourglass while nothing else is on screen to say why the
// program waits.
class AvvisoLavoro : public QWidget {
    Q_OBJECT
  public:
    explicit AvvisoLavoro(QWidget* parent = nullptr);
    ~AvvisoLavoro() override;

    // Shows `testo` and paints it before returning, since the work that follows holds the
    // program until it ends; an empty text takes the notice and the hourglass away as soon as
    // the program is free again, so that two pieces of work in a row show one notice.
    void Mostra(const QString& testo);

  private:
    void Nascondi();

    Ui::AvvisoLavoro* ui;
    QTimer nascondi_;
};
