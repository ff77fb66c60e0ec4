/*
 * Drives whole spells through a SpellEffectExecutor: the effect loop with its gold costs, draws
 * and Flow, portrait pulses, destruction of units and sockets, swaps, and how a spell ends. The
 * helper cast starts an activation and runs the virtual scheduler to idle, so pauses show up as
 * exact values of scheduler.now(). Tests that need the state during a pause call startSpellEffects
 * themselves, act, and then let the scheduler run on. Effects are built with onPlay and wrapped by
 * withGold or withPulse, and the targets travel separately in the activation.
 */
#include "game/orchestration/spell_effect_executor.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/ports/player_pulse_sink.h"
#include "support/match_builder.h"
#include "support/recording_pulses.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

using test::Pulse;
using test::RecordingPulses;

// The target here is a mode such as target_unit, which says which of the activation's targets the
// effect applies to. The unit itself is passed to cast.
CardEffect onPlay(std::string keyword, Json value = nullptr, std::optional<std::string> target = std::nullopt) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.target = std::move(target);
  return effect;
}

// Takes and returns the effect by value, so the helpers can be nested, as in
// withPulse(withGold(onPlay(...), 2), ...).
CardEffect withGold(CardEffect effect, int amount) {
  effect.costConfig = EffectCost{.type = "pay_gold", .amount = amount};
  return effect;
}

// The map carries the portrait pulse settings: enabled, target, color, label and duration_ms.
CardEffect withPulse(CardEffect effect, Json playerVfx) {
  effect.playerVfx = std::move(playerVfx);
  return effect;
}

// Effects run in the order of the vector. The name appears in the executor's opening line and in
// its error line, so tests that check those pass their own.
CardRef spell(std::vector<CardEffect> effects, std::string name = "Test Spell") {
  CardModel card;
  card.id = "test_spell";
  card.name = std::move(name);
  card.type = "spell";
  card.effects = std::move(effects);
  return makeCardRef(std::move(card));
}

class SpellEffectTest : public test::MatchTest {
 protected:
  SpellEffectTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    // Each test gets a new action log, so the last action read from it comes from that test's own
    // spells.
    match->actionLog = std::make_shared<GameActionLog>();
  }

  // Starts the spell as a card play does and lets the match's clock run it out.
  void cast(const CardRef& card, CardActivationTargets targets = {}, Player caster = Player::player1) {
    executor.startSpellEffects(CardActivation(card, caster, CardActivationType::spell, std::move(targets)));
    scheduler.runUntilIdle();
  }
  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  bool logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
  // Returns the live state by reference, so tests can set decks, Flow and limits through it before
  // a cast and read the results after.
  PlayerState& p1() { return match.player(Player::player1); }
  PlayerState& p2() { return match.player(Player::player2); }
  void socket(Player owner, const CardRef& card, int slot) {
    // The card is put in the owner's hand first, and from there into the socket.
    match.hand(owner, {card});
    // A failing ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(match.player(owner).socketCard(card, slot, 1, true));
  }

  // The scheduler comes first because the hitsplat controller and the executor below are built
  // from it. The executor follows the sinks whose addresses it takes.
  VirtualScheduler scheduler;
  HitsplatController hitsplats{scheduler};
  RecordingVfxPlayer vfx;
  RecordingPulses pulses;
  SpellEffectExecutor executor{match.state(), scheduler, &hitsplats, &vfx, nullptr, &pulses};
  std::vector<std::string> logLines;
};

// --- The effect loop ---------------------------------------------------------------------------------

TEST_F(SpellEffectTest, PassiveEffectIsSkippedAfterTheOpeningLines) {
  CardEffect passive = onPlay("gain_flow", 2);
  // Overrides the trigger set by onPlay. The effect would gain Flow if it were processed, so an
  // unchanged snapshot shows that it was skipped.
  passive.trigger = "passive";
  const Json before = matchSnapshot(match.state());

  cast(spell({passive}, "Quiet"));

  // The whole log is compared, so order and completeness count. A skipped effect is still
  // announced, and missing targets are written as null.
  EXPECT_EQ(logLines, (std::vector<std::string>{
                          "[SpellEffect] executeSpellEffects called for Quiet",
                          "[SpellEffect]   Effects count: 1",
                          "[SpellEffect]   Target unit: null",
                          "[SpellEffect]   Card impactVfxId: null",
                          "[SpellEffect]   Processing effect: trigger=passive, effect=gain_flow, target=null",
                          "[SpellEffect]   -> Skipped (trigger != on_play)",
                      }));
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(pulses.pulses.empty());
}

