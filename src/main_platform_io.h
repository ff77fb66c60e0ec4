#pragma once

#include <QApplication>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "core/platform/window_manager.h"

namespace zv {

class FrameTicker;
class MainWindow;
class MyApp;
struct PlatformNetwork;
class UISettings;
class WebSocketClient;

// The text of an error caught as `error`, for the start-up and UI error lines.
std::string describeError(const std::exception_ptr& error);

// What start-up brings up, one call per step. The game's own set drives the process-wide
// services; tests stand in a recording set.
class StartUpServices {
 public:
  virtual ~StartUpServices() = default;

  // Routes errors thrown by event handlers to the UI error hook.
  virtual void installErrorHook() = 0;
  // The widget toolkit's application: name, theme.
  virtual void initializeUiBinding() = 0;
  // Restores the saved locale's texts.
  virtual void initializeLocalization() = 0;
  // Creates the management-log client, installs it as the process-wide handle with `onCommand`
  // as its command callback, and connects it.
  virtual Task<void> connectManagement(std::function<void(const std::string&)> onCommand) = 0;
  // Closes the management link ("stopped" is sent once); not awaited by the caller.
  virtual void disconnectManagement() = 0;
  // True when the demo data was wiped for a newly deployed build.
  virtual Task<bool> resetDemoData() = 0;
  virtual Task<void> initializeDatabase() = 0;
  // Replaces the card catalogue; the number of cards stored.
  virtual Task<std::int64_t> replaceCardCatalogue(tsl::ordered_map<std::string, std::string> cards) = 0;
  virtual Task<void> loadUiSettings() = 0;
  virtual Task<void> initializeTileArt() = 0;
  virtual Task<void> initializeMap() = 0;
  // The number of effect definitions held.
  virtual Task<std::size_t> initializeVfx() = 0;
  // The number of sound spots held.
  virtual Task<std::size_t> initializeAudio() = 0;
  // The number of avatar items held.
  virtual Task<std::size_t> initializeAvatars() = 0;
  // Builds the app shell on the first route; completes at its first painted frame with the
  // milliseconds since the process started.
  virtual Task<std::int64_t> startUi() = 0;
  // Leaves the event loop with exit code 0.
  virtual void exitApp() = 0;
};

// What a start-up step does when it fails: nothing (the error ends start-up), or report it and
// go on, or report it and end start-up all the same.
struct StartUpFailure {
  std::string console;  // the console line's text before the error
  bool withStack = false;
  std::string mirror;  // the mirrored line's text before the error; empty for none
  log::Level level = log::Level::Error;
  bool raiseAgain = false;
};

// One named step of the start-up sequence. Without `onFailure` its error ends start-up.
struct StartUpStep {
  std::string name;
  std::function<Task<void>()> run;
  std::optional<StartUpFailure> onFailure;
};

// The game's start-up: one sequence of named steps, each awaited before the next, from the UI
// error hook to the app shell's first frame; the window placement; the management tool's
// commands; and the developer card sync of debug builds.
class GameStartUp {
 public:
  static constexpr std::string_view kMarkerFile = ".dev_card_sync";
  // Inside the developer checkout, read in this order.
  static constexpr std::array<std::string_view, 3> kCardFolders = {"assets/cards/major_arcana",
                                                                   "assets/cards/minor_arcana", "assets/cards/tokens"};
  static constexpr std::int64_t kExitDelayMs = 100;
  static constexpr std::string_view kMonitorVariable = "WINDOW_MONITOR";

  GameStartUp(StartUpServices& services, WindowManager& windows, Scheduler& scheduler);
  GameStartUp(const GameStartUp&) = delete;  // the steps call back into it
  GameStartUp& operator=(const GameStartUp&) = delete;

  // The steps in order, by name: "error hook", "ui binding", "app mode", "auto test", "window",
  // "full screen", "localization", "management", "demo reset", "ui settings", "ui", "database",
  // "card sync", "tile art", "map", "vfx", "audio", "avatar". The window shows the splash as soon as
  // it can: the services nothing on the splash needs come up after its first frame, while its sky
  // turns, and the splash asks for a key only once they are up (`servicesReady`).
  const std::vector<StartUpStep>& steps() const { return _steps; }
  // Puts `step` before the step named `before` (at the end when there is none).
  void insertStepBefore(std::string_view before, StartUpStep step);

  // Runs every step in order. Raises what an unguarded step or the UI start raised.
  Task<void> run();
  // Completes once every step has run, each one done or reported.
  Future<void> servicesReady() const { return _servicesReady.future(); }

