#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/color/argb.h"

namespace zv {

// How a story speaker is shown: the name on the dialogue's name tab and on a character's
// placeholder, and the colour the tab is shaded from. Known speakers come from a fixed table; any
// other id is named from its own spelling ("darkKnight" and "dark_knight" both read "Dark Knight")
// and drawn in white.
struct CharacterMetadata {
  std::string id;
  std::string displayName;
  Argb color = kOpaqueWhite;
  std::vector<std::string> expressions;

  // The table row of the lower-cased id, or a record made from the id; never fails.
  static CharacterMetadata getMetadata(std::string_view id);
  // The known speakers, in table order.
  static std::span<const CharacterMetadata> knownSpeakers();
  // A blank before every capital that follows a small letter, underscores as blanks, and each
  // blank-separated word's first letter raised; the rest of each word is kept as written.
  static std::string _formatCharacterName(std::string_view id);

  bool operator==(const CharacterMetadata&) const = default;
};

// Underscores as blanks, and each blank-separated word with its first letter upper case and the
// rest lower case: "the_empress" reads "The Empress".
std::string titleCaseWords(std::string_view text);

// The name tab's text for a speaker id: the table's display name, or, where that is empty (the
// narrator, an empty id), the id in title case, so a line spoken by "narrator" reads "Narrator".
std::string formatSpeakerName(std::string_view speaker);

// The name tab's fill and the box's border for a speaker: the speaker's colour at HSL lightness
// 0.35, or dark grey 0xFF616161 for a white colour (every speaker outside the table).
Argb speakerColor(std::string_view speaker);

inline constexpr Argb kUnknownSpeakerColor = 0xFF616161;

}  // namespace zv
