/*
 * Fights single attacks through the combat executor and reads the result from hit points, piles,
 * messages, shown numbers, action lines and recorded animations. The executor has two forms: an
 * animated coroutine, run to its end on a virtual scheduler, and an instant call; several tests
 * run both and expect the same end. An attack passes its checks, opens a window for socketed
 * cards, deals the blow with counter and thorns, then handles deaths, kill rewards and on-death
 * effects. The checks read the current battle unit and player, so a scene sets these before it
 * attacks, mostly through turnOf.
 */
#include "game/orchestration/combat_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/async/virtual_scheduler.h"
#include "game/chain/chain_controller.h"
#include "game/chain/response_manager.h"
#include "game/core/models/socketed_card.h"
#include "game/core/systems/on_death_system.h"
#include "game/core/systems/on_kill_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/item_system_executor.h"
#include "game/orchestration/ports/player_pulse_sink.h"
#include "game/orchestration/turn_manager.h"
#include "support/match_builder.h"
#include "support/param_names.h"
#include "support/recording_animator.h"
#include "support/recording_pulses.h"
#include "support/resolver_fixture.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::matchSnapshot;
using test::RecordingAnimator;
using test::RecordingVfxPlayer;
using test::unitCard;

// Leaves the target and the value map unset; the theft and hoard scenes fill in the map
// afterwards.
CardEffect effectOf(std::string trigger, std::string keyword, Json value = nullptr) {
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(keyword), .value = std::move(value)};
}

// A ready one-shot socket card answering one trigger.
CardRef socketCard(std::string name, CardEffect effect) {
  CardModel card{.id = "socket_card_" + name, .name = name, .type = "socket", .effects = {std::move(effect)}};
  card.socketConfig = ZephynSocketConfig{};
  return makeCardRef(std::move(card));
}

// An item that steals from the champion or castle its bearer strikes.
CardRef thiefItem(std::string name, std::optional<Json> valueMap) {
  CardEffect steal = effectOf("on_equipped_unit_attacks", "steal_gold");
  // Left empty, the theft falls back to 2 gold, which the DefaultAmount row further down expects.
  steal.valueMap = std::move(valueMap);
  return itemCard(std::move(name)).effect(steal);
}

// An item that grows with every kill of its bearer.
CardRef killStackItem(std::string name, Json gains, std::optional<int> maxStacks, std::optional<Json> vfx = {}) {
  // The gains map a stat to what one kill adds, for example slashAtk to 1.
  CardEffect kills = effectOf("on_equipped_unit_kills", "kill_stack", std::move(gains));
  // With no cap given the field keeps its default. The kill line then prints the cap as -1, as in
  // [8/-1].
  if (maxStacks) kills.maxStacks = *maxStacks;
  return itemCard(std::move(name)).effect(kills).card([&](CardModel& card) { card.vfxConfig = vfx; });
}

// Experience goes to hero units, so the killers in the reward tests are made here; the level
// starts at 1 unless a scene raises it.
test::CardBuilder heroCard(std::string name, int level = 1) {
  return unitCard(std::move(name)).hero().stats([level](CardStats& stats) { stats.level = level; });
}

using test::Pulse;
using test::RecordingPulses;

// One shown number: "<type> <value> @<row>,<col> <unit> [manifest] <source"
std::string describe(const HitsplatEvent& event) {
  // An event without a value is written as -1, so it cannot pass for a real amount. Manifest and
  // source are added when the event has them, which is why healing and blocked lines end with the
  // unit's id.
  std::string text = fmt::format("{} {} @{},{} {}", kHitsplatTypeTable.name(event.type), event.value.value_or(-1),
                                 event.position.row, event.position.col, event.unitInstanceId);
  if (event.manifest) text += " [" + *event.manifest + "]";
  if (event.sourceInstanceId) text += " <" + *event.sourceInstanceId;
  return text;
}

// Public, so that the case tables below can arrange a scene on it.
class CombatTest : public test::MatchTest {
 public:
  using test::MatchTest::match;

  CombatTest() {
    // Attacks are refused outside the battle phase, so scenes start in it; the MainPhase refusal
    // changes it back.
    match->phase = GamePhase::battlePhase;
    match->turnNumber = 3;
    match->actionLog = std::make_shared<GameActionLog>();
    // Both sides start with 5 of 10 flow, which leaves room for an on-kill gain to show in full: 5
    // and 4 make 9.
    for (const Player side : {Player::player1, Player::player2}) {
      match.player(side).maxFlow = 10;
      match.player(side).flow = 5;
    }
    chain.setGameState(&match.state());
    // Counts the attack windows and then lets a test act inside one. The inner function is empty
    // unless a test sets it, hence the check.
    chain.onAttackDeclaredHook = [this](const UnitRef&, const UnitRef&) {
      ++attackWindows;
      if (onAttackWindow) onAttackWindow();
    };
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    executor.onCheckGameOver = [this] { ++gameOverChecks; };
    executor.onRecalculateAuras = [this] { ++auraRecalculations; };
    // Numbers are written down as they arrive, so the vector also tells which was shown first.
    subscription =
        hitsplats.hitsplatStream().listen([this](const HitsplatEvent& event) { shown.push_back(describe(event)); });
  }

  // The unit whose battle turn it is, its side the current player.
  UnitRef turnOf(const UnitRef& unit) {
    // Both the battle turn and the current player are checked before an attack, so the helper sets
    // the two together. Scenes that need them to disagree assign them by hand.
    turns.currentBattleUnit = unit;
    // A neutral unit has no owner; the current player then stays as it was.
    if (unit->owner) match->currentPlayer = *unit->owner;
    return unit;
  }
  std::optional<std::string> animated(const UnitRef& attacker, const UnitRef& defender,
                                      std::optional<std::string> manifest = std::nullopt) {
    // Two layers are needed: the outer one tells whether the coroutine ended at all, the inner one
    // holds the executor's answer, empty for success.
    std::optional<std::optional<std::string>> result;
    // The lambda captures nothing and takes what it needs as parameters. Those live in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, before the attack has run.
    spawn(
        [](CombatExecutor& executor, UnitRef attacker, UnitRef defender, std::optional<std::string> manifest,
           std::optional<std::optional<std::string>>* out) -> Task<void> {
          *out = co_await executor.attackAnimated(std::move(attacker), std::move(defender), std::move(manifest));
        }(executor, attacker, defender, std::move(manifest), &result),
        "test attack");
    // Drives the attack and the timers it leaves behind, delayed gold numbers included. It has to
    // finish before this function returns, because the coroutine writes into the local result.
    scheduler.runUntilIdle();
    EXPECT_TRUE(result.has_value()) << "the animated attack never finished";
    // An attack that is still open is turned into a text, so a caller expecting success fails
    // instead of taking the missing result for an empty refusal.
    return result.value_or(std::string("unfinished"));
  }
  std::optional<std::string> instant(const UnitRef& attacker, const UnitRef& defender,
                                     std::optional<std::string> manifest = std::nullopt) {
    const auto result = executor.attack(attacker, defender, std::move(manifest));
    // Runs what is ready now without moving the clock, so delayed timers stay pending for tests
    // that advance the time themselves.
    scheduler.runMicrotasks();
    return result;
  }

  // A ready face-down socket of the side.
  void socket(Player owner, int slot, CardRef card) {
    auto socketed = std::make_shared<SocketedCard>(std::move(card), fmt::format("socket_{}", slot),
                                                   SocketedCardOptions{}, owner, slot, 1);
    // The cooldown is cleared so that the card can answer an attack made right after the scene is
    // set.
    socketed->isInCooldown = false;
    match.player(owner).socketSlots[slot] = socketed;
  }
  void seenBy(Player viewer, const UnitRef& unit) { match->visiblePositions[viewer].insert(unit->position); }

  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  std::size_t messageIndex(std::string_view text) const {
    return static_cast<std::size_t>(std::find(match->messages.begin(), match->messages.end(), text) -
                                    match->messages.begin());
  }
  bool logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
  std::vector<std::string> shownOn(const UnitRef& unit) const {
    std::vector<std::string> out;
    // The space before the id matters: a source is written straight after an angle bracket, so
    // numbers this unit dealt to others do not match, just those shown on it.
    for (const std::string& line : shown)
      if (line.find(" " + unit->instanceId) != std::string::npos) out.push_back(line);
    return out;
  }
  std::vector<std::string> actionLines() const {
    std::vector<std::string> out;
    for (const GameAction& action : match->actionLog->actions()) out.push_back(action.message);
    return out;
  }
  std::vector<std::string> plays() const {
    std::vector<std::string> out;
    // Joins kind and card name in playing order, for example "death Goblin", so that a whole
    // sequence can be compared at once.
    for (const auto& play : animator.plays) out.push_back(play.kind + " " + play.cardName);
    return out;
  }

  // Declaration order is construction order. The turn manager needs the scheduler and the
  // responses, and the executor near the end takes references or pointers to what stands above it,
  // so it has to stay below them.
  VirtualScheduler scheduler;
  ResponseManager responses;
  TurnManager turns{scheduler, responses};
  ChainController chain{scheduler};
  HitsplatController hitsplats{scheduler};
  UnitOverlayController overlays{scheduler};
  RecordingVfxPlayer vfx;
  RecordingAnimator animator;
  RecordingPulses pulses;
  OnKillSystem onKill;
  OnDeathSystem onDeath;
  ItemSystemExecutor items{match.state(), &hitsplats, &vfx, &overlays};
  CombatExecutor executor{match.state(), scheduler, turns,   chain, &hitsplats, &vfx,
                          &animator,     onKill,    onDeath, items, &overlays,  &pulses};
  // Declared after the hitsplat controller and therefore destroyed before it, so the listener goes
  // before the stream it listens to.
  Subscription subscription;
  std::function<void()> onAttackWindow;
  std::vector<std::string> shown;
  std::vector<std::string> logLines;
  int attackWindows = 0;
  int gameOverChecks = 0;
  int auraRecalculations = 0;
};

