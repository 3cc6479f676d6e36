// The road from a search worker to the main thread in the desktop program: a blocking
// queued call into the Qt event loop.
#pragma once

#include <QObject>

#include "util/dispatcher.h"

namespace tidro {

class TQtDispatcher : public QObject, public IDispatcher {
  Q_OBJECT
 public:
  // Must be created on the main thread.
  explicit TQtDispatcher(QObject* Parent = nullptr);
  void RunOnMainAndWait(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
};

}  // namespace tidro
