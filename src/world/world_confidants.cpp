#include "world/world_confidants.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"

namespace zv::world {
namespace {

// The next UTF-16 code unit of a UTF-8 text, `pendingLow` holding the second unit of a character
// beyond the Basic Multilingual Plane; a byte that starts no valid sequence counts as itself.
class Utf16Units {
 public:
  explicit Utf16Units(std::string_view text) : _rest(text) {}

  std::optional<std::uint16_t> next() {
    if (_pendingLow) return std::exchange(_pendingLow, std::nullopt);
    if (_rest.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(_rest[0]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length <= 1 || _rest.size() < length) {
      _rest.remove_prefix(1);
      return lead;
    }
    std::uint32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto unit = static_cast<unsigned char>(_rest[i]);
      if ((unit >> 6) != 0x2) {
        _rest.remove_prefix(1);
        return lead;
      }
      point = (point << 6) | (unit & 0x3F);
    }
    _rest.remove_prefix(length);
    if (point < 0x10000) return static_cast<std::uint16_t>(point);
    point -= 0x10000;
    _pendingLow = static_cast<std::uint16_t>(0xDC00 + (point & 0x3FF));
    return static_cast<std::uint16_t>(0xD800 + (point >> 10));
  }

 private:
  std::string_view _rest;
  std::optional<std::uint16_t> _pendingLow;
};

// Text order by UTF-16 code units, as the names were written to be sorted: it differs from byte
// order only where a character beyond the Basic Multilingual Plane meets one from U+E000 on.
bool precedesInUtf16(std::string_view a, std::string_view b) {
  Utf16Units left(a);
  Utf16Units right(b);
  while (true) {
    const std::optional<std::uint16_t> l = left.next();
    const std::optional<std::uint16_t> r = right.next();
    if (!l || !r) return !l && r;
    if (*l != *r) return *l < *r;
  }
}

}  // namespace

Confidant Confidant::fromJson(const Json& json) {
  const JsonReader r(json, "Confidant");
  const Confidant defaults;
  return Confidant{
      .id = r.text("id", defaults.id),
      .name = r.text("name", defaults.name),
      .arcana = r.text("arcana", defaults.arcana),
      .romance = r.flag("romance", defaults.romance),
  };
}

std::int64_t Confidant::shownRank(const WorldVars& vars) const {
  return std::clamp<std::int64_t>(worldVarAsInt(vars, rankVariable()), 0, kMaxRank);
}

Task<std::vector<Confidant>> loadConfidants() {
  std::vector<Confidant> confidants;
  try {
    const AssetBundle& assets = AssetBundle::instance();
    for (const std::string& path : assets.listAssets(kConfidantFolder)) {
      if (!path.starts_with(kConfidantFolder) || !path.ends_with(".json")) continue;
      try {
        const std::optional<std::string> text = assets.loadText(path);
        if (!text) continue;
        const std::optional<Json> document = tryParseJson(*text);
        if (!document) continue;
        confidants.push_back(Confidant::fromJson(*document));
      } catch (const std::exception&) {
        continue;
      }
    }
  } catch (const std::exception&) {
    // The listing failed: the confidants read so far stand.
  }
  std::stable_sort(confidants.begin(), confidants.end(),
                   [](const Confidant& a, const Confidant& b) { return precedesInUtf16(a.name, b.name); });
  co_return confidants;
}

}  // namespace zv::world
