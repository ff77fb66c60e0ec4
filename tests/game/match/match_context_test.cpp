/*
 * Checks how a match context turns one seed into separate generators and carries them, with the id
 * counter, through save, restore, reseed and clone. The saved form goes through JSON, and reading
 * a malformed one raises an error that names the member. Several tests draw numbers or ids first,
 * so that a carried state can be told from a fresh one.
 */
#include "game/match/match_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/core/models/player_state.h"

namespace zv {
namespace {

TEST(MatchContext, DerivesEveryGeneratorFromTheSeedByItsFixedRule) {
  const MatchContext context(42);
  const MatchGenerators& g = context.generators();
  EXPECT_EQ(g.match, Random(42));
  EXPECT_EQ(g.berserk, Random::derive(42, "berserk"));
  EXPECT_EQ(g.endOfBattle, Random::derive(42, "end_of_battle"));
  EXPECT_EQ(g.hostileTokens, Random::derive(42, "hostile_token"));
  EXPECT_EQ(g.ai.player1, Random::derive(42, "ai:player1"));
  EXPECT_EQ(g.ai.player2, Random::derive(42, "ai:player2"));
  // Deliberate: the networked mulligan keeps its own rule, seed × 31 + side number.
  EXPECT_EQ(g.mulligan.player1, Random(42 * 31 + 1));
  // Player1 is checked against the rule written out, 42 * 31 + 1 = 1303; this side is checked
  // against mulliganRandom, so the context and that function must agree.
  EXPECT_EQ(g.mulligan.player2, mulliganRandom(42, Player::player2));
}

TEST(MatchContext, ASavedContextComesBackDrawingAndNamingWhereItLeftOff) {
  MatchContext original(9);
  original.generators().match.nextInt(10);
  original.generators().berserk.nextDouble();
  original.generators().ai.player2.nextU64();
  original.generators().mulligan.player1.nextU64();
  original.ids().next("bd");
  original.ids().next("player1_unit");

  const SavedMatchContext saved = SavedMatchContext::fromJson(parseJson(original.save().toJson().dump()));
  EXPECT_EQ(saved, original.save());
  // Starts from another seed, so that seed 9 and the generator positions can only come from
  // restore.
  MatchContext restored(1);
  restored.restore(saved);
  EXPECT_EQ(restored.seed(), 9u);
  EXPECT_EQ(restored.generators(), original.generators());
  EXPECT_EQ(restored.generators().endOfBattle.nextU64(), original.generators().endOfBattle.nextU64());
  // Two ids were given before the save, under other prefixes; one counter serves them all, so the
  // next number is 3.
  EXPECT_EQ(restored.ids().next("trap"), "trap_3");
}

TEST(MatchContext, TheSavedFormNamesEachGenerator) {
  MatchContext context(3);
  context.generators().hostileTokens.nextU64();
  const Json json = context.save().toJson();
  EXPECT_EQ(json["seed"], 3);
  EXPECT_EQ(json["ids"], 0);
  // One nextU64 before the save gives 1 here. The key is the word the generator is derived with,
  // not the field name.
  EXPECT_EQ(json["generators"]["hostile_token"], 1);
  EXPECT_EQ(json["generators"].size(), SavedMatchContext::kGeneratorCount);
}

struct BadSave {
  const char* name;
  const char* json;
  const char* path;
  friend void PrintTo(const BadSave& c, std::ostream* out) { *out << c.name; }
};

class SavedMatchContextErrors : public ::testing::TestWithParam<BadSave> {};

TEST_P(SavedMatchContextErrors, NameTheMember) {
  // Caught by hand because the record and path are checked as well as the type; FAIL ends the test
  // if nothing is thrown.
  try {
    SavedMatchContext::fromJson(parseJson(GetParam().json));
    FAIL() << "accepted";
  } catch (const JsonTypeError& error) {
    EXPECT_EQ(error.record(), "match context");
    EXPECT_EQ(error.path(), GetParam().path);
  }
}

// NoSeed and NegativeIds also have an empty generators map, yet seed and ids are the members
// reported. In MissingGenerator match is present, so berserk is named, with a dotted path.
INSTANTIATE_TEST_SUITE_P(Cases, SavedMatchContextErrors,
                         ::testing::Values(BadSave{"NotAMap", "[]", ""},
                                           BadSave{"NoSeed", R"({"ids": 0, "generators": {}})", "seed"},
                                           BadSave{"NegativeIds", R"({"seed": 1, "ids": -1, "generators": {}})", "ids"},
                                           BadSave{"NoGenerators", R"({"seed": 1, "ids": 0})", "generators"},
                                           BadSave{"MissingGenerator",
                                                   R"({"seed": 1, "ids": 0, "generators": {"match": 0}})",
                                                   "generators.berserk"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchContext, AReseedStartsTheGeneratorsAfreshAndKeepsTheIds) {
  MatchContext context(1);
  context.generators().match.nextU64();
  context.ids().next("player1_unit");
  context.reseed(77);
  EXPECT_EQ(context.generators(), MatchGenerators(77));
  // The counter runs on, so the next id gets number 2 and does not repeat the one given before the
  // reseed.
  EXPECT_EQ(context.ids().count(), 1u);
}

TEST(MatchContext, ACloneTakesItsOwnSinkAndScheduler) {
  VirtualScheduler scheduler;
  log::ScopedCapture capture;
  MatchContext original(5, log::processSink(), &scheduler);
  original.ids().next("bd");
  // The copy has no sink, so logging through it must still work while its line stays out of the
  // capture.
  MatchContext copy = original.cloneWith(nullptr, nullptr);
  copy.log().info("[Copy] unheard");
  original.log().info("[Original] heard");
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"[Original] heard"});
  EXPECT_EQ(copy.scheduler(), nullptr);
  EXPECT_EQ(original.scheduler(), &scheduler);
  EXPECT_EQ(copy.generators(), original.generators());
  copy.ids().next("bd");
  EXPECT_EQ(original.ids().count(), 1u) << "the copy counts on its own";
}

}  // namespace
}  // namespace zv
