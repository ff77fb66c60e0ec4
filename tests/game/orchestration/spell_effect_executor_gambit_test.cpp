/*
 * Exercises two spell effects, karmic_balance and poker_gambit, by casting one-effect spells
 * through a real executor on a small built match. The karma tests fill scrap piles and read the
 * outcome straight after the cast, while the gambit tests stack the decks and then run a virtual
 * clock, since that effect can wait for a dialog or a remote answer. Outcomes are read from unit
 * health, hands and decks, from the match's messages and action log, and from recorders for log
 * lines, hitsplats and visual effects. Message texts are compared exactly, so rewording one in the
 * executor breaks these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/spell_effect_executor.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

// Builds a spell with a single on_play effect. Leaving out the visual effect matters: the tests
// then see the effect id the executor picks itself, such as ability_heal_large, and passing one
// shows when the card's own id is used.
CardRef tallySpell(std::string keyword, std::optional<EffectVFXConfig> vfx = std::nullopt) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.vfx = std::move(vfx);
  CardModel card;
  card.id = "test_tally_spell";
  card.name = "Tally Spell";
  card.type = "spell";
  card.effects = {std::move(effect)};
  return makeCardRef(std::move(card));
}

// The cost is the amount of karma and the karma string decides its sign: the tests below expect
// white 4 to count as +4, black 1 as -1 and neutral 6 as nothing.
CardRef karmaTallyCard(std::string karma, int cost) {
  return unitCard(karma + " card").cost(cost).card([&karma](CardModel& card) { card.karma = karma; });
}

// A card of that cost and suit; its name says both ("7h").
CardRef gambitPokerCard(int cost, std::string suit) {
  return unitCard(fmt::format("{}{}", cost, suit.front())).cost(cost).card([&suit](CardModel& card) {
    card.suit = suit;
  });
}

std::vector<std::string> gambitCardNames(const std::vector<CardRef>& cards) {
  std::vector<std::string> names;
  for (const CardRef& card : cards) names.push_back(card->name);
  return names;
}

// Cards returned by the gambit are shuffled, so their order can't be stated in advance and only
// the set of names is compared. The sort is by text, which puts "10c" before "1s", so expected
// names must go through the same sort instead of being written by rank.
std::vector<std::string> gambitSortedNames(const std::vector<CardRef>& cards) {
  std::vector<std::string> names = gambitCardNames(cards);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> gambitSortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Wires an executor to recorders and keeps what it reports. The action log is attached in the
// constructor because the gambit tests read it through the match without checking that it is
// there.
class SpellTallyTest : public test::MatchTest {
 protected:
  SpellTallyTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    executor.onStateChanged = [this] { ++stateChanges; };
    match->actionLog = std::make_shared<GameActionLog>();
  }

  // The spell runs as far as it goes without the clock, so the hitsplats it showed are still up.
  void cast(const CardRef& card, UnitRef target = nullptr, Player caster = Player::player1) {
    executor.startSpellEffects(CardActivation(card, caster, CardActivationType::spell,
                                              CardActivationTargets{.targetUnit = std::move(target)}));
  }
  // Compares the whole message, not a part of it, so the leading spaces and the arrow belong in
  // the expected text.
  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  bool logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
  // Copies the events out with their ids dropped. The order is that of the controller's container,
  // so callers check that there is exactly one before they read the first.
  std::vector<HitsplatEvent> shown() const {
    std::vector<HitsplatEvent> events;
    for (const auto& [id, event] : hitsplats.hitsplats()) events.push_back(event);
    return events;
  }
  PlayerState& p1() { return match.player(Player::player1); }
  PlayerState& p2() { return match.player(Player::player2); }

  // The scheduler, the hitsplat controller and the effect recorder must stay declared above the
  // executor. Members are built in this order and destroyed in reverse, so the executor gets
  // finished objects and is gone before they are.
  VirtualScheduler scheduler;
  HitsplatController hitsplats{scheduler};
  RecordingVfxPlayer vfx;
  SpellEffectExecutor executor{match.state(), scheduler, &hitsplats, &vfx, nullptr, nullptr};
  std::vector<std::string> logLines;
  int stateChanges = 0;
};

// --- Karmic Balance ----------------------------------------------------------------------------------

TEST_F(SpellTallyTest, KarmaRemainderHealsTheTargetByUpToItsAmount) {
  const CardRef spell = tallySpell("karmic_balance");
  // The spell lies in the scrap pile as well, yet player 1's tally is expected to be 4, from the
  // white card alone. Player 2 has -1, so the remainder is 4 - 1 = 3.
  p1().scrapPile = {karmaTallyCard("white", 4), spell};
  p2().scrapPile = {karmaTallyCard("black", 1)};
  const UnitRef knight = match.unit(Player::player2, {5, 5}, unitCard("Knight").hp(10));
  // Five of ten health leaves room for the full heal of 3, giving 8. At 8 or more the cap would
  // hide part of the amount.
  knight->hp = 5;

  cast(spell, knight);

  EXPECT_EQ(knight->hp, 8);
  EXPECT_TRUE(logged("[SpellEffect] karmic_balance: p1=4, p2=-1, remainder=3"));
  EXPECT_TRUE(hasMessage("  → Karma tally: P1=4, P2=-1, remainder=3"));
  EXPECT_TRUE(hasMessage("  → Karmic Balance healed Knight for 3 HP (5 → 8)"));
  ASSERT_EQ(shown().size(), 1U);
  EXPECT_EQ(shown()[0].type, HitsplatType::healing);
  EXPECT_EQ(shown()[0].value, 3);
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "ability_heal_large");
  EXPECT_EQ(vfx.calls[0].target, (Position{5, 5}));
  EXPECT_EQ(stateChanges, 1);
}

// The remainder is +2 but the knight already has 10 of 10. The message still appears with a gain
// of 0 and the card's own effect still plays; only the hitsplat is left out, because no health
// changed.
TEST_F(SpellTallyTest, KarmaHealOfAFullTargetGainsNothingAndShowsNoNumber) {
  p1().scrapPile = {karmaTallyCard("white", 2)};
  const UnitRef knight = match.unit(Player::player1, {5, 5}, unitCard("Knight").hp(10));

  cast(tallySpell("karmic_balance", EffectVFXConfig{.vfxId = "karma_glow"}), knight);

  EXPECT_EQ(knight->hp, 10);
  EXPECT_TRUE(hasMessage("  → Karmic Balance healed Knight for 0 HP (10 → 10)"));
  EXPECT_TRUE(shown().empty());
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "karma_glow");
}

TEST_F(SpellTallyTest, KarmaDebtPiercesDefenceAndShieldsAsPsychicDamage) {
  // Player 2's black 3 against an empty pile for player 1 gives a remainder of -3, and a negative
  // remainder hurts the target instead of healing it.
  p2().scrapPile = {karmaTallyCard("black", 3)};
  // Defence 5 is larger than the damage of 3, so any reduction by defence would show. Health going
  // from 10 to 7 means the full amount got through.
  const UnitRef knight = match.unit(Player::player2, {5, 5}, unitCard("Knight").hp(10).def(5));

  cast(tallySpell("karmic_balance"), knight);

  EXPECT_EQ(knight->hp, 7);
  EXPECT_TRUE(hasMessage("  → Karmic Balance dealt 3 psychic damage to Knight (10 → 7)"));
  ASSERT_EQ(shown().size(), 1U);
  EXPECT_EQ(shown()[0].type, HitsplatType::rawDamage);
  EXPECT_EQ(shown()[0].value, 3);
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "ability_damage_large");
  EXPECT_TRUE(match->unitAt({5, 5}));
}

TEST_F(SpellTallyTest, KarmaDebtThatKillsTheLastChampionEndsTheMatch) {
  p1().scrapPile = {karmaTallyCard("black", 5)};
  const UnitRef champion = match.champion(Player::player2, {1, 7});
  // Player 1 has a champion too, so the kill leaves only player 2 without one.
  match.champion(Player::player1, {13, 7});
  champion->hp = 3;

  cast(tallySpell("karmic_balance"), champion);

  EXPECT_EQ(champion->hp, 0);
  EXPECT_FALSE(match->unitAt({1, 7}));
  // The last three messages fix the order: damage, destruction, then the reason the match ended.
  // The damage message names the full 5 although the champion had only 3 health, and health stops
  // at 0 instead of going to -2.
  const std::vector<std::string> tail(match->messages.end() - 3, match->messages.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "  → Karmic Balance dealt 5 psychic damage to Champion (3 → 0)",
                      "  → Champion was destroyed!",
                      *match->getGameOverReason(),
                  }));
  EXPECT_EQ(match->phase, GamePhase::gameOver);
}

TEST_F(SpellTallyTest, BalancedKarmaFizzlesWithTheDefaultEffect) {
  p1().scrapPile = {karmaTallyCard("white", 2)};
  // White 2 and black 2 cancel out, and the neutral 6 must add nothing, or the remainder would not
  // be 0.
  p2().scrapPile = {karmaTallyCard("black", 2), karmaTallyCard("neutral", 6)};
  const UnitRef knight = match.unit(Player::player1, {5, 5}, unitCard("Knight").hp(10));
  knight->hp = 4;
  // Only the units part of the snapshot is compared later, because the fizzle itself adds a
  // message to the match.
  const Json before = matchSnapshot(match.state());

  cast(tallySpell("karmic_balance", EffectVFXConfig{.vfxId = "karma_glow"}), knight);

  EXPECT_TRUE(logged("[SpellEffect] karmic_balance: Remainder is 0, fizzle"));
  EXPECT_EQ(match->messages.back(), "  → Karmic Balance fizzled (karma in perfect balance)");
  EXPECT_EQ(matchSnapshot(match.state()).at("units"), before.at("units"));
  ASSERT_EQ(vfx.calls.size(), 1U);
  // A balanced fizzle plays default_damage even though the card carries karma_glow, unlike the
  // heal of 0 above, which keeps the card's effect.
  EXPECT_EQ(vfx.calls[0].effectId, "default_damage");
}

TEST_F(SpellTallyTest, KarmaWithoutItsTargetOnItsCellFizzles) {
  p1().scrapPile = {karmaTallyCard("white", 2)};
  const UnitRef gone = match.unit(Player::player1, {5, 5});
  match->removeUnit(gone);
  // A second unit takes the cell the first one left. The spell has to recognise its target as that
  // very unit: checking only that the cell is occupied would let it heal the newcomer.
  const UnitRef other = match.unit(Player::player1, {5, 5});
  const Json before = matchSnapshot(match.state());

  cast(tallySpell("karmic_balance"), nullptr);
  cast(tallySpell("karmic_balance"), gone);

  EXPECT_TRUE(logged("[SpellEffect] karmic_balance: No target (fizzle)"));
  EXPECT_TRUE(logged("[SpellEffect] karmic_balance: Target no longer exists (fizzle)"));
  const std::vector<std::string> tail(match->messages.end() - 2, match->messages.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"  → Karmic Balance fizzled (no target)",
                                            "  → Karmic Balance fizzled (target removed)"}));
  EXPECT_EQ(matchSnapshot(match.state()).at("units"), before.at("units"));
  EXPECT_EQ(other->hp, 10);
  EXPECT_TRUE(vfx.calls.empty());
}

// --- Joker's Gambit ----------------------------------------------------------------------------------

// A flush of hearts against a high card: player 1 wins. The three dearest hearts are 9, 7 and 5.
std::vector<CardRef> gambitHeartsFlush() {
  // Tests that answer the dialog use positions in this list: 0 is 2h, 1 is 9h, 2 is 4h, 3 is 7h
  // and 4 is 5h. Reordering the cards changes what those answers keep.
  return {gambitPokerCard(2, "hearts"), gambitPokerCard(9, "hearts"), gambitPokerCard(4, "hearts"),
          gambitPokerCard(7, "hearts"), gambitPokerCard(5, "hearts")};
}
std::vector<CardRef> gambitHighCard() {
  // Five different ranks with gaps between them and mixed suits, so there is no pair, straight or
  // flush and it loses to both other hands.
  return {gambitPokerCard(1, "spades"), gambitPokerCard(3, "clubs"), gambitPokerCard(6, "diamonds"),
          gambitPokerCard(8, "spades"), gambitPokerCard(10, "clubs")};
}
std::vector<CardRef> gambitPairOfFours() {
  return {gambitPokerCard(4, "spades"), gambitPokerCard(4, "clubs"), gambitPokerCard(2, "diamonds"),
          gambitPokerCard(9, "spades"), gambitPokerCard(6, "clubs")};
}

// Adds ways to answer, or hold open, the gambit's dialog. A test that sets neither relies on the
// executor's automatic choice.
class SpellGambitTest : public SpellTallyTest {
 protected:
  // Answers every dialog with `answer`, after recording what it was shown.
  void answerWith(PokerGambitDialogResult answer) {
    executor.onPokerGambit = [this, answer](PokerGambitState state) {
      dialogs.push_back(state);
      // The answer is passed to the coroutine as a parameter, not captured. The lambda is a
      // temporary that is gone once this returns, and a coroutine resumed later would read
      // captures from a dead object, while parameters live in the coroutine's own frame.
      return [](PokerGambitDialogResult result) -> Task<PokerGambitDialogResult> { co_return result; }(answer);
    };
  }
  // Leaves every dialog open until `dialog` is settled (or the match ends under it).
  void keepDialogOpenUntil(Completer<PokerGambitDialogResult>& dialog) {
    // The coroutine takes its own copy of the completer, and completing the test's original wakes
    // it, so copies share one result. The hook itself holds only a reference, so the test must
    // keep its completer alive until the dialog has been opened.
    executor.onPokerGambit = [&dialog](PokerGambitState) {
      return [](Completer<PokerGambitDialogResult> pending) -> Task<PokerGambitDialogResult> {
        co_return co_await pending;
      }(dialog);
    };
  }
  // The clock is run until nothing is left to do. With an unanswered dialog this returns too,
  // leaving the gambit suspended halfway, which some tests depend on.
  void castGambit() {
    cast(tallySpell("poker_gambit"));
    scheduler.runUntilIdle();
  }
  std::vector<std::string> actionLines() const {
    std::vector<std::string> lines;
    for (const GameAction& entry : match->actionLog->actions()) lines.push_back(entry.message);
    return lines;
  }

  std::vector<PokerGambitState> dialogs;
};

TEST_F(SpellGambitTest, WinnerKeepsItsThreeDearestCardsAndTheRestGoBackUnderTheDecks) {
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();
  // A sixth card under the revealed five. It must still be in the deck at the end, together with
  // the returned 2h and 4h, which shows that only the top five were taken.
  const CardRef p1Spare = gambitPokerCard(3, "hearts");
  p1().deck.push_back(p1Spare);

  castGambit();

  EXPECT_EQ(gambitCardNames(p1().hand), (std::vector<std::string>{"9h", "7h", "5h"}));
  EXPECT_EQ(gambitSortedNames(p1().deck), gambitSortedNames({"2h", "4h", "3h"}));
  EXPECT_EQ(gambitSortedNames(p2().deck), gambitSortedNames(gambitHighCard()));
  const std::vector<std::string> expected = {
      "  → Joker's Gambit reveals the top 5 cards!",
      "  Your hand: 2h (2♥), 9h (9♥), 4h (4♥), 7h (7♥), 5h (5♥)",
      "  → " + evaluateHand({cardToPokerCard(gambitHeartsFlush()[0]), cardToPokerCard(gambitHeartsFlush()[1]),
                             cardToPokerCard(gambitHeartsFlush()[2]), cardToPokerCard(gambitHeartsFlush()[3]),
                             cardToPokerCard(gambitHeartsFlush()[4])})
                   .description,
      "  Enemy hand: 1s (1♠), 3c (3♣), 6d (6♦), 8s (8♠), 10c (10♣)",
  };
  ASSERT_GE(match->messages.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(match->messages.begin(), match->messages.begin() + 4), expected);
  // Starts at 5, not 4, because the message at position 4 is left unchecked. Player 1's hand
  // description is computed with evaluateHand, so its wording is not fixed here.
  const std::vector<std::string> tail(match->messages.begin() + 5, match->messages.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "  → You win!",
                      "  → You added 9h to hand",
                      "  → You added 7h to hand",
                      "  → You added 5h to hand",
                      "  → Remaining cards shuffled back into decks",
                  }));
  // One entry for each revealed hand, then one for the cards kept.
  const std::vector<std::string> actions = actionLines();
  ASSERT_EQ(actions.size(), 3U);
  EXPECT_EQ(actions[2], "You added 3 cards to hand");
  const std::vector<GameAction> entries = match->actionLog->actions();
  EXPECT_EQ(entries[0].category, ActionCategory::effect);
  EXPECT_TRUE(entries[0].isPlayer1);
  ASSERT_TRUE(entries[0].cards);
  EXPECT_EQ(gambitCardNames(*entries[0].cards), gambitCardNames(gambitHeartsFlush()));
  EXPECT_FALSE(entries[1].isPlayer1);
  ASSERT_TRUE(entries[1].cards);
  EXPECT_EQ(entries[1].cards->size(), 5U);
  EXPECT_EQ(entries[2].category, ActionCategory::card);
  ASSERT_TRUE(entries[2].cards);
  EXPECT_EQ(gambitCardNames(*entries[2].cards), (std::vector<std::string>{"9h", "7h", "5h"}));
  EXPECT_TRUE(logged("[SpellEffect] poker_gambit: Complete (comparison=1)"));
  EXPECT_EQ(stateChanges, 1);
}

TEST_F(SpellGambitTest, EnemyWinKeepsItsDearestCardsWhateverTheDialogAnswers) {
  executor.humanPlayer = Player::player1;
  answerWith(PokerGambitDialogResult{.selectedIndices = std::vector<int>{0, 1}});
  p1().deck = gambitHighCard();
  // Costs are 4, 4, 2, 9 and 6, so the dearest are 9 and 6, and the earlier of the equal fours
  // takes the third place. Had the answer {0, 1} counted, the hand would be 4s and 4c.
  p2().deck = gambitPairOfFours();

  castGambit();

  ASSERT_EQ(dialogs.size(), 1U);
  EXPECT_LT(dialogs[0].comparison, 0);
  EXPECT_FALSE(dialogs[0].autoDismiss);
  ASSERT_EQ(dialogs[0].player2Hand.size(), 5U);
  EXPECT_EQ(dialogs[0].player2Hand[0].card->name, "4s");
  // The three dearest, dealt in their deck order.
  EXPECT_EQ(gambitCardNames(p2().hand), (std::vector<std::string>{"4s", "9s", "6c"}));
  EXPECT_TRUE(p1().hand.empty());
  EXPECT_EQ(gambitSortedNames(p1().deck), gambitSortedNames(gambitHighCard()));
  EXPECT_TRUE(hasMessage("  → Enemy wins!"));
  EXPECT_TRUE(hasMessage("  → Enemy added 9s to hand"));
  EXPECT_EQ(actionLines().back(), "Enemy added 3 cards to hand");
  EXPECT_FALSE(match->actionLog->actions().back().isPlayer1);
}

// An absent answer leaves the choice to the spell, while an empty list is a real choice to keep
// nothing. PrintTo makes the test framework show the case's name instead of its raw bytes when a
// case fails.
struct GambitAnswerCase {
  const char* name;
  std::optional<Player> humanPlayer;
  bool networked;
  std::optional<std::vector<int>> answer;
  std::vector<std::string> kept;
  friend void PrintTo(const GambitAnswerCase& c, std::ostream* out) { *out << c.name; }
};

class GambitAnswers : public SpellGambitTest, public ::testing::WithParamInterface<GambitAnswerCase> {};

// Locally only a human player 1 chooses; networked, the person playing the winner at this machine.
// Every other seat keeps the automatic choice.
TEST_P(GambitAnswers, CountOnlyForAHumanPlayingTheWinnerHere) {
  executor.humanPlayer = GetParam().humanPlayer;
  executor.isNetworked = GetParam().networked;
  answerWith(PokerGambitDialogResult{.selectedIndices = GetParam().answer});
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();

  castGambit();

  // The dialog opens in each of these cases, even where its answer is ignored, so the rule under
  // test is whose answer counts and not who sees the dialog.
  ASSERT_EQ(dialogs.size(), 1U);
  EXPECT_EQ(gambitCardNames(p1().hand), GetParam().kept);
  // The winner's five cards are split between hand and deck without loss or duplication, including
  // when a position is repeated.
  EXPECT_EQ(p1().hand.size() + p1().deck.size(), 5U);
  EXPECT_EQ(p2().deck.size(), 5U);
  const bool keptAny = !GetParam().kept.empty();
  EXPECT_EQ(actionLines().size(), keptAny ? 3U : 2U);
}

// With positions {0, 2} the hand becomes 2h and 4h. The cases where the answer is ignored all end
// with 9h, 7h and 5h, so an answer that wrongly counted would show as a different hand.
INSTANTIATE_TEST_SUITE_P(
    SpellGambit, GambitAnswers,
    ::testing::Values(
        GambitAnswerCase{"LocalHumanChoosesTwo", Player::player1, false, std::vector<int>{0, 2}, {"2h", "4h"}},
        GambitAnswerCase{"LocalHumanChoosesNone", Player::player1, false, std::vector<int>{}, {}},
        GambitAnswerCase{"LocalHumanLeavesItToTheSpell", Player::player1, false, std::nullopt, {"9h", "7h", "5h"}},
        // Positions that name none of the five cards are dropped; a repeated one keeps its card once.
        GambitAnswerCase{"PositionsOutsideTheHand", Player::player1, false, std::vector<int>{7, -1, 3, 3}, {"7h"}},
        GambitAnswerCase{"HumanPlaysPlayerTwo", Player::player2, false, std::vector<int>{0}, {"9h", "7h", "5h"}},
        GambitAnswerCase{"NobodyHuman", std::nullopt, false, std::vector<int>{0}, {"9h", "7h", "5h"}},
        GambitAnswerCase{"NetworkedWinnerPlayedHere", Player::player1, true, std::vector<int>{0}, {"2h"}},
        GambitAnswerCase{
            "NetworkedHumanPlaysTheLoser", Player::player2, true, std::vector<int>{0}, {"9h", "7h", "5h"}}),
    [](const ::testing::TestParamInfo<GambitAnswerCase>& info) { return std::string(info.param.name); });

// Networked, a winner played on the other machine keeps exactly what its machine answered: this
// machine's dialog only shows the gambit, and nothing here chooses or is told for that side.
TEST_F(SpellGambitTest, AWinnerPlayedElsewhereKeepsExactlyTheAnswerFromItsOwnMachine) {
  executor.humanPlayer = Player::player2;
  executor.isNetworked = true;
  // This local answer would keep 2h, 9h and 4h. The remote one names only position 3, so ending
  // with just 7h proves which of the two was used.
  answerWith(PokerGambitDialogResult{.selectedIndices = std::vector<int>{0, 1, 2}});
  Completer<std::vector<int>> remote;
  std::vector<std::string> askedFor;
  executor.isPlayedElsewhere = [](Player side) { return side == Player::player1; };
  executor.onRemoteGambitAnswer = [&](Player winner, std::vector<CardRef> revealed) {
    EXPECT_EQ(winner, Player::player1);
    askedFor = gambitCardNames(revealed);
    return [](Completer<std::vector<int>> answer) -> Task<std::vector<int>> { co_return co_await answer; }(remote);
  };
  int told = 0;
  executor.onGambitAnswered = [&told](Player, const std::vector<int>&, const std::vector<CardRef>&) { ++told; };
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();

  castGambit();
  EXPECT_EQ(askedFor, gambitCardNames(gambitHeartsFlush()));
  EXPECT_TRUE(p1().hand.empty()) << "nothing is kept before the winner's machine answers";
  // While the answer is awaited the five revealed cards are in neither the deck nor the hand; the
  // gambit itself holds them.
  EXPECT_EQ(p1().deck.size(), 0U);
  remote.complete(std::vector<int>{3});
  scheduler.runUntilIdle();

  EXPECT_EQ(gambitCardNames(p1().hand), (std::vector<std::string>{"7h"}));
  EXPECT_EQ(p1().deck.size(), 4U);
  EXPECT_EQ(told, 0);
  ASSERT_EQ(dialogs.size(), 1U);
}

// The winner's own machine tells the other what it keeps: the positions that name revealed cards,
// lowest first, with those cards.
TEST_F(SpellGambitTest, AWinnerPlayedHereTellsItsChoiceAsPositionsAndCards) {
  executor.humanPlayer = Player::player1;
  executor.isNetworked = true;
  executor.isPlayedElsewhere = [](Player side) { return side == Player::player2; };
  // Position 9 names no card and is dropped, the second 4 is a repeat, and the rest is sorted, so
  // {4, 9, 1, 4} is reported as {1, 4}, which is 9h and 5h.
  answerWith(PokerGambitDialogResult{.selectedIndices = std::vector<int>{4, 9, 1, 4}});
  std::vector<int> positions;
  std::vector<std::string> kept;
  executor.onGambitAnswered = [&](Player winner, const std::vector<int>& chosen, const std::vector<CardRef>& cards) {
    EXPECT_EQ(winner, Player::player1);
    positions = chosen;
    kept = gambitCardNames(cards);
  };
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();

  castGambit();

  EXPECT_EQ(positions, (std::vector<int>{1, 4}));
  EXPECT_EQ(kept, (std::vector<std::string>{"9h", "5h"}));
  EXPECT_EQ(gambitCardNames(p1().hand), kept);
}

TEST_F(SpellGambitTest, TieReturnsAllTenAndEachSideDrawsOne) {
  answerWith(PokerGambitDialogResult{.selectedIndices = std::vector<int>{0, 1, 2}});
  executor.humanPlayer = Player::player1;
  // Both hands hold ranks 2, 3, 5, 7 and 9 in mixed suits, so they tie as high cards. With no
  // winner, the dialog's answer has nothing to apply to.
  p1().deck = {gambitPokerCard(2, "hearts"), gambitPokerCard(3, "diamonds"), gambitPokerCard(5, "clubs"),
               gambitPokerCard(7, "spades"), gambitPokerCard(9, "hearts")};
  p2().deck = {gambitPokerCard(2, "diamonds"), gambitPokerCard(3, "clubs"), gambitPokerCard(5, "spades"),
               gambitPokerCard(7, "hearts"), gambitPokerCard(9, "clubs")};
  const std::vector<std::string> p1Cards = gambitSortedNames(p1().deck);
  const std::vector<std::string> p2Cards = gambitSortedNames(p2().deck);

  castGambit();

  ASSERT_EQ(dialogs.size(), 1U);
  EXPECT_EQ(dialogs[0].comparison, 0);
  ASSERT_EQ(p1().hand.size(), 1U);
  ASSERT_EQ(p2().hand.size(), 1U);
  // The drawn card depends on the shuffle, so the hand is added back to the deck before comparing.
  // A match shows that each side got its own five cards back and drew from those.
  std::vector<CardRef> p1All = p1().deck;
  p1All.push_back(p1().hand[0]);
  std::vector<CardRef> p2All = p2().deck;
  p2All.push_back(p2().hand[0]);
  EXPECT_EQ(gambitSortedNames(p1All), p1Cards);
  EXPECT_EQ(gambitSortedNames(p2All), p2Cards);
  const std::vector<std::string> tail(match->messages.end() - 3, match->messages.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"  → It's a tie! Both players draw 1 card.", "  → You drew a card",
                                            "  → Enemy drew a card"}));
  EXPECT_TRUE(logged("[SpellEffect] poker_gambit: Complete (comparison=0)"));
  // Only the two reveals are logged as actions; the draws after a tie add no entry for kept cards.
  EXPECT_EQ(actionLines().size(), 2U);
}

TEST_F(SpellGambitTest, SameSeedShufflesTheReturnedCardsAlike) {
  // Each call builds its own match, scheduler and executor, so the seed is the only thing the two
  // runs share. The executor gets null for its hitsplat and effect players and must run without
  // them.
  const auto deckAfterGambit = [](std::uint64_t seed) {
    test::TestMatch match(test::TestMatchOptions{.seed = seed});
    VirtualScheduler scheduler;
    SpellEffectExecutor executor(match.state(), scheduler, nullptr, nullptr, nullptr, nullptr);
    match.player(Player::player1).deck = gambitHeartsFlush();
    match.player(Player::player2).deck = gambitHighCard();
    for (int extra = 1; extra <= 6; ++extra)
      match.player(Player::player2).deck.push_back(gambitPokerCard(extra, "clubs"));
    // A copy taken before the cast. The later inequality shows that the gambit advanced the
    // match's own random generator; without it, equal decks could also mean that no random step
    // took place.
    const Random before = match->random();
    executor.startSpellEffects(
        CardActivation(tallySpell("poker_gambit"), Player::player2, CardActivationType::spell, {}));
    scheduler.runUntilIdle();
    EXPECT_NE(match->random(), before);
    return gambitCardNames(match.player(Player::player2).deck);
  };
  EXPECT_EQ(deckAfterGambit(11), deckAfterGambit(11));
}

TEST_F(SpellGambitTest, ShortDeckFizzlesAndLeavesBothDecks) {
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();
  // Four cards are one too few. Player 1 still has five, so one short deck is enough to stop the
  // gambit for both sides.
  p2().deck.pop_back();
  answerWith(PokerGambitDialogResult{});
  const Json before = matchSnapshot(match.state());

  castGambit();

  EXPECT_TRUE(logged("[SpellEffect] poker_gambit: Not enough cards in deck(s) (fizzle)"));
  ASSERT_FALSE(match->messages.empty());
  EXPECT_EQ(match->messages.back(), "  → Joker's Gambit fizzled (not enough cards in deck)");
  // The fizzle message is removed so that the whole snapshot can be compared. Beyond that one
  // message the match must be unchanged, including the order of both decks.
  match->messages.pop_back();
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(actionLines().empty());
  EXPECT_EQ(stateChanges, 0);
}

TEST_F(SpellGambitTest, GambitEndedWhileTheDialogIsOpenPutsTheRevealedCardsBack) {
  Completer<PokerGambitDialogResult> dialog;
  keepDialogOpenUntil(dialog);
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();

  castGambit();
  EXPECT_TRUE(p1().deck.empty());
  EXPECT_TRUE(p2().deck.empty());
  executor.dispose();

  // Names are compared unsorted here: a gambit cut short puts the cards back in their original
  // order, without the shuffle that a finished one makes.
  EXPECT_EQ(gambitCardNames(p1().deck), gambitCardNames(gambitHeartsFlush()));
  EXPECT_EQ(gambitCardNames(p2().deck), gambitCardNames(gambitHighCard()));
  EXPECT_TRUE(p1().hand.empty());
}

TEST_F(SpellGambitTest, TheSpellsNextEffectWaitsForTheDialog) {
  Completer<PokerGambitDialogResult> dialog;
  keepDialogOpenUntil(dialog);
  p1().deck = gambitHeartsFlush();
  p2().deck = gambitHighCard();
  p1().flow = 2;
  p1().maxFlow = 10;
  // Copies the model out of the shared card so that a second effect can be added after the gambit.
  CardModel card = *tallySpell("poker_gambit");
  card.effects.push_back(CardEffect{.trigger = "on_play", .effect = "gain_flow", .value = 1});

  cast(makeCardRef(std::move(card)));
  scheduler.runUntilIdle();
  // Flow still at 2 shows that gain_flow has not run while the dialog is open. Once it is
  // answered, flow becomes 3, and the maximum of 10 leaves room for that.
  EXPECT_EQ(p1().flow, 2);
  EXPECT_TRUE(p1().hand.empty());

  dialog.complete(PokerGambitDialogResult{});
  scheduler.runUntilIdle();
  EXPECT_EQ(p1().hand.size(), 3U);
  EXPECT_EQ(p1().flow, 3);
}

// Both lists use positions: costs are given by position, and kept holds the chosen positions in
// the order they are picked, dearest first, not in ascending order.
struct AutoSelectCase {
  const char* name;
  std::vector<int> costs;
  std::vector<int> kept;
  friend void PrintTo(const AutoSelectCase& c, std::ostream* out) { *out << c.name; }
};

class GambitAutoSelect : public ::testing::TestWithParam<AutoSelectCase> {};

// For costs 8, 5, 9, 5, 1 the picks are position 2 (9), position 0 (8), then position 1, which
// beats position 3 at the same cost of 5. The result is {2, 0, 1}.
TEST_P(GambitAutoSelect, KeepsTheDearestWithTheLowerPositionFirstOnEqualCosts) {
  std::vector<PokerCard> cards;
  for (const int cost : GetParam().costs) cards.push_back(cardToPokerCard(gambitPokerCard(cost, "spades")));
  EXPECT_EQ(SpellEffectExecutor::_autoSelectBest3(cards), GetParam().kept);
}

// With fewer than three cards every position comes back, still dearest first: costs 1 and 4 give
// {1, 0}.
INSTANTIATE_TEST_SUITE_P(SpellGambit, GambitAutoSelect,
                         ::testing::Values(AutoSelectCase{"DearestFirst", {2, 9, 4, 7, 5}, {1, 3, 4}},
                                           AutoSelectCase{"EqualCostsAtOneAndThree", {8, 5, 9, 5, 1}, {2, 0, 1}},
                                           AutoSelectCase{"AllEqual", {3, 3, 3, 3, 3}, {0, 1, 2}},
                                           AutoSelectCase{"FewerThanThree", {1, 4}, {1, 0}}),
                         [](const ::testing::TestParamInfo<AutoSelectCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zv
