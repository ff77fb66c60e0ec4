/*
 * Checks the text written to the log for messages and raw frames: tokens are masked in whatever
 * can be parsed, and an unparsable frame that mentions one is replaced by its length.
 */
#include "game/network/message_log.h"

#include <gtest/gtest.h>

#include <string>

#include "game/network/game_action_message.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

TEST(MessageLog, AJoinRequestsTokenNeverReachesTheLog) {
  const JoinRequest request({.playerName = "Ada", .version = "1.0.0", .token = "s3cr3t-token", .roomId = "room9"});
  const std::string text = messageLogText(request);
  EXPECT_EQ(text, R"({"type":"join_request","player_name":"Ada","version":"1.0.0","token":"***","room_id":"room9"})");
  EXPECT_EQ(request.token, "s3cr3t-token") << "masking must not touch the message itself";
  // The encoded frame still holds the real token, and both routes must give the same masked text.
  EXPECT_EQ(frameLogText(request.encode()), text);
}

TEST(MessageLog, MessagesWithoutSecretsPrintAsEncoded) {
  const auto action = GameActionMessage::summon("c", 1, 2, 3);
  EXPECT_EQ(messageLogText(action), action.encode());
  EXPECT_EQ(messageLogText(JoinRequest({.playerName = "A", .version = "0.1.0"})),
            R"({"type":"join_request","player_name":"A","version":"0.1.0"})");
}

TEST(MessageLog, RawFramesAreMaskedWhereverATokenSits) {
  EXPECT_EQ(frameLogText(R"({"type":"join_request", "token":"abc"})"), R"({"type":"join_request","token":"***"})");
  // The search goes into arrays and nested objects, and a number is masked like a string.
  EXPECT_EQ(frameLogText(R"([{"wrapped":{"token":5}}])"), R"([{"wrapped":{"token":"***"}}])");
  // The closing brace is missing, so nothing can be masked key by key.
  EXPECT_EQ(frameLogText(R"({"type":"join_request","token":"abc")"),
            "<36 chars withheld: unreadable frame naming a token>");
  // Upper case counts as naming a token too.
  EXPECT_EQ(frameLogText("TOKEN=abc"), "<9 chars withheld: unreadable frame naming a token>");
  EXPECT_EQ(frameLogText("not json"), "not json");
}

}  // namespace
}  // namespace zv
