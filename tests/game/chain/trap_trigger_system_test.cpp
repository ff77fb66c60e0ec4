/*
 * Checks how traps lying on a tile are set off and how a set-off trap becomes an effect on the
 * chain. The fixture points one TrapTriggerSystem at a match; a test lays traps, puts units on the
 * board and asks checkTrapsAtPosition or onAttackDeclared for the pending triggers. Those triggers
 * go on to the static createActivatableEffect, whose result a ChainManager can activate and
 * resolve. The last two tests need no match, because they build the trigger by hand.
 */
#include "game/chain/trap_trigger_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/chain/chain_manager.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

// Units made by unit() stand here unless a test gives another cell, so a unit without a position
// is right on a trap laid here.
constexpr Position kTrapCell{6, 4};

// The defaults give a trap that is ready to fire: it was placed in turn 2 and the fixture plays
// turn 5. Its single effect entry is what the effect test further down reads back as action, value
// and target.
TileTrap trap(std::string id, Player owner, std::vector<TrapTriggerType> triggers,
              TrapTargetMode mode = TrapTargetMode::opponent, int placedTurn = 2) {
  return TileTrap{.id = std::move(id),
                  .cardId = "trap_snare",
                  .cardName = "Snare Pit",
                  .owner = owner,
                  .trapType = TrapType::magical,
                  .triggerTypes = std::move(triggers),
                  .targetMode = mode,
                  .allowedTileTypes = std::nullopt,
                  .placedTurn = placedTurn,
                  .effects = {Json{{"effect", "deal_damage"}, {"value", 2}, {"target", "triggering_unit"}}}};
}

// The immunity word may stand in either field of a card effect, so the caller fills both.
CardEffect immunity(std::string trigger, std::string effect) {
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(effect)};
}

// A match in turn 5 whose traps the system reads.
class TrapTriggerSystemTest : public test::MatchTest {
 protected:
  TrapTriggerSystemTest() {
    match->turnNumber = 5;
    // From here on the system reads the live match: a trap laid or a turn number changed later is
    // seen without a second call.
    system.setGameState(&match.state());
  }

  // ASSERT_TRUE inside a helper leaves only the helper. If the tile refuses the trap, the failure
  // is recorded but the calling test runs on. The trap is taken by value, so a named one passed in
  // is copied and stays usable.
  void lay(Position cell, TileTrap tileTrap) { ASSERT_TRUE(match.tile(cell).addTrap(std::move(tileTrap))); }

  UnitRef unit(std::optional<Player> owner, Position cell = kTrapCell, CardRef card = test::unitCard("Scout")) {
    return owner ? match.unit(*owner, cell, std::move(card)) : match.neutral(cell, std::move(card));
  }

  // The unit supplies both its position and its owner, so a neutral unit is passed on with no
  // player at all.
  TrapCheckResult check(const UnitRef& who, TrapTriggerType type = TrapTriggerType::onMove) {
    return system.checkTrapsAtPosition(who->position, type, who->owner, who);
  }

  TrapTriggerSystem system;
};

TEST_F(TrapTriggerSystemTest, ATrapFiresOnlyInATurnAfterItWasPlaced) {
  lay(kTrapCell, trap("trap_1", Player::player1, {TrapTriggerType::onMove}, TrapTargetMode::opponent, 4));
  const auto enemy = unit(Player::player2);
  // Turn 4 is the turn the trap was placed in, so nothing fires; in turn 5 the same unit on the
  // same trap sets it off. Only the turn number differs between the two checks.
  match->turnNumber = 4;
  EXPECT_TRUE(check(enemy).triggers.empty());
  match->turnNumber = 5;
  const auto result = check(enemy);
  ASSERT_EQ(result.triggers.size(), 1u);
  EXPECT_EQ(result.triggers[0].trap.id, "trap_1");
  EXPECT_EQ(result.triggers[0].position, kTrapCell);
  EXPECT_EQ(result.triggers[0].triggeringUnit, enemy);
  EXPECT_EQ(result.triggers[0].triggeringPlayer, Player::player2);
}

