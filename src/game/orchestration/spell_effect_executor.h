#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "game/card_activation.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/buff_debuff_effect_executor.h"
#include "game/orchestration/damage_effect_executor.h"
#include "game/orchestration/heal_effect_executor.h"
#include "game/orchestration/shield_effect_executor.h"
#include "game/utils/poker_evaluator.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class HitsplatController;
class PlayerPulseSink;
class UnitOverlayController;

// Carries out a spell card's effects when its activation resolves: each "on_play" effect in list
// order, after collecting its gold cost, dispatched by keyword. Damage, healing, shields and buffs
// go to the four executors it owns; draws, Flow, destruction of units and socketed cards, position
// swaps, the summons and tile upgrades of spells, Karmic Balance and Joker's Gambit it handles
// itself. A spell that cannot take effect fizzles (a developer line and
// mostly a match message); what was paid stays paid. One executor per match; it keeps nothing
// between calls.
class SpellEffectExecutor {
 public:
  static constexpr std::int64_t kDrawIntervalMs = 100;
  static constexpr std::int64_t kSocketDestroyedPauseMs = 1000;
  static constexpr std::int64_t kSwapPauseMs = 400;

  // Every pause runs on the match's `scheduler`. The presentation stores and the portrait pulses
  // may be null (a headless match): the rules run the same without them. All outlive the executor.
  SpellEffectExecutor(GameState& gameState, Scheduler& scheduler, HitsplatController* hitsplats, VfxPlayer* vfx,
                      UnitOverlayController* overlays, PlayerPulseSink* pulses);
  SpellEffectExecutor(const SpellEffectExecutor&) = delete;  // the sub-executors log back through it
  SpellEffectExecutor& operator=(const SpellEffectExecutor&) = delete;
  ~SpellEffectExecutor();

  // Developer lines of the executor and its sub-executors, unchanged; unset: silent.
  log::Relay onLog;
  // A socketed card was destroyed by a spell: (card, its owner, the caster). The match owner opens
  // the chain's socket-destroyed window here; the spell does not wait for it.
  std::function<void(const CardRef&, Player, Player)> onSocketDestroyed;
  // The board or a hand changed outside the usual refresh points.
  std::function<void()> onStateChanged;
  // A token card's definition by id, or null.
  std::function<CardRef(const std::string&)> getTokenCard;
  // Shows a Joker's Gambit to the local player and completes with the dialog's answer; the gambit
  // waits for it. Whether the answer counts is the executor's call (`gambitAnswerCounts`).
  std::function<Task<PokerGambitDialogResult>(PokerGambitState)> onPokerGambit;
  // The side the local human plays, set as on the combat executor; unset when nobody here plays
  // one.
  std::optional<Player> humanPlayer;
  // Set for a match against a peer: the owner of each side chooses what that side's won gambit
  // keeps, on its own machine.
  bool isNetworked = false;
  // Whether a side is played on another machine (a networked peer, a seat of the game server):
  // what its won gambit keeps is chosen there and only applied here. Null counts as false.
  std::function<bool(Player)> isPlayedElsewhere;
  // Completes with the positions (among `revealed`, the five cards the winner was dealt) that a
  // winner played elsewhere keeps, as its own machine chose them. Needed with `isPlayedElsewhere`:
  // this machine never chooses for that side.
  std::function<Task<std::vector<int>>(Player winner, std::vector<CardRef> revealed)> onRemoteGambitAnswer;
  // A winner played here has chosen what it keeps: the positions among its five revealed cards,
  // lowest first, and those cards in that order. A networked match tells the other machine.
  std::function<void(Player winner, const std::vector<int>& positions, const std::vector<CardRef>& kept)>
      onGambitAnswered;

  // Whether the local answer chooses the cards a won gambit keeps for `winner`: in a local match
  // only for a person playing player 1; in a networked match for the person playing the winner
  // here. Elsewhere the dialog only shows the gambit.
  bool gambitAnswerCounts(Player winner) const;

