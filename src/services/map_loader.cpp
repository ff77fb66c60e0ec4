/*
 * Reads the board map asset once per loader and hands a copy to each match. initialize has to run
 * before mapForMatch, which otherwise returns nothing. An asset that is missing, malformed or
 * unusable is logged and also gives nothing, which stands for the built-in board.
 */
#include "services/map_loader.h"

#include <string>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "game/core/board/board_layout.h"

namespace zv {

namespace {

std::shared_ptr<MapLoader>& installedLoader() {
  static std::shared_ptr<MapLoader> loader;
  return loader;
}

}  // namespace

MapLoader& MapLoader::instance() {
  auto& loader = installedLoader();
  // Made on first use, and again if setInstance was given null.
  if (!loader) loader = std::make_shared<MapLoader>();
  return *loader;
}

void MapLoader::setInstance(std::shared_ptr<MapLoader> loader) { installedLoader() = std::move(loader); }

void MapLoader::initialize() {
  if (_loaded) return;
  // Set before the file is read, so a failed load is not tried again by later calls.
  _loaded = true;

  std::string error;
  std::optional<Json> decoded;
  if (const auto text = AssetBundle::instance().loadText(kMapAssetPath); !text) {
    error = "asset not found: " + std::string(kMapAssetPath);
  } else if (decoded = tryParseJson(*text, &error); decoded && !decoded->is_object()) {
    error = "the map is a " + jsonKindName(*decoded) + ", not a map";
    decoded.reset();
  }

  if (!decoded) {
    log::warning("[MapLoader] Warning: Failed to load map \"{}\": {}", kMapName, error);
    log::warning("[MapLoader] Falling back to hardcoded board layout");
    return;
  }
  const auto tiles = decoded->find("tiles");
  // A missing or mistyped "tiles" counts as 0 for the log line and does not reject the map here;
  // mapForMatch tests the content.
  const std::size_t tileCount = tiles != decoded->end() && tiles->is_array() ? tiles->size() : 0;
  // The count is taken before this move because `tiles` points into `decoded`.
  _mapData = std::move(decoded);
  log::info("[MapLoader] Loaded map: {} ({} tiles)", kMapName, tileCount);
}

std::optional<Json> MapLoader::mapForMatch() const {
  if (!_mapData) return std::nullopt;
  try {
    // Built only to see whether it throws; the tiles are discarded and the caller gets the JSON.
    createBoardTilesFromMap(*_mapData);
  } catch (const JsonTypeError& error) {
    log::warning("[GameState] Map {} is unreadable ({}); using the built-in board", kMapAssetPath, error.what());
    return std::nullopt;
  }
  return _mapData;
}

}  // namespace zv
