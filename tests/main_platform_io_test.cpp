#include "main_platform_io.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/app_mode_config.h"
#include "config/auto_test_config.h"
#include "config/build_settings.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "core/platform/environment.h"
#include "core/platform/file_system.h"
#include "support/management_recorder.h"
#include "support/param_names.h"
#include "widgets/qt_window_manager.h"

namespace zv {
namespace {

using Lines = std::vector<std::string>;
using Mirrored = std::vector<std::pair<std::string, std::string>>;

// Start-up's services as calls on a list; any call can be told to fail with a text.
class RecordingServices final : public StartUpServices {
 public:
  void installErrorHook() override { call("error hook"); }
  void initializeUiBinding() override { call("ui binding"); }
  void initializeLocalization() override { call("localization"); }
  // The call is noted before the callback is stored, so an injected "management" failure leaves
  // onCommand empty.
  Task<void> connectManagement(std::function<void(const std::string&)> callback) override {
    call("management");
    onCommand = std::move(callback);
    co_return;
  }
  // Returns at once. With a client set, its asynchronous disconnect runs on in the disconnecting
  // scope, and the scheduler has to run for it to finish.
  void disconnectManagement() override {
    call("disconnect");
    if (management != nullptr) disconnecting.spawn(management->disconnect());
  }
  Task<bool> resetDemoData() override {
    call("demo reset");
    co_return demoWasReset;
  }
  // Leaves two entries, one before the wait and one after it, so a test can see whether a later
  // step overtook the database. A positive delay needs the scheduler pointer to be set first,
  // since it is dereferenced here.
  Task<void> initializeDatabase() override {
    call("database");
    if (databaseDelayMs > 0) co_await scheduler->delay(databaseDelayMs);
    // Goes straight onto the list and not through call(), so no failure can be injected at this
    // point.
    calls.emplace_back("database done");
  }
  Task<std::int64_t> replaceCardCatalogue(tsl::ordered_map<std::string, std::string> cards) override {
    call("card sync");
    catalogue = std::move(cards);
    // The count is taken from the stored member because the parameter has been moved from.
    co_return static_cast<std::int64_t>(catalogue->size());
  }
  Task<void> loadUiSettings() override {
    call("ui settings");
    co_return;
  }
  Task<void> initializeTileArt() override {
    call("tile art");
    co_return;
  }
  Task<void> initializeMap() override {
    call("map");
    co_return;
  }
  // The fixed results here and in the next steps come back in the expected lines: 42 effects, 17
  // sound spots, 28 avatar items and a first frame after 321 ms.
  Task<std::size_t> initializeVfx() override {
    call("vfx");
    co_return 42;
  }
  Task<std::size_t> initializeAudio() override {
    call("audio");
    co_return 17;
  }
  Task<std::size_t> initializeAvatars() override {
    call("avatar");
    co_return 28;
  }
  Task<std::int64_t> startUi() override {
    call("ui");
    co_return 321;
  }
  void exitApp() override { call("exit"); }

  // The name is recorded before the throw, so a failing call still shows up in the list. From a
  // plain method the exception goes directly to the caller; from a coroutine it reaches whoever
  // awaits the task.
  void call(const std::string& name) {
    calls.push_back(name);
    if (const auto failure = failures.find(name); failure != failures.end()) throw std::runtime_error(failure->second);
  }

  std::vector<std::string> calls;
  // Maps a call name, exactly as passed to call(), to the text of the exception it throws. A name
  // that matches no call has no effect.
  std::map<std::string, std::string> failures;
  std::function<void(const std::string&)> onCommand;
  // Empty until the catalogue is replaced, which tells "never replaced" apart from "replaced with
  // no cards".
  std::optional<tsl::ordered_map<std::string, std::string>> catalogue;
  bool demoWasReset = false;
  Scheduler* scheduler = nullptr;
  // When set, the disconnection is the real client's.
  ManagementLogClient* management = nullptr;
  TaskScope disconnecting;
  std::int64_t databaseDelayMs = 0;
};

// Two displays: a primary with a task bar, and a second one that reports no work area.
std::vector<DisplayInfo> twoDisplays() {
  // The second display starts where the first ends, at x = 1920, so its full area runs from 1920
  // to 1920 + 2560 = 4480. The first one's work area is 40 pixels shorter than its screen.
  return {DisplayInfo{{1920, 1080}, DisplayPoint{0, 0}, DisplaySize{1920, 1040}},
          DisplayInfo{{2560, 1440}, DisplayPoint{1920, 0}, std::nullopt}};
}

// Holds a debug start-up that is ready to run. The constructor body installs the global instances
// after the members exist, and the destructor takes them down before the members go, so no test
// leaves its settings to the next.
class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() {
    Environment::setInstance(environment);
    FileSystem::setInstance(files);
    configure([](BuildSettings&) {});
    AutoTestConfig::reset();
    scheduler.runMicrotasks();  // the management tool accepts its client
  }
  ~StartUpTest() override {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AutoTestConfig::reset();
    Environment::setInstance(nullptr);
    FileSystem::setInstance(nullptr);
  }

