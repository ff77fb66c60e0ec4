/*
 * Drives a battle action executor through ability uses, flame waves, novas, berserk turns and the
 * end of the battle phase, and checks what each does to the match and when. A test sets up units
 * on the board, starts one executor coroutine, then advances a virtual clock, so a pause can be
 * pinned to the millisecond without real waiting. Results are read back from shared state: HP and
 * board, match messages, started effects, hitsplats, and counters fed by the executor's callbacks.
 * An ability use needs its unit to be the turn manager's current one, while the nova and berserk
 * actions are started here without that. Parameterised suites cover refusals, costs, heal visuals
 * and flame damage, where one flow has many small variants.
 */
#include "game/orchestration/battle_action_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/chain/response_manager.h"
#include "game/core/models/tile_upgrade.h"
#include "game/core/systems/berserk_system.h"
#include "game/core/systems/end_of_battle_phase_system.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/turn_manager.h"
#include "support/effect_fixture.h"
#include "support/match_builder.h"
#include "support/recording_animator.h"

namespace zv {
namespace {

using test::unitCard;

// Builds the effect that makes a card's unit able to use a battle ability. Without a value map the
// ability has an empty object to read its settings from, and a null cost stands for a free
// ability, which is what the "NoCost" case passes explicitly.
CardEffect battleActionAbility(std::string keyword, Json valueMap = Json::object(), Json cost = nullptr) {
  return CardEffect{.trigger = "battle_ability",
                    .effect = std::move(keyword),
                    .valueMap = std::move(valueMap),
                    .cost = std::move(cost)};
}

// One match in the battle phase on a virtual clock, the executor over it with its own effects,
// hitsplats and recorded animations, and the owner's callbacks counted.
class BattleActionExecutorTest : public test::EffectFixture {
 protected:
  // The effect ids defined here are the ones the tests below expect to see started, so a test that
  // expects a further id has to add it to this list.
  BattleActionExecutorTest() {
    defineAll({"explosion_fire", "fire_nova_impact", "ability_debuff", "ability_cast_neutral", "ability_heal_small",
               "ability_heal_beam", "heal_pulse", "poison_cloud"});
    executor.onLog = [this](const std::string& line) { executorLog.push_back(line); };
    executor.onCheckGameOver = [this] { ++gameOverChecks; };
    executor.onRecalculateAuras = [this] { ++auraRecalculations; };
    // Tests read the last entry of this log through the match, so it has to exist before an action
    // runs.
    match->actionLog = std::make_shared<GameActionLog>();
    // Every number shown, also the ones whose time on screen is over.
    hitsplatSub = hitsplats.hitsplatStream().listen([this](const HitsplatEvent& event) { shown.push_back(event); });
  }

  // Gives the unit the battle turn, without which an ability use is refused. The unit is handed
  // back so that the call can wrap its creation. There is one current unit, so a second call takes
  // the turn from the first.
  UnitRef actingUnit(UnitRef unit) {
    turns.currentBattleUnit = unit;
    return unit;
  }
  // Starts a use and returns while it may still be in a pause; the caller moves the clock and then
  // reads the outcome's value and end time. Note the order: the discard goes to the executor
  // before the target, the reverse of the parameters here. The value is empty on success and holds
  // the refusal text otherwise.
  std::shared_ptr<test::Outcome<std::optional<std::string>>> use(const UnitRef& unit,
                                                                 std::optional<Position> target = std::nullopt,
                                                                 CardRef discard = nullptr) {
    return start(executor.useBattleAbility(unit, std::move(discard), target, std::nullopt));
  }
  const std::vector<std::string>& messages() { return match->messages; }
  // Takes the message count noted before an action and copies what came after it. The count must
  // not exceed the present size, so take it after the setup and before any line is removed.
  std::vector<std::string> newMessages(std::size_t from) {
    return std::vector<std::string>(match->messages.begin() + static_cast<std::ptrdiff_t>(from), match->messages.end());
  }
  // Runs pending microtasks first, so that an event still queued for the listener is counted. The
  // copy holds what was shown since the fixture was built, not just since the last call.
  std::vector<HitsplatEvent> shownHitsplats() {
    scheduler.runMicrotasks();
    return shown;
  }
  // Finds the text anywhere in a logged line, not just at its beginning, so a prefix put before it
  // by the log does no harm.
  bool vfxLogged(const std::string& start) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(start) != std::string::npos; });
  }

  // Members are built in the order written, and later ones take earlier ones: the turn manager
  // needs the responses, the berserk and end of battle systems need the match's context, and the
  // executor needs them all. Moving the executor up would hand it objects not yet constructed.
  // Destruction runs the other way, so the executor goes before what it refers to.
  test::TestMatch match{test::TestMatchOptions{.phase = GamePhase::battlePhase, .scheduler = &scheduler}};
  ResponseManager responses;
  TurnManager turns{scheduler, responses};
  HitsplatController hitsplats{scheduler};
  test::RecordingAnimator animator;
  BerserkSystem berserk{match->context().generators().berserk};
  EndOfBattlePhaseSystem endOfBattle = EndOfBattlePhaseSystem::forMatch(match->context());
  BattleActionExecutor executor{match.state(), scheduler, turns,   &hitsplats,
                                vfx.get(),     &animator, berserk, endOfBattle};
  // Declared before the subscription whose listener appends to it, so it is built earlier and
  // destroyed later than the subscription.
  std::vector<HitsplatEvent> shown;
  Subscription hitsplatSub;
  std::vector<std::string> executorLog;
  int gameOverChecks = 0;
  int auraRecalculations = 0;
};

// --- Refusals -----------------------------------------------------------------------------------

struct BattleActionRefusalCase {
  // Becomes the last part of the test's name, where googletest accepts no spaces or punctuation.
  std::string name;
  GamePhase phase;
  // When false, a second unit of the same side holds the turn instead of the priest.
  bool ownTurn;
  std::string refusal;
  // Whether the refusal is also written to the match messages (the rule system's are).
  bool written;
  // Googletest finds this by argument lookup and prints the case's name in a failure, instead of
  // the raw bytes of the struct.
  friend void PrintTo(const BattleActionRefusalCase& c, std::ostream* out) { *out << c.name; }
};

class BattleActionRefusal : public BattleActionExecutorTest,
                            public ::testing::WithParamInterface<BattleActionRefusalCase> {};

