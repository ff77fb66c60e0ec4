#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/story/card_collection.h"
#include "game/story/story_deck_store.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "real_window/real_window_fixture.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/world/widgets/world_alchemy_overlay.h"
#include "screens/world/widgets/world_duel_result_overlay.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_overlay_layer.h"
#include "screens/world/widgets/world_view.h"
#include "screens/world/world_map_test_screen.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/empty_game_mode_sources.h"
#include "support/fake_audio_engine.h"
#include "support/recording_preferences.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "world/world_camera.h"
#include "world/world_frame.h"
#include "world/world_map_test_screen_state.h"
#include "world/world_overlays.h"

// A player walks the world map in a real window on X, the window system's pointer moved over the
// world and everything clicked, while the world's people walk about.
namespace zv {
namespace {

using world::WorldMapTestScreen;

class WorldInARealWindow : public test::RealWindowFixture {
 protected:
  WorldInARealWindow() {
    Preferences::setInstance(preferences);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::buildRoot()));
    routes.add("/main-menu",
               [this] { return std::make_unique<MainMenuScreen>(context, test::emptyGameModeSources()); });
    WorldMapTestScreen::registerRoute(routes, context);
  }
  ~WorldInARealWindow() override {
    navigator.reset();
    scheduler.runUntilIdle();
    QApplication::processEvents();
    SoundManager::resetInstance();
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  void open() {
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator));
    navigator->openFirst("/main-menu");
    advance(MainMenuScreen::kEntryMs + 100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt) {
    ::testing::AssertionResult over = pointAt(widget, local);
    if (over) {
      pointer.click();
      advance(2 * FrameTicker::kFrameIntervalMs);
    }
    return over;
  }

  MainMenuScreen* menu() const { return dynamic_cast<MainMenuScreen*>(navigator->currentPage()); }
  WorldMapTestScreen* world() const { return dynamic_cast<WorldMapTestScreen*>(navigator->currentPage()); }
  QWidget* worldButton() const {
    for (auto* button : menu()->developerButtons())
      if (button->labelText() == QStringLiteral("World Map Test")) return button;
    return nullptr;
  }

  test::DatabaseSandbox sandbox;
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  Localization texts = Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor"})"));
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(23)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

