#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// A file operation that the platform refused; the text names the path and the reason.
class FileSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DirectoryEntry {
  std::string name;  // the entry's own name, without its folder
  bool isFile = false;
  bool isDirectory = false;
};

// An advisory lock on a file, held until the object is destroyed. It tells running copies of the
// program apart from leftovers: a file that a live process still uses holds its lock.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class LockMode { Shared, Exclusive };

// The local file system beyond the read-only asset bundle: save folders, the database folder, the
// one-shot auto-test file. Queries never throw (a missing path answers false, empty or nullopt);
// changes throw FileSystemError when the platform refuses them.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual bool exists(const std::filesystem::path& path) const = 0;
  virtual bool isFile(const std::filesystem::path& path) const = 0;
  virtual bool isDirectory(const std::filesystem::path& path) const = 0;
  virtual std::optional<std::uint64_t> fileSize(const std::filesystem::path& path) const = 0;
  // Microseconds since the epoch, on the same scale as Clock::epochMicros.
  virtual std::optional<std::int64_t> lastModifiedMicros(const std::filesystem::path& path) const = 0;
  // The direct entries of a folder, sorted by name; empty when the folder does not exist.
  virtual std::vector<DirectoryEntry> list(const std::filesystem::path& folder) const = 0;

  virtual std::string readText(const std::filesystem::path& path) const = 0;
  // Creates or replaces the file; its folder must exist.
  virtual void writeText(const std::filesystem::path& path, std::string_view text) = 0;
  // writeText that returns only once the text is on the disk itself, so that a crash or a power
  // cut right after it keeps the file whole.
  virtual void writeTextFlushed(const std::filesystem::path& path, std::string_view text) = 0;
  // Copies the file to `to`, replacing `to` when it exists; the folder of `to` must exist.
  virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Replaces `to` when it exists.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // False when there was no such file.
  virtual bool removeFile(const std::filesystem::path& path) = 0;
  // Removes a folder with everything inside (or a single file); false when nothing was there.
  virtual bool removeAll(const std::filesystem::path& path) = 0;
  // Creates the folder and every missing parent; false when it already existed.
  virtual bool createDirectories(const std::filesystem::path& path) = 0;

  // Takes a lock on the file without waiting, creating an empty file when none exists. Null when
  // another holder's lock conflicts (any lock against Exclusive, an Exclusive one against Shared)
  // or when the file cannot be opened.
  virtual std::unique_ptr<FileLock> tryLock(const std::filesystem::path& path, LockMode mode) = 0;

  // The process-wide file system: the real disk unless replaced. Null restores the disk.
  // Process-wide because the disk is; used by loaders, saves and the app, never by rule code.
  static FileSystem& instance();
  static void setInstance(std::shared_ptr<FileSystem> fileSystem);
};

// The real disk, through std::filesystem. Locks are advisory whole-file locks that another
// process sees, so a running copy's files are told apart from abandoned ones.
class LocalFileSystem final : public FileSystem {
 public:
  bool exists(const std::filesystem::path& path) const override;
  bool isFile(const std::filesystem::path& path) const override;
  bool isDirectory(const std::filesystem::path& path) const override;
  std::optional<std::uint64_t> fileSize(const std::filesystem::path& path) const override;
  std::optional<std::int64_t> lastModifiedMicros(const std::filesystem::path& path) const override;
  std::vector<DirectoryEntry> list(const std::filesystem::path& folder) const override;
  std::string readText(const std::filesystem::path& path) const override;
  void writeText(const std::filesystem::path& path, std::string_view text) override;
  void writeTextFlushed(const std::filesystem::path& path, std::string_view text) override;
  void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool removeFile(const std::filesystem::path& path) override;
  bool removeAll(const std::filesystem::path& path) override;
  bool createDirectories(const std::filesystem::path& path) override;
  std::unique_ptr<FileLock> tryLock(const std::filesystem::path& path, LockMode mode) override;

  // Sets a file's modification time (tools and tests that age a file).
  static void setLastModifiedMicros(const std::filesystem::path& path, std::int64_t epochMicros);
};

// Files held in memory, for tests. Time stamps come from Clock::instance(). Paths are compared as
// given (lexically normalised), so tests use one spelling per file. A path can be made to refuse
// changes, to stand in for a file that the platform will not delete or replace.
class MemoryFileSystem final : public FileSystem {
 public:
  bool exists(const std::filesystem::path& path) const override;
  bool isFile(const std::filesystem::path& path) const override;
  bool isDirectory(const std::filesystem::path& path) const override;
  std::optional<std::uint64_t> fileSize(const std::filesystem::path& path) const override;
  std::optional<std::int64_t> lastModifiedMicros(const std::filesystem::path& path) const override;
  std::vector<DirectoryEntry> list(const std::filesystem::path& folder) const override;
  std::string readText(const std::filesystem::path& path) const override;
  void writeText(const std::filesystem::path& path, std::string_view text) override;
  void writeTextFlushed(const std::filesystem::path& path, std::string_view text) override;
  void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool removeFile(const std::filesystem::path& path) override;
  bool removeAll(const std::filesystem::path& path) override;
  bool createDirectories(const std::filesystem::path& path) override;
  std::unique_ptr<FileLock> tryLock(const std::filesystem::path& path, LockMode mode) override;

  // Writes the file, creating its folders, with the given modification time.
  void addFile(const std::filesystem::path& path, std::string_view text,
               std::optional<std::int64_t> modifiedMicros = std::nullopt);
  void setLastModifiedMicros(const std::filesystem::path& path, std::int64_t epochMicros);
  // Changes to this path (and below it) throw FileSystemError from now on.
  void refuseChanges(const std::filesystem::path& path);

 private:
  struct File {
    std::string text;
    std::int64_t modifiedMicros = 0;
  };
  struct LockState {
    int shared = 0;
    bool exclusive = false;
  };
  class MemoryLock;
  static std::string key(const std::filesystem::path& path);
  void checkChangeAllowed(const std::string& path) const;
  void addParents(const std::string& path);

  std::map<std::string, File, std::less<>> _files;
  std::map<std::string, bool, std::less<>> _folders;  // value unused: an ordered set of folders
  std::vector<std::string> _refused;
  std::shared_ptr<std::map<std::string, LockState, std::less<>>> _locks =
      std::make_shared<std::map<std::string, LockState, std::less<>>>();
};

}  // namespace zv