// Shows that a refused use leaves no trace: the match fingerprint is taken once the phase, the
// turn and the units are in place, and must be the same after the attempt. The few direct checks
// after it name the likeliest leaks, such as Flow paid or a move spent.
TEST_P(BattleActionRefusal, ChangesNothing) {
  const BattleActionRefusalCase& c = GetParam();
  match->phase = c.phase;
  // A Flow cost the side cannot pay when the rule system is asked; the phase and turn refusals
  // come before it.
  match.player(Player::player1).flow = 1;
  // The ward costs 2 Flow against the 1 the player has. This holds in all three cases, so a phase
  // or turn refusal also proves that those checks answer before the cost is looked at.
  const UnitRef priest =
      match.unit(Player::player1, {10, 3},
                 unitCard("Priest").effect(battleActionAbility("apply_buff_self", Json{{"name", "Ward"}},
                                                               Json{{"type", "flow"}, {"amount", 2}})));
  const UnitRef other = match.unit(Player::player1, {10, 5});
  turns.currentBattleUnit = c.ownTurn ? priest : other;
  const std::size_t before = messages().size();
  const std::uint64_t fingerprint = match->fingerprint();

  const auto outcome = use(priest);
  scheduler.runUntilIdle();

  ASSERT_TRUE(outcome->done());
  // A refusal is immediate; the outcome is complete at time 0, before any pause.
  EXPECT_EQ(outcome->atMs, 0);
  EXPECT_EQ(*outcome->value, c.refusal);
  // The phase and turn refusals are returned to the caller alone, while the rule system's also
  // reaches the match messages, exactly once.
  EXPECT_EQ(newMessages(before), c.written ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
  // Apart from that line, the match is as it was.
  if (c.written) match->messages.pop_back();
  EXPECT_EQ(match->fingerprint(), fingerprint);
  EXPECT_EQ(match.player(Player::player1).flow, 1);
  EXPECT_FALSE(priest->hasStatus("Ward"));
  EXPECT_FALSE(priest->hasMoved);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(shownHitsplats().empty());
}

// The first two cases each break one of the executor's conditions. The third meets both, so the
// use gets as far as the rule system and fails there, with 2 Flow needed and 1 at hand.
INSTANTIATE_TEST_SUITE_P(Cases, BattleActionRefusal,
                         ::testing::Values(BattleActionRefusalCase{"OutsideTheBattlePhase", GamePhase::mainPhase, true,
                                                                   "Can only use battle abilities during Battle Phase",
                                                                   false},
                                           BattleActionRefusalCase{"NotTheUnitsTurn", GamePhase::battlePhase, false,
                                                                   "Not this unit's turn in battle phase", false},
                                           BattleActionRefusalCase{"TheRuleSystemsRefusal", GamePhase::battlePhase,
                                                                   true, "Need 2 Flow, only have 1", true}),
                         [](const auto& info) { return info.param.name; });

// Being offered a target does not mean the ability can be used. The goblin is listed, yet the use
// is answered with an unknown effect, and since the cost is not taken the player still has 5 Flow
// rather than 4.
TEST_F(BattleActionExecutorTest, ADamageTargetAbilityKeepsTheRuleSystemsAnswerAndPaysNothing) {
  // No card has it; the target queries offer it the debuff targets all the same.
  match.player(Player::player1).flow = 5;
  const UnitRef mage =
      actingUnit(match.unit(Player::player1, {10, 3},
                            unitCard("Mage").effect(battleActionAbility("damage_target", Json::object(),
                                                                        Json{{"type", "flow"}, {"amount", 1}}))));
  const UnitRef goblin = match.unit(Player::player2, {9, 3});
  EXPECT_EQ(executor.getBattleAbilityTargets(mage), std::vector<UnitRef>{goblin});

  const auto outcome = use(mage, goblin->position);
  scheduler.runUntilIdle();

  EXPECT_EQ(*outcome->value, "Unknown battle ability effect: damage_target");
  // The answer is both returned and written to the messages, like the other refusals that come
  // from the rule system.
  EXPECT_EQ(messages().back(), "Unknown battle ability effect: damage_target");
  EXPECT_EQ(match.player(Player::player1).flow, 5);
  EXPECT_EQ(goblin->hp, 10);
}

// --- What a use pays and shows ------------------------------------------------------------------

struct BattleActionCostCase {
  std::string name;
  // Null for a free ability, otherwise an object whose "type" chooses the kind of payment.
  Json cost;
  // The lines expected after the ability's own, in order; empty when nothing is paid.
  std::vector<std::string> lines;
  // The raw damage the user shows for its sacrifice; 0: none.
  int sacrificed;
  friend void PrintTo(const BattleActionCostCase& c, std::ostream* out) { *out << c.name; }
};

class BattleActionCost : public BattleActionExecutorTest, public ::testing::WithParamInterface<BattleActionCostCase> {};

// Checks the order of the messages and the sacrifice's number for each kind of cost. The same
// scroll is in hand and is passed as the discard in all cases, so the cases without a discard cost
// also show that offering a card writes no discard line.
TEST_P(BattleActionCost, IsWrittenAfterTheAbilitysOwnLine) {
  const BattleActionCostCase& c = GetParam();
  const CardRef scroll = unitCard("Old Scroll").id("old_scroll");
  match.hand(Player::player1, {scroll});
  // Enough for the 3 Flow of the dearest Flow case, so no case is refused for want of it.
  match.player(Player::player1).flow = 4;
  const UnitRef priest = actingUnit(
      match.unit(Player::player1, {10, 3},
                 unitCard("Priest").effect(battleActionAbility("apply_buff_self", Json{{"name", "Ward"}}, c.cost))));
  const std::size_t before = messages().size();

  const auto outcome = use(priest, std::nullopt, scroll);
  scheduler.runUntilIdle();

  ASSERT_TRUE(outcome->done());
  EXPECT_EQ(*outcome->value, std::nullopt);
  // For the Flow case this becomes "Priest gained Ward" followed by "  → Paid 3 Flow".
  std::vector<std::string> expected = {"Priest gained Ward"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(newMessages(before), expected);
  ASSERT_FALSE(match->actionLog->actions().empty());
  // The action log ends with the ability itself: the cost line that follows it in the match
  // messages is not added after it here.
  EXPECT_EQ(match->actionLog->actions().back().message, "Priest gained Ward");
  const std::vector<HitsplatEvent> shown = shownHitsplats();
  // Giving up HP is the one cost with a number over the user, and it is shown as raw damage. With
  // a cost of 2 HP there is a single event of value 2 on the priest; with the other costs there is
  // none.
  if (c.sacrificed > 0) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, HitsplatType::rawDamage);
    EXPECT_EQ(shown[0].value, c.sacrificed);
    EXPECT_EQ(shown[0].unitInstanceId, priest->instanceId);
  } else {
    EXPECT_TRUE(shown.empty());
  }
}

