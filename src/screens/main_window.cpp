#include "screens/main_window.h"

#include <QStackedWidget>

#include "config/ui_settings.h"
#include "widgets/frame_ticker.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/stream_cursor_overlay.h"
#include "widgets/window_pace.h"

namespace zv {

MainWindow::MainWindow(FrameTicker& frames, UISettings& settings, QWidget* parent)
    : QMainWindow(parent),
      _cursorOverlay(new StreamCursorOverlay(frames, settings, this)),
      _routeHost(new QStackedWidget),
      _fullscreenHandler(new FullscreenHandler(this, settings, frames.scheduler(), this)) {
  setWindowTitle(QStringLiteral("Zephyn Vantor"));
  resize(kDefaultWidth, kDefaultHeight);
  _routeHost->setObjectName(QStringLiteral("routeHost"));
  _cursorOverlay->setContent(_routeHost);
  setCentralWidget(_cursorOverlay);
  // Nobody looks at a minimized or covered window: its animations stop until it shows again.
  new WindowPace(*this, frames);
}

}  // namespace zv
