#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/match/widgets/unified_game_screen_body.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"

// The match screen's suites: a seeded match on virtual time with its presentation fields set by
// the test, the screen body over it shown at a fixed size, a recorder of every callback, and input
// through QTest.
//
//   TEST_F(MatchScreenFixture, ...) {
//     match.toPhase(GamePhase::mainPhase, 4);
//     buildBody();
//     match.facts.showingZephynShift = false;
//     match.notify();
//     advance(750);
//   }
namespace zv::test {

// A surface of the screen that records each press on it, for checking where taps land.
class TapProbe final : public QWidget {
 public:
  TapProbe(const QString& name, CallRecorder& recorder) : _recorder(recorder) { setObjectName(name); }

 protected:
  void mousePressEvent(QMouseEvent*) override { _recorder.record("tap " + objectName().toStdString()); }

 private:
  CallRecorder& _recorder;
};

class MatchScreenFixture : public ScreenFixture {
 protected:
  static constexpr std::uint64_t kSeed = 7;

  MatchScreenFixture()
      : match(scheduler, kSeed,
              ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                 unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit"), unitCard("Archer")})) {}

  ~MatchScreenFixture() override {
    body.reset();
    scheduler.runUntilIdle();
  }

  // The body over the match, shown at `size`, with an action panel holding one "End Turn" button
  // that records its taps.
  UnifiedGameScreenBody& buildBody(MatchScreenBodyOptions options = {}, QSize size = {1280, 800}) {
    ActionPanelBuilder builder = [this](const ActionPanelRequest& request) {
      actionPanelSizes.push_back(request.size);
      auto* panel = new QWidget(request.parent);
      panel->setObjectName(QStringLiteral("hostActionPanel"));
      auto* layout = new QVBoxLayout(panel);
      auto* endTurn = new QPushButton(QStringLiteral("End Turn"), panel);
      endTurn->setObjectName(QStringLiteral("endTurnButton"));
      QObject::connect(endTurn, &QPushButton::clicked, panel, [this] { match.recorder.record("endTurn"); });
      layout->addWidget(endTurn);
      layout->addStretch(1);
      return panel;
    };
    body = std::make_unique<UnifiedGameScreenBody>(match, frames, settings, std::move(builder), std::move(options));
    body->resize(size);
    EXPECT_TRUE(test::showExposed(*body));
    QApplication::processEvents();
    return *body;
  }

  // Moves virtual time on frame by frame, letting the screen paint in between.
  void advance(std::int64_t ms) {
    while (ms > 0) {
      const std::int64_t step = std::min<std::int64_t>(ms, FrameTicker::kFrameIntervalMs);
      scheduler.advanceBy(step);
      QApplication::processEvents();
      ms -= step;
    }
  }

  // The controller's notification and the frame after it, at which the screen rebuilds.
  void notifyAndDraw() {
    match.notify();
    advance(FrameTicker::kFrameIntervalMs);
  }

  // A press and release at a point of the body, delivered as the window would deliver it.
  void tapAt(QPoint point) {
    QWidget* target = body->childAt(point);
    if (target == nullptr) target = body.get();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(body.get(), point));
  }

  // A key press and release on the body, as the camera keys arrive.
  void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(body.get(), key, modifiers);
  }

  QRect frameRect(MatchRegion region) const {
    const MatchRegionFrame* frame = body->regionFrame(region);
    return QRect(frame->mapTo(body.get(), QPoint(0, 0)), frame->size());
  }

  // The body's colour at a point, as drawn now.
  QColor pixelAt(QPoint point) { return renderWidget(*body).pixelColor(point); }

  ScreenMatch match;
  std::unique_ptr<UnifiedGameScreenBody> body;
  std::vector<QSize> actionPanelSizes;
};

}  // namespace zv::test
