/*
 * Computes how a story scene is laid out: the background's gradient, file and size, the characters
 * grouped by stage position, and the alignment and size of an illustration. Fixed tables and plain
 * arithmetic give the results, and nothing is kept between calls. Asset paths for backgrounds and
 * illustrations both pass through normalizeRelativePath before a folder is put in front, and yield
 * no path when it refuses the input. Character names come from the shared speaker metadata, but
 * sprite colours and icons have their own table here.
 */
#include "game/story/stage/scene_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/assets/safe_path.h"
#include "game/story/stage/character_metadata.h"

namespace zv {

namespace {

constexpr std::string_view kSceneLogTag = "[StoryScene]";
constexpr std::string_view kBackgroundFolder = "assets/story/backgrounds/";
constexpr std::string_view kIllustrationFolder = "assets/story/illustrations/";

struct BackgroundRow {
  std::string_view id;
  BackgroundGradient gradient;
};

// The size is part of the type: an extra row fails to compile until it is raised, while a size
// larger than the list leaves rows with an empty id that knownBackgroundIds would report.
constexpr std::array<BackgroundRow, 10> kBackgroundRows = {{
    {"academy_entrance", {0xFF1A237E, kSceneBlack}},
    {"training_grounds", {0xFF3E2723, kSceneNearBlack}},
    {"headmistress_chamber", {0xFF4A148C, kSceneBlack}},
    {"battle_arena", {0xFFB71C1C, kSceneBlack}},
    {"library", {0xFF4E342E, kSceneNearBlack}},
    {"courtyard", {0xFF1B5E20, kSceneNearBlack}},
    {"starfield", {kSceneBlack, 0xFF1A237E}},
    {"void", {kSceneBlack, kSceneBlack}},
    {"throne_room", {0xFFFF6F00, kSceneBlack}},
    {"crystal_chamber", {0xFF006064, 0xFF4A148C}},
}};

constexpr Argb kSpritePurple = 0xFF9C27B0;
constexpr Argb kSpriteAmber = 0xFFFFC107;
constexpr Argb kSpriteBlue = 0xFF2196F3;
constexpr Argb kSpritePink = 0xFFE91E63;
constexpr Argb kSpriteGrey = 0xFF9E9E9E;

// stageGroups walks this list, so it sets the order of the groups, and a position missing from it
// would never reach the stage.
constexpr std::array<CharacterPosition, 5> kStageOrder = {CharacterPosition::farLeft, CharacterPosition::left,
                                                          CharacterPosition::center, CharacterPosition::right,
                                                          CharacterPosition::farRight};

std::string lowerCasedId(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

// No id gives plain black, while an unknown id gives near black fading to black. Ids are compared
// exactly, so "Library" counts as unknown.
BackgroundGradient backgroundGradientFor(const std::optional<std::string>& id) {
  if (!id) return {kSceneBlack, kSceneBlack};
  for (const BackgroundRow& row : kBackgroundRows)
    if (row.id == *id) return row.gradient;
  return {kSceneNearBlack, kSceneBlack};
}

// The views point at string literals in the table, so they stay valid for the whole run.
std::vector<std::string_view> knownBackgroundIds() {
  std::vector<std::string_view> ids;
  for (const BackgroundRow& row : kBackgroundRows) ids.push_back(row.id);
  return ids;
}

std::string backgroundKey(const std::optional<std::string>& id) { return id ? *id : std::string("empty"); }

// The extension is added here, so the id must come without one: "library" becomes
// "assets/story/backgrounds/library.svg".
std::optional<std::string> backgroundAssetPath(std::string_view id) {
  const std::optional<std::string> inside = normalizeRelativePath(id, kSceneLogTag);
  if (!inside) return std::nullopt;
  return std::string(kBackgroundFolder) + *inside + ".svg";
}

SceneRect coverRect(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight) {
  // A picture without a size would lead to a division by zero below, so it simply takes the whole
  // area.
  if (pictureWidth <= 0 || pictureHeight <= 0) return {0, 0, areaWidth, areaHeight};
  // The larger factor fills the area and lets the other side overflow. A 100 x 50 picture in a 200
  // x 200 area has factors 2 and 4; with 4 it becomes 400 x 200 and starts at x = -100, cutting
  // both sides equally.
  const double scale = std::max(areaWidth / pictureWidth, areaHeight / pictureHeight);
  const double width = pictureWidth * scale;
  const double height = pictureHeight * scale;
  return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

// Goes through all characters once per position, so each group keeps the map's order and empty
// groups are left out. The speaker is matched against the config's characterId, not the map key,
// and nobody speaks when no speaker is given.
std::vector<StageGroup> stageGroups(const StageCharacters& characters,
                                    const std::optional<std::string>& activeSpeaker) {
  std::vector<StageGroup> groups;
  for (const CharacterPosition position : kStageOrder) {
    StageGroup group{position, {}};
    for (const auto& [name, config] : characters) {
      if (config.position != position) continue;
      // Only these four fields are carried over; the rest take their defaults, and the speaking
      // mark in the incoming config is ignored in favour of `activeSpeaker`.
      CharacterDisplayConfig copy{.characterId = config.characterId,
                                  .expression = config.expression,
                                  .position = config.position,
                                  .isSpeaking = activeSpeaker && *activeSpeaker == config.characterId};
      group.sprites.push_back(std::move(copy));
    }
    if (!group.sprites.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

// The far positions touch the area's edges and the near ones stand kStageInset further in. With an
// area of 1000 and a sprite of 200, the centre starts at 400 and the far right at 800.
double stageLeft(CharacterPosition position, double areaWidth, double spriteWidth) {
  switch (position) {
    case CharacterPosition::farLeft:
      return 0;
    case CharacterPosition::left:
      return kStageInset;
    case CharacterPosition::center:
      return (areaWidth - spriteWidth) / 2;
    case CharacterPosition::right:
      return areaWidth - kStageInset - spriteWidth;
    case CharacterPosition::farRight:
      break;
  }
  return areaWidth - spriteWidth;
}

// These colours differ from the overlay's portraitLookFor, where the magician is red and not blue,
// so a change in one table does not carry over to the other.
SpriteLook spriteLookFor(std::string_view characterId) {
  const std::string key = lowerCasedId(characterId);
  if (key == "empress" || key == "the_empress") return {kSpritePurple, "local_florist"};
  if (key == "fool" || key == "the_fool") return {kSpriteAmber, "sentiment_very_satisfied"};
  if (key == "magician" || key == "the_magician") return {kSpriteBlue, "auto_fix_high"};
  if (key == "eris") return {kSpritePink, "auto_awesome"};
  return {kSpriteGrey, "person"};
}

// The loop runs only when the metadata has no display name, as for the narrator or an empty id. It
// raises the first letter of each word and leaves the others alone, so "NARRATOR" keeps its
// capitals, unlike in titleCaseWords.
std::string spriteName(std::string_view characterId) {
  const CharacterMetadata metadata = CharacterMetadata::getMetadata(characterId);
  if (!metadata.displayName.empty()) return metadata.displayName;
  std::string name(characterId);
  bool wordStart = true;
  for (char& c : name) {
    if (c == '_') c = ' ';
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    if (wordStart) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    wordStart = false;
  }
  return name;
}

// The words are matched exactly, so "Top" or any unknown word ends up centred.
IllustrationAlignment illustrationAlignmentFor(std::string_view position) {
  if (position == "top") return IllustrationAlignment::topCenter;
  if (position == "bottom") return IllustrationAlignment::bottomCenter;
  if (position == "left") return IllustrationAlignment::centerLeft;
  if (position == "right") return IllustrationAlignment::centerRight;
  return IllustrationAlignment::center;
}

// Unlike a background id, the path must already carry its extension, because none is added.
std::optional<std::string> illustrationAssetPath(std::string_view path) {
  const std::optional<std::string> inside = normalizeRelativePath(path, kSceneLogTag);
  if (!inside) return std::nullopt;
  return std::string(kIllustrationFolder) + *inside;
}

bool isSvgPath(std::string_view path) { return lowerCasedId(path).ends_with(".svg"); }

// A 1000 x 800 screen gives 700 x 400 at scale 1. The scale is not capped, so 1.5 gives 1050 x
// 600, wider than the screen.
SceneSize illustrationFrameLimit(double screenWidth, double screenHeight, double scale) {
  return {0.7 * screenWidth * scale, 0.5 * screenHeight * scale};
}

SceneSize fitWithin(SceneSize picture, SceneSize limit) {
  if (picture.width <= 0 || picture.height <= 0) return {0, 0};
  // The 1.0 keeps small pictures from being enlarged, and the smaller ratio keeps both sides
  // inside the limit: 1400 x 400 within 700 x 400 has ratios 0.5 and 1, giving 700 x 200. A
  // negative limit makes the factor negative, which the next line raises to 0.
  const double shrink = std::min({1.0, limit.width / picture.width, limit.height / picture.height});
  return {picture.width * std::max(0.0, shrink), picture.height * std::max(0.0, shrink)};
}

}  // namespace zv