// --- Checks ----------------------------------------------------------------------------------------

struct CombatExecutorRefusalCase {
  const char* name;
  // Places the units and returns them as attacker and defender. It receives the running test, so
  // it can set turn and phase as well as the board.
  std::function<std::pair<UnitRef, UnitRef>(CombatTest&)> scene;
  std::string refusal;
  friend void PrintTo(const CombatExecutorRefusalCase& c, std::ostream* out) { *out << c.name; }
};

const CombatExecutorRefusalCase kRefusals[] = {
    {"OtherSidesUnit",
     [](CombatTest& t) {
       const UnitRef attacker = t.match.unit(Player::player2, {7, 7});
       const UnitRef defender = t.match.unit(Player::player1, {8, 7});
       // Set by hand because turnOf would make player 2 the current player and the attacker would
       // then be on the right side.
       t.turns.currentBattleUnit = attacker;
       t.match->currentPlayer = Player::player1;
       return std::pair{attacker, defender};
     },
     "Not your unit"},
    {"OwnDefender",
     [](CombatTest& t) {
       const UnitRef attacker = t.turnOf(t.match.unit(Player::player1, {7, 7}));
       // The two stand next to each other in the attacker's own turn, so distance and turn offer
       // no other reason to refuse.
       return std::pair{attacker, t.match.unit(Player::player1, {8, 7})};
     },
     "Cannot attack your own units"},
    {"MainPhase",
     [](CombatTest& t) {
       t.match->phase = GamePhase::mainPhase;
       const UnitRef attacker = t.turnOf(t.match.unit(Player::player1, {7, 7}));
       return std::pair{attacker, t.match.unit(Player::player2, {6, 7})};
     },
     "Can only attack during Battle Phase"},
    {"AnotherUnitsTurn",
     [](CombatTest& t) {
       const UnitRef attacker = t.match.unit(Player::player1, {7, 7});
       // The turn goes to another unit of the same side, which keeps the side check satisfied and
       // leaves the unit's own turn as the reason.
       t.turnOf(t.match.unit(Player::player1, {12, 7}));
       return std::pair{attacker, t.match.unit(Player::player2, {6, 7})};
     },
     "Not this unit's turn in battle phase"},
    {"OutOfRange",
     [](CombatTest& t) {
       const UnitRef attacker = t.turnOf(t.match.unit(Player::player1, {7, 7}));
       // The defender is three rows away. This row and the two after it get the same general
       // answer, for reach, a spent attack and an attack of 0.
       return std::pair{attacker, t.match.unit(Player::player2, {4, 7})};
     },
     "Cannot attack"},
    {"AttackedAlready",
     [](CombatTest& t) {
       const UnitRef attacker = t.turnOf(t.match.unit(Player::player1, {7, 7}));
       attacker->hasAttacked = true;
       return std::pair{attacker, t.match.unit(Player::player2, {6, 7})};
     },
     "Cannot attack"},
    {"NoAttackPower",
     [](CombatTest& t) {
       const UnitRef attacker = t.turnOf(t.match.unit(Player::player1, {7, 7}, unitCard("Pacifist").atk(0)));
       return std::pair{attacker, t.match.unit(Player::player2, {6, 7})};
     },
     "Cannot attack"},
};

// Combines each refusal scene with a flag for the form of the attack, so the animated and the
// instant path are held to the same checks.
class CombatRefusal : public CombatTest,
                      public ::testing::WithParamInterface<std::tuple<CombatExecutorRefusalCase, bool>> {};

TEST_P(CombatRefusal, ARefusedAttackAnswersItsReasonAndChangesNothing) {
  const auto& [refusal, isAnimated] = GetParam();
  const auto [attacker, defender] = refusal.scene(*this);
  // Taken after the scene is built and before the attack, so that placing the units does not count
  // as a change.
  const Json before = matchSnapshot(match.state());

  EXPECT_EQ(isAnimated ? animated(attacker, defender) : instant(attacker, defender), refusal.refusal);

  EXPECT_EQ(matchSnapshot(match.state()), before);
  // A refused attack must not open a window, since socketed cards could otherwise be spent on an
  // attack that does not take place.
  EXPECT_EQ(attackWindows, 0);
  EXPECT_TRUE(animator.plays.empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(gameOverChecks, 0);
}

INSTANTIATE_TEST_SUITE_P(CombatExecutor, CombatRefusal,
                         ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::Bool()), [](const auto& info) {
                           // Each scene runs twice, so the form is added to its name; without it
                           // the generated names would collide.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Animated" : "Instant");
                         });

TEST_F(CombatTest, FeralAndNeutralAttackersSkipTheSideChecks) {
  // A feral unit of player 2 turns on its own side during player 1's turn.
  const UnitRef feral = match.unit(Player::player2, {7, 7}, unitCard("Warg").atk(3));
  feral->feralBehavior = FeralBehavior::hostile;
  const UnitRef packmate = match.unit(Player::player2, {6, 7});
  // Set by hand, since turnOf would also make player 2 current and there would be no side check
  // left to skip.
  turns.currentBattleUnit = feral;
  match->currentPlayer = Player::player1;
  EXPECT_EQ(animated(feral, packmate), std::nullopt);
  // The packmate has the default 10 hit points and loses the warg's 3, though both belong to
  // player 2.
  EXPECT_EQ(packmate->hp, 7);

  // The boar has no owner, so it matches neither player. Its attack of 4 brings the scout from 10
  // to 6, this time in the instant form.
  const UnitRef boar = match.neutral({3, 3}, unitCard("Boar").atk(4));
  const UnitRef scout = match.unit(Player::player1, {3, 4});
  turns.currentBattleUnit = boar;
  EXPECT_EQ(instant(boar, scout), std::nullopt);
  EXPECT_EQ(scout->hp, 6);
}

// --- The animated attack ---------------------------------------------------------------------------

TEST_F(CombatTest, AnAnimatedHitDealsItsDamageAtTheImpactAndTakesTheCounter) {
  // Both units have the default 10 hit points: the blow of 5 leaves the goblin at 5, and its
  // counter of 3 leaves the knight at 7.
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(5)));
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, unitCard("Goblin").atk(3));

  EXPECT_EQ(animated(knight, goblin), std::nullopt);

  EXPECT_EQ(goblin->hp, 5);
  EXPECT_EQ(knight->hp, 7);
  EXPECT_TRUE(knight->hasAttacked);
  EXPECT_EQ(plays(), (std::vector<std::string>{"attack Knight"}));
  // The blow is shown before the counter. In each line the first id is the unit that was hit and
  // the last one the unit that struck.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       fmt::format("damage 5 @7,7 {} [physical] <{}", goblin->instanceId, knight->instanceId),
                       fmt::format("damage 3 @8,7 {} [physical] <{}", knight->instanceId, goblin->instanceId)}));
  EXPECT_TRUE(hasMessage("Knight attacked Goblin"));
  EXPECT_EQ(actionLines(), (std::vector<std::string>{"Knight attacks Goblin"}));
  EXPECT_EQ(attackWindows, 1);
  EXPECT_EQ(gameOverChecks, 1);
  // Both units survive, so the auras are not recalculated; the tests with one kill expect a single
  // recalculation. The game-over check runs either way.
  EXPECT_EQ(auraRecalculations, 0);
}

struct CounterCase {
  const char* name;
  bool firstStrike;
  // Set against the knight's attack of 5: with 4 the goblin falls to the blow, with 9 it survives.
  int goblinHp;
  int shield;  // on the attacker; 0: none
  int expectedKnightHp;
  std::vector<std::string> shownOnKnight;  // "<type> <value>"
  friend void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }
};

// Gives the fixture one counter scene at a time, so that no shield or wound is carried from one
// row to the next.
class CounterDamage : public CombatTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterDamage, AFirstStrikeKillTakesNoCounterAndAnyOtherCounterGoesThroughTheShields) {
  const CounterCase& param = GetParam();
  // Kept as a builder so that the passive can still be added for some rows before the unit is made
  // from it.
  auto knightCard = unitCard("Knight").atk(5);
  if (param.firstStrike) knightCard.passive("first_strike");
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, knightCard));
  // The shield starts with what the row says, up to its maximum of 5. Rows with 0 get no shield at
  // all rather than an empty one.
  if (param.shield > 0) knight->addShield(ShieldInstance{.id = "ward", .currentValue = param.shield, .maxValue = 5});
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, unitCard("Goblin").atk(3).hp(param.goblinHp));

  ASSERT_EQ(animated(knight, goblin), std::nullopt);

  EXPECT_EQ(knight->hp, param.expectedKnightHp);
  std::vector<std::string> onKnight;
  // Cuts each line before its cell, so that the rows need not know the unit ids made during the
  // test.
  for (const std::string& line : shownOn(knight)) onKnight.push_back(line.substr(0, line.find(" @")));
  EXPECT_EQ(onKnight, param.shownOnKnight);
}