  // Starts from fresh debug settings on every call, so changes from an earlier call are not
  // carried over. The settings are installed before AppModeConfig is initialised, so the mode
  // follows the new values.
  void configure(const std::function<void(BuildSettings&)>& change) {
    BuildSettings settings;
    settings.appMode = "debug";
    settings.startFullScreen = "false";
    settings.devCheckout = "/checkout";
    change(settings);
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }

  // Runs start-up to its end; the error that ended it, if any.
  std::exception_ptr runStartUp() {
    std::exception_ptr error;
    bool finished = false;
    // The lambda captures nothing and takes what it needs as parameters. Parameters live in the
    // coroutine's frame, whereas captures would belong to the temporary lambda and be gone if the
    // coroutine resumed later.
    scope.spawn(
        [](GameStartUp& sequence, std::exception_ptr& out, bool& done) -> Task<void> {
          try {
            co_await sequence.run();
          } catch (...) {
            out = std::current_exception();
          }
          done = true;
        }(startUp, error, finished),
        "start-up");
    // Runs ready work only and moves no virtual time. A start-up that waits on a delay would not
    // finish here, so a test with a delay has to spawn the sequence and advance the clock itself.
    scheduler.runMicrotasks();
    EXPECT_TRUE(finished) << "start-up is still waiting";
    return error;
  }

  // The start-up console lines, in order.
  Lines console() const {
    Lines lines;
    for (const auto& line : capture.texts())
      if (line.starts_with("[GameClient] ") || line.starts_with("[DevSync] ")) lines.push_back(line);
    return lines;
  }
  // Looks through the whole capture, whatever the prefix, and is content with part of a line.
  bool printed(std::string_view text) const { return capture.contains(text); }

  // The file's presence is what counts; its content is empty. It has to be added before start-up
  // runs.
  void addMarker() { files->addFile("/checkout/.dev_card_sync", ""); }

