/*
 * Warps the real cursor and confirms each warp through an application-wide event filter, while
 * clicks and keys are synthesized with QTest on the window found at the same point. `moveTo` is
 * the base of every move: it stores the target in `_at`, waits until `_lastDelivered` matches it,
 * then calls `_settle`. Clicks, keys and widget lookups work from `_at`, not from the live cursor,
 * so a move has to come before them.
 */
#include "real_window/real_pointer.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <utility>

namespace zv::test {

namespace {

// The window system answers a warp within a few milliseconds; a move it never delivers means the
// point lies outside every window of the application.
constexpr int kDeliveryTimeoutMs = 2000;

// An open popup wins even when the point lies outside it, as popups take the application's mouse
// input.
QWindow* windowAt(QPoint global) {
  if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr) return popup->windowHandle();
  if (QWidget* top = QApplication::topLevelAt(global); top != nullptr) return top->windowHandle();
  return nullptr;
}

}  // namespace

RealPointer::RealPointer(std::function<void()> settle) : _settle(std::move(settle)), _at(QCursor::pos()) {
  qApp->installEventFilter(this);
}

RealPointer::~RealPointer() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool RealPointer::eventFilter(QObject* watched, QEvent* event) {
  // What the window system delivered reaches the window first, whatever widget is under it.
  if (watched->isWindowType()) {
    if (event->type() == QEvent::MouseMove)
      _lastDelivered = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    else if (event->type() == QEvent::Enter)
      _lastDelivered = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
  }
  // Returning false lets the event go on to its receiver; the filter only observes.
  return false;
}

bool RealPointer::waitFor(const std::function<bool()>& reached, int timeoutMs) {
  if (reached()) return true;
  bool late = false;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&late] { late = true; });
  bound.start(timeoutMs);
  while (!late) {
    // Blocks until something arrives; `bound` guarantees a wake-up at the deadline even if nothing
    // else does.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // processEvents leaves deleteLater requests pending here, so they are carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (reached()) return true;
  }
  return reached();
}

bool RealPointer::moveTo(QPoint global) {
  _at = global;
  bool delivered = true;
  // Warping to where the cursor already stands would bring no event, and the wait would run to its
  // timeout.
  if (QCursor::pos() != global) {
    // Clears the previous report, so that an old delivery at the same point cannot end the wait.
    _lastDelivered = QPoint(-1, -1);
    QCursor::setPos(global);
    delivered = waitFor([&] { return _lastDelivered == global; }, kDeliveryTimeoutMs);
  }
  _settle();
  return delivered;
}

bool RealPointer::glideTo(QPoint global, int steps) {
  const QPoint from = _at;
  bool delivered = true;
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // From (0,0) to (10,5) in 4 steps this visits (3,1), (5,3), (8,4) and (10,5). `from` is fixed
    // beforehand because `moveTo` overwrites `_at`.
    const QPoint step(static_cast<int>(std::lround(from.x() + (global.x() - from.x()) * t)),
                      static_cast<int>(std::lround(from.y() + (global.y() - from.y()) * t)));
    // `moveTo` stands on the left so that a failed step does not short-circuit the later ones.
    delivered = moveTo(step) && delivered;
  }
  return delivered;
}

bool RealPointer::moveOnto(const QWidget& widget) { return moveOnto(widget, widget.rect().center()); }

bool RealPointer::moveOnto(const QWidget& widget, QPoint local) { return moveTo(widget.mapToGlobal(local)); }

bool RealPointer::glideOnto(const QWidget& widget, int steps) {
  return glideTo(widget.mapToGlobal(widget.rect().center()), steps);
}

void RealPointer::click(Qt::MouseButton button) {
  QWindow* window = windowAt(_at);
  if (window == nullptr) return;
  QTest::mouseClick(window, button, Qt::NoModifier, window->mapFromGlobal(_at));
  _settle();
}

void RealPointer::doubleClick() {
  QWindow* window = windowAt(_at);
  if (window == nullptr) return;
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(_at));
  _settle();
}

void RealPointer::key(Qt::Key key) {
  QWindow* window = windowAt(_at);
  if (window == nullptr) return;
  QTest::keyClick(window, key);
  _settle();
}

QWidget* RealPointer::widgetUnder() const { return QApplication::widgetAt(_at); }

bool RealPointer::isOver(const QWidget& widget) const {
  const QWidget* under = widgetUnder();
  return under != nullptr && (under == &widget || widget.isAncestorOf(under));
}

std::string RealPointer::describeUnder() const {
  std::string text;
  // Walks from the innermost widget outwards, giving text such as "QLabel#title < QWidget".
  for (const QWidget* widget = widgetUnder(); widget != nullptr; widget = widget->parentWidget()) {
    if (!text.empty()) text += " < ";
    text += widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) text += "#" + widget->objectName().toStdString();
  }
  return text.empty() ? std::string("nothing") : text;
}

}  // namespace zv::test
