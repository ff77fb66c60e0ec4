#pragma once

#include <filesystem>

#include "core/platform/environment.h"

namespace zv {

// The folder of the local database: "databases" in the user's data folder ("ZephynVantor" below
// the local application-data folder), or "databases" beside the executable when the environment
// names no data folder.
std::filesystem::path databaseFolder(const Environment& environment);

// The story save folder: "story_saves" beside the database folder, in the same parent.
std::filesystem::path storySavesFolder(const Environment& environment);

}  // namespace zv
