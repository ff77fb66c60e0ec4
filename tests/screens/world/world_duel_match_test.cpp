#include "screens/world/world_duel_match.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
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
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/story/story_controller.h"
#include "game/story/story_deck_store.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/main_menu_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/board_grid.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/world/widgets/world_duel_result_overlay.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/world_map_test_screen.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/empty_game_mode_sources.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "world/world_beats.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

// Copies the shipped files of an asset folder into the sandbox's assets, under their asset paths.
void addShippedFolder(MemoryAssetBundle& bundle, std::string_view folder) {
  // The folder must end in a slash, because the asset path is made by plain joining:
  // "assets/ai_decks/" plus "x.json". Files other than JSON are passed over, and a folder that
  // does not exist makes the directory iterator throw.
  LocalFileSystem disk;
  const std::filesystem::path root = test::sourceRoot();
  for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = std::string(folder) + entry.path().filename().string();
    bundle.add(path, disk.readText(root / path));
  }
}

// A world that holds only what the duels read, on a page of the game's navigator, pushing the real
// match host over it.
class JourneyDuelWorld final : public WorldDuelHost {
 public:
  // The page is held as a reference to the pointer, not as a copy of it: the fixture constructs
  // this world while the pointer is still null, and the route's builder fills it in later. A match
  // must therefore not be played before the navigator has opened the world's page.
  JourneyDuelWorld(QWidget*& page, ScreenContext& context) : _page(page), _context(context) {}

  bool isShown() const override { return true; }
  const AiDeckCatalog& aiDecks() const override { return decks; }
  const std::vector<CardRef>& allCards() const override { return cards; }
  // The non-const accessors hand out the fields themselves, so what the duel runtime writes
  // through them is what the tests read afterwards from the public members.
  DuelProgress& duelProgress() override { return progress; }
  std::shared_ptr<const DuelResult>& duelResult() override { return result; }
  std::vector<StoryBeat>& postDuelBeats() override { return keptBeats; }
  std::shared_ptr<Npc>& postDuelNpc() override { return keptNpc; }
  std::vector<StoryBeat>& beats() override { return dialogue; }
  std::shared_ptr<Npc>& talkingNpc() override { return talking; }
  const Zone* zone() const override { return &yard; }
  tsl::ordered_map<std::string, double>& wallet() override { return money; }
  WorldState& world() override { return state; }
  const ItemCatalog& itemCatalog() const override { return items; }
  CardCollection& collection() override { return owned; }
  Random& random() override { return generator; }
  void gotoBeat(const std::string& beatId) override { jumps.push_back(beatId); }
  void toast(std::string text) override { toasts.push_back(std::move(text)); }
  void rebuild() override {}
  void playSpot(std::string spot) override { spots.push_back(std::move(spot)); }
  // Steps are only queued here. Nothing runs them until the fixture's frameDrawn(), which lets a
  // test decide when the frame has been drawn.
  void runAfterFrame(std::function<void()> step) override { afterFrame.push_back(std::move(step)); }
  Task<std::optional<bool>> playMatch(DuelMatch match) override {
    // The match goes through the real navigation, and the answer is awaited as an optional: it can
    // hold won or lost, or nothing.
    auto played = pushDuelMatch(*_page, _context, std::move(match));
    co_return co_await std::move(played);
  }

  AiDeckCatalog decks;
  std::vector<CardRef> cards;
  DuelProgress progress;
  std::shared_ptr<const DuelResult> result;
  std::vector<StoryBeat> keptBeats;
  std::shared_ptr<Npc> keptNpc;
  std::vector<StoryBeat> dialogue;
  std::shared_ptr<Npc> talking;
  Zone yard;
  tsl::ordered_map<std::string, double> money;
  WorldState state = WorldState::fresh();
  ItemCatalog items;
  CardCollection owned;
  Random generator{3};
  std::vector<std::string> jumps;
  std::vector<std::string> toasts;
  std::vector<std::string> spots;
  std::deque<std::function<void()>> afterFrame;

