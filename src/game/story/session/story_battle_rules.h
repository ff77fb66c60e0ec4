#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random/random.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/player_state.h"
#include "game/orchestration/setup_executor.h"
#include "game/story/story_game_bridge.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class StoryController;

// The rules a story battle adds to its match: which computer opponent a scene names, the Flow and
// the opening hand the scene prescribes, when the story holds the board's input back, and who won.
namespace story_battle {

inline constexpr std::string_view kLogTag = "[StoryGameplay]";
// The opponent of a scene that names no known arcana.
inline constexpr std::string_view kFallbackPersonalityId = "arcana_00_the_fool";
// A forced hand leaves a deck of units that is filled up to this many cards.
inline constexpr std::size_t kBackfilledDeckSize = 60;
// What the deck backfill's generator is derived for from the match seed.
inline constexpr std::string_view kBackfillPurpose = "story:forced_hand_backfill";

// The personality id of a scene's opponent name, in any case: "magician" and "the_magician" are
// the Magician's, and a name the table lacks is the Fool's.
std::string personalityIdForOpponent(std::string_view opponent);

// Sets the side's Flow to `flow`, raising its maximum to it when lower.
void applyFlowOverride(PlayerState& side, int flow);

// A scene's Flow as a side's Flow: an amount beyond what a side can hold is held at the int range.
int flowOfScene(std::int64_t flow);

// What the forced opening hand did.
struct ForcedHandReport {
  std::vector<std::string> missingIds;
  // The ids the hand became, in order; empty when none was found and the hand stayed.
  std::vector<std::string> handIds;
  std::size_t removedFromDeck = 0;
  std::size_t deckSize = 0;
  bool backfilled = false;
};

// The scene's opening hand for one side: the first catalogue card of each id, in order, when at
// least one is found (missing ids are skipped); the deck keeps only unit cards without an extra
// cost to pay (and only one-tile ones when asked), and a deck left with 1 to 59 cards is filled up
// to 60 by repeating them in order, then shuffled with `shuffle`. Logs each step.
ForcedHandReport applyForcedStartingHand(const std::vector<std::string>& cardIds, const std::vector<CardRef>& allCards,
                                         PlayerState& side, bool singleTileOnly, Random& shuffle);

// The generator the backfill shuffles with: derived from the match seed, so a replayed match deals
// the same deck.
Random backfillRandom(const GameState& match);

// Whether a side has fallen: its champion or its castle is on the board with no hit points left.
bool hasSideFallen(const PlayerState& side);

// The battle's result for the story's player (player 1) once the match is over: a story action's
// forced outcome first, then the side the controller named the winner, then the board (player 2
// fallen while player 1 stands). Every other end, a draw included, is a defeat. None while the
// match is not over.
std::optional<bool> battleVictory(const GameState& match, std::optional<StoryForcedOutcome> forced,
                                  std::optional<Player> winner);

// What the story knows when the board is tapped.
struct StoryInputFacts {
  SetupSubPhase setupSubPhase = SetupSubPhase::complete;
  // The beat on show is ended by a player action, so the board must take it.
  bool beatAwaitsPlayerAction = false;
  bool storyInputLocked = false;
  bool gameFlowPaused = false;
  bool awaitingInput = false;
};

StoryInputFacts storyInputFacts(const StoryController& story, SetupSubPhase setupSubPhase);

// Whether the story holds a board tap back: never while a champion or castle is being placed or
// while the beat waits for the player's action; always during the lock after a battle-beat
// sequence that paused the game began; while such a sequence pauses the game, exactly while a line
// waits to be read.
bool isInputBlocked(const StoryInputFacts& facts);

}  // namespace story_battle

}  // namespace zv
