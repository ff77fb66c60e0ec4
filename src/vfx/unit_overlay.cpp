/*
 * Builds unit overlays and works out their colours. Four factories, one per kind of marker, each
 * assemble a look and pass it to a single constructor, which also derives the overlay's key.
 * Buffs, debuffs and shields get a fixed colour at creation, while a kill-stack colour is blended
 * anew on each request from the current value and maximum. After creation, updateValue changes the
 * count, the timestamp and, when given, the source cell.
 */
#include "vfx/unit_overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace zv {
namespace {

std::uint32_t channel(Argb color, int shift) { return (color >> shift) & 0xFFu; }

// Works in doubles because a channel may fall as well as rise, and an unsigned b - a would wrap.
// From 0x4B (75) to 0xFF (255) at t = 0.5 gives 165, or 0xA5, shifted back into place so the
// caller can OR the channels together.
std::uint32_t blendChannel(Argb from, Argb to, int shift, double t) {
  const double a = channel(from, shift);
  const double b = channel(to, shift);
  const auto mixed = std::lround(a + (b - a) * t);
  return static_cast<std::uint32_t>(std::clamp<long>(mixed, 0, 255)) << shift;
}

}  // namespace

// The cap is the argument, not the config's own maxStacks field. With the default colours, 5 of 10
// stacks gives t = 0.5 and 0xFFA50063.
Argb KillStackOverlayConfig::getColorForStacks(int stacks, int maxStacksValue) const {
  // Also keeps the division below away from zero; a cap of -1, which the controller's sync passes
  // for an uncapped item, ends here.
  if (maxStacksValue < 1) return baseColor;
  // Both casts matter: integer division would stay at 0 until the cap is reached. 12 of 10 stacks
  // clamps to 1.0, the full colour.
  const double t = std::clamp(static_cast<double>(stacks) / static_cast<double>(maxStacksValue), 0.0, 1.0);
  return blendChannel(baseColor, maxColor, 24, t) | blendChannel(baseColor, maxColor, 16, t) |
         blendChannel(baseColor, maxColor, 8, t) | blendChannel(baseColor, maxColor, 0, t);
}

BuffDebuffOverlayConfig BuffDebuffOverlayConfig::buff(std::optional<std::string> category,
                                                      std::optional<std::string> iconId) {
  return {
      .isBuff = true, .pulseSpeed = 1.0, .hasDot = false, .category = std::move(category), .iconId = std::move(iconId)};
}

BuffDebuffOverlayConfig BuffDebuffOverlayConfig::debuff(std::optional<std::string> category, bool hasDot,
                                                        std::optional<std::string> iconId) {
  return {.isBuff = false,
          .pulseSpeed = hasDot ? 2.0 : 1.0,
          .hasDot = hasDot,
          .category = std::move(category),
          .iconId = std::move(iconId)};
}

// A missing category and an unrecognised one both give the same grey.
Argb BuffDebuffOverlayConfig::getCategoryColor(const std::optional<std::string>& category) {
  if (!category) return 0xFF9E9E9E;
  if (*category == "physical") return 0xFFFF9800;
  if (*category == "spiritual") return 0xFF00BCD4;
  if (*category == "magical") return 0xFF9C27B0;
  if (*category == "poison") return 0xFF388E3C;
  if (*category == "disease") return 0xFF795548;
  if (*category == "curse") return 0xFF673AB7;
  return 0xFF9E9E9E;
}

// Members initialise in declaration order, so key, declared before unitId, is built while
// unitIdValue still holds its text. Swapping the two declarations would build the key from a
// moved-from string.
UnitOverlay::UnitOverlay(std::string unitIdValue, UnitOverlayType typeValue, std::string_view sourceId, int valueIn,
                         int maxValueIn, UnitOverlayLook look)
    : key(makeKey(unitIdValue, typeValue, sourceId)),
      unitId(std::move(unitIdValue)),
      type(typeValue),
      value(valueIn),
      maxValue(maxValueIn),
      killStackConfig(std::move(look.killStackConfig)),
      buffDebuffConfig(std::move(look.buffDebuffConfig)),
      shieldConfig(look.shieldConfig),
      color(look.color) {}

// Unit "u1" with debuff "burn" gives "u1_status_burn", since debuffs use the status type.
std::string UnitOverlay::makeKey(std::string_view unitId, UnitOverlayType type, std::string_view sourceId) {
  return fmt::format("{}_{}_{}", unitId, kUnitOverlayTypeTable.name(type), sourceId);
}

UnitOverlay UnitOverlay::buff(std::string unitId, std::string_view buffId, std::optional<std::string> category,
                              int stacks, int maxStacks, std::optional<std::string> iconId) {
  // Taken before category is moved into the config below.
  const Argb color = BuffDebuffOverlayConfig::getCategoryColor(category);
  return UnitOverlay(
      std::move(unitId), UnitOverlayType::buff, buffId, stacks, maxStacks,
      {.buffDebuffConfig = BuffDebuffOverlayConfig::buff(std::move(category), std::move(iconId)), .color = color});
}

UnitOverlay UnitOverlay::debuff(std::string unitId, std::string_view debuffId, std::optional<std::string> category,
                                int stacks, int maxStacks, bool hasDot, std::optional<std::string> iconId) {
  const Argb color = BuffDebuffOverlayConfig::getCategoryColor(category);
  return UnitOverlay(
      std::move(unitId), UnitOverlayType::status, debuffId, stacks, maxStacks,
      {.buffDebuffConfig = BuffDebuffOverlayConfig::debuff(std::move(category), hasDot, std::move(iconId)),
       .color = color});
}

UnitOverlay UnitOverlay::shield(std::string unitId, std::string_view shieldId, int value, int maxValue) {
  return UnitOverlay(std::move(unitId), UnitOverlayType::shield, shieldId, value, maxValue,
                     {.shieldConfig = kShieldOverlayConfig, .color = kShieldOverlayConfig.color});
}

UnitOverlay UnitOverlay::killStack(std::string unitId, std::string_view itemCardId, int stacks, int maxStacks,
                                   KillStackOverlayConfig config, std::optional<Position> sourcePosition) {
  // No colour is passed, so the field keeps the default and effectiveColor blends from the config
  // instead.
  UnitOverlay overlay(std::move(unitId), UnitOverlayType::killStack, itemCardId, stacks, maxStacks,
                      {.killStackConfig = std::move(config)});
  if (sourcePosition) {
    overlay.sourceRow = sourcePosition->row;
    overlay.sourceCol = sourcePosition->col;
  }
  return overlay;
}

Argb UnitOverlay::effectiveColor() const {
  if (type == UnitOverlayType::killStack && killStackConfig) return killStackConfig->getColorForStacks(value, maxValue);
  return color;
}

void UnitOverlay::updateValue(int newValue, std::int64_t nowMicros, std::optional<Position> sourcePosition) {
  value = newValue;
  lastUpdated = nowMicros;
  // Without a position the previous source cell stays.
  if (sourcePosition) {
    sourceRow = sourcePosition->row;
    sourceCol = sourcePosition->col;
  }
}

}  // namespace zv
