#pragma once

#include "core/text/enum_table.h"

namespace zv {

// Where the match stands. The declaration order is the order of a match: the mulligan, the setup of
// champions and castles, the four player phases, the shared battle phase with its two framing
// phases, and the end.
enum class GamePhase {
  mulligan,
  setup,
  standbyPhase,
  drawPhase,
  mainPhase,
  preCombatPhase,
  battlePhase,
  postCombatPhase,
  endPhase,
  gameOver
};

inline constexpr auto kGamePhaseTable =
    makeEnumTable<GamePhase, 10>("GamePhase", {{{GamePhase::mulligan, "mulligan"},
                                                {GamePhase::setup, "setup"},
                                                {GamePhase::standbyPhase, "standbyPhase"},
                                                {GamePhase::drawPhase, "drawPhase"},
                                                {GamePhase::mainPhase, "mainPhase"},
                                                {GamePhase::preCombatPhase, "preCombatPhase"},
                                                {GamePhase::battlePhase, "battlePhase"},
                                                {GamePhase::postCombatPhase, "postCombatPhase"},
                                                {GamePhase::endPhase, "endPhase"},
                                                {GamePhase::gameOver, "gameOver"}}});

}  // namespace zv
