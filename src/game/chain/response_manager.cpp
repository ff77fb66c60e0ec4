/*
 * Gathers the effects each side may answer with at a phase point, opens a response window for them
 * and carries out the links of the resulting chain. openPhaseResponseWindow collects from the
 * board and the hands, filters by target and opens a window only if some effect could act at once.
 * activateEffect repeats the checks against the current state before a card is paid for and a link
 * is added. The chain manager owns the window and calls back into _resolveChainLink, which applies
 * each link to the match. gameState must be set for anything beyond passing and resetting; without
 * it the methods refuse or return empty results.
 */
#include "game/chain/response_manager.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/math/saturating.h"
#include "core/text/text_utils.h"
#include "game/chain/context_data.h"
#include "game/chain/effect_action_support.h"
#include "game/chain/effect_parser.h"
#include "game/game_state.h"

namespace zv {
namespace {

bool isMainPhasePoint(PhaseResponsePoint point) {
  return point == PhaseResponsePoint::mainPhaseStart || point == PhaseResponsePoint::mainPhaseEnd;
}

// Draw phase end, standby end and the other points not listed all count as phase ends.
ResponseTrigger triggerOf(PhaseResponsePoint point) {
  switch (point) {
    case PhaseResponsePoint::standbyPhaseStart:
    case PhaseResponsePoint::mainPhaseStart:
    case PhaseResponsePoint::endPhaseStart:
      return ResponseTrigger::phaseStart;
    default:
      return ResponseTrigger::phaseEnd;
  }
}

// Which sides' units an effect's target keyword may name; unset for targets that are no unit.
enum class UnitTargetSide { enemy, ally, any };

std::optional<UnitTargetSide> unitTargetSide(const ActivatableEffect& effect) {
  if (!effect.target || effect.target->empty()) return std::nullopt;
  const std::string target = toLowerAscii(*effect.target);
  // A plain "unit" means an enemy unit, so a card that may also hit its own side has to say
  // "any_unit". Case does not matter: "Ally_Unit" reads as an ally target.
  if (target == "unit" || target == "enemy_unit") return UnitTargetSide::enemy;
  if (target == "ally_unit" || target == "friendly_unit") return UnitTargetSide::ally;
  if (target == "any_unit") return UnitTargetSide::any;
  return std::nullopt;
}

// An action on one unit that names no target of its own: it strikes, heals, destroys or raises
// the unit the chain is aimed at.
bool takesTheChainsTarget(const ActivatableEffect& effect) {
  // An empty target text counts as no target, the same reading unitTargetSide uses, so an effect
  // never falls under both rules.
  if (effect.target && !effect.target->empty()) return false;
  return effect.action == "deal_damage" || effect.action == "heal" || effect.action == "destroy" ||
         effect.action == "buff_stats";
}

bool isAttackLink(const ChainLink& link) {
  return link.effect && (link.effect->trigger == EffectTrigger::onAttack || link.effect->action == "attack");
}

// A quick spell's answer offered from the hand: the card is its source and no unit, socket or trap.
bool isHandCardEffect(const ActivatableEffect& effect) {
  return effect.sourceCard && !effect.sourceUnit && !effect.id.starts_with("socket_") &&
         !effect.id.starts_with("trap_");
}

bool isQuickSpell(const CardModel& card) {
  // One quick entry is enough to make the card a quick spell; its slower entries are dropped
  // later, when the effects are collected.
  return card.type == "spell" && std::any_of(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
           return containsText(effect.trigger, "quick");
         });
}

// To the match's log; the manager writes only while it serves a match.
const log::Channel& channelOf(const GameState* state) { return state ? state->log() : log::nullChannel(); }

constexpr std::string_view kResponseManagerTag = "[ResponseManager] ";

// A trace line at the debug level, formatted only while the match's channel keeps it.
template <typename... Args>
void logLine(const GameState* state, fmt::format_string<Args...> format, Args&&... args) {
  const log::Channel& channel = channelOf(state);
  if (!channel.isEnabled(log::Level::Debug)) return;
  channel.debug("{}{}", kResponseManagerTag, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace

ResponseManager::ResponseManager() {
  // The outer callbacks are looked up when the event happens, not copied here, so their owner can
  // set or clear them at any time after construction. The lambdas hold this, so the manager must
  // stay at its address.
  chainManager.onWindowOpened = [this](ResponseWindow& window) {
    if (onWindowOpened) onWindowOpened(window);
  };
  chainManager.onWindowClosed = [this] {
    if (onWindowClosed) onWindowClosed();
  };
  chainManager.onResolveLink = [this](const ChainLinkRef& link) { _resolveChainLink(link); };
}

// Returns true only when a window was opened. False covers a missing match, no effects, and
// effects that could not act yet, so a caller must not wait for a close after it.
bool ResponseManager::openPhaseResponseWindow(PhaseResponsePoint point) {
  if (!gameState) return false;
  logLine(gameState, "openPhaseResponseWindow: {}", kPhaseResponsePointTable.textForm(point));
  const Player turnPlayer = gameState->currentPlayer;
  const Player otherPlayer = opponentOf(turnPlayer);

  // A side whose collection fails offers nothing; the other side and the window still go ahead.
  const auto collect = [&](Player player, const char* errorLabel) {
    try {
      return _collectPhaseEffects(player, point);
    } catch (const std::exception& error) {
      channelOf(gameState).error("[ResponseManager] ERROR collecting {} effects: {}", errorLabel, error.what());
      return std::vector<ActivatableEffectRef>{};
    }
  };
  logLine(gameState, "Collecting effects for turn player: {}", kPlayerTable.textForm(turnPlayer));
  const auto turnEffects = collect(turnPlayer, "turn player");
  logLine(gameState, "Turn player effects: {}", turnEffects.size());
  const auto otherEffects = collect(otherPlayer, "non-turn player");
  logLine(gameState, "Non-turn player effects: {}", otherEffects.size());
  if (turnEffects.empty() && otherEffects.empty()) {
    logLine(gameState, "No effects, skipping response window");
    return false;
  }

  // This filter drops effects whose target keyword matches no unit on the board. What remains is
  // offered even if it has to wait for the chain.
  const auto validTurnEffects = _filterActivatableEffects(turnEffects, turnPlayer);
  const auto validOtherEffects = _filterActivatableEffects(otherEffects, otherPlayer);
  logLine(gameState, "Valid turn player effects: {}/{}", validTurnEffects.size(), turnEffects.size());
  logLine(gameState, "Valid non-turn player effects: {}/{}", validOtherEffects.size(), otherEffects.size());
  // An answer that waits for the chain (a target to strike, an attack to negate) stays on offer,
  // but a window opens only for one that could act at once.
  const auto actsNow = [this](const std::vector<ActivatableEffectRef>& effects, Player player) {
    // Before a chain exists, _whyNotNow refuses attack negation and actions that take the chain's
    // target. A lone "deal_damage" without a target therefore opens no window, but beside a usable
    // "draw" it is offered too and may become usable once a link has a target.
    return std::any_of(effects.begin(), effects.end(),
                       [&](const ActivatableEffectRef& effect) { return !_whyNotNow(player, *effect); });
  };
  if (!actsNow(validTurnEffects, turnPlayer) && !actsNow(validOtherEffects, otherPlayer)) {
    logLine(gameState, "No valid activatable effects, auto-passing response window");
    return false;
  }

  logLine(gameState, "Opening response window with {} total valid effects",
          validTurnEffects.size() + validOtherEffects.size());
  ContextData triggerData;
  triggerData.emplace("phase", Json(std::string(kPhaseResponsePointTable.name(point))));
  // The full valid lists are handed over, not just the effects that can act now, and the turn
  // player is named as the side the window starts from.
  chainManager.openResponseWindow(triggerOf(point), std::move(triggerData), turnPlayer, validTurnEffects,
                                  validOtherEffects);
  return true;
}

void ResponseManager::passPriority() {
  const auto& window = chainManager.activeWindow();
  if (!window) return;
  // The holder's name is sent before the pass, because afterwards priority may have moved or the
  // window may be gone.
  _send(_getPlayerName(window->priorityPlayer) + " passes priority");
  chainManager.passPriority();
  _reportPriority();
}

// Passes on behalf of a named side and refuses when that side does not hold priority. As in
// activateEffect, an empty result means success and a text is the reason for the refusal.
std::optional<std::string> ResponseManager::passPriority(Player player) {
  const auto& window = chainManager.activeWindow();
  if (!window) return "No response window is open";
  if (window->priorityPlayer != player) return "It is not your priority";
  passPriority();
  return std::nullopt;
}

// Every refusal comes before _castFromHand, so a rejected answer costs neither the card nor its
// Flow. Only then is the link added to the chain and the new priority reported.
std::optional<std::string> ResponseManager::activateEffect(Player player, const ActivatableEffectRef& effect,
                                                           UnitRef targetUnit) {
  const auto window = chainManager.activeWindow();
  if (!window || !gameState) return "No response window is open";
  if (window->priorityPlayer != player) return "It is not your priority";
  const auto& offers = window->offeredEffects(player);
  if (!effect || std::find(offers.begin(), offers.end(), effect) == offers.end()) {
    return "That effect is not offered to you";
  }
  // An effect stays on offer while the chain changes, so whether it can act is tested again now.
  if (const auto refusal = _whyNotNow(player, *effect)) return *refusal;
  // A target chosen by the caller goes first; otherwise the chain's own target is taken. Such an
  // effect has no target keyword, so the side check below does not apply and the unit may belong
  // to either side.
  if (takesTheChainsTarget(*effect) && !targetUnit) targetUnit = _chainTarget();
  // A spell answering from the hand is cast.
  std::vector<CardRef>& hand = gameState->getPlayerState(player).hand;
  // The end iterator stands for an answer that is not cast from the hand. For one that is,
  // _whyNotNow has just shown that the card is there and can be paid for.
  const auto inHand = isHandCardEffect(*effect) ? std::find(hand.begin(), hand.end(), effect->sourceCard) : hand.end();
  if (targetUnit && !gameState->isOnBoard(*targetUnit)) return "The target is no longer on the board";
  if (const auto side = unitTargetSide(*effect)) {
    if (!targetUnit) return "Choose a target unit for " + effect->name;
    // A unit without an owner is neither ally nor enemy, so only an "any_unit" effect accepts it.
    const bool ally = targetUnit->owner == player;
    const bool enemy = targetUnit->owner == opponentOf(player);
    if ((*side == UnitTargetSide::enemy && !enemy) || (*side == UnitTargetSide::ally && !ally)) {
      return fmt::format("{} cannot target {}", effect->name, targetUnit->card->name);
    }
  }
  if (inHand != hand.end()) _castFromHand(player, *effect, inHand, targetUnit);
  chainManager.activateEffect(player, effect, std::move(targetUnit));
  _reportPriority();
  return std::nullopt;
}

// Pays for the card, moves it from the hand to the scrap pile and logs the spell. The iterator
// must point into this player's hand and is invalid afterwards; the cost must already have been
// checked.
void ResponseManager::_castFromHand(Player player, const ActivatableEffect& effect,
                                    std::vector<CardRef>::iterator inHand, const UnitRef& targetUnit) {
  PlayerState& side = gameState->getPlayerState(player);
  // The card is copied out first, since erasing the hand's entry would leave the iterator nothing
  // to read from.
  const CardRef card = *inHand;
  side.spendFlow(gameState->getEffectiveCost(*card, player));
  side.hand.erase(inHand);
  side.scrapPile.push_back(card);
  if (gameState->actionLog) {
    const std::optional<std::string> target =
        targetUnit && targetUnit->card ? std::optional(targetUnit->card->name) : std::nullopt;
    gameState->actionLog->logSpell(card->name, target, player, card);
  }
  logLine(gameState, "{} cast from the hand in answer", effect.name);
}

void ResponseManager::reset() {
  chainManager.closeResponseWindow();
  chainManager.clearTurnHistory();
}

// Gathers from two places: entries on the player's units that answer at this point, then quick
// spells in hand that the player can afford. Whether a target exists is not tested here;
// _filterActivatableEffects does that.
std::vector<ActivatableEffectRef> ResponseManager::_collectPhaseEffects(Player player, PhaseResponsePoint point) const {
  std::vector<ActivatableEffectRef> effects;
  if (!gameState) return effects;
  // Reading the cards changes no unit of the registry.
  for (const UnitRef& unit : gameState->allUnits()) {
    if (unit->owner != player || !unit->card) continue;
    const CardRef& card = unit->card;
    // Most entries answer at no point: only those that do are made into effects. The filter holds
    // one reference, so that making it allocates nothing.
    const struct {
      const ResponseManager& manager;
      const std::string& cardType;
      PhaseResponsePoint point;
      Player player;
    } query{*this, card->type, point, player};
    const auto answers = [&query](const CardEffect& entry) {
      // Speed and type are worked out from the raw entry, so the point can be tested before an
      // effect is built. The rule is the same one _canActivateAtPhase applies to a finished
      // effect.
      return query.manager._answersAtPhase(EffectParser::_parseSpellSpeed(entry.trigger, query.cardType),
                                           EffectParser::_parseEffectType(entry.trigger), entry.trigger, query.point,
                                           query.player);
    };
    for (auto& effect : EffectParser::getCardEffects(card, player, unit, answers)) effects.push_back(std::move(effect));
  }
  // Quick spells answer at every point, whatever the phase test says.
  const PlayerState& side = gameState->getPlayerState(player);
  for (const CardRef& card : side.hand) {
    if (!card || !isQuickSpell(*card)) continue;
    if (gameState->getEffectiveCost(*card, player) > side.flow) continue;  // it could not be paid for
    // No unit is passed for a card in hand, which is what isHandCardEffect relies on to recognise
    // these answers later.
    for (auto& effect : EffectParser::getFastEffects(EffectParser::getCardEffects(card, player))) {
      effects.push_back(std::move(effect));
    }
  }
  return effects;
}

bool ResponseManager::_canActivateAtPhase(const ActivatableEffect& effect, PhaseResponsePoint point,
                                          Player player) const {
  return _answersAtPhase(effect.speed, effect.type, effect.trigger, point, player);
}

// The order of the tests matters: fast speed answers at every point before the trigger is looked
// at, so the refusal of "activated_ability" concerns slow effects only. Ignition effects need
// their owner's turn and a main phase point; trigger effects need the phase's word in their
// trigger.
bool ResponseManager::_answersAtPhase(SpellSpeed speed, EffectType type, std::string_view trigger,
                                      PhaseResponsePoint point, Player player) const {
  if (isFastSpeed(speed)) return true;
  if (trigger == "activated_ability") return false;
  if (type == EffectType::ignition) {
    return gameState && player == gameState->currentPlayer && isMainPhasePoint(point);
  }
  if (type == EffectType::triggerMandatory || type == EffectType::triggerOptional) {
    // A trigger containing "standby" answers at both the start and the end of the standby phase,
    // but not at the end of the draw phase. The main phase points fall to the default, so no slow
    // trigger effect answers there.
    switch (point) {
      case PhaseResponsePoint::standbyPhaseStart:
      case PhaseResponsePoint::standbyPhaseEnd:
        return containsText(trigger, "standby");
      case PhaseResponsePoint::drawPhaseEnd:
        return containsText(trigger, "draw");
      case PhaseResponsePoint::endPhaseStart:
      case PhaseResponsePoint::endPhaseEnd:
        return containsText(trigger, "end_phase");
      default:
        return false;
    }
  }
  return false;
}

// Keeps the order of the effects and drops only those that name a target keyword for which
// _hasValidTargets finds nothing. Effects without a target pass untested.
std::vector<ActivatableEffectRef> ResponseManager::_filterActivatableEffects(
    const std::vector<ActivatableEffectRef>& effects, Player player) const {
  std::vector<ActivatableEffectRef> valid;
  if (!gameState) return valid;
  for (const auto& effect : effects) {
    if (!effect->target || effect->target->empty() || _hasValidTargets(*effect, player)) {
      valid.push_back(effect);
    } else {
      logLine(gameState, "Filtering out {} - no valid targets", effect->name);
    }
  }
  return valid;
}

// Searches from the back of the link list and returns the first target still on the board. If the
// last link's target has left and the one before it has none, the search goes on to earlier links;
// null means no link has a live target.
UnitRef ResponseManager::_chainTarget() const {
  const auto& window = chainManager.activeWindow();
  if (!window || !window->chain) return nullptr;
  const auto& links = window->chain->links;
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    if (const UnitRef target = _liveTarget(**link)) return target;
  }
  return nullptr;
}

// Narrows the offers to those that would pass _whyNotNow at this moment. PhaseWindowWaiter passes
// for a side when this is empty, so an offer waiting for the chain does not hold the window open
// by itself.
std::vector<ActivatableEffectRef> ResponseManager::usableOffers(Player player) const {
  const auto window = chainManager.activeWindow();
  if (!window || !gameState) return {};
  std::vector<ActivatableEffectRef> usable;
  for (const ActivatableEffectRef& effect : window->offeredEffects(player)) {
    if (effect && !_whyNotNow(player, *effect)) usable.push_back(effect);
  }
  return usable;
}

// Empty when the effect can act now, otherwise the reason as text for the player. For a hand card
// it reads the match without a check, so callers make sure gameState is set. It does not look at
// target keywords, which are checked elsewhere.
std::optional<std::string> ResponseManager::_whyNotNow(Player player, const ActivatableEffect& effect) const {
  // A spell answering from the hand must still be there and be paid for.
  if (isHandCardEffect(effect)) {
    const PlayerState& side = gameState->getPlayerState(player);
    if (std::find(side.hand.begin(), side.hand.end(), effect.sourceCard) == side.hand.end())
      return effect.sourceCard->name + " is no longer in your hand";
    // Flow may have been spent since the window opened, so the cost is compared again: with 2 Flow
    // left, a card costing 3 is refused here although it was offered.
    const int cost = gameState->getEffectiveCost(*effect.sourceCard, player);
    if (side.flow < cost) return fmt::format("Not enough Flow for {} (needs {})", effect.sourceCard->name, cost);
  }
  if (effect.action == "negate_attack") {
    const auto& window = chainManager.activeWindow();
    const bool attackOnChain = window && window->chain &&
                               std::any_of(window->chain->links.begin(), window->chain->links.end(),
                                           [](const ChainLinkRef& link) { return link && isAttackLink(*link); });
    if (!attackOnChain) return effect.name + ": there is no attack on the chain to negate";
  }
  if (takesTheChainsTarget(effect) && !_chainTarget()) return effect.name + ": there is no target on the chain";
  return std::nullopt;
}

// Asks only whether the side has at least one unit, not whether a particular one suits. A keyword
// that names no unit cannot be judged here and counts as valid.
bool ResponseManager::_hasValidTargets(const ActivatableEffect& effect, Player player) const {
  if (!gameState) return false;
  const auto side = unitTargetSide(effect);
  if (!side) return true;
  const bool allies = !gameState->getPlayerUnits(player).empty();
  const bool enemies = !gameState->getPlayerUnits(opponentOf(player)).empty();
  switch (*side) {
    case UnitTargetSide::enemy:
      return enemies;
    case UnitTargetSide::ally:
      return allies;
    case UnitTargetSide::any:
      return allies || enemies;
  }
  return true;
}

// The chain manager calls this for a link to be resolved. The line is sent after the effect has
// been applied, so lines sent during the effect come before it.
void ResponseManager::_resolveChainLink(const ChainLinkRef& link) {
  if (!gameState || !link || !link->effect) return;
  _executeEffect(*link->effect, *link);
  onLog.tagged(kResponseManagerTag, "Chain Link {}: {} resolves", link->linkNumber, link->effect->name);
}

Json ResponseManager::_executeEffect(const ActivatableEffect& effect, const ChainLink& link) {
  // Empty when the value is not a whole number. Damage and healing then use 0, while a draw takes
  // one card, so a draw effect works without a value.
  const std::optional<int> amount = wholeJsonNumber(effect.value);
  const std::string& action = effect.action;
  if (action == "deal_damage") return _executeDealDamage(link, amount.value_or(0));
  if (action == "heal") return _executeHeal(link, amount.value_or(0));
  if (action == "heal_adjacent") return _executeHealAdjacent(effect, link, amount.value_or(0));
  if (action == "negate_attack") return _executeNegateAttack();
  if (action == "destroy") return _executeDestroy(link);
  if (action == "draw") return _executeDraw(effect, amount.value_or(1));
  if (action == "buff_stats") return _executeBuffStats(effect, link);
  _send("Effect " + action + " not implemented");
  return nullptr;
}

// Without a live target nothing happens and the result is an empty object; healing, destroying and
// buffing follow the same rule. The result repeats the amount asked for, not the hit points lost.
Json ResponseManager::_executeDealDamage(const ChainLink& link, int amount) {
  const UnitRef target = _liveTarget(link);
  if (!target) return Json::object();
  target->takeDamage(amount);
  return Json{{"damage", amount}, {"target", target->card->name}};
}

Json ResponseManager::_executeHeal(const ChainLink& link, int amount) {
  const UnitRef target = _liveTarget(link);
  if (!target) return Json::object();
  target->heal(amount);
  return Json{{"healed", 1}, {"amount", amount}};
}

Json ResponseManager::_executeHealAdjacent(const ActivatableEffect& effect, const ChainLink& link, int amount) {
  const UnitRef& source = effect.sourceUnit;
  // Without a source unit there is no centre to measure from, so the heal goes to the link's
  // target instead.
  if (!source) return _executeHeal(link, amount);
  int healed = 0;
  if (source->owner) {
    for (const UnitRef& unit : gameState->getPlayerUnits(*source->owner)) {
      if (unit == source) continue;
      // Chebyshev distance 1 covers the eight surrounding cells: from (2,2), an ally at (3,3) is
      // healed and one at (4,2) is not. Distance is taken between the units' positions, so each
      // ally is healed at most once.
      if (unit->position.chebyshevDistanceTo(source->position) > 1) continue;
      unit->heal(amount);
      ++healed;
    }
  }
  return Json{{"healed", healed}, {"amount", amount}};
}

// Marks the first attack link from the front of the list and stops there, so one negation affects
// a single attack. With no attack on the chain it changes nothing.
Json ResponseManager::_executeNegateAttack() {
  const auto& window = chainManager.activeWindow();
  if (!window || !window->chain) return Json::object();
  for (const auto& candidate : window->chain->links) {
    if (!candidate || !isAttackLink(*candidate)) continue;
    candidate->negated = true;
    return Json{{"negated", candidate->effect->name}};
  }
  return Json::object();
}

Json ResponseManager::_executeDestroy(const ChainLink& link) {
  const UnitRef target = _liveTarget(link);
  if (!target) return Json::object();
  // Only its hit points fall; the death handling that follows takes it off the board.
  target->hp = 0;
  return Json{{"destroyed", target->card->name}};
}

// The cards go to the effect's owner. Drawing stops at the first failed draw, so asking for 3 when
// only two succeed reports 2; an amount of 0 or less draws nothing.
Json ResponseManager::_executeDraw(const ActivatableEffect& effect, int amount) {
  PlayerState& owner = gameState->getPlayerState(effect.owner);
  int drawn = 0;
  while (drawn < amount && owner.drawCard()) ++drawn;
  return Json{{"drawn", drawn}};
}

// The value may be a map or a single number: {"atk": 2} raises attack and leaves defence alone,
// while a plain 2 raises both. An entry that is not a whole number is ignored, and sums stop at
// the int limits instead of wrapping.
Json ResponseManager::_executeBuffStats(const ActivatableEffect& effect, const ChainLink& link) {
  const UnitRef target = _liveTarget(link);
  if (!target) return Json::object();
  if (effect.value.is_object()) {
    if (const auto it = effect.value.find("atk"); it != effect.value.end()) {
      if (const auto atk = wholeJsonNumber(*it)) target->atk = saturatingAdd(target->atk, *atk);
    }
    if (const auto it = effect.value.find("def"); it != effect.value.end()) {
      if (const auto def = wholeJsonNumber(*it)) target->def = saturatingAdd(target->def, *def);
    }
  } else if (const auto both = wholeJsonNumber(effect.value)) {
    target->atk = saturatingAdd(target->atk, *both);
    target->def = saturatingAdd(target->def, *both);
  }
  return Json{{"buffed", target->card->name}};
}

UnitRef ResponseManager::_liveTarget(const ChainLink& link) const {
  // A unit that left the board while the chain was built is no longer anything's target.
  if (!link.targetUnit || !gameState || !gameState->isOnBoard(*link.targetUnit)) return nullptr;
  return link.targetUnit;
}

std::string ResponseManager::_getPlayerName(Player player) const {
  if (!gameState) return std::string(kPlayerTable.name(player));
  return gameState->getPlayerState(player).name;
}

// The window is read again because the pass or activation just made may have closed it. In that
// case nothing is reported here, and listeners learn of it through onWindowClosed.
void ResponseManager::_reportPriority() {
  const auto window = chainManager.activeWindow();
  if (window && onPriorityChanged) onPriorityChanged(*window);
}

void ResponseManager::_send(const std::string& text) const { onLog.tagged(kResponseManagerTag, "{}", text); }

}  // namespace zv
