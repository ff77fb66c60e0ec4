#pragma once

#include <QMainWindow>

class QStackedWidget;

namespace zv {

class FrameTicker;
class FullscreenHandler;
class StreamCursorOverlay;
class UISettings;

// The one top-level window of the game. Screens are shown in its route host, under the stream
// cursor; the full-screen keys work everywhere in it.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 800;

  MainWindow(FrameTicker& frames, UISettings& settings, QWidget* parent = nullptr);

  QStackedWidget* routeHost() const { return _routeHost; }
  StreamCursorOverlay* cursorOverlay() const { return _cursorOverlay; }
  FullscreenHandler* fullscreenHandler() const { return _fullscreenHandler; }

 private:
  StreamCursorOverlay* _cursorOverlay;
  QStackedWidget* _routeHost;
  FullscreenHandler* _fullscreenHandler;
};

}  // namespace zv