  // Members are destroyed in reverse order, so the scheduler must stay first and the scope last:
  // tasks the scope still holds are dropped while the start-up, services and scheduler they refer
  // to are alive.
  VirtualScheduler scheduler;
  std::shared_ptr<MemoryEnvironment> environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>();
  MemoryWindowManager windows{twoDisplays()};
  RecordingServices services;
  test::ManagementRecorder management{scheduler};
  log::ScopedCapture capture;
  GameStartUp startUp{services, windows, scheduler};
  TaskScope scope;
};

TEST_F(StartUpTest, RunsEveryStepInOrderWithItsLines) {
  // A null error means run() ended without throwing. No marker file exists here, so "card sync" is
  // absent from the calls.
  ASSERT_EQ(runStartUp(), nullptr);
  // The window shows the splash first; what it does not need comes up after its first frame.
  EXPECT_EQ(services.calls,
            (Lines{"error hook", "ui binding", "localization", "management", "demo reset", "ui settings", "ui",
                   "database", "database done", "tile art", "map", "vfx", "audio", "avatar"}));
  EXPECT_EQ(console(), (Lines{
                           "[GameClient] App mode: Debug",
                           "[GameClient] Opening at primary display work area: 0,0 1920x1040",
                           "[GameClient] Loading UI settings...",
                           "[GameClient] UI settings loaded",
                           "[GameClient] Starting app UI...",
                           "[GameClient] UI started: first frame 321 ms after process start",
                           "[GameClient] Initializing database...",
                           "[GameClient] Database initialization complete",
                           "[GameClient] Initializing tile art manager...",
                           "[GameClient] Loading map data...",
                           "[GameClient] Initializing VFX database...",
                           "[GameClient] VFX database initialized: 42 effects",
                           "[GameClient] Initializing audio system...",
                           "[GameClient] Audio system initialized: 17 sound spots",
                           "[GameClient] Initializing avatar system...",
                           "[GameClient] Avatar system initialized: 28 items",
                       }));
  EXPECT_EQ(management.messages(),
            (Lines{"Game client started", "App mode: Debug", "UI settings loaded", "Starting app UI",
                   "App UI started successfully", "Database initialized successfully", "Tile art manager initialized",
                   "Map data loaded", "VFX database initialized: 42 effects loaded",
                   "Audio system initialized: 17 sound spots loaded", "Avatar system initialized: 28 items loaded"}));
  // The window is first made ready at its default size, then moved to the primary work area, and
  // only then shown, so the resize happens before it is visible.
  EXPECT_EQ(windows.calls(), (Lines{"initialize", "ready 1280x720 centred", "bounds 0,0 1920x1040", "show", "focus"}));
  EXPECT_FALSE(windows.isFullScreen());
  EXPECT_FALSE(services.catalogue.has_value()) << "without a marker the catalogue stays as the database left it";
}

TEST_F(StartUpTest, AStepThatWaitsHoldsBackTheNextOneAndTheServicesAreReadyAfterTheLast) {
  services.scheduler = &scheduler;
  services.databaseDelayMs = 250;
  bool finished = false;
  bool ready = false;
  scope.spawn(
      [](GameStartUp& sequence, bool& done) -> Task<void> {
        co_await sequence.run();
        done = true;
      }(startUp, finished),
      "start-up");
  // A second task awaits the ready signal while start-up runs. The future is passed as a parameter
  // and so lives in the coroutine's frame.
  scope.spawn(
      [](Future<void> servicesReady, bool& done) -> Task<void> {
        co_await servicesReady;
        done = true;
      }(startUp.servicesReady(), ready),
      "services ready");
  // One millisecond short of the 250 ms delay the database step is still waiting, so "database" is
  // the last call and nothing after it has begun.
  scheduler.advanceBy(249);
  EXPECT_EQ(services.calls.back(), "database");
  EXPECT_FALSE(printed("Database initialization complete"));
  EXPECT_TRUE(printed("UI started: first frame")) << "the splash is up before the database";
  EXPECT_FALSE(ready);
  // The last millisecond releases the database step. The remaining steps need no virtual time, so
  // they all finish within this call, and the waiting task wakes too.
  scheduler.advanceBy(1);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(ready);
  EXPECT_EQ(services.calls.back(), "avatar");
}

TEST_F(StartUpTest, TheWindowStepComesBetweenTheModeLinesAndLocalisation) {
  environment->setVariable("AUTO_TEST_USERNAME", "tester");
  environment->setVariable("AUTO_TEST_PASSWORD", "hunter2-secret");
  // The flags are written "TRUE" here and "True" below, and both must count as true, so letter
  // case does not matter.
  environment->setVariable("AUTO_TEST_QUEUE", "TRUE");
  configure([](BuildSettings& settings) { settings.startFullScreen = "True"; });
  ASSERT_EQ(runStartUp(), nullptr);
  const Lines lines = console();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "[GameClient] App mode: Debug");
  EXPECT_EQ(lines[1], "[GameClient] Auto-test mode: login=tester, autoQueue=true");
  EXPECT_EQ(lines[2], "[GameClient] Opening at primary display work area: 0,0 1920x1040");
  EXPECT_EQ(lines[3], "[GameClient] Fullscreen mode enabled");
  // Goes through the entire capture and not just the start-up lines: the password must not turn up
  // in any of them.
  for (const auto& line : capture.texts()) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  // Hiding the title bar and going full screen follow show and focus; the work area bounds are
  // still set first.
  EXPECT_EQ(windows.calls(), (Lines{"initialize", "ready 1280x720 centred", "bounds 0,0 1920x1040", "show", "focus",
                                    "title bar hidden", "full screen"}));
  const Lines mirrored = management.messages();
  ASSERT_GE(mirrored.size(), 3u);
  // The mode and full-screen messages are mirrored, while the auto-test and work area lines
  // between them on the console are not.
  EXPECT_EQ(Lines(mirrored.begin(), mirrored.begin() + 3),
            (Lines{"Game client started", "App mode: Debug", "Fullscreen mode enabled"}));
}

TEST_F(StartUpTest, ALaterStepGoesInBeforeTheUiStart) {
  // The position is given by the name of an existing step. The new step writes to the same call
  // list as the services, so its place can be read from there.
  startUp.insertStepBefore("ui", {"story",
                                  [this]() -> Task<void> {
                                    services.calls.emplace_back("story");
                                    co_return;
                                  },
                                  StartUpFailure{"WARNING: Story initialization failed: ", false,
                                                 "Story initialization failed: ", log::Level::Warning, false}});
  ASSERT_EQ(runStartUp(), nullptr);
  const auto ui = std::find(services.calls.begin(), services.calls.end(), "ui");
  ASSERT_NE(ui, services.calls.end());
  // The entry before "ui" is read next, so "ui" must not be the first one.
  ASSERT_NE(ui, services.calls.begin());
  EXPECT_EQ(*(ui - 1), "story");
  EXPECT_EQ(services.calls.back(), "avatar");
}

// ---------------------------------------------------------------------------------------------
// Failures

struct MainPlatformIoFailureCase {
  // Names the call to fail, and is also turned into the test's name.
  std::string step;
  Lines console;                                 // the failure's lines
  std::pair<std::string, std::string> mirrored;  // (level, text); empty for none
  std::string skippedLine;                       // a success line of the step that must not appear
  friend void PrintTo(const MainPlatformIoFailureCase& c, std::ostream* out) { *out << c.step; }
};

