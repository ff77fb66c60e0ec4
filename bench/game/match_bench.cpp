#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/boards.h"
#include "core/log/log.h"
#include "game/game_state.h"

namespace zv {
namespace {

using bench::midGameBoard;
using bench::unitCard;

// The allocator keeps what a dropped batch freed: otherwise it hands the batch's pages back to the
// system at once (past its default trim threshold) and the next batch pays to get them again,
// which is the kernel's work, not the clone's.
class KeepFreedMemory {
 public:
  KeepFreedMemory() { mallopt(M_TRIM_THRESHOLD, kKept); }
  // The setting is the process's: one holder sets it and puts it back.
  KeepFreedMemory(const KeepFreedMemory&) = delete;
  KeepFreedMemory& operator=(const KeepFreedMemory&) = delete;
  ~KeepFreedMemory() { mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold); }

 private:
  static constexpr int kKept = 1 << 30;
  static constexpr int kDefaultTrimThreshold = 128 * 1024;
};

void CloneMidGameBoard(benchmark::State& state) {
  const KeepFreedMemory keep;
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  constexpr std::size_t kBatch = 256;
  std::vector<std::unique_ptr<GameState>> copies;
  copies.reserve(kBatch);
  for (auto _ : state) {
    copies.push_back(match->clone());
    if (copies.size() == kBatch) {
      // Dropping the copies is not part of a clone.
      state.PauseTiming();
      copies.clear();
      state.ResumeTiming();
    }
  }
  state.counters["units"] = static_cast<double>(match->unitsById().size());
}
BENCHMARK(CloneMidGameBoard)->Unit(benchmark::kMicrosecond);

// A look-ahead's pattern: each copy is dropped before the next is made, so the allocator reuses
// the memory at once.
void CloneAndDropMidGameBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  for (auto _ : state) benchmark::DoNotOptimize(match->clone());
}
BENCHMARK(CloneAndDropMidGameBoard)->Unit(benchmark::kMicrosecond);

// The same board again and again: every unit's kept hash holds.
void FingerprintMidGameBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  for (auto _ : state) benchmark::DoNotOptimize(match->fingerprint());
}
BENCHMARK(FingerprintMidGameBoard)->Unit(benchmark::kMicrosecond);

// Every unit hashed afresh: copies of the board whose units keep no hash, each fingerprinted once
// before all their kept hashes are dropped again.
void FingerprintMidGameBoardCold(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  constexpr std::size_t kBatch = 64;
  std::vector<std::unique_ptr<GameState>> copies;
  for (std::size_t i = 0; i < kBatch; ++i) copies.push_back(match->clone());
  const auto dropKeptHashes = [&copies] {
    for (const std::unique_ptr<GameState>& copy : copies) {
      for (const UnitRef& unit : copy->allUnits()) unit->keptHash.drop();
      for (const PlayerState* side : {&copy->player1, &copy->player2}) {
        if (side->championUnit) side->championUnit->keptHash.drop();
        if (side->castleUnit) side->castleUnit->keptHash.drop();
      }
    }
  };
  dropKeptHashes();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(copies[next]->fingerprint());
    if (++next == kBatch) {
      state.PauseTiming();
      dropKeptHashes();
      next = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(FingerprintMidGameBoardCold)->Unit(benchmark::kMicrosecond);

// After each fingerprint one unit's hit points change (a hit, or a heal the next time round), the
// rest stay as they are: the next fingerprint hashes that unit again.
void FingerprintMidGameBoardAfterAHit(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  const std::vector<UnitRef> units = match->unitList();
  std::size_t round = 0;
  for (auto _ : state) {
    UnitOnBoard& unit = *units[round % units.size()];
    unit.hp += (round / units.size()) % 2 == 0 ? -1 : 1;
    ++round;
    benchmark::DoNotOptimize(match->fingerprint());
  }
}
BENCHMARK(FingerprintMidGameBoardAfterAHit)->Unit(benchmark::kMicrosecond);

// A sink that keeps nothing but accepts every line, so each line is formatted and handed over.
class DiscardingSink final : public log::Sink {
 public:
  void write(log::Level, std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

constexpr int kPlacements = 10'000;

// 10,000 placements (each followed by the removal that frees the cell); every placement writes the
// match's eleven attack-capability lines.
void placeAndRemove(benchmark::State& state, const std::shared_ptr<log::Sink>& sink) {
  const std::unique_ptr<GameState> match = midGameBoard(sink);
  const UnitRef unit =
      makeUnit(unitCard("recruit", 10, 3, true), match->generateInstanceId("player1_unit"), Player::player1, {8, 2});
  for (auto _ : state) {
    for (int i = 0; i < kPlacements; ++i) {
      match->placeUnit(unit, {8, 2});
      match->removeUnit(unit);
    }
    match->player1.scrapPile.clear();
  }
  state.SetItemsProcessed(state.iterations() * kPlacements);
}

void PlacementsWithTheNullSink(benchmark::State& state) { placeAndRemove(state, log::nullSink()); }
BENCHMARK(PlacementsWithTheNullSink)->Unit(benchmark::kMillisecond);

void PlacementsFormattingEveryLine(benchmark::State& state) {
  placeAndRemove(state, std::make_shared<DiscardingSink>());
}
BENCHMARK(PlacementsFormattingEveryLine)->Unit(benchmark::kMillisecond);

// The app's sink: the process log, writing every line to the console (run with stdout sent to a
// file or /dev/null).
void PlacementsWithTheConsoleSink(benchmark::State& state) { placeAndRemove(state, log::processSink()); }
BENCHMARK(PlacementsWithTheConsoleSink)->Unit(benchmark::kMillisecond)->Iterations(3);

// One muted line: what a disabled log call costs the rules.
void MutedLogLine(benchmark::State& state) {
  const log::Channel channel(log::nullSink());
  int value = 7;
  for (auto _ : state) {
    channel.info("[GameState]   attackRange: {}", value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(MutedLogLine)->Unit(benchmark::kNanosecond);

// A rule system's line through its relay to a match on the null sink, as on the game server.
void MutedLogLineThroughARelay(benchmark::State& state) {
  const log::Channel channel(log::nullSink());
  const log::Relay onLog = log::Relay::to(channel);
  const std::string name = "Recruit";
  int value = 7;
  for (auto _ : state) {
    onLog("[OnKill] {} gained {} flow", name, value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(MutedLogLineThroughARelay)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zv
