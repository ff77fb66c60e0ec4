#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_map.h>

#include "game/core/models/position.h"
#include "vfx/buff_icon_registry.h"
#include "vfx/painting/overlay_picture_cache.h"
#include "vfx/unit_overlay.h"

class QPainter;

namespace zv {

// Where the overlays of one unit are drawn: the top-left corner of its anchor cell on the screen
// (between cells while it walks), its anchor cell and its footprint in cells.
struct OverlayUnitPlacement {
  QPointF origin;
  std::optional<Position> cell{};
  QSize footprint{1, 1};
};

using OverlaysByKey = tsl::ordered_map<std::string, UnitOverlay>;
using OverlayPlacements = std::unordered_map<std::string, OverlayUnitPlacement>;

// One kill-stack charge orb as a frame draws it.
struct ChargeOrbFrame {
  QPointF centre;
  double spawn = 1;       // 0 at the centre of the footprint, 1 on the ring
  double coreRadius = 0;  // 0 when the orb is too small or faint to draw
  double glowRadius = 0;
  double alpha = 1;
  bool drawsTrail = false;
};

// What a kill-stack overlay draws in one frame, in the unit's own coordinates.
struct KillStackFrame {
  QPointF centre;          // the footprint's centre
  int orbCount = 0;        // the stacks, at most ten
  double breath = 1;       // the ring and the cores breathe together
  double ringRadius = 0;   // the orbit for the footprint, before the breath
  double coreRadius = 0;   // one core for the footprint, before the breath
  bool fresh = false;      // a stack was gained less than 0.8 s ago: the soul is absorbed
  double absorption = 1;   // how far the absorption has run, 0 to 1
  double sourceAngle = 0;  // the direction the soul comes from, radians, y down
  std::vector<ChargeOrbFrame> orbs;
  std::optional<QString> badge{};  // "x<n>" past four stacks
  QPointF badgeCentre;
};

enum class BuffMarkerShape { flames, glyph, arrow };

// What a buff or debuff overlay draws: flames, a glyph or the plain arrow, the drop of damage over
// time and the stack badge. A debuff without its look draws nothing.
struct BuffMarker {
  bool drawn = true;
  bool isBuff = true;
  BuffMarkerShape shape = BuffMarkerShape::arrow;
  std::optional<BuffIconEntry> glyph{};
  QPointF anchor;
  double pulseSpeed = 1;  // pulses per second
  std::optional<QPointF> dropCentre{};
  std::optional<QPointF> badgeCentre{};
  int flameCount = 0;
};

// The loop of an overlay whose picture repeats: its length, and the steps it is drawn in.
struct OverlayLoop {
  double seconds = 1;
  int phases = 1;
};

// Paints every shown unit overlay over the board in one pass: kill stacks as orbs circling the
// unit (with the soul absorbed for a moment after each gain), buffs and debuffs as small glowing
// markers at the unit's top left, shields as a turning cyan ring. A painter is made for one frame
// from the renderer's maps and the time; every phase comes from the time and each overlay's
// `lastUpdated`. Markers and shields loop, and step through their loop in fixed phases, so that
// with a picture cache each look is drawn once a phase and then copied.
class MultiUnitOverlayPainter {
 public:
  static constexpr double kAbsorptionSeconds = 0.8;
  static constexpr int kMostOrbs = 10;
  // A loop is drawn in steps of about a 48th of a second, in no fewer than 12 and no more than 48.
  static constexpr double kPhasesPerSecond = 48;
  static constexpr int kFewestPhases = 12;
  static constexpr int kMostPhases = 48;

  // `nowMillis` is the wall clock in whole milliseconds, the clock that stamps `lastUpdated`.
  MultiUnitOverlayPainter(const OverlaysByKey& overlays, const OverlayPlacements& placements, std::int64_t nowMillis,
                          QSizeF cellSize);

