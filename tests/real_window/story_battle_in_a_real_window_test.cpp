#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "core/log/log_capture.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/turn_manager.h"
#include "game/story/story_controller.h"
#include "game/story/story_variables.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "real_window/real_window_fixture.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/board_grid.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/story/new_game_screen.h"
#include "screens/story/save_slots_screen.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/story_home_screen.h"
#include "screens/story/story_menu_views.h"
#include "screens/story/story_mode_screen.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/localization.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "services/story_save_models.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/story_save_sandbox.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

// A new player's first story battle played in a real window on X, every click on what the window
// system's pointer stands over: from the main menu to Load Game, where a slot torn by a crash comes
// back from its backup, into the awakening, its scenes read with Space and its first choice answered
// by its badge's number key, the duel's briefing without a mulligan banner, the placement, a card
// cast, END TURN, the match won, and the story told on to its end. Pictures of the restored slot, the
// choice and the briefing at 1920×1080 and 1280×720 go to the build's real_window_pictures folder.
namespace zv {
namespace {

std::vector<std::string>& storyJourneyWarnings() {
  static std::vector<std::string> warnings;
  return warnings;
}

void keepStoryJourneyWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) storyJourneyWarnings().push_back(message.toStdString());
}

// Where the journey's pictures go, for a person to look at.
std::filesystem::path storyPictureFolder() {
  std::filesystem::path folder = test::buildRoot() / "real_window_pictures";
  std::filesystem::create_directories(folder);
  return folder;
}

