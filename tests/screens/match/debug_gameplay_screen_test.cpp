/*
 * Checks the match host over fixtures: how a start turns a selection, a saved deck and the build's
 * side setting into a controller's configuration, what shows when a step fails, how controllers
 * are replaced and disposed of, and what a duel answers to the page that opened it. The screen
 * gets its data through DebugGameplaySources, whose functions read the fixture's members, so a
 * test sets pools, decks, delays and failures before the start that should meet them. Controllers,
 * their configurations and the order of building are recorded for the assertions. Nothing timed
 * happens until settle() or the scheduler moves the virtual clock.
 */
#include "screens/match/debug_gameplay_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/match_audio_port.h"
#include "audio/sound_manager.h"
#include "config/build_settings.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "game/game_state.h"
#include "game/story/story_controller.h"
#include "game/story/story_game_bridge.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/debug_section_widget.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "services/avatar_service.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/management_recorder.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/avatar_renderer.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::unitCard;
using Lines = std::vector<std::string>;

// Makes a card of another type out of a unit card: the type is overwritten and the unit's stats
// are dropped. Spells, sockets and relics are built this way.
CardRef hostCard(const std::string& id, const std::string& name, const std::string& type) {
  return unitCard(name).id(id).card([&type](CardModel& card) {
    card.type = type;
    card.stats.reset();
  });
}