// The first effect costs 3 with only 2 Gold at hand and must leave both the Gold and the deck
// alone. The second costs nothing and still runs, taking Flow from 3 to 4.
TEST_F(SpellEffectTest, TooLittleGoldFizzlesThatEffectOnlyAndTheNextRuns) {
  match.gold(Player::player1, 2);
  p1().deck = {unitCard("Top")};
  p1().flow = 3;
  p1().maxFlow = 10;

  cast(spell({withGold(onPlay("draw_cards", 3), 3), onPlay("gain_flow", 1)}));

  EXPECT_EQ(p1().gold(), 2);
  EXPECT_EQ(p1().deck.size(), 1U);
  EXPECT_TRUE(logged("[SpellEffect]   -> Skipped (insufficient gold: 2 < 3)"));
  EXPECT_TRUE(hasMessage("  → Spell fizzled: not enough Gold"));
  EXPECT_EQ(p1().flow, 4);
  EXPECT_TRUE(hasMessage("Player 1 gained 1 Flow"));
}

// The boundary case: 3 Gold against a cost of 3 is enough and leaves 0.
TEST_F(SpellEffectTest, ExactGoldIsPaidWithAGoldPulse) {
  match.gold(Player::player1, 3);
  p1().deck = {unitCard("A"), unitCard("B")};

  cast(spell({withGold(onPlay("draw_cards", 2), 3)}));

  EXPECT_EQ(p1().gold(), 0);
  EXPECT_TRUE(logged("[SpellEffect]   -> Paid 3 Gold (now 0)"));
  // One pulse, for the payment; drawing cards sends none.
  ASSERT_EQ(pulses.pulses.size(), 1U);
  EXPECT_EQ(pulses.pulses[0].player, Player::player1);
  // The default colour and duration of a gold pulse, used because the effect has no playerVfx map.
  EXPECT_EQ(pulses.pulses[0].color, 0xFFFFD700U);
  EXPECT_EQ(pulses.pulses[0].label, "-3 Gold");
  EXPECT_EQ(pulses.pulses[0].durationMs, 700);
  // The cost is worked into the effect's own message.
  EXPECT_TRUE(hasMessage("Player 1 spent 3 Gold to draw 2 cards"));
}

