#include "game/network/game_action_message.h"

#include <fmt/format.h>

#include "game/network/message_members.h"

namespace zv {
namespace {

// Both records name the 15 action members alike; one copy rule serves both directions.
template <typename To, typename From>
void copyActionMembers(const From& from, To& to) {
  to.cardIndex = from.cardIndex;
  to.position = from.position;
  to.unitId = from.unitId;
  to.to = from.to;
  to.attackerId = from.attackerId;
  to.defenderId = from.defenderId;
  to.attackType = from.attackType;
  to.slotIndex = from.slotIndex;
  to.cardId = from.cardId;
  to.targetUnitId2 = from.targetUnitId2;
  to.targetSocketOwner = from.targetSocketOwner;
  to.targetSocketOwner2 = from.targetSocketOwner2;
  to.slotIndex2 = from.slotIndex2;
  to.faceUp = from.faceUp;
  to.discardedCardIndices = from.discardedCardIndices;
}

std::optional<std::string> ownerName(const std::optional<Player>& owner) {
  if (!owner) return std::nullopt;
  return std::string(kPlayerTable.name(*owner));
}

template <typename T>
std::optional<std::int64_t> widened(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

template <typename T>
std::string orNull(const std::optional<T>& value) {
  if (!value) return "null";
  if constexpr (requires { value->toString(); }) {
    return value->toString();
  } else {
    return fmt::format("{}", *value);
  }
}

}  // namespace

GameActionMessage GameActionMessage::summon(std::string cardId, int cardIndex, int row, int col) {
  return GameActionMessage(
      {.action = "summon", .cardIndex = cardIndex, .position = WirePosition(row, col), .cardId = std::move(cardId)});
}

GameActionMessage GameActionMessage::move(std::string unitId, int row, int col) {
  return GameActionMessage({.action = "move", .unitId = std::move(unitId), .to = WirePosition(row, col)});
}

GameActionMessage GameActionMessage::attack(std::string attackerId, std::string defenderId,
                                            std::optional<std::string> attackType) {
  return GameActionMessage({.action = "attack",
                            .attackerId = std::move(attackerId),
                            .defenderId = std::move(defenderId),
                            .attackType = std::move(attackType)});
}

GameActionMessage GameActionMessage::castSpell(std::string cardId, int cardIndex, const SpellTargets& targets) {
  std::optional<WirePosition> position;
  if (targets.targetRow && targets.targetCol) position = WirePosition(*targets.targetRow, *targets.targetCol);
  std::optional<std::vector<std::int64_t>> discarded;
  if (targets.discardedCardIndices) {
    discarded.emplace(targets.discardedCardIndices->begin(), targets.discardedCardIndices->end());
  }
  return GameActionMessage({.action = "cast_spell",
                            .cardIndex = cardIndex,
                            .position = std::move(position),
                            .unitId = targets.targetUnitId,
                            .slotIndex = widened(targets.targetSocketSlot),
                            .cardId = std::move(cardId),
                            .targetUnitId2 = targets.targetUnitId2,
                            .targetSocketOwner = ownerName(targets.targetSocketOwner),
                            .targetSocketOwner2 = ownerName(targets.targetSocketOwner2),
                            .slotIndex2 = widened(targets.targetSocketSlot2),
                            .discardedCardIndices = std::move(discarded)});
}

GameActionMessage GameActionMessage::socket(std::string cardId, int cardIndex, bool faceUp, int slotIndex) {
  return GameActionMessage({.action = "socket",
                            .cardIndex = cardIndex,
                            .slotIndex = slotIndex,
                            .cardId = std::move(cardId),
                            .faceUp = faceUp});
}

GameActionMessage GameActionMessage::endPhase() { return GameActionMessage({.action = "end_phase"}); }

GameActionMessage GameActionMessage::placeCastle(int row, int col) {
  return GameActionMessage({.action = "place_castle", .position = WirePosition(row, col), .cardId = "castle"});
}

GameActionMessage GameActionMessage::placeChampion(int row, int col) {
  return GameActionMessage({.action = "place_champion", .position = WirePosition(row, col), .cardId = "champion"});
}

GameActionMessage GameActionMessage::fromActionResult(const ActionResultMessage& result) {
  GameActionFields fields{.action = result.action};
  copyActionMembers(result, fields);
  return GameActionMessage(std::move(fields));
}

Json GameActionMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["action"] = action;
  putOptional(out, "card_index", cardIndex);
  putOptional(out, "position", position);
  putOptional(out, "unit_id", unitId);
  putOptional(out, "to", to);
  putOptional(out, "attacker_id", attackerId);
  putOptional(out, "defender_id", defenderId);
  putOptional(out, "attack_type", attackType);
  putOptional(out, "slot_index", slotIndex);
  putOptional(out, "card_id", cardId);
  putOptional(out, "target_unit_id_2", targetUnitId2);
  putOptional(out, "target_socket_owner", targetSocketOwner);
  putOptional(out, "target_socket_owner_2", targetSocketOwner2);
  putOptional(out, "slot_index_2", slotIndex2);
  putOptional(out, "face_up", faceUp);
  putOptional(out, "discarded_card_indices", discardedCardIndices);
  return out;
}

GameActionMessage GameActionMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return GameActionMessage({.action = r.requiredText("action"),
                            .cardIndex = r.optionalLenientInt("card_index"),
                            .position = r.optionalPosition("position"),
                            .unitId = r.optionalText("unit_id"),
                            .to = r.optionalPosition("to"),
                            .attackerId = r.optionalText("attacker_id"),
                            .defenderId = r.optionalText("defender_id"),
                            .attackType = r.optionalText("attack_type"),
                            .slotIndex = r.optionalLenientInt("slot_index"),
                            .cardId = r.optionalText("card_id"),
                            .targetUnitId2 = r.optionalText("target_unit_id_2"),
                            .targetSocketOwner = r.optionalText("target_socket_owner"),
                            .targetSocketOwner2 = r.optionalText("target_socket_owner_2"),
                            .slotIndex2 = r.optionalLenientInt("slot_index_2"),
                            .faceUp = r.optionalFlag("face_up"),
                            .discardedCardIndices = r.optionalLenientIntList("discarded_card_indices")});
}

