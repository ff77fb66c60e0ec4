/*
 * Turns a card play into two stages that share the activation manager's current entry. The first
 * runs checks that change nothing, then takes the Flow and hit points due at once and queues the
 * card with its chosen targets. The second reads that entry back, branches on its kind, moves the
 * card out of the hand and edits the board, the scrap pile and the message list through the game
 * state. Since time passes between the two, the second stage looks again at whether tributes and
 * equip targets are still on the board. The entry is closed only after its kind has been carried
 * out.
 */
#include "game/orchestration/card_activation_executor.h"

#include <fmt/format.h>
#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

#include "core/math/saturating.h"
#include "core/text/enum_table.h"
#include "game/chain/chain_controller.h"
#include "game/core/systems/on_tribute_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/orchestration/item_system_executor.h"
#include "game/orchestration/spell_effect_executor.h"
#include "game/orchestration/summon_executor.h"

namespace zv {

namespace {

constexpr std::string_view kSacrificeVfx = "sacrifice_unit";

// A unit without a card, or whose card has no stats, counts as no structure, so callers need no
// null checks of their own.
bool isStructure(const UnitOnBoard& unit) { return unit.card && unit.card->stats && unit.card->stats->isStructure; }

// One shared word is enough, compared letter for letter. An empty `wanted` list gives false, which
// is why the required-subtype filter tests for emptiness first: without that test it would drop
// every unit.
bool sharesAny(const std::vector<std::string>& subtypes, const std::vector<std::string>& wanted) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& subtype) {
    return std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end();
  });
}

// A unit named twice is still one unit: it can be given up only once.
std::vector<UnitRef> distinctUnits(const std::optional<std::vector<UnitRef>>& units) {
  std::vector<UnitRef> distinct;
  if (!units) return distinct;
  for (const UnitRef& unit : *units) {
    // Null entries are skipped too, and the order of first mention is kept: A, null, B, A becomes
    // A, B.
    if (unit && std::find(distinct.begin(), distinct.end(), unit) == distinct.end()) distinct.push_back(unit);
  }
  return distinct;
}

// An unset result is what `startActivation` turns into its "Unknown card type" refusal.
std::optional<CardActivationType> activationTypeOf(const CardModel& card) {
  if (card.isUnit()) return CardActivationType::summon;
  if (card.type == "spell") return CardActivationType::spell;
  if (card.isItem()) return CardActivationType::equipment;
  if (card.type == "trap") return CardActivationType::trap;
  return std::nullopt;
}

// Words only the champion and structure exclusions. A filter on subtypes or hit points narrows the
// count shown beside this text but does not change the text, which then stays "units".
std::string tributeKind(const std::optional<CastCostFilter>& filter) {
  const bool champions = filter && filter->excludeChampion;
  const bool structures = filter && filter->excludeStructure;
  if (champions && structures) return "non-champion, non-structure units";
  if (champions) return "non-champion units";
  if (structures) return "non-structure units";
  return "units";
}

// Null when the player has no champion on the board. Both users accept that: the cost check then
// lets the play through and the payment takes nothing.
UnitRef firstChampion(const GameState& state, Player player) {
  for (const UnitRef& unit : state.getPlayerUnits(player))
    if (unit->category == UnitCategory::champion) return unit;
  return nullptr;
}

}  // namespace

CardActivationExecutor::CardActivationExecutor(GameState& gameState, CardActivationManager& activationManager,
                                               ChainController& chainController, VfxPlayer* vfx,
                                               SpellEffectExecutor& spellEffectExecutor,
                                               ItemSystemExecutor& itemSystemExecutor, HitsplatController* hitsplats)
    : _gameState(gameState),
      _activationManager(activationManager),
      _chainController(chainController),
      _vfx(vfx),
      _spellEffectExecutor(spellEffectExecutor),
      _itemSystemExecutor(itemSystemExecutor),
      _hitsplats(hitsplats) {}

// --- Starting a play -----------------------------------------------------------------------------

