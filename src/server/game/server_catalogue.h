#pragma once

#include <filesystem>
#include <vector>

#include "models/card_model.h"

namespace zv::server {

// The cards the game server's rooms build their matches from: the shipped card files below
// `assetRoot` (the folder that holds "assets/" and "data/migrations/", the executable's folder in
// an install) loaded through the game's own card catalogue into a private database in a temporary
// folder, and read back in name order. Runs before any room exists: it borrows the process-wide
// asset bundle, environment and preferences, puts back the ones it found, and deletes its folder
// afterwards. The database door is closed before and after, so it opens afresh on its next use.
// Throws std::runtime_error when no card could be read.
std::vector<CardRef> loadServerCatalogue(const std::filesystem::path& assetRoot);

}  // namespace zv::server
