/*
 * Paints the world's figures, objects and emote bubbles from simple QPainter shapes, and tells how
 * far each can reach. drawEntity lays the shadow, then picks a painter by the entity's kind, with
 * paintObject for furniture and scenery. The painters place their shapes by fractions of the
 * scaled width and height, measured up from the foot while y grows downward. entityBounds repeats
 * those fractions, so a change to a shape's reach has to be made there too. A per-thread area, set
 * by DrawnOnlyWithin and lifted by DrawnWhole, lets the shared shape helpers skip what lies
 * outside it.
 */
#include "screens/world/painting/world_object_render.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

#include "widgets/painting/color_alpha.h"
#include "widgets/painting/disc_sprites.h"

namespace zv::world {
namespace {

// The fixed colours of the figures and objects, lit from the upper left.
constexpr QRgb kSkinTone = 0xFFF1C7A0;
constexpr QRgb kHairBrown = 0xFF4A3022;
constexpr QRgb kMarkerGlow = 0xFFFFD45A;
constexpr QRgb kWoodBrown = 0xFF7A5230;
constexpr QRgb kMarkerGold = 0xFFE7B53C;
constexpr QRgb kPaleCream = 0xFFFFF4D2;
constexpr QRgb kNpcRing = 0xFFFFD45A;
constexpr QRgb kEyeGrey = 0xFF26262B;
// In painting order: the top disc, then the left one, then the right.
constexpr std::array<QRgb, 3> kCanopyGreens{0xFF3F7D3B, 0xFF336B32, 0xFF4A8C42};
constexpr std::array<QRgb, 3> kBushGreens{0xFF3B7436, 0xFF2F622E, 0xFF47863F};
constexpr QRgb kRoofRedBrown = 0xFF7A3A2C;
constexpr QRgb kDoorDarkBrown = 0xFF4A2D1B;
constexpr QRgb kWindowGlass = 0xFF2E3A4E;
constexpr QRgb kLidBrown = 0xFF6B4424;
constexpr QRgb kLatchGold = 0xFFE2B13C;
constexpr QRgb kChestInside = 0xFF24170E;
constexpr QRgb kSignPostBrown = 0xFF6A4A2C;
constexpr QRgb kBasinGrey = 0xFF8D969D;
constexpr QRgb kWaterBlue = 0xFF5EA6DE;
constexpr QRgb kSpoutGrey = 0xFFC9D1D7;
constexpr QRgb kLampPoleGrey = 0xFF38383F;
constexpr QRgb kLampLight = 0xFFFFF0A6;
constexpr QRgb kPlinthGrey = 0xFF9A9992;
constexpr QRgb kDoorOpening = 0xFF1E140C;
constexpr QRgb kBubbleInk = 0xFF1A1A1E;
// paintBookshelf picks a spine by a remainder of 5, so that divisor and the length here have to
// change together.
constexpr std::array<QRgb, 5> kBookSpines{0xFF8E3B32, 0xFF2F5A7A, 0xFF4F6E35, 0xFFB08A3E, 0xFF5E3F6E};
constexpr QRgb kFireOrange = 0xFFF08A2C;
constexpr QRgb kFireYellow = 0xFFFFD66B;
constexpr QRgb kCapSpots = 0xFFF6EFE2;
constexpr QRgb kStemCream = 0xFFE9DEC8;

constexpr double kShadowAlpha = 0.27;
constexpr double kRingAlpha = 0.18;
constexpr double kEyeAlpha = 0.8;
constexpr double kGhostGlowAlpha = 0.3;
constexpr double kGhostBodyAlpha = 0.72;
// Glow radii at scale 1. They grow with the entity's scale but not with its width, and
// entityBounds relies on the near one being the larger.
constexpr double kMarkerNearGlow = 36.0;
constexpr double kMarkerFarGlow = 24.0;
constexpr double kMarkerNearAlpha = 0.87;
constexpr double kMarkerFarAlpha = 0.33;
constexpr double kEmoteRise = 16.0;
// Limits for the scale behind a bubble's size, corners and font. Its rise above the head follows
// the unclamped scale instead.
constexpr double kEmoteLeast = 0.6;
constexpr double kEmoteMost = 1.4;
constexpr double kEmoteSide = 24.0;
constexpr double kEmoteCorner = 6.0;
constexpr double kEmoteFont = 15.0;

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// The area the drawing on this thread is kept to, if any.
thread_local const QRegion* tDrawnWithin = nullptr;

// Whether `shape`, outlined with `pen`, cannot reach a pixel of the area the drawing is kept to:
// past half the pen (a whole one at a corner's join) and the antialiased pixel round it.
bool missesArea(const QPainter& p, const QRectF& shape, const QPen& pen) {
  // With no area set nothing counts as missed, so the shapes are painted in full.
  if (tDrawnWithin == nullptr) return false;
  // A 0.6 pen still reaches 1, so without a transform a box from 10 to 20 is tested as 8 to 22
  // once the last step has added its pixel. Too large a reach only costs a needless draw, while
  // too small a one would lose an edge.
  const double reach = pen.style() == Qt::NoPen ? 0.0 : std::max(1.0, pen.widthF());
  // The area is compared after the world transform, so it has to be given in those coordinates.
  // Under a rotation mapRect yields the enclosing upright rectangle, which errs toward drawing.
  const QRect pixels = p.worldTransform().mapRect(shape.adjusted(-reach, -reach, reach, reach)).toAlignedRect();
  return !tDrawnWithin->intersects(pixels.adjusted(-1, -1, 1, 1));
}

// A fill lit from the upper left: lighter there, darker toward the lower right.
QLinearGradient litFill(const QRectF& box, const QColor& color) {
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0.0, color.lighter(122));
  fill.setColorAt(0.5, color);
  fill.setColorAt(1.0, color.darker(135));
  return fill;
}

// A fill lit from above, for what stands upright: lighter at the top.
QLinearGradient topLitFill(const QRectF& box, const QColor& color) {
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0.0, color.lighter(118));
  fill.setColorAt(1.0, color.darker(128));
  return fill;
}

