/*
 * Checks how a save file is written, backed up, listed and deleted in the save folder. A write
 * goes to a temporary file first, the readable old save becomes the backup, and a rename puts the
 * new text in place, so a refused step leaves the old save readable. The sandbox supplies files in
 * which single paths can be made to fail, and one last test repeats the replacement on the real
 * disk.
 */
#include "services/story_save_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/file_system.h"
#include "game/story/story_state.h"
#include "services/story_save_models.h"
#include "support/story_save_sandbox.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// The text carries its time of saving. Tests that build the same save twice and compare the texts
// rely on the sandbox clock standing still in between.
std::string saveWithFlag(const std::string& flag) { return encodeStorySave(StoryState::initial().withFlag(flag)); }

class StorySaveIoTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) { saves.run(writeStorySave(name, text)); }

  test::StorySaveSandbox saves;
};

TEST_F(StorySaveIoTest, TheFolderIsMadeBesideTheDatabaseFolder) {
  EXPECT_FALSE(saves.files().exists(saves.folder()));
  // Asking for the folder creates it, which the check before and the check after this line show
  // together.
  EXPECT_EQ(_savesDir(), saves.folder());
  EXPECT_TRUE(saves.files().isDirectory(saves.folder()));
  EXPECT_EQ(saves.run(readStorySave("story_autosave.json")), std::nullopt);
}

TEST_F(StorySaveIoTest, OverwritingKeepsTheOldSaveAsItsBackupAndLeavesNoTemporaryFile) {
  const auto first = saveWithFlag("first");
  const auto second = saveWithFlag("second");
  write("slot_1.json", first);
  // Nothing was replaced by the first write, so not even the backup folder is there yet.
  EXPECT_FALSE(saves.has(".backup"));
  write("slot_1.json", second);
  EXPECT_EQ(saves.read("slot_1.json"), second);
  EXPECT_EQ(saves.read(".backup/slot_1.json.bak"), first);
  EXPECT_EQ(saves.run(readStorySaveBackup("slot_1.json")), first);
  EXPECT_FALSE(saves.has("slot_1.json.tmp"));
}

TEST_F(StorySaveIoTest, ADamagedTargetIsKeptAsideAndNeverReplacesTheGoodBackup) {
  const auto good = saveWithFlag("good");
  // Valid JSON, but lastPlayedAt is not a time. A syntax check alone would take this for a good
  // save and let it overwrite the backup.
  saves.put("story_autosave.json", "{\"state\": {\"lastPlayedAt\": \"yesterday\"}}");
  saves.put(".backup/story_autosave.json.bak", good);
  const auto next = saveWithFlag("next");
  write("story_autosave.json", next);
  EXPECT_EQ(saves.read("story_autosave.json"), next);
  // The good backup stays, and the damaged text is kept under a name of its own, so neither is
  // lost.
  EXPECT_EQ(saves.read(".backup/story_autosave.json.bak"), good);
  EXPECT_EQ(saves.read(".backup/story_autosave.json.corrupt"), "{\"state\": {\"lastPlayedAt\": \"yesterday\"}}");
}

TEST_F(StorySaveIoTest, ABackupThatCannotBeMadeDoesNotStopTheSave) {
  write("slot_2.json", saveWithFlag("old"));
  // Failing to make a backup must not cost the player the new save, so the write goes on without
  // one.
  saves.refuse(".backup");
  write("slot_2.json", saveWithFlag("new"));
  EXPECT_EQ(saves.read("slot_2.json"), saveWithFlag("new"));
  EXPECT_FALSE(saves.has(".backup/slot_2.json.bak"));
}

// Where the platform refuses the write, and what it must leave behind.
struct RefusedWriteCase {
  const char* name;
  const char* refused;  // relative to the save folder
  friend void PrintTo(const RefusedWriteCase& c, std::ostream* out) { *out << c.name; }
};

class StorySaveIoRefusedWrite : public StorySaveIoTest, public ::testing::WithParamInterface<RefusedWriteCase> {};

