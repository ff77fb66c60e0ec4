/*
 * Copies the card files on disk into an in-memory bundle and can load them through the card
 * service. The copy must come first, because the loader reads the sandbox's assets.
 */
#include "support/shipped_cards.h"

#include <filesystem>

#include "core/platform/file_system.h"
#include "services/card_loader_service.h"
#include "support/test_paths.h"

namespace zv::test {

std::size_t addShippedCards(MemoryAssetBundle& bundle) {
  LocalFileSystem disk;
  const auto root = sourceRoot();
  std::size_t cards = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "assets" / "cards")) {
    if (!entry.is_regular_file()) continue;
    // Paths are taken relative to the source root with forward slashes, for example
    // assets/cards/x.json.
    const auto assetPath = std::filesystem::relative(entry.path(), root).generic_string();
    bundle.add(assetPath, disk.readText(entry.path()));
    // Other files are copied but not counted.
    if (entry.path().extension() == ".json") ++cards;
  }
  return cards;
}

std::vector<CardRef> loadShippedCatalogue(DatabaseSandbox& sandbox) {
  addShippedCards(sandbox.assets());
  CardLoaderService loader;
  sandbox.run(loader.loadAllCards());
  return sandbox.run(loader.getAllCards());
}

}  // namespace zv::test
