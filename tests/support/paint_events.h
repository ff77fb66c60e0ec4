#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace zv::test {

// The paint events one widget receives from now on, and the region they cover together: what a
// window repaints of it, frame after frame.
class PaintEvents final : public QObject {
 public:
  explicit PaintEvents(QWidget& widget) { widget.installEventFilter(this); }

  int count = 0;
  QRegion region;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
      region += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
};

}  // namespace zv::test
