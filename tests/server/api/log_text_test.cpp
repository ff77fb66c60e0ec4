#include "server/api/log_text.h"

#include <gtest/gtest.h>

namespace zv::server {
namespace {

TEST(LogText, OutsideTextCannotBreakOrForgeALogLine) {
  EXPECT_EQ(printableForLog("/api/lobbies/abc"), "/api/lobbies/abc");
  EXPECT_EQ(printableForLog("/api/x\r\n[AccountServer] forged"), "/api/x\\x0d\\x0a[AccountServer] forged");
  EXPECT_EQ(printableForLog("caf\xc3\xa9\x7f"), "caf\\xc3\\xa9\\x7f");
}

}  // namespace
}  // namespace zv::server
