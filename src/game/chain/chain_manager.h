#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/chain/activatable_effect.h"
#include "game/chain/chain_enums.h"
#include "game/chain/chain_link.h"
#include "game/chain/context_data.h"
#include "game/chain/response_window.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

// Runs one response window at a time: opens it, builds its chain from activations, passes
// priority, resolves the chain last in, first out through `onResolveLink` once both players have
// passed in turn, and closes the window. It holds no reference to its owner; it reports through
// the four callbacks, which run inside the operation that calls them. None of its operations fails:
// without an active window they do nothing.
class ChainManager {
 public:
  ChainManager() = default;
  // The callbacks capture the owner; a copy would report one window's events to it twice.
  ChainManager(const ChainManager&) = delete;
  ChainManager& operator=(const ChainManager&) = delete;

  std::function<void(ResponseWindow&)> onWindowOpened;
  std::function<void()> onWindowClosed;
  std::function<void(const Chain&)> onChainResolving;
  // Called for each link that is not negated when its turn comes, the last added first.
  std::function<void(const ChainLinkRef&)> onResolveLink;

  // Null when idle.
  const std::shared_ptr<ResponseWindow>& activeWindow() const { return _activeWindow; }
  // The chains resolved since the last clearTurnHistory, oldest first.
  const std::vector<Chain>& chainHistory() const { return _chainHistory; }

  // Opens a window with priority at the triggering player and sorts each side's offers into its
  // mandatory triggers and its offer list, keeping their order. A window still open is replaced
  // without `onWindowClosed`.
  std::shared_ptr<ResponseWindow> openResponseWindow(ResponseTrigger trigger, ContextData triggerData,
                                                     Player triggeringPlayer,
                                                     const std::vector<ActivatableEffectRef>& triggeringPlayerEffects,
                                                     const std::vector<ActivatableEffectRef>& otherPlayerEffects);
  // Puts the effect on the active window's chain as its next link, hands priority to the other
  // side and clears both passes; the effect leaves the offer lists but stays a mandatory trigger.
  // Neither priority nor the offer is checked: the caller decides who may activate what. Answers
  // the new link, or null without an active window.
  ChainLinkRef activateEffect(Player player, const ActivatableEffectRef& effect, UnitRef targetUnit = nullptr);
  // The priority holder passes. The second pass in a row resolves the chain, or closes the window
  // when there is none.
  void passPriority();
  void closeResponseWindow();
  void clearTurnHistory() { _chainHistory.clear(); }

 private:
  // After a resolution the window stays open, passes cleared, while anything is still offered.
  void _resolveChain();

  std::shared_ptr<ResponseWindow> _activeWindow;
  std::vector<Chain> _chainHistory;
};

}  // namespace zv