// The thin darker edge that every painted shape carries.
QPen edgeOf(const QColor& color, double w, double h) {
  // The pen is 3.5% of the shorter side, held between 0.6 and 1.8: a 40 by 30 box gets 1.05, a 10
  // by 10 one gets 0.6. Its alpha follows the fill's, so a see-through shape has a fainter edge.
  QPen pen(withAlpha(color.darker(190), 0.55 * color.alphaF()), std::clamp(std::min(w, h) * 0.035, 0.6, 1.8));
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Pen and brush are set before the skip test because missesArea is given the painter's current
// pen. Both stay on the painter afterwards, drawn or not, so code that goes on painting by hand
// has to set its own.
void shadedRect(QPainter& p, const QRectF& box, const QColor& color, double radius = 0.0, bool fromTop = false) {
  p.setPen(edgeOf(color, box.width(), box.height()));
  if (fromTop) {
    p.setBrush(topLitFill(box, color));
  } else {
    p.setBrush(litFill(box, color));
  }
  if (missesArea(p, box, p.pen())) return;
  if (radius > 0.0) {
    p.drawRoundedRect(box, radius, radius);
  } else {
    p.drawRect(box);
  }
}

void flatRect(QPainter& p, const QRectF& box, const QColor& color, double radius = 0.0) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  if (missesArea(p, box, p.pen())) return;
  if (radius > 0.0) {
    p.drawRoundedRect(box, radius, radius);
  } else {
    p.drawRect(box);
  }
}

// A disc lit from the upper left, with a soft sheen there.
void shadedDisc(QPainter& p, QPointF centre, double r, const QColor& color) {
  // For a radius of 10 the gradient starts 3.5 left of and 4 above the centre and spans 13.5. The
  // far rim lies about 15.3 from that start, past the last stop, so it keeps the darkest shade.
  QRadialGradient fill(centre + QPointF(-0.35 * r, -0.4 * r), 1.35 * r);
  fill.setColorAt(0.0, color.lighter(135));
  fill.setColorAt(0.55, color);
  fill.setColorAt(1.0, color.darker(140));
  p.setPen(edgeOf(color, 2 * r, 2 * r));
  p.setBrush(fill);
  if (missesArea(p, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), p.pen())) return;
  p.drawEllipse(centre, r, r);
}

// Takes the full width and height and halves them, since drawEllipse wants radii.
void ellipseAt(QPainter& p, QPointF centre, double w, double h, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  if (missesArea(p, QRectF(centre.x() - w / 2.0, centre.y() - h / 2.0, w, h), p.pen())) return;
  p.drawEllipse(centre, w / 2.0, h / 2.0);
}

// A rectangle given by its centre and size.
QRectF centred(QPointF centre, double w, double h) { return {centre.x() - w / 2.0, centre.y() - h / 2.0, w, h}; }

