/*
 * Draws the items of a comparison list, each a word with a red number line beneath it, and
 * provides the combo box that shows them. The delegate paints the open list and the combo's
 * paintEvent paints the closed box; both go through cbDateTypeDrawItem, so an item looks the same
 * in either place. The item's row alone selects the picture, so the words given to SetWords must
 * come in the order of the cases there.
 */
#include "wizard/comparecombo.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "forms/formutil.h"

namespace tidro {

namespace {

// One number line picture in a rectangle with exclusive right and bottom edges.
class TNumberLine {
 public:
  // M is the left edge of a 4-pixel square centred in the width, and Q a quarter of the width: for
  // L = 0 and R = 100 they are 48 and 25. The constructor also sets the red pen, replacing the
  // caller's.
  TNumberLine(QPainter& P, int L, int R, int B) : P_(P), L_(L), R_(R), B_(B) {
    M = (L + R - 4) / 2;
    Q = (R - L) / 4;
    Solid();
  }
  int L() const { return L_; }
  int R() const { return R_; }
  int M, Q;

  void Dotted(int X1, int X2) { Line(X1, X2, 1, Qt::DotLine); }
  void Thick(int X1, int X2) { Line(X1, X2, 2, Qt::SolidLine); }
  void Marker(int X, bool Filled) {
    // The first corner is repeated because a polyline does not close itself. The square spans B_ -
    // 5 to B_ - 1, which puts the line at B_ - 3 through its middle.
    const QPoint corners[5] = {
        {X, B_ - 5}, {X + 4, B_ - 5}, {X + 4, B_ - 1}, {X, B_ - 1}, {X, B_ - 5}};
    if (Filled) {
      P_.setBrush(Qt::red);
      P_.drawPolygon(corners, 5);
      P_.setBrush(Qt::NoBrush);
    } else {
      P_.drawPolyline(corners, 5);
    }
  }

 private:
  void Solid() { P_.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::FlatCap)); }
  void Line(int X1, int X2, int Width, Qt::PenStyle Style) {
    // The end point is not drawn, as a line to a point leaves that point out.
    if (X2 <= X1) return;
    QPen pen(Qt::red, Width, Style, Qt::FlatCap);
    if (Style == Qt::DotLine) pen.setDashPattern({1, 1});
    P_.setPen(pen);
    P_.drawLine(X1, B_ - 3, X2, B_ - 3);
    // Restores the thin solid pen that Marker relies on but does not set itself.
    Solid();
  }

  QPainter& P_;
  int L_, R_, B_;
};

}  // namespace

void cbDateTypeDrawItem(QPainter& Painter, const QRect& Rect, int Index, const QString& Word,
                        bool Selected, const QPalette& Palette, const QFont& Font) {
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.fillRect(Rect, Palette.brush(Selected ? QPalette::Highlight : QPalette::Base));
  Painter.setFont(Font);
  Painter.setPen(Palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
  const int L = Rect.left(), T = Rect.top();
  // Computed from the width and height because QRect::right() and bottom() lie one pixel short of
  // the exclusive edges needed here.
  const int R = Rect.left() + Rect.width(), B = Rect.top() + Rect.height();
  // The word has to be drawn before TNumberLine is created, which changes the pen to red.
  Painter.drawText(QRect(L + 2, T, R - L - 2, B - T), Qt::AlignLeft | Qt::AlignTop, Word);

  TNumberLine n(Painter, L, R, B);
  const int m = n.M, q = n.Q;
  // Each line after a marker starts 4 pixels on, at the square's right edge. With L = 0 and R =
  // 100, "between" has markers at 23 and 73 and a thick line from 27 to 73. Any other index shows
  // the word alone.
  switch (Index) {
    case 0:  // exactly
      n.Dotted(L, m);
      n.Marker(m, true);
      n.Dotted(m + 4, R);
      break;
    case 1:  // below
      n.Thick(L, m);
      n.Marker(m, false);
      n.Dotted(m + 4, R);
      break;
    case 2:  // above
      n.Dotted(L, m);
      n.Marker(m, true);
      n.Thick(m + 4, R);
      break;
    case 3:  // between
      n.Dotted(L, m - q);
      n.Marker(m - q, true);
      n.Thick(m - q + 4, m + q);
      n.Marker(m + q, false);
      n.Dotted(m + q + 4, R);
      break;
    case 4:  // not between
      n.Thick(L, m - q);
      n.Marker(m - q, false);
      n.Dotted(m - q + 4, m + q);
      n.Marker(m + q, true);
      n.Thick(m + q + 4, R);
      break;
    default:
      break;
  }
  Painter.restore();
}

void TCompareDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                             const QModelIndex& Index) const {
  cbDateTypeDrawItem(*Painter, Option.rect, Index.row(), Index.data(Qt::DisplayRole).toString(),
                     (Option.state & QStyle::State_Selected) != 0, Option.palette, Option.font);
}

QSize TCompareDelegate::sizeHint(const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
  // The width still comes from the text, while the fixed height makes list items match the closed
  // box.
  return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), TCompareCombo::ItemHeight);
}

TCompareCombo::TCompareCombo(QWidget* Parent) : QComboBox(Parent) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(8 * FormScale());
  setFont(font);
  setItemDelegate(new TCompareDelegate(this));
}

void TCompareCombo::SetWords(const char* const* Words, int Count) {
  clear();
  for (int i = 0; i < Count; ++i)
    addItem(QString::fromUtf8(Words[i]));
  // Adding the first item to an empty combo box selects it, so the selection has to be cleared
  // after the loop.
  setCurrentIndex(-1);
}

void TCompareCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style draws only the frame and arrow here; the item itself is painted further down.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;
  QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The closed box shows the chosen item as the list does, in the height of one item.
  if (field.height() > ItemHeight) field.setTop(field.top() + (field.height() - ItemHeight) / 2);
  // setTop leaves the bottom edge in place, so the height is set afterwards: a field 24 high moves
  // its top down by 3 and is then cut to 18, leaving 3 below.
  field.setHeight(qMin(field.height(), ItemHeight));
  QPalette palette = this->palette();
  // cbDateTypeDrawItem asks for colours without naming a group, so the group must be set here for
  // a disabled box to look disabled.
  if (!isEnabled()) palette.setCurrentColorGroup(QPalette::Disabled);
  cbDateTypeDrawItem(painter, field, currentIndex(), currentText(), hasFocus() && isEnabled(),
                     palette, font());
}

}  // namespace tidro
