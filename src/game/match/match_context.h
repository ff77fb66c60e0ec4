#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/random/random.h"
#include "game/core/models/per_player.h"
#include "game/match/match_ids.h"

namespace zv {

// Every generator of one match. The match generator is seeded with the match seed; each other one
// is derived from it by a fixed rule, so two peers, a replay and a saved match draw alike.
// Presentation (particles, sound pitch, screens) never draws from here.
struct MatchGenerators {
  static constexpr std::string_view kBerserkPurpose = "berserk";
  static constexpr std::string_view kEndOfBattlePurpose = "end_of_battle";
  static constexpr std::string_view kHostileTokenPurpose = "hostile_token";
  static constexpr std::string_view kAiPlayer1Purpose = "ai:player1";
  static constexpr std::string_view kAiPlayer2Purpose = "ai:player2";

  explicit MatchGenerators(std::uint64_t seed = 0);

  Random match;          // Random(seed): the set-up's shuffles and every deck effect
  Random berserk;        // derived "berserk": berserk and feral units' wandering
  Random endOfBattle;    // derived "end_of_battle": ties between equally wounded allies
  Random hostileTokens;  // derived "hostile_token": the cells of hostile tokens
  PerPlayer<Random> ai;  // derived "ai:player1" / "ai:player2": the computer opponents' choices
  // Random(seed × 31 + side number) in unsigned 64-bit arithmetic: a networked mulligan redraw,
  // which both peers must shuffle alike.
  PerPlayer<Random> mulligan;

  // Every generator with its name, in one fixed order: saving, restoring and the fingerprint walk
  // this list, so a new generator is added here and nowhere else.
  template <typename Visit>
  void forEach(Visit&& visit) {
    _forEach(*this, visit);
  }
  template <typename Visit>
  void forEach(Visit&& visit) const {
    _forEach(*this, visit);
  }

  friend bool operator==(const MatchGenerators&, const MatchGenerators&) = default;

 private:
  template <typename Self, typename Visit>
  static void _forEach(Self& self, Visit& visit) {
    visit(std::string_view("match"), self.match);
    visit(kBerserkPurpose, self.berserk);
    visit(kEndOfBattlePurpose, self.endOfBattle);
    visit(kHostileTokenPurpose, self.hostileTokens);
    visit(kAiPlayer1Purpose, self.ai.player1);
    visit(kAiPlayer2Purpose, self.ai.player2);
    visit(std::string_view("mulligan:player1"), self.mulligan.player1);
    visit(std::string_view("mulligan:player2"), self.mulligan.player2);
  }
};

// What a saved match keeps of its context: the seed, how far each generator has drawn (in
// MatchGenerators::forEach order) and how many ids the match has made. Nothing else is needed to
// bring the context back exactly.
struct SavedMatchContext {
  static constexpr std::size_t kGeneratorCount = 8;

  std::uint64_t seed = 0;
  std::array<std::uint64_t, kGeneratorCount> generatorPositions{};
  std::uint64_t idCount = 0;

  // {"seed": n, "ids": n, "generators": {"match": n, "berserk": n, ...}}.
  Json toJson() const;
  // Throws JsonTypeError naming the member when a value is missing or not an unsigned integer.
  static SavedMatchContext fromJson(const Json& json);

  friend bool operator==(const SavedMatchContext&, const SavedMatchContext&) = default;
};

// What makes a match a closed value: everything its rules draw, name, write or time comes from
// here, and nothing here is shared with another match. The game state owns exactly one, from its
// construction to its end, and copies it into each clone.
//
//   - generators(): the match's random sources (MatchGenerators); state: saved, cloned and part of
//     the fingerprint.
//   - ids(): the one id source of the rules (MatchIds); state as well.
//   - log(): the match's log channel. Its sink is where the lines go (the process log in the app,
//     a capturing sink in tests, the null sink for headless runs and look-ahead), not state: a
//     clone gets the sink it is given, the null sink by default.
//   - scheduler(): the scheduler the match runs on (the app's, or a headless run's
//     VirtualScheduler), its one clock for everything it stamps or waits on. Not owned: it
//     outlives the match. Null for a bare state that never waits.
//
// The match owner (the later GameManager) builds the game state with the seed, sink and scheduler
// in GameStateOptions and hands `state.context()` down: the turn loop and its systems take their
// generator by reference (`generators().berserk`, `generators().endOfBattle`, `generators().ai`),
// presentation stores take `*scheduler()`, and rule code logs through `state.log()`. Nothing under
// the rules reaches a process-wide object instead.
class MatchContext {
 public:
  explicit MatchContext(std::uint64_t seed = 0, std::shared_ptr<log::Sink> logSink = log::processSink(),
                        Scheduler* scheduler = nullptr);

  std::uint64_t seed() const { return _seed; }
  // A match that draws its seed only after the state exists (the match owner's set-up) starts every
  // generator afresh from it; the ids made so far stay.
  void reseed(std::uint64_t seed);

  MatchGenerators& generators() { return _generators; }
  const MatchGenerators& generators() const { return _generators; }
  MatchIds& ids() { return _ids; }
  const MatchIds& ids() const { return _ids; }

  const log::Channel& log() const { return _log; }
  // Null: the null sink.
  void setLogSink(std::shared_ptr<log::Sink> sink) { _log = log::Channel(std::move(sink), _log.lowestLevel()); }
  void setLowestLogLevel(log::Level level) { _log.setLowestLevel(level); }

  Scheduler* scheduler() const { return _scheduler; }
  void setScheduler(Scheduler* scheduler) { _scheduler = scheduler; }

  SavedMatchContext save() const;
  // Seed, generators and ids as saved; the sink and scheduler stay.
  void restore(const SavedMatchContext& saved);

  // The same seed, generators and ids, with the given sink (null: the null sink) and scheduler.
  MatchContext cloneWith(std::shared_ptr<log::Sink> logSink, Scheduler* scheduler) const;

 private:
  std::uint64_t _seed;
  MatchGenerators _generators;
  MatchIds _ids;
  log::Channel _log;
  Scheduler* _scheduler;
};

}  // namespace zv
