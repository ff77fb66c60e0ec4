#pragma once

#include <string_view>

#include "core/text/enum_table.h"

// The words of the player's avatar: its layers, its body types and the ways a view shows it. Each
// is written in JSON by its value name, matched exactly (case included), with a fixed fallback, so
// an avatar saved by another build still loads.
namespace zv {

// The layers of the paper doll, in the order the avatar builder lists them. This is not the drawing
// order: layers are drawn by their depth.
enum class AvatarSlot {
  background,
  tail,
  wings,
  back,
  bottom,
  shoes,
  top,
  gloves,
  face,
  eyes,
  mouth,
  hair,
  hat,
  foreground,
  accessory1,
  accessory2,
  accessory3,
};

inline constexpr auto kAvatarSlotTable =
    makeEnumTable<AvatarSlot, 17>("AvatarSlot", {{{AvatarSlot::background, "background"},
                                                  {AvatarSlot::tail, "tail"},
                                                  {AvatarSlot::wings, "wings"},
                                                  {AvatarSlot::back, "back"},
                                                  {AvatarSlot::bottom, "bottom"},
                                                  {AvatarSlot::shoes, "shoes"},
                                                  {AvatarSlot::top, "top"},
                                                  {AvatarSlot::gloves, "gloves"},
                                                  {AvatarSlot::face, "face"},
                                                  {AvatarSlot::eyes, "eyes"},
                                                  {AvatarSlot::mouth, "mouth"},
                                                  {AvatarSlot::hair, "hair"},
                                                  {AvatarSlot::hat, "hat"},
                                                  {AvatarSlot::foreground, "foreground"},
                                                  {AvatarSlot::accessory1, "accessory1"},
                                                  {AvatarSlot::accessory2, "accessory2"},
                                                  {AvatarSlot::accessory3, "accessory3"}}});

enum class AvatarBodyType { male, female };

inline constexpr auto kAvatarBodyTypeTable = makeEnumTable<AvatarBodyType, 2>(
    "AvatarBodyType", {{{AvatarBodyType::male, "male"}, {AvatarBodyType::female, "female"}}});

// How much of the canvas a view shows: all of it, the top of it, or the player's own crop.
enum class AvatarDisplayMode { fullBody, portrait, customCrop };

inline constexpr auto kAvatarDisplayModeTable =
    makeEnumTable<AvatarDisplayMode, 3>("AvatarDisplayMode", {{{AvatarDisplayMode::fullBody, "fullBody"},
                                                               {AvatarDisplayMode::portrait, "portrait"},
                                                               {AvatarDisplayMode::customCrop, "customCrop"}}});

// A slot name that names no slot is accessory1, an unknown body type is male and an unknown display
// mode is portrait.
constexpr AvatarSlot avatarSlotFromName(std::string_view name) {
  return kAvatarSlotTable.parseOr(name, AvatarSlot::accessory1);
}
constexpr AvatarBodyType avatarBodyTypeFromName(std::string_view name) {
  return kAvatarBodyTypeTable.parseOr(name, AvatarBodyType::male);
}
constexpr AvatarDisplayMode avatarDisplayModeFromName(std::string_view name) {
  return kAvatarDisplayModeTable.parseOr(name, AvatarDisplayMode::portrait);
}

constexpr std::string_view avatarSlotName(AvatarSlot slot) { return kAvatarSlotTable.name(slot); }

}  // namespace zv
