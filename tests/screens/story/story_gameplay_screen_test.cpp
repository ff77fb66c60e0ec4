/*
 * Drives the story gameplay screen through a real navigator with synthetic clicks and key presses,
 * then checks what the screen, its controllers, the match state, the log and the save files show.
 * The fixture fills an in-memory asset bundle, swaps the process-wide services for fresh ones on
 * the test scheduler, and pushes the story over the main menu. From there the tests alternate
 * between letting virtual time pass and acting on whatever is visible, mostly through one polling
 * loop that ends when a condition holds. Services have to be configured before the navigator
 * exists and may be reset again after it is gone. Later tests build small episodes in code and
 * replace single loading steps to force one situation.
 */
#include "screens/story/story_gameplay_screen.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/story/story_controller.h"
#include "game/story/story_game_bridge.h"
#include "game/story/story_variables.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/main_menu_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/board_grid.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/widgets/character_layer.h"
#include "screens/story/widgets/character_sprite.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/localization.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/story_save_sandbox.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// The story screen over the main menu, as the story menus open it: the shipped episodes, cards,
// opponents and battle files in a sandbox of their own, on virtual time. Under a real display
// (QT_QPA_PLATFORM=xcb) the pointer is moved onto whatever is clicked.
class StoryGameplayScreenTest : public test::ScreenFixture {
 protected:
  // Assets go in before anything can load them, each under the same relative path it has below the
  // source root. The singletons are then cleared and configured, so nothing an earlier test loaded
  // or saved is served to this one.
  StoryGameplayScreenTest() {
    LocalFileSystem disk;
    const auto root = test::sourceRoot();
    MemoryAssetBundle& assets = saves.database().assets();
    test::addShippedCards(assets);
    for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
      const std::string path = AIPersonalityManager::assetPath(id);
      assets.add(path, disk.readText(root / path));
    }
    // A file that is absent on disk is skipped here, so a missing episode surfaces in the test
    // that opens it and not as a failure of every test in the fixture.
    for (const char* path : {"assets/story/episodes/ep_00_test.json", "assets/story/episodes/ep_01_awakening.json",
                             "assets/battles/story_ep01_first_duel.json", "assets/story/variables.json"})
      if (disk.isFile(root / path)) assets.add(path, disk.readText(root / path));
    AIPersonalityManager::setInstance(nullptr);
    ScenarioLibrary::resetForTesting();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    StoryProgressService::resetInstance();
    // The service gets the fixture's scheduler, the same clock that advance() moves, so its
    // delayed work happens in virtual time and a test never waits for real seconds.
    StoryProgressService::configureInstance(scheduler);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
  }
  ~StoryGameplayScreenTest() override {
    // The screens go first because they work with the services reset below. The 100 ms then lets
    // callbacks that are already queued run while those services still exist.
    navigator.reset();
    scheduler.advanceBy(100);
    StoryProgressService::resetInstance();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    ScenarioLibrary::resetForTesting();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    // The multiplier belongs to a process-wide object, and computerPlaysForThePlayer() lowers it.
    // Putting 1.0 back keeps later tests at normal animation speed.
    AnimationConfig::instance().setSpeedMultiplier(1.0);
  }

  // Puts the main menu at the bottom of the stack, so that leaving the story has a page to return
  // to. The wait covers the menu's entry time plus 100 ms of margin.
  void openMenu() {
    MainMenuScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1600, 900);
    navigator->show();
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }
  // Returns null when the page on top is not a story screen, so each caller asserts the result
  // before using it.
  StoryGameplayScreen* openStory(std::string episodeId, bool skipDialogue = false, StoryGameplaySources sources = {}) {
    openMenu();
    // The arguments are captured by copy, so the page builder does not depend on locals of this
    // call. The raw pointer is owned by nobody until the unique_ptr at the push takes it.
    auto* route = new StandardPageRoute(
        RouteSettings{"story-gameplay", {}}, [this, episodeId, skipDialogue, sources](const RouteArgument&) {
          return std::make_unique<StoryGameplayScreen>(context, episodeId, skipDialogue, sources);
        });
    navigator->pushRoute(std::unique_ptr<PageRoute>(route));
    advance(600);
    return screen();
  }
  // Sources for a visit that plays no match: no catalogue to read.
  static StoryGameplaySources withoutCards(StoryGameplaySources sources = {}) {
    // Replaces just the card source and keeps whatever else the caller put in. The return type is
    // spelled out because a lambda that uses co_return is a coroutine, and its Task type cannot be
    // deduced.
    sources.cardPool = []() -> Task<std::vector<CardRef>> { co_return std::vector<CardRef>{}; };
    return sources;
  }
  // The cast gives null once another page is on top, which is how playUntil() notices that the
  // story has been left.
  StoryGameplayScreen* screen() const { return dynamic_cast<StoryGameplayScreen*>(navigator->currentPage()); }

  // Time moves in whole frames and is therefore rounded up: if a frame were 16 ms, asking for 50
  // ms would take four steps and pass 64 ms. Events are processed after each step so that work
  // posted by one frame is done before the next.
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  // A null point means the centre. QPoint(0, 0) counts as null too, so the exact top left corner
  // cannot be asked for. A failed ASSERT leaves this helper but not the test that called it.
  void tap(QWidget* widget, QPoint at = {}) {
    ASSERT_NE(widget, nullptr);
    const QPoint point = at.isNull() ? widget->rect().center() : at;
    // Only a real display follows the pointer; elsewhere it would stay where later suites look.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) QCursor::setPos(widget->mapToGlobal(point));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    advance(50);
  }
  // The dialog on show; one that answered may wait hidden for its deletion.
  ConfirmDialog* dialog() const {
    for (ConfirmDialog* open : navigator->findChildren<ConfirmDialog*>())
      if (open->isVisible()) return open;
    return nullptr;
  }
  // The position is turned into the cell's own widget, so the tap goes through the same mouse
  // handling as a player's. Callers check afterwards that the unit stands in the match state.
  void tapCell(StoryGameplayScreen& story, Position at) {
    BoardCell* cell = story.matchView()->board()->grid()->cellAt(at);
    ASSERT_NE(cell, nullptr) << at;
    tap(cell);
  }
  // The index follows the order of the dialog's buttons: in the exit dialog 0 is Cancel and 1 is
  // Exit. The 400 ms after the tap give the dialog time to close and its answer time to take
  // effect.
  void answerDialog(std::size_t button) {
    ConfirmDialog* open = dialog();
    ASSERT_NE(open, nullptr);
    tap(open->buttons().at(button));
    advance(400);
  }

  // Plays the story on as a player would until `done` holds: Space on each line (after it has
  // typed out), the first choice, "Rowan" or the last option for a question.
  template <typename Done>
  bool playUntil(Done done, int steps = 400) {
    // Each pass handles one thing and starts over: a visible question comes first, then a choice,
    // then a spoken line, and otherwise time just passes. The step limit turns a story that hangs
    // into a false result; 80 idle steps of 500 ms, for example, give up after 40 virtual seconds.
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      StoryGameplayScreen* story = screen();
      // With the story gone there is nothing left to press, so the condition is asked one last
      // time. A condition used here must therefore cope with the screen having been closed.
      if (story == nullptr) return done();
      if (QuestionOverlay* question = story->questionOverlay(); question != nullptr && question->isVisible()) {
        // A question with a text field is answered by typing, one without by its options. The
        // field is what tells the two kinds apart.
        if (question->textField() != nullptr) {
          question->textField()->setText(QStringLiteral("Rowan"));
          tap(question->confirmButton());
        } else {
          tap(question->optionButtons().back());
        }
        advance(300);
        continue;
      }
      DialogueOverlay* overlay = story->dialogueOverlay();
      if (overlay != nullptr && overlay->choicePanel() != nullptr && overlay->choicePanel()->isVisible()) {
        tap(overlay->choicePanel()->buttons().front());
        advance(300);
        continue;
      }
      if (overlay != nullptr && overlay->dialogueBox() != nullptr && overlay->dialogueBox()->isVisible()) {
        advance(2500);
        // The box is looked up again because 2500 ms have passed since the first look, and the
        // line may have gone by itself in that time. Space is pressed, and counted, only if a box
        // is still on show.
        if (overlay->dialogueBox() != nullptr && overlay->dialogueBox()->isVisible()) {
          QTest::keyClick(overlay->dialogueBox(), Qt::Key_Space);
          ++spacePresses;
        }
        advance(200);
        continue;
      }
      advance(500);
    }
    // The last step may have been the one that met the condition, so it is checked once more after
    // the loop.
    return done();
  }

  // A computer takes the human seat and plays to the result, at its quickest.
  void computerPlaysForThePlayer(UnifiedGameController& controller) {
    // The seat, personality and speed are all set before _setupAIControllers() runs, so the
    // controllers are set up against the changed configuration.
    controller.config.player1IsHuman = false;
    controller.config.player1Personality = AIPersonalityManager::instance().getPersonality("arcana_17_the_star");
    controller.config.speedFactor = 16;
    // 0.0625 is 1/16, the inverse of the speed factor 16 above, so animations shrink by the same
    // ratio as the computer's pace grows.
    AnimationConfig::instance().setSpeedMultiplier(0.0625);
    controller._setupAIControllers();
  }

  // Members are built in this order and destroyed in reverse. The context is given the texts, so
  // they come before it, and the navigator comes after the routes it is built on. The fixed random
  // source gives each test the same starting point.
  test::StorySaveSandbox saves;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(21)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  int spacePresses = 0;
};

