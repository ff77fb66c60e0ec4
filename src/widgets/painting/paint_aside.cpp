/*
 * Blocks the caller until the job has finished, which is what lets the job hold `paint` by
 * reference.
 */
#include "widgets/painting/paint_aside.h"

#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace zv {

void paintAside(const std::function<void()>& paint) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
  };
  // Owned jointly, because the pool thread may still be inside notify_all() when the waiting
  // thread returns.
  auto shared = std::make_shared<Shared>();
  const auto run = [shared, &paint] {
    std::exception_ptr error;
    try {
      paint();
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard lock(shared->mutex);
    shared->error = error;
    shared->done = true;
    shared->finished.notify_all();
  };
  // tryStart() never queues, so pool threads that wait here cannot deadlock one another.
  if (!QThreadPool::globalInstance()->tryStart(run)) run();
  std::unique_lock lock(shared->mutex);
  shared->finished.wait(lock, [&shared] { return shared->done; });
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace zv
