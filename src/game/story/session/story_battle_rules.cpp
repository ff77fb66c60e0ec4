/*
 * Holds the rules a story duel adds to a match: the opponent's personality, the flow, hand and
 * deck a side is given, the verdict, and when player input is held back. Nothing is remembered
 * between calls; the setup functions change the PlayerState they receive, while the verdict and
 * input checks only read. Input is judged in two steps: storyInputFacts copies the story's current
 * answers into plain values, and isInputBlocked decides from those alone.
 */
#include "game/story/session/story_battle_rules.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "game/game_state.h"
#include "game/story/story_controller.h"

namespace zv::story_battle {

namespace {

struct OpponentEntry {
  std::string_view name;
  std::string_view shortName;
  std::string_view personalityId;
};

// Names here must be in lower case, because only the name being looked up is lowered before the
// comparison.
constexpr OpponentEntry kStoryOpponents[] = {
    {"the_fool", "fool", "arcana_00_the_fool"},
    {"the_magician", "magician", "arcana_01_the_magician"},
    {"the_high_priestess", "high_priestess", "arcana_02_the_high_priestess"},
    {"the_empress", "empress", "arcana_03_the_empress"},
    {"the_emperor", "emperor", "arcana_04_the_emperor"},
    {"eris", "eris", "arcana_eris"},
};

// A unit card the forced-hand deck keeps: nothing further to pay for it, and one tile when asked.
bool keepsInForcedDeck(const CardModel& card, bool singleTileOnly) {
  if (!card.isUnit()) return false;
  // A missing cost counts as free, and below, a unit without stats passes the tile test.
  if (card.castCost && !card.castCost->isFreeCost()) return false;
  if (!singleTileOnly || !card.stats) return true;
  return card.stats->width == 1 && card.stats->height == 1;
}

std::string joinedIds(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) {
    if (!text.empty()) text += ", ";
    text += id;
  }
  return text;
}

}  // namespace

// Apart from case the match is exact: "The_Fool" and "fool" both find the first entry, while "the
// fool" with a space gets the fallback.
std::string personalityIdForOpponent(std::string_view opponent) {
  const std::string name = toLowerAscii(opponent);
  for (const OpponentEntry& entry : kStoryOpponents)
    if (name == entry.name || name == entry.shortName) return std::string(entry.personalityId);
  return std::string(kFallbackPersonalityId);
}

void applyFlowOverride(PlayerState& side, int flow) {
  side.flow = flow;
  // The maximum is raised but not lowered: from 5, a flow of 8 lifts it to 8, and a flow of 3
  // leaves it at 5.
  if (side.maxFlow < flow) side.maxFlow = flow;
}

int flowOfScene(std::int64_t flow) {
  // Clamping comes before the cast, so a value beyond the int range stops at the nearest limit
  // instead of wrapping.
  return static_cast<int>(
      std::clamp<std::int64_t>(flow, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Hand cards are looked up in `allCards`, so they need not be in the side's deck, and dealing them
// takes nothing out of it. An id given twice is dealt twice.
ForcedHandReport applyForcedStartingHand(const std::vector<std::string>& cardIds, const std::vector<CardRef>& allCards,
                                         PlayerState& side, bool singleTileOnly, Random& shuffle) {
  ForcedHandReport report;
  std::vector<CardRef> hand;
  for (const std::string& id : cardIds) {
    const auto found = std::find_if(allCards.begin(), allCards.end(),
                                    [&id](const CardRef& card) { return card != nullptr && card->id == id; });
    if (found == allCards.end()) {
      log::warning("{} WARNING: forceStartingHand card not found: {}", kLogTag, id);
      report.missingIds.push_back(id);
      continue;
    }
    hand.push_back(*found);
    report.handIds.push_back(id);
  }
  // When no id was found the side keeps its present hand; the deck is filtered either way.
  if (!hand.empty()) {
    side.hand = std::move(hand);
    log::info("{} Forced starting hand: {}", kLogTag, joinedIds(report.handIds));
  }

  std::vector<CardRef> kept;
  // Null entries are dropped too and count as removed.
  for (const CardRef& card : side.deck)
    if (card != nullptr && keepsInForcedDeck(*card, singleTileOnly)) kept.push_back(card);
  report.removedFromDeck = side.deck.size() - kept.size();
  if (report.removedFromDeck > 0)
    log::info("{} Removed {} non-unit cards from deck ({} remaining)", kLogTag, report.removedFromDeck, kept.size());

  // An empty deck stays empty: there is nothing to repeat, and the modulo below would divide by
  // zero.
  if (!kept.empty() && kept.size() < kBackfilledDeckSize) {
    const std::size_t distinct = kept.size();
    // `distinct` is fixed before the deck grows, so three kept cards A, B, C are repeated as A, B,
    // C, A and so on.
    for (std::size_t i = 0; kept.size() < kBackfilledDeckSize; ++i) kept.push_back(kept[i % distinct]);
    // Only a backfilled deck is shuffled; otherwise the kept cards stay in order and `shuffle` is
    // not drawn from.
    shuffle.shuffle(kept);
    report.backfilled = true;
    log::info("{} Backfilled deck to {} cards", kLogTag, kept.size());
  }
  side.deck = std::move(kept);
  report.deckSize = side.deck.size();
  return report;
}

// Derived from the match seed, so the same match gets the same generator each time.
Random backfillRandom(const GameState& match) { return Random::derive(match.context().seed(), kBackfillPurpose); }

// A missing champion or castle does not count as fallen.
bool hasSideFallen(const PlayerState& side) {
  return (side.championUnit != nullptr && side.championUnit->hp <= 0) ||
         (side.castleUnit != nullptr && side.castleUnit->hp <= 0);
}

std::optional<bool> battleVictory(const GameState& match, std::optional<StoryForcedOutcome> forced,
                                  std::optional<Player> winner) {
  // The first source that has an answer decides: a forced outcome, then the recorded winner, then
  // the board. If both sides have fallen on the board, the result is a defeat.
  if (match.phase != GamePhase::gameOver) return std::nullopt;
  if (forced) return *forced == StoryForcedOutcome::victory;
  if (winner) return *winner == Player::player1;
  return hasSideFallen(match.player2) && !hasSideFallen(match.player1);
}

StoryInputFacts storyInputFacts(const StoryController& story, SetupSubPhase setupSubPhase) {
  const StoryBeat* beat = story.currentBeat();
  return StoryInputFacts{.setupSubPhase = setupSubPhase,
                         .beatAwaitsPlayerAction = beat != nullptr && beat->dismissOnAction.has_value(),
                         .storyInputLocked = story.isStoryInputLocked(),
                         .gameFlowPaused = story.isGameFlowPaused(),
                         .awaitingInput = story.isWaitingForInput()};
}

// The order of the checks matters: placing the champion or castle, and a beat that is dismissed by
// an action, let input through even while the story holds a lock.
bool isInputBlocked(const StoryInputFacts& facts) {
  if (facts.setupSubPhase == SetupSubPhase::placeChampion || facts.setupSubPhase == SetupSubPhase::placeCastle)
    return false;
  if (facts.beatAwaitsPlayerAction) return false;
  if (facts.storyInputLocked) return true;
  // A pause alone does not block; it does so only while the story is waiting for input.
  if (facts.gameFlowPaused) return facts.awaitingInput;
  return false;
}

}  // namespace zv::story_battle
