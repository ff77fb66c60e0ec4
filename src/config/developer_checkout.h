#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zv {

// The developer checkout: the root of a working copy (the `devCheckout` build setting) whose card
// files, card art and portraits a debug build shows in place of the packaged ones, so a change to
// them shows without a rebuild. Only a debug build honours it; the others never look there.
class DeveloperCheckout {
 public:
  // The folder, when this build honours one: the app mode is debug and the setting names a folder.
  static std::optional<std::filesystem::path> folder();
  // The checkout's copy of the asset at `assetPath` (a path such as "assets/cards/art/x.jpg"),
  // resolved inside the folder; nullopt without an honoured folder, or when the path would leave
  // it (refused and logged).
  static std::optional<std::filesystem::path> fileFor(std::string_view assetPath);
};

}  // namespace zv