// The goblin's counter is 3. A kill with first strike avoids it, while a survivor or a kill
// without the passive lets it land, leaving 7. A shield of 1 lets 2 through and shows both parts;
// a shield of 5 takes all 3, so no damage number appears.
INSTANTIATE_TEST_SUITE_P(CombatExecutor, CounterDamage,
                         ::testing::Values(CounterCase{"FirstStrikeKill", true, 4, 0, 10, {}},
                                           CounterCase{"FirstStrikeSurvivor", true, 9, 0, 7, {"damage 3"}},
                                           CounterCase{"KillWithoutFirstStrike", false, 4, 0, 7, {"damage 3"}},
                                           CounterCase{"ShieldAbsorbsPart", false, 9, 1, 8, {"damage 2", "blocked 1"}},
                                           CounterCase{"ShieldAbsorbsAll", false, 9, 5, 10, {"blocked 3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Prevention covers what would reach the defender, the 5 damage and the on-hit debuff, while the
// attack itself goes on: counter and thorns still land, the attack is spent and the usual message
// is written.
TEST_F(CombatTest, APreventingAttackWindowSparesTheDefenderButNotTheAttacker) {
  const UnitRef knight = turnOf(match.unit(
      Player::player1, {8, 7},
      unitCard("Knight").atk(5).effect(effectOf("on_hit", "apply_debuff", Json{{"name", "Bleed"}, {"duration", 2}}))));
  const UnitRef hedgehog =
      match.unit(Player::player2, {7, 7}, unitCard("Hedgehog").atk(3).effect(effectOf("when_attacked", "thorns", 2)));
  seenBy(Player::player2, knight);
  // The card sits on the defender's side and answers the opponent's attack, so it acts in the
  // window before the blow is dealt.
  socket(Player::player2, 0, socketCard("Aegis", effectOf("when_opponent_attacks", "prevent_damage_to_defender")));

  ASSERT_EQ(animated(knight, hedgehog), std::nullopt);

  EXPECT_EQ(hedgehog->hp, 10);
  EXPECT_TRUE(hedgehog->debuffs.empty());
  EXPECT_EQ(knight->hp, 10 - 3 - 2);  // the counter and the thorns
  EXPECT_TRUE(knight->hasAttacked);
  // A prevented blow shows no number on the defender, not even a zero.
  EXPECT_TRUE(shownOn(hedgehog).empty());
  EXPECT_TRUE(hasMessage("Hedgehog was protected by Holy Barrier!"));
  EXPECT_TRUE(hasMessage("Knight attacked Hedgehog"));
  EXPECT_TRUE(logged("[Attack] Defender damage prevented by socket trigger (Holy Barrier)"));
  EXPECT_TRUE(logged("[Attack] Thorns: Hedgehog dealt 2 damage to Knight"));
}

// One trigger covers both directions. In the first fight the champion is struck and its card
// cancels the blow; in the second the champion strikes and its card cancels the counter.
TEST_F(CombatTest, AChampionWindowPreventsItsChampionsDamageOrItsChampionsCounterDamage) {
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(5)));
  const UnitRef queen = match.champion(Player::player2, {7, 7}, unitCard("Queen").hp(20).atk(3).hero());
  socket(Player::player2, 0, socketCard("Aegis", effectOf("when_champion_takes_damage", "prevent_damage")));
  ASSERT_EQ(animated(knight, queen), std::nullopt);
  EXPECT_EQ(queen->hp, 20);
  // The queen's counter of 3 still lands, because the card protects her and not the knight.
  EXPECT_EQ(knight->hp, 7);
  EXPECT_TRUE(hasMessage("Queen's damage was prevented!"));

  // The second fight takes place far from the first and with the sides swapped, so the first
  // champion's card has no part in it.
  const UnitRef king = turnOf(match.champion(Player::player1, {3, 3}, unitCard("King").hp(20).atk(4).hero()));
  const UnitRef orc = match.unit(Player::player2, {2, 3}, unitCard("Orc").atk(3));
  socket(Player::player1, 0, socketCard("Crown Ward", effectOf("when_champion_takes_damage", "prevent_damage")));
  ASSERT_EQ(animated(king, orc), std::nullopt);
  EXPECT_EQ(king->hp, 20);
  // The king's own blow of 4 goes through, taking the orc from 10 to 6; just the answer to it is
  // cancelled.
  EXPECT_EQ(orc->hp, 6);
  EXPECT_TRUE(hasMessage("King's counter-damage was prevented!"));
}

struct ReductionCase {
  const char* name;
  // Goes straight into the defender's aura bonus, which spares the scene a second unit that would
  // provide it.
  int reduction;
  bool outOfManifestReach;  // the basic attack reaches with no manifest: a blow of 0
  int expectedHp;
  friend void PrintTo(const ReductionCase& c, std::ostream* out) { *out << c.name; }
};

class AuraReduction : public CombatTest, public ::testing::WithParamInterface<ReductionCase> {};

TEST_P(AuraReduction, TheDefendersReductionLowersTheBlowButNeverBelowOne) {
  const ReductionCase& param = GetParam();
  // Range 2 with a slash that reaches only 1: at distance 2 the attack is legal but deals 0.
  const UnitRef lancer =
      turnOf(match.unit(Player::player1, {8, 7}, unitCard("Lancer").attackRange(2).stats([](CardStats& stats) {
        stats.slashAtk = 5;
        stats.basicAttackManifests = {"slash"};
        // The map of manifest settings is optional, so it has to be created before an entry can be
        // put into it.
        stats.manifestAttackConfigs.emplace();
        stats.manifestAttackConfigs->insert_or_assign("slash", ManifestAttackConfig{.range = 1});
      })));
  // Row 6 is two cells from the lancer and row 7 one, so this choice decides whether the slash
  // reaches. The guard's attack of 0 keeps a counter out of the scene.
  const UnitRef wall = match.unit(Player::player2, {param.outOfManifestReach ? 6 : 7, 7}, unitCard("Guard").atk(0));
  wall->bonuses[BonusSource::aura].damageReduction = param.reduction;

  ASSERT_EQ(animated(lancer, wall), std::nullopt);
  EXPECT_EQ(wall->hp, param.expectedHp);
}

// From 10 hit points, a blow of 5 leaves 5 and a reduction of 2 leaves 7. A blow of 0 without
// reduction stays 0, but with a reduction present the floor of one applies to it as well, and the
// guard ends at 9.
INSTANTIATE_TEST_SUITE_P(CombatExecutor, AuraReduction,
                         ::testing::Values(ReductionCase{"FullBlow", 0, false, 5},
                                           ReductionCase{"Reduced", 2, false, 7},
                                           ReductionCase{"NothingWithoutReduction", 0, true, 10},
                                           ReductionCase{"NothingBecomesOne", 2, true, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  int atk;
  int reduction;
  // The numbers on the target in the order shown; a blow that comes to 0 has no entry.
  std::vector<int> shown;
  friend void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << "atk " << c.atk << " reduction " << c.reduction;
  }
};

// Holds one pair of attack and reduction, with the list of numbers the two blows should show.
class DoubleStrikeSplit : public CombatTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(DoubleStrikeSplit, ADoubleStrikeShowsOneNumberPerBlowWithoutEmptyBlows) {
  const SplitCase& param = GetParam();
  const UnitRef twin =
      turnOf(match.unit(Player::player1, {8, 7}, unitCard("Twin").atk(param.atk).passive("double_strike")));
  // Thirty hit points outlast both blows, so the numbers are not cut short by a death.
  const UnitRef target = match.unit(Player::player2, {7, 7}, unitCard("Dummy").hp(30).atk(0));
  target->bonuses[BonusSource::aura].damageReduction = param.reduction;

  ASSERT_EQ(animated(twin, target), std::nullopt);

  std::vector<int> values;
  // Skips the type word and its space; stoi then reads the digits and stops at the blank before
  // the cell, so "damage 3 @7,7" gives 3.
  for (const std::string& line : shownOn(target)) values.push_back(std::stoi(line.substr(line.find(' ') + 1)));
  EXPECT_EQ(values, param.shown);
}

// The reduction is taken once from the sum of both blows. Attack 4 with reduction 1 gives 8 - 1 =
// 7, shown as 3 and 4; attack 1 gives 2 - 1 = 1, shown as a single 1 because the other blow is
// empty.
INSTANTIATE_TEST_SUITE_P(CombatExecutor, DoubleStrikeSplit,
                         ::testing::Values(SplitCase{4, 1, {3, 4}}, SplitCase{1, 1, {1}}, SplitCase{4, 0, {4, 4}}),
                         zv::test::printedName);

TEST_F(CombatTest, LifestealHealsByWhatGotThroughTheShields) {
  const UnitRef leech = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Leech").atk(6).passive("lifesteal")));
  // Lowered by hand so that there is room to heal: at full hit points the lifesteal could not be
  // seen.
  leech->hp = 4;
  const UnitRef target = match.unit(Player::player2, {7, 7}, unitCard("Dummy").atk(0));
  // Of the 6 damage the shield takes 2 and 4 get through, so the target ends at 6 and the leech
  // goes from 4 to 8. Healing by the full blow would give 10.
  target->addShield(ShieldInstance{.id = "ward", .currentValue = 2, .maxValue = 2});

  ASSERT_EQ(animated(leech, target), std::nullopt);

  EXPECT_EQ(target->hp, 6);
  EXPECT_EQ(leech->hp, 8);
  EXPECT_EQ(shownOn(leech), (std::vector<std::string>{fmt::format("healing 4 @8,7 {}", leech->instanceId)}));
  EXPECT_EQ(shownOn(target), (std::vector<std::string>{
                                 fmt::format("damage 4 @7,7 {} [physical] <{}", target->instanceId, leech->instanceId),
                                 fmt::format("blocked 2 @7,7 {}", target->instanceId)}));
  EXPECT_TRUE(hasMessage("Leech healed 4 HP (lifesteal)"));
}

// The hedgehog has no attack, so whatever the knights lose is thorns: the first goes from 10 to 8.
TEST_F(CombatTest, ThornsNeedADefenderThatOutlivesTheHit) {
  const CardRef hedgehog = unitCard("Hedgehog").atk(0).effect(effectOf("when_attacked", "thorns", 2));
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(5)));
  const UnitRef survivor = match.unit(Player::player2, {7, 7}, hedgehog);
  ASSERT_EQ(animated(knight, survivor), std::nullopt);
  EXPECT_EQ(knight->hp, 8);

  // This blow of 12 kills the 10 hit points outright, and a defender that falls gives no thorns
  // back, so this knight stays at 10.
  const UnitRef other = turnOf(match.unit(Player::player1, {3, 3}, unitCard("Knight").atk(12)));
  const UnitRef doomed = match.unit(Player::player2, {2, 3}, hedgehog);
  ASSERT_EQ(animated(other, doomed), std::nullopt);
  EXPECT_EQ(other->hp, 10);
  EXPECT_FALSE(match->isOnBoard(*doomed));
}

// The push may go two cells, away from the attacker. The first step to row 6 is free and the
// second is blocked at row 5, so the unit stops after one step instead of staying where it was.
TEST_F(CombatTest, APushBackMovesTheDefenderAwayUntilSomethingStopsIt) {
  const CardRef ram = unitCard("Ram").atk(1).effect(effectOf("on_attack", "push_back", 2));
  const UnitRef pusher = turnOf(match.unit(Player::player1, {8, 7}, ram));
  const UnitRef pushed = match.unit(Player::player2, {7, 7}, unitCard("Dummy").atk(0));
  match.unit(Player::player2, {5, 7}, unitCard("Blocker"));

  ASSERT_EQ(animated(pusher, pushed), std::nullopt);

  EXPECT_EQ(pushed->position, (Position{6, 7}));
  // The unit and the board have to agree: the new cell finds the unit and the old one is empty.
  EXPECT_EQ(match->unitAt({6, 7}), pushed);
  EXPECT_EQ(match->unitAt({7, 7}), nullptr);
  EXPECT_TRUE(logged("[Attack] Push back: Dummy pushed from Position(7, 7) to Position(6, 7)"));
  // The numbers show where the defender stood when the blow was reckoned: after the push.
  ASSERT_FALSE(shownOn(pushed).empty());
  EXPECT_NE(shownOn(pushed).front().find("@6,7"), std::string::npos);
}

TEST_F(CombatTest, BeingAttackedTurnsAFeralDefenderHostileAndAttackingBreaksConcealment) {
  const UnitRef rogue = turnOf(match.concealed(Player::player1, {8, 7}, unitCard("Rogue").atk(1)));
  // An unowned defender may be attacked, since the rule against striking one's own units does not
  // match it.
  const UnitRef boar = match.neutral({7, 7}, unitCard("Boar").atk(0));
  // This behaviour waits for a first attack, which the executor records as a status on the
  // defender.
  boar->feralBehavior = FeralBehavior::hostileAfterAttacked;

  ASSERT_EQ(animated(rogue, boar), std::nullopt);

  EXPECT_TRUE(boar->hasStatus("has_been_attacked"));
  EXPECT_FALSE(rogue->hasStatus("Stealthed"));
  EXPECT_TRUE(logged("[Feral] Boar has been attacked \u2014 now hostile!"));
  EXPECT_TRUE(logged("[Stealth] Rogue lost Stealthed (attacked)"));
}

TEST_F(CombatTest, AUnitTheAttackWindowTakesOffTheBoardTakesNoFurtherPart) {
  // Both forms are run in one test, on columns 3 and 9 so that the two scenes do not touch.
  for (const bool isAnimated : {true, false}) {
    const UnitRef knight = turnOf(match.unit(Player::player1, {8, isAnimated ? 3 : 9}, unitCard("Knight").atk(5)));
    const UnitRef goblin = match.unit(Player::player2, {7, isAnimated ? 3 : 9}, unitCard("Goblin").atk(3));
    // Assigned anew in each pass, because the function has to remove the goblin of that pass and
    // not the earlier one.
    onAttackWindow = [this, goblin] { match->removeUnit(goblin); };
    const std::size_t messagesBefore = match->messages.size();

    EXPECT_EQ(isAnimated ? animated(knight, goblin) : instant(knight, goblin), std::nullopt);

    EXPECT_EQ(goblin->hp, 10);
    EXPECT_EQ(knight->hp, 10);
    // The attack counts as made although no blow was dealt, so the attacker does not get a second
    // try.
    EXPECT_TRUE(knight->hasAttacked);
    EXPECT_EQ(match->messages.size(), messagesBefore);
    EXPECT_TRUE(logged("[Attack] Goblin left the board in the attack window - the attack goes no further"));
  }
  EXPECT_TRUE(animator.plays.empty());
  EXPECT_TRUE(shown.empty());
  // One check per form: leaving early does not skip the question whether the game has ended.
  EXPECT_EQ(gameOverChecks, 2);
}

// --- The item gold theft ---------------------------------------------------------------------------

struct TheftCase {
  const char* name;
  int defenderGold;
  // When absent, the item uses its default amount; otherwise the amount is read from this map.
  std::optional<Json> valueMap;
  bool championDefender;  // else a plain unit
  // What should change hands, taken from one purse and added to the other; 0 also means that
  // nothing is shown or written.
  int expectedStolen;
  friend void PrintTo(const TheftCase& c, std::ostream* out) { *out << c.name; }
};

// Supplies one purse, one item setting and one kind of victim per test.
class ItemGoldTheft : public CombatTest, public ::testing::WithParamInterface<TheftCase> {};

TEST_P(ItemGoldTheft, AnItemStealsFromAChampionNeverMoreThanTheOwnerHas) {
  const TheftCase& param = GetParam();
  const UnitRef thief = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Thief").atk(1).itemSlots(1)));
  const CardRef knife = thiefItem("Cutpurse Knife", param.valueMap);
  // The unit needs a free slot for this to succeed. It is fatal on failure, because without the
  // item a theft of 0 would look right for the wrong reason.
  ASSERT_TRUE(thief->equipItem(knife, 0));
  // Both victims have an attack of 0, so a counter adds no number on the thief that could be taken
  // for the theft's.
  const UnitRef victim = param.championDefender
                             ? match.champion(Player::player2, {7, 7}, unitCard("Queen").hp(20).atk(0).hero())
                             : match.unit(Player::player2, {7, 7}, unitCard("Peasant").atk(0));
  match.gold(Player::player2, param.defenderGold);

  ASSERT_EQ(animated(thief, victim), std::nullopt);

  const int stolen = param.expectedStolen;
  EXPECT_EQ(match.player(Player::player2).gold(), param.defenderGold - stolen);
  EXPECT_EQ(match.player(Player::player1).gold(), stolen);
  const std::string line = fmt::format("Player 1's Cutpurse Knife steals {} Gold from Player 2.", stolen);
  // When nothing is stolen the theft leaves no trace at all: no pulse, no message, no number.
  if (stolen == 0) {
    EXPECT_TRUE(pulses.pulses.empty());
    EXPECT_FALSE(hasMessage(line));
    EXPECT_TRUE(shownOn(thief).empty());
    return;
  }
  EXPECT_TRUE(hasMessage(line));
  EXPECT_TRUE(logged("[OnAttack] " + line));
  // The theft stands before the attack's own line in the action log.
  EXPECT_EQ(actionLines().front(), line);
  // The side that loses gold is pulsed before the side that gains it, and each pulse has its own
  // text and its own last value.
  EXPECT_EQ(pulses.pulses, (std::vector<Pulse>{{Player::player2, 0xFFFFD700, fmt::format("-{} Gold", stolen), 700},
                                               {Player::player1, 0xFFFFD700, fmt::format("+{} Stolen", stolen), 900}}));
  // The thief appears twice, as the unit the number floats over and as its source.
  EXPECT_EQ(shownOn(thief), (std::vector<std::string>{fmt::format("goldSteal {} @8,7 {} <{}", stolen, thief->instanceId,
                                                                  thief->instanceId)}));
}

// The default is 2, a given 3.7 is cut to 3, and a demand of 3 from a purse with 1 takes 1. An
// empty purse gives nothing, and neither does a plain unit, though its owner has 5 gold.
INSTANTIATE_TEST_SUITE_P(CombatExecutor, ItemGoldTheft,
                         ::testing::Values(TheftCase{"DefaultAmount", 5, std::nullopt, true, 2},
                                           TheftCase{"GivenAmount", 5, Json{{"amount", 3}}, true, 3},
                                           TheftCase{"FractionTruncated", 5, Json{{"amount", 3.7}}, true, 3},
                                           TheftCase{"NoMoreThanTheOwnerHas", 1, Json{{"amount", 3}}, true, 1},
                                           TheftCase{"NothingFromAnEmptyPurse", 0, std::nullopt, true, 0},
                                           TheftCase{"NotFromAPlainUnit", 5, std::nullopt, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The castle is attacked like a unit, from the next cell, and the item's default of 2 comes out of
// its owner's 5 gold.
TEST_F(CombatTest, AnItemAlsoStealsFromACastle) {
  const UnitRef thief = turnOf(match.unit(Player::player1, {3, 7}, unitCard("Thief").atk(1).itemSlots(1)));
  ASSERT_TRUE(thief->equipItem(thiefItem("Cutpurse Knife", std::nullopt), 0));
  const UnitRef castle = match.castle(Player::player2, {2, 7});
  match.gold(Player::player2, 5);
  ASSERT_EQ(animated(thief, castle), std::nullopt);
  EXPECT_EQ(match.player(Player::player1).gold(), 2);
}

// --- The instant attack ----------------------------------------------------------------------------

TEST_F(CombatTest, AnInstantAttackResolvesAtOnceAndShowsItsNumbers) {
  // The same fight as in the animated test above, with the same numbers expected: 5 to the goblin,
  // 3 back to the knight.
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(5)));
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, unitCard("Goblin").atk(3));

  EXPECT_EQ(instant(knight, goblin), std::nullopt);

  EXPECT_EQ(goblin->hp, 5);
  EXPECT_EQ(knight->hp, 7);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       fmt::format("damage 5 @7,7 {} [physical] <{}", goblin->instanceId, knight->instanceId),
                       fmt::format("damage 3 @8,7 {} [physical] <{}", knight->instanceId, goblin->instanceId)}));
  // The instant form plays a single effect at the defender's cell in place of the attack
  // animation, so the recorded kind differs while the board does not.
  ASSERT_EQ(animator.plays.size(), 1u);
  EXPECT_EQ(animator.plays[0].kind, "attack_vfx");
  EXPECT_EQ(animator.plays[0].position, goblin->position);
  EXPECT_TRUE(hasMessage("Knight attacked Goblin"));
  EXPECT_EQ(actionLines(), (std::vector<std::string>{"Knight attacks Goblin"}));
  EXPECT_EQ(attackWindows, 1);
  EXPECT_EQ(gameOverChecks, 1);
}

