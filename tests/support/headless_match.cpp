/*
 * Plays whole matches between two computer opponents on a virtual clock and reduces each to a
 * result with its outcome, timings and hashes. The catalogue is loaded first and then shared
 * read-only, while each match builds its own scheduler, manager and opponents. Callbacks on the
 * turn manager hand the main phases and battle units to the right opponent, and draining the
 * scheduler plays the match to its end. A thread-local pointer ties logged exception lines to the
 * match on that thread, which works only while a log watch is installed.
 */
#include "support/headless_match.h"

#include <time.h>

#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/async/task.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/models/wall_card.h"
#include "game/fingerprint_cross_check.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "services/card_loader_service.h"
#include "support/effect_fixture.h"
#include "support/starter_decks.h"
#include "support/test_paths.h"
#include "vfx/vfx_database.h"

namespace zv::test {
namespace {

constexpr std::string_view kHeadlessExceptionMark = "Exception during";

// The match being played on this thread, whose result takes the log's exception lines.
thread_local HeadlessMatchResult* tHeadlessCurrent = nullptr;

// Runs on the thread that writes the line, so the thread-local pointer picks the right match
// without a lock. Lines written where no match is running are dropped.
class HeadlessLogWatch final : public log::Sink {
 public:
  void write(log::Level, std::string_view line) override {
    if (tHeadlessCurrent && line.find(kHeadlessExceptionMark) != std::string_view::npos)
      tHeadlessCurrent->exceptionLines.emplace_back(line);
  }
  bool accepts(log::Level level) const override { return level == log::Level::Error; }
};

// Finishes at once, for callbacks that must return a task but have nothing to wait for.
Task<void> headlessDone() { co_return; }

// The CPU time this thread has used, in microseconds.
double headlessThreadMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // Two seconds and 500,000 nanoseconds give 2,000,500 microseconds.
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// FNV-1a 64 over the text, one record after another.
class HeadlessHash {
 public:
  void add(std::string_view text) {
    for (const char c : text) _mix(static_cast<unsigned char>(c));
    // The closing byte marks where a record ends, so "ab" then "c" hashes differently from "a"
    // then "bc".
    _mix(0x1e);
  }
  std::uint64_t value() const { return _value; }

