/*
 * Runs a spell's effects as a coroutine that changes the GameState directly. startSpellEffects()
 * counts a spell as running and hands it to the task scope; executeSpellEffects() then walks the
 * card's effects, collects gold and awaits _dispatch(), which picks the handler by keyword.
 * Handlers that pause do so on the scheduler, and the board can change meanwhile, so what they
 * need afterwards is fetched or checked again. When the running count falls to zero, or on
 * dispose(), those waiting on whenEffectsSettled() are released. Outcomes go to the match
 * messages, the action log and the developer log.
 */
#include "game/orchestration/spell_effect_executor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/orchestration/ports/player_pulse_sink.h"

namespace zv {
namespace {

// Colours are laid out as alpha, red, green, blue. These are defaults: an effect's "player_vfx"
// settings can replace both colour and duration.
constexpr std::uint32_t kGoldPulseColor = 0xFFFFD700;
constexpr std::int64_t kGoldPulseMs = 700;
constexpr std::uint32_t kFlowPulseColor = 0xFF6CC4FF;
constexpr std::int64_t kFlowPulseMs = 900;

std::string orNull(const std::optional<std::string>& text) { return text.value_or("null"); }

// Decides whether gold is collected, and also whether the draw and Flow texts use the "spent ...
// Gold" wording.
bool paysGold(const CardEffect& effect) { return effect.costConfig && effect.costConfig->type == "pay_gold"; }

// Saturates instead of wrapping: a card value of 3000000000 becomes 2147483647, not a negative
// number.
int clampedInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty, or the loop would match forever.
std::string replaceAll(std::string text, std::string_view pattern, const std::string& with) {
  for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + with.size()))
    text.replace(at, pattern.size(), with);
  return text;
}

// Plain range comparisons depend on no locale and accept a negative char, which std::isxdigit does
// not.
bool isHexDigit(char letter) {
  return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f') || (letter >= 'A' && letter <= 'F');
}

// Socket slots are 0..4; any other index names no socket.
bool isSocketSlot(int slot) { return slot >= 0 && slot < kSocketSlotCount; }

}  // namespace

// For example "#80FF8000" passes the checks, keeps "FF8000" and yields 0xFFFF8000.
std::optional<std::uint32_t> pulseColorFromText(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  // Seven characters mean at least six digits behind the "#", which keeps the `size() - 6` below
  // from wrapping around.
  if (text.size() < 7 || text.front() != '#') return std::nullopt;
  const std::string_view digits = std::string_view(text).substr(1);
  // Every digit is checked, including those dropped later, so "#zz112233" is refused. It also
  // means std::stoul cannot throw for want of a number.
  if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::nullopt;
  // Only the last six digits count, so a longer number never overflows.
  const std::string_view low = digits.substr(digits.size() - 6);
  const auto rgb = static_cast<std::uint32_t>(std::stoul(std::string(low), nullptr, 16));
  return 0xFF000000U | rgb;
}

SpellEffectExecutor::SpellEffectExecutor(GameState& gameState, Scheduler& scheduler, HitsplatController* hitsplats,
                                         VfxPlayer* vfx, UnitOverlayController* overlays, PlayerPulseSink* pulses)
    : _gameState(gameState),
      _scheduler(scheduler),
      _hitsplats(hitsplats),
      _vfx(vfx),
      _overlays(overlays),
      _pulses(pulses),
      _damageExecutor(gameState, hitsplats, vfx),
      _healExecutor(gameState, hitsplats, vfx),
      _buffDebuffExecutor(gameState, vfx, overlays),
      _shieldExecutor(gameState, vfx, overlays) {
  // The lambda reads `onLog` when a line arrives, so a relay set after construction still gets the
  // sub-executors' lines. It holds `this`, so the executor must stay at one address.
  const auto forward = [this](const std::string& line) { _log(line); };
  _damageExecutor.onLog = forward;
  _buffDebuffExecutor.onLog = forward;
  _shieldExecutor.onLog = forward;
}

