#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_personality_manager.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"

// A computer-versus-computer match with nothing on screen: one virtual clock, one match owner, two
// computer opponents with their personalities, the turn loop wired as the match controller wires
// it. What every match reads (cards, decks, personalities) is loaded once, before any match, and
// only read afterwards, so matches may run on several threads at once.
//
//   const auto catalogue = test::HeadlessCatalogue::load();
//   const test::HeadlessMatchResult result = test::playHeadlessMatch(*catalogue, {.seed = 4});
namespace zv::test {

// One starter deck as a match is handed it.
struct HeadlessDeck {
  std::string name;
  CardRef champion;
  CardRef castle;
  CardRef relic;
  std::vector<CardRef> cards;
};

struct HeadlessCatalogue {
  std::vector<CardRef> cards;
  std::vector<CardRef> tokens;
  CardRef wall;
  std::vector<HeadlessDeck> decks;
  std::unique_ptr<AIPersonalityManager> personalities;

  // The shipped cards, the six starter decks and the shipped personalities. Installs and restores
  // process-wide services while it loads: call it before any match thread starts.
  static std::shared_ptr<const HeadlessCatalogue> load();
};

struct HeadlessMatchOptions {
  std::uint64_t seed = 1;
  // Null: the computer opponent's own defaults.
  AIPersonalityRef player1{};
  AIPersonalityRef player2{};
  // Indices into the catalogue's decks; unset: picked from the seed.
  std::optional<std::size_t> deck1{};
  std::optional<std::size_t> deck2{};
  // Past this turn the match stops, capped.
  int turnCap = 150;
  // Keep the match's message list in the result and write the engine's log to the process log.
  bool traced = false;
};

struct HeadlessMatchResult {
  // Unset on a draw or a capped match.
  std::optional<Player> winner{};
  bool draw = false;
  bool capped = false;
  int turns = 0;
  // How the match ended ("<name>'s Champion was defeated!", …); empty when it did not.
  std::string reason;
  // The match's message list at its end, kept only when asked for.
  std::vector<std::string> messages;
  // Each main phase (`processTurn`) and each battle-unit turn (`processBattleUnit`) a computer
  // opponent played, with the CPU time of the thread that played it, in microseconds.
  std::vector<double> mainPhaseMicros;
  std::vector<double> battleUnitMicros;
  // Every action both sides reported, then the match's message list.
  std::uint64_t actionLogHash = 0;
  std::uint64_t fingerprint = 0;
  std::size_t actions = 0;
  // "Exception during" lines the computer opponents logged while this match ran on its thread.
  std::vector<std::string> exceptionLines;
  // An error that escaped the turn loop; empty when none did.
  std::string failure;

  int decisions() const { return static_cast<int>(mainPhaseMicros.size() + battleUnitMicros.size()); }
  // Ended with a winner or a draw, before the cap, with nothing thrown or logged as an exception.
  bool clean() const { return !capped && (winner || draw) && exceptionLines.empty() && failure.empty(); }
};

HeadlessMatchResult playHeadlessMatch(const HeadlessCatalogue& catalogue, const HeadlessMatchOptions& options);

// Sends the process log's "Exception during" lines to the match running on the writer's thread, and
// mutes the console and the computer opponents' decision log, for as long as it lives; then the
// console, the decision log's level and the sinks are as it found them, so the suites that run after
// it in the same process hear what they listen for. Made before the match threads start.
class ScopedHeadlessLogWatch {
 public:
  ScopedHeadlessLogWatch();
  ScopedHeadlessLogWatch(const ScopedHeadlessLogWatch&) = delete;  // restores the log once
  ScopedHeadlessLogWatch& operator=(const ScopedHeadlessLogWatch&) = delete;
  ~ScopedHeadlessLogWatch();

 private:
  bool _consoleWas = true;
  AILogLevel _aiLevelWas = AILogLevel::quiet;
  std::uint64_t _sink = 0;
};

// The same watch kept for the rest of the process's life (the match runner's whole run); installed
// once however often it is called.
void installHeadlessLogWatch();

// The hash a match's actions are compared by, as the runner takes it: FNV-1a 64 over the JSON text of
// every reported action, then over each line of the match's message list.
std::uint64_t actionLogHash(const std::vector<Json>& actions, const std::vector<std::string>& messages);

}  // namespace zv::test