 private:
  QWidget*& _page;
  ScreenContext& _context;
};

// A new player's duel from a world: the shipped cards, opponents, equipment and opponent decks in
// a database of their own, an active story deck saved from the starting collection, on virtual time.
class WorldDuelJourney : public test::ScreenFixture {
 protected:
  // Assets go into the sandbox before anything can load them. The managers that live for the whole
  // process are then cleared or reconfigured, so that no state from an earlier test leaks in, with
  // a fake audio engine in place of real sound. The build settings are replaced before
  // AppModeConfig is initialised.
  WorldDuelJourney() {
    test::addShippedCards(sandbox.assets());
    for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
      LocalFileSystem disk;
      const std::string path = AIPersonalityManager::assetPath(id);
      sandbox.assets().add(path, disk.readText(test::sourceRoot() / path));
    }
    addShippedFolder(sandbox.assets(), "assets/equipment/");
    addShippedFolder(sandbox.assets(), "assets/ai_decks/");
    AIPersonalityManager::setInstance(nullptr);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
  }
  // The navigator goes first, so its pages are destroyed while the scheduler and the managers
  // still exist. Advancing a little lets work they left pending run before those managers are
  // reset. The animation speed is put back because the long match changes it for the whole
  // process.
  ~WorldDuelJourney() override {
    navigator.reset();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AnimationConfig::instance().setSpeedMultiplier(1.0);
  }

  // Time moves one frame at a time with Qt's events handled in between, so animations, paints and
  // posted events interleave as they would live. The span is rounded up to whole frames: with a
  // frame of 16 ms, 50 would take four steps and pass 64 ms.
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  // Each step is taken off the queue before it runs, so one that queues another finds the queue
  // consistent, and the new step still runs within this call. Microtasks are run before the first
  // step and after each one, so coroutines resumed by a step get to queue their next.
  void frameDrawn() {
    scheduler.runMicrotasks();
    while (!world.afterFrame.empty()) {
      auto step = std::move(world.afterFrame.front());
      world.afterFrame.pop_front();
      step();
      scheduler.runMicrotasks();
    }
  }
  // Null when the page on top is not a match host. The navigator must have been created first.
  DebugGameplayScreen* host() const { return dynamic_cast<DebugGameplayScreen*>(navigator->currentPage()); }
  // A failed assertion leaves only this helper, not the test that called it, so the test goes on
  // with the cell untapped. The short advance lets the game respond before the next tap.
  void tapCell(DebugGameplayScreen& screen, Position at) {
    BoardCell* cell = screen.matchView()->board()->grid()->cellAt(at);
    ASSERT_NE(cell, nullptr) << at;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    advance(50);
  }
  // Moves past a line the story waits on, as a click on the box would.
  void readOn(DebugGameplayScreen& screen) {
    // Does nothing without a story or while none of its lines waits, so loops can call it on every
    // round.
    StoryController* story = screen.storyController();
    if (story != nullptr && story->isWaitingForInput()) story->advanceDialogue();
  }

  // The order of these members matters: the context is built from the texts, the world refers to
  // the page pointer and the context, and the duel runtime refers to the world. Each must be
  // declared after what it refers to, since members are constructed in this order and destroyed in
  // reverse.
  test::DatabaseSandbox sandbox;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(17)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  QWidget* page = nullptr;
  JourneyDuelWorld world{page, context};
  DuelRuntime duels{world};
};

