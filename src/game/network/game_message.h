#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace zv {

class GameMessage;
// Decoded messages are shared read-only: streams and queues hand the same record to every listener.
using MessagePtr = std::shared_ptr<const GameMessage>;

// One message of the match wire protocol, the only thing two peers of a networked match say to each
// other (a LAN host and its client, or this client and the online game server). Every message is one
// JSON object whose "type" names it; the 18 records (setup_messages.h, match_messages.h,
// game_action_message.h) are the only way to build or read one, so no component writes message JSON
// by hand. Integers on the wire are 64-bit: check their range before narrowing them.
//
// Decoding: GameMessage::decode (frame text) or GameMessage::fromJson (decoded object). Every failure
// is a MessageFormatError naming the member; receivers log "Error parsing message: <error>" and drop
// the frame. To log a message, use messageLogText (message_log.h), which keeps secrets out.
class GameMessage {
 public:
  virtual ~GameMessage() = default;

  // The type string, such as "join_request".
  virtual std::string_view type() const = 0;
  // "type" first, then the members in the record's order; optional members without a value are left
  // out, never written as null.
  virtual Json toJson() const = 0;

  // Compact JSON in the order of toJson: a ping is the 15 characters {"type":"ping"}.
  std::string encode() const;

  // The member that numbers a frame in the order its receiver gets them: the game server numbers
  // each seat's frames of the match, and a seat that comes back names the last number it holds. It
  // follows the record's own members, and every record's reader passes over it, so a frame without
  // one, or a reader that knows nothing of it, reads as before.
  static constexpr std::string_view kFrameNumberKey = "seq";
  // encode() with the frame's number after the members.
  std::string encodeNumbered(std::int64_t number) const;
  // The number a decoded object carries; none when it has none (or null). Anything but a JSON
  // integer of 0 or more is refused.
  static std::optional<std::int64_t> frameNumber(const Json& object);

  // The record for a decoded object: "type" is compared exactly with the 18 type strings; anything
  // else, an absent or null type included, is refused with "Unknown message type: <type>" ("null"
  // when absent).
  static MessagePtr fromJson(const Json& object);
  // A frame's text read as one JSON object; the text that is not JSON, or not an object, is refused.
  // For readers that look at "type" before decoding (LAN discovery, the connection's log line).
  static Json parseObject(std::string_view text);
  // parseObject then fromJson.
  static MessagePtr decode(std::string_view text);
  // The record's own name for a type string ("GameStartMessage" for "game_start"), for log lines;
  // the type itself when no record has it.
  static std::string_view recordName(std::string_view type);

  // The record as its own type, or null when it is another message: message.as<GameStartMessage>().
  template <typename T>
  const T* as() const {
    return dynamic_cast<const T*>(this);
  }

 protected:
  GameMessage() = default;
  // Copied only as a whole record, never sliced to the base.
  GameMessage(const GameMessage&) = default;
  GameMessage& operator=(const GameMessage&) = default;
};

}  // namespace zv
