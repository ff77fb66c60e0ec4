#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "real_window/peer_link.h"
#include "real_window/real_window_fixture.h"

namespace zv::test {

// A free TCP port on 127.0.0.1, for a server of the journey to listen on.
std::uint16_t freeTcpPort();

// Where the journeys leave their pictures and logs, for a person to look at.
std::filesystem::path realWindowPictureFolder();

// The other game of a two-game journey: this suite started again, running only `testFilter`
// (whatever share of the suite this process runs) with `environment` added to this process's own.
// It runs this game's own screens, whose leaks this game's check finds: its own leak check is off
// (its tracer has crashed at a peer's exit under load, failing a journey that had passed).
struct PeerGame {
  std::string testFilter;
  std::vector<std::pair<QString, QString>> environment;
  // Forwarded: its output joins this game's; merged: this game reads it.
  QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels;
};
std::unique_ptr<QProcess> startPeerGame(const PeerGame& game);

// One game of a journey that two games play on one X display, each a process of the suite with a
// window of its own: frames at the screens' own pace, the link over which the two take turns with
// the one pointer and tell each other what they see, and the pointer and keys on the window.
class TwoGameJourney : public RealWindowFixture {
 protected:
  // Real time any one step may take.
  static constexpr int kStepWallMs = 20'000;

  // The link's line that hands the pointer over.
  static constexpr std::string_view kPointerLine = "pointer";

  // One frame at the screens' own pace, then whatever the other game said: the match's clocks (a
  // battle unit's 30 s, the game server's, a link's) run no faster than the wall clock.
  void step();
  // Steps until `reached` holds, for at most `wallMs` of real time.
  bool stepUntil(const std::function<bool()>& reached, int wallMs = kStepWallMs);
  // The other game's lines: the pointer's here, every other one to `onLinkLine`.
  void readLink();
  virtual void onLinkLine(const std::string& /*line*/) {}
  void handPointerOver();

  ::testing::AssertionResult clickOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt);
  // Into the field by pointer, then its text typed over what it held. The other game's window may
  // hold the keyboard: `window` takes it first, as a window manager gives it to a clicked window.
  ::testing::AssertionResult typeInto(QWidget& window, QLineEdit* field, const QString& text);
  void savePicture(QWidget& window, const std::string& name);

  std::unique_ptr<PeerLink> link;
  bool holdsPointer = false;

 private:
  QElapsedTimer _sinceFrame = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
};

}  // namespace zv::test
