#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/json/json.h"

namespace zv {

// Holds the board map read once at start-up from the asset bundle; the match owner hands it to
// each new match (mapForMatch), which builds its tiles from it, or from the built-in layout when
// there is none.
class MapLoader {
 public:
  static constexpr std::string_view kMapName = "default_pvp";
  static constexpr std::string_view kMapAssetPath = "assets/maps/default_pvp.json";

  // The process-wide loader, created on first use. Read-only data: initialised once at start-up,
  // before any match, and only read afterwards (from any thread).
  static MapLoader& instance();
  // Replaces the process-wide loader (tests); null installs a fresh, unloaded one.
  static void setInstance(std::shared_ptr<MapLoader> loader);

  // Reads and decodes the map asset through AssetBundle::instance(). Runs once: later calls do
  // nothing, whether or not the first succeeded. A missing asset, malformed JSON or a document that
  // is not an object is logged and leaves no map.
  void initialize();

  bool isLoaded() const { return _loaded; }
  // The decoded map object, or nullopt when none was loaded. Its tile entries are read by the
  // board's map reader, not here.
  const std::optional<Json>& mapData() const { return _mapData; }
  // The map for a new match's GameStateOptions: the loaded map when it reads as a board, else
  // unset (the built-in board). The start-up map is shared by every match, so a broken one is
  // logged and stands aside rather than failing each match.
  std::optional<Json> mapForMatch() const;

 private:
  bool _loaded = false;
  std::optional<Json> _mapData;
};

}  // namespace zv
