/*
 * Checks the way of a duel deck from JSON to loot: reading one record, rolling its rewards, and
 * loading a folder of files into a catalogue. Reading is lenient about missing, null and unknown
 * keys but throws on a value of the wrong kind, and the catalogue load turns such a failure into a
 * skipped file. The reward tests rely on Random being copyable and comparable: a copy taken before
 * a roll foretells the numbers drawn and shows how many were used. The order of cards, drops and
 * decks is part of the results, so it is compared too.
 */
#include "game/story/ai_deck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "support/param_names.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::readRecord;
using test::typeErrorPath;

// Keeps the order of iteration and does not sort, because the tests use it to check that ids stay
// in the order they were first stored.
std::vector<std::string> keysOf(const IdCounts& counts) {
  std::vector<std::string> keys;
  for (const auto& [id, count] : counts) keys.push_back(id);
  return keys;
}

TEST(AiDeck, ReadsEveryFieldOfADuel) {
  const auto deck = readRecord<AiDeck>(R"({
    "id": "kael_duel", "name": "Riders of the Banner", "duelLevel": 3, "bonusExpModifier": 1.25,
    "personality": "arcana_07_the_chariot", "champion": "hero_king_clubs", "castle": "castle_queen_clubs",
    "relic": "relic_blood_chalice",
    "cards": [{"id": "unit_black_021", "count": 4}, {"id": "spell_clubs_war_cry", "count": 2}],
    "battleBeats": [{"id": "hello", "trigger": {"type": "turnStart", "turn": 1},
                     "beats": [{"type": "dialogue", "speaker": "kael", "text": "Go!"}]}],
    "postBattleBeats": {"victory": [{"type": "narrator", "text": "Won."}], "defeat": []},
    "rewards": {"money": 90, "items": [{"id": "healing_draught", "count": 2, "chance": 0.5}],
                "cards": [{"id": "unit_clubs_lancer"}]},
    "unknownKey": {"ignored": true}
  })");
  EXPECT_EQ(deck.id, "kael_duel");
  EXPECT_EQ(deck.duelLevel, 3);
  EXPECT_EQ(deck.bonusExpModifier, 1.25);
  EXPECT_EQ(deck.personality, "arcana_07_the_chariot");
  EXPECT_EQ(deck.champion, "hero_king_clubs");
  EXPECT_EQ(deck.castle, "castle_queen_clubs");
  EXPECT_EQ(deck.relic, "relic_blood_chalice");
  EXPECT_EQ(keysOf(deck.cards), (std::vector<std::string>{"unit_black_021", "spell_clubs_war_cry"}));
  EXPECT_EQ(deck.cards.at("unit_black_021"), 4);
  ASSERT_EQ(deck.battleBeats.size(), 1u);
  EXPECT_EQ(deck.battleBeats[0].trigger.type, TriggerType::turnStart);
  EXPECT_EQ(deck.battleBeats[0].beats.at(0).speaker, "kael");
  ASSERT_TRUE(deck.postBattleBeats.has_value());
  EXPECT_EQ(deck.postBattleBeats->victory.size(), 1u);
  ASSERT_TRUE(deck.rewards.has_value());
  EXPECT_EQ(deck.rewards->money, 90);
  EXPECT_EQ(deck.rewards->items, (std::vector<DuelDrop>{{"healing_draught", 2, 0.5}}));
  // The entry in the file gives only an id; a count of 1 and a chance of 1.0 are the defaults.
  EXPECT_EQ(deck.rewards->cards, (std::vector<DuelDrop>{{"unit_clubs_lancer", 1, 1.0}}));
}

// A null counts as a missing key, so both texts must give the same deck.
TEST(AiDeck, MissingAndNullKeysTakeTheirDefaults) {
  for (const char* text : {"{}", R"({"id": null, "name": null, "duelLevel": null, "bonusExpModifier": null,
                                     "personality": null, "champion": null, "castle": null, "relic": null,
                                     "cards": null, "battleBeats": null, "postBattleBeats": null,
                                     "rewards": null})"}) {
    SCOPED_TRACE(text);
    const auto deck = readRecord<AiDeck>(text);
    // Covers the whole record, but a changed default would alter both sides alike. The lines below
    // therefore pin the values themselves.
    EXPECT_EQ(deck, AiDeck{});
    EXPECT_EQ(deck.id, "?");
    EXPECT_EQ(deck.duelLevel, 1);
    EXPECT_EQ(deck.bonusExpModifier, 1.0);
    EXPECT_EQ(deck.personality, std::nullopt);
    EXPECT_EQ(deck.relic, std::nullopt);
    EXPECT_EQ(deck.rewards, std::nullopt) << "a deck without rewards is never rolled";
  }
}

