/*
 * Measures in the thread's processor time what the UI thread's event deliveries cost. Each
 * delivery goes on a stack of running ones, is timed around the base class's notify, and comes off
 * again, leaving a record if it took long enough. A beat clears the records and the top-level
 * totals, so a stall report covers what was gathered since the last clearing and must be printed
 * before the next one. The lists and counters have no lock: deliveries on other threads bypass
 * them, and the remaining functions belong on the UI thread too.
 */
#include "stall_trace.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace zv::bench {

namespace {
// Deliveries now nested on the UI thread; it is read before it is raised, so one straight from the
// event loop gets 0.
int traceDepth = 0;

// The deliveries begun and not yet ended, outermost first.
struct Running {
  // On the same thread clock as the bounds given to printStall, so the two can be subtracted.
  double startMs = 0;
  int type = 0;
  const QMetaObject* receiverClass = nullptr;
};
std::vector<Running>& runningDeliveries() {
  static std::vector<Running> running;
  return running;
}

// Every delivery straight from the event loop since the last beat, however short.
int topLevelDeliveries = 0;
// Summed at depth 0 only: an outer delivery's time already contains its nested ones, which would
// otherwise count twice.
double topLevelCpuMs = 0;

double milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}
}  // namespace

// RUSAGE_THREAD reports on the calling thread, so this gives the UI thread's figures only when
// called there. The counts run from the thread's start; a caller subtracts two readings.
ThreadUsage uiThreadUsage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {milliseconds(usage.ru_utime), milliseconds(usage.ru_stime), usage.ru_minflt, usage.ru_majflt,
          usage.ru_nivcsw};
}

// Unset gives 0, which means off. A set value is raised to at least 1, so text that is no number,
// which atof reads as 0, still turns tracing on. The environment is read once, at the first call.
double stallTraceThresholdMs() {
  static const double threshold = [] {
    const char* value = std::getenv("ZV_STALL_TRACE");
    return value ? std::max(1.0, std::atof(value)) : 0.0;
  }();
  return threshold;
}

double uiThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Leaves the running stack and the depth alone, since deliveries may be open at this moment; such
// a delivery is recorded when it ends, after the clearing.
void startBeat() {
  deliveredEvents().clear();
  topLevelDeliveries = 0;
  topLevelCpuMs = 0;
}

std::vector<DeliveredEvent>& deliveredEvents() {
  static std::vector<DeliveredEvent> events;
  return events;
}

TracingApplication::TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TracingApplication::notify(QObject* receiver, QEvent* event) {
  // An event delivered on another thread would corrupt the unlocked stack and depth, and be timed
  // by the wrong clock.
  if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
  const int type = event->type();
  // Read before the delivery: a deferred delete ends the receiver.
  const QMetaObject* receiverClass = receiver->metaObject();
  const QMetaObject* parentClass = receiver->parent() ? receiver->parent()->metaObject() : nullptr;
  const QString objectName = receiver->objectName();
  const double start = uiThreadCpuMs();
  const int depth = traceDepth++;
  runningDeliveries().push_back({start, type, receiverClass});
  const bool result = QApplication::notify(receiver, event);
  runningDeliveries().pop_back();
  --traceDepth;
  const double cpu = uiThreadCpuMs() - start;
  if (depth == 0) {
    ++topLevelDeliveries;
    topLevelCpuMs += cpu;
  }
  // Paints are kept from 0.005 ms so that printStall can sum many tiny ones. The name is built
  // only for kept deliveries, after the clock was read, so its cost stays out of this delivery's
  // figure.
  if (cpu >= 0.1 || (type == QEvent::Paint && cpu >= 0.005)) {
    QString name = QString::fromLatin1(receiverClass->className());
    if (!objectName.isEmpty()) name += QLatin1Char('#') + objectName;
    if (parentClass) name += QStringLiteral(" in ") + QString::fromLatin1(parentClass->className());
    // Added at the end of the delivery, so nested ones stand before the one that contains them.
    deliveredEvents().push_back({start, cpu, depth, type, name.toStdString()});
  }
  return result;
}

void printStall(double fromMs, double toMs, double atWallMs, const ThreadUsage& from, const ThreadUsage& to) {
  std::fprintf(stderr,
               "STALL %.1f ms cpu at %.1f s (user %.1f, system %.1f ms, %ld+%ld page faults, %ld preemptions)\n",
               toMs - fromMs, atWallMs / 1000.0, to.userMs - from.userMs, to.systemMs - from.systemMs,
               to.minorFaults - from.minorFaults, to.majorFaults - from.majorFaults,
               to.involuntarySwitches - from.involuntarySwitches);
  // What the loop did outside any delivery: waiting for events, dispatching them.
  std::fprintf(stderr, "  %d deliveries from the loop, %.1f ms in them\n", topLevelDeliveries, topLevelCpuMs);
  const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
  // The beat's own delivery is the innermost; any outside it were still running when it came.
  const std::vector<Running>& running = runningDeliveries();
  // Writing i + 1 < size leaves out the innermost and also holds for an empty stack, where size -
  // 1 would wrap around.
  for (std::size_t i = 0; i + 1 < running.size(); ++i) {
    const char* typeName = types.valueToKey(running[i].type);
    // Only the part inside the gap counts: a delivery begun at 100 ms, with a gap from 150 to 400,
    // shows 250 ms.
    std::fprintf(stderr, "  %*s(running) %6.1f ms so far: %s -> %s\n", static_cast<int>(i) * 2, "",
                 toMs - std::max(running[i].startMs, fromMs),
                 typeName ? typeName : std::to_string(running[i].type).c_str(), running[i].receiverClass->className());
  }
  // The paints too short to list one by one, summed by the widget's class: a repaint of many small
  // widgets is made of them.
  struct Sum {
    int count = 0;
    double cpuMs = 0;
  };
  std::map<std::string, Sum> shortPaints;
  for (const DeliveredEvent& e : deliveredEvents()) {
    // Start plus cost is the end, as both are on the thread's processor clock; what merely touches
    // the gap's edge is kept.
    if (e.startMs + e.cpuMs < fromMs || e.startMs > toMs) continue;
    if (e.cpuMs < 0.5) {
      if (e.type == QEvent::Paint) {
        // The class name ends at the first '#' or space: "QLabel#title in QFrame" is summed under
        // "QLabel".
        Sum& sum = shortPaints[e.receiver.substr(0, e.receiver.find_first_of("# "))];
        ++sum.count;
        sum.cpuMs += e.cpuMs;
      }
      continue;
    }
    const char* typeName = types.valueToKey(e.type);
    std::fprintf(stderr, "  %*s%6.1f ms +%6.1f %s -> %s\n", e.depth * 2, "", e.cpuMs, e.startMs - fromMs,
                 typeName ? typeName : std::to_string(e.type).c_str(), e.receiver.c_str());
  }
  // Twenty paints of 0.03 ms make 0.6 ms and are printed; ten make 0.3 ms and are left out.
  for (const auto& [receiver, sum] : shortPaints)
    if (sum.cpuMs >= 0.5)
      std::fprintf(stderr, "    %6.1f ms in %d short paints of %s\n", sum.cpuMs, sum.count, receiver.c_str());
}

}  // namespace zv::bench
