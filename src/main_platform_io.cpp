/*
 * Runs the game's start-up as an ordered list of asynchronous steps, and supplies the Qt
 * application object and the services those steps call. GameStartUp::run awaits the steps one by
 * one, and a step's optional failure entry decides whether an error is reported and passed over or
 * ends start-up. GameServices does the work behind the steps: it sets up shared singletons, keeps
 * the window until startUi hands it to the app shell, and releases what it owns in dependency
 * order in shutDown. GameApplication sees the events Qt delivers, so it can announce the first
 * painted frame and, once its hook is installed, catch exceptions from event handlers.
 */
#include "main_platform_io.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <time.h>
#include <unistd.h>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/auto_test_config.h"
#include "config/build_settings.h"
#include "config/developer_checkout.h"
#include "config/ui_settings.h"
#include "config/window_monitor.h"
#include "core/assets/asset_bundle.h"
#include "core/async/completer.h"
#include "core/json/json.h"
#include "core/platform/environment.h"
#include "core/platform/file_system.h"
#include "core/text/text_utils.h"
#include "online/network_sources.h"
#include "screens/app/launch_settings.h"
#include "screens/main_window.h"
#include "services/auth_service.h"
#include "services/avatar_service.h"
#include "services/card_loader_service.h"
#include "services/demo_reset_service.h"
#include "services/localization.h"
#include "services/management_log.h"
#include "services/management_log_client.h"
#include "services/map_loader.h"
#include "services/qt/qt_http_client.h"
#include "services/qt/qt_network_interfaces.h"
#include "services/qt/qt_secure_storage.h"
#include "services/qt/qt_udp_socket.h"
#include "services/qt/qt_web_socket.h"
#include "services/qt/qt_web_socket_server.h"
#include "services/tile_art_manager.h"
#include "vfx/vfx_controller.h"
#include "vfx/vfx_database.h"
#include "widgets/frame_ticker.h"

