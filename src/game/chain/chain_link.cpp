/*
 * Gives a link's text form and reads a chain's order backwards, whole or one step.
 */
#include "game/chain/chain_link.h"

#include <algorithm>

#include <fmt/format.h>

namespace zv {

std::string ChainLink::toString() const {
  return fmt::format("Chain Link {}: {}", linkNumber, effect ? effect->name : std::string());
}

std::vector<ChainLinkRef> Chain::resolutionOrder() const { return {links.rbegin(), links.rend()}; }

ChainLinkRef Chain::linkBefore(const ChainLinkRef& link) const {
  const auto found = std::find(links.begin(), links.end(), link);
  // The bottom link is ruled out here because std::prev must not step back from begin().
  if (found == links.end() || found == links.begin()) return nullptr;
  return *std::prev(found);
}

}  // namespace zv
