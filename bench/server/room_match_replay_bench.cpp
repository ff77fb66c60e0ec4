// The server's own copy of a match, fed a recorded match action by action as the room feeds it its
// seats' messages: what one accepted action costs the game server, by kind of action.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/allocation_count.h"
#include "core/log/log_capture.h"
#include "game/deck/deck_draft.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "server/game/room_match.h"
#include "server/support/room_script.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv {
namespace {

using server::RoomMatch;
using server::RoomSeatEntry;

struct ReplayStep {
  int seat = 0;
  GameActionMessage action;
};

// Holds what the RoomMatch constructor needs to rebuild the recorded match, the accepted steps in
// order, and the fingerprint the recorded room had after the last of them.
struct ReplayScript {
  std::vector<CardRef> catalogue;
  std::uint64_t seed = 0;
  RoomSeatEntry seat1;
  RoomSeatEntry seat2;
  std::vector<ReplayStep> steps;
  std::uint64_t fingerprint = 0;
};

// Plain units of cost up to 3, two copies each, from `offset` on; the first champion and castle.
PlayerReadyFields replayDeck(const std::vector<CardRef>& catalogue, std::size_t offset) {
  PlayerReadyFields deck;
  std::vector<std::string> ids;
  for (const CardRef& card : catalogue) {
    // Cards without stats are skipped here, so the branches below can read `stats` freely.
    if (card->isToken() || !card->stats) continue;
    if (card->stats->isHeroUnit) {
      if (deck.championId.empty()) deck.championId = card->id;
    } else if (card->stats->isCastle) {
      if (deck.castleId.empty()) deck.castleId = card->id;
    } else if (card->isUnit() && card->cost <= 3 && DeckDraft::copyLimit(*card) >= 2) {
      // Both copies go in side by side, so `offset` counts copies, not cards: offset 7 starts at
      // the second copy of the fourth card.
      ids.push_back(card->id);
      ids.push_back(card->id);
    }
  }
  // The index wraps round the list when it runs out before 60 cards. With no eligible unit the
  // loop must not start, as the modulo would divide by zero; the deck then stays empty.
  for (std::size_t i = offset; deck.deckCardIds.size() < 60 && !ids.empty(); ++i)
    deck.deckCardIds.push_back(ids[i % ids.size()]);
  return deck;
}

Player replaySide(int seat) { return seat == 1 ? Player::player1 : Player::player2; }

// The next action of two simple players: the load test's set-up, then in each main phase up to two
// unit summons on the first free cells of the base, and in battle each unit attacks what it can,
// else walks as close to the enemy castle as it can, else waits.
class ReplayRecorder {
 public:
  explicit ReplayRecorder(RoomMatch& room) : _room(room) {}

  // Only proposes a step: the caller applies it to the room and reports a rejection through
  // refused(), then asks again. The order of the checks matters, as a pending discard comes before
  // a waiting battle unit, and that before the main phase. Nothing is returned once the match is
  // over or the script has no action.
  std::optional<ReplayStep> next() {
    const GameManager& engine = _room.engine();
    const GameState& match = *engine.gameState;
    if (_room.isOver()) return std::nullopt;
    // A hand over the limit waits for its owner's discard before anything else goes on.
    if (engine.isInMulliganPhase() || match.phase == GamePhase::setup || _room.waitingDiscard()) return _scripted();
    if (const auto waiting = _room.waitingBattleUnit()) return _battle(waiting->first, waiting->second);
    if (match.phase == GamePhase::mainPhase) return _main();
    return _scripted();
  }

  // Keeps a rejected step from being proposed again in the same turn, so the next call moves on to
  // another target, cell or card.
  void refused(const ReplayStep& step) { _refused.insert(_key(step)); }

 private:
  std::optional<ReplayStep> _scripted() {
    auto scripted = server::test::scriptedRoomAction(_room);
    if (!scripted) return std::nullopt;
    return ReplayStep{scripted->first, scripted->second};
  }

