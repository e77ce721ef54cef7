#pragma once

#include <QStyledItemDelegate>

// An amount cell of the grid: the figure is drawn whole, in a smaller type when the column is
// too narrow for it, never cut or elided (a cut amount reads as another number).
class CellaImporto : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override;
};
