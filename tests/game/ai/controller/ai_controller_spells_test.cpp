/*
 * Plays single computer turns against scripted hands and checks which spell is cast, which ones
 * are passed over and why, and what the turn costs in time, Flow and random draws. A test fills
 * the hand, sometimes edits the board, decks, mode or personality, and then runs playTurn();
 * everything it reads afterwards comes from the records its fixture keeps: sent messages, started
 * activations and captured log lines. Setup has to precede playTurn(), because the whole turn runs
 * inside that call. Much of the evidence is log text, so rewording a controller log line breaks
 * tests here. Three parameterised suites cover the cast chance, the reasons for skipping a spell
 * and the values just inside the limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_spell_fixture.h"

namespace zv {
namespace {

using test::onPlay;
using test::spellCard;
using test::unitCard;

class AISpellStepTest : public test::AISpellTest {};

TEST_F(AISpellStepTest, OfTwoSpellsThatBothPassOnlyTheFirstIsCast) {
  match.hand(Player::player1,
             {spellCard("Spark", {onPlay("test_effect")}), spellCard("Glow", {onPlay("test_effect")})});

  // The pause before the cast and 200 ms between display and resolution; then the closing half.
  EXPECT_EQ(playTurn(), 500 + 200 + 250);

  // The size is asserted before the element is read, so a turn that sends nothing ends the test
  // here instead of indexing an empty vector.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].action, "cast_spell");
  EXPECT_EQ(messages[0].cardId, "spell_Spark");
  EXPECT_EQ(messages[0].cardIndex, 0);
  EXPECT_FALSE(messages[0].unitId);
  EXPECT_FALSE(messages[0].position);
  ASSERT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().hand[0]->name, "Glow");
  // The side begins with 10 Flow, as the skip cases below also rely on, so 9 means that one spell
  // was paid for and the second took nothing.
  EXPECT_EQ(own().flow, 9);
  const std::vector<std::string> lines = spellLines();
  // Lines are counted from the end because the number of lines before the cast is of no interest;
  // the guard keeps size() - 3 from wrapping around on a short log.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "[AIController]   -> SUCCESS! Spell cast");
  EXPECT_EQ(lines[lines.size() - 2], "[AIController] Only one spell per turn for basic AI - stopping");
  EXPECT_EQ(lines.back(), "[AIController] Spell phase complete");
  EXPECT_EQ(considered(), std::vector<std::string>{"Spark"});
}

TEST_F(AISpellStepTest, AHandWithoutSpellsEndsTheStepAtOnce) {
  match.hand(Player::player1, {unitCard("Knight").cost(20)});
  playTurn();
  // The whole list is compared, so a sorting or considering line after the early exit would fail
  // the test.
  EXPECT_EQ(spellLines(),
            (std::vector<std::string>{"[AIController] Spell cards in hand: 0", "[AIController] No spells to cast"}));
}

TEST_F(AISpellStepTest, BasicModeOrdersByPriorityAndKeepsHandOrderOnEqualKeys) {
  // None is affordable, so every one is considered in the sorted order.
  match.hand(Player::player1, {spellCard("Five", {}, 5).cost(20), spellCard("EightA", {}, 8).cost(20),
                               spellCard("Seven", {}, 7).cost(20), spellCard("EightB", {}, 8).cost(20)});
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] Sorted spells by (AI priority + synergy) * personality.spellPriority"));
  // Hand order is Five, EightA, Seven, EightB. The two eights keep their relative places, so the
  // sort has to be stable.
  EXPECT_EQ(considered(), (std::vector<std::string>{"EightA", "EightB", "Seven", "Five"}));
  // The card was built without a role or a timing, so this line also pins what is reported for a
  // card that names neither.
  EXPECT_TRUE(
      capture.contains("Considering EightA (cost: 20, effective: 20, role: attacker, priority: 8, timing: any)"));
}

TEST_F(AISpellStepTest, ASynergyWithACardInHandLiftsASpellAheadOfAHigherPriority) {
  // 5 + 1.5 for the partner on the board + 0.75 for the one in hand + 2 for the combo partner
  // beats 8.
  CardRef partner = unitCard("Partner").id("partner").cost(20);
  // Both tags point at the same id, so the one partner card earns the synergy bonus and the combo
  // bonus.
  CardRef combo = spellCard("Combo", {}, 5).cost(20).card([](CardModel& card) {
    card.aiTags->synergies = std::vector<std::string>{"partner"};
    card.aiTags->comboWith = "partner";
  });
  match.unit(Player::player1, {12, 6}, partner);
  // The total is 5 + 1.5 + 0.75 + 2 = 9.25. Without the partner on the board it would be 7.75,
  // without the combo bonus 7.25, and either would put Eight in front. The personality's factor
  // multiplies both keys alike and does not change the comparison.
  match.hand(Player::player1, {spellCard("Eight", {}, 8).cost(20), combo, partner});
  playTurn();
  EXPECT_EQ(considered().front(), "Combo");
}

TEST_F(AISpellStepTest, RandomModeKeepsTheHandOrder) {
  controller(AIMode::random);
  match.hand(Player::player1, {spellCard("Five", {}, 5).cost(20), spellCard("Eight", {}, 8).cost(20)});
  playTurn();
  EXPECT_FALSE(capture.contains("Sorted spells"));
  // Sorting would put Eight first. Both cost 20 against 10 Flow, so neither is cast and both get
  // as far as being considered.
  EXPECT_EQ(considered(), (std::vector<std::string>{"Five", "Eight"}));
}

// One row of the chance table: the three inputs that vary and the chance they should give.
struct SpellChanceCase {
  const char* name;
  int priority;
  double aggression;
  double spellPriority;
  double chance;
  // googletest finds this overload by argument-dependent lookup and prints the case's name in a
  // failure instead of the bytes of the struct.
  friend void PrintTo(const SpellChanceCase& c, std::ostream* out) { *out << c.name; }
};

class AISpellChanceTest : public test::AISpellTest, public ::testing::WithParamInterface<SpellChanceCase> {
 protected:
  // Plays one turn with a single affordable spell and a draw arranged to fall on the wanted side
  // of the expected chance. The two tests below differ in that side alone.
  void play(bool drawAbove) {
    const SpellChanceCase& c = GetParam();
    controller(AIMode::basic, [&c](AIPersonality& personality) {
      personality.timing.earlyGameAggression = c.aggression;
      personality.cardPreferences.spellPriority = c.spellPriority;
    });
    match.hand(Player::player1, {spellCard("Spark", {onPlay("test_effect")}, c.priority)});
    // The casting draw is kept within 0.1 below the chance, for 0.55 between 0.45 and 0.55. A draw
    // of nearly zero would pass under almost any chance and would not show one that came out too
    // low.
    nextDrawSuch([&](double draw) { return drawAbove ? draw > c.chance : draw <= c.chance && draw > c.chance - 0.1; });
    playTurn();
  }
};

TEST_P(AISpellChanceTest, ADrawAboveTheChanceFails) {
  play(true);
  EXPECT_TRUE(messages.empty());
  // The chance is logged with three decimals, so 0.55 has to appear as " > 0.550)".
  EXPECT_TRUE(capture.contains(" > " + formatFixed(GetParam().chance, 3) + ")"));
}

TEST_P(AISpellChanceTest, ADrawUpToTheChanceCasts) {
  play(false);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(capture.contains("Roll failed"));
}

INSTANTIATE_TEST_SUITE_P(Chances, AISpellChanceTest,
                         ::testing::Values(SpellChanceCase{"HalfAggression", 5, 0.5, 1.0, 0.55},
                                           SpellChanceCase{"NoAggression", 9, 0.0, 1.0, 0.3},
                                           SpellChanceCase{"NoSpellPreference", 9, 1.0, 0.0, 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AISpellStepTest, EveryCardThatPassesItsChecksTakesOneDraw) {
  controller(AIMode::basic, [](AIPersonality& personality) { personality.timing.earlyGameAggression = 0.0; });
  match.hand(Player::player1, {spellCard("Spark", {}), spellCard("Dear", {}).cost(20), spellCard("Glow", {})});
  // Both affordable spells lose their draw against the chance of 0.3.
  nextDrawSuch([](double draw) { return draw > 0.3; });
  // This is a copy of the generator, so looking ahead on it does not move the one the turn will
  // use. The first draw belongs to Spark and is skipped; the second is the one Glow will get.
  Random probe = aiRandom();
  probe.nextDouble();
  const bool secondAbove = probe.nextDouble() > 0.3;
  const std::uint64_t before = aiRandom().position();
  playTurn();
  // Dear stands between the two others and costs more than the Flow at hand, so it takes no draw:
  // three cards, two draws.
  EXPECT_EQ(aiRandom().position(), before + 2);
  // Only the first draw was arranged. If the second is 0.3 or less, Glow is cast and just one
  // failed roll is logged; the number of draws is two either way.
  EXPECT_EQ(capture.count("Roll failed"), secondAbove ? 2u : 1u);
}

// The card comes from a factory, so it is built when the test runs and not while the suite is
// being registered. setUp may be null; line is the expected log text without the "[AIController] "
// prefix, which the test adds.
struct SpellSkipCase {
  const char* name;
  std::function<CardRef()> spell;
  std::function<void(test::AISpellTest&)> setUp;
  std::string line;
  friend void PrintTo(const SpellSkipCase& c, std::ostream* out) { *out << c.name; }
};

class AISpellSkipTest : public test::AISpellTest, public ::testing::WithParamInterface<SpellSkipCase> {};

TEST_P(AISpellSkipTest, ASpellThatFailsACheckIsPassedOverWithoutADraw) {
  const SpellSkipCase& c = GetParam();
  if (c.setUp) c.setUp(*this);
  match.hand(Player::player1, {c.spell()});
  // Read after setUp, which may replace the controller or change the board, so that just the turn
  // itself is measured.
  const std::uint64_t before = aiRandom().position();
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] " + c.line)) << c.line;
  // An unmoved generator shows that the check comes before the chance roll. A check moved behind
  // the roll would still skip the spell but would shift the later draws of a seeded match.
  EXPECT_EQ(aiRandom().position(), before);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(activations.empty());
  EXPECT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().flow, 10);
}

// Puts a price in gold on the effect itself, separate from the card's Flow cost. The Gold case
// needs the player to own less than the amount asked.
CardEffect spellGoldCost(int amount) {
  CardEffect effect = onPlay("test_effect");
  effect.costConfig = EffectCost{.type = "pay_gold", .amount = amount};
  return effect;
}

// Each case trips one check and expects that check's own message. The numeric ones sit just
// outside the limit: a cost of 11 against 10 Flow, four cards in a deck where five are enough, and
// an aggression of 0.39 where 0.4 passes.
INSTANTIATE_TEST_SUITE_P(
    Checks, AISpellSkipTest,
    ::testing::Values(
        SpellSkipCase{"Flow", [] { return spellCard("Dear", {}).cost(11); }, nullptr, "  -> Cannot afford"},
        SpellSkipCase{"Gold", [] { return spellCard("Bribe", {spellGoldCost(5)}); }, nullptr,
                      "  -> Cannot pay extra effect cost (e.g. Gold)"},
        SpellSkipCase{"Conditions",
                      [] {
                        return spellCard("Rally", {}).card([](CardModel& card) {
                          // The case places no allies on the board, so a minimum of three is not
                          // met.
                          card.aiTags->conditions = AIConditions{.minAllies = 3};
                        });
                      },
                      nullptr, "  -> Conditions not met"},
        SpellSkipCase{"EmptyScrapPiles", [] { return spellCard("Balance", {onPlay("karmic_balance")}); }, nullptr,
                      "  -> Both scrap piles empty, skip Karmic Balance"},
        SpellSkipCase{"SmallDeck", [] { return spellCard("Gambit", {onPlay("poker_gambit")}); },
                      [](test::AISpellTest& t) { t.match.player(Player::player2).deck.assign(4, unitCard()); },
                      "  -> Not enough cards in deck(s), skip Poker Gambit"},
        SpellSkipCase{
            "Reactive",
            [] { return spellCard("Counter", {}).card([](CardModel& card) { card.aiTags->castTiming = "reactive"; }); },
            nullptr, "  -> Reactive spell, saving for response window"},
        SpellSkipCase{"LowAggression", [] { return spellCard("Bolt", {}, 10, "finisher"); },
                      [](test::AISpellTest& t) {
                        t.controller(AIMode::basic,
                                     [](AIPersonality& personality) { personality.strategy.aggressionLevel = 0.39; });
                      },
                      "  -> Offensive spell but aggression too low (0.39)"},
        SpellSkipCase{"NoInjuredAlly",
                      [] { return spellCard("Mend", {onPlay("heal", "ally_unit", 3)}, 10, "support"); },
                      [](test::AISpellTest& t) {
                        // The Knight is left at full health: having an ally is not enough for a
                        // support spell that heals, the ally must be hurt.
                        t.match.unit(Player::player1, {12, 6}, unitCard("Knight"));
                      },
                      "  -> Support spell but no injured allies"}),
    [](const auto& info) { return std::string(info.param.name); });

// Like SpellSkipCase but without a log line, since here the proof is the message sent for the
// cast.
struct SpellPassCase {
  const char* name;
  std::function<CardRef()> spell;
  std::function<void(test::AISpellTest&)> setUp;
  friend void PrintTo(const SpellPassCase& c, std::ostream* out) { *out << c.name; }
};

class AISpellPassTest : public test::AISpellTest, public ::testing::WithParamInterface<SpellPassCase> {};

// Each case sits just past a check's limit.
TEST_P(AISpellPassTest, ASpellJustPastTheLimitsIsCast) {
  const SpellPassCase& c = GetParam();
  if (c.setUp) c.setUp(*this);
  match.hand(Player::player1, {c.spell()});
  playTurn();
  EXPECT_EQ(messages.size(), 1u);
}

// Several cases answer one in the skip suite: aggression 0.4 against 0.39, five cards in a deck
// against four, "late" timing against "reactive", and a hurt ally against a healthy one. Moving a
// limit by one step should fail a case in one of the two suites.
INSTANTIATE_TEST_SUITE_P(
    Limits, AISpellPassTest,
    ::testing::Values(
        SpellPassCase{"AggressionAtTheFloor", [] { return spellCard("Bolt", {}, 10, "finisher"); },
                      [](test::AISpellTest& t) {
                        t.controller(AIMode::basic,
                                     [](AIPersonality& personality) { personality.strategy.aggressionLevel = 0.4; });
                      }},
        SpellPassCase{"RandomModeIgnoresTheSupportCheck",
                      [] { return spellCard("Blessing", {onPlay("test_effect")}, 10, "support"); },
                      [](test::AISpellTest& t) { t.controller(AIMode::random); }},
        SpellPassCase{"SupportThatBuilds",
                      [] { return spellCard("Grove", {onPlay("place_tile_upgrade")}, 10, "support"); }, nullptr},
        SpellPassCase{"InjuredAlly", [] { return spellCard("Blessing", {onPlay("test_effect")}, 10, "support"); },
                      [](test::AISpellTest& t) {
                        // Lowering the hp is what makes the Knight count as injured; the support
                        // check then lets the spell through.
                        t.match.unit(Player::player1, {12, 6}, unitCard("Knight"))->hp = 6;
                      }},
        SpellPassCase{
            "LateTimingIsNotHeld",
            [] { return spellCard("Counter", {}).card([](CardModel& card) { card.aiTags->castTiming = "late"; }); },
            nullptr},
        SpellPassCase{"FiveCardsInEachDeck",
                      [] {
                        return spellCard("Gambit", {onPlay("test_effect"), onPlay("poker_gambit")});
                      },
                      [](test::AISpellTest& t) {
                        t.match.player(Player::player1).deck.assign(5, unitCard());
                        t.match.player(Player::player2).deck.assign(5, unitCard());
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AISpellStepTest, TheMatchBeingOverSkipsTheStep) {
  match.hand(Player::player1, {spellCard("Spark", {})});
  match.unit(Player::player2, {1, 7}, unitCard("Champion").hero())->hp = 0;
  // Setting the hp to zero is not all the setup: the player's championUnit is also pointed at the
  // fallen unit. The assertion after it makes sure the match really counts as over before the turn
  // is played.
  match.player(Player::player2).championUnit = match.state().unitAt({1, 7});
  ASSERT_TRUE(match.state().isGameOver());
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] Game is over - skipping spell phase"));
  EXPECT_TRUE(messages.empty());
}

// --- Discard costs --------------------------------------------------------------------------------

CardRef spellDiscardCard(std::vector<CardEffect> effects, int count) {
  // The discard is a cost of the card as a whole, in castCost, unlike the gold price above, which
  // hangs on one effect.
  return spellCard("Sacrifice", std::move(effects)).card([count](CardModel& card) {
    card.castCost = CastCost{.type = "discard_cards", .count = count};
  });
}

TEST_F(AISpellStepTest, TooFewOtherCardsForTheDiscardRefusesTheCast) {
  CardRef spell = spellDiscardCard({onPlay("test_effect")}, 2);
  // Each copy of the spell finds only the Knight to pay with, one card short of two, so the
  // refusal is logged once per copy.
  match.hand(Player::player1, {spell, unitCard("Knight").cost(20), spell});
  playTurn();
  // The other copy of the spell is no card to pay with.
  EXPECT_EQ(capture.count("[AIController]   -> Not enough cards to discard for Sacrifice"), 2u);
  EXPECT_TRUE(activations.empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(AISpellStepTest, TheCheapestOtherCardsArePaidEachByItsOwnIndex) {
  CardRef spell = spellDiscardCard({onPlay("test_effect")}, 2);
  CardRef copy = unitCard("Squire").cost(20);
  // Both Squires are the same CardRef. Looking a chosen card up by identity would find index 2
  // twice, so the choice has to carry hand positions.
  match.hand(Player::player1, {unitCard("Giant").cost(30), spell, copy, copy});
  playTurn();

  ASSERT_EQ(activations.size(), 1u);
  // The indices refer to the hand before anything leaves it: Giant 0, the spell 1, the Squires 2
  // and 3. At 20 each the Squires are cheaper than the Giant at 30.
  EXPECT_EQ(activations[0]->discardedCardIndices, (std::vector<int>{2, 3}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].discardedCardIndices, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(messages[0].cardIndex, 1);
  ASSERT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().hand[0]->name, "Giant");
  EXPECT_TRUE(capture.contains("[AIController]   -> Activation started (discarding 2 card(s)), waiting..."));
  EXPECT_TRUE(capture.contains("[AIController]   -> SUCCESS! Cast Sacrifice (discarding 2 card(s))"));
}

// Deliberate: the discard and the target the effects ask for are chosen together.
TEST_F(AISpellStepTest, ADiscardSpellWithAUnitTargetSendsBoth) {
  UnitRef enemy = match.unit(Player::player2, {5, 7}, unitCard("Orc"));
  match.hand(Player::player1,
             {spellDiscardCard({onPlay("damage", "target_enemy_unit", 2)}, 1), unitCard("Knight").cost(20)});
  playTurn();

  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0]->targetUnit, enemy);
  EXPECT_EQ(activations[0]->discardedCardIndices, (std::vector<int>{1}));
  ASSERT_EQ(messages.size(), 1u);
  // The JSON form is checked as well, because its key names are what a receiver reads.
  const Json wire = messages[0].toJson();
  EXPECT_EQ(wire.at("unit_id"), enemy->instanceId);
  EXPECT_EQ(wire.at("discarded_card_indices"), Json::array({1}));
}

TEST_F(AISpellStepTest, ADiscardSpellWhoseTargetIsMissingIsNotCast) {
  match.hand(Player::player1,
             {spellDiscardCard({onPlay("damage", "target_enemy_unit", 2)}, 1), unitCard("Knight").cost(20)});
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController]   -> No valid target found for targeted spell"));
  // The target is looked for before an activation starts, so the failure costs nothing and both
  // cards stay in the hand.
  EXPECT_TRUE(activations.empty());
  EXPECT_EQ(own().hand.size(), 2u);
}

// --- Carrying out ---------------------------------------------------------------------------------

TEST_F(AISpellStepTest, ASpellWithoutATargetWaitsItsPauseAndTheNextIsTried) {
  UnitRef enemy = match.unit(Player::player2, {5, 7}, unitCard("Orc"));
  // The role is "control" on purpose for this path: a support spell without an injured ally would
  // be dropped by the earlier check, before any pause. The sum below is a pause for Heal, a pause
  // for Bolt, Bolt's 200 ms and the closing 250, 1450 in all.
  match.hand(Player::player1, {spellCard("Heal", {onPlay("heal", "ally_unit", 2)}, 10, "control"),
                               spellCard("Bolt", {onPlay("damage", "target_enemy_unit", 2)}, 9)});
  // No own unit to heal: the first spell waits and finds no target.
  EXPECT_EQ(playTurn(), 500 + 500 + 200 + 250);
  EXPECT_TRUE(capture.contains("[AIController]   -> No valid target found for targeted spell"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].cardId, "spell_Bolt");
  EXPECT_EQ(messages[0].unitId, enemy->instanceId);
  EXPECT_TRUE(capture.contains("[AIController]   -> Selected target: Orc at Position(5, 7)"));
}

TEST_F(AISpellStepTest, ARefusedActivationIsLoggedAndTheNextSpellIsTried) {
  // Storm asks for no single target, so the choice of target cannot stop it; the refusal comes
  // from the activation, which finds no visible enemy.
  match.hand(Player::player1, {spellCard("Storm", {onPlay("damage_all_visible_enemies", std::nullopt, 2)}),
                               spellCard("Spark", {onPlay("test_effect")}, 9)});
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController]   -> Activation failed: No visible enemy units to target"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].cardId, "spell_Spark");
  // The refused play paid nothing; the cast one its Flow.
  EXPECT_EQ(own().flow, 9);
}

TEST_F(AISpellStepTest, AFailureWhileChoosingATargetIsLoggedAndTheNextSpellIsTried) {
  CardEffect broken = onPlay("place_tile_upgrade", "grass_tile_adjacent", 4);
  match.hand(Player::player1, {spellCard("Broken", {broken}), spellCard("Spark", {onPlay("test_effect")}, 9)});
  playTurn();
  // The exception is caught around a single spell, so it ends neither the spell step nor the turn,
  // and Spark is still cast.
  EXPECT_TRUE(capture.contains("Exception during spell cast of Broken"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].cardId, "spell_Spark");
}

}  // namespace
}  // namespace zv
