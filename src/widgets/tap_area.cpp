/*
 * Keeps one press flag between the press and the release, which together decide whether a tap is
 * emitted.
 */
#include "widgets/tap_area.h"

#include <QMouseEvent>

namespace zv {

void TapArea::setTappable(bool tappable) {
  if (_tappable == tappable) return;
  _tappable = tappable;
  if (passesOn()) _pressed = false;
  update();
}

void TapArea::mousePressEvent(QMouseEvent* event) {
  if (passesOn()) {
    QWidget::mousePressEvent(event);
    return;
  }
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
  update();
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
  if (!_pressed && passesOn()) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const bool tap = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before tapped() goes out, so a receiver finds the area already released.
  _pressed = false;
  event->accept();
  update();
  if (tap && _tappable) Q_EMIT tapped();
}

}  // namespace zv
