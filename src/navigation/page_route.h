#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QWidget;

namespace zv {

// What a screen is opened with, and what it hands back to its opener when it closes; empty for
// none.
using RouteArgument = std::any;
using RouteResult = std::any;

// A route's name ("/splash") and its argument.
struct RouteSettings {
  std::string name;
  RouteArgument argument;
};

// How a page shows at one point of its transition: its opacity, and its scale about its centre.
struct PageTransform {
  double opacity = 1.0;
  double scale = 1.0;

  bool isIdentity() const { return opacity >= 1.0 && scale == 1.0; }
};

// A page that refuses the argument it was opened with.
class RouteArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes the page of one opening of a route. Throws RouteArgumentError when the argument is not one
// the page takes.
using PageBuilder = std::function<std::unique_ptr<QWidget>(const RouteArgument& argument)>;

// One opening of a screen on the navigator: its settings, the page it shows (or none, when the
// navigator takes the page its route table gives the name) and the transition it comes in and goes
// out with. The transition value t runs from 0 to 1 on the way in and back from 1 to 0 on the way
// out; the page it covers stays as it is.
class PageRoute {
 public:
  explicit PageRoute(RouteSettings settings, PageBuilder page = {});
  PageRoute(const PageRoute&) = delete;  // one opening of one page
  PageRoute& operator=(const PageRoute&) = delete;
  virtual ~PageRoute() = default;

  const RouteSettings& settings() const { return _settings; }
  const std::string& name() const { return _settings.name; }
  const PageBuilder& page() const { return _page; }
  void setPage(PageBuilder page) { _page = std::move(page); }

  virtual std::int64_t transitionDurationMs() const = 0;
  virtual std::int64_t reverseTransitionDurationMs() const = 0;
  virtual PageTransform transformAt(double t) const = 0;

 private:
  RouteSettings _settings;
  PageBuilder _page;
};

// The route every navigation uses unless a screen asks for another: the page fades in while it
// grows from a little short of its size, in 300 ms, and goes out the same way.
class StandardPageRoute final : public PageRoute {
 public:
  static constexpr std::int64_t kDurationMs = 300;
  static constexpr double kStartScale = 0.94;

  using PageRoute::PageRoute;

  static std::unique_ptr<PageRoute> named(std::string name, RouteArgument argument = {});

  std::int64_t transitionDurationMs() const override { return kDurationMs; }
  std::int64_t reverseTransitionDurationMs() const override { return kDurationMs; }
  PageTransform transformAt(double t) const override;
};

}  // namespace zv
