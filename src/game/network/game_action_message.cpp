/*
 * Builds player actions and their results, and turns both into JSON and back. The two records
 * share most members, so one set of templates copies, writes and reads these for either type,
 * while each message handles its own extra members itself. An action becomes a result through
 * success, and a result becomes an action again through fromActionResult; the fingerprint is lost
 * on that way.
 */
#include "game/network/game_action_message.h"

#include <fmt/format.h>

#include "core/text/format.h"
#include "game/network/message_members.h"

namespace zv {
namespace {

// Both records name the action members alike; one copy rule serves both directions.
template <typename To, typename From>
void copyActionMembers(const From& from, To& to) {
  // A member added to both records needs a line here, in one of the two put functions and in
  // readActionMembers; a missing line loses the value without a compile error. The fingerprint is
  // not copied because a result has no such member.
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
  to.timedOut = from.timedOut;
}

// The members an action and its result share, written in the wire's order: the targets first,
// the choices (face, discards) last, with a result's own members between them.
template <typename Message>
void putTargetMembers(Json& out, const Message& m) {
  putOptional(out, "card_index", m.cardIndex);
  putOptional(out, "position", m.position);
  putOptional(out, "unit_id", m.unitId);
  putOptional(out, "to", m.to);
  putOptional(out, "attacker_id", m.attackerId);
  putOptional(out, "defender_id", m.defenderId);
  putOptional(out, "attack_type", m.attackType);
  putOptional(out, "slot_index", m.slotIndex);
  putOptional(out, "card_id", m.cardId);
  putOptional(out, "target_unit_id_2", m.targetUnitId2);
  putOptional(out, "target_socket_owner", m.targetSocketOwner);
  putOptional(out, "target_socket_owner_2", m.targetSocketOwner2);
  putOptional(out, "slot_index_2", m.slotIndex2);
}

// Kept apart from the targets so that a result can write its instance id, damage and destroyed
// flag in between. An action calls the two functions back to back.
template <typename Message>
void putChoiceMembers(Json& out, const Message& m) {
  putOptional(out, "face_up", m.faceUp);
  putOptional(out, "discarded_card_indices", m.discardedCardIndices);
  putOptional(out, "timed_out", m.timedOut);
}

// Fills the shared members and leaves the others alone, so callers may set action, player or
// result before the call.
template <typename Fields>
void readActionMembers(const MessageReader& r, Fields& fields) {
  fields.cardIndex = r.optionalLenientInt("card_index");
  fields.position = r.optionalPosition("position");
  fields.unitId = r.optionalText("unit_id");
  fields.to = r.optionalPosition("to");
  fields.attackerId = r.optionalText("attacker_id");
  fields.defenderId = r.optionalText("defender_id");
  fields.attackType = r.optionalText("attack_type");
  fields.slotIndex = r.optionalLenientInt("slot_index");
  fields.cardId = r.optionalText("card_id");
  fields.targetUnitId2 = r.optionalText("target_unit_id_2");
  fields.targetSocketOwner = r.optionalText("target_socket_owner");
  fields.targetSocketOwner2 = r.optionalText("target_socket_owner_2");
  fields.slotIndex2 = r.optionalLenientInt("slot_index_2");
  fields.faceUp = r.optionalFlag("face_up");
  fields.discardedCardIndices = r.optionalLenientIntList("discarded_card_indices");
  fields.timedOut = r.optionalFlag("timed_out");
}

// An absent owner stays absent instead of turning into a default side.
std::optional<std::string> ownerName(const std::optional<Player>& owner) {
  if (!owner) return std::nullopt;
  return std::string(kPlayerTable.name(*owner));
}

// Keeps an absent slot apart from slot 0: no value stays no value, and 0 becomes a 64-bit 0.
template <typename T>
std::optional<std::int64_t> widened(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

template <typename T>
std::string orNull(const std::optional<T>& value) {
  if (!value) return "null";
  // The choice is made at compile time, so the formatting branch is not instantiated for a type
  // that has its own toString, such as a position.
  if constexpr (requires { value->toString(); }) {
    return value->toString();
  } else {
    return fmt::format("{}", *value);
  }
}

}  // namespace

bool actionCarriesFingerprint(std::string_view action) {
  // The match is exact and case-sensitive, and a name not listed gives false. The factories leave
  // the fingerprint empty even for the names listed here, so it has to be set on the finished
  // message.
  return action == "move" || action == "attack" || action == "battle_ability" || action == "use_item" ||
         action == "unequip_item" || action == "activate_ability" || action == "demolish_wall" || action == "end_phase";
}

GameActionMessage GameActionMessage::summon(std::string cardId, int cardIndex, int row, int col) {
  // Designated initialisers must follow the order in which GameActionFields declares its members,
  // here and in the factories below; moving a member there can stop these from compiling.
  return GameActionMessage(
      {.action = "summon", .cardIndex = cardIndex, .position = WirePosition(row, col), .cardId = std::move(cardId)});
}

GameActionMessage GameActionMessage::move(std::string unitId, int row, int col) {
  // The destination goes into "to", and position stays empty, unlike a summon or a placement.
  return GameActionMessage({.action = "move", .unitId = std::move(unitId), .to = WirePosition(row, col)});
}

GameActionMessage GameActionMessage::attack(std::string attackerId, std::string defenderId,
                                            std::optional<std::string> attackType) {
  // No unit id is set, only attacker and defender, so SentActions::settle pairs an attack with its
  // result by the action name alone.
  return GameActionMessage({.action = "attack",
                            .attackerId = std::move(attackerId),
                            .defenderId = std::move(defenderId),
                            .attackType = std::move(attackType)});
}

GameActionMessage GameActionMessage::castSpell(std::string cardId, int cardIndex, const SpellTargets& targets) {
  std::optional<WirePosition> position;
  // A row of 3 without a column gives no position at all, not a half-filled tile.
  if (targets.targetRow && targets.targetCol) position = WirePosition(*targets.targetRow, *targets.targetCol);
  std::optional<std::vector<std::int64_t>> discarded;
  // An absent list stays absent, while an empty list is sent as an empty list, so the receiver can
  // tell the two apart.
  if (targets.discardedCardIndices) {
    discarded.emplace(targets.discardedCardIndices->begin(), targets.discardedCardIndices->end());
  }
  // The first target unit and first socket slot travel in the general unitId and slotIndex
  // members; the second ones have members of their own.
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
  // cardIndex is the place in the hand and slotIndex the socket that receives the card. faceUp is
  // set even when false, so face down is stated and not left absent.
  return GameActionMessage({.action = "socket",
                            .cardIndex = cardIndex,
                            .slotIndex = slotIndex,
                            .cardId = std::move(cardId),
                            .faceUp = faceUp});
}

GameActionMessage GameActionMessage::discard(const std::vector<int>& indices, const std::vector<std::string>& cardIds) {
  // Order is kept and lengths are not compared, so the caller must pass matching lists: indices 4,
  // 1 with ids a, b give the list 4, 1 and the card id text "a,b".
  return GameActionMessage({.action = "discard",
                            .cardId = join(cardIds, ","),
                            .discardedCardIndices = std::vector<std::int64_t>(indices.begin(), indices.end())});
}

GameActionMessage GameActionMessage::gambitAnswer(const std::vector<int>& positions,
                                                  const std::vector<std::string>& cardIds) {
  // Laid out like a discard, but the numbers are positions among the revealed cards, not hand
  // indices; only the action name tells the two apart.
  return GameActionMessage({.action = "gambit_answer",
                            .cardId = join(cardIds, ","),
                            .discardedCardIndices = std::vector<std::int64_t>(positions.begin(), positions.end())});
}

GameActionMessage GameActionMessage::endPhase() { return GameActionMessage({.action = "end_phase"}); }

GameActionMessage GameActionMessage::placeCastle(int row, int col) {
  return GameActionMessage({.action = "place_castle", .position = WirePosition(row, col), .cardId = "castle"});
}

GameActionMessage GameActionMessage::placeChampion(int row, int col) {
  return GameActionMessage({.action = "place_champion", .position = WirePosition(row, col), .cardId = "champion"});
}

GameActionMessage GameActionMessage::fromActionResult(const ActionResultMessage& result) {
  // The verdict is not looked at, so a caller must rule out an invalid result before applying the
  // action returned here.
  GameActionFields fields{.action = result.action};
  copyActionMembers(result, fields);
  return GameActionMessage(std::move(fields));
}

Json GameActionMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["action"] = action;
  putTargetMembers(out, *this);
  putChoiceMembers(out, *this);
  // Written as decimal text because a 64-bit value can exceed 2^53, beyond which JSON readers that
  // hold numbers as doubles lose digits.
  putDecimalText(out, "fingerprint", fingerprint);
  return out;
}

GameActionMessage GameActionMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  // The action name is not compared with the known ones here, so an unfamiliar name still yields a
  // message and is left to the receiver.
  GameActionFields fields{.action = r.requiredText("action")};
  readActionMembers(r, fields);
  fields.fingerprint = r.optionalDecimalText("fingerprint");
  return GameActionMessage(std::move(fields));
}

