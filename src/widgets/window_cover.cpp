/*
 * Keeps a child widget stretched over its parent by filtering the parent's resize events; after
 * each resize the geometry is set first, so `relayout` can already work with the new size.
 */
#include "widgets/window_cover.h"

#include <QEvent>

namespace zv {

void WindowCover::coverWindow() {
  if (QWidget* window = parentWidget()) {
    window->installEventFilter(this);
    setGeometry(window->rect());
  } else {
    resize(1280, 720);
  }
  relayout();
}

void WindowCover::releaseWindow() {
  if (QWidget* window = parentWidget()) window->removeEventFilter(this);
}

bool WindowCover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zv