std::string GameActionMessage::toString() const {
  return fmt::format(
      "GameActionMessage(action: {}, cardIndex: {}, position: {}, unitId: {}, to: {}, attackerId: {}, defenderId: {})",
      action, orNull(cardIndex), orNull(position), orNull(unitId), orNull(to), orNull(attackerId), orNull(defenderId));
}

ActionResultMessage ActionResultMessage::success(Player side, const GameActionMessage& action) {
  ActionResultFields fields{.player = playerNumber(side), .action = action.action, .result = std::string(kSuccess)};
  copyActionMembers(action, fields);
  return ActionResultMessage(std::move(fields));
}

ActionResultMessage ActionResultMessage::invalid(Player side, std::string action, std::string reason) {
  return ActionResultMessage({.player = playerNumber(side),
                              .action = std::move(action),
                              .result = std::string(kInvalid),
                              .reason = std::move(reason)});
}

Json ActionResultMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["player"] = player;
  out["action"] = action;
  out["result"] = result;
  putOptional(out, "reason", reason);
  putOptional(out, "card_index", cardIndex);
  putOptional(out, "position", position);
  putOptional(out, "unit_id", unitId);
  putOptional(out, "to", to);
  putOptional(out, "attacker_id", attackerId);
  putOptional(out, "defender_id", defenderId);
  putOptional(out, "attack_type", attackType);
  putOptional(out, "slot_index", slotIndex);
  putOptional(out, "card_id", cardId);
  putOptional(out, "target_unit_id_2", targetUnitId2);
  putOptional(out, "target_socket_owner", targetSocketOwner);
  putOptional(out, "target_socket_owner_2", targetSocketOwner2);
  putOptional(out, "slot_index_2", slotIndex2);
  putOptional(out, "instance_id", instanceId);
  putOptional(out, "damage", damage);
  putOptional(out, "target_destroyed", targetDestroyed);
  putOptional(out, "face_up", faceUp);
  putOptional(out, "discarded_card_indices", discardedCardIndices);
  return out;
}

ActionResultMessage ActionResultMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return ActionResultMessage({.player = r.requiredLenientInt("player"),
                              .action = r.requiredText("action"),
                              .result = r.requiredText("result"),
                              .reason = r.optionalText("reason"),
                              .cardIndex = r.optionalLenientInt("card_index"),
                              .position = r.optionalPosition("position"),
                              .unitId = r.optionalText("unit_id"),
                              .to = r.optionalPosition("to"),
                              .attackerId = r.optionalText("attacker_id"),
                              .defenderId = r.optionalText("defender_id"),
                              .attackType = r.optionalText("attack_type"),
                              .slotIndex = r.optionalLenientInt("slot_index"),
                              .cardId = r.optionalText("card_id"),
                              .targetUnitId2 = r.optionalText("target_unit_id_2"),
                              .targetSocketOwner = r.optionalText("target_socket_owner"),
                              .targetSocketOwner2 = r.optionalText("target_socket_owner_2"),
                              .slotIndex2 = r.optionalLenientInt("slot_index_2"),
                              .instanceId = r.optionalText("instance_id"),
                              .damage = r.optionalLenientInt("damage"),
                              .targetDestroyed = r.optionalFlag("target_destroyed"),
                              .faceUp = r.optionalFlag("face_up"),
                              .discardedCardIndices = r.optionalLenientIntList("discarded_card_indices")});
}

}  // namespace zv