// A pool with enough of every kind for the random decks, three champions, two castles and two
// relics.
std::vector<CardRef> hostPool() {
  // The tests name these cards by id, such as unit_1, spell_2, castle_tower and relic_orb, so a
  // change to the id patterns or the counts must be carried over to them.
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (int i = 0; i < 15; ++i)
    cards.push_back(hostCard("spell_" + std::to_string(i), "Spell " + std::to_string(i), "spell"));
  for (int i = 0; i < 6; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (int i = 0; i < 6; ++i)
    cards.push_back(hostCard("socket_" + std::to_string(i), "Socket " + std::to_string(i), "zephyn_socket"));
  // The name goes into the id with its capital letter, giving hero_Birch; the test of exact id
  // matching relies on that.
  for (const char* name : {"Alder", "Birch", "Cedar"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(20));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  cards.push_back(hostCard("relic_orb", "Orb", "relic"));
  cards.push_back(hostCard("relic_crown", "Crown", "relic"));
  return cards;
}

// The match's audio, silent; it says when the controller stops its music, which its disposal does.
class MusicStopSpy final : public MatchAudioPort {
 public:
  explicit MusicStopSpy(std::function<void()> onStop) : _onStop(std::move(onStop)) {}
  Task<void> playSpot(std::string) override { co_return; }
  Task<void> setMusicContext(std::string) override { co_return; }
  Task<void> stopMusic() override {
    // An empty callback is allowed and simply means that nobody is told.
    if (_onStop) _onStop();
    co_return;
  }

 private:
  std::function<void()> _onStop;
};

// Sets only the type and the text; the other fields keep the defaults of StoryBeat.
StoryBeat dialogueBeat(const std::string& text) {
  StoryBeat beat;
  beat.type = BeatType::dialogue;
  beat.text = text;
  return beat;
}

// Starts from the default personality, so that only the id and the displayed name differ between
// opponents. The id is what a selection refers to, the name is what the start line shows.
AIPersonalityRef hostPersonality(const std::string& id, const std::string& name) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.id = id;
  personality.character.name = name;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// The match host over fixtures: the pool above (or one the test sets), three enabled opponents,
// saved decks in memory, every controller it builds kept for the test, and the management tool
// listening.
class DebugGameplayScreenTest : public test::ScreenFixture {
 protected:
  // The sound manager is shared by the whole process, so it is reset before being given the silent
  // engine and this fixture's scheduler.
  DebugGameplayScreenTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    // The order matters: the personality cases keep the first few of these, and the duel takes the
    // one at index 1, The Star, when a test gives no configuration.
    enabled = {hostPersonality("p_hermit", "The Hermit"), hostPersonality("p_star", "The Star"),
               hostPersonality("p_tower", "The Tower")};
    // The management tool is connected before anything is sent.
    scheduler.advanceBy(50);
  }
  // The pages and the screen go while the scheduler and the context still exist. The loop then
  // disposes of all the controllers built, including those the screen has already disposed of, so
  // dispose() has to bear a second call. The 100 ms let remaining work finish before the shared
  // objects are cleared.
  ~DebugGameplayScreenTest() override {
    navigator.reset();
    screen.reset();
    for (const auto& controller : built) controller->dispose();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    BuildSettings::setInstance(nullptr);
  }

  // The functions capture the fixture and read its members when they are called, not when they are
  // made. A test can therefore change the pool after a failed start, and Retry meets the new one.
  DebugGameplaySources sources() {
    DebugGameplaySources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> {
      // The delay comes before the failure check, so with both set the start first waits and then
      // fails. The pool is copied out, which leaves the fixture's own intact for the next start.
      if (poolDelayMs > 0) co_await scheduler.delay(poolDelayMs);
      if (poolFails) throw std::runtime_error("disk I/O error");
      co_return pool;
    };
    // Looks in three steps: the failure switch, then the raw rows, then the ready decks, so a raw
    // row hides a ready deck with the same id. Reading a raw row can throw, which is how an edited
    // deck fails to load. An unknown id gives no deck and no error.
    sources.deckById = [this](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      if (deckFails) throw std::runtime_error("database is locked");
      if (const auto row = deckRows.find(id); row != deckRows.end()) co_return SavedDeck::fromRow(row->second);
      const auto it = decks.find(id);
      co_return it == decks.end() ? std::nullopt : std::optional<SavedDeck>(it->second);
    };
    sources.enabledPersonalities = [this]() -> Task<std::vector<AIPersonalityRef>> { co_return enabled; };
    // No saved player row: the person plays as "Player".
    sources.localPlayerName = []() -> Task<std::optional<std::string>> { co_return std::nullopt; };
    sources.makeController = [this](GameModeConfig config) {
      // Records whether the controller built before this one was already disposed of. Two starts
      // in the right order leave "build", "build"; if the old one were still running, the second
      // entry would be the longer text and the comparison in the test would fail.
      events.push_back(built.empty() || built.back()->isDisposed ? "build" : "build over a running controller");
      // Copied here because the next statement moves the configuration into the controller.
      configs.push_back(config);
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scheduler,
                                                                UnifiedGameControllerOptions{.audio = audio});
      // A fixed seed, set before the controller is initialised, keeps its draws the same from run
      // to run.
      controller->randomSeed = 11;
      built.push_back(controller);
      return controller;
    };
    // A slow initialisation first waits, and like the controller's own steps ends at once when the
    // controller was disposed of meanwhile.
    sources.initialize = [this](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
      // The controller comes by reference and is still there after the wait even if the screen has
      // gone, because the fixture's list holds a share of it.
      if (initDelayMs > 0) co_await scheduler.delay(initDelayMs);
      if (controller.isDisposed) co_return;
      auto initializing = controller.initialize(std::move(cards));
      co_await std::move(initializing);
    };
    return sources;
  }

  // On a second call the new screen is constructed before the assignment destroys the old one, so
  // a test that needs the old one gone first resets it itself. The 200 ms of settling are enough
  // for a start without delays to reach the match; a delay of 500 leaves the screen loading.
  DebugGameplayScreen& open(DebugGameplayOptions options = {}, QSize size = {1280, 720}) {
    screen = std::make_unique<DebugGameplayScreen>(context, std::move(options), sources());
    screen->resize(size);
    screen->show();
    settle();
    return *screen;
  }
  // The remaining options keep their defaults, so a start from here differs from a plain one only
  // by its selection.
  static DebugGameplayOptions withSelection(GameModeSelection selection) {
    DebugGameplayOptions options;
    options.selection = std::move(selection);
    return options;
  }
  // Lets the start and the pre-battle intro run on virtual time.
  void settle(std::int64_t ms = 200) {
    // Steps frame by frame, handling Qt's events after each step, so that widgets see the changes
    // in order. A time that is not a multiple of the frame interval is rounded up to the next
    // frame.
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  // The widget must not be null, since its rectangle is read to find the point to click.
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  // The lines the tool has received once everything sent so far has arrived.
  Lines hostLines() {
    scheduler.runMicrotasks();
    Lines out;
    // Keeps the messages that begin with the host's tag, since rfind at position 0 tests only the
    // start of the text, and puts the level in front. A message "[DebugGameplay] X" sent as info
    // becomes "info [DebugGameplay] X".
    for (const auto& [level, message] : tool.lines())
      if (message.rfind("[DebugGameplay]", 0) == 0) out.push_back(level + " " + message);
    return out;
  }
  // Compares whole lines, so the text asked for must include the level and the tag.
  bool hasLine(const std::string& line) {
    const Lines lines = hostLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::vector<CardRef> pool = hostPool();
  std::vector<AIPersonalityRef> enabled;
  std::map<std::int64_t, SavedDeck> decks;
  // Raw rows, read as the database reads them.
  std::map<std::int64_t, Json> deckRows;
  // These two make the deck or pool source throw; the delays below hold the start before its pool
  // arrives or, later, once the controller has been built. At zero there is no wait at all.
  bool deckFails = false;
  bool poolFails = false;
  std::int64_t poolDelayMs = 0;
  std::int64_t initDelayMs = 0;
  // Null unless a test sets it, and it must be set before the start, because it is handed over
  // when the controller is built.
  std::shared_ptr<MatchAudioPort> audio;
  std::vector<std::string> events;
  std::vector<GameModeConfig> configs;
  // A share of each controller, which lets the tests read isDisposed and the game state after the
  // screen has closed.
  std::vector<std::shared_ptr<UnifiedGameController>> built;

  Localization texts;
  // Tests replace its newRandom to try other seeds. It uses the texts declared before it.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(3)};
  test::ManagementRecorder tool{scheduler};
  // Catches what is printed to the log, as opposed to the lines that the management tool receives.
  log::ScopedCapture logs;
  std::unique_ptr<DebugGameplayScreen> screen;
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

// --- The start -------------------------------------------------------------------------------------

TEST_F(DebugGameplayScreenTest, AStartFromTheSelectionShowsTheMatchAndMirrorsItsLinesWithoutPrintingThem) {
  // The counts add up to 3 + 2 + 2 = 7 cards, but retired_card is not in the pool, so the deck
  // loads with 5. The selection names castle_tower, which takes precedence over the deck's own
  // castle_keep.
  SavedDeck deck;
  deck.deckId = 4;
  deck.deckName = "Forest Host";
  deck.kingCardId = "hero_Birch";
  deck.castleCardId = "castle_keep";
  deck.relicCardIds = "relic_orb";
  deck.cardCounts["unit_1"] = 3;
  deck.cardCounts["retired_card"] = 2;
  deck.cardCounts["spell_2"] = 2;
  decks[4] = deck;
  open(withSelection(
      {.deckId = 4, .castleCardId = "castle_tower", .aiPersonalityId = "p_star", .side = PlayerSide::sun}));

  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::match);
  ASSERT_NE(screen->matchView(), nullptr);
  ASSERT_NE(screen->actionPanel(), nullptr);
  EXPECT_EQ(hostLines(), (Lines{"info [DebugGameplay] Player champion: Birch (hero_Birch)",
                                "info [DebugGameplay] Player castle: Tower (castle_tower)",
                                "info [DebugGameplay] Player relic: Orb (relic_orb)",
                                "info [DebugGameplay] Player deck loaded: 5 cards (Forest Host)",
                                "info [DebugGameplay] Game started - Human: Player.player1, AI: The Star"}));
  EXPECT_FALSE(logs.contains("[DebugGameplay]"));

  ASSERT_EQ(configs.size(), 1u);
  const GameModeConfig& config = configs.front();
  EXPECT_TRUE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_EQ(config.player2Personality->id, "p_star");
  EXPECT_EQ(config.selectedChampion->id, "hero_Birch");
  EXPECT_EQ(config.selectedCastle->id, "castle_tower");
  EXPECT_EQ(config.selectedRelic->id, "relic_orb");
  ASSERT_TRUE(config.selectedDeckCards.has_value());
  std::vector<std::string> ids;
  for (const CardRef& card : *config.selectedDeckCards) ids.push_back(card->id);
  // The order is checked too: three unit_1 and then two spell_2, which is not alphabetical order,
  // where spell_2 would lead.
  EXPECT_EQ(ids, (std::vector<std::string>{"unit_1", "unit_1", "unit_1", "spell_2", "spell_2"}));
}

struct PersonalityCase {
  const char* name;
  // No value means that the selection names no opponent.
  std::optional<std::string> id;
  // How many of the fixture's three opponents stay enabled, counted from the first.
  int enabledCount;
  // Empty: any of the enabled ones.
  std::string expected;
  bool warns;
  // GoogleTest prints a parameter through this when it can find it, so a failure shows the case's
  // name instead of raw bytes.
  friend void PrintTo(const PersonalityCase& c, std::ostream* out) { *out << c.name; }
};

class DebugGameplayPersonalities : public DebugGameplayScreenTest,
                                   public ::testing::WithParamInterface<PersonalityCase> {};

TEST_P(DebugGameplayPersonalities, PickTheNamedOneElseAnEnabledOneElseTheDefault) {
  // Cut down before the screen opens, because the start is what reads the list.
  enabled.resize(static_cast<std::size_t>(GetParam().enabledCount));
  open(withSelection({.aiPersonalityId = GetParam().id, .side = PlayerSide::sun}));
  ASSERT_NE(screen->chosenPersonality(), nullptr);
  const std::string chosen = screen->chosenPersonality()->id;
  if (GetParam().expected.empty()) {
    EXPECT_TRUE(chosen == "p_hermit" || chosen == "p_star" || chosen == "p_tower") << chosen;
  } else {
    EXPECT_EQ(chosen, GetParam().expected);
  }
  EXPECT_EQ(configs.front().player2Personality->id, chosen);
  // Compares in both directions: the line must be there for the unknown name and absent in the
  // other cases. Its "checked 3 loaded" fits because the unknown case leaves all three opponents
  // enabled.
  EXPECT_EQ(hasLine("warning [DebugGameplay] AI personality \"nope\" not found (checked 3 loaded) — using random"),
            GetParam().warns);
}

// The unknown name warns and takes any of the three, while naming nobody takes any of them
// silently. With no opponent enabled the choice falls to the personality whose id is "default",
// also without a warning.
INSTANTIATE_TEST_SUITE_P(Cases, DebugGameplayPersonalities,
                         ::testing::Values(PersonalityCase{"named", "p_tower", 3, "p_tower", false},
                                           PersonalityCase{"unknown", "nope", 3, "", true},
                                           PersonalityCase{"none", std::nullopt, 3, "", false},
                                           PersonalityCase{"noneEnabled", std::nullopt, 0, "default", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugGameplayScreenTest, TheMoonSideMakesTheHumanPlayerTwo) {
  open(withSelection({.side = PlayerSide::moon}));
  EXPECT_EQ(screen->chosenHumanPlayer(), Player::player2);
  EXPECT_FALSE(configs.front().player1IsHuman);
  EXPECT_TRUE(configs.front().player2IsHuman);
  ASSERT_NE(screen->controller(), nullptr);
  EXPECT_EQ(screen->controller()->state->humanPlayer, Player::player2);
  // No opponent was named, so chance picks one and any of the three lines is right.
  EXPECT_TRUE(hasLine("info [DebugGameplay] Game started - Human: Player.player2, AI: The Hermit") ||
              hasLine("info [DebugGameplay] Game started - Human: Player.player2, AI: The Star") ||
              hasLine("info [DebugGameplay] Game started - Human: Player.player2, AI: The Tower"));
}

// The human's card shows the avatar the player saved, the computer's card its own portrait; a
// player who wears nothing gets the card's faint person.
TEST_F(DebugGameplayScreenTest, TheHumansCardShowsTheSavedAvatarAsAPortrait) {
  // The preferences in memory are put in place before the avatar service's instance is dropped, so
  // the service used below works with them. At the end the two are cleared in the opposite order.
  Preferences::setInstance(std::make_shared<MemoryPreferences>());
  AvatarService::setInstance(nullptr);
  for (const PlayerSide side : {PlayerSide::sun, PlayerSide::moon}) {
    SCOPED_TRACE(side == PlayerSide::sun ? "sun" : "moon");
    const AvatarLoadout dressed = AvatarLoadout{}.withEquipped(AvatarSlot::hair, "hair_braid");
    // The loadout is saved to the end before the screen opens, since the match view is expected to
    // show it from the start.
    runToCompletion(scheduler, AvatarService::instance().saveLoadout(dressed));
    open(withSelection({.side = side}));
    ASSERT_NE(screen->matchView(), nullptr);
    PlayerPanelColumn* panel = screen->matchView()->playerPanel();
    ASSERT_NE(panel, nullptr);
    const Player human = side == PlayerSide::sun ? Player::player1 : Player::player2;
    ASSERT_EQ(screen->chosenHumanPlayer(), human);
    auto* avatar = qobject_cast<AvatarRenderer*>(panel->infoCard(human)->avatar());
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->loadout(), dressed);
    EXPECT_EQ(avatar->displayMode(), AvatarDisplayMode::portrait);
    // The opponent's card holds no avatar widget, even though a loadout is saved.
    EXPECT_EQ(panel->infoCard(opponentOf(human))->avatar(), nullptr);

    // Hair was the only slot filled, so taking it off leaves an empty loadout, and the human's
    // card must then have no avatar widget either.
    runToCompletion(scheduler, AvatarService::instance().saveLoadout(dressed.withUnequipped(AvatarSlot::hair)));
    open(withSelection({.side = side}));
    EXPECT_EQ(screen->matchView()->playerPanel()->infoCard(human)->avatar(), nullptr);
  }
  AvatarService::setInstance(nullptr);
  Preferences::setInstance(nullptr);
}

TEST_F(DebugGameplayScreenTest, WithoutASelectionTheBuildsSideSettingDecidesAndAnEmptyOneIsChance) {
  // The seeds are fixed, so the result repeats from run to run. If the order of the draws changed,
  // six fair draws would all land on one side in 2 of 64 cases, and the count of two would fail
  // without the choice of side being wrong.
  std::set<Player> sides;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    // Replaced before the screen opens, so that the start draws its side from this seed.
    context.newRandom = fixedRandom(seed);
    open();
    ASSERT_TRUE(screen->chosenHumanPlayer().has_value());
    sides.insert(*screen->chosenHumanPlayer());
    EXPECT_FALSE(configs.back().selectedChampion) << "no selection: the controller picks the champion";
    screen.reset();
  }
  EXPECT_EQ(sides.size(), 2u);

  // A copy of the compiled settings with only the side changed, installed before the start that
  // reads it. The fixture's destructor clears the instance again.
  BuildSettings build = BuildSettings::compiled();
  build.humanSide = "P2";
  BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
  open();
  EXPECT_EQ(screen->chosenHumanPlayer(), Player::player2);
}

// The accepted texts come in differing capitals, "p1" beside "Player1" and "P2" beside "player2",
// so the reading must not depend on one spelling. An unknown word is no error.
TEST(DebugGameplaySideSetting, ReadsTheAcceptedTextsAndTakesChanceForAnyOther) {
  for (const char* text : {"sun", "p1", "Player1"})
    EXPECT_EQ(DebugGameplayScreen::sideFromSetting(text), PlayerSide::sun);
  for (const char* text : {"moon", "P2", "player2"})
    EXPECT_EQ(DebugGameplayScreen::sideFromSetting(text), PlayerSide::moon);
  for (const char* text : {"", "random", "left"})
    EXPECT_EQ(DebugGameplayScreen::sideFromSetting(text), PlayerSide::random);
}

// --- Decks -----------------------------------------------------------------------------------------

TEST_F(DebugGameplayScreenTest, ADeckThatIsMissingOrUnreadableLeavesEverythingToChanceWithAWarning) {
  // The fixture has no deck with id 9, so the source answers with nothing. The start goes on and
  // leaves champion and cards empty in the configuration, for the controller to choose.
  open(withSelection({.deckId = 9, .side = PlayerSide::sun}));
  EXPECT_TRUE(hasLine("warning [DebugGameplay] Player deck id=9 not found in DB — using random"));
  EXPECT_FALSE(configs.back().selectedChampion);
  EXPECT_FALSE(configs.back().selectedDeckCards.has_value());
  screen.reset();

  // Now the source throws instead. The warning carries the exception's text, and the match must
  // start all the same.
  deckFails = true;
  open(withSelection({.deckId = 9, .side = PlayerSide::sun}));
  EXPECT_TRUE(hasLine("warning [DebugGameplay] Player deck (id=9) load failed: database is locked — using random"));
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::match);
}

// A row edited past the deck rules does not load: the line names the deck and why, the player is
// told, and the match deals a random deck as for a deck that is gone.
struct EditedHostDeckCase {
  const char* name;
  // The text of the row's deck_contents column, a JSON list of card ids and quantities.
  const char* contents;
  // The end of the expected warning: the path of the offending field in quotes and what was found
  // there.
  const char* why;
  friend void PrintTo(const EditedHostDeckCase& c, std::ostream* out) { *out << c.name; }
};

class DebugGameplayEditedDeck : public DebugGameplayScreenTest,
                                public ::testing::WithParamInterface<EditedHostDeckCase> {};

TEST_P(DebugGameplayEditedDeck, DoesNotLoadAndTheMatchDealsARandomDeck) {
  // The row's own columns say that the deck is valid and has 60 cards, and its champion and castle
  // are in the pool. Only the contents break the rules, so they alone must make the load fail.
  deckRows[9] = Json{{"deck_id", 9},
                     {"deck_name", "Hoard"},
                     {"king_card_id", "hero_Birch"},
                     {"castle_card_id", "castle_keep"},
                     {"relic_card_ids", ""},
                     {"deck_contents", GetParam().contents},
                     {"socket_slots", nullptr},
                     {"total_cards", 60},
                     {"is_valid", 1},
                     {"created_at", "2025-01-01T00:00:00.000"},
                     {"updated_at", "2025-01-01T00:00:00.000"}};
  open(withSelection({.deckId = 9, .side = PlayerSide::sun}));
  EXPECT_TRUE(hasLine(std::string("warning [DebugGameplay] Player deck (id=9) load failed: Type error in SavedDeck "
                                  "\"Hoard\" at ") +
                      GetParam().why + " — using random"))
      << ::testing::PrintToString(hostLines());
  ASSERT_FALSE(configs.empty());
  // The champion and the castle could have been used, but a deck that fails to load is dropped as
  // a whole.
  EXPECT_FALSE(configs.back().selectedChampion);
  EXPECT_FALSE(configs.back().selectedCastle);
  EXPECT_FALSE(configs.back().selectedDeckCards.has_value());
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::match);
  EXPECT_TRUE(screen->notice()->isVisible());
  // The notice is a view of characters with a length, so the length is passed along instead of
  // relying on a terminating zero.
  EXPECT_EQ(screen->notice()->text(), QString::fromUtf8(DebugGameplayScreen::kDeckNotLoadedNotice.data(),
                                                        DebugGameplayScreen::kDeckNotLoadedNotice.size()));
}