// The trap belongs to player 1 in each case, so player 1 is the owner's side and player 2 the
// opponent. An empty unitOwner makes the unit neutral.
struct TrapTriggerSystemTargetCase {
  TrapTargetMode mode;
  std::optional<Player> unitOwner;
  bool fires;
  // GoogleTest finds this function by argument-dependent lookup and prints a case with it. Mode
  // and owner together tell all nine cases apart.
  friend void PrintTo(const TrapTriggerSystemTargetCase& c, std::ostream* out) {
    *out << kTrapTargetModeTable.name(c.mode) << " unit " << (c.unitOwner ? kPlayerTable.name(*c.unitOwner) : "none");
  }
};

// The fixture already derives from GoogleTest's Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class TrapTargetModes : public TrapTriggerSystemTest,
                        public testing::WithParamInterface<TrapTriggerSystemTargetCase> {};

TEST_P(TrapTargetModes, DecideWhoseUnitsSetTheTrapOff) {
  const auto& c = GetParam();
  lay(kTrapCell, trap("trap_1", Player::player1, {TrapTriggerType::onSummon}, c.mode));
  EXPECT_EQ(check(unit(c.unitOwner), TrapTriggerType::onSummon).triggers.size(), c.fires ? 1u : 0u);
}

// A neutral unit is treated like an opponent's: it sets off traps in the opponent and any modes,
// but not in own mode.
INSTANTIATE_TEST_SUITE_P(Modes, TrapTargetModes,
                         testing::Values(TrapTriggerSystemTargetCase{TrapTargetMode::opponent, Player::player1, false},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::opponent, Player::player2, true},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::opponent, std::nullopt, true},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::own, Player::player1, true},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::own, Player::player2, false},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::own, std::nullopt, false},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::any, Player::player1, true},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::any, Player::player2, true},
                                         TrapTriggerSystemTargetCase{TrapTargetMode::any, std::nullopt, true}),
                         zv::test::printedName);

TEST_F(TrapTriggerSystemTest, OnlyTheTrapsTriggerTypesSetItOff) {
  // Two trigger types are listed so that the last check, for onDeath, shows that the second entry
  // counts as well as the first.
  lay(kTrapCell, trap("trap_1", Player::player1, {TrapTriggerType::onMove, TrapTriggerType::onDeath}));
  const auto enemy = unit(Player::player2);
  const auto ally = unit(Player::player1, Position{6, 5});
  // The enemy attacks from the trap's cell and the ally's cell holds no trap, so the empty result
  // comes from onAttack missing in the trap's list.
  EXPECT_TRUE(system.onAttackDeclared(enemy, ally).triggers.empty());
  EXPECT_TRUE(check(enemy, TrapTriggerType::onSpellCast).triggers.empty());
  EXPECT_EQ(check(enemy, TrapTriggerType::onDeath).triggers.size(), 1u);
}

TEST_F(TrapTriggerSystemTest, ACardWithTrapImmunitySetsOffNothing) {
  // Each unit gets a cell and a trap of its own, so the three checks cannot affect one another.
  const std::vector<Position> cells = {{6, 4}, {6, 5}, {6, 6}};
  for (const auto& cell : cells) lay(cell, trap("trap_" + cell.toString(), Player::player1, {TrapTriggerType::onMove}));
  EXPECT_TRUE(check(unit(Player::player2, cells[0], test::unitCard("Warden").effect(immunity("trap_immunity", "none"))))
                  .triggers.empty());
  EXPECT_TRUE(
      check(unit(Player::player2, cells[1], test::unitCard("Sprite").effect(immunity("passive", "trap_immunity"))))
          .triggers.empty());
  // Only the card counts: a status of that name does not protect.
  const auto withStatus = unit(Player::player2, cells[2]);
  withStatus->statuses.push_back("trap_immunity");
  EXPECT_EQ(check(withStatus).triggers.size(), 1u);
}

