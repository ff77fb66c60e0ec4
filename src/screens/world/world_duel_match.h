#pragma once

#include <optional>

#include "core/async/task.h"
#include "game/unified/game_mode_config.h"
#include "screens/match/debug_gameplay_screen.h"
#include "world/world_duels.h"

class QWidget;

namespace zv {
struct ScreenContext;
}

namespace zv::world {

// The human-against-computer mode description of a duel: the person as player 1 with the human
// side's cards, the computer with the opponent's, the forced champion and its equipment, each side
// with only the relic its deck names; no scenario and no board of its own, every other setting the
// factory's.
GameModeConfig duelGameModeConfig(const DuelConfig& duel);

// Pushes the human-against-computer match host of a duel over the screen that holds `from`: the
// duel's match unchanged, closing itself at game over, with the opponent's lines over the board.
// Answers what it closed with: true for a win, false for a loss, none when it was left another way
// or no navigator holds `from`. Sources left unset are the game's own.
Task<std::optional<bool>> pushDuelMatch(const QWidget& from, ScreenContext& context, DuelMatch match,
                                        DebugGameplaySources sources = {});

}  // namespace zv::world