std::optional<std::string> CardActivationExecutor::startActivation(const CardRef& card, CardActivationTargets targets,
                                                                   ActivationSource source) {
  assert(card != nullptr);
  // The play is judged and paid for the side whose turn it is, whoever makes the call. That side
  // is stored with the activation, and the resolve step works from the stored one.
  const Player side = _gameState.currentPlayer;
  PlayerState& player = _gameState.getPlayerState(side);
  if (source == ActivationSource::hand && std::find(player.hand.begin(), player.hand.end(), card) == player.hand.end())
    return "Card not in hand";
  // An item must be affordable here as well, although its Flow is only taken when it resolves.
  const int cost = _gameState.getEffectiveCost(*card, side);
  if (player.flow < cost) return fmt::format("Not enough Flow (need {}, have {})", cost, player.flow);
  if (_gameState.phase != GamePhase::mainPhase) return "Can only play cards during Main Phase";
  // Compares card ids rather than card handles, so another copy of a hero already on the board is
  // refused too.
  if (card->isUnit() && card->stats && card->stats->isHeroUnit) {
    for (const UnitRef& unit : _gameState.getPlayerUnits(side))
      if (unit->card && unit->card->id == card->id) return "You already control a " + card->name;
  }
  if (card->hasCastCost()) {
    if (card->requiresTribute()) {
      const std::int64_t count = card->castCost->count;
      // Duplicates go before counting: for a tribute of 2, the same unit picked twice leaves 1 and
      // is refused.
      const std::vector<UnitRef> tributes = distinctUnits(targets.tributeUnits);
      if (tributes.empty()) return fmt::format("Card requires tribute - select {} units to sacrifice", count);
      if (static_cast<std::int64_t>(tributes.size()) < count)
        return fmt::format("Need {} tribute units (selected {})", count, tributes.size());
      // The choice comes from the caller, so each chosen unit must appear in the list this class
      // works out itself. That one test covers ownership, presence on the board and the card's
      // filter.
      const std::vector<UnitRef> valid = getValidTributeTargets(*card, side);
      for (const UnitRef& unit : tributes) {
        if (std::find(valid.begin(), valid.end(), unit) == valid.end())
          return unit->card->name + " cannot be tributed for this summon";
      }
    } else if (auto refusal = validateCastCost(*card, side)) {
      return refusal;
    }
  }
  // A summon without a cell is let through: its player picks the cell after the card has resolved.
  if (card->isUnit() && targets.targetPosition) {
    if (auto refusal = validateUnitPosition(*targets.targetPosition, *card)) return refusal;
  }
  // The type is settled before anything is paid, so a card of an unknown kind costs nothing.
  const std::optional<CardActivationType> type = activationTypeOf(*card);
  if (!type) return "Unknown card type";
  // An item started without a target passes this check and fizzles when it resolves.
  if (card->isItem() && targets.targetUnit && !targets.targetUnit->canEquipItem(*card))
    return "Target unit cannot equip this item";
  if (card->type == "spell") {
    if (auto refusal = validateSpellTargets(*card)) return refusal;
  }

  // An item pays its Flow when it is equipped; every other card pays now.
  if (!card->isItem()) player.spendFlow(cost);
  // From here on nothing returns a refusal, so any new check belongs above the Flow payment.
  // Otherwise a refused play would already have cost something.
  _payHpCost(*card, player);
  // `targets` is moved away here, so whatever reads it has to come earlier.
  _activationManager.startActivation(side, card, *type, std::move(targets));
  return std::nullopt;
}

// Subtracts from `hp` directly instead of dealing damage. The bound that keeps the champion alive
// is not tested here but in `validateCastCost`, so that check has to run before this one.
void CardActivationExecutor::_payHpCost(const CardModel& card, PlayerState& player) {
  if (!card.castCost || !card.castCost->requiresHpPayment()) return;
  const UnitRef champion = firstChampion(_gameState, player.player);
  if (!champion) return;
  const int amount = saturateToInt(card.castCost->count);
  champion->hp -= amount;
  if (_hitsplats != nullptr) _hitsplats->showRawDamage(amount, champion->position, champion->instanceId);
  _gameState.messages.push_back(fmt::format("  → Paid {} HP", amount));
}

// --- Checks --------------------------------------------------------------------------------------

