#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log.h"
#include "game/chain/chain_controller.h"
#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "models/card_model.h"

// One match played by a fixed script of engine operations, without a turn loop: the set-up
// (shuffles, opening hands, walls, champions and castles), summons, a trap that a summon sets off
// through the chain, buffs and a shield, moves, a berserk unit's battle turn, attacks until units
// die, an end-of-battle heal that breaks a tie by drawing, a mulligan and a deck shuffle.
//
//   test::ScriptedMatch match(7, test::ScriptedMatch::cards());
//   const std::vector<std::uint64_t> fingerprints = match.playAll();
namespace zv::test {

// The cards the script plays, made once and shared read-only by every match that uses them (as
// the card catalogue is shared by the matches of one process).
struct ScriptCards {
  CardRef championOne;
  CardRef championTwo;
  CardRef castle;
  CardRef knight;
  CardRef archer;
  CardRef brute;
  CardRef lurker;
  CardRef healer;
  CardRef ally;
  std::vector<CardRef> deck;
};

class ScriptedMatch {
 public:
  struct Step {
    std::string name;
    std::function<void(ScriptedMatch&)> run;
  };

  static std::shared_ptr<const ScriptCards> cards();
  // The script, in order; each step is one engine operation or a few that belong together.
  static const std::vector<Step>& steps();

  // A fresh match of that seed; its log goes to `logSink` (null: the null sink).
  ScriptedMatch(std::uint64_t seed, std::shared_ptr<const ScriptCards> cards,
                std::shared_ptr<log::Sink> logSink = nullptr);
  ScriptedMatch(const ScriptedMatch&) = delete;  // the chain controller points at its state
  ScriptedMatch& operator=(const ScriptedMatch&) = delete;

  // Runs every step and answers the fingerprint after each; fails the test at the first step that
  // leaves the registry inconsistent.
  std::vector<std::uint64_t> playAll();
  void runStep(const Step& step);

  GameState& state() { return *_state; }
  const ScriptCards& scriptCards() const { return *_cards; }
  VirtualScheduler& scheduler() { return _scheduler; }
  EffectResolver& resolver() { return _chain.effectResolver; }
  ChainController& chain() { return _chain; }
  // Every id the match made, in the order the steps met them (units, traps, buffs, shields).
  const std::vector<std::string>& idsMade() const { return _ids; }

  // Places a new unit of the side (or a neutral one) and reports the summon to the chain.
  UnitRef summon(std::optional<Player> owner, const CardRef& card, Position cell);
  // Starts the next pass of the turn loop: the turn counter moves on and every unit may act again.
  void nextTurn();

 private:
  // Adds the ids in the state now that were not seen before.
  void _collectIds();

  std::shared_ptr<const ScriptCards> _cards;
  VirtualScheduler _scheduler;
  std::unique_ptr<GameState> _state;
  ChainController _chain{_scheduler};
  std::vector<std::string> _ids;
};

}  // namespace zv::test
