// A panel that shows the hint of a disabled control under the pointer, followed by
// " (disabled)". A disabled control does not act on mouse movement (a disabled button even
// keeps it from its parent), so the panel watches the movement over itself and over every
// control in it, which it makes track the mouse, and looks up the child under the pointer.
#pragma once

#include <QPoint>
#include <QWidget>

namespace tidro {

class THintPanel : public QWidget {
  Q_OBJECT
 public:
  explicit THintPanel(QWidget* Parent);
  // The hint for a pointer at Pos (panel coordinates): the hint of the frontmost disabled
  // child there followed by " (disabled)"; empty when no child is there. Nullopt-like
  // result: *OverEnabled is set when an enabled child is there (its own hint shows then).
  QString HintAt(const QPoint& Pos, bool* OverEnabled) const;

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  // The pointer is at Pos (panel coordinates).
  void PointerAt(const QPoint& Pos);
  // A child under a resting pointer was enabled or disabled: the hint shown follows.
  void Refresh();

  QPoint LastPos_;
  bool HasPointer_ = false;
};

}  // namespace tidro
