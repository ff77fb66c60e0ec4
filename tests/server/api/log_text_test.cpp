#include "server/api/log_text.h"

#include <gtest/gtest.h>

namespace zv::server {
namespace {

TEST(LogText, OutsideTextCannotBreakOrForgeALogLine) {
  EXPECT_EQ(printableForLog("/api/lobbies/abc"), "/api/lobbies/abc");
  EXPECT_EQ(printableForLog("/api/x\r\n[AccountServer] forged"), "/api/x\\x0d\\x0a[AccountServer] forged");
  EXPECT_EQ(printableForLog("caf\xc3\xa9\x7f"), "caf\\xc3\\xa9\\x7f");
  // A quoted name cannot close its quotes early nor pass off its own escapes as the log's.
  EXPECT_EQ(printableForLog(R"(ann" logged in as "root)"), "ann\\x22 logged in as \\x22root");
  EXPECT_EQ(printableForLog("ann\\x0a"), "ann\\x5cx0a");
  EXPECT_EQ(printableForLog("ann\xe2\x80\xae"), "ann\\xe2\\x80\\xae") << "U+202E turns no text around";
}

}  // namespace
}  // namespace zv::server
