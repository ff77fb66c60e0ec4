#pragma once

#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/async/subscription.h"
#include "core/random/random.h"
#include "vfx/painting/vfx_painter.h"
#include "vfx/vfx_controller.h"

namespace zv {

class FrameTicker;

// The effect layer over the board, above the unit overlays and below the hitsplats: it follows a
// match's effect controller from the moment it is first shown, keeps one state per running effect
// placed at the centres of its cells, paints them every frame, and lays the flash of a screen
// effect over the whole board. A frame repaints the boxes its running effects draw in, not the
// board between them (the whole layer while a flash shows). It takes no pointer input; its
// subscriptions end with it, and the controller's effects end on their own as usual.
class VfxRenderer : public QWidget {
 public:
  // The particles' own draws: a board's effects never draw from the match's generator.
  static constexpr std::uint64_t kDefaultParticleSeed = 0x5EED'0F0E'FFEC'7501ULL;
  static constexpr double kScreenStep = 0.016;  // the flash clock moves by this each frame

  VfxRenderer(VfxController& controller, FrameTicker& ticker, QWidget* parent = nullptr);
  ~VfxRenderer() override;

  // Where cells lie in the layer: the top-left point of (row, col), and one cell's size.
  void setCellMapping(std::function<QPointF(int row, int col)> tileToScreen, QSizeF cellSize);
  // The presentation generator the particles draw from (seeded by tests for fixed pictures).
  void setParticleRandom(Random random) { _random = random; }

  // The screen point of a cell: its centre.
  QPointF cellCentre(const Position& cell) const;

  const VfxEffectStates& activeEffects() const { return _effects; }
  const std::optional<VfxScreenConfig>& screenEffect() const { return _screen; }
  double screenElapsed() const { return _screenElapsed; }
  // The flash drawn now: its colour at its opacity, or nullopt when no flash shows.
  std::optional<QColor> flashColor() const;
  bool isFollowing() const { return _started.isActive(); }
  int paintersMade() const { return _paintersMade; }
  // What a frame repaints now: the running effects' boxes, or none for the whole layer.
  std::optional<QRegion> frameRegion() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void onEffectStarted(const VfxInstance& instance);
  void onEffectEnded(const std::string& id);
  void onScreenEffect(const VfxScreenConfig& config);
  void onFrame();
  void updateTicking();
  // Repaints the box of one effect, or the whole layer for one without a box.
  void repaintEffect(const std::optional<QRect>& box);

  VfxController& _controller;
  FrameTicker& _ticker;
  std::function<QPointF(int, int)> _tileToScreen;
  QSizeF _cellSize;
  VfxEffectStates _effects;
  // The box each running effect draws in over its whole run; none: the whole layer.
  std::unordered_map<std::string, std::optional<QRect>> _effectBoxes;
  std::optional<VfxScreenConfig> _screen;
  double _screenElapsed = 0;
  VfxPaintClock _clock;
  Random _random{kDefaultParticleSeed};
  Subscription _started;
  Subscription _ended;
  Subscription _screenEffects;
  Subscription _frames;
  int _paintersMade = 0;
  // The last frame asked for a flash over the whole layer, which the next one must clear.
  bool _flashAsked = false;
};

}  // namespace zv
