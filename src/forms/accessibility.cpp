#include "forms/accessibility.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>

#include "forms/checkableitems.h"

namespace tidro {

namespace {

QAccessibleInterface* FrameFactory(const QString& ClassName, QObject* Object) {
  auto* widget = qobject_cast<QWidget*>(Object);
  if (!widget) return nullptr;
  if (ClassName == QLatin1String("tidro::TMainForm") ||
      ClassName == QLatin1String("tidro::THelpForm"))
    return new QAccessibleWidget(widget, QAccessible::Window);
  // The main window's two status panels sit in a plain widget: reported as the status bar.
  if (ClassName == QLatin1String("tidro::TStatusPanels"))
    return new QAccessibleWidget(widget, QAccessible::StatusBar);
  return nullptr;
}

void DrawFocusRings(QPainter* Painter, const QRect& Rect) {
  Painter->save();
  Painter->setBrush(Qt::NoBrush);
  Painter->setPen(QPen(QColor(0, 0, 0), 1));
  Painter->drawRect(Rect.adjusted(0, 0, -1, -1));
  Painter->setPen(QPen(QColor(255, 255, 255), 1));
  Painter->drawRect(Rect.adjusted(1, 1, -2, -2));
  Painter->restore();
}

// The frame of a focused text box, list or tree: two pixels of the text colour. A one-pixel
// ring only darkens the frame's own line, which is hard to see.
void DrawFrameRing(QPainter* Painter, const QRect& Rect, const QColor& Colour) {
  Painter->save();
  Painter->setBrush(Qt::NoBrush);
  Painter->setPen(QPen(Colour, 1));
  Painter->drawRect(Rect.adjusted(0, 0, -1, -1));
  Painter->drawRect(Rect.adjusted(1, 1, -2, -2));
  Painter->restore();
}

class TFocusStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                  const QWidget* Widget) const override {
    const int value = QProxyStyle::pixelMetric(Metric, Option, Widget);
    // Room for the frame ring: inside the frame the view paints over everything.
    if (Metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(Widget))
      return std::max(value, 2);
    return value;
  }

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
    // Always drawn, not only after a key moved the focus.
    if (Element == PE_FrameFocusRect) {
      DrawFocusRings(Painter, Option->rect);
      return;
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
  }

  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override {
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
    // A focused text box, list or tree shows a ring on its frame.
    if (Element == CE_ShapedFrame && Widget && Widget->hasFocus() &&
        qobject_cast<const QAbstractScrollArea*>(Widget))
      DrawFrameRing(Painter, Option->rect, Option->palette.color(QPalette::WindowText));
  }
};

// Turns the popup-menu keys of a view into its context-menu request.
class TPopupMenuKeys : public QObject {
 public:
  explicit TPopupMenuKeys(QAbstractItemView* View) : QObject(View), View_(View) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != View_ || Event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
    const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) return false;
    // At the current item where it shows, else at the top left of the list.
    QPoint at(1, 1);
    const QRect item = View_->visualRect(View_->currentIndex());
    if (item.isValid() && View_->viewport()->rect().intersects(item))
      at = item.intersected(View_->viewport()->rect()).center();
    emit View_->customContextMenuRequested(at);
    return true;
  }

 private:
  QAbstractItemView* View_;
};

}  // namespace

void InstallAccessibleFrames() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(FrameFactory);
  QAccessible::installFactory(CheckableItemsFactory);
}

QColor SelectionColour() {
  return QColor(0x1A, 0x5F, 0xB4);  // white on it: 6.3:1
}

void InstallVisibleFocus() {
  QApplication::setStyle(new TFocusStyle(QStyleFactory::create(QApplication::style()->name())));
  QPalette palette = QApplication::palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Highlight, SelectionColour());
    palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
  }
  QApplication::setPalette(palette);
}

void AddPopupMenuKeys(QAbstractItemView* View) {
  View->installEventFilter(new TPopupMenuKeys(View));
}

void AnnounceCheckChange(QAbstractItemView* View, const QModelIndex& Index) {
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* item = AccessibleItem(View, Index)) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void NameControl(QWidget* Control, const QString& Name, QLabel* Label) {
  Control->setAccessibleName(Name);
  if (Label) Label->setBuddy(Control);
}

}  // namespace tidro
