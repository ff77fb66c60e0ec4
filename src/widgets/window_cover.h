#pragma once

#include <QWidget>

namespace zv {

// A widget that lies over the whole of its window and follows the window's size: the base of the
// dialogs that sit modal over a screen. The derived dialog lays itself out in `relayout`, which
// runs again after every resize of the window.
class WindowCover : public QWidget {
 protected:
  explicit WindowCover(QWidget* window) : QWidget(window) {}

  // Fills the window (1280 × 720 without one), starts following its size and lays out; the derived
  // constructor calls it once it can lay out.
  void coverWindow();
  // Stops following the window's size, as the dialog closes.
  void releaseWindow();
  virtual void relayout() = 0;

  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zv
