/*
 * Builds three lists of ready-made matches that exercise items: general item rules, the Sun
 * Knight's Blade and the Moonlit Ward Plate. A builder per list starts its records from a small
 * helper that fixes the category, then sets the fields the case depends on, such as phase, turn,
 * flow, hand and board. The finished vector goes through scenario_catalogue::freeze into a
 * function-local static, and callers get a reference to that. Squares are written row first, with
 * rows growing toward the player's side, so (9,7) lies directly above (10,7).
 */
#include "scenarios/definitions/item_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// These ids are used both in hands and in carried-item lists, so a constant keeps the uses in
// step; a mistyped literal id would still compile.
constexpr const char* kSunBlade = "item_sun_knights_blade";
constexpr const char* kMoonPlate = "item_moonlit_ward_plate";

// A complete match on turn 1 without a scripted opponent.
ScenarioDefinition itemRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Item System", std::move(description));
  // Set after catalogueRecord returns, so these values win over whatever it put there. A record
  // that needs something else sets the field again in its own block, as shadow_blade_stacking does
  // with neverComplete.
  record.neverComplete = false;
  record.aiSettings.reset();
  return record;
}

// Unlike itemRecord, this leaves neverComplete and aiSettings as catalogueRecord returned them. A
// blade record that wants no aiSettings has to clear them itself, as the first two in the list do.
ScenarioDefinition sunBladeRecord(std::string id, std::string name, std::string description) {
  return scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Sun Knight's Blade",
                                             std::move(description));
}

ScenarioDefinition moonPlateRecord(std::string id, std::string name, std::string description) {
  return scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Moonlit Ward Plate",
                                             std::move(description));
}

// Both sides' champions and castles in the corner squares, out of the fight in the middle.
void moveBasesToCorners(ScenarioDefinition& record) {
  // Row 14 is the player's edge and row 0 the computer's. The bases take columns 0 and 1, while
  // the units in the records that use this layout start in columns 5 to 9, well clear of them.
  record.playerChampionPos = Position{14, 0};
  record.playerCastlePos = Position{14, 1};
  record.aiChampionPos = Position{0, 0};
  record.aiCastlePos = Position{0, 1};
}

