#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace zv {
namespace {

constexpr int kStartUpWaitMs = 30000;

// Starts the game beside this program on the offscreen platform and reads its log until the line
// of its first frame, which counts from the kernel's start of the process; the game is then ended.
// Nothing when the game is missing or says nothing of a first frame in time.
std::optional<double> firstFrameOfOneStart(const QString& game) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(game, {});
  if (!process.waitForStarted(kStartUpWaitMs)) return std::nullopt;
  static const QRegularExpression firstFrame(QStringLiteral("UI started: first frame (\\d+) ms"));
  std::optional<double> found;
  QByteArray pending;
  QElapsedTimer waited;
  waited.start();
  while (!found && waited.elapsed() < kStartUpWaitMs && process.state() == QProcess::Running) {
    process.waitForReadyRead(100);
    pending += process.readAll();
    const auto match = firstFrame.match(QString::fromUtf8(pending));
    if (match.hasMatch()) found = match.captured(1).toDouble();
  }
  process.kill();
  process.waitForFinished(kStartUpWaitMs);
  return found;
}

// The game's first frame after a start, warm (its files in the page cache from the start before):
// min and median over the runs, from the game's own "UI started: first frame" line. The game is the
// one beside this program, or the one ZV_START_UP_GAME names (another build's, to compare).
void BM_AppFirstFrame(benchmark::State& state) {
  QString game = qEnvironmentVariable("ZV_START_UP_GAME");
  if (game.isEmpty()) game = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zephyn_vantor"));
  if (!QFileInfo::exists(game)) {
    state.SkipWithError("no game to start beside zv_app_bench");
    return;
  }
  // The first start fills the page cache and is not counted.
  firstFrameOfOneStart(game);
  std::vector<double> frames;
  for (auto _ : state) {
    const auto ms = firstFrameOfOneStart(game);
    if (!ms) {
      state.SkipWithError("the game printed no first frame");
      return;
    }
    frames.push_back(*ms);
    state.SetIterationTime(*ms / 1000.0);
  }
  std::sort(frames.begin(), frames.end());
  state.counters["min_ms"] = frames.front();
  state.counters["median_ms"] = frames[frames.size() / 2];
}

BENCHMARK(BM_AppFirstFrame)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv
