#include "wizard/hintpanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusTipEvent>

#include "forms/formutil.h"
#include "junktypes/typewizrules.h"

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
    hint = enabled ? QString() : Q(PointerHint(S(child->statusTip()), false));
  }
  if (OverEnabled) *OverEnabled = found && enabled;
  return hint;
}

bool THintPanel::event(QEvent* Event) {
  if (Event->type() == QEvent::Leave) HasPointer_ = false;
  // A child is polished before it is first shown, with the controls it is made of.
  if (Event->type() == QEvent::ChildPolished) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(Event)->child())) {
      QList<QWidget*> parts = child->findChildren<QWidget*>();
      parts.prepend(child);
      for (QWidget* part : parts) {
        part->setMouseTracking(true);
        part->removeEventFilter(this);
        part->installEventFilter(this);
      }
    }
  }
  return QWidget::event(Event);
}

bool THintPanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::EnabledChange) Refresh();
  if (Event->type() == QEvent::MouseMove) {
    auto* part = static_cast<QWidget*>(Watched);
    PointerAt(part->mapTo(this, static_cast<QMouseEvent*>(Event)->position().toPoint()));
  }
  return QWidget::eventFilter(Watched, Event);
}

void THintPanel::mouseMoveEvent(QMouseEvent* Event) {
  PointerAt(Event->position().toPoint());
  QWidget::mouseMoveEvent(Event);
}

void THintPanel::PointerAt(const QPoint& Pos) {
  LastPos_ = Pos;
  HasPointer_ = true;
  bool overEnabled = false;
  const QString hint = HintAt(Pos, &overEnabled);
  // Over an enabled child its own hint is shown; elsewhere the panel's hint replaces the
  // current one (empty over the bare panel).
  if (!overEnabled) {
    QStatusTipEvent tip(hint);
    QCoreApplication::sendEvent(this, &tip);
  }
}

void THintPanel::Refresh() {
  if (!HasPointer_ || !isVisible()) return;
  bool overEnabled = false;
  QString hint = HintAt(LastPos_, &overEnabled);
  if (overEnabled) {
    // The control under the pointer has just become enabled: its own hint, as on entering it.
    for (QObject* object : children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child && !qobject_cast<QLabel*>(child) && !child->isHidden() &&
          child->geometry().contains(LastPos_))
        hint = child->statusTip();
    }
  }
  QStatusTipEvent tip(hint);
  QCoreApplication::sendEvent(this, &tip);
}

}  // namespace tidro
