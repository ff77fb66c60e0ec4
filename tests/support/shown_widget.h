#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

namespace zv::test {

// Shows a top-level widget and hands Qt its pending events until the widget's window is exposed,
// so that it lays out and paints as it does on a screen. Under the offscreen platform the exposure
// arrives with the events that follow the show; the rounds only keep a broken platform from
// spinning a suite for ever. No clock is read: the match's time stays on its scheduler. True when
// the window is exposed.
inline bool showExposed(QWidget& widget) {
  constexpr int kRounds = 100;
  widget.show();
  const auto exposed = [&widget] { return widget.windowHandle() && widget.windowHandle()->isExposed(); };
  for (int round = 0; round < kRounds && !exposed(); ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return exposed();
}

}  // namespace zv::test