  std::optional<ReplayStep> _battle(int seat, const std::string& unitId) {
    const GameManager& engine = _room.engine();
    const GameState& match = *engine.gameState;
    const UnitRef unit = match.unitById(unitId);
    const auto tryStep = [this](ReplayStep step) -> std::optional<ReplayStep> {
      if (_refused.contains(_key(step))) return std::nullopt;
      return step;
    };
    if (unit) {
      // Takes the first target, in the engine's order, whose attack has not been refused this
      // turn.
      for (const UnitRef& target : engine.getValidAttackTargets(unit))
        if (auto step = tryStep({seat, GameActionMessage::attack(unitId, target->instanceId)})) return step;
      const UnitRef castle = match.getPlayerState(opponentOf(replaySide(seat))).castleUnit;
      if (!unit->hasMoved && castle) {
        std::optional<Position> best;
        // The strict comparison keeps the first of several equally near cells. Only that one cell
        // is tried: if its move was refused, the unit skips instead of trying the second best.
        for (const Position& cell : engine.getValidMovePositions(unit))
          if (!best || cell.chebyshevDistanceTo(castle->position) < best->chebyshevDistanceTo(castle->position))
            best = cell;
        if (best)
          if (auto step = tryStep({seat, GameActionMessage::move(unitId, best->row, best->col)})) return step;
      }
    }
    return ReplayStep{seat, GameActionMessage({.action = "skip_battle", .unitId = unitId})};
  }

  std::optional<ReplayStep> _main() {
    const GameState& match = *_room.engine().gameState;
    const int seat = match.currentPlayer == Player::player1 ? 1 : 2;
    const Player side = replaySide(seat);
    const PlayerState& player = match.getPlayerState(side);
    // A change of turn or of side starts a new count of summons.
    if (_summonTurn != match.turnNumber || _summonSide != side) {
      _summonTurn = match.turnNumber;
      _summonSide = side;
      _summons = 0;
    }
    if (_summons < 2) {
      // Goes through hand cards, then rows, then columns, and returns the first affordable unit on
      // a free base cell that was not refused. When nothing fits, or two summons were already
      // proposed, the phase is ended.
      for (std::size_t index = 0; index < player.hand.size(); ++index) {
        const CardRef& card = player.hand[index];
        if (!card->isUnit() || match.getEffectiveCost(*card, side) > player.flow) continue;
        for (int row = 0; row < match.boardHeight; ++row) {
          for (int col = 0; col < match.boardWidth; ++col) {
            if (!match.isInStartingBase(row, col, side) || match.unitAt({row, col})) continue;
            ReplayStep step{seat, GameActionMessage::summon(card->id, static_cast<int>(index), row, col)};
            if (_refused.contains(_key(step))) continue;
            // Counted when proposed, not when accepted, so a refused summon also uses up one of
            // the two.
            ++_summons;
            return step;
          }
        }
      }
    }
    return ReplayStep{seat, GameActionMessage::endPhase()};
  }

  // The turn number is part of the key, so a refusal lapses when the turn changes and the same
  // action may be tried again. A key reads like 3:1: followed by the action's JSON.
  std::string _key(const ReplayStep& step) const {
    return std::to_string(_room.turnNumber()) + ":" + std::to_string(step.seat) + ":" + step.action.toJson().dump();
  }

