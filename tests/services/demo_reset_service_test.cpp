/*
 * Checks when a demo build wipes the local data and what happens if part of the wipe fails. In
 * demo mode maybeReset() compares the build id from the settings with the stored demo_build_id.
 * When they differ it clears the preferences, the database and the story saves, then stores the
 * new id. Because the id is stored after the clearing, a failure before that point leads to
 * another attempt on the next start. Tests choose the build with useBuild(), plant data with
 * leaveLocalData(), and watch preference access through a counting wrapper.
 */
#include "services/demo_reset_service.h"

#include <gtest/gtest.h>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "core/platform/file_system.h"
#include "data/database_helper.h"
#include "support/database_sandbox.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// Preferences that count every access and can refuse to clear.
class WatchedPreferences final : public Preferences {
 public:
  std::optional<std::string> getString(std::string_view key) const override {
    ++accesses;
    return inner.getString(key);
  }
  std::optional<std::int64_t> getInt(std::string_view key) const override {
    ++accesses;
    return inner.getInt(key);
  }
  std::optional<double> getDouble(std::string_view key) const override {
    ++accesses;
    return inner.getDouble(key);
  }
  std::optional<bool> getBool(std::string_view key) const override {
    ++accesses;
    return inner.getBool(key);
  }
  std::optional<std::vector<std::string>> getStringList(std::string_view key) const override {
    ++accesses;
    return inner.getStringList(key);
  }
  void setString(std::string_view key, std::string_view value) override {
    ++accesses;
    inner.setString(key, value);
  }
  void setInt(std::string_view key, std::int64_t value) override {
    ++accesses;
    inner.setInt(key, value);
  }
  void setDouble(std::string_view key, double value) override {
    ++accesses;
    inner.setDouble(key, value);
  }
  void setBool(std::string_view key, bool value) override {
    ++accesses;
    inner.setBool(key, value);
  }
  void setStringList(std::string_view key, const std::vector<std::string>& value) override {
    ++accesses;
    inner.setStringList(key, value);
  }
  bool contains(std::string_view key) const override {
    ++accesses;
    return inner.contains(key);
  }
  void remove(std::string_view key) override {
    ++accesses;
    inner.remove(key);
  }
  void clear() override {
    ++accesses;
    // Thrown before the inner store is touched, so a refused clear loses no value, the old build
    // id included.
    if (refuseClear) throw std::runtime_error("settings store is read-only");
    inner.clear();
  }

  // Public so that a test can look at the stored values without raising the access count.
  MemoryPreferences inner;
  // Mutable because the const getters count as accesses too.
  mutable int accesses = 0;
  bool refuseClear = false;
};

class DemoResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp() runs after the fixture's members are constructed, so this store replaces whatever
    // instance was set until then.
    Preferences::setInstance(preferences);
    useBuild("demo", "1767225600000");
  }
  // These instances are shared by the whole process; left in place, one test's build mode or file
  // system would carry over into the next.
  void TearDown() override {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    FileSystem::setInstance(nullptr);
  }

  void useBuild(const char* mode, const char* buildId) {
    BuildSettings settings;
    settings.appMode = mode;
    settings.demoBuildId = buildId;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    // Called after the settings are installed because the mode is taken from them; in the other
    // order the previous build's mode would remain in force.
    AppModeConfig::initialize();
  }
  bool reset() { return sandbox.run(DemoResetService::maybeReset()); }
  fs::path storySaves() const { return sandbox.dataHome() / "ZephynVantor" / "story_saves"; }
  // What an earlier run of the program left behind.
  void leaveLocalData() {
    // Saving a deck makes DatabaseHelper create the database file that a reset has to delete.
    sandbox.run(DatabaseHelper::instance().saveDeck({.deckName = "Mine", .kingCardId = "k"}));
    // Drops the helper as the end of a process would, so the reset meets a file left on disk and
    // not a database in use.
    DatabaseHelper::resetInstance();
    fs::create_directories(storySaves() / "profile_1");
    // Writes with LocalFileSystem directly, so the save is on the real disk whatever FileSystem
    // instance is set.
    LocalFileSystem().writeText(storySaves() / "profile_1" / "autosave.json", "{}");
    preferences->setString("ui_card_width", "120");
  }

  test::DatabaseSandbox sandbox;
  std::shared_ptr<WatchedPreferences> preferences = std::make_shared<WatchedPreferences>();
  log::ScopedCapture capture;
};

