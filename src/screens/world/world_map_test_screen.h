#pragma once

#include <QRegion>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "world/world_duels.h"
#include "world/world_input.h"
#include "world/world_overlays.h"

class QKeyEvent;

namespace zv {

class AfterFrameQueue;
class FrameTicker;
class ProgressRing;
class RouteTable;
class SnackBar;
struct ScreenContext;

namespace world {

class WorldDuelResultOverlay;
class WorldOverlayLayer;
class WorldHint;
class WorldHudButton;
class WorldMapTestScreenState;
class WorldView;

// The walkable world: the world view filling the screen under the back arrow, the zone and
// collision buttons top right and the hint along the bottom, with the world's overlay layer over
// everything: the status bar, the prompt, the dialogue, the HUD buttons and the world's panels,
// and the world's messages above them. Until the first zone stands only a progress ring shows on
// black. Its state runs on the app's scheduler, plays its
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
  static constexpr int kStatusTop = 10;
  static constexpr int kPromptBottom = 44;
  static constexpr int kHudRight = 16;
  static constexpr int kHudBottom = 52;
  static constexpr int kToastsTop = 56;
  // How long "World data reset." stays.
  static constexpr std::int64_t kResetMessageMs = 4000;

  // Makes a screen the world opens over itself; it closes by going back.
  using PushedScreenBuilder = std::function<std::unique_ptr<QWidget>()>;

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
  // The dialogue box or choice panel being played, or null.
  QWidget* dialogueLine() const;
  // The part of the world view that the panels shown over it hide wholly.
  QRegion worldHidden() const;
  // The views over the world by their keys ("w_status" … "w_duelresult"). A slot given to a key
  // (`WorldOverlayLayer::setSlot`) makes its view whenever the world shows that key.
  WorldOverlayLayer& overlays() const { return *_overlays; }
  // The world's messages, over everything.
  SnackBar* messages() const { return _messages; }
  // What opens a screen the world asks for; without one the world's request closes at once.
  void setPushedScreen(WorldPushedScreen screen, PushedScreenBuilder builder);
  // The duel's result panel while the world shows one, or null.
  WorldDuelResultOverlay* duelResultPanel() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildParts();
  void buildOverlaySlots();
  // The gain notices, the card collection, the card preview and the confidants.
  void buildCollectionSlots();
  // The views over the world and the message, as the state stands.
  void refreshOverlays();
  Task<std::optional<bool>> askPerson(WorldQuestion question);
  Task<void> pushOver(WorldPushedScreen screen);
  Task<void> resetFromSettings();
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
  std::unique_ptr<WorldOverlayLayer> _overlays;
  SnackBar* _messages = nullptr;
  // The world message the bar shows, if it shows one.
  std::optional<std::string> _shownMessage;
  // The dialogue beat the box shows: its dialogue (by its first beat's address) and its place.
  const void* _boxBeats = nullptr;
  std::size_t _boxIndex = 0;
  std::map<WorldPushedScreen, PushedScreenBuilder> _pushedScreens;
  // The duel result the panel was made for.
  std::shared_ptr<const DuelResult> _shownDuelResult;
  Subscription _frameCallback;
  Subscription _changes;
  TaskScope _tasks;
  bool _filtering = false;
};

}  // namespace world
}  // namespace zv
