#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "feedback_board.h"
#include "process_cpu_clock.h"
#include "screenshot_sheet.h"

namespace zv {
namespace {

// The window the board stands in: the page's dark ground, the board centred in its height.
class Window : public QWidget {
 public:
  explicit Window(QSize size) {
    resize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xFF0E1116)); }
};

double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

// One frame of the full board drawn in software: the tile art, 30 unit tiles each with an
// overlay, two effects with their particles, hitsplats and a popup, everything that has run its
// course started again so that no frame is quieter than the first. Only the drawing is timed; the
// frame's step of virtual time is not.
void BM_FullBoardFrame(benchmark::State& state) {
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  Window window(size);
  const int cell = screenshots::FeedbackBoard::cellFor(size.height());
  auto* board = new screenshots::FeedbackBoard(scheduler, frames, cell, screenshots::shippedCard, &window);
  board->move((size.width() - board->width()) / 2, (size.height() - board->height()) / 2);
  window.show();
  board->stage(0, false);
  scheduler.advanceBy(400);

  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  std::vector<double> cpuMillis;
  for (auto _ : state) {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    board->keepBusy();
    const double cpuStart = bench::processCpuClockSeconds();
    const auto start = std::chrono::steady_clock::now();
    window.render(&image);
    const auto end = std::chrono::steady_clock::now();
    cpuMillis.push_back((bench::processCpuClockSeconds() - cpuStart) * 1000.0);
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    millis.push_back(seconds * 1000.0);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["p50_ms"] = percentile(millis, 0.50);
  state.counters["p95_ms"] = percentile(millis, 0.95);
  state.counters["max_ms"] = percentile(millis, 1.0);
  state.counters["cpu_p50_ms"] = percentile(cpuMillis, 0.50);
  state.counters["cpu_p95_ms"] = percentile(cpuMillis, 0.95);
  state.counters["effects_running"] = static_cast<double>(board->effects().activeEffects().size());
}

BENCHMARK(BM_FullBoardFrame)
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
}  // namespace zv
