#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "navigation/nav_ext.h"
#include "navigation/page_route.h"

namespace zv {

class FrameTicker;
class RouteTable;

// The game's stack of screens over the route table. Each screen is a page widget filling the
// navigator; only the top one shows, but while a route comes in or goes out the page beneath shows
// through it. Transitions run on the frame ticker's scheduler; a new navigation first brings a
// running transition to its end. Pages that leave the stack are deleted in the step after their
// transition, never inside a caller's own event handler.
class AppNavigator final : public QWidget, public Navigator {
  Q_OBJECT

 public:
  AppNavigator(const RouteTable& routes, FrameTicker& frames, QWidget* parent = nullptr);
  AppNavigator(const AppNavigator&) = delete;  // owns its pages and their futures
  AppNavigator& operator=(const AppNavigator&) = delete;
  ~AppNavigator() override;

  // Opens the first screen at once, without a transition; false when the name makes no route.
  bool openFirst(std::string_view routeName, RouteArgument argument = {});

  bool canPop() const override { return _stack.size() > 1; }
  bool isShowing(const QWidget* screen) const override { return screen != nullptr && currentPage() == screen; }
  void popRoute(RouteResult result) override;
  std::optional<Future<RouteResult>> pushRoute(std::unique_ptr<PageRoute> route) override;
  std::optional<Future<RouteResult>> replaceRoute(std::unique_ptr<PageRoute> route, RouteResult result) override;

  // The routes on the stack, the first one first.
  std::vector<std::string> routeNames() const;
  QWidget* currentPage() const;
  const PageRoute* currentRoute() const;
  bool isTransitioning() const { return _transition != nullptr; }
  // The page that is coming in or going out, and how it shows now; null and identity when none.
  QWidget* transitioningPage() const;
  PageTransform transitionTransform() const;

 Q_SIGNALS:
  // The stack changed: a route was opened, replaced or closed.
  void routesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry;
  struct Transition;

  std::shared_ptr<Entry> makeEntry(std::unique_ptr<PageRoute> route);
  void beginTransition(std::shared_ptr<Entry> entry, bool forward, std::vector<std::shared_ptr<Entry>> replaced);
  void finishTransition();
  void applyTransform();
  double transitionValue() const;
  void settle();
  void discard(QWidget* page);

  const RouteTable& _routes;
  FrameTicker& _frames;
  Scheduler& _scheduler;
  std::vector<std::shared_ptr<Entry>> _stack;
  std::unique_ptr<Transition> _transition;
};

}  // namespace zv
