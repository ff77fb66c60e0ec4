#include "game/network/game_message.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/message_format_error.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

using Reader = MessagePtr (*)(const Json&);

template <typename T>
MessagePtr readAs(const Json& object) {
  return std::make_shared<const T>(T::fromJson(object));
}

// In the order of the protocol's message table.
constexpr std::array<std::pair<std::string_view, Reader>, 18> kReaders{{
    {JoinRequest::kType, &readAs<JoinRequest>},
    {JoinAccepted::kType, &readAs<JoinAccepted>},
    {JoinRejected::kType, &readAs<JoinRejected>},
    {LanAnnounce::kType, &readAs<LanAnnounce>},
    {GameSetupMessage::kType, &readAs<GameSetupMessage>},
    {PlayerReady::kType, &readAs<PlayerReady>},
    {GameStartMessage::kType, &readAs<GameStartMessage>},
    {GameActionMessage::kType, &readAs<GameActionMessage>},
    {ActionResultMessage::kType, &readAs<ActionResultMessage>},
    {PhaseChangeMessage::kType, &readAs<PhaseChangeMessage>},
    {CardDrawnMessage::kType, &readAs<CardDrawnMessage>},
    {OpponentDrewMessage::kType, &readAs<OpponentDrewMessage>},
    {UnitTurnMessage::kType, &readAs<UnitTurnMessage>},
    {BattleOrderMessage::kType, &readAs<BattleOrderMessage>},
    {StateHashMessage::kType, &readAs<StateHashMessage>},
    {GameOverMessage::kType, &readAs<GameOverMessage>},
    {PingMessage::kType, &readAs<PingMessage>},
    {PongMessage::kType, &readAs<PongMessage>},
}};

}  // namespace

std::string GameMessage::encode() const { return toJson().dump(); }

MessagePtr GameMessage::fromJson(const Json& object) {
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
  for (const auto& [name, read] : kReaders)
    if (name == type) return read(object);
  throw MessageFormatError("Unknown message type: " + type, "type");
}

Json GameMessage::parseObject(std::string_view text) {
  std::string error;
  auto json = tryParseJson(text, &error);
  if (!json) throw MessageFormatError("Not a JSON message: " + error, "");
  if (!json->is_object()) {
    throw MessageFormatError(fmt::format("Expected a message object, found {}", jsonKindName(*json)), "");
  }
  return std::move(*json);
}

MessagePtr GameMessage::decode(std::string_view text) { return fromJson(parseObject(text)); }

}  // namespace zv
