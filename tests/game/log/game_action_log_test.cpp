/*
 * Pins the message, details, side, card and category that GameActionLog gives its lines, and the
 * colours and words of the action categories. The fixture owns a log, listens to it and reads the
 * newest line back through a helper. The word for the actor depends on the viewer and the player
 * names, which the tests set before they log. A parameterised suite goes through the socket lines
 * by viewer, actor and activation.
 */
#include "game/log/game_action_log.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zv {
namespace {

class GameActionLogTest : public testing::Test {
 protected:
  GameActionLogTest() : subscription(log.addListener([this] { notifications.push_back(log.size()); })) {}

  // Keeps the lines in a member so that the returned reference outlives the call. The next call
  // assigns them again, so a reference must not be held across it. At least one line must have
  // been logged, as back() on an empty vector is undefined.
  const GameAction& last() {
    lines = log.actions();
    return lines.back();
  }

  CardRef card = makeCardRef(CardModel{.id = "spell_fireball", .name = "Fireball", .type = "spell"});
  GameActionLog log;
  std::vector<std::size_t> notifications;
  // Declared after log and notifications on purpose: the constructor calls addListener on log, and
  // the listener uses both. Members are destroyed in reverse order, so both are still alive when
  // the subscription goes.
  Subscription subscription;
  std::vector<GameAction> lines;
};

TEST_F(GameActionLogTest, EveryLineIsAppendedInOrderAndNotifiedAtOnce) {
  log.log(ActionCategory::other, "first");
  log.logDeath("Goblin", Player::player2, card);
  log.logAttack("Knight", "Goblin", Player::player1, card);
  // The listener records the size at the moment it is called, so 1, 2, 3 means one call per line,
  // each after its line was appended; calls made before would have given 0, 1, 2.
  EXPECT_EQ(notifications, (std::vector<std::size_t>{1, 2, 3}));
  const auto actions = log.actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].message, "first");
  EXPECT_TRUE(actions[0].isPlayer1);
  EXPECT_EQ(actions[1].message, "Goblin was destroyed");
  EXPECT_EQ(actions[1].category, ActionCategory::death);
  EXPECT_FALSE(actions[1].isPlayer1);
  EXPECT_EQ(actions[2].message, "Knight attacks Goblin");
  EXPECT_EQ(actions[2].card, card);
}

TEST_F(GameActionLogTest, TheCopyOfTheLinesDoesNotGrowWithTheLog) {
  log.log(ActionCategory::other, "one");
  const auto copy = log.actions();
  log.log(ActionCategory::other, "two");
  EXPECT_EQ(copy.size(), 1u);
}

TEST_F(GameActionLogTest, AMoveShowsBothAnchorsInTheDetails) {
  log.logMovement("Knight", "Position(7, 3)", "Position(6, 3)", Player::player1, card);
  EXPECT_EQ(last().message, "Knight moved");
  EXPECT_EQ(last().details, "Position(7, 3) \u2192 Position(6, 3)");
  EXPECT_EQ(last().category, ActionCategory::movement);
}

TEST_F(GameActionLogTest, WithoutViewerOrNamesTheSidesAreP1AndP2) {
  log.logSummon("Goblin", "Position(2, 4)", Player::player2, card);
  EXPECT_EQ(last().message, "P2 summoned Goblin");
  EXPECT_EQ(last().details, "at Position(2, 4)");
  log.logFlowChange(3, Player::player2);
  EXPECT_EQ(last().message, "P2 gained 3 Flow");
  EXPECT_EQ(last().category, ActionCategory::flow);
  // The amount goes into the text with its sign and the verb stays the same.
  log.logFlowChange(-2, Player::player1);
  EXPECT_EQ(last().message, "P1 gained -2 Flow");
}

TEST_F(GameActionLogTest, TheViewerReadsYouAndEnemy) {
  log.setViewerPerspective(Player::player1);
  log.logSpell("Fireball", "Goblin", Player::player2, card);
  EXPECT_EQ(last().message, "Enemy cast Fireball");
  EXPECT_EQ(last().details, "on Goblin");
  log.logSpell("Fireball", std::nullopt, Player::player1, card);
  EXPECT_EQ(last().message, "You cast Fireball");
  // Without a target the details are absent, not an empty text.
  EXPECT_EQ(last().details, std::nullopt);

  log.setViewerPerspective(Player::player2);
  log.logSummon("Goblin", "Position(2, 4)", Player::player2, card);
  EXPECT_EQ(last().message, "You summoned Goblin");
}

// With both names set the viewer no longer decides the word: player1 is the viewer, yet its spell
// reads "Alice cast", not "You cast". The first name belongs to player1, the second to player2.
TEST_F(GameActionLogTest, BothNamesReplaceEveryActorWord) {
  log.setViewerPerspective(Player::player1);
  log.setPlayerNames("Alice", "Bob");
  log.logSpell("Fireball", std::nullopt, Player::player1, card);
  EXPECT_EQ(last().message, "Alice cast Fireball");
  log.logSummon("Goblin", "Position(0, 0)", Player::player2, card);
  EXPECT_EQ(last().message, "Bob summoned Goblin");
  log.logSocket("Mirror Ward", false, Player::player2, card);
  EXPECT_EQ(last().message, "Bob set a card face-down");
  log.logFlowChange(1, Player::player1);
  EXPECT_EQ(last().message, "Alice gained 1 Flow");
}