  // One command from the management tool.
  void handleCommand(const std::string& command);

  // Makes the window ready, places it on the chosen display's work area, shows and focuses it.
  Task<void> initializeWindowManager();
  // The work area WINDOW_MONITOR names, or none for the default placement.
  std::optional<WindowBounds> resolveTargetBounds() const;
  // Hides the title bar, then enters full screen.
  Task<void> setFullScreen();

  // The build's start-in-full-screen setting reads "true" (any case).
  static bool startInFullScreen();
  // The marker file at the developer checkout's root exists; never true outside debug builds.
  static bool devCardSyncEnabled();
  // Card id -> the text of its file, from the checkout's card folders; a broken file is reported
  // and skipped. Empty outside debug builds.
  static tsl::ordered_map<std::string, std::string> loadCardJsonsFromDisk();
  static tsl::ordered_map<std::string, std::string> loadCardJsonsFromDisk(const std::filesystem::path& checkout);

 private:
  void buildSteps();
  Task<void> runStep(std::size_t index);
  Task<void> announceAppMode();
  Task<void> readAutoTestSettings();
  Task<void> enterFullScreenAtStart();
  Task<void> connectManagement();
  Task<void> resetDemoData();
  Task<void> initializeDatabase();
  Task<void> syncDeveloperCards();
  Task<void> loadUiSettings();
  Task<void> initializeTileArt();
  Task<void> initializeMap();
  Task<void> initializeVfx();
  Task<void> initializeAudio();
  Task<void> initializeAvatars();
  Task<void> startUi();

  StartUpServices& _services;
  WindowManager& _windows;
  Scheduler& _scheduler;
  std::vector<StartUpStep> _steps;
  Timer _exitTimer;
  Completer<void> _servicesReady;
};

// The application object: it reports an error that escapes an event handler through the UI
// error hook instead of ending the program, and can tell when the app shell paints its first
// frame.
class GameApplication final : public QApplication {
 public:
  GameApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // From now on an error escaping a handler is reported and the event counts as unhandled.
  void installErrorHook() { _hookInstalled = true; }
  // The hook itself: the error lines, the mirrored line and Qt's own warning.
  static void reportUiError(const std::exception_ptr& error, const QObject* receiver);
  // `callback` runs once, after the first paint of `window` or a widget inside it.
  void watchFirstPaint(const QWidget* window, std::function<void()> callback);

 private:
  bool _hookInstalled = false;
  const QWidget* _watched = nullptr;
  std::function<void()> _onFirstPaint;
};

// The game's start-up services: the process-wide ones, over the Qt platform.
class GameServices final : public StartUpServices {
 public:
  GameServices(GameApplication& app, Scheduler& scheduler, FrameTicker& frames, UISettings& settings,
               std::unique_ptr<MainWindow> window, std::int64_t processStartMs);
  ~GameServices() override;

  void installErrorHook() override;
  void initializeUiBinding() override;
  void initializeLocalization() override;
  Task<void> connectManagement(std::function<void(const std::string&)> onCommand) override;
  void disconnectManagement() override;
  Task<bool> resetDemoData() override;
  Task<void> initializeDatabase() override;
  Task<std::int64_t> replaceCardCatalogue(tsl::ordered_map<std::string, std::string> cards) override;
  Task<void> loadUiSettings() override;
  Task<void> initializeTileArt() override;
  Task<void> initializeMap() override;
  Task<std::size_t> initializeVfx() override;
  Task<std::size_t> initializeAudio() override;
  Task<std::size_t> initializeAvatars() override;
  Task<std::int64_t> startUi() override;
  void exitApp() override;

  // Ends what the services started (the management link, pending tasks) before the process goes.
  void shutDown();
  // What the screens wait on before they reach for the services start-up brings up after the
  // first frame; unset, they do not wait.
  void setServicesReady(std::function<Task<void>()> servicesReady) { _servicesReady = std::move(servicesReady); }

 private:
  GameApplication& _app;
  Scheduler& _scheduler;
  FrameTicker& _frames;
  UISettings& _settings;
  std::unique_ptr<MainWindow> _window;
  std::int64_t _processStartMs;
  std::unique_ptr<WebSocketClient> _webSockets;
  // Built with the app shell, once the app mode has chosen the account service's address.
  std::unique_ptr<PlatformNetwork> _network;
  std::unique_ptr<MyApp> _shell;
  std::function<Task<void>()> _servicesReady;
  TaskScope _tasks;
};

}  // namespace zv