// A keyword that no handler knows is no error: the executor logs it and the match stays as it was.
TEST_F(SpellEffectTest, UnknownKeywordOnlyLogs) {
  const Json before = matchSnapshot(match.state());
  cast(spell({onPlay("summon_confetti")}));
  EXPECT_TRUE(logged("[SpellEffect] Unknown spell effect: summon_confetti"));
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// --- Draws and Flow ----------------------------------------------------------------------------------

TEST_F(SpellEffectTest, DrawsArePacedAndCountOnlyWhatTheDeckHeld) {
  const CardRef top = unitCard("Top");
  // One card for three draws, so the requested number and the number really drawn differ.
  p1().deck = {top};

  cast(spell({onPlay("draw_cards", 3)}));

  // Draws are 100 ms apart, at 0, 100 and 200. The pauses run for all three requested draws even
  // though the deck is empty after the first.
  EXPECT_EQ(scheduler.now(), 200);
  ASSERT_EQ(p1().hand.size(), 1U);
  EXPECT_EQ(p1().hand[0], top);
  // Counts the card that was drawn, not the three requested, and uses the singular for one.
  EXPECT_EQ(match->messages.back(), "Player 1 drew 1 card");
  ASSERT_FALSE(match->actionLog->actions().empty());
  EXPECT_EQ(match->actionLog->actions().back().category, ActionCategory::card);
  EXPECT_EQ(match->actionLog->actions().back().message, "Player 1 drew 1 card");
}

TEST_F(SpellEffectTest, DrawWithoutValueDrawsOneAndAnEmptyDeckCountsNone) {
  p1().deck = {unitCard("A"), unitCard("B")};
  // An effect without a value draws one card.
  cast(spell({onPlay("draw_cards")}));
  EXPECT_EQ(p1().hand.size(), 1U);
  // Pauses lie between draws, so a single draw takes no time.
  EXPECT_EQ(scheduler.now(), 0);

  // Switches to player 2, which also shows that the action log entry follows the caster.
  p2().deck.clear();
  cast(spell({onPlay("draw_cards", 2)}), {}, Player::player2);
  EXPECT_EQ(match->messages.back(), "Player 2 drew 0 cards");
  EXPECT_FALSE(match->actionLog->actions().back().isPlayer1);
}

TEST_F(SpellEffectTest, LaterEffectsWaitForTheDraws) {
  p1().deck = {unitCard("A"), unitCard("B")};
  p1().flow = 1;
  p1().maxFlow = 10;
  // Started without cast, because the test has to look at the match between the first and the
  // second draw.
  executor.startSpellEffects(CardActivation(spell({onPlay("draw_cards", 2), onPlay("gain_flow", 2)}), Player::player1,
                                            CardActivationType::spell, {}));
  // The first draw is made at once; the caller goes on before the rest.
  EXPECT_EQ(p1().hand.size(), 1U);
  // The gain_flow effect has not begun, since the effects of one spell run one after the other.
  EXPECT_EQ(p1().flow, 1);
  EXPECT_EQ(executor.runningSpellCount(), 1U);
  scheduler.runUntilIdle();
  EXPECT_EQ(p1().hand.size(), 2U);
  // 1 Flow plus the 2 gained, once both draws are done.
  EXPECT_EQ(p1().flow, 3);
  EXPECT_EQ(executor.runningSpellCount(), 0U);
}

TEST_F(SpellEffectTest, FlowAtTheLimitGainsZero) {
  p1().flow = 10;
  p1().maxFlow = 10;

  cast(spell({onPlay("gain_flow", 2)}));

  EXPECT_EQ(p1().flow, 10);
  // The log names the requested 2, while the pulse and the message below give the real gain of 10
  // - 10 = 0.
  EXPECT_TRUE(logged("[SpellEffect] Gained 2 Flow (10 → 10)"));
  // The pulse is sent even when nothing was gained.
  ASSERT_EQ(pulses.pulses.size(), 1U);
  EXPECT_EQ(pulses.pulses[0].label, "+0 Flow");
  EXPECT_EQ(pulses.pulses[0].color, 0xFF6CC4FFU);
  EXPECT_EQ(pulses.pulses[0].durationMs, 900);
  EXPECT_EQ(match->messages.back(), "Player 1 gained 0 Flow");
  EXPECT_EQ(match->actionLog->actions().back().category, ActionCategory::effect);
}

TEST_F(SpellEffectTest, GoldAndFlowPulsesFollowOnePlayerVfxMap) {
  match.gold(Player::player1, 5);
  p1().flow = 1;
  p1().maxFlow = 10;

  // Both pulses of the effect take their label from the same map, and every {amount} in it is
  // replaced. Cost and gain are both 2, so each label reads 2/2.
  cast(spell({withPulse(withGold(onPlay("gain_flow", 2), 2), {{"label", "{amount}/{amount}"}})}));

  ASSERT_EQ(pulses.pulses.size(), 2U);
  EXPECT_EQ(pulses.pulses[0].label, "2/2");  // the gold paid
  EXPECT_EQ(pulses.pulses[1].label, "2/2");  // the Flow gained
  EXPECT_EQ(match->messages.back(), "Player 1 spent 2 Gold to gain 2 Flow");
}

// --- Portrait pulse settings -------------------------------------------------------------------------

struct PulseCase {
  const char* name;
  Json settings;
  // When false, the fields below are not looked at.
  bool sent;
  Player player;
  std::uint32_t color;
  // An empty optional means a pulse without text, which is not the same as the default label.
  std::optional<std::string> label;
  std::int64_t durationMs;
  friend void PrintTo(const PulseCase& c, std::ostream* out) { *out << c.name; }
};

class PlayerVfxSettings : public SpellEffectTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PlayerVfxSettings, ShapeTheFlowPulse) {
  p1().flow = 0;
  p1().maxFlow = 10;
  // Starting from 0 Flow with a limit of 10, the full 2 are gained, which makes the default label
  // "+2 Flow".
  cast(spell({withPulse(onPlay("gain_flow", 2), GetParam().settings)}));