// The menu's "World Map Test", the arrival told line by line under the pointer, the pointer
// wandering over the world while its people walk, a click on the ground that the player walks to,
// the alchemy table opened from the world's menu and closed by its cross, and the back arrow to the
// menu.
TEST_F(WorldInARealWindow, FromTheMenuAcrossTheFirstZoneAndBackByPointer) {
  open();
  ASSERT_NE(menu(), nullptr);
  ASSERT_TRUE(clickOn(worldButton()));
  advance(400);
  QPointer<WorldMapTestScreen> screen = world();
  ASSERT_NE(screen, nullptr);
  world::WorldMapTestScreenState& state = screen->state();
  ASSERT_TRUE(state.zone);

  for (int line = 0; line < 20 && !state.beats.empty(); ++line) {
    auto* box = qobject_cast<DialogueBox*>(screen->dialogueLine());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(clickOn(box, box->panelRect().center()));
  }
  ASSERT_TRUE(state.beats.empty());

  // Over the world and off it again while the people walk: the view answers every enter, move and
  // leave, and the player stays put.
  world::WorldView* view = screen->worldView();
  const world::Point still = state.scene.position;
  for (const QPoint local : {QPoint(80, 80), QPoint(900, 500), QPoint(640, 120), QPoint(200, 600)}) {
    ASSERT_TRUE(pointer.glideTo(view->mapToGlobal(local), 6));
    advance(200);
  }
  ASSERT_TRUE(pointer.glideTo(screen->backButton()->mapToGlobal(screen->backButton()->rect().center()), 6));
  advance(200);
  EXPECT_NEAR(state.scene.position.x, still.x, 1e-6);
  EXPECT_NEAR(state.scene.position.y, still.y, 1e-6);

  // A click on the ground a little below and left of the player walks there.
  const world::GroundCam camera = world::computeGroundCam(state.viewSize, state.scene.position);
  const world::Point target{still.x - 60, still.y + 40};
  const world::Point onView = camera.toScreen(target);
  ASSERT_TRUE(clickOn(view, QPoint(static_cast<int>(std::lround(onView.x)), static_cast<int>(std::lround(onView.y)))));
  ASSERT_TRUE(state.scene.goal);
  advance(1500);
  EXPECT_LT(world::lengthOf(state.scene.position - target), 12.0);
  EXPECT_FALSE(state.scene.goal);

  // The menu's alchemy table over the world while its dust drifts: the pointer over the table, off it
  // onto the dim and back, and its cross closes it.
  const auto* hud = dynamic_cast<world::WorldHudButtons*>(screen->overlays().view(world::kHudKey));
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(clickOn(hud->button(world::WorldHudAction::menu)));
  const auto* menuPanel = dynamic_cast<world::WorldMenuOverlay*>(screen->overlays().view(world::kMenuKey));
  ASSERT_NE(menuPanel, nullptr);
  ASSERT_TRUE(clickOn(menuPanel->entryButton(world::WorldMenuEntry::alchemy)));
  advance(300);
  const auto* table = dynamic_cast<world::WorldAlchemyOverlay*>(screen->overlays().view(world::kAlchemyKey));
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(screen->worldHidden().isEmpty());
  const QRect box = table->boxRect();
  for (const QPoint local : {box.center(), box.topLeft() + QPoint(-20, -20), box.bottomRight() - QPoint(30, 30),
                             QPoint(box.right() + 20, box.center().y()), box.center()}) {
    ASSERT_TRUE(pointer.glideTo(table->mapToGlobal(local), 6));
    advance(200);
  }
  ASSERT_TRUE(clickOn(table->closeButton()));
  advance(300);
  EXPECT_EQ(screen->overlays().view(world::kAlchemyKey), nullptr);
  EXPECT_TRUE(screen->worldHidden().isEmpty());

  ASSERT_TRUE(clickOn(screen->backButton()));
  advance(1000);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/main-menu"}));
  EXPECT_TRUE(screen.isNull());
}

// The world's people stand on their feet and are drawn upward from them: the point of a person's
// figure a share of its height above the feet, a little to the side.
QPoint onFigure(const world::WorldMapTestScreenState& state, const world::Npc& person, double up) {
  const world::GroundCam camera = world::computeGroundCam(state.viewSize, state.scene.position);
  const world::Point foot = camera.toScreen(person.position);
  const double scale = camera.focal / camera.depthAt(person.position.y);
  return QPoint(static_cast<int>(std::lround(foot.x + 0.2 * world::kPersonWidth * scale)),
                static_cast<int>(std::lround(foot.y - up * world::kPersonHeight * scale)));
}

// A world journey with duels: the shipped cards in the game's database and the starting collection
// saved as the active story deck once the world is entered, as the story deck builder would.
class WorldDuelsInARealWindow : public WorldInARealWindow {
 protected:
  WorldDuelsInARealWindow() {
    AIPersonalityManager::setInstance(nullptr);
    PlayerPortraitVfxController::configureInstance(scheduler);
    test::loadShippedCatalogue(sandbox);
  }
  ~WorldDuelsInARealWindow() override {
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
  }

