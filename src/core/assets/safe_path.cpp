/*
 * Checks and rewrites relative paths purely as text, without looking at the disk. The join relies
 * on the normaliser having refused absolute paths, since appending one to a std::filesystem::path
 * would replace the base.
 */
#include "core/assets/safe_path.h"

#include <cctype>
#include <vector>

#include "core/log/log.h"

namespace zv {

std::optional<std::string> normalizeRelativePath(std::string_view path, std::string_view logTag) {
  std::string text(path);
  for (auto& c : text)
    if (c == '\\') c = '/';
  const bool absolute = !text.empty() && text.front() == '/';
  // The cast matters because std::isalpha is undefined for negative char values.
  const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
  if (absolute || drive) {
    log::warning("{} Refused absolute path: {}", logTag, path);
    return std::nullopt;
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Running up to start == size handles a trailing slash: "a//b/" gives "a", "", "b", "" and comes
  // out as "a/b".
  while (start <= text.size()) {
    const auto end = text.find('/', start);
    const auto segment = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Refused even where the result would stay inside, as in "a/../b".
    if (segment == "..") {
      log::warning("{} Refused path that leaves its folder: {}", logTag, path);
      return std::nullopt;
    }
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Texts such as "" and "./" leave no segments.
  if (segments.empty()) {
    log::warning("{} Refused empty path", logTag);
    return std::nullopt;
  }
  std::string out;
  for (const auto& segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& base, std::string_view relative,
                                                   std::string_view logTag) {
  const auto normalized = normalizeRelativePath(relative, logTag);
  if (!normalized) return std::nullopt;
  return base / std::filesystem::path(*normalized);
}

}  // namespace zv
