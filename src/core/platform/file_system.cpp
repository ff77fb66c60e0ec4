/*
 * Carries out file queries, changes and locks in two ways: on the real disk, and in maps held in
 * memory. Callers reach the installed one through FileSystem::instance(), which starts out as the
 * disk. The disk queries use the error_code overloads and turn an error into false, nullopt or a
 * shorter list, while most disk changes hand the error to fail(), which throws. The memory version
 * first turns a path into text with key(), and its files, folders, locks and refused paths are all
 * matched by that text.
 */
#include "core/platform/file_system.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "core/time/clock.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#else
#include <io.h>

#include <cstdio>
#endif

namespace zv {
namespace {

namespace fs = std::filesystem;

// Created on the first call and returned by reference, so that setInstance can assign to the same
// pointer that instance() reads.
std::shared_ptr<FileSystem>& installedFileSystem() {
  static std::shared_ptr<FileSystem> fileSystem = std::make_shared<LocalFileSystem>();
  return fileSystem;
}

[[noreturn]] void fail(std::string_view what, const fs::path& path, const std::error_code& ec) {
  throw FileSystemError(fmt::format("{} {}: {}", what, path.string(), ec.message()));
}

#if !defined(_WIN32)
// A whole-file lock through flock: other processes see it, and it is released when the
// descriptor closes, so a crashed process never leaves a stale lock behind.
class DescriptorLock final : public FileLock {
 public:
  // Takes over a descriptor that tryLock has already locked; from here on only the destructor
  // closes it.
  explicit DescriptorLock(int fd) : _fd(fd) {}
  DescriptorLock(const DescriptorLock&) = delete;  // owns the descriptor
  DescriptorLock& operator=(const DescriptorLock&) = delete;
  ~DescriptorLock() override { ::close(_fd); }

 private:
  int _fd;
};
#else
// Windows refuses to delete or replace a file that a process holds open, which already keeps a
// running copy's files safe; the lock only has to exist.
class DescriptorLock final : public FileLock {};
#endif

}  // namespace

FileSystem& FileSystem::instance() { return *installedFileSystem(); }

// The replaced file system is released here, so a reference obtained earlier from instance()
// dangles unless someone else still owns the object.
void FileSystem::setInstance(std::shared_ptr<FileSystem> fileSystem) {
  installedFileSystem() = fileSystem ? std::move(fileSystem) : std::make_shared<LocalFileSystem>();
}

bool LocalFileSystem::exists(const fs::path& path) const {
  // The overload with an error code does not throw on a file system error; a path that cannot be
  // examined therefore reads as missing.
  std::error_code ec;
  return fs::exists(path, ec);
}

bool LocalFileSystem::isFile(const fs::path& path) const {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool LocalFileSystem::isDirectory(const fs::path& path) const {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::optional<std::uint64_t> LocalFileSystem::fileSize(const fs::path& path) const {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // On failure file_size returns the largest value of its type, so the error has to be checked
  // before the size is used.
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

std::optional<std::int64_t> LocalFileSystem::lastModifiedMicros(const fs::path& path) const {
  std::error_code ec;
  const auto stamp = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock's epoch differs between standard libraries; going through the system clock
  // gives microseconds since the Unix epoch.
  const auto system = std::chrono::file_clock::to_sys(stamp);
  return std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count();
}

void LocalFileSystem::setLastModifiedMicros(const fs::path& path, std::int64_t epochMicros) {
  const std::chrono::sys_time<std::chrono::microseconds> system{std::chrono::microseconds(epochMicros)};
  std::error_code ec;
  fs::last_write_time(path, std::chrono::file_clock::from_sys(system), ec);
  if (ec) fail("Cannot set the time of", path, ec);
}

std::vector<DirectoryEntry> LocalFileSystem::list(const fs::path& folder) const {
  std::vector<DirectoryEntry> out;
  std::error_code ec;
  // A folder that cannot be opened sets ec at once and gives an empty list. An error while
  // advancing ends the loop and keeps the entries found so far.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // A separate error code keeps one unreadable entry from ending the loop through ec; such an
    // entry is listed as neither file nor folder.
    std::error_code kindError;
    out.push_back({it->path().filename().string(), it->is_regular_file(kindError), it->is_directory(kindError)});
  }
  // directory_iterator promises no order, so the sort is what makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

std::string LocalFileSystem::readText(const fs::path& path) const {
  // Binary mode keeps the bytes as they are; text mode would translate line ends on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileSystemError(fmt::format("Cannot read {}", path.string()));
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw FileSystemError(fmt::format("Cannot read {}", path.string()));
  return text;
}

void LocalFileSystem::writeText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw FileSystemError(fmt::format("Cannot write {}", path.string()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Pushes the buffered text out before the check below. Left to the destructor, a failed write
  // such as one on a full disk would go unnoticed.
  out.flush();
  if (!out) throw FileSystemError(fmt::format("Cannot write {}", path.string()));
}

void LocalFileSystem::writeTextFlushed(const fs::path& path, std::string_view text) {
#if !defined(_WIN32)
  // O_TRUNC empties an existing file straight away, so a failure further down leaves it empty or
  // partly written, not with its old text.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw FileSystemError(fmt::format("Cannot write {}: {}", path.string(), std::strerror(errno)));
  std::size_t written = 0;
  // write may take fewer bytes than offered. If it takes 4096 of 10000, the next round starts at
  // offset 4096 with 5904 left.
  while (written < text.size()) {
    const auto n = ::write(fd, text.data() + written, text.size() - written);
    // A signal arrived before anything was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close can overwrite errno, and the message would then name the wrong
      // reason.
      const int error = errno;
      ::close(fd);
      throw FileSystemError(fmt::format("Cannot write {}: {}", path.string(), std::strerror(error)));
    }
    written += static_cast<std::size_t>(n);
  }
  // A successful write may only have reached the system's cache; fsync waits until the data is
  // handed to the disk.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileSystemError(fmt::format("Cannot flush {}: {}", path.string(), std::strerror(error)));
  }
  // Some file systems report a write error only on close, so this result counts as well.
  if (::close(fd) != 0) throw FileSystemError(fmt::format("Cannot write {}: {}", path.string(), std::strerror(errno)));
#else
  std::FILE* file = ::_wfopen(path.c_str(), L"wb");
  if (file == nullptr) throw FileSystemError(fmt::format("Cannot write {}", path.string()));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The order matters: fflush moves the C library's buffer to the system, and only then can
  // _commit send it to the disk. The chain stops at the first step that fails.
  const bool flushed = written && std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
  // Runs whatever happened before, so the file handle is released ahead of either throw.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) throw FileSystemError(fmt::format("Cannot write {}", path.string()));
  if (!flushed) throw FileSystemError(fmt::format("Cannot flush {}", path.string()));
#endif
}

void LocalFileSystem::copyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) fail("Cannot copy", from, ec);
}

void LocalFileSystem::rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) fail("Cannot rename", from, ec);
}