// A rectangle given by two corners.
QRectF spanning(double left, double top, double right, double bottom) {
  // Normalizing lets the corners come in either order; a swapped pair would otherwise give a
  // negative size.
  return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

// --- The object catalogue ------------------------------------------------------------------------------

void paintTree(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  // The trunk goes first so that the canopy covers its upper end. On a tree 50 wide and 60 high
  // the top disc ends 37.2 + 35 = 72.2 above the foot, higher than the tree's nominal height, and
  // the side discs end 0.85 of the width out.
  shadedRect(p, centred({x, y - 0.25 * b}, 0.28 * a, 0.5 * b), color, 4.0, false);
  shadedDisc(p, {x, y - 0.62 * b}, 0.7 * a, rgb(kCanopyGreens[0]));
  shadedDisc(p, {x - 0.35 * a, y - 0.5 * b}, 0.5 * a, rgb(kCanopyGreens[1]));
  shadedDisc(p, {x + 0.35 * a, y - 0.5 * b}, 0.5 * a, rgb(kCanopyGreens[2]));
}

void paintBush(QPainter& p, double x, double y, double a, double b) {
  shadedDisc(p, {x, y - 0.4 * b}, 0.5 * a, rgb(kBushGreens[0]));
  shadedDisc(p, {x - 0.3 * a, y - 0.3 * b}, 0.36 * a, rgb(kBushGreens[1]));
  shadedDisc(p, {x + 0.3 * a, y - 0.3 * b}, 0.36 * a, rgb(kBushGreens[2]));
}

void paintHouse(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  // The wall takes the lower 60% of the height and the roof the rest, with eaves 0.08 of the width
  // past each side. The door spans 0.13 of the width to either side and the windows begin at
  // 0.235, so they do not touch.
  const QRectF wall = spanning(x - a / 2, y - 0.6 * b, x + a / 2, y);
  shadedRect(p, wall, color, 0.0, true);
  // Two windows either side of the door, so a wall reads as lived in.
  const QColor glass = rgb(kWindowGlass);
  for (const double side : {-0.3, 0.3}) {
    const QRectF window = centred({x + side * a, y - 0.36 * b}, 0.13 * a, 0.14 * b);
    p.setPen(QPen(color.darker(160), std::clamp(0.012 * a, 0.6, 2.5)));
    p.setBrush(topLitFill(window, glass));
    // Windows and roof are drawn without the shared helpers, so each makes the skip test here,
    // after its own pen is set.
    if (!missesArea(p, window, p.pen())) p.drawRect(window);
  }
  const QPolygonF roof{QPointF(x - 0.58 * a, y - 0.6 * b), QPointF(x, y - b), QPointF(x + 0.58 * a, y - 0.6 * b)};
  const QColor roofColor = rgb(kRoofRedBrown);
  QLinearGradient roofFill(QPointF(x - 0.3 * a, y - b), QPointF(x + 0.3 * a, y - 0.6 * b));
  roofFill.setColorAt(0.0, roofColor.lighter(125));
  roofFill.setColorAt(1.0, roofColor.darker(130));
  p.setPen(edgeOf(roofColor, a, 0.4 * b));
  p.setBrush(roofFill);
  if (!missesArea(p, roof.boundingRect(), p.pen())) p.drawPolygon(roof);
  // The eave's shadow on the wall.
  flatRect(p, spanning(x - a / 2, y - 0.6 * b, x + a / 2, y - 0.57 * b), withAlpha(Qt::black, 0.18));
  shadedRect(p, QRectF(x - 0.13 * a, y - 0.4 * b, 0.26 * a, 0.4 * b), rgb(kDoorDarkBrown), 3.0, true);
}

void paintChest(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  shadedRect(p, spanning(x - a / 2, y - 0.6 * b, x + a / 2, y), color, 4.0, true);
  // The lid comes down to 0.55 of the height while the body rises to 0.6, so the overlap leaves no
  // gap between them. The latch lies over both and therefore comes last.
  shadedRect(p, spanning(x - a / 2, y - b, x + a / 2, y - 0.55 * b), rgb(kLidBrown), 0.0, true);
  shadedRect(p, centred({x, y - 0.45 * b}, 0.16 * a, 0.22 * b), rgb(kLatchGold));
}

void paintOpenChest(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  // The body stops at 0.55 of the height and the raised lid begins at 0.72, so the background
  // shows between them.
  shadedRect(p, spanning(x - a / 2, y - 0.55 * b, x + a / 2, y), color, 4.0, true);
  flatRect(p, spanning(x - 0.42 * a, y - 0.5 * b, x + 0.42 * a, y - 0.32 * b), rgb(kChestInside));
  shadedRect(p, spanning(x - a / 2, y - b, x + a / 2, y - 0.72 * b), rgb(kLidBrown), 0.0, true);
}

void paintSign(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  shadedRect(p, centred({x, y - 0.25 * b}, 0.16 * a, 0.5 * b), rgb(kSignPostBrown), 0.0, false);
  const QRectF board = spanning(x - a / 2, y - b, x + a / 2, y - 0.55 * b);
  shadedRect(p, board, color, 4.0, true);
  // Lines of writing on the board.
  p.setPen(QPen(withAlpha(color.darker(200), 0.6), std::clamp(0.03 * b, 0.6, 3.0), Qt::SolidLine, Qt::RoundCap));
  for (const double row : {0.3, 0.5, 0.7}) {
    const double ly = board.top() + row * board.height();
    // On a board 40 wide the outer rows run from 12.8 left to 12.8 right of the middle, and the
    // middle row stops at 8. The exact comparison holds because the row value comes from the same
    // literal.
    p.drawLine(QPointF(board.left() + 0.18 * a, ly), QPointF(board.right() - (row == 0.5 ? 0.3 : 0.18) * a, ly));
  }
}

void paintFountain(QPainter& p, double x, double y, double a, double b) {
  const QColor basin = rgb(kBasinGrey);
  p.setPen(edgeOf(basin, a, b));
  p.setBrush(topLitFill(centred({x, y}, 1.1 * a, 0.5 * b), basin));
  // This ellipse is centred on the foot itself, so its lower half hangs 0.25 of the height below
  // it; entityBounds has a fountain case for that.
  p.drawEllipse(QPointF(x, y), 0.55 * a, 0.25 * b);
  const QColor water = rgb(kWaterBlue);
  QRadialGradient pool(QPointF(x - 0.1 * a, y - 0.12 * b), 0.45 * a);
  pool.setColorAt(0.0, water.lighter(140));
  pool.setColorAt(1.0, water.darker(115));
  p.setPen(Qt::NoPen);
  p.setBrush(pool);
  p.drawEllipse(QPointF(x, y - 0.08 * b), 0.4 * a, 0.16 * b);
  shadedRect(p, centred({x, y - 0.45 * b}, 0.18 * a, 0.55 * b), rgb(kSpoutGrey), 0.0, false);
  // The jet falling back into the basin.
  p.setPen(QPen(withAlpha(water.lighter(160), 0.8), std::clamp(0.03 * a, 0.8, 4.0), Qt::SolidLine, Qt::RoundCap));
  // The brush still holds the spout's fill, and drawPath would fill the open curves with it.
  p.setBrush(Qt::NoBrush);
  QPainterPath jet;
  jet.moveTo(x, y - 0.72 * b);
  // Each arc leaves the spout's top at 0.72 of the height, climbs to about 0.74 and comes down
  // inside the pool. The control point at 0.85 only bends the curve and is not reached.
  jet.quadTo(x - 0.22 * a, y - 0.85 * b, x - 0.3 * a, y - 0.12 * b);
  jet.moveTo(x, y - 0.72 * b);
  jet.quadTo(x + 0.22 * a, y - 0.85 * b, x + 0.3 * a, y - 0.12 * b);
  p.drawPath(jet);
}

void paintBarrel(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF body(x - a / 2, y - b, a, b);
  p.setPen(edgeOf(color, a, b));
  QLinearGradient staves(body.topLeft(), body.topRight());
  // The lightest stop sits at 0.35 rather than in the middle, so the side looks round and lit from
  // the left.
  staves.setColorAt(0.0, color.darker(125));
  staves.setColorAt(0.35, color.lighter(120));
  staves.setColorAt(1.0, color.darker(140));
  p.setBrush(staves);
  p.drawRoundedRect(body, 0.2 * a, 0.2 * a);
  for (const double f : {0.3, 0.6}) flatRect(p, QRectF(x - a / 2, y - f * b, a, 0.06 * b), withAlpha(Qt::black, 0.33));
}

void paintLamp(QPainter& p, double x, double y, double a, double b) {
  shadedRect(p, centred({x, y - 0.4 * b}, 0.14 * a, 0.8 * b), rgb(kLampPoleGrey), 0.0, false);
  const QColor light = rgb(kLampLight);
  // Painted before the lamp's head so that the glow lies behind it. Its radius of 0.9 of the width
  // is the side reach entityBounds uses for a lamp.
  paintRadialDisc(p, QPointF(x, y - 0.85 * b), 0.9 * a, {{0.0, withAlpha(light, 0.45)}, {1.0, withAlpha(light, 0.0)}});
  shadedDisc(p, {x, y - 0.85 * b}, 0.3 * a, light);
}

void paintStatue(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  shadedRect(p, spanning(x - 0.4 * a, y - 0.2 * b, x + 0.4 * a, y), rgb(kPlinthGrey), 0.0, true);
  shadedRect(p, spanning(x - 0.25 * a, y - b, x + 0.25 * a, y - 0.2 * b), color, 0.2 * a, false);
}

void paintDoor(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  shadedRect(p, QRectF(x - a / 2, y - b, a, b), color, 6.0, true);
  QLinearGradient opening(QPointF(x, y - 0.86 * b), QPointF(x, y));
  opening.setColorAt(0.0, rgb(kDoorOpening));
  opening.setColorAt(1.0, rgb(kDoorOpening).lighter(160));
  p.setPen(Qt::NoPen);
  p.setBrush(opening);
  // The opening runs from 0.86 down to 0.02 of the height, so a thin strip of the door's own
  // colour stays at the bottom. The knob comes afterwards because it lies over the opening, 0.2 of
  // the width out against the opening's 0.32.
  p.drawRoundedRect(QRectF(x - 0.32 * a, y - 0.86 * b, 0.64 * a, 0.84 * b), 4.0, 4.0);
  shadedDisc(p, {x + 0.2 * a, y - 0.45 * b}, 0.06 * a, rgb(kLatchGold));
}

// The plain rounded block of every kind the catalogue does not draw otherwise: a stone.
void paintBlock(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF body(x - a / 2, y - b, a, b);
  shadedRect(p, body, color, 0.25 * a, false);
  // A soft sheen along its upper left.
  QRadialGradient sheen(body.topLeft() + QPointF(0.35 * a, 0.3 * b), 0.45 * std::max(a, b));
  sheen.setColorAt(0.0, withAlpha(Qt::white, 0.16));
  sheen.setColorAt(1.0, withAlpha(Qt::white, 0.0));
  p.setPen(Qt::NoPen);
  p.setBrush(sheen);
  // The same corner radius as the body, so the sheen does not spill past the rounded corners.
  p.drawRoundedRect(body, 0.25 * a, 0.25 * a);
}

// --- The furniture and scenery the world's zones place besides the catalogue above -----------------------

void paintCrate(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF body(x - a / 2, y - b, a, b);
  shadedRect(p, body, color, 2.0, true);
  const QColor plank = color.darker(135);
  p.setPen(QPen(plank, std::clamp(0.07 * a, 0.8, 5.0), Qt::SolidLine, Qt::FlatCap));
  const double inset = 0.1 * a;
  // shadedRect left its gradient as the brush, and the frame's rectangle would be filled with it.
  p.setBrush(Qt::NoBrush);
  // On a crate 40 wide the pen is 2.8 and runs 2 inside the edge, so the stroke stays 0.6 within
  // the body.
  p.drawRect(body.adjusted(inset / 2, inset / 2, -inset / 2, -inset / 2));
  p.drawLine(QPointF(body.left() + inset, body.bottom() - inset), QPointF(body.right() - inset, body.top() + inset));
}

void paintBench(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  // The legs rise to 0.6 of the height and the seat, painted after them, comes down to 0.55, so no
  // gap opens between the two.
  for (const double side : {-0.38, 0.38})
    shadedRect(p, centred({x + side * a, y - 0.3 * b}, 0.07 * a, 0.6 * b), color.darker(130), 0.0, true);
  shadedRect(p, spanning(x - a / 2, y - b, x + a / 2, y - 0.55 * b), color, 0.12 * b, true);
}

void paintTable(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  for (const double side : {-0.4, 0.4})
    shadedRect(p, centred({x + side * a, y - 0.35 * b}, 0.06 * a, 0.7 * b), color.darker(135), 0.0, true);
  shadedRect(p, spanning(x - a / 2, y - b, x + a / 2, y - 0.62 * b), color, 0.1 * b, true);
  // A candle on the table.
  shadedRect(p, centred({x + 0.2 * a, y - 1.12 * b}, 0.04 * a, 0.24 * b), rgb(kStemCream));
  // The candle stands from 1.0 to 1.24 times the height, above the table's nominal box. The
  // flame's glow ends at 1.28 of the height plus 0.12 of the width, which is the sum entityBounds
  // uses for a table.
  paintRadialDisc(p, QPointF(x + 0.2 * a, y - 1.28 * b), 0.12 * a,
                  {{0.0, withAlpha(rgb(kFireYellow), 0.9)}, {1.0, withAlpha(rgb(kFireOrange), 0.0)}});
}

void paintBookshelf(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF frame(x - a / 2, y - b, a, b);
  shadedRect(p, frame, color, 2.0, true);
  const int shelves = 4;
  const double inset = 0.08 * a;
  // The inset comes from the width on both axes. A shelf 50 wide and 88 high has an inset of 4 and
  // rows of 20, of which the dark recess takes 17.2 and the rest shows as the board between.
  const double rowH = (b - 2 * inset) / shelves;
  for (int s = 0; s < shelves; ++s) {
    const QRectF row(frame.left() + inset, frame.top() + inset + s * rowH, a - 2 * inset, rowH * 0.86);
    flatRect(p, row, color.darker(190));
    // The books, of even widths and a few heights, coloured by their place.
    const int books = 7;
    const double bookW = row.width() / books;
    for (int k = 0; k < books; ++k) {
      // The height depends only on the book's and the row's index, so a redraw gives the same
      // shelf. In the top row the remainders start 0, 3, 2, 1, giving 0.68, 0.92, 0.84 and 0.76 of
      // the recess; none fills it.
      const double h = row.height() * (0.68 + 0.08 * ((k * 7 + s * 3) % 4));
      const QRectF spine(row.left() + k * bookW + 0.08 * bookW, row.bottom() - h, bookW * 0.84, h);
      shadedRect(p, spine, rgb(kBookSpines[static_cast<std::size_t>((k + 2 * s) % 5)]), 0.0, false);
    }
  }
}

void paintLog(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF body(x - a / 2, y - b, a, b);
  shadedRect(p, body, color, b / 2, true);
  // Its cut end, with the rings.
  const QPointF end(body.right() - b / 2, y - b / 2);
  p.setPen(edgeOf(color, b, b));
  p.setBrush(color.lighter(150));
  p.drawEllipse(end, 0.32 * b, 0.46 * b);
  p.setPen(QPen(color.darker(110), std::clamp(0.04 * b, 0.6, 2.0)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(end, 0.16 * b, 0.24 * b);
}

void paintPillar(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  // The shaft leaves 0.08 of the height free at both ends. The slabs painted after it fill those
  // and stand 0.14 of the width further out.
  const QRectF shaft(x - 0.36 * a, y - 0.92 * b, 0.72 * a, 0.84 * b);
  p.setPen(edgeOf(color, a, b));
  QLinearGradient fluting(shaft.topLeft(), shaft.topRight());
  fluting.setColorAt(0.0, color.darker(120));
  fluting.setColorAt(0.35, color.lighter(115));
  fluting.setColorAt(1.0, color.darker(145));
  p.setBrush(fluting);
  p.drawRect(shaft);
  shadedRect(p, spanning(x - a / 2, y - b, x + a / 2, y - 0.92 * b), color, 0.0, true);
  shadedRect(p, spanning(x - a / 2, y - 0.08 * b, x + a / 2, y), color, 0.0, true);
}

void paintStage(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF deck(x - a / 2, y - b, a, b);
  shadedRect(p, deck, color, 2.0, true);
  p.setPen(QPen(withAlpha(color.darker(170), 0.7), std::clamp(0.02 * b, 0.6, 1.5)));
  // Seven seams make eight boards: on a stage 80 wide they stand 10 apart. They begin just below
  // the pale strip, which takes the top 30%.
  for (int k = 1; k < 8; ++k) {
    const double px = deck.left() + k * a / 8;
    p.drawLine(QPointF(px, deck.top() + 0.35 * b), QPointF(px, deck.bottom()));
  }
  flatRect(p, spanning(deck.left(), deck.top(), deck.right(), deck.top() + 0.3 * b), withAlpha(Qt::white, 0.14));
}

void paintCounter(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  const QRectF front(x - a / 2, y - 0.8 * b, a, 0.8 * b);
  shadedRect(p, front, color, 0.0, true);
  p.setPen(QPen(withAlpha(color.darker(160), 0.8), std::clamp(0.03 * b, 0.6, 2.0)));
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 4; ++k) {
    // The panels start at 0.04, 0.28, 0.52 and 0.76 of the width and are 0.2 wide, so the last
    // ends at 0.96 and both margins match. Another number of panels needs another spacing.
    const double left = front.left() + (0.04 + 0.24 * k) * a;
    p.drawRect(QRectF(left, front.top() + 0.2 * b, 0.2 * a, 0.48 * b));
  }
  shadedRect(p, spanning(x - 0.52 * a, y - b, x + 0.52 * a, y - 0.78 * b), color.lighter(125), 0.0, true);
}

void paintHearth(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  shadedRect(p, QRectF(x - a / 2, y - b, a, b), color, 0.08 * a, true);
  shadedRect(p, spanning(x - 0.56 * a, y - b, x + 0.56 * a, y - 0.86 * b), color.lighter(120), 0.0, true);
  // The firebox and its flames.
  QPainterPath arch;
  const QRectF box = spanning(x - 0.3 * a, y - 0.6 * b, x + 0.3 * a, y);
  arch.moveTo(box.bottomLeft());
  // The side stops where the arc begins: the arc's rectangle is 0.6 of the box's width high, so
  // its middle lies 0.3 of that width below the top. Starting at 180 degrees and sweeping -180
  // goes clockwise over the top to the right side. A hearth 100 wide gets an arch 60 wide that
  // springs 18 below its crown.
  arch.lineTo(box.left(), box.top() + 0.3 * box.width());
  arch.arcTo(QRectF(box.left(), box.top(), box.width(), 0.6 * box.width()), 180.0, -180.0);
  arch.lineTo(box.bottomRight());
  arch.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(rgb(kDoorOpening));
  p.drawPath(arch);
  // The glow is not clipped to the arch, so it spreads over the front, and below the foot once
  // 0.42 of the width exceeds 0.12 of the height.
  paintRadialDisc(p, QPointF(x, y - 0.12 * b), 0.42 * a,
                  {{0.0, withAlpha(rgb(kFireYellow), 0.95)},
                   {0.45, withAlpha(rgb(kFireOrange), 0.7)},
                   {1.0, withAlpha(rgb(kFireOrange), 0.0)}});
}

void paintMushroom(QPainter& p, double x, double y, const QColor& color, double a, double b) {
  shadedRect(p, centred({x, y - 0.25 * b}, 0.3 * a, 0.5 * b), rgb(kStemCream), 0.1 * a, false);
  QPainterPath cap;
  const QRectF dome = spanning(x - a / 2, y - b, x + a / 2, y - 0.2 * b);
  cap.moveTo(dome.left(), y - 0.45 * b);
  cap.arcTo(dome, 180.0, -180.0);
  cap.closeSubpath();
  p.setPen(edgeOf(color, a, b));
  p.setBrush(litFill(dome, color));
  p.drawPath(cap);
  // Offset to the side, height above the foot and radius. The first and last scale with the width,
  // the middle one with the height, so on a 30 by 30 mushroom the first spot sits 6.6 left, 23.4
  // up and is 5.4 across.
  for (const auto& [dx, dy, r] : {std::array<double, 3>{-0.22, 0.78, 0.09}, std::array<double, 3>{0.12, 0.88, 0.07},
                                  std::array<double, 3>{0.26, 0.68, 0.06}})
    ellipseAt(p, QPointF(x + dx * a, y - dy * b), 2 * r * a, 2 * r * a, rgb(kCapSpots));
}

// --- The figures ------------------------------------------------------------------------------------------

// A body and a head: the player, and the people drawn as "npc".
void paintFigure(QPainter& p, double x, double top, const QColor& color, double a, double b, bool hair) {
  // The head lies inside this box, with its centre 0.45 of the width under the top and a radius of
  // 0.42, so it adds nothing to the figure's height.
  const QRectF body(x - a / 2, top, a, b);
  p.setPen(edgeOf(color, a, b));
  QLinearGradient cloth(body.topLeft(), body.topRight());
  cloth.setColorAt(0.0, color.lighter(125));
  cloth.setColorAt(0.6, color);
  cloth.setColorAt(1.0, color.darker(140));
  p.setBrush(cloth);
  p.drawRoundedRect(body, 0.45 * a, 0.45 * a);
  // A belt across the waist.
  flatRect(p, QRectF(x - a / 2 + 0.04 * a, top + 0.58 * b, a - 0.08 * a, 0.05 * b), withAlpha(color.darker(200), 0.55));
  const QPointF head(x, top + 0.45 * a);
  shadedDisc(p, head, 0.42 * a, rgb(kSkinTone));
  if (hair) {
    QPainterPath fringe;
    const QRectF skull(head.x() - 0.44 * a, head.y() - 0.44 * a, 0.88 * a, 0.88 * a);
    // Without arcMoveTo the path would start at the origin and drag a line from there. From 200
    // degrees the arc sweeps clockwise over the crown to -20, the mirrored point on the right, and
    // the curve then returns across the forehead.
    fringe.arcMoveTo(skull, 200.0);
    fringe.arcTo(skull, 200.0, -220.0);
    fringe.quadTo(head.x() + 0.05 * a, head.y() - 0.12 * a, skull.left() + 0.02 * a, head.y() + 0.12 * a);
    fringe.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(topLitFill(skull, rgb(kHairBrown)));
    p.drawPath(fringe);
  }
}

void paintMarker(QPainter& p, double x, double y, double a, double b, double scale, bool near) {
  const QColor glow = rgb(kMarkerGlow);
  // At scale 1.5 the radius is 54 with the player near and 36 otherwise, whatever the marker's
  // width.
  paintRadialDisc(p, QPointF(x, y - 0.55 * b), (near ? kMarkerNearGlow : kMarkerFarGlow) * scale,
                  {{0.0, withAlpha(glow, near ? kMarkerNearAlpha : kMarkerFarAlpha)}, {1.0, withAlpha(glow, 0.0)}});
  shadedRect(p, centred({x, y - 0.18 * b}, 0.18 * a, 0.42 * b), rgb(kWoodBrown), 3.0, false);
  // The diamond's middle; it spans 0.3 to 0.8 of the height. The post ends at 0.39, behind the
  // lower tip, so the diamond has to come after it.
  const double f = y - 0.55 * b;
  const QPolygonF diamond{QPointF(x, f - 0.25 * b), QPointF(x + 0.275 * a, f), QPointF(x, f + 0.25 * b),
                          QPointF(x - 0.275 * a, f)};
  const QColor gold = rgb(kMarkerGold);
  QLinearGradient facet(QPointF(x - 0.275 * a, f - 0.25 * b), QPointF(x + 0.275 * a, f + 0.25 * b));
  facet.setColorAt(0.0, gold.lighter(135));
  facet.setColorAt(0.5, gold);
  facet.setColorAt(1.0, gold.darker(125));
  p.setBrush(facet);
  QPen outline(rgb(kPaleCream), 1.5);
  outline.setJoinStyle(Qt::MiterJoin);
  p.setPen(outline);
  p.drawPolygon(diamond);
}

void paintGhost(QPainter& p, double x, double y, double top, const QColor& color, double a, double b) {
  paintRadialDisc(p, QPointF(x, y - 0.6 * b), 0.95 * a,
                  {{0.0, withAlpha(color, kGhostGlowAlpha)}, {1.0, withAlpha(color, 0.0)}});
  // The body hangs from the top but is only 0.85 of the height long, so a ghost 48 high hovers 7.2
  // above its foot. Its alpha falls from 0.72 at the top to 0.576 at the hem.
  const QRectF body(x - a / 2, top, a, 0.85 * b);
  QLinearGradient veil(body.topLeft(), body.bottomLeft());
  veil.setColorAt(0.0, withAlpha(color.lighter(120), kGhostBodyAlpha));
  veil.setColorAt(1.0, withAlpha(color, kGhostBodyAlpha * 0.8));
  p.setPen(Qt::NoPen);
  p.setBrush(veil);
  p.drawRoundedRect(body, a / 2, a / 2);
}

}  // namespace

// Looks the emote up by text and pixel size, and lays it out only on the first request for that
// pair. The result is a reference into the cache, so it must not outlive this object. Nothing is
// dropped here, so the cache grows with each new pair.
const QStaticText& EmoteTexts::text(const QString& emote, int pixelSize) {
  const auto key = std::make_pair(emote, pixelSize);
  auto found = _texts.find(key);
  if (found == _texts.end()) {
    QStaticText laidOut(emote);
    // Keeps an emote that contains angle brackets from being read as markup.
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the font drawEmote puts on the painter for the same size; with another font
    // there Qt would have to lay the text out again.
    laidOut.prepare(QTransform(), font(pixelSize));
    found = _texts.emplace(key, std::move(laidOut)).first;
  }
  return found->second;
}

QFont EmoteTexts::font(int pixelSize) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // setPixelSize does not accept zero or less, so such sizes become 1.
  font.setPixelSize(std::max(1, pixelSize));
  font.setWeight(QFont::Bold);
  return font;
}

