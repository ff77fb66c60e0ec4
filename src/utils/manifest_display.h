#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// How the attack-type and unit action popups show a manifest (a damage type): its name, its icon
// (a name of the icon font) and its colour (0xAARRGGBB). Keys match exactly, in lower case;
// "physical" is the plain attack of a unit without manifests. A key outside the table shows as
// itself with its first letter raised, the help icon and light grey.
std::string getManifestDisplayName(std::string_view key);
std::string_view getManifestIcon(std::string_view key);
std::uint32_t getManifestColor(std::string_view key);

}  // namespace zv
