#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/models/unit_on_board.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/hitsplat/socket_notification.h"
#include "models/card_model.h"
#include "vfx/unit_overlay_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/frame_ticker.h"

namespace zv {
class HitsplatOverlay;
class SocketNotificationOverlay;
class UnitOverlayRenderer;
class VfxRenderer;
}  // namespace zv

namespace zv::screenshots {

// Who stands where on a board in the middle of a battle.
struct ArmyPlacement {
  const char* card;
  Player owner;
  int row;
  int col;
};

// Both armies of that battle, 15 a side, each champion first among its side's.
std::span<const ArmyPlacement> battleArmy();

// A match board of the standard layout in the middle of a battle, with every feedback layer the
// match screen lays over it, bottom to top: the tile art, 30 unit tiles, their overlays, two
// effects in flight with their particles and suit mark, hitsplats and a "TRIGGERED!" popup. The
// review pictures and the drawing benchmark draw this one board.
class FeedbackBoard : public QWidget {
 public:
  static constexpr int kSide = 15;
  static constexpr int kMargin = 8;
  static constexpr int kUnitCount = 30;

  using CardLookup = std::function<CardRef(std::string_view id)>;

  // `cell` is one cell's side in pixels; the board is sized to fit the 15 × 15 cells.
  FeedbackBoard(VirtualScheduler& scheduler, FrameTicker& frames, int cell, CardLookup cards,
                QWidget* parent = nullptr);
  ~FeedbackBoard() override;

  // The side of the largest cell whose board fits in `height` pixels.
  static int cellFor(int height);
  static int boardSide(int cell) { return kSide * (cell + 1) - 1 + 2 * kMargin; }

  // Starts the board's feedback so that all of it is on show `leadMs` from now: the effects in
  // flight, the hitsplats past their pop, the popup settled. `paintRunUp` paints every frame until
  // then, as a window would, so that a single picture taken at the end shows moved particles.
  void stage(std::int64_t leadMs, bool paintRunUp);
  // Starts again whatever has run its course (the benchmark's board never goes quiet).
  void keepBusy();

  QPointF tileToScreen(int row, int col) const;
  int cell() const { return _cell; }
  const std::vector<UnitRef>& units() const { return _units; }
  VfxController& effects() { return _vfx; }
  HitsplatController& hitsplats() { return _hits; }
  SocketNotificationController& notifications() { return _sockets; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeUnits();
  void playBolt();
  void playBlast();
  void showFireDamage();
  void showHitsplats();
  void showPopup();
  const QPixmap& tileArt(int row, int col);

  VirtualScheduler& _scheduler;
  FrameTicker& _frames;
  int _cell;
  CardLookup _cards;
  VfxController _vfx;
  HitsplatController _hits;
  SocketNotificationController _sockets;
  UnitOverlayController _overlays;
  std::vector<UnitRef> _units;
  std::unordered_map<std::string, QPixmap> _scaledArt;
  std::vector<std::string> _cellArt;  // row-major, the tile image of each cell
  UnitOverlayRenderer* _overlayLayer = nullptr;
  VfxRenderer* _effectLayer = nullptr;
  HitsplatOverlay* _hitsplatLayer = nullptr;
  SocketNotificationOverlay* _popupLayer = nullptr;
  QImage _scratch;
  Subscription _rehearsal;
};

}  // namespace zv::screenshots
