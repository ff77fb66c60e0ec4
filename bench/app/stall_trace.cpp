#include "stall_trace.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace zv::bench {

namespace {
int traceDepth = 0;
}  // namespace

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

std::vector<DeliveredEvent>& deliveredEvents() {
  static std::vector<DeliveredEvent> events;
  return events;
}

TracingApplication::TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TracingApplication::notify(QObject* receiver, QEvent* event) {
  if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
  const int type = event->type();
  // Read before the delivery: a deferred delete ends the receiver.
  const QMetaObject* receiverClass = receiver->metaObject();
  const QMetaObject* parentClass = receiver->parent() ? receiver->parent()->metaObject() : nullptr;
  const QString objectName = receiver->objectName();
  const double start = uiThreadCpuMs();
  const int depth = traceDepth++;
  const bool result = QApplication::notify(receiver, event);
  --traceDepth;
  const double cpu = uiThreadCpuMs() - start;
  if (cpu >= 0.1 || (type == QEvent::Paint && cpu >= 0.005)) {
    QString name = QString::fromLatin1(receiverClass->className());
    if (!objectName.isEmpty()) name += QLatin1Char('#') + objectName;
    if (parentClass) name += QStringLiteral(" in ") + QString::fromLatin1(parentClass->className());
    deliveredEvents().push_back({start, cpu, depth, type, name.toStdString()});
  }
  return result;
}

void printStall(double fromMs, double toMs, double atWallMs) {
  std::fprintf(stderr, "STALL %.1f ms cpu at %.1f s\n", toMs - fromMs, atWallMs / 1000.0);
  const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
  // The paints too short to list one by one, summed by the widget's class: a repaint of many small
  // widgets is made of them.
  struct Sum {
    int count = 0;
    double cpuMs = 0;
  };
  std::map<std::string, Sum> shortPaints;
  for (const DeliveredEvent& e : deliveredEvents()) {
    if (e.startMs + e.cpuMs < fromMs || e.startMs > toMs) continue;
    if (e.cpuMs < 0.5) {
      if (e.type == QEvent::Paint) {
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
  for (const auto& [receiver, sum] : shortPaints)
    if (sum.cpuMs >= 0.5)
      std::fprintf(stderr, "    %6.1f ms in %d short paints of %s\n", sum.cpuMs, sum.count, receiver.c_str());
}

}  // namespace zv::bench