TEST(WorldDuelGameMode, ThePersonPlaysPlayerOneWithTheFoolAgainstTheComputersDeckOnTheStandardBoard) {
  const auto named = [](std::string id) {
    auto card = std::make_shared<CardModel>();
    card->id = std::move(id);
    return CardRef(card);
  };
  // Only the id differs from the default personality; the config is expected to carry this very
  // object on to player two.
  AIPersonality chosen = AIPersonality::defaultPersonality();
  chosen.id = "arcana_00_the_fool";
  DuelConfig duel{
      .personality = std::make_shared<const AIPersonality>(chosen),
      .human = {.champion = named("hero_a"),
                .castle = named("castle_a"),
                .relic = named("relic_a"),
                .cards = {named("unit_a"), named("unit_a")}},
      .opponent = {.champion = named("hero_b"), .castle = named("castle_b"), .cards = {named("unit_b")}},
      .championCardId = "token_fool",
      .championEquipmentIds = {"eq_apprentice_staff", "eq_star_mantle"},
  };
  // The opponent is given no relic and the human's deck holds the same unit twice, so the checks
  // below show that a gap stays a gap and a duplicate is kept.
  const GameModeConfig config = duelGameModeConfig(duel);
  EXPECT_TRUE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_EQ(config.player2Personality, duel.personality);
  EXPECT_EQ(config.player1Personality, nullptr);
  EXPECT_EQ(config.selectedChampion, duel.human.champion);
  EXPECT_EQ(config.selectedCastle, duel.human.castle);
  EXPECT_EQ(config.selectedRelic, duel.human.relic);
  EXPECT_EQ(config.selectedDeckCards, duel.human.cards);
  EXPECT_EQ(config.opponentChampion, duel.opponent.champion);
  EXPECT_EQ(config.opponentCastle, duel.opponent.castle);
  EXPECT_EQ(config.opponentRelic, nullptr);
  EXPECT_TRUE(config.relicsAsChosen) << "the opponent's missing relic is not dealt from the pool";
  EXPECT_EQ(config.opponentDeckCards, duel.opponent.cards);
  EXPECT_EQ(config.championCardId, "token_fool");
  EXPECT_EQ(config.championEquipmentIds, duel.championEquipmentIds);
  EXPECT_EQ(config.scenario, nullptr);
  EXPECT_EQ(config.title, "Debug Gameplay");
}