  // Completes when the card's last effect has been handled. The effects before the first pause run
  // at once; the rest follow on the match's scheduler.
  Task<void> executeSpellEffects(CardActivation activation);
  // Starts the spell without waiting for it, as the card plays do: the spell then belongs to the
  // executor, and `dispose()` ends it where it stands. An error escaping it is logged with the card
  // name.
  void startSpellEffects(CardActivation activation);
  // Ends every started spell where it waits; nothing of it runs afterwards.
  void dispose();
  // The started spells whose effects have not ended yet.
  std::size_t runningSpellCount() const { return static_cast<std::size_t>(_effectsRunning); }
  // Completes once no started spell's effects are running: at once when none is, else when the
  // last one ends (or at the disposal). A side's next action waits for it, on the machine where
  // the side plays and on every machine that mirrors the match, so that what a spell does after a
  // pause (the gambit's answer, a second draw) lands before that action everywhere.
  Future<void> whenEffectsSettled();
  bool hasRunningEffects() const { return _effectsRunning > 0; }

  // The positions (among `cards`) of the three most expensive cards, highest cost first; equal
  // costs keep the lower position first. What a won gambit keeps when nobody chooses.
  static std::vector<int> _autoSelectBest3(const std::vector<PokerCard>& cards);

  DamageEffectExecutor& damageExecutor() { return _damageExecutor; }
  HealEffectExecutor& healExecutor() { return _healExecutor; }
  BuffDebuffEffectExecutor& buffDebuffExecutor() { return _buffDebuffExecutor; }
  ShieldEffectExecutor& shieldExecutor() { return _shieldExecutor; }

 private:
  // One keyword of the dispatch table; the handlers that pause are awaited before the next effect.
  Task<void> _dispatch(const CardEffect& effect, const CardActivation& activation);
  // A portrait pulse for `player`, shaped by the effect's "player_vfx" settings.
  void _firePlayerVfx(const CardEffect& effect, Player player, int amount, std::uint32_t color, std::int64_t durationMs,
                      std::optional<std::string> label);

  Task<void> _executeDrawEffect(const CardEffect& effect, Player caster);
  void _executeGainFlowEffect(const CardEffect& effect, Player caster);
  void _executeDestroyEffect(const CardEffect& effect, const UnitRef& target);
  Task<void> _executeDestroyZephynSocketEffect(Player caster, const CardActivation& activation);
  Task<void> _executeDestroyTwoZephynSocketsEffect(Player caster, const CardActivation& activation);
  // Empties the slot, reports it, pauses and tells the match; the logged line names the keyword.
  Task<void> _destroySocket(Player owner, int slot, Player caster, std::string keyword);
  Task<void> _executeSwapPositionsEffect(const CardEffect& effect, const CardActivation& activation);

  // (spell_effect_executor_summons.cpp) Tokens and tile upgrades that a spell puts on the board.
  Task<void> _executeSummonStructureEffect(const CardEffect& effect, Player caster, const CardActivation& activation);
  Task<void> _executeSummonHostileTokenEffect(const CardEffect& effect, Player caster);
  Task<void> _executePlaceTileUpgradeEffect(const CardEffect& effect, Player caster, const CardActivation& activation);
  // The free grass cells, row by row, that are neither a starting wall cell nor next to one.
  std::vector<Position> _getHostileTokenSpawnPositions() const;
  // The effect's "vfx_id", else `fallback`, played once at the cell.
  void _playEffectVfx(const CardEffect& effect, const std::string& fallback, const Position& cell);
  void _recalculateVision();

  // (spell_effect_executor_gambit.cpp) The spells settled by a tally over both sides.
  Task<void> _executeKarmicBalanceEffect(const CardEffect& effect, const UnitRef& target);
  Task<void> _executePokerGambitEffect();

  void _actionLog(ActionCategory category, std::string text, Player caster) const;
  void _message(std::string line);
  void _log(const std::string& line) const;
  // One started spell's effects ended: the waiters are told once none runs.
  void _effectsEnded();

  GameState& _gameState;
  Scheduler& _scheduler;
  HitsplatController* _hitsplats;
  VfxPlayer* _vfx;
  UnitOverlayController* _overlays;
  PlayerPulseSink* _pulses;
  DamageEffectExecutor _damageExecutor;
  HealEffectExecutor _healExecutor;
  BuffDebuffEffectExecutor _buffDebuffExecutor;
  ShieldEffectExecutor _shieldExecutor;
  TaskScope _spells;
  int _effectsRunning = 0;
  std::vector<Completer<>> _settledWaiters;
};

// The colour of a "player_vfx" "color" text: "#" and at least six hexadecimal digits give an opaque
// colour from the number's low 24 bits (an alpha part is dropped); anything else is unset.
std::optional<std::uint32_t> pulseColorFromText(const Json& value);

}  // namespace zv
