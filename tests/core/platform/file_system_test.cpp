/*
 * Holds the disk and the in-memory file system to one contract, so that code tested against memory
 * can expect the same results on disk. Each contract test runs once per kind, on a new instance
 * made by the case's factory, and works below a root folder inside a temporary folder. The tests
 * after the contract cover what belongs to one kind: the disk's time stamps, and paths that the
 * memory version is told to refuse.
 */
#include "core/platform/file_system.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/time/clock.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// The same contract for the disk (in a temporary folder) and for memory.
struct FileSystemKind {
  const char* name;
  std::function<std::shared_ptr<FileSystem>()> make;
  friend void PrintTo(const FileSystemKind& c, std::ostream* out) { *out << c.name; }
};

class FileSystemContract : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  // The root is created for both kinds, since writing into a missing folder is an error in this
  // contract.
  void SetUp() override {
    files = GetParam().make();
    root = temp.path() / "root";
    files->createDirectories(root);
  }
  // Declared before files, so it is destroyed after it and the folder outlives the file system
  // that works in it.
  test::TempFolder temp;
  std::shared_ptr<FileSystem> files;
  fs::path root;
};

TEST_P(FileSystemContract, WritesReadsRenamesAndDeletes) {
  const auto a = root / "a.json";
  const auto b = root / "b.json";
  files->writeText(a, "first");
  files->writeText(a, "second");
  EXPECT_EQ(files->readText(a), "second");
  EXPECT_EQ(files->fileSize(a), 6u);
  files->rename(a, b);
  EXPECT_FALSE(files->exists(a));
  EXPECT_EQ(files->readText(b), "second");
  EXPECT_TRUE(files->removeFile(b));
  // Removing a missing file returns false without throwing. Reading one throws, and asking for its
  // size gives no value.
  EXPECT_FALSE(files->removeFile(b));
  EXPECT_THROW(files->readText(b), FileSystemError);
  EXPECT_EQ(files->fileSize(b), std::nullopt);
}

TEST_P(FileSystemContract, WritingIntoAMissingFolderFails) {
  EXPECT_THROW(files->writeText(root / "missing" / "x.txt", "x"), FileSystemError);
  EXPECT_THROW(files->writeTextFlushed(root / "missing" / "x.txt", "x"), FileSystemError);
}

TEST_P(FileSystemContract, AFlushedWriteCreatesAndReplacesTheWholeFile) {
  const auto path = root / "save.json.tmp";
  files->writeTextFlushed(path, "a longer first text");
  // The second text is shorter on purpose: if the file were not cut, the end of the first text
  // would remain behind "short".
  files->writeTextFlushed(path, "short");
  EXPECT_EQ(files->readText(path), "short");
  files->writeTextFlushed(path, "");
  EXPECT_EQ(files->readText(path), "");
}

TEST_P(FileSystemContract, CopyReplacesItsTargetAndKeepsTheSource) {
  const auto source = root / "save.json";
  const auto copy = root / "save.json.bak";
  files->writeText(source, "new");
  files->writeText(copy, "older and longer");
  files->copyFile(source, copy);
  EXPECT_EQ(files->readText(copy), "new");
  EXPECT_EQ(files->readText(source), "new");
}

TEST_P(FileSystemContract, CopyFailsWithoutItsSourceOrItsTargetFolder) {
  files->writeText(root / "save.json", "x");
  EXPECT_THROW(files->copyFile(root / "missing.json", root / "copy.json"), FileSystemError);
  EXPECT_THROW(files->copyFile(root / "save.json", root / "missing" / "copy.json"), FileSystemError);
  // Neither failed copy may leave a file behind under the target name.
  EXPECT_FALSE(files->exists(root / "copy.json"));
}

TEST_P(FileSystemContract, ListsDirectEntriesSortedAndRemovesFoldersWithContent) {
  files->createDirectories(root / "saves" / "deep");
  files->writeText(root / "saves" / "deep" / "slot.json", "{}");
  files->writeText(root / "z.db", "");
  files->writeText(root / "a.db", "");
  const auto entries = files->list(root);
  // Three entries, because what lies inside saves is not listed. Files and folders are sorted
  // together by name, so saves stands between a.db and z.db although it was created first.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.db");
  EXPECT_TRUE(entries[0].isFile);
  EXPECT_EQ(entries[1].name, "saves");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "z.db");
  EXPECT_TRUE(files->removeAll(root / "saves"));
  EXPECT_FALSE(files->exists(root / "saves" / "deep" / "slot.json"));
  EXPECT_FALSE(files->removeAll(root / "saves"));
  // A missing folder lists as empty instead of throwing.
  EXPECT_TRUE(files->list(root / "nowhere").empty());
}

