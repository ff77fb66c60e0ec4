#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/color/argb.h"
#include "core/text/enum_table.h"
#include "game/core/models/position.h"

namespace zv {

// The kind of a unit overlay. Its value name is part of the overlay's key.
enum class UnitOverlayType { killStack, buff, status, shield };
inline constexpr auto kUnitOverlayTypeTable =
    makeEnumTable<UnitOverlayType, 4>("UnitOverlayType", {{{UnitOverlayType::killStack, "killStack"},
                                                           {UnitOverlayType::buff, "buff"},
                                                           {UnitOverlayType::status, "status"},
                                                           {UnitOverlayType::shield, "shield"}}});

enum class UnitOverlayEventType { added, updated, removed };
inline constexpr auto kUnitOverlayEventTypeTable =
    makeEnumTable<UnitOverlayEventType, 3>("UnitOverlayEventType", {{{UnitOverlayEventType::added, "added"},
                                                                     {UnitOverlayEventType::updated, "updated"},
                                                                     {UnitOverlayEventType::removed, "removed"}}});

enum class KillStackStyle { orbitalCharges };
inline constexpr auto kKillStackStyleTable =
    makeEnumTable<KillStackStyle, 1>("KillStackStyle", {{{KillStackStyle::orbitalCharges, "orbitalCharges"}}});

inline constexpr Argb kDefaultOverlayColor = 0xFF4B0082;

// How the kill stacks of one equipped item look: orbs circling the unit that shift from the base
// colour towards the full colour as the kills add up. The defaults are the default look.
struct KillStackOverlayConfig {
  KillStackStyle style = KillStackStyle::orbitalCharges;
  int maxStacks = 10;
  Argb baseColor = 0xFF4B0082;
  Argb maxColor = 0xFFFF0044;
  double glowIntensity = 0.6;
  double pulseSpeed = 1.5;    // breaths per second
  double rotationSpeed = 45;  // degrees per second
  double orbitRadius = 22;    // logical pixels
  double orbSize = 6;         // radius of one orb core, logical pixels

  // The base colour when there is no maximum (below 1); otherwise the channel-wise blend from the
  // base to the full colour at stacks / maxStacks, clamped to [0, 1].
  Argb getColorForStacks(int stacks, int maxStacks) const;

  bool operator==(const KillStackOverlayConfig&) const = default;
};

// How a buff or debuff marker looks. The category colour lives on the overlay, not here.
struct BuffDebuffOverlayConfig {
  bool isBuff = true;
  double pulseSpeed = 1.0;
  bool hasDot = false;
  std::optional<std::string> category{};
  std::optional<std::string> iconId{};

  static BuffDebuffOverlayConfig buff(std::optional<std::string> category, std::optional<std::string> iconId);
  // A debuff that deals damage over time pulses twice as fast.
  static BuffDebuffOverlayConfig debuff(std::optional<std::string> category, bool hasDot,
                                        std::optional<std::string> iconId);
  // Compared exactly, case included: "Physical" is not "physical" and takes the grey.
  static Argb getCategoryColor(const std::optional<std::string>& category);

  bool operator==(const BuffDebuffOverlayConfig&) const = default;
};

// The look of a damage-absorbing shield; every shield overlay carries the one constant instance,
// and the shield painter draws with the same numbers.
struct ShieldOverlayConfig {
  int particleCount = 8;
  double radius = 28;
  double rotationSpeed = 60;  // degrees per second
  double glowIntensity = 0.5;
  double pulseSpeed = 1.2;
  Argb color = 0xFF00D4FF;
  double particleSize = 4;

  bool operator==(const ShieldOverlayConfig&) const = default;
};

inline constexpr ShieldOverlayConfig kShieldOverlayConfig{};

// The named looks an overlay is built with; only the one matching its type is set.
struct UnitOverlayLook {
  std::optional<KillStackOverlayConfig> killStackConfig{};
  std::optional<BuffDebuffOverlayConfig> buffDebuffConfig{};
  std::optional<ShieldOverlayConfig> shieldConfig{};
  Argb color = kDefaultOverlayColor;
};

// One persistent marker on a unit: the kill stacks of an item, one buff, one debuff or one shield.
// Presentation only; no rule reads it. `lastUpdated` is epoch microseconds on the match's
// scheduler, which the store stamps (the kill-stack painter animates for a moment after it).
struct UnitOverlay {
  UnitOverlay(std::string unitId, UnitOverlayType type, std::string_view sourceId, int value, int maxValue,
              UnitOverlayLook look = {});

  static UnitOverlay buff(std::string unitId, std::string_view buffId, std::optional<std::string> category, int stacks,
                          int maxStacks, std::optional<std::string> iconId);
  static UnitOverlay debuff(std::string unitId, std::string_view debuffId, std::optional<std::string> category,
                            int stacks, int maxStacks, bool hasDot, std::optional<std::string> iconId);
  static UnitOverlay shield(std::string unitId, std::string_view shieldId, int value, int maxValue);
  static UnitOverlay killStack(std::string unitId, std::string_view itemCardId, int stacks, int maxStacks,
                               KillStackOverlayConfig config, std::optional<Position> sourcePosition);

  // "<unitId>_<type name>_<sourceId>": one overlay per unit, kind and source.
  static std::string makeKey(std::string_view unitId, UnitOverlayType type, std::string_view sourceId);

  // The kill-stack colour for the current stacks when there is a kill-stack look; else `color`.
  Argb effectiveColor() const;
  // Sets the value and the time of the change; the position, when given, is where the last kill
  // came from. The maximum, colour and look stay as the creating call set them.
  void updateValue(int newValue, std::int64_t nowMicros, std::optional<Position> sourcePosition = std::nullopt);

  std::string key;
  std::string unitId;
  UnitOverlayType type;
  int value;     // drawn only while at least 1
  int maxValue;  // below 1: no maximum
  std::int64_t lastUpdated = 0;
  std::optional<KillStackOverlayConfig> killStackConfig;
  std::optional<BuffDebuffOverlayConfig> buffDebuffConfig;
  std::optional<ShieldOverlayConfig> shieldConfig;
  Argb color;
  std::optional<int> sourceRow{};
  std::optional<int> sourceCol{};
};

struct UnitOverlayEvent {
  UnitOverlayEventType type;
  UnitOverlay overlay;  // a removed overlay is still carried here
};

}  // namespace zv