bool LocalFileSystem::removeFile(const fs::path& path) {
  std::error_code ec;
  const bool removed = fs::remove(path, ec);
  if (ec) fail("Cannot delete", path, ec);
  return removed;
}

bool LocalFileSystem::removeAll(const fs::path& path) {
  std::error_code ec;
  // The result is the number of entries removed, 0 for a missing path. On an error it is a huge
  // value, so ec is checked before the comparison.
  const auto removed = fs::remove_all(path, ec);
  if (ec) fail("Cannot delete", path, ec);
  return removed > 0;
}

bool LocalFileSystem::createDirectories(const fs::path& path) {
  std::error_code ec;
  const bool created = fs::create_directories(path, ec);
  if (ec) fail("Cannot create folder", path, ec);
  return created;
}

std::unique_ptr<FileLock> LocalFileSystem::tryLock(const fs::path& path, LockMode mode) {
#if !defined(_WIN32)
  // There is no O_TRUNC, so locking an existing file leaves its text alone. O_CLOEXEC keeps a
  // started program from inheriting the descriptor, which would hold the lock after this process
  // has let go.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  // LOCK_NB makes flock fail at once instead of waiting. The lock belongs to this one open call,
  // so a second tryLock within the same process can conflict too.
  if (::flock(fd, (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DescriptorLock>(fd);
#else
  (void)mode;
  // Append mode creates a missing file without emptying an existing one.
  std::ofstream touch(path, std::ios::app);
  if (!touch) return nullptr;
  return std::make_unique<DescriptorLock>();
#endif
}

// ---- MemoryFileSystem ----

class MemoryFileSystem::MemoryLock final : public FileLock {
 public:
  // Records a hold that tryLock has already entered in the map. Sharing the map lets a lock
  // outlive its file system and still release correctly.
  MemoryLock(std::shared_ptr<std::map<std::string, LockState, std::less<>>> locks, std::string path, LockMode mode)
      : _locks(std::move(locks)), _path(std::move(path)), _mode(mode) {}
  MemoryLock(const MemoryLock&) = delete;  // releases its entry once
  MemoryLock& operator=(const MemoryLock&) = delete;
  ~MemoryLock() override {
    auto& state = (*_locks)[_path];
    if (_mode == LockMode::Exclusive)
      state.exclusive = false;
    else
      --state.shared;
  }

 private:
  std::shared_ptr<std::map<std::string, LockState, std::less<>>> _locks;
  std::string _path;
  LockMode _mode;
};

// Gives each path one spelling for the maps: "/a/./b/../c/" is normalised to "/a/c/" and then
// loses its last slash, giving "/a/c". The size test keeps the root "/" from becoming empty. The
// work is purely on text, so a relative path stays relative.
std::string MemoryFileSystem::key(const fs::path& path) {
  auto text = path.lexically_normal().generic_string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void MemoryFileSystem::checkChangeAllowed(const std::string& path) const {
  // The added slash limits the match to whole folder names: refusing "/save" covers "/save/a.txt"
  // but not "/saves".
  for (const auto& refused : _refused) {
    if (path == refused || path.rfind(refused + "/", 0) == 0)
      throw FileSystemError(fmt::format("Cannot change {}: permission denied", path));
  }
}

// Records the folders above the path, not the path itself: "/a/b/c.txt" adds "/a/b", "/a" and "/".
void MemoryFileSystem::addParents(const std::string& path) {
  for (auto parent = fs::path(path).parent_path(); !parent.empty(); parent = parent.parent_path()) {
    _folders[key(parent)] = true;
    // The parent of "/" is "/" again, so without this stop an absolute path would loop forever. A
    // relative path ends when its parent is empty.
    if (parent == parent.root_path()) break;
  }
}

bool MemoryFileSystem::exists(const fs::path& path) const { return isFile(path) || isDirectory(path); }

bool MemoryFileSystem::isFile(const fs::path& path) const { return _files.count(key(path)) != 0; }

bool MemoryFileSystem::isDirectory(const fs::path& path) const { return _folders.count(key(path)) != 0; }

std::optional<std::uint64_t> MemoryFileSystem::fileSize(const fs::path& path) const {
  auto it = _files.find(key(path));
  if (it == _files.end()) return std::nullopt;
  return it->second.text.size();
}

std::optional<std::int64_t> MemoryFileSystem::lastModifiedMicros(const fs::path& path) const {
  auto it = _files.find(key(path));
  if (it == _files.end()) return std::nullopt;
  return it->second.modifiedMicros;
}

std::vector<DirectoryEntry> MemoryFileSystem::list(const fs::path& folder) const {
  std::vector<DirectoryEntry> out;
  const auto base = key(folder);
  // Compares the direct parent, so for "/a" the file "/a/x" is listed and "/a/b/y" is not.
  auto isChild = [&](const std::string& path) { return fs::path(path).parent_path().generic_string() == base; };
  for (const auto& [path, file] : _files)
    if (isChild(path)) out.push_back({fs::path(path).filename().string(), true, false});
  // The root counts as its own parent; without the first test, listing "/" would include "/"
  // itself.
  for (const auto& [path, unused] : _folders)
    if (path != base && isChild(path)) out.push_back({fs::path(path).filename().string(), false, true});
  // Files and folders were gathered one group after the other; sorting merges them into one order
  // by name.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

std::string MemoryFileSystem::readText(const fs::path& path) const {
  auto it = _files.find(key(path));
  if (it == _files.end()) throw FileSystemError(fmt::format("Cannot read {}: no such file", path.string()));
  return it->second.text;
}

void MemoryFileSystem::writeText(const fs::path& path, std::string_view text) {
  const auto k = key(path);
  // Both checks come before the map is touched, so a refused write leaves an existing file and its
  // time stamp unchanged.
  checkChangeAllowed(k);
  if (!isDirectory(fs::path(k).parent_path()))
    throw FileSystemError(fmt::format("Cannot write {}: no such folder", path.string()));
  _files[k] = File{std::string(text), Clock::instance().epochMicros()};
}

// Memory has no disk to wait for: a write is as durable as it will ever be once it is made.
void MemoryFileSystem::writeTextFlushed(const fs::path& path, std::string_view text) { writeText(path, text); }

void MemoryFileSystem::copyFile(const fs::path& from, const fs::path& to) {
  const auto target = key(to);
  checkChangeAllowed(target);
  auto it = _files.find(key(from));
  if (it == _files.end()) throw FileSystemError(fmt::format("Cannot copy {}: no such file", from.string()));
  if (!isDirectory(fs::path(target).parent_path()))
    throw FileSystemError(fmt::format("Cannot copy to {}: no such folder", to.string()));
  if (isDirectory(to)) throw FileSystemError(fmt::format("Cannot copy to {}: a folder is in the way", to.string()));
  // The copy gets the current time, not the source's, whereas rename carries the old stamp along.
  _files[target] = File{it->second.text, Clock::instance().epochMicros()};
}

void MemoryFileSystem::rename(const fs::path& from, const fs::path& to) {
  const auto source = key(from);
  const auto target = key(to);
  checkChangeAllowed(source);
  checkChangeAllowed(target);
  auto it = _files.find(source);
  if (it == _files.end()) throw FileSystemError(fmt::format("Cannot rename {}: no such file", from.string()));
  if (!isDirectory(fs::path(target).parent_path()))
    throw FileSystemError(fmt::format("Cannot rename {}: no such folder", to.string()));
  // Taken out and erased before the target is written, so renaming a file to itself keeps it;
  // erasing last would delete the result. An existing target is replaced.
  auto file = std::move(it->second);
  _files.erase(it);
  _files[target] = std::move(file);
}

bool MemoryFileSystem::removeFile(const fs::path& path) {
  const auto k = key(path);
  auto it = _files.find(k);
  // Answered before the refusal check, so deleting a file that is not there returns false even
  // below a refused path.
  if (it == _files.end()) return false;
  checkChangeAllowed(k);
  _files.erase(it);
  return true;
}

bool MemoryFileSystem::removeAll(const fs::path& path) {
  const auto k = key(path);
  if (!exists(path)) return false;
  checkChangeAllowed(k);
  // Matches the path itself and what lies below it: removing "/a" takes "/a/x" along and leaves
  // "/ab".
  auto inside = [&](const std::string& p) { return p == k || p.rfind(k + "/", 0) == 0; };
  std::erase_if(_files, [&](const auto& entry) { return inside(entry.first); });
  std::erase_if(_folders, [&](const auto& entry) { return inside(entry.first); });
  return true;
}

bool MemoryFileSystem::createDirectories(const fs::path& path) {
  const auto k = key(path);
  if (isDirectory(path)) return false;
  if (isFile(path)) throw FileSystemError(fmt::format("Cannot create folder {}: a file is in the way", k));
  checkChangeAllowed(k);
  // Adds only the folders above k, so k itself is entered separately.
  addParents(k);
  _folders[k] = true;
  return true;
}

std::unique_ptr<FileLock> MemoryFileSystem::tryLock(const fs::path& path, LockMode mode) {
  const auto k = key(path);
  // The empty file made here stays behind even after the lock is released. Without a parent folder
  // nothing is created and the answer is null.
  if (!isFile(path)) {
    if (!isDirectory(fs::path(k).parent_path())) return nullptr;
    _files[k] = File{"", Clock::instance().epochMicros()};
  }
  // A path that was never locked gets a fresh entry with no holders.
  auto& state = (*_locks)[k];
  // Tested before anything is counted, so a failed attempt changes no holder. With two shared
  // locks out, a third shared one succeeds, and an exclusive one has to wait until both are
  // destroyed.
  if (state.exclusive || (mode == LockMode::Exclusive && state.shared > 0)) return nullptr;
  if (mode == LockMode::Exclusive)
    state.exclusive = true;
  else
    ++state.shared;
  return std::make_unique<MemoryLock>(_locks, k, mode);
}

// Sets up a file without the checks of writeText: missing folders are created and refused paths
// are accepted. Without a given time the stamp is the clock's current one.
void MemoryFileSystem::addFile(const fs::path& path, std::string_view text,
                               std::optional<std::int64_t> modifiedMicros) {
  const auto k = key(path);
  addParents(k);
  _files[k] = File{std::string(text), modifiedMicros.value_or(Clock::instance().epochMicros())};
}

// An unknown path is ignored here, while the disk version throws.
void MemoryFileSystem::setLastModifiedMicros(const fs::path& path, std::int64_t epochMicros) {
  auto it = _files.find(key(path));
  if (it != _files.end()) it->second.modifiedMicros = epochMicros;
}

// Stored in key() form because checkChangeAllowed compares text. The file need not exist yet, and
// reading it still works.
void MemoryFileSystem::refuseChanges(const fs::path& path) { _refused.push_back(key(path)); }

}  // namespace zv
