/*
 * Runs a match controller on a virtual clock and checks it from deck building and set-up through
 * the restart countdown and disposal to the requests a screen answers. The shared fixture holds
 * one controller with its captured log and recorded audio; a test builds a mode config, starts a
 * match from a synthetic catalogue, then compares the match state with the logged lines. Time and
 * coroutines move when a test runs or advances the scheduler, so an effect is checked after that
 * step. Several tests set pending fields and completers by hand to play the part of the turn loop
 * or of a networked peer.
 */
#include "game/unified/unified_game_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_personality.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"
#include "support/match_builder.h"
#include "vfx/vfx_controller.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::unitCard;

// Keeps what the controller asked of the audio, in order.
class RecordingControllerAudio final : public MatchAudioPort {
 public:
  // Notes the call and finishes without waiting on anything, so audio adds no timer to the virtual
  // clock and the timer counts in the countdown tests stay those of the match.
  Task<void> playSpot(std::string spot) override {
    calls.push_back("spot " + spot);
    co_return;
  }
  Task<void> setMusicContext(std::string context) override {
    calls.push_back("music " + context);
    co_return;
  }
  Task<void> stopMusic() override {
    calls.push_back("stop music");
    co_return;
  }
  // Entries are plain text such as "music gameplay_battle" or "stop music". Tests compare the
  // whole list, so one extra or repeated audio call fails them.
  std::vector<std::string> calls;
};

// The id comes from the name, so "Solo" becomes hero_Solo. Tests name champions by these ids, and
// the kind prefix keeps a hero apart from a unit or spell of the same name.
CardRef controllerHero(const std::string& name) { return unitCard(name).id("hero_" + name).hero(); }
// Starts from a unit card, then changes the type and drops the stats, so the result carries no
// unit numbers. Code that reads a card's hero or castle flag has to check for missing stats first.
CardRef controllerSpell(const std::string& name) {
  return unitCard(name).id("spell_" + name).card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
  });
}
// Same reshaping as for a spell: the type string alone decides the kind, and the stats are removed
// so that nothing of the unit card is left to count as a unit.
CardRef controllerSocket(const std::string& name) {
  return unitCard(name).id("socket_" + name).card([](CardModel& card) {
    card.type = "zephyn_socket";
    card.stats.reset();
  });
}
// Relics go through the same reshaping; tests tell them from other cards by isRelic or by the
// relic_ prefix of the id.
CardRef controllerRelic(const std::string& name) {
  return unitCard(name).id("relic_" + name).card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  });
}
// Changes nothing but the rarity, so the card still has the type and stats that unitCard gave it.
// A deck builder that looked at the type alone would deal it as an ordinary unit, which is what
// the deck test guards against.
CardRef controllerToken(const std::string& id) {
  return unitCard(id).id(id).card([](CardModel& card) { card.rarity = "token"; });
}
// The on_equipped_unit_kills trigger is what sets this item apart from a plain one. The prefix
// kill_item_ lets the preference test count such items in a finished deck.
CardRef controllerKillItem(const std::string& name) {
  return itemCard(name).id("kill_item_" + name).card([](CardModel& card) {
    card.effects.push_back(CardEffect{.trigger = "on_equipped_unit_kills", .effect = "stat_boost"});
  });
}

// A catalogue with enough of every kind that each random deck fills every share exactly.
std::vector<CardRef> controllerCatalogue() {
  // With the copy limits the deck test applies (three of a unit, two of a spell or socket, one of
  // an item), this pool can supply 75 units, 30 spells, 6 items and 12 sockets. Lowering a count
  // here may leave a share unfilled and break the exact comparison with the quotas.
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (int i = 0; i < 15; ++i) cards.push_back(controllerSpell(std::to_string(i)));
  for (int i = 0; i < 6; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (int i = 0; i < 6; ++i) cards.push_back(controllerSocket(std::to_string(i)));
  // Order matters: an unknown champion id from the host falls back to the first hero of the pool,
  // and a later test expects that to be Alder.
  for (const char* name : {"Alder", "Birch", "Cedar"}) cards.push_back(controllerHero(name));
  // Two castles, and below them two relics, are the least that lets the two sides be dealt
  // different ones, which the pool test asserts.
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  cards.push_back(controllerRelic("Orb"));
  cards.push_back(controllerRelic("Crown"));
  // The set-up log lists tokens in catalogue order, and a test expects the exact text "token_wall,
  // token_imp", so these two lines must keep their order and number.
  cards.push_back(controllerToken("token_wall"));
  cards.push_back(controllerToken("token_imp"));
  // One trap is in the pool so that the deck test's check for traps has something to catch.
  cards.push_back(test::trapCard("Snare").id("trap_snare"));
  return cards;
}

// Keeps the order of the cards, so two lists of ids are equal only when the deal is the same card
// for card.
std::vector<std::string> controllerIds(const std::vector<CardRef>& cards) {
  std::vector<std::string> ids;
  for (const CardRef& card : cards) ids.push_back(card->id);
  return ids;
}

// Takes its list by value and sorts the ids, so that two decks can be compared as collections
// whatever order the shuffle left them in. Duplicates stay, so the copy counts are compared too.
std::vector<std::string> controllerSortedIds(std::vector<CardRef> cards) {
  std::vector<std::string> ids = controllerIds(cards);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Every card a side holds after the deal: its hand and its deck.
std::vector<CardRef> controllerHeldCards(const PlayerState& side) {
  // Hand first, then deck. The fixed order lets a test compare two deals position by position,
  // while a test that cares about content alone sorts the ids afterwards.
  std::vector<CardRef> cards = side.hand;
  cards.insert(cards.end(), side.deck.begin(), side.deck.end());
  return cards;
}

// Everything but the id and the character's name is the default personality, so a test that uses
// it can tell the name shown for a side, or the identity of the object, without depending on tuned
// values.
AIPersonalityRef controllerPersonality(const std::string& id, const std::string& name) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.id = id;
  personality.character.name = name;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// One controller on a virtual clock, its log and its audio kept for the test.
class ControllerFixture : public ::testing::Test {
 protected:
  // Order matters. Disposal comes first, then the scheduler is drained so that tasks ended by it
  // can finish while the controller still exists. The asset bundle is global to the process, so it
  // is cleared last, or one test's equipment would leak into the next. The null check covers tests
  // that reset the controller themselves.
  void TearDown() override {
    if (controller) controller->dispose();
    scheduler.runUntilIdle();
    AssetBundle::setInstance(nullptr);
  }

  // Replaces an earlier controller: the new one is built first and the old one is destroyed by the
  // assignment. The log sink and the audio are shared by the controllers of one test, so lines and
  // calls from earlier ones stay in the lists, and a test that makes several must allow for that.
  UnifiedGameController& make(GameModeConfig config) {
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = logSink, .sound = makeSilentVfxSound()}, .audio = audio});
    return *controller;
  }

  // The seed has to be set before initialize, which draws the decks, champions and castles from
  // it. Passing nullopt leaves the controller to draw its own. A failed set-up does not throw
  // here: it shows in errorMessage, which is why tests check that before they read the match.
  UnifiedGameController& start(GameModeConfig config, std::vector<CardRef> cards,
                               std::optional<std::uint64_t> seed = 7) {
    make(std::move(config));
    controller->randomSeed = seed;
    runToCompletion(scheduler, controller->initialize(std::move(cards)));
    return *controller;
  }

  // Needs a set-up that succeeded, since a failed one leaves gameState null. The reference belongs
  // to the current controller and dangles once start or make has replaced it.
  GameState& match() { return *controller->gameManager->gameState; }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& line : logSink->lines) out.push_back(line.text);
    return out;
  }
  // Compares whole lines, not parts of them, so a changed word or an added suffix in a log message
  // counts as absent. An EXPECT_FALSE on this is therefore weaker than it looks: it also passes
  // when the wording changes.
  bool logged(const std::string& text) const {
    const auto all = lines();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  // Where the line stands in the log; -1 when it is not there.
  long lineIndex(const std::string& text) const {
    const auto all = lines();
    const auto it = std::find(all.begin(), all.end(), text);
    return it == all.end() ? -1 : it - all.begin();
  }
  // The numbers of the first "[DeckBuilder]" line after `from`.
  std::map<std::string, int> deckLine(std::size_t from = 0) const {
    // Compiled once and reused. The six groups are the cards in the deck, its target size and the
    // four shares, in the order of the map built below; a change to the log's wording has to be
    // made here as well.
    static const std::regex pattern(
        R"(\[DeckBuilder\] Built deck with (\d+) cards \(target: (\d+), units: (\d+), spells: (\d+), items: (\d+), sockets: (\d+)\))");
    const auto all = lines();
    for (std::size_t i = from; i < all.size(); ++i) {
      std::smatch m;
      if (!std::regex_match(all[i], m, pattern)) continue;
      return {{"cards", std::stoi(m[1])},  {"target", std::stoi(m[2])}, {"units", std::stoi(m[3])},
              {"spells", std::stoi(m[4])}, {"items", std::stoi(m[5])},  {"sockets", std::stoi(m[6])}};
    }
    // An empty map means that no line matched. Reading it with at() would then throw, so a caller
    // that cannot be sure of a line checks for emptiness first.
    return {};
  }

  // Declared before the controller, and so destroyed after it, because members are destroyed in
  // reverse order. The controller is built on this scheduler and must not outlive it.
  VirtualScheduler scheduler;
  // Shared between the fixture and the match engine, so the captured lines can still be read after
  // a controller has been disposed or replaced.
  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  std::shared_ptr<RecordingControllerAudio> audio = std::make_shared<RecordingControllerAudio>();
  // Null until make or start runs, and again in tests that reset it. Being the last member it is
  // destroyed first, while the scheduler, log and audio are still there.
  std::unique_ptr<UnifiedGameController> controller;
};