std::string GameActionMessage::toString() const {
  // Prints a selection only: slots, card id, choices and fingerprint do not appear in the text.
  return fmt::format(
      "GameActionMessage(action: {}, cardIndex: {}, position: {}, unitId: {}, to: {}, attackerId: {}, defenderId: {})",
      action, orNull(cardIndex), orNull(position), orNull(unitId), orNull(to), orNull(attackerId), orNull(defenderId));
}

ActionResultMessage ActionResultMessage::success(Player side, const GameActionMessage& action) {
  ActionResultFields fields{.player = playerNumber(side), .action = action.action, .result = std::string(kSuccess)};
  // The echoed unit id is what lets the sender's SentActions tell two waiting actions of the same
  // name apart.
  copyActionMembers(action, fields);
  return ActionResultMessage(std::move(fields));
}

ActionResultMessage ActionResultMessage::invalid(Player side, std::string action, std::string reason) {
  // With no unit id in the refusal, SentActions::settle pairs it with the oldest waiting action of
  // that name.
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
  // The verdict and its reason come before the echoed members, unlike the other members that only
  // a result has.
  putOptional(out, "reason", reason);
  putTargetMembers(out, *this);
  putOptional(out, "instance_id", instanceId);
  putOptional(out, "damage", damage);
  putOptional(out, "target_destroyed", targetDestroyed);
  putChoiceMembers(out, *this);
  return out;
}

ActionResultMessage ActionResultMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  // The members that only a result has are set here, and the shared ones follow from
  // readActionMembers. The result text is kept as read, and isInvalid compares it with "invalid"
  // alone.
  ActionResultFields fields{.player = r.requiredLenientInt("player"),
                            .action = r.requiredText("action"),
                            .result = r.requiredText("result"),
                            .reason = r.optionalText("reason"),
                            .instanceId = r.optionalText("instance_id"),
                            .damage = r.optionalLenientInt("damage"),
                            .targetDestroyed = r.optionalFlag("target_destroyed")};
  readActionMembers(r, fields);
  return ActionResultMessage(std::move(fields));
}

}  // namespace zv
