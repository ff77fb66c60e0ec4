/*
 * Checks the rules of a deck draft, first on small invented cards and then on six full decks built
 * from the shipped catalogue. The first group writes chosen ids and counts straight into the draft
 * or goes through addCard and removeCard, then reads the result back as issue codes, messages and
 * counts. The size table reuses that fixture and runs once per row. The second group loads the
 * catalogue once for the whole suite, adds the listed copies one at a time so that the copy limit
 * applies, and then compares the lists with one another for overlap.
 */
#include "screens/deck_builder/models/deck_draft.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv {
namespace {

// Builds a card by way of JSON, so the tests go through the same CardModel::fromJson parsing that
// real card data needs. Keys in extra are written last and therefore replace a default of the same
// name or add a new one; the name is always "Card " plus the id, which the message checks rely on.
CardRef makeCard(std::string id, std::string type, Json extra = Json::object()) {
  Json card = {
      {"id", id},           {"name", "Card " + id},     {"type", std::move(type)}, {"karma", "neutral"},  {"cost", 2},
      {"rarity", "common"}, {"effects", Json::array()}, {"description", ""},       {"card_number", "X01"}};
  for (const auto& [key, value] : extra.items()) card[key] = value;
  return makeCardRef(CardModel::fromJson(card));
}

// A small pool: a unit, a spell, a major arcana with a deck limit of 3, a card limited to 2, a
// champion, a castle, a relic, and a unit and a spell that a deck may hold in bulk.
class DeckDraftTest : public ::testing::Test {
 protected:
  // Each entry exists for one rule. major_a carries a deck limit of 3 that its arcana flag has to
  // override, and the two bulk cards allow 100 copies so that a deck of any tested size can be
  // filled without also raising CARD_OVER_LIMIT.
  std::vector<CardRef> pool = {
      makeCard("unit_a", "unit", {{"stats", {{"hp", 5}}}}),
      makeCard("spell_a", "spell"),
      makeCard("major_a", "unit", {{"is_major_arcana", true}, {"deck_limit", 3}, {"stats", {{"hp", 9}}}}),
      makeCard("pair_a", "item", {{"deck_limit", 2}}),
      makeCard("hero_a", "unit", {{"stats", {{"hp", 20}, {"isHeroUnit", true}}}}),
      makeCard("castle_a", "unit", {{"subtype", "castle"}, {"stats", {{"hp", 25}, {"is_castle", true}}}}),
      makeCard("relic_a", "relic"),
      makeCard("bulk_unit", "unit", {{"deck_limit", 100}, {"stats", {{"hp", 5}}}}),
      makeCard("bulk_spell", "spell", {{"deck_limit", 100}}),
  };
  // Must stay declared after pool: members are initialised in declaration order, and this
  // initialiser reads the pool.
  DeckDraft draft{pool};

  // Dereferences the lookup without a check, so the id has to be one from the pool above.
  const CardModel& card(const std::string& id) { return *draft.getCard(id); }
  // Keeps the order in which the draft reports its issues. Tests compare the whole vector, so a
  // change in that order, or one extra issue, fails them just as a missing code does.
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const auto& issue : draft.validationIssues()) out.push_back(issue.code);
    return out;
  }
  // A legal frame: champion, castle and relic chosen, with `units` unit copies and `spells` spell
  // copies of the bulk cards.
  void fill(std::int64_t units, std::int64_t spells) {
    // The fields are set directly, so no copy limit is consulted here. A count of zero writes no
    // entry at all, which matches what a draft looks like when the card was never added.
    draft.selectedChampionId = "hero_a";
    draft.selectedCastleId = "castle_a";
    draft.selectedRelicId = "relic_a";
    if (units > 0) draft.cardCounts["bulk_unit"] = units;
    if (spells > 0) draft.cardCounts["bulk_spell"] = spells;
  }
};

