#pragma once

#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/async/subscription.h"
#include "screens/world/painting/world_painter.h"

namespace zv::world {

class WorldMapTestScreenState;

// The world as the player sees it, filling the screen: it works each frame out from the world map's
// state whenever the state's frame count or the state itself changes, and asks Qt to paint only what
// changed — the whole view when the camera or the ground moved, else round the people who moved and
// where the dust drifted, at half the frames, walking or standing — and nothing of it where a
// panel above hides the world. A tap (a press and its release on the view) goes to the state's
// `onTapWorld` at the release point; the view tells the state its size at every layout.
class WorldView final : public QWidget {
 public:
  explicit WorldView(WorldMapTestScreenState& state, QWidget* parent = nullptr);
  WorldView(const WorldView&) = delete;  // it listens to one state
  WorldView& operator=(const WorldView&) = delete;
  ~WorldView() override;

  // The picture is brought up to the world at most this often (of the ticker's time): about thirty
  // times a second. The world itself steps at every frame, so a walk covers the same ground a
  // second and only shows it at half the frames.
  static constexpr std::int64_t kFrameUs = 30'000;

  // Works the frame out now and asks for the paint it needs; nothing while the view is hidden or the
  // state has no zone yet.
  void refresh();
  // The same at the state's frame, but for a frame that comes sooner than `kFrameUs` after the last
  // one drawn on a view of the same size: that one is drawn with the next.
  void refreshFrame();
  // Runs after every paint: the screen drains its after-frame queue there.
  void setOnPainted(std::function<void()> onPainted) { _onPainted = std::move(onPainted); }
  // The part of the view, in its coordinates, that the views above hide wholly at the moment.
  void setHiddenBy(std::function<QRegion()> hidden) { _hidden = std::move(hidden); }

  const Hd2dPainter& worldPainter() const { return _painter; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  WorldMapTestScreenState& _state;
  Hd2dPainter _painter;
  std::function<void()> _onPainted;
  std::function<QRegion()> _hidden;
  bool _pressed = false;
  // The ticker's time and the view's size at the last frame drawn, and whether a frame came since
  // that is not drawn yet.
  std::optional<std::int64_t> _drawnAtUs;
  Size _drawnView;
  bool _behind = false;
  Subscription _frames;
  Subscription _changes;
};

}  // namespace zv::world
