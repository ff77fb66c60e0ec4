/*
 * Builds the test records for spells cast from the hand, the shield blessing and the fire totem,
 * and hands them out as four shared constant lists. Each build function fills a local vector,
 * starting a record with spellRecord or goldSpellRecord and then overwriting the fields its test
 * depends on; a field left alone keeps what the shared catalogue helper gave it. The functions at
 * the end pass a builder's vector through freeze and keep the result in a function-local static,
 * so a builder runs on the first request for its list and not at program start. Descriptions quote
 * numbers from the fields beside them, so edit both together.
 */
#include "scenarios/definitions/spell_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// A record's category does not tell which list holds it: the Sacred Tithe records carry the white
// category but are built with the neutral ones.
constexpr const char* kWhiteSpellsCategory = "Spells - White";
constexpr const char* kNeutralSpellsCategory = "Spells - Neutral";
// Card ids that several records share. They are plain strings, so the compiler cannot catch a
// misspelt one.
constexpr const char* kSeverance = "spell_neutral_zephyn_severance";
constexpr const char* kTithe = "spell_white_sacred_tithe";
constexpr const char* kPact = "spell_neutral_mercantile_pact";

// Forwards its four strings to catalogueRecord, giving the records of this file one common
// starting point. The parameters all have the same type, so swapped arguments would still compile;
// the order is id, name, category, description. They are taken by value and moved on, so the
// strings made from literals at the call sites are not copied here.
ScenarioDefinition spellRecord(std::string id, std::string name, std::string category, std::string description) {
  return scenario_catalogue::catalogueRecord(std::move(id), std::move(name), std::move(category),
                                             std::move(description));
}

// A gold-cost spell in the hand `casts` times, with the purse and Flow the record tests.
ScenarioDefinition goldSpellRecord(std::string id, std::string name, std::string category, const char* spell, int casts,
                                   int gold, int flow, std::string description) {
  // The three ints stand side by side in the parameter list and are easy to mix up. A call ending
  // in kTithe, 1, 6, 1 means one copy in hand, 6 gold and 1 Flow.
  ScenarioDefinition record = spellRecord(std::move(id), std::move(name), std::move(category), std::move(description));
  record.playerGold = gold;
  record.playerFlow = flow;
  // This assigns the whole hand, so the copies of the spell under test are its only cards and a
  // refused cast or a drawn card shows up at once.
  record.playerHandCardIds = scenario_catalogue::copies(spell, casts);
  return record;
}

// Returns two healing records followed by two immunity records. Each record lives in its own
// block, so the name r can be reused and a record that has been moved from is out of scope before
// the next one starts.
std::vector<ScenarioDefinition> buildWhiteSpellScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = spellRecord("spell_mass_heal_test", "Mass Heal: AOE Healing", kWhiteSpellsCategory,
                         "Five of your units stand in row 10, four of them wounded, with the mass heal in your hand. "
                         "Cast it and watch every wounded ally heal at once while the unhurt one stays at full HP.");
    r.playerFlow = 15;
    r.playerHandCardIds = {"spell_white_044"};
    // The optional last argument is the unit's current HP. The fifth unit leaves it out and so
    // stands unhurt, which makes it the control: the heal must not lift it above its full HP.
    r.boardUnits = {mine("unit_white_001", {10, 5}, 2), mine("unit_white_007", {10, 6}, 2),
                    mine("unit_white_011", {10, 7}, 3), mine("unit_white_014", {10, 8}, 4),
                    mine("unit_white_002", {10, 9})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_holy_light_test", "Holy Light: Basic Healing", kWhiteSpellsCategory,
                         "The Queen of Hearts stands wounded at (10,7) with Holy Light in your hand. Cast it on her "
                         "and watch her HP rise by the spell's amount.");
    r.playerHandCardIds = {"spell_white_041"};
    // She starts at 10 HP because a heal on an unhurt unit would show no change.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, 10)};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("divine_intervention_basic", "Divine Intervention: Basic Immunity", kWhiteSpellsCategory,
                         "The Queen of Hearts stands at (10,7) below an enemy at (9,7), with two copies of Divine "
                         "Intervention in your hand. Cast one on her and check that the enemy's attacks no longer "
                         "hurt her.");
    // Flow is raised for both sides: the player has two copies to cast, and the test is complete
    // only once the opponent has had a turn to attack.
    r.playerFlow = 15;
    r.aiFlow = 10;
    r.playerHandCardIds = copies("spell_white_045", 2);
    // Positions are row first, then column, so {9, 7} is the square directly in front of the Queen
    // at {10, 7}. Keeping the two adjacent lets the fight start without an approach.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("divine_intervention_expiration", "Divine Intervention: Duration Test", kWhiteSpellsCategory,
                         "The Queen of Hearts stands at (10,7) below an enemy at (9,7), with one Divine Intervention "
                         "in your hand. Cast it, then play the turns on and watch the immunity wear off when its "
                         "duration ends.");
    // Only the opponent's Flow is set here. The hand holds a single copy, so the immunity cannot
    // be renewed by a second cast and its end can be observed.
    r.aiFlow = 10;
    r.playerHandCardIds = {"spell_white_045"};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  return records;
}

