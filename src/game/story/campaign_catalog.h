#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"

namespace zv {

// Reads the campaign's data files of one kind: every asset whose path begins with `folder` (which
// ends with "/", so a file merely named like the folder stays out) and ends with ".json", in the
// bundle's listing order, sub-folders included. Each file is built with `R::fromJson` and stored
// under its `id`; a later file with a stored id replaces that record in its place. A file that
// cannot be read, decoded or built costs only itself and is skipped without a word: the world map
// works with whatever loaded.
template <typename R>
tsl::ordered_map<std::string, R> readCampaignCatalog(const AssetBundle& assets, std::string_view folder) {
  tsl::ordered_map<std::string, R> catalog;
  for (const auto& path : assets.listAssets(folder)) {
    if (!path.starts_with(folder) || !path.ends_with(".json")) continue;
    try {
      const auto text = assets.loadText(path);
      if (!text) continue;
      const auto document = tryParseJson(*text);
      if (!document) continue;
      R record = R::fromJson(*document);
      std::string id = record.id;
      catalog.insert_or_assign(std::move(id), std::move(record));
    } catch (const std::exception&) {
      continue;
    }
  }
  return catalog;
}

}  // namespace zv
