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

  // Starts the frames at the pace's interval, the first one after `firstMs`; none while asleep or
  // while nobody listens.
  void restart(std::int64_t firstMs) {
    timer.cancel();
    if (entries.empty() || pace == FramePace::asleep) return;
    const std::int64_t interval = pace == FramePace::slow ? kSlowFrameIntervalMs : kFrameIntervalMs;
    State* raw = this;
    if (firstMs >= interval) {
      timer = Timer::periodic(*scheduler, interval, [raw] { raw->tick(); });
      return;
    }
    timer = Timer::oneShot(*scheduler, firstMs, [raw, interval] {
      raw->timer = Timer::periodic(*raw->scheduler, interval, [raw] { raw->tick(); });
      raw->tick();
    });
  }

  Scheduler* scheduler;
  tsl::ordered_map<std::uint64_t, std::shared_ptr<Entry>> entries;
  std::uint64_t nextId = 1;
  FramePace pace = FramePace::full;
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
  if (!state.timer.isActive()) state.restart(kFrameIntervalMs);
  return Subscription([weak = std::weak_ptr<State>(_state), id] {
    const auto locked = weak.lock();
    if (!locked) return;
    locked->entries.erase(id);
    if (locked->entries.empty()) locked->timer.cancel();
  });
}

void FrameTicker::setPace(FramePace pace) {
  auto& state = *_state;
  if (state.pace == pace) return;
  const bool waking = state.pace == FramePace::asleep;
  state.pace = pace;
  state.restart(waking ? 0 : (pace == FramePace::slow ? kSlowFrameIntervalMs : kFrameIntervalMs));
}

FramePace FrameTicker::pace() const { return _state->pace; }

std::size_t FrameTicker::callbackCount() const { return _state->entries.size(); }

bool FrameTicker::isRunning() const { return _state->timer.isActive(); }

}  // namespace zv
