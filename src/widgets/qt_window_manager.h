#pragma once

#include "core/platform/window_manager.h"

class QWidget;

namespace zv {

// The game's top-level window on the desktop's screens, through Qt. Every screen Qt knows is
// listed with its work area (its available geometry).
class QtWindowManager final : public WindowManager {
 public:
  explicit QtWindowManager(QWidget& window) : _window(window) {}

  void ensureInitialized() override;
  void readyToShow(const WindowShowOptions& options) override;
  std::vector<DisplayInfo> allDisplays() const override;
  DisplayInfo primaryDisplay() const override;
  void setBounds(const WindowBounds& bounds) override;
  void show() override;
  void focus() override;
  void setTitleBarHidden(bool hidden) override;
  void setFullScreen(bool on) override;

 private:
  QWidget& _window;
};

}  // namespace zv