// A peer applies the instant form of the attack the acting machine played animated: both must
// end alike, whatever the attack's passives, effects, auras and shields.
struct BothFormsCase {
  const char* name;
  // A function rather than a finished card, so that the animated and the instant fight each build
  // their own.
  std::function<test::CardBuilder()> attacker;
  std::function<test::CardBuilder()> defender;
  int defenderReduction = 0;
  int attackerShield = 0;
  friend void PrintTo(const BothFormsCase& c, std::ostream* out) { *out << c.name; }
};

// Fights the same case twice on one board and reduces each fight to a short text that can be
// compared.
class BothAttackForms : public CombatTest, public ::testing::WithParamInterface<BothFormsCase> {
 protected:
  // "<attacker hp> <defender hp> <defender on board> <defender debuffs>" after the attack.
  std::string outcome(bool isAnimated, const Position& from, const Position& at) {
    const BothFormsCase& param = GetParam();
    // The cells come from the caller, so the second fight does not meet the units left over from
    // the first.
    const UnitRef attacker = turnOf(match.unit(Player::player1, from, param.attacker()));
    if (param.attackerShield > 0)
      attacker->addShield(ShieldInstance{.id = "ward", .currentValue = param.attackerShield, .maxValue = 5});
    const UnitRef defender = match.unit(Player::player2, at, param.defender());
    defender->bonuses[BonusSource::aura].damageReduction = param.defenderReduction;
    EXPECT_EQ(isAnimated ? animated(attacker, defender) : instant(attacker, defender), std::nullopt);
    // The text carries no ids or cells, since these differ between the two fights even when the
    // outcome is the same.
    return fmt::format("{} {} {} {}", attacker->hp, defender->hp, match->isOnBoard(*defender),
                       defender->debuffs.size());
  }
};

