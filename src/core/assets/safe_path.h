#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// A path that came from data (an asset id, a card's art, a portrait) made safe to use below a
// base folder: separators become "/", "." segments go, and an absolute path, a drive letter, a
// ".." segment or an empty path is refused (nullopt, logged under `logTag`).
std::optional<std::string> normalizeRelativePath(std::string_view path, std::string_view logTag = "[Paths]");

// `relative`, normalised as above, joined below `base`.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& base, std::string_view relative,
                                                   std::string_view logTag = "[Paths]");

}  // namespace zv
