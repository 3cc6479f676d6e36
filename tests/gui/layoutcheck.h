// Whole layouts: every control a layout places lies inside its parent, overlaps none of its
// laid-out siblings and has at least the size it needs to show itself (its minimum size
// hint: a label's whole text, a button's whole caption).
#pragma once

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace tidro::test {

namespace detail {

inline bool InLayout(const QLayout* Layout, const QWidget* Widget) {
  if (!Layout) return false;
  for (int i = 0; i < Layout->count(); ++i) {
    QLayoutItem* item = Layout->itemAt(i);
    if (item->widget() == Widget) return true;
    if (item->layout() && InLayout(item->layout(), Widget)) return true;
  }
  return false;
}

inline std::string Name(const QWidget* W) {
  const QString name = W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className())
                                                 : W->objectName();
  return name.toStdString();
}

inline std::string Rect(const QRect& R) {
  return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) +
         "x" + std::to_string(R.height());
}

}  // namespace detail

// The faults of the window's layouts as it is shown now, one line each.
inline std::vector<std::string> LayoutFaults(QWidget* Window) {
  std::vector<std::string> faults;
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || !w->isVisibleTo(Window) ||
        !detail::InLayout(parent->layout(), w))
      continue;
    const std::string name = detail::Name(w) + " in " + detail::Name(parent);
    if (!parent->rect().contains(w->geometry()))
      faults.push_back(name + ": " + detail::Rect(w->geometry()) + " reaches outside " +
                       detail::Rect(parent->rect()));
    const QSizePolicy policy = w->sizePolicy();
    const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (policy.horizontalPolicy() != QSizePolicy::Ignored && w->width() < need.width())
      faults.push_back(name + ": " + std::to_string(w->width()) + " pixels wide, needs " +
                       std::to_string(need.width()));
    // A wrapping label needs the height of its lines at its width. A container of one is
    // judged by its controls (its own figure is a preferred height, not a minimum).
    const bool wraps = w->hasHeightForWidth();
    const int height = wraps ? w->heightForWidth(w->width()) : need.height();
    if ((!wraps || qobject_cast<QLabel*>(w)) && policy.verticalPolicy() != QSizePolicy::Ignored &&
        w->height() < height)
      faults.push_back(name + ": " + std::to_string(w->height()) + " pixels high, needs " +
                       std::to_string(height));
    for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other <= w || !other->isVisibleTo(Window) || other->isWindow() ||
          !detail::InLayout(parent->layout(), other))
        continue;
      if (w->geometry().intersects(other->geometry()))
        faults.push_back(name + " overlaps " + detail::Name(other));
    }
  }
  return faults;
}

// The faults one to a line, for a failure message ("" when there are none).
inline std::string Lines(const std::vector<std::string>& Faults) {
  std::string out;
  for (const auto& f : Faults)
    out += f + "\n";
  return out;
}

// With TIDRO_SHOT_DIR set, saves a picture of the window there as Name.png (for looking at
// layouts; the checks above do not need it).
inline void SaveShot(QWidget* Window, const QString& Name) {
  const QString dir = qEnvironmentVariable("TIDRO_SHOT_DIR");
  if (!dir.isEmpty()) Window->grab().save(QDir(dir).filePath(Name + QStringLiteral(".png")));
}

}  // namespace tidro::test
