/*
 * Checks how a world save is written as JSON and read back, and how the service keeps it in the
 * preferences beside a separate on/off switch. The first tests use the record alone: its key
 * order, its defaults and the path that a type error names. The others install a preference store,
 * run the service's tasks to completion on a virtual scheduler and look at the stored keys
 * directly. Reading is strict in the record and forgiving in the service: fromJson throws on a
 * value of the wrong kind, while load turns that into no save.
 */
#include "world/world_save_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "support/failing_preferences.h"
#include "support/record_json.h"

namespace zv::world {
namespace {

using test::keysOf;
using test::typeErrorPath;

WorldSaveData saveOf(std::string_view text) { return WorldSaveData::fromJson(parseJson(text)); }

TEST(WorldSaveData, WritesItsKeysInOrderAndReadsThemBack) {
  WorldSaveData data;
  data.world = WorldState::fresh();
  data.cards.setCount("unit_black_021", 8);
  data.materials = {{"arcane_dust", 5}, {"void_essence", 1}};
  data.recipes = {"grind_arcane_dust", "brew_healing_draught"};
  data.wallet = {{"credits", 40}, {"shards", 12.5}};
  data.activeDeck = "Wanderer's Hand";
  const Json json = data.toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"world", "cards", "materials", "recipes", "wallet", "activeDeck"}));
  // The cards nest: the save's "cards" key holds an object that has a "cards" key of its own.
  EXPECT_EQ(json["cards"], parseJson(R"({"cards": {"unit_black_021": 8}})"));
  EXPECT_EQ(test::roundTrip(data), data);
  data.activeDeck.reset();
  // Having no active deck is written as null; the key is not left out.
  EXPECT_EQ(data.toJson()["activeDeck"], Json(nullptr));
  EXPECT_EQ(test::roundTrip(data), data);
}

TEST(WorldSaveData, MissingKeysGiveEmptyValuesNotAFreshWorld) {
  const WorldSaveData data = saveOf(R"({"wallet": {"credits": 12.5, "shards": 3}, "materials": {"arcane_dust": 2.7}})");
  // A missing world reads as the plain empty state. Putting a fresh world in its place is left to
  // whoever loads the save.
  EXPECT_EQ(data.world, WorldState{});
  EXPECT_TRUE(data.cards.cards().empty());
  EXPECT_TRUE(data.recipes.empty());
  EXPECT_EQ(data.wallet.at("credits"), 12.5);
  EXPECT_EQ(data.wallet.at("shards"), 3);
  // Materials are whole numbers, so 2.7 is cut to 2, while the wallet above keeps its 12.5.
  EXPECT_EQ(data.materials.at("arcane_dust"), 2);
  EXPECT_EQ(data.activeDeck, std::nullopt);
  EXPECT_EQ(saveOf(R"({"activeDeck": null})").activeDeck, std::nullopt);
}

// One bad value deep inside is enough to throw; nothing is skipped or replaced by a default. The
// path joins keys with dots and gives list places in brackets, so a bad second recipe is
// recipes[1].
TEST(WorldSaveData, AValueOfTheWrongKindMakesTheWholeSaveUnreadable) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"world": []})", "world"},
      {R"({"world": {"flags": [1]}})", "world.flags[0]"},
      {R"({"cards": "all"})", "cards"},
      {R"({"cards": {"cards": {"unit_black_021": "eight"}}})", "cards.cards.unit_black_021"},
      {R"({"materials": {"arcane_dust": "lots"}})", "materials.arcane_dust"},
      {R"({"recipes": "grind_arcane_dust"})", "recipes"},
      // Deliberate: a learned recipe that is no text makes the save unreadable rather than an error
      // later, while the recipes are filled in.
      {R"({"recipes": ["grind_arcane_dust", 4]})", "recipes[1]"},
      {R"({"wallet": {"credits": "12"}})", "wallet.credits"},
      {R"({"activeDeck": 3})", "activeDeck"},
  };
  for (const auto& [text, path] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(typeErrorPath([text = text] { saveOf(text); }), path);
  }
}

class WorldSaveServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::setInstance(preferences); }
  // The instance is shared by the whole program, so it is taken away again before another test
  // runs.
  void TearDown() override { Preferences::setInstance(nullptr); }

  // Unlike a helper that stores the result in an optional, this one also takes tasks that return
  // nothing, such as save and clear.
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(scheduler, std::move(task));
  }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  VirtualScheduler scheduler;
};

TEST_F(WorldSaveServiceTest, TheSwitchIsOffUntilSetAndTheSaveComesBackAsWritten) {
  EXPECT_FALSE(run(WorldSaveService::persistEnabled()));
  EXPECT_EQ(run(WorldSaveService::load()), std::nullopt);
  run(WorldSaveService::setPersist(true));
  EXPECT_TRUE(run(WorldSaveService::persistEnabled()));

  WorldSaveData data;
  data.world = WorldState::fresh();
  data.wallet = {{"shards", 0.25}};
  run(WorldSaveService::save(data));
  EXPECT_EQ(run(WorldSaveService::load()), data);

  // Clearing removes the save and leaves the switch on; the two are stored apart, and neither
  // changes the other.
  run(WorldSaveService::clear());
  EXPECT_FALSE(preferences->contains(WorldSaveService::kSaveKey));
  EXPECT_EQ(run(WorldSaveService::load()), std::nullopt);
  EXPECT_TRUE(run(WorldSaveService::persistEnabled()));
  run(WorldSaveService::setPersist(false));
  EXPECT_FALSE(run(WorldSaveService::persistEnabled()));
}

TEST_F(WorldSaveServiceTest, TheTextIsTheWorldAsItStoodWhenSaveWasCalled) {
  WorldSaveData data;
  data.world.addItem("golden_apple", 1);
  // The task is made here but run after the second addItem. save must therefore take its copy or
  // its text during the call; a task that read the data when it first ran would store the later
  // amount.
  Task<void> write = WorldSaveService::save(data);
  data.world.addItem("golden_apple", 4);
  run(std::move(write));
  EXPECT_EQ(run(WorldSaveService::load())->world.inventory.at("golden_apple"), 1);
}

TEST_F(WorldSaveServiceTest, AStoredSaveThatDoesNotReadIsKeptAsideUnchanged) {
  // Mended: an unreadable save would otherwise be overwritten by the fresh world two seconds later.
  for (const char* text : {R"({"world": )", R"([1, 2])", R"({"recipes": [4]})"}) {
    SCOPED_TRACE(text);
    // Without this, the copy kept in the previous pass could pass for this one's.
    preferences->clear();
    preferences->setString(WorldSaveService::kSaveKey, text);
    // Made anew for each pass, so the single line expected below comes from this load.
    log::ScopedCapture capture;
    EXPECT_EQ(run(WorldSaveService::load()), std::nullopt);
    EXPECT_EQ(preferences->getString(WorldSaveService::kUnreadableKey), text);
    EXPECT_EQ(preferences->getString(WorldSaveService::kSaveKey), text);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].text.find("[WorldSave]"), std::string::npos);
  }
  preferences->clear();
  // A stored number is no save either, but there is no text to keep, so nothing is put under the
  // unreadable key.
  preferences->setInt(WorldSaveService::kSaveKey, 7);
  EXPECT_EQ(run(WorldSaveService::load()), std::nullopt);
  EXPECT_FALSE(preferences->contains(WorldSaveService::kUnreadableKey));
}

TEST_F(WorldSaveServiceTest, AFailingStoreGivesNoSaveAndTheSwitchOff) {
  // Takes the place of the store that SetUp installed. Reads fall back to no save and a switch
  // that is off, and writes drop the failure instead of passing it to the caller.
  Preferences::setInstance(std::make_shared<test::FailingPreferences>());
  EXPECT_EQ(run(WorldSaveService::load()), std::nullopt);
  EXPECT_FALSE(run(WorldSaveService::persistEnabled()));
  EXPECT_NO_THROW(run(WorldSaveService::save(WorldSaveData{})));
  EXPECT_NO_THROW(run(WorldSaveService::setPersist(true)));
  EXPECT_NO_THROW(run(WorldSaveService::clear()));
}

}  // namespace
}  // namespace zv::world