std::vector<UnitRef> CardActivationExecutor::getValidTributeTargets(const CardModel& card, Player player) const {
  if (!card.requiresTribute()) return {};
  // Starts from the player's units and lets each part of the filter strike some out. A unit has to
  // pass every part that is set, and the order of the remaining units does not change.
  std::vector<UnitRef> units = _gameState.getPlayerUnits(player);
  if (!card.castCost->filter) return units;
  const CastCostFilter& filter = *card.castCost->filter;
  // The filter's owner word is not read: a tribute always comes from the caster's own units.
  const auto drop = [&units](const std::function<bool(const UnitOnBoard&)>& test) {
    units.erase(std::remove_if(units.begin(), units.end(), [&](const UnitRef& unit) { return test(*unit); }),
                units.end());
  };
  if (filter.excludeChampion) drop([](const UnitOnBoard& unit) { return unit.category == UnitCategory::champion; });
  if (filter.excludeStructure) drop([](const UnitOnBoard& unit) { return isStructure(unit); });
  // An empty list of required subtypes asks for nothing, the same as no list.
  if (filter.requiredSubtypes && !filter.requiredSubtypes->empty()) {
    drop([&filter](const UnitOnBoard& unit) {
      return !sharesAny(unit.card->effectiveUnitSubtypes(), *filter.requiredSubtypes);
    });
  }
  if (filter.excludedSubtypes && !filter.excludedSubtypes->empty()) {
    drop([&filter](const UnitOnBoard& unit) {
      return sharesAny(unit.card->effectiveUnitSubtypes(), *filter.excludedSubtypes);
    });
  }
  // Both limits are inclusive: with a minimum of 3 and a maximum of 5, units at 3, 4 and 5 hit
  // points remain.
  if (filter.minHp) drop([&filter](const UnitOnBoard& unit) { return unit.hp < *filter.minHp; });
  if (filter.maxHp) drop([&filter](const UnitOnBoard& unit) { return unit.hp > *filter.maxHp; });
  return units;
}

// The kinds of cost are tested one after another instead of as alternatives, so a cost that
// answers to several must meet them all, and the first shortfall is the one reported.
std::optional<std::string> CardActivationExecutor::validateCastCost(const CardModel& card, Player player) const {
  if (!card.castCost || card.castCost->isFreeCost()) return std::nullopt;
  const CastCost& cost = *card.castCost;
  if (cost.requiresUnitSacrifice()) {
    // Compared as a signed 64-bit number, because `cost.count` is signed and a mixed comparison
    // would turn a negative count into a huge one.
    const std::size_t have = getValidTributeTargets(card, player).size();
    if (static_cast<std::int64_t>(have) < cost.count)
      return fmt::format("Need {} {} to tribute (have {})", cost.count, tributeKind(cost.filter), have);
  }
  if (cost.requiresDiscard()) {
    // The played card itself cannot be discarded for its own cost.
    const std::int64_t have = static_cast<std::int64_t>(_gameState.getPlayerState(player).hand.size()) - 1;
    // With 3 cards in hand, the played one included, 2 are left to give: a cost of 2 passes and a
    // cost of 3 is refused.
    if (have < cost.count) return fmt::format("Need {} cards to discard (have {})", cost.count, have);
  }
  if (cost.requiresHpPayment()) {
    // Equality is refused as well, so that the payment leaves at least 1 hit point: a champion at
    // 5 can pay 4 but not 5.
    if (const UnitRef champion = firstChampion(_gameState, player); champion && cost.count >= champion->hp)
      return fmt::format("Not enough HP to pay (need {}, champion has {})", cost.count, champion->hp);
  }
  return std::nullopt;
}