// Player 1 is the local person and player 2 the computer. Tests that speak of the local champion,
// castle or equipment under this config therefore look at player 1.
GameModeConfig controllerHumanAgainstComputer() {
  return game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
}

// --- Random decks ------------------------------------------------------------------------------------

class DeckBuilding : public ControllerFixture {
 protected:
  // Makes the controller but does not initialise it: building a deck needs the pool and a random
  // source, not a running match. The log then holds no deck lines but those of the test's own
  // builds.
  void SetUp() override { make(controllerHumanAgainstComputer()); }
  std::vector<CardRef> build(const std::vector<CardRef>& pool, std::uint64_t seed) {
    // A fresh generator for each call, so a deck depends on the pool and the seed alone and not on
    // how many decks were built before it.
    Random random(seed);
    return controller->_buildDeck(pool, random);
  }
};

TEST_F(DeckBuilding, FillsEveryShareOfItsTargetAndTakesNoTokenRelicHeroOrCastle) {
  const std::vector<CardRef> pool = controllerCatalogue();
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    // The sink keeps the lines of earlier seeds. Starting the search at the present length makes
    // deckLine find the line of the build below; from the start of the log it would return the
    // first seed's numbers each time round.
    const std::size_t from = lines().size();
    const std::vector<CardRef> deck = build(pool, seed);
    const auto numbers = deckLine(from);
    ASSERT_FALSE(numbers.empty());
    // The target is taken from the log rather than fixed here, and the expected shares are worked
    // out from it. The test thus holds for whatever size the builder settled on, as long as its
    // shares agree with that size.
    const DeckQuotas quotas = DeckQuotas::forSize(numbers.at("target"));
    EXPECT_EQ(numbers.at("units"), quotas.units);
    EXPECT_EQ(numbers.at("spells"), quotas.spells);
    EXPECT_EQ(numbers.at("items"), quotas.items);
    EXPECT_EQ(numbers.at("sockets"), quotas.sockets);
    EXPECT_EQ(static_cast<int>(deck.size()), numbers.at("target"));
    EXPECT_EQ(numbers.at("cards"), numbers.at("target"));

    // The deck is counted again card by card, independently of the log, so a builder that logged
    // the right shares but dealt other cards would still fail.
    std::map<std::string, int> copies;
    int units = 0, spells = 0, items = 0, sockets = 0;
    for (const CardRef& card : deck) {
      ++copies[card->id];
      EXPECT_FALSE(card->isToken() || card->isRelic() || card->isTrap()) << card->id;
      // Spells and sockets in this catalogue have no stats, so the pointer is tested before the
      // flags are read.
      EXPECT_FALSE(card->stats && (card->stats->isHeroUnit || card->stats->isCastle)) << card->id;
      if (card->isUnit()) ++units;
      if (card->type == "spell") ++spells;
      if (card->isItem()) ++items;
      if (card->isSocket()) ++sockets;
    }
    EXPECT_EQ(units, quotas.units);
    EXPECT_EQ(spells, quotas.spells);
    EXPECT_EQ(items, quotas.items);
    EXPECT_EQ(sockets, quotas.sockets);
    for (const auto& [id, count] : copies) {
      // The id prefix chooses the copy limit: up to three for unit_, one for item_ and two for
      // what remains, here spells and sockets. So three of unit_4 pass, while two of item_4 fail.
      const int limit = id.starts_with("unit_") ? 3 : id.starts_with("item_") ? 1 : 2;
      EXPECT_LE(count, limit) << id;
    }
  }
}

TEST_F(DeckBuilding, TopsUpAThinUnitPoolToSixty) {
  std::vector<CardRef> pool;
  // Twelve distinct units at three copies make 12 x 3 = 36 cards, which leaves 24 of the sixty to
  // the topping up.
  for (int i = 0; i < 12; ++i) pool.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  const std::vector<CardRef> deck = build(pool, 3);
  EXPECT_EQ(deck.size(), 60u);
  std::map<std::string, int> copies;
  for (const CardRef& card : deck) ++copies[card->id];
  EXPECT_EQ(copies.size(), 12u);
  // Three is the floor, not the exact count: the 24 extra cards go to some of the twelve units on
  // top of their triples, and how they are spread is left open.
  for (const auto& [id, count] : copies) EXPECT_GE(count, 3) << id;
  // The shares count only the triples; the topping up counts in the deck's size alone.
  const auto numbers = deckLine();
  EXPECT_EQ(numbers.at("units"), 36);
  EXPECT_EQ(numbers.at("cards"), 60);
  EXPECT_EQ(numbers.at("spells") + numbers.at("items") + numbers.at("sockets"), 0);
}

// A card's own deck limit holds over the share's copies and the topping up alike: a major arcana
// card limited to one goes into a random deck once.
TEST_F(DeckBuilding, NeverTakesMoreCopiesOfACardThanItsDeckLimit) {
  std::vector<CardRef> pool;
  for (int i = 0; i < 4; ++i)
    pool.push_back(unitCard("Arcana " + std::to_string(i)).id("major_" + std::to_string(i)).card([](CardModel& card) {
      // The same limit of one is given to the spell below, so the test covers a unit's share of
      // three and a spell's share of two, both cut down to a single copy.
      card.deckLimit = 1;
    }));
  pool.push_back(unitCard("Footman").id("unit_footman"));
  pool.push_back(makeCardRef(CardModel{.id = "spell_once", .name = "Once", .type = "spell", .deckLimit = 1}));
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<CardRef> deck = build(pool, seed);
    std::map<std::string, int> copies;
    for (const CardRef& card : deck) ++copies[card->id];
    // Indexing the map adds a zero for an id that is not in it, so a card that was left out
    // altogether fails here as 0 against 1, just as a second copy would.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copies["major_" + std::to_string(i)], 1);
    EXPECT_EQ(copies["spell_once"], 1);
    // The unlimited footman fills the rest of the sixty.
    EXPECT_EQ(deck.size(), 60u);
    // Four arcana and one spell at a single copy each take five places, and 60 - 5 = 55. A second
    // copy of a limited card slipped in while topping up would lower this number.
    EXPECT_EQ(copies["unit_footman"], 55);
  }
}

TEST_F(DeckBuilding, APoolWithoutUnitsGivesAShortDeckAndAnEmptyPoolNone) {
  EXPECT_TRUE(build({}, 1).empty());
  // Two spells and one socket at two copies each come to six cards. With no unit in the pool
  // nothing is added beyond that, so the builder returns a deck short of sixty instead of looping
  // or breaking the copy limit.
  const std::vector<CardRef> deck = build({controllerSpell("a"), controllerSpell("b"), controllerSocket("c")}, 1);
  EXPECT_EQ(controllerSortedIds(deck),
            (std::vector<std::string>{"socket_c", "socket_c", "spell_a", "spell_a", "spell_b", "spell_b"}));
}

// The pool holds items and nothing else, so the finished deck is exactly the item share and its
// size can be read as that share.
TEST_F(DeckBuilding, TakesItemsThatGrowWithKillsFirst) {
  std::vector<CardRef> pool;
  for (const char* name : {"a", "b", "c"}) pool.push_back(controllerKillItem(name));
  for (int i = 0; i < 5; ++i) pool.push_back(itemCard("Plain " + std::to_string(i)).id("plain_" + std::to_string(i)));
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    const std::size_t from = lines().size();
    const std::vector<CardRef> deck = build(pool, seed);
    const int quota = DeckQuotas::forSize(deckLine(from).at("target")).items;
    const auto killers =
        std::count_if(deck.begin(), deck.end(), [](const CardRef& card) { return card->id.starts_with("kill_item_"); });
    // With one copy of each item, three killers are all there are. A quota of 2 would give two
    // killers and no plain item; a quota of 5 would give three killers and two plain ones.
    EXPECT_EQ(killers, std::min(quota, 3));
    EXPECT_EQ(static_cast<int>(deck.size()) - killers, std::max(0, quota - 3));
  }
}

TEST_F(DeckBuilding, TheSameSeedBuildsTheSameDeck) {
  const std::vector<CardRef> pool = controllerCatalogue();
  // The ids are compared in order, so the shuffle has to repeat as well as the choice of cards.
  // The second check keeps the first from passing on a builder that ignores its seed.
  EXPECT_EQ(controllerIds(build(pool, 42)), controllerIds(build(pool, 42)));
  EXPECT_NE(controllerIds(build(pool, 42)), controllerIds(build(pool, 43)));
}

