#include <QApplication>

#include <memory>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "screens/main_window.h"
#include "services/qt/qt_scheduler.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zephyn Vantor"));

  zv::AssetBundle::setInstance(
      std::make_shared<zv::FileAssetBundle>(QCoreApplication::applicationDirPath().toStdString()));
  zv::QtScheduler scheduler;

  zv::MainWindow window;
  window.show();
  zv::log::info("[Main] Window shown");
  return QApplication::exec();
}
