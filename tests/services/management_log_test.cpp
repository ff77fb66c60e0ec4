/*
 * Checks how log lines are mirrored to the process-wide management client when there is none, when
 * a recorder is connected and when the recorder is left unconnected. Constructing the recorder
 * also makes its client the one managementLogClient() returns. The virtual scheduler has to run
 * its microtasks before the connection or the recorded lines are looked at.
 */
#include "services/management_log.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/async/virtual_scheduler.h"
#include "support/management_recorder.h"

namespace zv {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST(ManagementLog, MirroringWithoutAClientIsSkipped) {
  // The client is global state, so it is cleared explicitly; the mirror call then passes simply by
  // returning.
  ManagementLogClient::setInstance(nullptr);
  EXPECT_EQ(managementLogClient(), nullptr);
  mirrorToManagement(log::Level::Error, "nobody listens");
}

TEST(ManagementLog, MirroredLinesReachTheToolWithTheirLevels) {
  VirtualScheduler scheduler;
  test::ManagementRecorder tool(scheduler);
  scheduler.runMicrotasks();
  ASSERT_TRUE(tool.client().isConnected());
  EXPECT_EQ(managementLogClient().get(), &tool.client());
  mirrorToManagement(log::Level::Info, "Splash screen initializing");
  mirrorToManagement(log::Level::Warning, "Map loading failed: none");
  mirrorToManagement(log::Level::Error, "Initialization failed: boom");
  scheduler.runMicrotasks();
  EXPECT_EQ(tool.lines(), (Lines{{"info", "Splash screen initializing"},
                                 {"warning", "Map loading failed: none"},
                                 {"error", "Initialization failed: boom"}}));
}

TEST(ManagementLog, AClientThatIsNotConnectedDropsTheLine) {
  VirtualScheduler scheduler;
  test::ManagementRecorder tool(scheduler, /*connect=*/false);
  mirrorToManagement(log::Level::Info, "lost");
  // Run the microtasks here too, so that a line delivered late would still show up.
  scheduler.runMicrotasks();
  EXPECT_TRUE(tool.lines().empty());
}

}  // namespace
}  // namespace zv