 private:
  void _mix(unsigned char byte) {
    // The order matters: XOR first, then multiply, with the product wrapping at 64 bits. Changing
    // it would change all the hashes.
    _value ^= byte;
    _value *= 0x100000001b3ULL;
  }
  std::uint64_t _value = 0xcbf29ce484222325ULL;
};

// Returns null for an unknown id. A deck's champion, castle or relic may thus be null, whereas a
// missing card in its list throws.
CardRef headlessCard(const std::vector<CardRef>& cards, std::string_view id) {
  for (const CardRef& card : cards)
    if (card->id == id) return card;
  return nullptr;
}

// One deck's cards in the order the deck lists them; the set-up shuffles them.
HeadlessDeck headlessDeck(const std::vector<CardRef>& cards, const StarterDeck& deck) {
  HeadlessDeck out{.name = deck.name,
                   .champion = headlessCard(cards, deck.champion),
                   .castle = headlessCard(cards, deck.castle),
                   .relic = headlessCard(cards, deck.relic),
                   .cards = {}};
  for (const auto& [id, copies] : deck.cards) {
    const CardRef card = headlessCard(cards, id);
    if (!card) throw std::runtime_error(std::string("starter deck card not in the catalogue: ") + id);
    // An entry with 3 copies adds the same card reference three times.
    for (int copy = 0; copy < copies; ++copy) out.cards.push_back(card);
  }
  return out;
}

// The turn loop, run until the game is over or the match is disposed of; an error that escapes is
// kept as the match's failure.
Task<void> headlessRunLoop(GameManager& manager, HeadlessMatchResult& result) {
  try {
    auto loop = manager.startTurnProcessing();
    co_await std::move(loop);
  } catch (const std::exception& error) {
    result.failure = error.what();
  } catch (...) {
    result.failure = "unknown error";
  }
}

}  // namespace

std::shared_ptr<const HeadlessCatalogue> HeadlessCatalogue::load() {
  auto catalogue = std::make_shared<HeadlessCatalogue>();
  const auto assets = std::make_shared<FileAssetBundle>(sourceRoot());
  // The card files as the game's catalogue would hold them, without a database in between.
  catalogue->cards = CardLoaderService::readCardAssets(*assets);
  for (const CardRef& card : catalogue->cards)
    if (card->isToken()) catalogue->tokens.push_back(card);
  catalogue->wall = headlessCard(catalogue->cards, kWallCardId);
  for (const StarterDeck& deck : starterDecks()) catalogue->decks.push_back(headlessDeck(catalogue->cards, deck));

  catalogue->personalities = std::make_unique<AIPersonalityManager>();
  // The personalities are read through the process-wide bundle, so this one is installed for the
  // load and the previous one put back after it.
  const auto previous = AssetBundle::setInstance(assets);
  {
    log::ScopedCapture quiet;
    VirtualScheduler scheduler;
    // Drives the load to its end here, so the catalogue is complete when it is returned.
    runToCompletion(scheduler, catalogue->personalities->loadAll());
  }
  AssetBundle::setInstance(previous);
  return catalogue;
}

// The old console and log settings are saved by the initialisers, before the body changes them.
ScopedHeadlessLogWatch::ScopedHeadlessLogWatch()
    : _consoleWas(log::Logger::instance().consoleEnabled()), _aiLevelWas(AIDecisionLogger::logLevel()) {
  log::Logger::instance().setConsoleEnabled(false);
  AIDecisionLogger::setLogLevel(AILogLevel::quiet);
  _sink = log::Logger::instance().addSink(std::make_shared<HeadlessLogWatch>());
}

ScopedHeadlessLogWatch::~ScopedHeadlessLogWatch() {
  log::Logger::instance().removeSink(_sink);
  AIDecisionLogger::setLogLevel(_aiLevelWas);
  log::Logger::instance().setConsoleEnabled(_consoleWas);
}

// A local static is built on the first call, even if several threads call together, and lasts
// until the process exits.
void installHeadlessLogWatch() { static const ScopedHeadlessLogWatch forTheProcess; }

HeadlessMatchResult playHeadlessMatch(const HeadlessCatalogue& catalogue, const HeadlessMatchOptions& options) {
  HeadlessMatchResult result;
  // Kept so that a match started inside another on the same thread gives the log lines back to the
  // outer one.
  HeadlessMatchResult* const outer = tHeadlessCurrent;
  tHeadlessCurrent = &result;

  // Nothing is shown or heard: no effect definitions, no sound.
  static const VfxDatabase noEffects;
  VirtualScheduler scheduler;
  auto manager = std::make_unique<GameManager>(
      scheduler, GameManagerOptions{.logSink = options.traced ? log::processSink() : nullptr,
                                    .sound = makeSilentVfxSound(),
                                    .vfxDatabase = &noEffects});
  const std::size_t deckCount = catalogue.decks.size();
  // With six decks, seed 16 picks deck 4 first (16 % 6). The second is (4 + 1 + 2) % 6 = 1, where
  // 2 is (16 / 6) % 5. The offset runs from 1 to 5, so two seeded picks differ. At least two decks
  // are needed even when deck2 is given, because the fallback is computed regardless.
  const std::size_t first = options.deck1.value_or(options.seed % deckCount);
  const std::size_t second =
      options.deck2.value_or((first + 1 + (options.seed / deckCount) % (deckCount - 1)) % deckCount);
  const HeadlessDeck& deck1 = catalogue.decks.at(first);
  const HeadlessDeck& deck2 = catalogue.decks.at(second);
  const AIPersonalityRef personalities[] = {options.player1, options.player2};
  const auto sideName = [&](int side, const HeadlessDeck& deck) {
    return personalities[side] ? personalities[side]->character.name : deck.name;
  };

  // Seeded before the set-up, which shuffles the decks, so the same seed gives the same shuffle.
  manager->setRandomSeed(options.seed);
  manager->initializeGame(MatchSide{.champion = deck1.champion, .deck = deck1.cards, .name = sideName(0, deck1)},
                          MatchSide{.champion = deck2.champion, .deck = deck2.cards, .name = sideName(1, deck2)},
                          MatchSetupOptions{.debugMode = true,
                                            .player1Castle = deck1.castle,
                                            .player1IsAI = true,
                                            .player2Castle = deck2.castle,
                                            .player2IsAI = true,
                                            .wallCard = catalogue.wall});
  GameState& state = *manager->gameState;
  // Relics are not among the set-up options, so they are placed on the state afterwards; a deck
  // without one leaves the state as it was.
  if (deck1.relic) state.player1.relicCard = deck1.relic;
  if (deck2.relic) state.player2.relicCard = deck2.relic;
  manager->registerTokenCards(catalogue.tokens);
  manager->endMulliganPhase();
  // Plays show at once: nobody watches.
  manager->activationManager->onActivationStarted = [&manager = *manager](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
  };

  HeadlessHash hash;
  std::vector<std::unique_ptr<AIController>> computers;
  for (const Player side : {Player::player1, Player::player2}) {
    auto computer = std::make_unique<AIController>(side, *manager, AIConfig::matchDefaults(),
                                                   personalities[side == Player::player1 ? 0 : 1]);
    computer->animationQueue = nullptr;
    computer->onActionTaken = [&hash, &result, &state](const GameActionMessage& message) {
      // Hashed in the order the actions are reported, so the same actions in another order give
      // another hash.
      hash.add(message.toJson().dump());
      ++result.actions;
      // Under the fingerprint's cross-check, every action's fingerprint checks the kept hashes.
      if (fingerprintCrossCheckEnabled()) state.fingerprint();
    };
    computers.push_back(std::move(computer));
  }
  const auto computerOf = [&computers](Player side) -> AIController& {
    return *computers[side == Player::player1 ? 0 : 1];
  };

  bool stopping = false;
  TurnManager& turns = *manager->turnManager;
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
  turns.onPhaseChanged = [&](GamePhase) {
    // With a cap of 150, turn 150 is still played and the first phase change of turn 151 stops the
    // match. The flag keeps later phase changes from posting a second stop.
    if (stopping || manager->gameState->turnNumber <= options.turnCap) return;
    stopping = true;
    result.capped = true;
    // Posted because this callback runs inside the turn loop, which should not be disposed of
    // beneath itself.
    scheduler.post([&] {
      for (const auto& computer : computers) computer->dispose();
      manager->dispose();
    });
  };
  turns.onPhaseAnnouncement = [](GamePhase) { return headlessDone(); };
  turns.onZephynShift = [](bool) { return headlessDone(); };
  turns.waitForAnimations = [&manager = *manager] { return manager.matchAnimator().waitForAllAnimations(); };
  turns.onAIMainPhase = [&]() -> Task<void> {
    AIController& computer = computerOf(manager->gameState->currentPlayer);
    // CPU time leaves out time the thread spends asleep, but it does include other tasks the
    // scheduler runs on this thread while the turn is suspended.
    const double start = headlessThreadMicros();
    auto turn = computer.processTurn();
    co_await std::move(turn);
    result.mainPhaseMicros.push_back(headlessThreadMicros() - start);
  };
  turns.onAIBattleUnit = [&](UnitRef unit) -> Task<void> {
    // A unit with no owner is played by the first player's computer.
    AIController& computer = computerOf(unit->owner.value_or(Player::player1));
    const double start = headlessThreadMicros();
    auto battle = computer.processBattleUnit(unit);
    co_await std::move(battle);
    result.battleUnitMicros.push_back(headlessThreadMicros() - start);
  };
  manager->wireHeadlessRuleSlots();

  spawn(headlessRunLoop(*manager, result), "headless match");
  // The whole match is played inside this call, so the callbacks may hold references to the locals
  // above.
  scheduler.runUntilIdle();

  result.turns = state.turnNumber;
  const GameOverResult over = state.checkGameOver();
  // A capped match reports neither winner nor draw, even if the state says the game is over.
  if (over.isOver && !result.capped) {
    result.winner = over.winner;
    result.draw = !over.winner;
    result.reason = over.reason.value_or("");
  }
  // The messages go in after all the actions, the same order actionLogHash uses, so the two hashes
  // can be compared.
  for (const std::string& line : state.messages) hash.add(line);
  if (options.traced) result.messages = state.messages;
  result.actionLogHash = hash.value();
  result.fingerprint = state.fingerprint();

  // The results above are read first, because the state belongs to the manager. After disposal the
  // scheduler is drained while the opponents and the manager still exist, so leftover tasks can
  // finish. The opponents go before the manager they refer to.
  for (const auto& computer : computers) computer->dispose();
  manager->dispose();
  scheduler.runUntilIdle();
  computers.clear();
  manager.reset();
  tHeadlessCurrent = outer;
  return result;
}

// Gives the same value as a played match when handed that match's actions and messages in their
// original order.
std::uint64_t actionLogHash(const std::vector<Json>& actions, const std::vector<std::string>& messages) {
  HeadlessHash hash;
  for (const Json& action : actions) hash.add(action.dump());
  for (const std::string& line : messages) hash.add(line);
  return hash.value();
}

}  // namespace zv::test
