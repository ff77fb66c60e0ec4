/*
 * Builds the bytes that go before a text payload on the wire, choosing the shortest of the three
 * length forms the WebSocket protocol has.
 */
#include "server/net/websocket_frame.h"

namespace zv::server {

namespace {

constexpr std::uint8_t kFinalText = 0x81;
constexpr std::size_t kShortestLength = 125;
constexpr std::uint8_t kTwoByteLength = 126;
constexpr std::uint8_t kEightByteLength = 127;

}  // namespace

WebSocketFrameHeader textFrameHeader(std::size_t payloadSize) {
  WebSocketFrameHeader header;
  header.bytes[0] = kFinalText;
  if (payloadSize <= kShortestLength) {
    header.bytes[1] = static_cast<std::uint8_t>(payloadSize);
    header.size = 2;
    return header;
  }
  const std::size_t lengthBytes = payloadSize <= 0xFFFF ? 2 : 8;
  header.bytes[1] = lengthBytes == 2 ? kTwoByteLength : kEightByteLength;
  const auto length = static_cast<std::uint64_t>(payloadSize);
  // The length goes out highest byte first: a payload of 300 gives 126, 0x01, 0x2C, and a header
  // of 4 bytes.
  for (std::size_t index = 0; index < lengthBytes; ++index)
    header.bytes[2 + index] = static_cast<std::uint8_t>(length >> (8 * (lengthBytes - 1 - index)));
  header.size = 2 + lengthBytes;
  return header;
}

}  // namespace zv::server
