/*
 * Plays one match from the main menu to its result and back, by clicks on the real pages. The
 * fixture's constructor puts test versions of process-wide objects in place (sound, portrait
 * effects, personalities, build settings) and its destructor clears them again, after the
 * navigator. Time is virtual, so nothing moves until the scheduler is stepped and Qt's events are
 * processed, mostly through advance(). The test goes by clicks up to the end of the setup, then
 * gives the human seat to a computer player, so the rest of the match needs no scripted moves.
 */
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/board_grid.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/game_mode_dialog.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// Copies the shipped personality files into the sandbox's assets, under their asset paths.
void addShippedPersonalities(MemoryAssetBundle& bundle) {
  // The asset path does two jobs here: joined to the source root it finds the file on disk, and by
  // itself it is the key in the bundle.
  LocalFileSystem disk;
  const auto root = test::sourceRoot();
  for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
    const std::string path = AIPersonalityManager::assetPath(id);
    bundle.add(path, disk.readText(root / path));
  }
}

// A new player's way into a match, through the routes as the game registers them: the debug main
// menu, the developer game's dialog and the match host it opens, over the shipped cards and
// opponents in a database of their own, on virtual time.
class DebugGameplayJourneyTest : public test::ScreenFixture {
 protected:
  // The cards and personality files are added before the personality manager's instance is
  // dropped, so whatever is loaded afterwards finds them. The sound manager is reset before it is
  // configured, so nothing from an earlier test carries over.
  DebugGameplayJourneyTest() {
    test::addShippedCards(sandbox.assets());
    addShippedPersonalities(sandbox.assets());
    AIPersonalityManager::setInstance(nullptr);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    // A copy of the compiled settings with only the mode changed. It has to be the current
    // instance before AppModeConfig is initialised on the last line.
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
  }
  // The navigator goes first, since its pages use the context and the shared objects cleared
  // below. The 100 ms then let work that is still scheduled run out while those objects exist.
  ~DebugGameplayJourneyTest() override {
    navigator.reset();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    // The test lowers this shared multiplier to 0.0625; left that way, it would carry over into
    // later tests in the same process.
    AnimationConfig::instance().setSpeedMultiplier(1.0);
  }

  // Both routes must be registered before the first page is opened by name. The wait goes 100 ms
  // past the menu's entry, so that the first tap meets a menu that has settled.
  void open() {
    MainMenuScreen::registerRoute(routes, context);
    DebugGameplayScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1600, 900);
    navigator->show();
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }
  // Moves in whole frames, so the events one frame posts are handled before the next. The total is
  // rounded up: if a frame were 16 ms, a call with 50 would take four steps and run 64 ms.
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  // A failed assertion in here leaves only this helper, not the test, so a test that cannot go on
  // without the widget must assert on it itself.
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  }
  // Null when the current page is not the match host, which is why the test asserts on it before
  // use.
  DebugGameplayScreen* host() const { return dynamic_cast<DebugGameplayScreen*>(navigator->currentPage()); }
  // A tap on an offered board cell of the match view.
  void tapCell(DebugGameplayScreen& screen, Position at) {
    BoardCell* cell = screen.matchView()->board()->grid()->cellAt(at);
    ASSERT_NE(cell, nullptr) << at;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    advance(50);
  }
  // A banner's buttons are not widgets of their own. The banner gives the named button's rectangle
  // in its own coordinates, and the click is sent to the banner at the centre of that rectangle.
  void pressBanner(DebugGameplayScreen& screen, MatchLayer layer, std::string_view button) {
    auto* banner = dynamic_cast<MatchBannerWidget*>(screen.matchView()->body().layerWidget(layer));
    ASSERT_NE(banner, nullptr);
    const std::optional<MatchBannerWidget::Button> found = banner->button(button);
    ASSERT_TRUE(found);
    QTest::mouseClick(banner, Qt::LeftButton, {}, found->rect.center().toPoint());
    advance(50);
  }

  // Before the rest, so that it goes after them: the database, assets and preferences of the journey.
  test::DatabaseSandbox sandbox;
  Localization texts;
  // Takes the texts declared just above, so the order of these members matters. The fixed seed
  // makes the draws taken from the context repeat from run to run.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(13)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

