/*
 * Builds, saves, restores and clones the seeded state a match runs on. A save holds no generator
 * internals: it records the seed, the number of draws each generator has made and the id count,
 * and restoring replays those numbers. Positions are stored by index, so saving, restoring and
 * both JSON directions rely on MatchGenerators::forEach visiting in the same order.
 */
#include "game/match/match_context.h"

#include <string>

#include "game/core/models/player_state.h"

namespace zv {
namespace {

constexpr const char* kSavedRecord = "match context";

// A count or seed: an integer of at least 0.
std::uint64_t readCount(const std::string& path, const Json* value) {
  if (value == nullptr) throw JsonTypeError(kSavedRecord, path, "integer", "nothing");
  // A non-negative integer is accepted whether the JSON value holds it as signed or unsigned; -1
  // and 2.0 both throw.
  if (!value->is_number_unsigned() && !(value->is_number_integer() && value->get<std::int64_t>() >= 0))
    throw JsonTypeError(kSavedRecord, path, "integer", jsonKindName(*value));
  return value->get<std::uint64_t>();
}

// Null covers both a missing key and a parent that is not an object, which readCount() reports as
// "nothing". The pointer refers into `json`, so it is valid only as long as that value is.
const Json* member(const Json& json, const char* key) {
  if (!json.is_object()) return nullptr;
  const auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

}  // namespace

MatchGenerators::MatchGenerators(std::uint64_t seed)
    : match(seed),
      berserk(Random::derive(seed, kBerserkPurpose)),
      endOfBattle(Random::derive(seed, kEndOfBattlePurpose)),
      hostileTokens(Random::derive(seed, kHostileTokenPurpose)),
      ai{Random::derive(seed, kAiPlayer1Purpose), Random::derive(seed, kAiPlayer2Purpose)},
      mulligan{mulliganRandom(seed, Player::player1), mulliganRandom(seed, Player::player2)} {}

Json SavedMatchContext::toJson() const {
  Json generators = Json::object();
  std::size_t index = 0;
  // A throwaway set of generators supplies the names in visiting order. at() throws if forEach
  // ever visits more generators than the array has room for.
  MatchGenerators().forEach(
      [&](std::string_view name, const Random&) { generators[std::string(name)] = generatorPositions.at(index++); });
  return Json{{"seed", seed}, {"ids", idCount}, {"generators", std::move(generators)}};
}

SavedMatchContext SavedMatchContext::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonTypeError(kSavedRecord, "", "map", jsonKindName(json));
  SavedMatchContext saved;
  saved.seed = readCount("seed", member(json, "seed"));
  saved.idCount = readCount("ids", member(json, "ids"));
  const Json* generators = member(json, "generators");
  if (generators == nullptr || !generators->is_object())
    throw JsonTypeError(kSavedRecord, "generators", "map", generators ? jsonKindName(*generators) : "nothing");
  std::size_t index = 0;
  MatchGenerators().forEach([&](std::string_view name, const Random&) {
    // The key also goes into the error path, so a bad entry is reported as, say,
    // "generators.berserk".
    const std::string key(name);
    saved.generatorPositions.at(index++) = readCount("generators." + key, member(*generators, key.c_str()));
  });
  return saved;
}

MatchContext::MatchContext(std::uint64_t seed, std::shared_ptr<log::Sink> logSink, Scheduler* scheduler)
    : _seed(seed), _generators(seed), _log(std::move(logSink)), _scheduler(scheduler) {}

void MatchContext::reseed(std::uint64_t seed) {
  _seed = seed;
  _generators = MatchGenerators(seed);
}

SavedMatchContext MatchContext::save() const {
  SavedMatchContext saved{.seed = _seed, .idCount = _ids.count()};
  std::size_t index = 0;
  _generators.forEach(
      [&](std::string_view, const Random& random) { saved.generatorPositions.at(index++) = random.position(); });
  return saved;
}

void MatchContext::restore(const SavedMatchContext& saved) {
  reseed(saved.seed);
  std::size_t index = 0;
  // Reseeding has put each generator back at its start, so a saved position of 5 means skipping 5
  // draws. Without the reseed the skip would be added to the draws already made.
  _generators.forEach([&](std::string_view, Random& random) { random.discard(saved.generatorPositions.at(index++)); });
  _ids = MatchIds(saved.idCount);
}

MatchContext MatchContext::cloneWith(std::shared_ptr<log::Sink> logSink, Scheduler* scheduler) const {
  MatchContext copy(*this);
  // The new channel takes over the lowest level, so a clone filters its lines as the source does
  // even though they go to another sink.
  copy._log = log::Channel(std::move(logSink), _log.lowestLevel());
  copy._scheduler = scheduler;
  return copy;
}

}  // namespace zv