// The outcome of the match is not fixed in advance. Both seats end up played by the computer, and
// the test asks only that the world's result, sound and panel agree with whoever the banner names.
TEST_F(WorldDuelJourney, TheShippedFoolRematchPlaysToItsEndAndThePanelAgreesWithTheBanner) {
  world.cards = test::loadShippedCatalogue(sandbox);
  world.decks = runToCompletion(scheduler, loadAiDeckCatalog());
  ASSERT_TRUE(world.decks.contains("fool_rematch"));
  // The starting collection saved as the active story deck.
  DeckSaveRequest deck;
  deck.deckName = "Wanderer";
  deck.kingCardId = "hero_king_hearts";
  deck.castleCardId = "castle_king_hearts";
  deck.relicCardIds = "relic_zephyn_wellspring";
  // Champions, castles and relics in the collection are left out by the prefix test, as the deck
  // names those separately; each unit and spell goes in four times.
  for (const std::string& id : CardCollection::fresh().ids())
    if (id.starts_with("unit_") || id.starts_with("spell_")) deck.cardCounts.insert_or_assign(id, 4);
  runToCompletion(scheduler, DatabaseHelper::instance().saveDeck(deck));
  runToCompletion(scheduler, StoryDeckStore::persist({"Wanderer"}, std::string("Wanderer")));

  // The builder stores the page it makes, which is how the world's reference gets a target when
  // the navigator opens the route.
  routes.add("/world", [this] {
    auto made = std::make_unique<QWidget>();
    page = made.get();
    return made;
  });
  navigator = std::make_unique<AppNavigator>(routes, frames);
  navigator->resize(1600, 900);
  navigator->show();
  navigator->openFirst("/world");
  advance(100);

  // The duel starts from steps queued after the frame, so frameDrawn() has to follow before the
  // match host can be pushed; the advance then gives the navigation time to settle.
  duels.scheduleDuel("fool_rematch");
  frameDrawn();
  advance(600);
  ASSERT_EQ(navigator->routeNames(), (std::vector<std::string>{"/world", "/debug-gameplay"}));
  DebugGameplayScreen* screen = host();
  ASSERT_NE(screen, nullptr);
  // The host builds its match view over time, so both the view and the banner are polled for, for
  // up to 200 rounds of about 100 ms of virtual time. Falling out of the loop is not itself a
  // failure; the assertions after it decide.
  for (int i = 0; i < 200 && (screen->matchView() == nullptr ||
                              screen->matchView()->body().layerWidget(MatchLayer::mulliganBanner) == nullptr);
       ++i)
    advance(100);
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  UnifiedGameController& controller = *screen->controller();
  GameState& match = *controller.gameManager->gameState;
  // The Fool leads the person's side, in the champion's equipment.
  ASSERT_NE(match.player1.championCard, nullptr);
  EXPECT_EQ(match.player1.championCard->id, "token_fool");
  EXPECT_EQ(match.player2.championCard->id, "hero_jack_diamonds");
  EXPECT_FALSE(match.championEquipmentMods.empty());
  EXPECT_EQ(match.championEquipmentPlayer, Player::player1);
  EXPECT_EQ(controller.config.player2Personality->id, "arcana_00_the_fool");

  auto* mulligan =
      dynamic_cast<MatchBannerWidget*>(screen->matchView()->body().layerWidget(MatchLayer::mulliganBanner));
  ASSERT_NE(mulligan, nullptr);
  const std::optional<MatchBannerWidget::Button> keep = mulligan->button(MulliganBanner::kKeepHand);
  ASSERT_TRUE(keep);
  // The button is a rectangle within the banner and not a widget of its own, so the click goes to
  // the banner at the rectangle's centre.
  QTest::mouseClick(mulligan, Qt::LeftButton, {}, keep->rect.center().toPoint());
  advance(200);
  ASSERT_EQ(match.phase, GamePhase::setup);
  // The champion has to be placed first. The castle's valid positions are asked for only
  // afterwards, when the game has moved on to that choice.
  tapCell(*screen, controller.gameManager->getValidChampionPositions().front());
  tapCell(*screen, controller.gameManager->getValidCastlePositions().front());
  advance(500);
  ASSERT_NE(match.player1.castleUnit, nullptr);

  // The Fool greets the person at the first turn, in the dialogue box over the board.
  bool greeted = false;
  for (int i = 0; i < 200 && !greeted; ++i) {
    advance(100);
    DialogueOverlay* overlay = screen->dialogueOverlay();
    DialogueBox* box = overlay != nullptr ? overlay->dialogueBox() : nullptr;
    greeted = box != nullptr && box->isVisible() && box->displayedText().startsWith(QStringLiteral("A rematch!"));
  }
  EXPECT_TRUE(greeted) << "the first turn's lines show";

  // A computer takes the person's seat and plays on to the result, the lines read as they come.
  controller.config.player1IsHuman = false;
  // The seat needs a personality as well as the human flag turned off, and both must be in the
  // config before the AI controllers are set up again below.
  controller.config.player1Personality = controller.config.player2Personality;
  controller.config.speedFactor = 16;
  // 0.0625 is one sixteenth, matching the speed factor of 16 so that animations shrink along with
  // the computers' pauses.
  AnimationConfig::instance().setSpeedMultiplier(0.0625);
  controller._setupAIControllers();
  // The person's first main phase had begun: it ends, and the computers play every turn after it.
  readOn(*screen);
  advance(500);
  controller.endTurn();
  // Plain steps of 250 ms replace the frame-by-frame advance to keep a whole match affordable. The
  // count is only a ceiling, there to end a match that never finds a winner.
  for (int i = 0; i < 20000 && !controller.winnerName; ++i) {
    readOn(*screen);
    scheduler.advanceBy(250);
    QApplication::processEvents();
  }
  ASSERT_TRUE(controller.winnerName.has_value());
  advance(200);
  auto* banner = dynamic_cast<GameResultBanner*>(screen->matchView()->body().layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  // The title and the player's name are copied now, because the host closes during the next loop
  // and takes the banner and the controller with it.
  const QString bannerTitle = banner->_getTitle();
  const std::string human = controller.gameManager->getPlayerName(Player::player1);

  // The post-battle lines, then the host closes and the world shows the result.
  for (int i = 0; i < 400 && world.result == nullptr; ++i) {
    // Once the host has closed, the screen pointer may dangle. It is only compared with the
    // current page, and used only when the two are equal.
    if (navigator->currentPage() == screen) readOn(*screen);
    advance(100);
  }
  ASSERT_NE(world.result, nullptr);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/world"}));
  WorldDuelResultOverlay panel(*world.result, world.progress.level, world.progress.exp, world.progress.expToNext(), {},
                               page);
  if (bannerTitle == QString::fromStdString(human) + QStringLiteral(" WINS!")) {
    EXPECT_EQ(panel.titleText(), QStringLiteral("VICTORY"));
    EXPECT_EQ(world.result->exp, 50);
    EXPECT_EQ(world.spots, std::vector<std::string>{"game_victory"});
  } else {
    EXPECT_EQ(panel.titleText(), QStringLiteral("DEFEAT")) << bannerTitle.toStdString();
    EXPECT_EQ(world.result->exp, 0);
    EXPECT_EQ(world.spots, std::vector<std::string>{"game_defeat"});
  }
  EXPECT_TRUE(world.toasts.empty());
}

// --- Duels from the world map ------------------------------------------------------------------------

// An opponent of the yard without lines, whose win pays 40 in money and a potion.
constexpr const char* kYardRival = R"({"id": "yard_rival", "name": "Yard Rival", "duelLevel": 2,
    "bonusExpModifier": 1.0, "personality": "arcana_00_the_fool", "champion": "hero_jack_diamonds",
    "castle": "castle_jack_diamonds", "cards": [{"id": "unit_diamonds_marsh_wisp", "count": 12}],
    "rewards": {"money": 40, "items": [{"id": "health_potion", "count": 1}]}})";