// drawEntity and entityBounds both ask this first, so such an entity paints nothing, not even a
// shadow, and has empty bounds.
bool isTransparentObject(std::string_view kind) { return kind == "transparent"; }

QString emoteText(std::string_view emote) {
  if (emote == "music") return QString(QChar(0x266A));
  return QString::fromUtf8(emote.data(), static_cast<qsizetype>(emote.size()));
}

// The foot is the bottom middle, and the size is taken as already scaled. Kinds match exactly,
// case included, and an unlisted one becomes a plain block. A new kind that reaches past its box
// also needs a branch in entityBounds.
void paintObject(QPainter& p, std::string_view kind, QPointF foot, const QColor& color, double w, double h) {
  const double x = foot.x();
  const double y = foot.y();
  if (kind == "tree") return paintTree(p, x, y, color, w, h);
  if (kind == "bush") return paintBush(p, x, y, w, h);
  if (kind == "house") return paintHouse(p, x, y, color, w, h);
  if (kind == "chest") return paintChest(p, x, y, color, w, h);
  if (kind == "chest_open") return paintOpenChest(p, x, y, color, w, h);
  if (kind == "sign") return paintSign(p, x, y, color, w, h);
  if (kind == "fountain") return paintFountain(p, x, y, w, h);
  if (kind == "barrel") return paintBarrel(p, x, y, color, w, h);
  if (kind == "lamp") return paintLamp(p, x, y, w, h);
  if (kind == "statue") return paintStatue(p, x, y, color, w, h);
  if (kind == "door") return paintDoor(p, x, y, color, w, h);
  if (kind == "crate") return paintCrate(p, x, y, color, w, h);
  if (kind == "bench") return paintBench(p, x, y, color, w, h);
  if (kind == "table") return paintTable(p, x, y, color, w, h);
  if (kind == "bookshelf") return paintBookshelf(p, x, y, color, w, h);
  if (kind == "log") return paintLog(p, x, y, color, w, h);
  if (kind == "pillar") return paintPillar(p, x, y, color, w, h);
  if (kind == "stage") return paintStage(p, x, y, color, w, h);
  if (kind == "counter") return paintCounter(p, x, y, color, w, h);
  if (kind == "hearth") return paintHearth(p, x, y, color, w, h);
  if (kind == "mushroom") return paintMushroom(p, x, y, color, w, h);
  paintBlock(p, x, y, color, w, h);
}

