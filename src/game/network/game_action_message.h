#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/network/game_message.h"
#include "game/network/wire_position.h"

namespace zv {

class ActionResultMessage;

// The members of one player action, in the order they are written after "type". Which members an
// action fills depends on its name ("summon", "move", "attack", "cast_spell", "socket", "end_phase",
// "pass", "place_champion", "place_castle", "mulligan_done", "skip_battle", "equip_item", "use_item",
// "unequip_item", "battle_ability", "activate_ability", "discard", "cast_from_socket",
// "demolish_wall", "place_trap", "gambit_answer"); the receiver decides which absences it refuses.
struct GameActionFields {
  std::string action;
  std::optional<std::int64_t> cardIndex;  // a hand index; "mulligan_done" and "battle_ability" carry another number
  std::optional<WirePosition> position;   // the target or placement tile
  std::optional<std::string> unitId;      // the acting or targeted unit
  // A "skip_battle" that the unit's clock ran out on its owner's machine, or the game server's
  // clock: both machines log that the unit's time ran out. Absent: the player let it wait.
  std::optional<bool> timedOut;
  std::optional<WirePosition> to;  // a move's destination
  std::optional<std::string> attackerId;
  std::optional<std::string> defenderId;
  std::optional<std::string> attackType;  // the manifest's name, such as "slash"
  std::optional<std::int64_t> slotIndex;  // a socket slot, an item slot or an ability's index
  std::optional<std::string> cardId;      // "discard" joins several ids with ","
  std::optional<std::string> targetUnitId2;
  std::optional<std::string> targetSocketOwner;  // "player1" or "player2"
  std::optional<std::string> targetSocketOwner2;
  std::optional<std::int64_t> slotIndex2;
  std::optional<bool> faceUp;
  std::optional<std::vector<std::int64_t>> discardedCardIndices;
  // The sender's GameState::sharedFingerprint() once the action's effect on the match was complete
  // there; the receiver compares its own at the same point. Older peers send none.
  std::optional<std::uint64_t> fingerprint;
  friend bool operator==(const GameActionFields&, const GameActionFields&) = default;
};

// The optional targets of castSpell; a tile only when both its row and its column are given.
struct SpellTargets {
  std::optional<std::string> targetUnitId;
  std::optional<int> targetRow;
  std::optional<int> targetCol;
  std::optional<std::string> targetUnitId2;  // the second unit, as in a swap
  std::optional<Player> targetSocketOwner;
  std::optional<int> targetSocketSlot;
  std::optional<Player> targetSocketOwner2;
  std::optional<int> targetSocketSlot2;
  std::optional<std::vector<int>> discardedCardIndices;
};

// Whether the sender stamps this action with its fingerprint: the actions whose effect is complete on
// both machines at one clear point (a walk, an attack, a battle ability, an item or ability use, a
// demolished wall, the end of a main phase). An announced play (a summon, a spell, an item or a
// socket cast) resolves after its announcement and the other side's answer to it, the set-up and
// mulligan choices of the two sides cross on the wire, and a "skip_battle" or a discard may reach the
// peer before or after its own turn loop moved on: those go without one, and the next stamped action
// covers them.
bool actionCarriesFingerprint(std::string_view action);

// One action of one player, sent to the peer, which applies it to its own copy of the match. The
// factories build the common actions; the others are built from their fields:
//   GameActionMessage({.action = "use_item", .unitId = id, .slotIndex = 1}).
class GameActionMessage final : public GameMessage, public GameActionFields {
 public:
  static constexpr std::string_view kType = "game_action";
  explicit GameActionMessage(GameActionFields fields) : GameActionFields(std::move(fields)) {}

  static GameActionMessage summon(std::string cardId, int cardIndex, int row, int col);
  static GameActionMessage move(std::string unitId, int row, int col);
  static GameActionMessage attack(std::string attackerId, std::string defenderId,
                                  std::optional<std::string> attackType = std::nullopt);
  static GameActionMessage castSpell(std::string cardId, int cardIndex, const SpellTargets& targets = {});
  static GameActionMessage socket(std::string cardId, int cardIndex, bool faceUp, int slotIndex);
  static GameActionMessage endPhase();
  // The cards a side discards over the hand limit: the hand indices they had, in the order they
  // went, and their ids in that order.
  static GameActionMessage discard(const std::vector<int>& indices, const std::vector<std::string>& cardIds);
  // What the winner of a Joker's Gambit keeps: the positions among its five revealed cards, lowest
  // first, and those cards' ids in that order ("gambit_answer"; none kept is an empty list).
  static GameActionMessage gambitAnswer(const std::vector<int>& positions, const std::vector<std::string>& cardIds);
  static GameActionMessage placeCastle(int row, int col);
  static GameActionMessage placeChampion(int row, int col);
  // The action a result reports: its name and its 15 action members, unchanged. The result's own
  // members (player, result, reason, instance id, damage, target destroyed) are not carried over.
  static GameActionMessage fromActionResult(const ActionResultMessage& result);

  static GameActionMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;

  // "GameActionMessage(action: summon, cardIndex: 2, position: {row: 3, col: 4}, unitId: null, to: null,
  // attackerId: null, defenderId: null)"; a member without a value prints as null.
  std::string toString() const;
};

struct ActionResultFields {
  std::int64_t player = 0;  // the side whose action this is, 1 or 2
  std::string action;
  std::string result;                 // "success" or "invalid"
  std::optional<std::string> reason;  // why the action was refused
  std::optional<std::int64_t> cardIndex;
  std::optional<WirePosition> position;
  std::optional<std::string> unitId;
  std::optional<WirePosition> to;
  std::optional<std::string> attackerId;
  std::optional<std::string> defenderId;
  std::optional<std::string> attackType;
  std::optional<std::int64_t> slotIndex;
  std::optional<std::string> cardId;
  std::optional<std::string> targetUnitId2;
  std::optional<std::string> targetSocketOwner;
  std::optional<std::string> targetSocketOwner2;
  std::optional<std::int64_t> slotIndex2;
  std::optional<std::string> instanceId;  // from the game server; read, not acted on
  std::optional<std::int64_t> damage;     // likewise
  std::optional<bool> targetDestroyed;    // likewise
  std::optional<bool> faceUp;
  std::optional<std::vector<std::int64_t>> discardedCardIndices;
  std::optional<bool> timedOut;
  friend bool operator==(const ActionResultFields&, const ActionResultFields&) = default;
};

// The answer of the side that applied an action: the LAN host or the game server confirms or refuses
// it, and the game server also relays each player's accepted actions to the other.
// receiveActionResult (action_result_routing.h) is how a client treats one.
class ActionResultMessage final : public GameMessage, public ActionResultFields {
 public:
  static constexpr std::string_view kType = "action_result";
  static constexpr std::string_view kSuccess = "success";
  static constexpr std::string_view kInvalid = "invalid";

  explicit ActionResultMessage(ActionResultFields fields) : ActionResultFields(std::move(fields)) {}
  // An accepted action of `side`: its name and every action member, echoed.
  static ActionResultMessage success(Player side, const GameActionMessage& action);
  // A refused action of `side`: its name and the reason, no action member.
  static ActionResultMessage invalid(Player side, std::string action, std::string reason);

  bool isInvalid() const { return result == kInvalid; }

  static ActionResultMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

}  // namespace zv