// The amount sits under a different key for each kind: Flow reads "amount" and HP reads "value". A
// discard needs none.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleActionCost,
    ::testing::Values(BattleActionCostCase{"NoCost", nullptr, {}, 0},
                      BattleActionCostCase{"ADiscard", Json{{"type", "discard"}}, {"  → Discarded Old Scroll"}, 0},
                      BattleActionCostCase{"Flow", Json{{"type", "flow"}, {"amount", 3}}, {"  → Paid 3 Flow"}, 0},
                      BattleActionCostCase{
                          "HitPoints", Json{{"type", "hp"}, {"value", 2}}, {"  → Sacrificed 2 HP"}, 2}),
    [](const auto& info) { return info.param.name; });

// The use must finish while the arrival animation is still open. The recorded play is never
// completed here, so an executor that waited for it would leave the outcome undone even after the
// scheduler has run dry.
TEST_F(BattleActionExecutorTest, ASummonedTokenArrivesWithoutHoldingUpTheTurn) {
  const CardRef imp = unitCard("Imp").id("imp_token").card([](CardModel& card) { card.rarity = "token"; });
  // The ability names its token by id, so the card has to be registered under that id before the
  // use; here "imp_token" leads to the card named Imp.
  executor.registerTokenCards({imp});
  const UnitRef warlock = actingUnit(
      match.unit(Player::player1, {10, 3},
                 unitCard("Warlock").effect(battleActionAbility("summon_token", Json{{"token_id", "imp_token"}}))));

  const auto outcome = use(warlock, Position{10, 2});
  scheduler.runUntilIdle();

  ASSERT_TRUE(outcome->done()) << "the arrival is still playing";
  EXPECT_EQ(*outcome->value, std::nullopt);
  ASSERT_EQ(animator.plays.size(), 1u);
  EXPECT_EQ(animator.plays[0].kind, "summon");
  EXPECT_EQ(animator.plays[0].cardName, "Imp");
  EXPECT_EQ(animator.plays[0].position, (Position{10, 2}));
  // This is what gives the test its force: the animation has not ended, yet the unit is on the
  // board, the auras are recalculated and the message is written.
  EXPECT_FALSE(animator.plays[0].done.isCompleted());
  const UnitRef token = match->unitAt({10, 2});
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(match->isVisibleTo({10, 2}, Player::player1)) << "vision follows the new unit";
  EXPECT_EQ(auraRecalculations, 1);
  EXPECT_EQ(messages().back(), "Warlock summoned Imp at Position(10, 2)");
}

// --- Heal and debuff presentation ---------------------------------------------------------------

struct BattleActionHealCase {
  std::string name;
  // Unset means the ability has no visual configuration at all, which differs from a configuration
  // with nothing set in it; both are tried below.
  std::optional<AbilityVFXConfig> config;
  bool selfTarget;
  // The sequence chosen: "default" (the heal sequence) or "custom".
  std::string sequence;
  std::vector<std::string> effects;
  // The time at which both the sequence and the use end; the healing number must not appear before
  // it.
  std::int64_t endsAtMs;
  friend void PrintTo(const BattleActionHealCase& c, std::ostream* out) { *out << c.name; }
};

class BattleActionHeal : public BattleActionExecutorTest, public ::testing::WithParamInterface<BattleActionHealCase> {};

// Stops the clock one millisecond short of the end, at 499 for a case of 500, to prove that the
// use is still running and no number is out, then lets it finish.
TEST_P(BattleActionHeal, IsShownByTheSequenceItsConfigurationChoosesThenByItsNumber) {
  const BattleActionHealCase& c = GetParam();
  CardEffect heal = battleActionAbility("heal_target", Json{{"heal_amount", 3}, {"range", 2}});
  heal.abilityVfxConfig = c.config;
  const UnitRef cleric = actingUnit(match.unit(Player::player1, {10, 3}, unitCard("Cleric").effect(heal)));
  const UnitRef knight = match.unit(Player::player1, {10, 4}, unitCard("Knight"));
  const UnitRef target = c.selfTarget ? cleric : knight;
  // Leaves room for the whole heal: 5 HP plus 3 gives 8, below the 10 a test unit starts with, so
  // the number shown is the full 3.
  target->hp = 5;

  const auto outcome = use(cleric, target->position);
  scheduler.advanceBy(c.endsAtMs - 1);
  EXPECT_FALSE(outcome->done());
  EXPECT_TRUE(shownHitsplats().empty()) << "the number shows once the sequence is over";
  scheduler.runUntilIdle();

  ASSERT_TRUE(outcome->done());
  EXPECT_EQ(outcome->atMs, c.endsAtMs);
  EXPECT_EQ(target->hp, 8);
  // The choice of sequence is read from a log line, because the effects alone cannot always tell:
  // the plain heal and the projectile case start the same two.
  EXPECT_EQ(vfxLogged("playCustomAbilitySequence:"), c.sequence == "custom");
  EXPECT_EQ(startedIds(), c.effects);
  const std::vector<HitsplatEvent> shown = shownHitsplats();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, HitsplatType::healing);
  EXPECT_EQ(shown[0].value, 3);
  EXPECT_EQ(shown[0].position, target->position);
  EXPECT_EQ(shown[0].unitInstanceId, target->instanceId);
}