// The exact list also shows what is absent: with no cards in the deck there are no units and no
// spells either, yet neither LOW_UNIT_COUNT nor NO_SPELLS is reported. The size issue has to come
// first, because the message check reads the front of the list.
TEST_F(DeckDraftTest, AnEmptyDraftNeedsCardsAChampionAndACastle) {
  EXPECT_EQ(codes(), (std::vector<std::string>{"DECK_TOO_SMALL", "NO_CHAMPION_SELECTED", "NO_CASTLE_SELECTED",
                                               "NO_RELIC_SELECTED"}));
  EXPECT_EQ(draft.validationIssues().front().message, "Deck needs at least 60 cards (currently 0)");
  EXPECT_FALSE(draft.isValid());
}

// One row of the size table: the copies to put in and the full, ordered list of codes expected
// back. An empty list means a deck with neither errors nor warnings.
struct SizeCase {
  const char* name;
  std::int64_t units;
  std::int64_t spells;
  std::vector<std::string> codes;
};

// WithParamInterface adds GetParam to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class DeckDraftSize : public DeckDraftTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DeckDraftSize, ReportsTheSizeAndCompositionRules) {
  fill(GetParam().units, GetParam().spells);
  EXPECT_EQ(codes(), GetParam().codes);
  // Holds for rows with warnings too: NineteenUnits reports a code but has no errors, so it must
  // still count as valid.
  EXPECT_EQ(draft.isValid(), draft.errors().empty());
}

// The rows sit on both sides of each boundary. 40 + 19 = 59 is too small and 40 + 20 = 60 is
// enough; 60 + 40 = 100 is allowed and 61 + 40 = 101 is not. The composition rows total 60, so the
// size rule stays silent and the unit or spell rule shows alone. The last argument turns the row's
// name into the test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, DeckDraftSize,
                         ::testing::Values(SizeCase{"FiftyNine", 40, 19, {"DECK_TOO_SMALL"}},
                                           SizeCase{"Sixty", 40, 20, {}}, SizeCase{"Hundred", 60, 40, {}},
                                           SizeCase{"HundredAndOne", 61, 40, {"DECK_TOO_LARGE"}},
                                           SizeCase{"NineteenUnits", 19, 41, {"LOW_UNIT_COUNT"}},
                                           SizeCase{"TwentyUnits", 20, 40, {}},
                                           SizeCase{"NoSpells", 60, 0, {"NO_SPELLS"}}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// 19 + 41 = 60 cards satisfies the size rule, so the low unit count and the missing relic are the
// two things left to report. Both are warnings, and the deck stays valid despite them.
TEST_F(DeckDraftTest, WarningsNameTheCountsAndLeaveTheDeckValid) {
  fill(19, 41);
  draft.selectedRelicId.reset();
  const auto warnings = draft.warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message, "Low unit count (19) - consider adding more units");
  EXPECT_EQ(warnings[1].message, "No relic selected - relics provide passive bonuses");
  EXPECT_TRUE(draft.isValid());
}

