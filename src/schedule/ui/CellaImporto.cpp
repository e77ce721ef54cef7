/*
 * Takes the base class's cell option and replaces its font with the one CarattereCheContiene picks
 * for the cell's free width, so an amount is painted whole.
 */
#include "schedule/ui/CellaImporto.h"

#include <QApplication>
#include <QStyle>

#include "core/ui/Finestre.h"

void CellaImporto::initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const {
    QStyledItemDelegate::initStyleOption(opzione, indice);
    if (opzione->rect.width() <= 0 || opzione->text.isEmpty()) {
        return;
    }
    // The style keeps a margin on each side of a cell's text.
    const QStyle* stile = opzione->widget ? opzione->widget->style() : QApplication::style();
    // With a style margin of 2 this gives 6 pixels, so a cell 80 wide leaves 73 for the text.
    const int margine =
        2 * (stile->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opzione->widget) + 1);
    opzione->font =
        CarattereCheContiene(opzione->font, opzione->text, opzione->rect.width() - margine - 1);
    opzione->fontMetrics = QFontMetrics(opzione->font);
    opzione->textElideMode = Qt::ElideNone;
}
