/*
 * Adds keyboard and screen-reader support to the program's windows and item views. A factory
 * registered once with Qt gives two window classes the Window role, an event filter turns menu
 * keys into context-menu requests, and two helpers report check changes and name controls.
 */
#include "app/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>

namespace tidro {

namespace {

// Qt offers factories a class name with the object; null means not handled here, so Qt goes on
// looking.
QAccessibleInterface* FrameFactory(const QString& ClassName, QObject* Object) {
  if (ClassName != QLatin1String("tidro::TMainForm") &&
      ClassName != QLatin1String("tidro::THelpForm"))
    return nullptr;
  auto* widget = qobject_cast<QWidget*>(Object);
  return widget ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

// Turns the popup-menu keys of a view into its context-menu request.
class TPopupMenuKeys : public QObject {
 public:
  // The view is also the parent, so it deletes the filter with itself.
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
    // A partly visible row uses its visible part: rows of pixels 90 to 109 in a viewport 100 high
    // give y = 94. No current item gives an invalid rectangle and keeps (1, 1).
    if (item.isValid() && View_->viewport()->rect().intersects(item))
      at = item.intersected(View_->viewport()->rect()).center();
    // The point is in viewport coordinates. Returning true then keeps the key from the view
    // itself.
    emit View_->customContextMenuRequested(at);
    return true;
  }

 private:
  QAbstractItemView* View_;
};

}  // namespace

void InstallAccessibleFrames() {
  // Guards against registering the factory again on later calls.
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(FrameFactory);
}

void AddPopupMenuKeys(QAbstractItemView* View) {
  View->installEventFilter(new TPopupMenuKeys(View));
}

void AnnounceCheckChange(QAbstractItemView* View, const QModelIndex& Index) {
  // Skips the search through the children when no assistive tool is active.
  if (!QAccessible::isActive() || !Index.isValid()) return;
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(View);
  if (!view) return;
  // The item's interface is the child of the view's that covers the item on screen.
  const QRect item = View->visualRect(Index);
  const QRect onScreen(View->viewport()->mapToGlobal(item.topLeft()), item.size());
  for (int i = 0; i < view->childCount(); ++i) {
    QAccessibleInterface* child = view->child(i);
    // Needs an exact match of screen rectangles; if no child matches, nothing is announced.
    if (!child || child->rect() != onScreen) continue;
    QAccessible::State changed;
    // Marks which state changed, not its new value, so checking and unchecking send the same
    // event.
    changed.checked = true;
    QAccessibleStateChangeEvent event(child, changed);
    QAccessible::updateAccessibility(&event);
    return;
  }
}

void NameControl(QWidget* Control, const QString& Name, QLabel* Label) {
  Control->setAccessibleName(Name);
  // The buddy link also lets the label's shortcut key move the focus to the control.
  if (Label) Label->setBuddy(Control);
}

}  // namespace tidro
