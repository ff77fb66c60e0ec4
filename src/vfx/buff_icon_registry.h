#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/color/argb.h"

namespace zv {

// The glyph a buff or debuff marker shows: a Material icon name, and the colour that replaces white
// for it when the icon has one of its own (a red drop for bleeding, a green heart for healing).
struct BuffIconEntry {
  std::string_view icon;
  std::optional<Argb> color{};

  bool operator==(const BuffIconEntry&) const = default;
};

struct NamedBuffIcon {
  std::string_view id;
  BuffIconEntry entry;
};

// Which glyph a buff or debuff overlay draws: its own icon id when the table knows it, else the
// glyph of its category, else none (the painter then draws the plain arrow).
class BuffIconRegistry {
 public:
  static std::span<const NamedBuffIcon> icons();
  static std::span<const NamedBuffIcon> categories();

  static std::optional<BuffIconEntry> getIcon(std::string_view iconId);
  static std::optional<BuffIconEntry> getCategoryFallback(std::string_view category);
  static std::optional<BuffIconEntry> getIconOrCategoryFallback(const std::optional<std::string>& iconId,
                                                                const std::optional<std::string>& category);
};

}  // namespace zv
