#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

#include "stall_trace.h"

#include "core/platform/free_memory.h"
#include "widgets/painting/icon_font.h"

// The screens' benchmarks draw widgets, which need the GUI application (offscreen: no display)
// and the icon font, loaded once as at start-up.
int main(int argc, char** argv) {
  // As the app does, so that its memory is measured as it stands.
  zv::useOneAllocatorHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // ZV_STALL_TRACE=<ms> times every delivered event, for telling what a long stall was made of.
  const std::unique_ptr<QApplication> app(zv::bench::stallTraceThresholdMs() > 0
                                              ? new zv::bench::TracingApplication(argc, argv)
                                              : new QApplication(argc, argv));
  // Started by an idle benchmark as another program that takes the focus from its window.
  if (const QByteArray holdMs = qgetenv("ZV_BENCH_HOLD_FOCUS_MS"); !holdMs.isEmpty()) {
    QWidget focus;
    focus.setWindowTitle(QStringLiteral("focus holder"));
    focus.resize(200, 100);
    focus.show();
    focus.activateWindow();
    QTimer::singleShot(holdMs.toInt(), app.get(), &QCoreApplication::quit);
    return QApplication::exec();
  }
  zv::IconFont::instance();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
