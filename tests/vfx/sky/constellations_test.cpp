/*
 * Checks the table of twelve zodiac figures and the functions that turn a star's class and
 * magnitude into colour, size and opacity. A figure is found by its key and holds stars at
 * positions from 0 to 1, plus lines that name two stars by their index in that figure. The tests
 * first prove that these indexes and positions are in range, then pin the counts, names and a few
 * single stars, so a change to the table shows up here.
 */
#include "vfx/sky/constellations.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zv::splash {
namespace {

TEST(Constellations, TheTwelveSignsEachHaveAFigureWhoseLinesJoinItsOwnStars) {
  const std::vector<std::string> signs = {"aries", "taurus",  "gemini",      "cancer",    "leo",      "virgo",
                                          "libra", "scorpio", "sagittarius", "capricorn", "aquarius", "pisces"};
  // The loop below indexes the table by the position in this list, so a shorter table has to stop
  // the test here.
  ASSERT_EQ(constellationPatterns().size(), signs.size());
  for (std::size_t i = 0; i < signs.size(); ++i) {
    SCOPED_TRACE(signs[i]);
    EXPECT_EQ(constellationPatterns()[i].key, signs[i]);
    const ConstellationPattern* figure = findConstellation(signs[i]);
    ASSERT_NE(figure, nullptr);
    EXPECT_FALSE(figure->connections.empty());
    const auto count = static_cast<int>(figure->stars.size());
    // The ends are signed indexes into the figure's own stars, so both limits need a check: with
    // the 4 stars of aries, 0 to 3 are allowed.
    for (const auto& line : figure->connections) {
      EXPECT_GE(line.from, 0);
      EXPECT_GE(line.to, 0);
      EXPECT_LT(line.from, count);
      EXPECT_LT(line.to, count);
    }
    for (const auto& star : figure->stars) {
      EXPECT_GE(star.x, 0.0);
      EXPECT_LE(star.x, 1.0);
      EXPECT_GE(star.y, 0.0);
      EXPECT_LE(star.y, 1.0);
    }
  }
  EXPECT_EQ(findConstellation("ophiuchus"), nullptr);
  // Keys are matched exactly, so a capital letter is enough to miss and get a null pointer.
  EXPECT_EQ(findConstellation("Aries"), nullptr);
}

TEST(Constellations, OnlyTaurusAndCancerCarryLooseStars) {
  for (const auto& entry : constellationPatterns()) {
    SCOPED_TRACE(std::string(entry.key));
    const std::size_t expected = entry.key == "taurus" ? 7 : entry.key == "cancer" ? 1 : 0;
    EXPECT_EQ(entry.pattern.extraStars.size(), expected);
  }
  EXPECT_EQ(findConstellation("taurus")->extraStars.front().name, "Alcyone");
  EXPECT_EQ(findConstellation("cancer")->extraStars.front().name, "M44 center");
}

TEST(Constellations, FiguresKeepTheirStarsAndNames) {
  struct Expected {
    const char* key;
    const char* name;
    std::size_t stars;
    std::size_t lines;
  };
  // The key and the shown name can differ, as with scorpio and Scorpius. Lines need not form one
  // chain: sagittarius has 11 for 8 stars, so some close loops, while aquarius has 8 for 10 stars
  // and so falls into at least two separate parts.
  const Expected figures[] = {{"aries", "Aries", 4, 3},
                              {"taurus", "Taurus", 7, 7},
                              {"gemini", "Gemini", 11, 10},
                              {"cancer", "Cancer", 5, 4},
                              {"leo", "Leo", 9, 9},
                              {"virgo", "Virgo", 7, 6},
                              {"libra", "Libra", 6, 5},
                              {"scorpio", "Scorpius", 14, 13},
                              {"sagittarius", "Sagittarius", 8, 11},
                              {"capricorn", "Capricornus", 8, 7},
                              {"aquarius", "Aquarius", 10, 8},
                              {"pisces", "Pisces", 10, 10}};
  for (const auto& expected : figures) {
    SCOPED_TRACE(expected.key);
    const ConstellationPattern* figure = findConstellation(expected.key);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->displayName, expected.name);
    EXPECT_EQ(figure->stars.size(), expected.stars);
    EXPECT_EQ(figure->connections.size(), expected.lines);
  }
  // Pins the order as well, since reordering the stars would make the lines' indexes point at
  // others.
  const auto& aldebaran = findConstellation("taurus")->stars.front();
  EXPECT_EQ(aldebaran.name, "Aldebaran");
  EXPECT_DOUBLE_EQ(aldebaran.magnitude, 0.85);
  EXPECT_EQ(aldebaran.spectralClass, "K5");
}

struct SpectralCase {
  const char* spectralClass;
  std::uint32_t color;
  friend void PrintTo(const SpectralCase& c, std::ostream* out) { *out << "class " << c.spectralClass; }
};

class SpectralColor : public ::testing::TestWithParam<SpectralCase> {};

// Only the first letter counts, and the digit after it changes nothing. The match is
// case-sensitive, so "k2" gets the F colour and not that of "K2".
TEST_P(SpectralColor, FollowsTheFirstLetterOfTheClass) {
  EXPECT_EQ(spectralColor(GetParam().spectralClass), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Classes, SpectralColor,
                         ::testing::Values(SpectralCase{"O5", 0xFF9BB0FF}, SpectralCase{"B9", 0xFFAABFFF},
                                           SpectralCase{"A", 0xFFCAD7FF}, SpectralCase{"F4", 0xFFF8F7FF},
                                           SpectralCase{"G8", 0xFFFFF4EA}, SpectralCase{"K2", 0xFFFFD2A1},
                                           SpectralCase{"M", 0xFFFFCC6F},
                                           // Anything else shines with the F colour.
                                           SpectralCase{"W7", 0xFFF8F7FF}, SpectralCase{"k2", 0xFFF8F7FF},
                                           SpectralCase{"", 0xFFF8F7FF}),
                         zv::test::printedName);

// The size follows 3 - magnitude / 2, so 2 gives 2.0 and 5.5 gives 0.25. Values outside are first
// brought to the nearer limit: 6 counts as 5.5 and -1 as 0. Brighter stars have lower magnitudes,
// which is why size and opacity fall as the number rises.
TEST(Constellations, MagnitudesAreHeldToZeroToFiveAndAHalf) {
  EXPECT_DOUBLE_EQ(magnitudeToSize(6), 0.25);
  EXPECT_DOUBLE_EQ(magnitudeToSize(5.5), 0.25);
  EXPECT_DOUBLE_EQ(magnitudeToSize(2), 2.0);
  EXPECT_DOUBLE_EQ(magnitudeToSize(-1), 3.0);
  EXPECT_DOUBLE_EQ(magnitudeToOpacity(-1), 1.0);
  EXPECT_DOUBLE_EQ(magnitudeToOpacity(0), 1.0);
  EXPECT_DOUBLE_EQ(magnitudeToOpacity(5.5), 0.4);
  EXPECT_DOUBLE_EQ(magnitudeToOpacity(9), 0.4);
}

}  // namespace
}  // namespace zv::splash
