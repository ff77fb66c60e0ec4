/*
 * Turns the bundled battle files into shared, read-only scenario records. The bundle's listing is
 * filtered by path, and each remaining file is read, parsed and converted on its own, so that one
 * bad file costs only itself.
 */
#include "scenarios/definitions/battle_scenario_loader.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "core/log/log.h"

namespace zv {
namespace {

constexpr std::string_view kBattlesFolder = "assets/battles/";
constexpr std::string_view kBattleFileEnding = ".json";

// Reports every problem by throwing, whether raised here or passed on from the parser or the
// record reader; readBattleFiles catches it and logs the text with the path.
ScenarioRef readBattleFile(const AssetBundle& assets, const std::string& path) {
  const auto text = assets.loadText(path);
  if (!text) throw std::runtime_error("the file could not be read");
  const Json document = parseJson(*text);
  if (!document.is_object()) throw std::runtime_error("expected a map at the top, found " + jsonKindName(document));
  return std::make_shared<const ScenarioDefinition>(ScenarioDefinition::fromJson(document));
}

std::vector<ScenarioRef> readBattleFiles() {
  std::vector<ScenarioRef> battles;
  try {
    const AssetBundle& assets = AssetBundle::instance();
    for (const std::string& path : assets.listAssets(kBattlesFolder)) {
      if (!path.starts_with(kBattlesFolder) || !path.ends_with(kBattleFileEnding)) continue;
      // The inner try keeps the loop going after a bad file; the outer one covers the bundle and
      // its listing.
      try {
        battles.push_back(readBattleFile(assets, path));
      } catch (const std::exception& error) {
        log::warning("[BattleLoader] skipped malformed battle \"{}\": {}", path, error.what());
      }
    }
  } catch (const std::exception&) {
    // No listing: the battles read so far are all there is.
  }
  return battles;
}

}  // namespace

// Nothing is awaited inside, so all files are read in one go without giving way to other tasks.
Task<std::vector<ScenarioRef>> loadBattleScenarioCatalog() { co_return readBattleFiles(); }

}  // namespace zv