// Disposing here ends the spells, which hold a raw pointer to this executor, and releases the
// waiters while all members still exist.
SpellEffectExecutor::~SpellEffectExecutor() { dispose(); }

// A cancelled spell does not reach its own _effectsEnded(), so the count is reset and the waiters
// are completed by hand. A repeated call finds zero and an empty list.
void SpellEffectExecutor::dispose() {
  _spells.cancelAll();
  _effectsRunning = 0;
  // The list is swapped out before anyone is told, so a waiter that registers again cannot change
  // the vector being iterated.
  for (Completer<>& waiter : std::exchange(_settledWaiters, {})) waiter.complete();
}

// The count goes up before the spawn because a spell without pauses may finish inside it. Counting
// afterwards would leave the number at one with nothing running, and whenEffectsSettled() would
// not complete.
void SpellEffectExecutor::startSpellEffects(CardActivation activation) {
  ++_effectsRunning;
  // The lambda captures nothing: coroutine parameters live in the coroutine's frame, while
  // captures would die with the temporary closure at the first pause.
  _spells.spawn(
      [](SpellEffectExecutor* self, CardActivation activation) -> Task<void> {
        // Copied before the activation is moved away, so the error lines can still name the card.
        const std::string name = activation.card ? activation.card->name : "null";
        try {
          co_await self->executeSpellEffects(std::move(activation));
        } catch (const std::exception& error) {
          // An error ends this spell's remaining effects, but what earlier effects did stays.
          // Swallowing it here lets the line after the handlers run.
          self->_log(fmt::format("[SpellEffect] Error while resolving {}: {}", name, error.what()));
        } catch (...) {
          self->_log(fmt::format("[SpellEffect] Error while resolving {}: unknown error", name));
        }
        // Reached after success and after an error alike; without it the count would stay up and
        // block everyone waiting for the spells to settle.
        self->_effectsEnded();
      }(this, std::move(activation)),
      "spell effects");
}

// Only spells begun with startSpellEffects() count here; one awaited directly through
// executeSpellEffects() does not. The stored completer and the returned future must share one
// state, since the local completer is gone after the return.
Future<void> SpellEffectExecutor::whenEffectsSettled() {
  Completer<> settled;
  if (_effectsRunning == 0)
    settled.complete();
  else
    _settledWaiters.push_back(settled);
  return settled.future();
}

// With two spells running, the first end takes the count from 2 to 1 and returns; the second takes
// it to 0 and releases the waiters. The first check keeps the count from going negative.
void SpellEffectExecutor::_effectsEnded() {
  if (_effectsRunning > 0) --_effectsRunning;
  if (_effectsRunning > 0) return;
  // A waiter may start the next spell at once; it waits for that one's own end.
  for (Completer<>& waiter : std::exchange(_settledWaiters, {})) waiter.complete();
}

