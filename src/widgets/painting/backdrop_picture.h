#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <functional>
#include <optional>
#include <utility>

#include "widgets/painting/whole_look.h"

class QPainter;

namespace zv {

// The last picture a see-through widget painted, kept with the pixels it was painted over: while
// the widget looks the same and the pixels beneath it are the same, a repaint copies the kept
// picture instead of painting it again. The pixels beneath are compared exactly, so the copy is
// the very picture the painting would give; a widget repainted because something beneath or over
// it moved (an overlay's frame, a glow) pays a copy instead of its paths and text.
class BackdropPicture {
 public:
  // Paints the widget's box `box` (in the painter's coordinates) over `exposed`, the region being
  // repainted, from the kept picture where the pixels beneath match it, or else by `paint`, which
  // must draw the same picture whenever it is called until the next invalidate(). Under a painter
  // that is turned or scaled, or onto a device that is not an image, it always paints.
  void paint(QPainter& painter, const QRect& box, const QRegion& exposed, const std::function<void(QPainter&)>& paint);
  // The widget looks different from now on: the kept picture is dropped.
  void invalidate();
  bool holdsPicture() const { return !_picture.isNull(); }

 private:
  QImage _backdrop;
  QImage _picture;
  QPoint _at;  // where on the device it was painted
};

// A kept picture for a widget whose look is told by a value of `Shown` (what it shows, gathered at
// each paint): a paint showing anything else drops the kept picture first.
template <typename Shown>
class ShownPicture {
 public:
  void paint(QPainter& painter, const QRect& box, const QRegion& exposed, Shown shown,
             const std::function<void(QPainter&)>& paint) {
    _whole.painted(box, exposed, shown);
    if (_shows != shown) {
      _picture.invalidate();
      _shows = std::move(shown);
    }
    _picture.paint(painter, box, exposed, paint);
  }

  // Whether the widget's whole box shows `shown` now: painted whole with it, and not painted in
  // part with anything else since. A widget told of a change repaints only when this is false.
  bool showsWhole(const Shown& shown) const { return _whole.showsWhole(shown); }

 private:
  BackdropPicture _picture;
  std::optional<Shown> _shows;
  WholeLook<Shown> _whole;
};

}  // namespace zv
