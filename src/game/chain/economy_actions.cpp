#include "game/chain/effect_resolver.h"
#include "game/game_state.h"

#include <fmt/format.h>

#include <algorithm>

namespace zv {
namespace {

constexpr int kDefaultAmount = 1;

int amountOf(const ChainLink& link) { return EffectResolver::getIntValue(link.effect->value).value_or(kDefaultAmount); }

// Takes up to `amount` from the opponent; gold never goes below 0, so at most what they held.
int takeOpponentGold(const ChainLink& link, GameState& state) {
  PlayerState& opponent = state.getPlayerState(EffectResolver::opponentOf(link.activatingPlayer));
  const int before = opponent.gold();
  opponent.spendGold(amountOf(link));
  return before - opponent.gold();
}

EffectResolutionResult stealGold(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  PlayerState& activating = state.getPlayerState(link.activatingPlayer);
  const PlayerState& opponent = state.getPlayerState(EffectResolver::opponentOf(link.activatingPlayer));
  const int stolen = takeOpponentGold(link, state);
  activating.addGold(stolen);
  resolver.logLine("{} stole {} Gold from {}", activating.name, stolen, opponent.name);
  return EffectResolutionResult::succeeded(fmt::format("{} stole {} Gold", activating.name, stolen));
}

EffectResolutionResult drainGold(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const PlayerState& opponent = state.getPlayerState(EffectResolver::opponentOf(link.activatingPlayer));
  const int lost = takeOpponentGold(link, state);
  resolver.logLine("{} lost {} Gold", opponent.name, lost);
  return EffectResolutionResult::succeeded(fmt::format("Drained {} Gold from {}", lost, opponent.name));
}

// A gain never takes gold away: a negative amount in card data gains nothing.
EffectResolutionResult gainGold(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  PlayerState& player = state.getPlayerState(link.activatingPlayer);
  const int amount = std::max(0, amountOf(link));
  player.addGold(amount);
  resolver.logLine("{} gained {} Gold (now {})", player.name, amount, player.gold());
  return EffectResolutionResult::succeeded(fmt::format("{} gained {} Gold", player.name, amount));
}

// A refund gives back Flow up to the player's maximum and never beyond it; with nothing to give
// back it did not happen, so it fizzles.
EffectResolutionResult refundFlow(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  PlayerState& player = state.getPlayerState(link.activatingPlayer);
  const int amount = amountOf(link);
  if (amount <= 0) return EffectResolutionResult::fizzled("No Flow to refund");
  const int refunded = std::min(amount, std::max(0, player.maxFlow - player.flow));
  if (refunded == 0) {
    resolver.logLine("{} is at maximum Flow ({}) - nothing refunded", player.name, player.flow);
    return EffectResolutionResult::fizzled("Flow already at maximum");
  }
  player.flow += refunded;
  resolver.logLine("{} refunded {} Flow (now {})", player.name, refunded, player.flow);
  return EffectResolutionResult::succeeded(fmt::format("{} refunded {} Flow", player.name, refunded));
}

}  // namespace

void addEconomyActions(EffectHandlerTable& table) {
  table["refund_flow"] = refundFlow;
  table["gain_gold"] = gainGold;
  table["drain_gold"] = drainGold;
  table["steal_gold"] = stealGold;
}

}  // namespace zv
