#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/chain/activatable_effect.h"
#include "game/chain/chain_enums.h"
#include "game/chain/chain_link.h"
#include "game/chain/chain_manager.h"
#include "game/chain/response_window.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

class GameState;

// Runs the response windows that the turn loop opens at phase points. At a point it collects each
// side's usable effects (the units' card effects that the phase allows, and the fast effects of
// quick spells in hand), drops those without a valid target and opens a window on its own chain
// manager only when something is left. Priority then passes between the sides: a computer side,
// or one with nothing to offer, is passed for by the turn loop; a human holder answers through
// `activateEffect` or `passPriority(player)`. A chain resolves last in, first out through this
// manager's own table of seven actions, not through the effect resolver. One per match, owned by
// the match owner.
class ResponseManager {
 public:
  ResponseManager();
  // The chain manager's callbacks point back at this manager.
  ResponseManager(const ResponseManager&) = delete;
  ResponseManager& operator=(const ResponseManager&) = delete;

  ChainManager chainManager;
  // The match, set when it is initialised; it outlives this manager. Null: nothing opens.
  GameState* gameState = nullptr;
  std::function<void(ResponseWindow&)> onWindowOpened;
  std::function<void()> onWindowClosed;
  // Receives the priority and resolution lines, each with the "[ResponseManager] " tag.
  log::Relay onLog;
  // Called with the window after an activation or a pass that leaves it open, so that the turn
  // loop can pass for the new priority holder when that side cannot answer.
  std::function<void(ResponseWindow&)> onPriorityChanged;

  bool hasActiveWindow() const { return chainManager.activeWindow() != nullptr; }
  // Null when no window is open. The match screen reads the holder's offers from it.
  const std::shared_ptr<ResponseWindow>& activeWindow() const { return chainManager.activeWindow(); }

  // Opens the phase point's window when either side has a usable effect with a valid target.
  // True when a window opened; the caller waits for `onWindowClosed` itself.
  bool openPhaseResponseWindow(PhaseResponsePoint point);
  // The priority holder passes; nothing without an open window.
  void passPriority();
  // The side's own pass. Refused (the reason, nothing changed) without an open window or when the
  // side does not hold priority.
  std::optional<std::string> passPriority(Player player);
  // The priority holder puts one of its offered effects on the chain; priority goes to the other
  // side. Refused without an open window, out of priority, for an effect not offered to the side,
  // and for a target unit that is off the board or on the wrong side for the effect's target, and
  // for one that could not act now (see `usableOffers`). A spell from the hand is paid for, goes to
  // the scrap pile and is logged; an answer that names no target takes the chain's.
  std::optional<std::string> activateEffect(Player player, const ActivatableEffectRef& effect,
                                            UnitRef targetUnit = nullptr);
  // The open window's offers to the player that it could use now: what a person is shown and
  // what keeps a window waiting for them.
  std::vector<ActivatableEffectRef> usableOffers(Player player) const;
  // Closes the open window (its `onWindowClosed` runs) and forgets the resolved chains.
  void reset();

  // The collection and its tests, shared with the tests that pin them.

  // The unit effects that pass the phase test, in unit order, then the fast effects of quick
  // spells in hand, in hand order.
  std::vector<ActivatableEffectRef> _collectPhaseEffects(Player player, PhaseResponsePoint point) const;
  bool _canActivateAtPhase(const ActivatableEffect& effect, PhaseResponsePoint point, Player player) const;
  // The same answer from an effect's speed, kind and trigger, before any effect is made of them.
  bool _answersAtPhase(SpellSpeed speed, EffectType type, std::string_view trigger, PhaseResponsePoint point,
                       Player player) const;
  std::vector<ActivatableEffectRef> _filterActivatableEffects(const std::vector<ActivatableEffectRef>& effects,
                                                              Player player) const;
  bool _hasValidTargets(const ActivatableEffect& effect, Player player) const;
  // Why the player could not use the offer now: a hand spell gone or unpaid for, or nothing on the
  // chain for it to act on (no attack to negate, no target to strike); unset when it can act. The
  // same test decides what a window shows and what it takes.
  std::optional<std::string> _whyNotNow(Player player, const ActivatableEffect& effect) const;
  // The unit the newest link still on the board is aimed at; null without one.
  UnitRef _chainTarget() const;
  // Carries out one of the seven actions and answers its small result map (null for an action
  // outside the table, which changes nothing).
  Json _executeEffect(const ActivatableEffect& effect, const ChainLink& link);

 private:
  // Pays the card's Flow, moves it from the hand to the scrap pile and logs the cast.
  void _castFromHand(Player player, const ActivatableEffect& effect, std::vector<CardRef>::iterator inHand,
                     const UnitRef& targetUnit);
  void _resolveChainLink(const ChainLinkRef& link);
  Json _executeDealDamage(const ChainLink& link, int amount);
  Json _executeHeal(const ChainLink& link, int amount);
  Json _executeHealAdjacent(const ActivatableEffect& effect, const ChainLink& link, int amount);
  Json _executeNegateAttack();
  Json _executeDestroy(const ChainLink& link);
  Json _executeDraw(const ActivatableEffect& effect, int amount);
  Json _executeBuffStats(const ActivatableEffect& effect, const ChainLink& link);
  // The link's target while it is still on the board; null otherwise.
  UnitRef _liveTarget(const ChainLink& link) const;
  std::string _getPlayerName(Player player) const;
  void _reportPriority();
  void _send(const std::string& text) const;
};

}  // namespace zv