// No id is stored yet, which differs from any build id, so even a clean machine counts as a new
// build and logs the old id as null.
TEST_F(DemoResetTest, FirstRunOnACleanMachineResetsAndStoresTheBuildId) {
  EXPECT_TRUE(reset());
  EXPECT_TRUE(capture.contains("[DemoReset] New demo build detected (null → 1767225600000) — clearing local data"));
  EXPECT_TRUE(capture.contains("[DemoReset] Demo reset complete for build 1767225600000"));
  // There was no save folder to delete, and its absence is neither reported nor treated as a
  // failure.
  EXPECT_FALSE(capture.contains("story_saves"));
  EXPECT_FALSE(capture.contains("non-fatal"));
  EXPECT_EQ(preferences->getString("demo_build_id"), "1767225600000");
}

TEST_F(DemoResetTest, SameBuildAgainDeletesNothing) {
  // The first call stores the build id; the data is planted afterwards so that the second call has
  // something it could wrongly delete.
  reset();
  leaveLocalData();
  EXPECT_FALSE(reset());
  EXPECT_TRUE(fs::exists(sandbox.databasePath()));
  EXPECT_TRUE(fs::exists(storySaves() / "profile_1" / "autosave.json"));
  EXPECT_EQ(preferences->getString("ui_card_width"), "120");
}

TEST_F(DemoResetTest, NewBuildWipesPreferencesDatabaseAndStorySaves) {
  reset();
  leaveLocalData();
  // Only the build id changes. The mode stays "demo", so the differing id alone triggers the wipe.
  useBuild("demo", "1767225699999");
  capture.clear();
  EXPECT_TRUE(reset());
  EXPECT_FALSE(fs::exists(sandbox.databasePath()));
  EXPECT_FALSE(fs::exists(storySaves()));
  EXPECT_FALSE(preferences->contains("ui_card_width"));
  // The new id is there although all preferences were cleared, which works only because it is
  // written after the clear.
  EXPECT_EQ(preferences->getString("demo_build_id"), "1767225699999");
  EXPECT_TRUE(capture.contains("(1767225600000 → 1767225699999)"));
  EXPECT_TRUE(capture.contains("[DemoReset] Deleted story_saves folder: " + storySaves().string()));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database deleted: "));
  // The next start is a first run: a new database at version five with none of the old decks.
  EXPECT_EQ(sandbox.run(DatabaseHelper::instance().loadDeck("Mine")), std::nullopt);
}

TEST_F(DemoResetTest, DebugAndReleaseBuildsNeverTouchThePreferences) {
  for (const char* mode : {"debug", "release"}) {
    useBuild(mode, "1767225600000");
    // Zeroed after the build is set up, so only accesses made by reset() are counted.
    preferences->accesses = 0;
    EXPECT_FALSE(reset()) << mode;
    // The mode is checked before any preference is read: even a lookup of demo_build_id would make
    // the count 1.
    EXPECT_EQ(preferences->accesses, 0) << mode;
  }
  // Reads the inner store, so this check does not pass through the counter.
  EXPECT_FALSE(preferences->inner.contains("demo_build_id"));
}

TEST_F(DemoResetTest, StorySaveFolderThatCannotBeDeletedIsNonFatal) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->addFile(storySaves() / "slot_1.json", "{}");
  // Changes below the save folder are refused, which makes the deletion fail while the file can
  // still be seen.
  files->refuseChanges(storySaves());
  FileSystem::setInstance(files);
  // The reset still counts as done, and the id is stored below, so the next start with this build
  // does not try the folder again.
  EXPECT_TRUE(reset());
  EXPECT_TRUE(capture.contains("[DemoReset] Failed to delete story_saves folder (non-fatal): "));
  EXPECT_TRUE(files->exists(storySaves() / "slot_1.json"));
  EXPECT_EQ(preferences->getString("demo_build_id"), "1767225600000");
}

TEST_F(DemoResetTest, FailureBeforeTheIdIsStoredMeansTheNextStartResetsAgain) {
  preferences->setString("demo_build_id", "old");
  preferences->refuseClear = true;
  // The exception does not leave maybeReset(): it is logged, and the result is false, the same
  // value as when no reset was due.
  EXPECT_FALSE(reset());
  EXPECT_TRUE(capture.contains("[DemoReset] Reset failed (non-fatal): settings store is read-only"));
  // The old id still differs from the build's id, and that difference makes the next call try
  // again once clearing works.
  EXPECT_EQ(preferences->getString("demo_build_id"), "old");
  preferences->refuseClear = false;
  EXPECT_TRUE(reset());
}

}  // namespace
}  // namespace zv