// Covers both ways out of the error page, which differ in the stack they leave behind: the title
// arrow pops the story, while the button in the page replaces it.
TEST_F(StoryGameplayScreenTest, AMissingEpisodeShowsTheErrorPageWhoseBackLeadsToTheMainMenu) {
  StoryGameplayScreen* story = openStory("ep_missing");
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->view(), StoryGameplayScreen::View::error);
  EXPECT_EQ(story->errorText(), QStringLiteral("Episode not found: ep_missing"));
  // The title bar's arrow goes back to the screen below.
  tap(story->errorTitleBackButton());
  advance(600);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu"}));

  // "Back" puts the main menu in the screen's place.
  auto* route = new StandardPageRoute(RouteSettings{"story-gameplay", {}}, [this](const RouteArgument&) {
    return std::make_unique<StoryGameplayScreen>(context, "ep_missing");
  });
  navigator->pushRoute(std::unique_ptr<PageRoute>(route));
  advance(600);
  ASSERT_NE(screen(), nullptr);
  tap(screen()->errorBackButton());
  advance(600);
  // Two menu entries are expected: the one openMenu() opened stays at the bottom, and the new one
  // stands where the story screen was. A plain pop would leave a single entry.
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/main-menu"}));
}

TEST_F(StoryGameplayScreenTest, TheTestEpisodePlaysWithSpaceAChoiceAndAnAnsweredQuestionToItsBattle) {
  StoryGameplayScreen* story = openStory("ep_00_test");
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "story-gameplay"}));
  ASSERT_EQ(story->view(), StoryGameplayScreen::View::dialogue);
  // value() yields an empty string for an index past the end, so a panel with too few lines fails
  // the comparison and does not stop the whole run.
  EXPECT_EQ(story->debugPanelLines().value(0), QStringLiteral("Test Episode: Every Beat"));
  EXPECT_EQ(story->debugPanelLines().value(1), QStringLiteral("Scene: beat_gallery (dialogue)"));
  EXPECT_EQ(story->debugPanelLines().value(2), QStringLiteral("Beat: 1/20"));
  // The debug panel stands at the top right, the back arrow at the top left.
  EXPECT_EQ(story->debugPanelGeometry().top(), 8);
  // QRect::right() is the last column inside the rectangle, hence the extra 1. On a story 1600
  // wide with an 8 pixel margin the expected value is 1600 - 8 - 1 = 1591.
  EXPECT_EQ(story->debugPanelGeometry().right(), story->width() - 8 - 1);
  EXPECT_EQ(story->backArrow()->geometry().topLeft(), QPoint(8, 8));

  ASSERT_TRUE(playUntil([&] { return story->visit().battleInProgress; }));
  // Shows that the run really went through lines read with Space; without this check the battle
  // could be reached by skipping them and the test would still pass.
  EXPECT_GT(spacePresses, 3);
  const StoryState& state = story->storyController().storyState();
  // "Rowan" is the text playUntil() types into a question's field, so this follows the answer from
  // the widget into the story's variables.
  EXPECT_EQ(state.variables().value("player_name", std::string()), "Rowan");
  EXPECT_EQ(state.variables().value("test_answer", std::string()), "3");
  EXPECT_TRUE(state.hasFlag("test_chose_raise"));
  EXPECT_EQ(story->debugPanelLines().value(1), QStringLiteral("Scene: test_battle (battle)"));
  EXPECT_TRUE(story->debugPanelLines().contains(QStringLiteral("IN BATTLE")));
}

