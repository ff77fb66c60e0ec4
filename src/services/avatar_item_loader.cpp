/*
 * Turns the avatar data assets into a canvas configuration and a catalogue of items keyed by id.
 * The configuration has to be loaded first, because loadAllItems takes each item's default depth
 * from it while readManifest adds to one shared catalogue, manifest by manifest. A standard
 * exception from reading or parsing is caught here, so the caller gets the default configuration
 * or a shorter catalogue instead of an error.
 */
#include "services/avatar_item_loader.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/assets/safe_path.h"
#include "core/json/json.h"
#include "core/log/log.h"

namespace zv {

namespace {

constexpr std::string_view kAvatarLoaderTag = "[AvatarItemLoader]";

}  // namespace

AvatarItemLoader::AvatarItemLoader() : AvatarItemLoader(AssetBundle::instance()) {}

Task<AvatarConfig> AvatarItemLoader::loadConfig() const {
  AvatarConfig config = AvatarConfig::builtInDefault();
  try {
    // Asked first, so that a build without the file runs on the bare canvas without a word.
    const auto text =
        _assets.exists(AvatarConfig::kAssetPath) ? _assets.loadText(AvatarConfig::kAssetPath) : std::nullopt;
    if (text) {
      const Json json = parseJson(*text);
      if (json.is_object()) config = AvatarConfig::fromJson(json);
    }
  } catch (const std::exception&) {
    // Assigned again so that the result is the whole default, whichever step above threw.
    config = AvatarConfig::builtInDefault();
  }
  co_return config;
}

Task<AvatarItemCatalogue> AvatarItemLoader::loadAllItems(AvatarConfig config) const {
  AvatarItemCatalogue catalogue;
  std::vector<std::string> paths;
  try {
    paths = _assets.listAssets(kAvatarFolder);
  } catch (const std::exception& e) {
    log::warning("{} Could not list the avatar assets: {}", kAvatarLoaderTag, e.what());
    co_return catalogue;
  }
  for (const std::string& path : paths) {
    // "assets/avatar/hats/hats_manifest.json" passes, while "assets/avatar/avatar_config.json" has
    // the right folder but the wrong ending.
    if (!path.starts_with(kAvatarFolder) || !path.ends_with(kManifestEnding)) continue;
    readManifest(path, config, catalogue);
  }
  co_return catalogue;
}

void AvatarItemLoader::readManifest(const std::string& path, const AvatarConfig& config,
                                    AvatarItemCatalogue& catalogue) const {
  // Declared outside the try so that the handler can report it: when the third element is broken,
  // the log says 2 and those two stay in the catalogue.
  std::size_t read = 0;
  try {
    const auto text = _assets.loadText(path);
    if (!text) throw std::runtime_error("the asset could not be read");
    const Json manifest = parseJson(*text);
    if (!manifest.is_array()) throw std::runtime_error("the manifest is a " + jsonKindName(manifest) + ", not a list");
    for (const Json& element : manifest) {
      AvatarItem item = AvatarItem::fromJson(element);
      item.defaultZOrder = config.defaultZOrderFor(item.slot);
      // Copied out before the item is moved in the next call, so the key does not depend on a
      // moved-from item.
      std::string id = item.id;
      catalogue.insert_or_assign(std::move(id), std::move(item));
      ++read;
    }
  } catch (const std::exception& e) {
    log::warning("{} {}: stopped after {} item(s): {}", kAvatarLoaderTag, path, read, e.what());
  }
}

std::optional<std::string> AvatarItemLoader::assetPath(std::string_view relative) {
  const auto inside = normalizeRelativePath(relative, kAvatarLoaderTag);
  if (!inside) return std::nullopt;
  return std::string(kAssetFolder) + *inside;
}

}  // namespace zv
