/*
 * Builds the scenes of the story gameplay screen, from loading through dialogue and dialogs to a
 * story battle. The real screen is created with replaced sources, so its episode, cards and match
 * controller come from here, and a StoryMoment decides both what those sources deliver and what is
 * triggered after layout. Several process-wide services are swapped for the life of a scene, with
 * saves in a memory file system, and reset when it ends. Time moves in small virtual steps until
 * the wanted moment is on screen.
 */
#include "story_gameplay_sheets.h"

#include <QApplication>
#include <QVBoxLayout>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/story/story_controller.h"
#include "game/story/story_variables.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/widgets/character_layer.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/story/widgets/illustration_overlay.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/story_progress_service.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"

namespace zv::screenshots {

namespace {

// Seeds both the screen's random source and the match controller, so a battle plays out the same
// way in each run.
constexpr std::uint64_t kStorySceneSeed = 31;
// The step by which settle moves the clock, and also how often the END TURN glow is looked for.
constexpr std::int64_t kStoryStepMs = 50;

enum class StoryMoment { loading, error, dialogue, completion, exit, briefing, endTurn };

StoryBeat storySheetLine(BeatType type, std::string text, std::optional<std::string> speaker = std::nullopt) {
  StoryBeat beat{.type = type, .speaker = std::move(speaker)};
  beat.text = std::move(text);
  return beat;
}

StoryBeat storySheetEntrance(std::string name, std::string position, std::string expression) {
  StoryBeat beat{.type = BeatType::characterEnter};
  beat.character = std::move(name);
  beat.position = std::move(position);
  beat.expression = std::move(expression);
  return beat;
}

// Reads the card files from the asset bundle. A file without text or with content that does not
// parse is skipped, so one bad card does not keep the battle from being pictured.
std::vector<CardRef> storySheetCards() {
  std::vector<CardRef> cards;
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    try {
      if (const auto text = AssetBundle::instance().loadText(path))
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
    } catch (const std::exception&) {
    }
  }
  return cards;
}

// The academy gates with Eris and the Magician, the gates' picture over them and a line of Eris's.
StoryEpisode storySheetGates() {
  // One beat carries the picture, its caption and the spoken line, so they belong to a single stop
  // of the story. The two entrance beats come before it, so both characters are on stage by then.
  StoryBeat gates{.type = BeatType::illustration, .speaker = std::string("eris")};
  gates.illustrationPath = "places/academy_gates.svg";
  gates.illustrationCaption = "The gates of the Arcana Academy";
  gates.illustrationPosition = "top";
  gates.illustrationScale = 0.7;
  gates.text = "There they are: the gates. Nobody walks through them twice the same person.";
  StoryScene scene{.id = "academy_gates",
                   .type = SceneType::dialogue,
                   .background = std::string("academy_entrance"),
                   .beats = {storySheetEntrance("eris", "left", "smirk"),
                             storySheetEntrance("magician", "right", "mysterious"), gates}};
  return StoryEpisode{.id = "ep_sheet_gates", .title = "Awakening", .scenes = {std::move(scene)}};
}

// A story battle whose first line comes with the set-up (in its briefing) or at the player's
// first turn with END TURN pointed at.
StoryEpisode storySheetDuel(bool endTurn) {
  StoryBeat line = storySheetLine(BeatType::dialogue,
                                  endTurn ? "Your units are placed. When you are done, press END TURN."
                                          : "Before we begin: your champion stands at the back. Guard it well.",
                                  "magician");
  BattleBeat battleBeat{.id = "sheet_line", .beats = {}};
  // The two variants differ in trigger and beats. With endTurn the beat fires at the start of the
  // player's turn and puts the highlight ahead of the line; otherwise it fires when the champion
  // is set up and holds the line alone.
  if (endTurn) {
    StoryBeat glow{.type = BeatType::tutorialHighlight};
    glow.target = "endTurnButton";
    battleBeat.trigger = StoryTrigger{.type = TriggerType::turnStart, .player = "player"};
    battleBeat.beats = {glow, line};
  } else {
    battleBeat.trigger = StoryTrigger{.type = TriggerType::setupChampion, .player = "player"};
    battleBeat.beats = {line};
  }
  StoryScene scene{.id = "first_duel", .type = SceneType::battle, .background = std::string("battle_arena")};
  // skipSetup and briefing are opposites here. endTurn = true gives skipSetup true and briefing
  // false, which goes straight to a turn; false gives a briefing and keeps the set-up that its
  // trigger waits for.
  scene.battleConfig = BattleConfig{.opponent = "the_fool",
                                    .disableFeatures = {"mulligan"},
                                    .skipSetup = endTurn,
                                    .playerFlow = 4,
                                    .briefing = !endTurn,
                                    .singleTileUnits = true};
  scene.battleBeats = {battleBeat};
  return StoryEpisode{.id = "ep_sheet_duel", .title = "The First Duel", .scenes = {std::move(scene)}};
}

// The story screen over an episode of its own on the scene's clock, its saves in memory.
class StoryGameplayScene final : public QWidget, public SceneActor {
 public:
  // The shared services are replaced before the screen is created, since it is built on top of
  // them.
  StoryGameplayScene(SceneContext& scene, StoryMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kStorySceneSeed)},
        _moment(moment) {
    setObjectName(QStringLiteral("storyGameplayScene"));
    resize(scene.size);
    // Comes before the progress service is reset and configured, so the new service starts with
    // the memory file system already installed and leaves real saves alone.
    FileSystem::setInstance(std::make_shared<MemoryFileSystem>());
    StoryProgressService::resetInstance();
    StoryProgressService::configureInstance(scene.scheduler);
    StoryVariablesCatalog::resetInstance();
    // Loads an empty list of variables, so the episodes built here depend on no variable
    // definitions from the assets.
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);