// The activation is taken by value so that it lives in this coroutine's frame; _dispatch() and the
// handlers hold references into it across their pauses. Without a card nothing happens.
Task<void> SpellEffectExecutor::executeSpellEffects(CardActivation activation) {
  if (!activation.card) co_return;
  // The card is shared and never changed, so its effect list stays put across the pauses.
  const CardRef card = activation.card;
  const Player caster = activation.player;
  onLog("[SpellEffect] executeSpellEffects called for {}", card->name);
  onLog("[SpellEffect]   Effects count: {}", card->effects.size());
  onLog("[SpellEffect]   Target unit: {}",
        activation.targetUnit ? activation.targetUnit->card->name : std::string("null"));
  onLog("[SpellEffect]   Card impactVfxId: {}", orNull(card->impactVfxId()));

  for (const CardEffect& effect : card->effects) {
    onLog("[SpellEffect]   Processing effect: trigger={}, effect={}, target={}", effect.trigger, effect.effect,
          orNull(effect.target));
    // Checked before the cost, so an effect with another trigger takes no gold.
    if (effect.trigger != EffectTrigger::onPlay) {
      _log("[SpellEffect]   -> Skipped (trigger != on_play)");
      continue;
    }
    // Each effect pays just before it runs, not all at the start. With 5 gold and two draw effects
    // costing 3 each, the first leaves 2 and the second is skipped because 2 < 3.
    if (paysGold(effect)) {
      PlayerState& state = _gameState.getPlayerState(caster);
      const int amount = clampedInt(effect.costConfig->amount);
      if (state.gold() < amount) {
        onLog("[SpellEffect]   -> Skipped (insufficient gold: {} < {})", state.gold(), amount);
        _message("  → Spell fizzled: not enough Gold");
        // Only this effect is lost; later ones, perhaps free or cheaper, still get their turn.
        continue;
      }
      state.spendGold(amount);
      onLog("[SpellEffect]   -> Paid {} Gold (now {})", amount, state.gold());
      _firePlayerVfx(effect, caster, amount, kGoldPulseColor, kGoldPulseMs, fmt::format("-{} Gold", amount));
    }
    // Awaiting the handler before the next round means each effect sees the board and gold its
    // predecessors left.
    co_await _dispatch(effect, activation);
  }
}

// The references stay valid through the pauses because the caller's frame owns the activation and
// awaits this call. Branches without co_await finish at once.
Task<void> SpellEffectExecutor::_dispatch(const CardEffect& effect, const CardActivation& activation) {
  const KeywordWord& keyword = effect.effect;
  const Player caster = activation.player;
  const UnitRef& target = activation.targetUnit;
  const CardModel& card = *activation.card;

  if (keyword == EffectKeyword::damage || keyword == EffectKeyword::damageAllEnemies ||
      keyword == EffectKeyword::damageAllVisibleEnemies) {
    _damageExecutor.execute(effect, caster, target, card);
  } else if (keyword == EffectKeyword::damageTileArea) {
    // The position is optional but is passed on dereferenced, so it must be checked here.
    if (!activation.targetPosition) {
      _log("[SpellEffect] damage_tile_area fizzled: no target position");
      _message("  → Spell fizzled: no target position");
    } else {
      _damageExecutor.executeTileAreaDamage(effect, *activation.targetPosition, card);
    }
  } else if (keyword == EffectKeyword::heal || keyword == EffectKeyword::healTarget ||
             keyword == EffectKeyword::healAllAllies || keyword == EffectKeyword::healLowestAlly) {
    _healExecutor.execute(effect, caster, target, card);
  } else if (keyword == EffectKeyword::buffStats || keyword == EffectKeyword::applyBuff) {
    _buffDebuffExecutor.executeBuff(effect, target, card);
  } else if (keyword == EffectKeyword::debuffStats || keyword == EffectKeyword::applyDebuff) {
    _buffDebuffExecutor.executeDebuff(effect, target, card);
  } else if (keyword == EffectKeyword::cleanseDebuffs) {
    _buffDebuffExecutor.executeCleanse(effect, caster, target, card);
  } else if (keyword == EffectKeyword::dispelBuffs) {
    _buffDebuffExecutor.executeDispel(effect, caster, target, card);
  } else if (keyword == EffectKeyword::grantDamageImmunity) {
    _buffDebuffExecutor.executeGrantImmunity(effect, caster, target, card);
  } else if (keyword == EffectKeyword::applyShield) {
    _shieldExecutor.execute(effect, target, card);
  } else if (keyword == EffectKeyword::drawCards) {
    co_await _executeDrawEffect(effect, caster);
  } else if (keyword == EffectKeyword::gainFlow) {
    _executeGainFlowEffect(effect, caster);
  } else if (keyword == EffectKeyword::destroy) {
    _executeDestroyEffect(effect, target);
  } else if (keyword == EffectKeyword::destroyZephynSocket) {
    co_await _executeDestroyZephynSocketEffect(caster, activation);
  } else if (keyword == EffectKeyword::destroyTwoZephynSockets) {
    co_await _executeDestroyTwoZephynSocketsEffect(caster, activation);
  } else if (keyword == EffectKeyword::swapPositions) {
    co_await _executeSwapPositionsEffect(effect, activation);
  } else if (keyword == EffectKeyword::karmicBalance) {
    co_await _executeKarmicBalanceEffect(effect, target);
  } else if (keyword == EffectKeyword::summonStructure) {
    co_await _executeSummonStructureEffect(effect, caster, activation);
  } else if (keyword == EffectKeyword::summonHostileToken) {
    co_await _executeSummonHostileTokenEffect(effect, caster);
  } else if (keyword == EffectKeyword::placeTileUpgrade) {
    co_await _executePlaceTileUpgradeEffect(effect, caster, activation);
  } else if (keyword == EffectKeyword::pokerGambit) {
    co_await _executePokerGambitEffect();
  } else {
    // A keyword without a branch leaves only this line, and the spell goes on with its next
    // effect.
    onLog("[SpellEffect] Unknown spell effect: {}", keyword);
  }
}

