#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/async/change_notifier.h"
#include "core/color/argb.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"

namespace zv {

// The kind of a log line; the declaration position picks the line's colour, so the order is the
// colours' order: summon green, movement blue, attack orange, effect red, death dark red, spell
// purple, card teal, flow cyan, socket indigo, victory yellow; trap and other grey, item amber.
// Nothing logs `trap` or `item` yet: trap and item plays log as `card` or `effect`.
enum class ActionCategory {
  trap,
  summon,
  movement,
  attack,
  effect,
  death,
  spell,
  item,
  card,
  flow,
  socket,
  victory,
  other
};

inline constexpr auto kActionCategoryTable =
    makeEnumTable<ActionCategory, 13>("ActionCategory", {{{ActionCategory::trap, "trap"},
                                                          {ActionCategory::summon, "summon"},
                                                          {ActionCategory::movement, "movement"},
                                                          {ActionCategory::attack, "attack"},
                                                          {ActionCategory::effect, "effect"},
                                                          {ActionCategory::death, "death"},
                                                          {ActionCategory::spell, "spell"},
                                                          {ActionCategory::item, "item"},
                                                          {ActionCategory::card, "card"},
                                                          {ActionCategory::flow, "flow"},
                                                          {ActionCategory::socket, "socket"},
                                                          {ActionCategory::victory, "victory"},
                                                          {ActionCategory::other, "other"}}});

// One player-facing line of the match log, fixed once logged.
struct GameAction {
  ActionCategory category = ActionCategory::other;
  std::string message{};
  // A second, smaller line.
  std::optional<std::string> details{};
  // The side the line belongs to: player 1 (true) or player 2 (false).
  bool isPlayer1 = true;
  CardRef card{};
  // Shown under the line instead of `card` when it holds more than one card.
  std::optional<std::vector<CardRef>> cards{};

  Argb color() const;
};

// The optional parts of a line: `log(category, text, {.details = "...", .side = Player::player2})`.
struct GameActionExtras {
  CardRef card{};
  std::optional<std::vector<CardRef>> cards{};
  std::optional<std::string> details{};
  // The side the line belongs to.
  Player side = Player::player1;
};

// The match's player-facing log: the in-match log views listen to it and rebuild on every new
// line. Lines are only appended. Texts that name the acting side take the viewer's point of view,
// and a card the opponent sets face down is never named to the viewer.
class GameActionLog : public ChangeNotifier {
 public:
  // Appends one line and notifies the listeners.
  void log(ActionCategory category, std::string message, GameActionExtras extras = {});

  void logEffect(std::string message, Player side, CardRef card);
  void logAttack(const std::string& attackerName, const std::string& targetName, Player side, CardRef card);
  void logDeath(const std::string& name, Player side, CardRef card);
  // `from` and `to` are the anchors' text forms.
  void logMovement(const std::string& name, const std::string& from, const std::string& to, Player side, CardRef card);
  void logSpell(const std::string& cardName, const std::optional<std::string>& target, Player side, CardRef card);
  void logSummon(const std::string& name, const std::string& position, Player side, CardRef card);
  // An activation always names the card; a card set face down is named only to its own side.
  void logSocket(const std::string& cardName, bool isActivation, Player side, CardRef card);
  void logFlowChange(int amount, Player side, CardRef card = nullptr);
  // Marked as player 1's line whoever won.
  void logVictory(const std::string& winner, const std::string& reason);

  // A copy of every line so far, in logging order.
  std::vector<GameAction> actions() const { return _actions; }
  std::size_t size() const { return _actions.size(); }

  int cycle() const { return _cycle; }
  void setCycle(int cycle) { _cycle = cycle; }
  std::optional<Player> viewerPerspective() const { return _viewerPerspective; }
  void setViewerPerspective(std::optional<Player> viewer) { _viewerPerspective = viewer; }
  // Networked matches name both sides; the names then replace "You", "Enemy", "P1" and "P2".
  void setPlayerNames(std::optional<std::string> player1Name, std::optional<std::string> player2Name);
  const std::optional<std::string>& player1Name() const { return _player1Name; }
  const std::optional<std::string>& player2Name() const { return _player2Name; }

  // The acting side's name as the viewer reads it.
  std::string actorName(Player side) const;

 private:
  std::vector<GameAction> _actions;
  int _cycle = 1;
  std::optional<Player> _viewerPerspective;
  std::optional<std::string> _player1Name;
  std::optional<std::string> _player2Name;
};

}  // namespace zv