std::optional<std::string> CardActivationExecutor::validateSpellTargets(const CardModel& card) const {
  if (card.type != "spell") return std::nullopt;
  const Player side = _gameState.currentPlayer;
  // The first effect whose precondition fails refuses the whole spell, even if its other effects
  // could work.
  for (const CardEffect& effect : card.effects) {
    // Card data can express the same board-wide damage in two ways, as its own keyword or as plain
    // damage with a group target. Both need the check.
    if (effect.effect == EffectKeyword::damageAllVisibleEnemies ||
        (effect.effect == EffectKeyword::damage && effect.target == EffectTarget::allVisibleEnemies)) {
      const std::vector<UnitRef> enemies = _gameState.getVisibleEnemyUnits(side);
      // Structures do not count as targets here. With no visible enemies at all `none_of` is true,
      // so the empty list is refused by the same test.
      if (std::none_of(enemies.begin(), enemies.end(), [](const UnitRef& unit) { return !isStructure(*unit); }))
        return "No visible enemy units to target";
    }
    // Healing the lowest ally needs a wounded unit just as healing all of them does. A board
    // without any allies is refused here too.
    if (effect.effect == EffectKeyword::healAllAllies || effect.effect == EffectKeyword::healLowestAlly) {
      const std::vector<UnitRef> allies = _gameState.getPlayerUnits(side);
      if (std::none_of(allies.begin(), allies.end(), [](const UnitRef& unit) { return unit->hp < unit->maxHp(); }))
        return "No damaged allies to heal";
    }
    // One short deck on either side is enough to refuse: 5 cards against 4 fails.
    if (effect.effect == EffectKeyword::pokerGambit &&
        (_gameState.player1.deck.size() < 5 || _gameState.player2.deck.size() < 5))
      return "Both players need at least 5 cards in their deck";
  }
  return std::nullopt;
}

std::optional<std::string> CardActivationExecutor::validateUnitPosition(const Position& position,
                                                                        const CardModel& card) const {
  // The match owner must set `summonExecutor` before a play names a cell, since there is no
  // fallback for a missing one.
  assert(summonExecutor != nullptr);
  return summonExecutor->validateUnitPosition(position, card);
}

// --- Resolving a play ----------------------------------------------------------------------------

std::optional<std::string> CardActivationExecutor::resolve() {
  // Held here: marking it resolved makes the next activation current.
  const CardActivationRef activation = _activationManager.currentActivation();
  if (!activation) return "No active activation";
  onLog("[CardActivationExecutor] resolve: {}, type: {}", activation->card->name,
        kCardActivationTypeTable.textForm(activation->type));
  // Only the summon branch fills this in. A fizzled item or a spell reports through the match's
  // messages and still returns unset.
  std::optional<std::string> result;
  switch (activation->type) {
    case CardActivationType::summon:
      result = _resolveUnitSummon(*activation);
      break;
    case CardActivationType::spell:
      _log("[CardActivationExecutor]   -> Resolving as spell");
      _resolveSpell(*activation);
      break;
    case CardActivationType::trap:
      _resolveTrap(*activation);
      break;
    case CardActivationType::equipment:
      _resolveItemEquip(*activation);
      break;
    case CardActivationType::ability:
    case CardActivationType::socket:
      // The match controller carries out a socket play itself; only its display ends here.
      break;
  }
  // Runs after a failed summon as well, so that a card which could not be placed does not stay
  // current and hold up the next activation.
  _activationManager.resolveCurrentActivation();
  return result;
}

