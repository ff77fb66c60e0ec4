/*
 * Keeps a stack of page widgets, all children of the navigator, and animates one change of it at a
 * time. A route's entry is built before the stack is touched, so a refused route leaves the stack
 * as it was. The stack then changes at once, and beginTransition plays the change on the page
 * coming in or going out, passing the route's transform to a graphics effect at each frame. When
 * the end timer fires or another navigation starts, finishTransition removes the effect, discards
 * the pages that left and lets settle match visibility to the stack.
 */
#include "navigation/app_navigator.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <exception>

#include "core/log/log.h"
#include "core/platform/free_memory.h"
#include "navigation/route_table.h"
#include "widgets/frame_ticker.h"

namespace zv {

namespace {

// Draws a page in its transition: faded and scaled about its centre, live, so an animated page
// keeps moving while it comes in.
class PageTransitionEffect final : public QGraphicsEffect {
 public:
  void setTransform(const PageTransform& transform) {
    _transform = transform;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    if (_transform.opacity <= 0.0) return;
    if (_transform.isIdentity()) {
      drawSource(painter);
      return;
    }
    QPoint offset;
    const QPixmap page = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (page.isNull()) return;
    // The pixmap is sized in device pixels: 1600 wide at a ratio of 2 gives a box 800 wide in
    // logical coordinates.
    const QRectF box(QPointF(offset), QSizeF(page.size()) / page.devicePixelRatio());
    painter->save();
    painter->setOpacity(painter->opacity() * _transform.opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the centre to the origin, scaling and moving back keeps the centre in place; scaling
    // alone would work from the painter's origin.
    painter->translate(box.center());
    painter->scale(_transform.scale, _transform.scale);
    painter->translate(-box.center());
    painter->drawPixmap(box.topLeft(), page);
    painter->restore();
  }

 private:
  PageTransform _transform{0.0, 1.0};
};

}  // namespace

// One opened screen. It is shared because a popped or replaced entry leaves the stack while the
// transition still needs its page and route. The page pointer does not own the widget and turns
// null when it is deleted.
struct AppNavigator::Entry {
  std::unique_ptr<PageRoute> route;
  QPointer<QWidget> page;
  Completer<RouteResult> result;
};

struct AppNavigator::Transition {
  bool forward = true;
  std::shared_ptr<Entry> entry;                  // coming in, or going out
  std::vector<std::shared_ptr<Entry>> replaced;  // shown beneath until the new page is in
  std::int64_t startMs = 0;
  std::int64_t durationMs = 0;
  QPointer<PageTransitionEffect> effect;
  Timer end;
  Subscription frames;
};

AppNavigator::AppNavigator(const RouteTable& routes, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _routes(routes), _frames(frames), _scheduler(frames.scheduler()) {
  setObjectName(QStringLiteral("appNavigator"));
}

AppNavigator::~AppNavigator() {
  _transition.reset();
  // Pages go first, top down, while the navigator they may look up is still whole.
  for (auto it = _stack.rbegin(); it != _stack.rend(); ++it) delete (*it)->page.data();
  // Whoever still waits for a screen's result is told it will not come.
  for (const auto& entry : _stack)
    if (!entry->result.isCompleted()) entry->result.fail("the navigator closed");
}

bool AppNavigator::openFirst(std::string_view routeName, RouteArgument argument) {
  auto entry = makeEntry(StandardPageRoute::named(std::string(routeName), std::move(argument)));
  if (entry == nullptr) return false;
  finishTransition();
  _stack.push_back(std::move(entry));
  settle();
  log::info("[Navigator] Opened on {}", routeName);
  Q_EMIT routesChanged();
  return true;
}

std::shared_ptr<AppNavigator::Entry> AppNavigator::makeEntry(std::unique_ptr<PageRoute> route) {
  const std::string name = route->name();
  // A builder carried by the route wins over the table's. The pointer may lead into the route,
  // which therefore has to outlive the call below.
  const PageBuilder* builder = route->page() ? &route->page() : _routes.find(name);
  if (builder == nullptr) {
    if (_routes.isPending(name)) {
      log::warning("[Navigator] No screen for {} yet; nothing opened", name);
    } else {
      log::warning("[Navigator] Unknown route {}; nothing opened", name);
    }
    return nullptr;
  }
  std::unique_ptr<QWidget> page;
  try {
    // RouteArgumentError is a std::exception too, so its handler has to come first for a refusal
    // to be logged as one.
    page = (*builder)(route->settings().argument);
  } catch (const RouteArgumentError& e) {
    log::warning("[Navigator] Refused to open {}: {}; nothing opened", name, e.what());
    return nullptr;
  } catch (const std::exception& e) {
    log::error("[Navigator] Could not open {}: {}", name, e.what());
    return nullptr;
  }
  if (page == nullptr) {
    log::error("[Navigator] {} made no page; nothing opened", name);
    return nullptr;
  }
  auto entry = std::make_shared<Entry>();
  entry->route = std::move(route);
  entry->page = page.release();
  entry->page->setParent(this);
  entry->page->setProperty("zvRouteName", QString::fromStdString(name));
  entry->page->setGeometry(rect());
  return entry;
}

std::optional<Future<RouteResult>> AppNavigator::pushRoute(std::unique_ptr<PageRoute> route) {
  // Has to come before beginTransition, which overwrites _transition: a transition still running
  // would never discard its pages. It is ended even when the new route is then refused.
  finishTransition();
  auto entry = makeEntry(std::move(route));
  if (entry == nullptr) return std::nullopt;
  _stack.push_back(entry);
  beginTransition(entry, true, {});
  Q_EMIT routesChanged();
  return entry->result.future();
}

std::optional<Future<RouteResult>> AppNavigator::replaceRoute(std::unique_ptr<PageRoute> route, RouteResult result) {
  finishTransition();
  auto entry = makeEntry(std::move(route));
  if (entry == nullptr) return std::nullopt;
  std::vector<std::shared_ptr<Entry>> replaced;
  if (_stack.empty()) {
    _stack.push_back(entry);
  } else {
    replaced.push_back(std::exchange(_stack.back(), entry));
  }
  const auto future = entry->result.future();
  // `replaced` is copied here because the loop below still needs the old entry. It holds at most
  // one, so `result` is moved from no more than once.
  beginTransition(entry, true, replaced);
  Q_EMIT routesChanged();
  // Last: whoever awaited the replaced screen may navigate again at once.
  for (auto& old : replaced) old->result.complete(std::move(result));
  return future;
}

void AppNavigator::popRoute(RouteResult result) {
  if (!canPop()) {
    log::warning("[Navigator] Nothing below {} to go back to; staying",
                 _stack.empty() ? std::string("the empty stack") : _stack.back()->route->name());
    return;
  }
  finishTransition();
  auto entry = _stack.back();
  _stack.pop_back();
  // settle hid this page while it was covered; it has to show again before the page above starts
  // to fade.
  if (QWidget* below = _stack.back()->page) below->show();
  beginTransition(entry, false, {});
  Q_EMIT routesChanged();
  entry->result.complete(std::move(result));
}

void AppNavigator::beginTransition(std::shared_ptr<Entry> entry, bool forward,
                                   std::vector<std::shared_ptr<Entry>> replaced) {
  auto transition = std::make_unique<Transition>();
  transition->forward = forward;
  transition->entry = entry;
  transition->replaced = std::move(replaced);
  transition->startMs = _scheduler.now();
  transition->durationMs = forward ? entry->route->transitionDurationMs() : entry->route->reverseTransitionDurationMs();
  if (entry->page) {
    entry->page->show();
    entry->page->raise();
  }
  const bool animated = transition->durationMs > 0 && entry->page;
  // Stored before the check below, because finishTransition does nothing without a current
  // transition: a page popped with a duration of 0 would never be discarded.
  _transition = std::move(transition);
  if (!animated) {
    finishTransition();
    return;
  }
  auto* effect = new PageTransitionEffect;
  entry->page->setGraphicsEffect(effect);  // the page owns it
  _transition->effect = effect;
  // Sets the starting transform now, not at the first frame: the effect begins fully transparent,
  // so a page going out would vanish until then.
  applyTransform();
  _transition->end = Timer::oneShot(_scheduler, _transition->durationMs, [this] { finishTransition(); });
  _transition->frames = _frames.addFrameCallback([this](std::int64_t) { applyTransform(); });
}

// With a duration of 400 ms, 100 ms after the start gives 0.25 on the way in and 0.75 on the way
// out. The clamp holds the end value when a frame comes late.
double AppNavigator::transitionValue() const {
  if (_transition == nullptr) return 1.0;
  const double elapsed = static_cast<double>(_scheduler.now() - _transition->startMs);
  const double progress =
      _transition->durationMs > 0 ? std::clamp(elapsed / static_cast<double>(_transition->durationMs), 0.0, 1.0) : 1.0;
  return _transition->forward ? progress : 1.0 - progress;
}

PageTransform AppNavigator::transitionTransform() const {
  if (_transition == nullptr) return {};
  return _transition->entry->route->transformAt(transitionValue());
}

QWidget* AppNavigator::transitioningPage() const {
  return _transition == nullptr ? nullptr : _transition->entry->page.data();
}

void AppNavigator::applyTransform() {
  if (_transition == nullptr || _transition->effect == nullptr) return;
  _transition->effect->setTransform(transitionTransform());
}

void AppNavigator::finishTransition() {
  if (_transition == nullptr) return;
  // Taken out first, so that isTransitioning is already false and a nested call returns at once;
  // `done` keeps the entries alive until the function ends.
  const std::unique_ptr<Transition> done = std::move(_transition);
  done->end.cancel();
  done->frames.cancel();
  if (QWidget* page = done->entry->page) page->setGraphicsEffect(nullptr);
  if (!done->forward) discard(done->entry->page);
  for (const auto& old : done->replaced) discard(old->page);
  settle();
}

void AppNavigator::settle() {
  // Written as i + 1 < size because size - 1 would wrap round on an empty stack.
  for (std::size_t i = 0; i + 1 < _stack.size(); ++i)
    if (QWidget* page = _stack[i]->page) page->hide();
  if (_stack.empty()) return;
  QWidget* top = _stack.back()->page;
  if (top == nullptr) return;
  top->show();
  top->raise();
  if (top->focusPolicy() != Qt::NoFocus) top->setFocus();
}

void AppNavigator::discard(QWidget* page) {
  if (page == nullptr) return;
  page->hide();
  page->setEnabled(false);
  // Captures a QPointer and not the navigator: if the widget is deleted before this step runs, for
  // instance with its parent, the pointer is null and delete does nothing.
  _scheduler.post([page = QPointer<QWidget>(page)] {
    delete page.data();
    // A closed screen's pictures go back to the system now, not when the allocator next wants them.
    releaseFreeMemory();
  });
}

std::vector<std::string> AppNavigator::routeNames() const {
  std::vector<std::string> names;
  for (const auto& entry : _stack) names.push_back(entry->route->name());
  return names;
}

QWidget* AppNavigator::currentPage() const { return _stack.empty() ? nullptr : _stack.back()->page.data(); }

const PageRoute* AppNavigator::currentRoute() const { return _stack.empty() ? nullptr : _stack.back()->route.get(); }

void AppNavigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Goes over the child widgets, not the stack, so that pages fading out or waiting beneath a new
  // one are resized too.
  for (QObject* child : children())
    if (child->isWidgetType()) static_cast<QWidget*>(child)->setGeometry(rect());
}

}  // namespace zv