void drawEmote(QPainter& p, QPointF centre, std::string_view emote, double scale, EmoteTexts& texts) {
  // Scale 2 is cut to 1.4, giving a bubble 33.6 wide with 21 pixel text; scale 0.5 is raised to
  // 0.6, giving 14.4 and 9.
  const double s = std::clamp(scale, kEmoteLeast, kEmoteMost);
  const double side = kEmoteSide * s;
  const QRectF bubble = centred(centre, side, side);
  // A width of 0 makes the pen cosmetic, one pixel wide under any transform.
  p.setPen(QPen(withAlpha(Qt::black, 0.33), 0.0));
  p.setBrush(withAlpha(Qt::white, 0.94));
  p.drawRoundedRect(bubble, kEmoteCorner * s, kEmoteCorner * s);
  const QStaticText& text = texts.text(emoteText(emote), static_cast<int>(std::lround(kEmoteFont * s)));
  const QSizeF size = text.size();
  p.setFont(EmoteTexts::font(static_cast<int>(std::lround(kEmoteFont * s))));
  p.setPen(QColor::fromRgba(kBubbleInk));
  // Centred by its measured size and not wrapped, so a long text runs past the bubble on both
  // sides; entityBounds allows for that.
  p.drawStaticText(QPointF(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0), text);
}