TEST_P(BothAttackForms, EndOnTheSameBoard) {
  // The two results are compared with each other and not with fixed values. The tests for a single
  // form pin the numbers themselves.
  const std::string animatedOutcome = outcome(true, {8, 7}, {7, 7});
  const std::string instantOutcome = outcome(false, {3, 3}, {2, 3});
  EXPECT_EQ(instantOutcome, animatedOutcome);
}

// The numbers after the two card makers are the defender's reduction and then the attacker's
// shield: 3 alone reduces the blow, while 0 and 3 leave the blow alone and shield the knight
// against the counter.
INSTANTIATE_TEST_SUITE_P(
    CombatExecutor, BothAttackForms,
    ::testing::Values(
        BothFormsCase{"Plain", [] { return unitCard("Knight").atk(5); }, [] { return unitCard("Goblin").atk(3); }},
        BothFormsCase{"Thorns", [] { return unitCard("Knight").atk(5); },
                      [] { return unitCard("Hedgehog").atk(0).effect(effectOf("when_attacked", "thorns", 2)); }},
        BothFormsCase{"Lifesteal", [] { return unitCard("Leech").atk(6).passive("lifesteal"); },
                      [] { return unitCard("Dummy").atk(2); }},
        BothFormsCase{"DefendersAura", [] { return unitCard("Knight").atk(5); },
                      [] { return unitCard("Guard").atk(2); }, 3},
        BothFormsCase{"DoubleStrike", [] { return unitCard("Twin").atk(3).passive("double_strike"); },
                      [] { return unitCard("Dummy").hp(30).atk(1); }},
        BothFormsCase{"FirstStrikeKill", [] { return unitCard("Duelist").atk(12).passive("first_strike"); },
                      [] { return unitCard("Goblin").atk(4); }},
        BothFormsCase{"CounterIntoAShield", [] { return unitCard("Knight").atk(2); },
                      [] { return unitCard("Brute").atk(4); }, 0, 3},
        BothFormsCase{"OnHitDebuff",
                      [] {
                        return unitCard("Cutter").atk(2).effect(
                            effectOf("on_hit", "apply_debuff", Json{{"name", "Bleed"}, {"duration", 2}}));
                      },
                      [] { return unitCard("Dummy").atk(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Deaths and kill rewards -----------------------------------------------------------------------

// The peer's instant form of an attack ends where the acting machine's animated one did: the
// kill's rewards arrive with the kill.
TEST_F(CombatTest, AnInstantKillsRewardsArriveWithTheKill) {
  // The attack of 12 exceeds the goblin's 10 hit points. The killer is a hero because the last
  // lines look for its experience.
  const UnitRef hero = turnOf(match.unit(Player::player1, {8, 7}, heroCard("Squire").atk(12)));
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, unitCard("Goblin").atk(0));

  ASSERT_EQ(instant(hero, goblin), std::nullopt);
  EXPECT_FALSE(match->isOnBoard(*goblin));
  EXPECT_EQ(match.player(Player::player2).scrapPile, (std::vector<CardRef>{goblin->card}));
  // Two effects are recorded, one for the attack and one for the death, where the animated form
  // plays an attack and a death.
  ASSERT_EQ(animator.plays.size(), 2u);
  EXPECT_EQ(animator.plays[1].kind, "death_vfx");
  // The death is logged after the attack that caused it.
  EXPECT_EQ(actionLines(), (std::vector<std::string>{"Squire attacks Goblin", "Goblin was destroyed"}));
  EXPECT_EQ(auraRecalculations, 1);
  EXPECT_TRUE(hasMessage("Squire gained 5 EXP"));
  EXPECT_EQ(hero->exp, 5);
}

struct GoldShownCase {
  const char* name;
  // The side played on this machine; empty when there is none, in which case the gold of either
  // side is shown.
  std::optional<Player> humanPlayer;
  bool shown;
  friend void PrintTo(const GoldShownCase& c, std::ostream* out) { *out << c.name; }
};

// Changes who is playing here while the same raider of player 2 makes the same kill.
class KillGoldHitsplat : public CombatTest, public ::testing::WithParamInterface<GoldShownCase> {};

TEST_P(KillGoldHitsplat, TheGoldOfAKillShowsOnlyToItsEarnerUnlessNobodyPlaysHere) {
  const GoldShownCase& param = GetParam();
  executor.humanPlayer = param.humanPlayer;
  // The raider belongs to player 2, so the row with player 1 is the one in which the earner is
  // somebody else.
  const UnitRef raider = turnOf(match.unit(Player::player2, {6, 7}, unitCard("Raider").atk(12)));
  const UnitRef pig =
      match.unit(Player::player1, {7, 7}, unitCard("Pig").atk(0).stats([](CardStats& stats) { stats.goldOnKill = 4; }));

  ASSERT_EQ(instant(raider, pig), std::nullopt);
  // The gold is booked with the kill; just the number over the board waits, so the purse is right
  // before the clock moves.
  EXPECT_EQ(match.player(Player::player2).gold(), 4);
  EXPECT_TRUE(hasMessage("Earned 4 gold for defeating Pig"));

  // The number stands on the victim's cell but carries the killer's id.
  const std::string gold = fmt::format("goldGain 4 @7,7 {}", raider->instanceId);
  // Stops one millisecond before the delay ends, so the next step shows that the number appears
  // exactly on time and not earlier.
  scheduler.advanceBy(CombatExecutor::kGoldHitsplatDelayMs - 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), gold), 0);
  scheduler.advanceBy(1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), gold), param.shown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(CombatExecutor, KillGoldHitsplat,
                         ::testing::Values(GoldShownCase{"NobodyPlaysHere", std::nullopt, true},
                                           GoldShownCase{"TheEarnerPlaysHere", Player::player2, true},
                                           GoldShownCase{"TheOtherSidePlaysHere", Player::player1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CombatTest, DisposingEndsTheGoldNumberStillWaiting) {
  const UnitRef raider = turnOf(match.unit(Player::player2, {6, 7}, unitCard("Raider").atk(12)));
  const UnitRef pig =
      match.unit(Player::player1, {7, 7}, unitCard("Pig").atk(0).stats([](CardStats& stats) { stats.goldOnKill = 4; }));
  ASSERT_EQ(instant(raider, pig), std::nullopt);
  // The instant helper leaves the clock alone, so the delayed number is still waiting here and
  // there is something to dispose of.
  EXPECT_EQ(executor.pendingTimerCount(), 1u);

  executor.dispose();
  // Lets the time run past the delay; a timer that had survived would show its number now.
  scheduler.runUntilIdle();
  EXPECT_EQ(executor.pendingTimerCount(), 0u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), fmt::format("goldGain 4 @7,7 {}", raider->instanceId)), 0);
}

TEST_F(CombatTest, AnAnimatedKillRemovesTheVictimAtItsDeathAndRewardsTheHero) {
  const UnitRef hero = turnOf(match.unit(Player::player1, {8, 7}, heroCard("Squire").atk(12).itemSlots(1)));
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, unitCard("Goblin").atk(0).itemSlots(1));
  const CardRef club = itemCard("Club");
  // The victim carries an item so that the test can follow both cards, the item's and the unit's
  // own.
  ASSERT_TRUE(goblin->equipItem(club, 0));

  ASSERT_EQ(animated(hero, goblin), std::nullopt);

  EXPECT_EQ(plays(), (std::vector<std::string>{"attack Squire", "death Goblin"}));
  EXPECT_FALSE(match->isOnBoard(*goblin));
  // The item goes into the pile before the card of its bearer, and both go to the victim's owner.
  EXPECT_EQ(match.player(Player::player2).scrapPile, (std::vector<CardRef>{club, goblin->card}));
  EXPECT_EQ(actionLines(), (std::vector<std::string>{"Squire attacks Goblin", "Goblin was destroyed"}));
  EXPECT_TRUE(hasMessage("Club was lost!"));
  EXPECT_TRUE(hasMessage("Squire gained 5 EXP"));
  // One death causes one recalculation, even though the kill also hands out experience and scraps
  // an item.
  EXPECT_EQ(auraRecalculations, 1);
  EXPECT_EQ(gameOverChecks, 1);
}

TEST_F(CombatTest, WhenBothDieTheDefendersDeathIsHandledFirst) {
  // Neither unit has first strike, so the brute still counters although the blow kills it: 5
  // against the squire's 3 hit points, and both fall.
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, heroCard("Squire").atk(12).hp(3)));
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, heroCard("Brute").atk(5).hp(4));

  ASSERT_EQ(animated(knight, goblin), std::nullopt);

  EXPECT_EQ(plays(), (std::vector<std::string>{"attack Squire", "death Brute", "death Squire"}));
  EXPECT_EQ(actionLines(),
            (std::vector<std::string>{"Squire attacks Brute", "Brute was destroyed", "Squire was destroyed"}));
  // A dead killer earns no experience.
  EXPECT_FALSE(hasMessage("Squire gained 10 EXP"));
  // Both units are heroes and would qualify for experience if they had lived. A level 1 hero would
  // be worth 10, which is the line looked for.
  EXPECT_FALSE(hasMessage("Brute gained 10 EXP"));
  EXPECT_EQ(match.player(Player::player1).scrapPile, (std::vector<CardRef>{knight->card}));
}