// Without settings the effect depends on the target: a beam to an ally, a small heal on the
// caster. An empty configuration behaves like none. As soon as one setting is present the custom
// sequence is taken, and a target effect given there replaces the heal's, as "poison_cloud" does
// in the last case.
INSTANTIATE_TEST_SUITE_P(Cases, BattleActionHeal,
                         ::testing::Values(BattleActionHealCase{"NoConfigurationOnAnAlly",
                                                                std::nullopt,
                                                                false,
                                                                "default",
                                                                {"ability_cast_neutral", "ability_heal_beam"},
                                                                500},
                                           BattleActionHealCase{"NoConfigurationOnItself",
                                                                std::nullopt,
                                                                true,
                                                                "default",
                                                                {"ability_cast_neutral", "ability_heal_small"},
                                                                500},
                                           BattleActionHealCase{"EverySettingAbsent",
                                                                AbilityVFXConfig{},
                                                                false,
                                                                "default",
                                                                {"ability_cast_neutral", "ability_heal_beam"},
                                                                500},
                                           // The projectile flag alone is a setting of its own.
                                           BattleActionHealCase{"OnlyAProjectile",
                                                                AbilityVFXConfig{.useProjectile = true},
                                                                false,
                                                                "custom",
                                                                {"ability_cast_neutral", "ability_heal_beam"},
                                                                500},
                                           BattleActionHealCase{"ItsOwnTargetEffect",
                                                                AbilityVFXConfig{.targetEffectId = "poison_cloud"},
                                                                true,
                                                                "custom",
                                                                {"ability_cast_neutral", "poison_cloud"},
                                                                500}),
                         [](const auto& info) { return info.param.name; });

// Healing a unit at full HP is a valid use, not a refusal: it writes its line with 0 HP. Since
// nothing was healed the sequence is skipped, so the use ends at time 0 instead of 500.
TEST_F(BattleActionExecutorTest, AHealOfNothingShowsNoEffectAndNoNumber) {
  const UnitRef cleric =
      actingUnit(match.unit(Player::player1, {10, 3},
                            unitCard("Cleric").effect(battleActionAbility("heal_target", Json{{"heal_amount", 3}}))));
  match.unit(Player::player1, {10, 4}, unitCard("Hurt Knight"))->hp = 4;  // someone to heal makes the ability usable
  const UnitRef whole = match.unit(Player::player1, {9, 3}, unitCard("Whole Knight"));

  const auto outcome = use(cleric, whole->position);
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 0);
  EXPECT_EQ(*outcome->value, std::nullopt);
  EXPECT_EQ(messages().back(), "Cleric healed Whole Knight for 0 HP");
  EXPECT_TRUE(startedIds().empty());
  EXPECT_TRUE(shownHitsplats().empty());
}

// The default effect starts at once and the use then waits on a fixed pause. Stopping at 599 and
// then at 600 pins that pause exactly.
TEST_F(BattleActionExecutorTest, ADebuffWithoutItsOwnEffectPlaysTheDefaultAndWaits600Ms) {
  const UnitRef hexer = actingUnit(match.unit(
      Player::player1, {10, 3}, unitCard("Hexer").effect(battleActionAbility("apply_debuff", Json{{"name", "Hex"}}))));
  const UnitRef goblin = match.unit(Player::player2, {9, 3}, unitCard("Goblin"));

  const auto outcome = use(hexer, goblin->position);
  scheduler.advanceBy(599);
  EXPECT_FALSE(outcome->done());
  EXPECT_EQ(startedIds(), std::vector<std::string>{"ability_debuff"});
  // The effect is aimed at the debuffed unit's cell, not the caster's.
  EXPECT_EQ(started[0].target, goblin->position);
  scheduler.advanceBy(1);

  ASSERT_TRUE(outcome->done());
  EXPECT_EQ(*outcome->value, std::nullopt);
  EXPECT_EQ(goblin->debuffs.size(), 1u);
}

// An effect named by the card goes through the cast sequence, so a cast effect comes first and the
// use ends at 500, not at the 600 of the default debuff.
TEST_F(BattleActionExecutorTest, ADebuffWithItsOwnEffectPlaysItAsAnAbilitySequence) {
  CardEffect hex = battleActionAbility("apply_debuff");
  // The effect's value, when it is an object, holds the settings before its value map.
  hex.value = Json{{"vfx_apply", "poison_cloud"}};
  // Both places name an effect here, to show which one wins: "poison_cloud" from the value is
  // played and "ability_debuff" from the value map is not.
  hex.valueMap = Json{{"name", "Hex"}, {"vfx_apply", "ability_debuff"}};
  const UnitRef hexer = actingUnit(match.unit(Player::player1, {10, 3}, unitCard("Hexer").effect(hex)));
  const UnitRef goblin = match.unit(Player::player2, {9, 3}, unitCard("Goblin"));

  const auto outcome = use(hexer, goblin->position);
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 500);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"ability_cast_neutral", "poison_cloud"}));
  EXPECT_NE(std::find(executorLog.begin(), executorLog.end(),
                      "[BattleAbility] Playing debuff VFX: poison_cloud from Position(10, 3) to Position(9, 3)"),
            executorLog.end());
}

// --- Flame Wave -----------------------------------------------------------------------------------

CardRef flameWaveCaster(Json params) {
  // Set on the function's own copy, so a parameterised case's settings stay as they were. A length
  // passed in by the caller is overwritten.
  params["line_length"] = 3;
  return unitCard("Pyromancer").effect(battleActionAbility("line_aoe_damage", std::move(params)));
}

