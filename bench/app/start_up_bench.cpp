#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace zv {
namespace {

constexpr int kStartUpWaitMs = 30000;
// The splash's fixed wait before it asks for a button, when every service is up in time.
constexpr double kSplashWaitMs = 1500.0;

// One start of the game, in milliseconds from the moment it was launched.
struct StartUpTimes {
  double firstFrameMs = 0.0;         // its "UI started: first frame" line came
  double firstFrameOwnMs = 0.0;      // the game's own figure on that line, from the kernel's start of it
  double promptMs = 0.0;             // its splash's "Ready for input" line came
  double promptAfterSplashMs = 0.0;  // the splash's own figure: from its opening to the prompt
};

// The game's environment: the platform this program runs on (xcb under Xvfb) and a home of its own
// that holds nothing, so every start creates the database, runs its migrations and fills the
// catalogue, as a player's very first start does.
QProcessEnvironment emptyHomeEnvironment(const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    environment.remove(QString::fromLatin1(xdg));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
  return environment;
}

// Starts the game beside this program and reads its log until the splash asks for a button; the
// game is then ended. Nothing when the game is missing or does not get that far in time.
std::optional<StartUpTimes> oneStart(const QString& game) {
  const QTemporaryDir home;
  if (!home.isValid()) return std::nullopt;
  QProcess process;
  process.setProcessEnvironment(emptyHomeEnvironment(home.path()));
  process.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer launched;
  launched.start();
  process.start(game, {});
  if (!process.waitForStarted(kStartUpWaitMs)) return std::nullopt;
  static const QRegularExpression firstFrame(QStringLiteral("UI started: first frame (\\d+) ms"));
  static const QRegularExpression prompt(
      QStringLiteral("\\[SplashScreen\\] Ready for input: the prompt shows (\\d+) ms after the splash opened"));
  std::optional<double> frameAt;
  std::optional<double> promptAt;
  StartUpTimes times;
  QByteArray pending;
  while (!promptAt && launched.elapsed() < kStartUpWaitMs && process.state() == QProcess::Running) {
    process.waitForReadyRead(5);
    pending += process.readAll();
    const double now = static_cast<double>(launched.nsecsElapsed()) / 1e6;
    // Whole lines only; a line cut in two waits for its end.
    const qsizetype end = pending.lastIndexOf('\n');
    if (end < 0) continue;
    const QString lines = QString::fromUtf8(pending.left(end + 1));
    pending.remove(0, end + 1);
    if (!frameAt) {
      if (const auto match = firstFrame.match(lines); match.hasMatch()) {
        frameAt = now;
        times.firstFrameOwnMs = match.captured(1).toDouble();
      }
    }
    if (const auto match = prompt.match(lines); match.hasMatch()) {
      promptAt = now;
      times.promptAfterSplashMs = match.captured(1).toDouble();
    }
  }
  process.kill();
  process.waitForFinished(kStartUpWaitMs);
  if (!frameAt || !promptAt) return std::nullopt;
  times.firstFrameMs = *frameAt;
  times.promptMs = *promptAt;
  return times;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double maxOf(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// A player's first start, in a real window: from the launch of the game to its first frame, and to
// the splash's "Press any button", each start on an empty home. The run's time is the launch to the
// prompt. Run it under Xvfb with QT_QPA_PLATFORM=xcb; the game is the one beside this program, or
// the one ZV_START_UP_GAME names (another build's, to compare). Counters: median and worst of the
// two figures, the game's own first-frame figure, and how far past the splash's 1,500 ms wait the
// prompt came (the wait for the services it needs).
void BM_AppStartUpEmptyHome(benchmark::State& state) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    state.SkipWithError("start-up is measured in a real window: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    return;
  }
  QString game = qEnvironmentVariable("ZV_START_UP_GAME");
  if (game.isEmpty()) game = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zephyn_vantor"));
  if (!QFileInfo::exists(game)) {
    state.SkipWithError("no game to start beside zv_app_bench");
    return;
  }
  // The first start fills the page cache with the program and its assets and is not counted.
  oneStart(game);
  std::vector<double> frames;
  std::vector<double> ownFrames;
  std::vector<double> prompts;
  std::vector<double> pastWait;
  for (auto _ : state) {
    const std::optional<StartUpTimes> times = oneStart(game);
    if (!times) {
      state.SkipWithError("the game showed no first frame or no prompt in time");
      return;
    }
    frames.push_back(times->firstFrameMs);
    ownFrames.push_back(times->firstFrameOwnMs);
    prompts.push_back(times->promptMs);
    pastWait.push_back(times->promptAfterSplashMs - kSplashWaitMs);
    state.SetIterationTime(times->promptMs / 1000.0);
  }
  state.counters["first_frame_ms"] = medianOf(frames);
  state.counters["first_frame_max_ms"] = maxOf(frames);
  state.counters["first_frame_own_ms"] = medianOf(ownFrames);
  state.counters["prompt_ms"] = medianOf(prompts);
  state.counters["prompt_max_ms"] = maxOf(prompts);
  state.counters["prompt_past_wait_ms"] = medianOf(pastWait);
  state.counters["prompt_past_wait_max_ms"] = maxOf(pastWait);
}

BENCHMARK(BM_AppStartUpEmptyHome)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv
