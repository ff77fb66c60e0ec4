/*
 * Plays one debug match through the real screens, from the main menu and its dialog to the result
 * banner and back, on a virtual clock. The fixture installs process-wide settings and services,
 * registers two routes and opens a navigator on the menu. The dialog's selection travels as a
 * route argument to the match host, which builds its controller from sources the fixture supplies.
 * Mouse clicks drive the menu, mulligan and setup, then the test edits the controller's config so
 * that the computer plays both seats. Time moves only when the test advances the scheduler, so
 * each input is followed by enough virtual time for its effect.
 */
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/platform/preferences.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/debug/debug_gameplay_action_panel.h"
#include "screens/debug/debug_gameplay_screen.h"
#include "screens/debug/host_panel_button.h"
#include "screens/debug/match_screen_view.h"
#include "screens/debug/widgets/board_cell.h"
#include "screens/debug/widgets/board_grid.h"
#include "screens/debug/widgets/game_board_widget.h"
#include "screens/debug/widgets/game_mode_dialog.h"
#include "screens/debug/widgets/match_screen_banners.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// Every shipped card file of the checkout that reads as a card.
std::vector<CardRef> journeyPool() {
  MemoryAssetBundle bundle;
  test::addShippedCards(bundle);
  std::vector<CardRef> cards;
  for (const std::string& path : bundle.listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    // A file that fails to parse or convert throws and is skipped, and so is one whose text comes
    // back empty, so a bad card shrinks the pool instead of ending the test.
    try {
      if (const auto text = bundle.loadText(path))
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
    } catch (const std::exception&) {
    }
  }
  return cards;
}

