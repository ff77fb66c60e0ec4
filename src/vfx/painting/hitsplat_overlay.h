#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <tsl/ordered_map.h>

#include "core/async/subscription.h"
#include "game/core/models/position.h"
#include "game/hitsplat/hitsplat_event.h"

namespace zv {

class FrameTicker;
class HitsplatController;

// Where one hitsplat's animation stands: it pops up past full size and settles, drifts upward after
// a pause and fades out over its last third.
struct HitsplatFrame {
  double scale = 0;
  double rise = 0;  // pixels, negative upward
  double opacity = 0;
};

// One floating number: a small dark pill glowing in its style's colour, led by a dot in the side
// colour of whoever caused it, with the text in the style's colour, size and weight. It pops,
// rises and fades once over the style's duration from when it is made, lifted 20 px more for
// every live hitsplat of its unit, and slides to a new place over 180 ms when the board moves it.
class HitsplatWidget : public QWidget {
 public:
  static constexpr double kLiftPerSlot = 20;
  static constexpr std::int64_t kSlideMs = 180;
  static constexpr double kDotSize = 8;

  HitsplatWidget(HitsplatEvent event, int stackOffset, FrameTicker& ticker, QWidget* parent = nullptr);
  ~HitsplatWidget() override;

  // The animation `t` (0..1) of the way through.
  static HitsplatFrame frameAt(double t);
  // The dot's colour: blue for player 1, red for player 2, none when the source names no side.
  static std::optional<QColor> sideColor(const std::optional<std::string>& sourceInstanceId);

  const HitsplatEvent& hitsplat() const { return _event; }
  int stackOffset() const { return _stackOffset; }
  void setStackOffset(int stackOffset);
  // The pill's top-left corner in the overlay; a change after the first slides there.
  void setPlace(QPointF place);
  QPointF place() const;
  QPointF targetPlace() const { return _slideTo; }

  HitsplatFrame frame() const;
  // The vertical shift drawn now: the rise plus the lift of the stacking slot.
  double verticalShift() const;
  // The pill's box at full size, in the overlay, before the shift and the scale.
  QRectF pillRect() const;
  // The dot's centre in this widget, as drawn now.
  std::optional<QPointF> dotCentre() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void followFrame();

  HitsplatEvent _event;
  HitsplatStyle _style;
  int _stackOffset;
  FrameTicker& _ticker;
  std::int64_t _startMs;
  QFont _font;
  QString _text;
  std::optional<QColor> _dot;
  QSizeF _pill;
  double _textWidth = 0;
  QPointF _slideFrom;
  QPointF _slideTo;
  std::int64_t _slideStartMs = 0;
  bool _placed = false;
  Subscription _frames;
};

// The hitsplat layer over the board: from when it is first shown it follows the match's hitsplats
// and shows one HitsplatWidget per live one, 30 px left of and 20 px above its cell's anchor, the
// later over the earlier. Hitsplats added before it was shown are not shown. It takes no pointer
// input.
class HitsplatOverlay : public QWidget {
 public:
  static constexpr QPointF kPlaceOffset{-30, -20};

  HitsplatOverlay(HitsplatController& controller, FrameTicker& ticker, QWidget* parent = nullptr);
  ~HitsplatOverlay() override;

  // The anchor point of a cell in this layer; the board gives a new one when it is resized.
  void setCellAnchor(std::function<QPointF(const Position&)> cellAnchor);

  const tsl::ordered_map<std::string, HitsplatEvent>& shown() const { return _events; }
  HitsplatWidget* widgetFor(const std::string& id) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  HitsplatController& _controller;
  FrameTicker& _ticker;
  std::function<QPointF(const Position&)> _cellAnchor;
  tsl::ordered_map<std::string, HitsplatEvent> _events;
  tsl::ordered_map<std::string, HitsplatWidget*> _widgets;
  Subscription _added;
  Subscription _removed;
};

}  // namespace zv