// Returns four records: two for single-target damage, one for area damage and one for gaining
// Flow. The category constant is local because no other builder uses it.
std::vector<ScenarioDefinition> buildBlackSpellScenarios() {
  using namespace scenario_catalogue;
  constexpr const char* kCategory = "Spells - Black";
  std::vector<ScenarioDefinition> records;
  {
    auto r = spellRecord("spell_dark_bolt_test", "Dark Bolt: Basic Damage", kCategory,
                         "Three enemies stand in row 6, two of them already wounded, and Dark Bolt is in your hand. "
                         "Cast it on one of them and watch the damage land on that enemy alone.");
    r.playerHandCardIds = {"spell_black_046"};
    // Two enemies are wounded and the third is at full HP, so whichever one is hit, the other two
    // are there to show that the damage did not spread.
    r.boardUnits = {enemy("unit_black_021", {6, 6}, 2), enemy("unit_black_022", {6, 7}, 3),
                    enemy("unit_black_021", {6, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_dark_bolt_kill", "Dark Bolt: Kill Test", kCategory,
                         "Three enemies stand in row 6 at 4, 3 and 5 HP, and three copies of Dark Bolt are in your "
                         "hand. Cast them and check which enemies one bolt kills and which survive it.");
    r.playerFlow = 15;
    // Three bolts for three enemies allow one cast on each, so every result comes from a single
    // hit.
    r.playerHandCardIds = copies("spell_black_046", 3);
    // The HP values 4, 3 and 5 lie next to each other so that one bolt can kill some targets and
    // leave others alive. If the spell's damage changes, check these values again, or the record
    // may no longer show both outcomes.
    r.boardUnits = {enemy("unit_black_021", {6, 6}, 4), enemy("unit_black_022", {6, 7}, 3),
                    enemy("unit_black_022", {6, 8}, 5)};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_plague_storm_test", "Plague Storm: AOE Damage", kCategory,
                         "Three enemies stand ahead of you and one of your own units waits behind at (11,7), with "
                         "Plague Storm in your hand. Cast it and watch every visible enemy take damage while your "
                         "unit is spared.");
    r.playerFlow = 15;
    r.playerHandCardIds = {"spell_black_048"};
    // The player's own unit at {11, 7} is the control for the area effect: the three enemies must
    // lose HP while it loses none.
    r.boardUnits = {enemy("unit_black_021", {6, 6}), enemy("unit_black_022", {6, 8}), enemy("unit_black_021", {5, 7}),
                    mine("unit_white_001", {11, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_soul_bargain_test", "Soul Bargain: Flow Gain", kCategory,
                         "No units on the board, 3 Flow, and two Soul Bargains beside four unit cards in your hand. "
                         "Cast a Soul Bargain, discard a unit card to pay for it, and watch your Flow go up.");
    // The starting Flow is kept low at 3 so that the gain from a cast is easy to read.
    r.playerFlow = 3;
    // The unit cards are there to be discarded as payment. With four of them, both Soul Bargains
    // can be cast at one unit card apiece and two units are still left in the hand.
    r.playerHandCardIds = {"spell_black_050", "spell_black_050", "unit_white_001",
                           "unit_white_002",  "unit_white_007",  "unit_white_011"};
    records.push_back(std::move(r));
  }
  return records;
}

// Returns the neutral spell records, then the six gold-cost records and finally the totem record.
// The gold-cost ones differ only in spell, number of copies, gold and Flow, so they go through
// goldSpellRecord instead of a block of their own.
std::vector<ScenarioDefinition> buildNeutralSpellScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = spellRecord("spell_zephyn_severance_test", "Zephyn Severance: Destroy Socket", kNeutralSpellsCategory,
                         "The opponent has three filled socket slots, one face up and two face down, and you have one "
                         "face-down card of your own, with two Zephyn Severances in your hand. Cast the spell on one "
                         "of the opponent's sockets and watch the card go to the scrap pile and its slot empty.");
    r.playerFlow = 15;
    r.playerHandCardIds = copies(kSeverance, 2);
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), enemy("unit_black_021", {8, 7})};
    // The last two arguments are the slot and whether the card is face up. Slots are counted per
    // player, which is why slot 0 appears for both sides. The opponent has one face-up and two
    // face-down cards so that both kinds can be tried as targets.
    r.socketedCards = {socketed(Player::player2, "socket_white_067", 0, true),
                       socketed(Player::player2, "socket_white_063", 1, false),
                       socketed(Player::player2, "socket_white_051", 2, false),
                       socketed(Player::player1, "socket_white_063", 0, false)};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_zephyn_severance_empty", "Zephyn Severance: No Targets", kNeutralSpellsCategory,
                         "The same board, but no socket slot is filled on either side, with Zephyn Severance in your "
                         "hand. Try to cast it and check that it offers no target and stays in your hand.");
    r.playerFlow = 15;
    r.playerHandCardIds = {kSeverance};
    // The units match the previous record and socketedCards is left unset, so the missing sockets
    // are what leaves the spell without a target.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), enemy("unit_black_021", {8, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_planar_swap_test", "Planar Swap: Position Swap", kNeutralSpellsCategory,
                         "Three of your units and two of the opponent's stand on the board, with two Planar Swaps in "
                         "your hand. Cast it, pick two units and watch them trade squares.");
    r.playerFlow = 15;
    r.playerHandCardIds = copies("spell_neutral_planar_swap", 2);
    // Units of both sides are on the board, so the two copies can try one swap within a side and
    // another across sides.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), mine("unit_white_001", {11, 5}),
                    mine("unit_white_007", {11, 9}), enemy("unit_black_021", {5, 6}), enemy("unit_black_022", {5, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        spellRecord("spell_planar_swap_no_targets", "Planar Swap: Not Enough Targets", kNeutralSpellsCategory,
                    "An empty board with Planar Swap in your hand. Try to cast it and check that it is refused for "
                    "want of two units to swap.");
    // No units are added here: the refusal under test depends on there being fewer than two units
    // to pick.
    r.playerHandCardIds = {"spell_neutral_planar_swap"};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_karmic_balance_test", "Karmic Balance: Heal & Damage", kNeutralSpellsCategory,
                         "Both scrap piles are seeded so that your karma runs ahead of the opponent's, your wounded "
                         "Jack of Diamonds stands at (11,8) and two enemies wait in rows 5 and 6. Cast Karmic Balance "
                         "twice and watch both casts heal, since the karma difference is in your favour.");
    r.playerFlow = 20;
    r.playerHandCardIds = copies("spell_neutral_karmic_balance", 2);
    // The scrap piles are the input of this test, since the karma difference is drawn from them.
    // Changing the cards in either pile can turn the result from healing to damage.
    r.playerScrapCardIds = {"spell_white_041", "spell_white_043"};
    r.aiScrapCardIds = {"spell_black_048"};
    // The Jack starts at 3 HP so that healing has something to restore, and the two enemies are
    // there to show that they are not the ones affected.
    r.boardUnits = {mine("hero_queen_hearts", {10, 6}), mine("hero_jack_diamonds", {11, 8}, 3),
                    enemy("unit_black_021", {5, 6}), enemy("unit_black_022", {6, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_jokers_gambit_test", "Joker's Gambit: Poker Minigame", kNeutralSpellsCategory,
                         "Joker's Gambit is in your hand. Cast it, watch both hands be dealt and revealed, and check "
                         "that the better poker hand wins the gambit.");
    r.playerFlow = 15;
    r.playerHandCardIds = {"spell_neutral_jokers_gambit"};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("spell_stone_barricade_test", "Stone Barricade: Structure Placement", kNeutralSpellsCategory,
                         "Turn 3, with two Stone Barricades in your hand. Cast one on an open square and watch a "
                         "barricade structure appear there that blocks movement.");
    // The barricade record starts on turn 3 and places no units, which leaves open squares to
    // build on.
    r.startTurnNumber = 3;
    r.playerFlow = 15;
    r.playerHandCardIds = copies("spell_neutral_stone_barricade", 2);
    records.push_back(std::move(r));
  }
  // After the cast the purse should hold 6 - 4 = 2 gold, so a leftover amount proves that the
  // price was taken and not the whole purse.
  records.push_back(goldSpellRecord("spell_sacred_tithe_basic", "Sacred Tithe: Pay 4 Gold, Gain 2 Flow",
                                    kWhiteSpellsCategory, kTithe, 1, 6, 1,
                                    "You have 6 gold, 1 Flow and Sacred Tithe in your hand. Cast it and watch 4 gold "
                                    "leave your purse and 2 Flow arrive."));
  // 3 gold is one below the price of 4, the closest failing case. Flow is set to 5 so that gold is
  // the reason for the refusal.
  records.push_back(goldSpellRecord("spell_sacred_tithe_insufficient_gold", "Sacred Tithe: Insufficient Gold",
                                    kWhiteSpellsCategory, kTithe, 1, 3, 5,
                                    "You have only 3 gold for Sacred Tithe. Try to cast it: it must be refused and "
                                    "neither gold nor Flow may change."));
  // 12 gold pays for exactly three casts: 12, 8, 4, 0. Raising the number of copies without
  // raising the gold would leave the last cast refused.
  records.push_back(goldSpellRecord("spell_sacred_tithe_chain_cast", "Sacred Tithe: Multi-Cast Flow Snowball",
                                    kWhiteSpellsCategory, kTithe, 3, 12, 3,
                                    "You have 12 gold, 3 Flow and three Sacred Tithes. Cast them one after another and "
                                    "watch the gold run down as the Flow snowballs."));
  // The purse goes from 10 to 2 gold, too little for a second Pact.
  records.push_back(goldSpellRecord("spell_mercantile_pact_basic", "Mercantile Pact: Pay 8 Gold, Draw 2",
                                    kNeutralSpellsCategory, kPact, 1, 10, 5,
                                    "You have 10 gold and Mercantile Pact in your hand. Cast it and watch 8 gold leave "
                                    "your purse and two cards arrive in your hand."));
  records.push_back(goldSpellRecord("spell_mercantile_pact_insufficient_gold", "Mercantile Pact: Insufficient Gold",
                                    kNeutralSpellsCategory, kPact, 1, 7, 5,
                                    "You have 7 gold, one short of Mercantile Pact. Try to cast it: it must be refused "
                                    "and no card may be drawn."));
  // Three casts take 3 * 8 = 24 of the 25 gold, leaving the single gold the description promises.
  records.push_back(goldSpellRecord("spell_mercantile_pact_chain_cast", "Mercantile Pact: Multi-Cast Gold Drain",
                                    kNeutralSpellsCategory, kPact, 3, 25, 5,
                                    "You have 25 gold and three Mercantile Pacts. Cast them in a row and watch the "
                                    "purse drain by 8 with each cast, down to a single gold."));
  {
    auto r = spellRecord("spell_fire_totem_full_nova", "Fire Totem: Full 8-Target Nova", kNeutralSpellsCategory,
                         "Your Fire Totem stands at (7,7), ringed by enemies on all eight squares around it. Let its "
                         "nova go off in the battle phase and watch all eight take the burst.");
    // The record opens in the battle phase because that is when the nova goes off; no card has to
    // be played first.
    r.startPhase = GamePhase::battlePhase;
    r.startTurnNumber = 2;
    r.aiFlow = 10;
    // The loop after this line adds the eight neighbours of {7, 7} and skips the centre, where the
    // totem stands. The unit is picked by row parity: rows 6 and 8 get unit_black_021, six in
    // total, and row 7 gets unit_black_022 at {7, 6} and {7, 8}. If the totem moves, the ring has
    // to move with it.
    r.boardUnits = {mine("token_fire_totem", {7, 7})};
    for (const Position& around : {Position{6, 6}, Position{6, 7}, Position{6, 8}, Position{7, 6}, Position{7, 8},
                                   Position{8, 6}, Position{8, 7}, Position{8, 8}})
      r.boardUnits.push_back(enemy(around.row % 2 == 0 ? "unit_black_021" : "unit_black_022", around));
    records.push_back(std::move(r));
  }
  return records;
}

// Returns three records built on the same blessing card: gaining a shield, losing it, and stacking
// several.
std::vector<ScenarioDefinition> buildShieldScenarios() {
  using namespace scenario_catalogue;
  constexpr const char* kCategory = "Shield System";
  constexpr const char* kBlessing = "spell_white_043";
  std::vector<ScenarioDefinition> records;
  {
    auto r = spellRecord("shield_protection_blessing", "Shield: Protection Blessing", kCategory,
                         "The Queen of Hearts stands at (10,7) with two Protection Blessings in your hand. Cast one on "
                         "her and watch the shield and its bonus appear on her.");
    r.playerFlow = 15;
    r.playerHandCardIds = copies(kBlessing, 2);
    r.boardUnits = {mine("hero_queen_hearts", {10, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        spellRecord("shield_bonus_removal", "Shield: Bonus Removal on Depletion", kCategory,
                    "The Queen of Hearts stands at (10,7) below an enemy at (9,7), with one Protection Blessing in "
                    "your hand. Shield her, let the shield be used up, and watch its bonus leave with it.");
    // Starting in the battle phase with an enemy next to the Queen gives the shield something to
    // absorb, which is needed before its bonus can disappear.
    r.startPhase = GamePhase::battlePhase;
    r.aiFlow = 10;
    r.playerHandCardIds = {kBlessing};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = spellRecord("shield_stacking_bonuses", "Shield: Stacking Multiple Shields", kCategory,
                         "The Queen of Hearts stands at (10,7) with three Protection Blessings and 20 Flow. Cast all "
                         "three on her and watch the shields and their bonuses stack.");
    r.playerFlow = 20;
    // Three copies and 20 Flow let the whole stack go on one unit, the only one this record
    // places.
    r.playerHandCardIds = copies(kBlessing, 3);
    r.boardUnits = {mine("hero_queen_hearts", {10, 7})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

// The static is initialised on the first call, and the language guarantees this happens once even
// if threads race for it. Callers get a reference to the same vector, so it stays valid between
// calls and need not be copied.
const std::vector<ScenarioRef>& whiteSpellScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildWhiteSpellScenarios());
  return kList;
}

const std::vector<ScenarioRef>& blackSpellScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildBlackSpellScenarios());
  return kList;
}

// This list also holds the Sacred Tithe records, so code looking for white-category records cannot
// rely on whiteSpellScenarios alone.
const std::vector<ScenarioRef>& neutralSpellScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildNeutralSpellScenarios());
  return kList;
}

const std::vector<ScenarioRef>& shieldScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildShieldScenarios());
  return kList;
}

}  // namespace zv
