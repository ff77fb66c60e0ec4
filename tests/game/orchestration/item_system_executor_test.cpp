/*
 * Drives the item executor through an item's life on a unit: equipping, unequipping, activating,
 * and losing the item when its carrier dies. Tests arrange a match, often placing items straight
 * into slots to skip costs and effects, then call the executor and read its result, where nullopt
 * means success and a string is the refusal shown to the player. Refusal tests snapshot the match
 * after arranging it and demand that the call leaves it equal. Successful calls are checked
 * through piles, messages, log lines, hitsplats, overlays and recorded effects. The last tests
 * call the item buff function directly, without the executor.
 */
#include "game/orchestration/item_system_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

using test::itemCard;
using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

// Value and condition default to JSON null, which stands for an effect that carries neither.
CardEffect itemEffect(std::string trigger, std::string keyword, Json value = nullptr, Json condition = nullptr) {
  CardEffect effect;
  effect.trigger = std::move(trigger);
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.condition = std::move(condition);
  return effect;
}

bool contains(const std::vector<CardRef>& cards, const CardRef& card) {
  return std::find(cards.begin(), cards.end(), card) != cards.end();
}

// Public, so that the case tables below can arrange a scene on it.
class ItemSystemTest : public test::MatchTest {
 public:
  using test::MatchTest::match;

  // The callbacks are set in the constructor body because they write to members declared after the
  // executor, which are fully built only by then. They just record, so a test can tell what the
  // executor did itself from what it left to its owner.
  ItemSystemTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    executor.onCheckGameOver = [this] { ++gameOverChecks; };
    executor.onClearBuffDebuffOverlays = [this](const UnitOnBoard& unit) { cleared.push_back(unit.instanceId); };
    // Flow starts at its maximum of 5, enough for the sword's total of 3, so tests about costs set
    // their own amount.
    player1().flow = 5;
    player1().maxFlow = 5;
  }

  PlayerState& player1() { return match.player(Player::player1); }
  PlayerState& player2() { return match.player(Player::player2); }
  const std::string& lastMessage() const { return match->messages.back(); }
  // Matches part of a line, so expectations may leave out the beginning or the end of a log entry.
  bool logged(std::string_view text) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::vector<std::string> effectIds() const {
    std::vector<std::string> ids;
    for (const auto& call : vfx.calls) ids.push_back(call.effectId);
    return ids;
  }
  // Puts the card straight into a slot, as a scenario or an earlier equip would have.
  void equipDirectly(const UnitRef& unit, const CardRef& card) {
    // Goes past the executor, so it costs no Flow, writes no message and runs no on_equip effect.
    // A failed assertion returns from this helper only, and the calling test carries on.
    ASSERT_TRUE(unit->equipItem(card, unit->findSlotForItem(*card)));
  }

  VirtualScheduler scheduler;
  HitsplatController hitsplats{scheduler};
  UnitOverlayController overlays{scheduler};
  RecordingVfxPlayer vfx;
  // Takes addresses of the hitsplats, effects player and overlays, so these have to be declared
  // above it.
  ItemSystemExecutor executor{match.state(), &hitsplats, &vfx, &overlays};
  std::vector<std::string> logLines;
  int gameOverChecks = 0;
  std::vector<std::string> cleared;

  // The two heroes stand on opposite sides with three slots each; tests about slot limits place
  // further units of their own.
  UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight").hero().itemSlots(3));
  UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider").hero().itemSlots(3));
  // Equipping costs the card's 2 plus the equip cost of 1, hence the "need 3" in the refusal for
  // too little Flow.
  CardRef sword = itemCard("Sword", "weapon").cost(2).item([](ItemConfig& config) { config.equipCost = 1; });
};

// --- Equip -------------------------------------------------------------------------------------------

struct EquipRefusal {
  const char* name;
  // Receives the card and the unit by reference, so a case can replace either of them as well as
  // change the match.
  std::function<void(ItemSystemTest&, CardRef&, UnitRef&)> arrange;
  std::string refusal;
  friend void PrintTo(const EquipRefusal& c, std::ostream* out) { *out << c.name; }
};

class EquipRefusals : public ItemSystemTest, public ::testing::WithParamInterface<EquipRefusal> {};