// An entry may hold from 1 to 100 copies. The entry with -5 stands second, so the path must name
// index 1, and 2147483647 is the largest signed 32-bit integer. In the last case both entries are
// at the limit and pass, but their sum of 200 exceeds the 100 cards allowed for the whole deck.
INSTANTIATE_TEST_SUITE_P(
    Rows, DebugGameplayEditedDeck,
    ::testing::Values(
        EditedHostDeckCase{"AMillionCopies", R"([{"card_id":"unit_1","quantity":1000000}])",
                           "\"deck_contents[0].quantity\": expected integer from 1 to 100, found 1000000"},
        EditedHostDeckCase{"MinusFiveCopies",
                           R"([{"card_id":"unit_1","quantity":3},{"card_id":"unit_2","quantity":-5}])",
                           "\"deck_contents[1].quantity\": expected integer from 1 to 100, found -5"},
        EditedHostDeckCase{"TheLargestInt", R"([{"card_id":"unit_1","quantity":2147483647}])",
                           "\"deck_contents[0].quantity\": expected integer from 1 to 100, found 2147483647"},
        EditedHostDeckCase{"TwoHundredCards",
                           R"([{"card_id":"unit_1","quantity":100},{"card_id":"unit_2","quantity":100}])",
                           "\"deck_contents\": expected at most 100 cards, found 200 cards"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugGameplayScreenTest, ResolvingADeckMatchesIdsExactlyAndReportsWhatItMissed) {
  SavedDeck deck;
  deck.kingCardId = "hero_birch";  // ids match exactly: "hero_Birch" is another id
  deck.castleCardId = "castle_keep";
  deck.relicCardIds = "relic_lost";
  deck.cardCounts["retired_card"] = 3;
  // No override is given, so the deck's own castle counts. Parts that are not in the pool come
  // back as null with a warning each, and the deck as a whole still resolves.
  LoadedDeck loaded = DebugGameplayScreen::_resolveDeckData(pool, deck, "Player", std::nullopt);
  EXPECT_EQ(loaded.champion, nullptr);
  ASSERT_NE(loaded.castle, nullptr);
  EXPECT_EQ(loaded.castle->id, "castle_keep");
  EXPECT_EQ(loaded.relic, nullptr);
  // A list that is present but empty: the deck did name a card, but the pool has none of it. This
  // differs from the deck without any counts further down, which gives no list at all. The lost
  // card gets no line of its own and shows only in the count of 0.
  ASSERT_TRUE(loaded.cards.has_value());
  EXPECT_TRUE(loaded.cards->empty());
  EXPECT_EQ(hostLines(), (Lines{"warning [DebugGameplay] Player champion hero_birch not in card pool",
                                "info [DebugGameplay] Player castle: Keep (castle_keep)",
                                "warning [DebugGameplay] Player relic relic_lost not in card pool",
                                "info [DebugGameplay] Player deck loaded: 0 cards (?)"}));

  // An empty override names no castle, whatever the deck row says, and sends no line.
  tool.clear();
  // The castle id stays set on purpose, so that a null castle below can come only from the
  // override.
  deck.cardCounts.clear();
  deck.relicCardIds.reset();
  deck.kingCardId.clear();
  loaded = DebugGameplayScreen::_resolveDeckData(pool, deck, "Player", std::string());
  EXPECT_EQ(loaded.castle, nullptr);
  EXPECT_FALSE(loaded.cards.has_value());
  EXPECT_TRUE(hostLines().empty());
}

// --- Failures, Retry and New Game ------------------------------------------------------------------

TEST_F(DebugGameplayScreenTest, AControllerThatFailsToInitialiseShowsTheErrorViewAndRetryReplacesIt) {
  // A pool with one plain unit loads well enough, so the start gets as far as building a
  // controller, and the failure comes from initialising it.
  pool = {unitCard("Grunt").id("unit_grunt")};
  open(withSelection({.side = PlayerSide::sun}));
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::error);
  EXPECT_EQ(screen->titleText(), QStringLiteral("Debug Gameplay - Error"));
  EXPECT_EQ(screen->errorViewText(), QStringLiteral("Failed to initialize: No Hero cards found in card pool"));
  EXPECT_FALSE(screen->errorText().has_value()) << "the controller keeps its own failure";

  // Mended before the tap, since Retry reads the pool again.
  pool = hostPool();
  tap(screen->retryButton());
  settle();
  // The second "build" in its short form shows that the failed controller was disposed of before
  // its successor was built.
  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"}));
  ASSERT_EQ(built.size(), 2u);
  EXPECT_TRUE(built[0]->isDisposed);
  EXPECT_EQ(screen->controller(), built[1].get());
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::match);
}

