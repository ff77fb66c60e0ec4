// Whole frames written several at once beneath a WebSocket, and the WebSocket's own writes taking
// their turn after them, on loopback.
#include "server/net/serial_write_stream.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/net/websocket_frame.h"

namespace zv::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A text of `size` bytes that differs from every other size's and at every offset.
std::string patternText(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t index = 0; index < size; ++index) text[index] = static_cast<char>('a' + (index * 7 + size) % 26);
  return text;
}

// A server WebSocket over the serial layer and a plain client WebSocket of its own thread, joined on
// loopback. The client keeps the texts and the pings it reads, in order.
class SerialWriteStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();
    client = std::thread([this, port] { readAll(port); });
    tcp::socket raw(io);
    acceptor.accept(raw);
    // A small send buffer, so that a large write takes many system calls and anything written
    // beside it would land in its middle.
    raw.set_option(asio::socket_base::send_buffer_size(4 * 1024));
    server = std::make_unique<websocket::stream<SerialWriteStream<beast::tcp_stream>>>(std::move(raw));
    beast::error_code error;
    server->async_accept([&](beast::error_code accepted) { error = accepted; });
    io.run();
    io.restart();
    ASSERT_FALSE(error) << error.message();
  }
  void TearDown() override {
    if (client.joinable()) client.join();
  }

  // Reads texts until the server closes, noting each ping among them.
  void readAll(std::uint16_t port) {
    asio::io_context own;
    websocket::stream<tcp::socket> ws(own);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws.handshake("127.0.0.1", "/");
    ws.read_message_max(std::size_t{16} << 20);
    ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::ping) received.push_back("<ping>");
    });
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code error;
      ws.read(buffer, error);
      if (error) {
        readError = error;
        return;
      }
      received.push_back(beast::buffers_to_string(buffer.data()));
    }
  }

  // Writes `texts` as whole frames in one gather write beneath the WebSocket.
  void writeFrames(const std::vector<std::string>& texts, beast::error_code& error) {
    std::vector<WebSocketFrameHeader> headers;
    for (const std::string& text : texts) headers.push_back(textFrameHeader(text.size()));
    std::vector<asio::const_buffer> buffers;
    for (std::size_t index = 0; index < texts.size(); ++index) {
      buffers.emplace_back(headers[index].bytes.data(), headers[index].size);
      buffers.emplace_back(texts[index].data(), texts[index].size());
    }
    server->next_layer().async_write_some(buffers, [&](beast::error_code written, std::size_t) { error = written; });
    io.run();
    io.restart();
  }

  void closeServer() {
    server->async_close(websocket::close_code::normal, [](beast::error_code) {});
    io.run();
    io.restart();
    client.join();
  }

  asio::io_context io;
  std::unique_ptr<websocket::stream<SerialWriteStream<beast::tcp_stream>>> server;
  std::thread client;
  std::vector<std::string> received;
  beast::error_code readError;
};

// Every length form of the header: one byte up to 125, two bytes up to 65,535, eight beyond.
TEST_F(SerialWriteStreamTest, FramesOfEveryLengthWrittenInOneGoReadAsTheSameTextsInOrder) {
  std::vector<std::string> texts;
  for (const std::size_t size : {0, 1, 125, 126, 127, 65'535, 65'536, 200'000}) texts.push_back(patternText(size));
  beast::error_code error;
  writeFrames(texts, error);
  ASSERT_FALSE(error) << error.message();
  closeServer();

  EXPECT_EQ(readError, websocket::error::closed);
  ASSERT_EQ(received.size(), texts.size());
  for (std::size_t index = 0; index < texts.size(); ++index)
    EXPECT_EQ(received[index], texts[index]) << "frame " << index << " of " << texts[index].size() << " bytes";
}

// The WebSocket's own ping, asked for while a batch of large frames is still on its way, goes out
// after the batch instead of inside one of its frames, which the client would take as a broken
// stream.
TEST_F(SerialWriteStreamTest, AWebSocketPingAskedForDuringABatchGoesOutWholeAfterIt) {
  const std::vector<std::string> texts{patternText(3 << 20), patternText(1 << 20)};
  std::vector<WebSocketFrameHeader> headers;
  for (const std::string& text : texts) headers.push_back(textFrameHeader(text.size()));
  std::vector<asio::const_buffer> buffers;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    buffers.emplace_back(headers[index].bytes.data(), headers[index].size);
    buffers.emplace_back(texts[index].data(), texts[index].size());
  }
  std::vector<std::string> finished;
  server->next_layer().async_write_some(buffers, [&](beast::error_code error, std::size_t written) {
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(written, headers[0].size + headers[1].size + texts[0].size() + texts[1].size());
    finished.push_back("batch");
  });
  server->async_ping({}, [&](beast::error_code error) {
    EXPECT_FALSE(error) << error.message();
    finished.push_back("ping");
  });
  io.run();
  io.restart();
  const std::string last = patternText(10);
  beast::error_code error;
  writeFrames({last}, error);
  ASSERT_FALSE(error) << error.message();
  closeServer();

  EXPECT_EQ(finished, (std::vector<std::string>{"batch", "ping"}));
  EXPECT_EQ(readError, websocket::error::closed);
  ASSERT_EQ(received.size(), 4U);
  EXPECT_TRUE(received[0] == texts[0]) << "the first large frame came whole";
  EXPECT_TRUE(received[1] == texts[1]) << "the second large frame came whole";
  EXPECT_EQ(received[2], "<ping>");
  EXPECT_EQ(received[3], last);
}

}  // namespace
}  // namespace zv::server
