#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/wait.h"
#include "feedback_board.h"
#include "frame_times.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/hitsplat/socket_notification.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "screenshot_sheet.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"
#include "vfx/unit_overlay_controller.h"
#include "vfx/vfx_controller.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

// The whole match screen in the middle of a battle turn: the framed regions, the info panel, the
// board with 30 units (both champions among them), each carrying an overlay, two effects in flight,
// hitsplats and a socket popup, and a full hand.
class MatchFrameScene {
 public:
  explicit MatchFrameScene(QSize size)
      : _match(_scheduler, 41,
               test::ScreenMatch::sides(
                   "Alice", "Mordecai", screenshots::shippedCard("hero_king_hearts"),
                   screenshots::shippedCard("hero_queen_clubs"),
                   {screenshots::shippedCard("unit_white_001"), screenshots::shippedCard("unit_black_033")})),
        _gameplay(
            _match.gameManager(), [this] { _match.notify(); }, false),
        _vfx(_scheduler, makeSilentVfxSound()),
        _hits(_scheduler),
        _sockets(_scheduler),
        _overlays(_scheduler) {
    runToCompletion(_scheduler, TileArtManager::instance().initialize());
    runToCompletion(_scheduler, VfxDatabase::instance().initialize());
    _vfx.initialize();
    _match.toPhase(GamePhase::battlePhase, 2);
    GameState& state = _match.state();
    state.player1.hand.clear();
    for (std::string_view id : {"unit_white_001", "spell_black_049", "item_spirit_blade", "unit_black_033",
                                "socket_black_war_drums", "spell_white_041", "unit_white_010"})
      state.player1.hand.push_back(screenshots::shippedCard(id));
    int n = 0;
    for (const screenshots::ArmyPlacement& placement : screenshots::battleArmy()) {
      const CardRef card = screenshots::shippedCard(placement.card);
      // The match has placed both champions already.
      if (card->stats && card->stats->isHeroUnit) continue;
      UnitRef unit = _match.placeUnit(card, placement.owner, Position{placement.row, placement.col});
      if (unit) _units.push_back(unit);
    }
    for (const UnitRef& unit : state.allUnits()) {
      if (unit->category == UnitCategory::champion) _units.push_back(unit);
    }
    for (const UnitRef& unit : _units) {
      switch (++n % 4) {
        case 0:
          _overlays.updateKillStackOverlay(*unit, "item_blade", 2 + n % 6, 10);
          break;
        case 1:
          _overlays.updateBuffOverlay(unit->instanceId, "power", "physical", 1 + n % 3, 5, "buff_power");
          break;
        case 2:
          _overlays.updateDebuffOverlay(unit->instanceId, "poison", "poison", 1 + n % 2, 3, true, "debuff_poison");
          break;
        default:
          _overlays.updateShieldOverlay(unit->instanceId, "ward", 3 + n % 5, 8);
          break;
      }
    }
    state.calculateVision(Player::player1);

    _window.resize(size);
    auto* layout = new QVBoxLayout(&_window);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new UnifiedGameScreenBody(_match, _frames, _settings, {}, {}, &_window);
    layout->addWidget(_body);
    _board = new GameBoardWidget(_frames);
    _body->setRegionContent(MatchRegion::gameBoard, _board);
    QObject::connect(_body, &UnifiedGameScreenBody::controllerChanged, _board, [this] { buildBoard(); });
    InfoPanelWidget::install(*_body, _gameplay);
    HandAreaWidget::install(*_body, _gameplay, _frames, {});
    _window.show();
    _gameplay.selectUnit(_units[9]);
    _match.notify();
    _scheduler.advanceBy(400);
    keepBusy();
    _scheduler.advanceBy(300);
  }

  ~MatchFrameScene() {
    delete _body;
    _vfx.dispose();
    _hits.dispose();
    _sockets.dispose();
  }

  // Starts again whatever has run its course, so that no frame is quieter than the first.
  void keepBusy() {
    bool bolt = false;
    bool blast = false;
    for (const auto& running : _vfx.activeEffects()) {
      bolt = bolt || running.second.definition->id == "fire_bolt";
      blast = blast || running.second.definition->id == "explosion_fire";
    }
    if (!bolt) _vfx.play("fire_bolt", _units[20]->position, _units[9]->position);
    if (!blast) {
      _vfx.playEffect(
          VfxPlayRequest{.effectId = "explosion_fire", .target = _units[25]->position, .suit = std::string("clubs")});
    }
    if (_hits.hitsplats().size() < 4) {
      _hits.showDamage(7, _units[20]->position, _units[20]->instanceId,
                       HitsplatOptions{.manifest = std::string("fire"), .sourceInstanceId = _units[9]->instanceId});
      _hits.showRawDamage(2, _units[21]->position, _units[21]->instanceId, _units[9]->instanceId);
      _hits.showHealing(4, _units[11]->position, _units[11]->instanceId, _units[10]->instanceId);
      _hits.showBlocked(std::nullopt, _units[26]->position, _units[26]->instanceId);
    }
    if (_sockets.activeNotifications().empty()) {
      const CardRef drums = screenshots::shippedCard("socket_black_war_drums");
      _sockets.showNotification(drums, drums->name, std::nullopt, drums->karma, _units[24]->position);
    }
  }

