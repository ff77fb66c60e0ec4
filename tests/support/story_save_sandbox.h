#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "core/platform/file_system.h"
#include "data/database_helper.h"
#include "data/sql_connection.h"
#include "support/database_sandbox.h"

namespace zv::test {

// A private world for the story saves: the database sandbox (its folder fixes where the saves
// live, and it holds the legacy story tables), the save folder in memory, a virtual scheduler and
// a log capture. Everything is restored when it goes.
class StorySaveSandbox {
 public:
  StorySaveSandbox() { FileSystem::setInstance(_files); }
  StorySaveSandbox(const StorySaveSandbox&) = delete;  // installs and restores process-wide services
  StorySaveSandbox& operator=(const StorySaveSandbox&) = delete;
  ~StorySaveSandbox() { FileSystem::setInstance(nullptr); }

  std::filesystem::path folder() const { return _database.dataHome() / "ZephynVantor" / "story_saves"; }
  std::filesystem::path pathOf(std::string_view name) const { return folder() / std::string(name); }

  MemoryFileSystem& files() { return *_files; }
  VirtualScheduler& scheduler() { return _scheduler; }
  DatabaseSandbox& database() { return _database; }
  log::ScopedCapture& log() { return _capture; }

  // The text of a file in the save folder (a relative path, ".backup/x.bak" included), or none.
  std::optional<std::string> read(const std::filesystem::path& name) const {
    const auto path = folder() / name;
    if (!_files->isFile(path)) return std::nullopt;
    return _files->readText(path);
  }
  Json readJson(const std::filesystem::path& name) const { return parseJson(read(name).value()); }
  bool has(const std::filesystem::path& name) const { return _files->exists(folder() / name); }
  void put(const std::filesystem::path& name, std::string_view text) { _files->addFile(folder() / name, text); }
  void refuse(const std::filesystem::path& name) { _files->refuseChanges(folder() / name); }

  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(_scheduler, std::move(task));
  }

  // Runs `body` on the local database (creating and migrating it first).
  void withDatabase(const std::function<void(SqlConnection&)>& body) {
    _database.run(DatabaseHelper::instance().transaction(body));
  }

 private:
  DatabaseSandbox _database;
  std::shared_ptr<MemoryFileSystem> _files = std::make_shared<MemoryFileSystem>();
  VirtualScheduler _scheduler;
  log::ScopedCapture _capture;
};

}  // namespace zv::test
