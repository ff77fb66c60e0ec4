/*
 * Turns game events (casts, summons, deaths, champion damage, attacks, turn ends, destroyed
 * sockets) into a chain of reactions and resolves it before the event call returns. Each event
 * handler clears the Flow reservations, collects matching unit, socket and trap effects, and hands
 * them to _answer, which splits off the mandatory ones. Those go onto the chain manager's window
 * and are resolved link by link, after which sockets pay and flip and spent traps leave their
 * tile. _lastChainPreventedDamage carries the outcome back to the attack and champion-damage
 * handlers. Without a game state the handlers do nothing, so setGameState comes first.
 */
#include "game/chain/chain_controller.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/text/format.h"
#include "game/chain/effect_parser.h"
#include "game/game_state.h"
#include "models/card_animation_config.h"

namespace zv {
namespace {

// Effect ids carry these prefixes so that the steps after resolution can tell what to pay for or
// remove. A socket effect's id is the prefix plus the socket's instance id: instance "a1" becomes
// "socket_a1", and cutting the prefix off again yields "a1" for the slot search.
constexpr std::string_view kSocketPrefix = "socket_";
constexpr std::string_view kTrapPrefix = "trap_";
// Where a socket trigger shows without a unit to aim at: in front of its owner's base.
constexpr int kSocketColumn = 7;
// On each side the notification stands one row beyond the effect: player 1 falls back to row 12
// for the effect and 13 for the notification, player 2 to rows 2 and 1.
constexpr int kPlayer1EffectRow = 12;
constexpr int kPlayer2EffectRow = 2;
constexpr int kPlayer1NotificationRow = 13;
constexpr int kPlayer2NotificationRow = 1;

// The level check comes before fmt::format, so a disabled channel costs no formatting. The
// arguments themselves are still evaluated by the caller, so each one has to be valid to evaluate
// even when debug output is off.
template <typename... Args>
void chainLog(const log::Channel& out, fmt::format_string<Args...> format, Args&&... args) {
  if (out.isEnabled(log::Level::Debug))
    out.debug("[ChainController] {}", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void socketLog(const log::Channel& out, fmt::format_string<Args...> format, Args&&... args) {
  if (out.isEnabled(log::Level::Debug)) out.debug("[SOCKET] {}", fmt::format(format, std::forward<Args>(args)...));
}

std::string playerName(Player player) { return player == Player::player1 ? "Player 1" : "Player 2"; }
std::string playerShort(Player player) { return player == Player::player1 ? "P1" : "P2"; }
// Some events have no affected player; this overload lets the socket log print them without
// unwrapping the optional first.
std::string playerShort(std::optional<Player> player) { return player ? playerShort(*player) : "N/A"; }
// Accepts a null unit, such as a death without a killer, and a unit without a card.
std::string cardName(const UnitRef& unit) { return unit && unit->card ? unit->card->name : "Unknown"; }

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal:
// "when" does not start with "when_", and an empty text is no error.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

// The unit-card effects of the unit whose trigger is one of `triggers`.
std::vector<ActivatableEffectRef> unitEffectsFor(const UnitRef& unit,
                                                 std::initializer_list<std::string_view> triggers) {
  // Copying an initializer_list copies only a view of the caller's array, so the predicate is
  // valid just for the duration of this call and must not be stored by whoever receives it.
  return EffectParser::getUnitEffects(unit,
                                      [triggers](const CardEffect& entry) { return isOneOf(entry.trigger, triggers); });
}

// Takes the source by value so a freshly collected list can be moved in whole, and keeps its order
// behind what is already there. Collection order matters, because it becomes the order of the
// links within one player's share of the chain.
void append(std::vector<ActivatableEffectRef>& to, std::vector<ActivatableEffectRef> from) {
  std::move(from.begin(), from.end(), std::back_inserter(to));
}

// The position of the first entry of `keys` that holds a unit.
std::optional<Position> firstUnitPosition(const ContextData* context, std::initializer_list<const char*> keys) {
  if (!context) return std::nullopt;
  // The order of the keys is a priority: with "defender" before "deadUnit", a context holding both
  // yields the defender's position. Keys that are absent or hold no unit are passed over.
  for (const char* key : keys) {
    if (const auto unit = contextUnit(*context, key)) return unit->position;
  }
  return std::nullopt;
}

// Data on the link itself wins over the data its effect was collected with. The result points into
// the link or its effect, so it must not be kept beyond the link's lifetime.
const ContextData* contextOf(const ChainLink& link) {
  if (link.contextData) return &*link.contextData;
  if (link.effect && link.effect->contextData) return &*link.effect->contextData;
  return nullptr;
}

// Only a real JSON boolean counts; 1 or "true" gives false. The checks run left to right so that
// the key is read only from an object that has it.
bool isTrue(const Json& data, const char* key) {
  return data.is_object() && data.contains(key) && data[key].is_boolean() && data[key].get<bool>();
}

}  // namespace

// Both callbacks ask _channel() at the moment they run, so the resolver's log follows a game state
// that is set or replaced later. They hold this, which ties them to this very object at its
// current address.
ChainController::ChainController() {
  effectResolver.onLog = log::Relay([this](const std::string& text) { _channel().debug("[ChainController] {}", text); },
                                    [this] { return _channel().isEnabled(log::Level::Debug); });
}

// Falls back to the null channel so that logging works before a game state is set and callers need
// no check of their own.
const log::Channel& ChainController::_channel() const {
  return _gameState != nullptr ? _gameState->log() : log::nullChannel();
}

// Delegates to the default constructor so the resolver's log relay is installed here as well. Only
// the scheduler's address is kept, so the scheduler must live as long as the resolver may use it.
ChainController::ChainController(Scheduler& scheduler) : ChainController() { effectResolver.scheduler = &scheduler; }

// The trap system must look at the same state as this class: units and sockets are collected from
// here, traps from there, and both end up in one chain.
void ChainController::setGameState(GameState* state) {
  _gameState = state;
  trapTriggerSystem.setGameState(state);
}

// One player serves two users: the resolver for effects it plays itself, and _playSocketTriggerVfx
// for the socket animation. Both are updated together, and null switches the socket animation off.
void ChainController::setVfxPlayer(VfxPlayer* player) {
  _vfx = player;
  effectResolver.vfx = player;
}

// The callback lives in the resolver, not here. Taking its type from the resolver's member keeps
// the two signatures in step, and a second call replaces the earlier callback.
void ChainController::setOnSpecialNotification(decltype(EffectResolver::onSpecialNotification) callback) {
  effectResolver.onSpecialNotification = std::move(callback);
}

// --- Events ----------------------------------------------------------------------------------------

void ChainController::onSpellCast(const CardRef& spell, Player caster) {
  if (!_gameState) return;
  // Reservations hold for one event only. Left over from an earlier event, they would be
  // subtracted from the side's Flow again and could make an affordable socket look too expensive.
  _committedFlow = {};
  chainLog(_channel(), "Spell cast: {} by {}", spell ? spell->name : "Unknown", playerName(caster));
  // The hook runs before collection, so the triggers are gathered from the board as the hook
  // leaves it. The summon, death and attack handlers keep the same order.
  if (onSpellCastHook) onSpellCastHook(spell, caster);
  const auto collected = _collectSpellTriggers(spell, caster);
  // With nothing collected no window opens at all. Fast effects are added only later, in
  // _openResponseWindow, so a player's fast effects alone never cause a response window.
  if (collected.empty()) {
    chainLog(_channel(), "No triggers for spell");
    return;
  }
  // This data describes the event to the window. The collected socket and on_cast effects carry a
  // context of their own, which is what the later placement of their visuals reads.
  ContextData data;
  data.insert({"spell", spell});
  data.insert({"caster", caster});
  _answer(collected, ResponseTrigger::spell, std::move(data));
}

void ChainController::onUnitSummoned(const UnitRef& unit, const CardRef& card) {
  if (!_gameState) return;
  _committedFlow = {};
  chainLog(_channel(), "Unit summoned: {} at {}", card ? card->name : "Unknown",
           unit ? unit->position.toString() : "?");
  if (onUnitSummonedHook) onUnitSummonedHook(unit, card);
  // Set after the hook and before collection, so the pending summon spans both the gathering and
  // the answering of its triggers. ClearPending then resets it on each exit, early return and
  // exception included.
  _pendingSummon = PendingSummon{};
  // Whichever way the event ends, the summon is no longer pending afterwards.
  struct ClearPending {
    std::optional<PendingSummon>& pending;
    ~ClearPending() { pending.reset(); }
  } clearPending{_pendingSummon};
  const auto collected = _collectSummonTriggers(unit);
  if (collected.empty()) {
    chainLog(_channel(), "No triggers for summon");
    return;
  }
  _answer(collected, ResponseTrigger::summon, ContextData{});
}

void ChainController::onUnitDied(const UnitRef& dead, const UnitRef& killer) {
  if (!_gameState) return;
  _committedFlow = {};
  chainLog(_channel(), "Unit died: {} (killed by {})", cardName(dead), cardName(killer));
  if (onUnitDiedHook) onUnitDiedHook(dead, killer);
  const auto collected = _collectDeathTriggers(dead, killer);
  if (collected.empty()) return;
  ContextData data;
  data.insert({"deadUnit", dead});
  data.insert({"killerUnit", killer});
  _answer(collected, ResponseTrigger::death, std::move(data));
}

bool ChainController::onChampionDamage(const UnitRef& champion, int damage, const UnitRef& source) {
  // Only units of the champion category pass; damage to other units is no event here and reports
  // false, meaning that nothing was prevented.
  if (!_gameState || !champion || champion->category != UnitCategory::champion) return false;
  _committedFlow = {};
  chainLog(_channel(), "Champion damage: {} would take {} damage", cardName(champion), damage);
  const auto collected = _collectChampionDamageTriggers(champion, damage, source);
  if (collected.empty()) {
    chainLog(_channel(), "No triggers for champion damage");
    return false;
  }
  ContextData data;
  data.insert({"champion", champion});
  data.insert({"damage", Json(damage)});
  data.insert({"source", source});
  _answer(collected, ResponseTrigger::damage, std::move(data));
  // True if a link of the resolved chain prevented the damage or merely reduced it; this value
  // does not tell the two apart.
  return _lastChainPreventedDamage;
}

bool ChainController::onAttackDeclared(const UnitRef& attacker, const UnitRef& defender) {
  if (!_gameState) return false;
  _committedFlow = {};
  chainLog(_channel(), "=== onAttackDeclared: {} → {} ===", cardName(attacker), cardName(defender));
  if (onAttackDeclaredHook) onAttackDeclaredHook(attacker, defender);
  // Cleared before the visibility check, so the flag does not still show the result of an earlier
  // attack when this one ends without a chain.
  _lastChainPreventedDamage = false;
  chainLog(_channel(), "  Reset _lastChainPreventedDamage to false");
  // The defender's owner may respond only to an attacker they can see. A missing unit or an
  // ownerless defender ends here too; this also guarantees that the collection below gets two
  // valid units. The hook has already run by then.
  if (!attacker || !defender || !defender->owner || !_gameState->isVisibleTo(attacker->position, *defender->owner)) {
    chainLog(_channel(), "  Attack from hidden unit - no response window, returning false");
    return false;
  }
  const auto collected = _collectAttackTriggers(attacker, defender);
  chainLog(_channel(), "  Collected {} attack triggers", collected.size());
  if (collected.empty()) {
    chainLog(_channel(), "  No triggers for attack, returning false");
    return false;
  }
  ContextData data;
  data.insert({"attacker", attacker});
  data.insert({"defender", defender});
  // Resolution happens inside this call, so the flag read below already reflects the whole chain.
  _answer(collected, ResponseTrigger::attack, std::move(data));
  chainLog(_channel(), "  onAttackDeclared complete. Returning _lastChainPreventedDamage = {}",
           formatFlag(_lastChainPreventedDamage));
  return _lastChainPreventedDamage;
}

void ChainController::onEndOfTurn(Player player) {
  if (!_gameState) return;
  _committedFlow = {};
  chainLog(_channel(), "End of turn for {}", playerName(player));
  const auto collected = _collectEndOfTurnTriggers(player);
  if (collected.empty()) {
    chainLog(_channel(), "No end of turn triggers");
    return;
  }
  ContextData data;
  data.insert({"player", player});
  _answer(collected, ResponseTrigger::phaseEnd, std::move(data));
}

void ChainController::onZephynSocketDestroyed(const CardRef& card, Player owner, Player destroyer) {
  if (!_gameState) return;
  _committedFlow = {};
  chainLog(_channel(), "Zephyn socket destroyed: {} (owner: {})", card ? card->name : "Unknown", playerShort(owner));
  const auto collected = _collectZephynSocketDestroyedTriggers(card, owner, destroyer);
  if (collected.empty()) {
    chainLog(_channel(), "No triggers for zephyn socket destruction");
    return;
  }
  ContextData data;
  data.insert({"destroyedCard", card});
  data.insert({"destroyedOwner", owner});
  data.insert({"destroyer", destroyer});
  // The window opens under the spell trigger, as it does for a cast; what differs is the data,
  // which holds "destroyedCard" and its owners instead of "spell" and "caster".
  _answer(collected, ResponseTrigger::spell, std::move(data));
}

// --- Collection ------------------------------------------------------------------------------------

ChainController::Effects ChainController::_collectSpellTriggers(const CardRef& spell, Player caster) {
  Effects out;
  ContextData context;
  context.insert({"spell", spell});
  context.insert({"caster", caster});
  // The caster is the event player, so only the other side's sockets can accept a "when_opponent_"
  // trigger. No affected player is given because that rule does not look at one.
  append(out, _collectSocketTriggers(context, caster, "when_opponent_plays_spell", std::nullopt));

  const auto spellCost = spell ? spell->cost : 0;
  for (const auto& unit : _gameState->unitList()) {
    // Only the caster's living units answer with on_cast; a unit at 0 hp that is still listed is
    // passed over.
    if (unit->owner != caster || unit->hp <= 0) continue;
    for (const auto& effect : unitEffectsFor(unit, {"on_cast"})) {
      const auto& entries = unit->card->effects;
      // The condition is read from the card, so the parsed effect is traced back to its card entry
      // by trigger and action.
      const auto entry = std::find_if(entries.begin(), entries.end(), [&](const CardEffect& candidate) {
        return candidate.trigger == EffectTrigger::onCast && candidate.effect == effect->action;
      });
      // With this condition a spell of cost 2 is skipped and one of cost 3 goes through. An entry
      // with no condition, or a different one, is not held back here.
      if (entry != entries.end() && entry->condition == Json("spell_cost_3_or_more") && spellCost < 3) {
        chainLog(_channel(), "on_cast condition not met: {} costs {} (need 3+)", spell->name, spellCost);
        continue;
      }
      // The spell is the event, not the card entry's target: the copy answers the cast itself.
      auto copy = *effect;
      copy.target = std::nullopt;
      copy.targetPosition = std::nullopt;
      copy.overheal = false;
      copy.contextData = context;
      chainLog(_channel(), "Found on_cast trigger from {}: {}", unit->card->name, copy.action);
      out.push_back(makeActivatableEffect(std::move(copy)));
    }
  }
  return out;
}

ChainController::Effects ChainController::_collectSummonTriggers(const UnitRef& unit) {
  Effects out;
  // Without a unit there is neither an owner nor a position to collect for, so the result is
  // empty. An ownerless unit skips its own triggers and the sockets, but other units and traps can
  // still react to it.
  if (!unit) return out;
  if (unit->owner) {
    for (auto& effect : unitEffectsFor(unit, {"on_summon", "when_summoned"})) {
      chainLog(_channel(), "Found on_summon trigger for summoned unit: {}", effect->name);
      out.push_back(std::move(effect));
    }
  }
  // Every other unit reacts, the summoner's own included: the keyword names the event, not a side.
  for (const auto& other : _gameState->unitList()) {
    // Compared by instance id, so another unit of the same card still reacts and only the summoned
    // one is left out.
    if (other->instanceId == unit->instanceId) continue;
    for (auto& effect : unitEffectsFor(other, {"when_opponent_summons"})) {
      chainLog(_channel(), "Found when_opponent_summons reaction from: {}", cardName(other));
      out.push_back(std::move(effect));
    }
  }
  if (unit->owner) {
    ContextData context;
    context.insert({"summonedUnit", unit});
    append(out, _collectSocketTriggers(context, *unit->owner, "when_opponent_summons", std::nullopt));
  }
  append(out, _collectTrapTriggersAtPosition(unit->position, TrapTriggerType::onSummon, unit->owner, unit));
  return out;
}

ChainController::Effects ChainController::_collectDeathTriggers(const UnitRef& dead, const UnitRef& killer) {
  Effects out;
  if (!dead) return out;
  // The unit's own death effects come first, ahead of sockets and traps. There is deliberately no
  // hp test as in the end-of-turn collection, since the unit in question is the dead one.
  append(out, unitEffectsFor(dead, {"on_death", "when_destroyed", "when_unit_dies"}));
  if (dead->owner) {
    ContextData context;
    context.insert({"deadUnit", dead});
    // Stored as a number at collection time, so the context keeps this attack value even if the
    // unit changes before the link resolves.
    context.insert({"deadUnitAtk", Json(dead->atk)});
    context.insert({"killerUnit", killer});
    // What decides here is the affected player: if player 1's unit dies, only player 1's sockets
    // accept. The event player is set to the other side whoever the killer was, and serves the log
    // alone for this trigger.
    append(out, _collectSocketTriggers(context, opponentOf(*dead->owner), "when_your_unit_dies", dead->owner));
  }
  append(out, _collectTrapTriggersAtPosition(dead->position, TrapTriggerType::onDeath, dead->owner, dead));
  return out;
}

ChainController::Effects ChainController::_collectChampionDamageTriggers(const UnitRef& champion, int damage,
                                                                         const UnitRef& source) {
  Effects out;
  ContextData context;
  context.insert({"champion", champion});
  context.insert({"damage", Json(damage)});
  context.insert({"source", source});
  // The fallback to player 1 only helps to name an event player. The affected player is passed on
  // as the plain optional, so a champion without an owner matches no socket.
  const Player championOwner = champion->owner.value_or(Player::player1);
  const Player eventPlayer = source && source->owner ? *source->owner : opponentOf(championOwner);
  // The same socket can be met under more than one of these conditions. _collectSocketTriggers
  // leaves a socket's own reservation out of its sum, so the second meeting is not refused for
  // want of Flow.
  for (const auto* condition :
       {"when_champion_takes_damage", "when_champion_would_take_damage", "when_king_takes_damage"}) {
    append(out, _collectSocketTriggers(context, eventPlayer, condition, champion->owner));
  }
  return out;
}

ChainController::Effects ChainController::_collectAttackTriggers(const UnitRef& attacker, const UnitRef& defender) {
  Effects out;
  // A defender's own retaliation comes from the combat rules; chaining it would strike back twice.
  for (auto& effect :
       unitEffectsFor(defender, {"when_attacked", "when_opponent_attacks", "on_attack", "before_damage"})) {
    if (effect->action == "thorns" || effect->action == "counter_damage") continue;
    out.push_back(std::move(effect));
  }
  append(out, unitEffectsFor(attacker, {"when_attacked", "when_opponent_attacks", "on_attack", "before_damage"}));
  if (attacker->owner) {
    ContextData context;
    context.insert({"attacker", attacker});
    context.insert({"defender", defender});
    // Two readings of one attack. "when_opponent_attacks" asks only who attacks, while
    // "when_ally_attacked" also asks whose unit is hit. If player 1 attacks player 2's unit,
    // player 2's sockets can accept both; if player 1 attacks an own unit, the second is refused
    // to both sides.
    append(out, _collectSocketTriggers(context, *attacker->owner, "when_opponent_attacks", std::nullopt));
    append(out, _collectSocketTriggers(context, *attacker->owner, "when_ally_attacked", defender->owner));
  }
  for (const auto& trigger : trapTriggerSystem.onAttackDeclared(attacker, defender).triggers) {
    // A trap that yields no effect is dropped here, because later code reads each collected effect
    // without a null check.
    if (auto effect = TrapTriggerSystem::createActivatableEffect(trigger)) out.push_back(std::move(effect));
  }
  return out;
}

ChainController::Effects ChainController::_collectEndOfTurnTriggers(Player player) {
  Effects out;
  for (const auto& unit : _gameState->getPlayerUnits(player)) {
    if (unit->hp <= 0) continue;
    for (auto& effect : unitEffectsFor(unit, {"end_of_turn"})) {
      chainLog(_channel(), "Found end_of_turn trigger: {}", effect->name);
      out.push_back(std::move(effect));
    }
  }
  return out;
}

ChainController::Effects ChainController::_collectZephynSocketDestroyedTriggers(const CardRef& card, Player owner,
                                                                                Player destroyer) {
  ContextData context;
  context.insert({"destroyedCard", card});
  context.insert({"destroyedOwner", owner});
  // The destroyer is passed as the event player but does not restrict the match: a ready socket of
  // either side with this trigger accepts.
  return _collectSocketTriggers(context, destroyer, "when_zephyn_socket_destroyed", std::nullopt);
}

ChainController::Effects ChainController::_collectTrapTriggersAtPosition(const Position& position, TrapTriggerType type,
                                                                         std::optional<Player> player,
                                                                         const UnitRef& unit) {
  Effects out;
  for (const auto& trigger : trapTriggerSystem.checkTrapsAtPosition(position, type, player, unit).triggers) {
    auto effect = TrapTriggerSystem::createActivatableEffect(trigger);
    if (!effect) continue;
    chainLog(_channel(), "Trap trigger: {} at ({}, {})", trigger.trap.cardName, trigger.position.row,
             trigger.position.col);
    out.push_back(std::move(effect));
  }
  return out;
}

ChainController::Effects ChainController::_collectSocketTriggers(const ContextData& contextData, Player eventPlayer,
                                                                 std::string_view condition,
                                                                 std::optional<Player> affectedPlayer) {
  Effects out;
  if (!_gameState) return out;
  const int turn = _gameState->turnNumber;
  socketLog(_channel(), "=== COLLECTING SOCKET TRIGGERS ===");
  socketLog(_channel(), "  Condition: {}", condition);
  socketLog(_channel(), "  Event Player: {}", playerShort(eventPlayer));
  socketLog(_channel(), "  Affected Player: {}", playerShort(affectedPlayer));
  socketLog(_channel(), "  Current Turn: {}", turn);

  // Both sides are always scanned, player 1 first; whose socket may answer is decided in
  // _socketMatchesTrigger, not by this loop.
  for (const Player side : {Player::player1, Player::player2}) {
    const auto& state = _gameState->getPlayerState(side);
    const auto ready = state.getReadyTriggers(turn);
    socketLog(_channel(), "  {}: {} sockets, {} ready triggers, Flow: {}", playerShort(side),
              state.occupiedSocketCount(), ready.size(), state.flow);
    // For the log only: it lists each occupied slot, including sockets that are not ready, so the
    // output shows why a card stayed silent.
    for (std::size_t slot = 0; slot < state.socketSlots.size(); ++slot) {
      const auto& socket = state.socketSlots[slot];
      if (!socket) continue;
      const auto& card = *socket->card;
      socketLog(_channel(),
                "    Slot {}: {} | trigger={} | cost={} | enabled={} | faceUp={} | ready={} | socketedTurn={}", slot,
                card.name, card.effects.empty() ? "none" : card.effects.front().trigger, card.cost,
                formatFlag(socket->isEnabled), formatFlag(socket->isFaceUp), formatFlag(socket->canTriggerOnTurn(turn)),
                socket->socketedOnTurn);
    }
    // A reference into the shared map, so a reservation made in one call still counts in the next
    // call for the same event, as when an attack is collected under two conditions.
    auto& committed = _committedFlow[side];
    for (const auto& socket : ready) {
      const auto& card = *socket->card;
      const bool matches = _socketMatchesTrigger(*socket, condition, side, eventPlayer, affectedPlayer);
      socketLog(_channel(), "    Checking {}: matches={}", card.name, formatFlag(matches));
      if (!matches) continue;
      // What the side's Flow still covers once the other sockets already collected for this event
      // are paid: two sockets never fire on one payment. A socket collected again (for a second
      // condition) pays only once, since its card has left the slot when the second link comes up.
      std::int64_t available = state.flow;
      // With Flow 5 and two sockets of cost 3, the first sees 5, fits and reserves 3; the second
      // sees 5 - 3 = 2 and is skipped. No Flow is spent here, only reserved; payment follows when
      // the link resolves.
      for (const auto& [instanceId, cost] : committed) {
        if (instanceId != socket->instanceId) available -= cost;
      }
      if (available < card.cost) {
        socketLog(_channel(), "    >>> TRIGGER SKIPPED: {} - insufficient Flow (cost={}, have={})", card.name,
                  card.cost, available);
        continue;
      }
      auto effect = _createSocketActivatableEffect(*socket, contextData);
      if (!effect) continue;
      // Reserved only once the effect exists, so a card without effects ties up nothing. The floor
      // of 0 stops a negative cost from raising what the other sockets may spend.
      committed.insert_or_assign(socket->instanceId, static_cast<int>(std::max<std::int64_t>(card.cost, 0)));
      socketLog(_channel(), "    >>> TRIGGER FOUND: {} ({}) - cost={}, affordable", card.name, condition, card.cost);
      out.push_back(std::move(effect));
    }
  }
  socketLog(_channel(), "  Total triggers found: {}", out.size());
  socketLog(_channel(), "=================================");
  return out;
}

bool ChainController::_socketMatchesTrigger(const SocketedCard& socket, std::string_view condition, Player socketOwner,
                                            Player eventPlayer, std::optional<Player> affectedPlayer) const {
  // The first accepted effect settles the match. A refused one does not end the search, as a later
  // effect of the same card may still fit.
  for (const auto& effect : socket.card->effects) {
    const TriggerWord& trigger = effect.trigger;
    if (trigger != condition) {
      socketLog(_channel(), "      Trigger mismatch: card has \"{}\", looking for \"{}\"", trigger, condition);
      continue;
    }
    socketLog(_channel(), "      Trigger condition matched: {}", trigger);
    if (startsWith(trigger, "when_opponent_")) {
      // For an event caused by player 1, player 2's socket is accepted and player 1's is refused.
      if (socketOwner != eventPlayer) {
        socketLog(_channel(), "      ACCEPTED: Opponent trigger - socket owner {}, event by {}",
                  playerShort(socketOwner), playerShort(eventPlayer));
        return true;
      }
      socketLog(_channel(), "      REJECTED: \"when_opponent_\" trigger but event caused by socket owner ({} == {})",
                playerShort(socketOwner), playerShort(eventPlayer));
    } else if (trigger == EffectTrigger::whenYourUnitDies) {
      // Comparing an empty optional with a player is false, so an event without an affected player
      // is refused here and in the branches below that make the same test.
      if (affectedPlayer == socketOwner) {
        socketLog(_channel(), "      ACCEPTED: Your unit dies trigger - socket owner {}", playerShort(socketOwner));
        return true;
      }
      socketLog(_channel(), "      REJECTED: \"when_your_unit_dies\" but affected player != socket owner");
    } else if (trigger == EffectTrigger::whenChampionTakesDamage ||
               trigger == EffectTrigger::whenChampionWouldTakeDamage || trigger == EffectTrigger::whenKingTakesDamage) {
      if (affectedPlayer == socketOwner) {
        socketLog(_channel(), "      ACCEPTED: Champion damage trigger - socket owner {}", playerShort(socketOwner));
        return true;
      }
      socketLog(_channel(), "      REJECTED: Champion damage trigger but affected player != socket owner");
    } else if (trigger == EffectTrigger::whenAllyAttacked) {
      if (affectedPlayer == socketOwner && socketOwner != eventPlayer) {
        socketLog(_channel(), "      ACCEPTED: Ally attacked trigger - socket owner {}, attacker {}",
                  playerShort(socketOwner), playerShort(eventPlayer));
        return true;
      }
      if (affectedPlayer != socketOwner) {
        socketLog(_channel(), "      REJECTED: \"when_ally_attacked\" but affected player != socket owner");
      } else {
        socketLog(_channel(), "      REJECTED: \"when_ally_attacked\" but attacker is socket owner");
      }
    } else if (trigger == EffectTrigger::whenZephynSocketDestroyed) {
      socketLog(_channel(), "      ACCEPTED: Zephyn socket destroyed trigger - socket owner {}",
                playerShort(socketOwner));
      return true;
    } else {
      // Trigger words without a rule of their own accept for both sides. A new trigger meant for
      // one side only needs its own branch above, unless its name starts with "when_opponent_".
      socketLog(_channel(), "      ACCEPTED: Generic trigger match");
      return true;
    }
  }
  socketLog(_channel(), "      NO MATCH: No effects matched the trigger condition");
  return false;
}

ActivatableEffectRef ChainController::_createSocketActivatableEffect(const SocketedCard& socket,
                                                                     std::optional<ContextData> contextData) const {
  const auto& card = socket.card;
  // Null means that the card has nothing to activate; both callers test for it before using the
  // result.
  if (!card || card->effects.empty()) return nullptr;
  // The card's reaction is its first "when_" effect, whichever condition matched.
  const auto& effects = card->effects;
  auto chosen = std::find_if(effects.begin(), effects.end(),
                             [](const CardEffect& effect) { return startsWith(effect.trigger, "when_"); });
  if (chosen == effects.end()) chosen = effects.begin();
  // Fixed as mandatory, so _answer puts a collected socket straight onto the chain. The owner
  // recorded here is also the side that pays on resolution, and the id leads back to the slot.
  // There is no source unit, so an effect aimed at self is activated without a target unit.
  return makeActivatableEffect(ActivatableEffect{
      .id = std::string(kSocketPrefix) + socket.instanceId,
      .name = card->name,
      .description = chosen->description,
      .speed = SpellSpeed::speed2,
      .type = EffectType::triggerMandatory,
      .sourceCard = card,
      .sourceUnit = nullptr,
      .targetPosition = std::nullopt,
      .owner = socket.owner,
      .trigger = chosen->trigger,
      .target = chosen->target,
      .action = chosen->effect,
      .value = chosen->value,
      .overheal = false,
      .contextData = std::move(contextData),
  });
}

void ChainController::_addFastEffectsToPool(Player player, Effects& pool) const {
  if (!_gameState) return;
  for (const auto& unit : _gameState->getPlayerUnits(player)) {
    if (!unit->owner) continue;
    // getUnitEffects is called without a filter, so effects with any trigger are considered and
    // getFastEffects alone decides which join the pool.
    append(pool, EffectParser::getFastEffects(EffectParser::getUnitEffects(unit)));
  }
  for (const auto& socket : _gameState->getPlayerState(player).getReadyTriggers(_gameState->turnNumber)) {
    // These sockets are offered for being ready, not for matching the event, so they get no event
    // context and reserve no Flow. The factory gives each socket speed2, so the speed test below
    // lets them through.
    auto effect = _createSocketActivatableEffect(*socket, std::nullopt);
    if (effect && (effect->speed == SpellSpeed::speed2 || effect->speed == SpellSpeed::speed3)) {
      pool.push_back(std::move(effect));
    }
  }
}

// --- Resolution ------------------------------------------------------------------------------------

void ChainController::_answer(const Effects& collected, ResponseTrigger trigger, ContextData triggerData) {
  Effects mandatory;
  Effects others;
  // A stable split: within each list the effects keep the order in which they were collected.
  // Whatever is not marked mandatory counts as optional.
  for (const auto& effect : collected) {
    (effect->type == EffectType::triggerMandatory ? mandatory : others).push_back(effect);
  }
  _openResponseWindow(mandatory, others, trigger, std::move(triggerData));
}

void ChainController::_openResponseWindow(const Effects& mandatory, const Effects& others, ResponseTrigger trigger,
                                          ContextData triggerData) {
  if (!_gameState) return;
  chainLog(_channel(), "_openResponseWindow: trigger={}", kResponseTriggerTable.textForm(trigger));
  chainLog(_channel(), "  mandatoryTriggers: {}", mandatory.size());
  chainLog(_channel(), "  optionalTriggers: {}", others.size());
  for (const auto& effect : mandatory) {
    chainLog(_channel(), "    Mandatory: {} (owner={}, type={})", effect->name, playerShort(effect->owner),
             kEffectTypeTable.textForm(effect->type));
  }
  // Read once, so the pools and the chain order are built for the same turn player even if the
  // state changes in between.
  const Player turnPlayer = _gameState->currentPlayer;
  chainLog(_channel(), "  turnPlayer: {}", playerShort(turnPlayer));

  Effects turnPool;
  Effects otherPool;
  // Mandatory effects enter their owner's pool as well as the chain, ahead of the optional and
  // fast ones.
  for (const auto* list : {&mandatory, &others}) {
    for (const auto& effect : *list) (effect->owner == turnPlayer ? turnPool : otherPool).push_back(effect);
  }
  _addFastEffectsToPool(turnPlayer, turnPool);
  _addFastEffectsToPool(opponentOf(turnPlayer), otherPool);

  if (mandatory.empty() && turnPool.empty() && otherPool.empty()) return;
  // The window has to be open before the mandatory effects are activated, because their links are
  // read back from that window's chain afterwards.
  chainManager.openResponseWindow(trigger, std::move(triggerData), turnPlayer, turnPool, otherPool);
  _addMandatoryTriggersToChain(mandatory, turnPlayer);
  _resolveMandatoryChainOrClose();
}

void ChainController::_addMandatoryTriggersToChain(const Effects& mandatory, Player turnPlayer) {
  chainLog(_channel(), "_addMandatoryTriggersToChain: {} triggers, turnPlayer={}", mandatory.size(),
           playerShort(turnPlayer));
  Effects turnPlayers;
  Effects opponents;
  // The turn player's triggers are linked first and the opponent's after them. With two of the
  // turn player's and one of the opponent's, the opponent's becomes the third link, whatever order
  // they were collected in.
  for (const auto& effect : mandatory) (effect->owner == turnPlayer ? turnPlayers : opponents).push_back(effect);
  chainLog(_channel(), "  Turn player triggers: {}", turnPlayers.size());
  chainLog(_channel(), "  Opponent triggers: {}", opponents.size());
  const auto activate = [this](const ActivatableEffectRef& effect) {
    chainManager.activateEffect(effect->owner, effect,
                                effect->target == EffectTarget::self ? effect->sourceUnit : nullptr);
  };
  for (const auto& effect : turnPlayers) {
    chainLog(_channel(), "  Adding turn player trigger: {}", effect->name);
    activate(effect);
  }
  for (const auto& effect : opponents) {
    chainLog(_channel(), "  Adding opponent trigger: {}", effect->name);
    activate(effect);
  }
}

void ChainController::_resolveMandatoryChainOrClose() {
  const auto& window = chainManager.activeWindow();
  // The chain can be absent or empty when nothing was mandatory or no activation produced a link.
  // The window is then closed at once, so it does not stay open after the event.
  if (window && window->chain && !window->chain->isEmpty()) {
    chainLog(_channel(), "Auto-resolving chain with {} mandatory trigger(s):", window->chain->links.size());
    for (const auto& link : window->chain->links)
      chainLog(_channel(), "  - {} ({})", link->effect->name, link->effect->action);
    _resolveChain();
    return;
  }
  chainLog(_channel(), "Auto-resolve: No chain or empty chain - closing window");
  _closeWindow();
}

void ChainController::_resolveChain() {
  // A copy, not a reference: the window may be replaced while the links resolve.
  const auto window = chainManager.activeWindow();
  if (!window || !window->chain || window->chain->isEmpty()) {
    chainLog(_channel(), "_resolveChain: No chain or empty chain, closing window");
    _closeWindow();
    return;
  }
  // The links are shared, so a negation reaches the link below even if a resolving effect
  // replaces the window meanwhile.
  const Chain chain = *window->chain;
  chainLog(_channel(), "=== _resolveChain: Resolving chain with {} links ===", chain.links.size());
  // One flag for the whole chain: any link can set it, and the loop itself never clears it again,
  // so a later link without such an effect does not undo it.
  _lastChainPreventedDamage = false;
  chainLog(_channel(), "  Reset _lastChainPreventedDamage to false");

  for (const auto& link : chain.resolutionOrder()) {
    chainLog(_channel(), "  Resolving link: {} (action: {})", link->effect->name, link->effect->action);
    // Skipping leaves out the aftermath too: a negated socket pays nothing, stays as it is and is
    // not scrapped, and a negated trap remains on its tile.
    if (link->negated) {
      chainLog(_channel(), "    Chain link {} was negated - skipping", link->linkNumber);
      continue;
    }
    const auto result = effectResolver.resolve(*link, *_gameState);
    chainLog(_channel(), "    Result: success={}, message=\"{}\"", formatFlag(result.success), result.message);
    chainLog(_channel(), "    Result.data: {}", result.data.is_null() ? "null" : result.data.dump());
    // Marked right after the resolve, before the loop moves on, so that the negated link is still
    // found marked when its turn comes.
    if (isTrue(result.data, "negatedEffect")) _negateEarlierLink(link, chain);
    // Any value except null counts as a reduction, whatever its amount. The object test comes
    // first because a result may carry no data.
    const bool reduced =
        result.data.is_object() && result.data.contains("reduceDamage") && !result.data["reduceDamage"].is_null();
    if (isTrue(result.data, "preventDamage") || reduced) {
      _lastChainPreventedDamage = true;
      chainLog(_channel(), "    >>> Setting _lastChainPreventedDamage = TRUE (effect prevented/reduced damage)");
    }
    // Both run whether or not the resolver reported success, so a socket whose effect failed still
    // pays and a trap is still used up. Each checks the id prefix and ignores links of other
    // kinds.
    _handleSocketTriggerResolution(*link);
    _handleTrapTriggerResolution(*link);
  }
  chainLog(_channel(), "  Chain resolution complete. _lastChainPreventedDamage = {}",
           formatFlag(_lastChainPreventedDamage));
  _closeWindow();
}

void ChainController::_negateEarlierLink(const ChainLinkRef& link, const Chain& chain) {
  const auto below = chain.linkBefore(link);
  // The first link has nothing before it, so a negation there has no target.
  if (!below) return;
  below->negated = true;
  chainLog(_channel(), "{} was negated by {}", below->effect->name, link->effect->name);
}

void ChainController::_handleSocketTriggerResolution(const ChainLink& link) {
  const auto& effect = *link.effect;
  if (!startsWith(effect.id, kSocketPrefix)) return;
  auto& owner = _gameState->getPlayerState(effect.owner);
  const auto instanceId = effect.id.substr(kSocketPrefix.size());
  const auto* context = contextOf(link);
  const auto slot = std::find_if(owner.socketSlots.begin(), owner.socketSlots.end(),
                                 [&](const auto& socket) { return socket && socket->instanceId == instanceId; });
  // The card left its slot since it was collected: nothing to pay, show or scrap.
  if (slot == owner.socketSlots.end()) return;
  // Keeps the socket alive beyond slot->reset() below. card is a reference into this copy, and it
  // is still needed for the scrap pile after the slot is empty.
  const auto socket = *slot;
  const auto& card = socket->card;

  // Free cards skip the payment. For the others this is the moment the Flow reserved during
  // collection is really spent.
  if (card->cost > 0) {
    owner.spendFlow(static_cast<int>(card->cost));
    chainLog(_channel(), "Socket trigger {} paid {} Flow (remaining: {})", card->name, card->cost, owner.flow);
  }
  socket->flipFaceUp();
  chainLog(_channel(), "Socket trigger {} flipped face-up", card->name);
  _playSocketTriggerVfx(*socket, context);
  _fireSocketNotification(*socket, link);
  // Comes last because the animation and the notification still use the socket. A socket that is
  // not one-shot stays in its slot, now face-up.
  if (socket->isOneShot()) {
    chainLog(_channel(), "One-shot socket {} removed and sent to scrap pile", card->name);
    slot->reset();
    owner.scrapPile.push_back(card);
  }
}

void ChainController::_handleTrapTriggerResolution(const ChainLink& link) {
  const auto& effect = *link.effect;
  if (!startsWith(effect.id, kTrapPrefix) || !effect.contextData) return;
  const auto& context = *effect.contextData;
  const Json trapId = contextJson(context, "trapId");
  const Json where = contextJson(context, "trapPosition");
  // The ids and coordinates come from loosely typed context data, so each is checked before use.
  // If one is missing or of the wrong kind, the trap stays where it is.
  if (!trapId.is_string() || !where.is_object()) return;
  const auto row = where.contains("row") ? jsonAsInt(where["row"]) : std::nullopt;
  const auto col = where.contains("col") ? jsonAsInt(where["col"]) : std::nullopt;
  if (!row || !col) return;
  const Position position{static_cast<int>(*row), static_cast<int>(*col)};
  const Json persists = contextJson(context, "persistsAfterTrigger");
  // Only an explicit true keeps the trap; a missing value, or one that is not a boolean, lets it
  // be consumed.
  if (persists.is_boolean() && persists.get<bool>()) {
    chainLog(_channel(), "Trap at ({}, {}) persists after trigger", position.row, position.col);
    return;
  }
  // Null when the state offers no tile for this position; nothing is removed then. Removal goes by
  // trap id, so if the trap is no longer there, the tile is left alone.
  Tile* tile = _gameState->editTile(position);
  if (!tile) return;
  if (const auto removed = tile->removeTrapById(trapId.get<std::string>())) {
    chainLog(_channel(), "Trap \"{}\" consumed at ({}, {})", removed->cardName, position.row, position.col);
  }
}

void ChainController::_playSocketTriggerVfx(const SocketedCard& socket, const ContextData* context) {
  if (!_vfx || !_gameState) return;
  const auto& card = *socket.card;
  std::string effectId;
  std::string unreadable;
  // A config that cannot be read is not fatal: the reason is logged and the choice falls through
  // to the karma effects below.
  const auto animation = CardAnimationConfig::tryFromJson(card.vfxConfig, &unreadable);
  if (!animation) chainLog(_channel(), "Ignoring the unreadable vfx_config of {}: {}", card.name, unreadable);
  // The card's own trigger effect wins if its id is not empty, then karma picks white or black,
  // and any other karma gets the neutral effect.
  if (animation && animation->trigger && !animation->trigger->vfxId.empty()) {
    effectId = animation->trigger->vfxId;
  } else if (card.karma == "white") {
    effectId = "socket_trigger_white";
  } else if (card.karma == "black") {
    effectId = "socket_trigger_black";
  } else {
    effectId = "socket_trigger_neutral";
  }
  const auto position =
      firstUnitPosition(context, {"defender", "deadUnit", "summonedUnit", "champion"})
          .value_or(Position{socket.owner == Player::player1 ? kPlayer1EffectRow : kPlayer2EffectRow, kSocketColumn});
  _vfx->playVfx(effectId, position);
  chainLog(_channel(), "Playing socket trigger VFX: {} at {} for {}", effectId, position.toString(), card.name);
}

void ChainController::_fireSocketNotification(const SocketedCard& socket, const ChainLink& link) {
  if (!onSocketNotification) return;
  const auto& card = socket.card;
  const auto position =
      firstUnitPosition(contextOf(link), {"defender", "deadUnit", "summonedUnit"})
          .value_or(Position{socket.owner == Player::player1 ? kPlayer1NotificationRow : kPlayer2NotificationRow,
                             kSocketColumn});
  const std::optional<std::string> description =
      card->effects.empty() ? std::nullopt : std::optional<std::string>(card->effects.front().description);
  chainLog(_channel(), "Firing socket notification: {} at {}", card->name, position.toString());
  onSocketNotification(card->name, card->karma, position, description, card);
}

// Both ways out of a window, resolved chain or empty one, pass through here, so an opened window
// is closed before the event handler returns.
void ChainController::_closeWindow() { chainManager.closeResponseWindow(); }

}  // namespace zv