// --- The blank board ---------------------------------------------------------------------------------

TEST(BlankRectMap, IsASquareBlockedOutsideTheRectangle) {
  struct Case {
    int width;
    int height;
  };
  // Wide, tall and square: the first blocks rows below the rectangle, the second blocks columns to
  // its right, and the last has no blocked tile at all.
  for (const Case c : {Case{5, 3}, Case{3, 5}, Case{4, 4}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Json map = UnifiedGameController::_blankRectMap(c.width, c.height);
    ASSERT_EQ(map.size(), 1u);
    const Json& tiles = map.at("tiles");
    // The side is the longer of the two lengths. For 5x3 that gives 25 tiles, row by row: index 4
    // is row 0, column 4 and is grass, while index 15 is row 3, column 0 and is blocked, because
    // row 3 lies past a height of 3.
    const int size = std::max(c.width, c.height);
    ASSERT_EQ(static_cast<int>(tiles.size()), size * size);
    for (int i = 0; i < size * size; ++i) {
      const Json& tile = tiles[static_cast<std::size_t>(i)];
      const int row = i / size;
      const int col = i % size;
      // Compares the whole tile, so an additional key or a different type name fails as well as a
      // wrong position.
      EXPECT_EQ(tile,
                (Json{{"row", row}, {"col", col}, {"type", row < c.height && col < c.width ? "grass" : "blocked"}}));
    }
  }
}

TEST_F(ControllerFixture, ABlankRectangleBecomesTheBoardWithoutWalls) {
  GameModeConfig config = controllerHumanAgainstComputer();
  config.customMap = true;
  // Width and height come from two fields with unlike names: customBoardWidth gives the 7 columns
  // and customBoardSize the 9 rows. Unequal values are used so that a swap of the two would show.
  config.customBoardWidth = 7;
  config.customBoardSize = 9;
  start(config, controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_EQ(match().boardWidth, 7);
  EXPECT_EQ(match().boardHeight, 9);
  // The part of the blank map outside the rectangle must not come back as wall units on the board,
  // so no unit placed at the start may be a token_wall.
  for (const auto& unit : match().unitList()) EXPECT_NE(unit->card->id, "token_wall");
}

// --- Champions, castles and relics -----------------------------------------------------------------

TEST_F(ControllerFixture, TheOnlyHeroChampionsBothSides) {
  // With one hero in the pool there is no spare for the second side, so both get the same champion
  // rather than a failed set-up.
  std::vector<CardRef> cards = {controllerHero("Solo"), unitCard("Grunt").id("unit_grunt")};
  start(controllerHumanAgainstComputer(), cards);
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_EQ(match().player1.championCard->id, "hero_Solo");
  EXPECT_EQ(match().player2.championCard->id, "hero_Solo");
  EXPECT_TRUE(logged("[UnifiedGameController] P1 Champion: Solo (hero_Solo)"));
  EXPECT_TRUE(logged("[UnifiedGameController] P2 Champion: Solo (hero_Solo)"));
}

// A hero of 2 by 2 cells is used by both sides when the pool has nothing else, but it is passed
// over as soon as one single-tile hero is there, even if both sides must then share that hero.
TEST_F(ControllerFixture, SingleTileChampionsFallBackToTheWholeHeroPool) {
  struct Case {
    const char* name;
    std::vector<CardRef> heroes;
    const char* champion;
  };
  const std::vector<Case> cases = {
      {"only a large hero", {unitCard("Giant").id("hero_giant").hero().size(2, 2)}, "hero_giant"},
      {"a small hero among large ones",
       {unitCard("Giant").id("hero_giant").hero().size(2, 2), controllerHero("Small")},
       "hero_Small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeConfig config = game_modes::storyMode("Glade", nullptr, true, false);
    start(config, c.heroes);
    ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
    EXPECT_EQ(match().player1.championCard->id, c.champion);
    EXPECT_EQ(match().player2.championCard->id, c.champion);
    controller->dispose();
  }
}

// Calls make and initialize itself instead of start, because the listener has to be attached
// before the set-up runs to hear of its failure.
TEST_F(ControllerFixture, WithoutHeroesTheMatchFailsToInitialise) {
  make(controllerHumanAgainstComputer());
  int notified = 0;
  auto listening = controller->addListener([&notified] { ++notified; });
  runToCompletion(scheduler, controller->initialize({unitCard("Grunt").id("unit_grunt")}));
  // The failure ends up in errorMessage with a "Failed to initialize: " prefix, while the log has
  // the bare reason. Loading is switched off too, so a screen does not go on waiting for a match
  // that will not come.
  EXPECT_EQ(controller->errorMessage, "Failed to initialize: No Hero cards found in card pool");
  EXPECT_FALSE(controller->isLoading);
  EXPECT_GE(notified, 1);
  EXPECT_TRUE(logged("[UnifiedGameController] ERROR: No Hero cards found in card pool"));
  EXPECT_EQ(controller->gameManager->gameState, nullptr);
  // A failed set-up starts no music.
  EXPECT_TRUE(audio->calls.empty());
}

// The config also names Birch for the local side and Alder for the opponent. That is what shows
// through when the host's pair is incomplete, and it is how the third case proves that a lone id
// changes neither side.
TEST_F(ControllerFixture, HostChampionIdsWinOnlyAsACompletePair) {
  struct Case {
    const char* name;
    std::optional<std::string> p1;
    std::optional<std::string> p2;
    const char* player1;
    const char* player2;
  };
  const std::vector<Case> cases = {
      {"both ids", "hero_Cedar", "hero_Birch", "hero_Cedar", "hero_Birch"},
      {"an unknown id takes the pool's first hero", "hero_Nobody", "hero_Cedar", "hero_Alder", "hero_Cedar"},
      {"one id alone is ignored", "hero_Cedar", std::nullopt, "hero_Birch", "hero_Alder"},
  };
  const CardRef birch = controllerHero("Birch");
  const CardRef alder = controllerHero("Alder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeConfig config = game_modes::debugGameplay(
        DebugGameplayChoices{.opponentChampion = alder, .humanPlayer = Player::player1, .selectedChampion = birch});
    config.p1ChampionId = c.p1;
    config.p2ChampionId = c.p2;
    start(config, controllerCatalogue());
    ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
    EXPECT_EQ(match().player1.championCard->id, c.player1);
    EXPECT_EQ(match().player2.championCard->id, c.player2);
    // The log line is expected only when both ids are given; player 1's id is set in all three
    // cases, so player 2's decides. Lines of earlier cases are still in the sink, but the ids in
    // the text differ from case to case and the match is on the whole line.
    EXPECT_EQ(
        logged("[UnifiedGameController] Champions from host: P1=" + c.p1.value_or("") + ", P2=" + c.p2.value_or("")),
        c.p2.has_value());
    controller->dispose();
  }
}

// The person plays player 2, so the chosen champion must land there. The other side may take
// either remaining hero, but not Birch, while the pool still has a spare.
TEST_F(ControllerFixture, AChosenChampionStaysAndTheOtherSideTakesASpareHero) {
  const CardRef birch = controllerHero("Birch");
  GameModeConfig config =
      game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player2, .selectedChampion = birch});
  start(config, controllerCatalogue());
  EXPECT_EQ(match().player2.championCard->id, "hero_Birch");
  EXPECT_NE(match().player1.championCard->id, "hero_Birch");
}

// The opponent is given Cedar as well, so a forced champion is kept for the local side even when
// both sides end up with the same hero. In the second half the id is unknown, and the locally
// selected Alder stays with a warning in the log.
TEST_F(ControllerFixture, AForcedChampionReplacesTheLocalOneWhenTheCatalogueHasIt) {
  GameModeConfig config = controllerHumanAgainstComputer();
  config.championCardId = "hero_Cedar";
  config.opponentChampion = controllerHero("Cedar");
  config.selectedChampion = controllerHero("Alder");
  start(config, controllerCatalogue());
  EXPECT_EQ(match().player1.championCard->id, "hero_Cedar");
  EXPECT_TRUE(logged("[UnifiedGameController] Forced champion: Cedar (hero_Cedar)"));

  config.championCardId = "hero_Missing";
  start(config, controllerCatalogue());
  EXPECT_EQ(match().player1.championCard->id, "hero_Alder");
  EXPECT_TRUE(logged("[UnifiedGameController] WARNING: championCardId \"hero_Missing\" not found in card pool"));
}