  void saveActiveDeck() {
    DeckSaveRequest deck;
    deck.deckName = "Wanderer";
    deck.kingCardId = "hero_king_hearts";
    deck.castleCardId = "castle_king_hearts";
    for (const std::string& id : CardCollection::fresh().ids())
      if (id.starts_with("unit_") || id.starts_with("spell_")) deck.cardCounts.insert_or_assign(id, 4);
    sandbox.run(DatabaseHelper::instance().saveDeck(deck));
    sandbox.run(StoryDeckStore::persist({"Wanderer"}, std::string("Wanderer")));
  }
  DebugGameplayScreen* duel() const { return dynamic_cast<DebugGameplayScreen*>(navigator->currentPage()); }
  // Time passes a frame at a time until `reached` holds; false when it never did.
  bool advanceUntil(const std::function<bool()>& reached, std::int64_t ms) {
    for (std::int64_t t = 0; t < ms && !reached(); t += FrameTicker::kFrameIntervalMs) frame();
    return reached();
  }
  // The world's dialogue read by clicks on its box, choosing the option of that text when a choice
  // comes, until the dialogue closes or a duel takes over the window.
  ::testing::AssertionResult talkThrough(WorldMapTestScreen& screen, const QString& option) {
    world::WorldMapTestScreenState& state = screen.state();
    for (int line = 0; line < 30; ++line) {
      if (state.beats.empty() || world() != &screen) return ::testing::AssertionSuccess();
      if (auto* choices = qobject_cast<ChoicePanel*>(screen.dialogueLine()); choices != nullptr) {
        const auto& buttons = choices->buttons();
        const auto chosen = std::find_if(buttons.begin(), buttons.end(),
                                         [&](const ChoiceButton* button) { return button->text() == option; });
        if (chosen == buttons.end()) return ::testing::AssertionFailure() << "no option " << option.toStdString();
        if (::testing::AssertionResult over = clickOn(*chosen); !over) return over;
        continue;
      }
      auto* box = qobject_cast<DialogueBox*>(screen.dialogueLine());
      if (box == nullptr) return ::testing::AssertionFailure() << "a dialogue without a box";
      if (::testing::AssertionResult over = clickOn(box, box->panelRect().center()); !over) return over;
    }
    return ::testing::AssertionFailure() << "the dialogue never closed";
  }
  // A click on Zephyr's body, never his feet, walks the player to him and opens his talk.
  ::testing::AssertionResult clickZephyrsBody(WorldMapTestScreen& screen) {
    world::WorldMapTestScreenState& state = screen.state();
    const auto zephyr =
        std::find_if(state.npcs.begin(), state.npcs.end(),
                     [](const std::shared_ptr<world::Npc>& person) { return person->name == "Zephyr"; });
    if (zephyr == state.npcs.end()) return ::testing::AssertionFailure() << "no Zephyr in the zone";
    const std::shared_ptr<world::Npc> person = *zephyr;
    if (::testing::AssertionResult over = clickOn(screen.worldView(), onFigure(state, *person, 0.8)); !over)
      return over;
    if (!state.pending || state.pending->npc != person)
      return ::testing::AssertionFailure() << "the click on his chest targets someone else or nobody";
    if (!_picturedTheClick) {
      advance(300);
      savePicture("world_person_clicked_by_the_body");
      _picturedTheClick = true;
    }
    if (!advanceUntil([&] { return !state.beats.empty(); }, 8000))
      return ::testing::AssertionFailure() << "the player never reached him";
    if (state.talkingNpc != person) return ::testing::AssertionFailure() << "the talk is with someone else";
    return ::testing::AssertionSuccess();
  }
  // Zephyr asked for a duel, which his line starts over the world.
  ::testing::AssertionResult askZephyrForADuel(WorldMapTestScreen& screen) {
    if (::testing::AssertionResult talked = clickZephyrsBody(screen); !talked) return talked;
    if (::testing::AssertionResult asked = talkThrough(screen, QStringLiteral("Duel me, Fool!")); !asked) return asked;
    // Past the pre-battle intro, which stands alone over the board, to the mulligan.
    if (!advanceUntil(
            [&] {
              return duel() != nullptr && duel()->matchView() != nullptr &&
                     duel()->matchView()->body().layerWidget(MatchLayer::mulliganBanner) != nullptr;
            },
            30000))
      return ::testing::AssertionFailure()
             << "no duel came; the world says " << screen.state().shownToast().value_or("nothing");
    return ::testing::AssertionSuccess();
  }
  // The match decided for one side, as its last blow would.
  void decide(Player winner) {
    UnifiedGameController& controller = *duel()->controller();
    controller.winnerPlayer = winner;
    controller.winnerName = controller.gameManager->getPlayerName(winner);
    controller.gameManager->gameState->phase = GamePhase::gameOver;
    controller.notifyListeners();
    advance(300);
  }
  std::size_t worldsAlive() const {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget*> widgets = navigator->findChildren<QWidget*>();
    return static_cast<std::size_t>(std::count_if(widgets.begin(), widgets.end(), [](QWidget* widget) {
      return dynamic_cast<WorldMapTestScreen*>(widget) != nullptr;
    }));
  }
  void savePicture(const std::string& name) {
    const std::filesystem::path folder = test::buildRoot() / "real_window_pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".png");
    EXPECT_TRUE(navigator->grab().save(QString::fromStdString(path.string()))) << path;
  }