// The painting order is the stacking order: shadow, ring, body, eye, bubble. An entity 20 by 32 at
// scale 1.5 is painted 30 by 48 over a shadow 33 by 12. The special kinds return once painted, and
// the rest fall through to paintObject.
void drawEntity(QPainter& p, const FrameEntity& entity, EmoteTexts& texts) {
  if (isTransparentObject(entity.kind)) return;
  const double x = entity.foot.x;
  const double y = entity.foot.y;
  const double a = entity.width * entity.scale;
  const double b = entity.height * entity.scale;
  const double top = y - b;
  const QColor color = QColor::fromRgba(entity.color);
  ellipseAt(p, QPointF(x, y), 1.1 * a, 0.4 * a, withAlpha(Qt::black, kShadowAlpha));

  const std::string& kind = entity.kind;
  if (kind == "player") {
    paintFigure(p, x, top, color, a, b, true);
    return;
  }
  if (kind == "interactable" || kind == "crystal" || kind == "signpost") {
    paintMarker(p, x, y, a, b, entity.scale, entity.nearPlayer);
    return;
  }
  if (kind == "npc" || kind == "ghost") {
    if (entity.nearPlayer) ellipseAt(p, QPointF(x, y), 1.7 * a, 0.5 * a, withAlpha(rgb(kNpcRing), kRingAlpha));
    if (kind == "ghost") {
      paintGhost(p, x, y, top, color, a, b);
    } else {
      paintFigure(p, x, top, color, a, b, false);
    }
    // The kind chooses the body, but this flag decides about eye and bubble, so a ghost can have
    // both.
    if (entity.isNpc) {
      // The dot moves toward the facing direction from a point half a width below the top. Facing
      // (1, 0) at a width of 30 puts it 8.4 to the right and 15 below the top.
      const QPointF eye(x + entity.facing.x * 0.28 * a, top + a / 2.0 + entity.facing.y * 0.22 * a);
      ellipseAt(p, eye, 0.18 * a, 0.18 * a, withAlpha(rgb(kEyeGrey), kEyeAlpha));
      // The rise runs from the top to the bubble's centre. At scale 2 it is 32 while the clamped
      // bubble reaches 16.8 down, which leaves 15.2 free.
      if (entity.emote) drawEmote(p, QPointF(x, top - kEmoteRise * entity.scale), *entity.emote, entity.scale, texts);
    }
    return;
  }
  paintObject(p, kind, QPointF(x, y), color, a, b);
}