  RoomMatch& _room;
  std::set<std::string> _refused;
  int _summonTurn = -1;
  Player _summonSide = Player::player1;
  int _summons = 0;
};

// The last turn recorded: the loop goes on while the turn is at most 40 and stops once the room
// shows turn 41.
constexpr int kReplayTurnCap = 40;

// One recorded match, made once for every benchmark of the file.
const ReplayScript& replayScript() {
  // The static is filled on the first call, which RoomMatchReplay makes before its timed loop, so
  // neither loading the cards nor recording counts in the measurement.
  static const ReplayScript script = [] {
    ReplayScript made;
    {
      // The inner block ends the sandbox and this log capture as soon as the catalogue is loaded;
      // the match gets a capture of its own below.
      const log::ScopedCapture quiet;
      test::DatabaseSandbox sandbox;
      made.catalogue = test::loadShippedCatalogue(sandbox);
    }
    made.seed = 11;
    made.seat1 = RoomSeatEntry{.playerName = "first", .ready = replayDeck(made.catalogue, 0)};
    // The other offset gives the second seat a different stretch of the same unit list.
    made.seat2 = RoomSeatEntry{.playerName = "second", .ready = replayDeck(made.catalogue, 7)};
    const log::ScopedCapture quiet;
    RoomMatch room(made.catalogue, made.seed, made.seat1, made.seat2);
    ReplayRecorder recorder(room);
    while (room.turnNumber() <= kReplayTurnCap) {
      const std::optional<ReplayStep> step = recorder.next();
      if (!step) break;
      bool accepted = false;
      // The script takes the seat and action of each outcome that was not refused, rather than the
      // proposed step, so one call can add several steps or none.
      for (const server::RoomActionOutcome& outcome : room.apply(step->seat, step->action)) {
        if (outcome.refusal) continue;
        made.steps.push_back({outcome.seat, outcome.action});
        accepted = true;
      }
      // Without this report the recorder would choose the same attack, move or summon again and
      // the loop would not get on.
      if (!accepted) recorder.refused(*step);
    }
    made.fingerprint = room.fingerprint();
    return made;
  }();
  return script;
}

// Besides the rate: by kind of action the time one takes (`<kind>_us`) and the blocks it
// allocates (`<kind>_allocs`), and `allocs_per_action` over all of them.
void RoomMatchReplay(benchmark::State& state) {
  const ReplayScript& script = replayScript();
  struct KindCost {
    double seconds = 0;
    std::uint64_t allocations = 0;
    int count = 0;
  };
  std::map<std::string, KindCost> byKind;
  std::int64_t actions = 0;
  std::uint64_t allocations = 0;
  const log::ScopedCapture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    // Applying the steps changes the room, so each iteration needs a new one; it is built while
    // the timer is paused.
    auto room = std::make_unique<RoomMatch>(script.catalogue, script.seed, script.seat1, script.seat2);
    state.ResumeTiming();
    for (const ReplayStep& step : script.steps) {
      // The block count is read outside the two clock readings, and the map lookup comes after
      // both. The figures by kind thus leave out the bookkeeping, while the benchmark's total time
      // includes it.
      const std::uint64_t allocationsBefore = bench::allocationsOnThisThread();
      const auto start = std::chrono::steady_clock::now();
      // The returned outcomes are destroyed at the end of this statement, so freeing them is part
      // of the action's time.
      benchmark::DoNotOptimize(room->apply(step.seat, step.action));
      const auto end = std::chrono::steady_clock::now();
      const std::uint64_t taken = bench::allocationsOnThisThread() - allocationsBefore;
      KindCost& kind = byKind[step.action.action];
      kind.seconds += std::chrono::duration<double>(end - start).count();
      kind.allocations += taken;
      ++kind.count;
      allocations += taken;
    }
    actions += static_cast<std::int64_t>(script.steps.size());
    state.PauseTiming();
    // A replay that ends in another state than the recording did not measure the same match, so
    // its figures are given up with an error.
    if (room->fingerprint() != script.fingerprint) state.SkipWithError("the replay left another match");
    // The room is destroyed before the timer resumes, which keeps its teardown out of the total.
    room.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(actions);
  state.counters["actions"] = static_cast<double>(script.steps.size());
  state.counters["allocs_per_action"] =
      actions > 0 ? static_cast<double>(allocations) / static_cast<double>(actions) : 0;
  for (const auto& [kind, cost] : byKind) {
    if (cost.count == 0) continue;
    // An average over all iterations: 0.003 s spent on 20 actions of a kind gives 150
    // microseconds.
    state.counters[kind + "_us"] = cost.seconds / cost.count * 1e6;
    state.counters[kind + "_allocs"] = static_cast<double>(cost.allocations) / cost.count;
  }
}
BENCHMARK(RoomMatchReplay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv
