#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// One table per enum maps each value to and from its JSON word (the value's name). Parsers compare
// the word exactly and fall back to a fixed value instead of failing.
template <typename E, std::size_t N>
struct EnumTable {
  std::string_view enumName;  // "TileType": the text form of a value is "TileType.grass"
  std::array<std::pair<E, std::string_view>, N> entries;

  constexpr std::string_view name(E value) const {
    for (const auto& [v, n] : entries)
      if (v == value) return n;
    return {};
  }
  constexpr std::optional<E> parse(std::string_view word) const {
    for (const auto& [v, n] : entries)
      if (n == word) return v;
    return std::nullopt;
  }
  constexpr E parseOr(std::string_view word, E fallback) const { return parse(word).value_or(fallback); }
  std::string textForm(E value) const { return std::string(enumName) + "." + std::string(name(value)); }
};

// Deduction helper: makeEnumTable<TileType>("TileType", {{{TileType::grass, "grass"}, ...}}).
template <typename E, std::size_t N>
constexpr EnumTable<E, N> makeEnumTable(std::string_view enumName,
                                        const std::array<std::pair<E, std::string_view>, N>& entries) {
  return EnumTable<E, N>{enumName, entries};
}

}  // namespace zv
