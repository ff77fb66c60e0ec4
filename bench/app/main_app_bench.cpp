#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "stall_trace.h"

#include "widgets/painting/icon_font.h"

// The screens' benchmarks draw widgets, which need the GUI application (offscreen: no display)
// and the icon font, loaded once as at start-up.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // ZV_STALL_TRACE=<ms> times every delivered event, for telling what a long stall was made of.
  const std::unique_ptr<QApplication> app(zv::bench::stallTraceThresholdMs() > 0
                                              ? new zv::bench::TracingApplication(argc, argv)
                                              : new QApplication(argc, argv));
  zv::IconFont::instance();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