QRectF entityBounds(const FrameEntity& entity, EmoteTexts& texts) {
  if (isTransparentObject(entity.kind)) return {};
  const double x = entity.foot.x;
  const double y = entity.foot.y;
  const double a = entity.width * entity.scale;
  const double b = entity.height * entity.scale;
  constexpr double kPenAndRim = 4.0;
  const std::string& kind = entity.kind;
  // How far the kind reaches from its foot: to either side, above and below. Most stand within
  // their box over the foot and their shadow about it; the others reach past it as drawn above.
  double side = 0.6 * a;
  // Defaults for kinds without a branch below. A block 40 by 30 reaches 24 to each side, 30 up and
  // 8 down; with 4 added all round, its box starts 28 left of and 34 above the foot and measures
  // 56 by 46.
  double above = b;
  double below = 0.2 * a;
  if (kind == "player" || kind == "npc" || kind == "ghost") {
    // The ring, and a ghost's glow of 0.95 of the width round a point 0.6 of the height up. A
    // person's figure and head stand within its shadow's width, and its ring only round a person
    // the player is near: one walking past the trees redraws as little of them as it can.
    side = kind == "ghost" ? 0.95 * a : (entity.nearPlayer ? 0.85 * a : 0.55 * a);
    // The ghost's glow is counted for people too. At 30 by 48 this gives 28.8 + 28.5 = 57.3 above,
    // and below it the ring's half height of 7.5, since the glow ends just above the foot.
    above = std::max(b, 0.6 * b + 0.95 * a);
    below = std::max(0.25 * a, 0.95 * a - 0.6 * b);
  } else if (kind == "interactable" || kind == "crystal" || kind == "signpost") {
    // The glow, of a fixed size, round the diamond.
    const double glow = kMarkerNearGlow * entity.scale;
    // The near radius counts even when the player is far, so the box does not change as the glow
    // does. A 20 by 30 marker at scale 1 reaches 36 to each side, 52.5 above and 19.5 below.
    side = std::max(side, glow);
    above = std::max(b, 0.55 * b + glow);
    below = std::max(below, glow - 0.55 * b);
  } else if (kind == "tree") {
    // The canopy's three discs.
    side = 0.85 * a;
    // On a wide, low tree the discs also dip under the foot: 60 by 30 gives 18.6 + 42 = 60.6 above
    // and 42 - 18.6 = 23.4 below.
    above = std::max(b, 0.62 * b + 0.7 * a);
    below = std::max({below, 0.7 * a - 0.62 * b, 0.5 * a - 0.5 * b});
  } else if (kind == "bush") {
    side = 0.7 * a;
    above = std::max({b, 0.4 * b + 0.5 * a, 0.3 * b + 0.36 * a});
    below = std::max({below, 0.5 * a - 0.4 * b, 0.36 * a - 0.3 * b});
  } else if (kind == "mushroom") {
    // The spots on the cap.
    above = std::max({b, 0.78 * b + 0.09 * a, 0.88 * b + 0.07 * a, 0.68 * b + 0.06 * a});
  } else if (kind == "hearth") {
    // The fire's glow.
    above = std::max(b, 0.12 * b + 0.42 * a);
    below = std::max(below, 0.42 * a - 0.12 * b);
  } else if (kind == "lamp") {
    side = 0.9 * a;
    above = std::max(b, 0.85 * b + 0.9 * a);
    below = std::max(below, 0.9 * a - 0.85 * b);
  } else if (kind == "table") {
    above = 1.28 * b + 0.12 * a;
  } else if (kind == "fountain") {
    below = std::max(below, 0.25 * b);
  } else if (kind == "log") {
    // The cut end is placed half the height in from the right edge. On a log taller than it is
    // long it lies left of the foot, so the side reach has to grow with the height.
    side = std::max(side, 0.82 * b);
  }
  // The shadow's ellipse reaches a fifth of the width above and below the foot: past the top of a
  // thing lower than that.
  above = std::max(above, 0.2 * a);
  // Past that, half the widest pen and the antialiased rim.
  QRectF box(x - side - kPenAndRim, y - above - kPenAndRim, 2 * (side + kPenAndRim), above + below + 2 * kPenAndRim);
  // Uses drawEmote's clamped scale, centre and font size, and so the same cached text. At scale 1
  // a text narrower than 24 gives 12 + 4 = 16 to each side of the centre. The union then holds
  // entity and bubble together.
  if (entity.isNpc && entity.emote) {
    const double s = std::clamp(entity.scale, kEmoteLeast, kEmoteMost);
    const QPointF centre(x, y - b - kEmoteRise * entity.scale);
    const QSizeF text = texts.text(emoteText(*entity.emote), static_cast<int>(std::lround(kEmoteFont * s))).size();
    const double halfWidth = std::max(kEmoteSide * s, text.width()) / 2.0 + kPenAndRim;
    const double halfHeight = std::max(kEmoteSide * s, text.height()) / 2.0 + kPenAndRim;
    box |= QRectF(centre.x() - halfWidth, centre.y() - halfHeight, 2 * halfWidth, 2 * halfHeight);
  }
  return box;
}

// Keeps the region's address, not a copy, so the region has to outlive this guard. A nested guard
// replaces the outer area rather than narrowing it, and its destructor puts the outer one back;
// guards therefore have to end in reverse order, on the thread that made them.
DrawnOnlyWithin::DrawnOnlyWithin(const QRegion& area) : _before(tDrawnWithin) { tDrawnWithin = &area; }

DrawnOnlyWithin::~DrawnOnlyWithin() { tDrawnWithin = _before; }

// Clears the area and remembers it in one step, so missesArea skips nothing until the destructor
// restores it.
DrawnWhole::DrawnWhole() : _before(std::exchange(tDrawnWithin, nullptr)) {}

DrawnWhole::~DrawnWhole() { tDrawnWithin = _before; }

}  // namespace zv::world
