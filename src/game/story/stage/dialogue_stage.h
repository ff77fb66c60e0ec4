#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color/argb.h"
#include "game/story/story_controller.h"
#include "game/story/story_script.h"

// What the dialogue overlay shows for the beat the story engine waits on, decided without drawing:
// which panel lies at the bottom, and which characters stand as portraits where.
namespace zv {

enum class DialogueArea { none, dialogueBox, choicePanel };

// Nothing unless the engine waits for the player on a beat; a choice panel for a choice beat that
// carries a choice list; the dialogue box for every other beat (dialogue, narrator, illustration,
// and a choice beat without its list).
DialogueArea dialogueAreaFor(bool waitingForInput, const StoryBeat* beat);

// The three places a portrait stands in; a character at any other position has none.
enum class PortraitAnchor { left, center, right };

struct OverlayPortrait {
  std::string name;
  std::string expression;
  bool isSpeaking = false;
  bool operator==(const OverlayPortrait&) const = default;
};

struct PortraitGroup {
  PortraitAnchor anchor = PortraitAnchor::center;
  // In stage order: a later portrait of a group is drawn over the earlier ones.
  std::vector<OverlayPortrait> portraits;
};

// The characters on stage as the left, centre and right groups, in that drawing order, each in
// stage order; positions are matched exactly ("Left" and "farLeft" stand nowhere). A portrait
// speaks when its key is the beat's speaker, compared exactly.
std::vector<PortraitGroup> overlayPortraitGroups(const StoryCharacterMap& characters,
                                                 const std::optional<std::string>& speaker);

// Placement of a portrait box in an area of the overlay: 200 x 300, its bottom 200 px above the
// area's bottom, 20 px in from the left or right edge or centred.
inline constexpr double kPortraitWidth = 200;
inline constexpr double kPortraitHeight = 300;
inline constexpr double kPortraitEdgeInset = 20;
inline constexpr double kPortraitLift = 200;
double portraitLeft(PortraitAnchor anchor, double areaWidth);
double portraitTop(double areaHeight);

// A portrait's colour and icon (an icon font name), by the lower-cased character key; the
// overlay's own table, independent of the speakers' colours.
struct PortraitLook {
  Argb color;
  std::string_view icon;
};
PortraitLook portraitLookFor(std::string_view name);

}  // namespace zv
