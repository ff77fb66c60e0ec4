#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/json/json.h"
#include "world/world_geometry.h"

// Where the world's walkers may stand and how they get around what stands in their way: the walk
// grid, a zone's collision model, the sliding move of the keyboard walk and the NPCs, and the path
// finding of a tap walk.
namespace zv::world {

// A collider: its corners in order, the last joined back to the first.
using Polygon = std::vector<Point>;

// A round obstacle; a point on its rim is inside.
struct BlockCircle {
  Point c;
  double r = 0.0;

  bool operator==(const BlockCircle&) const = default;
};

// One cell of a walk grid, column from the left and row from the top.
struct GridCell {
  int col = 0;
  int row = 0;

  bool operator==(const GridCell&) const = default;
};

// The ground cut into square cells, each free or blocked: one flat array of flags, cell (col, row)
// at col + row × cols. Row 0 is the top strip of the world and column 0 the left one.
class WorldGrid {
 public:
  static constexpr double kDefaultCellSize = 50.0;
  // Beyond this a zone's grid is refused, so no zone file makes the map allocate without end.
  static constexpr double kMaxCells = 1'000'000.0;

  // Every cell free; at least one column and one row. A cell size of 0 or below or not finite
  // throws JsonTypeError at "cellSize", a grid of more than kMaxCells cells at "worldSize".
  static WorldGrid empty(Size worldSize, double cellSize = kDefaultCellSize);
  // The authored grid of a zone's "collision" object: "cellSize" (50) and "grid", one text per
  // row from the top, in which every character but "0" blocks its cell. Missing rows and
  // characters stay free, extra ones are ignored. Throws JsonTypeError for a key of the wrong kind,
  // a cell size refused as above, and a grid too large at "cellSize".
  static WorldGrid fromJson(const Json& json, Size worldSize);

  double cellSize() const { return _cellSize; }
  int cols() const { return _cols; }
  int rows() const { return _rows; }
  std::size_t cellCount() const { return _blocked.size(); }

  // The column under x, held within the grid, so a point outside the world maps to the nearest
  // border cell. `rowOf` likewise.
  int colOf(double x) const;
  int rowOf(double y) const;
  bool contains(int col, int row) const { return col >= 0 && row >= 0 && col < _cols && row < _rows; }
  // Every cell outside the grid counts as blocked.
  bool isBlockedCell(int col, int row) const {
    return !contains(col, row) || _blocked[static_cast<std::size_t>(col + row * _cols)] != 0;
  }
  bool isBlockedWorld(Point p) const { return isBlockedCell(colOf(p.x), rowOf(p.y)); }
  Point cellCenter(int col, int row) const { return {(col + 0.5) * _cellSize, (row + 0.5) * _cellSize}; }

  // Blocks the cell; a cell outside the grid is left alone.
  void blockCell(int col, int row);
  // Blocks every cell whose centre lies within r of c.
  void blockCircle(Point c, double r);
  // Blocks every cell whose centre the polygon holds and every cell under its outline, traced at
  // half-cell steps, so a thin sliver still blocks what it crosses; an outline outside the world
  // blocks the border cells beside it. A polygon of fewer than three points blocks nothing.
  void blockPolygon(std::span<const Point> points);

  // The cell itself when free, else the first free cell of the nearest square ring around it, its
  // top row first and each row from the left; none when every cell is blocked.
  std::optional<GridCell> nearestWalkable(int col, int row) const;
  bool hasAnyBlocked() const;

  bool operator==(const WorldGrid&) const = default;

 private:
  WorldGrid(double cellSize, int cols, int rows);
  void traceEdge(Point a, Point b);

  double _cellSize = kDefaultCellSize;
  int _cols = 1;
  int _rows = 1;
  std::vector<std::uint8_t> _blocked;
};

// The even-odd rule: whether `p` is inside the polygon.
bool pointInPolygon(std::span<const Point> points, Point p);

// A zone's obstacles seen two ways: exactly, for testing one point (the authored grid, the
// colliders and the round obstacles), and as the nav grid, in which every cell that a circle or a
// collider touches is blocked, for path finding. Built once per zone load.
struct CollisionModel {
  WorldGrid navGrid;
  WorldGrid rawGrid;
  std::vector<Polygon> polygons;
  std::vector<BlockCircle> circles;

  // The exact test: the authored grid's cell, then every collider, then every circle. It allocates
  // nothing: the walkers ask it several times a frame.
  bool isBlocked(Point p) const;
};

// The radius of the round footprint of a blocking object or of a prop without an authored grid, per
// pixel of its width.
inline constexpr double kFootprintRadiusPerWidth = 0.45;
// A hole stops walking this far in, as a share of its radius.
inline constexpr double kHoleBlockShare = 0.9;

// The round footprint of something w pixels wide standing at `position`.
inline BlockCircle footprintCircle(Point position, double w) { return {position, w * kFootprintRadiusPerWidth}; }

// A prop as the collision model sees it: where it stands and how wide it is drawn.
struct PropFootprint {
  Point position;
  double w = 0.0;
};

// What stands in a zone besides its authored grid, as the zone reader found it, each in file order.
struct CollisionSources {
  // The footprints of the placed objects that block, from `footprintCircle`.
  std::vector<BlockCircle> objectCircles;
  std::vector<PropFootprint> props;
  // Each hole's centre and radius.
  std::vector<BlockCircle> holes;
  std::vector<Polygon> polygons;
};

// A zone's collision model from its JSON object (its "collision" key), its world size and what
// stands in it. The authored grid is the "collision" object's grid when that object holds a
// non-empty "grid", else an empty grid of 50-pixel cells, whose props then add their footprints.
// The circles are the objects' footprints, then the props' (only without an authored grid), then
// the holes' at 0.9 of their radius. A "collision" that is no object counts as absent. Throws
// JsonTypeError, nested in "Zone", when the grid cannot be read or sized.
CollisionModel buildCollision(const Json& zoneJson, Size worldSize, const CollisionSources& sources);

// The zone's "colliders": a list of polygons, each a list of [x, y] points. Null or absent gives no
// polygon; anything else throws JsonTypeError at "colliders".
std::vector<Polygon> parseColliders(const Json& value);

// One step of a walker: the whole move, else its horizontal part, else its vertical part, the
// first whose end point is free, each held at least 4 pixels inside the world; `from` when all
// three are blocked. On an axis of the world under 8 pixels the walker stays at its middle.
Point slideMove(const CollisionModel& model, Size worldSize, Point from, Point delta);

// Whether a straight walk from a to b stays free, sampled at most every 14 pixels (half a cell
// on finer grids), both ends included. A line too long to sample counts as not clear.
bool lineClear(const CollisionModel& model, Point a, Point b);

// The cost of the best 8-way walk between two cells, diagonal steps costing 1.41421356.
double octile(int c1, int r1, int c2, int r2);

// The waypoints of a tap walk from `from` to `to`, without the start: [to] when the line is clear
// (nothing when `to` is within 0.4 cells), else an A* search over the nav grid that never cuts a
// blocked corner, ending on `to` when it is free and otherwise at the centre of the nearest free
// cell, string-pulled. Nothing when there is no way.
std::vector<Point> findPath(const CollisionModel& model, Point from, Point to);

// String-pulling: keeps the first and last points and each point whose skipping would leave no
// clear line from the last kept one.
std::vector<Point> smooth(const CollisionModel& model, const std::vector<Point>& points);

}  // namespace zv::world
