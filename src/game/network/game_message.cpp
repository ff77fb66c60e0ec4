/*
 * Turns match messages into JSON text and back, choosing the record to build by the object's
 * "type". Incoming text passes parseObject and then fromJson, which looks the type up in
 * kMessageKinds and calls that entry's reader; a caller may read the frame number between the two
 * steps. Outgoing records go through toJson and are dumped with or without a number. Input that
 * does not fit is refused with a MessageFormatError.
 */
#include "game/network/game_message.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/message_format_error.h"
#include "game/network/message_members.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

using Reader = MessagePtr (*)(const Json&);

template <typename T>
MessagePtr readAs(const Json& object) {
  // Gives every record's fromJson one common signature, so that the table can hold plain function
  // pointers.
  return std::make_shared<const T>(T::fromJson(object));
}

// One record of the protocol: its type string, the record's own name (for log lines) and its reader.
struct MessageKind {
  std::string_view type;
  std::string_view recordName;
  Reader read;
};

// In the order of the protocol's message table.
constexpr std::array<MessageKind, 20> kMessageKinds{{
    {JoinRequest::kType, "JoinRequest", &readAs<JoinRequest>},
    {JoinAccepted::kType, "JoinAccepted", &readAs<JoinAccepted>},
    {JoinRejected::kType, "JoinRejected", &readAs<JoinRejected>},
    {LanAnnounce::kType, "LanAnnounce", &readAs<LanAnnounce>},
    {GameSetupMessage::kType, "GameSetupMessage", &readAs<GameSetupMessage>},
    {PlayerReady::kType, "PlayerReady", &readAs<PlayerReady>},
    {GameStartMessage::kType, "GameStartMessage", &readAs<GameStartMessage>},
    {GameActionMessage::kType, "GameActionMessage", &readAs<GameActionMessage>},
    {ActionResultMessage::kType, "ActionResultMessage", &readAs<ActionResultMessage>},
    {PhaseChangeMessage::kType, "PhaseChangeMessage", &readAs<PhaseChangeMessage>},
    {CardDrawnMessage::kType, "CardDrawnMessage", &readAs<CardDrawnMessage>},
    {OpponentDrewMessage::kType, "OpponentDrewMessage", &readAs<OpponentDrewMessage>},
    {UnitTurnMessage::kType, "UnitTurnMessage", &readAs<UnitTurnMessage>},
    {BattleOrderMessage::kType, "BattleOrderMessage", &readAs<BattleOrderMessage>},
    {StateHashMessage::kType, "StateHashMessage", &readAs<StateHashMessage>},
    {GameOverMessage::kType, "GameOverMessage", &readAs<GameOverMessage>},
    {MatchSplitMessage::kType, "MatchSplitMessage", &readAs<MatchSplitMessage>},
    {OpponentLinkMessage::kType, "OpponentLinkMessage", &readAs<OpponentLinkMessage>},
    {PingMessage::kType, "PingMessage", &readAs<PingMessage>},
    {PongMessage::kType, "PongMessage", &readAs<PongMessage>},
}};

}  // namespace

std::string GameMessage::encode() const { return toJson().dump(); }

// The number goes into a fresh JSON object, not into the record, so one message can be encoded
// with a different number for each receiver. A ping numbered 7 becomes {"type":"ping","seq":7}.
// Pass 0 or more, as frameNumber refuses negative numbers.
std::string GameMessage::encodeNumbered(std::int64_t number) const {
  Json out = toJson();
  out[std::string(kFrameNumberKey)] = number;
  return out.dump();
}

std::optional<std::int64_t> GameMessage::frameNumber(const Json& object) {
  const auto type = object.find("type");
  // The name only serves error texts. A missing or non-text type is not refused here but left to
  // fromJson, with "frame" standing in for the name.
  const std::string name = type != object.end() && type->is_string() ? type->get<std::string>() : "frame";
  const std::optional<std::int64_t> number = MessageReader(object, name).optionalStrictInt(kFrameNumberKey);
  if (number && *number < 0) {
    throw MessageFormatError(fmt::format("Invalid {} message at \"{}\": expected a frame number of 0 or more, found {}",
                                         name, kFrameNumberKey, *number),
                             std::string(kFrameNumberKey));
  }
  return number;
}

MessagePtr GameMessage::fromJson(const Json& object) {
  // Checked here as well as in parseObject, because callers may pass an object they decoded
  // themselves.
  if (!object.is_object()) {
    throw MessageFormatError(fmt::format("Expected a message object, found {}", jsonKindName(object)), "");
  }
  auto it = object.find("type");
  if (it == object.end() || it->is_null()) throw MessageFormatError("Unknown message type: null", "type");
  if (!it->is_string()) {
    throw MessageFormatError(fmt::format("Invalid message at \"type\": expected text, found {}", jsonKindName(*it)),
                             "type");
  }
  const auto& type = it->get_ref<const std::string&>();
  // A linear search over the table. A new record needs an entry there, and a larger array size, or
  // its messages are refused as unknown.
  for (const MessageKind& kind : kMessageKinds)
    if (kind.type == type) return kind.read(object);
  throw MessageFormatError("Unknown message type: " + type, "type");
}

Json GameMessage::parseObject(std::string_view text) {
  std::string error;
  auto json = tryParseJson(text, &error);
  if (!json) throw MessageFormatError("Not a JSON message: " + error, "");
  // Text such as 42 or [1] is valid JSON and parses, but has no members to read, so it is refused
  // here.
  if (!json->is_object()) {
    throw MessageFormatError(fmt::format("Expected a message object, found {}", jsonKindName(*json)), "");
  }
  return std::move(*json);
}

MessagePtr GameMessage::decode(std::string_view text) { return fromJson(parseObject(text)); }

// A match returns the table's own text. Without one the caller's view comes back, which is valid
// only as long as the text behind it.
std::string_view GameMessage::recordName(std::string_view type) {
  for (const MessageKind& kind : kMessageKinds)
    if (kind.type == type) return kind.recordName;
  return type;
}

}  // namespace zv
