/*
 * Holds a route's settings and optional page builder, and computes the standard transition.
 */
#include "navigation/page_route.h"

#include <QWidget>

#include "animation/animation_driver.h"
#include "widgets/painting/curves.h"

namespace zv {

PageRoute::PageRoute(RouteSettings settings, PageBuilder page)
    : _settings(std::move(settings)), _page(std::move(page)) {}

std::unique_ptr<PageRoute> StandardPageRoute::named(std::string name, RouteArgument argument) {
  return std::make_unique<StandardPageRoute>(RouteSettings{std::move(name), std::move(argument)});
}

PageTransform StandardPageRoute::transformAt(double t) const {
  // The fade ends at t = 0.6, 180 ms into the 300, while the scale uses all of t.
  return {curves::kEaseOut.transform(intervalProgress(t, 0.0, 0.6)),
          kStartScale + (1.0 - kStartScale) * curves::kFastOutSlowIn.transform(t)};
}

}  // namespace zv
