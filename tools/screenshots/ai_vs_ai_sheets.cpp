/*
 * Brings the spectator screen to one of seven moments of a match and leaves it there for the
 * picture. Each scene's factory builds a widget that supplies the screen's card, personality and
 * controller sources itself; the onLaidOut hook then drives the screen by advancing the scene's
 * virtual clock and letting Qt handle events. The animation and portrait instances are
 * process-wide, so the widget resets them before building the screen and again after deleting it.
 */
#include "ai_vs_ai_sheets.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "config/animation_config.h"
#include "core/async/wait.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "screens/match/ai_vs_ai_control_panel.h"
#include "screens/match/ai_vs_ai_unified_screen.h"
#include "services/tile_art_manager.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv::screenshots {

namespace {

// Feeds both the context's random source and the controller's randomSeed, so a new value can
// change how the pictured match unfolds.
constexpr std::uint64_t kSpectatorSeed = 31;

// What the spectator's host is brought to before the picture.
enum class SpectatorMoment { setup, setupRandom, loading, running, paused, countdown, error };

// The spectator's host over the shipped cards and personalities on the scene's clock.
class AIvsAIScene final : public QWidget, public SceneActor {
 public:
  AIvsAIScene(SceneContext& scene, SpectatorMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kSpectatorSeed)},
        _moment(moment) {
    setObjectName(QStringLiteral("aiVsAiScene"));
    resize(scene.size);
    AnimationConfig::resetInstance();
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);
    AIvsAISources sources;
    sources.enabledPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
      auto& catalogue = AIPersonalityManager::instance();
      co_await catalogue.loadAll();
      co_return catalogue.enabled();
    };
    // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so this
    // function object must stay alive while the delay is pending. In the loading moment onLaidOut
    // advances the clock by only 200 + 300 = 500 ms of the 60'000, which leaves the task
    // suspended.
    sources.cardPool = [moment, &scene]() -> Task<std::vector<CardRef>> {
      // The loading view: the catalogue is still being read when the picture is taken.
      if (moment == SpectatorMoment::loading) co_await scene.scheduler.delay(60'000);
      if (moment == SpectatorMoment::error) throw std::runtime_error("database disk image is malformed");
      co_return shippedCardPool();
    };
    sources.makeController = [&scene](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scene.scheduler);
      controller->randomSeed = kSpectatorSeed;
      return controller;
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new AIvsAIUnifiedScreen(_context, std::move(sources), this);
    layout->addWidget(_screen);
  }
  // The screen goes first because it was built over _context, a member that would be gone by the
  // time the QWidget base destructor deleted its children. Deleting a child also takes it off its
  // parent's list, so it isn't deleted twice.
  ~AIvsAIScene() override {
    delete _screen;
    PlayerPortraitVfxController::resetInstance();
    AnimationConfig::resetInstance();
  }

  void onLaidOut(SceneContext& scene) override {
    settle(scene, 200);
    if (_moment == SpectatorMoment::setup) return;
    if (_moment == SpectatorMoment::setupRandom) {
      _screen->setRandom(Player::player1, true);
      return;
    }
    if (_moment == SpectatorMoment::countdown) _screen->setAutoRestart(true);
    _screen->startBattle();
    if (_moment == SpectatorMoment::loading || _moment == SpectatorMoment::error) {
      settle(scene, 300);
      return;
    }
    // Past the intro and some turns of both sides.
    settle(scene, kPlayMs);
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
    // Dereferenced without a check: only running, paused and countdown get this far, after 400
    // steps of play.
    UnifiedGameController& controller = *_screen->controller();
    if (_moment == SpectatorMoment::paused) {
      controller.togglePause();
      if (AIvsAIControlPanel* panel = _screen->controlPanel()) panel->refresh();
    }
    // A match that already has a winner is left as it ended. Otherwise player 2's champion is set
    // to 0 hp before handleGameOver() is called, so the countdown doesn't depend on how the seeded
    // match went.
    if (_moment == SpectatorMoment::countdown && controller.winnerName == std::nullopt) {
      controller.gameManager->gameState->player2.championUnit->hp = 0;
      controller.handleGameOver();
    }
    settle(scene, 600);
    // The result banner lies over the match by design.
    for (QWidget* banner : findChildren<QWidget*>(QStringLiteral("gameResultBanner"))) markAsOverlay(banner);
  }

 private:
  static constexpr std::int64_t kStepMs = 100;
  static constexpr std::int64_t kPlayMs = 40'000;

  // Advances in 100 ms steps with Qt events handled after each, so widgets keep up with the clock
  // instead of seeing one jump. A length between steps rounds up: 250 takes three steps, 300 ms.
  void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += kStepMs) {
      scene.scheduler.advanceBy(kStepMs);
      QApplication::processEvents();
    }
  }

  ScreenContext _context;
  SpectatorMoment _moment;
  AIvsAIUnifiedScreen* _screen = nullptr;
};

Scene spectatorScene(std::string name, SpectatorMoment moment) {
  return Scene{std::move(name),
               [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<AIvsAIScene>(scene, moment);
               },
               600};
}

}  // namespace

std::vector<Scene> aiVsAiScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(spectatorScene("ai_vs_ai_setup", SpectatorMoment::setup));
  scenes.push_back(spectatorScene("ai_vs_ai_setup_random", SpectatorMoment::setupRandom));
  scenes.push_back(spectatorScene("ai_vs_ai_loading", SpectatorMoment::loading));
  scenes.push_back(spectatorScene("ai_vs_ai_running", SpectatorMoment::running));
  scenes.push_back(spectatorScene("ai_vs_ai_paused", SpectatorMoment::paused));
  scenes.push_back(spectatorScene("ai_vs_ai_countdown", SpectatorMoment::countdown));
  scenes.push_back(spectatorScene("ai_vs_ai_error", SpectatorMoment::error));
  return scenes;
}

}  // namespace zv::screenshots