TEST_P(EquipRefusals, RefuseInOrderAndChangeNothing) {
  CardRef card = sword;
  UnitRef unit = knight;
  match.hand(Player::player1, {sword});
  // Arranging comes before the snapshot, so the comparison covers only what the equip call does.
  GetParam().arrange(*this, card, unit);
  const Json before = matchSnapshot(match.state());

  EXPECT_EQ(executor.equipItemToUnit(card, unit), GetParam().refusal);
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(vfx.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ItemSystemExecutor, EquipRefusals,
    ::testing::Values(EquipRefusal{"NotAnItem",
                                   [](ItemSystemTest& t, CardRef& card, UnitRef&) {
                                     // Two rules are broken at once, the card's type and the
                                     // phase. The expected text shows that the type is checked
                                     // first, and putting the card in hand rules out the hand
                                     // check as the cause.
                                     card = unitCard("Squire");
                                     t.match.hand(Player::player1, {card});
                                     t.match->phase = GamePhase::battlePhase;
                                   },
                                   "Card is not an item"},
                      EquipRefusal{"OpponentsUnit",
                                   [](ItemSystemTest& t, CardRef&, UnitRef& unit) {
                                     // Again the phase is wrong as well, which fixes ownership as
                                     // a check made before the phase.
                                     unit = t.raider;
                                     t.match->phase = GamePhase::battlePhase;
                                   },
                                   "Can only equip items to your own units"},
                      EquipRefusal{
                          "OutsideTheMainPhase",
                          [](ItemSystemTest& t, CardRef&, UnitRef&) { t.match->phase = GamePhase::battlePhase; },
                          "Can only equip items during Main Phase"},
                      EquipRefusal{"NotInHand", [](ItemSystemTest& t, CardRef&, UnitRef&) { t.player1().hand.clear(); },
                                   "Item not in hand"},
                      EquipRefusal{"UnitWithoutSlots",
                                   [](ItemSystemTest& t, CardRef&, UnitRef& unit) {
                                     // Peasant is built without item slots, so nothing fits it
                                     // even though it belongs to the right player.
                                     unit = t.match.unit(Player::player1, {11, 7}, unitCard("Peasant"));
                                   },
                                   "Unit cannot equip this item"},
                      EquipRefusal{"SecondItemOfTheSameKind",
                                   [](ItemSystemTest& t, CardRef&, UnitRef& unit) {
                                     // Knight has three slots and the axe fills one. The assertion
                                     // on an empty slot shows that the refusal comes from the
                                     // second weapon, not from a lack of room.
                                     t.equipDirectly(unit, itemCard("Axe", "weapon"));
                                     ASSERT_TRUE(unit->hasEmptySlot());
                                   },
                                   "Unit cannot equip this item"},
                      EquipRefusal{"OneFlowShort", [](ItemSystemTest& t, CardRef&, UnitRef&) { t.player1().flow = 2; },
                                   "Not enough Flow (need 3, have 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemSystemTest, EquipPaysTheEffectiveCostPlusTheEquipCostAndRunsTheOnEquipEffects) {
  const CardRef charm =
      itemCard("Charm", "trinket").cost(2).item([](ItemConfig& c) { c.equipCost = 1; }).card([](CardModel& card) {
        // Three effects with three outcomes: the heal changes hit points and adds a message, the
        // buff changes attack and is logged, and for the ability a log line is expected.
        card.effects.push_back(itemEffect("on_equip", "heal_equipped_unit", 5));
        card.effects.push_back(itemEffect("on_equip", "apply_buff", Json{{"name", "Luck"}, {"stats", {{"atk", 1}}}}));
        card.effects.push_back(itemEffect("on_equip", "grant_ability", "flying"));
      });
  match.hand(Player::player1, {charm});
  player1().flow = 3;
  knight->hp = 8;
  // The test supplies its own action log so that it can read back the entry written for the equip.
  match->actionLog = std::make_shared<GameActionLog>();

  EXPECT_EQ(executor.equipItemToUnit(charm, knight), std::nullopt);

  EXPECT_EQ(player1().flow, 0) << "Flow equal to the cost passes";
  EXPECT_TRUE(player1().hand.empty());
  // An equipped card leaves the hand for the slot, not for the scrap pile; a copy there would put
  // the same card in two places.
  EXPECT_FALSE(contains(player1().scrapPile, charm));
  ASSERT_EQ(knight->equippedItems.size(), 1u);
  EXPECT_EQ(knight->equippedItems.begin()->second.card, charm);
  // A heal of 5 on a unit missing 2 shows and reports the 5 the item gives.
  EXPECT_EQ(knight->hp, 10);
  ASSERT_EQ(hitsplats.hitsplats().size(), 1u);
  EXPECT_EQ(hitsplats.hitsplats().begin()->second.value, 5);
  ASSERT_EQ(knight->buffs.size(), 1u);
  EXPECT_EQ(knight->buffs.front().sourceCardId, charm->id);
  // The unit's own 2 attack plus 1 from the Luck buff.
  EXPECT_EQ(knight->effectiveAtkWithItems(), 3);
  // The full list is compared, so the buff and the ability must not add messages, and the equip
  // line has to come before the heal.
  EXPECT_EQ(match->messages,
            (std::vector<std::string>{"Player 1 equipped Charm to Knight", "  → Knight healed for 5 HP"}));
  ASSERT_FALSE(match->actionLog->actions().empty());
  EXPECT_EQ(match->actionLog->actions().front().message, "Equipped Charm to Knight")
      << "the equip is in the action log";
  // Healing through on_equip plays no burst of its own; only the equip effect is recorded.
  EXPECT_EQ(effectIds(), std::vector<std::string>{"equipment_equip"});
  EXPECT_TRUE(logged("[ItemEffect] on_equip: grant_ability on Knight"));
  EXPECT_TRUE(logged("[ItemEffect] applied buff \"Luck\" to Knight (source: " + charm->id + ")"));
}

TEST_F(ItemSystemTest, AUnitWhoseFreeSlotsTakeAnotherKindIsNoTargetAndTheEquipIsRefused) {
  // The only slot takes armour: a weapon has no slot there, so the unit is not offered for it.
  const UnitRef guard = match.unit(Player::player1, {11, 7}, unitCard("Guard").itemSlots(1, {"armor"}));
  match.hand(Player::player1, {itemCard("Dagger"), sword});
  // If Flow were spent and handed back, clamping would leave it at 5 or less, so finding 9
  // afterwards proves that it was not touched.
  player1().flow = 9;  // above the maximum, which spending clamps to

  EXPECT_FALSE(guard->canEquipItem(*sword));
  // The target list and the equip call have to agree, otherwise a player could be offered a unit
  // that then refuses the item.
  const std::vector<UnitRef> targets = executor.getValidEquipTargets(*sword);
  EXPECT_EQ(std::find(targets.begin(), targets.end(), guard), targets.end());
  EXPECT_EQ(executor.equipItemToUnit(sword, guard), "Unit cannot equip this item");
  EXPECT_EQ(player1().flow, 9);
  ASSERT_EQ(player1().hand.size(), 2u);
  EXPECT_EQ(player1().hand.back(), sword);
  EXPECT_TRUE(guard->equippedItems.empty());
}

TEST_F(ItemSystemTest, ItemEquippedOrUnequippedInAMoonTurnCountsItsMoonBonuses) {
  const CardRef moonstone = itemCard("Moonstone", "trinket").card([](CardModel& card) {
    // The two bonuses differ so that the total tells which was counted: with 2 base attack, Sun
    // alone gives 3, Moon alone 5, and both together 6.
    CardEffect sun = itemEffect("passive", "item_stat_bonus", Json{{"atk", 1}});
    sun.phaseCondition = "sun";
    CardEffect moon = itemEffect("passive", "item_stat_bonus", Json{{"atk", 3}});
    moon.phaseCondition = "moon";
    card.effects = {sun, moon};
  });
  const CardRef ring = itemCard("Ring", "ring");
  match->turnNumber = 4;  // the first Moon turn
  ASSERT_FALSE(match->isSunPhase());
  match.hand(Player::player1, {moonstone});
  // The ring goes in first and takes slot 0, which is the slot emptied at the end of the test.
  equipDirectly(knight, ring);

  ASSERT_EQ(executor.equipItemToUnit(moonstone, knight), std::nullopt);
  EXPECT_EQ(knight->effectiveAtkWithItems(), 5);
  // Removing one item must count the remaining ones under the current phase. Falling back to the
  // Sun bonus here would give 3 instead of 5.
  ASSERT_EQ(executor.unequipItemFromUnit(knight, 0), std::nullopt);
  EXPECT_EQ(knight->effectiveAtkWithItems(), 5) << "the ring's removal leaves the Moon bonus as it is";
}

TEST_F(ItemSystemTest, ValidEquipTargetsAreTheCurrentPlayersUnitsThatCanCarryTheItem) {
  // The card's slot count decides, also for a hero: one that gives none carries nothing.
  const UnitRef peasant = match.unit(Player::player1, {11, 7}, unitCard("Peasant").hero());
  const UnitRef squire = match.unit(Player::player1, {11, 8}, unitCard("Squire").itemSlots(1));
  // Targets come in the order of placement. Peasant is left out although it is a hero, and raider
  // because it is not the current player's unit.
  EXPECT_EQ(executor.getValidEquipTargets(*sword), (std::vector<UnitRef>{knight, squire}));
  EXPECT_TRUE(executor.getValidEquipTargets(*unitCard("Not an item").build()).empty());
  // The method takes no player argument, so changing currentPlayer is what switches the side it
  // searches.
  match->currentPlayer = Player::player2;
  EXPECT_EQ(executor.getValidEquipTargets(*sword), std::vector<UnitRef>{raider});
  EXPECT_EQ(peasant->itemSlotCount(), 0);
}

// --- Unequip -----------------------------------------------------------------------------------------

TEST_F(ItemSystemTest, UnequipSendsAnItemToScrapAndAPossessedOneBackToHand) {
  // Possession decides where an unequipped item goes: this blade returns to the hand, while the
  // ordinary ring ends up in scrap.
  const CardRef spirit = itemCard("Spirit Blade", "weapon").item([](ItemConfig& c) { c.possessed = true; });
  const CardRef ring = itemCard("Ring", "trinket").card([](CardModel& card) {
    card.effects.push_back(itemEffect("on_unequip", "remove_glow"));
  });
  equipDirectly(knight, spirit);
  equipDirectly(knight, ring);
  // This buff names the ring as its source and the next one names a spell, so removing the ring
  // must take only the first. Attack drops from 4 back to 2.
  knight->addBuff(
      BuffDebuffInstance{.id = "b1", .name = "Glow", .sourceCardId = ring->id, .statModifiers = {{"atk", 2}}});
  knight->addBuff(BuffDebuffInstance{.id = "b2", .name = "Other", .sourceCardId = "spell_x"});
  knight->getEquippedItem(1)->killStacks = 2;
  // Shows the ring's kill stacks on the board, so that the overlay count of 0 below proves the
  // unequip took the overlay away too.
  overlays.updateKillStackOverlay(*knight, ring->id, 2, 5);

  EXPECT_EQ(executor.unequipItemFromUnit(knight, 1), std::nullopt);
  EXPECT_TRUE(contains(player1().scrapPile, ring));
  EXPECT_EQ(lastMessage(), "Ring sent to scrap");
  ASSERT_EQ(knight->buffs.size(), 1u) << "the item's own buffs leave with it";
  EXPECT_EQ(knight->buffs.front().id, "b2");
  EXPECT_EQ(knight->effectiveAtkWithItems(), 2);
  EXPECT_EQ(overlays.overlayCount(), 0u);
  EXPECT_TRUE(logged("[ItemEffect] removed 1 buff(s) from Knight sourced by " + ring->id));
  EXPECT_TRUE(logged("[ItemEffect] on_unequip: remove_glow on Knight"));

  EXPECT_EQ(executor.unequipItemFromUnit(knight, 0), std::nullopt);
  EXPECT_EQ(player1().hand, std::vector<CardRef>{spirit});
  EXPECT_EQ(lastMessage(), "Spirit Blade (possessed) returned to hand");
  EXPECT_TRUE(knight->equippedItems.empty());
  // Unequipping plays the same effect id as equipping, once per removed item.
  EXPECT_EQ(effectIds(), (std::vector<std::string>{"equipment_equip", "equipment_equip"}));
}

TEST_F(ItemSystemTest, UnequipRefusalsChangeNothing) {
  equipDirectly(knight, sword);
  equipDirectly(raider, itemCard("Club", "weapon"));
  // The raider appears in both phases with the same refusal, so ownership is checked before the
  // phase. Slot 1 is empty and slot -1 lies outside the range, yet both give the same answer.
  const struct {
    UnitRef unit;
    int slot;
    GamePhase phase;
    std::string refusal;
  } cases[] = {
      {raider, 0, GamePhase::mainPhase, "Can only unequip from your own units"},
      {raider, 0, GamePhase::battlePhase, "Can only unequip from your own units"},
      {knight, 0, GamePhase::battlePhase, "Can only unequip items during Main Phase"},
      {knight, 1, GamePhase::mainPhase, "No item in that slot"},
      {knight, -1, GamePhase::mainPhase, "No item in that slot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    match->phase = c.phase;
    // Taken after the phase is set, and again for each case, so the arranged phase does not count
    // as a change.
    const Json before = matchSnapshot(match.state());
    EXPECT_EQ(executor.unequipItemFromUnit(c.unit, c.slot), c.refusal);
    EXPECT_EQ(matchSnapshot(match.state()), before);
  }
}

// --- Use ---------------------------------------------------------------------------------------------

struct UseRefusal {
  const char* name;
  // Edits the card before it is equipped, while arrange changes the match or the equipped copy's
  // own state, such as its cooldown.
  std::function<void(ItemConfig&, CardModel&)> item;
  std::function<void(ItemSystemTest&, EquippedItem&)> arrange;
  std::string refusal;
  friend void PrintTo(const UseRefusal& c, std::ostream* out) { *out << c.name; }
};

class UseRefusals : public ItemSystemTest, public ::testing::WithParamInterface<UseRefusal> {};

TEST_P(UseRefusals, RefuseAndChangeNothing) {
  const UseRefusal& c = GetParam();
  // Starts from a working wand with an activation cost of 2, copied so that the case can edit it
  // before the shared card is made. Each row then spoils one thing.
  CardModel edited = *itemCard("Wand", "trinket").item([](ItemConfig& config) { config.activateCost = 2; }).build();
  c.item(*edited.itemConfig, edited);
  const CardRef wand = makeCardRef(edited);
  equipDirectly(knight, wand);
  c.arrange(*this, *knight->getEquippedItem(0));
  const Json before = matchSnapshot(match.state());

  EXPECT_EQ(executor.useItemAbility(knight, 0), c.refusal);
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

const auto kNoEdit = [](ItemConfig&, CardModel&) {};
// One activated effect with the battle_phase_only condition is enough to move the whole item's use
// from the Main Phase to the Battle Phase.
const auto kBattleOnly = [](ItemConfig&, CardModel& card) {
  card.effects.push_back(itemEffect("on_item_activate", "heal_equipped_unit", 2, "battle_phase_only"));
};

// The battle-only row arranges nothing, because the match already starts in the Main Phase. An
// item whose activation cost is unset has no ability at all, which is different from a cost of 0.
INSTANTIATE_TEST_SUITE_P(
    ItemSystemExecutor, UseRefusals,
    ::testing::Values(
        UseRefusal{"OpponentsUnit", kNoEdit,
                   [](ItemSystemTest& t, EquippedItem&) { t.match->currentPlayer = Player::player2; },
                   "Can only use items on your own units"},
        UseRefusal{"BattleOnlyItemInTheMainPhase", kBattleOnly, [](ItemSystemTest&, EquippedItem&) {},
                   "Can only use Wand during Battle Phase"},
        UseRefusal{"OtherItemInTheBattlePhase", kNoEdit,
                   [](ItemSystemTest& t, EquippedItem&) { t.match->phase = GamePhase::battlePhase; },
                   "Can only use items during Main Phase"},
        UseRefusal{"OnCooldown", kNoEdit, [](ItemSystemTest&, EquippedItem& item) { item.currentCooldown = 2; },
                   "Item is on cooldown (2 turns remaining)"},
        UseRefusal{"NoUsesLeft", kNoEdit, [](ItemSystemTest&, EquippedItem& item) { item.remainingUses = 0; },
                   "Item has no uses remaining"},
        UseRefusal{"NoActivatedAbility", [](ItemConfig& config, CardModel&) { config.activateCost.reset(); },
                   [](ItemSystemTest&, EquippedItem&) {}, "Item has no activated ability"},
        UseRefusal{"OneFlowShort", kNoEdit, [](ItemSystemTest& t, EquippedItem&) { t.player1().flow = 1; },
                   "Not enough Flow (need 2, have 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemSystemTest, UseOnAnEmptySlotIsRefused) {
  // Knight's slots are all empty here, so even slot 0, which is within range, has nothing to use.
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(executor.useItemAbility(knight, 0), "No item in that slot");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(ItemSystemTest, ConsumableItemHealsAndIsConsumed) {
  // A single-use consumable: its one activation brings the uses to zero, and the item leaves the
  // slot for the scrap pile.
  const CardRef potion = itemCard("Health Potion", "trinket")
                             .item([](ItemConfig& c) {
                               c.consumable = true;
                               c.uses = 1;
                               c.activateCost = 1;
                             })
                             .card([](CardModel& card) {
                               card.effects.push_back(itemEffect("on_item_activate", "heal_equipped_unit", 5));
                             });
  equipDirectly(knight, potion);
  knight->hp = 4;

  EXPECT_EQ(executor.useItemAbility(knight, 0), std::nullopt);
  // 4 + 5 = 9 stays below the maximum of 10, so the whole heal counts. Flow falls from 5 to 4 for
  // the activation cost.
  EXPECT_EQ(knight->hp, 9);
  EXPECT_EQ(player1().flow, 4);
  EXPECT_EQ(knight->getEquippedItem(0), nullptr);
  EXPECT_TRUE(contains(player1().scrapPile, potion));
  // Using an item in the Main Phase leaves the unit ready; the battle-only horn in the next test
  // taps its unit.
  EXPECT_FALSE(knight->isTapped);
  // The effect runs before the activation is announced, so the heal line comes first and the
  // consumption line last.
  EXPECT_EQ(match->messages, (std::vector<std::string>{"  → Knight healed for 5 HP", "Player 1 activated Health Potion",
                                                       "Health Potion was consumed"}));
  EXPECT_EQ(effectIds(), std::vector<std::string>{"heal_burst"});
}

TEST_F(ItemSystemTest, BattleOnlyItemTapsItsUnitAndStartsItsCooldown) {
  // The cost is an explicit 0, so the horn counts as activatable and is free. No number of uses is
  // set, so the cooldown is what limits it.
  const CardRef horn =
      itemCard("War Horn", "trinket")
          .item([](ItemConfig& c) {
            c.activateCost = 0;
            c.cooldownTurns = 2;
          })
          .card([](CardModel& card) {
            card.effects.push_back(itemEffect("on_item_activate", "buff_equipped_unit", nullptr, "battle_phase_only"));
          });
  equipDirectly(knight, horn);
  match->phase = GamePhase::battlePhase;

  EXPECT_EQ(executor.useItemAbility(knight, 0), std::nullopt);
  EXPECT_TRUE(knight->isTapped);
  ASSERT_NE(knight->getEquippedItem(0), nullptr) << "an item with unlimited uses stays";
  EXPECT_EQ(knight->getEquippedItem(0)->currentCooldown, 2);
  EXPECT_EQ(lastMessage(), "Player 1 activated War Horn");
  // The cooldown starts with the use itself, so a second attempt in the same turn already reports
  // the full 2 turns.
  EXPECT_EQ(executor.useItemAbility(knight, 0), "Item is on cooldown (2 turns remaining)");
}

// --- A dying unit's items ----------------------------------------------------------------------------

TEST_F(ItemSystemTest, DyingUnitsItemsAreLostToItsOwnersScrapPile) {
  // An effect for a destroyed item beside a possessed item without effects: the first must only be
  // logged, the second must still trigger a game-over check.
  const CardRef ember = itemCard("Ember Charm", "trinket").card([](CardModel& card) {
    card.effects.push_back(itemEffect("on_item_destroyed", "deal_damage_to_enemies_nearby", 2));
  });
  const CardRef spirit = itemCard("Spirit Blade", "weapon").item([](ItemConfig& c) { c.possessed = true; });
  equipDirectly(knight, ember);
  equipDirectly(knight, spirit);
  knight->addBuff(BuffDebuffInstance{.id = "b1", .name = "Glow"});
  // Two kinds of overlay are shown for the knight. The fixture's clear callback only records an
  // id, so a count of 0 afterwards means the executor emptied the store itself.
  overlays.updateBuffOverlay(knight->instanceId, "b1", "physical", 1, 1);
  overlays.updateKillStackOverlay(*knight, ember->id, 1, 3);

  executor.handleEquippedItemsOnDeath(knight);

  EXPECT_EQ(cleared, std::vector<std::string>{knight->instanceId});
  EXPECT_EQ(overlays.overlayCount(), 0u);
  // Items are scrapped in slot order. On death possession does not bring the blade back to the
  // hand, unlike an ordinary unequip.
  EXPECT_EQ(player1().scrapPile, (std::vector<CardRef>{ember, spirit})) << "a possessed item too";
  EXPECT_TRUE(player1().hand.empty());
  EXPECT_TRUE(knight->equippedItems.empty());
  EXPECT_EQ(match->messages, (std::vector<std::string>{"Ember Charm was lost!", "Spirit Blade was lost!"}));
  EXPECT_TRUE(logged("[ItemEffect] on_item_destroyed: deal_damage_to_enemies_nearby"));
  EXPECT_EQ(raider->hp, 10) << "a destruction effect is only logged";
  EXPECT_EQ(gameOverChecks, 1) << "once per possessed item, with or without spirit effects";
}

TEST_F(ItemSystemTest, NeutralUnitsItemsGoToPlayerTwosScrapPile) {
  // A neutral unit belongs to neither player, but its item still needs a pile, and the rule is
  // that player 2's receives it.
  const UnitRef wisp = match.neutral({7, 7}, unitCard("Wisp").itemSlots(1));
  equipDirectly(wisp, sword);
  executor.handleEquippedItemsOnDeath(wisp);
  EXPECT_EQ(player2().scrapPile, std::vector<CardRef>{sword});
  EXPECT_TRUE(player1().scrapPile.empty());
  EXPECT_EQ(lastMessage(), "Sword was lost!");
}

TEST_F(ItemSystemTest, ReleasedSpiritDamagesNearbyEnemiesOnly) {
  const CardRef cursed =
      itemCard("Cursed Idol", "trinket").item([](ItemConfig& c) { c.possessed = true; }).card([](CardModel& card) {
        card.effects.push_back(itemEffect("on_spirit_released", "deal_damage_to_enemies_nearby", 4));
      });
  equipDirectly(knight, cursed);
  // One step away on both axes from the knight at 10, 7, so diagonal neighbours count as nearby.
  // With 3 hit points it dies from the 4 damage.
  const UnitRef near = match.unit(Player::player2, {9, 8}, unitCard("Near").hp(3));
  const UnitRef warded = match.unit(Player::player2, {11, 6}, unitCard("Warded"));
  // Also a diagonal neighbour, but immune: it keeps its hit points and still gets a hitsplat and a
  // damage message.
  warded->addBuff(BuffDebuffInstance{.id = "w", .name = "Ward", .grantedAbilities = {"damage_immune"}});
  // Two steps away on one axis and therefore out of reach; the ally in the next line is in reach
  // but on the knight's own side.
  const UnitRef far = match.unit(Player::player2, {8, 7}, unitCard("Far"));
  const UnitRef ally = match.unit(Player::player1, {10, 8}, unitCard("Ally"));

  executor.handleEquippedItemsOnDeath(knight);

  EXPECT_FALSE(match->isOnBoard(*near));
  EXPECT_TRUE(contains(player2().scrapPile, near->card));
  EXPECT_EQ(warded->hp, 10);
  EXPECT_EQ(far->hp, 10);
  EXPECT_EQ(ally->hp, 10);
  EXPECT_EQ(hitsplats.hitsplats().size(), 2u) << "the immune unit still shows the number";
  // The death line follows the victim's own damage line, before the next unit is handled, and the
  // item is reported lost only after its spirit has acted.
  EXPECT_EQ(match->messages,
            (std::vector<std::string>{"  → Spirit dealt 4 damage to Near", "  → Near was destroyed!",
                                      "  → Spirit dealt 4 damage to Warded", "Cursed Idol was lost!"}));
  EXPECT_EQ(effectIds(), std::vector<std::string>{"explosion_shadow"});
  // The explosion plays once, at the place of the dying unit, however many enemies it hits.
  EXPECT_EQ(vfx.calls.front().target, knight->position);
  EXPECT_EQ(gameOverChecks, 1);
}

TEST_F(ItemSystemTest, LightBurstScalesWithTheDyingUnitsEffectivenessAndHealsAllies) {
  const CardRef blade =
      itemCard("Spirit Blade", "weapon").item([](ItemConfig& c) { c.possessed = true; }).card([](CardModel& card) {
        // Fractions are cut, so 2.7 counts as 2. The text given as base_healing is no number, so
        // the default of 3 applies.
        card.effects.push_back(itemEffect(
            "on_spirit_released", "spirit_light_burst",
            Json{
                {"base_damage", 2.7}, {"damage_type", "fire"}, {"scaling_stat", "fireEff"}, {"base_healing", "lots"}}));
      });
  equipDirectly(knight, blade);
  // Both damage and healing gain the fire value: 2 + 2 = 4 and 3 + 2 = 5. The shock value of 9 is
  // a decoy that would show up at once if the wrong stat were read.
  knight->effectiveness["fire"] = 2;
  knight->effectiveness["shock"] = 9;
  const UnitRef enemy = match.unit(Player::player2, {9, 7}, unitCard("Enemy"));
  const UnitRef warded = match.unit(Player::player2, {9, 6}, unitCard("Warded"));
  warded->addBuff(BuffDebuffInstance{.id = "w", .name = "Ward", .grantedAbilities = {"damage_immune"}});
  const UnitRef wounded = match.unit(Player::player1, {11, 7}, unitCard("Wounded"));
  wounded->hp = 7;
  const UnitRef healthy = match.unit(Player::player1, {11, 8}, unitCard("Healthy"));
  // Placed next to the knight and wounded, so it would change if the burst treated neutral units
  // as enemies or as allies.
  const UnitRef wisp = match.neutral({10, 6}, unitCard("Wisp"));
  wisp->hp = 5;

  executor.handleEquippedItemsOnDeath(knight);

  EXPECT_EQ(enemy->hp, 6) << "2 + fire effectiveness 2";
  EXPECT_EQ(warded->hp, 10);
  EXPECT_EQ(wounded->hp, 10) << "healing 3 + 2, up to the maximum";
  EXPECT_EQ(healthy->hp, 10);
  EXPECT_EQ(wisp->hp, 5) << "neutral units are neither hit nor healed";
  // Allies are healed before enemies are hit. Wounded reports the 3 points gained, and Healthy
  // gets no line because it had nothing to regain.
  EXPECT_EQ(match->messages,
            (std::vector<std::string>{"  → Light burst healed Wounded for 3 HP",
                                      "  → Light burst dealt 4 fire damage to Enemy",
                                      "  → Light burst dealt 4 fire damage to Warded", "Spirit Blade was lost!"}));
  // The summary counts the immune unit among the 2 enemies and gives the healing as the 5 offered,
  // not the 3 gained.
  EXPECT_TRUE(logged("[SpiritLightBurst] 4 damage to 2 enemies, healed 1 allies for 5"));
  EXPECT_EQ(effectIds(), std::vector<std::string>{"lightning_burst"});
}

TEST_F(ItemSystemTest, SpiritKillRemovesTheUnitWithoutDeathHandlingButKeepsItsItems) {
  const CardRef blade =
      itemCard("Spirit Blade", "weapon").item([](ItemConfig& c) { c.possessed = true; }).card([](CardModel& card) {
        // A bare number serves as the base damage, and the messages show that the damage type is
        // then shock.
        card.effects.push_back(itemEffect("on_spirit_released", "spirit_light_burst", 3));
      });
  equipDirectly(knight, blade);
  const CardRef shield = itemCard("Buckler", "armor");
  // With 2 hit points against 3 damage Squire dies while carrying an item, which is the situation
  // this test is about.
  const UnitRef squire = match.unit(Player::player2, {9, 7}, unitCard("Squire").hp(2).itemSlots(1));
  equipDirectly(squire, shield);

  executor.handleEquippedItemsOnDeath(knight);

  EXPECT_FALSE(match->isOnBoard(*squire));
  // Deliberate: no death handling follows a spirit's kill, but the felled unit's items are not lost
  // from the game.
  EXPECT_EQ(player2().scrapPile, (std::vector<CardRef>{squire->card, shield}));
  EXPECT_TRUE(squire->equippedItems.empty());
  // The damage line is written before the destruction line, in the same order as for the other
  // spirit effect.
  EXPECT_EQ(match->messages[0], "  → Light burst dealt 3 shock damage to Squire");
  EXPECT_EQ(match->messages[1], "  → Squire was destroyed!");
}

// --- Item buffs --------------------------------------------------------------------------------------

struct ItemBuffCase {
  const char* name;
  Json value;
  BuffDebuffCategory category;
  DurationMode mode;
  friend void PrintTo(const ItemBuffCase& c, std::ostream* out) { *out << c.name; }
};

// Builds its own small match instead of using the item fixture, because the buff function needs
// only a unit, an item and an id source.
class ItemEquipBuffs : public ::testing::TestWithParam<ItemBuffCase> {};

TEST_P(ItemEquipBuffs, ReadTheEnumNamesAsSpelled) {
  test::TestMatch match;
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const CardRef item = itemCard("Totem");
  RecordingVfxPlayer vfx;
  std::vector<std::string> lines;
  // The 4 is the turn number, which must come back as the buff's appliedTurn. The recorder and the
  // log callback are optional arguments that the next test leaves out.
  applyItemEquipBuffEffect(itemEffect("on_equip", "apply_buff", GetParam().value), *item, 4, *knight, match->ids(),
                           &vfx, [&](const std::string& line) { lines.push_back(line); });

  ASSERT_EQ(knight->buffs.size(), 1u);
  const BuffDebuffInstance& buff = knight->buffs.front();
  EXPECT_EQ(buff.category, GetParam().category);
  EXPECT_EQ(buff.durationMode, GetParam().mode);
  // Holds for each row: a duration of 2 is dropped when the mode falls back to permanent, and the
  // turnBased row gives no duration.
  EXPECT_FALSE(buff.remainingDuration);
  EXPECT_EQ(buff.sourceCardId, item->id);
  EXPECT_EQ(buff.sourceName, "Totem");
  EXPECT_EQ(buff.appliedTurn, 4);
  // The buff's own name is used in the expected line because two of the rows do not give one.
  EXPECT_EQ(lines, std::vector<std::string>{"[ItemEffect] applied buff \"" + buff.name +
                                            "\" to Knight (source: " + item->id + ")"});
  // An effect is played only when the buff names one, which here is the row with vfx_apply.
  EXPECT_EQ(vfx.calls.size(), buff.applyVfxId ? 1u : 0u);
}

// Mode and category are matched by exact spelling: "turn_based" and "Magical" are not recognised
// and fall back to permanent and physical, without an error.
INSTANTIATE_TEST_SUITE_P(
    ItemSystemExecutor, ItemEquipBuffs,
    ::testing::Values(ItemBuffCase{"Defaults", Json::object(), BuffDebuffCategory::physical, DurationMode::permanent},
                      ItemBuffCase{"SnakeCaseModeIsPermanent", Json{{"duration_mode", "turn_based"}, {"duration", 2}},
                                   BuffDebuffCategory::physical, DurationMode::permanent},
                      ItemBuffCase{"EnumSpelling",
                                   Json{{"duration_mode", "turnBased"}, {"category", "poison"}, {"vfx_apply", "glow"}},
                                   BuffDebuffCategory::poison, DurationMode::turnBased},
                      ItemBuffCase{"UnknownCategory", Json{{"category", "Magical"}, {"name", "Hum"}},
                                   BuffDebuffCategory::physical, DurationMode::permanent}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemSystemExecutor, ItemBuffReadsBothSpellingsOfItsManifestMaps) {
  test::TestMatch match;
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const CardRef item = itemCard("Totem");
  // With both spellings of the defence map present the snake case one wins, giving 1 and not 5.
  // The attack value 2.9 is cut to 2, and the text under stats is left out.
  applyItemEquipBuffEffect(itemEffect("on_equip", "apply_buff",
                                      Json{{"manifestAtk", {{"fire", 2.9}}},
                                           {"manifest_def", {{"shock", 1}}},
                                           {"manifestDef", {{"shock", 5}}},
                                           {"stats", {{"atk", "x"}}}}),
                           *item, 1, *knight, match->ids());
  ASSERT_EQ(knight->buffs.size(), 1u);
  EXPECT_EQ(knight->buffs.front().manifestAtkModifiers.at("fire"), 2);
  EXPECT_EQ(knight->buffs.front().manifestDefModifiers.at("shock"), 1);
  EXPECT_TRUE(knight->buffs.front().statModifiers.empty());

  applyItemEquipBuffEffect(itemEffect("on_equip", "apply_buff", 3), *item, 1, *knight, match->ids());
  // The first buff keeps a single stack, so the second call was not merged into it.
  EXPECT_EQ(knight->buffs.front().stacks, 1) << "a value that is no map adds nothing";
}

}  // namespace
}  // namespace zv