TEST_F(DebugGameplayScreenTest, AFailingStartShowsItsTextAndSendsTheErrorLine) {
  // The pool fails before a controller exists, so nothing is built. The view shows the bare text
  // of the exception, while the line to the tool puts "Failed to start:" before it.
  poolFails = true;
  open();
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::error);
  EXPECT_EQ(screen->errorViewText(), QStringLiteral("disk I/O error"));
  EXPECT_TRUE(hasLine("error [DebugGameplay] Failed to start: disk I/O error"));
  EXPECT_TRUE(built.empty());
}

TEST_F(DebugGameplayScreenTest, TheLoadingViewShowsTheStatusUntilTheMatchIsReady) {
  // Longer than the 200 ms that open() settles, so the first checks see the screen still waiting
  // for its pool. The 600 ms below carry it past the wait.
  poolDelayMs = 500;
  open();
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::loading);
  EXPECT_EQ(screen->titleText(), QStringLiteral("Debug Gameplay"));
  EXPECT_EQ(screen->statusText(), QStringLiteral("Loading..."));
  settle(600);
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::match);
}

TEST_F(DebugGameplayScreenTest, NewGameDisposesOfTheRunningControllerBeforeBuildingTheNext) {
  open(withSelection({.side = PlayerSide::sun}));
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  // The view, the controller and the action panel may all be replaced by this, so the checks
  // afterwards ask the screen for them again.
  tap(screen->actionPanel()->newGameButton());
  settle();
  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"}));
  EXPECT_TRUE(built[0]->isDisposed);
  EXPECT_FALSE(built[1]->isDisposed);
  EXPECT_EQ(screen->view(), DebugGameplayScreen::View::match);
  EXPECT_EQ(&screen->matchView()->controller(), built[1].get());
}

