#pragma once

#include <filesystem>
#include <string_view>

#include "core/platform/environment.h"

namespace zv {

// The folder of the local database: "databases" in the user's data folder ("ZephynVantor" below
// the local application-data folder), or "databases" beside the executable when the environment
// names no data folder.
std::filesystem::path databaseFolder(const Environment& environment);

inline constexpr std::string_view kStorySavesFolderName = "story_saves";

// The story save folder that belongs to a database folder: "story_saves" beside it, in the same
// parent. The one rule for where story saves live, shared by the saves and the demo reset.
std::filesystem::path storySavesFolderBeside(const std::filesystem::path& databaseFolder);

// The story save folder: "story_saves" beside the database folder, in the same parent.
std::filesystem::path storySavesFolder(const Environment& environment);

}  // namespace zv