// The three limits show the precedence: major_a gives 1 although its deck_limit says 3, pair_a
// gives its own 2, and unit_a, which names no limit, falls back to 4. A refused add returns false
// and leaves the counts alone, hence the final total of 1 + 4 = 5.
TEST_F(DeckDraftTest, CopyLimitsFollowMajorArcanaThenTheDeckLimitThenFour) {
  EXPECT_EQ(DeckDraft::copyLimit(card("major_a")), 1);
  EXPECT_EQ(DeckDraft::copyLimit(card("pair_a")), 2);
  EXPECT_EQ(DeckDraft::copyLimit(card("unit_a")), 4);
  EXPECT_TRUE(draft.addCard(card("major_a")));
  EXPECT_FALSE(draft.addCard(card("major_a")));
  EXPECT_EQ(draft.getCardCount("major_a"), 1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(draft.addCard(card("unit_a")));
  EXPECT_FALSE(draft.addCard(card("unit_a")));
  EXPECT_EQ(draft.getCardCount("unit_a"), 4);
  EXPECT_EQ(draft.totalCards(), 5);
}

TEST_F(DeckDraftTest, ACountOverTheLimitIsAnErrorNamingTheCard) {
  // Written straight into the map because addCard would refuse the third copy. This is how a draft
  // can hold a count above its limit, and validation has to catch it.
  draft.cardCounts["pair_a"] = 3;
  const auto errors = draft.errors();
  // The draft has other errors as well, since three cards are far below the minimum, so the issue
  // is looked up by code and not by position.
  const auto over = std::find_if(errors.begin(), errors.end(),
                                 [](const ValidationIssue& issue) { return issue.code == "CARD_OVER_LIMIT"; });
  ASSERT_NE(over, errors.end());
  EXPECT_EQ(over->message, "Card pair_a exceeds copy limit (2 max)");
  EXPECT_EQ(over->cardId, "pair_a");
}

// A count goes 2, 1, then the key itself disappears instead of staying at 0. Code that walks
// cardCounts or typeDistribution therefore never meets the removed card, and a further removal
// returns false.
TEST_F(DeckDraftTest, RemovingTheLastCopyDropsTheEntry) {
  draft.addCard(card("unit_a"));
  draft.addCard(card("unit_a"));
  EXPECT_TRUE(draft.removeCard("unit_a"));
  EXPECT_EQ(draft.getCardCount("unit_a"), 1);
  EXPECT_TRUE(draft.removeCard("unit_a"));
  EXPECT_FALSE(draft.cardCounts.contains("unit_a"));
  EXPECT_FALSE(draft.removeCard("unit_a"));
  EXPECT_TRUE(draft.typeDistribution().empty());
}

// An id that resolves to no card still counts as a choice: selectedChampion gives null, while
// NO_CHAMPION_SELECTED is not raised. Callers have to test the resolved card for null even when an
// id is set. The available lists are also exact: hero_a and castle_a are both units, yet each
// shows up in its own list alone.
TEST_F(DeckDraftTest, ChoicesResolveInThePoolAndOnlyTheirPresenceIsChecked) {
  draft.selectedChampionId = "not_in_pool";
  EXPECT_EQ(draft.selectedChampion(), nullptr);
  const auto found = codes();
  EXPECT_EQ(std::count(found.begin(), found.end(), "NO_CHAMPION_SELECTED"), 0);
  ASSERT_EQ(draft.availableHeroes().size(), 1u);
  EXPECT_EQ(draft.availableHeroes()[0]->id, "hero_a");
  ASSERT_EQ(draft.availableCastles().size(), 1u);
  EXPECT_EQ(draft.availableCastles()[0]->id, "castle_a");
  ASSERT_EQ(draft.availableRelics().size(), 1u);
  EXPECT_EQ(draft.availableRelics()[0]->id, "relic_a");
}

TEST_F(DeckDraftTest, ClearKeepsTheNameAndABlankNameCannotBeSaved) {
  // 30 + 30 = 60 with all three choices made is a legal deck, so the name is the one thing that
  // differs between the two canSave checks.
  fill(30, 30);
  draft.deckName = "  ";
  EXPECT_FALSE(draft.canSave());
  draft.deckName = " a ";
  EXPECT_TRUE(draft.canSave());
  draft.clear();
  // The surrounding spaces survive, so neither canSave nor clear trims the stored name; blanks
  // matter only for deciding whether there is a name at all.
  EXPECT_EQ(draft.deckName, " a ");
  EXPECT_FALSE(draft.selectedChampionId);
  EXPECT_EQ(draft.totalCards(), 0);
}

// The six starter decks built from the shipped catalogue, each with its own champion and plan.
struct StarterDeck {
  // The strings are literals and live as long as the program, so plain pointers suffice. Each pair
  // in cards is a catalogue id and its number of copies.
  const char* name;
  const char* champion;
  const char* castle;
  const char* relic;
  std::vector<std::pair<const char*, int>> cards;
};

// Built on the first call and shared by reference afterwards. The copies in each list add up to
// exactly 60, the smallest legal deck, so taking a copy out means putting another in. In the first
// deck that is 25 units, 15 spells, 9 sockets, 5 items, 2 traps and 4 majors. Castles and relics
// may repeat between decks, but champions may not.
const std::vector<StarterDeck>& starterDecks() {
  static const std::vector<StarterDeck> decks = {
      {"Hearts of the Sanctum",
       "hero_king_hearts",
       "castle_king_hearts",
       "relic_zephyn_wellspring",
       {{"unit_white_001", 4},
        {"unit_white_007", 4},
        {"unit_white_014", 3},
        {"unit_white_002", 3},
        {"unit_white_field_chaplain", 2},
        {"unit_white_shieldwall_captain", 2},
        {"unit_white_bell_ringer", 2},
        {"unit_white_night_watch", 2},
        {"unit_white_royal_herald", 2},
        {"unit_white_cathedral_acolyte", 1},
        {"spell_white_041", 4},
        {"spell_white_043", 3},
        {"spell_white_044", 2},
        {"spell_white_045", 2},
        {"spell_white_purify", 2},
        {"spell_white_mending_chorus", 2},
        {"socket_white_051", 3},
        {"socket_white_063", 2},
        {"socket_white_067", 2},
        {"socket_white_sanctuary_bell", 2},
        {"item_health_potion", 3},
        {"item_sword_of_dawn", 2},
        {"trap_white_binding_light", 2},
        {"major_14_temperance", 1},
        {"major_17_the_star", 1},
        {"major_02_the_high_priestess", 1},
        {"major_05_the_hierophant", 1}}},
      {"Shadows of the Spade",
       "hero_jack_spades_akazuken",
       "castle_king_spades",
       "relic_blood_chalice",
       {{"unit_black_028", 4},
        {"unit_black_030", 3},
        {"unit_black_031", 4},
        {"unit_black_032", 4},
        {"unit_black_039", 2},
        {"unit_black_hex_weaver", 2},
        {"unit_black_wailing_spirit", 2},
        {"unit_black_dread_banshee", 2},
        {"unit_black_024", 3},
        {"unit_black_hemomancer", 3},
        {"spell_black_046", 4},
        {"spell_black_047", 3},
        {"spell_black_venom_cloud", 3},
        {"spell_black_unravel", 2},
        {"spell_black_048", 2},
        {"spell_black_dark_strike", 2},
        {"trap_black_snare", 3},
        {"socket_black_grave_pact", 2},
        {"socket_black_shadow_ambush", 2},
        {"item_shadow_blade", 3},
        {"item_moonlit_ward_plate", 2},
        {"major_18_the_moon", 1},
        {"major_13_death", 1},
        {"major_15_the_devil", 1}}},
      {"Iron Warband",
       "hero_king_clubs",
       "castle_queen_clubs",
       "relic_zephyn_wellspring",
       {{"unit_black_021", 4},
        {"unit_black_022", 4},
        {"unit_black_026", 4},
        {"unit_clubs_ogre_brute", 3},
        {"unit_clubs_war_drummer", 3},
        {"unit_clubs_warcaller", 2},
        {"unit_clubs_twin_blade", 3},
        {"unit_clubs_lancer", 2},
        {"unit_black_033", 2},
        {"unit_clubs_black_commander", 2},
        {"unit_clubs_troll_bruiser", 2},
        {"spell_neutral_sharpen_blade", 4},
        {"spell_clubs_war_cry", 4},
        {"spell_clubs_iron_skin", 3},
        {"spell_clubs_battle_fury", 2},
        {"spell_neutral_stone_barricade", 2},
        {"item_iron_buckler", 3},
        {"item_bloodletter_axe", 2},
        {"socket_black_war_drums", 2},
        {"trap_neutral_rust_spores", 2},
        {"socket_neutral_watchtower", 2},
        {"major_07_the_chariot", 1},
        {"major_04_the_emperor", 1},
        {"major_08_strength", 1}}},
      {"Diamond Exchange",
       "hero_jack_diamonds",
       "castle_jack_diamonds",
       "relic_merchants_ledger",
       {{"unit_neutral_greedy_goblin", 4},
        {"unit_neutral_coin_forge_golem", 3},
        {"unit_diamonds_tax_collector", 4},
        {"unit_diamonds_spymaster", 3},
        {"unit_diamonds_greed_knight", 3},
        {"unit_black_025", 3},
        {"unit_diamonds_wind_dancer", 2},
        {"unit_diamonds_quartermaster", 2},
        {"unit_diamonds_fortune_teller", 3},
        {"unit_diamonds_marsh_wisp", 2},
        {"spell_white_sacred_tithe", 3},
        {"spell_neutral_mercantile_pact", 3},
        {"spell_neutral_jokers_gambit", 2},
        {"spell_diamonds_windfall", 3},
        {"spell_neutral_burst_of_speed", 3},
        {"spell_diamonds_insight", 2},
        {"item_counterfeiters_dagger", 3},
        {"trap_neutral_pickpocket_pit", 3},
        {"socket_neutral_cutpurse", 3},
        {"socket_neutral_tithe_engine", 2},
        {"item_sentinel_lens", 2},
        {"major_10_wheel_of_fortune", 1},
        {"major_00_the_fool", 1}}},
      {"Ashen Legion",
       "hero_king_spades",
       "castle_king_spades",
       "relic_blood_chalice",
       {{"unit_black_021", 4},           {"unit_black_022", 3},           {"unit_black_023", 3},
        {"unit_black_027", 3},           {"unit_black_029", 4},           {"unit_black_036", 2},
        {"unit_black_009", 3},           {"unit_clubs_fire_imp", 3},      {"unit_black_grave_caller", 2},
        {"unit_black_soul_reaver", 2},   {"unit_black_mind_flayer", 2},   {"spell_black_049", 4},
        {"spell_black_050", 4},          {"spell_black_dark_tithe", 3},   {"spell_black_haunted_grounds", 2},
        {"spell_black_046", 3},          {"socket_black_retribution", 2}, {"socket_black_vengeful_spirit", 2},
        {"socket_black_necromancy", 2},  {"trap_black_grave_mine", 3},    {"trap_black_pitfall", 1},
        {"socket_black_mirror_ward", 1}, {"major_12_the_hanged_man", 1},  {"major_15_the_devil", 1}}},
      {"Arcane Court",
       "hero_queen_diamonds",
       "castle_queen_diamonds",
       "relic_scholars_codex",
       {{"unit_white_010", 3},
        {"unit_diamonds_arcane_broker", 3},
        {"unit_diamonds_storm_caller", 2},
        {"unit_diamonds_runesmith", 3},
        {"unit_diamonds_mad_oracle", 3},
        {"unit_white_011", 2},
        {"unit_diamonds_phoenix_ember", 2},
        {"unit_diamonds_river_shrine", 2},
        {"major_01_the_magician", 1},
        {"major_21_the_world", 1},
        {"major_09_the_hermit", 1},
        {"major_06_the_lovers", 1},
        {"spell_neutral_zephyn_severance", 3},
        {"spell_neutral_planar_swap", 2},
        {"spell_neutral_karmic_balance", 3},
        {"spell_diamonds_twin_severance", 1},
        {"spell_diamonds_unveil", 2},
        {"spell_black_cinder_rain", 2},
        {"spell_clubs_fire_totem", 2},
        {"spell_clubs_timber_bridge", 1},
        {"spell_clubs_thicket", 1},
        {"socket_neutral_spell_ward", 3},
        {"socket_neutral_counter_rune", 2},
        {"socket_neutral_archive", 2},
        {"socket_neutral_echo_chamber", 2},
        {"trap_neutral_rune_seal", 2},
        {"trap_neutral_counter_snare", 1},
        {"item_ember_charm", 2},
        {"item_spirit_blade", 1},
        {"major_11_justice", 1},
        {"major_16_the_tower", 1},
        {"major_19_the_sun", 1},
        {"major_20_judgement", 1}}},
  };
  return decks;
}

class ShippedDecks : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the catalogue is loaded a single time. The sandbox
  // lasts just for the load; the tests afterwards use the cards held in the static vector.
  static void SetUpTestSuite() {
    test::DatabaseSandbox sandbox;
    catalogue = test::loadShippedCatalogue(sandbox);
  }
  // Lets go of the cards when the suite ends, instead of leaving them to static destruction at
  // program exit.
  static void TearDownTestSuite() { catalogue.clear(); }

  static inline std::vector<CardRef> catalogue;
};