  // One step of a walk: the unit a little further along the row, the board built again as the
  // controller's notification builds it.
  void walkStep() {
    _walk = _walk >= 3 ? 0 : _walk + 0.125;
    const UnitRef& walker = _units[9];
    _animating.insert_or_assign(
        walker->instanceId, VisualPosition{static_cast<double>(walker->position.row), walker->position.col + _walk});
    buildBoard();
  }

  VirtualScheduler& scheduler() { return _scheduler; }
  QWidget& window() { return _window; }
  std::size_t effectsRunning() const { return _vfx.activeEffects().size(); }

 private:
  void buildBoard() {
    GameBoardInputs inputs;
    inputs.gameplayState = &_gameplay;
    inputs.animatingPositions = _animating;
    inputs.hitsplatController = &_hits;
    inputs.socketNotificationController = &_sockets;
    inputs.vfxController = &_vfx;
    inputs.unitOverlayController = &_overlays;
    _board->build(std::move(inputs));
  }

  VirtualScheduler _scheduler;
  FrameTicker _frames{_scheduler};
  UISettings _settings;
  test::ScreenMatch _match;
  MatchGameplayState _gameplay;
  VfxController _vfx;
  HitsplatController _hits;
  SocketNotificationController _sockets;
  UnitOverlayController _overlays;
  std::vector<UnitRef> _units;
  AnimatingPositions _animating;
  double _walk = 0;
  QWidget _window;
  UnifiedGameScreenBody* _body = nullptr;
  GameBoardWidget* _board = nullptr;
};

// The frames of one case: the scene at the case's size, each frame's step of virtual time (which
// moves the effects, hitsplats and overlays on, and is not timed), then `frame`, timed, which ends
// with the screen drawn in software. The percentiles of the timed part go into the counters.
template <typename Frame>
void runMatchFrames(benchmark::State& state, Frame frame) {
  MatchFrameScene scene(QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  QImage image(scene.window().size(), QImage::Format_ARGB32_Premultiplied);
  bench::FrameTimes times;
  for (auto _ : state) {
    scene.scheduler().advanceBy(FrameTicker::kFrameIntervalMs);
    scene.keepBusy();
    times.time(state, [&] {
      frame(scene);
      scene.window().render(&image);
    });
    benchmark::DoNotOptimize(image.constBits());
  }
  times.report(state);
  state.counters["effects_running"] = static_cast<double>(scene.effectsRunning());
}

// One whole frame of the match screen: only the drawing.
void BM_MatchScreenFrame(benchmark::State& state) {
  runMatchFrames(state, [](MatchFrameScene&) {});
}

// One frame of a walk: the board rebuilt with the walker's next position (the grid keeps its cells)
// and the screen drawn.
void BM_MatchScreenWalkFrame(benchmark::State& state) {
  runMatchFrames(state, [](MatchFrameScene& scene) { scene.walkStep(); });
}

// The paint events every widget of the application receives, and the pixels they cover (a
// widget's region counts once for each widget painted over it).
class ShownFramePaints final : public QObject {
 public:
  ShownFramePaints() { QApplication::instance()->installEventFilter(this); }
  ShownFramePaints(const ShownFramePaints&) = delete;  // the application holds it as a filter
  ShownFramePaints& operator=(const ShownFramePaints&) = delete;
  ~ShownFramePaints() override { QApplication::instance()->removeEventFilter(this); }
  double paints = 0;
  double pixels = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++paints;
    for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) pixels += rect.width() * rect.height();
    return false;
  }
};

// What a frame of the shown screen costs as the window system would have it drawn: each frame's
// step of virtual time moves the effects, hitsplats and overlays on, and their widgets mark what
// changed (not timed); then the event loop paints the marked regions into the window, timed. The
// first frames, which paint the whole window, are left out.
void BM_MatchScreenShownFrame(benchmark::State& state) {
  MatchFrameScene scene(QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (int i = 0; i < 8; ++i) {
    scene.scheduler().advanceBy(FrameTicker::kFrameIntervalMs);
    QApplication::processEvents();
  }
  ShownFramePaints counted;
  bench::FrameTimes times;
  for (auto _ : state) {
    scene.scheduler().advanceBy(FrameTicker::kFrameIntervalMs);
    scene.keepBusy();
    times.time(state, [] { QApplication::processEvents(); });
  }
  const double frames = std::max<double>(1, static_cast<double>(times.wall.size()));
  times.report(state);
  state.counters["paints_per_frame"] = counted.paints / frames;
  state.counters["painted_kpx_per_frame"] = counted.pixels / frames / 1000.0;
  state.counters["effects_running"] = static_cast<double>(scene.effectsRunning());
}

BENCHMARK(BM_MatchScreenFrame)
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_MatchScreenWalkFrame)->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MatchScreenShownFrame)
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
}  // namespace zv
