#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/random/random.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/socketed_card.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

inline constexpr int kSocketSlotCount = 5;
inline constexpr int kHandLimit = 6;
inline constexpr int kOpeningHandSize = 4;
inline constexpr int kStartingFlow = 3;
inline constexpr int kStartingMaxFlow = 10;
inline constexpr int kMulliganFlowCost = 1;
inline constexpr int kMulliganHandSize = 4;

// What a player's turn start reports back to the turn loop.
struct ZephynTurnResult {
  // The player ran out: the deck was empty and the maximum Flow had run down.
  bool playerOut = false;
};

// Told of every gold change of a side. The game state listens, to keep gold-scaled bonuses current.
class GoldListener {
 public:
  virtual void onGoldChanged(Player player) = 0;

 protected:
  ~GoldListener() = default;
};

// One side of a match: its cards (deck, hand, scrap pile), champion and castle, Flow and gold,
// the once-per-match mulligan and the five Zephyn Socket slots. The game state owns it for the
// whole match; the turn loop, executors, effect systems and the computer opponent change it in
// place. Refusals are values: null or a reason text, false, or a null card.
class PlayerState {
 public:
  using SocketSlot = std::shared_ptr<SocketedCard>;

  // The deck is shuffled by the match set-up before it is handed over; its first card is the top.
  PlayerState(Player player, std::string name, CardRef championCard, CardRef castleCard, std::vector<CardRef> deck);
  // Socketed cards and units are shared with the systems that act on them; a plain copy would
  // alias them (cloneWith copies them).
  PlayerState& operator=(const PlayerState&) = delete;
  PlayerState(PlayerState&&) = default;
  PlayerState& operator=(PlayerState&&) = default;

  // A deep copy for a cloned match: socketed cards are copied, the champion and castle become
  // `unitOf` of the originals, and no listener or observer comes along.
  template <typename UnitOf>
  PlayerState cloneWith(UnitOf&& unitOf) const {
    PlayerState copy(*this);
    copy.detachCopy(unitOf);
    return copy;
  }
  // Makes a member-by-member copy of a side the deep copy cloneWith gives, in place: for the copy
  // inside a cloned match, which is already made.
  template <typename UnitOf>
  void detachCopy(UnitOf&& unitOf) {
    _detach();
    championUnit = unitOf(championUnit);
    castleUnit = unitOf(castleUnit);
  }

  Player player;
  // The display name: the prefix of socket ids and the subject of the match's messages.
  std::string name;
  CardRef championCard;
  // Null means the game state's built-in castle.
  CardRef castleCard;
  std::vector<CardRef> deck;
  std::vector<CardRef> hand;
  // Newest last.
  std::vector<CardRef> scrapPile;
  UnitRef championUnit;
  UnitRef castleUnit;
  CardRef relicCard;
  int flow = 0;
  int maxFlow = 0;
  // Flow that the castle's and relic's game-start effects add once at the match start.
  int startingFlowBonus = 0;
  int cardsDrawnThisTurn = 0;
  bool isFirstTurn = true;
  bool hasUsedMulligan = false;
  // Index = slot index 0..4; empty slots are null.
  std::array<SocketSlot, kSocketSlotCount> socketSlots{};
  // Runs after every change of gold, for an observer outside the match (a screen, a test); not
  // copied into a clone.
  std::function<void()> onGoldChanged;
  // The game state that owns this side, told first of every gold change; null for a lone side.
  void setGoldListener(GoldListener* listener) { _goldListener = listener; }

  // Cards and resources.

  // Moves the top card of the deck to the hand; null, with nothing changed, when the deck is empty.
  CardRef drawCard();
  // Removes the first occurrence of that very card object from the hand and puts the card on the
  // scrap pile; the card reaches the pile also when the hand did not hold it.
  void discardCard(const CardRef& card);
  int gold() const { return _gold; }
  void addGold(int amount);
  // Takes what is there, never below 0; a negative amount takes nothing.
  void spendGold(int amount);
  // Takes what is there, never below 0; the result never rises above the maximum Flow.
  void spendFlow(int amount);
  // Pays 1 Flow, puts the hand back into the deck, shuffles it with `random` and draws 4.
  // Null on success, else the reason, with nothing changed.
  std::optional<std::string> mulligan(Random& random);
  // The cards above the hand limit of 6.
  int cardsToDiscard() const;
  // Moves the cards at these hand indices to the scrap pile, the highest index first so that the
  // lower ones still name their cards; a repeated index or one the hand does not reach is left
  // out. The cards in the order they went.
  std::vector<CardRef> discardAt(std::vector<int> indices);
  // The hand over its limit, trimmed from the newest card: the indices `discardAt` takes.
  std::vector<int> newestOverHandLimit() const;
  // The champion has been placed and has fallen.
  bool isDead() const;
  // The castle has been placed and has been destroyed.
  bool castleDestroyed() const;
  // False when an "on_play" effect of the card asks for more gold than the player holds.
  bool canPayEffectCosts(const CardModel& card) const;
  // The Flow economy of one turn start; `turn` is the game state's cycle number. The first call
  // keeps the opening Flow and only sets the maximum.
  ZephynTurnResult startZephynTurn(int turn);

  // Socket slots.

  // Moves `card` from the hand into the empty slot. A trigger card always goes face down, any
  // other card face up only when `faceUp` is true. False, with nothing changed, when the slot is
  // outside 0..4 or filled, or the hand does not hold that card object. Paying its cost is the
  // caller's work.
  bool socketCard(const CardRef& card, int slotIndex, int turnNumber, std::optional<bool> faceUp);
  // -1 when every slot is filled.
  int firstEmptySlotIndex() const;
  bool hasEmptySocketSlot() const;
  int occupiedSocketCount() const;
  int emptySocketCount() const;
  // The filled slots' cards, in slot order.
  std::vector<SocketSlot> getSocketedCards() const;
  // False when the slot is empty or its card cannot be switched.
  bool toggleSocketEnabled(int slotIndex);
  std::vector<SocketSlot> getReadyTriggers(int turn) const;
  std::vector<SocketSlot> getActiveContinuousSockets() const;
  void resetSocketsTurnState();
  // The shared battle phase arms every socketed card.
  void exitAllSocketCooldowns();

 private:
  friend class GameState;  // its private member-wise copy copies the sides before detaching them
  PlayerState(const PlayerState&) = default;
  // Gives the copy its own socketed cards and drops the listener and observer.
  void _detach();
  void _notifyGoldChanged();

  int _gold = 0;
  GoldListener* _goldListener = nullptr;
};

// The generator a mulligan shuffles with when the match has a shared seed: seeded with
// seed × 31 + the player's number, so that both peers of a networked match shuffle alike.
Random mulliganRandom(std::uint64_t matchSeed, Player player);

// The match set-up's opening: 4 cards each, dealt one at a time from player 1, then Flow 3 of 10.
void dealOpeningHands(PlayerState& player1, PlayerState& player2);

}  // namespace zv
