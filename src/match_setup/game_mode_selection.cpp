/*
 * Renders a match selection as one log line, leaving out its ids and castle card.
 */
#include "match_setup/game_mode_selection.h"

namespace zv {

std::string GameModeSelection::toString() const {
  return "GameModeSelection(deck: " + deckName.value_or("random") + ", ai: " + aiName.value_or("random") +
         ", side: " + std::string(kPlayerSideTable.name(side)) + ")";
}

}  // namespace zv
