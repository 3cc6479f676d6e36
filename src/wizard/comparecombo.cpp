/*
 * Paints the items of a comparison list, a word with a red number line under it, through one
 * function for both places where an item is seen. TCompareDelegate calls it for the rows of the
 * open list, and the combo's paintEvent calls it for the closed box. The row index alone picks the
 * picture, so the order of the words given to SetWords has to match the order ComparePicture uses.
 */
#include "wizard/comparecombo.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "forms/formutil.h"
#include "junktypes/typewizrules.h"

namespace tidro {

namespace {

// Draws a line from X1 up to X2 (X2 itself left out, as a line to a point leaves that point
// out).
void DrawLine(QPainter& P, const TCompareLine& Line, int Y) {
  if (Line.X2 <= Line.X1) return;
  QPen pen(Qt::red, Line.Thick ? 2 : 1, Line.Thick ? Qt::SolidLine : Qt::DotLine, Qt::FlatCap);
  // Dash lengths count in pen widths, so this is one pixel on and one off.
  if (!Line.Thick) pen.setDashPattern({1, 1});
  P.setPen(pen);
  P.drawLine(Line.X1, Y, Line.X2, Y);
  P.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::FlatCap));
}

void DrawMarker(QPainter& P, const TCompareMarker& Marker, int B) {
  const int X = Marker.X;
  // B is one past the bottom row. With B = 18 the square spans rows 13 to 17, five pixels each
  // way; the first corner is repeated because a polyline does not close itself.
  const QPoint corners[5] = {{X, B - 5}, {X + 4, B - 5}, {X + 4, B - 1}, {X, B - 1}, {X, B - 5}};
  P.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::FlatCap));
  if (Marker.Filled) {
    P.setBrush(Qt::red);
    P.drawPolygon(corners, 5);
    P.setBrush(Qt::NoBrush);
  } else {
    P.drawPolyline(corners, 5);
  }
}

}  // namespace

void cbDateTypeDrawItem(QPainter& Painter, const QRect& Rect, int Index, const QString& Word,
                        bool Selected, const QPalette& Palette, const QFont& Font) {
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.fillRect(Rect, Palette.brush(Selected ? QPalette::Highlight : QPalette::Base));
  Painter.setFont(Font);
  Painter.setPen(Palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
  const int L = Rect.left(), T = Rect.top();
  // Left plus width, not QRect::right(), which is one less: R and B are exclusive edges.
  const int R = Rect.left() + Rect.width(), B = Rect.top() + Rect.height();
  Painter.drawText(QRect(L + 2, T, R - L - 2, B - T), Qt::AlignLeft | Qt::AlignTop, Word);

  // Lines and markers in the order the picture reads, left to right.
  const TComparePicture picture = ComparePicture(Index, L, R, B);
  // The two lists may differ in length, so each has its own index. A marker is drawn after the
  // line of the same position and so covers its end.
  size_t line = 0, marker = 0;
  while (line < picture.Lines.size() || marker < picture.Markers.size()) {
    if (line < picture.Lines.size()) DrawLine(Painter, picture.Lines[line++], picture.LineY);
    if (marker < picture.Markers.size()) DrawMarker(Painter, picture.Markers[marker++], B);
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
  // The width comes from the style, but the height is fixed, because the picture is laid out from
  // the item's bottom edge.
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
  // Qt selects the first item added to an empty combo box; this takes that choice back.
  setCurrentIndex(-1);
}

void TCompareCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;
  QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The closed box shows the chosen item as the list does, in the height of one item.
  if (field.height() > ItemHeight) field.setTop(field.top() + (field.height() - ItemHeight) / 2);
  // A field 24 high had its top lowered by 3, which left 21; cutting it to 18 leaves 3 pixels free
  // above and below.
  field.setHeight(qMin(field.height(), ItemHeight));
  QPalette palette = this->palette();
  // The item painter asks the palette for colours by role only, so the disabled group has to be
  // made current here.
  if (!isEnabled()) palette.setCurrentColorGroup(QPalette::Disabled);
  cbDateTypeDrawItem(painter, field, currentIndex(), currentText(), hasFocus() && isEnabled(),
                     palette, font());
}

}  // namespace tidro
