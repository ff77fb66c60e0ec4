/*
 * Moves one player's cards between deck, hand, scrap pile and socket slots, and keeps that
 * player's gold, Flow and per-turn counters. The front of the deck is its top and the back of the
 * hand its newest card; drawing, discarding and the hand limit rely on this. addGold and spendGold
 * end by notifying the gold listeners, while Flow changes silently. A match deals the opening
 * hands first, which also sets the starting Flow, and then calls startZephynTurn for each of the
 * player's turns.
 */
#include "game/core/models/player_state.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "core/math/saturating.h"
#include "game/core/models/flow_system.h"

namespace zv {

namespace {

// A range that inverts (a negative stock) gives its lower bound.
int clampToStock(int value, int low, int high) { return high < low ? low : std::clamp(value, low, high); }

}  // namespace

PlayerState::PlayerState(Player player, std::string name, CardRef championCard, CardRef castleCard,
                         std::vector<CardRef> deck)
    : player(player),
      name(std::move(name)),
      championCard(std::move(championCard)),
      castleCard(std::move(castleCard)),
      deck(std::move(deck)) {}

// Returns null on an empty deck and changes nothing then, so callers can use the result as the
// stop sign. Each successful draw counts towards cardsDrawnThisTurn, opening hand and mulligan
// included, until startZephynTurn resets it.
CardRef PlayerState::drawCard() {
  if (deck.empty()) return nullptr;
  CardRef card = std::move(deck.front());
  deck.erase(deck.begin());
  hand.push_back(card);
  cardsDrawnThisTurn += 1;
  return card;
}

void PlayerState::discardCard(const CardRef& card) {
  // Takes out the first matching handle only, so a second copy of the card stays in the hand. A
  // card that is not in the hand still lands on the scrap pile.
  const auto it = std::find(hand.begin(), hand.end(), card);
  if (it != hand.end()) hand.erase(it);
  scrapPile.push_back(card);
}

void PlayerState::addGold(int amount) {
  _gold = saturatingAdd(_gold, amount);
  _notifyGoldChanged();
}

void PlayerState::spendGold(int amount) {
  // The current stock is the upper bound, so a negative amount cannot add gold: with 5 gold,
  // spending 8 leaves 0 and spending -3 leaves 5.
  _gold = clampToStock(saturatingSub(_gold, amount), 0, _gold);
  _notifyGoldChanged();
}

// Here the upper bound is maxFlow, so a negative amount gives Flow back up to the maximum: 3 of 10
// with -4 becomes 7.
void PlayerState::spendFlow(int amount) { flow = clampToStock(saturatingSub(flow, amount), 0, maxFlow); }

std::optional<std::string> PlayerState::mulligan(Random& random) {
  // Both refusals come before the first change, so a returned message means that Flow, hand and
  // deck are as they were.
  if (hasUsedMulligan) return "Already used mulligan";
  if (flow < kMulliganFlowCost) return fmt::format("Not enough Flow (need {})", kMulliganFlowCost);
  flow -= kMulliganFlowCost;
  // The old hand goes back before the shuffle, so its cards can be drawn again.
  deck.insert(deck.end(), hand.begin(), hand.end());
  hand.clear();
  random.shuffle(deck);
  for (int i = 0; i < kMulliganHandSize; ++i) {
    // A deck smaller than the new hand simply gives a shorter hand.
    if (!drawCard()) break;
  }
  hasUsedMulligan = true;
  return std::nullopt;
}

std::vector<CardRef> PlayerState::discardAt(std::vector<int> indices) {
  // Working from the highest index down keeps the lower ones valid, since an erase shifts only the
  // cards behind it. Indices 1, 3, 3 become 3, 1; without dropping the repeat, the card that moved
  // into place 3 would go as well.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<CardRef> gone;
  for (const int index : indices) {
    if (index < 0 || index >= static_cast<int>(hand.size())) continue;
    const auto at = hand.begin() + index;
    gone.push_back(*at);
    scrapPile.push_back(*at);
    hand.erase(at);
  }
  // The cards come back in the order they were removed, from the highest index to the lowest.
  return gone;
}

std::vector<int> PlayerState::newestOverHandLimit() const {
  std::vector<int> indices;
  // Draws append to the hand, so the highest indices are the newest cards. The list has
  // cardsToDiscard entries and can be passed to discardAt as it is.
  for (int index = static_cast<int>(hand.size()) - 1; index >= kHandLimit; --index) indices.push_back(index);
  return indices;
}

int PlayerState::cardsToDiscard() const { return std::max(0, static_cast<int>(hand.size()) - kHandLimit); }

// A champion that has not been placed yet does not count as dead.
bool PlayerState::isDead() const { return championUnit && championUnit->hp < 1; }

bool PlayerState::castleDestroyed() const { return castleUnit && castleUnit->hp < 1; }

bool PlayerState::canPayEffectCosts(const CardModel& card) const {
  return std::none_of(card.effects.begin(), card.effects.end(), [this](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onPlay && effect.costConfig && effect.costConfig->type == "pay_gold" &&
           effect.costConfig->amount > _gold;
  });
}

ZephynTurnResult PlayerState::startZephynTurn(int turn) {
  cardsDrawnThisTurn = 0;
  // The first turn sets only the maximum: there is no gain, and an empty deck is not punished.
  // Flow stays as it was dealt or as the mulligan left it.
  if (isFirstTurn) {
    isFirstTurn = false;
    maxFlow = calculateFlowCap(turn);
    return {};
  }
  const auto result = calculateFlowAtTurnStart(flow, maxFlow, turn, static_cast<int>(deck.size()));
  flow = result.flow;
  maxFlow = result.maxFlow;
  return {result.playerOut};
}

// The checks come before the card leaves the hand, so a false result leaves both hand and slots
// unchanged.
bool PlayerState::socketCard(const CardRef& card, int slotIndex, int turnNumber, std::optional<bool> faceUp) {
  if (slotIndex < 0 || slotIndex >= kSocketSlotCount) return false;
  if (socketSlots[slotIndex]) return false;
  const auto it = std::find(hand.begin(), hand.end(), card);
  if (!card || it == hand.end()) return false;
  hand.erase(it);
  const bool isTrigger = card->socketConfig && card->socketConfig->oneShot;
  // A one-shot card goes face down even when the caller asks for face up; other cards go face down
  // unless asked otherwise.
  const bool goesFaceUp = !isTrigger && faceUp.value_or(false);
  socketSlots[slotIndex] = std::make_shared<SocketedCard>(
      card, socketedCardId(player, slotIndex, turnNumber),
      SocketedCardOptions{.isEnabled = true, .isFaceUp = goesFaceUp}, player, slotIndex, turnNumber);
  return true;
}

int PlayerState::firstEmptySlotIndex() const {
  for (int i = 0; i < kSocketSlotCount; ++i) {
    if (!socketSlots[i]) return i;
  }
  return -1;
}

bool PlayerState::hasEmptySocketSlot() const { return firstEmptySlotIndex() >= 0; }

int PlayerState::occupiedSocketCount() const {
  return static_cast<int>(std::count_if(socketSlots.begin(), socketSlots.end(), [](const auto& s) { return !!s; }));
}

int PlayerState::emptySocketCount() const { return kSocketSlotCount - occupiedSocketCount(); }

std::vector<PlayerState::SocketSlot> PlayerState::getSocketedCards() const {
  std::vector<SocketSlot> cards;
  for (const auto& slot : socketSlots) {
    if (slot) cards.push_back(slot);
  }
  return cards;
}

bool PlayerState::toggleSocketEnabled(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= kSocketSlotCount || !socketSlots[slotIndex]) return false;
  // The result is whatever the socketed card's own toggle returns; the false above stands for a
  // bad index or an empty slot.
  return socketSlots[slotIndex]->toggleEnabled();
}