// With one name missing, even the side that has a name falls back; no viewer is set, so the word
// is P1.
TEST_F(GameActionLogTest, OneNameAloneDoesNotReplaceTheActorWords) {
  log.setPlayerNames("Alice", std::nullopt);
  log.logFlowChange(1, Player::player1);
  EXPECT_EQ(last().message, "P1 gained 1 Flow");
}

struct SocketLineCase {
  std::optional<Player> viewer;
  Player actor;
  bool isActivation;
  std::string message;
  bool showsCard;
  friend void PrintTo(const SocketLineCase& c, std::ostream* out) {
    *out << "viewer " << (c.viewer ? kPlayerTable.name(*c.viewer) : "none") << " actor " << kPlayerTable.name(c.actor)
         << (c.isActivation ? " activation" : " socket");
  }
};

class SocketLine : public GameActionLogTest, public testing::WithParamInterface<SocketLineCase> {};

// The opponent's face-down card is never named and never shown.
TEST_P(SocketLine, NamesAFaceDownCardOnlyToItsOwnSide) {
  const auto& c = GetParam();
  log.setViewerPerspective(c.viewer);
  log.logSocket("Mirror Ward", c.isActivation, c.actor, card);
  EXPECT_EQ(last().message, c.message);
  EXPECT_EQ(last().card != nullptr, c.showsCard);
  EXPECT_EQ(last().category, ActionCategory::socket);
}

// With no viewer the lines hide what player1 may not see: player1's face-down card is named and
// player2's is not. Activation reveals the card, so no viewer with player2 gives "P2 activated
// Mirror Ward" and the card, where a plain socket gives "P2 set a card face-down" and none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketLine,
    testing::Values(SocketLineCase{Player::player1, Player::player2, false, "Enemy set a card face-down", false},
                    SocketLineCase{Player::player1, Player::player1, false, "You set Mirror Ward face-down", true},
                    SocketLineCase{Player::player2, Player::player1, false, "Enemy set a card face-down", false},
                    SocketLineCase{Player::player2, Player::player2, false, "You set Mirror Ward face-down", true},
                    SocketLineCase{Player::player1, Player::player2, true, "Enemy activated Mirror Ward", true},
                    SocketLineCase{std::nullopt, Player::player1, false, "P1 set Mirror Ward face-down", true},
                    SocketLineCase{std::nullopt, Player::player2, false, "P2 set a card face-down", false},
                    SocketLineCase{std::nullopt, Player::player2, true, "P2 activated Mirror Ward", true}),
    zv::test::printedName);

TEST_F(GameActionLogTest, TheVictoryLineNamesTheWinnerAndGivesTheReason) {
  log.logVictory("Bob", "Alice's Champion was defeated!");
  EXPECT_EQ(last().message, "Bob wins!");
  EXPECT_EQ(last().details, "Alice's Champion was defeated!");
  // logVictory takes the winner as text and no side, so isPlayer1 does not tell who won.
  EXPECT_TRUE(last().isPlayer1);
  EXPECT_EQ(last().card, nullptr);
  EXPECT_EQ(last().category, ActionCategory::victory);
}

TEST_F(GameActionLogTest, ALineCanCarrySeveralCards) {
  log.log(ActionCategory::card, "Tribute", {.cards = std::vector<CardRef>{card, card}, .side = Player::player2});
  ASSERT_TRUE(last().cards);
  EXPECT_EQ(last().cards->size(), 2u);
  EXPECT_FALSE(last().isPlayer1);
}

// The colours go by the category's declaration position; the log views show them as listed here.
TEST(GameAction, EachCategoryHasItsColour) {
  // The loop sees just the rows listed here, so a new category needs its row added by hand; the
  // count of thirteen in the next test fails as a reminder. The categories other and trap share
  // one grey.
  const std::vector<std::pair<ActionCategory, Argb>> cases = {
      {ActionCategory::summon, 0xFF4CAF50}, {ActionCategory::movement, 0xFF2196F3},
      {ActionCategory::attack, 0xFFFF9800}, {ActionCategory::effect, 0xFFF44336},
      {ActionCategory::death, 0xFFB71C1C},  {ActionCategory::spell, 0xFF9C27B0},
      {ActionCategory::card, 0xFF009688},   {ActionCategory::flow, 0xFF00BCD4},
      {ActionCategory::socket, 0xFF3F51B5}, {ActionCategory::victory, 0xFFFFEB3B},
      {ActionCategory::other, 0xFF9E9E9E},  {ActionCategory::trap, 0xFF9E9E9E},
      {ActionCategory::item, 0xFFFFC107},
  };
  for (const auto& [category, argb] : cases) {
    EXPECT_EQ(GameAction{.category = category}.color(), argb) << kActionCategoryTable.name(category);
  }
}

TEST(ActionCategory, HasThirteenValuesWithWords) {
  EXPECT_EQ(kActionCategoryTable.entries.size(), 13u);
  // Parsing takes the bare word, while textForm puts the type name before it.
  EXPECT_EQ(kActionCategoryTable.parse("flow"), ActionCategory::flow);
  EXPECT_EQ(kActionCategoryTable.textForm(ActionCategory::socket), "ActionCategory.socket");
}

}  // namespace
}  // namespace zv