std::optional<std::string> CardActivationExecutor::_resolveUnitSummon(const CardActivation& activation) {
  PlayerState& player = _gameState.getPlayerState(activation.player);
  const CardRef& card = activation.card;
  if (activation.requiresTribute()) {
    // The stored list is the caller's original one, so duplicates are removed again. Otherwise a
    // unit named twice would reach the loop twice.
    const std::vector<UnitRef> tributes = distinctUnits(activation.tributeUnits);
    onLog("[CardActivationExecutor] Paying tribute cost: {} units", tributes.size());
    // Lives only for this summon, so the `this` captured in its log callback cannot outlast the
    // executor.
    OnTributeSystem onTribute;
    onTribute.onLog = [this](const std::string& line) { _log(line); };
    for (const UnitRef& unit : tributes) {
      const CardRef& tributed = unit->card;
      // A unit that left the board since the play started can no longer be given up.
      if (!_gameState.isOnBoard(*unit)) {
        onLog("[CardActivationExecutor]   -> {} is no longer on the board", tributed->name);
        continue;
      }
      onLog("[CardActivationExecutor]   -> Sacrificing {} at {}", tributed->name, unit->position.toString());
      if (_vfx != nullptr) _vfx->playVfx(std::string(kSacrificeVfx), unit->position);
      // The tribute effects are worked out while the unit is still on the board and wearing its
      // items. Both are taken away further down.
      const OnTributeResult gift = onTribute.processOnTributeEffects(*unit);
      // Flow from a tribute stops at the maximum: at 9 of 10, a gain of 3 ends at 10. The sum
      // saturates first, so a huge gain cannot wrap round to a negative number.
      if (gift.flowGained > 0) player.flow = std::clamp(saturatingAdd(player.flow, gift.flowGained), 0, player.maxFlow);
      for (const std::string& message : gift.messages) {
        _gameState.messages.push_back(message);
        _logEffect(message, activation.player, tributed);
      }
      // Its items go with it to the scrap pile: no item card is left behind on a unit off the board.
      for (const auto& equipped : unit->equippedItems) player.scrapPile.push_back(equipped.second.card);
      unit->equippedItems.clear();
      _gameState.removeUnit(unit);
      _gameState.messages.push_back(fmt::format("{} tributed {}", player.name, tributed->name));
      _logEffect("Tributed " + tributed->name, activation.player, tributed);
    }
  }
  // The card leaves the hand before the placement is tried. After that, both the success and the
  // failure path have to give it a place.
  _removeFromHand(player, card);
  if (!activation.targetPosition) {
    // The player chooses the cell next; the unit arrives through the placement after a cast.
    _gameState.messages.push_back(fmt::format("{} casts {}", player.name, card->name));
    return std::nullopt;
  }
  assert(summonExecutor != nullptr);
  if (auto failure = summonExecutor->placeResolvedSummon(card, *activation.targetPosition, activation.player)) {
    // Paid for and out of the hand, the card lands on the scrap pile rather than nowhere.
    player.scrapPile.push_back(card);
    return failure;
  }
  return std::nullopt;
}

void CardActivationExecutor::_resolveSpell(const CardActivation& activation) {
  const CardRef& card = activation.card;
  PlayerState& player = _gameState.getPlayerState(activation.player);
  onLog("[SpellResolve] _resolveSpell called for {}", card->name);
  const std::optional<std::string> targetName =
      activation.targetUnit ? std::optional<std::string>(activation.targetUnit->card->name) : std::nullopt;
  onLog("[SpellResolve]   activation.targetUnit: {}", targetName.value_or("null"));
  // The discards are paid while the spell is still in the hand, because their indices count it. In
  // a hand of A, spell, B the index 2 means B; with the spell gone first, it would point past the
  // end.
  _payDiscardCost(activation, player);
  player.discardCard(card);
  _gameState.messages.push_back(fmt::format("{} cast {}", player.name, card->name));
  if (_gameState.actionLog) _gameState.actionLog->logSpell(card->name, targetName, activation.player, card);
  // The effects start first; the chain answers the cast after them.
  _spellEffectExecutor.startSpellEffects(activation);
  _chainController.onSpellCast(card, activation.player);
}

void CardActivationExecutor::_payDiscardCost(const CardActivation& activation, PlayerState& player) {
  if (!activation.discardedCardIndices) return;
  std::vector<int> indices = *activation.discardedCardIndices;
  // From the highest down, so that each removal leaves the lower indices pointing where they did.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  // `unique` only removes neighbouring equals, so it relies on the sort above: 1, 3, 3 becomes 3,
  // 3, 1 and then 3, 1. A repeated 3 would otherwise also discard the card that slid into that
  // place.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (const int index : indices) {
    // Indices outside the present hand are passed over, and no other card is taken instead.
    if (index < 0 || index >= static_cast<int>(player.hand.size())) continue;
    // Held by value, because a reference into the hand would no longer name this card after the
    // erase.
    const CardRef discarded = player.hand[static_cast<std::size_t>(index)];
    // The spell pays with other cards: it goes to the pile as the spell, not as its own cost.
    if (discarded == activation.card) continue;
    player.hand.erase(player.hand.begin() + index);
    player.scrapPile.push_back(discarded);
    onLog("[SpellResolve] Discarded {} as cast cost", discarded->name);
    _gameState.messages.push_back(fmt::format("  → Discarded {}", discarded->name));
  }
}