TEST_F(DebugGameplayScreenTest, AScreenClosedDuringItsStartBuildsNothingMore) {
  // The screen is closed about 200 ms into this wait. The settling afterwards runs past the end of
  // it, where a start that went on regardless would build its controller.
  poolDelayMs = 500;
  open();
  screen.reset();
  settle(1000);
  EXPECT_TRUE(built.empty());
  EXPECT_FALSE(hasLine("info [DebugGameplay] Game started - Human: Player.player1, AI: The Hermit"));
}

TEST_F(DebugGameplayScreenTest, ClosingTheScreenDisposesOfItsController) {
  open(withSelection({.side = PlayerSide::sun}));
  ASSERT_EQ(built.size(), 1u);
  screen.reset();
  EXPECT_TRUE(built[0]->isDisposed);
}

TEST_F(DebugGameplayScreenTest, AScreenClosedWhileItsControllerInitialisesStopsThereAndDisposesOfIt) {
  // This wait comes after the controller has been built, unlike the pool's, so closing the screen
  // now has something to dispose of.
  initDelayMs = 500;
  open(withSelection({.side = PlayerSide::sun}));
  ASSERT_EQ(built.size(), 1u);
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::loading);
  EXPECT_EQ(screen->statusText(), QStringLiteral("Initializing..."));
  screen.reset();
  EXPECT_TRUE(built[0]->isDisposed);

  settle(1000);
  EXPECT_EQ(built.size(), 1u);
  // The initialisation source wakes, finds the controller disposed of and returns before calling
  // initialize(), so there is no game state.
  EXPECT_EQ(built[0]->gameState(), nullptr) << "the start went no further than its wait";
  for (const std::string& line : hostLines()) EXPECT_EQ(line.find("Game started"), std::string::npos) << line;
}