// A castle is selected on purpose, to show that the mode's noCastle flag outranks it for both
// sides.
TEST_F(ControllerFixture, ANoCastleBattleChoosesNoCastleEvenWhenOneWasSelected) {
  GameModeConfig config = controllerHumanAgainstComputer();
  config.noCastle = true;
  config.selectedCastle = castleCard("Keep").id("castle_keep");
  start(config, controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_EQ(match().player1.castleCard, nullptr);
  EXPECT_EQ(match().player2.castleCard, nullptr);
  EXPECT_TRUE(match().noCastle);
  const long skipped = lineIndex("[UnifiedGameController] No-castle battle: skipping castle selection");
  const long warned = lineIndex("[UnifiedGameController] WARNING: No castle cards found, using defaults");
  // Checked first because lineIndex gives -1 for a missing line, and a warning at any position
  // would be greater than that. With the first line proved to be there, the second check is a true
  // test of order.
  ASSERT_GE(skipped, 0);
  EXPECT_GT(warned, skipped);
}

TEST_F(ControllerFixture, CastlesAndRelicsAreDealtFromTheirPools) {
  start(controllerHumanAgainstComputer(), controllerCatalogue());
  ASSERT_NE(match().player1.castleCard, nullptr);
  ASSERT_NE(match().player2.castleCard, nullptr);
  EXPECT_TRUE(match().player1.castleCard->stats->isCastle);
  // The pool has exactly two castles, so different ids mean that the second side was dealt the one
  // the first did not get.
  EXPECT_NE(match().player1.castleCard->id, match().player2.castleCard->id);
  ASSERT_NE(match().player1.relicCard, nullptr);
  ASSERT_NE(match().player2.relicCard, nullptr);
  EXPECT_TRUE(match().player1.relicCard->isRelic());
  EXPECT_NE(match().player1.relicCard->id, match().player2.relicCard->id);

  // The host's complete pairs decide, and a catalogue without relics gives none.
  GameModeConfig hosted = controllerHumanAgainstComputer();
  // Both sides are given the same castle: the rule that the two differ holds for the dealt ones,
  // not for a pair named by the host.
  hosted.p1CastleId = "castle_tower";
  hosted.p2CastleId = "castle_tower";
  std::vector<CardRef> noRelics;
  for (const CardRef& card : controllerCatalogue())
    if (!card->isRelic()) noRelics.push_back(card);
  // This start replaces the match of the first half, so the reads of match() below see the hosted
  // game. The log still holds the lines of both.
  start(hosted, noRelics);
  EXPECT_EQ(match().player1.castleCard->id, "castle_tower");
  EXPECT_EQ(match().player2.castleCard->id, "castle_tower");
  EXPECT_TRUE(logged("[UnifiedGameController] Castles from host: P1=castle_tower, P2=castle_tower"));
  EXPECT_EQ(match().player1.relicCard, nullptr);
  EXPECT_TRUE(logged("[UnifiedGameController] No relic cards found in card pool"));
}

// A deck that names no relic plays without one when the mode says relics are as chosen, while the
// other side keeps the relic it names; nothing is dealt from the pool for either.
TEST_F(ControllerFixture, RelicsAsChosenDealNoneToADeckThatNamesNone) {
  // Only the opponent's relic is named. The catalogue does contain relics, so a null relic for
  // player 1 comes from the relicsAsChosen flag and not from an empty pool.
  GameModeConfig config = controllerHumanAgainstComputer();
  config.relicsAsChosen = true;
  config.opponentRelic = controllerRelic("Crown");
  start(config, controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_EQ(match().player1.relicCard, nullptr);
  ASSERT_NE(match().player2.relicCard, nullptr);
  EXPECT_EQ(match().player2.relicCard->id, "relic_Crown");
}

// --- Decks -------------------------------------------------------------------------------------------

TEST_F(ControllerFixture, ASavedLocalDeckIsKeptAndTheOpponentGetsARandomOne) {
  // Thirty cards is half of what a random deck reaches, so the test also shows that a saved deck
  // is not topped up to sixty.
  std::vector<CardRef> saved;
  for (int i = 0; i < 30; ++i) saved.push_back(unitCard("Saved " + std::to_string(i)).id("saved_" + std::to_string(i)));
  GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{
      .humanPlayer = Player::player2, .selectedChampion = controllerHero("Alder"), .selectedDeckCards = saved});
  start(config, controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  // Hand and deck together must be the saved cards. They are compared sorted, because the deal may
  // change their order and moves some of them to the hand.
  EXPECT_EQ(controllerSortedIds(controllerHeldCards(match().player2)), controllerSortedIds(saved));
  EXPECT_TRUE(logged("[UnifiedGameController] Local deck: 30 cards (saved)"));
  // The person plays player 2 here, so player 1 is the opponent with the random deck. Its size
  // varies with the seed, which is why the expected log line is built from the count and not
  // written out.
  const std::size_t opponentCards = controllerHeldCards(match().player1).size();
  EXPECT_GE(opponentCards, 60u);
  EXPECT_TRUE(logged("[UnifiedGameController] Opponent deck: " + std::to_string(opponentCards) + " cards (random)"));
  for (const CardRef& card : controllerHeldCards(match().player1)) EXPECT_FALSE(card->id.starts_with("saved_"));
}

// The exclusion list names all three heroes. Applied to the champions it would leave none to
// choose from, so a hero must still be picked, while unit_0 and unit_1 have to stay out of both
// random decks.
TEST_F(ControllerFixture, AScenarioExclusionKeepsCardsOutOfRandomDecksButNeverEmptiesTheHeroPool) {
  auto scenario = std::make_shared<ScenarioDefinition>();
  scenario->id = "exclusion";
  scenario->name = "Exclusion";
  scenario->randomDeckExclude = {"hero_Alder", "hero_Birch", "hero_Cedar", "unit_0", "unit_1"};
  start(game_modes::scenario(scenario), controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_TRUE(match().player1.championCard->stats->isHeroUnit);
  for (const Player side : {Player::player1, Player::player2})
    for (const CardRef& card : controllerHeldCards(match().getPlayerState(side)))
      EXPECT_TRUE(card->id != "unit_0" && card->id != "unit_1") << card->id;
}

// Probes both sides of the limit. In the first start player 1's list has 101 ids and player 2's
// exactly 100, so the message can only be about the first; in the second both have 100 and the
// match is set up.
TEST_F(ControllerFixture, AHostDeckListLongerThanAnyDeckIsRefused) {
  GameModeConfig config = game_modes::lanClient("Ann", "Bob");
  config.p1DeckCardIds = std::vector<std::string>(101, "unit_0");
  config.p2DeckCardIds = std::vector<std::string>(100, "unit_0");
  start(config, controllerCatalogue());
  EXPECT_EQ(controller->errorMessage, "Failed to initialize: Host deck for P1 lists 101 cards (at most 100)");
  EXPECT_FALSE(controller->isLoading);
  EXPECT_EQ(controller->gameManager->gameState, nullptr);

  config.p1DeckCardIds = std::vector<std::string>(100, "unit_0");
  start(config, controllerCatalogue());
  EXPECT_FALSE(controller->errorMessage);
}

// The hand is the first four ids of the host's list and the deck is the rest. For player 1 those
// four include unit_missing, so three cards reach the hand and unit_3 to unit_5 form the deck.
// Player 2 has five known ids, which gives four and one.
TEST_F(ControllerFixture, ALanClientRebuildsHandsAndDecksInTheHostsOrder) {
  GameModeConfig config = game_modes::lanClient("Ann", "Bob");
  config.p1DeckCardIds =
      std::vector<std::string>{"unit_0", "unit_1", "unit_missing", "unit_2", "unit_3", "unit_4", "unit_5"};
  config.p2DeckCardIds = std::vector<std::string>{"unit_9", "unit_8", "unit_7", "unit_6", "unit_5"};
  start(config, controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  // The unknown id still takes its place among the first four: the hand holds three cards.
  EXPECT_EQ(controllerIds(match().player1.hand), (std::vector<std::string>{"unit_0", "unit_1", "unit_2"}));
  EXPECT_EQ(controllerIds(match().player1.deck), (std::vector<std::string>{"unit_3", "unit_4", "unit_5"}));
  EXPECT_EQ(controllerIds(match().player2.hand), (std::vector<std::string>{"unit_9", "unit_8", "unit_7", "unit_6"}));
  EXPECT_EQ(controllerIds(match().player2.deck), (std::vector<std::string>{"unit_5"}));
  EXPECT_TRUE(logged("[UnifiedGameController] Rebuilt hands/decks from host-authoritative IDs"));
  EXPECT_TRUE(logged("[UnifiedGameController] P1 hand: 3, deck: 3"));
  EXPECT_TRUE(logged("[UnifiedGameController] P2 hand: 4, deck: 1"));
  // Six, not seven: the unknown id is dropped before the deck is counted.
  EXPECT_TRUE(logged("[UnifiedGameController] P1 deck: 6 cards (from host)"));
}

// The game server sends the decks as the seats sent them and deals its own match with the shared
// seed: an online client deals them the same way, so its hands and decks are the server's.
TEST_F(ControllerFixture, AnOnlineClientDealsTheServersDecksWithTheSharedSeed) {
  std::vector<std::string> deck1;
  std::vector<std::string> deck2;
  // The first list runs up from unit_0 to unit_19 and the second down from unit_24 to unit_5. They
  // differ in content and in order, so dealing a deck to the wrong side could not go unnoticed.
  for (int i = 0; i < 20; ++i) {
    deck1.push_back("unit_" + std::to_string(i));
    deck2.push_back("unit_" + std::to_string(24 - i));
  }
  GameModeConfig config = game_modes::online("Ann", Player::player2, "ws://127.0.0.1:5001");
  config.p1DeckCardIds = deck1;
  config.p2DeckCardIds = deck2;
  start(config, controllerCatalogue(), 4242);
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  // This is the difference from the LAN client, which takes the lists as the finished order of
  // hand and deck. Here they are unshuffled decks, and the shared seed makes the deal.
  EXPECT_FALSE(logged("[UnifiedGameController] Rebuilt hands/decks from host-authoritative IDs"));

  // The server's way: the same seed and decks, dealt by the engine.
  const std::vector<CardRef> cards = controllerCatalogue();
  // Looks the ids up in the same catalogue without checking for a miss, which holds because the
  // ids used run from unit_0 to unit_24 and the catalogue has all of those.
  const auto deckOf = [&cards](const std::vector<std::string>& ids) {
    std::vector<CardRef> deck;
    for (const std::string& id : ids)
      deck.push_back(*std::find_if(cards.begin(), cards.end(), [&id](const CardRef& card) { return card->id == id; }));
    return deck;
  };
  GameManager server(scheduler, GameManagerOptions{.logSink = nullptr, .sound = makeSilentVfxSound()});
  // Has to come before initializeGame, since the deal draws on this seed.
  server.setRandomSeed(4242);
  // Champions are copied from the client's match, as the lists do not name them. What is compared
  // afterwards is the deal alone: hands and decks, card by card and in order.
  server.initializeGame(MatchSide{.champion = match().player1.championCard, .deck = deckOf(deck1), .name = "Ann"},
                        MatchSide{.champion = match().player2.championCard, .deck = deckOf(deck2), .name = "Bob"},
                        MatchSetupOptions{.isMultiplayer = true, .player1IsAI = true, .player2IsAI = true});
  for (const Player side : {Player::player1, Player::player2}) {
    const PlayerState& own = match().getPlayerState(side);
    const PlayerState& theirs = server.gameState->getPlayerState(side);
    EXPECT_EQ(controllerIds(own.hand), controllerIds(theirs.hand));
    EXPECT_EQ(controllerIds(own.deck), controllerIds(theirs.deck));
  }
  // This manager runs on the fixture's scheduler but is not the one TearDown disposes, so it is
  // ended here before it goes out of scope.
  server.dispose();
}

// --- Seeds -------------------------------------------------------------------------------------------

TEST_F(ControllerFixture, OneSeedGivesTheSameMatchOnEveryMachine) {
  // Gathers the champions, castles, relics and cards of a seeded match into one list, next to the
  // fingerprint of its state. The ids tell a reader which pick differs when the comparison fails,
  // while the fingerprint covers the state as a whole.
  const auto build = [this](std::optional<std::uint64_t> seed) {
    start(controllerHumanAgainstComputer(), controllerCatalogue(), seed);
    const GameState& state = match();
    std::vector<std::string> picks = {state.player1.championCard->id, state.player2.championCard->id,
                                      state.player1.castleCard->id,   state.player2.castleCard->id,
                                      state.player1.relicCard->id,    state.player2.relicCard->id};
    for (const Player side : {Player::player1, Player::player2})
      for (const std::string& id : controllerIds(controllerHeldCards(state.getPlayerState(side)))) picks.push_back(id);
    return std::make_pair(picks, state.fingerprint());
  };
  const auto first = build(21);
  const auto again = build(21);
  EXPECT_EQ(first, again);
  const auto other = build(22);
  // For another seed only the picks are compared, since one differing id is enough to show that
  // the seed matters.
  EXPECT_NE(first.first, other.first);
  EXPECT_EQ(controller->gameManager->randomSeed, 22u);
}

TEST_F(ControllerFixture, WithoutASharedSeedItDrawsOneFromTheClockAndLogsIt) {
  start(controllerHumanAgainstComputer(), controllerCatalogue(), std::nullopt);
  // No virtual time has passed when the match is set up, so the clock still stands at its starting
  // value in microseconds, and that value is the expected seed.
  const auto drawn = static_cast<std::uint64_t>(VirtualScheduler::kDefaultEpochMicros);
  EXPECT_EQ(controller->gameManager->randomSeed, drawn);
  EXPECT_TRUE(logged("[UnifiedGameController] No shared seed given: drew random seed " + std::to_string(drawn)));
  const auto unseeded = match().fingerprint();
  // The drawn seed is the whole of the match: given back as the shared seed, it rebuilds it.
  start(controllerHumanAgainstComputer(), controllerCatalogue(), drawn);
  // Logging the seed is of use only if it is enough to rebuild the match, so it is fed back in as
  // the shared seed and the fingerprints must agree.
  EXPECT_EQ(match().fingerprint(), unseeded);
}

// --- Names, sides and computer players ---------------------------------------------------------------

TEST_F(ControllerFixture, NamesEachSideByWhoPlaysIt) {
  struct Case {
    const char* name;
    GameModeConfig config;
    const char* player1;
    const char* player2;
  };
  const AIPersonalityRef tower = controllerPersonality("arcana_16_the_tower", "The Tower");
  // The online mode is made with a name, which is then removed, so that both sides fall back to
  // the neutral "Player".
  GameModeConfig anonymous = game_modes::online("Ann", Player::player2, "ws://x");
  anonymous.username.reset();
  // The host names the person from their local player row, on whichever side they play.
  GameModeConfig namedSun = game_modes::debugGameplay(DebugGameplayChoices{.personality = tower});
  namedSun.username = "Mira";
  GameModeConfig namedMoon =
      game_modes::debugGameplay(DebugGameplayChoices{.personality = tower, .humanPlayer = Player::player2});
  namedMoon.username = "Mira";
  const std::vector<Case> cases = {
      {"human against the computer", game_modes::debugGameplay(DebugGameplayChoices{.personality = tower}), "Player",
       "The Tower"},
      {"a named person as Sun", namedSun, "Mira", "The Tower"},
      {"a named person as Moon", namedMoon, "The Tower", "Mira"},
      {"computers without personalities", game_modes::aiVsAi(false, nullptr, nullptr, 1.0), "AI Alpha", "AI Opponent"},
      {"a story battle", game_modes::storyMode("Duel", nullptr, false, false), "Player", "AI Opponent"},
      {"LAN host", game_modes::lanHost("Ann", "Bob"), "Ann", "Bob"},
      {"LAN client", game_modes::lanClient("Ann", "Bob"), "Bob", "Ann"},
      {"online without names", anonymous, "Player", "Player"},
  };
  // The two LAN rows show how the names follow the local side: the same pair "Ann", "Bob" gives
  // Ann as player 1 on the host and as player 2 on the client.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.config, controllerCatalogue());
    EXPECT_EQ(match().player1.name, c.player1);
    EXPECT_EQ(match().player2.name, c.player2);
    controller->dispose();
  }
}

TEST_F(ControllerFixture, ComputerPlayersPlayOnlyTheSidesThisMachinePlaysForThem) {
  struct Case {
    const char* name;
    GameModeConfig config;
    bool player1;
    bool player2;
    Player local;
  };
  const std::vector<Case> cases = {
      {"human as player 1", game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1}), false,
       true, Player::player1},
      {"human as player 2", game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player2}), true,
       false, Player::player2},
      {"computer against computer", game_modes::aiVsAi(false, nullptr, nullptr, 1.0), true, true, Player::player2},
      {"LAN host", game_modes::lanHost("Ann"), false, false, Player::player1},
      {"online bot as player 2", game_modes::onlineBotTest(nullptr, Player::player2, "ws://x"), false, true,
       Player::player2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.config, controllerCatalogue());
    // The presence of a controller object is what marks a computer side. The LAN host has none,
    // since the other side is played on another machine, while a bot online has one for its own
    // side alone.
    EXPECT_EQ(controller->p1AIController != nullptr, c.player1);
    EXPECT_EQ(controller->p2AIController != nullptr, c.player2);
    for (const auto& ai : {controller->p1AIController, controller->p2AIController}) {
      if (!ai) continue;
      EXPECT_EQ(ai->config(), AIConfig::matchDefaults());
      // The computer has to use the very queue the match animates with; the test compares
      // addresses, so an equal but separate queue would fail.
      EXPECT_EQ(ai->animationQueue, &controller->gameManager->animationHelper->queue());
    }
    // The local player is held in three places: the controller, its selection state and the game
    // manager. They must agree, or input, display and rules would each take a different side for
    // the person's own.
    EXPECT_EQ(controller->localPlayer(), c.local);
    EXPECT_EQ(controller->state->humanPlayer, c.local);
    EXPECT_EQ(controller->gameManager->humanPlayer(), c.local);
    controller->dispose();
  }
}

