#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/async/task.h"
#include "models/avatar_config.h"
#include "models/avatar_item.h"

namespace zv {

class AssetBundle;

// Reads the avatar's canvas configuration and its item catalogue from the data assets. It keeps
// nothing: the avatar service holds what it reads.
class AvatarItemLoader {
 public:
  static constexpr std::string_view kAssetFolder = "assets/";
  static constexpr std::string_view kAvatarFolder = "assets/avatar/";
  static constexpr std::string_view kManifestEnding = "_manifest.json";

  // Reads the process-wide asset bundle.
  AvatarItemLoader();
  explicit AvatarItemLoader(const AssetBundle& assets) : _assets(assets) {}

  // "assets/avatar/avatar_config.json", or the built-in default when it is missing, is no JSON
  // object or holds a value of the wrong kind anywhere (nothing is logged: the game runs with the
  // bare canvas).
  Task<AvatarConfig> loadConfig() const;

  // Every item of every manifest ("assets/avatar/…_manifest.json" at any depth), in the order the
  // bundle lists them and each manifest in its array order, by id; a later item of the same id
  // takes the earlier one's place. An item's default depth is the configuration's for its slot,
  // whatever the manifest wrote. A manifest that turns out broken keeps the items read before the
  // fault and is left there, logged; the next one is read all the same.
  Task<AvatarItemCatalogue> loadAllItems(AvatarConfig config) const;

  // The asset path of a picture that a record names relative to "assets/" (a body, a layer, a
  // mask, a thumbnail); none, logged, for a path that would leave the asset folder.
  static std::optional<std::string> assetPath(std::string_view relative);

 private:
  // Reads one manifest into `catalogue`.
  void readManifest(const std::string& path, const AvatarConfig& config, AvatarItemCatalogue& catalogue) const;

  const AssetBundle& _assets;
};

}  // namespace zv
