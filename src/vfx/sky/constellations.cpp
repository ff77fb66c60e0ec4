/*
 * Holds the star maps of the twelve zodiac figures and turns a star's class and magnitude into a
 * colour, a size and an opacity. The figures are written out by hand, built once on first use and
 * then shared read-only; lookup by key searches that same list. Lines name their stars by
 * position, so the order of a star list is part of the data. The colour, size and opacity
 * functions do not touch the table and depend on their argument alone.
 */
#include "vfx/sky/constellations.h"

#include <algorithm>

namespace zv::splash {
namespace {

using Stars = std::vector<ConstellationStarData>;
using Lines = std::vector<StarConnection>;

// The entries are filled by position: key, then display name, stars, lines and loose stars. A star
// row gives name, x, y, magnitude and spectral class. A line holds two zero-based indices into the
// Stars list of the same figure and must stay below its size, so a star inserted or moved means
// renumbering that figure's lines; one appended at the end does not.
std::vector<ConstellationEntry> buildPatterns() {
  std::vector<ConstellationEntry> patterns;
  // The lines make one open chain: 2-1, 1-0 and 0-3 run Mesarthim, Sheratan, Hamal, Bharani,
  // though Hamal is listed first.
  patterns.push_back({"aries",
                      {"Aries",
                       Stars{{"Hamal", 0.75, 0.35, 2, "K2"},
                             {"Sheratan", 0.5, 0.5, 2.64, "A5"},
                             {"Mesarthim", 0.3, 0.6, 3.86, "B9"},
                             {"Bharani", 0.85, 0.55, 3.63, "B8"}},
                       Lines{{2, 1}, {1, 0}, {0, 3}},
                       {}}});
  // The first five lines close a ring, 4-5-0-6-3-4. The last two are the horns, from Ain (3) to
  // Elnath and from Aldebaran (0) to Tianguan. The second star list is the loose one: its stars
  // have no index a line could use.
  patterns.push_back({"taurus",
                      {"Taurus",
                       Stars{{"Aldebaran", 0.5, 0.5, 0.85, "K5"},
                             {"Elnath", 0.85, 0.15, 1.65, "B7"},
                             {"Tianguan", 0.9, 0.7, 2.97, "B2"},
                             {"Ain", 0.6, 0.35, 3.53, "K0"},
                             {"Prima Hyadum", 0.4, 0.4, 3.65, "G8"},
                             {"Secunda Hyadum", 0.35, 0.5, 3.77, "K0"},
                             {"θ¹ Tau", 0.55, 0.55, 3.84, "K0"}},
                       Lines{{4, 5}, {5, 0}, {0, 6}, {6, 3}, {3, 4}, {3, 1}, {0, 2}},
                       Stars{{"Alcyone", 0.15, 0.15, 2.87, "B7"},
                             {"Atlas", 0.2, 0.12, 3.63, "B8"},
                             {"Electra", 0.12, 0.18, 3.7, "B6"},
                             {"Maia", 0.17, 0.2, 3.87, "B8"},
                             {"Merope", 0.14, 0.25, 4.18, "B6"},
                             {"Taygeta", 0.1, 0.14, 4.3, "B6"},
                             {"Pleione", 0.21, 0.1, 5.09, "B8"}}}});
  // Two chains, one down from Castor (1) and one from Pollux (0), meet at ι Gem (9), which is tied
  // to Mebsuta (4) on one side and to υ Gem (10) on the other.
  patterns.push_back({"gemini",
                      {"Gemini",
                       Stars{{"Pollux", 0.65, 0.1, 1.14, "K0"},
                             {"Castor", 0.35, 0.08, 1.58, "A1"},
                             {"Alhena", 0.7, 0.85, 1.93, "A1"},
                             {"Tejat", 0.2, 0.55, 2.87, "M3"},
                             {"Mebsuta", 0.3, 0.35, 3.06, "G8"},
                             {"Propus", 0.15, 0.65, 3.15, "M3"},
                             {"Wasat", 0.55, 0.5, 3.53, "F0"},
                             {"κ Gem", 0.75, 0.3, 3.57, "G8"},
                             {"λ Gem", 0.6, 0.65, 3.58, "A3"},
                             {"ι Gem", 0.4, 0.5, 3.79, "G9"},
                             {"υ Gem", 0.55, 0.25, 4.06, "M0"}},
                       Lines{{1, 4}, {4, 3}, {3, 5}, {4, 9}, {0, 10}, {10, 6}, {6, 8}, {8, 2}, {0, 7}, {10, 9}},
                       {}}});
  // Asellus Australis (1) is the hub, with lines to stars 0, 4 and 3. The loose star marks a
  // cluster's centre and lies between the two Aselli, at x 0.52 between 0.5 and 0.55.
  patterns.push_back({"cancer",
                      {"Cancer",
                       Stars{{"Tarf", 0.2, 0.7, 3.5, "K4"},
                             {"Asellus Australis", 0.5, 0.45, 3.94, "K0"},
                             {"ι Cnc", 0.8, 0.3, 4.03, "G8"},
                             {"Acubens", 0.35, 0.8, 4.26, "A5"},
                             {"Asellus Borealis", 0.55, 0.35, 4.66, "A1"}},
                       Lines{{0, 1}, {1, 4}, {4, 2}, {1, 3}}, Stars{{"M44 center", 0.52, 0.4, 3.7, "A"}}}});
  patterns.push_back({"leo",
                      {"Leo",
                       Stars{{"Regulus", 0.25, 0.55, 1.35, "B7"},
                             {"Algieba", 0.3, 0.35, 2.08, "K1"},
                             {"Denebola", 0.85, 0.5, 2.14, "A3"},
                             {"Zosma", 0.7, 0.4, 2.56, "A4"},
                             {"Algenubi", 0.15, 0.2, 2.98, "G1"},
                             {"Chertan", 0.55, 0.55, 3.33, "A2"},
                             {"Adhafera", 0.25, 0.25, 3.43, "F0"},
                             {"η Leo", 0.2, 0.45, 3.49, "A0"},
                             {"Rasalas", 0.35, 0.18, 3.88, "K3"}},
                       Lines{{4, 8}, {8, 6}, {6, 1}, {1, 7}, {7, 0}, {0, 5}, {5, 3}, {3, 2}, {5, 2}},
                       {}}});
  // The figure forks at Porrima (1): one branch runs through Heze to Spica, one through Zaniah to
  // Zavijava, one through Minelauva to Vindemiatrix.
  patterns.push_back({"virgo",
                      {"Virgo",
                       Stars{{"Spica", 0.5, 0.85, 0.98, "B1"},
                             {"Porrima", 0.45, 0.45, 2.74, "F0"},
                             {"Vindemiatrix", 0.75, 0.2, 2.83, "G8"},
                             {"Minelauva", 0.6, 0.3, 3.38, "M3"},
                             {"Heze", 0.55, 0.65, 3.38, "A3"},
                             {"Zavijava", 0.2, 0.25, 3.61, "F9"},
                             {"Zaniah", 0.3, 0.35, 3.89, "A2"}},
                       Lines{{0, 4}, {4, 1}, {1, 6}, {6, 5}, {1, 3}, {3, 2}},
                       {}}});
  patterns.push_back({"libra",
                      {"Libra",
                       Stars{{"Zubeneschamali", 0.65, 0.25, 2.61, "B8"},
                             {"Zubenelgenubi", 0.3, 0.3, 2.75, "A3"},
                             {"Brachium", 0.25, 0.7, 3.29, "M2"},
                             {"υ Lib", 0.35, 0.85, 3.63, "K3"},
                             {"Zubenelhakrabi", 0.7, 0.55, 3.91, "G8"},
                             {"θ Lib", 0.8, 0.75, 4.14, "G9"}},
                       Lines{{1, 0}, {1, 2}, {2, 3}, {0, 4}, {4, 5}},
                       {}}});
  // The key and the display name differ here: lookups need "scorpio", while "Scorpius" is only the
  // name shown. From Acrab (6) a single chain runs through Antares (0) to Lesath (7), with a short
  // side line to Fang (10).
  patterns.push_back({"scorpio",
                      {"Scorpius",
                       Stars{{"Antares", 0.35, 0.3, 0.96, "M1"},
                             {"Shaula", 0.85, 0.85, 1.63, "B2"},
                             {"Sargas", 0.75, 0.75, 1.87, "F0"},
                             {"Dschubba", 0.3, 0.18, 2.3, "B0"},
                             {"Larawag", 0.5, 0.45, 2.31, "K1"},
                             {"Girtab", 0.8, 0.8, 2.39, "B1"},
                             {"Acrab", 0.25, 0.1, 2.62, "B1"},
                             {"Lesath", 0.88, 0.88, 2.7, "B2"},
                             {"Paikauhale", 0.42, 0.38, 2.82, "B0"},
                             {"Alniyat", 0.32, 0.25, 2.88, "B1"},
                             {"Fang", 0.2, 0.15, 2.89, "B1"},
                             {"μ¹ Sco", 0.55, 0.52, 3.04, "B1"},
                             {"η Sco", 0.65, 0.62, 3.33, "F5"},
                             {"ζ² Sco", 0.58, 0.55, 3.62, "K4"}},
                       Lines{{6, 3},
                             {6, 10},
                             {3, 9},
                             {9, 0},
                             {0, 8},
                             {8, 4},
                             {4, 11},
                             {11, 13},
                             {13, 12},
                             {12, 2},
                             {2, 5},
                             {5, 1},
                             {1, 7}},
                       {}}});
  // The teapot is built from closed shapes that share edges: body 0-3-6-2, lid 3-4-6, spout 3-5-0
  // and handle 6-1-7-2. Eight stars therefore carry eleven lines.
  patterns.push_back({"sagittarius",
                      {"Sagittarius",
                       Stars{{"Kaus Australis", 0.45, 0.55, 1.85, "B9"},
                             {"Nunki", 0.7, 0.5, 2.05, "B2"},
                             {"Ascella", 0.55, 0.65, 2.59, "A2"},
                             {"Kaus Media", 0.4, 0.4, 2.7, "K3"},
                             {"Kaus Borealis", 0.35, 0.25, 2.82, "K0"},
                             {"Alnasl", 0.2, 0.5, 2.98, "K1"},
                             {"Nanto", 0.5, 0.35, 3.17, "B8"},
                             {"Hecatebolus", 0.75, 0.65, 3.33, "K1"}},
                       Lines{{0, 3}, {3, 6}, {6, 2}, {2, 0}, {3, 4}, {4, 6}, {3, 5}, {0, 5}, {6, 1}, {1, 7}, {7, 2}},
                       {}}});
  // Here too the key "capricorn" is not the display name. One open chain passes through all eight
  // stars, from Algedi (2) to Deneb Algedi (0). A class of just "A", as for Nashira, is enough,
  // since the colour depends on the first letter only.
  patterns.push_back({"capricorn",
                      {"Capricornus",
                       Stars{{"Deneb Algedi", 0.8, 0.35, 2.81, "A7"},
                             {"Dabih", 0.25, 0.3, 3.05, "K0"},
                             {"Algedi", 0.2, 0.25, 3.57, "G8"},
                             {"Nashira", 0.75, 0.45, 3.67, "A"},
                             {"ζ Cap", 0.55, 0.6, 3.77, "G8"},
                             {"θ Cap", 0.45, 0.55, 4.07, "A1"},
                             {"ω Cap", 0.35, 0.65, 4.11, "K4"},
                             {"ψ Cap", 0.3, 0.5, 4.13, "F5"}},
                       Lines{{2, 1}, {1, 7}, {7, 6}, {6, 4}, {4, 5}, {5, 3}, {3, 0}},
                       {}}});
  patterns.push_back({"aquarius",
                      {"Aquarius",
                       Stars{{"Sadalsuud", 0.35, 0.2, 2.87, "G0"},
                             {"Sadalmelik", 0.5, 0.15, 2.94, "G2"},
                             {"Skat", 0.75, 0.55, 3.28, "A3"},
                             {"ζ Aqr", 0.55, 0.45, 3.65, "F3"},
                             {"Sadachbia", 0.6, 0.35, 3.85, "A0"},
                             {"η Aqr", 0.5, 0.55, 4.04, "B9"},
                             {"π Aqr", 0.65, 0.4, 4.66, "B1"},
                             {"Albali", 0.25, 0.3, 3.77, "A1"},
                             {"λ Aqr", 0.4, 0.75, 3.72, "M2"},
                             {"Ancha", 0.7, 0.65, 4.16, "G8"}},
                       Lines{{7, 0}, {0, 1}, {1, 4}, {4, 3}, {3, 5}, {3, 6}, {5, 8}, {2, 9}},
                       {}}});
  // Six lines close the ring 1-8-7-9-4-6-1. The cord leaves it at ι Psc (4) and runs 3-2-5-0,
  // ending at Alpherg.
  patterns.push_back({"pisces",
                      {"Pisces",
                       Stars{{"Alpherg", 0.85, 0.25, 3.62, "G7"},
                             {"γ Psc", 0.2, 0.35, 3.7, "G9"},
                             {"Alrescha", 0.5, 0.55, 3.82, "A0"},
                             {"ω Psc", 0.4, 0.5, 4.01, "F4"},
                             {"ι Psc", 0.25, 0.45, 4.13, "F7"},
                             {"Torcular", 0.7, 0.4, 4.27, "K0"},
                             {"θ Psc", 0.18, 0.5, 4.28, "K1"},
                             {"λ Psc", 0.3, 0.3, 4.5, "A7"},
                             {"κ Psc", 0.28, 0.25, 4.92, "A2"},
                             {"TX Psc", 0.22, 0.4, 5, "M"}},
                       Lines{{1, 8}, {8, 7}, {7, 9}, {9, 4}, {4, 6}, {6, 1}, {4, 3}, {3, 2}, {2, 5}, {5, 0}},
                       {}}});
  return patterns;
}

}  // namespace

const std::vector<ConstellationEntry>& constellationPatterns() {
  // The static is built on the first call, and C++ makes that happen once even if threads race. It
  // is const and lives to the end of the program, so references to it and pointers into it stay
  // valid.
  static const std::vector<ConstellationEntry> patterns = buildPatterns();
  return patterns;
}

const ConstellationPattern* findConstellation(std::string_view key) {
  // An exact, case-sensitive comparison, so "Aries" finds nothing. A linear search is enough for
  // twelve entries.
  for (const auto& entry : constellationPatterns())
    if (entry.key == key) return &entry.pattern;
  return nullptr;
}

std::uint32_t spectralColor(std::string_view spectralClass) {
  // front() must not be called on an empty view, so a missing class is replaced by 'F' first.
  // There is no case for 'F': it shares the default colour with unknown and lowercase letters.
  const char letter = spectralClass.empty() ? 'F' : spectralClass.front();
  switch (letter) {
    case 'O':
      return 0xFF9BB0FF;
    case 'B':
      return 0xFFAABFFF;
    case 'A':
      return 0xFFCAD7FF;
    case 'G':
      return 0xFFFFF4EA;
    case 'K':
      return 0xFFFFD2A1;
    case 'M':
      return 0xFFFFCC6F;
    default:
      return 0xFFF8F7FF;
  }
}

// The brightest stars get the largest size: magnitude 0 or below gives 3.0, magnitude 2 gives 2.0,
// and 5.5 or fainter gives 0.25, so the result never reaches zero.
double magnitudeToSize(double magnitude) { return (6.0 - std::clamp(magnitude, 0.0, 5.5)) / 2.0; }

// Falls in a straight line from 1.0 at magnitude 0 to 0.4 at 5.5, with 0.7 halfway at 2.75. The
// added 0.4 keeps the faintest stars visible.
double magnitudeToOpacity(double magnitude) { return (5.5 - std::clamp(magnitude, 0.0, 5.5)) / 5.5 * 0.6 + 0.4; }

}  // namespace zv::splash
