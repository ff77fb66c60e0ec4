#include "services/story_save_io.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "core/async/completer.h"
#include "core/platform/file_system.h"
#include "data/database_folders.h"
#include "data/database_helper.h"
#include "services/story_save_models.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kJsonSuffix = ".json";

fs::path savesFolder() {
  DatabaseHelper::initializeDatabaseFactory();
  return storySavesFolderBeside(DatabaseHelper::databaseDirectory());
}

// Names come from the program and from the folder's own listing; anything that could reach
// outside the folder is a bug, refused before it touches a file.
const std::string& plainName(const std::string& name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
  if (!plain) throw FileSystemError(fmt::format("Not a story save file name: \"{}\"", name));
  return name;
}

// The write of one name that runs now; the next write of that name waits for this one's end.
struct PendingWrite {
  std::uint64_t ticket = 0;
  Future<void> finished;
};

std::map<std::string, PendingWrite, std::less<>>& pendingWrites() {
  static std::map<std::string, PendingWrite, std::less<>> writes;
  return writes;
}

// One write's place in its name's queue. Ending it, however the write ended (done, failed or its
// task dropped), lets the next write of the name go ahead.
class WriteTurn {
 public:
  explicit WriteTurn(std::string name) : _name(std::move(name)), _ticket(nextTicket()) {
    auto& writes = pendingWrites();
    if (const auto it = writes.find(_name); it != writes.end()) _previous = it->second.finished;
    writes.insert_or_assign(_name, PendingWrite{_ticket, _finished.future()});
  }
  WriteTurn(const WriteTurn&) = delete;  // releases its name's queue once
  WriteTurn& operator=(const WriteTurn&) = delete;
  ~WriteTurn() {
    auto& writes = pendingWrites();
    if (const auto it = writes.find(_name); it != writes.end() && it->second.ticket == _ticket) writes.erase(it);
    _finished.complete();
  }

  // The write this one waits for; invalid or finished when the name is free.
  const Future<void>& previous() const { return _previous; }

 private:
  static std::uint64_t nextTicket() {
    static std::uint64_t ticket = 0;
    return ++ticket;
  }

  std::string _name;
  std::uint64_t _ticket;
  Completer<void> _finished;
  Future<void> _previous;
};

// Keeps the file that is about to be replaced: a good save as the backup, a damaged one beside it,
// so the last good copy is never overwritten by a file that would not load.
void keepOldCopy(FileSystem& files, const fs::path& folder, const std::string& name) {
  const auto target = folder / name;
  if (!files.isFile(target)) return;
  try {
    const auto old = files.readText(target);
    if (isBlankText(old)) return;
    files.createDirectories(folder / kStoryBackupFolderName);
    const auto copy = isReadableStorySave(old) ? storySaveBackupPath(name) : storySaveCorruptPath(name);
    files.copyFile(target, folder / copy);
  } catch (const std::exception&) {
    // A copy that cannot be made never stops the save itself.
  }
}

void replaceFile(const std::string& name, std::string_view text) {
  auto& files = FileSystem::instance();
  const auto folder = _savesDir();
  keepOldCopy(files, folder, name);
  const auto temporary = folder / (name + std::string(kTemporarySuffix));
  try {
    files.writeTextFlushed(temporary, text);
    files.rename(temporary, folder / name);
  } catch (const std::exception&) {
    try {
      files.removeFile(temporary);
    } catch (const std::exception&) {
      // Left for the next write of the name, which replaces it.
    }
    throw;
  }
}

}  // namespace

fs::path _savesDir() {
  const auto folder = savesFolder();
  FileSystem::instance().createDirectories(folder);
  return folder;
}

Task<std::optional<std::string>> readStorySave(std::string name) {
  const auto path = _savesDir() / plainName(name);
  auto& files = FileSystem::instance();
  if (!files.isFile(path)) co_return std::nullopt;
  co_return files.readText(path);
}

Task<void> writeStorySave(std::string name, std::string text) {
  plainName(name);
  WriteTurn turn(name);
  if (turn.previous().valid() && !turn.previous().isCompleted()) co_await turn.previous();
  replaceFile(name, text);
}

Task<void> deleteStorySave(std::string name) {
  const auto path = _savesDir() / plainName(name);
  auto& files = FileSystem::instance();
  if (files.isFile(path)) files.removeFile(path);
  co_return;
}

Task<std::vector<std::string>> listStorySaveFiles() {
  std::vector<std::string> names;
  for (const auto& entry : FileSystem::instance().list(savesFolder())) {
    if (entry.isFile && entry.name.ends_with(kJsonSuffix)) names.push_back(entry.name);
  }
  co_return names;
}

Task<std::optional<std::string>> readStorySaveBackup(std::string name) {
  const auto path = _savesDir() / storySaveBackupPath(plainName(name));
  auto& files = FileSystem::instance();
  if (!files.isFile(path)) co_return std::nullopt;
  co_return files.readText(path);
}

fs::path storySaveBackupPath(std::string_view name) {
  return fs::path(kStoryBackupFolderName) / (std::string(name) + ".bak");
}

fs::path storySaveCorruptPath(std::string_view name) {
  return fs::path(kStoryBackupFolderName) / (std::string(name) + ".corrupt");
}

}  // namespace zv