TEST_F(ControllerFixture, AConfiguredPersonalityPlaysItsSide) {
  const AIPersonalityRef tower = controllerPersonality("arcana_16_the_tower", "The Tower");
  start(game_modes::aiVsAi(false, tower, nullptr, 1.0), controllerCatalogue());
  // The stored personality is compared by pointer and the config by value. The second side has no
  // personality, so it must hold null and not the first side's.
  EXPECT_EQ(controller->p1AIController->storedPersonality(), tower);
  EXPECT_EQ(controller->p1AIController->config(), tower->toAIConfig());
  EXPECT_EQ(controller->p2AIController->storedPersonality(), nullptr);
}

TEST_F(ControllerFixture, TheMatchIsReadyWithItsLogTokensAndMusic) {
  make(game_modes::aiVsAi(false, nullptr, nullptr, 2.0));
  std::vector<std::string> statuses;
  // Attached before initialize so that the status texts are caught from the first one on. The
  // middle status is merely searched for, which leaves room for other steps in between.
  auto listening = controller->addListener([this, &statuses] { statuses.push_back(controller->statusMessage); });
  controller->randomSeed = 3;
  runToCompletion(scheduler, controller->initialize(controllerCatalogue()));
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_FALSE(controller->isLoading);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Initializing game...");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Loading AI personalities..."), statuses.end());
  EXPECT_EQ(statuses.back(), "Game ready!");
  // Compares pointers: the match and the selection state share one action log, so what the engine
  // writes is what the screen reads.
  EXPECT_EQ(match().actionLog, controller->state->actionLog);
  EXPECT_TRUE(controller->state->spectatorMode);
  EXPECT_TRUE(logged("[UnifiedGameController] Registered 2 token cards: token_wall, token_imp"));
  EXPECT_EQ(controller->gameManager->battleActionExecutor->_getTokenCard("token_imp")->id, "token_imp");
  // One entry in the whole list, so a finished set-up starts the battle music once and plays
  // nothing else.
  EXPECT_EQ(audio->calls, std::vector<std::string>{"music gameplay_battle"});
}

