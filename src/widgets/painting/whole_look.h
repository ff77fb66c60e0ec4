#pragma once

#include <QRect>
#include <QRegion>

#include <optional>

namespace zv {

// What a widget's whole box was last painted showing, told by a value of `Shown` gathered at each
// paint: set by a paint of the whole box, dropped by a paint of a part showing anything else. A
// widget told of a change repaints only when it does not already show the new value whole.
template <typename Shown>
class WholeLook {
 public:
  void painted(const QRect& box, const QRegion& exposed, const Shown& shown) {
    if ((QRegion(box) - exposed).isEmpty())
      _shows = shown;
    else if (_shows != shown)
      _shows.reset();
  }

  bool showsWhole(const Shown& shown) const { return _shows == shown; }

 private:
  std::optional<Shown> _shows;
};

}  // namespace zv
