#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zv::server {

// The header of one whole, unmasked WebSocket text frame, as a server sends it: what goes on the
// wire before the frame's text when frames are written several at once without the WebSocket
// stream's own writes.
struct WebSocketFrameHeader {
  std::array<std::uint8_t, 10> bytes{};
  std::size_t size = 0;
};

WebSocketFrameHeader textFrameHeader(std::size_t payloadSize);

}  // namespace zv::server