class StartUpFailureTest : public StartUpTest, public ::testing::WithParamInterface<MainPlatformIoFailureCase> {};

// Covers the steps whose failure does not stop start-up. Each case fails one call, then expects
// its report, no success line, and a run that carries on to the last step.
TEST_P(StartUpFailureTest, AFailingServiceIsReportedAndTheLaterStepsStillRun) {
  const MainPlatformIoFailureCase& failure = GetParam();
  // Card sync is skipped without the marker, so the injected failure would not be reached.
  if (failure.step == "card sync") addMarker();
  services.failures[failure.step] = "disk on fire";
  ASSERT_EQ(runStartUp(), nullptr);

  const Lines lines = console();
  // Looks for the expected lines as one unbroken run, so another line between the error and its
  // stack trace line would fail the test.
  auto at = std::search(lines.begin(), lines.end(), failure.console.begin(), failure.console.end());
  EXPECT_NE(at, lines.end()) << "the failure lines, one after the other";
  if (!failure.skippedLine.empty()) {
    EXPECT_FALSE(printed(failure.skippedLine));
  }
  const Mirrored& mirrored = management.lines();
  // A case without a mirrored line, such as the failed management connection, requires that the
  // error text reaches no mirrored message.
  if (failure.mirrored.first.empty()) {
    for (const auto& [level, text] : mirrored) EXPECT_EQ(text.find("disk on fire"), std::string::npos) << text;
  } else {
    EXPECT_NE(std::find(mirrored.begin(), mirrored.end(), failure.mirrored), mirrored.end());
  }
  EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "ui"), services.calls.end())
      << "start-up went on to the UI";
  // Holds for the "avatar" case too, since a call is recorded before it throws.
  EXPECT_EQ(services.calls.back(), "avatar") << "and to the last step";
  EXPECT_TRUE(printed("[GameClient] UI started"));
}

// Completed with the step's name in quotes. The cases reported as ERROR expect this second line;
// those reported as WARNING, the failed connection and the demo reset expect a single line.
const std::string kStack = "[GameClient] Stack trace: in start-up step ";

// Console and mirrored texts are spelled out separately because they are not always the same: a
// tile art failure reads "Tile art manager initialization failed" on the console but "Tile art
// manager failed" when mirrored.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartUpFailureTest,
    ::testing::Values(
        MainPlatformIoFailureCase{
            "management", {"[GameClient] Failed to connect to Management GUI: disk on fire"}, {}, ""},
        MainPlatformIoFailureCase{"demo reset",
                                  {"[GameClient] Demo reset check failed (non-fatal): disk on fire"},
                                  {"warning", "Demo reset check failed: disk on fire"},
                                  "Demo data reset"},
        MainPlatformIoFailureCase{
            "database",
            {"[GameClient] ERROR: Database initialization failed: disk on fire", kStack + "\"database\""},
            {"error", "Database initialization failed: disk on fire"},
            "Database initialization complete"},
        MainPlatformIoFailureCase{"card sync",
                                  {"[GameClient] ERROR: Dev card sync failed: disk on fire", kStack + "\"card sync\""},
                                  {"error", "Dev card sync failed: disk on fire"},
                                  "Dev card sync complete"},
        MainPlatformIoFailureCase{
            "ui settings",
            {"[GameClient] ERROR: Failed to load UI settings: disk on fire", kStack + "\"ui settings\""},
            {"error", "Failed to load UI settings: disk on fire"},
            "[GameClient] UI settings loaded"},
        MainPlatformIoFailureCase{"tile art",
                                  {"[GameClient] WARNING: Tile art manager initialization failed: disk on fire"},
                                  {"warning", "Tile art manager failed: disk on fire"},
                                  ""},
        MainPlatformIoFailureCase{"map",
                                  {"[GameClient] WARNING: Map loading failed: disk on fire"},
                                  {"warning", "Map loading failed: disk on fire"},
                                  ""},
        MainPlatformIoFailureCase{
            "vfx",
            {"[GameClient] ERROR: VFX database initialization failed: disk on fire", kStack + "\"vfx\""},
            {"error", "VFX database initialization failed: disk on fire"},
            "VFX database initialized"},
        MainPlatformIoFailureCase{"audio",
                                  {"[GameClient] WARNING: Audio initialization failed: disk on fire"},
                                  {"warning", "Audio initialization failed: disk on fire"},
                                  "Audio system initialized"},
        MainPlatformIoFailureCase{"avatar",
                                  {"[GameClient] WARNING: Avatar initialization failed: disk on fire"},
                                  {"warning", "Avatar initialization failed: disk on fire"},
                                  "Avatar system initialized"}),
    [](const auto& info) {
      std::string name = info.param.step;
      // Step names may contain spaces, which gtest does not accept in a test name: "demo reset"
      // becomes "demo_reset".
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(StartUpTest, ADatabaseFailureLeavesTheLaterStepsRunning) {
  services.failures["database"] = "no such table: local_player";
  ASSERT_EQ(runStartUp(), nullptr);
  // The full list shows that just "database done" is missing: the exception comes before that
  // entry, and every later step still runs.
  EXPECT_EQ(services.calls, (Lines{"error hook", "ui binding", "localization", "management", "demo reset",
                                   "ui settings", "ui", "database", "tile art", "map", "vfx", "audio", "avatar"}));
  EXPECT_TRUE(printed("[GameClient] ERROR: Database initialization failed: no such table: local_player"));
  EXPECT_TRUE(printed("[GameClient] Stack trace: "));
  const Mirrored& mirrored = management.lines();
  EXPECT_NE(std::find(mirrored.begin(), mirrored.end(),
                      std::pair<std::string, std::string>{"error",
                                                          "Database initialization failed: no such table: "
                                                          "local_player"}),
            mirrored.end());
}

// Unlike the steps after it, the UI start is fatal: the error is reported and then leaves run()
// with its text unchanged.
TEST_F(StartUpTest, AFailingUiStartIsReportedAndRaisedAgain) {
  services.failures["ui"] = "no display";
  const std::exception_ptr error = runStartUp();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(describeError(error), "no display");
  const Lines lines = console();
  ASSERT_GE(lines.size(), 2u);
  // These must be the last two console lines, so the database step and those behind it, which
  // would print their own lines, have not begun.
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"[GameClient] FATAL ERROR starting app: no display", kStack + "\"ui\""}));
  EXPECT_EQ(management.lines().back(), (std::pair<std::string, std::string>{"error",
                                                                            "FATAL: Failed to start app: "
                                                                            "no display"}));
}

// A failure this early goes straight to the caller: no later service is called, no error line is
// printed and nothing is mirrored, as the management connection comes after localization.
TEST_F(StartUpTest, AnEarlyStepFailureEndsStartUpBeforeAnyService) {
  services.failures["localization"] = "no texts";
  const std::exception_ptr error = runStartUp();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(describeError(error), "no texts");
  EXPECT_EQ(services.calls, (Lines{"error hook", "ui binding", "localization"}));
  EXPECT_FALSE(printed("ERROR"));
  EXPECT_TRUE(management.lines().empty());
}

// ---------------------------------------------------------------------------------------------
// The window's display

struct MonitorCase {
  // No value leaves the variable unset, while an empty string sets it to empty. Both must give the
  // default placement without a WINDOW_MONITOR line.
  std::optional<std::string> value;
  WindowBounds bounds;
  std::string line;  // the WINDOW_MONITOR line; empty for none
  friend void PrintTo(const MonitorCase& c, std::ostream* out) {
    *out << (c.value ? (c.value->empty() ? "empty" : *c.value) : "unset");
  }
};

// Adds the display cases to the start-up fixture, whose window manager knows the two displays from
// twoDisplays().
class WindowMonitorTest : public StartUpTest, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(WindowMonitorTest, OpensOnTheChosenDisplaysWorkArea) {
  const MonitorCase& c = GetParam();
  if (c.value) environment->setVariable("WINDOW_MONITOR", *c.value);
  // Runs the window step alone, so neither the services nor the rest of the sequence are involved.
  scope.spawn(startUp.initializeWindowManager());
  scheduler.runMicrotasks();
  EXPECT_EQ(windows.bounds(), c.bounds);
  EXPECT_TRUE(windows.isShown());
  const Lines lines = console();
  // Counting the lines, and not just looking for the expected one, also catches a value that is
  // reported twice or reported when nothing should be.
  const auto monitorLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("WINDOW_MONITOR") != std::string::npos;
  });
  if (c.line.empty()) {
    EXPECT_EQ(monitorLines, 0);
  } else {
    EXPECT_EQ(monitorLines, 1);
    EXPECT_TRUE(printed(c.line)) << ::testing::PrintToString(lines);
  }
  // The arrow appears only in the lines for a display that was actually chosen. In all other cases
  // the primary display line must be printed, and for a chosen display it must not be.
  const bool defaultPlacement = c.line.find("→") == std::string::npos;
  EXPECT_EQ(printed("[GameClient] Opening at primary display work area: 0,0 1920x1040"), defaultPlacement);
}

// The four numbers are left, top, right and bottom edges, not a width and height. The bottom is
// 1040 because the work area leaves out the task bar.
const WindowBounds kPrimaryArea{0, 0, 1920, 1040};