// The timeline is one cell at 0 ms, the next at 500 and the last at 1000, when the fallen are also
// removed, then a closing pause until 1300. The clock stops on either side of the two last marks.
// The target five rows away gives the direction, while the length of 3 limits the fire to rows 9,
// 8 and 7.
TEST_F(BattleActionExecutorTest, AFlameWaveBurnsItsLineCellByCellThenRemovesTheFallen) {
  const UnitRef pyromancer = actingUnit(match.unit(Player::player1, {10, 3}, flameWaveCaster(Json{{"damage", 3}})));
  const UnitRef imp = match.unit(Player::player2, {9, 3}, unitCard("Imp"));
  imp->hp = 1;
  // Stands between the two enemies, so the wave has to pass through a friend's cell: an explosion
  // is started there too, but no damage line or number follows.
  const UnitRef squire = match.unit(Player::player1, {8, 3}, unitCard("Squire"));
  const UnitRef ogre = match.unit(Player::player2, {7, 3}, unitCard("Ogre"));
  const std::size_t before = messages().size();

  const auto outcome = use(pyromancer, Position{5, 3});
  scheduler.advanceBy(999);
  EXPECT_TRUE(match->isOnBoard(*imp)) << "the fallen leave only once the whole line has burnt";
  scheduler.advanceBy(1);
  EXPECT_FALSE(match->isOnBoard(*imp));
  scheduler.advanceBy(299);
  EXPECT_FALSE(outcome->done());
  // The game over check comes last, after the closing pause, and not with the removal 300 ms
  // earlier.
  EXPECT_EQ(gameOverChecks, 0);
  scheduler.advanceBy(1);

  ASSERT_TRUE(outcome->done());
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"explosion_fire", "explosion_fire", "explosion_fire"}));
  EXPECT_EQ(started[1].atMs, 500);
  EXPECT_EQ(started[2].atMs, 1000);
  // Deliberate: the figure before the arrow is the HP left plus the damage, so the Imp, which had
  // 1 HP, reads "3 → 0".
  EXPECT_EQ(newMessages(before),
            (std::vector<std::string>{
                "Pyromancer unleashed Flame Wave!", "  Flame Wave dealt 3 fire damage to Imp (3 → 0)",
                "  Flame Wave dealt 3 fire damage to Ogre (10 → 7)", "  → Imp was destroyed by Flame Wave!"}));
  EXPECT_FALSE(match->isOnBoard(*imp));
  EXPECT_EQ(squire->hp, 10) << "the caster's own side is spared";
  EXPECT_EQ(ogre->hp, 7);
  const std::vector<HitsplatEvent> shown = shownHitsplats();
  ASSERT_EQ(shown.size(), 2u);
  // The second number belongs to the Ogre, since the cells burn outward from the caster. It
  // carries the damage type but no source unit.
  EXPECT_EQ(shown[1].type, HitsplatType::damage);
  EXPECT_EQ(shown[1].manifest, "fire");
  EXPECT_EQ(shown[1].sourceInstanceId, std::nullopt);
  EXPECT_EQ(gameOverChecks, 1);
}

struct BattleActionFlameCase {
  std::string name;
  Json params;
  // The defence against the case's own damage type, which is fire unless the settings name
  // another; in "ItsOwnDamageType" it is defence against shock.
  int fireDef;
  bool friendly;
  // Unset: the unit is not struck.
  std::optional<int> dealt;
  friend void PrintTo(const BattleActionFlameCase& c, std::ostream* out) { *out << c.name; }
};

class BattleActionFlameWaveDamage : public BattleActionExecutorTest,
                                    public ::testing::WithParamInterface<BattleActionFlameCase> {};

// Puts one unit in the wave's first cell and compares its HP loss with the case.
TEST_P(BattleActionFlameWaveDamage, IsTheAbilitysDamageLessTheDefenceBetween1And999) {
  const BattleActionFlameCase& c = GetParam();
  const UnitRef pyromancer = actingUnit(match.unit(Player::player1, {10, 3}, flameWaveCaster(c.params)));
  // With 2000 HP the unit outlives even the capped 999, so the loss can be read from what is left.
  const UnitRef struck =
      match.unit(c.friendly ? Player::player1 : Player::player2, {9, 3}, unitCard("Target").hp(2000));
  struck->setManifestDef(c.params.value("damage_type", "fire"), c.fireDef);

  use(pyromancer, Position{9, 3});
  scheduler.runUntilIdle();

  EXPECT_EQ(struck->hp, 2000 - c.dealt.value_or(0));
  // A spared unit gets no number at all, rather than a number of 0.
  EXPECT_EQ(shownHitsplats().size(), c.dealt ? 1u : 0u);
}

// Worked through: 5 damage less 2 defence gives 3; 2 less 9 would be negative and is raised to 1;
// 5000 is cut to 999; 4 shock less 1 gives 3. With no damage setting the wave does 2. The last two
// differ just in "hits_friendly", which turns a spared friend into one hit for 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleActionFlameWaveDamage,
    ::testing::Values(
        BattleActionFlameCase{"TheValueByDefault", Json::object(), 0, false, 2},
        BattleActionFlameCase{"DefenceLowersIt", Json{{"damage", 5}}, 2, false, 3},
        BattleActionFlameCase{"NeverBelowOne", Json{{"damage", 2}}, 9, false, 1},
        BattleActionFlameCase{"NeverAbove999", Json{{"damage", 5000}}, 0, false, 999},
        BattleActionFlameCase{"ItsOwnDamageType", Json{{"damage", 4}, {"damage_type", "shock"}}, 1, false, 3},
        BattleActionFlameCase{"FriendsAreSpared", Json{{"damage", 4}}, 0, true, std::nullopt},
        BattleActionFlameCase{"UnlessItHitsFriends", Json{{"damage", 4}, {"hits_friendly", true}}, 0, true, 4}),
    [](const auto& info) { return info.param.name; });

// --- Auto nova ------------------------------------------------------------------------------------

CardRef novaCard() { return unitCard("Ember Totem"); }

// Adds the status that the nova action looks for; without it the action does nothing. The same
// unit is returned, so the call can wrap its creation.
UnitRef withNova(UnitRef unit) {
  unit->addStatusEffect("auto_nova");
  return unit;
}

