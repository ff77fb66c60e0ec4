/*
 * Pins down the scenario library's built-in test catalogue, so that a changed, lost or reordered
 * record fails a check. The checks narrow from the whole to the single record: identity and order
 * first, then counts of shared values, then rules that hold for each board, then a few records
 * compared field by field. Expected records are built locally from a common baseline plus
 * overrides and compared with what the library returns. The last test also loads the shipped
 * battle files and looks up their card ids in the shipped card catalogue. It replaces process-wide
 * state to do so and resets it afterwards.
 */
#include "scenarios/definitions/catalogue_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"

// The built-in test catalogue as a whole: the twenty lists before the story battles.
namespace zv {
namespace {

// Equals the sum of the twenty list sizes in the order test. Adding or removing a record means
// changing this number, that list's count and whichever value counts the record falls under.
constexpr std::size_t kCatalogueSize = 122;

// Takes the first 122 entries of the library, so what follows them, the story battles, stays out
// of the counts. It relies on the catalogue coming first in library order.
std::vector<ScenarioRef> catalogue() {
  const auto& all = ScenarioLibrary::builtInScenarios();
  return {all.begin(), all.begin() + kCatalogueSize};
}

// Counts over the 122 catalogue records, not the full library. count_if yields a signed number,
// and the cast makes it comparable with the unsigned literals in the tests.
std::size_t countWhere(const std::function<bool(const ScenarioDefinition&)>& test) {
  const auto records = catalogue();
  return static_cast<std::size_t>(
      std::count_if(records.begin(), records.end(), [&](const ScenarioRef& record) { return test(*record); }));
}

// Searches the full built-in list, story battles included. The reference points at the library's
// own record, so a test that wants to alter fields has to take a copy first.
const ScenarioDefinition& record(const std::string& id) {
  for (const ScenarioRef& scenario : ScenarioLibrary::builtInScenarios())
    if (scenario->id == id) return *scenario;
  // Throwing puts a mistyped or renamed id into the test failure, and leaves callers no null case
  // to handle.
  throw std::runtime_error("no built-in scenario " + id);
}

// The passive opponent, spelled out here rather than taken from the code under test.
ScenarioAISettings passive() {
  ScenarioAISettings settings;
  settings.useScriptedAI = true;
  settings.player1Actions = {ScenarioAction{}};
  settings.player2Actions = {ScenarioAction{}};
  settings.loopActions = true;
  settings.actionDelayMs = 300;
  settings.verboseLogging = true;
  return settings;
}

// Baseline that the representative records start from; a test then overrides just the fields in
// which its record differs. Fields not set here keep the struct's defaults, and the description
// stays empty because expectRecord compares without it.
ScenarioDefinition shared(const std::string& id, const std::string& name, const std::string& category) {
  ScenarioDefinition s;
  s.id = id;
  s.name = name;
  s.category = category;
  s.aiFlow = 5;
  s.playerChampionPos = Position{13, 7};
  s.playerCastlePos = Position{14, 7};
  s.aiChampionPos = Position{1, 7};
  s.aiCastlePos = Position{0, 7};
  s.neverComplete = true;
  s.aiSettings = passive();
  return s;
}

// Leaves out hit points and items unless given, so a unit placed without them equals a record's
// unit only if that one has no override and no equipment either.
ScenarioUnit placed(Player owner, const std::string& cardId, Position cell, std::optional<int> hp = std::nullopt,
                    std::vector<std::string> items = {}) {
  return ScenarioUnit{.position = cell, .cardId = cardId, .owner = owner, .overrideHp = hp, .equippedItemIds = items};
}

void expectRecord(const ScenarioDefinition& expected) {
  SCOPED_TRACE(expected.id);
  // A copy, because the description is cleared below and the library's record must keep its own.
  ScenarioDefinition actual = record(expected.id);
  EXPECT_FALSE(actual.description.empty());
  actual.description.clear();
  // The JSON comparison gives a readable difference on failure. The struct comparison after it
  // also covers values the JSON form leaves out.
  EXPECT_EQ(actual.toJson(), expected.toJson());
  EXPECT_EQ(actual, expected);
}

TEST(BuiltInCatalogue, IdsAndNamesAreDistinctAndNoneIsAStoryBattleId) {
  std::set<std::string> ids;
  std::set<std::string> names;
  for (const ScenarioRef& scenario : catalogue()) {
    // insert reports false in its second member when the value is already present, so the message
    // names the repeated id or name itself.
    EXPECT_TRUE(ids.insert(scenario->id).second) << scenario->id;
    EXPECT_TRUE(names.insert(scenario->name).second) << scenario->name;
  }
  EXPECT_EQ(ids.size(), kCatalogueSize);
  // Guards the cut after 122 records: if the catalogue shrank, story battles would slide into the
  // slice.
  for (const auto& story :
       {"story_nocastle_duel", "story_custom_glade", "story_grand_battlefield", "story_rect_battlefield"})
    EXPECT_FALSE(ids.contains(story));
}

TEST(BuiltInCatalogue, ListsHoldTheirRecordsInLibraryOrder) {
  // Pairs the first id of each list with the list's length. A reordering within a list that keeps
  // its first record goes unnoticed here, but an insertion or removal shifts the start of every
  // later list.
  const std::vector<std::pair<std::string, std::size_t>> firstAndCount = {
      {"battle_ability_heal_target_basic", 17},
      {"akazuken_on_kill_buff_refresh", 4},
      {"multi_attack_basic", 8},
      {"item_equip_basic", 10},
      {"sunblade_equip_stats", 4},
      {"moonplate_phase_transition", 3},
      {"spell_mass_heal_test", 4},
      {"spell_dark_bolt_test", 4},
      {"spell_zephyn_severance_test", 14},
      {"shield_protection_blessing", 3},
      {"socket_soul_shield_test", 2},
      {"socket_holy_barrier_basic", 3},
      {"socket_battle_banner_passive", 3},
      {"socket_combo_banner_shield", 3},
      {"scripted_ai_basic", 6},
      {"water_movement_basic", 3},
      {"multi_tile_dragon_movement", 4},
      {"gold_basic_kill", 20},
      {"coin_forge_basic", 5},
      {"thorns_ranged_no_trigger", 2},
  };
  const auto records = catalogue();
  // Running start index of the current list: 0 for the first, 17 for the second, 17 + 4 = 21 for
  // the third, and 120 for the last, whose two records bring it to 122.
  std::size_t at = 0;
  for (const auto& [first, count] : firstAndCount) {
    // Must stop the test, not just record a failure, since the next line indexes with this value.
    ASSERT_LT(at, records.size());
    EXPECT_EQ(records[at]->id, first);
    at += count;
  }
  EXPECT_EQ(at, kCatalogueSize);
  EXPECT_EQ(records.back()->id, "thorns_melee_triggers");
  // Both calls must yield the same object. record() hands out references into that list and
  // depends on it staying in place.
  EXPECT_EQ(&ScenarioLibrary::builtInScenarios(), &ScenarioLibrary::builtInScenarios());
}

TEST(BuiltInCatalogue, SharedValuesHoldInTheCountsTheCatalogueGives) {
  using D = const ScenarioDefinition&;
  // The two phase counts add up to 122, so between them they cover the catalogue: 72 + 50.
  EXPECT_EQ(countWhere([](D s) { return s.startPhase == GamePhase::battlePhase; }), 72u);
  EXPECT_EQ(countWhere([](D s) { return s.startPhase == GamePhase::mainPhase; }), 50u);
  EXPECT_EQ(countWhere([](D s) { return s.startTurnNumber == 2; }), 12u);
  EXPECT_EQ(countWhere([](D s) { return s.startTurnNumber == 3; }), 3u);
  EXPECT_EQ(countWhere([](D s) { return s.startTurnNumber == 4; }), 2u);
  // With nothing outside 1 to 4, the three counts above leave 122 - 12 - 3 - 2 = 105 records
  // starting on turn 1.
  EXPECT_EQ(countWhere([](D s) { return s.startTurnNumber < 1 || s.startTurnNumber > 4; }), 0u);
  EXPECT_EQ(countWhere([](D s) { return s.playerFlow != 10; }), 38u);
  const std::set<int> otherFlows{0, 1, 3, 5, 15, 20};
  // Says which values the 38 differing records may use; a new value has to be added to the set on
  // purpose.
  EXPECT_EQ(countWhere([&](D s) { return s.playerFlow != 10 && !otherFlows.contains(s.playerFlow); }), 0u);
  EXPECT_EQ(countWhere([](D s) { return !s.playerHandCardIds.empty(); }), 45u);
  EXPECT_EQ(countWhere([](D s) { return !s.aiHandCardIds.empty(); }), 0u);
  EXPECT_EQ(countWhere([](D s) { return !s.playerScrapCardIds.empty() || !s.aiScrapCardIds.empty(); }), 1u);
  EXPECT_EQ(countWhere([](D s) { return !s.socketedCards.empty(); }), 11u);
  EXPECT_EQ(countWhere([](D s) { return !s.tileOverrides.empty(); }), 3u);
  EXPECT_EQ(countWhere([](D s) { return !s.skipSetup; }), 0u);
  // Moved and unset positions are counted apart, as an empty optional can't be dereferenced. The
  // remaining 122 - 24 - 4 = 94 records keep the player champion at {13, 7}.
  EXPECT_EQ(countWhere([](D s) { return s.playerChampionPos && *s.playerChampionPos != Position{13, 7}; }), 24u);
  EXPECT_EQ(countWhere([](D s) { return !s.playerChampionPos; }), 4u);
  EXPECT_EQ(countWhere([](D s) { return s.playerCastlePos && *s.playerCastlePos != Position{14, 7}; }), 2u);
  EXPECT_EQ(countWhere([](D s) { return !s.playerCastlePos; }), 2u);
  // Here the optional itself is compared, and an empty one differs from any position, so an unset
  // opponent base would be counted too.
  EXPECT_EQ(countWhere([](D s) { return s.aiChampionPos != Position{1, 7}; }), 5u);
  EXPECT_EQ(countWhere([](D s) { return s.aiCastlePos != Position{0, 7}; }), 3u);
  EXPECT_EQ(countWhere([](D s) { return s.aiEnabled; }), 2u);
  EXPECT_EQ(countWhere([](D s) { return s.autoAdvancePhase; }), 18u);
  EXPECT_EQ(countWhere([](D s) { return !s.neverComplete; }), 17u);
  // No catalogue record may use these options. Listing them in one zero count makes the first
  // record that sets one fail here.
  EXPECT_EQ(countWhere([](D s) {
              return s.noCastle || s.playerAsChampion || s.customMap || s.pvpStandard || s.randomDeck ||
                     s.customBoardSize || s.customBoardWidth || s.customBoardHeight || s.playerChampionCardId ||
                     s.story || !s.championEquipmentIds.empty() || !s.randomDeckExclude.empty();
            }),
            0u);
  // An optional without a value is unequal to any settings, so the 20 records without settings,
  // counted next, don't enter the other counts.
  EXPECT_EQ(countWhere([](D s) { return s.aiSettings == passive(); }), 87u);
  EXPECT_EQ(countWhere([](D s) { return !s.aiSettings; }), 20u);
  EXPECT_EQ(countWhere([](D s) { return s.aiSettings == ScenarioAISettings::attackAdjacent(); }), 7u);
  EXPECT_EQ(countWhere([](D s) { return s.aiSettings == ScenarioAISettings::attackPlayerChampion(); }), 3u);
  EXPECT_EQ(countWhere([](D s) { return s.aiSettings == ScenarioAISettings::focusLowHp(); }), 1u);
  EXPECT_EQ(countWhere([](D s) { return s.aiSettings == ScenarioAISettings::withPersonality(); }), 1u);
}

TEST(BuiltInCatalogue, OpponentFlowIsTenInTheListsThatSayItAndFiveElsewhere) {
  const std::set<std::string> tenFlowCategories{"Zephyn Sockets",        "Scripted AI", "Water Movement",
                                                "Multi-Tile Units",      "Gold System", "Counterfeiter's Dagger (Gold)",
                                                "Thorns (Jack of Clubs)"};
  // Records whose flow doesn't follow from their category, keyed by id.
  const std::map<std::string, int> exceptions{{"multi_attack_ai", 10},
                                              {"item_on_death", 10},
                                              {"moonplate_moon_phase", 10},
                                              {"divine_intervention_basic", 10},
                                              {"divine_intervention_expiration", 10},
                                              {"spell_fire_totem_full_nova", 10},
                                              {"shield_bonus_removal", 10},
                                              {"socket_combo_all_three", 15}};
  for (const ScenarioRef& s : catalogue()) {
    // The id is looked up first and wins over the category, which in turn wins over the default of
    // five. So item_on_death expects 10 by exception, while a record of its category that isn't
    // listed expects 5.
    const auto exception = exceptions.find(s->id);
    const int expected = exception != exceptions.end()             ? exception->second
                         : tenFlowCategories.contains(s->category) ? 10
                                                                   : 5;
    EXPECT_EQ(s->aiFlow, expected) << s->id;
  }
}

TEST(BuiltInCatalogue, EachRecordHasAPlayableBoard) {
  for (const ScenarioRef& s : catalogue()) {
    SCOPED_TRACE(s->id);
    EXPECT_FALSE(s->description.empty());
    EXPECT_NE(s->category, "General");
    // One set for bases and units together, so a unit may not share a cell with a base any more
    // than with another unit.
    PositionSet taken;
    for (const auto& base : {s->playerChampionPos, s->playerCastlePos, s->aiChampionPos, s->aiCastlePos}) {
      // Unset bases reserve no cell, which is what lets a record put a unit on the usual champion
      // cell {13, 7}.
      if (base) {
        EXPECT_TRUE(taken.insert(*base).second) << *base;
      }
    }
    for (const ScenarioUnit& unit : s->boardUnits) {
      // Compares the one position stored per unit; further cells that a larger unit may cover
      // aren't looked at.
      EXPECT_TRUE(taken.insert(unit.position).second) << unit.cardId << " at " << unit.position;
      EXPECT_TRUE(unit.position.row >= 0 && unit.position.row < 15 && unit.position.col >= 0 && unit.position.col < 15)
          << unit.position;
    }
    // Keyed by owner and index, so both players may fill slot 0, but one player may not fill it
    // twice.
    std::set<std::pair<Player, int>> slots;
    for (const ScenarioSocketCard& card : s->socketedCards) {
      // Ends the test when the index is missing, because the checks below dereference it.
      ASSERT_TRUE(card.slotIndex.has_value());
      EXPECT_GE(*card.slotIndex, 0);
      EXPECT_LE(*card.slotIndex, 2);
      EXPECT_TRUE(slots.insert({card.owner, *card.slotIndex}).second);
      EXPECT_TRUE(card.isEnabled);
    }
  }
}

// Fields equal to what the reader would fill in are left out of the JSON, and the round trip shows
// that nothing is lost by that. The totals tie in with the value counts above.
TEST(BuiltInCatalogue, TheJsonFormWritesOnlyWhatDiffersFromTheReader) {
  std::size_t startPhase = 0;
  std::size_t aiSettings = 0;
  for (const ScenarioRef& s : catalogue()) {
    const Json json = s->toJson();
    EXPECT_FALSE(json.contains("skipSetup")) << s->id;
    EXPECT_TRUE(json.contains("category")) << s->id;
    startPhase += json.contains("startPhase");
    aiSettings += json.contains("aiSettings");
    EXPECT_EQ(ScenarioDefinition::fromJson(json), *s) << s->id << " reads back as itself";
  }
  // Just the 72 battle-phase records write a phase; the 50 main-phase ones omit it.
  EXPECT_EQ(startPhase, 72u);
  // 122 records less the 20 without settings.
  EXPECT_EQ(aiSettings, 102u);
}

TEST(BuiltInCatalogue, TheTwoHolyBarrierRecordsDifferOnlyInIdNameAndDescription) {
  ScenarioDefinition basic = record("socket_holy_barrier_basic");
  ScenarioDefinition oneShot = record("socket_holy_barrier_oneshot");
  EXPECT_NE(basic.description, oneShot.description);
  // The loop blanks the three fields allowed to differ, in local copies, so that plain equality
  // then covers all the others.
  for (ScenarioDefinition* s : {&basic, &oneShot}) {
    s->id.clear();
    s->name.clear();
    s->description.clear();
  }
  EXPECT_EQ(basic, oneShot);
}

TEST(BuiltInCatalogue, SixRecordsLeaveABasePositionUnsetAndPlaceAUnitInItsStead) {
  for (const char* id : {"dagger_drain_champion_hit", "dagger_drain_castle_hit", "dagger_no_drain_normal_unit",
                         "dagger_drain_zero_gold"}) {
    const ScenarioDefinition& s = record(id);
    EXPECT_FALSE(s.playerChampionPos) << id;
    // Compares the whole unit, equipment included, and requires it to be first in the list. It
    // stands at {13, 7}, the cell where the baseline puts the player champion.
    EXPECT_EQ(s.boardUnits.front(),
              placed(Player::player1, "hero_queen_hearts", {13, 7}, std::nullopt, {"item_counterfeiters_dagger"}))
        << id;
  }
  for (const char* id : {"gold_black_market_ability", "gold_earn_and_spend"}) {
    const ScenarioDefinition& s = record(id);
    EXPECT_FALSE(s.playerCastlePos) << id;
    // Unlike the dagger records, the castle unit may be anywhere in the list, so it is searched
    // for rather than read from the front.
    EXPECT_NE(
        std::find(s.boardUnits.begin(), s.boardUnits.end(), placed(Player::player1, "castle_jack_diamonds", {13, 5})),
        s.boardUnits.end())
        << id;
  }
}

// Each block builds its expected record in its own scope. List order counts in the comparison, so
// units, tiles and sockets must be added in the order the record has them.
TEST(BuiltInCatalogue, TheRepresentativeRecordsHoldExactlyTheirFields) {
  {
    auto s = shared("thorns_ranged_no_trigger", "Thorns: Ranged Attacker (no trigger)", "Thorns (Jack of Clubs)");
    s.startPhase = GamePhase::battlePhase;
    s.aiFlow = 10;
    s.autoAdvancePhase = true;
    s.boardUnits = {placed(Player::player2, "hero_jack_clubs", {7, 7}),
                    placed(Player::player1, "unit_white_002", {8, 8})};
    expectRecord(s);
  }
  {
    auto s = shared("multi_tile_dragon_movement", "Multi-Tile: 2x2 Dragon Movement", "Multi-Tile Units");
    s.startPhase = GamePhase::battlePhase;
    s.aiFlow = 10;
    s.boardUnits = {placed(Player::player1, "unit_black_038", {8, 7})};
    // The barricades occupy {6, 5}, {6, 6}, {6, 8} and {6, 9}, leaving a gap of one cell at {6, 7}
    // in front of the 2x2 unit.
    for (const Position cell : {Position{6, 5}, Position{6, 6}, Position{6, 8}, Position{6, 9}})
      s.boardUnits.push_back(placed(Player::player1, "token_stone_barricade", cell));
    expectRecord(s);
  }
  {
    auto s = shared("water_movement_channel", "Water: Cannot Cross 2-Wide Channel", "Water Movement");
    s.startPhase = GamePhase::battlePhase;
    s.aiFlow = 10;
    s.boardUnits = {placed(Player::player1, "unit_white_011", {10, 3})};
    // Water covers 8 and 9 in the first coordinate and 1 to 4 in the second: two cells deep, four
    // long, directly beside the unit at {10, 3}.
    for (const Position cell : {Position{8, 1}, Position{9, 1}, Position{8, 2}, Position{9, 2}, Position{8, 3},
                                Position{9, 3}, Position{8, 4}, Position{9, 4}})
      s.tileOverrides.push_back(ScenarioTileOverride{.position = cell, .tileType = TileType::water});
    expectRecord(s);
  }
  {
    auto s = shared("spell_zephyn_severance_test", "Zephyn Severance: Destroy Socket", "Spells - Neutral");
    s.playerFlow = 15;
    s.playerHandCardIds = {"spell_neutral_zephyn_severance", "spell_neutral_zephyn_severance"};
    s.boardUnits = {placed(Player::player1, "hero_queen_hearts", {10, 7}),
                    placed(Player::player2, "unit_black_021", {8, 7})};
    // Fills all three slots of the second player and one of the first. Just the first card is set
    // face up; the others keep the default.
    s.socketedCards = {
        ScenarioSocketCard{.cardId = "socket_white_067", .owner = Player::player2, .slotIndex = 0, .isFaceUp = true},
        ScenarioSocketCard{.cardId = "socket_white_063", .owner = Player::player2, .slotIndex = 1},
        ScenarioSocketCard{.cardId = "socket_white_051", .owner = Player::player2, .slotIndex = 2},
        ScenarioSocketCard{.cardId = "socket_white_063", .owner = Player::player1, .slotIndex = 0}};
    expectRecord(s);
  }
  {
    auto s = shared("spell_karmic_balance_test", "Karmic Balance: Heal & Damage", "Spells - Neutral");
    s.playerFlow = 20;
    s.playerHandCardIds = {"spell_neutral_karmic_balance", "spell_neutral_karmic_balance"};
    // Both scrap piles are filled here, and the count test above admits a single catalogue record
    // with a card in either pile.
    s.playerScrapCardIds = {"spell_white_041", "spell_white_043"};
    s.aiScrapCardIds = {"spell_black_048"};
    s.boardUnits = {placed(Player::player1, "hero_queen_hearts", {10, 6}),
                    placed(Player::player1, "hero_jack_diamonds", {11, 8}, 3),
                    placed(Player::player2, "unit_black_021", {5, 6}),
                    placed(Player::player2, "unit_black_022", {6, 8})};
    expectRecord(s);
  }
  {
    auto s = shared("scripted_ai_basic", "Scripted AI: Basic Actions", "Scripted AI");
    s.startPhase = GamePhase::battlePhase;
    s.aiFlow = 10;
    s.boardUnits = {placed(Player::player2, "hero_king_clubs", {7, 7}),
                    placed(Player::player1, "unit_white_001", {9, 7})};
    // Built from scratch instead of from passive(): the delay is 500 rather than 300, and the
    // first player's action list stays empty.
    ScenarioAISettings script;
    script.useScriptedAI = true;
    script.loopActions = true;
    script.actionDelayMs = 500;
    script.verboseLogging = true;
    // The king moves from {7, 7} to {8, 7}, one cell short of the unit at {9, 7}, attacks that
    // cell, then passes. With looping on, the same fixed positions come round again.
    script.player2Actions = {ScenarioAction{.type = ScenarioActionType::move,
                                            .unitId = "hero_king_clubs",
                                            .targetPosition = Position{8, 7},
                                            .targetType = ScenarioTargetType::fixed,
                                            .label = "Move to attack range"},
                             ScenarioAction{.type = ScenarioActionType::attack,
                                            .unitId = "hero_king_clubs",
                                            .targetPosition = Position{9, 7},
                                            .targetType = ScenarioTargetType::fixed,
                                            .manifest = "crush",
                                            .label = "Attack with crush"},
                             ScenarioAction{.type = ScenarioActionType::pass, .label = "Wait for next turn"}};
    s.aiSettings = script;
    expectRecord(s);
  }
  {
    auto s = shared("item_on_death", "Item: Items Lost on Death", "Item System");
    s.startPhase = GamePhase::battlePhase;
    s.playerFlow = 5;
    s.aiFlow = 10;
    s.boardUnits = {
        placed(Player::player1, "hero_jack_diamonds", {5, 7}, 3, {"item_sword_of_dawn", "item_health_potion"}),
        placed(Player::player2, "hero_king_clubs", {4, 7})};
    s.aiEnabled = true;
    s.neverComplete = false;
    // The baseline has already set the passive opponent, so it has to be removed for this record
    // to match.
    s.aiSettings.reset();
    expectRecord(s);
  }
  {
    auto s = shared("dagger_drain_castle_hit", "Counterfeiter's Dagger: Castle Hit", "Counterfeiter's Dagger (Gold)");
    s.startPhase = GamePhase::battlePhase;
    s.aiFlow = 10;
    s.aiGold = 5;
    s.boardUnits = {
        placed(Player::player1, "hero_queen_hearts", {13, 7}, std::nullopt, {"item_counterfeiters_dagger"})};
    // Cleared because the queen of hearts stands on that cell as a board unit. The opponent's
    // castle is moved to {12, 7}, right next to her.
    s.playerChampionPos.reset();
    s.aiCastlePos = Position{12, 7};
    expectRecord(s);
  }
}

// Every card a built-in record names, on the board, in a hand, a scrap pile or a socket.
std::set<std::string> namedCardIds(const ScenarioDefinition& s) {
  // A set, so a card held twice, like the two copies in a hand above, is checked once.
  std::set<std::string> ids(s.playerHandCardIds.begin(), s.playerHandCardIds.end());
  // Pointers let one loop walk the four lists without copying them. Cards excluded from random
  // decks count as named too.
  for (const auto* list : {&s.aiHandCardIds, &s.playerScrapCardIds, &s.aiScrapCardIds, &s.randomDeckExclude})
    ids.insert(list->begin(), list->end());
  for (const ScenarioUnit& unit : s.boardUnits) {
    ids.insert(unit.cardId);
    ids.insert(unit.equippedItemIds.begin(), unit.equippedItemIds.end());
  }
  for (const ScenarioSocketCard& card : s.socketedCards) ids.insert(card.cardId);
  if (s.playerChampionCardId) ids.insert(*s.playerChampionCardId);
  if (s.story) ids.insert(s.story->forceStartingHand.begin(), s.story->forceStartingHand.end());
  return ids;
}

TEST(BuiltInCatalogue, EveryCardABuiltInOrShippedRecordNamesIsInTheShippedCatalogue) {
  test::DatabaseSandbox sandbox;
  std::set<std::string> shipped;
  for (const CardRef& card : test::loadShippedCatalogue(sandbox)) shipped.insert(card->id);
  // Without this stop, an empty catalogue would report every named card as a separate failure.
  ASSERT_FALSE(shipped.empty());

  std::vector<ScenarioRef> records = ScenarioLibrary::builtInScenarios();
  {
    // The shipped battle files, read the way the library reads them.
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    VirtualScheduler scheduler;
    // Drops library state left by earlier tests, so the battles are loaded through the bundle
    // installed just above.
    ScenarioLibrary::resetForTesting();
    runToCompletion(scheduler, ScenarioLibrary::loadJsonBattles());
    const auto all = ScenarioLibrary::scenarios();
    // Copies the list of references, which keeps the records usable after the reset below.
    records = *all;
    // The library and the bundle are process-wide, so both are put back before the checks, where a
    // failed assertion could leave the test early.
    ScenarioLibrary::resetForTesting();
    AssetBundle::setInstance(nullptr);
  }
  // Shows that the shipped files really added records. Otherwise a load that found nothing would
  // let the card check pass on the built-in ones alone.
  ASSERT_GT(records.size(), ScenarioLibrary::builtInScenarios().size());
  for (const ScenarioRef& s : records)
    for (const std::string& id : namedCardIds(*s)) EXPECT_TRUE(shipped.contains(id)) << s->id << " names " << id;
}

}  // namespace
}  // namespace zv