TEST_F(ShippedDecks, SixLegalDecksCanBeBuiltFromTheCatalogue) {
  ASSERT_EQ(starterDecks().size(), 6u);
  std::set<std::string> champions;
  for (const auto& deck : starterDecks()) {
    // Adds the deck's name to any failure inside this pass of the loop, which the checks
    // themselves do not mention.
    SCOPED_TRACE(deck.name);
    DeckDraft draft(catalogue, deck.name, deck.champion, deck.castle, deck.relic);
    // The three choices are asserted because the lines below dereference them; an id missing from
    // the catalogue ends the test here.
    ASSERT_NE(draft.selectedChampion(), nullptr);
    ASSERT_NE(draft.selectedCastle(), nullptr);
    ASSERT_NE(draft.selectedRelic(), nullptr);
    EXPECT_TRUE(draft.selectedChampion()->stats->isHeroUnit);
    EXPECT_TRUE(draft.selectedCastle()->stats->isCastle);
    for (const auto& [id, copies] : deck.cards) {
      const auto card = draft.getCard(id);
      ASSERT_NE(card, nullptr) << id;
      EXPECT_FALSE(card->isToken()) << id;
      // Copies go in singly so that addCard applies the limit to each. A list asking for two of a
      // major arcana fails on the second add, with the card's id in the output.
      for (int copy = 0; copy < copies; ++copy) EXPECT_TRUE(draft.addCard(*card)) << id;
    }
    EXPECT_TRUE(draft.isValid());
    // Stricter than isValid, which lets warnings pass: a starter deck must also have enough units,
    // some spells and a relic. The message is streamed just when the check fails, so front() is
    // not called on an empty list.
    EXPECT_TRUE(draft.validationIssues().empty()) << draft.validationIssues().front().message;
    champions.insert(deck.champion);
  }
  EXPECT_EQ(champions.size(), 6u);
}

// Distinct plans: no two decks share more than a fifth of their cards.
TEST_F(ShippedDecks, StarterDecksHardlyOverlap) {
  const auto& decks = starterDecks();
  for (std::size_t a = 0; a < decks.size(); ++a) {
    // Starting at a + 1 visits each pair once and never compares a deck with itself: 15 pairs for
    // six decks.
    for (std::size_t b = a + 1; b < decks.size(); ++b) {
      std::set<std::string> first;
      for (const auto& [id, copies] : decks[a].cards) first.insert(id);
      std::size_t shared = 0;
      // Counts distinct ids, not copies, and leaves champion, castle and relic out of the
      // comparison.
      for (const auto& [id, copies] : decks[b].cards) shared += first.contains(id) ? 1 : 0;
      // Multiplying by five avoids the rounding of an integer division. For two lists of 24
      // entries, 4 shared ids give 20 and pass, while 5 give 25 and fail.
      EXPECT_LE(shared * 5, std::min(decks[a].cards.size(), decks[b].cards.size()))
          << decks[a].name << " / " << decks[b].name;
    }
  }
}

}  // namespace
}  // namespace zv
