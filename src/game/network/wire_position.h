#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/position.h"

namespace zv {

// A board tile as the wire carries it: a JSON object whose members are all integers. One built here
// holds "row" then "col"; one read from a peer keeps every member it came with, in its order, so an
// echoed action says exactly what the peer sent.
class WirePosition {
 public:
  using Member = std::pair<std::string, std::int64_t>;

  WirePosition(std::int64_t row, std::int64_t col);
  explicit WirePosition(Position cell) : WirePosition(cell.row, cell.col) {}
  // Members as read; no "row" or "col" is required here, the receiver that needs the tile checks.
  explicit WirePosition(std::vector<Member> members) : _members(std::move(members)) {}

  std::optional<std::int64_t> member(std::string_view key) const;
  std::optional<std::int64_t> row() const { return member("row"); }
  std::optional<std::int64_t> col() const { return member("col"); }
  // The tile, when both "row" and "col" are present and fit a board coordinate.
  std::optional<Position> cell() const;
  const std::vector<Member>& members() const { return _members; }

  Json toJson() const;
  // "{row: 3, col: 4}", every member in order.
  std::string toString() const;

  friend bool operator==(const WirePosition&, const WirePosition&) = default;

 private:
  std::vector<Member> _members;
};

}  // namespace zv
