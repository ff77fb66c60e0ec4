/*
 * Drives the card activation announcement on virtual time and checks its labels, target chip,
 * length, motion, dimming, click blocking and repaints. The fixture notes the scheduler's time
 * when a panel is shown, and at() moves the clock to an offset from that moment, so the times in
 * the tests are milliseconds into the run. The announcement reports its end through a callback
 * that counts completions, which has to happen once whether the run finishes or the panel is
 * deleted early.
 */
#include "screens/match/widgets/card_activation_announcement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/animation_config.h"
#include "support/match_builder.h"
#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "widgets/painting/icon_font.h"

namespace zv {
namespace {

using test::unitCard;

// The window under the announcement, counting the presses that reach it.
class ActivationTestWindow : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

CardActivationDisplayInfo announcedActivation(CardActivationType type, bool targetVisible = true,
                                              std::optional<Position> target = Position{4, 7}) {
  return CardActivationDisplayInfo{
      .card = unitCard("Ember Knight").build(), .type = type, .targetVisible = targetVisible, .targetPosition = target};
}

class CardActivationAnnouncementTest : public test::ScreenFixture {
 protected:
  CardActivationAnnouncementTest() {
    window.resize(1280, 720);
    window.show();
  }
  // Deleting a running panel fires its completion callback, which writes to completions, so the
  // panel goes while the fixture is still whole. The reset keeps a speed multiplier set by one
  // test from leaking into the next.
  ~CardActivationAnnouncementTest() override {
    delete panel.data();
    AnimationConfig::resetInstance();
  }

  CardActivationAnnouncement& show(CardActivationDisplayInfo info, std::int64_t durationMs = 3000) {
    _shownAt = scheduler.now();
    // The QPointer only watches the panel. A second call does not delete the one before, so loops
    // over several cases delete theirs at the end of a pass.
    panel = new CardActivationAnnouncement(
        frames, std::move(info), QStringLiteral("Vessa"), durationMs, [this] { ++completions; }, &window);
    panel->show();
    return *panel;
  }
  void at(std::int64_t ms) { scheduler.advanceTo(_shownAt + ms); }

  ActivationTestWindow window;
  QPointer<CardActivationAnnouncement> panel;
  int completions = 0;