 private:
  bool _picturedTheClick = false;
};

// Zephyr clicked on his chest, never his feet, to talk; a duel asked of him and lost, left by the
// result's back, ends in the world with the defeat panel and his line for a loss; a second one won,
// its closing lines read over the board, ends there with the victory, its spoils and his line for a
// win; and the world left and entered again is one world map.
TEST_F(WorldDuelsInARealWindow, ADuelLostAndOneWonBothEndInTheWorldThatStartedThem) {
  open();
  ASSERT_TRUE(clickOn(worldButton()));
  advance(400);
  QPointer<WorldMapTestScreen> screen = world();
  ASSERT_NE(screen, nullptr);
  world::WorldMapTestScreenState& state = screen->state();
  ASSERT_TRUE(state.zone);
  ASSERT_TRUE(talkThrough(*screen, {}));
  saveActiveDeck();

  ASSERT_TRUE(askZephyrForADuel(*screen));
  decide(Player::player2);
  GameResultBanner* banner = nullptr;
  ASSERT_TRUE(advanceUntil(
      [&] {
        banner = dynamic_cast<GameResultBanner*>(duel()->matchView()->body().layerWidget(MatchLayer::resultBanner));
        return banner != nullptr;
      },
      1000));
  ASSERT_TRUE(clickOn(banner, banner->buttonRect(GameResultButton::back).center().toPoint()));
  ASSERT_TRUE(advanceUntil(
      [&] { return world() == screen && screen->duelResultPanel() != nullptr && !navigator->isTransitioning(); },
      3000));
  EXPECT_EQ(screen->duelResultPanel()->titleText(), QStringLiteral("DEFEAT"));
  EXPECT_EQ(screen->duelResultPanel()->expText(), QStringLiteral("+0 EXP"));
  savePicture("world_duel_lost_back_in_the_world");
  ASSERT_TRUE(clickOn(screen->duelResultPanel()->continueButton()));
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->id, "duel_loss");
  ASSERT_TRUE(talkThrough(*screen, {}));

  ASSERT_TRUE(askZephyrForADuel(*screen));
  decide(Player::player1);
  // The Fool's closing lines over the board, then the duel closes by itself.
  for (int line = 0; line < 12 && world() != screen; ++line) {
    DialogueOverlay* overlay = duel() != nullptr ? duel()->dialogueOverlay() : nullptr;
    DialogueBox* box = overlay != nullptr ? overlay->dialogueBox() : nullptr;
    if (box != nullptr && box->isVisible()) {
      ASSERT_TRUE(clickOn(box, box->panelRect().center()));
    } else {
      advance(200);
    }
  }
  ASSERT_TRUE(advanceUntil(
      [&] { return world() == screen && screen->duelResultPanel() != nullptr && !navigator->isTransitioning(); },
      3000));
  EXPECT_EQ(screen->duelResultPanel()->titleText(), QStringLiteral("VICTORY"));
  EXPECT_EQ(screen->duelResultPanel()->expText(), QStringLiteral("+50 EXP"));
  EXPECT_FALSE(screen->duelResultPanel()->lootLines().empty());
  savePicture("world_duel_won_back_in_the_world");
  ASSERT_TRUE(clickOn(screen->duelResultPanel()->continueButton()));
  ASSERT_NE(state.currentBeat(), nullptr);
  EXPECT_EQ(state.currentBeat()->id, "duel_win");
  ASSERT_TRUE(talkThrough(*screen, {}));
  EXPECT_EQ(worldsAlive(), 1u);

  ASSERT_TRUE(clickOn(screen->backButton()));
  advance(1000);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/main-menu"}));
  ASSERT_TRUE(clickOn(worldButton()));
  advance(400);
  ASSERT_NE(world(), nullptr);
  EXPECT_EQ(worldsAlive(), 1u);
}

}  // namespace
}  // namespace zv
