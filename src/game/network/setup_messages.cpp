/*
 * Turns the messages that open a match into JSON and back. Each toJson starts from messageEnvelope
 * with the class's own kType and adds the members under their wire names; each fromJson wraps the
 * object in a MessageReader and builds the whole record in one expression. Nothing ties the two
 * directions together, so a key, or whether it is optional, has to be changed in both. A field
 * left out of a designated initializer silently takes its default, so a new field needs a line in
 * fromJson as well as in toJson.
 */
#include "game/network/setup_messages.h"

#include "game/network/message_members.h"

namespace zv {

Json JoinRequest::toJson() const {
  Json out = messageEnvelope(kType);
  out["player_name"] = playerName;
  out["version"] = version;
  putOptional(out, "token", token);
  putOptional(out, "room_id", roomId);
  return out;
}

// C++ demands the designators in the order in which JoinRequestFields declares its fields, and
// evaluates them in that order, so player_name is read first. Reordering the struct means
// reordering this list.
JoinRequest JoinRequest::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return JoinRequest({.playerName = r.requiredText("player_name"),
                      .version = r.requiredText("version"),
                      .token = r.optionalText("token"),
                      .roomId = r.optionalText("room_id")});
}

Json JoinAccepted::toJson() const {
  Json out = messageEnvelope(kType);
  out["player_number"] = playerNumber;
  out["room_id"] = roomId;
  putOptional(out, "host_name", hostName);
  return out;
}

JoinAccepted JoinAccepted::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  // The number goes through the strict integer reader here and in LanAnnounce, while game_start
  // uses the lenient one; the choice belongs to the message, so do not swap them when copying a
  // reader line.
  return JoinAccepted({.playerNumber = r.requiredStrictInt("player_number"),
                       .roomId = r.requiredText("room_id"),
                       .hostName = r.optionalText("host_name")});
}

Json JoinRejected::toJson() const {
  Json out = messageEnvelope(kType);
  out["reason"] = reason;
  return out;
}

JoinRejected JoinRejected::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return JoinRejected({.reason = r.requiredText("reason")});
}

Json LanAnnounce::toJson() const {
  Json out = messageEnvelope(kType);
  out["host_name"] = hostName;
  out["port"] = port;
  out["version"] = version;
  out["player_count"] = playerCount;
  out["max_players"] = maxPlayers;
  out["room_id"] = roomId;
  return out;
}

// All six members are read with the required readers, so there is no fallback here for an
// announcement that lacks one.
LanAnnounce LanAnnounce::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return LanAnnounce({.hostName = r.requiredText("host_name"),
                      .port = r.requiredStrictInt("port"),
                      .version = r.requiredText("version"),
                      .playerCount = r.requiredStrictInt("player_count"),
                      .maxPlayers = r.requiredStrictInt("max_players"),
                      .roomId = r.requiredText("room_id")});
}

Json GameSetupMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["phase"] = phase;
  return out;
}

GameSetupMessage GameSetupMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  // The phase is kept as free text; no list of known phases is consulted here.
  return GameSetupMessage({.phase = r.requiredText("phase")});
}

Json PlayerReady::toJson() const {
  Json out = messageEnvelope(kType);
  out["champion_id"] = championId;
  out["castle_id"] = castleId;
  // The list is written as it stands, order and repeats included: a deck with three copies of a
  // card carries that id three times.
  out["deck_card_ids"] = deckCardIds;
  putOptional(out, "relic_id", relicId);
  putOptional(out, "avatar", avatar);
  return out;
}

PlayerReady PlayerReady::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  // The avatar is taken as a whole JSON object and its members are not looked into here.
  return PlayerReady({.championId = r.requiredText("champion_id"),
                      .castleId = r.requiredText("castle_id"),
                      .deckCardIds = r.requiredTextList("deck_card_ids"),
                      .relicId = r.optionalText("relic_id"),
                      .avatar = r.optionalObject("avatar")});
}

// The first seven members are written in every message, and the eight that follow go through
// putOptional. Both sides' data travel under p1_ and p2_ keys, so a receiver needs your_player to
// know which half is its own: with your_player 2, its champion is p2_champion.
Json GameStartMessage::toJson() const {
  Json out = messageEnvelope(kType);
  out["your_player"] = yourPlayer;
  out["p1_champion"] = p1Champion;
  out["p2_champion"] = p2Champion;
  out["p1_castle"] = p1Castle;
  out["p2_castle"] = p2Castle;
  out["p1_hand_size"] = p1HandSize;
  out["p2_hand_size"] = p2HandSize;
  putOptional(out, "your_hand", yourHand);
  putOptional(out, "seed", seed);
  putOptional(out, "p1_deck", p1Deck);
  putOptional(out, "p2_deck", p2Deck);
  putOptional(out, "p1_relic", p1Relic);
  putOptional(out, "p2_relic", p2Relic);
  putOptional(out, "p1_avatar", p1Avatar);
  putOptional(out, "p2_avatar", p2Avatar);
  return out;
}

// Reads the same seven members as required and the same eight as optional, which keeps an absent
// deck apart from an empty one: the first leaves p1Deck without a value.
GameStartMessage GameStartMessage::fromJson(const Json& object) {
  const MessageReader r(object, kType);
  return GameStartMessage({.yourPlayer = r.requiredLenientInt("your_player"),
                           .p1Champion = r.requiredText("p1_champion"),
                           .p2Champion = r.requiredText("p2_champion"),
                           .p1Castle = r.requiredText("p1_castle"),
                           .p2Castle = r.requiredText("p2_castle"),
                           .p1HandSize = r.requiredLenientInt("p1_hand_size"),
                           .p2HandSize = r.requiredLenientInt("p2_hand_size"),
                           .yourHand = r.optionalTextList("your_hand"),
                           .seed = r.optionalLenientInt("seed"),
                           .p1Deck = r.optionalTextList("p1_deck"),
                           .p2Deck = r.optionalTextList("p2_deck"),
                           .p1Relic = r.optionalText("p1_relic"),
                           .p2Relic = r.optionalText("p2_relic"),
                           .p1Avatar = r.optionalObject("p1_avatar"),
                           .p2Avatar = r.optionalObject("p2_avatar")});
}

}  // namespace zv
