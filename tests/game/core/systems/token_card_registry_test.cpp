/*
 * Looks up token cards by id in a registry and checks both the card returned and the lines logged.
 * The first fixture calls the registry directly; the second passes the registry's lookup to a
 * summoning battle ability and follows the result to the board and the player's Flow. Both
 * fixtures collect log lines in a member vector through a hook that captures the fixture.
 */
#include "game/core/systems/token_card_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "game/core/systems/battle_ability_system.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::MatchTest;
using test::unitCard;

class TokenCardRegistryTest : public ::testing::Test {
 protected:
  TokenCardRegistryTest() {
    // The hook is in place before the cards are added, so the exact line lists in the tests also
    // show that adding a card logs nothing.
    registry.onLog = [this](const std::string& line) { lines.push_back(line); };
    registry.add(unitCard("Imp").id("token_imp"));
    registry.add(unitCard("Wall").id("token_wall"));
  }

  TokenCardRegistry registry;
  std::vector<std::string> lines;
};

TEST_F(TokenCardRegistryTest, FindsARegisteredTokenAndSaysSo) {
  const CardRef card = registry.getTokenCard("token_wall");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->name, "Wall");
  EXPECT_EQ(lines, std::vector<std::string>{"[BattleAbility] Found token card: token_wall"});
}

// A miss logs two lines: the id asked for, then the registered ids in the order they were added,
// joined by a comma and a space.
TEST_F(TokenCardRegistryTest, AMissingTokenIsNullAndListsTheRegisteredIds) {
  EXPECT_EQ(registry.getTokenCard("token_ghost"), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"[BattleAbility] Token card not found: token_ghost",
                                             "[BattleAbility] Available tokens: token_imp, token_wall"}));
}

TEST_F(TokenCardRegistryTest, AnEmptyRegistryFindsNothingAndListsNoTokens) {
  // A registry of its own is needed, as the fixture's already holds two cards. With no ids to
  // join, the second line ends right after the colon and its space.
  TokenCardRegistry empty;
  empty.onLog = [this](const std::string& line) { lines.push_back(line); };
  EXPECT_EQ(empty.getTokenCard("token_imp"), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"[BattleAbility] Token card not found: token_imp",
                                             "[BattleAbility] Available tokens: "}));
}

// Replacing keeps the id's position, so token_imp stays ahead of token_wall and is not listed
// twice.
TEST_F(TokenCardRegistryTest, ALaterCardOfTheSameIdReplacesTheEarlierInItsPlace) {
  registry.add(unitCard("Greater Imp").id("token_imp"));
  EXPECT_EQ(registry.ids(), (std::vector<std::string>{"token_imp", "token_wall"}));
  EXPECT_EQ(registry.getTokenCard("token_imp")->name, "Greater Imp");
}

// The lookup a battle ability calls is the registry's own, logging included.
class TokenCardRegistrySummon : public MatchTest {
 protected:
  TokenCardRegistrySummon() {
    registry.onLog = [this](const std::string& line) { lines.push_back(line); };
    registry.add(unitCard("Imp").id("token_imp").hp(3));
    match.player(Player::player1).maxFlow = 10;
    // 4 Flow covers the ability's cost of 1, so a failed summon in these tests cannot come from a
    // lack of Flow.
    match.player(Player::player1).flow = 4;
  }

  // The token id travels in the effect's valueMap under "token_id", next to a cost of 1 Flow. The
  // user stands at {10, 5} and the token is aimed at the neighbouring cell {10, 6}. Both tests
  // call this once, since each call puts a new Mystic on the same cell.
  BattleAbilityResult summon(const std::string& tokenId) {
    const CardEffect effect{.trigger = "battle_ability",
                            .effect = "summon_token",
                            .valueMap = Json{{"token_id", tokenId}},
                            .cost = Json{{"type", "flow"}, {"amount", 1}}};
    const UnitRef user = match.unit(Player::player1, {10, 5}, unitCard("Mystic").effect(effect));
    return BattleAbilitySystem::useBattleAbility(*user, match.state(), nullptr, Position{10, 6}, registry.lookup());
  }

  TokenCardRegistry registry;
  std::vector<std::string> lines;
};

TEST_F(TokenCardRegistrySummon, ARegisteredTokenIsSummoned) {
  const BattleAbilityResult result = summon("token_imp");
  // These two checks abort the test on failure because the next line dereferences the summoned
  // unit.
  ASSERT_TRUE(result.success);
  ASSERT_NE(result.summonedUnit, nullptr);
  EXPECT_EQ(result.summonedUnit->card->name, "Imp");
  EXPECT_EQ(lines, std::vector<std::string>{"[BattleAbility] Found token card: token_imp"});
}

// The token is looked up before anything is spent: Flow stays at 4, flowPaid is 0 and the target
// cell stays empty. The caller gets the reason in the message, while the list of choices goes to
// the log alone.
TEST_F(TokenCardRegistrySummon, AnUnregisteredTokenIsRefusedBeforePaymentAndLogsTheChoices) {
  const BattleAbilityResult result = summon("token_ghost");
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Token card not found: token_ghost");
  EXPECT_EQ(result.flowPaid, 0);
  EXPECT_EQ(match.player(Player::player1).flow, 4);
  EXPECT_EQ(match->unitAt({10, 6}), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"[BattleAbility] Token card not found: token_ghost",
                                             "[BattleAbility] Available tokens: token_imp"}));
}

}  // namespace
}  // namespace zv
