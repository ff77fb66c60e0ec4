/*
 * Checks the rules that turn story data into a battle: which personality an opponent's name picks,
 * how a scene sets a side's flow and opening hand, who won, and when board taps are held back. The
 * functions under test change a PlayerState in place or compute an answer from the values they are
 * given, so the tests call them directly on a small match or a table of facts. Randomness comes in
 * through a Random that the caller passes, which keeps the deck tests repeatable.
 */
#include "game/story/session/story_battle_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Matching ignores case and a leading "the_". A name without an entry, such as "the_lovers" or an
// empty one, falls back to the Fool instead of failing.
TEST(StoryBattleRulesTest, OpponentNamesMapToTheirArcanaAndTheRestToTheFool) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Magician", "arcana_01_the_magician"},
      {"the_magician", "arcana_01_the_magician"},
      {"THE_EMPRESS", "arcana_03_the_empress"},
      {"empress", "arcana_03_the_empress"},
      {"High_Priestess", "arcana_02_the_high_priestess"},
      {"the_emperor", "arcana_04_the_emperor"},
      {"fool", "arcana_00_the_fool"},
      {"eris", "arcana_eris"},
      {"the_lovers", "arcana_00_the_fool"},
      {"", "arcana_00_the_fool"},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(story_battle::personalityIdForOpponent(name), id) << name;
}

// Flow takes the override in both directions, while the maximum can only grow: 5 over a maximum of
// 3 lifts it to 5, but 2 under a maximum of 10 leaves it at 10.
TEST(StoryBattleRulesTest, AFlowOverrideRaisesTheMaximumOnlyWhenLower) {
  test::TestMatch match;
  PlayerState& side = match.player(Player::player1);
  side.maxFlow = 3;
  story_battle::applyFlowOverride(side, 5);
  EXPECT_EQ(side.flow, 5);
  EXPECT_EQ(side.maxFlow, 5);
  side.maxFlow = 10;
  story_battle::applyFlowOverride(side, 2);
  EXPECT_EQ(side.flow, 2);
  EXPECT_EQ(side.maxFlow, 10);
  // 2^40 does not fit a 32-bit int, so the scene's value is clamped to the largest int instead of
  // wrapping.
  EXPECT_EQ(story_battle::flowOfScene(std::int64_t{1} << 40), std::numeric_limits<int>::max());
  EXPECT_EQ(story_battle::flowOfScene(7), 7);
}

class StoryForcedHandTest : public ::testing::Test {
 protected:
  // The tests pick cards by position, so this order must hold: 0 squire, 1 archer, 2 the 2x2 ogre,
  // 3 the sword as the one non-unit, 4 knight.
  StoryForcedHandTest() {
    catalogue = {unitCard("Squire").id("squire"), unitCard("Archer").id("archer"),
                 unitCard("Ogre").id("ogre").size(2, 2), test::itemCard("Sword").id("sword"),
                 unitCard("Knight").id("knight")};
  }
  std::vector<CardRef> catalogue;
  test::TestMatch match;
};

TEST_F(StoryForcedHandTest, KnownIdsBecomeTheHandInOrderAndTheUnitDeckIsRefilledToSixty) {
  PlayerState& side = match.player(Player::player1);
  // The forced hand replaces this card rather than joining it, which is why the hand ends at 3
  // cards and not 4.
  side.hand = {catalogue[4]};
  // 25 units and 5 items: the items go, the units are repeated up to 60.
  for (int i = 0; i < 25; ++i) side.deck.push_back(i % 2 == 0 ? catalogue[0] : catalogue[2]);
  for (int i = 0; i < 5; ++i) side.deck.push_back(catalogue[3]);
  log::ScopedCapture logs;
  Random shuffle(7);
  const auto report = story_battle::applyForcedStartingHand({"archer", "squire", "nothing_here", "knight"}, catalogue,
                                                            side, false, shuffle);
  // An unknown id is reported and skipped without breaking the order of the others or voiding the
  // rest of the hand.
  EXPECT_EQ(report.handIds, (std::vector<std::string>{"archer", "squire", "knight"}));
  EXPECT_EQ(report.missingIds, (std::vector<std::string>{"nothing_here"}));
  ASSERT_EQ(side.hand.size(), 3u);
  EXPECT_EQ(side.hand[0]->id, "archer");
  EXPECT_EQ(side.hand[2]->id, "knight");
  EXPECT_EQ(report.removedFromDeck, 5u);
  EXPECT_TRUE(report.backfilled);
  ASSERT_EQ(side.deck.size(), 60u);
  // The 25 remaining units go round twice for 50 cards and 26 squires, and the last 10 alternate
  // from a squire for 5 more. The total also shows that the squire dealt to the hand is not taken
  // out of the deck.
  int squires = 0;
  for (const CardRef& card : side.deck) {
    EXPECT_TRUE(card->isUnit());
    squires += card->id == "squire" ? 1 : 0;
  }
  // 13 squires and 12 ogres, cycled in order: 60 cards take 31 squires.
  EXPECT_EQ(squires, 31);
  EXPECT_TRUE(logs.contains("[StoryGameplay] WARNING: forceStartingHand card not found: nothing_here"));
  EXPECT_TRUE(logs.contains("[StoryGameplay] Forced starting hand: archer, squire, knight"));
  EXPECT_TRUE(logs.contains("[StoryGameplay] Removed 5 non-unit cards from deck (25 remaining)"));
  EXPECT_TRUE(logs.contains("[StoryGameplay] Backfilled deck to 60 cards"));
}