TEST(AiDeck, IntegersTruncateTowardZeroAndRealsTakeAnyNumber) {
  EXPECT_EQ(readRecord<AiDeck>(R"({"duelLevel": 2.9})").duelLevel, 2);
  // Rounding down would give -3; cutting off the fraction gives -2.
  EXPECT_EQ(readRecord<AiDeck>(R"({"duelLevel": -2.9})").duelLevel, -2);
  const auto modifier = readRecord<AiDeck>(R"({"bonusExpModifier": 2})").bonusExpModifier;
  EXPECT_EQ(modifier, 2.0);
  const auto drop = readRecord<DuelDrop>(R"({"count": 3.7, "chance": 1})");
  EXPECT_EQ(drop.count, 3);
  EXPECT_EQ(drop.chance, 1.0);
  EXPECT_EQ(readRecord<DuelRewards>(R"({"money": 49.99})").money, 49);
}

TEST(AiDeck, CardEntriesWithoutAnIdAreSkippedAndARepeatedIdKeepsItsLastCountInItsFirstPlace) {
  EXPECT_TRUE(readRecord<AiDeck>(R"({"cards": [{"count": 2}]})").cards.empty());
  const auto single = readRecord<AiDeck>(R"({"cards": [{"id": "unit_black_021"}]})");
  EXPECT_EQ(single.cards.at("unit_black_021"), 1);
  // The last count replaces the first, so the result is 3 and not 2 + 3 = 5, while the id keeps
  // its place at the front. The entry with a null id is dropped together with its count of 9.
  const auto repeated = readRecord<AiDeck>(R"({"cards": [
    {"id": "unit_black_021", "count": 2}, {"id": "spell_black_046", "count": 1}, {"id": null, "count": 9},
    {"id": "unit_black_021", "count": 3}]})");
  EXPECT_EQ(keysOf(repeated.cards), (std::vector<std::string>{"unit_black_021", "spell_black_046"}));
  EXPECT_EQ(repeated.cards.at("unit_black_021"), 3);
}

struct WrongKind {
  const char* json;
  // Where the reader must report the fault, written from the top of the deck with list indexes
  // counted from 0.
  const char* path;
  friend void PrintTo(const WrongKind& c, std::ostream* out) { *out << c.path << " in " << c.json; }
};

class AiDeckWrongKind : public ::testing::TestWithParam<WrongKind> {};

// One wrong value, however deep, makes the read throw; no partly filled deck comes back.
TEST_P(AiDeckWrongKind, FailsTheWholeFileAndNamesTheMember) {
  EXPECT_EQ(typeErrorPath([] { readRecord<AiDeck>(GetParam().json); }), GetParam().path);
}

// Two cases are less plain than the rest. A battle beat without its trigger is an error, although
// the deck's own keys may be missing, and 1e300 is a number but does not fit the integer field, so
// it is reported like a wrong kind.
INSTANTIATE_TEST_SUITE_P(
    Members, AiDeckWrongKind,
    ::testing::Values(WrongKind{R"({"id": 7})", "id"}, WrongKind{R"({"name": 3})", "name"},
                      WrongKind{R"({"duelLevel": "2"})", "duelLevel"},
                      WrongKind{R"({"bonusExpModifier": true})", "bonusExpModifier"},
                      WrongKind{R"({"personality": ["x"]})", "personality"}, WrongKind{R"({"relic": false})", "relic"},
                      WrongKind{R"({"champion": 1})", "champion"}, WrongKind{R"({"cards": {}})", "cards"},
                      WrongKind{R"({"cards": [1]})", "cards[0]"}, WrongKind{R"({"cards": [{"id": 2}]})", "cards[0].id"},
                      WrongKind{R"({"cards": [{"id": "a", "count": "4"}]})", "cards[0].count"},
                      WrongKind{R"({"battleBeats": "x"})", "battleBeats"},
                      WrongKind{R"({"battleBeats": [{"id": "b"}]})", "battleBeats[0].trigger"},
                      WrongKind{R"({"postBattleBeats": []})", "postBattleBeats"},
                      WrongKind{R"({"rewards": "x"})", "rewards"},
                      WrongKind{R"({"rewards": {"money": "5"}})", "rewards.money"},
                      WrongKind{R"({"rewards": {"items": {}}})", "rewards.items"},
                      WrongKind{R"({"rewards": {"cards": [{"chance": "high"}]}})", "rewards.cards[0].chance"},
                      WrongKind{R"({"duelLevel": 1e300})", "duelLevel"}),
    zv::test::printedName);

