/*
 * Puts up a topmost notice with the hourglass while the program is busy, and takes both down
 * through a zero-length timer. The hourglass is set only when the window goes from hidden to
 * shown, and given back only in Nascondi if the window was visible, so the two calls stay paired.
 */
#include "archive/ui/AvvisoLavoro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWindow>

#include "core/ui/Finestre.h"
#include "ui_AvvisoLavoro.h"

AvvisoLavoro::AvvisoLavoro(QWidget* parent) : QWidget(parent), ui(new Ui::AvvisoLavoro) {
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    nascondi_.setSingleShot(true);
    // Fires once control is back in the event loop; a Mostra with text before then cancels it.
    nascondi_.setInterval(0);
    connect(&nascondi_, &QTimer::timeout, this, &AvvisoLavoro::Nascondi);
}

AvvisoLavoro::~AvvisoLavoro() {
    Nascondi();
    delete ui;
}

void AvvisoLavoro::Nascondi() {
    nascondi_.stop();
    if (isVisible()) {
        hide();
        Clessidra(false);
    }
}

void AvvisoLavoro::Mostra(const QString& testo) {
    if (testo.isEmpty()) {
        if (isVisible()) {
            nascondi_.start();
        }
        return;
    }
    nascondi_.stop();
    ui->lblAvviso->setText(testo);
    if (!isVisible()) {
        CentraFinestra(this);
        show();
        Clessidra(true);
        // A window just shown is painted only once the window system has put it on screen:
        // waits for that (briefly), taking no input meanwhile.
        const QDeadlineTimer limite(500);
        while (windowHandle() && !windowHandle()->isExposed() && !limite.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        }
    }
    repaint();
}
