/*
 * Keeps token cards in a map that remembers insertion order and answers lookups with the stored
 * card or null, tracing either outcome.
 */
#include "game/core/systems/token_card_registry.h"

#include <cassert>
#include <utility>

#include <fmt/format.h>

#include "core/text/format.h"

namespace zv {

void TokenCardRegistry::add(CardRef card) {
  assert(card);
  // A copy of its own, so the key does not depend on the card reference that is moved away next.
  std::string id = card->id;
  _cards.insert_or_assign(std::move(id), std::move(card));
}

std::vector<std::string> TokenCardRegistry::ids() const {
  std::vector<std::string> out;
  out.reserve(_cards.size());
  for (const auto& [id, card] : _cards) out.push_back(id);
  return out;
}

CardRef TokenCardRegistry::getTokenCard(const std::string& tokenCardId) const {
  if (const auto it = _cards.find(tokenCardId); it != _cards.end()) {
    onLog("[BattleAbility] Found token card: {}", tokenCardId);
    return it->second;
  }
  onLog("[BattleAbility] Token card not found: {}", tokenCardId);
  onLog("[BattleAbility] Available tokens: {}", join(ids(), ", "));
  return nullptr;
}

TokenCardLookup TokenCardRegistry::lookup() const {
  // Captures the registry itself, so cards added after the lookup was handed out are found too.
  return [this](const std::string& tokenCardId) { return getTokenCard(tokenCardId); };
}

void TokenCardRegistry::_log(const std::string& text) const {
  if (onLog) onLog(text);
}

}  // namespace zv
