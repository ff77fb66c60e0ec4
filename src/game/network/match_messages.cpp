/*
 * Converts the messages of a running match to JSON and back. Each toJson starts from
 * messageEnvelope(kType) and adds its fields under their wire keys; the matching fromJson opens a
 * MessageReader with the same kType and reads the same keys. A key is thus spelled once in each
 * direction, and both spellings must change together. A member that cannot be read makes the
 * reader throw MessageFormatError, so no half-filled message is ever returned.
 */
#include "game/network/match_messages.h"

#include "game/network/message_members.h"

namespace zv {

PhaseChangeMessage PhaseChangeMessage::announce(GamePhase phase, Player currentPlayer) {
  return PhaseChangeMessage(
      {.phase = std::string(kGamePhaseTable.name(phase)), .currentPlayer = playerNumber(currentPlayer)});
}

Json PhaseChangeMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["phase"] = phase;
  out["current_player"] = currentPlayer;
  putOptional(out, "battle_order", battleOrder);
  return out;
}

// Checks the kinds of the members, not their meaning: an unknown phase name or a current_player of
// 7 is returned as sent, and whoever uses the fields has to allow for it.
PhaseChangeMessage PhaseChangeMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return PhaseChangeMessage({.phase = r.requiredText("phase"),
                             .currentPlayer = r.requiredStrictInt("current_player"),
                             .battleOrder = r.optionalTextList("battle_order")});
}

Json CardDrawnMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["card_id"] = cardId;
  return out;
}

CardDrawnMessage CardDrawnMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return CardDrawnMessage({.cardId = r.requiredText("card_id")});
}

Json OpponentDrewMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["hand_size"] = handSize;
  return out;
}

OpponentDrewMessage OpponentDrewMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return OpponentDrewMessage({.handSize = r.requiredStrictInt("hand_size")});
}

Json UnitTurnMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["unit_id"] = unitId;
  return out;
}

UnitTurnMessage UnitTurnMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return UnitTurnMessage({.unitId = r.requiredText("unit_id")});
}

Json BattleOrderMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["unit_ids"] = unitIds;
  return out;
}

// Here the list is required, whereas the battle_order member of a phase_change may be left out.
BattleOrderMessage BattleOrderMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return BattleOrderMessage({.unitIds = r.requiredTextList("unit_ids")});
}

Json StateHashMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["turn"] = turn;
  out["hash"] = hash;
  return out;
}

// The hash stays plain text and is not parsed, unlike the fingerprints of a match_split.
StateHashMessage StateHashMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return StateHashMessage({.turn = r.requiredStrictInt("turn"), .hash = r.requiredText("hash")});
}

Json MatchSplitMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["action"] = action;
  // Fingerprints use all 64 bits, and a JSON reader that keeps numbers as doubles is exact only up
  // to 2^53: 9007199254740993 would come back as 9007199254740992. As decimal text they survive
  // unchanged.
  putDecimalText(out, "expected_fingerprint", expectedFingerprint);
  putDecimalText(out, "found_fingerprint", foundFingerprint);
  putOptional(out, "refusal", refusal);
  return out;
}

// A fingerprint that is present but malformed, such as "12x", refuses the whole message; it does
// not turn into none.
MatchSplitMessage MatchSplitMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return MatchSplitMessage({.action = r.requiredText("action"),
                            .expectedFingerprint = r.optionalDecimalText("expected_fingerprint"),
                            .foundFingerprint = r.optionalDecimalText("found_fingerprint"),
                            .refusal = r.optionalText("refusal")});
}

Json OpponentLinkMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["away"] = away;
  putOptional(out, "seconds_left", secondsLeft);
  return out;
}

// A message without "away" reads as false, which means the opponent is back. Nothing ties the two
// members together, so seconds_left is kept even when away is false.
OpponentLinkMessage OpponentLinkMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return OpponentLinkMessage(
      {.away = r.optionalFlag("away").value_or(false), .secondsLeft = r.optionalStrictInt("seconds_left")});
}

GameOverMessage GameOverMessage::announce(std::optional<Player> winner, std::string reason) {
  return GameOverMessage({.winner = winner ? playerNumber(*winner) : 0, .reason = std::move(reason)});
}

// fromJson accepts any whole number as winner, so 0 and 7 both give none here. Code that must tell
// a draw from a bad number has to look at `winner` itself.
std::optional<Player> GameOverMessage::winnerSide() const {
  if (winner == 1) return Player::player1;
  if (winner == 2) return Player::player2;
  return std::nullopt;
}

Json GameOverMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["winner"] = winner;
  out["reason"] = reason;
  return out;
}

GameOverMessage GameOverMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return GameOverMessage({.winner = r.requiredStrictInt("winner"), .reason = r.requiredText("reason")});
}

PingMessage PingMessage::fromJson(const Json& object) {
  // The reader is built only for the check in its constructor and then discarded: an array throws
  // MessageFormatError, while an object with extra members passes and they are ignored.
  static_cast<void>(MessageReader(object, kType));  // refuses anything but an object
  return PingMessage();
}

Json PingMessage::toJson() const { return messageEnvelope(kType); }

PongMessage PongMessage::fromJson(const Json& object) {
  static_cast<void>(MessageReader(object, kType));  // refuses anything but an object
  return PongMessage();
}

Json PongMessage::toJson() const { return messageEnvelope(kType); }

}  // namespace zv