TEST_F(DebugGameplayScreenTest, ANewGameWhileAStartIsRunningLeavesOneLiveControllerTheNewOne) {
  // Holds the first start inside its initialisation long enough for a second one to overtake it.
  initDelayMs = 500;
  open(withSelection({.side = PlayerSide::sun}));
  ASSERT_EQ(built.size(), 1u);
  // A second press that arrives before the first start has finished.
  screen->newGame();
  EXPECT_TRUE(built[0]->isDisposed) << "the overtaken start's controller goes at once";
  settle(1000);

  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"}));
  ASSERT_EQ(built.size(), 2u);
  EXPECT_TRUE(built[0]->isDisposed);
  EXPECT_FALSE(built[1]->isDisposed);
  EXPECT_EQ(screen->controller(), built[1].get());
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  EXPECT_EQ(&screen->matchView()->controller(), built[1].get());
  // Both starts wake from their 500 ms waits within the settling above, the first about 200 ms
  // earlier. Only the second may report a started game; an overtaken start that carried on would
  // make the count two.
  const Lines lines = hostLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("Game started") != std::string::npos; }),
            1);
}

// Two observers write to one list: the story controller's listener and the audio port, which is
// told to stop its music when the match controller is disposed of. Each notes what is still in
// place at that moment, so the list shows the order of the closing.
TEST_F(DebugGameplayScreenTest, ClosingDetachesTheBridgeThenDisposesOfTheStoryThenTheMatchThenStopsFollowingTheLayout) {
  const std::size_t layoutListenersBefore = settings.listenerCount();
  std::vector<std::string> order;
  std::shared_ptr<StoryGameBridge> bridge;
  const UnifiedGameController* match = nullptr;
  std::size_t layoutListenersOpen = 0;
  audio = std::make_shared<MusicStopSpy>([&] {
    // A stop that comes before the match is known belongs to the start and is left out of the
    // list.
    if (match == nullptr) return;
    order.push_back(std::string("match controller disposed, ") +
                    (settings.listenerCount() == layoutListenersOpen ? "layout still followed" : "layout dropped"));
  });
  DebugGameplayOptions options = withSelection({.side = PlayerSide::sun});
  options.postBattleBeats = PostBattleBeats{.victory = {dialogueBeat("Well fought.")}, .defeat = {}};
  open(options);
  ASSERT_NE(screen->storyController(), nullptr);
  ASSERT_NE(screen->storyBridge(), nullptr);
  // Holds a share of the bridge, so that the listener can still ask whether it is attached while
  // the screen is being torn down.
  bridge = screen->storyBridge()->shared_from_this();
  match = screen->controller();
  // Counted with the screen open. If the count is still the same when the music stops, the screen
  // has not yet given up its layout listener.
  layoutListenersOpen = settings.listenerCount();
  ASSERT_GT(layoutListenersOpen, layoutListenersBefore);
  // The subscription is kept in a local so that the listener stays registered through the closing.
  // The pointer to the match holds good because the fixture shares ownership of the controller.
  const Subscription storyStops = screen->storyController()->addListener([&] {
    order.push_back(std::string("story controller disposed, ") +
                    (bridge->isAttached() ? "bridge attached" : "bridge detached") + ", " +
                    (match->isDisposed ? "match disposed" : "match running"));
  });

  screen.reset();
  // Exactly two entries, so a second notification from either side would fail the test as well.
  EXPECT_EQ(order, (std::vector<std::string>{"story controller disposed, bridge detached, match running",
                                             "match controller disposed, layout still followed"}));
  EXPECT_EQ(settings.listenerCount(), layoutListenersBefore);
}

TEST_F(DebugGameplayScreenTest, ASelectionChangeRebuildsTheScreenOnce) {
  open(withSelection({.side = PlayerSide::sun}));
  ASSERT_EQ(screen->view(), DebugGameplayScreen::View::match);
  MatchGameplayState& state = *screen->controller()->state;
  // The counts are compared exactly, so a screen that answered one change twice, once through the
  // state and once through the controller, would be found out here.
  const std::uint64_t before = screen->rebuildCount();
  state.setHoveredPosition(Position{7, 7});
  EXPECT_EQ(screen->rebuildCount(), before + 1);
  state.setHoveredPosition(std::nullopt);
  EXPECT_EQ(screen->rebuildCount(), before + 2);
  // The controller's own notification rebuilds as well.
  screen->controller()->notifyListeners();
  EXPECT_EQ(screen->rebuildCount(), before + 3);
}

TEST_F(DebugGameplayScreenTest, TheControllersMessagesShowInTheRedBar) {
  open(withSelection({.side = PlayerSide::sun}));
  // Called by hand in place of a refused move; the text must reach the bar unchanged.
  screen->controller()->onError("Not enough Flow (need 3, have 1)");
  EXPECT_TRUE(screen->notice()->isVisible());
  EXPECT_EQ(screen->notice()->text(), QStringLiteral("Not enough Flow (need 3, have 1)"));
}

// --- The duel --------------------------------------------------------------------------------------

// A world-map duel pushed over a menu page: its own configuration, the pop at game over, and the
// route's answer read back.
class DebugGameplayDuelTest : public DebugGameplayScreenTest {
 protected:
  // `below` are pages the duel is pushed over, after the first.
  void openDuel(DebugGameplayOptions options, const std::vector<std::string>& below = {}) {
    // Set whatever the test passes in. A configuration is made up only when none is given, with
    // The Star as the opponent; one that a test supplies is left alone.
    options.popOnGameOver = true;
    if (!options.config) {
      DebugGameplayChoices choices;
      choices.personality = enabled[1];
      options.config = game_modes::debugGameplay(choices);
    }
    routes.add("/menu", [] { return std::make_unique<QWidget>(); });
    // The page takes its own copy of the options, but the pointer kept for the test is a plain one
    // to a page that the navigator owns. It must not be used once the duel has been popped or
    // replaced.
    routes.add("/duel", [this, options] {
      auto page = std::make_unique<DebugGameplayScreen>(context, options, sources());
      duel = page.get();
      return page;
    });
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    navigator->openFirst("/menu");
    for (const std::string& page : below) navigator->push(page);
    // The future completes when the duel leaves the stack, and answer() reads it.
    result = navigator->push("/duel");
    settle(1000);
  }
  // Ends the match: the human's side set as winner or not, the phase over.
  void endMatch(std::optional<Player> winner) {
    // Only sets the fields and tells nobody. The screen learns of the end when the test calls
    // notifyListeners() or onStateChanged() afterwards.
    UnifiedGameController& controller = *duel->controller();
    controller.winnerPlayer = winner;
    controller.winnerName = winner ? "Someone" : "Draw";
    controller.gameManager->gameState->phase = GamePhase::gameOver;
  }
  // Gives nothing in three cases: no duel was pushed, it is still open, or it closed without a
  // value. A test that must tell the last two apart also checks isCompleted(). A value of another
  // type than bool would make the cast throw.
  std::optional<bool> answer() const {
    if (!result || !result->isCompleted()) return std::nullopt;
    const RouteResult& value = result->value();
    if (!value.has_value()) return std::nullopt;
    return std::any_cast<bool>(value);
  }

