#include "picker/pickimages.h"

#include <QPainter>
#include <QPainterPath>

namespace tidro {

namespace {

struct TFolderColours {
  QColor Fill, Tab, Line;
};

// All drawing is on a 16-unit grid; the painter is scaled for larger pixmaps.
void DrawFolder(QPainter& P, const TFolderColours& C) {
  P.setPen(QPen(C.Line, 1.0));
  // The tab behind the folder.
  QPainterPath Tab;
  Tab.moveTo(1.5, 3.5);
  Tab.lineTo(1.5, 2.5);
  Tab.lineTo(6.5, 2.5);
  Tab.lineTo(7.5, 3.5);
  Tab.lineTo(7.5, 4.5);
  Tab.closeSubpath();
  P.setBrush(C.Tab);
  P.drawPath(Tab);
  // The body.
  P.setBrush(C.Fill);
  P.drawRect(QRectF(1.5, 4.5, 13, 9));
  // A light edge along the top of the body gives it depth.
  P.setPen(QPen(C.Fill.lighter(140), 1.0));
  P.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
}

// A plus sign on a white badge in the lower right corner.
void DrawPlus(QPainter& P) {
  P.setPen(QPen(QColor(40, 40, 40), 1.0));
  P.setBrush(Qt::white);
  P.drawRect(QRectF(7.5, 7.5, 8, 8));
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0, 0, 0));
  P.drawRect(QRectF(11, 9, 1, 5));
  P.drawRect(QRectF(9, 11, 5, 1));
}

void DrawBox(QPainter& P, bool Ticked) {
  P.setPen(QPen(QColor(64, 64, 64), 1.0));
  P.setBrush(Qt::white);
  P.drawRect(QRectF(1.5, 1.5, 13, 13));
  if (!Ticked) return;
  QPainterPath Tick;
  Tick.moveTo(4, 8);
  Tick.lineTo(7, 11);
  Tick.lineTo(12.5, 4.5);
  QPen Pen(QColor(0, 0, 0), 2.0);
  Pen.setCapStyle(Qt::SquareCap);
  Pen.setJoinStyle(Qt::MiterJoin);
  P.setPen(Pen);
  P.setBrush(Qt::NoBrush);
  P.drawPath(Tick);
}

const TFolderColours kGreen{QColor(76, 175, 80), QColor(56, 142, 60), QColor(27, 94, 32)};
const TFolderColours kRed{QColor(229, 57, 53), QColor(198, 40, 40), QColor(127, 0, 0)};
const TFolderColours kYellow{QColor(253, 216, 53), QColor(249, 168, 37), QColor(150, 110, 0)};
const TFolderColours kGrey{QColor(189, 189, 189), QColor(158, 158, 158), QColor(97, 97, 97)};

void DrawImage(QPainter& P, int Index) {
  switch (Index) {
    case 0:
    case 7:
      DrawFolder(P, kGreen);
      DrawPlus(P);
      break;
    case 1:
      DrawFolder(P, kRed);
      DrawPlus(P);
      break;
    case 2:
      DrawFolder(P, kGreen);
      break;
    case 3:
      DrawFolder(P, kYellow);
      break;
    case 4:
      DrawFolder(P, kGrey);
      break;
    case 5:
      DrawBox(P, true);
      break;
    case 6:
      DrawBox(P, false);
      break;
  }
}

QPixmap Render(int Index, int Pixels) {
  QPixmap Pixmap(Pixels, Pixels);
  Pixmap.fill(Qt::transparent);
  QPainter P(&Pixmap);
  // Crisp one-pixel lines at 16 pixels; smooth edges when scaled up.
  P.setRenderHint(QPainter::Antialiasing, Pixels != TPickImages::Size);
  P.scale(Pixels / double(TPickImages::Size), Pixels / double(TPickImages::Size));
  DrawImage(P, Index);
  return Pixmap;
}

}  // namespace

TPickImages::TPickImages() {
  for (int i = 0; i < int(Icons_.size()); ++i) {
    // A selected node shows the same picture, never a tinted one.
    for (QIcon::Mode Mode : {QIcon::Normal, QIcon::Selected, QIcon::Active}) {
      Icons_[i].addPixmap(Render(i, Size), Mode);
      Icons_[i].addPixmap(Render(i, 2 * Size), Mode);
    }
  }
}

}  // namespace tidro
