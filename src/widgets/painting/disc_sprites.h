#pragma once

#include <QColor>
#include <QPointF>

#include <cstddef>
#include <initializer_list>
#include <utility>

class QPainter;

namespace zv {

// Round glows, orbs and sparks that a board draws dozens of times a frame, blitted from cached
// sprites instead of filled again each time: an antialiased gradient disc a few dozen pixels tall
// costs the raster engine a hand-off to its thread pool, a blit of its sprite costs a copy.
//
// A sprite is the disc filled once with the gradient at full strength: in source-over the stops'
// strongest alpha is applied as the painter's opacity, so a glow that pulses in strength reuses one
// sprite. Radius and stops go in quarter-pixel steps (an eighth for small discs), and each such
// position of the centre within a pixel has its own sprite, so a disc lands within an eighth of a
// pixel of where the fill would have put it. Under a turned or scaled painter, without
// antialiasing, or for a spark too small or a disc too large to keep, the disc is filled directly.

// One colour stop of a radial gradient: where it lies from the centre (0) to the rim (1).
using RadialStop = std::pair<double, QColor>;

// Fills the circle of `radius` about `centre` with a radial gradient from its centre to its rim,
// as QRadialGradient(centre, radius) with these stops would, in the painter's composition mode and
// at its opacity. At most kMostRadialStops stops are kept; more are filled directly.
void paintRadialDisc(QPainter& painter, QPointF centre, double radius, std::initializer_list<RadialStop> stops);
void paintRadialDisc(QPainter& painter, QPointF centre, double radius, const RadialStop* stops, std::size_t count);

// A circle filled with one colour (its alpha included), antialiased.
void paintSolidDisc(QPainter& painter, QPointF centre, double radius, const QColor& color);

inline constexpr std::size_t kMostRadialStops = 8;
// Sparks smaller than this are filled directly: a few rows of a fill cost less than a sprite made
// for each of the many strengths and places a twinkling spark takes.
inline constexpr double kSmallestSpriteRadius = 3;
// Discs wider than this are filled directly: they are rare, and their sprites would crowd out the rest.
inline constexpr double kLargestSpriteRadius = 96;
// What the sprites may hold at most; the least recently drawn go first past it.
inline constexpr std::size_t kDiscSpriteCacheBytes = 32u << 20;

int discSpriteCacheSize();
std::size_t discSpriteCacheBytes();
void clearDiscSpriteCache();

}  // namespace zv