// Both texts are valid JSON, so it is the kind of the top value that is refused. An empty object,
// in contrast, reads as a default deck.
TEST(AiDeck, ATopLevelThatIsNoObjectIsATypeError) {
  EXPECT_THROW(readRecord<AiDeck>("[]"), JsonTypeError);
  EXPECT_THROW(readRecord<AiDeck>(R"("deck")"), JsonTypeError);
}

DuelRewards rewardsOf(const char* text) { return readRecord<DuelRewards>(text); }

TEST(DuelRewards, ACertainDropDrawsNothingAndAnImpossibleOneStillDraws) {
  Random random(7);
  // Equality with this copy later proves that the roll took no number from the generator.
  const Random untouched = random;
  // Both cards are certain: "a" has a chance above 1 and "b" has none given, which means 1.0.
  const auto certain = rewardsOf(R"({"money": 25, "cards": [{"id": "a", "chance": 1.5}, {"id": "b", "count": 2}]})");
  const auto roll = certain.roll(random);
  EXPECT_EQ(random, untouched);
  EXPECT_EQ(roll.money, 25);
  EXPECT_EQ(keysOf(roll.cards), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(roll.cards.at("b"), 2);
  EXPECT_TRUE(roll.items.empty());

  // One draw ahead of the start, which is where a roll of a single uncertain drop must leave the
  // generator.
  Random advanced = untouched;
  advanced.nextDouble();
  // A chance of 0 still uses up a number. Skipping that draw would shift the numbers that later
  // drops get from the same seed.
  const auto impossible = rewardsOf(R"({"items": [{"id": "never", "chance": 0}]})");
  EXPECT_TRUE(impossible.roll(random).items.empty());
  EXPECT_EQ(random, advanced);
}

TEST(DuelRewards, ADropHappensWhenTheDrawnNumberIsBelowItsChance) {
  const auto rewards = rewardsOf(R"({"cards": [{"id": "rare", "chance": 0.25}]})");
  int drops = 0;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    Random random(seed);
    // The copy has the same state, so its next number is the one the roll is going to draw.
    Random probe = random;
    const bool expected = probe.nextDouble() < 0.25;
    EXPECT_EQ(rewards.roll(random).cards.contains("rare"), expected) << seed;
    drops += expected ? 1 : 0;
  }
  // Across the 64 seeds both outcomes must occur; otherwise a roll that drops always or not at all
  // could pass.
  EXPECT_GT(drops, 0);
  EXPECT_LT(drops, 64);
}

TEST(DuelRewards, ItemDropsDrawBeforeCardDrops) {
  // Listed cards first in the file: the order of drawing follows the kinds, not the file.
  const auto rewards =
      rewardsOf(R"({"cards": [{"id": "card", "chance": 0.5}], "items": [{"id": "item", "chance": 0.5}]})");
  bool orderShows = false;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    Random random(seed);
    Random probe = random;
    // The probe draws in the expected order, first for the item and then for the card. Swapping
    // these two lines would test the opposite rule.
    const bool itemDrops = probe.nextDouble() < 0.5;
    const bool cardDrops = probe.nextDouble() < 0.5;
    const auto roll = rewards.roll(random);
    EXPECT_EQ(roll.items.contains("item"), itemDrops) << seed;
    EXPECT_EQ(roll.cards.contains("card"), cardDrops) << seed;
    EXPECT_EQ(random, probe) << "two numbers drawn, no more";
    // Only a seed where one drops and the other does not can reveal a swapped order, so at least
    // one such seed is required.
    orderShows = orderShows || itemDrops != cardDrops;
  }
  EXPECT_TRUE(orderShows) << "no seed told the two orders apart";
}

TEST(DuelRewards, DropsOfOneIdAddUpInTheOrderOfFirstDrops) {
  // No chance is given, so each entry drops. Card "b" comes to 1 + 3 = 4 and stays ahead of "a",
  // and the two tonics add up to 2. This differs from a deck's card list, where a repeated id
  // replaces the count.
  const auto rewards = rewardsOf(R"({"cards": [{"id": "b"}, {"id": "a", "count": 2}, {"id": "b", "count": 3}],
                                     "items": [{"id": "tonic"}, {"id": "tonic"}]})");
  Random random(1);
  const auto roll = rewards.roll(random);
  EXPECT_EQ(keysOf(roll.cards), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(roll.cards.at("b"), 4);
  EXPECT_EQ(roll.cards.at("a"), 2);
  EXPECT_EQ(roll.items.at("tonic"), 2);
}

