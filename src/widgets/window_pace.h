#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace zv {

class FrameTicker;
enum class FramePace;

// Keeps the frame ticker's pace to what the player can see of the game's window: full frames while
// it shows and one of the game's windows has the focus, ten a second while another program has it,
// and none while the window is minimized, hidden or wholly covered (the platform then reports it
// unexposed). Returning wakes the frames at once.
class WindowPace final : public QObject {
 public:
  WindowPace(QWidget& window, FrameTicker& frames);

  static FramePace paceFor(bool shown, bool minimized, bool exposed, bool focused);

  // Reads the window's state again and sets the pace from it.
  void update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchHandle();

  QWidget& _window;
  FrameTicker& _frames;
  QPointer<QWindow> _handle;
  // Until its first exposure a shown window counts as seen: some platforms expose it a step later.
  bool _exposedOnce = false;
};

}  // namespace zv
