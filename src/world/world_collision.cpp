#include "world/world_collision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/json_reader.h"
#include "core/text/format.h"
#include "core/text/text_utils.h"

namespace zv::world {
namespace {

constexpr double kDiagonalStep = 1.41421356;
// A cost not yet known.
constexpr double kUnknownCost = 1e18;
// The sampled straight walk: one sample per 14 pixels at most, and never more samples than a walk
// far across any zone needs.
constexpr double kMaxLineStep = 14.0;
constexpr double kMaxLineSamples = 1e7;
// A walker keeps this far inside the world's edges.
constexpr double kWorldBorder = 4.0;
// A tap closer than this share of a cell, on a clear line, is where the walker already stands.
constexpr double kArrivedShareOfCell = 0.4;

void requireCellSize(double cellSize) {
  if (!(std::isfinite(cellSize) && cellSize > 0.0))
    throw JsonTypeError("WorldGrid", "cellSize", "a number above 0", formatReal(cellSize));
}

// The grid's columns and rows for a world and a cell size; a grid beyond the limit is refused at
// `tooLargeKey`.
std::pair<int, int> gridDimensions(Size worldSize, double cellSize, std::string_view tooLargeKey) {
  requireCellSize(cellSize);
  const auto count = [cellSize](double extent) {
    const double cells = std::ceil(extent / cellSize);
    return cells >= 1.0 ? cells : 1.0;
  };
  const double cols = count(worldSize.w);
  const double rows = count(worldSize.h);
  if (!(cols * rows <= WorldGrid::kMaxCells)) {
    throw JsonTypeError("WorldGrid", std::string(tooLargeKey),
                        "a grid of at most " + std::to_string(static_cast<int>(WorldGrid::kMaxCells)) + " cells",
                        formatReal(cols) + " × " + formatReal(rows) + " cells");
  }
  return {static_cast<int>(cols), static_cast<int>(rows)};
}

int clampedIndex(double at, int count) {
  if (!(at >= 0.0)) return 0;
  if (at >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<int>(at);
}

// The world axis held inside its 4-pixel border; an axis too short for the border keeps its middle.
double insideBorder(double value, double extent) {
  if (extent < 2.0 * kWorldBorder) return extent / 2.0;
  return clampTo(value, kWorldBorder, extent - kWorldBorder);
}

}  // namespace

WorldGrid::WorldGrid(double cellSize, int cols, int rows)
    : _cellSize(cellSize), _cols(cols), _rows(rows), _blocked(static_cast<std::size_t>(cols) * rows, 0) {}

WorldGrid WorldGrid::empty(Size worldSize, double cellSize) {
  const auto [cols, rows] = gridDimensions(worldSize, cellSize, "worldSize");
  return WorldGrid(cellSize, cols, rows);
}

WorldGrid WorldGrid::fromJson(const Json& json, Size worldSize) {
  const JsonReader r(json, "WorldGrid");
  const double cellSize = r.real("cellSize", kDefaultCellSize);
  const std::vector<std::string> lines = r.textList("grid");
  const auto [cols, rows] = gridDimensions(worldSize, cellSize, "cellSize");
  WorldGrid grid(cellSize, cols, rows);
  for (int row = 0; row < rows && static_cast<std::size_t>(row) < lines.size(); ++row) {
    // Characters are counted in UTF-16 code units, as the game counts every text's length: a
    // character beyond the Basic Multilingual Plane covers two cells.
    std::string_view rest = lines[static_cast<std::size_t>(row)];
    int col = 0;
    while (!rest.empty() && col < cols) {
      std::string_view character = utf16Prefix(rest, 1);
      int width = 1;
      if (character.empty()) {
        character = utf16Prefix(rest, 2);
        width = 2;
      }
      for (int unit = 0; unit < width && col < cols; ++unit, ++col)
        if (character != "0") grid.blockCell(col, row);
      rest.remove_prefix(character.size());
    }
  }
  return grid;
}

int WorldGrid::colOf(double x) const { return clampedIndex(std::floor(x / _cellSize), _cols); }

int WorldGrid::rowOf(double y) const { return clampedIndex(std::floor(y / _cellSize), _rows); }

void WorldGrid::blockCell(int col, int row) {
  if (contains(col, row)) _blocked[static_cast<std::size_t>(col + row * _cols)] = 1;
}

void WorldGrid::blockCircle(Point c, double r) {
  const double r2 = r * r;
  for (int row = rowOf(c.y - r); row <= rowOf(c.y + r); ++row) {
    for (int col = colOf(c.x - r); col <= colOf(c.x + r); ++col) {
      const Point d = cellCenter(col, row) - c;
      if (d.x * d.x + d.y * d.y <= r2) blockCell(col, row);
    }
  }
}

void WorldGrid::blockPolygon(std::span<const Point> points) {
  if (points.size() < 3) return;
  Point low = points.front();
  Point high = points.front();
  for (const Point& p : points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  for (int row = rowOf(low.y); row <= rowOf(high.y); ++row)
    for (int col = colOf(low.x); col <= colOf(high.x); ++col)
      if (pointInPolygon(points, cellCenter(col, row))) blockCell(col, row);
  for (std::size_t j = 0; j < points.size(); ++j) traceEdge(points[j], points[(j + 1) % points.size()]);
}

// Samples the edge at half-cell steps, both ends included, and blocks the cell under each sample,
// held within the grid. An edge far longer than the world is traced along its course held within
// the world instead, piece by piece, which blocks the same border cells without sampling the
// emptiness beyond them.
void WorldGrid::traceEdge(Point a, Point b) {
  const double halfCell = 0.5 * _cellSize;
  const auto trace = [this, halfCell](Point from, Point to) {
    const double steps = std::max(1.0, std::ceil(distanceBetween(from, to) / halfCell));
    const auto n = static_cast<int>(steps);
    for (int k = 0; k <= n; ++k) {
      const double t = static_cast<double>(k) / n;
      const Point p = from + (to - from) * t;
      blockCell(colOf(p.x), rowOf(p.y));
    }
  };
  const double length = distanceBetween(a, b);
  if (!std::isfinite(length)) return;
  // Enough samples for any edge that lies within the world.
  const double withinWorld = 2.0 * (static_cast<double>(_cols) + _rows) + 8.0;
  if (std::ceil(length / halfCell) <= withinWorld) {
    trace(a, b);
    return;
  }
  const Size extent{_cols * _cellSize, _rows * _cellSize};
  std::vector<double> cuts{0.0, 1.0};
  const auto cutAt = [&cuts](double from, double delta, double edge) {
    if (delta == 0.0) return;
    const double t = (edge - from) / delta;
    if (t > 0.0 && t < 1.0) cuts.push_back(t);
  };
  const Point d = b - a;
  for (const double edge : {0.0, extent.w}) cutAt(a.x, d.x, edge);
  for (const double edge : {0.0, extent.h}) cutAt(a.y, d.y, edge);
  std::sort(cuts.begin(), cuts.end());
  const auto held = [&](double t) {
    const Point p = a + d * t;
    return Point{clampTo(p.x, 0.0, extent.w), clampTo(p.y, 0.0, extent.h)};
  };
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) trace(held(cuts[i]), held(cuts[i + 1]));
}

std::optional<GridCell> WorldGrid::nearestWalkable(int col, int row) const {
  if (!isBlockedCell(col, row)) return GridCell{col, row};
  const int rings = std::max(_cols, _rows);
  for (int i = 1; i <= rings; ++i) {
    // Only the ring's cells inside the grid are visited, in the ring's own order: each row from the
    // top, the ring's whole top and bottom rows and the two side cells of the rows between.
    const int firstRow = std::max(row - i, 0);
    const int lastRow = std::min(row + i, _rows - 1);
    for (int r = firstRow; r <= lastRow; ++r) {
      if (r == row - i || r == row + i) {
        for (int c = std::max(col - i, 0); c <= std::min(col + i, _cols - 1); ++c)
          if (!isBlockedCell(c, r)) return GridCell{c, r};
      } else {
        if (!isBlockedCell(col - i, r)) return GridCell{col - i, r};
        if (!isBlockedCell(col + i, r)) return GridCell{col + i, r};
      }
    }
  }
  return std::nullopt;
}

bool WorldGrid::hasAnyBlocked() const {
  return std::any_of(_blocked.begin(), _blocked.end(), [](std::uint8_t flag) { return flag != 0; });
}

bool pointInPolygon(std::span<const Point> points, Point p) {
  bool inside = false;
  const std::size_t n = points.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point& pi = points[i];
    const Point& pj = points[j];
    if ((pi.y > p.y) != (pj.y > p.y)) {
      const double x = pi.x + (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

bool CollisionModel::isBlocked(Point p) const {
  if (rawGrid.isBlockedWorld(p)) return true;
  for (const Polygon& polygon : polygons)
    if (pointInPolygon(polygon, p)) return true;
  for (const BlockCircle& circle : circles) {
    const Point d = p - circle.c;
    if (d.x * d.x + d.y * d.y <= circle.r * circle.r) return true;
  }
  return false;
}

CollisionModel buildCollision(const Json& zoneJson, Size worldSize, const CollisionSources& sources) {
  const JsonReader zone(zoneJson, "Zone");
  std::optional<WorldGrid> authored;
  const auto collision = zone.object().find("collision");
  if (collision != zone.object().end() && collision->is_object()) {
    try {
      // A bad cell size makes the zone unreadable even where no grid uses it.
      const JsonReader r(*collision, "WorldGrid");
      requireCellSize(r.real("cellSize", WorldGrid::kDefaultCellSize));
      if (!r.textList("grid").empty()) authored = WorldGrid::fromJson(*collision, worldSize);
    } catch (const JsonTypeError& e) {
      throw e.nestedIn("Zone", "collision");
    }
  }
  std::optional<WorldGrid> raw = authored;
  if (!raw) {
    try {
      raw = WorldGrid::empty(worldSize);
    } catch (const JsonTypeError& e) {
      throw JsonTypeError("Zone", e.path(), e.expected(), e.found());
    }
  }

  std::vector<BlockCircle> circles = sources.objectCircles;
  // With an authored grid the zone's author has drawn the props' footprints into it.
  if (!authored)
    for (const PropFootprint& prop : sources.props) circles.push_back(footprintCircle(prop.position, prop.w));
  for (const BlockCircle& hole : sources.holes) circles.push_back({hole.c, hole.r * kHoleBlockShare});

  WorldGrid nav = *raw;
  for (const BlockCircle& circle : circles) nav.blockCircle(circle.c, circle.r);
  for (const Polygon& polygon : sources.polygons) nav.blockPolygon(polygon);
  return CollisionModel{.navGrid = std::move(nav),
                        .rawGrid = std::move(*raw),
                        .polygons = sources.polygons,
                        .circles = std::move(circles)};
}

std::vector<Polygon> parseColliders(const Json& value) {
  if (value.is_null()) return {};
  const auto fail = [](const std::string& path, std::string_view expected, const Json& found) {
    throw JsonTypeError("Zone", path, std::string(expected), jsonKindName(found));
  };
  if (!value.is_array()) fail("colliders", "list of polygons", value);
  std::vector<Polygon> polygons;
  polygons.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string path = "colliders[" + std::to_string(i) + "]";
    const Json& points = value[i];
    if (!points.is_array()) fail(path, "list of points", points);
    Polygon polygon;
    polygon.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Json& point = points[k];
      if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number())
        fail(path + "[" + std::to_string(k) + "]", "a point [x, y] of two numbers", point);
      polygon.push_back({point[0].get<double>(), point[1].get<double>()});
    }
    polygons.push_back(std::move(polygon));
  }
  return polygons;
}

Point slideMove(const CollisionModel& model, Size worldSize, Point from, Point delta) {
  const auto held = [worldSize](Point p) {
    return Point{insideBorder(p.x, worldSize.w), insideBorder(p.y, worldSize.h)};
  };
  for (const Point& step : {delta, Point{delta.x, 0.0}, Point{0.0, delta.y}}) {
    const Point to = held(from + step);
    if (!model.isBlocked(to)) return to;
  }
  return from;
}

bool lineClear(const CollisionModel& model, Point a, Point b) {
  const double step = std::min(0.5 * model.navGrid.cellSize(), kMaxLineStep);
  const double samples = std::max(1.0, std::ceil(distanceBetween(a, b) / step));
  if (!(samples <= kMaxLineSamples)) return false;
  const auto n = static_cast<int>(samples);
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    if (model.isBlocked(a * (1.0 - t) + b * t)) return false;
  }
  return true;
}

double octile(int c1, int r1, int c2, int r2) {
  const double dx = std::abs(static_cast<double>(c1) - c2);
  const double dy = std::abs(static_cast<double>(r1) - r2);
  return dx + dy + (kDiagonalStep - 2.0) * std::min(dx, dy);
}

namespace {

// The A* search over the nav grid, from one free-or-not start cell to a free goal cell: the cells
// of the way, start first, or nothing. The open list is kept as a heap ordered by f and then by
// when each cell entered the list, which takes cells in exactly the order a plain list searched
// for its first smallest f would: a cell whose f drops keeps its place in the list, and a cell taken
// and opened again enters at the end.
std::vector<GridCell> searchGrid(const WorldGrid& grid, GridCell start, GridCell goal) {
  constexpr std::pair<int, int> kNeighbours[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const int cols = grid.cols();
  const std::size_t cells = grid.cellCount();
  const auto keyOf = [cols](int col, int row) { return static_cast<std::size_t>(col + row * cols); };

  std::vector<double> g(cells, kUnknownCost);
  std::vector<double> f(cells, kUnknownCost);
  std::vector<std::int64_t> cameFrom(cells, -1);
  // When each cell last entered the open list; -1 while it is not in it.
  std::vector<std::int64_t> openedAt(cells, -1);
  struct Entry {
    double f;
    std::int64_t openedAt;
    std::size_t key;
    // The heap's top is the smallest f, the earliest in the list on equal f.
    bool operator<(const Entry& other) const { return f != other.f ? f > other.f : openedAt > other.openedAt; }
  };
  std::priority_queue<Entry> open;
  std::int64_t nextOpening = 0;

  const std::size_t startKey = keyOf(start.col, start.row);
  const std::size_t goalKey = keyOf(goal.col, goal.row);
  g[startKey] = 0.0;
  f[startKey] = octile(start.col, start.row, goal.col, goal.row);
  openedAt[startKey] = nextOpening++;
  open.push({f[startKey], openedAt[startKey], startKey});

  bool reached = false;
  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    // An entry left behind by a cheaper way to its cell, or by the cell's leaving the list.
    if (openedAt[top.key] != top.openedAt || f[top.key] != top.f) continue;
    openedAt[top.key] = -1;
    if (top.key == goalKey) {
      reached = true;
      break;
    }
    const int col = static_cast<int>(top.key % static_cast<std::size_t>(cols));
    const int row = static_cast<int>(top.key / static_cast<std::size_t>(cols));
    for (const auto& [dc, dr] : kNeighbours) {
      const int nc = col + dc;
      const int nr = row + dr;
      if (grid.isBlockedCell(nc, nr)) continue;
      const bool diagonal = dc != 0 && dr != 0;
      // Never between two cells that touch at the corner being cut.
      if (diagonal && (grid.isBlockedCell(col + dc, row) || grid.isBlockedCell(col, row + dr))) continue;
      const double tentative = g[top.key] + (diagonal ? kDiagonalStep : 1.0);
      const std::size_t key = keyOf(nc, nr);
      // Only a strictly cheaper way replaces a known one.
      if (tentative >= g[key]) continue;
      cameFrom[key] = static_cast<std::int64_t>(top.key);
      g[key] = tentative;
      f[key] = tentative + octile(nc, nr, goal.col, goal.row);
      if (openedAt[key] < 0) openedAt[key] = nextOpening++;
      open.push({f[key], openedAt[key], key});
    }
  }
  if (!reached) return {};

  std::vector<GridCell> way;
  for (std::int64_t key = static_cast<std::int64_t>(goalKey); key >= 0; key = cameFrom[static_cast<std::size_t>(key)]) {
    const auto at = static_cast<std::size_t>(key);
    way.push_back(
        {static_cast<int>(at % static_cast<std::size_t>(cols)), static_cast<int>(at / static_cast<std::size_t>(cols))});
    if (at == startKey) break;
  }
  std::reverse(way.begin(), way.end());
  return way;
}

}  // namespace

std::vector<Point> findPath(const CollisionModel& model, Point from, Point to) {
  const WorldGrid& grid = model.navGrid;
  if (lineClear(model, from, to)) {
    if (distanceBetween(from, to) >= kArrivedShareOfCell * grid.cellSize()) return {to};
    return {};
  }
  const GridCell start{grid.colOf(from.x), grid.rowOf(from.y)};
  GridCell goal{grid.colOf(to.x), grid.rowOf(to.y)};
  if (grid.isBlockedCell(goal.col, goal.row)) {
    const std::optional<GridCell> walkable = grid.nearestWalkable(goal.col, goal.row);
    if (!walkable) return {};
    goal = *walkable;
  }
  if (start == goal) return {};

  const std::vector<GridCell> way = searchGrid(grid, start, goal);
  if (way.empty()) return {};
  std::vector<Point> points;
  points.reserve(way.size());
  for (const GridCell& cell : way) points.push_back(grid.cellCenter(cell.col, cell.row));
  if (!model.isBlocked(to)) points.back() = to;
  std::vector<Point> smoothed = smooth(model, points);
  smoothed.erase(smoothed.begin());
  return smoothed;
}

std::vector<Point> smooth(const CollisionModel& model, const std::vector<Point>& points) {
  if (points.size() < 3) return points;
  std::vector<Point> out{points.front()};
  Point anchor = points.front();
  for (std::size_t i = 2; i < points.size(); ++i) {
    if (!lineClear(model, anchor, points[i])) {
      out.push_back(points[i - 1]);
      anchor = points[i - 1];
    }
  }
  out.push_back(points.back());
  return out;
}

}  // namespace zv::world
