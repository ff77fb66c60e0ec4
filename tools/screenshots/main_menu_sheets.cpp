/*
 * Builds seven scenes of the main menu, two of them with the game mode dialog opened over it.
 * MenuScene first switches the process-wide app mode, then creates the menu with fixed decks;
 * onLaidOut sets timers on the scene's scheduler that open the dialog or start the way to the
 * splash. The picture times of those scenes lie shortly after the timers, so the two have to
 * change together.
 */
#include "main_menu_sheets.h"

#include <QVBoxLayout>

#include <memory>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "game/ai/ai_personality_manager.h"
#include "navigation/screen_context.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/widgets/game_mode_dialog.h"
#include "services/localization.h"

namespace zv::screenshots {

namespace {

// Switches the app mode for the life of one scene.
class ModeOverride {
 public:
  // Publishes a changed copy of the compiled settings before AppModeConfig is initialized, so that
  // the new mode is already in place by then.
  explicit ModeOverride(const char* mode) {
    BuildSettings settings = BuildSettings::compiled();
    settings.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  ModeOverride(const ModeOverride&) = delete;  // restores the build's mode once
  ModeOverride& operator=(const ModeOverride&) = delete;
  ~ModeOverride() {
    // The override is dropped before AppModeConfig is set up again, so that the scene's mode is no
    // longer there to be picked up.
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AppModeConfig::initialize();
  }
};

// Saved decks of the review pictures, and the shipped opponents; never the player's database.
GameModeDialogSources reviewSources() {
  GameModeDialogSources sources;
  sources.decks = []() -> Task<std::vector<Json>> {
    co_return std::vector<Json>{
        Json{{"deck_id", 3}, {"deck_name", "Cups of the Tide"}, {"total_cards", 62}},
        Json{{"deck_id", 2}, {"deck_name", "Wands Ablaze"}, {"total_cards", 59}},
        Json{{"deck_id", 1}, {"deck_name", "Pentacle Hoard"}, {"total_cards", 100}},
    };
  };
  sources.deck = [](std::int64_t id) -> Task<std::optional<SavedDeck>> {
    SavedDeck deck;
    deck.deckId = id;
    deck.castleCardId = "castle_stone_keep";
    co_return deck;
  };
  sources.personalities = []() -> Task<std::vector<AIPersonalityRef>> {
    auto& catalogue = AIPersonalityManager::instance();
    co_await catalogue.loadAll();
    co_return catalogue.enabled();
  };
  return sources;
}

enum class DialogStep { none, chosen, fresh };

// The main menu filling the page, and the dialog over it when the scene asks.
class MenuScene final : public QWidget, public SceneActor {
 public:
  MenuScene(SceneContext& scene, const char* mode, DialogStep dialog, bool isDemo, bool leave)
      : _mode(mode),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(11)},
        _dialog(dialog),
        _isDemo(isDemo),
        _leave(leave) {
    setObjectName(QStringLiteral("menuScene"));
    resize(scene.size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _menu = new MainMenuScreen(_context, reviewSources());
    layout->addWidget(_menu);
  }
  // Cancels the spawned deck choice while the dialog it works on still exists; child widgets go
  // later, in the QWidget destructor.
  ~MenuScene() override { _tasks.cancelAll(); }

  void onLaidOut(SceneContext& scene) override {
    if (_leave) _steps.push_back(Timer::oneShot(scene.scheduler, 1600, [this] { _menu->navigateToSplash(); }));
    if (_dialog == DialogStep::none) return;
    // Due at 1500 ms, which leaves 200 ms before the dialog pictures' time of 1700.
    _steps.push_back(Timer::oneShot(scene.scheduler, 1500, [this] {
      GameModeDialog::show(this, _isDemo, reviewSources(), &_context.settings);
      auto* dialog = findChild<GameModeDialog*>();
      markAsOverlay(dialog);
      // A fresh dialog is left on its first choices.
      if (_dialog != DialogStep::chosen) return;
      GameModeDialogState& state = dialog->state();
      state.chooseCustomDeck();
      // Id 3 is the 62-card deck of reviewSources(). The choice is a task, so the lines after it
      // do not wait for its end.
      _tasks.spawn(state.chooseDeck(3));
      state.chooseOpponentRow();
      const auto opponents = state.opponentEntries();
      // Takes the third entry; with fewer than three, no personality is chosen here.
      if (opponents.size() > 2) state.choosePersonality(opponents[2].id);
      state.chooseSide(PlayerSide::sun);
    }));
  }

 private:
  // Declared first, so the mode is switched before the other members are built and restored after
  // they are gone.
  ModeOverride _mode;
  ScreenContext _context;
  DialogStep _dialog;
  bool _isDemo;
  bool _leave;
  MainMenuScreen* _menu = nullptr;
  std::vector<Timer> _steps;
  TaskScope _tasks;
};

Scene menuScene(std::string name, const char* mode, std::int64_t atMs, DialogStep dialog = DialogStep::none,
                bool isDemo = false, bool leave = false) {
  // The mode is captured as a bare pointer, so its text has to outlive the scene, as the string
  // literals below do.
  return Scene{std::move(name),
               [mode, dialog, isDemo, leave](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<MenuScene>(scene, mode, dialog, isDemo, leave);
               },
               atMs};
}

}  // namespace

std::vector<Scene> mainMenuScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(menuScene("main_menu_debug", "debug", 2400));
  scenes.push_back(menuScene("main_menu_demo", "demo", 3400));
  scenes.push_back(menuScene("main_menu_release", "release", 4400));
  scenes.push_back(menuScene("main_menu_entering", "debug", 560));
  // The leaving starts at 1600 ms and the picture's time is 1900, 300 ms into it.
  scenes.push_back(menuScene("main_menu_leaving", "debug", 1600 + 300, DialogStep::none, false, true));
  scenes.push_back(menuScene("game_mode_dialog_debug", "debug", 1700, DialogStep::chosen));
  scenes.push_back(menuScene("game_mode_dialog_demo", "demo", 1700, DialogStep::fresh, true));
  return scenes;
}

}  // namespace zv::screenshots
