// The spells settled by a tally over both sides: Karmic Balance weighs both scrap piles, Joker's
// Gambit plays both decks' top five cards as poker hands.
#include "game/orchestration/spell_effect_executor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "game/core/models/per_player.h"
#include "game/core/models/player_state.h"
#include "game/core/rules/karma_balance.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"

namespace zv {
namespace {

// This is also the smallest deck the spell accepts. The size check at the start of
// _executePokerGambitEffect makes the unchecked begin() + 5 in GambitRevealedCards valid.
constexpr std::size_t kGambitHandSize = 5;
constexpr std::size_t kGambitCardsKept = 3;
constexpr const char* kKarmaHealVfx = "ability_heal_large";
constexpr const char* kKarmaDamageVfx = "ability_damage_large";
constexpr const char* kKarmaBalancedVfx = "default_damage";

// Every gambit text speaks from player 1's seat, whoever cast the spell.
const char* gambitSideName(Player side) { return side == Player::player1 ? "You" : "Enemy"; }

// The ten cards a gambit reveals, out of every deck and hand while it holds them. Whatever it has
// not dealt out when it ends (the match disposed of while the dialog is open, a failing dialog)
// goes back under its own deck: no card leaves the match.
class GambitRevealedCards {
 public:
  // Takes five cards off the front of each deck, so both decks must already hold at least that
  // many. The cards are copied before the erase, which invalidates the iterators.
  explicit GambitRevealedCards(GameState& state) : _state(state) {
    for (const Player side : {Player::player1, Player::player2}) {
      std::vector<CardRef>& deck = state.getPlayerState(side).deck;
      const auto end = deck.begin() + static_cast<std::ptrdiff_t>(kGambitHandSize);
      _cards[side].assign(deck.begin(), end);
      deck.erase(deck.begin(), end);
    }
  }
  GambitRevealedCards(const GambitRevealedCards&) = delete;  // it owns the cards it holds
  GambitRevealedCards& operator=(const GambitRevealedCards&) = delete;
  // A side already dealt out holds no cards any more, so only undealt cards go back here. As a
  // local of the coroutine, the object is also destroyed when a suspended gambit is dropped at one
  // of its co_awaits. This path does not shuffle.
  ~GambitRevealedCards() {
    returnToDeck(Player::player1);
    returnToDeck(Player::player2);
  }

  // The reference points at the live list, which dealOut empties. Read or copy the cards before
  // dealing that side out.
  const std::vector<CardRef>& of(Player side) const { return _cards[side]; }
  // Deals the side's cards out: those whose position `keep` names into its hand (the kept ones are
  // answered, in deck order), the others under its deck.
  std::vector<CardRef> dealOut(Player side, const std::vector<int>& keep) {
    PlayerState& state = _state.getPlayerState(side);
    std::vector<CardRef> kept;
    std::vector<CardRef>& cards = _cards[side];
    // The walk follows the cards, not `keep`, so the order of `keep` has no effect, and a repeated
    // or out-of-range position changes nothing. With keep {4, 0}, cards 0 and 4 go to the hand in
    // that order, and 1, 2 and 3 go to the end of the deck.
    for (std::size_t index = 0; index < cards.size(); ++index) {
      const bool chosen = std::find(keep.begin(), keep.end(), static_cast<int>(index)) != keep.end();
      (chosen ? state.hand : state.deck).push_back(cards[index]);
      if (chosen) kept.push_back(cards[index]);
    }
    // Emptying the list makes a second call for the same side do nothing, which the destructor
    // relies on.
    cards.clear();
    return kept;
  }
  // With nothing to keep, the whole side goes to the end of its deck in its old order.
  void returnToDeck(Player side) { dealOut(side, {}); }

 private:
  GameState& _state;
  PerPlayer<std::vector<CardRef>> _cards;
};

// Keeps the order of the cards, so a position in the poker hand is also a position in the revealed
// cards. The automatic pick and dealOut depend on that match.
std::vector<PokerCard> pokerHandOf(const std::vector<CardRef>& cards) {
  std::vector<PokerCard> hand;
  hand.reserve(cards.size());
  for (const CardRef& card : cards) hand.push_back(cardToPokerCard(card));
  return hand;
}

// "<name> (<rank><suit>)", joined by ", ".
std::string gambitHandText(const std::vector<PokerCard>& hand) {
  std::string text;
  for (const PokerCard& card : hand) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{} ({})", card.card->name, card.display());
  }
  return text;
}

}  // namespace

// Picks the dearest cards by cost and answers their positions, not the cards. Costs 2, 5, 3, 5, 1
// give positions 1, 3, 2: the stable sort leaves equal costs in deck order. Three cards or fewer
// are all returned.
std::vector<int> SpellEffectExecutor::_autoSelectBest3(const std::vector<PokerCard>& cards) {
  std::vector<int> positions(cards.size());
  for (std::size_t index = 0; index < cards.size(); ++index) positions[index] = static_cast<int>(index);
  const auto costOf = [&cards](int position) { return cards[static_cast<std::size_t>(position)].card->cost; };
  std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) { return costOf(a) > costOf(b); });
  if (positions.size() > kGambitCardsKept) positions.resize(kGambitCardsKept);
  return positions;
}