// The world map itself over the menu, on the game's navigator: a one-zone yard, the shipped cards
// and opponents, a yard rival of its own, and the starting collection as the active story deck.
class WorldDuelsOverTheWorldMap : public WorldDuelJourney {
 protected:
  // The base fixture has already added the shipped assets when this runs, so these come on top of
  // them. Both routes are registered before any navigator exists.
  WorldDuelsOverTheWorldMap() {
    sandbox.assets().add("assets/world_maps/a_yard.json", R"({"name": "Yard", "spawn": {"x": 400, "y": 500}})");
    sandbox.assets().add("assets/items/health_potion.json",
                         R"({"id": "health_potion", "name": "Health Potion", "icon": "\u2764"})");
    sandbox.assets().add("assets/ai_decks/yard_rival.json", kYardRival);
    routes.add("/main-menu",
               [this] { return std::make_unique<MainMenuScreen>(context, test::emptyGameModeSources()); });
    WorldMapTestScreen::registerRoute(routes, context);
  }

  // The menu, then the world entered from it and, once the world has wiped the story decks a world
  // without persistence starts with, the active story deck.
  void open() {
    // The catalogue is loaded before the menu opens, and the deck is saved only after enterWorld()
    // has returned; saved earlier, it would be wiped together with the other story decks.
    test::loadShippedCatalogue(sandbox);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    navigator->openFirst("/main-menu");
    advance(100);
    enterWorld();
    DeckSaveRequest deck;
    deck.deckName = "Wanderer";
    deck.kingCardId = "hero_king_hearts";
    deck.castleCardId = "castle_king_hearts";
    for (const std::string& id : CardCollection::fresh().ids())
      if (id.starts_with("unit_") || id.starts_with("spell_")) deck.cardCounts.insert_or_assign(id, 4);
    sandbox.run(DatabaseHelper::instance().saveDeck(deck));
    sandbox.run(StoryDeckStore::persist({"Wanderer"}, std::string("Wanderer")));
  }
  void enterWorld() {
    // The world loads after it is pushed, so the wait covers both the page reaching the top and
    // its zone being there. It gives up after 100 rounds without failing, leaving callers to
    // assert.
    navigator->push(std::string(WorldMapTestScreen::kRoute));
    for (int i = 0; i < 100 && (worldOnTop() == nullptr || !worldOnTop()->state().zone); ++i) advance(50);
  }
  WorldMapTestScreen* worldOnTop() const { return dynamic_cast<WorldMapTestScreen*>(navigator->currentPage()); }
  // The world screens alive, those left behind and not yet deleted included.
  std::size_t worldsAlive() const {
    // Widgets handed to deleteLater() live until their deferred delete event is delivered.
    // Delivering those events first means a world still counted here is one that something keeps
    // alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget*> widgets = navigator->findChildren<QWidget*>();
    return static_cast<std::size_t>(std::count_if(widgets.begin(), widgets.end(), [](QWidget* widget) {
      return dynamic_cast<WorldMapTestScreen*>(widget) != nullptr;
    }));
  }
  // The match host of the yard rival up to its mulligan, over a dialogue that has both outcomes'
  // lines.
  DebugGameplayScreen* startDuel(WorldMapTestScreenState& state) {
    // The win and loss lines are found by their ids, so the line shown after the panel reveals
    // which outcome the world acted on. The index is set back to the first line, where a duel
    // would be proposed.
    state.beats = beatsFromJson(parseJson(
        R"([{"text": "A duel?"}, {"id": "duel_win", "text": "Well played."}, {"id": "duel_loss", "text": "Again."}])"));
    state.beatIndex = 0;
    state.scheduleDuel("yard_rival");
    // Past the pre-battle intro, which stands alone over the board, to the mulligan.
    const auto atTheMulligan = [this] {
      return host() != nullptr && host()->matchView() != nullptr &&
             host()->matchView()->body().layerWidget(MatchLayer::mulliganBanner) != nullptr;
    };
    // The host is returned even if the wait ran out, and may then be null or not yet at its
    // mulligan.
    for (int i = 0; i < 400 && !atTheMulligan(); ++i) advance(50);
    return host();
  }
};