  // Draws the overlays in map order, each moved to its unit; a later one covers an earlier one.
  // `size` is not used: the overlays are placed by their units.
  void paint(QPainter& painter, QSizeF size = {}) const;
  // Leaves out the overlays whose boxes miss `region` (a repaint of a part of the layer).
  void setExposed(QRegion region) { _exposed = std::move(region); }
  // Draws the looping overlays from pictures kept there (made there when missing), each placed
  // with one copy; without it every overlay is drawn stroke by stroke.
  void setPictureCache(OverlayPictureCache* pictures) { _pictures = pictures; }
  static constexpr bool shouldRepaint() { return true; }

  // The frame geometry the painter draws with.
  static KillStackFrame killStackFrame(const UnitOverlay& overlay, const OverlayUnitPlacement& placement,
                                       QSizeF cellSize, double timeSeconds, double elapsedSeconds);
  static BuffMarker buffMarker(const UnitOverlay& overlay);
  static BuffMarker statusMarker(const UnitOverlay& overlay);
  // A full shield draws at 1, an empty one at 0.4; one without a maximum at 1.
  static double shieldStrength(const UnitOverlay& overlay);
  // The loop of a marker's pulse or of a shield's turn; none for kill stacks and flames, whose
  // motions never repeat and are drawn at the time itself.
  static std::optional<OverlayLoop> loopOf(const UnitOverlay& overlay);
  // The time an overlay is drawn at: the start of the phase `timeSeconds` falls in.
  static double steppedTime(double timeSeconds, OverlayLoop loop);
  static int phaseOf(double timeSeconds, OverlayLoop loop);

  // The box, in the layer's coordinates, that everything the overlay draws now stays inside at any
  // moment of its loop, so a frame repaints only these boxes; while a kill stack's soul flies in,
  // the wider box its wisps close in from.
  static QRectF paintedBounds(const UnitOverlay& overlay, const OverlayUnitPlacement& placement, QSizeF cellSize,
                              std::int64_t nowMillis);

  static double easeOutCubic(double x);
  static double easeOutBack(double x);

 private:
  // A shield's ring (its soft rims and turning arcs) is kept as a picture, and so are its sparks'
  // glows and their cores, each laid over it in its own mode: the glows add light to what lies
  // beneath, the cores cover. The sparks' bright dots, which add light over their cores, and the
  // inner glow over it all are drawn every frame: a dot so small is mostly partly covered pixels,
  // which a kept copy would add brighter than its stroke where the light clips at white.
  enum class ShieldParts { whole, ring, sparkGlows, sparkCores, dotsAndInnerGlow };

  void paintOverlay(QPainter& painter, const UnitOverlay& overlay, const OverlayUnitPlacement& placement, double time,
                    ShieldParts parts) const;
  void paintKillStack(QPainter& painter, const UnitOverlay& overlay, const OverlayUnitPlacement& placement) const;
  void paintBuff(QPainter& painter, const UnitOverlay& overlay, const OverlayUnitPlacement& placement,
                 double time) const;
  void paintStatus(QPainter& painter, const UnitOverlay& overlay, double time) const;
  void paintShield(QPainter& painter, const UnitOverlay& overlay, const OverlayUnitPlacement& placement, double time,
                   ShieldParts parts) const;
  // Copies the overlay's picture for this phase into place, making it first when it is not kept;
  // false when the painter or the cache does not allow it.
  bool paintFromPicture(QPainter& painter, const UnitOverlay& overlay, const OverlayUnitPlacement& placement,
                        OverlayLoop loop) const;
  // The picture over `box`, in device pixels about the pixel the origin falls in.
  OverlayPicture makePicture(const UnitOverlay& overlay, const OverlayUnitPlacement& placement, double time,
                             double devicePixelRatio, QPointF subpixel, QRect box) const;
  double elapsedSeconds(const UnitOverlay& overlay) const;

  const OverlaysByKey& _overlays;
  const OverlayPlacements& _placements;
  std::int64_t _nowMillis;
  double _time;
  QSizeF _cellSize;
  std::optional<QRegion> _exposed{};
  OverlayPictureCache* _pictures = nullptr;
};

}  // namespace zv
