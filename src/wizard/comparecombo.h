// The comparison lists of the restriction panel: each item shows its word and, below it, a
// small red number line picture of the comparison (the part that is accepted thick, the
// part that is rejected dotted, a filled square for a bound that belongs to the accepted
// range, an open one for a bound that does not). The picture depends only on the index.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

class QPainter;

namespace tidro {

// Paints item Index into Rect (the word at the top left, the picture along the bottom).
void cbDateTypeDrawItem(QPainter& Painter, const QRect& Rect, int Index, const QString& Word,
                        bool Selected, const QPalette& Palette, const QFont& Font);

// The painter of the items in the open list.
class TCompareDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

// A fixed list whose items are painted as above, in the open list and in the closed box.
class TCompareCombo : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int ItemHeight = 18;
  explicit TCompareCombo(QWidget* Parent);
  // Replaces the items; leaves nothing selected.
  void SetWords(const char* const* Words, int Count);

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace tidro