// The id set here is what the test later expects in the host's selection; the remaining fields
// stay at the defaults.
AIPersonalityRef journeyOpponent() {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.id = "arcana_17_the_star";
  personality.character.name = "The Star";
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// A new player's way into a match: the debug main menu, the developer game's dialog, and the
// match host it opens, over the shipped cards on virtual time.
class DebugGameplayJourneyTest : public test::ScreenFixture {
 protected:
  // Members are initialised before this body runs, so the preferences object already exists when
  // it is installed.
  DebugGameplayJourneyTest() {
    Preferences::setInstance(preferences);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    // Works on a copy of the compiled settings, and installs it before AppModeConfig is
    // initialised.
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
  }
  ~DebugGameplayJourneyTest() override {
    // The screens go first, while the services they were built over still stand; 100 ms of virtual
    // time then lets pending work run before those services are reset.
    navigator.reset();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    Preferences::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    // The multiplier is process-wide and the test lowers it, so it is put back for the tests that
    // follow.
    AnimationConfig::instance().setSpeedMultiplier(1.0);
  }

  void open() {
    routes.add("/main-menu", [this] { return std::make_unique<MainMenuScreen>(context, dialogSources()); });
    // The dialog's choice arrives as the route argument and is handed on in the options, where the
    // test reads it back.
    routes.addWithArgument<GameModeSelection>("/debug-gameplay", [this](std::optional<GameModeSelection> selection) {
      DebugGameplayOptions options;
      options.selection = selection;
      return std::make_unique<DebugGameplayScreen>(context, std::move(options), hostSources());
    });
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1600, 900);
    navigator->show();
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }
  // Offers no saved decks and a single opponent, which leaves the random deck as the choice.
  GameModeDialogSources dialogSources() {
    GameModeDialogSources sources;
    sources.decks = []() -> Task<std::vector<Json>> { co_return std::vector<Json>{}; };
    sources.deck = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
    sources.personalities = [this]() -> Task<std::vector<AIPersonalityRef>> { co_return opponents; };
    return sources;
  }
  DebugGameplaySources hostSources() {
    DebugGameplaySources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> { co_return pool; };
    sources.deckById = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
    sources.enabledPersonalities = [this]() -> Task<std::vector<AIPersonalityRef>> { co_return opponents; };
    sources.makeController = [this](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scheduler);
      // A fixed seed, set before the screen receives the controller.
      controller->randomSeed = 41;
      return controller;
    };
    return sources;
  }
  // Runs whole frames, so the time is rounded up: with a 16 ms interval, 50 would give four
  // frames, or 64 ms. Qt events are handled after each frame, and zero runs nothing.
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  // A failed ASSERT leaves only this helper; the test itself carries on after it.
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  }
  DebugGameplayScreen* host() const { return dynamic_cast<DebugGameplayScreen*>(navigator->currentPage()); }
  // A tap on an offered board cell of the match view.
  void tapCell(DebugGameplayScreen& screen, Position at) {
    BoardCell* cell = screen.matchView()->board()->grid()->cellAt(at);
    ASSERT_NE(cell, nullptr) << at;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    advance(50);
  }
  void pressBanner(DebugGameplayScreen& screen, MatchLayer layer, std::string_view button) {
    // The cast gives null both when the layer has no widget and when the widget is not a banner.
    // Buttons are areas inside the banner, so the click goes to the banner at the button's centre.
    auto* banner = dynamic_cast<MatchBannerWidget*>(screen.matchView()->body().layerWidget(layer));
    ASSERT_NE(banner, nullptr);
    const std::optional<MatchBannerWidget::Button> found = banner->button(button);
    ASSERT_TRUE(found);
    QTest::mouseClick(banner, Qt::LeftButton, {}, found->rect.center().toPoint());
    advance(50);
  }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  std::vector<CardRef> pool = journeyPool();
  std::vector<AIPersonalityRef> opponents{journeyOpponent()};
  Localization texts;
  // Built from texts, which must therefore be declared before it.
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
  EXPECT_TRUE(dialog->randomDeckRow()->isChosen());
  EXPECT_EQ(dialog->randomDeckRow()->title(), QStringLiteral("Random Deck"));
  tap(dialog->chooseOpponentRow());
  EXPECT_EQ(dialog->chooseOpponentRow()->title(), QStringLiteral("Choose Opponent"));
  advance(50);
  QComboBox* opponentList = dialog->opponentList();
  ASSERT_NE(opponentList, nullptr);
  ASSERT_GE(opponentList->count(), 1);
  opponentList->setCurrentIndex(0);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent by
  // hand.
  Q_EMIT opponentList->activated(0);
  advance(50);
  // The second chip is the sun side, as the selection check below confirms.
  tap(dialog->sideChips()[1]);
  tap(dialog->startButton());
  advance(600);
  ASSERT_EQ(navigator->routeNames(), (Names{"/main-menu", "/debug-gameplay"}));
  DebugGameplayScreen* screen = host();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->options().selection.has_value());
  EXPECT_EQ(screen->options().selection->aiPersonalityId, "arcana_17_the_star");
  EXPECT_EQ(screen->options().selection->side, PlayerSide::sun);

  // The intro, then the mulligan: keep the hand.
  for (int i = 0; i < 200 && (screen->matchView() == nullptr ||
                              screen->matchView()->body().layerWidget(MatchLayer::mulliganBanner) == nullptr);
       ++i)
    advance(100);
  // The wait above gives up after 200 rounds of about 100 ms, some 20 virtual seconds.
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  // These references are valid only while the host lives, so nothing reads them after the Back
  // tap.
  UnifiedGameController& controller = *screen->controller();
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
  // Asked for only once the champion stands, so the list reflects the board at that moment.
  const std::vector<Position> castleCells = controller.gameManager->getValidCastlePositions();
  ASSERT_FALSE(castleCells.empty());
  tapCell(*screen, castleCells.front());
  advance(500);
  ASSERT_NE(match.player1.castleUnit, nullptr);
  EXPECT_NE(match.phase, GamePhase::setup);

  // A computer player takes over the human seat and plays on to the result, the overlays and
  // animations at their quickest.
  controller.config.player1IsHuman = false;
  controller.config.player1Personality = opponents.front();
  controller.config.speedFactor = 16;
  // 0.0625 is 1/16, the counterpart of the speed factor 16 above.
  AnimationConfig::instance().setSpeedMultiplier(0.0625);
  // Called after the config changes, with the first seat already marked as a computer's.
  controller._setupAIControllers();
  // Stops at a winner or after 20000 steps of 250 ms, about 83 virtual minutes; the assertion
  // below catches a match that ran out of steps.
  for (int i = 0; i < 20000 && !controller.winnerName; ++i) {
    scheduler.advanceBy(250);
    QApplication::processEvents();
  }
  advance(200);
  ASSERT_TRUE(controller.winnerName.has_value());
  const std::string winner = *controller.winnerName;
  // A draw is reported through the same field, as the name "Draw".
  EXPECT_TRUE(winner == "Draw" || winner == controller.gameManager->getPlayerName(Player::player1) ||
              winner == controller.gameManager->getPlayerName(Player::player2))
      << winner;
  EXPECT_EQ(match.phase, GamePhase::gameOver);
  EXPECT_NE(screen->matchView()->body().layerWidget(MatchLayer::resultBanner), nullptr);

  // Back to Menu puts the menu in the host's place.
  tap(screen->actionPanel()->backButton());
  advance(1000);
  // Two menu entries show a replacement: going back would leave one entry, and opening the menu on
  // top would leave three.
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/main-menu"}));
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(navigator->currentPage()), nullptr);
}

}  // namespace
}  // namespace zv
