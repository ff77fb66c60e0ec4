/*
 * Checks the shipped card files as one body of content against the rules that read them. The suite
 * setup loads the catalogue once through the database and once straight from the files, and keeps
 * the results in static members that the tests only read. Most tests then scan those cards for
 * ids, ranks, kinds, keywords and triggers, and two tables list the words that must be found on
 * some card. One test goes further and plays large units out of their base on a real board.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/core/board/board_layout.h"
#include "game/core/models/footprint.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/summon_executor.h"
#include "game/pathfinding/pathfinder.h"
#include "services/card_loader_service.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv {
namespace {

// Every card id that the game's own content refers to: the built-in castles and wall, the story's
// starting collection, the tokens that effects and spells summon, and the cards of the test scenarios.
constexpr std::string_view kReferencedCardIds[] = {
    "token_wall",
    "token_fool",
    "token_fire_totem",
    "token_sentry_ward",
    "token_zombie",
    "token_stone_barricade",
    "castle_jack_diamonds",
    "castle_queen_clubs",
    "castle_king_hearts",
    "relic_zephyn_wellspring",
    "hero_jack_clubs",
    "hero_jack_diamonds",
    "hero_jack_spades_akazuken",
    "hero_king_clubs",
    "hero_king_hearts",
    "hero_queen_hearts",
    "unit_white_001",
    "unit_white_002",
    "unit_white_007",
    "unit_white_010",
    "unit_white_011",
    "unit_white_014",
    "unit_black_009",
    "unit_black_021",
    "unit_black_022",
    "unit_black_023",
    "unit_black_024",
    "unit_black_025",
    "unit_black_026",
    "unit_black_027",
    "unit_black_028",
    "unit_black_029",
    "unit_black_030",
    "unit_black_031",
    "unit_black_032",
    "unit_black_033",
    "unit_black_036",
    "unit_black_038",
    "unit_black_039",
    "unit_black_043",
    "unit_neutral_coin_forge_golem",
    "unit_neutral_greedy_goblin",
    "spell_white_041",
    "spell_white_043",
    "spell_white_044",
    "spell_white_045",
    "spell_white_sacred_tithe",
    "spell_black_046",
    "spell_black_047",
    "spell_black_048",
    "spell_black_049",
    "spell_black_050",
    "spell_neutral_burst_of_speed",
    "spell_neutral_jokers_gambit",
    "spell_neutral_karmic_balance",
    "spell_neutral_mercantile_pact",
    "spell_neutral_planar_swap",
    "spell_neutral_sharpen_blade",
    "spell_neutral_stone_barricade",
    "spell_neutral_zephyn_severance",
    "item_counterfeiters_dagger",
    "item_health_potion",
    "item_moonlit_ward_plate",
    "item_shadow_blade",
    "item_spirit_blade",
    "item_sun_knights_blade",
    "item_sword_of_dawn",
    "socket_white_051",
    "socket_white_063",
    "socket_white_067",
};

// The shipped catalogue, loaded once through the card catalogue service as the game loads it.
class ShippedCatalogue : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the files are parsed a
  // single time. The sandbox, the log capture and the loader end with this function; the tests
  // have only what is stored in the static members, so anything else they need from the database
  // must be fetched here.
  static void SetUpTestSuite() {
    test::DatabaseSandbox sandbox;
    // Has to exist before the load, or the error lines of the load would not be captured.
    log::ScopedCapture capture;
    fileCount = test::addShippedCards(sandbox.assets());
    CardLoaderService loader;
    loaded = sandbox.run(loader.loadAllCards());
    // Taken straight after the load, so that log lines of the later queries and of validation do
    // not count as load errors.
    loadErrors = capture.contains("ERROR loading");
    cards = sandbox.run(loader.getAllCards());
    messages = sandbox.run(loader.validateCards());
    // Reads the same sandbox assets that filled the database, which makes the two lists comparable
    // card by card.
    assetCards = CardLoaderService::readCardAssets(sandbox.assets());
  }
  // Releases the cards when the suite ends, so they are not held by static members until the
  // process exits.
  static void TearDownTestSuite() {
    cards.clear();
    assetCards.clear();
  }

  // A linear search that gives null for an unknown id, so callers check before they dereference.
  // The pointer is borrowed from the list and holds until the suite teardown clears it.
  static const CardModel* find(std::string_view id) {
    for (const auto& card : cards)
      if (card->id == id) return card.get();
    return nullptr;
  }

  // The starting values describe an empty catalogue. Tests that merely loop over the cards would
  // pass on one, which is why several tests also check a minimum count.
  static inline std::size_t fileCount = 0;
  static inline std::int64_t loaded = 0;
  static inline bool loadErrors = false;
  static inline std::vector<CardRef> cards;
  static inline std::vector<std::string> messages;
  // The same files read without the database, as the headless tools read them.
  static inline std::vector<CardRef> assetCards;
};

TEST_F(ShippedCatalogue, LoadsEveryCardFileWithoutAnError) {
  // Without this floor the comparisons below would hold for 0 files, 0 loaded and 0 cards.
  EXPECT_GT(fileCount, 150u);
  EXPECT_FALSE(loadErrors);
  EXPECT_EQ(loaded, static_cast<std::int64_t>(fileCount));
  EXPECT_EQ(cards.size(), fileCount);
}

// The tools that skip the database play with the very catalogue the game reads: same cards, same
// order (ties of a name included), same parsed content.
TEST_F(ShippedCatalogue, ReadStraightFromTheFilesEqualsTheDatabasesCatalogue) {
  // An assertion, since the loop uses one index for both lists and would run past the end of a
  // shorter one.
  ASSERT_EQ(assetCards.size(), cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(assetCards[i]->id, cards[i]->id) << i;
    // Comparing the JSON covers the whole serialised card, so a field that only one of the two
    // routes fills in shows up here.
    EXPECT_EQ(assetCards[i]->toJson(), cards[i]->toJson()) << cards[i]->id;
  }
}

// Castles cost 10 by design and the wall has no effects by design; validation knows both, so every
// shipped card passes it.
TEST_F(ShippedCatalogue, EveryShippedCardPassesValidation) {
  // Compared with an empty list, so that a failure prints the validation messages themselves.
  EXPECT_EQ(messages, std::vector<std::string>{});
  std::size_t castles = 0;
  for (const auto& card : cards)
    if (card->stats && card->stats->isCastle) {
      ++castles;
      EXPECT_EQ(card->cost, 10) << card->id;
    }
  // Keeps the cost check above from passing merely because no card is marked as a castle.
  EXPECT_GE(castles, 4u);
}

// A unit larger than one cell is summoned inside the walled base of its side (the gate is one cell
// wide) and must be able to leave it by its own moves within two turns, from every cell it may be
// summoned on: a flyer passes over the walls but may not end on them.
TEST_F(ShippedCatalogue, EveryLargeUnitSummonedInTheBaseCanLeaveIt) {
  VirtualScheduler scheduler;
  const CardModel* hero = find("hero_king_hearts");
  ASSERT_NE(hero, nullptr);
  // One dimension above 1 is enough: a 2 by 1 unit is tested like a 2 by 2 one.
  std::vector<CardRef> large;
  for (const auto& card : cards)
    if (card->isUnit() && card->stats && (card->stats->width > 1 || card->stats->height > 1)) large.push_back(card);
  ASSERT_FALSE(large.empty());
  const std::vector<Position> walls = getWallPositions(Player::player1);
  // The base is taken as the smallest rectangle around the walls of player one. Both results hold
  // iterators into the wall list, so that list must stay unchanged while they are in use.
  const auto rows =
      std::minmax_element(walls.begin(), walls.end(), [](Position a, Position b) { return a.row < b.row; });
  const auto cols =
      std::minmax_element(walls.begin(), walls.end(), [](Position a, Position b) { return a.col < b.col; });
  // The bounds are inclusive, so a wall cell and the gate between walls still count as inside the
  // base.
  const auto inBase = [&](Position cell) {
    return cell.row >= rows.first->row && cell.row <= rows.second->row && cell.col >= cols.first->col &&
           cell.col <= cols.second->col;
  };
  for (const CardRef& card : large) {
    // Each card gets a game of its own, so nothing that happened to one card's board can block the
    // next.
    GameManager manager(scheduler, GameManagerOptions{.logSink = nullptr});
    const CardRef champion = makeCardRef(*hero);
    manager.initializeGame(MatchSide{.champion = champion, .deck = {card}, .name = "Sun"},
                           MatchSide{.champion = champion, .deck = {card}, .name = "Moon"}, MatchSetupOptions{});
    GameState& state = *manager.gameState;
    // With no walls on the board every unit could walk out and the test would prove nothing.
    ASSERT_NE(state.unitAt(walls.front()), nullptr) << "the standard board has its walls";
    // The cells are asked for once, on the board before the probe stands on it. The probe is
    // lifted again at the end of each round, so every cell is tried on that same board.
    for (const Position& summoned : manager.summonExecutor->getValidPlacementPositions(*card, Player::player1)) {
      const UnitRef unit = makeUnit(card, "large_probe", Player::player1, summoned);
      ASSERT_TRUE(state.placeUnit(unit, summoned)) << card->id << " at " << summoned;
      // Searches move by move: the first turn starts from the summoning cell, the second from
      // every cell the first could reach. The search stops after the turn in which the unit gets
      // out.
      std::vector<Position> frontier{summoned};
      bool left = false;
      for (int turn = 0; turn < 2 && !left; ++turn) {
        // The same cell may be added more than once when several starting cells lead to it; that
        // repeats work but does not change the answer.
        std::vector<Position> next;
        for (const Position& from : frontier) {
          // The unit is taken off the board before its position changes and then put down again,
          // so that the board and the unit agree on where it stands when the pathfinder looks.
          ASSERT_TRUE(state.liftUnit(unit));
          unit->position = from;
          ASSERT_TRUE(state.placeUnit(unit, from));
          for (const auto& [to, path] : Pathfinder(state).getReachablePositions(*unit)) {
            const std::vector<Position> cells = unit->footprintAt(to);
            // The unit is out only when none of its cells lies in the base: a 2 by 2 unit with
            // three cells outside and one in the gate is still inside. Once true, the flag stays
            // true for the remaining destinations.
            left = left || std::none_of(cells.begin(), cells.end(), inBase);
            next.push_back(to);
          }
        }
        frontier = std::move(next);
      }
      EXPECT_TRUE(left) << card->id << " summoned at " << summoned << " never leaves the base";
      // Clears the board for the next summoning cell, where a probe left behind could be in the
      // way.
      ASSERT_TRUE(state.liftUnit(unit));
    }
  }
}

TEST_F(ShippedCatalogue, HoldsEveryReferencedCardId) {
  // A missing id does not stop the loop, so one run names every id that is lacking.
  for (const auto id : kReferencedCardIds) EXPECT_NE(find(id), nullptr) << id;
}

TEST_F(ShippedCatalogue, MatchesTheBuiltInCastlesAndWall) {
  const auto* merchant = find("castle_jack_diamonds");
  const auto* bastion = find("castle_queen_clubs");
  const auto* wall = find("token_wall");
  // Stops the test before a null card is dereferenced below.
  ASSERT_TRUE(merchant && bastion && wall);
  EXPECT_EQ(merchant->name, "Merchant's Stronghold");
  EXPECT_EQ(bastion->name, "War Bastion");
  for (const auto* castle : {merchant, bastion}) {
    EXPECT_EQ(castle->subtype, "castle");
    EXPECT_EQ(castle->cost, 10);
    // The stats are optional, so this must hold before the checks that read them.
    ASSERT_TRUE(castle->stats);
    EXPECT_TRUE(castle->stats->isCastle);
    EXPECT_TRUE(castle->stats->isStructure);
    EXPECT_EQ(castle->stats->hp, 25);
  }
  EXPECT_EQ(wall->rarity, "token");
  ASSERT_TRUE(wall->stats);
  EXPECT_TRUE(wall->stats->isStructure);
  EXPECT_EQ(wall->stats->hp, 10);
  EXPECT_EQ(wall->stats->def, 3);
}

TEST_F(ShippedCatalogue, TokensAreNeverPlainDeckCards) {
  // Works both ways: a token without the prefix fails, and so does a card with the prefix that is
  // not a token.
  for (const auto& card : cards) EXPECT_EQ(card->isToken(), card->id.starts_with("token_")) << card->id;
}

// A hero's experience steps are its printed level × 10: a hero without a level would have every
// threshold at 0 and climb to the top level on its first gain.
TEST_F(ShippedCatalogue, EveryHeroPrintsTheLevelItsExperienceStepsFollow) {
  int heroes = 0;
  for (const auto& card : cards) {
    if (!card->stats || !card->stats->isHeroUnit) continue;
    ++heroes;
    EXPECT_TRUE(card->stats->level.has_value()) << card->id;
    // A printed level of 0 passes the check above, since a value is there, but 0 × 10 gives a step
    // of 0 and fails here.
    EXPECT_GT(card->stats->expToLevel(), 0) << card->id;
  }
  // Guards against a catalogue in which no card is marked as a hero, where the loop would check
  // nothing.
  EXPECT_GE(heroes, 12);
}

TEST_F(ShippedCatalogue, HoldsTheTwentyTwoMajorArcanaEachWithItsCondition) {
  std::set<std::string> numbers;
  for (const auto& card : cards) {
    // A card that leaves the flag out counts as not being one.
    if (!card->isMajorArcana.value_or(false)) continue;
    EXPECT_TRUE(card->specialCondition.has_value()) << card->id;
    numbers.insert(card->cardNumber);
  }
  // The set keeps each number once, so 22 means 22 different numbers; two cards that share a
  // number count as one.
  EXPECT_EQ(numbers.size(), 22u);
}

// Minor arcana numbers read "<suit letter><rank>-<serial>": ranks 1 to 10 and the court (11 jack,
// 12 queen, 13 king).
TEST_F(ShippedCatalogue, EverySuitRunsFromAceToKing) {
  const std::map<std::string, char> letters = {{"diamonds", 'D'}, {"clubs", 'C'}, {"spades", 'S'}, {"hearts", 'H'}};
  std::map<std::string, std::set<int>> ranks;
  for (const auto& card : cards) {
    if (!card->suit) continue;
    // Needed before the lookup below, which throws for a suit that is not in the table.
    ASSERT_TRUE(letters.contains(*card->suit)) << card->id;
    ASSERT_GE(card->cardNumber.size(), 3u) << card->id;
    EXPECT_EQ(card->cardNumber[0], letters.at(*card->suit)) << card->id;
    // Takes the two characters after the suit letter. "H12-1" gives "12" and rank 12; "D1-3" gives
    // "1-", where the conversion stops at the dash and yields 1. Text without a leading digit
    // makes it throw, which fails the test.
    ranks[*card->suit].insert(std::stoi(card->cardNumber.substr(1, 2)));
  }
  std::set<int> all;
  for (int rank = 1; rank <= 13; ++rank) all.insert(rank);
  // Indexing creates an empty set for a suit without cards, so such a suit fails too. A rank that
  // occurs twice is accepted; a missing rank or one outside 1 to 13 is not.
  for (const auto& [suit, letter] : letters) EXPECT_EQ(ranks[suit], all) << suit;
}

TEST_F(ShippedCatalogue, CoversEveryKarmaAndCardKind) {
  std::set<std::string> karmas;
  std::set<std::string> kinds;
  for (const auto& card : cards) {
    karmas.insert(card->karma);
    // This chain gives a card at most one of its four names, and the order decides which: a token
    // unit counts only as "token", so "unit" must come from a card that is neither token, castle
    // nor champion. The checks after the chain run for every card and can add further names.
    if (card->isToken())
      kinds.insert("token");
    else if (card->stats && card->stats->isCastle)
      kinds.insert("castle");
    else if (card->stats && card->stats->isHeroUnit)
      kinds.insert("champion");
    else if (card->isUnit())
      kinds.insert("unit");
    if (card->type == "spell") kinds.insert("spell");
    if (card->isEquipment()) kinds.insert("equipment");
    if (card->type == "item") kinds.insert("item");
    if (card->isTrap()) kinds.insert("trap");
    if (card->isRelic()) kinds.insert("relic");
    // A socket without a configuration adds no name, since nothing tells which of the two kinds it
    // is.
    if (card->isSocket() && card->socketConfig)
      kinds.insert(card->socketConfig->oneShot ? "trigger socket" : "continuous socket");
  }
  // An exact comparison: a fourth karma word fails it just as a missing one does.
  EXPECT_EQ(karmas, (std::set<std::string>{"black", "neutral", "white"}));
  EXPECT_EQ(kinds, (std::set<std::string>{"castle", "champion", "continuous socket", "equipment", "item", "relic",
                                          "spell", "token", "trap", "trigger socket", "unit"}));
}

// A keyword of a rule, with the trigger under which that rule reads it. An empty trigger stands
// for any trigger that puts the effect on a response chain (every trigger but the passive ones).
struct RuleKeyword {
  // Appears only in the failure message, to tell which rule has no card; it plays no part in the
  // match.
  std::string_view rule;
  std::string_view trigger;
  std::string_view keyword;
};

// A row is a promise that some shipped card has this keyword under this trigger, so adding a row
// also needs such a card. Rows are checked separately and one effect may satisfy several:
// "heal_target" under "battle_ability" meets both its battle abilities row and its resolver row.
constexpr RuleKeyword kRuleKeywords[] = {
    // Passive abilities and combat triggers.
    {"passives", "passive", "hover"},
    {"passives", "passive", "flying"},
    {"passives", "passive", "immunity"},
    {"passives", "passive", "double_strike"},
    {"passives", "passive", "lifesteal"},
    {"passives", "passive", "first_strike"},
    {"combat triggers", "on_attack", "push_back"},
    {"combat triggers", "on_attack", "curse"},
    {"combat triggers", "when_attacked", "thorns"},
    {"combat triggers", "when_attacked", "counter_damage"},
    {"combat triggers", "on_hit", "apply_debuff"},
    {"combat triggers", "on_hit", "poison"},
    // Item triggers of an attack.
    {"item gold theft", "on_equipped_unit_attacks", "steal_gold"},
    {"item kill stacks", "on_equipped_unit_kills", "kill_stack"},
    // On-kill effects.
    {"on kill", "on_kill", "rampage"},
    {"on kill", "on_kill", "permanent_buff"},
    {"on kill", "on_kill", "permanent_buff_atk"},
    {"on kill", "on_kill", "permanent_buff_def"},
    {"on kill", "on_kill", "return_to_hand"},
    {"on kill", "on_kill", "draw_card"},
    {"on kill", "on_kill", "draw_cards"},
    {"on kill", "on_kill", "heal_on_kill"},
    {"on kill", "on_kill", "gain_hp_on_kill"},
    {"on kill", "on_kill", "gain_flow"},
    {"on kill", "on_kill", "gain_gold"},
    {"on kill", "on_kill", "apply_buff"},
    {"on kill", "on_kill", "move_to_target_tile"},
    // On-death and on-tribute effects.
    {"on death", "on_death", "return_to_hand"},
    {"on death", "on_death", "damage_all_enemies"},
    {"on death", "on_death", "damage_visible_non_structure_enemies"},
    {"on death", "on_death", "damage_killer"},
    {"on death", "on_death", "draw_card"},
    {"on death", "on_death", "draw_cards"},
    {"on death", "on_death", "summon_token"},
    {"on death", "on_death", "explode"},
    {"on death", "on_death", "transfer_owner_gold_to_killer"},
    {"on tribute", "on_tribute", "gain_flow"},
    // Auras.
    {"auras", "passive", "aura_heal"},
    {"auras", "passive", "aura_damage_reduction"},
    {"auras", "passive", "aura_def_boost"},
    {"auras", "passive", "aura_def"},
    {"auras", "passive", "aura_atk_boost"},
    {"auras", "passive", "aura_atk"},
    {"auras", "passive", "aura_speed_boost"},
    {"auras", "passive", "aura_speed"},
    {"auras", "passive", "aura_buff_all"},
    {"auras", "passive", "aura_buff_all_white"},
    {"auras", "passive", "aura_buff_all_black"},
    {"auras", "passive", "aura_manifest_atk"},
    {"auras", "passive", "aura_manifest_def"},
    {"auras", "passive", "aura_manifest_all"},
    {"auras", "passive", "enemy_def_reduction"},
    {"auras", "passive", "enemy_atk_reduction"},
    // Battle turn triggers and concealment buildups.
    {"battle turn", "on_battle_phase_start", "buff_stats"},
    {"battle turn", "on_battle_phase_start", "heal_self"},
    {"battle turn", "on_battle_phase_end", "stealth_buildup"},
    {"battle turn", "on_battle_phase_end", "invisibility_buildup"},
    // Game start, turn start and summon bonuses.
    {"game start", "on_game_start", "increase_max_flow"},
    {"game start", "on_game_start", "gain_flow"},
    {"game start", "on_game_start", "draw_cards"},
    {"turn start", "on_turn_start", "draw_cards"},
    {"turn start", "on_turn_start", "flow_gain"},
    {"summon bonus", "passive", "summon_bonus_hp"},
    // Activated abilities.
    {"activated abilities", "activated_ability", "discard_for_flow"},
    {"activated abilities", "activated_ability", "draw_cards"},
    {"activated abilities", "activated_ability", "heal_self"},
    {"activated abilities", "activated_ability", "sacrifice_for_damage"},
    {"activated abilities", "activated_ability", "tap_for_buff"},
    {"activated abilities", "activated_ability", "summon_token"},
    // Battle abilities.
    {"battle abilities", "battle_ability", "summon_token"},
    {"battle abilities", "battle_ability", "heal_target"},
    {"battle abilities", "battle_ability", "apply_debuff"},
    {"battle abilities", "battle_ability", "apply_buff_self"},
    {"battle abilities", "battle_ability", "line_aoe_damage"},
    // End of battle phase effects.
    {"end of battle phase", "end_of_battle_phase", "heal_lowest_hp_ally"},
    {"end of battle phase", "end_of_battle_phase", "damage_all_enemies"},
    // Berserk and feral behaviour, card passives, cost reductions and damage intake.
    {"berserk", "passive", "berserk"},
    {"feral", "passive", "feral"},
    {"gold scaling", "passive", "gold_scaling_atk"},
    {"cost reduction", "passive", "spell_cost_reduction"},
    {"cost reduction", "passive", "cost_reduction"},
    {"damage intake", "on_damaged", "rune_absorption"},
    // The effect resolver's action table.
    {"resolver", "", "heal_adjacent"},
    {"resolver", "", "heal_self_and_adjacent"},
    {"resolver", "", "heal_target"},
    {"resolver", "", "heal_all_allies"},
    {"resolver", "", "heal_lowest_ally"},
    {"resolver", "", "heal_lowest_hp_ally"},
    {"resolver", "", "heal_equipped_unit"},
    {"resolver", "", "deal_damage"},
    {"resolver", "", "damage"},
    {"resolver", "", "deal_damage_all_enemies"},
    {"resolver", "", "damage_all_enemies"},
    {"resolver", "", "damage_all_visible_enemies"},
    {"resolver", "", "deal_damage_area"},
    {"resolver", "", "damage_killer"},
    {"resolver", "", "destroy_target"},
    {"resolver", "", "destroy_if_condition"},
    {"resolver", "", "destroy_summoned_unit"},
    {"resolver", "", "destroy_all_attacking_units"},
    {"resolver", "", "destroy_zephyn_socket"},
    {"resolver", "", "buff_stats"},
    {"resolver", "", "buff_target"},
    {"resolver", "", "buff_adjacent"},
    {"resolver", "", "debuff_target"},
    {"resolver", "", "draw_cards"},
    {"resolver", "", "sacrifice_hp_draw"},
    {"resolver", "", "discard_cards"},
    {"resolver", "", "discard_one_card"},
    {"resolver", "", "shuffle_deck"},
    {"resolver", "", "search_deck"},
    {"resolver", "", "add_to_top_of_deck"},
    {"resolver", "", "add_to_bottom_of_deck"},
    {"resolver", "", "revive_corpse"},
    {"resolver", "", "negate_attack"},
    {"resolver", "", "negate_effect"},
    {"resolver", "", "negate_spell"},
    {"resolver", "", "reduce_damage"},
    {"resolver", "", "deal_damage_to_enemies_nearby"},
    {"resolver", "", "spirit_light_burst"},
    {"resolver", "", "apply_shield"},
    {"resolver", "", "apply_buff"},
    {"resolver", "", "apply_debuff"},
    {"resolver", "", "cleanse_debuffs"},
    {"resolver", "", "dispel_buffs"},
    {"resolver", "", "grant_damage_immunity"},
    {"resolver", "", "prevent_damage_to_defender"},
    {"resolver", "", "prevent_damage"},
    {"resolver", "", "buff_starting_champion_hp"},
    {"resolver", "", "rally"},
    {"resolver", "", "refund_flow"},
    {"resolver", "", "gain_gold"},
    {"resolver", "", "drain_gold"},
    {"resolver", "", "steal_gold"},
    {"resolver", "", "disarm_trap"},
    {"resolver", "", "immobilize"},
    // The phase response windows' own actions.
    {"phase windows", "", "heal"},
    {"phase windows", "", "destroy"},
    {"phase windows", "", "draw"},
    // Continuous sockets.
    {"continuous sockets", "passive", "modify_stat"},
    {"continuous sockets", "passive", "modify_manifest_stats"},
    {"continuous sockets", "passive", "grant_ability"},
    {"continuous sockets", "start_of_turn", "gain_flow"},
    {"continuous sockets", "start_of_turn", "draw_card"},
    {"continuous sockets", "start_of_turn", "heal_all"},
    // Trap immunity.
    {"traps", "passive", "trap_immunity"},
};

// Trigger words that the chain controller, the phase windows and the effect parser answer.
constexpr std::string_view kChainTriggers[] = {
    "on_cast",
    "on_summon",
    "when_summoned",
    "when_opponent_summons",
    "on_death",
    "when_destroyed",
    "when_unit_dies",
    "when_your_unit_dies",
    "when_champion_takes_damage",
    "when_champion_would_take_damage",
    "when_king_takes_damage",
    "when_attacked",
    "when_opponent_attacks",
    "on_attack",
    "before_damage",
    "when_ally_attacked",
    "end_of_turn",
    "when_zephyn_socket_destroyed",
    "when_opponent_plays_spell",
    "counter",
    "negate_activation",
    "during_either_turn",
    "in_response",
    "main_phase",
    "on_equip",
    "on_unequip",
    "on_item_activate",
    "on_item_destroyed",
    "on_spirit_released",
    "on_equipped_unit_attacks",
    "on_equipped_unit_kills",
};

// Everything but these two words counts, including triggers that the list above does not name,
// such as "on_kill".
bool isChainTrigger(std::string_view trigger) { return trigger != "passive" && trigger != "continuous"; }

// Adds each effect before the ones chained to it, to any depth. It appends without clearing, so
// one list can gather the effects of many cards. The pointers lead into the given effects, which
// must outlive the list and not be moved meanwhile.
void collectEffects(const std::vector<CardEffect>& effects, std::vector<const CardEffect*>& out) {
  for (const auto& effect : effects) {
    out.push_back(&effect);
    if (effect.chainedEffects) collectEffects(*effect.chainedEffects, out);
  }
}

TEST_F(ShippedCatalogue, EveryRuleKeywordAppearsOnACard) {
  std::vector<const CardEffect*> effects;
  for (const auto& card : cards) collectEffects(card->effects, effects);
  for (const auto& entry : kRuleKeywords) {
    // Keyword and trigger must sit on the same effect: "draw_cards" under "on_death" does not
    // cover the "on_kill" row.
    const bool found = std::any_of(effects.begin(), effects.end(), [&](const CardEffect* effect) {
      if (effect->effect != entry.keyword) return false;
      return entry.trigger.empty() ? isChainTrigger(effect->trigger) : effect->trigger == entry.trigger;
    });
    EXPECT_TRUE(found) << entry.rule << ": " << (entry.trigger.empty() ? "<chain>" : entry.trigger) << " / "
                       << entry.keyword;
  }
}

TEST_F(ShippedCatalogue, EveryTriggerWordAppearsOnACard) {
  std::set<std::string> triggers;
  // Reads only the top-level effects, unlike the keyword test, so a trigger word that occurs
  // solely on a chained effect does not count here.
  for (const auto& card : cards)
    for (const auto& effect : card->effects) triggers.insert(effect.trigger);
  // The set compares plain strings and cannot look up a string view, hence the conversion.
  for (const auto trigger : kChainTriggers) EXPECT_TRUE(triggers.contains(std::string(trigger))) << trigger;
  // Phase windows offer effects whose trigger names the phase.
  for (const auto part : {"quick", "standby", "draw", "end_phase", "optional", "if_"}) {
    // Matches a part of the word anywhere in a trigger, not the whole trigger. The part must be
    // contiguous: "end_of_battle_phase" does not satisfy "end_phase".
    EXPECT_TRUE(std::any_of(triggers.begin(), triggers.end(), [&](const std::string& trigger) {
      return trigger.find(part) != std::string::npos;
    })) << part;
  }
}

}  // namespace
}  // namespace zv