struct ExpCase {
  const char* name;
  CardRef killer;
  // Written to the victim's unit as well as, for heroes, to its card.
  int victimLevel;
  bool victimHero;
  std::vector<std::string> lines;
  // Counts level-up animations, not levels: two levels gained at once play one animation but write
  // two lines.
  int levelUps;
  friend void PrintTo(const ExpCase& c, std::ostream* out) { *out << c.name; }
};

// Varies who kills and whom, and reads the experience from the messages.
class KillExperience : public CombatTest, public ::testing::WithParamInterface<ExpCase> {};

TEST_P(KillExperience, OnlyALivingHeroGainsExperienceWithOneLinePerLevel) {
  const ExpCase& param = GetParam();
  const UnitRef killer = turnOf(match.unit(Player::player1, {8, 7}, param.killer));
  auto victimCard = param.victimHero ? heroCard("Victim", param.victimLevel) : unitCard("Victim");
  const UnitRef victim = match.unit(Player::player2, {7, 7}, victimCard.atk(0).hp(1));
  // A plain victim's card is built without a level, so the unit is given one directly for both
  // kinds.
  victim->level = param.victimLevel;

  ASSERT_EQ(animated(killer, victim), std::nullopt);

  std::vector<std::string> lines;
  // Keeps just the lines about experience and levels, so the attack and death messages do not have
  // to be listed in each row.
  for (const std::string& message : match->messages)
    if (message.find("EXP") != std::string::npos || message.find("leveled up") != std::string::npos)
      lines.push_back(message);
  EXPECT_EQ(lines, param.lines);
  EXPECT_EQ(std::count_if(animator.plays.begin(), animator.plays.end(),
                          [](const auto& play) { return play.kind == "level_up"; }),
            param.levelUps);
}

// A plain soldier earns nothing, and neither does a castle, even with the hero mark and a level. A
// plain victim of level 1 gives 5, too little for a level; a hero of level 3 gives 30, enough to
// take the squire from level 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    CombatExecutor, KillExperience,
    ::testing::Values(ExpCase{"PlainKiller", unitCard("Soldier").atk(5), 2, false, {}, 0},
                      ExpCase{"CastleKiller",
                              castleCard("Keep").hero().stats([](CardStats& stats) {
                                stats.atk = 5;
                                stats.attackRange = 1;
                                stats.level = 1;
                              }),
                              2,
                              false,
                              {},
                              0},
                      ExpCase{"NoLevel", heroCard("Squire").atk(5), 1, false, {"Squire gained 5 EXP"}, 0},
                      ExpCase{
                          "TwoLevels",
                          heroCard("Squire").atk(5),
                          3,
                          true,
                          {"Squire gained 30 EXP", "Squire leveled up to Level 2!", "Squire leveled up to Level 3!"},
                          1}),
    [](const auto& info) { return std::string(info.param.name); });

struct StackCase {
  const char* name;
  // Empty means that the item grows without limit.
  std::optional<int> maxStacks;
  int stacksBefore;
  // Empty when the kill adds no stack, in which case no such message may appear.
  std::optional<std::string> line;
  int stacksAfter;
  friend void PrintTo(const StackCase& c, std::ostream* out) { *out << c.name; }
};

// Runs one item with a given cap and a given number of stacks through a single kill.
class KillStacks : public CombatTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(KillStacks, AKillFeedsTheBearersItemsUpToTheirCap) {
  const StackCase& param = GetParam();
  const UnitRef bearer = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Bearer").atk(12).itemSlots(1)));
  // The gain of 0 for def is there to be left out: the expected line names slash and void alone.
  const CardRef blade = killStackItem("Soul Blade", Json{{"slashAtk", 1}, {"voidAtk", 2}, {"def", 0}}, param.maxStacks,
                                      Json{{"on_kill_stack", {{"vfx_id", "soul_drain"}}}});
  ASSERT_TRUE(bearer->equipItem(blade, 0));
  // Stacks are kept on the equipped item and not on its card, so they are set after equipping.
  bearer->getEquippedItem(0)->killStacks = param.stacksBefore;
  const UnitRef victim = match.unit(Player::player2, {7, 7}, unitCard("Victim").atk(0));

  ASSERT_EQ(animated(bearer, victim), std::nullopt);

  EXPECT_EQ(bearer->getEquippedItem(0)->killStacks, param.stacksAfter);
  const auto absorbed = std::find_if(match->messages.begin(), match->messages.end(), [](const std::string& message) {
    return message.find("absorbed essence") != std::string::npos;
  });
  // One flag decides for effect and overlay together: both belong to a stack gained in this kill
  // and not to stacks already there.
  const bool fed = param.stacksAfter > param.stacksBefore;
  if (param.line) {
    // Fatal on failure, because the next line reads the message through the iterator.
    ASSERT_NE(absorbed, match->messages.end());
    EXPECT_EQ(*absorbed, *param.line);
  } else {
    EXPECT_EQ(absorbed, match->messages.end());
  }
  const bool played = std::any_of(vfx.calls.begin(), vfx.calls.end(), [&](const auto& call) {
    return call.effectId == "soul_drain" && call.target == bearer->position;
  });
  EXPECT_EQ(played, fed);
  // The key joins unit, overlay kind and card, so each item of a bearer could show its own count.
  const auto overlay =
      overlays.overlays().find(UnitOverlay::makeKey(bearer->instanceId, UnitOverlayType::killStack, blade->id));
  // At the cap there is no overlay, even though the item has 3 stacks, because these were set by
  // the test and not shown by a kill.
  ASSERT_EQ(overlay != overlays.overlays().end(), fed);
  if (fed) {
    EXPECT_EQ(overlay->second.value, param.stacksAfter);
    EXPECT_EQ(overlay->second.maxValue, param.maxStacks.value_or(-1));
  }
}