// --- Champion equipment --------------------------------------------------------------------------------

class ChampionEquipment : public ControllerFixture {
 protected:
  // Installs an in-memory asset bundle before a match is started, because the equipment files are
  // read through the global instance. The base fixture's TearDown removes it. Both pieces grant
  // "hover" and raise hp, which gives the test an overlap to add up and one to merge.
  void SetUp() override {
    assets->add("assets/equipment/eq_star_mantle.json",
                R"({"id": "eq_star_mantle", "statMods": {"hp": 5, "magicDef": 2}, "grantedAbilities": ["hover"]})");
    assets->add(
        "assets/equipment/eq_wanderers_boots.json",
        R"({"id": "eq_wanderers_boots", "statMods": {"move": 1, "hp": 1}, "grantedAbilities": ["hover", "flying"]})");
    AssetBundle::setInstance(assets);
  }
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
};

TEST_F(ChampionEquipment, SumsTheKnownPiecesAndSkipsTheRest) {
  GameModeConfig config = controllerHumanAgainstComputer();
  // The unknown id stands between the two known ones, so the test shows that a miss is logged and
  // skipped and does not stop the pieces after it from counting.
  config.championEquipmentIds = {"eq_star_mantle", "eq_missing", "eq_wanderers_boots"};
  start(config, controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_TRUE(logged("[UnifiedGameController] WARNING: equipment \"eq_missing\" not found"));
  std::vector<std::pair<std::string, int>> mods(match().championEquipmentMods.begin(),
                                                match().championEquipmentMods.end());
  // hp is 5 + 1 = 6; magicDef and move come from one piece each. The mods were copied into a
  // vector so that their order is checked too, and the log line below prints them in that same
  // order.
  EXPECT_EQ(mods, (std::vector<std::pair<std::string, int>>{{"hp", 6}, {"magicDef", 2}, {"move", 1}}));
  // Both pieces grant "hover", yet it is listed once, in the place where it first appeared.
  EXPECT_EQ(match().championEquipmentAbilities, (std::vector<std::string>{"hover", "flying"}));
  EXPECT_EQ(match().championEquipmentPlayer, Player::player1);
  EXPECT_TRUE(logged(
      "[UnifiedGameController] Champion equipment resolved: mods={hp: 6, magicDef: 2, move: 1} abilities=[hover, "
      "flying]"));
}

TEST_F(ChampionEquipment, GoesToTheLocalSidesChampionWhicheverPlayerItIs) {
  // The person is player 2 here. With player 1, a version that always equipped the first side
  // would pass too.
  GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player2});
  config.championEquipmentIds = {"eq_star_mantle"};
  start(config, controllerCatalogue());
  EXPECT_EQ(match().championEquipmentPlayer, Player::player2);
}

// --- The restart countdown -----------------------------------------------------------------------------

