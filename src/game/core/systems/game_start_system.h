#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"
#include "models/card_model.h"

namespace zv {

// Timing and placement of the popup that announces cards drawn by an effect. Immutable.
struct NotificationPopupConfig {
  bool anchorOnUnit = false;
  double anchorX = 0.5;
  double anchorY = 0.0;
  double offsetX = 0.0;
  double offsetY = 60.0;
  int fadeInMs = 400;
  int holdMs = 1200;
  int fadeOutMs = 300;

  // Missing keys keep their defaults; the times are truncated to whole milliseconds. A key of the
  // wrong kind (or a map that is not an object) is logged to `log` and keeps its default, so a
  // badly written card still shows its popup.
  static NotificationPopupConfig fromJson(const Json& json, const log::Channel& log);
  // All eight keys; the four placement values as reals.
  Json toJson() const;

  friend bool operator==(const NotificationPopupConfig&, const NotificationPopupConfig&) = default;
};

// The config of a notification that names none: exactly the defaults.
inline constexpr NotificationPopupConfig kDefaultNotificationPopupConfig{};

// A visual cue for cards an effect draws. The start effects leave `position` unset; the executor
// sets the castle's cell when it forwards the cue to the screen, which keys it
// "draw_<vfxId>_<sourceCardName>".
struct DrawVfxInfo {
  std::string vfxId;
  int durationMs = 0;
  int cardCount = 0;
  std::string sourceCardName;
  std::optional<std::string> description{};  // unset when the effect's description is empty
  std::optional<NotificationPopupConfig> popupConfig{};
  std::optional<Position> position{};

  friend bool operator==(const DrawVfxInfo&, const DrawVfxInfo&) = default;
};

struct GameStartResult {
  int flowBonus = 0;
  int extraCards = 0;
  std::vector<std::string> messages{};
  std::vector<DrawVfxInfo> drawVisuals{};
};

struct TurnStartResult {
  int extraCards = 0;
  std::vector<std::string> messages{};
  std::vector<DrawVfxInfo> drawVisuals{};
};

struct UnitTurnStartResult {
  int totalFlowGain = 0;
  // One entry per Flow effect that counted, so a unit can stand here more than once.
  std::vector<UnitRef> flowUnits{};
  std::vector<std::string> messages{};
};

struct SummonBonusResult {
  int bonusHp = 0;
  std::optional<std::string> sourceName{};  // the castle that granted it, the last one counted
  std::optional<std::string> message{};

  friend bool operator==(const SummonBonusResult&, const SummonBonusResult&) = default;
};

// The card effects that act when a match begins, when a side's turn begins and when a unit is
// summoned. Every operation reads the cards and the board and changes nothing: the game-start and
// summon executors apply the results.
class GameStartSystem {
 public:
  GameStartSystem() = delete;  // a group of rule functions, never an object

  // The castle's "on_game_start" Flow and draw effects; conditions are not consulted. A broken
  // popup map of the card is reported to `log`, the match's.
  static GameStartResult processGameStartEffects(const UnitOnBoard& castle, const std::string& playerName,
                                                 const log::Channel& log);
  // The same for a relic card; only its default Flow line differs from a castle's.
  static GameStartResult processRelicGameStartEffects(const std::string& playerName, const CardModel& relic,
                                                      const log::Channel& log);
  // The castle's "on_turn_start" draws whose turn interval holds for `turnNumber`.
  static TurnStartResult processTurnStartEffects(const UnitOnBoard& castle, int turnNumber,
                                                 const std::string& playerName, const log::Channel& log);
  // The "on_turn_start" Flow gains of the side's units. A unit is visited once per cell it covers,
  // each time with that cell's tile condition, so a large unit can gain several times.
  static UnitTurnStartResult processUnitTurnStartEffects(const UnitsByPosition& unitsByPosition, Player player,
                                                         const std::string& playerName, const TileMap& tiles);
  // The hit points the owner's castles next to `cell` give a unit summoned there. Ask before the
  // new unit is placed, so that it never counts itself.
  static SummonBonusResult getSummonBonusHp(const UnitsByPosition& unitsByPosition, const Position& cell,
                                            std::optional<Player> owner);

 private:
  static bool _checkEffectCondition(const CardEffect& effect, int turnNumber);
  static bool _checkTileCondition(const CardEffect& effect, const Position& cell, const TileMap& tiles);
  static GameStartResult _processStartEffects(const CardModel& card, const std::string& playerName, bool isRelic,
                                              const log::Channel& log);
};

}  // namespace zv