// With a cap of 3 the first kill prints [1/3], and an item already at 3 stays there without a
// line. Without a cap 7 becomes 8, and -1 stands in for the limit.
INSTANTIATE_TEST_SUITE_P(
    CombatExecutor, KillStacks,
    ::testing::Values(StackCase{"FirstStack", 3, 0,
                                "  \u2192 Soul Blade absorbed essence (+1 Slash ATK, +2 voidAtk) [1/3]", 1},
                      StackCase{"Capped", 3, 3, std::nullopt, 3},
                      StackCase{"Unlimited", std::nullopt, 7,
                                "  \u2192 Soul Blade absorbed essence (+1 Slash ATK, +2 voidAtk) [8/-1]", 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The victim's counter of 5 fells the bearer with its 2 hit points, so the killer is dead when the
// rewards are given out. Item stacks are still counted, but the bearer's own on-kill effect needs
// it alive.
TEST_F(CombatTest, AFallenKillerStillFeedsItsItemsButGetsNoOnKillEffects) {
  const UnitRef bearer =
      turnOf(match.unit(Player::player1, {8, 7},
                        unitCard("Bearer").atk(12).hp(2).itemSlots(1).effect(effectOf("on_kill", "gain_flow", 3))));
  ASSERT_TRUE(bearer->equipItem(killStackItem("Soul Blade", Json{{"slashAtk", 1}}, std::nullopt), 0));
  const UnitRef victim = match.unit(Player::player2, {7, 7}, unitCard("Victim").atk(5));

  ASSERT_EQ(animated(bearer, victim), std::nullopt);

  EXPECT_TRUE(hasMessage("  \u2192 Soul Blade absorbed essence (+1 Slash ATK) [1/-1]"));
  // The flow stays at the fixture's 5; with the effect it would be 8.
  EXPECT_EQ(match.player(Player::player1).flow, 5);
  EXPECT_FALSE(hasMessage("Bearer absorbs 3 flow"));
}

TEST_F(CombatTest, OnKillResultsReachTheKillerAndItsOwner) {
  // One card carries six on-kill effects, and a single kill has to run them all without one
  // getting in the way of another.
  const CardRef reaper =
      unitCard("Reaper")
          .atk(12)
          .effect(effectOf("on_kill", "rampage", 1))
          .effect(effectOf("on_kill", "draw_cards", 2))
          .effect(effectOf("on_kill", "heal_on_kill", 3))
          .effect(effectOf("on_kill", "gain_flow", 4))
          .effect(effectOf("on_kill", "gain_gold", 2))
          .effect(effectOf("on_kill", "apply_buff",
                           Json{{"name", "Bloodlust"}, {"icon_id", "fang"}, {"stats", {{"atk", 1}}}}));
  const UnitRef killer = turnOf(match.unit(Player::player1, {8, 7}, reaper));
  // Lowered so that the heal of 3 can be seen in full, from 5 to 8.
  killer->hp = 5;
  // The deck holds one card more than is drawn, so the hand size of 2 comes from the effect and
  // not from an empty deck.
  match.player(Player::player1).deck = {unitCard("A"), unitCard("B"), unitCard("C")};
  const UnitRef victim = match.unit(Player::player2, {7, 7}, unitCard("Victim").atk(0));

  ASSERT_EQ(animated(killer, victim), std::nullopt);

  EXPECT_EQ(killer->extraAttacks, 1);
  EXPECT_EQ(match.player(Player::player1).hand.size(), 2u);
  EXPECT_EQ(killer->hp, 8);
  EXPECT_EQ(match.player(Player::player1).flow, 9);
  EXPECT_EQ(match.player(Player::player1).gold(), 2);
  // Fatal on failure, because the overlay key below is made from the first buff.
  ASSERT_EQ(killer->buffs.size(), 1u);
  const auto buff =
      overlays.overlays().find(UnitOverlay::makeKey(killer->instanceId, UnitOverlayType::buff, killer->buffs[0].id));
  ASSERT_NE(buff, overlays.overlays().end());
  EXPECT_EQ(buff->second.value, 1);
  EXPECT_EQ(buff->second.maxValue, 1);
  EXPECT_TRUE(logged("[OnKill] Reaper buff applied: Bloodlust"));
  EXPECT_TRUE(logged("[OnKill] Reaper healed 3 HP"));
  EXPECT_TRUE(hasMessage("Reaper loots 2 bonus gold"));
}

// The victim has to be off the board before the killer moves, or its cell would still be taken.
TEST_F(CombatTest, ATramplingKillerMovesIntoItsVictimsCell) {
  const UnitRef trampler = turnOf(match.unit(
      Player::player1, {8, 7}, unitCard("Rhino").atk(12).effect(effectOf("on_kill", "move_to_target_tile"))));
  const UnitRef victim = match.unit(Player::player2, {7, 7}, unitCard("Victim").atk(0));
  ASSERT_EQ(animated(trampler, victim), std::nullopt);
  EXPECT_EQ(trampler->position, (Position{7, 7}));
  EXPECT_EQ(match->unitAt({7, 7}), trampler);
  EXPECT_TRUE(logged("[OnKill] Rhino trampled into Position(7, 7) from Position(8, 7)"));
}

TEST_F(CombatTest, AKillerThatReturnsToHandTakesItsCardAndItemsOffTheBoard) {
  const UnitRef assassin =
      turnOf(match.unit(Player::player1, {8, 7},
                        unitCard("Assassin").atk(12).itemSlots(1).effect(effectOf("on_kill", "return_to_hand"))));
  // Just the unit's own card returns to the hand. The dagger cannot stay with a unit that has left
  // the board, so it goes to its owner's scrap pile.
  const CardRef dagger = itemCard("Dagger");
  ASSERT_TRUE(assassin->equipItem(dagger, 0));
  const UnitRef victim = match.unit(Player::player2, {7, 7}, unitCard("Victim").atk(0));

  ASSERT_EQ(animated(assassin, victim), std::nullopt);

  EXPECT_FALSE(match->isOnBoard(*assassin));
  EXPECT_EQ(match.player(Player::player1).hand, (std::vector<CardRef>{assassin->card}));
  EXPECT_EQ(match.player(Player::player1).scrapPile, (std::vector<CardRef>{dagger}));
  EXPECT_TRUE(logged("[OnKill] Assassin returned to hand"));
}

// --- On-death results ------------------------------------------------------------------------------

TEST_F(CombatTest, AHoardOfSevenAtHalfMovesThreeGoldWithItsPulses) {
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(12)));
  CardEffect hoard = effectOf("on_death", "transfer_owner_gold_to_killer");
  // Half of 7 is 3.5, of which whole gold is moved: 3 go to the killer's side and 4 stay.
  hoard.valueMap = Json{{"percent", 50}};
  const UnitRef dragon = match.unit(Player::player2, {7, 7}, unitCard("Dragon").atk(0).effect(hoard));
  match.gold(Player::player2, 7);

  ASSERT_EQ(animated(knight, dragon), std::nullopt);

  EXPECT_EQ(match.player(Player::player2).gold(), 4);
  EXPECT_EQ(match.player(Player::player1).gold(), 3);
  EXPECT_TRUE(hasMessage("Player 1 gained 3 Gold from Dragon's hoard"));
  // As with a theft, the losing side is pulsed first, but here both pulses name plain gold and
  // nothing is marked as stolen.
  EXPECT_EQ(pulses.pulses, (std::vector<Pulse>{{Player::player2, 0xFFFFD700, "-3 Gold", 700},
                                               {Player::player1, 0xFFFFD700, "+3 Gold", 900}}));
  // The gold number floats over the killer at its own cell and comes in addition to the pulses.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), fmt::format("goldGain 3 @8,7 {}", knight->instanceId)), 1);
  EXPECT_TRUE(logged("[OnDeath] Dragon hoard transferred: 3 Gold from Player 2 to Player 1"));
}

TEST_F(CombatTest, AReturnToHandOnDeathSkipsTheDeathAndKeepsTheCardOutOfThePile) {
  for (const bool isAnimated : {true, false}) {
    // Each form gets its own column, since the knight of the first pass stays on the board.
    const int col = isAnimated ? 3 : 9;
    const UnitRef knight = turnOf(match.unit(Player::player1, {8, col}, heroCard("Squire").atk(12)));
    const UnitRef phoenix = match.unit(Player::player2, {7, col},
                                       unitCard("Phoenix").atk(0).effect(effectOf("on_death", "return_to_hand")));

    ASSERT_EQ(isAnimated ? animated(knight, phoenix) : instant(knight, phoenix), std::nullopt);
    // The instant helper does not move the clock, so the timers it left are run out before the
    // piles are read.
    scheduler.runUntilIdle();

    EXPECT_FALSE(match->isOnBoard(*phoenix));
    // Found exactly once: the card must not be added to the hand twice, nor end in hand and pile
    // together.
    EXPECT_EQ(
        std::count(match.player(Player::player2).hand.begin(), match.player(Player::player2).hand.end(), phoenix->card),
        1);
    EXPECT_TRUE(match.player(Player::player2).scrapPile.empty());
    EXPECT_TRUE(hasMessage("Squire gained 5 EXP"));
    // Both passes expect the same experience line, so the first one is removed to keep it from
    // answering for the second.
    match->messages.clear();
  }
  EXPECT_EQ(std::count_if(animator.plays.begin(), animator.plays.end(),
                          [](const auto& play) { return play.kind == "death"; }),
            0);
}

TEST_F(CombatTest, OnDeathDamageRemovesTheFallenWithoutHandlingButTheAttackerStillDiesItsDeath) {
  for (const bool isAnimated : {true, false}) {
    const int col = isAnimated ? 3 : 10;
    // With 3 hit points the knight dies to the bomb's last effect; the bomb has no attack, so no
    // counter is involved.
    const UnitRef knight = turnOf(match.unit(Player::player1, {8, col}, unitCard("Knight").atk(12).hp(3).itemSlots(1)));
    const CardRef sword = itemCard("Sword");
    ASSERT_TRUE(knight->equipItem(sword, 0));
    // Stands far from the fight and is reached by the on-death damage alone.
    const UnitRef bystander = match.unit(Player::player1, {12, col}, unitCard("Bystander").hp(2).itemSlots(1));
    const CardRef shield = itemCard("Buckler");
    ASSERT_TRUE(bystander->equipItem(shield, 0));
    // Belongs to the side that is hit, but as a building it is not counted among the enemies and
    // keeps its 10 hit points.
    const UnitRef wall =
        match.unit(Player::player1, {13, col}, unitCard("Palisade"), UnitOptions{.category = UnitCategory::building});
    const UnitRef bomb = match.unit(Player::player2, {7, col},
                                    unitCard("Bomb").atk(0).effect(effectOf("on_death", "damage_all_enemies", 3)));
    // Emptied before the fight, so the counts below concern the cards of this pass.
    match.player(Player::player1).scrapPile.clear();
    // The action log runs through both passes; this marks where the lines of the present one
    // begin.
    const std::size_t linesBefore = actionLines().size();

    ASSERT_EQ(isAnimated ? animated(knight, bomb) : instant(knight, bomb), std::nullopt);
    scheduler.runUntilIdle();

    EXPECT_FALSE(match->isOnBoard(*bystander));
    EXPECT_FALSE(match->isOnBoard(*knight));
    EXPECT_TRUE(match->isOnBoard(*wall));
    EXPECT_EQ(wall->hp, 10);
    // Every card in one place: the bystander's without handling, the knight's through its own death.
    const auto& pile = match.player(Player::player1).scrapPile;
    for (const CardRef& card : {bystander->card, shield, knight->card, sword})
      EXPECT_EQ(std::count(pile.begin(), pile.end(), card), 1) << card->name;
    std::vector<std::string> lines = actionLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(linesBefore));
    // The bystander has no line of its own because it is removed without the usual handling, while
    // the knight, being the attacker, is announced after the bomb.
    EXPECT_EQ(lines, (std::vector<std::string>{"Knight attacks Bomb", "Bomb was destroyed", "Knight was destroyed"}));
  }
}

