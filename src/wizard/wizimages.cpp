/*
 * The list pictures are painted in code, once at 16 and once at 32 pixels, from a single set of
 * coordinates on a 16-unit grid.
 */
#include "wizard/wizimages.h"

#include <QPainter>
#include <QPixmap>

namespace tidro {

namespace {

QPixmap Draw(int Index, int Size) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  // At size 32 the factor is 2, so a pen 0.8 wide covers 1.6 pixels.
  p.scale(Size / 16.0, Size / 16.0);
  // The folder, lower right.
  const QColor body = Index == 1 ? QColor(0xD0, 0x30, 0x30) : QColor(0x30, 0xA0, 0x30);
  p.setPen(QPen(body.darker(150), 0.8));
  p.setBrush(body.lighter(115));
  p.drawRect(QRectF(3.5, 6.5, 12, 8.5));
  p.setBrush(body);
  p.drawPolygon(QPolygonF({{3.5, 6.5}, {4.5, 5}, {8, 5}, {9, 6.5}}));
  // The check box, upper left, in front.
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(0.5, 0.5, 8, 8));
  if (Index != 2) {
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{2.3, 4.5}, {3.9, 6.3}, {7, 2.4}}));
  }
  return pixmap;
}

}  // namespace

QIcon WizFolderIcon(int Index) {
  // An index outside 0 to 2 gives a null icon.
  if (Index < 0 || Index > 2) return {};
  QIcon icon;
  icon.addPixmap(Draw(Index, 16));
  icon.addPixmap(Draw(Index, 32));
  return icon;
}

}  // namespace tidro