TEST_F(ControllerFixture, TheCountdownRestartsOnceAfterTenSeconds) {
  make(game_modes::aiVsAi(true, nullptr, nullptr, 1.0));
  std::vector<int> shown;
  // Collects a value at each notice while a countdown is running. The list below therefore proves
  // both the numbers and that the screen is told of each.
  auto listening = controller->addListener([this, &shown] {
    if (controller->autoRestartCountdown) shown.push_back(*controller->autoRestartCountdown);
  });
  int restarts = 0;
  controller->onAutoRestart = [&restarts] { ++restarts; };
  // The match engine keeps timers of its own.
  const std::size_t engineTimers = scheduler.pendingTimers();
  controller->startAutoRestartCountdown();
  // One millisecond short of ten seconds: the last second is showing and nothing has restarted.
  // The single millisecond after it brings the countdown to 0 and fires the restart, which pins
  // the length exactly.
  scheduler.advanceBy(9999);
  EXPECT_EQ(restarts, 0);
  EXPECT_EQ(controller->autoRestartCountdown, 1);
  scheduler.advanceBy(1);
  EXPECT_EQ(restarts, 1);
  // Eleven values, because 10 is shown at once on starting and 0 at the end.
  EXPECT_EQ(shown, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  // Back to the number counted before the start: a finished countdown leaves no timer of its own
  // behind, and a further twenty seconds bring no second restart.
  EXPECT_EQ(scheduler.pendingTimers(), engineTimers);
  scheduler.advanceBy(20000);
  EXPECT_EQ(restarts, 1);
}

TEST_F(ControllerFixture, ACancelledCountdownLeavesNoTimerAndNoCountdown) {
  // Cancelled straight after the start, between two ticks, and one millisecond before the restart
  // would fire.
  for (const std::int64_t cancelAt : {0, 3500, 9999}) {
    SCOPED_TRACE(cancelAt);
    make(game_modes::aiVsAi(true, nullptr, nullptr, 1.0));
    int restarts = 0;
    controller->onAutoRestart = [&restarts] { ++restarts; };
    // Taken after make, since the match engine's own timers are already pending and must not be
    // counted as left over from the countdown.
    const std::size_t engineTimers = scheduler.pendingTimers();
    controller->startAutoRestartCountdown();
    scheduler.advanceBy(cancelAt);
    controller->cancelAutoRestartCountdown();
    EXPECT_EQ(controller->autoRestartCountdown, std::nullopt);
    EXPECT_FALSE(controller->autoRestartTimer.has_value());
    EXPECT_EQ(scheduler.pendingTimers(), engineTimers);
    scheduler.advanceBy(20000);
    EXPECT_EQ(restarts, 0);
  }
}

TEST_F(ControllerFixture, ARestartThatDisposesTheControllerEndsTheCountdownCleanly) {
  make(game_modes::aiVsAi(true, nullptr, nullptr, 1.0));
  // Destroys the controller from inside its own callback. Once onAutoRestart has been called, the
  // countdown must not touch a member of the controller again, or it would read freed memory.
  controller->onAutoRestart = [this] { controller.reset(); };
  controller->startAutoRestartCountdown();
  scheduler.advanceBy(10000);
  EXPECT_EQ(controller, nullptr);
  // Zero, not the engine's number as in the tests above: with the controller gone its match engine
  // is gone too, and so are that engine's timers.
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// --- Disposal ------------------------------------------------------------------------------------------

TEST_F(ControllerFixture, DisposalSilencesTheControllerAndStopsTheMusicAndTheCountdown) {
  start(game_modes::aiVsAi(true, nullptr, nullptr, 1.0), controllerCatalogue());
  int notified = 0;
  auto listening = controller->addListener([&notified] { ++notified; });
  auto screen = controller->addScreenListener([&notified] { ++notified; });
  controller->startAutoRestartCountdown();
  controller->endTurnQueued = true;
  // Two listeners, one notice each from starting the countdown. This count is the baseline that
  // must not move after disposal.
  ASSERT_EQ(notified, 2);
  controller->dispose();
  // Stopping the music is a coroutine, so the scheduler is run to let it finish before the audio
  // calls are checked.
  scheduler.runUntilIdle();
  EXPECT_TRUE(controller->isDisposed);
  EXPECT_FALSE(controller->endTurnQueued);
  EXPECT_EQ(controller->autoRestartCountdown, std::nullopt);
  EXPECT_TRUE(controller->gameManager->isDisposed());
  EXPECT_TRUE(controller->p1AIController->isDisposed());
  EXPECT_TRUE(controller->p2AIController->isDisposed());
  // Tries both ways by which a change reaches the listeners, directly and through the selection
  // state. Neither may raise the count once the controller is disposed.
  controller->notifyListeners();
  controller->state->onChanged();
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(audio->calls, (std::vector<std::string>{"music gameplay_battle", "stop music"}));
  // Disposing twice must change nothing: a second "stop music" would make the list three entries
  // long.
  controller->dispose();
  scheduler.runUntilIdle();
  EXPECT_EQ(audio->calls.size(), 2u);
}

// A loop that runs on its own once the controller is gone would keep a closed screen's match alive.
TEST_F(ControllerFixture, DisposalEndsTheMatchLoop) {
  struct Case {
    const char* name;
    GameModeConfig config;
    bool everySideIsComputer;
  };
  const std::vector<Case> cases = {
      {"two computer sides", game_modes::aiVsAi(false, nullptr, nullptr, 1.0), true},
      {"a person's main phase", controllerHumanAgainstComputer(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.config, controllerCatalogue());
    ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
    GameManager& manager = *controller->gameManager;
    const bool computerSides = c.everySideIsComputer;
    // Replaces the turn manager's own answers about who is a computer, so the test decides which
    // sides play by themselves. The flag is captured by value, while the manager is captured by
    // reference and stays alive as long as the controller that owns it.
    manager.turnManager->isPlayerAI = [computerSides](Player player) {
      return computerSides || player == Player::player2;
    };
    manager.turnManager->isCurrentPlayerAI = [&manager, computerSides]() -> std::optional<bool> {
      return computerSides || manager.gameState->currentPlayer == Player::player2;
    };
    manager.endMulliganPhase();
    if (!c.everySideIsComputer) {
      // The person places champion and castle on the first free setup cells.
      ASSERT_FALSE(manager.placeChampionDuringSetup(manager.getValidChampionPositions().front()));
      ASSERT_FALSE(manager.placeCastleDuringSetup(manager.getValidCastlePositions().front()));
    }
    ASSERT_EQ(manager.gameState->phase, GamePhase::drawPhase);
    // Shared with the coroutine, so the flag lives as long as either of them needs it and can be
    // read after the loop has ended.
    auto loopEnded = std::make_shared<bool>(false);
    // The manager and the flag are passed as parameters, not captured. A coroutine keeps its
    // parameters in its frame, but a lambda's captures die with the temporary lambda object, while
    // this loop goes on long after the statement.
    spawn(
        [](GameManager& owner, std::shared_ptr<bool> ended) -> Task<void> {
          co_await owner.startTurnProcessing();
          *ended = true;
        }(manager, loopEnded),
        "test loop");
    // Two minutes of virtual time. The loop must still be running then, or its end after disposal
    // would prove nothing; with two computers it must also have got past the first turn.
    scheduler.advanceBy(120000);
    ASSERT_FALSE(*loopEnded);
    const int turnsBefore = manager.gameState->turnNumber;
    if (c.everySideIsComputer) {
      EXPECT_GT(turnsBefore, 1);
    }
    controller->dispose();
    scheduler.runUntilIdle();
    EXPECT_TRUE(*loopEnded);
    // The loop has to stop where it stood, without playing on to another turn while it winds down.
    EXPECT_EQ(manager.gameState->turnNumber, turnsBefore);
    EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
  }
}

// A spell of the person's main phase fells the enemy champion: the rules end the match on the spot,
// without a phase change, while the turn loop still waits for the person's next action. The result
// must show at once, not never.
TEST_F(ControllerFixture, AMatchEndedBetweenTheTurnLoopsStepsShowsItsResultAtTheNextChange) {
  start(controllerHumanAgainstComputer(), controllerCatalogue());
  // Sets the finished state by hand: a champion at 0 hp and the gameOver phase. No engine step is
  // run, so the controller has had no cause yet to work out a winner, as the empty winnerName
  // confirms.
  const UnitRef champion = makeUnit(unitCard("Foe").hp(5), "foe_champion", Player::player2, Position{2, 7});
  champion->hp = 0;
  match().player2.championUnit = champion;
  match().phase = GamePhase::gameOver;
  EXPECT_FALSE(controller->winnerName.has_value());
  // A plain change notice is enough: the controller sees the ended match and fills in the winner
  // itself, player 1 here, since it is player 2's champion that fell.
  controller->notifyListeners();
  EXPECT_EQ(controller->winnerName, match().player1.name);
  EXPECT_EQ(controller->winnerPlayer, Player::player1);
}

TEST_F(ControllerFixture, TheScreenReadsItsFactsFromTheControllerAndItsSelectionState) {
  start(controllerHumanAgainstComputer(), controllerCatalogue());
  EXPECT_EQ(controller->gameState(), controller->gameManager->gameState.get());
  controller->showingZephynShift = false;
  controller->selectedElementRect = ScreenRect{.x = 4, .y = 5, .width = 60, .height = 80};
  controller->winnerName = "Draw";
  controller->state->awaitingPlacement = true;
  controller->state->abilityCostSelectionOpen = true;
  // Some facts come from the controller's fields and some from its selection state, so both were
  // changed above. No battle turn is under way, which is why the last one is false.
  const MatchScreenFacts facts = controller->screenFacts();
  EXPECT_EQ(facts.showingZephynShift, false);
  EXPECT_TRUE(facts.hasSelectedElementRect);
  EXPECT_EQ(facts.winnerName, "Draw");
  EXPECT_TRUE(facts.pendingPlacement);
  EXPECT_TRUE(facts.selectingBattleAbilityCost);
  EXPECT_FALSE(facts.hasCurrentBattleUnit);

  std::vector<std::string> ran;
  // No runner is set yet, so the step is put off until the scheduler runs. Once a runner is set it
  // gets the second step and calls it on the spot, and so the step asked for first comes last in
  // the list.
  controller->runAfterFrame([&ran] { ran.push_back("microtask"); });
  controller->setAfterFrameRunner([&ran](std::function<void()> step) {
    ran.push_back("after frame");
    step();
  });
  controller->runAfterFrame([&ran] { ran.push_back("step"); });
  scheduler.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"after frame", "step", "microtask"}));
}

// --- The hand-limit discard request ------------------------------------------------------------------

TEST_F(ControllerFixture, APendingDiscardIsHandedToTheScreenOnceAndItsIdsReachANetworkedPeer) {
  start(game_modes::debugGameplay(DebugGameplayChoices{}), controllerCatalogue());
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  EXPECT_FALSE(controller->takeDiscardRequest()) << "nothing pending";

  PlayerState& side = controller->gameManager->gameState->player1;
  // Plays the turn loop's part: it names the player over the limit and sets up the completer that
  // the loop would wait on. Both are needed for a request to be offered.
  controller->pendingDiscardPlayer = &side;
  controller->discardCompleter.emplace();
  std::optional<DiscardRequest> request = controller->takeDiscardRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->player, &side);
  EXPECT_EQ(controller->pendingDiscardPlayer, nullptr) << "cleared at once";
  EXPECT_FALSE(controller->takeDiscardRequest()) << "taken once";

  std::vector<std::string> sent;
  controller->onLocalAction = [&sent](const GameMessage& message) {
    const auto* action = dynamic_cast<const GameActionMessage*>(&message);
    ASSERT_NE(action, nullptr);
    sent.push_back(action->action + " " + action->cardId.value_or(""));
  };
  EXPECT_TRUE(request->mayGoBack) << "a match on one machine may go back to its main phase";
  request->onDiscarded({1, 0}, {"a", "b"});
  EXPECT_TRUE(sent.empty()) << "a match on one machine tells no peer";
  // The mode is changed after the request was taken, and the same request now sends. So whether a
  // peer is told is decided when the discard happens, not when the request was made.
  controller->config.networkMode = NetworkMode::lanHost;
  // An empty discard sends nothing even in a networked match, which is why the list below has a
  // single entry. The ids go out joined by a comma, in the order the screen gave them.
  request->onDiscarded({}, {});
  request->onDiscarded({5, 2}, {"card_5", "card_2"});
  EXPECT_EQ(sent, (std::vector<std::string>{"discard card_5,card_2"}));

  // The screen's answer reaches the completer the turn loop waits on; an answered one is never
  // offered again.
  request->answer.complete(true);
  EXPECT_TRUE(controller->discardCompleter->isCompleted());
  controller->pendingDiscardPlayer = &side;
  EXPECT_FALSE(controller->takeDiscardRequest());
  controller->pendingDiscardPlayer = nullptr;
}