// In a corner five of the eight surrounding cells lie off the board and must be skipped. The
// announcement is written at once and the fire follows after 300 ms, all in one moment.
TEST_F(BattleActionExecutorTest, ANovaInTheCornerBurnsTheThreeCellsAroundIt) {
  const UnitRef totem = withNova(match.unit(Player::player1, {0, 0}, novaCard()));
  const UnitRef right = match.unit(Player::player2, {0, 1}, unitCard("Right"));
  const UnitRef below = match.unit(Player::player2, {1, 0}, unitCard("Below"));
  const UnitRef diagonal = match.unit(Player::player2, {1, 1}, unitCard("Diagonal"));
  diagonal->hp = 1;
  const std::size_t before = messages().size();

  const auto outcome = start(executor.executeAutoNovaAction(totem));
  scheduler.advanceBy(299);
  EXPECT_TRUE(startedIds().empty());
  EXPECT_EQ(newMessages(before), std::vector<std::string>{"Ember Totem erupts with flame!"});
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 300);
  EXPECT_EQ(startedIds(),
            (std::vector<std::string>{"fire_nova_impact", "explosion_fire", "explosion_fire", "explosion_fire"}));
  // The order of cells is fixed: the straight neighbours come before the diagonal one, and below
  // comes before right. The message lines below follow the same order, with a removal line after
  // the last strike.
  EXPECT_EQ(started[1].target, (Position{1, 0}));
  EXPECT_EQ(started[2].target, (Position{0, 1}));
  EXPECT_EQ(started[3].target, (Position{1, 1}));
  EXPECT_EQ(newMessages(before),
            (std::vector<std::string>{
                "Ember Totem erupts with flame!", "  → Fire nova dealt 1 fire damage to Below (10 → 9)",
                "  → Fire nova dealt 1 fire damage to Right (10 → 9)",
                "  → Fire nova dealt 1 fire damage to Diagonal (1 → 0)", "  → Diagonal was destroyed by fire nova!"}));
  // The executor's own log has the same text without the arrow that the match messages carry.
  EXPECT_NE(std::find(executorLog.begin(), executorLog.end(), "  Fire nova dealt 1 fire damage to Below (10 → 9)"),
            executorLog.end());
  EXPECT_EQ(right->hp, 9);
  EXPECT_EQ(below->hp, 9);
  EXPECT_FALSE(match->isOnBoard(*diagonal));
  EXPECT_EQ(totem->hp, 10) << "the nova spares its own unit";
  // The nova uses up the unit's turn, so both its move and its attack are marked as spent.
  EXPECT_TRUE(totem->hasMoved);
  EXPECT_TRUE(totem->hasAttacked);
  EXPECT_EQ(gameOverChecks, 1);
  EXPECT_EQ(shownHitsplats().size(), 3u);
  for (const HitsplatEvent& event : shownHitsplats()) EXPECT_EQ(event.manifest, "fire");
}

// Sides decide who burns: a neutral totem has both players as enemies and other neutral units as
// its own. The goblin stands on a diagonal, the other two beside the totem.
TEST_F(BattleActionExecutorTest, ANeutralNovaBurnsOwnedUnitsButSparesNeutralOnes) {
  const UnitRef totem = withNova(match.neutral({5, 5}, novaCard()));
  const UnitRef knight = match.unit(Player::player1, {6, 5}, unitCard("Knight"));
  const UnitRef goblin = match.unit(Player::player2, {4, 4}, unitCard("Goblin"));
  const UnitRef wolf = match.neutral({5, 6}, unitCard("Wolf"));

  start(executor.executeAutoNovaAction(totem));
  scheduler.runUntilIdle();

  EXPECT_EQ(knight->hp, 9);
  EXPECT_EQ(goblin->hp, 9);
  EXPECT_EQ(wolf->hp, 10);
}

// Three protections with three outcomes. Immunity keeps the unit out of the nova, with no line
// written. The damage immune golem is struck and gets a line, but it reads "10 → 10" because
// nothing is lost. Fire defence of 3 against 1 damage would leave less than nothing, so the
// minimum of 1 applies.
TEST_F(BattleActionExecutorTest, ANovaSparesImmunityHurtsNoDamageImmuneUnitAndHonoursFireDefence) {
  const UnitRef totem = withNova(match.unit(Player::player1, {5, 5}, novaCard()));
  const UnitRef saint = match.unit(Player::player2, {4, 5}, unitCard("Saint").passive("immunity"));
  const UnitRef golem = match.unit(Player::player2, {6, 5}, unitCard("Golem"));
  golem->addStatusEffect("damage_immune");
  const UnitRef salamander = match.unit(Player::player2, {5, 4}, unitCard("Salamander"));
  salamander->setManifestDef("fire", 3);
  const std::size_t before = messages().size();

  start(executor.executeAutoNovaAction(totem));
  scheduler.runUntilIdle();

  EXPECT_EQ(saint->hp, 10);
  EXPECT_EQ(golem->hp, 10);
  EXPECT_EQ(salamander->hp, 9) << "a nova always burns for at least 1";
  EXPECT_EQ(newMessages(before),
            (std::vector<std::string>{"Ember Totem erupts with flame!",
                                      "  → Fire nova dealt 1 fire damage to Golem (10 → 10)",
                                      "  → Fire nova dealt 1 fire damage to Salamander (10 → 9)"}));
}

// Upgrades on the eight cells lose 1 HP each, with or without a unit on them. One that reaches 0
// is taken off its tile and gets a line; the bush survives, so it gets none.
TEST_F(BattleActionExecutorTest, ANovaBurnsTileUpgradesAroundIt) {
  const UnitRef totem = withNova(match.unit(Player::player1, {5, 5}, novaCard()));
  match.tile({5, 6}).upgrade = TileUpgrade::woodBridge();
  match.tile({5, 6}).upgrade->hp = 1;
  match.tile({4, 4}).upgrade = TileUpgrade::bush();
  // Read from the tile rather than written as a number, so the test holds for any bush that begins
  // with at least 2 HP.
  const int bushHp = match.tile({4, 4}).upgrade->hp;
  // Has a type but no display name, so the message falls back to the type with its underscore
  // shown as a space: "stone wall".
  match.tile({6, 6}).upgrade = TileUpgrade{.type = "stone_wall", .hp = 1, .maxHp = 3};
  const std::size_t before = messages().size();

  start(executor.executeAutoNovaAction(totem));
  scheduler.runUntilIdle();

  EXPECT_EQ(newMessages(before),
            (std::vector<std::string>{"Ember Totem erupts with flame!", "  → Wood Bridge destroyed by fire nova!",
                                      "  → stone wall destroyed by fire nova!"}));
  EXPECT_FALSE(match.tile({5, 6}).upgrade.has_value());
  EXPECT_FALSE(match.tile({6, 6}).upgrade.has_value());
  ASSERT_TRUE(match.tile({4, 4}).upgrade.has_value());
  EXPECT_EQ(match.tile({4, 4}).upgrade->hp, bushHp - 1);
}

// The nova works by cell, not by unit, so a 2 by 2 unit that touches two burning cells is struck
// twice: the giant goes from 10 to 8. The ghoul also covers two of the cells, but falls at the
// first.
TEST_F(BattleActionExecutorTest, ALargeUnitBesideANovaBurnsOnEachOfItsCellsUntilItFalls) {
  const UnitRef totem = withNova(match.unit(Player::player1, {5, 5}, novaCard()));
  // The giant stands on (3..4, 5..6): the nova reaches it on (4, 5) and (4, 6).
  const UnitRef giant = match.unit(Player::player2, {3, 5}, unitCard("Giant").size(2, 2));
  const UnitRef ghoul = match.unit(Player::player2, {5, 3}, unitCard("Ghoul").size(2, 2));
  ghoul->hp = 1;  // on (5..6, 3..4): reached on (5, 4) and (6, 4)
  const std::size_t before = messages().size();

  start(executor.executeAutoNovaAction(totem));
  scheduler.runUntilIdle();

  EXPECT_EQ(giant->hp, 8);
  const std::vector<std::string> lines = newMessages(before);
  // Once the nova has felled a unit it does not strike it again.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  → Fire nova dealt 1 fire damage to Ghoul (1 → 0)"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  → Ghoul was destroyed by fire nova!"), 1);
  EXPECT_FALSE(match->isOnBoard(*ghoul));
}

