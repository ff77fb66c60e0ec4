#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "feedback_board.h"
#include "frame_times.h"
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
  bench::FrameTimes times;
  for (auto _ : state) {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    board->keepBusy();
    times.time(state, [&] { window.render(&image); });
    benchmark::DoNotOptimize(image.constBits());
  }
  times.report(state);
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
