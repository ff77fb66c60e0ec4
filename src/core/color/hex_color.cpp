#include "core/color/hex_color.h"

#include <cstddef>
#include <cstdint>

namespace zv {
namespace {

// The widest number a colour text may write before the colour keeps its low 32 bits.
constexpr std::size_t kMaxHexDigits = 16;
constexpr std::size_t kOpaqueDigits = 6;

std::optional<std::uint32_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<Argb> argbFromHexDigits(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxHexDigits) return std::nullopt;
  std::uint64_t value = digits.size() == kOpaqueDigits ? 0xFF : 0;
  for (const char c : digits) {
    const auto digit = hexDigit(c);
    if (!digit) return std::nullopt;
    value = (value << 4) | *digit;
  }
  return static_cast<Argb>(value & 0xFFFFFFFFu);
}

}  // namespace zv
