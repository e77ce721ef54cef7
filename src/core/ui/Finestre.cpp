/*
 * Helpers that windows and dialogs share for placement, fixed size, tooltips, key filtering, font
 * fitting and the wait cursor. They keep no state of their own: they act on the widget, event, key
 * or font they are given, and Clessidra acts on the application's cursor stack.
 * SuggerimentiSoloSeAttivi alone leaves an object behind, an event filter that the window owns.
 */
#include "core/ui/Finestre.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace {
class SuggerimentiAttivi : public QObject {
  public:
    using QObject::QObject;

  protected:
    // The cast is unchecked, so this filter may only be installed on widgets. Returning false lets
    // other events go on to the button.
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::ToolTip && !static_cast<QWidget*>(oggetto)->isEnabled()) {
            // Taken here, so that the frame behind the button does not show its own either.
            QToolTip::hideText();
            evento->accept();
            return true;
        }
        return false;
    }
};
}  // namespace

void CentraFinestra(QWidget* finestra) {
    const QScreen* schermo =
        finestra->screen() ? finestra->screen() : QGuiApplication::primaryScreen();
    if (schermo == nullptr) {
        return;
    }
    const QRect area = schermo->availableGeometry();
    const QSize dimensione =
        finestra->frameSize().isValid() ? finestra->frameSize() : finestra->size();
    // Integer division makes 200 / 15 equal 13 pixels: in an area 1040 high, a window 400 high
    // starts 320 - 13 = 307 below the top.
    finestra->move(area.x() + (area.width() - dimensione.width()) / 2,
                   area.y() + (area.height() - dimensione.height()) / 2 - 200 / 15);
}

void SuggerimentiSoloSeAttivi(QWidget* finestra) {
    // The window is the parent, so the filter lives until the window is destroyed.
    auto* filtro = new SuggerimentiAttivi(finestra);
    for (QAbstractButton* pulsante : finestra->findChildren<QAbstractButton*>()) {
        pulsante->installEventFilter(filtro);
    }
}

void DialogoFisso(QDialog* dialogo) {
    dialogo->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
    // Freezes the size of this moment, so the dialog must have its final size before the call.
    dialogo->setFixedSize(dialogo->size());
    dialogo->setModal(true);
}

bool PressioneInvio(const QEvent* evento) {
    if (evento->type() != QEvent::KeyPress) {
        return false;
    }
    const int tasto = static_cast<const QKeyEvent*>(evento)->key();
    return tasto == Qt::Key_Return || tasto == Qt::Key_Enter;
}

bool TastoDiScelta(int tasto) {
    switch (tasto) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_F4:
            return true;
        default:
            return false;
    }
}

QFont CarattereCheContiene(const QFont& carattere, const QString& testo, int spazio) {
    QFont adatto = carattere;
    // Shrinks by half a point at a time and gives up near 4 points, even if the text is still too
    // wide. A font sized in pixels has a point size of -1 and comes back unchanged.
    while (adatto.pointSizeF() > 4.0 && QFontMetrics(adatto).horizontalAdvance(testo) > spazio) {
        adatto.setPointSizeF(adatto.pointSizeF() - 0.5);
    }
    return adatto;
}

void Clessidra(bool mostra) {
    if (mostra) {
        // Override cursors stack up, so each call with true needs its own call with false.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}
