/*
 * Builds the scenes of the story menus: home, new game, save slots and the episode list. A scene
 * first installs a memory file system and fresh story services, then writes the progress its
 * picture needs, and last creates the one menu screen that its moment calls for. After layout the
 * virtual clock is moved on so the screen can load, and the options picture then opens its sheet.
 * The services, build settings and file system are process-wide, so the destructor puts them back
 * for the next scene.
 */
#include "story_menu_sheets.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/async/wait.h"
#include "core/platform/file_system.h"
#include "navigation/screen_context.h"
#include "screens/story/new_game_screen.h"
#include "screens/story/save_slots_screen.h"
#include "screens/story/story_home_screen.h"
#include "screens/story/story_mode_screen.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "widgets/dialogs/modal_dialog.h"

namespace zv::screenshots {

namespace {

// Fixed, so random choices made by a menu are the same in each run.
constexpr std::uint64_t kStoryMenuSeed = 41;
constexpr std::int64_t kStoryMenuStepMs = 50;

// Several moments share a screen: both slot pictures use SaveSlotsScreen, and list, demoList and
// options use StoryModeScreen. They differ in the seeded progress, the app mode or what is opened
// after layout.
enum class StoryMenuMoment { home, newGame, slotsNone, slotsThree, list, demoList, options };

// One story menu over saves in memory, on the scene's clock.
class StoryMenuScene final : public QWidget, public SceneActor {
 public:
  StoryMenuScene(SceneContext& scene, StoryMenuMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kStoryMenuSeed)},
        _moment(moment) {
    setObjectName(QStringLiteral("storyMenuScene"));
    resize(scene.size);
    // Has to come before the progress service is set up, so that what seed writes goes to memory
    // and not to the player's saves.
    FileSystem::setInstance(std::make_shared<MemoryFileSystem>());
    StoryProgressService::resetInstance();
    StoryProgressService::configureInstance(scene.scheduler);
    StoryLoaderService::resetInstance();
    StoryModeScreen::resetDevAutoLaunchForTesting();
    // Switches the app mode before seeding and before the screen is created, so the episode list
    // is built as a demo from the start.
    if (moment == StoryMenuMoment::demoList) {
      BuildSettings build = BuildSettings::compiled();
      build.appMode = "demo";
      BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
      AppModeConfig::initialize();
    }
    // Runs to completion before the screen exists, so the screen opens on finished progress
    // instead of catching it half-written.
    seed(scene);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (moment) {
      case StoryMenuMoment::home:
        _screen = new StoryHomeScreen(_context, this);
        break;
      case StoryMenuMoment::newGame:
        _screen = new NewGameScreen(_context, this);
        break;
      case StoryMenuMoment::slotsNone:
      case StoryMenuMoment::slotsThree:
        _screen = new SaveSlotsScreen(_context, this);
        break;
      case StoryMenuMoment::list:
      case StoryMenuMoment::demoList:
      case StoryMenuMoment::options:
        _screen = new StoryModeScreen(_context, this);
        break;
    }
    layout->addWidget(_screen);
  }
  // The screen is deleted first, by hand. Left to Qt it would go in the QWidget destructor, after
  // the services had been reset and the context destroyed.
  ~StoryMenuScene() override {
    delete _screen;
    StoryProgressService::resetInstance();
    StoryLoaderService::resetInstance();
    // Done for every moment, not just the demo one: where nothing was overridden, this merely
    // initializes the mode from the build's own settings again.
    BuildSettings::setInstance(nullptr);
    AppModeConfig::initialize();
    FileSystem::setInstance(nullptr);
  }

  void onLaidOut(SceneContext& scene) override {
    // 900 ms, or 18 steps, let the list load before an episode's options are asked for; the 600 ms
    // after that let the opened sheet finish appearing.
    settle(scene, 900);
    if (_moment == StoryMenuMoment::options)
      if (auto* list = dynamic_cast<StoryModeScreen*>(_screen)) list->showEpisodeOptions("ep_01_awakening");
    settle(scene, 600);
    for (ModalDialog* dialog : window()->findChildren<ModalDialog*>()) markAsOverlay(dialog);
    // The floating "New save" button lies over the list by design.
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("newSave"))) markAsOverlay(button);
  }

 private:
  // The progress each picture tells: an awakening played three times and a demo lesson under way.
  void seed(SceneContext& scene) {
    // Which progress is written depends on the moment. The three episode list pictures use the
    // demo profile and the others the story mode profile; slotsNone stops right after choosing its
    // profile, and slotsThree goes on to add named saves.
    StoryProgressService& progress = StoryProgressService::instance();
    const bool demo =
        _moment == StoryMenuMoment::list || _moment == StoryMenuMoment::demoList || _moment == StoryMenuMoment::options;
    runToCompletion(scene.scheduler, progress.useProfile(demo ? StorySaveProfile::demo : StorySaveProfile::storyMode));
    if (_moment == StoryMenuMoment::slotsNone) return;
    StoryState state = StoryState::initial();
    // Each call returns a new state, so the result must be assigned back. Three rounds of start
    // and complete leave the episode finished and played three times.
    for (int i = 0; i < 3; ++i) state = state.startEpisode("ep_01_awakening").completeEpisode("ep_01_awakening", true);
    state = state.withEpisodeProgress({.episodeId = "ep_00_test", .status = EpisodeStatus::locked});
    // Started last and not completed, so this is the episode under way.
    state = state.startEpisode("ep_demo_tutorial");
    // The state goes in before any save slot is created, so the slots are made with this progress
    // already current.
    runToCompletion(scene.scheduler, progress.replaceState(state));
    if (_moment != StoryMenuMoment::slotsThree) return;
    for (const char* name : {"Before the first duel", "After the Fool", "Academy gates, second try"})
      runToCompletion(scene.scheduler, progress.createSaveSlot(name));
  }

  // Moves the clock in 50 ms steps with Qt's events handled after each, so loads and layouts that
  // depend on one another can follow in turn. A time that is not a multiple of 50 is rounded up.
  void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += kStoryMenuStepMs) {
      scene.scheduler.advanceBy(kStoryMenuStepMs);
      QApplication::processEvents();
    }
  }

  ScreenContext _context;
  StoryMenuMoment _moment;
  QWidget* _screen = nullptr;
};

Scene storyMenuScene(std::string name, StoryMenuMoment moment) {
  return Scene{.name = std::move(name), .build = [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<StoryMenuScene>(scene, moment);
               }};
}

}  // namespace

std::vector<Scene> storyMenuScenes() {
  return {storyMenuScene("story_home", StoryMenuMoment::home),
          storyMenuScene("story_new_game", StoryMenuMoment::newGame),
          storyMenuScene("story_saves_none", StoryMenuMoment::slotsNone),
          storyMenuScene("story_saves_three", StoryMenuMoment::slotsThree),
          storyMenuScene("story_episode_list", StoryMenuMoment::list),
          storyMenuScene("story_episode_list_demo", StoryMenuMoment::demoList),
          storyMenuScene("story_episode_options", StoryMenuMoment::options)};
}

}  // namespace zv::screenshots
