#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "widgets/painting/blur.h"

class QPainter;

namespace zv {

// What the current interaction makes of a unit on the board; the board decides them.
struct UnitArtFlags {
  bool canAct = false;             // the human's unit can still act this phase
  bool isMoving = false;           // drawn during its move animation
  bool isSpellTarget = false;      // a valid target of the spell or ability being aimed
  bool isAttackTarget = false;     // a valid target of the selected unit's attack
  bool isSelected = false;         // the selected unit
  bool isTributeTarget = false;    // may be chosen as a tribute
  bool isTributeSelected = false;  // chosen as a tribute

  bool operator==(const UnitArtFlags&) const = default;
};

// The border and outer glow of a highlighted unit tile.
struct UnitHighlight {
  QColor borderColor;
  double borderWidth = 1;
  std::vector<BoxShadow> glows;  // drawn in this order
};

enum class UnitLook { castle, building, unit };

// Everything a tile is painted from: two tiles of the same size with the same look are the same
// picture, so a tile can keep its picture until its look changes.
struct UnitTileLook {
  UnitLook look = UnitLook::unit;
  std::optional<Player> owner{};
  UnitArtFlags flags{};
  bool hasArt = false;
  std::string artPath{};
  bool star = false;
  QString stats{};
  int hp = 0;

  bool operator==(const UnitTileLook&) const = default;
};

// One unit on the board as a small tile: its art or its owner's colour, an owner tint and dot, a
// band with its attack and hit points, and the highlight border and glow of the first flag that
// holds. Castles and other buildings have looks of their own.
class UnitArtPainter {
 public:
  static constexpr double kCornerRadius = 4;

  // Blue for player 1, red for player 2 and for neutral units.
  static QColor ownerColor(std::optional<Player> owner);
  // The first flag that holds, in the order selected, moving, tribute chosen, tribute candidate,
  // attack target, spell target, can act; without one, a 1-wide border in the owner's colour.
  static UnitHighlight highlightFor(const UnitArtFlags& flags, const QColor& ownerColor);
  static UnitLook lookOf(const UnitOnBoard& unit);
  // Champions and starting units wear a star in their band.
  static bool hasStar(const UnitOnBoard& unit);
  // "A/H", or "H" alone when A, the base attack of the first basic-attack manifest, is below 1.
  static QString statsText(const UnitOnBoard& unit);
  // The glows around the tile: none on buildings, which show no highlight.
  static std::vector<BoxShadow> glowsFor(const UnitOnBoard& unit, const UnitArtFlags& flags);
  static double cornerRadiusOf(const UnitOnBoard& unit);
  static UnitTileLook tileLook(const UnitOnBoard& unit, const UnitArtFlags& flags);

  // Paints the tile into `tile` (its glows are left to `paintGlows`).
  static void paint(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit, const UnitArtFlags& flags);
  static void paintGlows(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit, const UnitArtFlags& flags);
};

}  // namespace zv
