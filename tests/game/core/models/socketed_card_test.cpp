/*
 * Checks how a socketed card is classified, when it may trigger, and how it is written as text and
 * JSON. One helper builds the cards with a fixed owner, slot and instance id, which the output
 * checks then expect to find again. In the table, trigger and continuous follow the socket
 * configuration, while the card type shows up in the display text.
 */
#include "game/core/models/socketed_card.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/param_names.h"
#include "support/record_json.h"

namespace zv {
namespace {

// Cards start enabled, in slot 2 and owned by player2; the configuration may be nullopt to build a
// card that has none.
SocketedCard socketed(std::string type, std::optional<ZephynSocketConfig> config, bool faceUp = false) {
  auto card = makeCardRef(CardModel{
      .id = "socket_mirror", .name = "Mirror Ward", .type = std::move(type), .socketConfig = std::move(config)});
  return SocketedCard(card, "Player_socket_2_5", {.isEnabled = true, .isFaceUp = faceUp}, Player::player2, 2, 5);
}

struct KindCase {
  std::string type;
  std::optional<ZephynSocketConfig> config;
  bool isTrigger;
  bool isContinuous;
  bool isOneShot;
  std::string display;
  friend void PrintTo(const KindCase& c, std::ostream* out) {
    *out << (c.type.empty() ? "no type" : c.type) << (c.config ? " configured" : "");
  }
};

class SocketedCardKind : public testing::TestWithParam<KindCase> {};

TEST_P(SocketedCardKind, FollowsTheSocketConfiguration) {
  const auto& c = GetParam();
  const auto card = socketed(c.type, c.config);
  EXPECT_EQ(card.isTrigger(), c.isTrigger);
  EXPECT_EQ(card.isContinuous(), c.isContinuous);
  EXPECT_EQ(card.isOneShot(), c.isOneShot);
  EXPECT_EQ(card.socketTypeDisplay(), c.display);
}

// Without a configuration a card is neither trigger nor continuous, yet it counts as one-shot, so
// isOneShot() alone does not mean that it can trigger. The "spell" row shows that a foreign type
// changes the display text but not the classification.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketedCardKind,
    testing::Values(KindCase{"socket", ZephynSocketConfig{.oneShot = true}, true, false, true, "Trigger (One-Shot)"},
                    KindCase{"zephyn_socket", ZephynSocketConfig{.oneShot = false}, false, true, false, "Continuous"},
                    KindCase{"socket", std::nullopt, false, false, true, "Unknown"},
                    KindCase{"spell", ZephynSocketConfig{.oneShot = false}, false, true, false, "Non-Socket Card"}),
    zv::test::printedName);

TEST(SocketedCard, ContinuousAndFaceUpCardsNeverTrigger) {
  auto continuous = socketed("socket", ZephynSocketConfig{.oneShot = false});
  // Lifting the cooldown first ensures that the refusal comes from the card being continuous.
  continuous.isInCooldown = false;
  EXPECT_FALSE(continuous.canTriggerOnTurn(1));
  auto trigger = socketed("socket", ZephynSocketConfig{.oneShot = true});
  EXPECT_FALSE(trigger.canTriggerOnTurn(1));  // still in cooldown
  trigger.isInCooldown = false;
  EXPECT_TRUE(trigger.canTriggerOnTurn(1));
  // Flipping counts as a trigger, raising the counter from 0 to 1, and a face-up card can neither
  // trigger again nor be toggled: toggleEnabled returns false and leaves isEnabled as it was.
  trigger.flipFaceUp();
  EXPECT_EQ(trigger.triggersThisTurn, 1);
  EXPECT_FALSE(trigger.canTriggerOnTurn(1));
  EXPECT_FALSE(trigger.toggleEnabled());
  EXPECT_TRUE(trigger.isEnabled);
}

TEST(SocketedCard, DescribesItselfForTheConsole) {
  EXPECT_EQ(socketed("socket", ZephynSocketConfig{.oneShot = true}).toString(),
            "SocketedCard(Mirror Ward, slot:2, type:Trigger (One-Shot), enabled:true, faceUp:false)");
}

TEST(SocketedCard, WritesEveryKeyInOrder) {
  auto card = socketed("socket", ZephynSocketConfig{.oneShot = false}, true);
  const auto json = card.toJson();
  // Key order is part of the format, so a new field has to be added here at its exact place.
  EXPECT_EQ(test::keysOf(json),
            (std::vector<std::string>{"instanceId", "cardId", "owner", "slotIndex", "socketedOnTurn", "isFaceUp",
                                      "isEnabled", "triggersThisTurn", "hasUsedIgnitionThisTurn", "isInCooldown"}));
  EXPECT_EQ(json["instanceId"], "Player_socket_2_5");
  EXPECT_EQ(json["cardId"], "socket_mirror");
  EXPECT_EQ(json["owner"], "player2");
  EXPECT_EQ(json["slotIndex"], 2);
  EXPECT_EQ(json["isFaceUp"], true);
  // The helper never sets a cooldown, so true here is the starting state of a new card.
  EXPECT_EQ(json["isInCooldown"], true);
}

}  // namespace
}  // namespace zv