namespace zv {

namespace {

constexpr std::string_view kMainPlatformIoTag = "[GameClient] ";

// Writes to the log only. Text meant for the management connection as well needs its own
// mirrorToManagement call, which is why many steps below send nearly the same line twice.
void print(log::Level level, std::string_view text) {
  log::write(level, std::string(kMainPlatformIoTag) + std::string(text));
}
void printInfo(std::string_view text) { print(log::Level::Info, text); }
void mirrorInfo(std::string_view text) { mirrorToManagement(log::Level::Info, text); }

// Exceptions carry no call stack here; the step or handler that caught the error stands in for it.
std::string stackLine(std::string_view where) { return fmt::format("Stack trace: in {}", where); }

// Builds the failure entry for a step the game can do without: raiseAgain is false, so runStep
// reports the error and run goes on to the next step. An empty `mirror` keeps the report off the
// management connection.
StartUpFailure reported(std::string console, std::string mirror, log::Level level, bool withStack) {
  return StartUpFailure{std::move(console), withStack, std::move(mirror), level, false};
}

std::string rectangleText(const WindowBounds& b) {
  return fmt::format("(left {}, top {}, right {}, bottom {})", b.left, b.top, b.right, b.bottom);
}

// Milliseconds since the process started, from the kernel's record of the start (clock ticks
// since boot); `sinceMainMs` when the platform cannot tell.
std::int64_t processAgeMs(std::int64_t sinceMainMs) {
  // Reads the one-line record in which the process name stands in parentheses as the second field.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name may itself contain spaces or parentheses, so the last ")" is the only reliable end of
  // it. Counting words from the start of the line would go wrong for such a name.
  const auto close = text.rfind(')');
  timespec now{};
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  // The boot-time clock also counts time spent suspended, as the kernel's start time does, so the
  // two can be subtracted. Without the record, the tick rate or the clock, the time since main
  // stands in.
  if (close == std::string::npos || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return sinceMainMs;
  // Skips the ")" and the space after it, so that the first word read is field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // The fields after the name start at the state (field 3); the start time is field 22.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index != 22) continue;
    // Ticks become milliseconds here. With 100 ticks a second, a start field of 5000 is 50000 ms
    // after boot; if the clock now reads 50.8 s, the age is 800 ms.
    const double startedMs = std::stod(field) * 1000.0 / static_cast<double>(ticksPerSecond);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    const auto age = static_cast<std::int64_t>(nowMs - startedMs);
    // The process cannot be younger than the time since main began, so that value is the lower
    // limit: an age of 800 with 300 since main gives 800, while an age of 290 gives 300.
    return age >= sinceMainMs ? age : sinceMainMs;
  }
  return sinceMainMs;
}

// Must stay on the same clock as the reading main takes at its start, because startUi subtracts
// one from the other.
std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// An exception_ptr can only be looked into by throwing it again, so the error is rethrown and
// caught on the spot. A null pointer skips the throw and gives "no error"; something thrown that
// is not a std::exception gives "unknown error".
std::string describeError(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
  return "no error";
}

// ---------------------------------------------------------------------------------------------
// The sequence

GameStartUp::GameStartUp(StartUpServices& services, WindowManager& windows, Scheduler& scheduler)
    : _services(services), _windows(windows), _scheduler(scheduler) {
  buildSteps();
}

// The order of the table is the order of execution and carries dependencies: the window is shown
// before full screen, the database is set up before the card sync writes to it, and the UI starts
// before the slower loading that follows it. A step with std::nullopt has no failure entry, so an
// error in it ends start-up.
void GameStartUp::buildSteps() {
  // Wraps a plain function as a coroutine. The body is stored in the closure, not in the
  // coroutine's frame, so the closure has to outlive the task; it does because _steps keeps it
  // while runStep awaits.
  const auto now = [](std::function<void()> body) {
    return [body = std::move(body)]() -> Task<void> {
      body();
      co_return;
    };
  };
  using L = log::Level;
  // Only the "ui" entry sets raiseAgain, so its error is reported and then still ends start-up.
  // The "management" entry has an empty mirror text, since the connection that would carry it is
  // the thing that failed.
  _steps = {
      {"error hook", now([this] { _services.installErrorHook(); }), std::nullopt},
      {"ui binding", now([this] { _services.initializeUiBinding(); }), std::nullopt},
      {"app mode", [this] { return announceAppMode(); }, std::nullopt},
      {"auto test", [this] { return readAutoTestSettings(); }, std::nullopt},
      {"window", [this] { return initializeWindowManager(); }, std::nullopt},
      {"full screen", [this] { return enterFullScreenAtStart(); }, std::nullopt},
      {"localization", now([this] { _services.initializeLocalization(); }), std::nullopt},
      {"management", [this] { return connectManagement(); },
       reported("Failed to connect to Management GUI: ", "", L::Warning, false)},
      {"demo reset", [this] { return resetDemoData(); },
       reported("Demo reset check failed (non-fatal): ", "Demo reset check failed: ", L::Warning, false)},
      {"ui settings", [this] { return loadUiSettings(); },
       reported("ERROR: Failed to load UI settings: ", "Failed to load UI settings: ", L::Error, true)},
      {"ui", [this] { return startUi(); },
       StartUpFailure{"FATAL ERROR starting app: ", true, "FATAL: Failed to start app: ", L::Error, true}},
      {"database", [this] { return initializeDatabase(); },
       reported("ERROR: Database initialization failed: ", "Database initialization failed: ", L::Error, true)},
      {"card sync", [this] { return syncDeveloperCards(); },
       reported("ERROR: Dev card sync failed: ", "Dev card sync failed: ", L::Error, true)},
      {"tile art", [this] { return initializeTileArt(); },
       reported("WARNING: Tile art manager initialization failed: ", "Tile art manager failed: ", L::Warning, false)},
      {"map", [this] { return initializeMap(); },
       reported("WARNING: Map loading failed: ", "Map loading failed: ", L::Warning, false)},
      {"vfx", [this] { return initializeVfx(); },
       reported("ERROR: VFX database initialization failed: ", "VFX database initialization failed: ", L::Error, true)},
      {"audio", [this] { return initializeAudio(); },
       reported("WARNING: Audio initialization failed: ", "Audio initialization failed: ", L::Warning, false)},
      {"avatar", [this] { return initializeAvatars(); },
       reported("WARNING: Avatar initialization failed: ", "Avatar initialization failed: ", L::Warning, false)},
  };
}

// Puts the step ahead of the first one with the given name, or at the end when no step has that
// name. Call it before run: an insertion during the run shifts the indexes run counts by and may
// move the closure of a step that is still suspended.
void GameStartUp::insertStepBefore(std::string_view before, StartUpStep step) {
  auto at = _steps.begin();
  while (at != _steps.end() && at->name != before) ++at;
  _steps.insert(at, std::move(step));
}

// _servicesReady completes only after the last step. Steps whose errors were merely reported count
// as done, so completion means that start-up got through the list, not that each service loaded.
// If a step's error leaves runStep, the line after the loop is not reached.
Task<void> GameStartUp::run() {
  for (std::size_t index = 0; index < _steps.size(); ++index) co_await runStep(index);
  _servicesReady.complete();
}

Task<void> GameStartUp::runStep(std::size_t index) {
  std::exception_ptr error;
  try {
    co_await _steps[index].run();
  } catch (...) {
    // The error is kept and dealt with after the handler, where the failure entry decides between
    // passing it on at once, reporting it, or reporting it and then passing it on.
    error = std::current_exception();
  }
  if (!error) co_return;
  const StartUpStep& step = _steps[index];
  // No failure entry means no report here either; the caller of run prints the error.
  if (!step.onFailure) std::rethrow_exception(error);
  const StartUpFailure& failure = *step.onFailure;
  const std::string what = describeError(error);
  print(failure.level, failure.console + what);
  if (failure.withStack) print(failure.level, stackLine("start-up step \"" + step.name + "\""));
  if (!failure.mirror.empty()) mirrorToManagement(failure.level, failure.mirror + what);
  if (failure.raiseAgain) std::rethrow_exception(error);
}

Task<void> GameStartUp::announceAppMode() {
  AppModeConfig::initialize();
  printInfo(fmt::format("App mode: {}", AppModeConfig::displayName()));
  co_return;
}

Task<void> GameStartUp::readAutoTestSettings() {
  AutoTestConfig::initialize();
  if (AutoTestConfig::isAutoLoginEnabled()) {
    printInfo(fmt::format("Auto-test mode: login={}, autoQueue={}", AutoTestConfig::username().value_or(""),
                          AutoTestConfig::autoQueue()));
  }
  co_return;
}

// Relies on the "window" step having shown the window already. Returning early leaves the window
// with the bounds that step gave it.
Task<void> GameStartUp::enterFullScreenAtStart() {
  if (!startInFullScreen()) co_return;
  printInfo("Fullscreen mode enabled");
  co_await setFullScreen();
}

// The callback holds `this`, so this object must outlive the client's ability to deliver commands.
// main keeps to that by calling GameServices::shutDown, which disposes of the client, before the
// GameStartUp object goes out of scope.
Task<void> GameStartUp::connectManagement() {
  std::function<void(const std::string&)> onCommand = [this](const std::string& command) { handleCommand(command); };
  co_await _services.connectManagement(std::move(onCommand));
  mirrorInfo("Game client started");
  // The app mode and the full-screen choice were printed by earlier steps, before there was a
  // connection, so they are sent again here.
  mirrorInfo(fmt::format("App mode: {}", AppModeConfig::displayName()));
  if (startInFullScreen()) mirrorInfo("Fullscreen mode enabled");
}

Task<void> GameStartUp::resetDemoData() {
  const bool wasReset = co_await _services.resetDemoData();
  if (wasReset) {
    printInfo("Demo data reset for newly deployed build");
    mirrorInfo("Demo data reset for newly deployed build");
  }
}

Task<void> GameStartUp::initializeDatabase() {
  printInfo("Initializing database...");
  co_await _services.initializeDatabase();
  mirrorInfo("Database initialized successfully");
  printInfo("Database initialization complete");
}

// Does nothing unless the developer checkout holds the marker file. The files are read
// synchronously first, and then the whole map goes to the catalogue in one call; the count
// reported is the one the loader returns, not the number of files read.
Task<void> GameStartUp::syncDeveloperCards() {
  if (!devCardSyncEnabled()) co_return;
  printInfo("Dev card sync enabled - reloading cards from disk...");
  mirrorInfo("Dev card sync: reloading cards from disk");
  auto cards = loadCardJsonsFromDisk();
  const std::int64_t stored = co_await _services.replaceCardCatalogue(std::move(cards));
  printInfo(fmt::format("Dev card sync complete: {} cards loaded", stored));
  mirrorInfo(fmt::format("Dev card sync: {} cards loaded from disk", stored));
}

Task<void> GameStartUp::loadUiSettings() {
  printInfo("Loading UI settings...");
  co_await _services.loadUiSettings();
  mirrorInfo("UI settings loaded");
  printInfo("UI settings loaded");
}

Task<void> GameStartUp::initializeTileArt() {
  printInfo("Initializing tile art manager...");
  co_await _services.initializeTileArt();
  mirrorInfo("Tile art manager initialized");
}

Task<void> GameStartUp::initializeMap() {
  printInfo("Loading map data...");
  co_await _services.initializeMap();
  mirrorInfo("Map data loaded");
}

Task<void> GameStartUp::initializeVfx() {
  printInfo("Initializing VFX database...");
  const std::size_t effects = co_await _services.initializeVfx();
  mirrorInfo(fmt::format("VFX database initialized: {} effects loaded", effects));
  printInfo(fmt::format("VFX database initialized: {} effects", effects));
}

Task<void> GameStartUp::initializeAudio() {
  printInfo("Initializing audio system...");
  const std::size_t spots = co_await _services.initializeAudio();
  mirrorInfo(fmt::format("Audio system initialized: {} sound spots loaded", spots));
  printInfo(fmt::format("Audio system initialized: {} sound spots", spots));
}

Task<void> GameStartUp::initializeAvatars() {
  printInfo("Initializing avatar system...");
  const std::size_t items = co_await _services.initializeAvatars();
  mirrorInfo(fmt::format("Avatar system initialized: {} items loaded", items));
  printInfo(fmt::format("Avatar system initialized: {} items", items));
}

Task<void> GameStartUp::startUi() {
  printInfo("Starting app UI...");
  mirrorInfo("Starting app UI");
  const std::int64_t firstFrameMs = co_await _services.startUi();
  printInfo(fmt::format("UI started: first frame {} ms after process start", firstFrameMs));
  mirrorInfo("App UI started successfully");
}

// ---------------------------------------------------------------------------------------------
// The window

Task<void> GameStartUp::initializeWindowManager() {
  _windows.ensureInitialized();
  const std::optional<WindowBounds> target = resolveTargetBounds();
  _windows.readyToShow(WindowShowOptions{});
  if (target) {
    _windows.setBounds(*target);
  } else {
    try {
      const DisplayInfo primary = _windows.primaryDisplay();
      // Monitor numbers count from one, so 1 picks the single display in this list and reuses the
      // same bounds calculation as a requested monitor.
      const WindowBounds area = *boundsForMonitor(1, {primary});
      printInfo(fmt::format("Opening at primary display work area: {},{} {}x{}", area.left, area.top,
                            area.right - area.left, area.bottom - area.top));
      _windows.setBounds(area);
    } catch (...) {
      // Sizing is a convenience: a failure is logged and the window is still shown with the bounds
      // it has. Without this handler the error would end start-up, as the "window" step has no
      // failure entry.
      printInfo("Failed to size to primary display: " + describeError(std::current_exception()));
    }
  }
  _windows.show();
  _windows.focus();
  co_return;
}

// Gives the bounds of the monitor named in the environment, or nothing, which makes
// initializeWindowManager use the primary display. An unset or empty variable is silent; a value
// that does not parse, a failed display query and a number beyond the displays found each log
// their reason first. With two displays, a request for 5 ends in the last case.
std::optional<WindowBounds> GameStartUp::resolveTargetBounds() const {
  const std::optional<std::string> raw = Environment::instance().variable(kMonitorVariable);
  if (!raw || raw->empty()) return std::nullopt;
  const std::optional<int> index = parseMonitorIndex(*raw);
  if (!index) {
    printInfo(fmt::format("WINDOW_MONITOR=\"{}\" is not a positive integer — using default placement", *raw));
    return std::nullopt;
  }
  std::vector<DisplayInfo> displays;
  try {
    displays = _windows.allDisplays();
  } catch (...) {
    printInfo("Failed to enumerate displays for WINDOW_MONITOR: " + describeError(std::current_exception()));
    return std::nullopt;
  }
  const std::optional<WindowBounds> bounds = boundsForMonitor(*index, displays);
  if (!bounds) {
    printInfo(fmt::format("WINDOW_MONITOR={} requested but only {} display(s) detected — using default placement",
                          *index, displays.size()));
    return std::nullopt;
  }
  printInfo(fmt::format("WINDOW_MONITOR={} → bounds {} across {} display(s)", *index, rectangleText(*bounds),
                        displays.size()));
  return bounds;
}

Task<void> GameStartUp::setFullScreen() {
  _windows.setTitleBarHidden(true);
  _windows.setFullScreen(true);
  co_return;
}

// Letter case does not matter, so "TRUE" counts, but every other text, such as "1", "yes" or an
// empty one, means windowed.
bool GameStartUp::startInFullScreen() { return toLowerAscii(BuildSettings::instance().startFullScreen) == "true"; }

// ---------------------------------------------------------------------------------------------
// Developer card sync

bool GameStartUp::devCardSyncEnabled() {
  const auto checkout = DeveloperCheckout::folder();
  return checkout && FileSystem::instance().isFile(*checkout / kMarkerFile);
}

tsl::ordered_map<std::string, std::string> GameStartUp::loadCardJsonsFromDisk() {
  const auto checkout = DeveloperCheckout::folder();
  if (!checkout) return {};
  return loadCardJsonsFromDisk(*checkout);
}

// Collects the raw text of each card file under its id; the parsed form serves only to check the
// file and find the id. When two files share an id, the later text replaces the earlier one but
// keeps the earlier one's place in the order, so the order of kCardFolders decides which file
// wins.
tsl::ordered_map<std::string, std::string> GameStartUp::loadCardJsonsFromDisk(const std::filesystem::path& checkout) {
  const FileSystem& files = FileSystem::instance();
  tsl::ordered_map<std::string, std::string> cards;
  for (const std::string_view folderName : kCardFolders) {
    const std::filesystem::path folder = checkout / folderName;
    if (!files.isDirectory(folder)) continue;
    for (const DirectoryEntry& entry : files.list(folder)) {
      if (!entry.isFile || !entry.name.ends_with(".json")) continue;
      const std::filesystem::path path = folder / entry.name;
      // The handler sits inside the loop so that one unreadable or malformed file is logged and
      // the others still load. An error from listing a folder is outside it and goes to the "card
      // sync" step's failure entry.
      try {
        std::string text = files.readText(path);
        const Json card = parseJson(text);
        if (!card.is_object()) throw std::runtime_error("the file is not a JSON object");
        const auto id = card.find("id");
        // A JSON object without an id is passed over silently, whereas an id that is not text is
        // treated as an error and logged.
        if (id == card.end()) continue;
        if (!id->is_string()) throw std::runtime_error("the card id is not text");
        cards[id->get<std::string>()] = std::move(text);
      } catch (const std::exception& e) {
        log::error("[DevSync] ERROR loading {}: {}", path.string(), e.what());
      }
    }
  }
  return cards;
}

// ---------------------------------------------------------------------------------------------
// Management commands

void GameStartUp::handleCommand(const std::string& command) {
  printInfo("Received command from Management GUI: " + command);
  mirrorInfo("Received command: " + command);
  // The order matters: the farewell is mirrored while the connection is still up, then the
  // disconnect is started, and the exit follows after a delay because disconnectManagement returns
  // without waiting for the disconnect to finish.
  if (command == "stop") {
    printInfo("Executing stop command...");
    mirrorInfo("Shutting down via Management GUI command");
    _services.disconnectManagement();
    // Held in a member, so the timer outlives this call. Its callback uses `this`, which is one
    // more reason for this object to live until the event loop has ended.
    _exitTimer = Timer::oneShot(_scheduler, kExitDelayMs, [this] {
      printInfo("Exiting gracefully...");
      _services.exitApp();
    });
  } else if (command == "hot_reload") {
    printInfo("Hot reload triggered via Management GUI");
    mirrorInfo("Hot reload triggered");
  } else if (command == "hot_restart") {
    printInfo("Hot restart requested via Management GUI");
    mirrorInfo("Hot restart requested");
  } else if (command == "restart") {
    mirrorInfo("Full restart requested via Management GUI");
  }
}

// ---------------------------------------------------------------------------------------------
// The application object

GameApplication::GameApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GameApplication::notify(QObject* receiver, QEvent* event) {
  // Cheap tests come first because this runs for each event. The widget check also makes the cast
  // below valid. A paint of a child counts too, since the visible content may be drawn by widgets
  // inside the watched window.
  if (_onFirstPaint && event->type() == QEvent::Paint && receiver->isWidgetType()) {
    const auto* widget = static_cast<const QWidget*>(receiver);
    if (widget == _watched || (_watched != nullptr && _watched->isAncestorOf(widget))) {
      // Told once the whole frame is painted and flushed, after this paint pass.
      QMetaObject::invokeMethod(this, std::exchange(_onFirstPaint, nullptr), Qt::QueuedConnection);
      // The exchange above has emptied the callback, so later paints fail the first test and the
      // callback fires once per watchFirstPaint call.
      _watched = nullptr;
    }
  }
  // Until the "error hook" step has run, exceptions pass through unchanged; afterwards they stop
  // here, because Qt's event loop does not support exceptions travelling through it.
  if (!_hookInstalled) return QApplication::notify(receiver, event);
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportUiError(std::current_exception(), receiver);
    // False tells Qt that the event was not handled; the event loop itself keeps running.
    return false;
  }
}

// Names the receiver by its run-time class, so a derived widget shows up under its own name if it
// declares Q_OBJECT and otherwise under its nearest base that does.
void GameApplication::reportUiError(const std::exception_ptr& error, const QObject* receiver) {
  const std::string what = describeError(error);
  const char* target = receiver != nullptr ? receiver->metaObject()->className() : "the application";
  print(log::Level::Error, fmt::format("UI error in an event handler of {}: {}", target, what));
  print(log::Level::Error, stackLine(fmt::format("the event handler of {}", target)));
  mirrorToManagement(log::Level::Error, "UI error: " + what);
  qWarning("Exception thrown from an event handler of %s: %s (the event was dropped)", target, what.c_str());
}

// There is one slot: a second call replaces the window and callback of the first. The window is
// not owned, and the pointer is compared with later receivers until the first paint clears it, so
// the window has to stay alive until then.
void GameApplication::watchFirstPaint(const QWidget* window, std::function<void()> callback) {
  _watched = window;
  _onFirstPaint = std::move(callback);
}

// ---------------------------------------------------------------------------------------------
// The game's services

// The platform's network adapters, the account service over its HTTP client and secure storage,
// and the one set of network sources every online and LAN screen takes.
struct PlatformNetwork {
  // The members below are initialised before this body runs, so the adapters exist when they are
  // handed over. AuthService has to be configured before its instance is taken for the sources.
  PlatformNetwork() {
    AuthService::configure(http, secureStorage);
    sources = std::make_unique<NetworkSources>(NetworkSources{.http = *http,
                                                              .secureStorage = *secureStorage,
                                                              .webSockets = webSockets,
                                                              .webSocketServers = webSocketServers,
                                                              .udp = udp,
                                                              .interfaces = interfaces,
                                                              .accounts = AuthService::instance()});
  }