// The caller has to learn of the failure, and the old save must still be the one that is read.
TEST_P(StorySaveIoRefusedWrite, ReachesTheCallerAndLeavesTheSaveAsItWas) {
  const auto old = saveWithFlag("old");
  write("story_autosave.json", old);
  saves.refuse(GetParam().refused);
  EXPECT_THROW(write("story_autosave.json", saveWithFlag("new")), FileSystemError);
  EXPECT_EQ(saves.read("story_autosave.json"), old);
  EXPECT_EQ(saves.run(readStorySave("story_autosave.json")), old);
}

// The two cases refuse the two steps in turn: writing the temporary file, then renaming it over
// the save.
INSTANTIATE_TEST_SUITE_P(Steps, StorySaveIoRefusedWrite,
                         ::testing::Values(RefusedWriteCase{"TemporaryFile", "story_autosave.json.tmp"},
                                           RefusedWriteCase{"Rename", "story_autosave.json"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorySaveIoTest, AFailedRenameTakesItsTemporaryFileAway) {
  write("slot_3.json", saveWithFlag("old"));
  saves.refuse("slot_3.json");
  EXPECT_THROW(write("slot_3.json", saveWithFlag("new")), FileSystemError);
  EXPECT_FALSE(saves.has("slot_3.json.tmp"));
}

TEST_F(StorySaveIoTest, ListsOnlyTheJsonFilesDirectlyInTheFolder) {
  // Listing a folder that does not exist gives an empty list and, unlike a write, does not create
  // the folder.
  EXPECT_TRUE(saves.run(listStorySaveFiles()).empty());
  EXPECT_FALSE(saves.files().exists(saves.folder()));
  saves.put("slot_2.json", "{}");
  saves.put("story_autosave.json", "{}");
  saves.put("story_autosave.json.tmp", "{}");
  saves.put(".demo_split_done", "done");
  saves.put(".backup/slot_1.json.bak", "{}");
  // A directory whose name ends in .json must be skipped, since it cannot be read as a save.
  saves.files().createDirectories(saves.pathOf("folder.json"));
  EXPECT_EQ(saves.run(listStorySaveFiles()), (std::vector<std::string>{"slot_2.json", "story_autosave.json"}));
}

TEST_F(StorySaveIoTest, DeletingKeepsTheBackupAndAMissingFileIsNoError) {
  write("slot_4.json", saveWithFlag("a"));
  // The second write moves the text with flag a into the backup. The backup therefore holds a, not
  // b, after the deletion.
  write("slot_4.json", saveWithFlag("b"));
  saves.run(deleteStorySave("slot_4.json"));
  saves.run(deleteStorySave("slot_4.json"));
  EXPECT_FALSE(saves.has("slot_4.json"));
  EXPECT_EQ(saves.read(".backup/slot_4.json.bak"), saveWithFlag("a"));
}

// Names with a parent step or a subfolder are refused for reading as well as for writing, and no
// file appears beside the save folder.
TEST_F(StorySaveIoTest, ANameThatWouldLeaveTheFolderIsRefused) {
  for (const char* name : {"../escape.json", "", "..", "sub/slot_1.json"}) {
    EXPECT_THROW(write(name, "{}"), FileSystemError) << name;
    EXPECT_THROW(saves.run(readStorySave(name)), FileSystemError) << name;
  }
  EXPECT_FALSE(saves.files().exists(saves.folder().parent_path() / "escape.json"));
}

// The real disk: the flushed temporary file and the rename over an existing save.
TEST(StorySaveIoOnDisk, ReplacesTheFileAndKeepsItsBackup) {
  test::DatabaseSandbox sandbox;
  const auto folder = sandbox.dataHome() / "ZephynVantor" / "story_saves";
  const auto first = saveWithFlag("first");
  const auto second = saveWithFlag("second");
  sandbox.run(writeStorySave("story_autosave.json", first));
  // Only this second write has an existing file to replace, so it is the one that exercises the
  // backup and the rename over a save.
  sandbox.run(writeStorySave("story_autosave.json", second));
  LocalFileSystem disk;
  EXPECT_EQ(disk.readText(folder / "story_autosave.json"), second);
  EXPECT_EQ(disk.readText(folder / ".backup" / "story_autosave.json.bak"), first);
  EXPECT_FALSE(disk.exists(folder / "story_autosave.json.tmp"));
}

}  // namespace
}  // namespace zv
