#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zv {

struct DisplayPoint {
  double x = 0;
  double y = 0;
};

struct DisplaySize {
  double width = 0;
  double height = 0;
};

// One display as the platform lists it. The work area (without task bars) may be unknown.
struct DisplayInfo {
  DisplaySize size;
  std::optional<DisplayPoint> visiblePosition;
  std::optional<DisplaySize> visibleSize;
};

// A window rectangle in screen coordinates.
struct WindowBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const WindowBounds&) const = default;
};

// How the window looks before it is first shown: an ordinary window with its title bar and
// buttons, at a fixed size, centred on the display under the pointer, listed in the task bar.
struct WindowShowOptions {
  DisplaySize size{1280, 720};
  bool centred = true;
  bool titleBarHidden = false;
  bool skipTaskbar = false;
};

// The game's one top-level window and the displays it can open on. Start-up places it; the
// settings switch it between a window and full screen. Display queries throw when the platform
// cannot answer; the window calls do not fail.
class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // Makes sure the window exists; later calls do nothing.
  virtual void ensureInitialized() = 0;
  // Leaves full screen, un-maximises, restores a minimised window, then applies the options.
  virtual void readyToShow(const WindowShowOptions& options) = 0;

  // Every display, in the platform's order.
  virtual std::vector<DisplayInfo> allDisplays() const = 0;
  virtual DisplayInfo primaryDisplay() const = 0;

  virtual void setBounds(const WindowBounds& bounds) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual void setTitleBarHidden(bool hidden) = 0;
  virtual void setFullScreen(bool on) = 0;
};

// A window on made-up displays, for tests: it records every call in order ("show",
// "bounds 0,0 1920x1080" ...) and can be told to fail its display queries.
class MemoryWindowManager final : public WindowManager {
 public:
  explicit MemoryWindowManager(std::vector<DisplayInfo> displays = {DisplayInfo{{1920, 1080}, {}, {}}})
      : _displays(std::move(displays)) {}

  void ensureInitialized() override;
  void readyToShow(const WindowShowOptions& options) override;
  std::vector<DisplayInfo> allDisplays() const override;
  DisplayInfo primaryDisplay() const override;
  void setBounds(const WindowBounds& bounds) override;
  void show() override;
  void focus() override;
  void setTitleBarHidden(bool hidden) override;
  void setFullScreen(bool on) override;

  void setDisplays(std::vector<DisplayInfo> displays) { _displays = std::move(displays); }
  // Non-empty: the display queries throw std::runtime_error with this text.
  void failDisplayListWith(std::string error) { _listError = std::move(error); }
  void failPrimaryWith(std::string error) { _primaryError = std::move(error); }

  const std::vector<std::string>& calls() const { return _calls; }
  const std::optional<WindowBounds>& bounds() const { return _bounds; }
  const std::optional<WindowShowOptions>& shownWith() const { return _options; }
  bool isShown() const { return _shown; }
  bool isFullScreen() const { return _fullScreen; }
  bool isTitleBarHidden() const { return _titleBarHidden; }

 private:
  std::vector<DisplayInfo> _displays;
  std::string _listError;
  std::string _primaryError;
  std::vector<std::string> _calls;
  std::optional<WindowBounds> _bounds;
  std::optional<WindowShowOptions> _options;
  bool _shown = false;
  bool _fullScreen = false;
  bool _titleBarHidden = false;
};

}  // namespace zv