  std::shared_ptr<QtHttpClient> http = std::make_shared<QtHttpClient>();
  std::shared_ptr<QtSecureStorage> secureStorage = std::make_shared<QtSecureStorage>();
  QtWebSocketClient webSockets;
  QtWebSocketServerFactory webSocketServers;
  QtUdpSocketFactory udp;
  QtNetworkInterfaces interfaces;
  // Declared last so that it is destroyed first, before the adapters it was built from.
  std::unique_ptr<NetworkSources> sources;
};

// Takes ownership of the window but only borrows the other objects, which must outlive this one.
// processStartMs is the steady-clock reading from the start of main, not the kernel's start time.
GameServices::GameServices(GameApplication& app, Scheduler& scheduler, FrameTicker& frames, UISettings& settings,
                           std::unique_ptr<MainWindow> window, std::int64_t processStartMs)
    : _app(app),
      _scheduler(scheduler),
      _frames(frames),
      _settings(settings),
      _window(std::move(window)),
      _processStartMs(processStartMs) {}

GameServices::~GameServices() { shutDown(); }

void GameServices::installErrorHook() { _app.installErrorHook(); }

void GameServices::initializeUiBinding() {
  QApplication::setApplicationName(QStringLiteral("Zephyn Vantor"));
  QApplication::setPalette(MyApp::theme());
}

void GameServices::initializeLocalization() { Localization::instance().load(AssetBundle::instance()); }

// The socket client is a member because the log client is built on a reference to it and stays
// registered after this returns. The command callback is set before connecting, so a command that
// arrives straight away finds its handler.
Task<void> GameServices::connectManagement(std::function<void(const std::string&)> onCommand) {
  _webSockets = std::make_unique<QtWebSocketClient>();
  auto client = std::make_shared<ManagementLogClient>(_scheduler, *_webSockets);
  client->onCommand = std::move(onCommand);
  ManagementLogClient::setInstance(client);
  co_await client->connect();
  // The attempt ends inside the socket's own signal; start-up goes on from the event loop.
  co_await _scheduler.delay(0);
}

// handleCommand is not a coroutine and cannot await, so the disconnect runs as a task of its own.
// With no client registered there is nothing to do.
void GameServices::disconnectManagement() {
  if (const auto client = ManagementLogClient::instance()) _tasks.spawn(client->disconnect(), "management disconnect");
}

Task<bool> GameServices::resetDemoData() {
  const bool wasReset = co_await DemoResetService::maybeReset();
  co_return wasReset;
}

Task<void> GameServices::initializeDatabase() {
  DatabaseInitializer initializer(DatabaseHelper::instance());
  co_await initializer.initialize();
}

Task<std::int64_t> GameServices::replaceCardCatalogue(tsl::ordered_map<std::string, std::string> cards) {
  CardLoaderService loader(DatabaseHelper::instance());
  const std::int64_t stored = co_await loader.loadCardsFromJsonStrings(std::move(cards));
  co_return stored;
}

Task<void> GameServices::loadUiSettings() { co_await _settings.load(); }

Task<void> GameServices::initializeTileArt() { co_await TileArtManager::instance().initialize(); }

Task<void> GameServices::initializeMap() {
  MapLoader::instance().initialize();
  co_return;
}

// The effect data is loaded before the controller is initialised, and the count is read from the
// database once it is filled.
Task<std::size_t> GameServices::initializeVfx() {
  co_await VfxDatabase::instance().initialize();
  VfxController::instance().initialize();
  co_return VfxDatabase::instance().allVfx().size();
}

// The sound system must be ready before a music context is chosen. An error in either await goes
// to the "audio" step, which reports it and lets the game go on.
Task<std::size_t> GameServices::initializeAudio() {
  SoundManager& sound = SoundManager::instance();
  co_await sound.init();
  const std::size_t spots = sound.allSpots().size();
  const std::string menuMusic = "main_menu";
  co_await sound.setMusicContext(menuMusic);
  co_return spots;
}

Task<std::size_t> GameServices::initializeAvatars() {
  AvatarService& avatars = AvatarService::instance();
  co_await avatars.initialize();
  co_return avatars.items().size();
}

// Returns only once the first frame has been painted, so the steps after "ui" start with something
// already on screen. It can succeed only once: the window is moved into the shell, and a later
// call finds _window empty and throws.
Task<std::int64_t> GameServices::startUi() {
  if (!_window) throw std::logic_error("the app shell has started already");
  Completer<std::int64_t> firstFrame;
  // Created before the shell, which receives a plain pointer to its sources and therefore must not
  // outlive it.
  _network = std::make_unique<PlatformNetwork>();
  _shell =
      std::make_unique<MyApp>(ScreenContext{_scheduler, _frames, _settings, Localization::instance(),
                                            clockSeededRandom(_scheduler), _network->sources.get(), _servicesReady},
                              std::move(_window));
  const std::int64_t startedAt = _processStartMs;
  // The callback's copy of the completer completes the one awaited below. The time since main is
  // passed as the fallback and lower limit for the process age.
  _app.watchFirstPaint(&_shell->window(), [firstFrame, startedAt]() mutable {
    firstFrame.complete(processAgeMs(steadyMs() - startedAt));
  });
  // The window was shown by an earlier step and may have been painted already. Asking for another
  // paint, after the watch is set, gives the await below an event to wait for.
  _shell->window().update();
  const std::int64_t firstFrameMs = co_await firstFrame;
  co_return firstFrameMs;
}

void GameServices::exitApp() { QCoreApplication::exit(0); }

// Called by main and again by the destructor; the second time the pointers are already empty.
// Running tasks are cancelled first so that none of them resumes on a service being released.
void GameServices::shutDown() {
  _tasks.cancelAll();
  // The local pointer keeps the client alive through dispose and deregistration. Both come before
  // _webSockets is released, since the client works through that object.
  if (const auto client = ManagementLogClient::instance()) {
    client->dispose();
    ManagementLogClient::setInstance(nullptr);
  }
  // The shell goes before the network sources it points to. _window still holds something only if
  // startUi never handed it over, for instance when start-up ended early.
  _shell.reset();
  _window.reset();
  _network.reset();
  _webSockets.reset();
}

}  // namespace zv