// A duel ends back in the world that started it, whichever way it ends: a win waited out, a loss
// left by the result's back, a match left by the panel's back mid-game. The world shows the
// outcome's panel, pays only the win, and its Continue plays the outcome's line; leaving and
// entering the world again keeps one world map.
TEST_F(WorldDuelsOverTheWorldMap, EveryEndOfADuelReturnsToTheSameWorldWithItsResult) {
  open();
  // A QPointer turns null when its widget is deleted. Comparing it with the page on top after each
  // duel therefore proves that the same world survived, which a raw pointer could not if a new
  // world took the old address.
  QPointer<WorldMapTestScreen> world = worldOnTop();
  ASSERT_NE(world, nullptr);
  WorldMapTestScreenState& state = world->state();
  ASSERT_TRUE(state.aiDecks.contains("yard_rival"));

  enum class End { wonAndWaited, lostThenResultBack, leftMidMatch };
  struct Case {
    const char* name;
    End end;
    bool won;
    const char* beat;
  };
  // The expected balance runs across the cases: the win comes first and brings it to 40, and the
  // two losses must leave it at 40. The potion check relies on the same order.
  double money = 0;
  for (const Case& c : {Case{"a win waited out", End::wonAndWaited, true, "duel_win"},
                        Case{"a loss left by the result's back", End::lostThenResultBack, false, "duel_loss"},
                        Case{"a match left mid-game", End::leftMidMatch, false, "duel_loss"}}) {
    SCOPED_TRACE(c.name);
    DebugGameplayScreen* duel = startDuel(state);
    ASSERT_NE(duel, nullptr);
    ASSERT_EQ(navigator->routeNames(),
              (std::vector<std::string>{"/main-menu", std::string(WorldMapTestScreen::kRoute), "/debug-gameplay"}));
    UnifiedGameController& controller = *duel->controller();
    if (c.end != End::leftMidMatch) {
      const Player winner = c.won ? Player::player1 : Player::player2;
      // The match is ended by hand instead of being played. Winner, name and phase are all set
      // before the listeners are notified, so they see a finished game and not a half-changed one.
      controller.winnerPlayer = winner;
      controller.winnerName = controller.gameManager->getPlayerName(winner);
      controller.gameManager->gameState->phase = GamePhase::gameOver;
      controller.notifyListeners();
      advance(200);
    }
    if (c.end == End::lostThenResultBack) {
      // The banner is looked up afresh at each use, since it appears only some time after the game
      // is over.
      const auto banner = [duel] {
        return dynamic_cast<GameResultBanner*>(duel->matchView()->body().layerWidget(MatchLayer::resultBanner));
      };
      for (int i = 0; i < 20 && banner() == nullptr; ++i) advance(50);
      ASSERT_NE(banner(), nullptr);
      QTest::mouseClick(banner(), Qt::LeftButton, {}, banner()->buttonRect(GameResultButton::back).center().toPoint());
    } else if (c.end == End::leftMidMatch) {
      // What the action panel's Back and the error view's Back to Menu do.
      duel->backToMenu();
    }
    // The result reaches the world only after the host has closed, and in the first case after the
    // banner has been left to run out by itself.
    for (int i = 0; i < 60 && state.duelResult == nullptr; ++i) advance(50);

    ASSERT_EQ(worldOnTop(), world.data()) << ::testing::PrintToString(navigator->routeNames());
    ASSERT_NE(state.duelResult, nullptr);
    WorldDuelResultOverlay* panel = world->duelResultPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->titleText(), c.won ? QStringLiteral("VICTORY") : QStringLiteral("DEFEAT"));
    EXPECT_EQ(state.duelResult->exp, c.won ? 100 : 0);
    if (c.won) money += 40;
    // A currency the wallet has no entry for counts as zero, so the check also holds for a wallet
    // that was never paid into.
    const auto held = state.wallet.find(state.zone->currencyId);
    EXPECT_EQ(held == state.wallet.end() ? 0.0 : held->second, money);
    EXPECT_TRUE(state.world.inventory.contains("health_potion")) << "the win's potion, kept after the losses";
    QTest::mouseClick(panel->continueButton(), Qt::LeftButton, {}, panel->continueButton()->rect().center());
    advance(100);
    EXPECT_EQ(world->duelResultPanel(), nullptr);
    ASSERT_NE(state.currentBeat(), nullptr);
    EXPECT_EQ(state.currentBeat()->id, c.beat);
    // The outcome's line is cleared away so that the next duel starts from a world without open
    // dialogue.
    state.beats.clear();
    EXPECT_EQ(worldsAlive(), 1u);
  }

  // Back to the menu and into the world again: still one world map.
  QTest::mouseClick(world->backButton(), Qt::LeftButton, {}, world->backButton()->rect().center());
  advance(1000);
  EXPECT_EQ(navigator->routeNames(), std::vector<std::string>{"/main-menu"});
  enterWorld();
  ASSERT_NE(worldOnTop(), nullptr);
  // The count is one again although a second world has been made, so the first was really
  // destroyed on leaving and not kept beneath the menu.
  EXPECT_EQ(worldsAlive(), 1u);
}

}  // namespace
}  // namespace zv::world
