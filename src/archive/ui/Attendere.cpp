/*
 * Puts up a centred, always-on-top notice that a single-shot timer closes after 500 ms.
 */
#include "archive/ui/Attendere.h"

#include "core/ui/Finestre.h"
#include "ui_Attendere.h"

Attendere::Attendere(QWidget* parent) : QWidget(parent), ui(new Ui::Attendere) {
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    CentraFinestra(this);
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(500);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::close);
}

Attendere::~Attendere() {
    delete ui;
}

void Attendere::Mostra() {
    if (!isVisible()) {
        show();
        timer_.start();
    }
    // Paints synchronously, without waiting for the event loop, which the timer still needs to
    // close the notice.
    repaint();
}
