/*
 * Works out what the dialogue overlay shows: the bottom panel for the current beat, the characters
 * grouped by place, and the position, colour and icon of a portrait. Each function computes its
 * result from its arguments alone. The anchor that overlayPortraitGroups gives a group is the one
 * portraitLeft turns into a coordinate.
 */
#include "game/story/stage/dialogue_stage.h"

#include <algorithm>
#include <cctype>

namespace zv {

namespace {

constexpr Argb kPortraitPurple = 0xFF9C27B0;
constexpr Argb kPortraitBlue = 0xFF2196F3;
constexpr Argb kPortraitAmber = 0xFFFFC107;
constexpr Argb kPortraitRed = 0xFFF44336;
constexpr Argb kPortraitGrey = 0xFF9E9E9E;

std::optional<PortraitAnchor> anchorOf(std::string_view position) {
  if (position == "left") return PortraitAnchor::left;
  if (position == "center") return PortraitAnchor::center;
  if (position == "right") return PortraitAnchor::right;
  return std::nullopt;
}

}  // namespace

DialogueArea dialogueAreaFor(bool waitingForInput, const StoryBeat* beat) {
  // The null test has to precede any read of the beat; a null beat is valid input and gives no
  // panel.
  if (!waitingForInput || beat == nullptr) return DialogueArea::none;
  if (beat->type == BeatType::choice && beat->choices) return DialogueArea::choicePanel;
  return DialogueArea::dialogueBox;
}

std::vector<PortraitGroup> overlayPortraitGroups(const StoryCharacterMap& characters,
                                                 const std::optional<std::string>& speaker) {
  // The groups must stand in the order of the PortraitAnchor values, because the anchor's number
  // is used as the index below. All three are returned, even when empty.
  std::vector<PortraitGroup> groups = {
      {PortraitAnchor::left, {}}, {PortraitAnchor::center, {}}, {PortraitAnchor::right, {}}};
  for (const auto& [key, character] : characters) {
    const std::optional<PortraitAnchor> anchor = anchorOf(character.position);
    if (!anchor) continue;
    groups[static_cast<std::size_t>(*anchor)].portraits.push_back(
        OverlayPortrait{key, character.expression, speaker && *speaker == key});
  }
  return groups;
}

// In an area 1000 wide the left edges are 20, 400 and 780; the last is 1000 - 20 - 200.
double portraitLeft(PortraitAnchor anchor, double areaWidth) {
  switch (anchor) {
    case PortraitAnchor::left:
      return kPortraitEdgeInset;
    case PortraitAnchor::center:
      return (areaWidth - kPortraitWidth) / 2;
    case PortraitAnchor::right:
      break;
  }
  return areaWidth - kPortraitEdgeInset - kPortraitWidth;
}

// An area 800 high gives 800 - 200 - 300 = 300. Below a height of 500 the result is negative and
// the portrait starts above the area.
double portraitTop(double areaHeight) { return areaHeight - kPortraitLift - kPortraitHeight; }

// Only the case is ignored, so each spelling with and without "the_" has to be listed; any other
// name gets the grey person icon.
PortraitLook portraitLookFor(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (key == "empress" || key == "the_empress") return {kPortraitPurple, "local_florist"};
  if (key == "eris") return {kPortraitBlue, "auto_awesome"};
  if (key == "fool" || key == "the_fool") return {kPortraitAmber, "sentiment_very_satisfied"};
  if (key == "magician" || key == "the_magician") return {kPortraitRed, "auto_fix_high"};
  return {kPortraitGrey, "person"};
}

}  // namespace zv