  DebugGameplayScreen* duel = nullptr;
  std::optional<Future<RouteResult>> result;
};

TEST_F(DebugGameplayDuelTest, PopsOnce1400MsAfterTheControllersOwnNotificationWithTheWinnerSide) {
  openDuel({});
  ASSERT_NE(duel, nullptr);
  ASSERT_EQ(duel->view(), DebugGameplayScreen::View::match);
  // The line names the screen's own pick of an opponent, also beside a given configuration.
  const Lines lines = hostLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("info [DebugGameplay] Game started - Human: Player.player", 0), 0u) << lines.back();
  endMatch(Player::player1);
  // The human's champion has fallen as well: the winner side decides, not the hit points.
  duel->controller()->gameManager->gameState->player1.championUnit =
      makeUnit(unitCard("Fallen").hero(), "fallen", Player::player1, {13, 7});
  duel->controller()->gameManager->gameState->player1.championUnit->hp = 0;
  duel->controller()->notifyListeners();
  EXPECT_TRUE(duel->isPopScheduled());
  // Stops one millisecond short of the delay, where nothing may have been popped yet.
  scheduler.advanceBy(DebugGameplayScreen::kPopDelayMs - 1);
  EXPECT_FALSE(answer().has_value());
  // Two more notifications just before the pop is due. They must neither start the delay again nor
  // schedule a second pop, so the single millisecond that follows has to bring the answer.
  duel->controller()->notifyListeners();
  duel->controller()->onStateChanged();
  scheduler.advanceBy(1);
  EXPECT_EQ(answer(), true);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/menu"}));
}

TEST_F(DebugGameplayDuelTest, WithoutAWinnerSideTheFallenSidesDecideAndADrawIsNoVictory) {
  openDuel({});
  endMatch(std::nullopt);
  GameState& state = *duel->controller()->gameManager->gameState;
  // Both castles are at 0 hit points and no winner side is set, which reads as a draw and so is no
  // victory. With 5 points given back to player 1's castle, only player 2 has fallen and the human
  // has won.
  for (Player side : {Player::player1, Player::player2}) {
    state.getPlayerState(side).castleUnit = makeUnit(castleCard(), "castle", side, {0, 7});
    state.getPlayerState(side).castleUnit->hp = 0;
  }
  EXPECT_FALSE(DebugGameplayScreen::isHumanVictory(*duel->controller()));
  state.player1.castleUnit->hp = 5;
  EXPECT_TRUE(DebugGameplayScreen::isHumanVictory(*duel->controller()));
  // Here the game over reaches the screen through onStateChanged() instead of a notification, and
  // it must schedule the pop just the same.
  duel->controller()->onStateChanged();
  settle(DebugGameplayScreen::kPopDelayMs + 100);
  EXPECT_EQ(answer(), true);
}

TEST_F(DebugGameplayDuelTest, LeavingBeforeThePopPopsNothing) {
  openDuel({});
  endMatch(Player::player2);
  duel->controller()->notifyListeners();
  // Leaves while the pop is pending. The two menus are the first page and the one that took the
  // duel's place; a pop still going through after the delay would take the latter away.
  navigator->replace("/menu");
  settle(DebugGameplayScreen::kPopDelayMs + 600);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/menu", "/menu"}));
}

// The duel's back (the action panel's and the result's) never goes to the main menu past what
// opened the duel: it goes back one page, answering the outcome once the match has ended and
// nothing while it runs, and the pop that the game over had scheduled closes nothing more.
TEST_F(DebugGameplayDuelTest, BackGoesBackToWhatOpenedTheDuelWithItsOutcomeOnce) {
  struct Case {
    const char* name;
    bool ended;
    std::optional<Player> winner;
    std::optional<bool> answer;
  };
  for (const Case& c :
       {Case{"while the match runs", false, std::nullopt, std::nullopt},
        Case{"after a win", true, Player::player1, true}, Case{"after a loss", true, Player::player2, false}}) {
    SCOPED_TRACE(c.name);
    // Pushed over two pages, so that one step back leaves two names and a pop too many would leave
    // just one.
    openDuel({}, {"/menu"});
    ASSERT_NE(duel, nullptr);
    if (c.ended) {
      endMatch(c.winner);
      duel->controller()->notifyListeners();
      ASSERT_TRUE(duel->isPopScheduled());
    }
    duel->backToMenu();
    settle(100);
    // Checked separately, because for the running match an empty answer alone could also mean that
    // the duel is still open.
    ASSERT_TRUE(result->isCompleted());
    EXPECT_EQ(answer(), c.answer);
    EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/menu", "/menu"}));
    // Runs past the time at which the scheduled pop was due, to see that it closes nothing more.
    settle(DebugGameplayScreen::kPopDelayMs + 500);
    EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/menu", "/menu"}));
    // Takes down this round's pages before the next round builds its own navigator.
    navigator.reset();
    settle(100);
  }
}

