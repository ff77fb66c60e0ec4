/*
 * Maps an asset path to its copy in a developer's working folder: folder decides whether this
 * build has one, and fileFor resolves the path inside it.
 */
#include "config/developer_checkout.h"

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/safe_path.h"

namespace zv {

std::optional<std::filesystem::path> DeveloperCheckout::folder() {
  if (!AppModeConfig::isDebug()) return std::nullopt;
  const std::string& folder = BuildSettings::instance().devCheckout;
  if (folder.empty()) return std::nullopt;
  return std::filesystem::path(folder);
}

std::optional<std::filesystem::path> DeveloperCheckout::fileFor(std::string_view assetPath) {
  const auto root = folder();
  if (!root) return std::nullopt;
  return resolveInside(*root, assetPath, "[DevCheckout]");
}

}  // namespace zv