// Records reach freeze in the order written here. Each one has its own block, so the name r can be
// reused and a record that was moved from cannot be touched by a later case.
std::vector<ScenarioDefinition> buildItemScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = itemRecord("item_equip_basic", "Item: Basic Equip",
                        "The Queen of Hearts stands at (10,7) with the Sword of Dawn and the Shadow Blade in your "
                        "hand. Equip one of them on her and watch her attack rise by the item's bonus.");
    r.playerFlow = 15;
    r.playerHandCardIds = {"item_sword_of_dawn", "item_shadow_blade"};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("item_use_consumable", "Item: Use Consumable",
                        "The Jack of Diamonds stands wounded at (10,7), carrying a Health Potion, with another in your "
                        "hand. Drink the carried potion and watch him heal and the potion leave its slot.");
    r.playerFlow = 15;
    r.playerHandCardIds = {"item_health_potion"};
    // The arguments are card id, square, HP and carried items. Starting at 10 HP leaves room for
    // the heal to show, and the carried potion can be drunk without equipping the one in hand
    // first.
    r.boardUnits = {mine("hero_jack_diamonds", {10, 7}, 10, {"item_health_potion"})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        itemRecord("item_unequip", "Item: Unequip/Drop",
                   "The Queen of Hearts stands at (10,7) carrying the Sword of Dawn, with the Shadow Blade in your "
                   "hand. Drop the sword and watch its bonus leave her, then equip the blade in the freed slot.");
    r.playerHandCardIds = {"item_shadow_blade"};
    // std::nullopt skips the HP argument to reach the item list. The sword is already on her, so
    // the drop can be tested without an equip before it.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {"item_sword_of_dawn"})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("item_combat_bonus", "Item: Combat Stat Bonus",
                        "The Queen of Hearts stands at (10,7) with the Sword of Dawn, right below an enemy at (9,7). "
                        "Attack it and check that the damage includes the sword's bonus.");
    r.startPhase = GamePhase::battlePhase;
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {"item_sword_of_dawn"}),
                    enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("item_slot_types", "Item: Slot Type Matching",
                        "The Queen of Hearts stands at (10,7) with two weapons and a potion in your hand. Equip them "
                        "one after another and check that each goes to a slot of its own type, and that a second "
                        "weapon is refused once the weapon slot is full.");
    r.playerFlow = 15;
    // The cards cover three outcomes: the first weapon fills the weapon slot, the potion goes to a
    // slot of another type, and the other weapon finds no room. Whichever weapon is played second
    // is the one refused.
    r.playerHandCardIds = {"item_sword_of_dawn", "item_spirit_blade", "item_health_potion"};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("item_multiple_targets", "Item: Multiple Equip Targets",
                        "Two heroes stand side by side at (10,6) and (10,8), with the Sword of Dawn in your hand. Play "
                        "it and check that both heroes are offered as bearers, then pick one.");
    r.playerFlow = 15;
    r.playerHandCardIds = {"item_sword_of_dawn"};
    // Neither hero starts with an item, so a filled slot cannot explain one of them missing from
    // the offered bearers.
    r.boardUnits = {mine("hero_queen_hearts", {10, 6}), mine("hero_jack_diamonds", {10, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("item_on_death", "Item: Items Lost on Death",
                        "The Jack of Diamonds stands at (5,7) at 3 HP carrying the Sword of Dawn and a Health Potion, "
                        "and the computer's King of Clubs waits at (4,7). Let the hero be killed and watch both items "
                        "go to the scrap pile, taking their effects with them.");
    r.startPhase = GamePhase::battlePhase;
    r.playerFlow = 5;
    r.aiFlow = 10;
    // The hero has to die by the computer's attack, so it must take its turns here, even though
    // itemRecord has cleared aiSettings.
    r.aiEnabled = true;
    r.boardUnits = {mine("hero_jack_diamonds", {5, 7}, 3, {"item_sword_of_dawn", "item_health_potion"}),
                    enemy("hero_king_clubs", {4, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("shadow_blade_stacking", "Item: Shadow Blade Kill Stacking",
                        "The King of Clubs stands at (7,7) carrying the Shadow Blade, facing ten Ashen Footmen and "
                        "their kin at 1 HP in rows 3 to 6; both bases sit in the corners. Kill one enemy after "
                        "another and watch the blade gain attack with each kill, up to its limit.");
    r.startPhase = GamePhase::battlePhase;
    r.neverComplete = true;
    moveBasesToCorners(r);
    // Ten targets: three each in rows 6 and 5, two each in rows 4 and 3. At 1 HP, a hit that deals
    // any damage kills, so the blade's growth can be followed kill by kill. Fewer targets could
    // end the test before the blade reaches its limit.
    r.boardUnits = {mine("hero_king_clubs", {7, 7}, std::nullopt, {"item_shadow_blade"}),
                    enemy("unit_black_021", {6, 6}, 1),
                    enemy("unit_black_022", {6, 7}, 1),
                    enemy("unit_black_023", {6, 8}, 1),
                    enemy("unit_black_024", {5, 5}, 1),
                    enemy("unit_black_025", {5, 7}, 1),
                    enemy("unit_black_026", {5, 9}, 1),
                    enemy("unit_black_027", {4, 6}, 1),
                    enemy("unit_black_028", {4, 8}, 1),
                    enemy("unit_black_029", {3, 5}, 1),
                    enemy("unit_black_030", {3, 9}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("possessed_item_blocking", "Item: Possessed Blocking",
                        "The Queen of Hearts at (10,7) already carries the possessed Spirit Blade, the Jack of "
                        "Diamonds stands beside her at (10,8), and a second Spirit Blade is in your hand. Try to "
                        "equip it and check which bearers the possession rule still allows.");
    r.neverComplete = true;
    r.playerHandCardIds = {"item_spirit_blade"};
    // One hero holds a Spirit Blade and the other holds nothing. With the Queen alone, a rule that
    // blocks a second blade for its current bearer would look the same as one that blocks it for
    // everybody.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {"item_spirit_blade"}),
                    mine("hero_jack_diamonds", {10, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = itemRecord("health_potion_test", "Item: Health Potion Healing",
                        "The Queen of Hearts stands at (10,7) at 10 HP with two Health Potions in your hand. Equip one "
                        "and drink it, and watch her heal by the potion's amount without passing her maximum HP.");
    r.playerHandCardIds = copies("item_health_potion", 2);
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, 10)};
    records.push_back(std::move(r));
  }
  return records;
}

// The turn number decides what is tested: turn 1 is a Sun turn and turn 4 a Moon turn. Only the
// last record sets startTurnNumber, so the Sun cases depend on catalogueRecord starting the match
// on turn 1.
std::vector<ScenarioDefinition> buildSunBladeScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = sunBladeRecord("sunblade_equip_stats", "Sun Knight's Blade: Equip Stats",
                            "The Queen of Hearts stands at (10,7) with the Sun Knight's Blade in your hand on a Sun "
                            "turn. Equip it and check her attack: the constant bonus and the Sun bonus together.");
    r.playerFlow = 15;
    r.aiSettings.reset();
    r.playerHandCardIds = {kSunBlade};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = sunBladeRecord("sunblade_attack_vfx", "Sun Knight's Blade: Attack VFX",
                            "The Queen of Hearts stands at (10,7) with the blade equipped, below two enemies at (9,7) "
                            "and (9,8). Attack one of them and watch the blade's fire effect play with the hit.");
    r.startPhase = GamePhase::battlePhase;
    r.aiSettings.reset();
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {kSunBlade}), enemy("unit_black_021", {9, 7}),
                    enemy("unit_black_022", {9, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        sunBladeRecord("sunblade_sun_phase_test", "Sun Knight's Blade: Sun Phase Bonus",
                       "Turn 1 is a Sun turn: the Queen of Hearts at (10,7) carries the blade and the Moonlit Ward "
                       "Plate is in your hand. Check that the blade's Sun bonus is on, and that the plate, once "
                       "equipped, gives only its constant bonus.");
    // The plate starts in hand, not worn, so her defence can be read before and after equipping;
    // on a Sun turn the difference should be the constant bonus alone.
    r.playerHandCardIds = {kMoonPlate};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {kSunBlade})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        sunBladeRecord("sunblade_moon_phase_test", "Sun Knight's Blade: Moon Phase (No Sun Bonus)",
                       "Turn 4 is a Moon turn: the Queen of Hearts at (10,7) carries the blade, facing an enemy at "
                       "20 HP at (9,7). Check that only the constant bonus applies, and attack to see the "
                       "smaller hit.");
    r.startTurnNumber = 4;
    // A known starting HP makes the hit easy to measure: 20 minus what the enemy has left is the
    // damage dealt.
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {kSunBlade}), enemy("unit_black_033", {9, 7}, 20)};
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<ScenarioDefinition> buildMoonPlateScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = moonPlateRecord("moonplate_phase_transition", "Moonlit Ward Plate: Phase Transition",
                             "Turn 3 is the last Sun turn: the Queen of Hearts at (10,7) wears the plate, an enemy at "
                             "20 HP stands at (9,7), and two dark spells are in your hand. Note her defence now, play "
                             "on into the Moon cycle and watch the plate's Moon bonus switch on.");
    // One turn before the change: the number after 3 is 4, the first Moon turn. The constant bonus
    // can be read first and the Moon bonus soon after, in the same match; starting on 4 would lose
    // that baseline.
    r.startTurnNumber = 3;
    r.playerFlow = 15;
    r.playerHandCardIds = {"spell_black_046", "spell_black_047"};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {kMoonPlate}),
                    enemy("unit_black_033", {9, 7}, 20)};
    records.push_back(std::move(r));
  }
  {
    auto r = moonPlateRecord("moonplate_moon_phase", "Moonlit Ward Plate: Moon Phase (Full Bonus)",
                             "Turn 4 is a Moon turn: the Queen of Hearts at (10,7) wears the plate below an enemy at "
                             "30 HP. Check her defence with the full Moon bonus and let the enemy strike to see the "
                             "damage it takes off.");
    r.startPhase = GamePhase::battlePhase;
    r.startTurnNumber = 4;
    r.aiFlow = 10;
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}, std::nullopt, {kMoonPlate}),
                    enemy("unit_black_033", {9, 7}, 30)};
    records.push_back(std::move(r));
  }
  {
    auto r = moonPlateRecord("sunblade_vs_moonplate", "Sun vs Moon: Blade vs Plate",
                             "On turn 3 the Queen of Hearts at (10,6) carries the Sun Knight's Blade and the King of "
                             "Clubs at (10,8) wears the Moonlit Ward Plate, facing enemies at 20 and 30 HP; both bases "
                             "sit in the corners. Compare the two heroes before and after the Sun gives way to the "
                             "Moon.");
    r.startTurnNumber = 3;
    r.playerFlow = 15;
    moveBasesToCorners(r);
    r.playerHandCardIds = {"spell_black_046", "spell_black_047"};
    // Each hero has an enemy directly above, (9,6) over (10,6) and (9,8) over (10,8). Both enemies
    // are the same card and differ only in HP, so the target does not skew the comparison. The
    // heroes are different cards, so compare each with itself across the change of cycle, not
    // their raw numbers with each other.
    r.boardUnits = {mine("hero_queen_hearts", {10, 6}, std::nullopt, {kSunBlade}),
                    mine("hero_king_clubs", {10, 8}, std::nullopt, {kMoonPlate}), enemy("unit_black_033", {9, 6}, 20),
                    enemy("unit_black_033", {9, 8}, 30)};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

// If several threads make the first call together, one builds the list and the others wait. If
// building throws, nothing is kept and the next call tries again. The reference stays valid until
// statics are destroyed at exit, so callers may hold on to it.
const std::vector<ScenarioRef>& itemScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildItemScenarios());
  return kList;
}

const std::vector<ScenarioRef>& sunBladeScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildSunBladeScenarios());
  return kList;
}

// The record with the id sunblade_vs_moonplate belongs to this list, not to the blade's, and
// carries this list's category.
const std::vector<ScenarioRef>& moonPlateScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildMoonPlateScenarios());
  return kList;
}

}  // namespace zv
