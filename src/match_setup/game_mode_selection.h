#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/text/enum_table.h"

namespace zv {

// The side the human asks for in a local match: player 1, who acts first in Sun cycles; player 2,
// who acts first in Moon cycles; or either, drawn when the match is set up.
enum class PlayerSide { sun, moon, random };

inline constexpr auto kPlayerSideTable = makeEnumTable<PlayerSide, 3>(
    "PlayerSide", {{{PlayerSide::sun, "sun"}, {PlayerSide::moon, "moon"}, {PlayerSide::random, "random"}}});

// A player's choices for a local match against the computer, as the game mode dialog hands them
// to the match host: a saved deck (none: a random deck), that deck's castle, an opponent
// personality (none: a random one) and the side. Immutable once built.
struct GameModeSelection {
  std::optional<std::int64_t> deckId{};
  std::optional<std::string> deckName{};
  std::optional<std::string> castleCardId{};
  std::optional<std::string> aiPersonalityId{};
  std::optional<std::string> aiName{};
  PlayerSide side = PlayerSide::random;

  // "GameModeSelection(deck: <deck name>, ai: <ai name>, side: <side>)", a missing name written
  // "random". For the log only: a deck id without a name still reads "random".
  std::string toString() const;

  bool operator==(const GameModeSelection&) const = default;
};

// "PlayerSide.sun" and so on.
inline std::string playerSideText(PlayerSide side) { return kPlayerSideTable.textForm(side); }

}  // namespace zv
