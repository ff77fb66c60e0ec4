/*
 * Runs the AI controller's turn on small hand-built matches and checks how it fills the side's
 * socket slots: which cards go in, in what order, face up or face down, and which trigger sockets
 * are left switched on. A test sets up hand and board, builds the controller with the config it
 * needs, runs processTurn through the match, and then reads the captured log, the slots and hand
 * of the PlayerState, and what the callbacks received. Many expectations are exact log lines, so
 * rewording a message in the controller breaks them. Tests that loop over cases build a fresh
 * match on each pass, so nothing socketed earlier carries over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/models/socketed_card.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::itemCard;
using test::unitCard;

// The delay of 600 is the base of the pause sum checked below: half of it is 300 and a third is
// 200. Basic mode is the default here because it is the mode that sorts socket cards by value.
AIConfig socketsConfig(AIMode mode = AIMode::basic) {
  AIConfig config = AIConfig::controllerDefaults();
  config.mode = mode;
  config.delayMs = 600;
  return config;
}

// A trigger socket that answers `trigger`; none gives it no "when_" effect.
CardRef socketsTrigger(std::string name, std::optional<std::string> trigger) {
  CardModel card{.id = "socket_" + name, .name = name, .type = "zephyn_socket", .rarity = "common"};
  card.socketConfig = ZephynSocketConfig{.oneShot = true};
  // Without a trigger the effect list stays empty, which the value test uses to read the bare
  // score of a one-shot socket, 8.0.
  if (trigger) card.effects.push_back(CardEffect{.trigger = *trigger, .effect = "deal_damage"});
  return makeCardRef(std::move(card));
}

// A continuous socket whose passive effects are the given keywords.
CardRef socketsContinuous(std::string name, std::vector<std::string> effects = {"gain_flow"}) {
  CardModel card{.id = "socket_" + name, .name = name, .type = "zephyn_socket", .rarity = "common"};
  card.socketConfig = ZephynSocketConfig{.oneShot = false};
  // One passive effect per keyword, so a test can move the card's value through the list:
  // gain_flow alone scores 9.5, and the three keywords of Aura score 12.5.
  for (std::string& effect : effects) card.effects.push_back(CardEffect{.trigger = "passive", .effect = effect});
  return makeCardRef(std::move(card));
}

// Cards no earlier step plays in these matches: there is no unit to carry an item.
CardRef socketsFiller(std::string name, int cost = 1) { return itemCard(std::move(name)).cost(cost); }

AIPersonalityRef socketsAggression(double level) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.strategy.aggressionLevel = level;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

class AISocketTest : public ::testing::Test {
 protected:
  PlayerState& own() { return match.player(Player::player1); }
  // Socketed before this turn, as the side's own earlier socket step left it.
  std::shared_ptr<SocketedCard> socketEarlier(const CardRef& card, int slot, int turn, bool enabled = true) {
    // The card passes through the hand on its way to the slot, so the helper leaves the hand as it
    // found it once socketCard succeeds.
    own().hand.push_back(card);
    EXPECT_TRUE(own().socketCard(card, slot, turn, std::nullopt));
    std::shared_ptr<SocketedCard> socketed = own().socketSlots[static_cast<std::size_t>(slot)];
    socketed->isEnabled = enabled;
    return socketed;
  }
  // Empty slots leave no gap in the result: four cards in five slots give four names, in slot
  // order.
  std::vector<std::string> slotNames() {
    std::vector<std::string> names;
    for (const auto& socketed : own().getSocketedCards()) names.push_back(socketed->card->name);
    return names;
  }

  // Declared before the capture, so the match is built before recording starts and is destroyed
  // after it ends.
  test::AIControllerMatch match;
  log::ScopedCapture capture;
};

TEST_F(AISocketTest, AFullHandSocketsEverySocketCardThenTheCardsItCannotPayUntilSixRemain) {
  const CardRef spring = socketsContinuous("Spring");
  const CardRef ambush = socketsTrigger("Ambush", "when_opponent_summons");
  // Ten cards against a limit of six. The two socket cards bring the hand to eight, so two more
  // must go. Crown (20) and Gem (15) cost too much to play and are the ones chosen; the cheap
  // items stay. Knight and Squire cost 20 as well, but being units they stay in the hand too.
  match.hand(Player::player1,
             {socketsFiller("Ring", 1), spring, socketsFiller("Crown", 20), unitCard("Knight").cost(20), ambush,
              socketsFiller("Amulet", 3), socketsFiller("Gem", 15), socketsFiller("Charm", 2),
              unitCard("Squire").cost(20), socketsFiller("Pebble", 1)});
  AIController controller(Player::player1, match.manager(), socketsConfig());
  std::vector<GameActionMessage> reported;
  controller.onActionTaken = [&](const GameActionMessage& message) { reported.push_back(message); };
  std::vector<std::string> activations;
  // The callback is a coroutine that finishes without waiting, so it adds nothing to the elapsed
  // time checked below.
  controller.onFaceUpSocketActivation = [&](CardRef card, Player side) -> Task<void> {
    activations.push_back(card->name + "/" + std::string(kPlayerTable.name(side)));
    co_return;
  };
  // The action log may be absent, hence the guard here and again at the end. Comparing growth
  // rather than size leaves room for entries made during setup.
  const std::size_t logBefore = match.state().actionLog ? match.state().actionLog->size() : 0;

  // Two chosen sockets at half the pause, two for the hand at a third, the turn's closing half.
  EXPECT_EQ(match.run(controller.processTurn()), 2 * 300 + 2 * 200 + 300);

  EXPECT_TRUE(capture.contains("[AIController] Hand size: 10/6"));
  EXPECT_TRUE(capture.contains("[AIController] Sorted socket cards by AI value:"));
  EXPECT_TRUE(capture.contains("[AIController]   Ambush: 11.0"));
  EXPECT_TRUE(capture.contains("[AIController]   Spring: 9.5"));
  // Neither socket card depends on a draw: the hand holds 10 cards when the first is considered
  // and 9 at the second, both above 6.
  EXPECT_EQ(capture.count("  -> Over hand limit, must socket"), 2u);
  EXPECT_TRUE(capture.contains("[AIController]   -> SOCKETED Ambush in slot 0"));
  EXPECT_TRUE(capture.contains("[AIController]   -> SOCKETED Spring in slot 1 (face-up/ACTIVATE)"));
  EXPECT_TRUE(capture.contains("[AIController] Still over hand limit, socketing non-zephyn cards..."));
  EXPECT_TRUE(capture.contains("[AIController]   -> SOCKETED Gem in slot 2 (hand management)"));
  EXPECT_TRUE(capture.contains("[AIController]   -> SOCKETED Crown in slot 3 (hand management)"));
  // Each card takes the lowest free slot, so slot order is also playing order. Value puts Ambush
  // (11.0) before Spring (9.5) although Spring comes first in the hand, and Gem (15) goes in
  // before Crown (20) although Crown does.
  EXPECT_EQ(slotNames(), (std::vector<std::string>{"Ambush", "Spring", "Gem", "Crown"}));
  EXPECT_EQ(own().hand.size(), 6u);
  EXPECT_FALSE(own().socketSlots[0]->isFaceUp);
  EXPECT_TRUE(own().socketSlots[1]->isFaceUp);
  EXPECT_FALSE(own().socketSlots[2]->isFaceUp);

  // New sockets start enabled; a trigger socketed this turn waits for the next.
  EXPECT_TRUE(capture.contains("[AIController] Managing 1 socket triggers..."));
  EXPECT_TRUE(capture.contains("[AIController]   Ambush: disabling (was true)"));
  EXPECT_FALSE(own().socketSlots[0]->isEnabled);
  EXPECT_TRUE(capture.contains("[AIController] Socket phase complete. Sockets occupied: 4/5"));

  ASSERT_EQ(reported.size(), 4u);
  EXPECT_EQ(reported[0].action, "socket");
  EXPECT_EQ(reported[0].cardId, ambush->id);
  // The index is the card's place in the hand at the moment it is played: Ambush is the fifth of
  // ten. Spring still reports 1 afterwards because the card removed before it lay further along.
  EXPECT_EQ(reported[0].cardIndex, 4);
  EXPECT_EQ(reported[0].slotIndex, 0);
  EXPECT_EQ(reported[0].faceUp, false);
  EXPECT_EQ(reported[1].cardId, spring->id);
  EXPECT_EQ(reported[1].cardIndex, 1);
  EXPECT_EQ(reported[1].slotIndex, 1);
  EXPECT_EQ(reported[1].faceUp, true);
  EXPECT_EQ(reported[2].slotIndex, 2);
  EXPECT_EQ(reported[3].slotIndex, 3);
  // Four cards were socketed but only the face-up one reaches the activation callback.
  EXPECT_EQ(activations, (std::vector<std::string>{"Spring/player1"}));
  if (match.state().actionLog) {
    EXPECT_EQ(match.state().actionLog->size(), logBefore + 4);
  }
}

// A peer accepts only socket cards in a socket and is told nothing of the trigger switch, so a side
// whose plays are mirrored keeps its other cards in the hand and its triggers on.
TEST_F(AISocketTest, AMirroredSideSocketsOnlySocketCardsAndLeavesItsTriggersOn) {
  const CardRef ambush = socketsTrigger("Ambush", "when_opponent_summons");
  // Seven cards are one over the limit, so Ambush goes in without a draw and the hand lands on
  // exactly six.
  match.hand(Player::player1, {socketsFiller("Ring", 1), ambush, socketsFiller("Crown", 20), socketsFiller("Amulet", 3),
                               socketsFiller("Gem", 15), socketsFiller("Charm", 2), socketsFiller("Pebble", 1)});
  AIController controller(Player::player1, match.manager(), socketsConfig());
  controller.mirroredToPeer = true;
  std::vector<GameActionMessage> reported;
  controller.onActionTaken = [&](const GameActionMessage& message) { reported.push_back(message); };

  match.run(controller.processTurn());

  // Crown and Gem are the same expensive items that the first test sockets to shrink the hand;
  // with mirroring on they are not even counted as candidates.
  EXPECT_TRUE(capture.contains("[AIController] Other socketable cards: 0"));
  EXPECT_FALSE(capture.contains("(hand management)"));
  EXPECT_EQ(slotNames(), (std::vector<std::string>{"Ambush"}));
  EXPECT_EQ(own().hand.size(), 6u);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].cardId, ambush->id);
  EXPECT_TRUE(capture.contains("[AIController] Keeping 1 socket triggers enabled: the peer is not told of the switch"));
  EXPECT_TRUE(own().socketSlots[0]->isEnabled);
}

TEST_F(AISocketTest, OutsideBasicModeTheSocketCardsKeepTheirHandOrder) {
  // Basic mode would reverse these two: this trigger is worth 12.0 in the value test below, and
  // Spring 9.5. With the five fillers the hand is at seven, one over the limit.
  match.hand(Player::player1, {socketsContinuous("Spring"), socketsTrigger("Ambush", "when_opponent_attacks")});
  for (int i = 0; i < 5; ++i) match.hand(Player::player1, {socketsFiller("Ring " + std::to_string(i), 20)});
  AIController controller(Player::player1, match.manager(), socketsConfig(AIMode::random));

  match.run(controller.processTurn());

  EXPECT_FALSE(capture.contains("Sorted socket cards by AI value:"));
  EXPECT_EQ(slotNames(), (std::vector<std::string>{"Spring", "Ambush"}));
}

// The match controller's face-up callback plays the activation and applies the socket's bonuses;
// without one the step rebuilds them itself.
TEST_F(AISocketTest, AFaceUpSocketsBonusesComeFromTheCallbackOrElseAtOnce) {
  // Both passes use the same board and hand, so the callback is the only difference between them.
  for (const bool withCallback : {true, false}) {
    test::AIControllerMatch fresh;
    const UnitRef knight = fresh.unit(Player::player1, {13, 7}, unitCard("Knight").atk(2));
    CardModel card{.id = "socket_banner", .name = "Banner", .type = "zephyn_socket", .rarity = "common"};
    card.socketConfig = ZephynSocketConfig{.oneShot = false};
    card.effects.push_back(CardEffect{.trigger = "passive",
                                      .effect = "modify_stat",
                                      .target = "all_friendly_non_structures",
                                      .value = 2,
                                      .stat = "atk"});
    fresh.hand(Player::player1, {makeCardRef(std::move(card))});
    // Over the hand limit: the socket must go in.
    for (int i = 0; i < 6; ++i) fresh.hand(Player::player1, {socketsFiller("Ring", 20)});
    AIController controller(Player::player1, fresh.manager(), socketsConfig());
    int calls = 0;
    if (withCallback) {
      controller.onFaceUpSocketActivation = [&](CardRef, Player) -> Task<void> {
        ++calls;
        co_return;
      };
    }

    fresh.run(controller.processTurn());

    ASSERT_NE(fresh.player(Player::player1).socketSlots[0], nullptr);
    EXPECT_TRUE(fresh.player(Player::player1).socketSlots[0]->isFaceUp);
    EXPECT_EQ(calls, withCallback ? 1 : 0);
    // The callback here only counts calls and applies nothing, so an attack still at 2 shows that
    // the step left the bonus to it. Without a callback Banner's 2 is added at once: 2 + 2 = 4.
    EXPECT_EQ(knight->effectiveAtkWithItems(), withCallback ? 2 : 4);
  }
}

// A trigger socketed on the turn it filled the last slot is switched on at the next main phase,
// though the step then finds no slot free; likewise when there is nothing to socket.
TEST_F(AISocketTest, TriggerSocketsAreSetForTheComingTurnAtEitherEarlyEnd) {
  // Slots 0 to 3 are taken, so Ambush can only land in slot 4, the last of five, and the next run
  // starts with none free.
  for (int slot = 0; slot < 4; ++slot) socketEarlier(socketsFiller("Old " + std::to_string(slot)), slot, 1);
  match.hand(Player::player1, {socketsTrigger("Ambush", "when_opponent_summons")});
  // Below 0.4 aggression adds 0.2: 0.3 + 0.3 + 0.25 + 0.2 is past any draw.
  AIController controller(Player::player1, match.manager(), socketsConfig(), socketsAggression(0.3));

  match.run(controller.processTurn());
  EXPECT_TRUE(capture.contains("[AIController]   Ambush: disabling (was true)"));
  ASSERT_NE(own().socketSlots[4], nullptr);
  EXPECT_FALSE(own().socketSlots[4]->isEnabled);

  // Moving past the turn of socketing is what ends the trigger's wait. The hand is empty by now as
  // well, so the line expected below also shows that a full row of slots is noticed before a lack
  // of cards.
  match.state().turnNumber = 3;
  match.run(controller.processTurn());
  EXPECT_TRUE(capture.contains("[AIController] No empty socket slots available"));
  EXPECT_TRUE(capture.contains("[AIController]   Ambush: enabling (was false)"));
  EXPECT_TRUE(own().socketSlots[4]->isEnabled);

  match.state().turnNumber = 5;
  // Freeing a slot gets the step past its first early end, and the empty hand then stops it at the
  // second. The capture still holds the lines of both earlier runs, so the lines looked for here
  // are worded unlike any expected from those.
  own().socketSlots[0] = nullptr;
  match.run(controller.processTurn());
  EXPECT_TRUE(capture.contains("[AIController] No cards available to socket"));
  EXPECT_TRUE(capture.contains("[AIController]   Ambush: keeping enabled"));
}

TEST_F(AISocketTest, ATriggerIsOnWhileWhatItAnswersCanHappen) {
  struct Case {
    std::string trigger;
    std::function<void(test::AIControllerMatch&)> board;
    bool enabled;
  };
  // The champion is placed on the board and also recorded as the side's championUnit, so it can be
  // found either way.
  const auto ownChampion = [](test::AIControllerMatch& m) {
    const UnitRef champion =
        m.unit(Player::player1, {10, 7}, unitCard("Champion").hp(20).hero(), {.category = UnitCategory::champion});
    m.player(Player::player1).championUnit = champion;
  };
  const std::vector<Case> cases = {
      {"when_opponent_attacks", [](test::AIControllerMatch&) {}, false},
      {"when_opponent_attacks",
       [](test::AIControllerMatch& m) {
         m.unit(Player::player2, {3, 3}, unitCard("Raider"));
       },
       true},
      {"when_opponent_attacks",
       [](test::AIControllerMatch& m) {
         // An enemy that cannot hurt anyone does not count as a possible attack: with attack 0 the
         // outcome is the same as on an empty board.
         m.unit(Player::player2, {3, 3}, unitCard("Pacifist").atk(0));
       },
       false},
      {"when_opponent_summons", [](test::AIControllerMatch&) {}, true},
      {"when_opponent_plays_spell", [](test::AIControllerMatch&) {}, true},
      {"when_champion_takes_damage", [](test::AIControllerMatch&) {}, false},
      {"when_champion_takes_damage",
       [&](test::AIControllerMatch& m) {
         ownChampion(m);
         // The raider stands two rows from the champion at (10, 7), which is near enough. In the
         // next case it stands three rows away and the trigger goes off. Between them the two
         // cases mark the edge of the range.
         m.unit(Player::player2, {8, 7}, unitCard("Raider"));
       },
       true},
      {"when_king_takes_damage",
       [&](test::AIControllerMatch& m) {
         ownChampion(m);
         m.unit(Player::player2, {7, 7}, unitCard("Raider"));
       },
       false},
      {"when_your_unit_dies", ownChampion, false},
      {"when_your_unit_dies",
       [&](test::AIControllerMatch& m) {
         // The champion alone does not count as a unit that may die, as the case before shows; the
         // Squire is what turns the trigger on.
         ownChampion(m);
         m.unit(Player::player1, {13, 2}, unitCard("Squire"));
       },
       true},
      {"when_the_moon_rises", [](test::AIControllerMatch&) {}, true},
  };
  for (const Case& entry : cases) {
    test::AIControllerMatch fresh;
    entry.board(fresh);
    fresh.seesEverything(Player::player1);
    fresh.state().turnNumber = 3;
    PlayerState& side = fresh.player(Player::player1);
    const CardRef card = socketsTrigger("Watch", entry.trigger);
    side.hand.push_back(card);
    ASSERT_TRUE(side.socketCard(card, 0, 1, std::nullopt));
    // The switch starts opposite to the expected result, so a controller that left it untouched
    // would fail in every case. The card was socketed on turn 1 and it is turn 3, so the wait of a
    // new trigger plays no part.
    side.socketSlots[0]->isEnabled = !entry.enabled;
    AIController controller(Player::player1, fresh.manager(), socketsConfig());

    fresh.run(controller.processTurn());

    EXPECT_EQ(side.socketSlots[0]->isEnabled, entry.enabled) << entry.trigger;
  }
}

TEST_F(AISocketTest, TheSocketValueOrdersTheCardsInBasicMode) {
  struct Case {
    CardRef card;
    int championHp;  // of 30; 0: no champion
    int extraUnits;
    std::string line;
  };
  // Blank gives the base of a one-shot socket, 8.0, and the others show what is added. A champion
  // at 17 of 30 (below 0.6) adds 4, one at 18 (exactly 0.6) adds 1.5, and none adds nothing. Own
  // units add 0.5 apiece, 2 giving 9.0, but 7 give 10.5 and not 11.5, so that sum is capped at
  // 2.5.
  const std::vector<Case> cases = {
      {socketsTrigger("Guard", "when_champion_takes_damage"), 17, 0, "  Guard: 12.0"},
      {socketsTrigger("Guard", "when_king_takes_damage"), 18, 0, "  Guard: 9.5"},
      {socketsTrigger("Guard", "when_champion_takes_damage"), 0, 0, "  Guard: 8.0"},
      {socketsTrigger("Vigil", "when_your_unit_dies"), 0, 2, "  Vigil: 9.0"},
      {socketsTrigger("Vigil", "when_your_unit_dies"), 0, 7, "  Vigil: 10.5"},
      {socketsTrigger("Ambush", "when_opponent_attacks"), 0, 0, "  Ambush: 12.0"},
      {socketsTrigger("Hex", "when_opponent_plays_spell"), 0, 0, "  Hex: 10.5"},
      {socketsTrigger("Blank", std::nullopt), 0, 0, "  Blank: 8.0"},
      {socketsContinuous("Aura", {"modify_stat", "grant_ability", "gain_flow"}), 0, 0, "  Aura: 12.5"},
  };
  for (const Case& entry : cases) {
    test::AIControllerMatch fresh;
    if (entry.championHp > 0) {
      const UnitRef champion = fresh.unit(Player::player1, {10, 7}, unitCard("Champion").hp(30).hero(),
                                          {.category = UnitCategory::champion});
      champion->hp = entry.championHp;
      fresh.player(Player::player1).championUnit = champion;
    }
    for (int i = 0; i < entry.extraUnits; ++i) fresh.unit(Player::player1, {13, i}, unitCard("Squire"));
    fresh.hand(Player::player1, {entry.card});
    // A capture for this pass alone, so a line logged for an earlier case cannot satisfy this one.
    log::ScopedCapture lines;
    AIController controller(Player::player1, fresh.manager(), socketsConfig());

    fresh.run(controller.processTurn());

    EXPECT_TRUE(lines.contains("[AIController] " + entry.line)) << entry.line;
  }
}

// One draw per socket card against its chance: 0.3 with a small hand, 0.7 from five cards, and a
// continuous socket's 0.2 on top.
TEST_F(AISocketTest, EachSocketCardIsSocketedOnItsOwnDraw) {
  struct Case {
    int handSize;
    double chance;
    std::string line;
  };
  int socketed = 0;
  int kept = 0;
  // A hand of three gives 0.3 + 0.2 = 0.5 and a hand of six 0.7 + 0.2 = 0.9. Six is at the limit
  // and not over it, so the card is still drawn for instead of being forced in.
  for (const Case& entry : {Case{3, 0.5, ""}, Case{6, 0.9, "  -> Near hand limit, increased socket chance"}}) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      test::AIControllerMatch seeded({.seed = seed});
      log::ScopedCapture lines;
      seeded.hand(Player::player1, {socketsContinuous("Spring")});
      for (int i = 1; i < entry.handSize; ++i) seeded.hand(Player::player1, {socketsFiller("Ring", 20)});
      // Drawing from a copy leaves the match's own generator where it was, so the controller will
      // draw this same number. That holds only while the socket decision is the first thing in the
      // turn to draw from the side's generator; an earlier draw would break the prediction.
      Random predicted = seeded.state().context().generators().ai[Player::player1];
      const double draw = predicted.nextDouble();
      AIController controller(Player::player1, seeded.manager(), socketsConfig());

      seeded.run(controller.processTurn());

      EXPECT_TRUE(lines.contains("  -> Continuous socket, moderate increase"));
      if (!entry.line.empty()) {
        EXPECT_TRUE(lines.contains(entry.line));
      }
      const bool inSlot = seeded.player(Player::player1).socketSlots[0] != nullptr;
      // Only a draw above the chance keeps the card; one exactly equal to it sockets the card.
      if (draw > entry.chance) {
        ++kept;
        EXPECT_TRUE(
            lines.contains("  -> Decided not to socket (" + formatReal(draw) + " > " + formatReal(entry.chance) + ")"))
            << seed;
        EXPECT_FALSE(inSlot) << seed;
      } else {
        ++socketed;
        EXPECT_TRUE(inSlot) << seed;
      }
    }
  }
  // Proves that the twelve runs reached both branches. If a change to the generator pushed all
  // draws to one side, this fails instead of letting half the test go unchecked.
  EXPECT_GT(socketed, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(AISocketTest, ATriggersRelevanceIsAddedToItsChanceAndLogged) {
  // Only the logged reasons are checked, so the test does not depend on how the draw falls.
  match.state().turnNumber = 5;
  match.hand(Player::player1, {socketsTrigger("Ambush", "when_opponent_summons")});
  AIController controller(Player::player1, match.manager(), socketsConfig());

  match.run(controller.processTurn());

  EXPECT_TRUE(capture.contains("[AIController]   -> Trigger socket, increased chance"));
  EXPECT_TRUE(capture.contains("[AIController]   -> Trigger type \"when_opponent_summons\" bonus: +15%"));
}

}  // namespace
}  // namespace zv
