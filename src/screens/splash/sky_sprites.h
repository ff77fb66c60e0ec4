#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <tuple>
#include <utility>

class QPainter;

namespace zv::splash {

// Soft circles that stand still, each drawn once into a small image at full strength and then
// stamped at every paint with its alpha as the painter's opacity: a twinkling star only changes how
// strongly it shows, so its gradient is not filled again frame after frame. An image is kept per
// colour, size, blur and place within the pixel, so a stamp covers the same pixels a drawn circle
// would. Moving pictures that keep their look are kept likewise and stamped on whole pixels. Each
// sky layer owns one; it is not shared between threads.
//
// Only what the last drawings stamped is worth keeping: a look the sky leaves (a moon grown by a
// quarter pixel, a glowing figure's next colour) comes back, if ever, after a whole cycle of tens of
// seconds. So what no drawing of the last `kDrawingsKept` stamped is let go, and the images stay
// within what the sky shows now however long it waits.
class SkySprites {
 public:
  // Bytes of images kept at most, each image's own record counted; the least recently stamped go
  // first.
  static constexpr std::size_t kByteLimit = 32u << 20;
  // The drawings of the layer a sprite outlives unstamped: more than lie between two steps of the
  // soft parts, which stamp from the same sprites.
  static constexpr int kDrawingsKept = 30;
  // The drawings of the layer a passing look outlives unstamped.
  static constexpr int kPassingLooksKept = 4;

  // How long a stamped look is kept. `passing`: a look the picture leaves for good as it changes, a
  // moon's size by the quarter pixel as it nears or recedes: the sharp parts that stamp it are drawn
  // at almost every drawing, and the look does not come back for a whole orbit.
  enum class Look { lasting, passing };

  // A circle of `radius` in `color` (its alpha included), blurred by `sigma`, as paintSoftCircle
  // draws it. Falls back to drawing it when the painter turns or shears.
  void circle(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma);

  // A picture that moves but keeps its look, such as a moon's body: drawn once per `look` by
  // `draw` (around the origin, in the painter's units, within `reach` of it) and then stamped with
  // its centre on the device pixel nearest `centre`, at `opacity`. Falls back to drawing it when
  // the painter turns or shears.
  void stamp(QPainter& painter, QPointF centre, std::uint64_t look, double reach, double opacity,
             const std::function<void(QPainter&)>& draw, Look kept = Look::lasting);

  // A drawing of the layer begins: the sprites that none of the last `kDrawingsKept` drawings
  // stamped are let go. Without drawings, only the byte limit holds.
  void beginDrawing();

  std::size_t size() const { return _order.size(); }
  std::size_t bytes() const { return _bytes; }

 private:
  // Circles: colour without alpha, radius and blur in 1/64 pixel, place within the pixel in 1/16.
  // Stamps: 0, the look, its reach in pixels, 1 for a passing look (else 0), 0.
  using Key = std::tuple<QRgb, std::uint64_t, int, int, int>;
  struct Sprite {
    QImage image;
    QPointF offset;            // from the anchor pixel to the image's corner
    std::int64_t drawing = 0;  // the last drawing that stamped it
  };

  const Sprite* find(const Key& key);
  const Sprite& keep(const Key& key, Sprite sprite);
  void dropLast();

  std::list<std::pair<Key, Sprite>> _order;  // most recent first
  std::map<Key, std::list<std::pair<Key, Sprite>>::iterator> _index;
  std::size_t _bytes = 0;
  std::int64_t _drawing = 0;
};

}  // namespace zv::splash
