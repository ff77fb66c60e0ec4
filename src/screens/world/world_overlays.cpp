#include "screens/world/world_overlays.h"

#include <algorithm>
#include <cmath>

#include "core/text/format.h"
#include "screens/world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

// No money needs more digits than a double carries; a zone file asking for more gets these.
constexpr std::int64_t kMostMoneyDecimals = 20;

}  // namespace

std::string moneyAmount(const Zone& zone, double value) {
  const auto decimals = static_cast<int>(std::clamp<std::int64_t>(zone.currencyDecimals, 0, kMostMoneyDecimals));
  // Adding zero writes a negative zero as "0".
  return formatFixed(std::isfinite(value) ? value + 0.0 : 0.0, decimals);
}

CardRef WorldMapTestScreenState::cardDef(std::string_view cardId) const {
  const auto found = std::find_if(allCards.begin(), allCards.end(),
                                  [cardId](const CardRef& card) { return card && card->id == cardId; });
  return found == allCards.end() ? nullptr : *found;
}

}  // namespace zv::world