// The missing status must stop the action before the announcement and before the turn is spent;
// the goblin beside the knight shows that there was something to burn.
TEST_F(BattleActionExecutorTest, AUnitWithoutTheNovaStatusDoesNothing) {
  const UnitRef knight = match.unit(Player::player1, {5, 5}, unitCard("Knight"));
  const UnitRef goblin = match.unit(Player::player2, {4, 5}, unitCard("Goblin"));
  const std::uint64_t fingerprint = match->fingerprint();
  const std::size_t before = messages().size();

  const auto outcome = start(executor.executeAutoNovaAction(knight));
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 0);
  EXPECT_EQ(match->fingerprint(), fingerprint);
  EXPECT_EQ(messages().size(), before);
  EXPECT_EQ(goblin->hp, 10);
  EXPECT_FALSE(knight->hasMoved);
}

// --- Berserk and feral turns --------------------------------------------------------------------

class BattleActionBerserk : public BattleActionExecutorTest {
 protected:
  BattleActionBerserk() {
    // A coroutine lambda reads its captures from the closure, not from its own frame, so this
    // callback must not be replaced while a move is still in progress.
    executor.onMove = [this](UnitRef unit, Position cell) -> Task<std::optional<std::string>> {
      calls.push_back("move " + unit->card->name + " " + cell.toString());
      // Runs after the move is recorded and before the executor resumes, which lets a test change
      // the board between a move and the attack that should follow.
      if (onMoveDone) onMoveDone();
      co_return std::nullopt;
    };
    executor.onAttack = [this](UnitRef attacker, UnitRef target) -> Task<std::optional<std::string>> {
      calls.push_back("attack " + attacker->card->name + " " + target->card->name);
      co_return std::nullopt;
    };
    // Full vision for both sides keeps hidden cells from affecting which targets are found.
    match.seesEverything(Player::player1);
    match.seesEverything(Player::player2);
  }
  UnitRef brute(Position cell) {
    UnitRef unit = match.unit(Player::player1, cell, unitCard("Brute"));
    unit->addStatusEffect(kBerserkStatus);
    return unit;
  }

  // The orders in the sequence given, as "move <unit> <cell>" or "attack <unit> <target>".
  std::vector<std::string> calls;
  // Empty by default, and checked before it is called.
  std::function<void()> onMoveDone;
};

// The announcement is written at once, but the attack waits 300 ms. With the enemy already in the
// next cell there is no move order, and the move is marked as spent all the same.
TEST_F(BattleActionBerserk, AnAdjacentEnemyIsAttackedAfterThePause) {
  const UnitRef unit = brute({10, 3});
  match.unit(Player::player2, {9, 3}, unitCard("Goblin"));

  const auto outcome = start(executor.executeBerserkAction(unit));
  scheduler.advanceBy(299);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(messages().back(), "Brute goes BERSERK!");
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 300);
  EXPECT_EQ(calls, std::vector<std::string>{"attack Brute Goblin"});
  EXPECT_TRUE(unit->hasMoved);
  EXPECT_TRUE(unit->hasAttacked);
}

// The target is looked at again after the move. The goblin three rows away drops to 0 HP while the
// brute is on its way, so no attack is ordered, yet the attack still counts as used.
TEST_F(BattleActionBerserk, AMoveAndAttackWhoseTargetFellOnTheWayOnlyMoves) {
  const UnitRef unit = brute({10, 3});
  const UnitRef goblin = match.unit(Player::player2, {7, 3}, unitCard("Goblin"));
  onMoveDone = [&] { goblin->hp = 0; };

  start(executor.executeBerserkAction(unit));
  scheduler.runUntilIdle();

  ASSERT_EQ(calls.size(), 1u);
  // Compares just the beginning of the order, leaving open which cell the unit chose.
  EXPECT_EQ(calls[0].rfind("move Brute", 0), 0u) << calls[0];
  EXPECT_TRUE(unit->hasAttacked);
}

// The counterpart of the test above: with the same positions and nothing happening on the way, the
// attack follows the move.
TEST_F(BattleActionBerserk, AMoveAndAttackStrikesATargetStillStanding) {
  const UnitRef unit = brute({10, 3});
  match.unit(Player::player2, {7, 3}, unitCard("Goblin"));

  start(executor.executeBerserkAction(unit));
  scheduler.runUntilIdle();

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "attack Brute Goblin");
}

// With a movement of 0 and nobody near, the beast has neither a move nor a target. It must still
// end its turn, or it would remain free to act.
TEST_F(BattleActionBerserk, AFeralUnitThatCannotActSeethesAndItsTurnIsSpentAllTheSame) {
  const UnitRef beast = match.neutral({5, 5}, unitCard("Beast").move(0));
  beast->feralBehavior = FeralBehavior::hostile;
  beast->addStatusEffect(kFeralStatus);

  start(executor.executeBerserkAction(beast));
  scheduler.runUntilIdle();

  EXPECT_TRUE(calls.empty());
  const std::vector<std::string>& lines = messages();
  // Guards the index two from the end, which would wrap round to a huge number if there were fewer
  // lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Beast goes FERAL!");
  EXPECT_EQ(lines.back(), "Beast seethes with rage!");
  EXPECT_TRUE(beast->hasMoved);
  EXPECT_TRUE(beast->hasAttacked);
}

