/*
 * Checks the toast that announces a gain, alone and stacked in its column: its texts, its pose
 * over time, its single completion call and its identity across updates. Time moves through the
 * fixture's scheduler, which drives the frame ticker the toasts run on, so nothing waits on a real
 * clock. The column is given the full list of gains on each update and reports a finished one by
 * id.
 */
#include "screens/world/widgets/world_acquisition_toast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/screen_fixture.h"

namespace zv::world {
namespace {

using WorldAcquisitionToastTest = test::ScreenFixture;

// A card gives its own caption and a "×2" style quantity, while other gains use "+1" and
// "OBTAINED" unless they bring a label. With showQty false the quantity is empty, so money puts
// its amount in the text alone.
TEST_F(WorldAcquisitionToastTest, CaptionQuantityAndGlyphFollowTheGain) {
  auto card = std::make_shared<CardModel>();
  card->id = "c_wolf";
  card->name = "Wolf";
  const struct {
    const char* what;
    Acquisition gain;
    QString caption;
    QString quantity;
    QString glyph;
  } cases[] = {
      {"a card",
       {.text = "Wolf", .amount = 2, .card = card},
       QStringLiteral("CARD OBTAINED"),
       QStringLiteral("\u00D72"),
       QStringLiteral("\u2754")},
      {"an item",
       {.text = "Health Potion", .amount = 1, .icon = "\U0001F9EA"},
       QStringLiteral("OBTAINED"),
       QStringLiteral("+1"),
       QStringLiteral("\U0001F9EA")},
      // A card the catalogue lacks comes as an item without an icon.
      {"an unknown card",
       {.text = "c_ghost", .amount = 1},
       QStringLiteral("OBTAINED"),
       QStringLiteral("+1"),
       QStringLiteral("\u2754")},
      {"a recipe",
       {.text = "Recipe: Ember Salve", .amount = 1, .icon = "\U0001F4DC", .label = "RECIPE LEARNED", .showQty = false},
       QStringLiteral("RECIPE LEARNED"),
       QString(),
       QStringLiteral("\U0001F4DC")},
      {"money",
       {.text = "25", .amount = 25, .icon = "\u2726", .label = "EARNED", .showQty = false},
       QStringLiteral("EARNED"),
       QString(),
       QStringLiteral("\u2726")},
  };
  for (const auto& c : cases) {
    // Names the failing case in the output, since the loop shares the same assertions.
    SCOPED_TRACE(c.what);
    AcquisitionToast toast(c.gain, frames, {});
    EXPECT_EQ(toast.captionText(), c.caption);
    EXPECT_EQ(toast.quantityText(), c.quantity);
    EXPECT_EQ(toast.glyphText(), c.glyph);
    EXPECT_EQ(toast.shownText(), QString::fromStdString(c.gain.text));
    // Mouse events pass through the toast to whatever lies beneath it.
    EXPECT_TRUE(toast.testAttribute(Qt::WA_TransparentForMouseEvents));
  }
  // A long name is cut with an ellipsis within 200 pixels.
  AcquisitionToast longName(Acquisition{.text = std::string(80, 'W'), .amount = 1}, frames, {});
  EXPECT_TRUE(longName.shownText().endsWith(QChar(0x2026)));
  EXPECT_LT(longName.shownText().size(), 80);
}

// Poses are given at fractions of the whole run. Up to 0.1 the toast fades in while its lift falls
// from 10 to 0, it holds until 0.82, then fades out as the lift grows to 6. At 0.91, halfway
// through the exit, that gives opacity 0.5 and lift 3.
TEST_F(WorldAcquisitionToastTest, ItSlidesInStaysFadesOutAndIsDoneAfter2800Ms) {
  const struct {
    double t;
    ToastPose pose;
  } poses[] = {
      {0.0, {0.0, 10.0}}, {0.05, {0.5, 5.0}}, {0.1, {1.0, 0.0}}, {0.5, {1.0, 0.0}},
      {0.82, {1.0, 0.0}}, {0.91, {0.5, 3.0}}, {1.0, {0.0, 6.0}},
  };
  for (const auto& p : poses) {
    SCOPED_TRACE(p.t);
    const ToastPose pose = AcquisitionToast::poseAt(p.t);
    EXPECT_NEAR(pose.opacity, p.pose.opacity, 1e-9);
    EXPECT_NEAR(pose.lift, p.pose.lift, 1e-9);
  }

  int done = 0;
  AcquisitionToast toast(Acquisition{.id = 3, .text = "Wolf", .amount = 1}, frames, [&done] { ++done; });
  // 1400 of 2800 ms is a progress of 0.5; the tolerance leaves room for progress that moves in
  // whole frames.
  scheduler.advanceBy(1400);
  EXPECT_NEAR(toast.progress(), 0.5, 0.01);
  EXPECT_EQ(done, 0);
  // One extra frame interval makes sure a tick falls at or after 2800 ms, since the end is noticed
  // on a tick.
  scheduler.advanceBy(1400 + FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(toast.isDone());
  // Done once: the ticker no longer runs for it.
  scheduler.advanceBy(1000);
  EXPECT_EQ(done, 1);
  // The toast is still alive here, so it must have dropped its frame callback when it finished,
  // not in its destructor.
  EXPECT_EQ(frames.callbackCount(), 0U);
}

TEST_F(WorldAcquisitionToastTest, TheColumnKeepsEachToastByItsIdOldestOnTop) {
  std::vector<std::int64_t> done;
  // The parent is declared before the column, so the column is destroyed first. In the reverse
  // order the parent would try to delete a child that lives on the stack.
  QWidget world;
  world.resize(1280, 720);
  AcquisitionToastColumn column(
      frames, [&done](std::int64_t id) { done.push_back(id); }, &world);
  EXPECT_TRUE(column.testAttribute(Qt::WA_TransparentForMouseEvents));
  column.setAcquisitions({Acquisition{.id = 1, .text = "Wolf", .amount = 1}});
  ASSERT_EQ(column.toasts().size(), 1U);
  AcquisitionToast* first = column.toasts()[0];
  // Gives the first toast a head start of 1000 ms, so that the two can be told apart by progress.
  scheduler.advanceBy(1000);
  column.setAcquisitions(
      {Acquisition{.id = 1, .text = "Wolf", .amount = 1}, Acquisition{.id = 2, .text = "Ant", .amount = 1}});
  ASSERT_EQ(column.toasts().size(), 2U);
  EXPECT_EQ(column.toasts()[0], first) << "the first toast keeps its run";
  EXPECT_GT(column.toasts()[1]->y(), first->y());
  EXPECT_GT(first->progress(), column.toasts()[1]->progress());
  // The first runs out before the second.
  scheduler.advanceBy(1800 + FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(done, std::vector<std::int64_t>{1});
  // Leaving id 1 out of the list leaves one toast, and the remaining one moves up to the top of
  // the column.
  column.setAcquisitions({Acquisition{.id = 2, .text = "Ant", .amount = 1}});
  ASSERT_EQ(column.toasts().size(), 1U);
  EXPECT_EQ(column.toasts()[0]->acquisition().id, 2);
  EXPECT_EQ(column.toasts()[0]->y(), 0);
}

}  // namespace
}  // namespace zv::world
