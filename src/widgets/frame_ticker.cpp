#include "widgets/frame_ticker.h"

#include <vector>

#include <tsl/ordered_map.h>

namespace zv {

struct FrameTicker::State : std::enable_shared_from_this<FrameTicker::State> {
  struct Entry {
    FrameCallback callback;
    std::int64_t startMs = 0;
  };

  explicit State(Scheduler& s) : scheduler(&s) {}

  void tick() {
    // A frame callback may close the screen that owns the ticker; the frame ends on live state.
    const auto keep = shared_from_this();
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Entry>>> frame(entries.begin(), entries.end());
    const std::int64_t now = scheduler->now();
    for (const auto& [id, entry] : frame) {
      if (!entries.contains(id)) continue;
      entry->callback(now - entry->startMs);
    }
  }

  Scheduler* scheduler;
  tsl::ordered_map<std::uint64_t, std::shared_ptr<Entry>> entries;
  std::uint64_t nextId = 1;
  Timer timer;
};

FrameTicker::FrameTicker(Scheduler& scheduler) : _scheduler(scheduler), _state(std::make_shared<State>(scheduler)) {}

FrameTicker::~FrameTicker() {
  // A frame in progress keeps its own references to the callbacks; the rest of it is skipped.
  _state->entries.clear();
  _state->timer.cancel();
}

Subscription FrameTicker::addFrameCallback(FrameCallback callback) {
  auto& state = *_state;
  const std::uint64_t id = state.nextId++;
  state.entries.emplace(id, std::make_shared<State::Entry>(State::Entry{std::move(callback), state.scheduler->now()}));
  if (!state.timer.isActive()) {
    State* raw = _state.get();
    state.timer = Timer::periodic(*state.scheduler, kFrameIntervalMs, [raw] { raw->tick(); });
  }
  return Subscription([weak = std::weak_ptr<State>(_state), id] {
    const auto locked = weak.lock();
    if (!locked) return;
    locked->entries.erase(id);
    if (locked->entries.empty()) locked->timer.cancel();
  });
}

std::size_t FrameTicker::callbackCount() const { return _state->entries.size(); }

bool FrameTicker::isRunning() const { return _state->timer.isActive(); }

}  // namespace zv
