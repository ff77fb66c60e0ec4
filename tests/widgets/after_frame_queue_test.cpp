/*
 * Tests a queue that holds steps until its widget has painted and then runs them from a microtask,
 * outside the paint event. Steps go in through schedule, the widget reports each paint with
 * framePainted, and the virtual scheduler releases the waiting batch. Qt paints and scheduler
 * microtasks are driven separately, so each test decides which comes first.
 */
#include "widgets/after_frame_queue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

// A widget that tells its queue about each paint, as the match screen does.
class PaintedWidget final : public QWidget {
 public:
  // The size is fixed and not empty, so that the widget has an area to paint.
  explicit PaintedWidget(VirtualScheduler& scheduler) : queue(scheduler, *this) { resize(40, 30); }
  // As a member it is destroyed before the QWidget base, so the widget it refers to outlives it.
  AfterFrameQueue queue;

 protected:
  void paintEvent(QPaintEvent*) override { queue.framePainted(); }
};

class AfterFrameQueueTest : public ::testing::Test {
 protected:
  // The widget must be on screen first, as a hidden one gets no paint event.
  AfterFrameQueueTest() { EXPECT_TRUE(test::showExposed(*widget)); }

  // Declared before the widget, whose queue refers to it, and so destroyed after it.
  VirtualScheduler scheduler;
  std::unique_ptr<PaintedWidget> widget = std::make_unique<PaintedWidget>(scheduler);
  std::vector<std::string> ran;
};

TEST_F(AfterFrameQueueTest, AStepRunsOnceRightAfterTheNextPaint) {
  // Uses up a paint and its microtasks before any step is queued.
  widget->repaint();
  scheduler.runMicrotasks();
  widget->queue.schedule([this] { ran.push_back("first"); });
  widget->queue.schedule([this] { ran.push_back("second"); });
  // The scheduler does not process Qt events, so no paint can happen here.
  scheduler.runUntilIdle();
  EXPECT_TRUE(ran.empty()) << "no frame yet";
  widget->repaint();
  EXPECT_TRUE(ran.empty()) << "never during the paint";
  scheduler.runMicrotasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  widget->repaint();
  scheduler.runUntilIdle();
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(widget->queue.pendingCount(), 0u);
}

TEST_F(AfterFrameQueueTest, SchedulingAsksForAFrame) {
  widget->queue.schedule([this] { ran.push_back("step"); });
  // No repaint is forced; the paint handled here is the one that schedule asked for.
  QApplication::processEvents();
  scheduler.runMicrotasks();
  EXPECT_EQ(ran, std::vector<std::string>{"step"});
}

// The inner step joins the next batch, so a step that queues itself again runs once per frame and
// cannot loop forever.
TEST_F(AfterFrameQueueTest, AStepQueuedWhileTheQueueRunsWaitsForTheFollowingFrame) {
  widget->queue.schedule([this] {
    ran.push_back("outer");
    widget->queue.schedule([this] { ran.push_back("inner"); });
  });
  widget->repaint();
  scheduler.runMicrotasks();
  EXPECT_EQ(ran, std::vector<std::string>{"outer"});
  widget->repaint();
  scheduler.runMicrotasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(AfterFrameQueueTest, NothingRunsAfterDisposal) {
  widget->queue.schedule([this] { ran.push_back("before"); });
  widget->repaint();
  // Falls between the paint and its microtasks, so even a step already due is dropped. Later steps
  // are not kept either.
  widget->queue.dispose();
  scheduler.runUntilIdle();
  widget->queue.schedule([this] { ran.push_back("after"); });
  widget->repaint();
  scheduler.runUntilIdle();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(widget->queue.pendingCount(), 0u);
}

TEST_F(AfterFrameQueueTest, AStepThatDestroysTheWidgetEndsTheRun) {
  widget->queue.schedule([this] {
    ran.push_back("closes");
    // Destroys the queue while it is running its batch, so it must not touch its own members
    // afterwards or go on to the second step.
    widget.reset();
  });
  widget->queue.schedule([this] { ran.push_back("after close"); });
  widget->repaint();
  scheduler.runUntilIdle();
  EXPECT_EQ(ran, std::vector<std::string>{"closes"});
}

// Waiting for a paint would hold the step back for as long as the widget is hidden, so it goes to
// a microtask instead, still not inside schedule itself.
TEST_F(AfterFrameQueueTest, AHiddenWidgetDrawsNoFrameSoItsStepsRunAfterTheCurrentStep) {
  widget->hide();
  widget->queue.schedule([this] { ran.push_back("hidden"); });
  EXPECT_TRUE(ran.empty());
  scheduler.runMicrotasks();
  EXPECT_EQ(ran, std::vector<std::string>{"hidden"});
}

}  // namespace
}  // namespace zv
