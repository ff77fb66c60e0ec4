/*
 * Keeps one active response window and builds a chain inside it. Opening a window sorts the
 * offered effects, each activation appends a link and hands priority to the opponent, and once
 * both players have passed the chain resolves from the last link to the first and joins the
 * history. If both pass without a chain, the window just closes. Activating and passing do nothing
 * while no window is open.
 */
#include "game/chain/chain_manager.h"

#include <algorithm>
#include <utility>

namespace zv {
namespace {

// Appends without clearing, so calling it once per side gathers the mandatory triggers of both in
// one list, the triggering player's first. Null offers are dropped.
void sortOffers(const std::vector<ActivatableEffectRef>& offers, std::vector<ActivatableEffectRef>& optional,
                std::vector<ActivatableEffectRef>& mandatory) {
  for (const auto& effect : offers) {
    if (!effect) continue;
    (effect->type == EffectType::triggerMandatory ? mandatory : optional).push_back(effect);
  }
}

// Erases one occurrence at most; an effect that is not in the list leaves it unchanged.
void removeFirst(std::vector<ActivatableEffectRef>& effects, const ActivatableEffectRef& effect) {
  const auto found = std::find(effects.begin(), effects.end(), effect);
  if (found != effects.end()) effects.erase(found);
}

}  // namespace

std::shared_ptr<ResponseWindow> ChainManager::openResponseWindow(
    ResponseTrigger trigger, ContextData triggerData, Player triggeringPlayer,
    const std::vector<ActivatableEffectRef>& triggeringPlayerEffects,
    const std::vector<ActivatableEffectRef>& otherPlayerEffects) {
  auto window = std::make_shared<ResponseWindow>();
  window->trigger = trigger;
  window->triggerData = std::move(triggerData);
  window->triggeringPlayer = triggeringPlayer;
  window->priorityPlayer = triggeringPlayer;
  _activeWindow = window;
  sortOffers(triggeringPlayerEffects, window->triggeringPlayerEffects, window->mandatoryTriggers);
  sortOffers(otherPlayerEffects, window->otherPlayerEffects, window->mandatoryTriggers);
  // Called last, when the window is active and its offers are sorted, so the callback can already
  // activate effects in it.
  if (onWindowOpened) onWindowOpened(*window);
  return window;
}

ChainLinkRef ChainManager::activateEffect(Player player, const ActivatableEffectRef& effect, UnitRef targetUnit) {
  if (!_activeWindow || !effect) return nullptr;
  auto& window = *_activeWindow;
  if (!window.chain) window.chain.emplace();
  auto link = std::make_shared<ChainLink>();
  // Counted before the push: with two links on the chain the new one gets 2 + 1 = 3.
  link->linkNumber = static_cast<int>(window.chain->links.size()) + 1;
  link->effect = effect;
  link->activatingPlayer = player;
  link->targetUnit = std::move(targetUnit);
  if (effect->contextData && !effect->contextData->empty()) link->contextData = *effect->contextData;
  window.chain->links.push_back(link);
  window.priorityPlayer = opponentOf(player);
  window.resetPasses();
  removeFirst(window.triggeringPlayerEffects, effect);
  removeFirst(window.otherPlayerEffects, effect);
  return link;
}

void ChainManager::passPriority() {
  if (!_activeWindow) return;
  _activeWindow->passPriority();
  if (!_activeWindow->bothPassed()) return;
  if (_activeWindow->chain && !_activeWindow->chain->isEmpty()) {
    _resolveChain();
  } else {
    closeResponseWindow();
  }
}

void ChainManager::closeResponseWindow() {
  if (!_activeWindow) return;
  // Cleared before the callback runs, so a window opened from inside the callback is kept.
  _activeWindow.reset();
  if (onWindowClosed) onWindowClosed();
}

void ChainManager::_resolveChain() {
  // Held here so that a callback that closes or replaces the window cannot pull it away mid-walk.
  const auto window = _activeWindow;
  if (!window || !window->chain || window->chain->isEmpty()) return;
  // Copies the list but shares the links: a negation made during the walk is seen, while a link
  // added during it is not walked.
  const Chain resolving = *window->chain;
  if (onChainResolving) onChainResolving(resolving);
  // The flag is read as each link comes up, so a link negated from above is skipped.
  for (const auto& link : resolving.resolutionOrder()) {
    if (!link->negated && onResolveLink) onResolveLink(link);
  }
  _chainHistory.push_back(resolving);
  // The window can outlive its chain while effects are still on offer; the next activation then
  // starts a new chain at link 1.
  window->chain.reset();
  window->resetPasses();
  const bool nothingOffered = window->triggeringPlayerEffects.empty() && window->otherPlayerEffects.empty() &&
                              window->mandatoryTriggers.empty();
  // A callback may have opened another window meanwhile; that one is not this resolution's to close.
  if (nothingOffered && _activeWindow == window) closeResponseWindow();
}

}  // namespace zv
