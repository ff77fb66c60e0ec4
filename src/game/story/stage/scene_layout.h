#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/color/argb.h"
#include "core/text/enum_table.h"

// The story scene's rules that need no drawing: which gradient and picture a background id names,
// where the characters stand on the stage and how they look, and where and how large an
// illustration is shown.
namespace zv {

// --- Background -------------------------------------------------------------------------------

// How the background changes when its id changes.
enum class BackgroundTransition { none, fade, slideFromRight, slideFromLeft, smoothFade };

inline constexpr auto kBackgroundTransitionTable = makeEnumTable<BackgroundTransition, 5>(
    "BackgroundTransition", {{{BackgroundTransition::none, "none"},
                              {BackgroundTransition::fade, "fade"},
                              {BackgroundTransition::slideFromRight, "slideFromRight"},
                              {BackgroundTransition::slideFromLeft, "slideFromLeft"},
                              {BackgroundTransition::smoothFade, "smoothFade"}}});

inline constexpr Argb kSceneBlack = 0xFF000000;
inline constexpr Argb kSceneNearBlack = 0xFF212121;

// A vertical gradient from the top colour to the bottom colour.
struct BackgroundGradient {
  Argb top;
  Argb bottom;
  bool operator==(const BackgroundGradient&) const = default;
};

// The backdrop of a background id, matched exactly: its row of the table, near black to black for
// an id outside it. No id at all is plain black.
BackgroundGradient backgroundGradientFor(const std::optional<std::string>& id);

// The ids the table knows, in table order: each has a picture of its own.
std::vector<std::string_view> knownBackgroundIds();

// The layer's key for an id: the id itself, "empty" for none. Only a change of key switches.
std::string backgroundKey(const std::optional<std::string>& id);

// "assets/story/backgrounds/<id>.svg"; an id that would leave the folder (an absolute path, a
// ".." step) is refused and logged, and the backdrop shows alone.
std::optional<std::string> backgroundAssetPath(std::string_view id);

// The vignette over every background: a radial darkening centred on the area, its radius 1.2 times
// the shorter side, clear to 0.3 of the radius, black at 30 % at 0.7 and at 60 % at the edge.
inline constexpr double kVignetteRadiusFactor = 1.2;
struct VignetteStop {
  double at;
  double blackOpacity;
};
inline constexpr VignetteStop kVignetteStops[] = {{0.3, 0.0}, {0.7, 0.3}, {1.0, 0.6}};

// A picture scaled to cover an area and centred on it, the parts beyond the area cut away.
struct SceneRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const SceneRect&) const = default;
};
SceneRect coverRect(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight);

// --- Characters -------------------------------------------------------------------------------

enum class CharacterPosition { left, center, right, farLeft, farRight };

inline constexpr auto kCharacterPositionTable =
    makeEnumTable<CharacterPosition, 5>("CharacterPosition", {{{CharacterPosition::left, "left"},
                                                               {CharacterPosition::center, "center"},
                                                               {CharacterPosition::right, "right"},
                                                               {CharacterPosition::farLeft, "farLeft"},
                                                               {CharacterPosition::farRight, "farRight"}}});

// One character on the stage.
struct CharacterDisplayConfig {
  std::string characterId;
  std::string expression = "neutral";
  CharacterPosition position = CharacterPosition::center;
  bool isSpeaking = false;
  bool isEntering = false;
  bool isExiting = false;
  double scale = 1.0;
  double offsetX = 0;
  double offsetY = 0;
  bool operator==(const CharacterDisplayConfig&) const = default;
};

using StageCharacters = tsl::ordered_map<std::string, CharacterDisplayConfig>;

// The characters of one position, in stage order: later ones are drawn on top.
struct StageGroup {
  CharacterPosition position;
  std::vector<CharacterDisplayConfig> sprites;
};

// The stage's groups in drawing order (farLeft, left, center, right, farRight; empty positions
// left out), each config copied with `isSpeaking` set when its id is the active speaker and
// nothing entering, exiting, scaled or shifted.
std::vector<StageGroup> stageGroups(const StageCharacters& characters, const std::optional<std::string>& activeSpeaker);

// Where a sprite of `spriteWidth` stands in an area `areaWidth` wide: against the left edge,
// 50 px from it, centred, 50 px from the right edge or against it. Sprites stand on the bottom.
inline constexpr double kStageInset = 50;
double stageLeft(CharacterPosition position, double areaWidth, double spriteWidth);

// The sprite's stand-in body and the opacities of the speaker and the others.
inline constexpr double kSpriteWidth = 300;
inline constexpr double kSpriteHeight = 500;
inline constexpr double kSpriteSpeakingOpacity = 1.0;
inline constexpr double kSpriteQuietOpacity = 0.6;

// A sprite's colour and icon by the lower-cased id: the stage's own table, in which the magician is
// blue and Eris pink, unlike the dialogue portraits.
struct SpriteLook {
  Argb color;
  std::string_view icon;
};
SpriteLook spriteLookFor(std::string_view characterId);

// The sprite's name: the speaker table's display name, or where that is empty the id with
// underscores as blanks and each word's first letter raised.
std::string spriteName(std::string_view characterId);

// --- Illustration -----------------------------------------------------------------------------

enum class IllustrationAlignment { topCenter, bottomCenter, centerLeft, centerRight, center };

// "top", "bottom", "left" and "right" name their edge; any other word centres.
IllustrationAlignment illustrationAlignmentFor(std::string_view position);

// "assets/story/illustrations/<path>", or none (logged) for a path that leaves the folder.
std::optional<std::string> illustrationAssetPath(std::string_view path);

// Whether a path names a vector picture: ".svg" at its end in any case.
bool isSvgPath(std::string_view path);

// The largest frame an illustration takes: 70 % of the screen's width and 50 % of its height, both
// times `scale`.
struct SceneSize {
  double width = 0;
  double height = 0;
  bool operator==(const SceneSize&) const = default;
};
SceneSize illustrationFrameLimit(double screenWidth, double screenHeight, double scale);

// A picture of its own size within `limit`: shrunk to fit with its proportions kept, never grown.
SceneSize fitWithin(SceneSize picture, SceneSize limit);

}  // namespace zv
