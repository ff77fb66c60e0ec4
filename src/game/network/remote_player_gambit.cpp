// The remote side's answer to a Joker's Gambit it won: its own machine chooses the cards it keeps,
// and this one waits for that choice and applies exactly it.
#include <cstddef>
#include <exception>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/text/text_utils.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"

namespace zv {
namespace {

// Why an answer does not fit the five cards the winner was dealt here; the kept positions when it
// does. Each position names one of the cards, rising, with that card's id beside it.
std::optional<std::string> gambitAnswerFault(const GameActionMessage& message, const std::vector<CardRef>& revealed,
                                             std::vector<int>& positions) {
  if (!message.cardId || !message.discardedCardIndices) return std::string("Missing kept cards for gambit_answer");
  const std::vector<std::string_view> ids =
      message.cardId->empty() ? std::vector<std::string_view>{} : splitText(*message.cardId, ',');
  const std::vector<std::int64_t>& named = *message.discardedCardIndices;
  if (ids.size() != named.size()) return std::string("The gambit answer names other positions than cards");
  positions.clear();
  for (std::size_t at = 0; at < named.size(); ++at) {
    const std::int64_t position = named[at];
    if (position < 0 || position >= static_cast<std::int64_t>(revealed.size()))
      return fmt::format("No revealed card at position {}", position);
    if (!positions.empty() && position <= positions.back())
      return std::string("The gambit answer's positions must rise");
    if (revealed[static_cast<std::size_t>(position)]->id != ids[at])
      return fmt::format("The revealed card at position {} is not {}", position, ids[at]);
    positions.push_back(static_cast<int>(position));
  }
  return std::nullopt;
}

}  // namespace

void RemotePlayerController::wireGambitAnswers(SpellEffectExecutor& spells, Player local,
                                               std::function<void(const GameActionMessage&)> send) {
  spells.isPlayedElsewhere = [local](Player side) { return side != local; };
  spells.onRemoteGambitAnswer = [this](Player, std::vector<CardRef> revealed) {
    return processRemoteGambitAnswer(std::move(revealed));
  };
  spells.onGambitAnswered = [local, send = std::move(send)](Player winner, const std::vector<int>& positions,
                                                            const std::vector<CardRef>& kept) {
    if (winner != local || !send) return;
    std::vector<std::string> ids;
    for (const CardRef& card : kept) ids.push_back(card->id);
    send(GameActionMessage::gambitAnswer(positions, ids));
  };
}

Task<std::vector<int>> RemotePlayerController::processRemoteGambitAnswer(std::vector<CardRef> revealed) {
  _log("[RemotePlayer] Waiting for the remote player's Joker's Gambit answer");
  if (_disposed) throw AsyncError("The remote player is gone");
  _gambitCompleter.emplace();
  _gambitRevealed = std::move(revealed);
  const Future<std::vector<int>> done = _gambitCompleter->future();
  if (std::optional<GameActionMessage> early = std::exchange(_earlyGambitAnswer, std::nullopt)) _answerGambit(*early);
  std::exception_ptr failure;
  std::vector<int> positions;
  try {
    positions = co_await done;
  } catch (...) {
    failure = std::current_exception();
  }
  _gambitCompleter.reset();
  _gambitRevealed.clear();
  if (failure) std::rethrow_exception(failure);
  co_return positions;
}

void RemotePlayerController::_handleGambitAnswer(const GameActionMessage& message) {
  if (isGambitAnswerPending()) return _answerGambit(message);
  // The peer's spell may still be announced here when its winner has answered there: the answer
  // waits for the gambit it belongs to.
  std::optional<std::string> running = std::exchange(_lastRefusal, std::nullopt);
  if (_earlyGambitAnswer) {
    _sendInvalidResult(message, "A gambit answer already waits");
    _finish(message);
  } else {
    _log("[RemotePlayer] Holding gambit_answer until the gambit waits for it");
    _earlyGambitAnswer = message;
  }
  _lastRefusal = std::move(running);
}

void RemotePlayerController::_answerGambit(const GameActionMessage& message) {
  // The spell it answers is the running action, whose own refusal, if any, stays its own.
  std::optional<std::string> running = std::exchange(_lastRefusal, std::nullopt);
  std::vector<int> positions;
  const std::optional<std::string> fault = gambitAnswerFault(message, _gambitRevealed, positions);
  if (fault) {
    _sendInvalidResult(message, *fault);
  } else {
    gameManager.log().info("[RemotePlayer] {} keeps {} of the gambit's cards", _getPlayerState().name,
                           positions.size());
    _sendSuccessResult(message);
  }
  // Answered before the spell goes on, so that the answer is reported ahead of what follows it.
  _finish(message);
  _lastRefusal = std::move(running);
  if (!fault) _gambitCompleter->complete(std::move(positions));
}

}  // namespace zv