class StoryBattleInARealWindow : public test::RealWindowFixture {
 protected:
  StoryBattleInARealWindow() {
    storyJourneyWarnings().clear();
    _previousHandler = qInstallMessageHandler(keepStoryJourneyWarning);
    LocalFileSystem disk;
    const auto root = test::sourceRoot();
    MemoryAssetBundle& assets = saves.database().assets();
    test::addShippedCards(assets);
    for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
      const std::string path = AIPersonalityManager::assetPath(id);
      assets.add(path, disk.readText(root / path));
    }
    for (const char* path : {"assets/story/episodes/manifest.json", "assets/story/episodes/ep_01_awakening.json",
                             "assets/battles/story_ep01_first_duel.json", "assets/story/variables.json"})
      if (disk.isFile(root / path)) assets.add(path, disk.readText(root / path));
    AIPersonalityManager::setInstance(nullptr);
    ScenarioLibrary::resetForTesting();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    StoryProgressService::resetInstance();
    StoryProgressService::configureInstance(scheduler);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
  }
  ~StoryBattleInARealWindow() override {
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    StoryProgressService::resetInstance();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    ScenarioLibrary::resetForTesting();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    AnimationConfig::instance().setSpeedMultiplier(1.0);
    qInstallMessageHandler(_previousHandler);
  }

  // Time passes in larger steps, painting less, until `reached` holds.
  bool waitUntil(const std::function<bool()>& reached, int steps, std::int64_t stepMs = 100) {
    for (int i = 0; i < steps; ++i) {
      if (reached()) return true;
      scheduler.advanceBy(stepMs);
      scheduler.runMicrotasks();
      QApplication::processEvents();
    }
    return reached();
  }

  void open() {
    MainMenuScreen::registerRoute(routes, context);
    StoryHomeScreen::registerRoute(routes, context);
    StoryModeScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator));
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget, std::int64_t thenMs = 100) {
    ::testing::AssertionResult over = pointAt(widget);
    if (over) {
      pointer.click();
      advance(thenMs);
    }
    return over;
  }

  template <typename Screen>
  Screen* current() const {
    return dynamic_cast<Screen*>(navigator->currentPage());
  }
  StoryGameplayScreen* story() const { return current<StoryGameplayScreen>(); }
  UnifiedGameController& controller() const { return *story()->battleController(); }
  GameManager& engine() const { return *controller().gameManager; }
  GameState& match() const { return *engine().gameState; }
  ConfirmDialog* shownDialog() const {
    for (ConfirmDialog* open : navigator->findChildren<ConfirmDialog*>())
      if (open->isVisible()) return open;
    return nullptr;
  }
  ::testing::AssertionResult answerDialog(const QString& label) {
    ConfirmDialog* dialog = shownDialog();
    if (dialog == nullptr) return ::testing::AssertionFailure() << "no dialog for " << label.toStdString();
    for (DialogButtonView* button : dialog->buttons())
      if (button->label() == label) return clickOn(button, 400);
    return ::testing::AssertionFailure() << "no button " << label.toStdString();
  }

  // The story's one answer to what it asks now, given as a player would: a typed name or the last
  // option of a question, the first choice, Space on a line (once to show it whole, once to go on).
  // False when the story asks nothing.
  bool answerTheStory() {
    StoryGameplayScreen* screen = story();
    if (screen == nullptr) return false;
    if (QuestionOverlay* question = screen->questionOverlay(); question != nullptr && question->isVisible()) {
      if (QLineEdit* field = question->textField(); field != nullptr) {
        EXPECT_TRUE(clickOn(field, 50));
        QTest::keyClicks(field, QStringLiteral("Rowan"));
        EXPECT_TRUE(clickOn(question->confirmButton(), 300));
      } else {
        EXPECT_TRUE(clickOn(question->optionButtons().back(), 300));
      }
      return true;
    }
    DialogueOverlay* overlay = screen->dialogueOverlay();
    if (overlay == nullptr) return false;
    if (ChoicePanel* choices = overlay->choicePanel(); choices != nullptr && choices->isVisible()) {
      if (choicesByKey == 0) {
        // The first choice by the number on its badge, typed to the window the pointer is over.
        EXPECT_TRUE(pointAt(choices, QPoint(choices->width() / 2, 4)));
        savePictures("story_choice_by_key");
        const auto where = [&] {
          const auto& playback = screen->storyController().playbackState();
          return std::tuple(playback->beatQueue.get(), playback->sceneIndex, playback->beatIndex);
        };
        const auto asked = where();
        const int badge = choices->buttons().front()->badgeText().toInt();
        pointer.key(static_cast<Qt::Key>(Qt::Key_0 + badge));
        advance(300);
        EXPECT_NE(where(), asked) << "the number key answered the choice";
        ++choicesByKey;
        return true;
      }
      EXPECT_TRUE(clickOn(choices->buttons().front(), 300));
      ++choicesClicked;
      return true;
    }
    if (DialogueBox* box = overlay->dialogueBox(); box != nullptr && box->isVisible()) {
      EXPECT_TRUE(pointAt(box));
      if (box->isTyping()) {
        pointer.key(Qt::Key_Space);
        advance(50);
        EXPECT_FALSE(box->isTyping()) << "Space shows the line whole";
      }
      pointer.key(Qt::Key_Space);
      advance(150);
      ++linesRead;
      return true;
    }
    return false;
  }
  // Reads the story on until `reached` holds; false when it never did within the steps.
  bool readUntil(const std::function<bool()>& reached, int steps = 300) {
    for (int i = 0; i < steps; ++i) {
      if (reached()) return true;
      if (!answerTheStory() && !answerTheMatch()) waitUntil(reached, 3);
    }
    return reached();
  }
  // The person's answer to what the match asks besides the main phase: a battle turn waits, a
  // response or standby prompt passes. False when the match asks nothing of them.
  bool answerTheMatch() {
    if (story() == nullptr || story()->battleController() == nullptr || story()->storyController().isWaitingForInput())
      return false;
    MatchScreenView* view = story()->matchView();
    for (const auto& [layer, button] : {std::pair{MatchLayer::responsePrompt, ResponsePrompt::kPass},
                                        std::pair{MatchLayer::standbyPrompt, StandbyPrompt::kContinue}}) {
      auto* banner = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(layer));
      if (banner == nullptr || !banner->button(button) || !banner->button(button)->enabled) continue;
      EXPECT_TRUE(pointAt(banner, banner->button(button)->rect.center().toPoint()));
      pointer.click();
      advance(100);
      return true;
    }
    const UnitRef acting = controller().battleTurnUnit;
    if (!acting || acting->owner != Player::player1 || !engine().turnManager->isWaitingForBattleAction ||
        controller().announcingPhase || controller().showActivationOverlay)
      return false;
    if (QWidget* wait = popupButton("waitButton"); wait != nullptr) {
      EXPECT_TRUE(clickOn(wait, 100));
      return true;
    }
    // The popup stands over the selected unit: a click on the unit brings it.
    EXPECT_TRUE(clickCell(acting->position));
    return true;
  }
  // The popup's button of that name, once the popup stands.
  QWidget* popupButton(const char* name) {
    for (int i = 0; i < 10; ++i) {
      if (QWidget* layer = story()->matchView()->body().layerWidget(MatchLayer::selectionPopup); layer != nullptr)
        for (QWidget* button : layer->findChildren<QWidget*>(QString::fromLatin1(name)))
          if (button->isVisible()) return button;
      frame();
    }
    return nullptr;
  }

  bool isPlayersMainPhase() const {
    return match().phase == GamePhase::mainPhase && match().currentPlayer == Player::player1 &&
           engine().turnManager->hasActionCompleter() && !controller().announcingPhase &&
           !controller().showActivationOverlay && !story()->storyController().isWaitingForInput();
  }
  // The person's main phase, still theirs a moment later: a story line due between two beats of
  // the turn's start has shown by then.
  bool isSettledInPlayersMainPhase() {
    if (!isPlayersMainPhase()) return false;
    advance(300);
    return isPlayersMainPhase();
  }
  ::testing::AssertionResult clickCell(Position at) {
    BoardCell* cell = story()->matchView()->board()->grid()->cellAt(at);
    if (cell == nullptr) return ::testing::AssertionFailure() << "no cell " << at;
    return clickOn(cell);
  }
  // A hand card clicked once, then the pointer straight onto its popup's CAST, and CAST pressed.
  ::testing::AssertionResult castFromHand(int index) {
    if (::testing::AssertionResult over = clickOn(story()->matchView()->hand()->cardBox(index)); !over) return over;
    advance(HandAreaWidget::kDoubleTapMs + 50);
    QPointer<QWidget> cast = popupButton("castButton");
    if (cast == nullptr) return ::testing::AssertionFailure() << "no CAST in the popup";
    pointer.glideTo(cast->mapToGlobal(cast->rect().center()), 8);
    if (cast == nullptr) return ::testing::AssertionFailure() << "the popup was built again under the pointer";
    if (!pointer.isOver(*cast))
      return ::testing::AssertionFailure() << "under the pointer is " << pointer.describeUnder();
    pointer.click();
    advance(200);
    return ::testing::AssertionSuccess();
  }
  // The shipped card put into the person's hand, as a draw would.
  void giveCard(std::string_view id) {
    if (_catalogue.empty()) _catalogue = test::loadShippedCatalogue(saves.database());
    for (const CardRef& card : _catalogue)
      if (card->id == id) match().player1.hand.push_back(card);
    controller().notifyListeners();
  }
  int handIndexOf(std::string_view id) const {
    for (std::size_t i = 0; i < match().player1.hand.size(); ++i)
      if (match().player1.hand[i]->id == id) return static_cast<int>(i);
    return -1;
  }
  // The window at 1920×1080 and at 1280×720, each pictured; it stays at 1280×720.
  void savePictures(const std::string& name) {
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
      navigator->resize(size);
      advance(300);
      const std::filesystem::path path =
          storyPictureFolder() / fmt::format("{}_{}x{}.png", name, size.width(), size.height());
      EXPECT_TRUE(navigator->grab().save(QString::fromStdString(path.string()))) << path;
    }
  }
  bool mulliganBannerShown() const {
    if (story() == nullptr || story()->matchView() == nullptr) return false;
    const QWidget* banner = story()->matchView()->body().layerWidget(MatchLayer::mulliganBanner);
    return banner != nullptr && banner->isVisible();
  }

  // The rectangle of a widget in the story screen's coordinates.
  QRect inStory(const QWidget& widget) const { return QRect(widget.mapTo(story(), QPoint(0, 0)), widget.size()); }
  std::size_t warningsWith(std::string_view text) const {
    return static_cast<std::size_t>(
        std::count_if(storyJourneyWarnings().begin(), storyJourneyWarnings().end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

  test::StorySaveSandbox saves;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(29)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  int linesRead = 0;
  int choicesClicked = 0;
  int choicesByKey = 0;

 private:
  QtMessageHandler _previousHandler = nullptr;
  std::vector<CardRef> _catalogue;
};

TEST_F(StoryBattleInARealWindow, TheAwakeningFromTheMenuThroughItsFirstDuelToTheEndByPointer) {
  // A save slot that a crash tore while it was written, its last good copy in the backups.
  const std::string goodSlot =
      encodeStorySave(StoryState::initial().startEpisode("ep_01_awakening"), "Before the duel");
  saves.put("slot_1.json", "{\"schemaVersion\": 2, \"savedAt\": \"2026-12-");
  saves.put(".backup/slot_1.json.bak", goodSlot);
  ASSERT_NO_FATAL_FAILURE(open());
  auto* menu = current<MainMenuScreen>();
  ASSERT_NE(menu, nullptr);
  main_menu::MenuButtonView* storyMode = nullptr;
  for (std::size_t i = 0; i < menu->buttonSpecs().size(); ++i)
    if (menu->buttonSpecs()[i].route == StoryHomeScreen::kRoute) storyMode = menu->buttons()[i];
  ASSERT_TRUE(clickOn(storyMode, 800));
  auto* home = current<StoryHomeScreen>();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !home->isLoading(); }, 50));

  // Load Game lists the torn slot restored from its backup and says so once; the torn text is kept.
  ASSERT_TRUE(clickOn(home->loadGameCard(), 800));
  auto* slots = current<SaveSlotsScreen>();
  ASSERT_NE(slots, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !slots->isLoading(); }, 50));
  ASSERT_EQ(slots->slotCards().size(), 1u);
  EXPECT_FALSE(slots->slots()[0].damaged);
  EXPECT_EQ(slots->slots()[0].slotName, "Before the duel");
  EXPECT_TRUE(slots->notice()->isShowing());
  EXPECT_EQ(slots->notice()->text(), QStringLiteral("Slot 1 was damaged and has been restored from its backup"));
  EXPECT_EQ(saves.read("slot_1.json"), goodSlot);
  EXPECT_TRUE(saves.has(".backup/slot_1.json.corrupt"));
  savePictures("story_slot_restored");
  ASSERT_TRUE(clickOn(slots->topBar()->backButton(), 800));
  ASSERT_EQ(current<StoryHomeScreen>(), home);
  ASSERT_TRUE(waitUntil([&] { return !home->isLoading(); }, 50));

  ASSERT_TRUE(clickOn(home->newGameCard(), 800));
  auto* newGame = current<NewGameScreen>();
  ASSERT_NE(newGame, nullptr);
  ASSERT_TRUE(clickOn(newGame->beginButton(), 800));
  ASSERT_NE(story(), nullptr);
  EXPECT_EQ(navigator->routeNames().front(), "/main-menu");

  // The awakening's two scenes, read to its duel; the story's opening speeds up nothing.
  ASSERT_TRUE(readUntil([&] { return story()->view() == StoryGameplayScreen::View::battle; }))
      << "scene " << story()->storyController().playbackState()->sceneIndex;
  EXPECT_GE(linesRead, 17);
  EXPECT_EQ(choicesByKey, 1);
  EXPECT_GE(choicesClicked + choicesByKey, 2);
  ASSERT_NE(story()->battleScenario(), nullptr);
  EXPECT_EQ(story()->battleScenario()->id, "story_ep01_first_duel");
  AnimationConfig::instance().setSpeedMultiplier(0.0625);
  EXPECT_EQ(engine().setupSubPhase(), SetupSubPhase::briefing);

  // The duel turns the mulligan off: its briefing and placement show no mulligan banner.
  EXPECT_FALSE(mulliganBannerShown());
  EXPECT_TRUE(waitUntil([&] { return story()->dialogueOverlay()->dialogueBox() != nullptr; }, 200));
  savePictures("story_first_duel_briefing");
  bool bannerSeen = mulliganBannerShown();

  // The champion and the castle on the cells the story points at, each line read before.
  const auto subPhase = [&] { return engine().setupSubPhase(); };
  ASSERT_TRUE(readUntil([&] {
    bannerSeen = bannerSeen || mulliganBannerShown();
    return subPhase() == SetupSubPhase::placeChampion && !story()->storyController().isWaitingForInput() &&
           !engine().getValidChampionPositions().empty();
  }));
  EXPECT_FALSE(bannerSeen) << "a mulligan banner showed in a duel without mulligan";
  ASSERT_TRUE(clickCell(engine().getValidChampionPositions().front()));
  ASSERT_NE(match().player1.championUnit, nullptr);
  ASSERT_TRUE(readUntil([&] {
    return subPhase() == SetupSubPhase::placeCastle && !story()->storyController().isWaitingForInput() &&
           !engine().getValidCastlePositions().empty();
  }));
  ASSERT_TRUE(clickCell(engine().getValidCastlePositions().front()));
  ASSERT_NE(match().player1.castleUnit, nullptr);

  // The first turn's lines, then the person's main phase: the debug lines stand clear of both
  // portraits and of the action panel.
  ASSERT_TRUE(readUntil([&] { return isSettledInPlayersMainPhase(); }, 400));
  StoryBattleActionPanel* panel = story()->actionPanel();
  ASSERT_NE(panel, nullptr);
  advance(100);
  const QRect debugLines = story()->debugPanelGeometry();
  for (const Player side : {Player::player1, Player::player2}) {
    PlayerInfoCard* card = story()->matchView()->playerPanel()->infoCard(side);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(debugLines.intersects(inStory(*card))) << "the debug lines cover a portrait";
  }
  EXPECT_FALSE(debugLines.intersects(inStory(*panel)));

  // A card cast by pointer: a spell that needs no target.
  match().player1.flow = std::max(match().player1.flow, 2);
  giveCard("spell_diamonds_windfall");
  advance(100);
  const std::size_t handBefore = match().player1.hand.size();
  ASSERT_TRUE(castFromHand(handIndexOf("spell_diamonds_windfall")));
  ASSERT_TRUE(readUntil([&] { return match().player1.hand.size() != handBefore && isPlayersMainPhase(); }, 200));

  // "Exit Story" asks first; "Cancel" keeps the battle.
  ASSERT_TRUE(clickOn(panel->exitButton(), 400));
  ASSERT_NE(shownDialog(), nullptr);
  EXPECT_EQ(shownDialog()->title(), QStringLiteral("Exit Story?"));
  ASSERT_TRUE(answerDialog(QStringLiteral("Cancel")));
  EXPECT_EQ(story()->view(), StoryGameplayScreen::View::battle);

  // END TURN, glowing while the story points at it, passes the turn.
  if (story()->visit().endTurnHighlighted) {
    EXPECT_FALSE(panel->endTurnGlow()->shadows().empty());
  }
  ASSERT_TRUE(clickOn(panel->endTurnButton(), 200));
  EXPECT_FALSE(story()->visit().endTurnHighlighted);
  EXPECT_TRUE(panel->endTurnGlow()->shadows().empty());
  ASSERT_TRUE(readUntil([&] { return match().currentPlayer == Player::player2; }, 200));

  // The opponent's turn by the computer, then the person's: the Fool's champion, worn to its last
  // point, falls to a blow at every enemy, and the match ends won.
  ASSERT_TRUE(readUntil([&] { return isSettledInPlayersMainPhase() || match().phase == GamePhase::gameOver; }, 2000));
  if (match().phase != GamePhase::gameOver) {
    match().player2.championUnit->hp = 1;
    match().player1.flow = std::max(match().player1.flow, 5);
    giveCard("spell_clubs_battle_fury");
    advance(100);
    ASSERT_TRUE(castFromHand(handIndexOf("spell_clubs_battle_fury")));
  }
  ASSERT_TRUE(readUntil([&] { return story()->visit().battleCompleted; }, 400))
      << "phase " << static_cast<int>(match().phase);
  EXPECT_TRUE(saves.log().contains("[StoryGameplay] Battle complete: victory=true"));

  // The victory's lines over the finished match, then the episode's end and the way to the menu.
  ASSERT_TRUE(readUntil([&] { return story()->storyController().isWaitingForInput(); }, 100));
  EXPECT_EQ(story()->view(), StoryGameplayScreen::View::battle);
  ASSERT_TRUE(readUntil([&] { return shownDialog() != nullptr; }));
  EXPECT_EQ(story()->view(), StoryGameplayScreen::View::dialogue);
  EXPECT_EQ(shownDialog()->title(), QStringLiteral("Episode Complete!"));
  EXPECT_TRUE(story()->storyController().storyState().hasFlag("beat_the_fool")) << "the victory's lines were told";
  ASSERT_TRUE(answerDialog(QStringLiteral("Continue")));
  advance(600);
  EXPECT_NE(current<MainMenuScreen>(), nullptr);
  EXPECT_EQ(navigator->routeNames().back(), "/main-menu");

  EXPECT_EQ(warningsWith("Unexpected null receiver"), 0u);
  EXPECT_EQ(saves.log().count("onLocalAction is NULL"), 0u);
}

}  // namespace
}  // namespace zv