    StoryGameplaySources sources;
    // Ignores the requested id and answers by moment: a wait, no episode, the duel or the gates.
    // The last case also serves the completion and exit pictures, whose dialogs lie over that
    // dialogue scene.
    sources.loadEpisode = [moment, this](std::string) -> Task<std::shared_ptr<const StoryEpisode>> {
      if (moment == StoryMoment::loading) {
        // Nothing completes this future, so the load stays pending and the screen remains in its
        // loading state. The completer is a member, so it lives as long as the scene does.
        co_await _never.future();
        co_return nullptr;
      }
      // A null episode stands for one that could not be found, which brings up the error page.
      if (moment == StoryMoment::error) co_return nullptr;
      if (moment == StoryMoment::briefing || moment == StoryMoment::endTurn)
        co_return std::make_shared<const StoryEpisode>(storySheetDuel(moment == StoryMoment::endTurn));
      co_return std::make_shared<const StoryEpisode>(storySheetGates());
    };
    const bool battle = moment == StoryMoment::briefing || moment == StoryMoment::endTurn;
    // Reading and parsing the card files is left out for moments without a battle, which get an
    // empty pool.
    sources.cardPool = [battle]() -> Task<std::vector<CardRef>> {
      if (!battle) co_return std::vector<CardRef>{};
      co_return storySheetCards();
    };
    sources.reloadBattles = []() -> Task<void> { co_return; };
    // Holds the scene by reference, so the scene context must outlive the screen that may call
    // this. The controller runs on the scene's scheduler, which lets settle drive the match as
    // well.
    sources.makeController = [&scene](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(
          std::move(config), scene.scheduler,
          UnifiedGameControllerOptions{.personalities = &AIPersonalityManager::instance()});
      controller->randomSeed = kStorySceneSeed;
      return controller;
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new StoryGameplayScreen(_context, moment == StoryMoment::error ? "ep_missing" : "ep_sheet", false,
                                      std::move(sources), this);
    layout->addWidget(_screen);
  }
  // The screen is deleted by hand because Qt would otherwise delete it in the QWidget destructor,
  // after this body and after the members, when the context it uses and the services reset below
  // are already gone.
  ~StoryGameplayScene() override {
    delete _screen;
    StoryProgressService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    FileSystem::setInstance(nullptr);
  }