// The arguments are defaults, and each setting overrides its own one; a missing or wrongly typed
// setting leaves the default in place.
void SpellEffectExecutor::_firePlayerVfx(const CardEffect& effect, Player player, int amount, std::uint32_t color,
                                         std::int64_t durationMs, std::optional<std::string> label) {
  if (effect.playerVfx && effect.playerVfx->is_object()) {
    const Json& settings = *effect.playerVfx;
    const auto read = [&settings](const char* key) -> const Json* {
      const auto found = settings.find(key);
      return found == settings.end() ? nullptr : &*found;
    };
    // Only a literal false suppresses the pulse; a missing "enabled" or one of another type leaves
    // it on.
    if (const Json* enabled = read("enabled"); enabled && enabled->is_boolean() && !enabled->get<bool>()) return;
    // The opponent is meant relative to the player passed in; any other text keeps that player.
    if (const Json* target = read("target"); target && target->is_string() && target->get<std::string>() == "opponent")
      player = opponentOf(player);
    if (const Json* text = read("color"))
      if (const auto parsed = pulseColorFromText(*text)) color = *parsed;
    // A non-empty text replaces the label, so "+{amount}!" with an amount of 3 shows "+3!". An
    // empty text or false removes the label, and other types keep the default.
    if (const Json* text = read("label")) {
      if (text->is_string() && !text->get_ref<const std::string&>().empty())
        label = replaceAll(text->get<std::string>(), "{amount}", std::to_string(amount));
      else if ((text->is_boolean() && !text->get<bool>()) || text->is_string())
        label.reset();
    }
    if (const Json* duration = read("duration_ms")) {
      if (duration->is_number_integer()) {
        durationMs = duration->get<std::int64_t>();
      } else if (duration->is_number_float() && std::isfinite(duration->get<double>())) {
        // Fractions are cut, so 250.9 becomes 250. The clamp comes before the cast because
        // converting a double outside the 64-bit range is undefined; NaN and infinity are already
        // excluded above.
        durationMs = static_cast<std::int64_t>(std::clamp(std::trunc(duration->get<double>()), -9.0e15, 9.0e15));
      }
    }
  }
  if (_pulses) _pulses->pulse(player, color, std::move(label), durationMs);
}

// Without a value one card is drawn. Zero or a negative value skips the loop but still reports 0
// cards.
Task<void> SpellEffectExecutor::_executeDrawEffect(const CardEffect& effect, Player caster) {
  const int draws = clampedInt(effect.effectiveIntValue().value_or(1));
  int drawn = 0;
  for (int index = 0; index < draws; ++index) {
    // The pause falls between draws only: three cards take two pauses, 200 ms in all.
    if (index > 0) co_await _scheduler.delay(kDrawIntervalMs);
    // Only successful draws count, so the texts report the cards really drawn rather than the
    // number asked for.
    if (_gameState.getPlayerState(caster).drawCard()) ++drawn;
  }
  const PlayerState& state = _gameState.getPlayerState(caster);
  const char* noun = drawn == 1 ? "card" : "cards";
  std::string text = paysGold(effect) ? fmt::format("{} spent {} Gold to draw {} {}", state.name,
                                                    effect.costConfig->amount, drawn, noun)
                                      : fmt::format("{} drew {} {}", state.name, drawn, noun);
  // Passes a copy, because the action log takes the string itself on the next line.
  _message(text);
  _actionLog(ActionCategory::card, std::move(text), caster);
}

