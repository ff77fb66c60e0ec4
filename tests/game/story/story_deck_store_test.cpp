/*
 * Saves story deck names and an optional active name through the preferences store, then checks
 * what loads back, including when the store is empty, holds values of the wrong type or fails. The
 * fixture installs an in-memory store as the global Preferences instance. Its helpers run the
 * asynchronous calls to completion on a virtual scheduler, so the tests read as synchronous code
 * and can also inspect the raw keys.
 */
#include "game/story/story_deck_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "support/failing_preferences.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

class StoryDeckStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::setInstance(preferences); }
  void TearDown() override { Preferences::setInstance(nullptr); }

  StoryDecks load() { return runToCompletion(scheduler, StoryDeckStore::load()); }
  void persist(Names names, std::optional<std::string> active) {
    runToCompletion(scheduler, StoryDeckStore::persist(std::move(names), std::move(active)));
  }
  std::optional<std::string> activeDeck() { return runToCompletion(scheduler, StoryDeckStore::activeDeck()); }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  VirtualScheduler scheduler;
};

TEST_F(StoryDeckStoreTest, NothingStoredLoadsNoDecks) {
  EXPECT_EQ(load(), StoryDecks{});
  EXPECT_EQ(activeDeck(), std::nullopt);
}

TEST_F(StoryDeckStoreTest, PersistedNamesAndActiveDeckLoadBack) {
  persist({"Ember Road", "Tidewatch"}, "Tidewatch");
  EXPECT_EQ(preferences->getStringList(StoryDeckStore::kNamesKey), (Names{"Ember Road", "Tidewatch"}));
  EXPECT_EQ(load(), (StoryDecks{{"Ember Road", "Tidewatch"}, "Tidewatch"}));
  EXPECT_EQ(activeDeck(), "Tidewatch");
}

TEST_F(StoryDeckStoreTest, AnEmptyOrMissingActiveNameRemovesTheKey) {
  // Both ways of saying "no active deck" are tried. Persisting a real name first puts the key
  // there, so its absence afterwards shows a removal.
  for (const std::optional<std::string>& active : {std::optional<std::string>(""), std::optional<std::string>()}) {
    persist({"Ember Road"}, "Ember Road");
    persist({"Ember Road"}, active);
    EXPECT_FALSE(preferences->contains(StoryDeckStore::kActiveKey));
    EXPECT_EQ(load(), (StoryDecks{{"Ember Road"}, std::nullopt}));
  }
}

TEST_F(StoryDeckStoreTest, AnEmptyListIsStoredAsAList) {
  persist({"Ember Road"}, "Ember Road");
  persist({}, std::nullopt);
  // load() gives the same result here as for an untouched store, so the raw list is checked too.
  EXPECT_EQ(preferences->getStringList(StoryDeckStore::kNamesKey), Names{});
  EXPECT_EQ(load(), StoryDecks{});
}

TEST_F(StoryDeckStoreTest, AStoredValueOfTheWrongTypeLoadsNoDecksAtAll) {
  preferences->setString(StoryDeckStore::kNamesKey, "Ember Road");
  preferences->setString(StoryDeckStore::kActiveKey, "Ember Road");
  EXPECT_EQ(load(), StoryDecks{});

  // The names are valid now and the active value is an int: one bad value discards the good list
  // as well.
  preferences->setStringList(StoryDeckStore::kNamesKey, {"Ember Road"});
  preferences->setInt(StoryDeckStore::kActiveKey, 1);
  EXPECT_EQ(load(), StoryDecks{});
  EXPECT_EQ(activeDeck(), std::nullopt);
}

// Uses no fixture, so the failing store must be installed and cleared by hand.
TEST(StoryDeckStoreFailingStore, FailuresFallBackWithoutALine) {
  Preferences::setInstance(std::make_shared<test::FailingPreferences>());
  VirtualScheduler scheduler;
  log::ScopedCapture capture;
  EXPECT_EQ(runToCompletion(scheduler, StoryDeckStore::load()), StoryDecks{});
  EXPECT_EQ(runToCompletion(scheduler, StoryDeckStore::activeDeck()), std::nullopt);
  EXPECT_NO_THROW(runToCompletion(scheduler, StoryDeckStore::persist({"Ember Road"}, "Ember Road")));
  EXPECT_TRUE(capture.lines().empty());
  Preferences::setInstance(nullptr);
}

}  // namespace
}  // namespace zv
