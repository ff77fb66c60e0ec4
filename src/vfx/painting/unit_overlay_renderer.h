#pragma once

#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/visual_position.h"
#include "vfx/painting/multi_unit_overlay_painter.h"
#include "vfx/painting/overlay_picture_cache.h"

namespace zv {

class FrameTicker;
class UnitOverlayController;

// What the board tells the overlay layer: the units, where cells lie in the layer, the walking
// units' in-between positions and whose view it draws. The last three are unset when a spectator
// watches both sides.
struct UnitOverlayRendererInputs {
  std::vector<UnitRef> units;
  std::function<QPointF(int row, int col)> tileToScreen;
  QSizeF cellSize;
  std::unordered_map<std::string, VisualPosition> animatingPositions{};
  std::optional<std::unordered_set<Position>> visiblePositions{};
  std::optional<Player> viewingPlayer{};
  std::optional<std::unordered_set<std::string>> concealedUnitIds{};
};

// The layer over the board that shows the unit overlays the viewer may see: its own units always,
// the others only on a cell it sees, concealed ones never. It follows the store's change
// notification (several in one step give one rebuild) and the board's new inputs; each frame of
// the ticker then paints a new `MultiUnitOverlayPainter` from the same maps at the scheduler's
// wall-clock time, the clock that stamps the overlays. It takes no pointer input, and while no
// overlay is shown it neither ticks nor makes painters.
class UnitOverlayRenderer : public QWidget {
 public:
  UnitOverlayRenderer(UnitOverlayController& controller, FrameTicker& ticker, QWidget* parent = nullptr);
  ~UnitOverlayRenderer() override;

  // Follows another store (the board of a new match); the old one is let go.
  void setController(UnitOverlayController& controller);
  // The board's rebuild: the maps are recomputed at once.
  void setInputs(UnitOverlayRendererInputs inputs);
  const UnitOverlayRendererInputs& inputs() const { return _inputs; }

  const OverlaysByKey& shownOverlays() const { return _shown; }
  const OverlayPlacements& placements() const { return _placements; }
  bool isShowingOverlays() const { return !_shown.empty(); }
  // How many frame painters were made, and maps rebuilt, so far.
  int paintersMade() const { return _paintersMade; }
  // What a frame repaints now: the boxes the shown overlays draw in, or none for the whole layer.
  std::optional<QRegion> frameRegion() const;
  // Holds the overlays still at the moment they are held, without frames, while a popup waits for
  // the player; let go, they move on from the clock's moment again.
  void setHeld(bool held);
  bool isHeld() const { return _heldAtMs.has_value(); }
  int rebuildCount() const { return _rebuilds; }
  // The overlays' kept pictures, one for each look and phase drawn lately; they go when the layer
  // is hidden (its screen closed or covered) and with the layer.
  const OverlayPictureCache& pictures() const { return _pictures; }

  // Where the unit's overlays stand: its anchor cell's top-left point, or, while it walks, the
  // point between the neighbouring cells its fractional position gives.
  static QPointF screenPositionFor(const UnitOnBoard& unit, const UnitOverlayRendererInputs& inputs);
  // The viewer sees the unit's overlays.
  static bool isShownTo(const UnitOnBoard& unit, const UnitOverlayRendererInputs& inputs);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void onControllerChanged();
  void rebuild();
  void updateTicking();
  void repaintFrame();
  // The moment the overlays are drawn at: the clock's, or the one they are held at.
  std::int64_t shownAtMs() const;

  UnitOverlayController* _controller;
  FrameTicker& _ticker;
  Scheduler& _scheduler;
  UnitOverlayRendererInputs _inputs;
  OverlaysByKey _shown;
  OverlayPlacements _placements;
  Subscription _controllerListener;
  Subscription _frames;
  Timer _pendingRebuild;
  int _paintersMade = 0;
  int _rebuilds = 0;
  // What the last frame repainted, which the next one repaints too so nothing it drew stays
  // behind; none: the whole layer.
  std::optional<QRegion> _lastFrameRegion{};
  std::optional<std::int64_t> _heldAtMs{};
  OverlayPictureCache _pictures;
};

}  // namespace zv