// Displays are counted from 1, so "0" is refused like "-1" and "two", and "3" is one too many for
// two displays. "1" ends at the same bounds as the default but takes the other path and prints its
// own line.
INSTANTIATE_TEST_SUITE_P(
    Values, WindowMonitorTest,
    ::testing::Values(
        MonitorCase{std::nullopt, kPrimaryArea, ""}, MonitorCase{"", kPrimaryArea, ""},
        MonitorCase{"0", kPrimaryArea,
                    "[GameClient] WINDOW_MONITOR=\"0\" is not a positive integer — using default placement"},
        MonitorCase{"-1", kPrimaryArea,
                    "[GameClient] WINDOW_MONITOR=\"-1\" is not a positive integer — using default placement"},
        MonitorCase{"two", kPrimaryArea,
                    "[GameClient] WINDOW_MONITOR=\"two\" is not a positive integer — using default placement"},
        MonitorCase{"3", kPrimaryArea,
                    "[GameClient] WINDOW_MONITOR=3 requested but only 2 display(s) detected — using default placement"},
        MonitorCase{"1", kPrimaryArea,
                    "[GameClient] WINDOW_MONITOR=1 → bounds (left 0, top 0, right 1920, bottom 1040) across 2 "
                    "display(s)"},
        MonitorCase{"2", WindowBounds{1920, 0, 4480, 1440},
                    "[GameClient] WINDOW_MONITOR=2 → bounds (left 1920, top 0, right 4480, bottom 1440) across 2 "
                    "display(s)"}),
    zv::test::printedName);

TEST_F(StartUpTest, DisplaysThatCannotBeListedLeaveTheDefaultPlacement) {
  environment->setVariable("WINDOW_MONITOR", "2");
  // Both lookups fail: listing the displays, which the variable needs, and then the primary
  // display, which the default placement needs. No bounds are set, yet the window is still shown
  // and focused.
  windows.failDisplayListWith("the display server went away");
  windows.failPrimaryWith("no primary display");
  scope.spawn(startUp.initializeWindowManager());
  scheduler.runMicrotasks();
  EXPECT_TRUE(printed("[GameClient] Failed to enumerate displays for WINDOW_MONITOR: the display server went away"));
  EXPECT_TRUE(printed("[GameClient] Failed to size to primary display: no primary display"));
  EXPECT_EQ(windows.bounds(), std::nullopt) << "the window keeps its 1280 x 720 centred size";
  EXPECT_EQ(windows.calls(), (Lines{"initialize", "ready 1280x720 centred", "show", "focus"}));
}

// ---------------------------------------------------------------------------------------------
// Developer card sync

TEST_F(StartUpTest, AMarkedCheckoutReplacesTheCatalogueWithItsCardFiles) {
  addMarker();
  files->addFile("/checkout/assets/cards/major_arcana/00_fool.json", R"({"id": "major_00", "name": "The Fool"})");
  files->addFile("/checkout/assets/cards/tokens/wisp.json", R"({"id": "token_wisp"})");
  ASSERT_EQ(runStartUp(), nullptr);
  ASSERT_TRUE(services.catalogue.has_value());
  EXPECT_EQ(services.catalogue->size(), 2u);
  const Lines lines = console();
  // Searched for as an unbroken run, which places card sync directly between the database step and
  // the tile art step. The two cards come from two different folders.
  const Lines expected{"[GameClient] Database initialization complete",
                       "[GameClient] Dev card sync enabled - reloading cards from disk...",
                       "[GameClient] Dev card sync complete: 2 cards loaded",
                       "[GameClient] Initializing tile art manager..."};
  EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end())
      << ::testing::PrintToString(lines);
  const Lines mirrored = management.messages();
  const Lines expectedMirrored{"Database initialized successfully", "Dev card sync: reloading cards from disk",
                               "Dev card sync: 2 cards loaded from disk"};
  EXPECT_NE(std::search(mirrored.begin(), mirrored.end(), expectedMirrored.begin(), expectedMirrored.end()),
            mirrored.end());
}

TEST_F(StartUpTest, AnEmptyCheckoutStillClearsTheCatalogue) {
  addMarker();
  ASSERT_EQ(runStartUp(), nullptr);
  // The catalogue is replaced even when no card files are found, so the value is present but
  // empty. Without the marker it would have no value at all.
  ASSERT_TRUE(services.catalogue.has_value());
  EXPECT_TRUE(services.catalogue->empty());
  EXPECT_TRUE(printed("[GameClient] Dev card sync complete: 0 cards loaded"));
}