 private:
  std::int64_t _shownAt = 0;
};

TEST(CardActivationTypes, EachTypeHasItsLabelIconAndColourAndAnyOtherReadsEffect) {
  struct Case {
    CardActivationType type;
    const char* label;
    QRgb color;
  };
  for (const Case& c :
       {Case{CardActivationType::summon, "SUMMONING", 0xFF4CAF50},
        Case{CardActivationType::spell, "CASTING", 0xFF2196F3}, Case{CardActivationType::trap, "TRAP!", 0xFF9C27B0},
        Case{CardActivationType::equipment, "EQUIPPING", 0xFF009688},
        Case{CardActivationType::socket, "SOCKETING", 0xFFFFC107},
        Case{CardActivationType::ability, "EFFECT", 0xFFFF9800}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CardActivationAnnouncement::_getTypeLabel(c.type), c.label);
    EXPECT_EQ(CardActivationAnnouncement::_getTypeColor(c.type).rgba(), c.color);
    EXPECT_TRUE(IconFont::codepoint(CardActivationAnnouncement::_getTypeIcon(c.type)).has_value());
  }
  EXPECT_EQ(CardActivationAnnouncement::_getTypeIcon(CardActivationType::ability), "bolt");
}

TEST_F(CardActivationAnnouncementTest, TheTargetChipShowsOnlyForASummonWhoseCellTheViewerMaySee) {
  struct Case {
    const char* name;
    CardActivationDisplayInfo info;
    std::optional<QString> chip;
  };
  // Only the first case meets the conditions together: a summon, a visible target and a known
  // position. The stray position case keeps Position{4, 7} but clears the flag, so the chip has to
  // obey the flag and not just test whether a position exists.
  const std::vector<Case> cases = {
      {"visible summon", announcedActivation(CardActivationType::summon), QStringLiteral("Row 4, Col 7")},
      {"summon onto a hidden cell", announcedActivation(CardActivationType::summon, false, std::nullopt), std::nullopt},
      {"hidden flag with a stray position", announcedActivation(CardActivationType::summon, false), std::nullopt},
      {"summon without a target", announcedActivation(CardActivationType::summon, true, std::nullopt), std::nullopt},
      {"spell", announcedActivation(CardActivationType::spell), std::nullopt},
      {"trap", announcedActivation(CardActivationType::trap), std::nullopt},
      {"equipment", announcedActivation(CardActivationType::equipment), std::nullopt},
      {"socket", announcedActivation(CardActivationType::socket), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.info);
    EXPECT_EQ(panel->targetChipText(), c.chip);
    delete panel.data();
  }
}

TEST_F(CardActivationAnnouncementTest, TheHostsLengthFollowsTheSpeedAndEndsItOnce) {
  struct Case {
    double multiplier;
    std::int64_t durationMs;
  };
  // The base length of 3000 ms is scaled by the multiplier and rounded to whole milliseconds: 3000
  // * 0.0625 = 187.5, which becomes 188.
  for (const Case c : {Case{0.0625, 188}, Case{1.0, 3000}, Case{2.0, 6000}}) {
    SCOPED_TRACE(c.multiplier);
    AnimationConfig::instance().setSpeedMultiplier(c.multiplier);
    completions = 0;
    show(announcedActivation(CardActivationType::spell), AnimationConfig::instance().activationDisplayDuration());
    EXPECT_EQ(panel->durationMs(), c.durationMs);
    at(c.durationMs - 1);
    EXPECT_EQ(completions, 0);
    at(c.durationMs);
    EXPECT_EQ(completions, 1);
    delete panel.data();
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(CardActivationAnnouncementTest, ItGrowsRisesAndFadesOnItsTimeline) {
  show(announcedActivation(CardActivationType::summon));
  // With the 3000 ms default, 375 is 12.5 % of the run, 450 is 15 % and 2550 is 85 %. The slide is
  // measured against the window's height of 720, so the panel starts 216 px below its place and
  // leaves 144 px above it.
  at(0);
  EXPECT_NEAR(panel->scale(), 0.5, 1e-9);
  EXPECT_NEAR(panel->opacity(), 0.0, 1e-9);
  EXPECT_NEAR(panel->slideOffset(), 0.3 * 720, 1e-9);
  at(375);
  EXPECT_NEAR(panel->opacity(), 1.0, 1e-9);
  EXPECT_GT(panel->scale(), 1.0);  // the ease-out-back overshoots before it settles
  at(450);
  EXPECT_NEAR(panel->scale(), 1.0, 1e-9);
  EXPECT_NEAR(panel->slideOffset(), 0.0, 1e-9);
  // The opacity may be a trace below 1 here, hence the wider tolerance. By 2550 it must have
  // dropped while scale and slide are still at rest, so the fade begins before the movement.
  at(2437);
  EXPECT_NEAR(panel->opacity(), 1.0, 1e-3);
  at(2550);
  EXPECT_NEAR(panel->scale(), 1.0, 1e-9);
  EXPECT_NEAR(panel->slideOffset(), 0.0, 1e-9);
  EXPECT_LT(panel->opacity(), 1.0);
  at(3000);
  EXPECT_NEAR(panel->scale(), 0.8, 1e-9);
  EXPECT_NEAR(panel->slideOffset(), -0.2 * 720, 1e-9);
  EXPECT_NEAR(panel->opacity(), 0.0, 1e-9);
  EXPECT_NEAR(panel->backdropOpacity(), 0.0, 1e-9);
}

TEST_F(CardActivationAnnouncementTest, TheBackdropDimsWithThePanel) {
  show(announcedActivation(CardActivationType::trap));
  at(1500);
  EXPECT_NEAR(panel->backdropOpacity(), 0.54, 1e-9);
  const QImage image = test::renderWidget(*panel);
  // The point (5, 5) lies on the backdrop, outside the panel's box. Eight-bit alpha cannot hold
  // 0.54 exactly (138 / 255 is about 0.541), so the tolerance is 0.01.
  EXPECT_NEAR(image.pixelColor(5, 5).alphaF(), 0.54, 0.01);
}

TEST_F(CardActivationAnnouncementTest, ATapOnTheBackdropReachesNothingBelow) {
  auto* board = new QWidget(&window);
  board->setGeometry(window.rect());
  board->show();
  show(announcedActivation(CardActivationType::summon));
  panel->raise();
  at(1000);
  const QPoint beside(10, 10);
  EXPECT_EQ(window.childAt(beside), panel.data());
  // Qt passes a mouse press that a widget ignores on to its parent, so a panel that did not accept
  // the click would raise window.presses.
  QTest::mouseClick(panel.data(), Qt::LeftButton, Qt::NoModifier, beside);
  QApplication::processEvents();
  EXPECT_EQ(window.presses, 0);
}

TEST_F(CardActivationAnnouncementTest, RemovedEarlyItCompletesOnceOnRemoval) {
  show(announcedActivation(CardActivationType::spell));
  at(1000);
  delete panel.data();
  EXPECT_EQ(completions, 1);
  at(10000);
  EXPECT_EQ(completions, 1);
}

// The backdrop dims the whole screen, so a changing frame repaints it all; while the announcement
// holds, its picture is the same and nothing repaints.
TEST_F(CardActivationAnnouncementTest, WhileItHoldsNothingRepaints) {
  show(announcedActivation(CardActivationType::spell));
  at(1500);
  // Pending paints are flushed before counting starts, otherwise the repaint caused by reaching
  // 1500 would be counted against the hold.
  QApplication::processEvents();
  test::PaintEvents paints(*panel);
  at(2000);
  QApplication::processEvents();
  EXPECT_EQ(paints.count, 0);
  at(2900);
  QApplication::processEvents();
  EXPECT_GT(paints.count, 0) << "the fade out";
}

}  // namespace
}  // namespace zv