TEST_P(FileSystemContract, AnExclusiveLockWaitsForEveryOtherHolder) {
  const auto path = root / "held.db";
  auto shared = files->tryLock(path, LockMode::Shared);
  ASSERT_NE(shared, nullptr);
  // The file did not exist before, so taking the lock has created it.
  EXPECT_TRUE(files->isFile(path));
  // This second shared lock is a temporary and is released at the end of the statement. Only the
  // lock in shared then blocks the exclusive attempt below, and its reset must come before the
  // exclusive lock can succeed.
  EXPECT_NE(files->tryLock(path, LockMode::Shared), nullptr);
  EXPECT_EQ(files->tryLock(path, LockMode::Exclusive), nullptr);
  shared.reset();
  auto exclusive = files->tryLock(path, LockMode::Exclusive);
  ASSERT_NE(exclusive, nullptr);
  EXPECT_EQ(files->tryLock(path, LockMode::Shared), nullptr);
}

TEST_P(FileSystemContract, ModificationTimeIsOnTheClocksScale) {
  const auto path = root / "aged.json";
  files->writeText(path, "x");
  const auto stamp = files->lastModifiedMicros(path);
  ASSERT_TRUE(stamp.has_value());
  // Setting a time stamp is not part of the common interface, so the test finds out the kind and
  // uses that kind's own setter. Reading back goes through the interface for both.
  if (auto* memory = dynamic_cast<MemoryFileSystem*>(files.get())) memory->setLastModifiedMicros(path, 5'000'000);
  if (dynamic_cast<LocalFileSystem*>(files.get())) LocalFileSystem::setLastModifiedMicros(path, 5'000'000);
  EXPECT_EQ(files->lastModifiedMicros(path), 5'000'000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSystemContract,
                         ::testing::Values(FileSystemKind{"Disk", [] { return std::make_shared<LocalFileSystem>(); }},
                                           FileSystemKind{"Memory",
                                                          [] { return std::make_shared<MemoryFileSystem>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalFileSystem, ModificationTimeMatchesTheSystemClock) {
  test::TempFolder temp;
  LocalFileSystem files;
  const auto before = SystemClock().epochMicros();
  files.writeText(temp.path() / "now.txt", "x");
  const auto stamp = files.lastModifiedMicros(temp.path() / "now.txt");
  ASSERT_TRUE(stamp.has_value());
  // Allows 5e6 microseconds, which is five seconds, between the clock and the file's stamp. A file
  // clock may count from another epoch than the system clock, and a missing conversion would be
  // off by far more.
  EXPECT_NEAR(static_cast<double>(*stamp), static_cast<double>(before), 5e6);
}

TEST(MemoryFileSystem, RefusedPathsThrowAndStayUnchanged) {
  MemoryFileSystem files;
  files.addFile("/data/story_saves/slot_1.json", "{}");
  // Refusing a folder covers the files below it as well, so both the folder and the single file
  // must survive.
  files.refuseChanges("/data/story_saves");
  EXPECT_THROW(files.removeAll("/data/story_saves"), FileSystemError);
  EXPECT_THROW(files.removeFile("/data/story_saves/slot_1.json"), FileSystemError);
  EXPECT_EQ(files.readText("/data/story_saves/slot_1.json"), "{}");
}

TEST(MemoryFileSystem, ARefusedTargetTakesNoCopyAndNoWrite) {
  MemoryFileSystem files;
  files.addFile("/saves/a.json", "new");
  files.addFile("/saves/b.json", "old");
  // Only b.json is refused, not its folder, so c.json can still be created next to it.
  files.refuseChanges("/saves/b.json");
  EXPECT_THROW(files.copyFile("/saves/a.json", "/saves/b.json"), FileSystemError);
  EXPECT_THROW(files.writeTextFlushed("/saves/b.json", "new"), FileSystemError);
  EXPECT_EQ(files.readText("/saves/b.json"), "old");
  // Only the target counts: a refused file can still be copied elsewhere.
  files.copyFile("/saves/b.json", "/saves/c.json");
  EXPECT_EQ(files.readText("/saves/c.json"), "old");
}

}  // namespace
}  // namespace zv
