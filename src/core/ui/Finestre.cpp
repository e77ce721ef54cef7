#include "core/ui/Finestre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentraFinestra(QWidget* finestra) {
    const QScreen* schermo =
        finestra->screen() ? finestra->screen() : QGuiApplication::primaryScreen();
    if (schermo == nullptr) {
        return;
    }
    const QRect area = schermo->availableGeometry();
    const QSize dimensione =
        finestra->frameSize().isValid() ? finestra->frameSize() : finestra->size();
    finestra->move(area.x() + (area.width() - dimensione.width()) / 2,
                   area.y() + (area.height() - dimensione.height()) / 2 - 200 / 15);
}
