/*
 * Keeps the store of unit overlays in step with the match. The update methods each build a key and
 * a factory and hand both to upsert, which changes the stored overlay or creates it, then logs,
 * emits an event and notifies listeners. Removals take the overlay out of the store first and emit
 * it afterwards. A sync replays the units' state through the same update methods, noting each key
 * it touches, and then drops the stored keys it did not touch.
 */
#include "vfx/unit_overlay_controller.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <tsl/ordered_set.h>

#include "core/math/saturating.h"
#include "core/text/format.h"
#include "game/game_state.h"

namespace zv {
namespace {

constexpr std::string_view kUnitOverlayControllerTag = "[UnitOverlayController] ";

// The result may point into the given optional, so it must not outlive it.
std::string_view textOrNull(const std::optional<std::string>& text) { return text ? std::string_view(*text) : "null"; }

// The first effect of the item that counts its bearer's kills, or null when it has none.
const CardEffect* itemKillEffect(const EquippedItem& item) {
  // A non-null result therefore implies a card, which the sync relies on when it reads
  // item.card->id.
  if (!item.card) return nullptr;
  for (const auto& effect : item.card->effects) {
    if (effect.trigger == UnitOverlayController::kItemKillTrigger) return &effect;
  }
  return nullptr;
}

}  // namespace

// Scans the whole store and returns copies, which stay valid when the store changes later.
// Overlays at 0 or below are left out here but remain stored.
std::vector<UnitOverlay> UnitOverlayController::getOverlaysForUnit(std::string_view unitId) const {
  std::vector<UnitOverlay> out;
  for (const auto& [key, overlay] : _overlays) {
    if (overlay.unitId == unitId && overlay.value >= 1) out.push_back(overlay);
  }
  return out;
}

void UnitOverlayController::updateBuffOverlay(const std::string& unitId, const std::string& buffId,
                                              std::optional<std::string> category, int stacks, int maxStacks,
                                              std::optional<std::string> iconId) {
  log(fmt::format("updateBuffOverlay: unit={}, buff={}, stacks={}, iconId={}", unitId, buffId, stacks,
                  textOrNull(iconId)));
  // Formatted up front into a local because upsert takes only a view of it.
  const auto created = fmt::format("  -> Created new buff overlay (iconId: {})", textOrNull(iconId));
  // The factory captures by reference, which holds because upsert calls it before returning, if at
  // all. Category is moved out only when an overlay is really created.
  upsert(
      UnitOverlay::makeKey(unitId, UnitOverlayType::buff, buffId), stacks,
      [&] { return UnitOverlay::buff(unitId, buffId, std::move(category), stacks, maxStacks, iconId); }, created);
}

void UnitOverlayController::updateDebuffOverlay(const std::string& unitId, const std::string& debuffId,
                                                std::optional<std::string> category, int stacks, int maxStacks,
                                                bool hasDot, std::optional<std::string> iconId) {
  log(fmt::format("updateDebuffOverlay: unit={}, debuff={}, stacks={}, dot={}, iconId={}", unitId, debuffId, stacks,
                  formatFlag(hasDot), textOrNull(iconId)));
  const auto created = fmt::format("  -> Created new debuff overlay (iconId: {})", textOrNull(iconId));
  // Stored under the status type, so a buff and a debuff with the same id on one unit keep
  // separate entries.
  upsert(
      UnitOverlay::makeKey(unitId, UnitOverlayType::status, debuffId), stacks,
      [&] { return UnitOverlay::debuff(unitId, debuffId, std::move(category), stacks, maxStacks, hasDot, iconId); },
      created);
}

void UnitOverlayController::updateShieldOverlay(const std::string& unitId, const std::string& shieldId, int value,
                                                int maxValue) {
  log(fmt::format("updateShieldOverlay: unit={}, shield={}, value={}/{}", unitId, shieldId, value, maxValue));
  upsert(
      UnitOverlay::makeKey(unitId, UnitOverlayType::shield, shieldId), value,
      [&] { return UnitOverlay::shield(unitId, shieldId, value, maxValue); }, "  -> Created new shield overlay");
}

void UnitOverlayController::updateKillStackOverlay(const UnitOnBoard& unit, const std::string& itemCardId, int stacks,
                                                   int maxStacks, std::optional<Position> sourcePosition) {
  log(fmt::format("updateKillStackOverlay: unit={}, item={}, stacks={}/{}", unit.card ? unit.card->name : "",
                  itemCardId, stacks, maxStacks));
  // The source position goes in twice: the factory uses it for a new overlay, and upsert hands it
  // to updateValue for a stored one. The item's look is fetched only on creation.
  upsert(
      UnitOverlay::makeKey(unit.instanceId, UnitOverlayType::killStack, itemCardId), stacks,
      [&] {
        return UnitOverlay::killStack(unit.instanceId, itemCardId, stacks, maxStacks,
                                      killStackConfigForItem(itemCardId), sourcePosition);
      },
      "  -> Created new overlay", sourcePosition);
}

// There is no check for an unchanged value: writing the same number again still stamps the time,
// emits an update and notifies. The store is changed before either signal goes out, so listeners
// read the new state.
void UnitOverlayController::upsert(const std::string& key, int value, const std::function<UnitOverlay()>& make,
                                   std::string_view createdLine, std::optional<Position> sourcePosition) {
  if (auto it = _overlays.find(key); it != _overlays.end()) {
    // The map's iterators give const access to the mapped value; value() is the way to change it
    // in place.
    auto& overlay = it.value();
    const int old = overlay.value;
    overlay.updateValue(value, _scheduler.epochMicros(), sourcePosition);
    log(fmt::format("  -> Updated: {} -> {}", old, value));
    emitEvent(UnitOverlayEventType::updated, overlay);
  } else {
    UnitOverlay made = make();
    // The factories leave lastUpdated at 0, so a new overlay is stamped here, while a stored one
    // is stamped by updateValue.
    made.lastUpdated = _scheduler.epochMicros();
    auto [inserted, _] = _overlays.emplace(key, std::move(made));
    log(std::string(createdLine));
    // Reads the stored overlay because made has been moved from.
    emitEvent(UnitOverlayEventType::added, inserted->second);
  }
  notifyListeners();
}

void UnitOverlayController::removeOverlay(std::string_view unitId, std::string_view sourceId, UnitOverlayType type) {
  const auto key = UnitOverlay::makeKey(unitId, type, sourceId);
  log(fmt::format("removeOverlay: key={}", key));
  auto it = _overlays.find(key);
  // An unknown key leaves the store as it is and causes neither event nor notification.
  if (it == _overlays.end()) return;
  // Moved out before the erase, since the event still needs the overlay's contents.
  UnitOverlay removed = std::move(it.value());
  _overlays.erase(it);
  log("  -> Removed");
  emitEvent(UnitOverlayEventType::removed, removed);
  notifyListeners();
}

void UnitOverlayController::removeAllForUnit(std::string_view unitId) {
  log(fmt::format("removeAllForUnit: {}", unitId));
  // The trailing underscore keeps "u1" from matching a key such as "u10_buff_x".
  const auto prefix = fmt::format("{}_", unitId);
  // Keys are copied first because erasing while iterating would invalidate the loop's iterators.
  std::vector<std::string> keys;
  for (const auto& [key, overlay] : _overlays) {
    if (key.starts_with(prefix)) keys.push_back(key);
  }
  for (const auto& key : keys) {
    auto it = _overlays.find(key);
    UnitOverlay removed = std::move(it.value());
    _overlays.erase(it);
    log(fmt::format("  -> Removed: {}", key));
    emitEvent(UnitOverlayEventType::removed, removed);
  }
  // One notification covers the whole batch, and none is sent when nothing matched.
  if (!keys.empty()) notifyListeners();
}

void UnitOverlayController::syncWithGameState(const GameState& state) { syncWithGameState(state.unitList()); }

// Overlays already stored go through the update path, so they keep their original maximum and look
// and get a fresh timestamp. Each update notifies on its own, so one sync can notify many times.
void UnitOverlayController::syncWithGameState(const std::vector<UnitRef>& units) {
  log(fmt::format("syncWithGameState: {} units", units.size()));
  tsl::ordered_set<std::string> seen;
  for (const auto& unit : units) {
    if (!unit) continue;
    const auto& unitId = unit->instanceId;
    for (const auto& [slot, item] : unit->equippedItems) {
      const CardEffect* killEffect = itemKillEffect(item);
      // Skipped items do not enter seen, so an overlay left from earlier stacks is removed as
      // stale below.
      if (killEffect == nullptr || item.killStacks <= 0) continue;
      seen.insert(UnitOverlay::makeKey(unitId, UnitOverlayType::killStack, item.card->id));
      // With no cap the maximum becomes -1, which getColorForStacks answers with the base colour.
      const int cap = killEffect->maxStacks ? saturateToInt(*killEffect->maxStacks) : -1;
      // No source position is passed, so a cell recorded by an earlier kill survives the sync.
      updateKillStackOverlay(*unit, item.card->id, item.killStacks, cap);
    }
    // Unlike kill stacks and shields, buffs and debuffs are not filtered by amount: one with 0
    // stacks keeps its overlay, though getOverlaysForUnit leaves it out.
    for (const auto& buff : unit->buffs) {
      seen.insert(UnitOverlay::makeKey(unitId, UnitOverlayType::buff, buff.id));
      // A buff without a maximum uses its current stacks, so 3 stacks are created as 3 of 3. No
      // icon is passed, so an overlay created here has none, while one already stored keeps its
      // icon.
      updateBuffOverlay(unitId, buff.id, std::string(kBuffDebuffCategoryTable.name(buff.category)), buff.stacks,
                        buff.maxStacks.value_or(buff.stacks));
    }
    for (const auto& debuff : unit->debuffs) {
      seen.insert(UnitOverlay::makeKey(unitId, UnitOverlayType::status, debuff.id));
      // A damage value that is present but 0 does not count as damage over time.
      const bool hasDot = debuff.dotDamage && *debuff.dotDamage > 0;
      updateDebuffOverlay(unitId, debuff.id, std::string(kBuffDebuffCategoryTable.name(debuff.category)), debuff.stacks,
                          debuff.maxStacks.value_or(debuff.stacks), hasDot);
    }
    for (const auto& shield : unit->shields) {
      // A used-up shield is left out of seen, so its overlay goes in the stale pass.
      if (shield.currentValue <= 0) continue;
      seen.insert(UnitOverlay::makeKey(unitId, UnitOverlayType::shield, shield.id));
      updateShieldOverlay(unitId, shield.id, shield.currentValue, shield.maxValue);
    }
  }

  // Runs after all units are processed, because only then is seen complete. An empty unit list
  // therefore clears the store.
  std::vector<std::string> stale;
  for (const auto& [key, overlay] : _overlays) {
    if (!seen.contains(key)) stale.push_back(key);
  }
  for (const auto& key : stale) {
    auto it = _overlays.find(key);
    UnitOverlay removed = std::move(it.value());
    _overlays.erase(it);
    log(fmt::format("  -> Removed stale: {}", key));
    emitEvent(UnitOverlayEventType::removed, removed);
  }
  if (!stale.empty()) notifyListeners();
}

// Designated initialisers must follow the field order of KillStackOverlayConfig, and the omitted
// style keeps its default. The maxStacks set here does not drive the colour: effectiveColor blends
// against the overlay's own maxValue.
KillStackOverlayConfig UnitOverlayController::killStackConfigForItem(std::string_view itemCardId) {
  if (itemCardId == "item_shadow_blade") {
    return {.maxStacks = 10,
            .baseColor = 0xFF4B0082,
            .maxColor = 0xFFFF0044,
            .glowIntensity = 0.7,
            .pulseSpeed = 1.5,
            .rotationSpeed = 60,
            .orbitRadius = 24,
            .orbSize = 5};
  }
  if (itemCardId == "unit_black_039") {
    return {.maxStacks = 10,
            .baseColor = 0xFF1A1A2E,
            .maxColor = 0xFF8B0000,
            .glowIntensity = 0.9,
            .pulseSpeed = 2.0,
            .rotationSpeed = 80,
            .orbitRadius = 20,
            .orbSize = 6};
  }
  return {};
}

// The event holds its own copy of the overlay, so it stays intact after the caller's local is gone
// or the stored overlay changes again.
void UnitOverlayController::emitEvent(UnitOverlayEventType type, const UnitOverlay& overlay) {
  _events.emit(UnitOverlayEvent{type, overlay});
}

void UnitOverlayController::log(const std::string& text) const {
  if (onLog) onLog(std::string(kUnitOverlayControllerTag) + text);
}

}  // namespace zv