TEST_F(StoryForcedHandTest, NoKnownIdKeepsTheHandAndSingleTileKeepsOneCellUnits) {
  PlayerState& side = match.player(Player::player1);
  side.hand = {catalogue[4]};
  side.deck = {catalogue[0], catalogue[2], catalogue[3]};
  Random shuffle(7);
  // The true argument asks for single-tile units, so the ogre leaves along with the sword and the
  // lone squire is repeated 60 times. The deck is rebuilt even though no id was found for the
  // hand.
  const auto report = story_battle::applyForcedStartingHand({"ghost"}, catalogue, side, true, shuffle);
  EXPECT_TRUE(report.handIds.empty());
  ASSERT_EQ(side.hand.size(), 1u);
  EXPECT_EQ(side.hand[0]->id, "knight");
  ASSERT_EQ(side.deck.size(), 60u);
  for (const CardRef& card : side.deck) EXPECT_EQ(card->id, "squire");
}

TEST_F(StoryForcedHandTest, TheBackfillShuffleFollowsTheMatchSeed) {
  // The same seed deals the same deck; another seed another order.
  const auto dealt = [this](std::uint64_t seed) {
    // Each call builds its own match, so nothing but the seed can carry over from one deal to the
    // next.
    test::TestMatch seeded(test::TestMatchOptions{.seed = seed});
    PlayerState& side = seeded.player(Player::player1);
    // Three different ids make the order visible; copies of a single card would look alike after
    // any shuffle.
    side.deck = {catalogue[0], catalogue[1], catalogue[4]};
    Random shuffle = story_battle::backfillRandom(seeded.state());
    story_battle::applyForcedStartingHand({}, catalogue, side, false, shuffle);
    std::vector<std::string> ids;
    for (const CardRef& card : side.deck) ids.push_back(card->id);
    return ids;
  };
  EXPECT_EQ(dealt(41), dealt(41));
  EXPECT_NE(dealt(41), dealt(42));
}

class StoryGameOverTest : public ::testing::Test {
 protected:
  // The phase must be gameOver here, since the verdict is empty in the main phase whatever the
  // units' hit points are.
  StoryGameOverTest() {
    match.champion(Player::player1, {12, 6});
    match.castle(Player::player1, {13, 7});
    match.champion(Player::player2, {1, 6});
    match.castle(Player::player2, {0, 7});
    match->phase = GamePhase::gameOver;
  }
  PlayerState& side(Player player) { return match.player(player); }
  test::TestMatch match;
};

TEST_F(StoryGameOverTest, TheBoardDecidesUnlessAStoryActionOrTheControllerDid) {
  side(Player::player2).castleUnit->hp = 0;
  EXPECT_EQ(story_battle::battleVictory(match.state(), std::nullopt, std::nullopt), true);
  // Both champions fallen: a defeat.
  side(Player::player2).castleUnit->hp = 10;
  side(Player::player1).championUnit->hp = 0;
  side(Player::player2).championUnit->hp = 0;
  EXPECT_EQ(story_battle::battleVictory(match.state(), std::nullopt, std::nullopt), false);
  // Nobody fallen and nothing forced: a defeat; a forced victory: a victory.
  side(Player::player1).championUnit->hp = 20;
  side(Player::player2).championUnit->hp = 20;
  EXPECT_EQ(story_battle::battleVictory(match.state(), std::nullopt, std::nullopt), false);
  EXPECT_EQ(story_battle::battleVictory(match.state(), StoryForcedOutcome::victory, std::nullopt), true);
  // A forced outcome outranks the winner named by the controller, and that winner outranks a board
  // on which nobody has fallen.
  EXPECT_EQ(story_battle::battleVictory(match.state(), StoryForcedOutcome::defeat, Player::player1), false);
  EXPECT_EQ(story_battle::battleVictory(match.state(), std::nullopt, Player::player1), true);
  // The phase is checked before everything else: even a forced victory gives no verdict while the
  // battle is still going.
  match->phase = GamePhase::mainPhase;
  EXPECT_EQ(story_battle::battleVictory(match.state(), StoryForcedOutcome::victory, std::nullopt), std::nullopt);
}

TEST(StoryBattleRulesTest, TheStoryHoldsBoardTapsBackOnlyWhereItWaits) {
  using story_battle::StoryInputFacts;
  struct Case {
    StoryInputFacts facts;
    bool blocked;
  };
  // Placing a champion or castle, or a beat that waits for the player's action, lets taps through
  // even under a lock. Otherwise a lock blocks, and so does a pause combined with awaited input,
  // though neither of those two does so alone. The briefing sub-phase gets no exemption.
  const std::vector<Case> cases = {
      {{.setupSubPhase = SetupSubPhase::placeChampion, .storyInputLocked = true}, false},
      {{.setupSubPhase = SetupSubPhase::placeCastle, .gameFlowPaused = true, .awaitingInput = true}, false},
      {{.beatAwaitsPlayerAction = true, .storyInputLocked = true}, false},
      {{.storyInputLocked = true}, true},
      {{.gameFlowPaused = true, .awaitingInput = true}, true},
      {{.gameFlowPaused = true, .awaitingInput = false}, false},
      {{.awaitingInput = true}, false},
      {{.setupSubPhase = SetupSubPhase::briefing, .storyInputLocked = true}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(story_battle::isInputBlocked(cases[i].facts), cases[i].blocked) << "case " << i;
}

}  // namespace
}  // namespace zv