std::vector<PlayerState::SocketSlot> PlayerState::getReadyTriggers(int turn) const {
  std::vector<SocketSlot> ready;
  for (const auto& slot : socketSlots) {
    if (slot && slot->canTriggerOnTurn(turn)) ready.push_back(slot);
  }
  return ready;
}

std::vector<PlayerState::SocketSlot> PlayerState::getActiveContinuousSockets() const {
  std::vector<SocketSlot> active;
  for (const auto& slot : socketSlots) {
    if (slot && slot->isContinuous() && slot->isFaceUp) active.push_back(slot);
  }
  return active;
}

void PlayerState::resetSocketsTurnState() {
  for (const auto& slot : socketSlots) {
    if (!slot) continue;
    slot->triggersThisTurn = 0;
    slot->hasUsedIgnitionThisTurn = false;
  }
}

void PlayerState::exitAllSocketCooldowns() {
  for (const auto& slot : socketSlots) {
    if (slot) slot->isInCooldown = false;
  }
}

void PlayerState::_detach() {
  // Gives this state its own copies of the socketed cards, so that changes made here no longer
  // reach other holders of the old handles. The listeners are dropped too, so its gold changes
  // notify nobody.
  for (SocketSlot& slot : socketSlots)
    if (slot) slot = std::make_shared<SocketedCard>(*slot);
  onGoldChanged = nullptr;
  _goldListener = nullptr;
}

void PlayerState::_notifyGoldChanged() {
  // Runs after the new amount is stored, so both listeners read the updated gold. The listener
  // object is told before the callback, and either may be absent.
  if (_goldListener != nullptr) _goldListener->onGoldChanged(player);
  if (onGoldChanged) onGoldChanged();
}

Random mulliganRandom(std::uint64_t matchSeed, Player player) {
  // Gives the two sides different seeds from one match seed, the same on each run: seed 2 yields
  // 63 for player 1 and 64 for player 2. Unsigned arithmetic wraps for large seeds.
  return Random(matchSeed * 31u + static_cast<std::uint64_t>(playerNumber(player)));
}

void dealOpeningHands(PlayerState& player1, PlayerState& player2) {
  assert(player1.player == Player::player1 && player2.player == Player::player2);
  for (int i = 0; i < kOpeningHandSize; ++i) {
    player1.drawCard();
    player2.drawCard();
  }
  for (PlayerState* state : {&player1, &player2}) {
    state->flow = kStartingFlow;
    state->maxFlow = kStartingMaxFlow;
  }
}

}  // namespace zv