void CardActivationExecutor::_resolveTrap(const CardActivation& activation) {
  const CardRef& card = activation.card;
  PlayerState& player = _gameState.getPlayerState(activation.player);
  // No tile receives a trap played this way, so its card goes to the scrap pile.
  player.discardCard(card);
  _gameState.messages.push_back(fmt::format("{} set {}", player.name, card->name));
  if (_gameState.actionLog) _gameState.actionLog->logSocket(card->name, false, activation.player, card);
}

void CardActivationExecutor::_resolveItemEquip(const CardActivation& activation) {
  const CardRef& item = activation.card;
  PlayerState& player = _gameState.getPlayerState(activation.player);
  onLog("[ItemResolve] _resolveItemEquip called for {}", item->name);
  const UnitRef& unit = activation.targetUnit;
  // Both fizzles come before any payment in this method, since `_fizzleItem` takes the Flow
  // itself. Calling it further down would charge the player twice.
  if (!unit) return _fizzleItem(activation, player, "fizzled (no target)");
  // A unit that has left the board would carry the item off with it.
  if (!_gameState.isOnBoard(*unit) || !unit->canEquipItem(*item))
    return _fizzleItem(activation, player, "fizzled (invalid target)");

  const std::int64_t equipCost = item->itemConfig ? item->itemConfig->equipCost : 0;
  // The equip cost is added to the effective cost in 64 bits and then brought into range: 3 plus 2
  // spends 5.
  player.spendFlow(saturateToInt(_gameState.getEffectiveCost(*item, player.player) + equipCost));
  _removeFromHand(player, item);
  const int slot = unit->findSlotForItem(*item);
  // By now the Flow is spent and the card is out of the hand, so both failures below must put it
  // on the scrap pile or it would be in no place at all.
  if (slot < 0) {
    player.scrapPile.push_back(item);
    _gameState.messages.push_back(fmt::format("{} cast {} - fizzled (no slot)", player.name, item->name));
    return;
  }
  if (!unit->equipItem(item, slot)) {
    player.scrapPile.push_back(item);
    _gameState.messages.push_back(fmt::format("{} cast {} - failed to equip", player.name, item->name));
    return;
  }
  // The bonuses are rebuilt only once the item sits in its slot, and before its equip effects run,
  // so those effects meet a unit that already counts the new item.
  unit->recalculateItemBonuses(_gameState.isSunPhase());
  if (_vfx != nullptr) _vfx->playVfx(item->equipVfxId().value_or(std::string(kDefaultEquipVfx)), unit->position);
  _gameState.messages.push_back(fmt::format("{} equipped {} to {}", player.name, item->name, unit->card->name));
  _logEffect(fmt::format("Equipped {} to {}", item->name, unit->card->name), activation.player, item);
  _itemSystemExecutor.executeItemEquipEffects(*item, *unit);
}

void CardActivationExecutor::_fizzleItem(const CardActivation& activation, PlayerState& player,
                                         const std::string& reason) {
  const CardRef& item = activation.card;
  // Only the effective cost is taken, not the extra equip cost. For an item of 3 plus 2, a lost
  // target costs 3 while a missing slot, found later, costs 5.
  player.spendFlow(_gameState.getEffectiveCost(*item, player.player));
  player.discardCard(item);
  _gameState.messages.push_back(fmt::format("{} cast {} - {}", player.name, item->name, reason));
}

void CardActivationExecutor::_removeFromHand(PlayerState& player, const CardRef& card) {
  // Removes at most one entry, so a second entry that compares equal stays in the hand.
  const auto found = std::find(player.hand.begin(), player.hand.end(), card);
  if (found != player.hand.end()) player.hand.erase(found);
}

void CardActivationExecutor::_logEffect(const std::string& text, Player player, const CardRef& card) const {
  if (_gameState.actionLog) _gameState.actionLog->logEffect(text, player, card);
}

void CardActivationExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
