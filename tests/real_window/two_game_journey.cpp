/*
 * Starts the second process of a two-game journey and paces this one against it. Each step waits
 * out the frame interval, draws a frame and then drains the link, so the other game's messages
 * arrive between frames. Possession of the shared pointer is a flag, cleared on handing over and
 * set by the other side's line.
 */
#include "real_window/two_game_journey.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>
#include <QTest>

#include "support/test_paths.h"
#include "widgets/frame_ticker.h"

namespace zv::test {

// Port 0 lets the system choose; the probe stops listening on return, leaving the port for the
// caller's server.
std::uint16_t freeTcpPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

std::filesystem::path realWindowPictureFolder() {
  std::filesystem::path folder = buildRoot() / "real_window_pictures";
  std::filesystem::create_directories(folder);
  return folder;
}

std::unique_ptr<QProcess> startPeerGame(const PeerGame& game) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With the shard variables inherited, the peer could skip its one test as another shard's; with
  // the output variable, it would write to this process's report.
  for (const char* sharding : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_OUTPUT"})
    environment.remove(QString::fromLatin1(sharding));
  if (const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
  // Inserted last, so the game's own values win over inherited ones.
  for (const auto& [name, value] : game.environment) environment.insert(name, value);
  process->setProcessEnvironment(environment);
  process->setProcessChannelMode(game.channels);
  process->start(
      QCoreApplication::applicationFilePath(),
      {QStringLiteral("--gtest_filter=") + QString::fromStdString(game.testFilter), QStringLiteral("--gtest_brief=1")});
  return process;
}

void TwoGameJourney::step() {
  // The condition never holds, so this waits exactly the rest of the interval.
  if (const qint64 due = FrameTicker::kFrameIntervalMs - _sinceFrame.elapsed(); due > 0)
    (void)RealPointer::waitFor([] { return false; }, static_cast<int>(due));
  // Restarted before drawing, so the time a frame takes counts towards the next interval.
  _sinceFrame.restart();
  frame();
  readLink();
}

bool TwoGameJourney::stepUntil(const std::function<bool()>& reached, int wallMs) {
  QElapsedTimer wall;
  wall.start();
  while (wall.elapsed() < wallMs) {
    if (reached()) return true;
    step();
  }
  // Asked once more, as the last step may have brought it about just as time ran out.
  return reached();
}

void TwoGameJourney::readLink() {
  if (!link) return;
  while (std::optional<std::string> line = link->take()) {
    if (*line == kPointerLine)
      holdsPointer = true;
    else
      onLinkLine(*line);
  }
}

void TwoGameJourney::handPointerOver() {
  // Needs a link; the flag is cleared first, so this game has given the pointer up before the
  // other hears of it.
  holdsPointer = false;
  link->send(kPointerLine);
}

::testing::AssertionResult TwoGameJourney::clickOn(const QWidget* widget, std::optional<QPoint> local) {
  ::testing::AssertionResult over = pointAt(widget, local);
  if (over) pointer.click();
  return over;
}

::testing::AssertionResult TwoGameJourney::typeInto(QWidget& window, QLineEdit* field, const QString& text) {
  window.activateWindow();
  if (!RealPointer::waitFor([&] { return window.isActiveWindow(); }, 2000))
    return ::testing::AssertionFailure() << "the window never became the active one";
  if (::testing::AssertionResult over = clickOn(field); !over) return over;
  if (QApplication::focusWidget() != field)
    return ::testing::AssertionFailure() << "the click left the field unfocused";
  // Selects the old text so that typing replaces it.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  frame();
  if (field->text() != text) return ::testing::AssertionFailure() << "the field holds " << field->text().toStdString();
  return ::testing::AssertionSuccess();
}

void TwoGameJourney::savePicture(QWidget& window, const std::string& name) {
  const std::filesystem::path path = realWindowPictureFolder() / (name + ".png");
  EXPECT_TRUE(window.grab().save(QString::fromStdString(path.string()))) << path;
}

}  // namespace zv::test