TEST_F(StoryGameplayScreenTest, TheEpisodeEndsInOneDialogWhoseContinueLeadsToTheMainMenu) {
  StoryGameplayScreen* story = openStory("ep_00_test", false, withoutCards());
  ASSERT_NE(story, nullptr);
  // The episode is copied out of the playback state, so the two calls below do not depend on that
  // state staying as it is while the episode is being completed.
  const StoryEpisode episode = *story->storyController().playbackState()->episode;
  // Completion is reported twice on purpose: the second report must not open another dialog.
  story->visit().episodeCompleted(episode, true);
  story->visit().episodeCompleted(episode, true);
  advance(400);
  int shown = 0;
  // Visible dialogs are counted here because dialog() returns the first one it finds and would
  // hide a second.
  for (ConfirmDialog* open : navigator->findChildren<ConfirmDialog*>()) shown += open->isVisible() ? 1 : 0;
  ASSERT_EQ(shown, 1);
  EXPECT_EQ(dialog()->title(), QStringLiteral("Episode Complete!"));
  EXPECT_EQ(dialog()->message(), QStringLiteral("You have completed \"Test Episode: Every Beat\"."));
  EXPECT_FALSE(dialog()->look().dismissible);
  answerDialog(0);
  advance(600);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/main-menu"}));
  // The progress is read back from the service once the story has closed, so the check concerns
  // the stored status and not the text of the dialog.
  const StoryState saved = saves.run(StoryProgressService::instance().getState());
  EXPECT_EQ(saved.getEpisodeProgress("ep_00_test").status, EpisodeStatus::completed);
}

TEST_F(StoryGameplayScreenTest, TheBackArrowAsksAndClosingWritesTheAutosaveAtOnce) {
  StoryGameplayScreen* story = openStory("ep_00_test", false, withoutCards());
  ASSERT_NE(story, nullptr);
  tap(story->backArrow());
  advance(400);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), QStringLiteral("Exit Story?"));
  EXPECT_EQ(dialog()->message(), QStringLiteral("Your progress in this episode will be lost."));
  answerDialog(0);  // Cancel
  // The same pointer is expected, which means that Cancel leaves the running screen in place and
  // does not build a new one.
  EXPECT_EQ(screen(), story);
  tap(story->backArrow());
  advance(400);
  answerDialog(1);  // Exit
  // Well before the 2 s debounce the file holds the episode as started.
  advance(700);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/main-menu"}));
  // The file itself is read, not the service's state in memory, because the point is that leaving
  // the story has already written it.
  const auto autosave = saves.read("story_autosave.json");
  ASSERT_TRUE(autosave.has_value());
  EXPECT_NE(autosave->find("ep_00_test"), std::string::npos);
}

// Skip mode goes straight to the battle, and the forced setup failure ends that battle at once, so
// the whole path to the closing dialog is covered without playing a match.
TEST_F(StoryGameplayScreenTest, SkipModeStartsTheFirstBattleAndItsResultEndsTheEpisode) {
  StoryGameplaySources sources;
  // The co_return after the throw is never reached, but its presence makes the lambda a coroutine.
  // The exception then travels inside the Task to whoever awaits it; without it the throw would
  // leave the call itself.
  sources.initialize = [](UnifiedGameController&, std::vector<CardRef>) -> Task<void> {
    throw std::runtime_error("no match in this test");
    co_return;
  };
  StoryGameplayScreen* story = openStory("ep_00_test", true, withoutCards(sources));
  ASSERT_NE(story, nullptr);
  advance(1000);
  // A battle that cannot be set up counts as won, and skip mode ends with the episode.
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), QStringLiteral("Episode Complete!"));
  // The battle was started without walking the playback forward: the index is still that of the
  // opening scene, although the episode is already over.
  EXPECT_EQ(story->storyController().playbackState()->sceneIndex, 0u);
  EXPECT_FALSE(story->visit().battleInProgress);
}

TEST_F(StoryGameplayScreenTest, AwakeningPlaysToItsDuelWhoseLinesShowAndAComputerFinishesIt) {
  StoryGameplayScreen* story = openStory("ep_01_awakening");
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(playUntil([&] { return story->view() == StoryGameplayScreen::View::battle; }));
  ASSERT_NE(story->battleScenario(), nullptr);
  EXPECT_EQ(story->battleScenario()->id, "story_ep01_first_duel");
  // Both references belong to the running battle. The screen drops its battle controller when the
  // battle scene ends, as the null check near the end of this test shows, so neither may be used
  // after that point.
  UnifiedGameController& controller = *story->battleController();
  GameState& match = *controller.gameManager->gameState;
  EXPECT_EQ(controller.gameManager->setupSubPhase(), SetupSubPhase::briefing);

  // The briefing's lines show over the board once the intro is over.
  bool lineShown = false;
  // Polls in 100 ms steps for up to 20 virtual seconds, so the test does not depend on the exact
  // length of the intro.
  for (int i = 0; i < 200 && !lineShown; ++i) {
    advance(100);
    DialogueOverlay* overlay = story->dialogueOverlay();
    lineShown = overlay != nullptr && overlay->dialogueBox() != nullptr && overlay->dialogueBox()->isVisible();
  }
  ASSERT_TRUE(lineShown) << "a battle line shows";
  EXPECT_FALSE(story->storyController().isFastForwarding());
  EXPECT_FALSE(story->dialogueOverlay()->dimBackground());

  // The lines up to the placement; the champion and the castle on offered cells, each line read.
  const auto subPhase = [&] { return controller.gameManager->setupSubPhase(); };
  // Both halves of the condition matter: the match must have reached the placement step, and no
  // line may still be waiting for the player when the cell is tapped.
  ASSERT_TRUE(playUntil(
      [&] { return subPhase() == SetupSubPhase::placeChampion && !story->storyController().isWaitingForInput(); }, 80));
  // The cells come from the game's own rules and not from fixed coordinates, so a change of the
  // board or of the placement area does not break the test.
  const std::vector<Position> championCells = controller.gameManager->getValidChampionPositions();
  ASSERT_FALSE(championCells.empty());
  tapCell(*story, championCells.front());
  ASSERT_NE(match.player1.championUnit, nullptr);
  ASSERT_TRUE(playUntil(
      [&] { return subPhase() == SetupSubPhase::placeCastle && !story->storyController().isWaitingForInput(); }, 80));
  const std::vector<Position> castleCells = controller.gameManager->getValidCastlePositions();
  ASSERT_FALSE(castleCells.empty());
  tapCell(*story, castleCells.front());
  ASSERT_NE(match.player1.castleUnit, nullptr);
  ASSERT_TRUE(
      playUntil([&] { return match.phase != GamePhase::setup && !story->storyController().isWaitingForInput(); }, 80));

  // A computer plays the player's seat for a few turns, the battle's lines read as they come;
  // then a story action wins the battle, which counts as the victory it is, both sides standing.
  computerPlaysForThePlayer(controller);
  // At most 160 steps of 250 ms, 40 virtual seconds, are given to the computers. The match may end
  // earlier or not at all in that time, and the code below accepts either.
  for (int i = 0; i < 160 && match.phase != GamePhase::gameOver; ++i) {
    scheduler.advanceBy(250);
    QApplication::processEvents();
    DialogueOverlay* overlay = story->dialogueOverlay();
    if (story->storyController().isWaitingForInput() && overlay != nullptr && overlay->dialogueBox() != nullptr &&
        overlay->dialogueBox()->isVisible()) {
      // Two presses per step: one may merely complete a line that is still being typed, and the
      // next then reads on.
      QTest::keyClick(overlay->dialogueBox(), Qt::Key_Space);
      QTest::keyClick(overlay->dialogueBox(), Qt::Key_Space);
    }
  }
  // Proves that turns were really played with both seats automated, before a result is forced on
  // the match.
  EXPECT_GT(match.turnNumber, 1);
  if (match.phase != GamePhase::gameOver) {
    // Used only if the match is still running. The bridge changes the match state, and the
    // notification that follows lets the screen see that the battle is over.
    story->gameBridge()->winBattle();
    controller.notifyListeners();
  }
  ASSERT_EQ(match.phase, GamePhase::gameOver);
  advance(300);
  EXPECT_TRUE(story->visit().battleCompleted);
  // The post-battle lines play over the finished match, then the episode ends.
  EXPECT_EQ(story->view(), StoryGameplayScreen::View::battle);
  ASSERT_TRUE(playUntil([&] { return story->storyController().isWaitingForInput(); }, 40));
  EXPECT_EQ(story->view(), StoryGameplayScreen::View::battle);
  ASSERT_NE(story->dialogueOverlay()->dialogueBox(), nullptr);
  // The closing dialog marks the end of the post-battle lines. By then the board has been left and
  // its controller released, which the next checks confirm.
  ASSERT_TRUE(playUntil([&] { return dialog() != nullptr; }));
  EXPECT_EQ(story->view(), StoryGameplayScreen::View::dialogue);
  EXPECT_EQ(story->battleController(), nullptr);
  EXPECT_EQ(dialog()->title(), QStringLiteral("Episode Complete!"));
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The same lines are used after a victory and after a defeat, so a test does not have to know the
// result. Without any lines the scene gets no post-battle block at all, which differs from having
// an empty one.
StoryScene storyTestBattle(std::string id, BattleConfig config, std::vector<StoryBeat> after = {}) {
  StoryScene scene{.id = std::move(id), .type = SceneType::battle, .background = std::string("battle_arena")};
  scene.battleConfig = std::move(config);
  if (!after.empty()) scene.postBattleBeats = PostBattleBeats{.victory = after, .defeat = after};
  return scene;
}

// A narrator line carries no speaker, so it brings no figure onto the stage and a test can use it
// where only the text matters.
StoryBeat storyTestLine(std::string text) {
  StoryBeat beat{.type = BeatType::narrator};
  beat.text = std::move(text);
  return beat;
}

StoryGameplaySources storyTestEpisode(StoryEpisode episode) {
  StoryGameplaySources sources;
  auto shared = std::make_shared<const StoryEpisode>(std::move(episode));
  // The loader ignores the id it is asked for and hands out the one shared, read-only episode. A
  // coroutine lambda reaches its captures through the closure object, so the stored source has to
  // live until the task has finished.
  sources.loadEpisode = [shared](std::string) -> Task<std::shared_ptr<const StoryEpisode>> { co_return shared; };
  return sources;
}

// Two battles with a dialogue between them, where neither match can be set up. The second battle
// scene must be held back until the first battle has ended, and must then still be played.
TEST_F(StoryGameplayScreenTest, ALaterBattleSceneWaitsForTheMatchBeforeItAndBothPlayInOrder) {
  StoryEpisode episode{.id = "ep_two_duels", .title = "Two Duels"};
  episode.scenes = {storyTestBattle("duel_one", BattleConfig{.opponent = "magician"}, {storyTestLine("One down.")}),
                    StoryScene{.id = "between",
                               .type = SceneType::dialogue,
                               .background = std::string("courtyard"),
                               .beats = {storyTestLine("A breath between duels.")}},
                    storyTestBattle("duel_two", BattleConfig{.opponent = "empress"})};
  StoryGameplaySources sources = storyTestEpisode(episode);
  std::vector<std::string> started;
  // Records each request, which makes the list a trace of the battles started and of their order.
  sources.personality = [&started](std::string id) -> Task<AIPersonalityRef> {
    started.push_back(id);
    co_return nullptr;
  };
  // Neither match can be built, so each counts as won at once.
  sources.initialize = [](UnifiedGameController&, std::vector<CardRef>) -> Task<void> {
    throw std::runtime_error("no match in this test");
    co_return;
  };
  StoryGameplayScreen* story = openStory("ep_two_duels", false, withoutCards(sources));
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(playUntil([&] { return dialog() != nullptr; }));
  // The short opponent names in the scenes arrive as full personality ids: "magician" is asked for
  // as "arcana_01_the_magician". Exactly two entries also mean that neither battle was started
  // twice.
  EXPECT_EQ(started, (std::vector<std::string>{"arcana_01_the_magician", "arcana_03_the_empress"}));
  EXPECT_EQ(story->storyController().playbackState()->sceneIndex, 2u);
  EXPECT_EQ(dialog()->title(), QStringLiteral("Episode Complete!"));
  // The order alone could come about by luck of timing; this log entry shows that the second scene
  // really arrived early and was made to wait.
  EXPECT_TRUE(saves.log().contains("[StoryGameplay] Battle scene duel_two waits for the running battle to end"));
  EXPECT_TRUE(saves.log().contains("[StoryGameplay] Error initializing battle: no match in this test"));
}

TEST_F(StoryGameplayScreenTest, TheSceneDecidesMulliganSetupAndBriefing) {
  // turnsAtOnce is whether turn processing has begun as soon as the battle is built. subPhase is
  // compared only when the scene keeps its setup; a skipped setup has no step to look at.
  struct Case {
    BattleConfig config;
    bool turnsAtOnce;
    SetupSubPhase subPhase;
  };
  const std::vector<Case> cases = {
      {BattleConfig{.opponent = "fool", .disableFeatures = {"mulligan"}, .skipSetup = true, .playerFlow = 5}, true,
       SetupSubPhase::complete},
      {BattleConfig{.opponent = "fool", .disableFeatures = {"mulligan"}, .briefing = true}, false,
       SetupSubPhase::briefing},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    StoryEpisode episode{.id = "ep_config", .title = "Config"};
    StoryBeat champion{.type = BeatType::dialogue, .speaker = std::string("magician")};
    champion.text = "Place your champion.";
    StoryScene scene = storyTestBattle("duel", cases[i].config);
    // This line hangs on the champion step of the setup. It should fire when the setup is played
    // and stay silent when it is skipped, which the log check further down compares.
    scene.battleBeats = {BattleBeat{
        .id = "setup_line", .trigger = StoryTrigger{.type = TriggerType::setupChampion}, .beats = {champion}}};
    episode.scenes = {scene};
    // Each case captures its own log; otherwise the "intro finished" entry of the first case would
    // spoil the check that the second has not got that far.
    log::ScopedCapture logs;
    StoryGameplayScreen* story = openStory("ep_config", false, storyTestEpisode(episode));
    ASSERT_NE(story, nullptr);
    // Stops at the first 50 ms step at which the bridge exists, so the checks below see the battle
    // just built, with its intro still running. The limit is 5 virtual seconds.
    for (int step = 0; step < 100 && story->gameBridge() == nullptr; ++step) advance(50);
    ASSERT_NE(story->battleController(), nullptr);
    UnifiedGameController& controller = *story->battleController();
    const GameState& match = *controller.gameManager->gameState;
    // The mulligan is over before the intro has been waited for.
    EXPECT_NE(match.phase, GamePhase::mulligan);
    EXPECT_FALSE(logs.contains("[StoryGameplay] Pre-battle intro finished"));
    EXPECT_EQ(controller.turnProcessingStarted, cases[i].turnsAtOnce);
    if (!cases[i].config.skipSetup) {
      EXPECT_EQ(controller.gameManager->setupSubPhase(), cases[i].subPhase);
    }
    advance(9000);
    EXPECT_TRUE(logs.contains("[StoryGameplay] Pre-battle intro finished"));
    EXPECT_EQ(logs.contains("Game event: setupChampion"), !cases[i].config.skipSetup);
    if (cases[i].config.playerFlow) {
      EXPECT_EQ(match.player1.flow, 5);
      // The current flow must be exactly the configured 5, while the maximum need only be large
      // enough to hold it.
      EXPECT_GE(match.player1.maxFlow, 5);
    }
    // The setup line shows over the board, undimmed, with the briefing's banner hidden.
    if (!cases[i].config.skipSetup) {
      ASSERT_EQ(story->view(), StoryGameplayScreen::View::battle);
      ASSERT_NE(story->dialogueOverlay()->dialogueBox(), nullptr);
      EXPECT_TRUE(story->dialogueOverlay()->dialogueBox()->isVisible());
      EXPECT_EQ(story->dialogueOverlay()->dialogueBox()->beat().text, "Place your champion.");
    }
    // Closes this case's screen before the next one opens. The short wait lets leftover callbacks
    // run while this case's log capture is still in place.
    navigator.reset();
    advance(100);
  }
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST_F(StoryGameplayScreenTest, EndTurnGlowsWhileTheStoryPointsAtItAndPressingItEndsTheTurn) {
  StoryEpisode episode{.id = "ep_end_turn", .title = "End Turn"};
  StoryBeat glow{.type = BeatType::tutorialHighlight};
  glow.target = "endTurnButton";
  StoryScene scene = storyTestBattle(
      "duel", BattleConfig{.opponent = "fool", .disableFeatures = {"mulligan"}, .skipSetup = true, .playerFlow = 6});
  BattleBeat pointAt{.id = "point_at_end_turn",
                     .trigger = StoryTrigger{.type = TriggerType::turnStart, .player = "player"},
                     .beats = {glow, storyTestLine("When you are done, press END TURN.")}};
  // The line must not hold up the match, because the player is supposed to press END TURN in reply
  // to it.
  pointAt.pausesGameFlow = false;
  scene.battleBeats = {pointAt};
  episode.scenes = {scene};
  StoryGameplayScreen* story = openStory("ep_end_turn", false, storyTestEpisode(episode));
  ASSERT_NE(story, nullptr);
  for (int step = 0; step < 200 && !story->visit().endTurnHighlighted; ++step) advance(50);
  ASSERT_TRUE(story->visit().endTurnHighlighted);
  ASSERT_EQ(story->view(), StoryGameplayScreen::View::battle);
  StoryBattleActionPanel* panel = story->actionPanel();
  ASSERT_NE(panel, nullptr);
  UnifiedGameController& controller = *story->battleController();
  const GameState& match = *controller.gameManager->gameState;
  // The highlight can be set before the turn is ready to be ended, so the test also waits for the
  // main phase and for a visible button before it looks at the glow.
  for (int step = 0; step < 100 && !(match.phase == GamePhase::mainPhase && panel->endTurnButton()->isVisible());
       ++step)
    advance(50);
  ASSERT_TRUE(panel->endTurnButton()->isVisible());
  EXPECT_EQ(match.player1.flow, 6);
  // The glow breathes: its opacity follows the 800 ms pulse.
  ASSERT_EQ(panel->endTurnGlow()->shadows().size(), 1u);
  // The alpha is compared 400 ms apart, half of the pulse. After a full 800 ms the glow would be
  // back at the same point and a working animation would look still.
  const double before = panel->endTurnGlow()->shadows().front().color.alphaF();
  advance(400);
  ASSERT_EQ(panel->endTurnGlow()->shadows().size(), 1u);
  EXPECT_NE(panel->endTurnGlow()->shadows().front().color.alphaF(), before);
  EXPECT_TRUE(panel->battleUnitText().isEmpty());
  // The line read, END TURN pressed: the glow goes out and the turn passes.
  playUntil([&] { return !story->storyController().isWaitingForInput(); }, 10);
  tap(panel->endTurnButton());
  EXPECT_FALSE(story->visit().endTurnHighlighted);
  EXPECT_TRUE(panel->endTurnGlow()->shadows().empty());
  // Ending a turn takes time to play out, so the current player is polled for up to 10 virtual
  // seconds.
  for (int step = 0; step < 200 && match.currentPlayer == Player::player1; ++step) advance(50);
  EXPECT_EQ(match.currentPlayer, Player::player2);
  EXPECT_FALSE(panel->endTurnButton()->isVisible());
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The debug lines of a battle stand beside the players' column, over neither player's portrait nor the
// action panel, at both window sizes.
TEST_F(StoryGameplayScreenTest, TheBattleDebugLinesStandClearOfThePortraitsAtBothSizes) {
  StoryEpisode episode{.id = "ep_debug_lines", .title = "Debug Lines"};
  episode.scenes = {
      storyTestBattle("duel", BattleConfig{.opponent = "fool", .disableFeatures = {"mulligan"}, .skipSetup = true})};
  StoryGameplayScreen* story = openStory("ep_debug_lines", false, storyTestEpisode(episode));
  ASSERT_NE(story, nullptr);
  for (int step = 0; step < 200 && story->view() != StoryGameplayScreen::View::battle; ++step) advance(50);
  ASSERT_EQ(story->view(), StoryGameplayScreen::View::battle);
  // Rectangles can be compared only within one coordinate system. This maps a widget's area into
  // the story screen, the system the debug panel's geometry is given in.
  const auto inStory = [story](const QWidget& widget) {
    return QRect(widget.mapTo(story, QPoint(0, 0)), widget.size());
  };
  for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
    SCOPED_TRACE(size.width());
    navigator->resize(size);
    advance(300);
    const QRect lines = story->debugPanelGeometry();
    // An empty rectangle intersects nothing, so without this check the tests below would pass for
    // a panel that is not there.
    ASSERT_FALSE(lines.isEmpty());
    for (const Player side : {Player::player1, Player::player2}) {
      PlayerInfoCard* card = story->matchView()->playerPanel()->infoCard(side);
      ASSERT_NE(card, nullptr);
      EXPECT_FALSE(lines.intersects(inStory(*card))) << "over the portrait of player " << static_cast<int>(side);
    }
    EXPECT_FALSE(lines.intersects(inStory(*story->actionPanel())));
    EXPECT_LT(lines.right(), inStory(*story->matchView()->playerPanel()).left());
  }
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST_F(StoryGameplayScreenTest, EachSpeakerStandsOnceAndTheFirstDuelShowsNoMulliganBanner) {
  StoryGameplayScreen* story = openStory("ep_01_awakening");
  ASSERT_NE(story, nullptr);
  // Every line on show, before the duel and over its board: the stage alone draws the speakers,
  // one figure each, and the dialogue overlay draws none of its own.
  int spokenLines = 0;
  // Called from inside the playUntil() conditions, so it samples the stage once per step. A line
  // still up at the next step is counted again: spokenLines is a number of samples, not of
  // different lines.
  const auto eachSpeakerOnce = [&] {
    DialogueOverlay* overlay = story->dialogueOverlay();
    if (overlay == nullptr || overlay->dialogueBox() == nullptr || !overlay->dialogueBox()->isVisible()) return;
    const std::optional<std::string>& speaker = overlay->dialogueBox()->beat().speaker;
    if (!speaker) return;
    ++spokenLines;
    EXPECT_TRUE(overlay->portraits().empty()) << *speaker;
    std::vector<QString> names;
    for (const CharacterSprite* sprite : story->characterLayer()->sprites()) names.push_back(sprite->shownName());
    // Sorting brings equal names together, and unique() returns the leftover tail. The names A, B,
    // A sort to A, A, B and leave a tail of one, so begin and end differ; with no duplicate the
    // tail is empty.
    std::vector<QString> once = names;
    std::ranges::sort(once);
    EXPECT_EQ(std::ranges::unique(once).begin(), once.end()) << *speaker << " stands twice";
  };
  // Before the battle view is up there may be no match view to ask, so that case counts as no
  // banner.
  const auto mulliganBannerShown = [&] {
    if (story->view() != StoryGameplayScreen::View::battle || story->matchView() == nullptr) return false;
    const QWidget* banner = story->matchView()->body().layerWidget(MatchLayer::mulliganBanner);
    return banner != nullptr && banner->isVisible();
  };
  bool bannerSeen = false;
  // The condition doubles as a probe: it looks at the stage and the banner on each step before it
  // answers. bannerSeen stays true once set, so a banner that is gone again later is still
  // remembered.
  ASSERT_TRUE(playUntil([&] {
    eachSpeakerOnce();
    bannerSeen = bannerSeen || mulliganBannerShown();
    return story->view() == StoryGameplayScreen::View::battle;
  }));
  // Guards against an empty success: had no speaker been on show, the checks inside the lambda
  // would never have run.
  EXPECT_GT(spokenLines, 3);

  // The duel turns the mulligan off: from its first picture to the placement no banner offers one.
  UnifiedGameController& controller = *story->battleController();
  const auto subPhase = [&] { return controller.gameManager->setupSubPhase(); };
  ASSERT_TRUE(playUntil(
      [&] {
        eachSpeakerOnce();
        bannerSeen = bannerSeen || mulliganBannerShown();
        return subPhase() == SetupSubPhase::placeChampion && !story->storyController().isWaitingForInput();
      },
      120));
  EXPECT_FALSE(bannerSeen);
  // With the mulligan turned off the player's state reads as if it had been used.
  EXPECT_TRUE(controller.gameState()->player1.hasUsedMulligan);
}

}  // namespace
}  // namespace zv
