#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>

#include "core/async/subscription.h"
#include "core/async/task_scope.h"
#include "screens/world/world_input.h"

class QKeyEvent;

namespace zv {

class AfterFrameQueue;
class FrameTicker;
class ProgressRing;
class RouteTable;
struct ScreenContext;

namespace world {

class WorldDialogueLine;
class WorldHint;
class WorldHudButton;
class WorldMapTestScreenState;
class WorldView;

// The walkable world: the world view filling the screen under the back arrow, the zone and
// collision buttons top right, the hint along the bottom and over it the line of the dialogue
// being played, with a layer over everything for the world's own panels. Until the first zone
// stands only a progress ring shows on black. Its state runs on the app's scheduler, plays its
// sounds through the sound manager and runs its after-frame steps after the world view's next
// paint; the frame ticker hands it each frame's time once the first zone stands.
//
// The world's keys go past whatever view has the focus: one application-wide event filter sees
// every key first, maps Qt's keys (letters as the layout gives them) to the world's and swallows
// those the world takes. It does so only while this screen is the navigator's top page and its
// window is active; a screen above it (a duel, the equipment) keeps its keys, and the walk held
// when it came stops. Leaving the screen saves the world at once.
class WorldMapTestScreen final : public QWidget {
 public:
  static constexpr std::string_view kRoute = "/world-map-test";
  static constexpr int kEdgeMargin = 8;
  static constexpr int kButtonGap = 6;
  static constexpr int kHintBottomMargin = 10;

  explicit WorldMapTestScreen(ScreenContext& context, QWidget* parent = nullptr);
  WorldMapTestScreen(const WorldMapTestScreen&) = delete;  // its state, filter and frames point at it
  WorldMapTestScreen& operator=(const WorldMapTestScreen&) = delete;
  ~WorldMapTestScreen() override;

  // Adds "/world-map-test" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // The hint's text for a zone: the walk help, the zone swap only when there are two zones or more,
  // and the zone's name.
  static QString hintText(std::size_t zoneCount, std::string_view zoneName);

  // Whether the world's key filter acts now: this screen on top of its navigator (or in none) and
  // its window the active one.
  bool takesKeys() const;
  // A Qt key event as the world knows it; none for a key the world has no use for.
  static std::optional<WorldKeyEvent> worldKeyOf(const QKeyEvent& event);

  WorldMapTestScreenState& state() const { return *_state; }
  // The parts, for tests and the review pictures.
  WorldView* worldView() const { return _view; }
  ProgressRing* loadingRing() const { return _loading; }
  WorldHudButton* backButton() const { return _back; }
  WorldHudButton* zoneButton() const { return _zoneButton; }
  WorldHudButton* collisionButton() const { return _collisionButton; }
  WorldHint* hint() const { return _hint; }
  // The box of the dialogue being played, or null.
  QWidget* dialogueLine() const;
  // Where the world's panels go, over everything else, filling the screen; it stays hidden (and so
  // lets every tap through to the world) until a panel is put in it.
  QWidget* overlayLayer() const { return _overlayLayer; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildParts();
  // Shows the ring or the world with its controls, as the state stands.
  void refreshParts();
  void layoutParts();
  void startFrames();
  void playSpot(std::string spot);

  ScreenContext& _context;
  FrameTicker& _frames;
  std::unique_ptr<WorldMapTestScreenState> _state;
  std::unique_ptr<AfterFrameQueue> _afterFrame;
  WorldView* _view = nullptr;
  ProgressRing* _loading = nullptr;
  WorldHudButton* _back = nullptr;
  WorldHudButton* _zoneButton = nullptr;
  WorldHudButton* _collisionButton = nullptr;
  WorldHint* _hint = nullptr;
  std::unique_ptr<WorldDialogueLine> _line;
  QWidget* _overlayLayer = nullptr;
  Subscription _frameCallback;
  Subscription _changes;
  TaskScope _tasks;
  bool _filtering = false;
};

}  // namespace world
}  // namespace zv