// The vision kept for a neutral unit must be worked out after its move, not before. The test needs
// a move that really happens, so it puts its own callback in place of the recorder.
TEST_F(BattleActionBerserk, ANeutralUnitLooksAroundFromWhereItsMoveTookIt) {
  const UnitRef wolf = match.neutral({5, 5}, unitCard("Wolf").move(1));
  wolf->feralBehavior = FeralBehavior::hostile;
  executor.onMove = [this](UnitRef unit, Position cell) -> Task<std::optional<std::string>> {
    match->moveUnit(unit, cell);
    co_return std::nullopt;
  };

  start(executor.executeBerserkAction(wolf));
  scheduler.runUntilIdle();

  ASSERT_NE(wolf->position, (Position{5, 5})) << "with no one in sight the wolf wanders";
  // Checked before the lookup below, because `at` throws when the unit has no entry.
  ASSERT_TRUE(match->neutralVisionPositions.contains(wolf->instanceId));
  EXPECT_TRUE(match->neutralVisionPositions.at(wolf->instanceId).contains(wolf->position));
}

// An enemy stands in the next cell, so the missing attack comes from the missing status and not
// from a lack of targets.
TEST_F(BattleActionBerserk, AUnitThatIsNeitherBerserkNorFeralDoesNothing) {
  const UnitRef knight = match.unit(Player::player1, {10, 3}, unitCard("Knight"));
  match.unit(Player::player2, {9, 3}, unitCard("Goblin"));
  const std::size_t before = messages().size();

  const auto outcome = start(executor.executeBerserkAction(knight));
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(messages().size(), before);
  EXPECT_FALSE(knight->hasMoved);
}

// --- End of the battle phase ---------------------------------------------------------------------

CardEffect endOfBattleEffect(std::string keyword, int value) {
  return CardEffect{.trigger = "end_of_battle_phase", .effect = std::move(keyword), .value = value};
}

// With no effect to process, the pause, the messages and the game over check are all skipped, so
// the phase ends at time 0.
TEST_F(BattleActionExecutorTest, WithNothingToHealOrDamageTheBattlePhaseEndsWithoutAWaitOrAWord) {
  match.unit(Player::player1, {10, 3}, unitCard("Knight"));
  const std::size_t before = messages().size();

  const auto outcome = start(executor.processEndOfBattlePhaseEffects());
  scheduler.runUntilIdle();

  EXPECT_EQ(outcome->atMs, 0);
  EXPECT_EQ(messages().size(), before);
  EXPECT_EQ(gameOverChecks, 0);
}

// Heal and damage both reach the hurt knight: 4 plus 2 less 1 leaves 5. The frail page goes from 1
// to 0 and is removed. The game over check waits for the end of the 300 ms pause, as the stop at
// 299 shows.
TEST_F(BattleActionExecutorTest, EndOfBattleHealsAndDamageAreShownAndTheFallenRemoved) {
  match.unit(Player::player1, {10, 3}, unitCard("Shrine").effect(endOfBattleEffect("heal_lowest_hp_ally", 2)));
  const UnitRef hurt = match.unit(Player::player1, {10, 4}, unitCard("Hurt Knight"));
  hurt->hp = 4;
  match.unit(Player::player2, {2, 3}, unitCard("Storm Idol").effect(endOfBattleEffect("damage_all_enemies", 1)));
  // Beyond the shrine's reach.
  const UnitRef frail = match.unit(Player::player1, {12, 8}, unitCard("Frail Page"));
  frail->hp = 1;
  const std::size_t before = messages().size();

  const auto outcome = start(executor.processEndOfBattlePhaseEffects());
  scheduler.advanceBy(299);
  EXPECT_FALSE(outcome->done());
  EXPECT_EQ(gameOverChecks, 0);
  scheduler.advanceBy(1);

  ASSERT_TRUE(outcome->done());
  EXPECT_EQ(gameOverChecks, 1);
  EXPECT_FALSE(match->isOnBoard(*frail));
  // The removals come before the effects' own lines.
  EXPECT_EQ(newMessages(before),
            (std::vector<std::string>{"Frail Page was destroyed!", "Shrine healed Hurt Knight for 2 HP",
                                      "Storm Idol dealt 1 damage to Shrine", "Storm Idol dealt 1 damage to Hurt Knight",
                                      "Storm Idol dealt 1 damage to Frail Page"}));
  EXPECT_EQ(hurt->hp, 5);
  EXPECT_EQ(match->actionLog->actions().back().message, "Frail Page was destroyed");
  EXPECT_EQ(match->actionLog->actions().back().category, ActionCategory::death);
  // Reduces each event to its type and unit, so the checks ask whether a number was shown and not
  // in which order. The name hides the fixture's own list within this test.
  std::vector<std::string> shown;
  for (const HitsplatEvent& event : shownHitsplats())
    shown.push_back(std::string(kHitsplatTypeTable.name(event.type)) + " " + event.unitInstanceId);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "healing " + hurt->instanceId), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "rawDamage " + frail->instanceId), shown.end());
  const std::vector<std::string> effects = startedIds();
  EXPECT_NE(std::find(effects.begin(), effects.end(), "heal_pulse"), effects.end());
}

// --- Disposal -------------------------------------------------------------------------------------

TEST_F(BattleActionExecutorTest, DisposalEndsAFlameWaveWhereItStandsAndLaterActionsDoNothing) {
  const UnitRef pyromancer = actingUnit(match.unit(Player::player1, {10, 3}, flameWaveCaster(Json{{"damage", 3}})));
  const UnitRef first = match.unit(Player::player2, {9, 3}, unitCard("First"));
  first->hp = 1;
  const UnitRef third = match.unit(Player::player2, {7, 3}, unitCard("Third"));

  const auto outcome = use(pyromancer, Position{5, 3});
  scheduler.advanceBy(200);
  ASSERT_FALSE(outcome->done());
  executor.dispose();
  EXPECT_TRUE(outcome->done()) << "the pause ends at the disposal";
  // Lets anything still scheduled run, so that a leftover step of the wave would show up in the
  // checks that follow.
  scheduler.runUntilIdle();

  EXPECT_TRUE(match->isOnBoard(*first)) << "nothing of the wave happens after the disposal";
  EXPECT_EQ(third->hp, 10);
  EXPECT_EQ(gameOverChecks, 0);

  // A new action on the disposed executor must also stay silent. The totem does have the nova
  // status, so without the disposal its announcement would have been written.
  const UnitRef totem = withNova(match.unit(Player::player1, {5, 5}, novaCard()));
  const std::size_t before = messages().size();
  start(executor.executeAutoNovaAction(totem));
  scheduler.runUntilIdle();
  EXPECT_EQ(messages().size(), before);
}

}  // namespace
}  // namespace zv