// Tells whether the local dialog's answer may replace the automatic pick. In a local match that
// needs player 1 to win and to be the human seat. In a networked match the winner must be this
// machine's human seat and not be played elsewhere.
bool SpellEffectExecutor::gambitAnswerCounts(Player winner) const {
  if (!isNetworked) return winner == Player::player1 && humanPlayer == Player::player1;
  return humanPlayer == winner && !(isPlayedElsewhere && isPlayedElsewhere(winner));
}

Task<void> SpellEffectExecutor::_executeKarmicBalanceEffect(const CardEffect& effect, const UnitRef& target) {
  if (!target) {
    _log("[SpellEffect] karmic_balance: No target (fizzle)");
    _message("  → Karmic Balance fizzled (no target)");
    co_return;
  }
  // The target was chosen earlier, so the cell is looked up again and the instance ids compared.
  // If the unit has left and another now stands there, the ids differ and the spell fizzles
  // instead of hitting the newcomer.
  const UnitRef unit = _gameState.unitAt(target->position);
  if (!unit || unit->instanceId != target->instanceId) {
    _log("[SpellEffect] karmic_balance: Target no longer exists (fizzle)");
    _message("  → Karmic Balance fizzled (target removed)");
    co_return;
  }
  // The spell itself already lies on its caster's scrap pile, so its own karma is in the tally.
  const std::int64_t p1 = karmaScore(_gameState.player1.scrapPile);
  const std::int64_t p2 = karmaScore(_gameState.player2.scrapPile);
  // The scores are added, not compared: 7 and -10 leave -3, so the target takes 3 damage, while 7
  // and -7 cancel out and the spell fizzles.
  const std::int64_t remainder = p1 + p2;
  onLog("[SpellEffect] karmic_balance: p1={}, p2={}, remainder={}", p1, p2, remainder);
  _message(fmt::format("  → Karma tally: P1={}, P2={}, remainder={}", p1, p2, remainder));
  const Position cell = unit->position;
  const std::string& name = unit->card->name;
  // Hit points are ints: a tally beyond them heals or hurts as much as hit points can tell.
  const int amount =
      static_cast<int>(std::min<std::int64_t>(remainder < 0 ? -remainder : remainder, std::numeric_limits<int>::max()));

  if (remainder > 0) {
    _playEffectVfx(effect, kKarmaHealVfx, cell);
    const int before = unit->hp;
    unit->heal(amount);
    // The gain is measured on the unit rather than taken from `amount`, so the message and the
    // hitsplat show what heal() really added.
    const int gain = unit->hp - before;
    _message(fmt::format("  → Karmic Balance healed {} for {} HP ({} → {})", name, gain, before, unit->hp));
    if (_hitsplats) _hitsplats->showHealing(gain, cell, unit->instanceId);
  } else if (remainder < 0) {
    _playEffectVfx(effect, kKarmaDamageVfx, cell);
    const int before = unit->hp;
    unit->takeRawDamage(amount);
    _message(fmt::format("  → Karmic Balance dealt {} psychic damage to {} ({} → {})", amount, name, before, unit->hp));
    if (_hitsplats) _hitsplats->showRawDamage(amount, cell, unit->instanceId);
    // The hitsplat has already been shown, while the unit was still on the board. The unit is
    // removed before the match is checked for its end, so that check sees the board without it.
    if (unit->hp < 1) {
      _message(fmt::format("  → {} was destroyed!", name));
      _gameState.removeUnit(unit);
      endMatchIfOver(_gameState);
    }
  } else {
    _log("[SpellEffect] karmic_balance: Remainder is 0, fizzle");
    _message("  → Karmic Balance fizzled (karma in perfect balance)");
    if (_vfx) _vfx->playVfx(kKarmaBalancedVfx, cell);
  }
  // Reached by all three outcomes, a zero tally included. The two target fizzles above return
  // before it.
  if (onStateChanged) onStateChanged();
}

Task<void> SpellEffectExecutor::_executePokerGambitEffect() {
  // Checked before a card is touched, so a fizzle leaves both decks in their old order.
  if (_gameState.player1.deck.size() < kGambitHandSize || _gameState.player2.deck.size() < kGambitHandSize) {
    _log("[SpellEffect] poker_gambit: Not enough cards in deck(s) (fizzle)");
    _message("  → Joker's Gambit fizzled (not enough cards in deck)");
    co_return;
  }
  GambitRevealedCards revealed(_gameState);
  PokerGambitState shown;
  shown.player1Hand = pokerHandOf(revealed.of(Player::player1));
  shown.player2Hand = pokerHandOf(revealed.of(Player::player2));
  shown.player1Result = evaluateHand(shown.player1Hand);
  shown.player2Result = evaluateHand(shown.player2Hand);
  shown.comparison = compareHands(shown.player1Result, shown.player2Result);
  shown.autoDismiss = false;
  const int comparison = shown.comparison;

  _message("  → Joker's Gambit reveals the top 5 cards!");
  _message("  Your hand: " + gambitHandText(shown.player1Hand));
  _message("  → " + shown.player1Result.description);
  _message("  Enemy hand: " + gambitHandText(shown.player2Hand));
  _message("  → " + shown.player2Result.description);
  // Logged while `revealed` still holds both hands; after dealOut these lists would be empty.
  if (_gameState.actionLog) {
    _gameState.actionLog->log(ActionCategory::effect, "Your hand: " + shown.player1Result.description,
                              GameActionExtras{.cards = revealed.of(Player::player1), .side = Player::player1});
    _gameState.actionLog->log(ActionCategory::effect, "Enemy hand: " + shown.player2Result.description,
                              GameActionExtras{.cards = revealed.of(Player::player2), .side = Player::player2});
  }

  if (comparison != 0) {
    // compareHands was given player 1's result first, so a positive comparison is a win for player
    // 1.
    const Player winner = comparison > 0 ? Player::player1 : Player::player2;
    const Player loser = opponentOf(winner);
    const char* who = gambitSideName(winner);
    _message(fmt::format("  → {} {}!", who, winner == Player::player1 ? "win" : "wins"));
    // The automatic pick is the starting value. It stands when there is no dialog, when the dialog
    // gives no selection, or when its answer does not count.
    std::vector<int> keep = _autoSelectBest3(winner == Player::player1 ? shown.player1Hand : shown.player2Hand);
    // All three parts are needed: without a callback to fetch the remote answer there is nothing
    // to wait for, and the choice is settled on this machine.
    const bool chosenElsewhere = isPlayedElsewhere && isPlayedElsewhere(winner) && onRemoteGambitAnswer;
    if (onPokerGambit) {
      const PokerGambitDialogResult answer = co_await onPokerGambit(shown);
      // The dialog is shown and awaited even when its answer will be dropped. A selection that is
      // present but empty does count: the winner then keeps nothing.
      if (!chosenElsewhere && gambitAnswerCounts(winner) && answer.selectedIndices) keep = *answer.selectedIndices;
    }
    if (chosenElsewhere) {
      // The winner's own machine chose; this one takes exactly that choice and none of its own.
      keep = co_await onRemoteGambitAnswer(winner, revealed.of(winner));
    } else if (onGambitAnswered) {
      // Rebuilds the choice in deck order, so the positions and cards reported match what dealOut
      // will do: keep {4, 0} is reported as {0, 4}. This has to run before dealOut empties the
      // list.
      std::vector<int> positions;
      std::vector<CardRef> chosen;
      for (std::size_t index = 0; index < revealed.of(winner).size(); ++index) {
        if (std::find(keep.begin(), keep.end(), static_cast<int>(index)) == keep.end()) continue;
        positions.push_back(static_cast<int>(index));
        chosen.push_back(revealed.of(winner)[index]);
      }
      onGambitAnswered(winner, positions, chosen);
    }
    const std::vector<CardRef> kept = revealed.dealOut(winner, keep);
    for (const CardRef& card : kept) _message(fmt::format("  → {} added {} to hand", who, card->name));
    if (!kept.empty() && _gameState.actionLog) {
      _gameState.actionLog->log(ActionCategory::card, fmt::format("{} added {} cards to hand", who, kept.size()),
                                GameActionExtras{.cards = kept, .side = winner});
    }
    revealed.returnToDeck(loser);
    // The shuffles come after both returns, so the revealed cards do not stay at the bottom. Both
    // use the match's random source, so the order, winner first, is part of the result.
    _gameState.random().shuffle(_gameState.getPlayerState(winner).deck);
    _gameState.random().shuffle(_gameState.getPlayerState(loser).deck);
    _message("  → Remaining cards shuffled back into decks");
  } else {
    _message("  → It's a tie! Both players draw 1 card.");
    // On a tie the dialog only shows the hands, and its answer is ignored.
    if (onPokerGambit) co_await onPokerGambit(shown);
    revealed.returnToDeck(Player::player1);
    revealed.returnToDeck(Player::player2);
    _gameState.random().shuffle(_gameState.player1.deck);
    _gameState.random().shuffle(_gameState.player2.deck);
    // The draw follows the shuffle, so a card just revealed can be drawn. A draw that yields
    // nothing is passed over without a message.
    for (const Player side : {Player::player1, Player::player2})
      if (_gameState.getPlayerState(side).drawCard()) _message(fmt::format("  → {} drew a card", gambitSideName(side)));
  }
  onLog("[SpellEffect] poker_gambit: Complete (comparison={})", comparison);
  if (onStateChanged) onStateChanged();
}

}  // namespace zv
