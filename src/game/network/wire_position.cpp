/*
 * Keeps a wire tile as an ordered list of named integers, which lookups scan by name, cell()
 * narrows to a board position, and toJson and toString write out in full.
 */
#include "game/network/wire_position.h"

#include <limits>

#include <fmt/format.h>

namespace zv {

WirePosition::WirePosition(std::int64_t row, std::int64_t col) : _members{{"row", row}, {"col", col}} {}

std::optional<std::int64_t> WirePosition::member(std::string_view key) const {
  // The first match wins, should a name occur twice.
  for (const auto& [name, value] : _members)
    if (name == key) return value;
  return std::nullopt;
}

std::optional<Position> WirePosition::cell() const {
  const auto r = row();
  const auto c = col();
  if (!r || !c) return std::nullopt;
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  // Checked in 64 bits before the casts, which would otherwise wrap: a row of 4294967299 would
  // become 3.
  if (*r < kMin || *r > kMax || *c < kMin || *c > kMax) return std::nullopt;
  return Position{static_cast<int>(*r), static_cast<int>(*c)};
}

Json WirePosition::toJson() const {
  Json out = Json::object();
  for (const auto& [name, value] : _members) out[name] = value;
  return out;
}

std::string WirePosition::toString() const {
  std::string out = "{";
  for (std::size_t i = 0; i < _members.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}: {}", _members[i].first, _members[i].second);
  }
  return out + "}";
}

}  // namespace zv