TEST_F(DebugGameplayDuelTest, BeatsRunAsAOneSceneDuelEpisodeAndThePopWaitsForThePostBattleBeats) {
  DebugGameplayOptions options;
  options.postBattleBeats =
      PostBattleBeats{.victory = {dialogueBeat("The road is yours.")}, .defeat = {dialogueBeat("Come back stronger.")}};
  openDuel(options);
  StoryController* story = duel->storyController();
  ASSERT_NE(story, nullptr);
  ASSERT_NE(duel->storyBridge(), nullptr);
  ASSERT_TRUE(story->playbackState().has_value());
  const StoryEpisode& episode = *story->playbackState()->episode;
  EXPECT_EQ(episode.id, "duel");
  EXPECT_EQ(episode.title, "Duel");
  EXPECT_EQ(episode.order, 0);
  ASSERT_EQ(episode.scenes.size(), 1u);
  EXPECT_EQ(episode.scenes[0].id, "duel_battle");
  EXPECT_EQ(episode.scenes[0].type, SceneType::battle);
  EXPECT_TRUE(story->isBattleUiReady());

  // The human is player 1, so a win for player 2 calls up the defeat's beats.
  endMatch(Player::player2);
  duel->controller()->notifyListeners();
  // A full second longer than the usual delay, so a pop that ignored the waiting beat would have
  // happened by now.
  settle(DebugGameplayScreen::kPopDelayMs + 1000);
  EXPECT_FALSE(answer().has_value()) << "the defeat's beat is still waiting for the player";
  ASSERT_NE(story->currentBeat(), nullptr);
  EXPECT_EQ(story->currentBeat()->text, "Come back stronger.");
  EXPECT_TRUE(story->isWaitingForInput());

  story->advanceDialogue();
  // Far less than the usual 1400 ms, which shows that the delay is not added once the beats are
  // over.
  settle(100);
  EXPECT_EQ(answer(), false) << "the beats played: the pop follows with no further delay";
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/menu"}));
}

TEST_F(DebugGameplayDuelTest, WithoutPostBattleBeatsToPlayThePopFollowsTheEpisodeAtOnce) {
  DebugGameplayOptions options;
  // Set but with both lists empty: the story controller is still built, yet there is nothing to
  // wait for, and the answer comes within 100 ms.
  options.postBattleBeats = PostBattleBeats{};
  openDuel(options);
  ASSERT_NE(duel->storyController(), nullptr);
  endMatch(Player::player1);
  duel->controller()->notifyListeners();
  settle(100);
  EXPECT_EQ(answer(), true);
}

TEST_F(DebugGameplayDuelTest, ABattleBeatShowsOverTheMatchUndimmedLettingClicksOnTheBoardThroughAndSpaceAdvancesIt) {
  BattleBeat taunt{.id = "duel_taunt",
                   .trigger = StoryTrigger{.type = TriggerType::setupChampion},
                   .beats = {dialogueBeat("Place your champion, if you dare."), dialogueBeat("Well?")}};
  // The match is not held up while the beat shows, which is the case where clicks on the board
  // still matter.
  taunt.pausesGameFlow = false;
  DebugGameplayOptions options;
  options.battleBeats = {taunt};
  openDuel(options);
  DialogueOverlay* overlay = duel->dialogueOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->dimBackground());
  EXPECT_EQ(overlay->dialogueArea(), nullptr) << "nothing shows before a beat fires";
  // The opening intro over and the hand kept, the human places a champion on the board.
  settle(UnifiedGameController::kPreBattleIntroMs);
  // Brings the match on to where a champion can be placed. The event below is then emitted by
  // hand, and its type is the one the taunt waits for.
  duel->controller()->endMulliganPhase();
  settle(1000);

  duel->storyBridge()->emitSetupChampionEvent();
  settle(100);
  DialogueBox* box = overlay->dialogueBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->displayedText(), QStringLiteral("Place your champion, if you dare."));

  MatchScreenView* view = duel->matchView();
  QWidget* board = view->board();
  // Both areas are mapped into the match view's coordinates, so that they can be compared with
  // each other and used for the lookups below.
  const QRect boardArea(board->mapTo(view, QPoint(0, 0)), board->size());
  const QRect boxArea(box->mapTo(view, box->panelRect().topLeft()), box->panelRect().size());
  ASSERT_TRUE(view->rect().contains(boxArea)) << "the box lies at the bottom of the match";
  // The box must start below the middle of the board; otherwise the test point at that middle
  // could lie under the box and prove nothing.
  ASSERT_GT(boxArea.top(), boardArea.center().y());
  const QPoint beside = boardArea.center();
  // The widget found at the point must be the board or something inside it. An overlay that caught
  // clicks would be found there instead.
  QWidget* hit = view->childAt(beside);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == board || board->isAncestorOf(hit)) << hit->objectName().toStdString();
  // Drawn alone, the overlay must leave this pixel fully transparent.
  EXPECT_EQ(test::renderWithoutBackground(*overlay).pixelColor(beside).alpha(), 0) << "undimmed";
  EXPECT_EQ(view->childAt(boxArea.center()), box);

  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // Delivered at once and straight to the box, so whether it was accepted can be read on the next
  // line.
  QApplication::sendEvent(box, &space);
  EXPECT_TRUE(space.isAccepted());
  settle(50);
  ASSERT_NE(overlay->dialogueBox(), nullptr);
  // Asks the overlay for its box again instead of using the earlier pointer, since the next beat
  // may have come with a new one.
  EXPECT_EQ(overlay->dialogueBox()->displayedText(), QStringLiteral("Well?"));
  // The other way to advance, a tap instead of the key. It ends the last beat, and the whole
  // dialogue area goes with it.
  overlay->dialogueBox()->_handleTap();
  settle(50);
  EXPECT_EQ(overlay->dialogueArea(), nullptr) << "the sequence is over and the match goes on";
}

TEST_F(DebugGameplayDuelTest, ANewGameDuringThePostBattleBeatsEndsThemAndTheDuelClosesWithItsOutcomeOnce) {
  DebugGameplayOptions options;
  options.postBattleBeats = PostBattleBeats{.victory = {dialogueBeat("The road is yours.")}, .defeat = {}};
  openDuel(options);
  endMatch(Player::player1);
  duel->controller()->notifyListeners();
  settle(200);
  ASSERT_NE(duel->storyController(), nullptr);
  ASSERT_TRUE(duel->storyController()->isWaitingForInput());
  ASSERT_FALSE(answer().has_value());
  // Still readable after the tap, because the fixture shares ownership of the controllers it
  // built.
  UnifiedGameController* ended = duel->controller();

  tap(duel->actionPanel()->newGameButton());
  EXPECT_TRUE(ended->isDisposed);
  // The new start builds its own story controller; the old one is gone with its beats.
  settle(500);
  EXPECT_EQ(answer(), true) << "the outcome decided at the game over";
  // The duel lies over a single page, so a second pop would find nothing beneath, and the log is
  // searched for that message.
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/menu"}));
  EXPECT_FALSE(logs.contains("Nothing below")) << "one pop only";
}

}  // namespace
}  // namespace zv
