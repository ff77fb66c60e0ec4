#pragma once

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <functional>

class QPainter;
class QWidget;

namespace zv::world {

// A translucent control's drawing, kept as a picture of its device pixels: the world under the
// HUD changes at every frame, and each change paints the controls over it again, so a control
// lays out its texts and shapes once and stamps them until what it shows or its size changes.
class WorldKeptPicture {
 public:
  // Stamps the kept picture of `widget` at `offset` (view pixels, laid on the device pixels' grid),
  // drawing it first with `draw` onto a clear picture of the widget's size when that size, the
  // screen's device pixel ratio or `look` (what the drawing shows that its owner does not forget
  // it for, such as a hover's fill) changed, or when it was forgotten.
  void paint(QPainter& painter, const QWidget& widget, std::uint64_t look, const std::function<void(QPainter&)>& draw,
             QPointF offset = {});
  // What the widget shows changed: the next paint draws it again.
  void forget() { _image = QImage(); }
  // How many times a picture was drawn, for the suites.
  std::int64_t draws() const { return _draws; }

 private:
  QImage _image;
  std::uint64_t _look = 0;
  std::int64_t _draws = 0;
};

}  // namespace zv::world