TEST_F(TrapTriggerSystemTest, ALargeUnitSetsOffTrapsAtItsAnchorCellOnly) {
  lay(Position{6, 5}, trap("trap_1", Player::player1, {TrapTriggerType::onAttack}));
  const auto giant = unit(Player::player2, kTrapCell, test::unitCard("Giant").size(2, 2));
  // Guards the meaning of the next check: the giant really covers the trap's cell (6, 5) while its
  // anchor is (6, 4). Without this, an empty result could just mean that the giant was not there.
  ASSERT_TRUE(giant->occupiesPosition(Position{6, 5}));
  EXPECT_TRUE(system.onAttackDeclared(giant, unit(Player::player1, Position{2, 2})).triggers.empty());
}

TEST_F(TrapTriggerSystemTest, FindsNothingWithoutABoardATileOrATrap) {
  const auto enemy = unit(Player::player2);
  EXPECT_TRUE(check(enemy).triggers.empty());  // no trap on the tile
  EXPECT_TRUE(system.checkTrapsAtPosition(Position{20, 20}, TrapTriggerType::onMove, Player::player2, enemy)
                  .triggers.empty());  // off the board
  lay(kTrapCell, trap("trap_1", Player::player1, {TrapTriggerType::onMove}));
  // The same arguments succeed here, so the empty result of the unwired system below can only come
  // from its missing game state.
  EXPECT_EQ(check(enemy).triggers.size(), 1u);
  TrapTriggerSystem unwired;
  EXPECT_TRUE(
      unwired.checkTrapsAtPosition(kTrapCell, TrapTriggerType::onMove, Player::player2, enemy).triggers.empty());
}

TEST_F(TrapTriggerSystemTest, BothTrapsOfATileFireInTheTilesOrder) {
  // The traps belong to different players, so mode any is needed for one unit to set off both.
  lay(kTrapCell, trap("trap_1", Player::player1, {TrapTriggerType::onMove}, TrapTargetMode::any));
  lay(kTrapCell, trap("trap_2", Player::player2, {TrapTriggerType::onMove}, TrapTargetMode::any));
  const auto result = check(unit(std::nullopt));
  ASSERT_EQ(result.triggers.size(), 2u);
  EXPECT_EQ(result.triggers[0].trap.id, "trap_1");
  EXPECT_EQ(result.triggers[1].trap.id, "trap_2");
}

TEST_F(TrapTriggerSystemTest, TheAttackersTrapComesFirstAndResolvesAfterTheDefenders) {
  const Position attackerCell{3, 3};
  const Position defenderCell{3, 4};
  // Mode any matters for trap_d below: its owner is player 1 and so is the defender, which
  // opponent mode would leave out.
  lay(attackerCell, trap("trap_a", Player::player1, {TrapTriggerType::onAttack}, TrapTargetMode::any));
  lay(defenderCell, trap("trap_d", Player::player1, {TrapTriggerType::onAttack}, TrapTargetMode::any));
  const auto result = system.onAttackDeclared(unit(Player::player2, attackerCell), unit(Player::player1, defenderCell));
  ASSERT_EQ(result.triggers.size(), 2u);
  EXPECT_EQ(result.triggers[0].trap.id, "trap_a");
  EXPECT_EQ(result.triggers[0].triggeringPlayer, Player::player2);
  EXPECT_EQ(result.triggers[1].trap.id, "trap_d");
  EXPECT_EQ(result.triggers[1].triggeringPlayer, Player::player1);

  ChainManager manager;
  std::vector<std::string> resolvedIds;
  // Records the id of each link at the moment it resolves, which gives the order of resolution
  // rather than of activation.
  manager.onResolveLink = [&](const ChainLinkRef& link) { resolvedIds.push_back(link->effect->id); };
  manager.openResponseWindow(ResponseTrigger::attack, {}, Player::player1, {}, {});
  // Activating in the order of the result makes the attacker's trap the first link and the
  // defender's the second.
  for (const auto& trigger : result.triggers) {
    const auto effect = TrapTriggerSystem::createActivatableEffect(trigger);
    manager.activateEffect(effect->owner, effect);
  }
  // After these two passes the whole chain has resolved, last link first: trap_a went on before
  // trap_d, so trap_d comes out first. The ids read trap_trap_d because the effect id is "trap_"
  // followed by the trap's own id.
  manager.passPriority();
  manager.passPriority();
  EXPECT_EQ(resolvedIds, (std::vector<std::string>{"trap_trap_d", "trap_trap_a"}));
}

