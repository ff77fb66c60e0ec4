#include "screens/main_window.h"

namespace zv {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Zephyn Vantor"));
  resize(kDefaultWidth, kDefaultHeight);
}

}  // namespace zv
