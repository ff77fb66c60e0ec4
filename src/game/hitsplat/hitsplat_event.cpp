/*
 * Turns a hitsplat's type, amount and optional manifest into what is drawn: colours, text, font
 * and lifetime. The factories fix the type and pass on only the details that type uses, all
 * through one constructor. Style is not stored but worked out from type and manifest on each
 * request, and displayText builds on it. A separate helper reads a player's side out of an
 * instance id.
 */
#include "game/hitsplat/hitsplat_event.h"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace zv {
namespace {

// Used both for damage without a manifest and for a manifest the table does not know, so the two
// look the same.
constexpr Argb kDamageColor = 0xFFFF4444;
constexpr Argb kDamageSecondary = 0xFF990000;
constexpr std::int64_t kShortLifeMs = 1200;
// Gold stays up 1600 ms longer than the other types.
constexpr std::int64_t kGoldLifeMs = 2800;

struct ManifestColors {
  std::string_view manifest;
  Argb color;
  Argb secondary;
};

// Shades of the Material palette, one pair per damage manifest.
constexpr std::array<ManifestColors, 10> kManifestColors{{
    {"slash", 0xFFBDBDBD, 0xFF616161},
    {"stab", 0xFF78909C, 0xFF455A64},
    {"crush", 0xFF8D6E63, 0xFF5D4037},
    {"fire", 0xFFFB8C00, 0xFFD84315},
    {"shock", 0xFFFDD835, 0xFFFF8F00},
    {"magic", 0xFFAB47BC, 0xFF7B1FA2},
    {"psychic", 0xFFF06292, 0xFFD81B60},
    {"void", 0xFF512DA8, 0xFF311B92},
    {"poison", 0xFF43A047, 0xFF2E7D32},
    {"physical", 0xFF9E9E9E, 0xFF616161},
}};

// Returns a pointer into the constant table, valid for the whole run, or null when no name matches
// exactly.
const ManifestColors* findManifest(std::string_view manifest) {
  for (const auto& entry : kManifestColors) {
    if (entry.manifest == manifest) return &entry;
  }
  return nullptr;
}

}  // namespace

Argb HitsplatStyle::getManifestColor(std::string_view manifest) {
  const auto* entry = findManifest(manifest);
  return entry ? entry->color : kDamageColor;
}

// Uses the same lookup as the main colour, so an unknown name falls back for both and never mixes
// a table shade with a default one. "fire" gives 0xFFFB8C00 with 0xFFD84315; "Fire" gives
// 0xFFFF4444 with 0xFF990000.
Argb HitsplatStyle::getManifestSecondaryColor(std::string_view manifest) {
  const auto* entry = findManifest(manifest);
  return entry ? entry->secondary : kDamageSecondary;
}

// Fields left out of an initializer take the defaults in HitsplatStyle, so damage, raw damage and
// healing are drawn at size 18 and weight 700. A new type needs its own case here, or it gets the
// plain defaults at the end.
HitsplatStyle HitsplatStyle::forTypeWithManifest(HitsplatType type, const std::optional<std::string>& manifest) {
  switch (type) {
    case HitsplatType::damage:
      if (manifest) {
        return {.color = getManifestColor(*manifest),
                .secondaryColor = getManifestSecondaryColor(*manifest),
                .prefix = "-",
                .durationMs = kShortLifeMs};
      }
      return {.color = kDamageColor, .secondaryColor = kDamageSecondary, .prefix = "-", .durationMs = kShortLifeMs};
    case HitsplatType::rawDamage:
      return {.color = 0xFFBB44FF, .secondaryColor = 0xFF7700BB, .prefix = "-", .durationMs = kShortLifeMs};
    case HitsplatType::healing:
      return {.color = 0xFF44FF44, .secondaryColor = 0xFF00AA00, .prefix = "+", .durationMs = kShortLifeMs};
    // Smaller and lighter than the rest, with no prefix, so a blocked value of 5 reads "5" rather
    // than "-5".
    case HitsplatType::blocked:
      return {.color = 0xFF8888FF,
              .secondaryColor = 0xFF4444AA,
              .fontSize = 14,
              .fontWeight = 600,
              .durationMs = kShortLifeMs};
    // The suffix carries its own leading space because displayText joins the parts without a
    // separator: 3 gives "+3 Gold".
    case HitsplatType::goldGain:
      return {.color = 0xFFFFD700,
              .secondaryColor = 0xFFDAA520,
              .prefix = "+",
              .suffix = " Gold",
              .fontWeight = 900,
              .durationMs = kGoldLifeMs};
    // Differs from a gold gain only in its suffix, so 3 reads "+3 Stolen".
    case HitsplatType::goldSteal:
      return {.color = 0xFFFFD700,
              .secondaryColor = 0xFFDAA520,
              .prefix = "+",
              .suffix = " Stolen",
              .fontWeight = 900,
              .durationMs = kGoldLifeMs};
  }
  // Reached only by a value outside the listed types; the result has the default colour and no
  // secondary one.
  return {};
}

