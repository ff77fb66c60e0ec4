#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "data/saved_deck.h"
#include "game/unified/unified_game_controller.h"
#include "models/card_model.h"
#include "online/networked_match.h"
#include "support/silent_match_audio.h"

// What the networked match suites stand on: a small catalogue that deals full random decks, saved
// decks in memory, and sources that build real controllers on the suite's clock, with knobs for a
// slow or failing step.
namespace zv::test {

// 25 units, 15 spells, 6 items, 6 sockets, three champions ("hero_Alder", "hero_Birch",
// "hero_Cedar"), two castles ("castle_keep", "castle_tower") and two relics ("relic_orb",
// "relic_crown").
std::vector<CardRef> networkedTestCatalogue();

// The catalogue above with quick, hard-hitting units and frail champions: two computers end a
// match in a few turns.
std::vector<CardRef> quickNetworkedCatalogue();

// What a computer on this machine's seat does not do for itself before the first turn, done as the
// person would: the hand kept, then the champion and the castle on the first cells offered.
void startLocalSeat(UnifiedGameController& controller);

// What this machine alone waits on and the other machine or the server never hears of, answered
// as the person would: a response window it holds priority in is passed and the standby ended.
// True when it answered one.
bool answerLocalWaits(UnifiedGameController& controller);

// The knobs of the sources below; the suite changes them before the match begins.
struct NetworkedTestWorld {
  explicit NetworkedTestWorld(Scheduler& scheduler) : scheduler(scheduler) {}

  Scheduler& scheduler;
  std::vector<CardRef> catalogue = networkedTestCatalogue();
  std::map<std::int64_t, SavedDeck> decks;
  std::optional<std::string> deckFailure;
  std::int64_t cardPoolDelayMs = 0;
  std::int64_t initializeDelayMs = 0;
  std::optional<Json> avatar;
  // The personality catalogue the controllers read; null: none.
  AIPersonalityManager* personalities = nullptr;
  std::vector<std::shared_ptr<UnifiedGameController>> built;
  // The controller's remote player controller as it stood when its initialisation began.
  std::vector<bool> remoteWiredAtInitialize;

  NetworkedMatchSources sources();
};

}  // namespace zv::test