TEST_F(TrapTriggerSystemTest, ATrapBecomesAMandatoryEffectThatNamesItsTrap) {
  auto persistent = trap("trap_7", Player::player2, {TrapTriggerType::onMove}, TrapTargetMode::any);
  // The flag must be set before the trap is laid, because the tile receives a copy.
  persistent.persistsAfterTrigger = true;
  lay(kTrapCell, persistent);
  const auto neutral = unit(std::nullopt);
  // at(0) throws when no trigger was found, so the test fails cleanly instead of reading past the
  // end of an empty list.
  const auto effect = TrapTriggerSystem::createActivatableEffect(check(neutral).triggers.at(0));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->id, "trap_trap_7");
  EXPECT_EQ(effect->name, "Snare Pit");
  EXPECT_EQ(effect->description, "Snare Pit");  // no description in the entry
  EXPECT_EQ(effect->speed, SpellSpeed::speed2);
  EXPECT_EQ(effect->type, EffectType::triggerMandatory);
  EXPECT_EQ(effect->sourceCard, nullptr);
  EXPECT_EQ(effect->sourceUnit, nullptr);
  EXPECT_EQ(effect->targetPosition, kTrapCell);
  // The effect belongs to the trap's owner, not to the side of the unit that stepped on it, which
  // is neutral here.
  EXPECT_EQ(effect->owner, Player::player2);
  EXPECT_EQ(effect->trigger, "onMove");
  EXPECT_EQ(effect->target, "triggering_unit");
  EXPECT_EQ(effect->action, "deal_damage");
  EXPECT_EQ(effect->value, Json(2));
  EXPECT_FALSE(effect->overheal);

  ASSERT_TRUE(effect->contextData.has_value());
  const auto& context = *effect->contextData;
  EXPECT_EQ(contextJson(context, "trapId"), Json("trap_7"));
  EXPECT_EQ(contextJson(context, "trapPosition"), (Json{{"row", 6}, {"col", 4}}));
  EXPECT_EQ(contextJson(context, "triggeringPlayer"), Json(2));  // a neutral unit is written as 2
  EXPECT_EQ(contextJson(context, "triggeringUnitId"), Json(neutral->instanceId));
  EXPECT_EQ(contextJson(context, "trapType"), Json("magical"));
  EXPECT_EQ(contextJson(context, "persistsAfterTrigger"), Json(true));
  // Collecting the keys in iteration order checks two things at once: that no further key is
  // written and that the order stays fixed.
  std::vector<std::string> keys;
  for (const auto& [key, value] : context) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"trapId", "trapPosition", "triggeringPlayer", "triggeringUnitId",
                                            "trapType", "persistsAfterTrigger"}));
}

TEST(TrapEffect, AnEntryWithoutAnEffectKeywordGivesAnUnknownAction) {
  auto tileTrap = trap("trap_3", Player::player1, {TrapTriggerType::onMove});
  // The first entry has no effect keyword and the second does. The action must still come out as
  // unknown, not as heal.
  tileTrap.effects = {Json{{"value", 1}, {"description", "Rattles the bones"}}, Json{{"effect", "heal"}}};
  // Position and triggering unit are left unset, yet an effect is still made. The player is
  // written as 1 in the context data.
  const auto effect = TrapTriggerSystem::createActivatableEffect(
      PendingTrapTrigger{.trap = tileTrap, .triggeringPlayer = Player::player1});
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->action, "unknown");  // only the first entry is read
  EXPECT_EQ(effect->description, "Rattles the bones");
  EXPECT_FALSE(effect->target.has_value());
  EXPECT_EQ(contextJson(*effect->contextData, "triggeringPlayer"), Json(1));
}

TEST(TrapEffect, ATrapWithoutEffectsGivesNone) {
  auto tileTrap = trap("trap_4", Player::player1, {TrapTriggerType::onMove});
  tileTrap.effects.clear();
  // The result is a null pointer, so code that activates it must allow for a trap without effects.
  EXPECT_EQ(TrapTriggerSystem::createActivatableEffect(PendingTrapTrigger{.trap = tileTrap}), nullptr);
}

}  // namespace
}  // namespace zv