// Leaves id empty and timestamp 0. The empty id is what tells the controller's stamped() that the
// event still needs both.
HitsplatEvent::HitsplatEvent(HitsplatType typeValue, std::optional<int> valueIn, Position positionValue,
                             std::string unitId, HitsplatOptions options, std::optional<std::string> customTextValue)
    : type(typeValue),
      value(valueIn),
      customText(std::move(customTextValue)),
      position(positionValue),
      unitInstanceId(std::move(unitId)),
      sourceInstanceId(std::move(options.sourceInstanceId)),
      manifest(std::move(options.manifest)) {}

// The one factory that takes the whole options, and so the only one that can carry a manifest into
// the style.
HitsplatEvent HitsplatEvent::damage(int amount, Position position, std::string unitInstanceId,
                                    HitsplatOptions options) {
  return HitsplatEvent(HitsplatType::damage, amount, position, std::move(unitInstanceId), std::move(options));
}

HitsplatEvent HitsplatEvent::rawDamage(int amount, Position position, std::string unitInstanceId,
                                       std::optional<std::string> sourceInstanceId) {
  return HitsplatEvent(HitsplatType::rawDamage, amount, position, std::move(unitInstanceId),
                       {.sourceInstanceId = std::move(sourceInstanceId)});
}

HitsplatEvent HitsplatEvent::healing(int amount, Position position, std::string unitInstanceId,
                                     std::optional<std::string> sourceInstanceId) {
  return HitsplatEvent(HitsplatType::healing, amount, position, std::move(unitInstanceId),
                       {.sourceInstanceId = std::move(sourceInstanceId)});
}

HitsplatEvent HitsplatEvent::blocked(std::optional<int> value, Position position, std::string unitInstanceId) {
  std::optional<std::string> text;
  // Set only without a value, because custom text hides the number: with 7 the text stays unset
  // and displayText gives "7".
  if (!value) text = "BLOCKED";
  return HitsplatEvent(HitsplatType::blocked, value, position, std::move(unitInstanceId), {}, std::move(text));
}

HitsplatEvent HitsplatEvent::goldGain(int amount, Position position, std::string unitInstanceId) {
  return HitsplatEvent(HitsplatType::goldGain, amount, position, std::move(unitInstanceId));
}

HitsplatEvent HitsplatEvent::goldSteal(int amount, Position position, std::string unitInstanceId,
                                       std::string sourceInstanceId) {
  return HitsplatEvent(HitsplatType::goldSteal, amount, position, std::move(unitInstanceId),
                       {.sourceInstanceId = std::move(sourceInstanceId)});
}

std::string HitsplatEvent::displayText() const {
  // Comes first, so custom text is shown alone, without the type's prefix or suffix.
  if (customText) return *customText;
  const auto look = style();
  const std::string number = value ? std::to_string(*value) : std::string();
  return fmt::format("{}{}{}", look.prefix, number, look.suffix);
}

std::optional<Player> playerFromInstanceId(std::optional<std::string_view> instanceId) {
  if (!instanceId || instanceId->empty()) return std::nullopt;
  const std::string_view id = *instanceId;
  // Both prefix tests run before either search inside the id, so a leading name wins over a later
  // one: "player2_player1" matches on the second test and never reaches the search for "player1".
  if (id.starts_with("player1")) return Player::player1;
  if (id.starts_with("player2")) return Player::player2;
  // Here position no longer counts, only which name is asked first: "unit_player2_player1" gives
  // player 1, "unit_player2" gives player 2.
  if (id.find("player1") != std::string_view::npos) return Player::player1;
  if (id.find("player2") != std::string_view::npos) return Player::player2;
  return std::nullopt;
}

}  // namespace zv
