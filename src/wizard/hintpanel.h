// A panel that shows the hint of a disabled control under the pointer, followed by
// " (disabled)". A disabled control takes no mouse movement, so the movement reaches the
// panel, which looks up the child under the pointer itself.
#pragma once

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
  void mouseMoveEvent(QMouseEvent* Event) override;
};

}  // namespace tidro