TEST_F(CombatTest, OnDeathDamageToTheKillerAndDrawsReachTheirUnits) {
  // The viper has no attack, so the 4 hit points the knight loses, from 10 to 6, come from its
  // death alone.
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(12)));
  const UnitRef viper = match.unit(Player::player2, {7, 7},
                                   unitCard("Viper")
                                       .atk(0)
                                       .effect(effectOf("on_death", "damage_killer", 4))
                                       .effect(effectOf("on_death", "draw_cards", 1)));
  // One card is enough for the single draw, which goes to the dead unit's owner and not to the
  // killer.
  match.player(Player::player2).deck = {unitCard("Hatchling")};

  ASSERT_EQ(animated(knight, viper), std::nullopt);

  EXPECT_EQ(knight->hp, 6);
  EXPECT_EQ(match.player(Player::player2).hand.size(), 1u);
  // This damage is shown as raw and carries no manifest, unlike a blow; its source is the viper,
  // which is already dead.
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       fmt::format("rawDamage 4 @8,7 {} <{}", knight->instanceId, viper->instanceId)),
            1);
}

TEST_F(CombatTest, AnExplosionHitsTheOtherSidesUnitsAroundTheDyingUnit) {
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(12)));
  // Touches the bomb's cell at a corner, which is close enough for the explosion: 10 less 4 leaves
  // 6.
  const UnitRef neighbour = match.unit(Player::player1, {6, 6});
  // Three rows away and out of reach, so it stays at 10.
  const UnitRef far = match.unit(Player::player1, {4, 7});
  // Right beside the bomb but on its side, so position alone does not decide who is hit.
  const UnitRef ally = match.unit(Player::player2, {6, 7});
  const UnitRef bomb =
      match.unit(Player::player2, {7, 7}, unitCard("Bomb").atk(0).effect(effectOf("on_death", "explode", 4)));

  ASSERT_EQ(animated(knight, bomb), std::nullopt);

  EXPECT_EQ(knight->hp, 6);
  EXPECT_EQ(neighbour->hp, 6);
  EXPECT_EQ(far->hp, 10);
  EXPECT_EQ(ally->hp, 10);
  EXPECT_TRUE(hasMessage("Bomb explodes for 4 damage"));
}

TEST_F(CombatTest, DamageToVisibleEnemiesSparesStructuresAndWhatTheOwnerDoesNotSee) {
  const UnitRef knight = turnOf(match.unit(Player::player1, {8, 7}, unitCard("Knight").atk(12)));
  // Stands on a cell that player 2 sees, so it is spared as a structure and not for lack of sight.
  const UnitRef tower = match.unit(Player::player1, {9, 7}, unitCard("Tower").structure());
  const UnitRef hidden = match.unit(Player::player1, {12, 2});
  const UnitRef martyr =
      match.unit(Player::player2, {7, 7},
                 unitCard("Martyr").atk(0).effect(effectOf("on_death", "damage_visible_non_structure_enemies", 2)));
  // The dying unit's owner sees these two cells and not the one of the hidden unit at row 12.
  match.sees(Player::player2, {{8, 7}, {9, 7}});

  ASSERT_EQ(animated(knight, martyr), std::nullopt);

  EXPECT_EQ(knight->hp, 8);
  EXPECT_EQ(tower->hp, 10);
  EXPECT_EQ(hidden->hp, 10);
  // The line counts the units that were hit, which is the knight alone.
  EXPECT_TRUE(logged("[OnDeath] Martyr dealt 2 damage to 1 visible non-structure enemies"));
}

TEST_F(CombatTest, EveryDeathOpensItsWindowAndAKillerTheWindowTookAwayEarnsNothing) {
  const UnitRef squire = turnOf(match.unit(Player::player1, {8, 7}, heroCard("Squire").atk(12)));
  const UnitRef goblin = match.unit(Player::player2, {7, 7}, unitCard("Goblin").atk(0));
  std::vector<std::pair<UnitRef, UnitRef>> deaths;
  // The window of a death opens before the rewards, so removing the killer here takes them away.
  // The hook also keeps each pair, to show that it ran once and with the right roles.
  chain.onUnitDiedHook = [&](const UnitRef& dead, const UnitRef& killer) {
    deaths.emplace_back(dead, killer);
    match->removeUnit(squire);
  };

  ASSERT_EQ(animated(squire, goblin), std::nullopt);

  EXPECT_EQ(deaths, (std::vector<std::pair<UnitRef, UnitRef>>{{goblin, squire}}));
  // The squire is alive and a hero, so its absence from the board is what costs it the experience.
  EXPECT_EQ(squire->exp, 0);
  EXPECT_FALSE(hasMessage("Squire gained 5 EXP"));
  EXPECT_TRUE(logged("[OnKill] Squire left the board - no rewards for Goblin"));
}

struct TokenCase {
  const char* name;
  // Cells around the mother that are filled beforehand, to steer where the tokens can go.
  std::vector<Position> occupied;
  // In the order in which the unit list gives the tokens, so the row fixes the sequence as well as
  // the places.
  std::vector<Position> tokenCells;
  friend void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.name; }
};

// Varies which neighbours are taken while the same mother dies and summons two tokens.
class DeathTokens : public CombatTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(DeathTokens, TokensStandOnTheFreedAnchorThenOnAFreeOrthogonalNeighbour) {
  const TokenCase& param = GetParam();
  const CardRef spore = unitCard("Spore").id("token_spore").card([](CardModel& card) { card.rarity = "token"; });
  // Looks a token up by the id the effect names; an id it does not know gives null.
  executor.getTokenCard = [spore](const std::string& id) { return id == "token_spore" ? spore : nullptr; };
  // The attacker strikes from afar, so that its own cell plays no part.
  const UnitRef archer = turnOf(match.unit(Player::player1, {7, 10}, unitCard("Archer").atk(12).attackRange(3)));
  // Carries the summoning effect twice, so the second token finds the anchor taken by the first
  // and has to look for a neighbour.
  const UnitRef mother = match.unit(Player::player2, {7, 7},
                                    unitCard("Mother")
                                        .atk(0)
                                        .effect(effectOf("on_death", "summon_token", "token_spore"))
                                        .effect(effectOf("on_death", "summon_token", "token_spore")));
  for (const Position& cell : param.occupied) match.unit(Player::player2, cell, unitCard("Rock"));

  ASSERT_EQ(animated(archer, mother), std::nullopt);

  std::vector<Position> cells;
  for (const UnitRef& unit : match->unitList())
    if (unit->card == spore) cells.push_back(unit->position);
  EXPECT_EQ(cells, param.tokenCells);
  EXPECT_EQ(std::count_if(match->messages.begin(), match->messages.end(),
                          [](const std::string& message) { return message.starts_with("Spore appears at"); }),
            static_cast<std::ptrdiff_t>(param.tokenCells.size()));
  for (const UnitRef& unit : match->unitList()) {
    if (unit->card == spore) {
      // The prefix shows whose token it is: the side of the unit that died, not the killer's.
      EXPECT_TRUE(unit->instanceId.starts_with("player2_token_")) << unit->instanceId;
    }
  }
}

// With free space the tokens take (7,7) and the cell above, (6,7). When that is occupied the next
// choice is the one below, (8,7). With all four neighbours filled the second token is dropped, and
// no message is written for it.
INSTANTIATE_TEST_SUITE_P(CombatExecutor, DeathTokens,
                         ::testing::Values(TokenCase{"AnchorThenUp", {}, {{7, 7}, {6, 7}}},
                                           TokenCase{"UpTaken", {{6, 7}}, {{7, 7}, {8, 7}}},
                                           TokenCase{"NoRoomForTheSecond", {{6, 7}, {8, 7}, {7, 6}, {7, 8}}, {{7, 7}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