TEST_F(StartUpTest, OnlyADebugBuildLooksForTheMarker) {
  addMarker();
  for (const char* mode : {"demo", "release"}) {
    SCOPED_TRACE(mode);
    // The checkout and its marker stay in place, so the mode alone switches card sync off.
    configure([mode](BuildSettings& settings) { settings.appMode = mode; });
    EXPECT_FALSE(GameStartUp::devCardSyncEnabled());
    EXPECT_TRUE(GameStartUp::loadCardJsonsFromDisk().empty());
  }
  // This call starts from debug settings again, so the missing checkout is the only thing that can
  // switch card sync off here.
  configure([](BuildSettings& settings) { settings.devCheckout = ""; });
  EXPECT_FALSE(GameStartUp::devCardSyncEnabled()) << "no checkout, no marker";
  configure([](BuildSettings& settings) { settings.appMode = "release"; });
  ASSERT_EQ(runStartUp(), nullptr);
  EXPECT_FALSE(printed("Dev card sync"));
  EXPECT_FALSE(services.catalogue.has_value());
}

// Each file stands for one rule. Files with the wrong extension, with ".JSON" in capitals or in a
// nested folder are passed over; broken JSON, a top-level array and an id that is not a string are
// each reported, which makes the three errors counted below.
TEST_F(StartUpTest, TheCardReaderTakesTopLevelJsonFilesAndReportsBrokenOnes) {
  const std::string root = "/checkout/assets/cards/";
  files->addFile(root + "major_arcana/a.json", R"({"id": "shared", "from": "major"})");
  files->addFile(root + "major_arcana/b.json", R"({"name": "no id"})");
  files->addFile(root + "major_arcana/c.json", "{not json");
  files->addFile(root + "major_arcana/d.json", R"([1, 2])");
  files->addFile(root + "major_arcana/e.json", R"({"id": 7})");
  files->addFile(root + "major_arcana/F.JSON", R"({"id": "upper_case"})");
  files->addFile(root + "major_arcana/nested/g.json", R"({"id": "nested"})");
  files->addFile(root + "major_arcana/notes.txt", R"({"id": "text_file"})");
  // No minor arcana folder at all: skipped.
  files->addFile(root + "tokens/a.json", R"({"id": "shared", "from": "tokens"})");
  files->addFile(root + "tokens/z.json", R"({"id": "token_z"})");

  const auto cards = GameStartUp::loadCardJsonsFromDisk("/checkout");
  ASSERT_EQ(cards.size(), 2u);
  // "shared" is read first from major_arcana and again from tokens. It keeps its first place in
  // the ordered map but takes the later file's text, which is stored as read.
  EXPECT_EQ(cards.begin()->first, "shared");
  EXPECT_EQ(cards.at("shared"), R"({"id": "shared", "from": "tokens"})") << "the later file wins";
  EXPECT_TRUE(cards.contains("token_z"));
  EXPECT_EQ(capture.count("[DevSync] ERROR loading "), 3u) << ::testing::PrintToString(capture.texts());
  EXPECT_TRUE(printed("[DevSync] ERROR loading /checkout/assets/cards/major_arcana/c.json: "));
  EXPECT_TRUE(printed("[DevSync] ERROR loading /checkout/assets/cards/major_arcana/d.json: "));
  EXPECT_TRUE(printed("[DevSync] ERROR loading /checkout/assets/cards/major_arcana/e.json: "));
  EXPECT_FALSE(printed("b.json")) << "a file without an id is skipped silently";
}

// ---------------------------------------------------------------------------------------------
// Management commands

TEST_F(StartUpTest, StopDisconnectsAtOnceAndExitsAHundredMillisecondsLater) {
  ASSERT_EQ(runStartUp(), nullptr);
  ASSERT_TRUE(services.onCommand);
  // Drops what start-up recorded, so the lists below hold only what the stop command causes.
  services.calls.clear();
  management.clear();
  services.onCommand("stop");
  // Checked before the scheduler runs again: the disconnect is called within the command itself
  // and not after the delay.
  EXPECT_EQ(services.calls, (Lines{"disconnect"}));
  EXPECT_TRUE(printed("[GameClient] Received command from Management GUI: stop"));
  EXPECT_TRUE(printed("[GameClient] Executing stop command..."));
  // One millisecond before the delay is over nothing more may have happened; the next millisecond
  // brings the exit.
  scheduler.advanceBy(GameStartUp::kExitDelayMs - 1);
  EXPECT_EQ(services.calls, (Lines{"disconnect"}));
  EXPECT_FALSE(printed("Exiting gracefully"));
  scheduler.advanceBy(1);
  EXPECT_EQ(services.calls, (Lines{"disconnect", "exit"}));
  EXPECT_TRUE(printed("[GameClient] Exiting gracefully..."));
  EXPECT_EQ(management.messages(), (Lines{"Received command: stop", "Shutting down via Management GUI command"}));
}

TEST_F(StartUpTest, TheManagementToolHearsStoppedOnceAfterStop) {
  // Makes the disconnect go through the recorder's real client, so the status it sends can be
  // counted.
  services.management = &management.client();
  ASSERT_EQ(runStartUp(), nullptr);
  services.onCommand("stop");
  scheduler.advanceBy(GameStartUp::kExitDelayMs);
  EXPECT_EQ(services.calls.back(), "exit");
  EXPECT_FALSE(management.client().isConnected());
  // Exactly one: a second "stopped" from another part of the shutdown would fail here as much as a
  // missing one.
  EXPECT_EQ(std::count(management.statuses().begin(), management.statuses().end(), "stopped"), 1);
}