TEST_F(DebugGameplayJourneyTest, FromTheMenuThroughTheDialogToTheResultAndBack) {
  open();
  auto* menu = dynamic_cast<MainMenuScreen*>(navigator->currentPage());
  ASSERT_NE(menu, nullptr);
  tap(menu->developerGameButton());
  advance(50);
  GameModeDialog* dialog = navigator->findChild<GameModeDialog*>();
  ASSERT_NE(dialog, nullptr);
  // No saved deck yet: the random deck is chosen and stays so.
  ASSERT_NE(dialog->randomDeckRow(), nullptr);
  EXPECT_EQ(dialog->randomDeckRow()->title(), QStringLiteral("Random Deck"));
  EXPECT_TRUE(dialog->randomDeckRow()->isChosen());
  ASSERT_NE(dialog->chooseOpponentRow(), nullptr);
  EXPECT_EQ(dialog->chooseOpponentRow()->title(), QStringLiteral("Choose Opponent"));
  tap(dialog->chooseOpponentRow());
  advance(50);
  QComboBox* opponentList = dialog->opponentList();
  ASSERT_NE(opponentList, nullptr);
  // findData returns -1 when no entry carries the id, so an index of 0 or more means that the
  // opponent is in the list.
  const int star = opponentList->findData(QStringLiteral("arcana_17_the_star"));
  ASSERT_GE(star, 0) << "the shipped opponents are offered";
  // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is emitted by hand.
  opponentList->setCurrentIndex(star);
  Q_EMIT opponentList->activated(star);
  advance(50);
  game_mode_dialog::SideChip* sun = nullptr;
  for (game_mode_dialog::SideChip* chip : dialog->sideChips())
    if (chip->label() == QStringLiteral("Sun (1st)")) sun = chip;
  ASSERT_NE(sun, nullptr);
  tap(sun);
  EXPECT_EQ(dialog->state().side(), PlayerSide::sun);
  ASSERT_NE(dialog->startButton(), nullptr);
  EXPECT_EQ(dialog->startButton()->label(), QStringLiteral("START GAME"));
  tap(dialog->startButton());
  advance(600);
  // The host was pushed over the menu, so both names are on the stack.
  ASSERT_EQ(navigator->routeNames(), (Names{"/main-menu", "/debug-gameplay"}));
  DebugGameplayScreen* screen = host();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->options().selection.has_value());
  EXPECT_EQ(screen->options().selection->aiPersonalityId, "arcana_17_the_star");
  EXPECT_EQ(screen->options().selection->side, PlayerSide::sun);
  EXPECT_FALSE(screen->options().selection->deckId.has_value());

  // The intro, then the mulligan: keep the hand.
  for (int i = 0; i < 200 && (screen->matchView() == nullptr ||
                              screen->matchView()->body().layerWidget(MatchLayer::mulliganBanner) == nullptr);
       ++i)
    advance(100);
  // The wait above gives up after 200 rounds of 100 ms, about 20 seconds of virtual time, so a
  // match that never gets to the mulligan fails at these assertions instead of hanging the test.
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  UnifiedGameController& controller = *screen->controller();
  // Both references belong to the match on screen and must not be used once the host has closed at
  // the end of the test.
  GameState& match = *controller.gameManager->gameState;
  ASSERT_EQ(match.phase, GamePhase::mulligan);
  pressBanner(*screen, MatchLayer::mulliganBanner, MulliganBanner::kKeepHand);
  advance(200);

  // The champion and the castle on offered cells.
  ASSERT_EQ(match.phase, GamePhase::setup);
  const std::vector<Position> championCells = controller.gameManager->getValidChampionPositions();
  ASSERT_FALSE(championCells.empty());
  tapCell(*screen, championCells.front());
  ASSERT_NE(match.player1.championUnit, nullptr);
  // Asked for only now, with the champion already on the board, so the list reflects that
  // placement.
  const std::vector<Position> castleCells = controller.gameManager->getValidCastlePositions();
  ASSERT_FALSE(castleCells.empty());
  tapCell(*screen, castleCells.front());
  advance(500);
  ASSERT_NE(match.player1.castleUnit, nullptr);
  EXPECT_NE(match.phase, GamePhase::setup);

  // A computer player takes over the human seat and plays on to the result, the overlays and
  // animations at their quickest.
  ASSERT_NE(screen->chosenPersonality(), nullptr);
  EXPECT_EQ(screen->chosenPersonality()->id, "arcana_17_the_star");
  // The sun side made the person player 1, so that seat changes hands. The configuration is
  // changed first, and _setupAIControllers() is then called to work from the new values.
  controller.config.player1IsHuman = false;
  controller.config.player1Personality = screen->chosenPersonality();
  controller.config.speedFactor = 16;
  AnimationConfig::instance().setSpeedMultiplier(0.0625);
  controller._setupAIControllers();
  // The cap of 20000 rounds of 250 ms is 5,000,000 ms, about 83 minutes of virtual time. A match
  // still undecided then fails at the assertion on the winner.
  for (int i = 0; i < 20000 && !controller.winnerName; ++i) {
    scheduler.advanceBy(250);
    QApplication::processEvents();
  }
  advance(200);
  ASSERT_TRUE(controller.winnerName.has_value());
  const std::string winner = *controller.winnerName;
  // Either side may win, so the test asks only that the name is one of the three possible
  // outcomes.
  EXPECT_TRUE(winner == "Draw" || winner == controller.gameManager->getPlayerName(Player::player1) ||
              winner == controller.gameManager->getPlayerName(Player::player2))
      << winner;
  EXPECT_EQ(match.phase, GamePhase::gameOver);
  // The banner names the winner the controller decided, or the draw.
  auto* banner = dynamic_cast<GameResultBanner*>(screen->matchView()->body().layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(banner->config().winnerName.has_value());
  EXPECT_EQ(banner->config().winnerName->toStdString(), winner);
  if (winner == "Draw")
    EXPECT_EQ(banner->_getTitle(), QStringLiteral("DRAW"));
  else
    EXPECT_TRUE(banner->_getTitle() == QString::fromStdString(winner) + QStringLiteral(" WINS!") ||
                banner->_getTitle() == QStringLiteral("DEFEAT"))
        << banner->_getTitle().toStdString();

  // Back to Menu puts the menu in the host's place.
  tap(screen->actionPanel()->backButton());
  advance(1000);
  // The menu that opened the host is still underneath, hence the same name twice.
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/main-menu"}));
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(navigator->currentPage()), nullptr);
}

}  // namespace
}  // namespace zv
