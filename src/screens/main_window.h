#pragma once

#include <QMainWindow>

namespace zv {

// The one top-level window of the game; screens are shown inside it.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 800;

  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace zv