  if (!GetParam().sent) {
    EXPECT_TRUE(pulses.pulses.empty());
    // Returns here because the checks below need a recorded pulse.
    return;
  }
  ASSERT_EQ(pulses.pulses.size(), 1U);
  const Pulse& pulse = pulses.pulses[0];
  EXPECT_EQ(pulse.player, GetParam().player);
  EXPECT_EQ(pulse.color, GetParam().color);
  EXPECT_EQ(pulse.label, GetParam().label);
  EXPECT_EQ(pulse.durationMs, GetParam().durationMs);
}

// The default colour of a Flow pulse, and what remains when the configured colour cannot be used.
const std::uint32_t kFlowBlue = 0xFF6CC4FF;

// Each case sets one key and expects defaults for the rest: the caster, kFlowBlue, "+2 Flow" and
// 900 ms. Six hex digits are taken with full alpha, and of eight the first two are dropped, so
// #11223344 gives 0xFF223344. Three digits, a non-hex digit or a number keep the default colour. A
// label of false or empty text removes the text, whereas a number keeps the default. A fractional
// duration is cut off, 250.9 to 250, and text falls back to 900.
INSTANTIATE_TEST_SUITE_P(
    SpellEffectExecutor, PlayerVfxSettings,
    ::testing::Values(
        PulseCase{"Disabled", {{"enabled", false}}, false, Player::player1, 0, std::nullopt, 0},
        PulseCase{"ToTheOpponent", {{"target", "opponent"}}, true, Player::player2, kFlowBlue, "+2 Flow", 900},
        PulseCase{"ShortColourKeepsTheDefault", {{"color", "#ABC"}}, true, Player::player1, kFlowBlue, "+2 Flow", 900},
        PulseCase{"SixDigits", {{"color", "#102030"}}, true, Player::player1, 0xFF102030, "+2 Flow", 900},
        PulseCase{"AlphaIsDropped", {{"color", "#11223344"}}, true, Player::player1, 0xFF223344, "+2 Flow", 900},
        PulseCase{"NotHex", {{"color", "#12345G"}}, true, Player::player1, kFlowBlue, "+2 Flow", 900},
        PulseCase{"ColourNotText", {{"color", 123456}}, true, Player::player1, kFlowBlue, "+2 Flow", 900},
        PulseCase{"LabelFalse", {{"label", false}}, true, Player::player1, kFlowBlue, std::nullopt, 900},
        PulseCase{"LabelEmpty", {{"label", ""}}, true, Player::player1, kFlowBlue, std::nullopt, 900},
        PulseCase{"LabelOfAnotherKind", {{"label", 7}}, true, Player::player1, kFlowBlue, "+2 Flow", 900},
        PulseCase{"IntegerDuration", {{"duration_ms", 1500}}, true, Player::player1, kFlowBlue, "+2 Flow", 1500},
        PulseCase{"RealDuration", {{"duration_ms", 250.9}}, true, Player::player1, kFlowBlue, "+2 Flow", 250},
        PulseCase{"TextDuration", {{"duration_ms", "long"}}, true, Player::player1, kFlowBlue, "+2 Flow", 900}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellEffectTest, NoPulseSinkStillPaysAndGains) {
  // A second executor on the same match and clock with no sinks at all. Pulses are only display,
  // so without a sink the cost must still be paid, 2 - 2 = 0, and the Flow gained, 0 + 1 = 1.
  SpellEffectExecutor headless{match.state(), scheduler, nullptr, nullptr, nullptr, nullptr};
  match.gold(Player::player1, 2);
  p1().flow = 0;
  p1().maxFlow = 10;
  headless.startSpellEffects(
      CardActivation(spell({withGold(onPlay("gain_flow", 1), 2)}), Player::player1, CardActivationType::spell, {}));
  scheduler.runUntilIdle();
  EXPECT_EQ(p1().gold(), 0);
  EXPECT_EQ(p1().flow, 1);
}

// --- Destroy -----------------------------------------------------------------------------------------

TEST_F(SpellEffectTest, DestroyTakesTheTargetOffWithoutDeathHandling) {
  // The reference stays usable after the unit has left the board, so the checks below can still
  // read its card.
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  cast(spell({onPlay("destroy", nullptr, "target_unit")}), {.targetUnit = raider});
  EXPECT_TRUE(hasMessage("  → Destroyed Raider!"));
  EXPECT_FALSE(match->isOnBoard(*raider));
  // The card goes to its owner's scrap pile and not to that of the caster.
  EXPECT_EQ(p2().scrapPile.back(), raider->card);
  EXPECT_NE(match->phase, GamePhase::gameOver);
}

TEST_F(SpellEffectTest, DestroyOfAnotherModeOrWithoutTargetDoesNothing) {
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  // One snapshot covers both casts, so neither may change the match.
  const Json before = matchSnapshot(match.state());
  // A unit is supplied, but all_enemies is not a mode that destroy acts on. The cast after it has
  // the right mode and no unit.
  cast(spell({onPlay("destroy", nullptr, "all_enemies")}), {.targetUnit = raider});
  cast(spell({onPlay("destroy", nullptr, "target_unit")}));
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(SpellEffectTest, DestroyingTheLastChampionEndsTheMatch) {
  // The caster's own champion must be standing, otherwise the end of the match would be a draw, as
  // in the next test.
  match.champion(Player::player1, {13, 7});
  const UnitRef champion = match.champion(Player::player2, {1, 7});
  cast(spell({onPlay("destroy", nullptr, "target_unit")}), {.targetUnit = champion});
  EXPECT_EQ(match->phase, GamePhase::gameOver);
  EXPECT_EQ(match->messages.back(), "Player 2's Champion was defeated!");
  EXPECT_EQ(match->getWinner(), Player::player1);
}

TEST_F(SpellEffectTest, DestroyWhenBothSidesHaveLostEndsInADraw) {
  const UnitRef own = match.champion(Player::player1, {13, 7});
  // Set directly, so the champion still stands on its cell but already counts as lost. When the
  // other champion falls, neither side has one left.
  own->hp = 0;  // fallen earlier in the same step
  const UnitRef champion = match.champion(Player::player2, {1, 7});
  cast(spell({onPlay("destroy", nullptr, "target_unit")}), {.targetUnit = champion});
  EXPECT_EQ(match->phase, GamePhase::gameOver);
  EXPECT_EQ(match->messages.back(), kDrawReason);
  // A draw is a finished match with no winner, so the optional is empty.
  EXPECT_FALSE(match->getWinner().has_value());
}

// --- Zephyn Sockets ----------------------------------------------------------------------------------

TEST_F(SpellEffectTest, SocketDestructionWaitsASecondAndOpensTheWindowUnawaited) {
  const CardRef ward = unitCard("Ward");
  socket(Player::player2, ward, 2);
  // Each entry also stores the clock's time at the call, which shows when the callback came and
  // not only that it came.
  std::vector<std::tuple<CardRef, Player, Player, std::int64_t>> destroyed;
  int stateChanges = 0;
  executor.onSocketDestroyed = [&](const CardRef& card, Player owner, Player destroyer) {
    destroyed.emplace_back(card, owner, destroyer, scheduler.now());
  };
  executor.onStateChanged = [&] { ++stateChanges; };

  // Owner and slot together name the socket; the effect itself carries no target.
  cast(spell({onPlay("destroy_zephyn_socket")}), {.targetSocketOwner = Player::player2, .targetSocketSlot = 2});

  EXPECT_FALSE(p2().socketSlots[2]);
  EXPECT_EQ(p2().scrapPile.back(), ward);
  EXPECT_TRUE(hasMessage("  → Destroyed Ward from Player 2's Zephyn Socket!"));
  EXPECT_TRUE(logged("[SpellEffect] destroy_zephyn_socket: Destroyed Ward from slot 2"));
  // Removing the card is reported as a single change.
  EXPECT_EQ(stateChanges, 1);
  ASSERT_EQ(destroyed.size(), 1U);
  // The card, its owner, the caster as destroyer, and the time: the callback comes after a pause
  // of 1000 ms.
  EXPECT_EQ(destroyed[0], std::make_tuple(ward, Player::player2, Player::player1, std::int64_t{1000}));
}

// One socket target that cannot be used. The message is empty for misses that write only to the
// log.
struct SocketMiss {
  const char* name;
  std::optional<Player> owner;
  std::optional<int> slot;
  std::string log;
  std::optional<std::string> message;
  friend void PrintTo(const SocketMiss& c, std::ostream* out) { *out << c.name; }
};

class SocketTargetMisses : public SpellEffectTest, public ::testing::WithParamInterface<SocketMiss> {};

TEST_P(SocketTargetMisses, FizzleAndChangeNothing) {
  // The card in slot 0 gives a wrongly read target something to destroy, which the snapshot would
  // then show.
  socket(Player::player2, unitCard("Ward"), 0);
  const Json before = matchSnapshot(match.state());
  const std::size_t messages = match->messages.size();
  bool called = false;
  executor.onSocketDestroyed = [&](const CardRef&, Player, Player) { called = true; };

  cast(spell({onPlay("destroy_zephyn_socket")}),
       {.targetSocketOwner = GetParam().owner, .targetSocketSlot = GetParam().slot});

  EXPECT_TRUE(logged(GetParam().log));
  if (GetParam().message) {
    // Exactly one message was added; this also makes it certain that back and pop_back have an
    // element.
    ASSERT_EQ(match->messages.size(), messages + 1);
    EXPECT_EQ(match->messages.back(), *GetParam().message);
    // Taken off again so that the message count and the snapshot can be compared with the state
    // before the cast.
    match->messages.pop_back();
  }
  EXPECT_EQ(match->messages.size(), messages);
  EXPECT_FALSE(called);
  // The target is checked before the one-second pause, so a miss takes no time.
  EXPECT_EQ(scheduler.now(), 0);
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// Slots 0 to 4 exist, so 5 and -1 are out of range and are treated like a missing owner or slot,
// with a log line only. An empty slot within range is a real target that has nothing in it, and it
// alone gives the player a message.
INSTANTIATE_TEST_SUITE_P(
    SpellEffectExecutor, SocketTargetMisses,
    ::testing::Values(SocketMiss{"NoOwner", std::nullopt, 0,
                                 "[SpellEffect] destroy_zephyn_socket: No socket target specified", std::nullopt},
                      SocketMiss{"NoSlot", Player::player2, std::nullopt,
                                 "[SpellEffect] destroy_zephyn_socket: No socket target specified", std::nullopt},
                      SocketMiss{"SlotPastTheLast", Player::player2, 5,
                                 "[SpellEffect] destroy_zephyn_socket: No socket target specified", std::nullopt},
                      SocketMiss{"NegativeSlot", Player::player2, -1,
                                 "[SpellEffect] destroy_zephyn_socket: No socket target specified", std::nullopt},
                      SocketMiss{"EmptySlot", Player::player2, 3,
                                 "[SpellEffect] destroy_zephyn_socket: Target socket slot 3 is empty (fizzle)",
                                 "  → Zephyn Severance fizzled (socket empty)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellEffectTest, TwoSocketsEachWaitAndReport) {
  const CardRef first = unitCard("First");
  const CardRef second = unitCard("Second");
  socket(Player::player2, first, 0);
  socket(Player::player2, second, 4);
  std::vector<std::pair<std::string, std::int64_t>> destroyed;
  executor.onSocketDestroyed = [&](const CardRef& card, Player, Player) {
    destroyed.emplace_back(card->name, scheduler.now());
  };

  // The sockets are handled in turn, each with its own pause: the first is reported at 1000 ms and
  // the second at 2000, not both at once.
  cast(spell({onPlay("destroy_two_zephyn_sockets")}), {.targetSocketOwner = Player::player2,
                                                       .targetSocketSlot = 0,
                                                       .targetSocketOwner2 = Player::player2,
                                                       .targetSocketSlot2 = 4});

  EXPECT_EQ(destroyed, (std::vector<std::pair<std::string, std::int64_t>>{{"First", 1000}, {"Second", 2000}}));
  EXPECT_TRUE(logged("[SpellEffect] destroy_two_zephyn_sockets: Destroyed Second from slot 4"));
}

TEST_F(SpellEffectTest, TwoSocketsWithOnlyTheSecondTargetDestroyThatOne) {
  socket(Player::player2, unitCard("First"), 0);
  socket(Player::player1, unitCard("Own"), 1);
  // Slot 9 is out of range, so the first target is passed over without ending the effect. The
  // second is a socket of the caster's own, which may be destroyed as well.
  cast(spell({onPlay("destroy_two_zephyn_sockets")}), {.targetSocketOwner = Player::player2,
                                                       .targetSocketSlot = 9,
                                                       .targetSocketOwner2 = Player::player1,
                                                       .targetSocketSlot2 = 1});
  EXPECT_TRUE(p2().socketSlots[0]);
  EXPECT_FALSE(p1().socketSlots[1]);
  // Only the destroyed socket costs a pause; the unusable target adds none.
  EXPECT_EQ(scheduler.now(), 1000);
}

// --- Swap --------------------------------------------------------------------------------------------

TEST_F(SpellEffectTest, SwapExchangesTheCellsAfterItsPause) {
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  CardEffect swap = onPlay("swap_positions");
  swap.vfx = EffectVFXConfig{.vfxId = "planar_swap"};

  // Started directly, so that the test can see the match before the pause is over.
  executor.startSpellEffects(CardActivation(spell({swap}), Player::player1, CardActivationType::spell,
                                            {.targetUnit = knight, .swapTargetUnit = raider}));
  // Both visual effects are played as soon as the spell starts, while the units still stand on
  // their old cells.
  ASSERT_EQ(vfx.calls.size(), 2U);
  EXPECT_EQ(knight->position, (Position{10, 7}));
  scheduler.runUntilIdle();

  EXPECT_EQ(scheduler.now(), 400);
  EXPECT_EQ(knight->position, (Position{4, 7}));
  EXPECT_EQ(raider->position, (Position{10, 7}));
  // Checks the board's lookup as well as the position stored in each unit, since the two have to
  // agree after the exchange.
  EXPECT_EQ(match->unitAt({4, 7}), knight);
  EXPECT_EQ(match->unitAt({10, 7}), raider);
  // Being swapped marks both units as having attacked, whichever side they belong to.
  EXPECT_TRUE(knight->hasAttacked);
  EXPECT_TRUE(raider->hasAttacked);
  EXPECT_EQ(match->messages.back(), "  → Swapped Knight and Raider!");
  // The cells in this line are the ones from before the exchange.
  EXPECT_TRUE(logged("[SpellEffect] swap_positions: Swapped Knight at Position(10, 7) with Raider at Position(4, 7)"));
}

TEST_F(SpellEffectTest, SwapFizzlesWithoutBothTargetsOrWhenOneIsGone) {
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  // Only the first of the two targets is given, which is told apart from a target that has since
  // left the board.
  cast(spell({onPlay("swap_positions")}), {.targetUnit = knight});
  EXPECT_EQ(match->messages.back(), "  → Planar Swap fizzled (missing targets)");

  // Removed before the cast, so the check at the start of the effect finds it gone. The next test
  // covers a removal during the pause.
  ASSERT_TRUE(match->removeUnit(raider));
  cast(spell({onPlay("swap_positions")}), {.targetUnit = knight, .swapTargetUnit = raider});
  EXPECT_EQ(match->messages.back(), "  → Planar Swap fizzled (target removed)");
  EXPECT_TRUE(logged("[SpellEffect] swap_positions: Target unit no longer exists (fizzle)"));
  EXPECT_EQ(knight->position, (Position{10, 7}));
  // A swap that fizzles does not use up the attack of the unit that is still there.
  EXPECT_FALSE(knight->hasAttacked);
}

TEST_F(SpellEffectTest, SwapTargetThatLeavesDuringThePauseFizzles) {
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  executor.startSpellEffects(CardActivation(spell({onPlay("swap_positions")}), Player::player1,
                                            CardActivationType::spell,
                                            {.targetUnit = knight, .swapTargetUnit = raider}));
  // The spell has started with both units on the board and is now waiting. The targets must be
  // checked again after the pause, or the knight would trade places with a unit that is gone.
  ASSERT_TRUE(match->removeUnit(raider));
  scheduler.runUntilIdle();
  EXPECT_EQ(knight->position, (Position{10, 7}));
  EXPECT_EQ(match->messages.back(), "  → Planar Swap fizzled (target removed)");
}

TEST_F(SpellEffectTest, SwapOfALargeUnitFizzlesAndKeepsTheBoard) {
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  // A 2 by 2 unit at {4, 7} covers the cells up to {5, 8}, which is the far corner checked below.
  const UnitRef giant = match.unit(Player::player2, {4, 7}, unitCard("Giant").size(2, 2));
  cast(spell({onPlay("swap_positions")}), {.targetUnit = knight, .swapTargetUnit = giant});
  EXPECT_EQ(knight->position, (Position{10, 7}));
  EXPECT_EQ(giant->position, (Position{4, 7}));
  EXPECT_EQ(match->unitAt({5, 8}), giant);
  EXPECT_FALSE(knight->hasAttacked);
  // A refused exchange ends with the same message as a target that has left the board.
  EXPECT_EQ(match->messages.back(), "  → Planar Swap fizzled (target removed)");
}

// --- Dispatch to the sub-executors and the spell's lifetime ------------------------------------------

TEST_F(SpellEffectTest, DelegatedKeywordsReachTheirExecutors) {
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight").hp(10));
  // Lowered from 10 so that healing has room. The three effects then run in order on the same
  // unit: 4 + 3 = 7, a shield of 2, and 7 - 1 = 6.
  knight->hp = 4;
  cast(spell({onPlay("heal", 3, "target_unit"), onPlay("apply_shield", 2, "target_unit"),
              onPlay("damage", 1, "target_unit")}),
       {.targetUnit = knight});
  EXPECT_TRUE(hasMessage("  → Healed Knight for 3 HP (4 → 7)"));
  EXPECT_TRUE(hasMessage("  → Applied 2 shield to Knight"));
  EXPECT_TRUE(hasMessage("  → Dealt 1 damage to Knight (7 → 6)"));  // spell damage passes the shield
  EXPECT_TRUE(logged("[ShieldEffect] executeApplyShieldEffect: effect.target=target_unit, target=Knight"));
}

TEST_F(SpellEffectTest, TileAreaDamageWithoutACellFizzles) {
  // The activation has no target position, so the effect stops before any damage is worked out.
  cast(spell({onPlay("damage_tile_area", 3)}));
  EXPECT_TRUE(logged("[SpellEffect] damage_tile_area fizzled: no target position"));
  EXPECT_EQ(match->messages.back(), "  → Spell fizzled: no target position");
}

TEST_F(SpellEffectTest, DisposeEndsAPendingSpellWhereItWaits) {
  p1().deck = {unitCard("A"), unitCard("B"), unitCard("C")};
  executor.startSpellEffects(
      CardActivation(spell({onPlay("draw_cards", 3)}), Player::player1, CardActivationType::spell, {}));
  // The draws at 0 and 100 ms have been made and the third is due at 200, so the spell is waiting
  // when it is disposed of.
  scheduler.advanceBy(150);
  executor.dispose();
  // Lets the clock pass the time of the third draw, to show that the ended spell does not resume
  // and the hand stays at 2.
  scheduler.runUntilIdle();
  EXPECT_EQ(p1().hand.size(), 2U);
  EXPECT_EQ(executor.runningSpellCount(), 0U);
}

TEST_F(SpellEffectTest, AnEscapingErrorIsLoggedWithTheCardName) {
  socket(Player::player2, unitCard("Ward"), 0);
  // Throws from inside the running spell, after the socket's pause. The executor has to catch it,
  // or it would come out of runUntilIdle and fail the test.
  executor.onSocketDestroyed = [](const CardRef&, Player, Player) { throw std::runtime_error("window broke"); };
  cast(spell({onPlay("destroy_zephyn_socket"), onPlay("gain_flow")}, "Severance"),
       {.targetSocketOwner = Player::player2, .targetSocketSlot = 0});
  EXPECT_TRUE(logged("[SpellEffect] Error while resolving Severance: window broke"));
  // A spell that ended with an error is no longer counted as running.
  EXPECT_EQ(executor.runningSpellCount(), 0U);
}

}  // namespace
}  // namespace zv