// Adds in 64 bits so the sum cannot overflow, then limits it to 0..maxFlow. With 8 Flow, a maximum
// of 10 and an amount of 5, Flow becomes 10 and the gain is 2. The pulse and player texts show
// that 2, while the developer line shows the 5 asked for. The inner max keeps the upper bound from
// falling below zero, which std::clamp does not allow.
void SpellEffectExecutor::_executeGainFlowEffect(const CardEffect& effect, Player caster) {
  const int amount = clampedInt(effect.effectiveIntValue().value_or(1));
  PlayerState& state = _gameState.getPlayerState(caster);
  const int before = state.flow;
  state.flow = static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(before) + amount, 0, std::max(0, state.maxFlow)));
  const int gain = state.flow - before;
  onLog("[SpellEffect] Gained {} Flow ({} → {})", amount, before, state.flow);
  _firePlayerVfx(effect, caster, gain, kFlowPulseColor, kFlowPulseMs, fmt::format("+{} Flow", gain));
  std::string text = paysGold(effect)
                         ? fmt::format("{} spent {} Gold to gain {} Flow", state.name, effect.costConfig->amount, gain)
                         : fmt::format("{} gained {} Flow", state.name, gain);
  _message(text);
  _actionLog(ActionCategory::effect, std::move(text), caster);
}

// Acts only on an effect aimed at "target unit" with a unit present; otherwise it returns without
// a line.
void SpellEffectExecutor::_executeDestroyEffect(const CardEffect& effect, const UnitRef& target) {
  if (effect.target != EffectTarget::targetUnit || !target) return;
  _message(fmt::format("  → Destroyed {}!", target->card->name));
  // A destroyed unit has no hit points left: a destroyed champion or castle loses the match.
  target->hp = 0;
  // The unit leaves the board before the match is checked for an end, so the check sees the final
  // state.
  _gameState.removeUnit(target);
  endMatchIfOver(_gameState);
}

Task<void> SpellEffectExecutor::_executeDestroyZephynSocketEffect(Player caster, const CardActivation& activation) {
  const std::optional<Player> owner = activation.targetSocketOwner;
  const std::optional<int> slot = activation.targetSocketSlot;
  // The range test must come before the slot is used as an array index below.
  if (!owner || !slot || !isSocketSlot(*slot)) {
    _log("[SpellEffect] destroy_zephyn_socket: No socket target specified");
    co_return;
  }
  // _destroySocket() reads the slot's card without checking, so each caller must make sure the
  // slot is filled.
  if (!_gameState.getPlayerState(*owner).socketSlots[static_cast<std::size_t>(*slot)]) {
    onLog("[SpellEffect] destroy_zephyn_socket: Target socket slot {} is empty (fizzle)", *slot);
    _message("  → Zephyn Severance fizzled (socket empty)");
    co_return;
  }
  co_await _destroySocket(*owner, *slot, caster, "destroy_zephyn_socket");
}

Task<void> SpellEffectExecutor::_executeDestroyTwoZephynSocketsEffect(Player caster, const CardActivation& activation) {
  const std::pair<std::optional<Player>, std::optional<int>> targets[] = {
      {activation.targetSocketOwner, activation.targetSocketSlot},
      {activation.targetSocketOwner2, activation.targetSocketSlot2},
  };
  // The second target is examined only after the first is destroyed and its pause is over. If both
  // name the same socket and it is still empty, the second is skipped. A missing or empty target
  // is passed over without a message.
  for (const auto& [owner, slot] : targets) {
    if (!owner || !slot || !isSocketSlot(*slot)) continue;
    if (!_gameState.getPlayerState(*owner).socketSlots[static_cast<std::size_t>(*slot)]) continue;
    co_await _destroySocket(*owner, *slot, caster, "destroy_two_zephyn_sockets");
  }
}