// A networked seat over the hand limit chooses its own discard in the dialog, with no way back to a
// main phase the other machine has heard end; what it chose goes out with the indices it had.
TEST_F(ControllerFixture, ANetworkedSeatOverTheHandLimitChoosesItsDiscardWithNoWayBack) {
  for (const NetworkMode mode : {NetworkMode::online, NetworkMode::lanClient}) {
    SCOPED_TRACE(static_cast<int>(mode));
    start(game_modes::debugGameplay(DebugGameplayChoices{}), controllerCatalogue());
    ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
    // Set once the match is running, so it starts as a local game with no connection to make; the
    // discard code reads the mode from the config afterwards.
    controller->config.networkMode = mode;
    std::vector<std::string> sent;
    controller->onLocalAction = [&sent](const GameMessage& message) { sent.emplace_back(message.type()); };
    PlayerState& side = controller->gameManager->gameState->player1;
    ASSERT_GE(side.deck.size(), 8u);
    // Eight cards put the hand over its limit. They are copied from the deck, so the hand holds
    // real cards of this match whose ids can be sent.
    side.hand.assign(side.deck.begin(), side.deck.begin() + 8);

    // Declared before the task scope, and so destroyed after it, because the task writes its
    // result through a reference to this variable.
    std::optional<bool> answer;
    TaskScope tasks;
    tasks.spawn([](TurnManager& loop, PlayerState* player, std::optional<bool>& out) -> Task<void> {
      out = co_await loop.onDiscardToHandLimit(player);
    }(*controller->gameManager->turnManager, &side, answer));
    // Lets the loop's handler run up to the point where it waits for the screen; the request does
    // not exist before that.
    scheduler.runUntilIdle();
    std::optional<DiscardRequest> request = controller->takeDiscardRequest();
    ASSERT_TRUE(request) << "the seat is asked";
    EXPECT_FALSE(request->mayGoBack);
    EXPECT_EQ(side.hand.size(), 8u) << "nothing trimmed behind the player's back";
    EXPECT_TRUE(sent.empty());
    // Indices and ids both describe the hand as it was before the discard, and one message carries
    // them together. The hand itself is not changed by this call in the test.
    request->onDiscarded({3, 1}, {side.hand[3]->id, side.hand[1]->id});
    request->answer.complete(true);
    scheduler.runUntilIdle();
    // The waiting coroutine returns just what the screen answered, which shows that the request's
    // completer is the one the loop waits on.
    EXPECT_EQ(answer, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"game_action"}));
  }
}

// --- The gambit request ---------------------------------------------------------------------------------

TEST_F(ControllerFixture, APendingGambitIsHandedToTheScreenOnceFromTheLocalSide) {
  struct Case {
    Player human;
    Player viewer;
    bool takesChoice;
  };
  // The gambit is the same in both cases, with a comparison of 1; what changes is who sits at this
  // machine. The choice goes to player 1's side, so a person playing player 2 sees the gambit
  // without choosing.
  for (const Case c : {Case{Player::player1, Player::player1, true}, Case{Player::player2, Player::player2, false}}) {
    SCOPED_TRACE(static_cast<int>(c.human));
    start(game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = c.human}), controllerCatalogue());
    ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
    EXPECT_FALSE(controller->takePokerGambitRequest()) << "nothing pending";

    PokerGambitState gambit;
    gambit.comparison = 1;
    controller->pendingPokerGambit = gambit;
    controller->pokerGambitCompleter.emplace();
    std::optional<PokerGambitRequest> request = controller->takePokerGambitRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->gambit.comparison, 1);
    EXPECT_EQ(request->viewer, c.viewer);
    EXPECT_EQ(request->takesChoice, c.takesChoice);
    EXPECT_FALSE(controller->pendingPokerGambit) << "cleared at once";
    EXPECT_FALSE(controller->takePokerGambitRequest()) << "taken once";

    // The screen's answer reaches the completer the spell waits on.
    request->answer.complete(PokerGambitDialogResult{.selectedIndices = std::vector<int>{0, 1, 2}, .cancelled = false});
    EXPECT_TRUE(controller->pokerGambitCompleter->isCompleted());
    // An answered gambit is never offered again.
    controller->pendingPokerGambit = gambit;
    EXPECT_FALSE(controller->takePokerGambitRequest());
    controller->dispose();
    // Drops the controller so that the next case begins without one; start then builds a new one
    // on the same scheduler.
    controller.reset();
  }
}

// A networked seat's Joker's Gambit: the person at the winner's machine chooses in the dialog and
// the choice goes out as a "gambit_answer"; at the other machine the dialog only shows the gambit,
// and the spell waits for that answer and keeps exactly it.
TEST_F(ControllerFixture, ANetworkedGambitIsChosenAtTheWinnersMachineAndOnlyAppliedAtTheOther) {
  const auto card = [](const std::string& id, int cost, const char* suit) {
    return unitCard(id).id(id).cost(cost).card([suit](CardModel& model) { model.suit = suit; });
  };
  for (const bool localWins : {true, false}) {
    SCOPED_TRACE(localWins);
    start(game_modes::debugGameplay(DebugGameplayChoices{}), controllerCatalogue());
    ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
    // The match starts as a local one and is turned into a networked one by hand: the mode here,
    // the spell executor's flag below, and a remote controller for player 2 with no connection
    // behind it.
    controller->config.networkMode = NetworkMode::lanHost;
    controller->gameManager->spellEffectExecutor->isNetworked = true;
    ASSERT_EQ(controller->config.localPlayer, Player::player1);
    auto remote = std::make_shared<RemotePlayerController>(*controller->gameManager, Player::player2, nullptr,
                                                           RemotePlayerOptions{.holdMainPhaseActions = false});
    controller->remoteController = remote;
    std::vector<GameActionMessage> sent;
    controller->onLocalAction = [&sent](const GameMessage& message) {
      if (const auto* action = dynamic_cast<const GameActionMessage*>(&message)) sent.push_back(*action);
    };
    // Five hearts against five cards of mixed suits whose costs 1, 3, 6, 8 and 10 form neither a
    // pair nor a run, so the flush wins clearly. Each deck is replaced by exactly five cards, so
    // the test knows what the gambit shows.
    const std::vector<CardRef> flush{card("h2", 2, "hearts"), card("h9", 9, "hearts"), card("h4", 4, "hearts"),
                                     card("h7", 7, "hearts"), card("h5", 5, "hearts")};
    const std::vector<CardRef> highCard{card("s1", 1, "spades"), card("c3", 3, "clubs"), card("d6", 6, "diamonds"),
                                        card("s8", 8, "spades"), card("c10", 10, "clubs")};
    match().player1.deck = localWins ? flush : highCard;
    match().player2.deck = localWins ? highCard : flush;
    PlayerState& winner = localWins ? match().player1 : match().player2;
    // Kept cards are added at the end of the winner's hand, so this size is also the index of the
    // first of them.
    const std::size_t handBefore = winner.hand.size();

    CardModel spell{.id = "spell_gambit", .name = "Gambit", .type = "spell"};
    spell.effects = {CardEffect{.trigger = "on_play", .effect = "poker_gambit"}};
    // Player 1 casts the spell in both passes, so in the second one the caster is the loser and
    // the choice belongs to the other machine.
    controller->gameManager->spellEffectExecutor->startSpellEffects(
        CardActivation(makeCardRef(std::move(spell)), Player::player1, CardActivationType::spell, {}));
    scheduler.runUntilIdle();
    std::optional<PokerGambitRequest> request = controller->takePokerGambitRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->takesChoice, localWins) << "only the winner's machine chooses";
    // The same answer is given in both passes. At the winner's machine it picks h2 and h4; at the
    // other it merely closes the dialog, and the checks below show that it neither goes out nor
    // changes a hand.
    request->answer.complete(PokerGambitDialogResult{.selectedIndices = std::vector<int>{0, 2}, .cancelled = false});
    scheduler.runUntilIdle();

    if (localWins) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].action, "gambit_answer");
      EXPECT_EQ(sent[0].cardId, "h2,h4");
      EXPECT_EQ(sent[0].discardedCardIndices, (std::vector<std::int64_t>{0, 2}));
    } else {
      EXPECT_TRUE(sent.empty()) << "this machine does not answer for the other";
      EXPECT_EQ(winner.hand.size(), handBefore) << "nothing kept before the winner's machine answers";
      EXPECT_TRUE(remote->isGambitAnswerPending());
      // The peer picks places 1 and 3, h9 and h7, on purpose not the 0 and 2 answered in the local
      // dialog. If the local answer were used by mistake, h2 and h4 would turn up in the hand.
      remote->handleGameAction(GameActionMessage::gambitAnswer({1, 3}, {"h9", "h7"}));
      scheduler.runUntilIdle();
    }
    // An ASSERT, because the next line reads two cards past the old size and would run off the end
    // of a hand that had not grown.
    ASSERT_EQ(winner.hand.size(), handBefore + 2);
    const std::vector<std::string> kept{winner.hand[handBefore]->id, winner.hand[handBefore + 1]->id};
    EXPECT_EQ(kept, localWins ? (std::vector<std::string>{"h2", "h4"}) : (std::vector<std::string>{"h9", "h7"}));
    // The remote controller was built on this match's game manager, so it is disposed and unhooked
    // before the controller that owns the manager goes.
    remote->dispose();
    controller->remoteController = nullptr;
    controller->dispose();
    controller.reset();
  }
}

}  // namespace
}  // namespace zv
