#include "wizard/hintpanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusTipEvent>

namespace tidro {

THintPanel::THintPanel(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
}

QString THintPanel::HintAt(const QPoint& Pos, bool* OverEnabled) const {
  QString hint;
  bool enabled = false;
  bool found = false;
  // Children in child order: the last one that holds the point is the one in front.
  for (QObject* object : children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // Labels are drawn on the panel itself and carry no hint of their own.
    if (!child || qobject_cast<QLabel*>(child) || child->isHidden()) continue;
    if (!child->geometry().contains(Pos)) continue;
    found = true;
    enabled = child->isEnabled();
    hint = enabled ? QString() : child->statusTip() + QStringLiteral(" (disabled)");
  }
  if (OverEnabled) *OverEnabled = found && enabled;
  return hint;
}

void THintPanel::mouseMoveEvent(QMouseEvent* Event) {
  bool overEnabled = false;
  const QString hint = HintAt(Event->position().toPoint(), &overEnabled);
  // Over an enabled child its own hint is shown; elsewhere the panel's hint replaces the
  // current one (empty over the bare panel).
  if (!overEnabled) {
    QStatusTipEvent tip(hint);
    QCoreApplication::sendEvent(this, &tip);
  }
  QWidget::mouseMoveEvent(Event);
}

}  // namespace tidro
