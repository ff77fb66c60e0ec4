#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "game/orchestration/ports/match_animator.h"

namespace zv::test {

// The match's animations as a list of calls: each non-awaited play hands back a future that stays
// open until the test ends it (`finish`), so a test can check what happens before and after an
// arrival ends. The awaited plays call their impact callback at once.
class RecordingAnimator : public MatchAnimator {
 public:
  struct Play {
    std::string kind;
    std::string cardName;
    Position position;
    Completer<void> done;
  };

  Future<void> playSummonVfx(CardRef card, Position position) override {
    return _record("summon", card ? card->name : "", position);
  }
  void playLevelUpVfx(const UnitOnBoard& unit) override { _record("level_up", unit.card->name, unit.position); }
  Task<void> playDeathAnimation(std::function<void()> onDeath, std::shared_ptr<const UnitOnBoard> unit) override {
    _record("death", unit->card->name, unit->position);
    if (onDeath) onDeath();
    co_return;
  }
  Task<void> playAttackAnimation(std::shared_ptr<const UnitOnBoard> attacker, std::optional<std::string>,
                                 std::function<void()> onHit, std::shared_ptr<const UnitOnBoard>) override {
    _record("attack", attacker->card->name, attacker->position);
    if (onHit) onHit();
    co_return;
  }
  Future<void> playDeathVfx(CardRef card, Position position) override {
    return _record("death_vfx", card ? card->name : "", position);
  }
  Future<void> playAttackVfx(std::shared_ptr<const UnitOnBoard> attacker, Position target, bool) override {
    return _record("attack_vfx", attacker->card->name, target);
  }

  Task<void> waitForAllAnimations() override { co_return; }
  bool hasActiveAnimations() const override {
    for (const Play& play : plays)
      if (!play.done.isCompleted()) return true;
    return false;
  }
  std::vector<std::string> activeLabels() const override {
    std::vector<std::string> labels;
    for (const Play& play : plays)
      if (!play.done.isCompleted()) labels.push_back(play.kind + "_" + play.cardName);
    return labels;
  }

  // Ends the play at that index of `plays`.
  void finish(std::size_t index) { plays.at(index).done.complete(); }

  std::vector<Play> plays;

 private:
  Future<void> _record(std::string kind, std::string cardName, Position position) {
    plays.push_back(Play{std::move(kind), std::move(cardName), position, Completer<void>()});
    return plays.back().done.future();
  }
};

}  // namespace zv::test
