#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/json/json.h"
#include "core/random/random.h"
#include "game/story/story_script.h"

// The computer opponents that the world map's duels are fought against, read from one JSON file
// per opponent under "assets/ai_decks/". The files are data only: nothing writes them back.
//
// Reading is lenient about numbers and strict about kinds: an integer field takes any number and
// truncates it toward zero (2.9 is 2), a real field takes any number, null counts as absent, and a
// present value of the wrong kind fails the whole file with a JsonTypeError. Unknown keys are
// ignored.
namespace zv {

// Card id → copies (or item id → count), in the order the ids were first met.
using IdCounts = tsl::ordered_map<std::string, std::int64_t>;

// One possible drop of a won duel.
struct DuelDrop {
  std::string id{};
  std::int64_t count = 1;
  // 1 or more always drops, without drawing a number.
  double chance = 1.0;

  static DuelDrop fromJson(const Json& json);
  bool operator==(const DuelDrop&) const = default;
};

// What one roll of a duel's rewards yielded.
struct DuelRewardRoll {
  IdCounts cards{};
  IdCounts items{};
  std::int64_t money = 0;

  bool operator==(const DuelRewardRoll&) const = default;
};

// What winning a duel can yield: the money every time, and each drop by its chance.
struct DuelRewards {
  std::int64_t money = 0;
  std::vector<DuelDrop> items{};
  std::vector<DuelDrop> cards{};

  static DuelRewards fromJson(const Json& json);
  // Draws only from `random`, and only for drops whose chance is below 1: the item drops first,
  // then the card drops, each in list order. Drops of one id add up, in the order of first drops.
  DuelRewardRoll roll(Random& random) const;
  bool operator==(const DuelRewards&) const = default;
};

// One computer opponent's duel: its side of the board, its personality, the story beats played
// during and after the match, and what a win is worth. The display "name" of a file must be a
// text but is not kept.
struct AiDeck {
  std::string id = "?";
  std::int64_t duelLevel = 1;
  // Factor on the experience that a win grants.
  double bonusExpModifier = 1.0;
  // A personality id of the computer-opponent catalogue; none leaves the choice to the duel host.
  std::optional<std::string> personality{};
  std::string champion{};
  std::string castle{};
  std::optional<std::string> relic{};
  // Read from a list of {"id", "count"}: an entry without an id is skipped, the count defaults to
  // 1, and a repeated id keeps its last count in the place of its first appearance.
  IdCounts cards{};
  std::vector<BattleBeat> battleBeats{};
  std::optional<PostBattleBeats> postBattleBeats{};
  // None: a win grants experience only.
  std::optional<DuelRewards> rewards{};

  static AiDeck fromJson(const Json& json);
  bool operator==(const AiDeck&) const = default;
};

// Deck id → deck, in the order ids were first stored.
using AiDeckCatalog = tsl::ordered_map<std::string, AiDeck>;

// Every ".json" asset under "assets/ai_decks/" (sub-folders included) of the process-wide asset
// bundle, in listing order; a later file with a stored id replaces that deck in its place. A file
// that cannot be read, decoded or built is skipped without a word, so this never fails. Each call
// reads the files again.
Task<AiDeckCatalog> loadAiDeckCatalog();

}  // namespace zv
