#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/color/argb.h"
#include "core/text/enum_table.h"
#include "game/chain/hitsplat_sink.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"

namespace zv {

enum class HitsplatType { damage, rawDamage, healing, blocked, goldGain, goldSteal };
inline constexpr auto kHitsplatTypeTable =
    makeEnumTable<HitsplatType, 6>("HitsplatType", {{{HitsplatType::damage, "damage"},
                                                     {HitsplatType::rawDamage, "rawDamage"},
                                                     {HitsplatType::healing, "healing"},
                                                     {HitsplatType::blocked, "blocked"},
                                                     {HitsplatType::goldGain, "goldGain"},
                                                     {HitsplatType::goldSteal, "goldSteal"}}});

// The look and lifetime of one hitsplat. An empty prefix or suffix means there is none.
struct HitsplatStyle {
  Argb color = 0xFFFF4444;
  std::optional<Argb> secondaryColor{};  // a soft glow behind the text
  std::string_view prefix{};
  std::string_view suffix{};
  int fontSize = 18;
  int fontWeight = 700;
  std::int64_t durationMs = 1200;

  // Damage takes the colours of its manifest when it has one; every other type ignores it.
  static HitsplatStyle forTypeWithManifest(HitsplatType type, const std::optional<std::string>& manifest);
  // Names compare exactly ("Fire" is not "fire"); an unknown name takes the default damage red.
  static Argb getManifestColor(std::string_view manifest);
  static Argb getManifestSecondaryColor(std::string_view manifest);

  bool operator==(const HitsplatStyle&) const = default;
};

// One floating number over a board cell. Treated as immutable once stamped. The store that shows
// it stamps it: the id "<unitInstanceId>_<type name>_<n>", n counting that store's hitsplats, so two
// of one type for one unit always differ and both show and go; the time from the match's scheduler.
struct HitsplatEvent {
  HitsplatEvent(HitsplatType type, std::optional<int> value, Position position, std::string unitInstanceId,
                HitsplatOptions options = {}, std::optional<std::string> customText = std::nullopt);

  static HitsplatEvent damage(int amount, Position position, std::string unitInstanceId, HitsplatOptions options = {});
  static HitsplatEvent rawDamage(int amount, Position position, std::string unitInstanceId,
                                 std::optional<std::string> sourceInstanceId = std::nullopt);
  static HitsplatEvent healing(int amount, Position position, std::string unitInstanceId,
                               std::optional<std::string> sourceInstanceId = std::nullopt);
  // Without a value the hitsplat reads "BLOCKED".
  static HitsplatEvent blocked(std::optional<int> value, Position position, std::string unitInstanceId);
  static HitsplatEvent goldGain(int amount, Position position, std::string unitInstanceId);
  static HitsplatEvent goldSteal(int amount, Position position, std::string unitInstanceId,
                                 std::string sourceInstanceId);

  HitsplatStyle style() const { return HitsplatStyle::forTypeWithManifest(type, manifest); }
  // The custom text when set; otherwise prefix, number and suffix, each left out when missing:
  // "-12", "+3 Gold", "BLOCKED".
  std::string displayText() const;

  std::string id;  // empty until stamped
  HitsplatType type;
  std::optional<int> value;
  std::optional<std::string> customText;
  Position position;
  std::string unitInstanceId;
  std::int64_t timestamp = 0;  // epoch microseconds on the match's scheduler; the earliest is evicted first
  std::optional<std::string> sourceInstanceId;
  std::optional<std::string> manifest;
};

// The side whose colour marks a hitsplat caused by `instanceId`: an id that starts with a side's
// name belongs to it, else one that merely contains a name (player 1 asked first both times), so
// "player2_player1" is player 2's. None for an absent or empty id or one naming no side.
std::optional<Player> playerFromInstanceId(std::optional<std::string_view> instanceId);

}  // namespace zv