TEST_F(StartUpTest, AStopDuringStartUpStillEndsTheProcess) {
  // Placed after the management step, because that is where onCommand gets its callback; calling
  // it any earlier would call an empty function.
  startUp.insertStepBefore("demo reset", {"stop now",
                                          [this]() -> Task<void> {
                                            services.onCommand("stop");
                                            co_return;
                                          },
                                          std::nullopt});
  // Start-up still runs to its end, since no virtual time passes here and the exit is waiting for
  // its delay. The exit therefore becomes the last call once the clock moves.
  ASSERT_EQ(runStartUp(), nullptr);
  scheduler.advanceBy(GameStartUp::kExitDelayMs);
  EXPECT_EQ(services.calls.back(), "exit");
}

struct CommandCase {
  std::string command;
  Lines console;   // after the "Received" line
  Lines mirrored;  // after "Received command: <command>"
  friend void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.command; }
};

class ManagementCommandTest : public StartUpTest, public ::testing::WithParamInterface<CommandCase> {};

// The command goes directly to handleCommand without a start-up before it, so a single recorded
// service call would mean that the command did more than log.
TEST_P(ManagementCommandTest, OnlyLogs) {
  const CommandCase& c = GetParam();
  startUp.handleCommand(c.command);
  // Gives a delayed action, such as the exit that follows "stop", time to show itself.
  scheduler.advanceBy(1000);
  Lines console{"[GameClient] Received command from Management GUI: " + c.command};
  console.insert(console.end(), c.console.begin(), c.console.end());
  // The local variable hides the method of the same name, hence the explicit this.
  EXPECT_EQ(this->console(), console);
  Lines mirrored{"Received command: " + c.command};
  mirrored.insert(mirrored.end(), c.mirrored.begin(), c.mirrored.end());
  EXPECT_EQ(management.messages(), mirrored);
  EXPECT_TRUE(services.calls.empty());
}

// "STOP" in capitals is treated like the unknown "dance": it is received and logged but stops
// nothing, so command names are case-sensitive. "restart" is only mirrored and adds no console
// line of its own.
INSTANTIATE_TEST_SUITE_P(Commands, ManagementCommandTest,
                         ::testing::Values(CommandCase{"hot_reload",
                                                       {"[GameClient] Hot reload triggered via Management GUI"},
                                                       {"Hot reload triggered"}},
                                           CommandCase{"hot_restart",
                                                       {"[GameClient] Hot restart requested via Management GUI"},
                                                       {"Hot restart requested"}},
                                           CommandCase{"restart", {}, {"Full restart requested via Management GUI"}},
                                           CommandCase{"STOP", {}, {}}, CommandCase{"dance", {}, {}}),
                         [](const auto& info) { return "Command" + std::to_string(info.index); });

// ---------------------------------------------------------------------------------------------
// The UI error hook and the Qt window

TEST_F(StartUpTest, TheUiErrorHookReportsAndMirrorsTheError) {
  QWidget widget;
  // Called directly with a ready-made exception. The receiving widget supplies the class name in
  // the message, here QWidget.
  GameApplication::reportUiError(std::make_exception_ptr(std::runtime_error("paint exploded")), &widget);
  // Lets queued work run before the recorder is read.
  scheduler.runMicrotasks();
  const Lines lines = console();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[GameClient] UI error in an event handler of QWidget: paint exploded");
  EXPECT_TRUE(lines[1].starts_with("[GameClient] Stack trace: "));
  EXPECT_EQ(management.lines(), (Mirrored{{"error", "UI error: paint exploded"}}));
}

// Uses a real QWidget in place of the memory window manager. Qt requires a QApplication to exist
// before a widget is created.
TEST(QtWindowManager, ListsTheScreensAndPlacesTheWindow) {
  QWidget window;
  QtWindowManager windows(window);
  windows.ensureInitialized();
  windows.readyToShow(WindowShowOptions{});
  EXPECT_EQ(window.size(), QSize(1280, 720));
  const auto displays = windows.allDisplays();
  ASSERT_FALSE(displays.empty());
  ASSERT_TRUE(displays.front().visibleSize.has_value());
  // The bounds are edges, whereas Qt's geometry takes a width and height: 810 - 10 = 800 and 620 -
  // 20 = 600.
  windows.setBounds(WindowBounds{10, 20, 810, 620});
  EXPECT_EQ(window.geometry(), QRect(10, 20, 800, 600));
  windows.setTitleBarHidden(true);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
}  // namespace zv
