/*
 * Turns match events into player-facing lines and keeps them in the order they happen. The typed
 * methods choose a category, build the text and end in log(), which appends the line and then
 * tells the listeners. Spell, summon, socket and flow lines take the acting side's name from
 * actorName(), while attack, death and movement lines use the names passed in. Text is built at
 * the time of the call, so the viewer and player names have to be set before the lines they should
 * affect.
 */
#include "game/log/game_action_log.h"

#include <array>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

namespace zv {

namespace {

constexpr Argb kGrey = 0xFF9E9E9E;

// By the category's declaration position.
constexpr std::array<Argb, 13> kCategoryColors = {
    kGrey,
    0xFF4CAF50,  // green
    0xFF2196F3,  // blue
    0xFFFF9800,  // orange
    0xFFF44336,  // red
    0xFFB71C1C,  // dark red
    0xFF9C27B0,  // purple
    0xFFFFC107,  // amber
    0xFF009688,  // teal
    0xFF00BCD4,  // cyan
    0xFF3F51B5,  // indigo
    0xFFFFEB3B,  // yellow
    kGrey,
};

}  // namespace

// The enumerators count up from 0, so the value is the index: attack is 3 and gives 0xFFFF9800,
// orange. The lookup has no range check, so a new category needs its own entry at the same
// position in the table.
Argb GameAction::color() const { return kCategoryColors[static_cast<std::size_t>(category)]; }

void GameActionLog::log(ActionCategory category, std::string message, GameActionExtras extras) {
  _actions.push_back(GameAction{.category = category,
                                .message = std::move(message),
                                .details = std::move(extras.details),
                                .isPlayer1 = extras.side == Player::player1,
                                .card = std::move(extras.card),
                                .cards = std::move(extras.cards)});
  // Comes after the append, so a listener that reads the log in its callback already finds the new
  // line.
  notifyListeners();
}

void GameActionLog::logEffect(std::string message, Player side, CardRef card) {
  log(ActionCategory::effect, std::move(message), {.card = std::move(card), .side = side});
}

void GameActionLog::logAttack(const std::string& attackerName, const std::string& targetName, Player side,
                              CardRef card) {
  log(ActionCategory::attack, fmt::format("{} attacks {}", attackerName, targetName),
      {.card = std::move(card), .side = side});
}

void GameActionLog::logDeath(const std::string& name, Player side, CardRef card) {
  log(ActionCategory::death, fmt::format("{} was destroyed", name), {.card = std::move(card), .side = side});
}

void GameActionLog::logMovement(const std::string& name, const std::string& from, const std::string& to, Player side,
                                CardRef card) {
  log(ActionCategory::movement, fmt::format("{} moved", name),
      {.card = std::move(card), .details = fmt::format("{} \u2192 {}", from, to), .side = side});
}

void GameActionLog::logSpell(const std::string& cardName, const std::optional<std::string>& target, Player side,
                             CardRef card) {
  std::optional<std::string> details;
  // Without a target the details stay unset, and the line has no second row rather than an empty
  // one.
  if (target) details = fmt::format("on {}", *target);
  log(ActionCategory::spell, fmt::format("{} cast {}", actorName(side), cardName),
      {.card = std::move(card), .details = std::move(details), .side = side});
}

void GameActionLog::logSummon(const std::string& name, const std::string& position, Player side, CardRef card) {
  log(ActionCategory::summon, fmt::format("{} summoned {}", actorName(side), name),
      {.card = std::move(card), .details = fmt::format("at {}", position), .side = side});
}

void GameActionLog::logSocket(const std::string& cardName, bool isActivation, Player side, CardRef card) {
  // The name is resolved now and stored as text; a later change of viewer leaves this line as it
  // was.
  const auto actor = actorName(side);
  if (isActivation) {
    log(ActionCategory::socket, fmt::format("{} activated {}", actor, cardName),
        {.card = std::move(card), .side = side});
    return;
  }
  // With no viewer set, the views show player 1's side.
  const bool viewerIsActor = _viewerPerspective ? *_viewerPerspective == side : side == Player::player1;
  if (viewerIsActor) {
    log(ActionCategory::socket, fmt::format("{} set {} face-down", actor, cardName),
        {.card = std::move(card), .side = side});
  } else {
    // The card is left out of the extras as well as the text, since a stored reference would
    // reveal what the words hide.
    log(ActionCategory::socket, fmt::format("{} set a card face-down", actor), {.side = side});
  }
}

void GameActionLog::logFlowChange(int amount, Player side, CardRef card) {
  log(ActionCategory::flow, fmt::format("{} gained {} Flow", actorName(side), amount),
      {.card = std::move(card), .side = side});
}

void GameActionLog::logVictory(const std::string& winner, const std::string& reason) {
  log(ActionCategory::victory, fmt::format("{} wins!", winner), {.details = reason, .side = Player::player1});
}

void GameActionLog::setPlayerNames(std::optional<std::string> player1Name, std::optional<std::string> player2Name) {
  _player1Name = std::move(player1Name);
  _player2Name = std::move(player2Name);
}

std::string GameActionLog::actorName(Player side) const {
  const bool isPlayer1 = side == Player::player1;
  // Names count only as a pair. With just player 1's name set, the viewer wording still applies to
  // both sides, so one log never mixes a real name with "Enemy".
  if (_player1Name && _player2Name) return isPlayer1 ? *_player1Name : *_player2Name;
  if (!_viewerPerspective) return isPlayer1 ? "P1" : "P2";
  // With player 2 as the viewer, player 2 reads as "You" and player 1 as "Enemy".
  const bool actorIsViewer = *_viewerPerspective == side;
  return actorIsViewer ? "You" : "Enemy";
}

}  // namespace zv
