#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/per_player.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// A side's step in the set-up: a story battle's briefing, then the champion, then the castle.
enum class SetupSubPhase { briefing, placeChampion, placeCastle, complete };

inline constexpr auto kSetupSubPhaseTable =
    makeEnumTable<SetupSubPhase, 4>("SetupSubPhase", {{{SetupSubPhase::briefing, "briefing"},
                                                       {SetupSubPhase::placeChampion, "placeChampion"},
                                                       {SetupSubPhase::placeCastle, "placeCastle"},
                                                       {SetupSubPhase::complete, "complete"}}});

// The named arguments of `SetupExecutor::configure`.
struct SetupConfiguration {
  Player aiPlayer = Player::player2;
  bool debugMode = false;
  bool isMultiplayer = false;
  // Unset: whether `aiPlayer` is that side.
  std::optional<bool> player1IsAI{};
  std::optional<bool> player2IsAI{};
};

// The set-up phase after the mulligan: each side places its champion and then its castle in its
// own deployment zone (columns 5 to 9, rows 12 and below for player 1, rows 0 to 2 for player 2).
// It answers which cells are valid, places the two units, places them itself for the sides not
// played on this screen, and follows a remote peer's placements in a networked match, where each
// side's progress is its own. Refusals are returned as the text the screen shows and change
// nothing. The match owner builds one per match.
class SetupExecutor {
 public:
  // Player 1's preferred champion cell, which `placeKingDuringSetup` uses for either side.
  static constexpr Position kKingSetupPosition{13, 7};
  static constexpr int kCentreColumn = 7;

  // The match outlives the executor.
  explicit SetupExecutor(GameState& gameState);

  GameState& gameState;
  // The local side's step, the one the screen shows; in a single-screen match the one the
  // placements check.
  SetupSubPhase setupSubPhase = SetupSubPhase::placeChampion;
  bool debugMode = false;
  bool player1IsAI = false;
  bool player2IsAI = true;
  // Each side's own progress, which the placements check in a networked match.
  SetupSubPhase player1SubPhase = SetupSubPhase::placeChampion;
  SetupSubPhase player2SubPhase = SetupSubPhase::placeChampion;
  bool isMultiplayer = false;

  log::Relay onLog;
  // Both sides have placed: the match owner starts the game.
  std::function<void()> onSetupComplete;
  std::function<void(SetupSubPhase)> onSetupSubPhaseChanged;
  // A champion or castle joined the board (the chain controller's summon event).
  std::function<void(const UnitRef&, const CardRef&)> onUnitSummoned;

  void configure(const SetupConfiguration& configuration);

  // The side played on this screen in a networked match: the one that is not marked AI, and none
  // when both or neither are.
  std::optional<Player> localSide() const;
  bool isWaitingForRemoteSetup() const;
  // The step the side's next placement must be: its own in a networked match, else `setupSubPhase`.
  SetupSubPhase subPhaseOf(Player player) const { return _checkedSubPhase(player); }

  // The anchor cells where the current player's champion (castle) may stand, in row-major order.
  std::vector<Position> getValidChampionPositions() const;
  std::vector<Position> getValidCastlePositions() const;

  // Without `forPlayer` the placement is the local player's and made for the match's current
  // player; a remote peer's placements name their side.
  std::optional<std::string> placeChampionDuringSetup(const Position& position,
                                                      std::optional<Player> forPlayer = std::nullopt);
  std::optional<std::string> placeCastleDuringSetup(const Position& position,
                                                    std::optional<Player> forPlayer = std::nullopt);
  // The champion on player 1's preferred cell, as a local placement.
  std::optional<std::string> placeKingDuringSetup();
  // Places champion and castle for every side marked AI; both marked AI completes the set-up.
  void aiAutoPlaceSetup();
  // For a host whose sides nobody plays that still finds the set-up open: every side without a
  // champion is placed as a computer side is, on its own rows, and the set-up completes.
  void autoPlaceRemainingSides();

  void enterBriefing();
  // Only from the briefing.
  void beginChampionPlacement();

  // The cells for a given side; the queries above ask them for the current player.
  std::vector<Position> validChampionPositionsFor(Player player) const;
  std::vector<Position> validCastlePositionsFor(Player player) const;

 private:
  SetupSubPhase& _subPhaseOf(Player player);
  SetupSubPhase _checkedSubPhase(Player player) const;
  std::vector<Position> _validAnchors(Player player, const CardModel* card, bool keepCentreExitFree) const;
  UnitRef _placeChampion(Player player, const Position& position);
  UnitRef _placeCastle(Player player, const Position& position);
  void _autoPlaceFor(Player player);
  void _setLocalSubPhase(SetupSubPhase phase);
  void _completeSetup();
  void _message(std::string line);
  void _log(const std::string& line) const;
};

}  // namespace zv
