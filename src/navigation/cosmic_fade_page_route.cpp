/*
 * Derives fade and scale from overlapping stretches of one transition value: the fade ends at 0.6,
 * while the scale runs from 0.2 to 1.
 */
#include "navigation/cosmic_fade_page_route.h"

#include "animation/animation_driver.h"
#include "widgets/painting/curves.h"

namespace zv {

std::unique_ptr<PageRoute> CosmicFadePageRoute::named(std::string name, RouteArgument argument) {
  return std::make_unique<CosmicFadePageRoute>(RouteSettings{std::move(name), std::move(argument)});
}

double CosmicFadePageRoute::opacityAt(double t) { return curves::kEaseOut.transform(intervalProgress(t, 0.0, 0.6)); }

double CosmicFadePageRoute::scaleAt(double t) {
  // Eased progress of 0.5 gives 0.97 + 0.03 * 0.5 = 0.985.
  return kStartScale + (1.0 - kStartScale) * curves::kEaseOutQuart.transform(intervalProgress(t, 0.2, 1.0));
}

}  // namespace zv
