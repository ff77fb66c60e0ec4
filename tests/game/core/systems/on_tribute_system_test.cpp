/*
 * Runs a unit's on-tribute effects and checks the Flow gained, the messages returned and the log
 * lines emitted on the way. Each test builds a card from JSON effects, puts it on a test board and
 * hands the unit to the system. The tests that look at logging set the onLog hook before the call,
 * because the lines are emitted while it runs. One parameterised suite varies nothing but the
 * effect's value; the plain tests cover effects that give nothing and gains that add up.
 */
#include "game/core/systems/on_tribute_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/match_builder.h"

namespace zv {
namespace {

CardEffect onTribute(const std::string& keyword, Json value = nullptr) {
  // A call without a value still writes the "value" key, holding an explicit null; the Missing row
  // expects 1 Flow for that.
  return CardEffect::fromJson({{"trigger", "on_tribute"}, {"effect", keyword}, {"value", std::move(value)}});
}

struct TributeFlowCase {
  const char* name;
  Json value;
  int flow;
  friend void PrintTo(const TributeFlowCase& c, std::ostream* out) { *out << c.name; }
};

class TributeFlow : public test::MatchTest, public testing::WithParamInterface<TributeFlowCase> {};

TEST_P(TributeFlow, ReadsTheAmountFromNumbersAndDecimalTexts) {
  const UnitRef unit =
      match.unit(Player::player1, {10, 7}, test::unitCard("Acolyte").effect(onTribute("gain_flow", GetParam().value)));
  std::vector<std::string> lines;
  OnTributeSystem system;
  system.onLog = [&lines](const std::string& line) { lines.push_back(line); };

  const OnTributeResult result = system.processOnTributeEffects(*unit);
  // The same text goes into the message and the log. The log's plus sign is fixed, so for "-2" the
  // expected line ends in "+-2".
  const std::string n = std::to_string(GetParam().flow);
  EXPECT_EQ(result.flowGained, GetParam().flow);
  EXPECT_EQ(result.messages, std::vector<std::string>{"Acolyte grants " + n + " Flow on tribute"});
  EXPECT_EQ(lines, (std::vector<std::string>{"[OnTributeSystem] Processing on-tribute effects for Acolyte",
                                             "[OnTributeSystem]   Processing effect: gain_flow",
                                             "[OnTributeSystem]     -> Gain flow: +" + n}));
}

// A real number is cut to its whole part, so 2.9 gives 2. Text has to be a whole number, sign
// allowed: "2.5" is not cut to 2 but falls back to 1, as do a word, null and a map.
INSTANTIATE_TEST_SUITE_P(OnTribute, TributeFlow,
                         testing::Values(TributeFlowCase{"Integer", 2, 2}, TributeFlowCase{"Real", 2.9, 2},
                                         TributeFlowCase{"Text", "3", 3}, TributeFlowCase{"SignedText", "-2", -2},
                                         TributeFlowCase{"WordText", "three", 1},
                                         TributeFlowCase{"FractionText", "2.5", 1},
                                         TributeFlowCase{"Missing", nullptr, 1},
                                         TributeFlowCase{"Map", Json::object(), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The on_death effect would give Flow if the trigger were ignored. It also stands second on the
// card, so finding the shield_ally line last shows that the skipped effect logs nothing after it.
TEST(OnTribute, AUnitWithoutTributeEffectsGivesNothing) {
  test::TestMatch match;
  const UnitRef unit = match.unit(Player::player1, {10, 7},
                                  test::unitCard("Squire")
                                      .effect(onTribute("shield_ally", 2))
                                      .effect(CardEffect{.trigger = "on_death", .effect = "gain_flow"}));
  std::vector<std::string> lines;
  OnTributeSystem system;
  system.onLog = [&lines](const std::string& line) { lines.push_back(line); };
  const OnTributeResult result = system.processOnTributeEffects(*unit);
  EXPECT_EQ(result.flowGained, 0);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(lines.back(), "[OnTributeSystem]     -> Unknown on_tribute effect: shield_ally");
}

TEST(OnTribute, SeveralGainsAddUp) {
  test::TestMatch match;
  const UnitRef unit =
      match.unit(Player::player1, {10, 7},
                 test::unitCard("Acolyte").effect(onTribute("gain_flow", 2)).effect(onTribute("gain_flow")));
  // 2 from the first effect plus the fallback of 1 for the second, which has no value. No onLog is
  // set here, so the system also has to run without a hook.
  EXPECT_EQ(OnTributeSystem{}.processOnTributeEffects(*unit).flowGained, 3);
}

}  // namespace
}  // namespace zv