Task<void> SpellEffectExecutor::_destroySocket(Player owner, int slot, Player caster, std::string keyword) {
  PlayerState& state = _gameState.getPlayerState(owner);
  auto& held = state.socketSlots[static_cast<std::size_t>(slot)];
  // Takes its own reference to the card first, because the reset destroys the slot's content. The
  // card then goes to the scrap pile of the socket's owner, not the caster's.
  const CardRef card = held->card;
  held.reset();
  state.scrapPile.push_back(card);
  _message(fmt::format("  → Destroyed {} from {}'s Zephyn Socket!", card->name, state.name));
  onLog("[SpellEffect] {}: Destroyed {} from slot {}", keyword, card->name, slot);
  // Refreshes before the pause, so the emptied socket can be seen while the spell waits.
  if (onStateChanged) onStateChanged();
  co_await _scheduler.delay(kSocketDestroyedPauseMs);
  // The response window this opens is the chain's; the spell goes on without waiting for it.
  if (onSocketDestroyed) onSocketDestroyed(card, owner, caster);
}

Task<void> SpellEffectExecutor::_executeSwapPositionsEffect(const CardEffect& effect,
                                                            const CardActivation& activation) {
  if (!activation.targetUnit || !activation.swapTargetUnit) {
    _log("[SpellEffect] swap_positions: Missing swap targets");
    _message("  → Planar Swap fizzled (missing targets)");
    co_return;
  }
  // Copies of the cells: both units are looked up on the board again, because the activation's
  // references can outlast a unit's removal. The copies also let the closing log line name the
  // cells from before the swap.
  const Position firstCell = activation.targetUnit->position;
  const Position secondCell = activation.swapTargetUnit->position;
  const UnitRef first = _gameState.unitAt(firstCell);
  const UnitRef second = _gameState.unitAt(secondCell);
  if (!first || !second) {
    _log("[SpellEffect] swap_positions: Target unit no longer exists (fizzle)");
    _message("  → Planar Swap fizzled (target removed)");
    co_return;
  }
  // The effects start at both cells before the pause, so they play ahead of the move.
  if (effect.vfx && _vfx) {
    _vfx->playVfx(effect.vfx->vfxId, firstCell);
    _vfx->playVfx(effect.vfx->vfxId, secondCell);
  }
  co_await _scheduler.delay(kSwapPauseMs);
  // The pause may have seen either unit leave the board or move.
  if (!_gameState.swapUnitAnchors(first, second)) {
    _log("[SpellEffect] swap_positions: Target unit no longer exists (fizzle)");
    _message("  → Planar Swap fizzled (target removed)");
    co_return;
  }
  // Set only once the swap has succeeded, so a fizzled swap does not cost either unit its attack.
  first->hasAttacked = true;
  second->hasAttacked = true;
  _message(fmt::format("  → Swapped {} and {}!", first->card->name, second->card->name));
  onLog("[SpellEffect] swap_positions: Swapped {} at {} with {} at {}", first->card->name, firstCell.toString(),
        second->card->name, secondCell.toString());
  if (onStateChanged) onStateChanged();
}

// The action log is optional; without one the entry is dropped and only the match message remains.
void SpellEffectExecutor::_actionLog(ActionCategory category, std::string text, Player caster) const {
  if (_gameState.actionLog) _gameState.actionLog->log(category, std::move(text), GameActionExtras{.side = caster});
}

void SpellEffectExecutor::_message(std::string line) { _gameState.messages.push_back(std::move(line)); }

// Lines from the damage, buff and shield executors also pass through here, by way of the
// constructor's lambda.
void SpellEffectExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
