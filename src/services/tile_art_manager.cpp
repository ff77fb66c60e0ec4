/*
 * Turns the asset manifest into sorted lists of image paths, one per folder, then answers which
 * image a cell shows. initialize() has to run first: it filters the manifest by root and file
 * ending, files each path under its folder and sorts the lists. Both path queries reach that index
 * through listOf, which gives null for an unknown folder, and pick with deterministicIndex, which
 * turns row and column into a list position. Before the index is built the queries answer nullopt.
 */
#include "services/tile_art_manager.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"

namespace zv {
namespace {

constexpr std::array<std::string_view, 4> kImageEndings{".png", ".jpg", ".jpeg", ".webp"};

std::unique_ptr<TileArtManager>& tileArtManagerSlot() {
  static std::unique_ptr<TileArtManager> manager;
  return manager;
}

bool hasImageEnding(std::string_view path) {
  std::string lower(path);
  // Only A to Z are folded, whatever the locale, so "A.PNG" passes; the path itself keeps its case
  // in the index.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return std::any_of(kImageEndings.begin(), kImageEndings.end(), [&](std::string_view ending) {
    return lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
  });
}

// The third part of the path split at "/", when there are at least four parts: deeper files count
// under their first folder, files lying directly in the art root count under none.
std::optional<std::string> folderOf(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // "assets/tile_art/grass/a.png" gives four parts and "grass"; "assets/tile_art/a.png" gives
  // three and no folder.
  if (parts.size() < 4) return std::nullopt;
  return std::string(parts[2]);
}

}  // namespace

TileArtManager& TileArtManager::instance() {
  auto& manager = tileArtManagerSlot();
  if (!manager) manager = std::make_unique<TileArtManager>();
  return *manager;
}

// The new manager has an empty index and needs initialize() again; references taken from
// instance() earlier end with the old one.
void TileArtManager::resetInstance() { tileArtManagerSlot() = std::make_unique<TileArtManager>(); }

Task<void> TileArtManager::initialize() {
  if (_initialized) co_return;
  try {
    std::size_t total = 0;
    for (const auto& path : AssetBundle::instance().listAssets("assets/")) {
      if (path.rfind(kArtRoot, 0) != 0 || !hasImageEnding(path)) continue;
      const auto folder = folderOf(path);
      if (!folder) continue;
      _artIndex[*folder].push_back(path);
      ++total;
    }
    // Sorted order makes a cell's pick independent of the manifest's order, and the binary search
    // in getBaseArtPath relies on it. The lists are reached through it.value() because the map's
    // iterators otherwise give const access only.
    for (auto it = _artIndex.begin(); it != _artIndex.end(); ++it) std::sort(it.value().begin(), it.value().end());
    _initialized = true;
    log::info("[TileArtManager] Initialized: {} tile types, {} total variants", _artIndex.size(), total);
  } catch (const std::exception& e) {
    log::warning("[TileArtManager] Warning: Failed to initialize tile art: {}", e.what());
    _initialized = true;
  }
}

const std::vector<std::string>* TileArtManager::listOf(std::string_view folder) const {
  const auto it = _artIndex.find(std::string(folder));
  if (it == _artIndex.end() || it->second.empty()) return nullptr;
  return &it->second;
}

std::optional<std::string> TileArtManager::getBaseArtPath(std::string_view folder, int row, int col,
                                                          std::optional<std::string_view> variant) const {
  const auto* list = listOf(folder);
  if (list == nullptr) return std::nullopt;
  if (variant) {
    std::string wanted(kArtRoot);
    wanted.append(folder).append("/").append(*variant);
    // The match is exact, case included; a variant that is not in the list falls through to the
    // position's pick.
    if (std::binary_search(list->begin(), list->end(), wanted)) return wanted;
  }
  return (*list)[deterministicIndex(row, col, static_cast<std::int64_t>(list->size()))];
}

std::optional<std::string> TileArtManager::getUpgradeArtPath(std::string_view upgradeType, int row, int col) const {
  std::string folder(kUpgradeFolderPrefix);
  folder.append(upgradeType);
  const auto* list = listOf(folder);
  if (list == nullptr) return std::nullopt;
  return (*list)[deterministicIndex(row, col, static_cast<std::int64_t>(list->size()))];
}

std::string_view TileArtManager::tileArtFolder(TileType type) {
  switch (type) {
    case TileType::grass:
      return "grass";
    case TileType::stoneFloor:
      return "stone_floor";
    case TileType::blocked:
      return "blocked";
    case TileType::hazard:
      return "hazard";
    case TileType::water:
      return "water";
    case TileType::river:
      return "river";
    case TileType::bridge:
      return "bridge";
    case TileType::coast:
      return "coast";
    case TileType::ocean:
      return "ocean";
    case TileType::riverOcean:
      return "river_ocean";
    case TileType::bush:
      return "bush";
  }
  return "grass";
}

std::size_t TileArtManager::deterministicIndex(int row, int col, std::int64_t count) {
  if (count <= 0) return 0;
  // Widened to 64 bits before multiplying, so large coordinates do not overflow int. Row 2, column
  // 3 and count 4 give 113 and index 1; row -1, column 0 and count 4 give -31, remainder -3, and
  // adding count makes it 1.
  const std::int64_t value = static_cast<std::int64_t>(row) * 31 + static_cast<std::int64_t>(col) * 17;
  return static_cast<std::size_t>(((value % count) + count) % count);
}

}  // namespace zv