  void onLaidOut(SceneContext& scene) override {
    // Gives the episode time to load, 16 steps of 50 ms. The actions below need a running screen:
    // the completion case dereferences the episode in the playback state.
    settle(scene, 800);
    // Reports the episode as completed directly instead of playing it to its end, which brings up
    // the same dialog much sooner.
    if (_moment == StoryMoment::completion)
      _screen->visit().episodeCompleted(*_screen->storyController().playbackState()->episode, true);
    if (_moment == StoryMoment::exit) _screen->showExitConfirmation();
    // A briefing needs longer to reach its line. With the other two waits its clock has moved 800
    // + 9000 + 2500 = 12300 ms.
    if (_moment == StoryMoment::briefing) settle(scene, 9000);
    // The picture is taken while the glow breathes, before its 4 s are up.
    for (int step = 0; _moment == StoryMoment::endTurn && step < 400 && !_screen->visit().endTurnHighlighted; ++step)
      settle(scene, kStoryStepMs);
    // The glow is noticed within one 50 ms step of being set, so 1400 ms more leaves it at most
    // about 1450 ms old, well inside its 4 s.
    settle(scene, _moment == StoryMoment::endTurn ? 1400 : 2500);
    // The layers and dialogs of the story lie over one another by design.
    for (QWidget* child : _screen->findChildren<QWidget*>()) {
      const QString name = child->objectName();
      if (name.startsWith(QStringLiteral("story")) || qobject_cast<DialogueOverlay*>(child) != nullptr)
        markAsOverlay(child);
    }
    // The overlay is null when no dialogue is showing, and its area may be missing too, so both
    // are tested before use.
    if (DialogueOverlay* overlay = _screen->dialogueOverlay()) {
      markAsOverlay(overlay);
      if (QWidget* area = overlay->dialogueArea()) markAsOverlay(area);
      for (DialoguePortrait* portrait : overlay->portraits()) markAsOverlay(portrait);
    }
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
    // Dialogs are looked for in the whole window, since they need not be children of the story
    // screen.
    for (ModalDialog* dialog : window()->findChildren<ModalDialog*>()) markAsOverlay(dialog);
  }

 private:
  // Alternates short clock steps with Qt's event processing, so that timers, layouts and work they
  // start in turn get to run between steps. A single long jump would run the timers without those
  // events in between. Times are rounded up to whole steps: 120 ms takes three, which is 150 ms.
  void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += kStoryStepMs) {
      scene.scheduler.advanceBy(kStoryStepMs);
      QApplication::processEvents();
    }
  }

  ScreenContext _context;
  StoryMoment _moment;
  Completer<void> _never;
  StoryGameplayScreen* _screen = nullptr;
};

// Sets no time for the scene, so the default applies; the clock work that reaches the moment
// happens in onLaidOut.
Scene storyGameplayScene(std::string name, StoryMoment moment) {
  return Scene{.name = std::move(name), .build = [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<StoryGameplayScene>(scene, moment);
               }};
}

}  // namespace

std::vector<Scene> storyGameplayScenes() {
  return {storyGameplayScene("story_gameplay_loading", StoryMoment::loading),
          storyGameplayScene("story_gameplay_error", StoryMoment::error),
          storyGameplayScene("story_gameplay_dialogue", StoryMoment::dialogue),
          storyGameplayScene("story_gameplay_completion", StoryMoment::completion),
          storyGameplayScene("story_gameplay_exit", StoryMoment::exit),
          storyGameplayScene("story_gameplay_briefing", StoryMoment::briefing),
          storyGameplayScene("story_gameplay_end_turn", StoryMoment::endTurn)};
}

}  // namespace zv::screenshots
