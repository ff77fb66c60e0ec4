/*
 * Serves read-only assets through one process-wide bundle, backed either by files below a root
 * folder or by a map in memory. Loads and existence checks in both kinds first normalise the path,
 * so a refused path never reaches the disk or the map. Byte loads go through the text load and
 * share its refusals and log lines. A bundle must be installed before code takes a reference to
 * the current one, because replacing it can destroy the old object.
 */
#include "core/assets/asset_bundle.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "core/assets/safe_path.h"
#include "core/log/log.h"

namespace zv {
namespace {

std::shared_ptr<AssetBundle>& installedBundle() {
  static std::shared_ptr<AssetBundle> bundle;
  return bundle;
}

constexpr std::string_view kAssetBundleTag = "[AssetBundle]";

}  // namespace

AssetBundle& AssetBundle::instance() {
  auto& bundle = installedBundle();
  // Null stands for the default, so the file bundle is built on first use, and again on the next
  // call after null was installed.
  if (!bundle) bundle = std::make_shared<FileAssetBundle>(FileAssetBundle::executableFolder());
  return *bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::setInstance(std::shared_ptr<AssetBundle> bundle) {
  return std::exchange(installedBundle(), std::move(bundle));
}

FileAssetBundle::FileAssetBundle(std::filesystem::path root) : _root(std::move(root)) {}

std::filesystem::path FileAssetBundle::executableFolder() {
  std::error_code ec;
  // This link exists on Linux; where it cannot be read, the error code is set and the working
  // folder is used instead.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
  return std::filesystem::current_path(ec);
}

std::optional<std::filesystem::path> FileAssetBundle::resolve(std::string_view path) const {
  return resolveInside(_root, path, kAssetBundleTag);
}

std::optional<std::string> FileAssetBundle::loadText(std::string_view path) const {
  const auto file = resolve(path);
  if (!file) return std::nullopt;
  // Binary mode keeps line endings as stored, which loadBytes relies on.
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    log::warning("{} Asset not found: {}", kAssetBundleTag, path);
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<std::uint8_t>> FileAssetBundle::loadBytes(std::string_view path) const {
  auto text = loadText(path);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool FileAssetBundle::exists(std::string_view path) const {
  // A refused path is logged here, but a file that is merely absent answers false silently.
  const auto normalized = normalizeRelativePath(path, kAssetBundleTag);
  if (!normalized) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(_root / *normalized, ec);
}

std::vector<std::string> FileAssetBundle::listAssets(std::string_view prefix) const {
  std::vector<std::string> out;
  // Walk from the deepest folder named by the prefix, then filter by the whole prefix.
  std::string folder(prefix);
  // The prefix "assets/maps/de" walks "assets/maps", while "ass" has no slash and walks the whole
  // root.
  const auto slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  std::filesystem::path start = _root;
  if (!folder.empty()) {
    const auto inside = resolveInside(_root, folder, kAssetBundleTag);
    if (!inside) return out;
    start = *inside;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(start, ec)) return out;
  // The error code keeps the walk from throwing; a failed step ends it, and the names found so far
  // are still returned.
  for (auto it = std::filesystem::recursive_directory_iterator(start, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // The walk's paths extend the root as written, so their names inside it need no look-up of
    // the disk: resolving every folder of every file through its links cost more than the walk.
    auto relative = it->path().lexically_relative(_root).generic_string();
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    if (relative.rfind(prefix, 0) == 0) out.push_back(std::move(relative));
  }
  // Directory iteration has no defined order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// Replaces an entry of the same name. The key is stored as given while loads look up the
// normalised path, so it must already use "/" and have no "." segments.
void MemoryAssetBundle::add(std::string path, std::string contents) { _files[std::move(path)] = std::move(contents); }

void MemoryAssetBundle::remove(std::string_view path) {
  auto it = _files.find(path);
  if (it != _files.end()) _files.erase(it);
}

std::optional<std::string> MemoryAssetBundle::loadText(std::string_view path) const {
  const auto normalized = normalizeRelativePath(path, kAssetBundleTag);
  if (!normalized) return std::nullopt;
  auto it = _files.find(*normalized);
  if (it == _files.end()) {
    log::warning("{} Asset not found: {}", kAssetBundleTag, path);
    return std::nullopt;
  }
  return it->second;
}

std::optional<std::vector<std::uint8_t>> MemoryAssetBundle::loadBytes(std::string_view path) const {
  auto text = loadText(path);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool MemoryAssetBundle::exists(std::string_view path) const {
  const auto normalized = normalizeRelativePath(path, kAssetBundleTag);
  return normalized && _files.count(*normalized) != 0;
}

std::vector<std::string> MemoryAssetBundle::listAssets(std::string_view prefix) const {
  std::vector<std::string> out;
  // The map iterates in key order, so the result is already sorted.
  for (const auto& [path, contents] : _files)
    if (path.rfind(prefix, 0) == 0) out.push_back(path);
  return out;
}

}  // namespace zv
