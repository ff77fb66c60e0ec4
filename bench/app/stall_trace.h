#pragma once

#include <QApplication>

#include <string>
#include <vector>

namespace zv::bench {

// What the UI thread delivered, for finding out what a long stall of the event loop was made of:
// with ZV_STALL_TRACE set the benchmarks' program runs under `TracingApplication`, which times
// every event it delivers on the UI thread, and the stall benchmark prints, for every gap between
// two of its heartbeats that held the thread longer than the threshold (ZV_STALL_TRACE's value in
// milliseconds), the deliveries that ran in it.
struct DeliveredEvent {
  double startMs = 0;  // the thread's processor clock when the delivery began
  double cpuMs = 0;    // processor time the delivery took, nested deliveries included
  int depth = 0;       // 0 for a delivery straight from the event loop
  int type = 0;        // QEvent::Type
  std::string receiver;
};

class TracingApplication final : public QApplication {
 public:
  TracingApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// What the kernel counted for the UI thread: a stall in which no delivery ran long may be the
// kernel's (page faults, reclaim) or the event loop's own, outside any delivery.
struct ThreadUsage {
  double userMs = 0;
  double systemMs = 0;
  long minorFaults = 0;
  long majorFaults = 0;
  long involuntarySwitches = 0;
};
ThreadUsage uiThreadUsage();

// The threshold in milliseconds (0 when tracing is off).
double stallTraceThresholdMs();
// The UI thread's processor clock in milliseconds.
double uiThreadCpuMs();
// The deliveries recorded so far that took at least a tenth of a millisecond, in order of their ends.
std::vector<DeliveredEvent>& deliveredEvents();
// Forgets what was delivered before this beat.
void startBeat();
// Prints the deliveries that overlap [fromMs, toMs] of the thread's processor clock, those still
// running at `toMs` (the stall's beat came in a loop nested in them) marked so, and what the kernel
// counted for the thread between the two usages.
void printStall(double fromMs, double toMs, double atWallMs, const ThreadUsage& from, const ThreadUsage& to);

}  // namespace zv::bench