TEST(DuelRewards, TheSameSeedRollsTheSameLoot) {
  // The id "c1" is listed twice with different chances, so its two entries are drawn for
  // separately.
  const auto rewards = rewardsOf(R"({"money": 10, "items": [{"id": "i1", "chance": 0.4}, {"id": "i2", "chance": 0.6}],
                                     "cards": [{"id": "c1", "chance": 0.3}, {"id": "c2", "chance": 0.7},
                                               {"id": "c1", "chance": 0.5}]})");
  for (std::uint64_t seed : {3u, 11u, 2024u}) {
    // Two generators with one seed, since a second roll on the first generator would go on from
    // where the first roll left it.
    Random first(seed);
    Random second(seed);
    EXPECT_EQ(rewards.roll(first), rewards.roll(second)) << seed;
  }
}

// The deck catalogue over in-memory files; the process-wide bundle is restored afterwards.
class AiDeckCatalogTest : public ::testing::Test {
 protected:
  // The load takes no bundle as an argument and reads the process-wide one, so this has to happen
  // before load(). Files may still be added afterwards, because the tests keep a pointer to the
  // same bundle.
  void SetUp() override { AssetBundle::setInstance(assets); }
  void TearDown() override { AssetBundle::setInstance(nullptr); }

  // The load is asynchronous; this drives it on the virtual scheduler until it finishes and
  // returns its result, so the tests stay sequential.
  AiDeckCatalog load() { return runToCompletion(scheduler, loadAiDeckCatalog()); }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(AiDeckCatalogTest, ReadsEveryJsonFileUnderTheFolderInListingOrder) {
  // Added before a_fool.json but expected after it: the order comes from the bundle's listing, not
  // from the order of adding.
  assets->add("assets/ai_decks/b_tower.json", R"({"id": "tower"})");
  assets->add("assets/ai_decks/a_fool.json", R"({"id": "fool"})");
  assets->add("assets/ai_decks/rivals/eris.json", R"({"id": "eris"})");
  assets->add("assets/ai_decks/notes.txt", R"({"id": "notes"})");
  // Ends in .bak, so having .json inside the name is not enough.
  assets->add("assets/ai_decks/old.json.bak", R"({"id": "backup"})");
  // This file and the next share the folder's name as a prefix but lie outside it, so a match on
  // the bare prefix would let them in.
  assets->add("assets/ai_decks.json", R"({"id": "beside"})");
  assets->add("assets/ai_decks_extra/x.json", R"({"id": "extra"})");
  const auto catalog = load();
  std::vector<std::string> ids;
  for (const auto& [id, deck] : catalog) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"fool", "tower", "eris"}));
}

TEST_F(AiDeckCatalogTest, ALaterFileWithAStoredIdReplacesThatDeckInItsPlace) {
  assets->add("assets/ai_decks/1.json", R"({"id": "kael", "duelLevel": 1})");
  assets->add("assets/ai_decks/2.json", R"({"id": "sable"})");
  // Without an id the deck is stored under "?". The fifth file has none either, so it replaces
  // this one, and level 6 remains in third place.
  assets->add("assets/ai_decks/3.json", R"({"duelLevel": 4})");
  // Replaces the first deck with level 5, while "kael" stays ahead of "sable".
  assets->add("assets/ai_decks/4.json", R"({"id": "kael", "duelLevel": 5})");
  assets->add("assets/ai_decks/5.json", R"({"duelLevel": 6})");
  const auto catalog = load();
  std::vector<std::string> ids;
  for (const auto& [id, deck] : catalog) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"kael", "sable", "?"}));
  EXPECT_EQ(catalog.at("kael").duelLevel, 5);
  EXPECT_EQ(catalog.at("?").duelLevel, 6);
}

TEST_F(AiDeckCatalogTest, BadFilesAreSkippedWithoutALine) {
  // The four bad files fail in different ways: text that is no JSON, a list at the top, a wrong
  // kind in a plain field, and one deep in the rewards. The good file sits between them, so a
  // failure before it must not end the load.
  assets->add("assets/ai_decks/a.json", "{ not json");
  assets->add("assets/ai_decks/b.json", R"(["a", "list"])");
  assets->add("assets/ai_decks/c.json", R"({"id": "named_by_number", "name": 12})");
  assets->add("assets/ai_decks/d.json", R"({"id": "good"})");
  assets->add("assets/ai_decks/e.json", R"({"id": "bad_drop", "rewards": {"cards": [{"count": "two"}]}})");
  // Has to exist before the load starts, or lines logged during it would be missed.
  log::ScopedCapture capture;
  const auto catalog = load();
  EXPECT_EQ(catalog.size(), 1u);
  EXPECT_TRUE(catalog.contains("good"));
  EXPECT_TRUE(capture.lines().empty());
}

// A folder with no files is a normal state, not an error: the load completes and gives no decks.
TEST_F(AiDeckCatalogTest, NoFolderGivesAnEmptyCatalogue) { EXPECT_TRUE(load().empty()); }

}  // namespace
}  // namespace zv
