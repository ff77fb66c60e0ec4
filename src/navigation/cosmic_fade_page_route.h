#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "navigation/page_route.h"

namespace zv {

// The passage between the splash sky and the main menu, both ways: the new page fades in over the
// first 60 % of a second while it settles from 97 % to its full size, eased to a soft stop. It goes
// out the same way, backwards, in 600 ms.
class CosmicFadePageRoute final : public PageRoute {
 public:
  static constexpr std::int64_t kForwardMs = 1000;
  static constexpr std::int64_t kReverseMs = 600;
  static constexpr double kStartScale = 0.97;

  using PageRoute::PageRoute;

  // The route of that name, its page taken from the route table.
  static std::unique_ptr<PageRoute> named(std::string name, RouteArgument argument = {});

  static double opacityAt(double t);
  static double scaleAt(double t);

  std::int64_t transitionDurationMs() const override { return kForwardMs; }
  std::int64_t reverseTransitionDurationMs() const override { return kReverseMs; }
  PageTransform transformAt(double t) const override { return {opacityAt(t), scaleAt(t)}; }
};

}  // namespace zv
