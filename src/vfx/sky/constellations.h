#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::splash {

// One star of a zodiac figure: where it sits in the figure's unit box, how bright it looks
// (apparent magnitude, smaller is brighter) and its spectral class ("K2", "B9", "M").
struct ConstellationStarData {
  std::string name;
  double x = 0;
  double y = 0;
  double magnitude = 0;
  std::string spectralClass;
};

// A line of the figure between two of its stars, by index.
struct StarConnection {
  int from = 0;
  int to = 0;
};

// A zodiac figure of the splash sky: its stars, the lines between them, and loose stars drawn as
// dots without lines (the Pleiades beside Taurus, the Beehive in Cancer).
struct ConstellationPattern {
  std::string displayName;
  std::vector<ConstellationStarData> stars;
  std::vector<StarConnection> connections;
  std::vector<ConstellationStarData> extraStars;
};

struct ConstellationEntry {
  std::string_view key;
  ConstellationPattern pattern;
};

// The twelve figures in the order the sky arcs them, aries to pisces.
const std::vector<ConstellationEntry>& constellationPatterns();
// The figure of a sign key ("aries" ... "pisces"), or null.
const ConstellationPattern* findConstellation(std::string_view key);

// The colour a star of that class shines with, by the class's first letter (O B A F G K M); any other
// letter, or none, gives the F colour. 0xAARRGGBB.
std::uint32_t spectralColor(std::string_view spectralClass);

// A star's drawn size factor and opacity from its magnitude, which is first held to 0..5.5.
double magnitudeToSize(double magnitude);
double magnitudeToOpacity(double magnitude);

}  // namespace zv::splash
