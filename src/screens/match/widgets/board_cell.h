#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"

class QPainter;

namespace zv {

class MatchGameplayState;
class FrameTicker;
class GameState;
class SelectedGlow;
class UnitArtWidget;

// --- What one build of the board asks of the selection and the match ---------------------------

// A piece to be put down (a champion or castle in set-up, a summoned unit) and the anchors it may
// take.
struct BoardPiecePlacement {
  int width = 1;
  int height = 1;
  std::vector<Position> anchors{};

  // The cell is covered: one of the anchors for a single-cell piece, else inside some anchor's
  // footprint.
  bool covers(const Position& cell) const;
  // The first anchor, in list order, whose footprint holds the cell.
  std::optional<Position> anchorCovering(const Position& cell) const;
};

// The read-outs every cell of one build shares, worked out once for the whole grid: the viewer's
// sight, the selected unit's moves and targets, the set-up and summon placements and the hover
// preview. The cells then only look their own position up, so a hover change does not ask the
// path finder once per cell.
struct BoardQueries {
  // Reads the state as it is now; the selection state and its match outlive the queries.
  BoardQueries(MatchGameplayState& gameplayState, bool hasPendingPlacement, bool hideSetupBanner);

  // No vision player: every cell is visible.
  bool isVisible(const Position& cell) const;
  // The unit belongs to someone other than the vision player (neutral units included).
  bool isEnemy(const UnitOnBoard& unit) const;

  MatchGameplayState& gameplayState;
  const GameState& state;
  std::optional<Player> visionPlayer{};
  UnitRef selectedUnit{};
  // The selected unit's move anchors while its moves are shown.
  std::optional<BoardPiecePlacement> moves{};
  // The selected unit's attack targets and attackable tile upgrades while its attacks are shown.
  std::vector<UnitRef> attackTargets{};
  std::vector<Position> attackableTileUpgrades{};
  // The set-up piece of the current player (champion, then castle), only in those sub-phases.
  std::optional<BoardPiecePlacement> setupPiece{};
  // The summoned unit waiting for its cell, while its card is set.
  std::optional<BoardPiecePlacement> deployment{};
  bool hasPendingPlacement = false;
  bool hideSetupBanner = false;
  // The cells the hover preview lights.
  PositionSet hoverPreview{};
  // The cells the area spell being aimed would strike from the cell under the pointer.
  PositionSet areaPreview{};
};

// --- The look of one cell --------------------------------------------------------------------

// The highlight tests of a cell; each is false unless its mode is active.
struct BoardCellTests {
  bool selected = false;
  bool move = false;
  bool attack = false;
  // Only some of the selected unit's basic-attack manifests reach the cell.
  bool attackBySomeManifests = false;
  bool tileUpgrade = false;
  bool spellUnitTarget = false;
  bool spellTile = false;
  bool battleAbilityCell = false;
  bool battleAbilityUnit = false;
  bool abilityPlacement = false;
  bool tributeTarget = false;
  bool tributeChosen = false;
  bool swapTarget = false;
  bool swapChosen = false;
  bool setup = false;
  bool placement = false;
  bool hoverPreview = false;
  // Among the cells an area spell under the pointer would strike.
  bool areaPreview = false;
};

// The fill over the tile art: the strongest class that holds (selected, attack target, tile
// upgrade, spell or ability target, ability placement, tribute chosen, tribute target, swap chosen,
// swap target, move, set-up or placement), then the hover preview over all; none without one.
std::optional<QColor> boardCellHighlightColor(const BoardCellTests& tests);

// Whether some of the unit's basic-attack manifests reach the cell, and whether all do; both false
// unless the unit's card lists at least two of them and at least one reaches.
struct ManifestRangeInfo {
  bool all = false;
  bool some = false;
};
ManifestRangeInfo boardCellManifestRange(const UnitOnBoard& unit, const Position& cell);

// What the viewer may know of a cell: its own units always; on a cell it sees, whatever is not
// hidden from it; on one it does not see, only the building it remembers there, never the live
// unit, so an unseen cell tells nothing of what stands on it now. No viewer: everything.
struct BoardCellSight {
  // None, the live unit or a copy of the remembered building.
  UnitRef shownUnit{};
  bool fogged = false;
  UnitSnapshot remembered{};
};
BoardCellSight boardCellSight(const GameState& state, std::optional<Player> viewer, const Position& cell,
                              const UnitRef& registeredUnit);

// Everything a cell shows after one build, worked out from the queries.
struct BoardCellLook {
  bool visible = true;
  // The cell shows the building the viewer remembers there, under a shade.
  bool fogged = false;
  // What the cell presents and reports: none, the live unit or a copy of the remembered building.
  UnitRef shownUnit{};
  // The viewer's memory of the building, while fogged.
  UnitSnapshot remembered{};
  BoardCellTests tests{};
  std::optional<QColor> highlight{};
  bool isActiveBattleUnit = false;
  bool canAct = false;
  bool isSpellTarget = false;
  double unitOpacity = 1.0;
  bool inBush = false;
  bool moon = false;
  QColor tileColor;
  std::optional<std::string> baseArt{};
  std::optional<std::string> upgradeArt{};
};

// `registeredUnit` is the unit the match has on the cell, none while it is being moved.
BoardCellLook lookOfBoardCell(const BoardQueries& queries, const Position& cell, const UnitRef& registeredUnit,
                              const UnitRef& currentBattleUnit);

// The colour of the box beneath the art: the two deployment zones in the Sun or Moon shade, the
// tile's own colour, or a grey checker where the board has no tile. The zones' rows and columns are
// those of the standard board whatever the board's size.
QColor boardCellTileColor(const GameState& state, const Position& cell);

// The opacity a fading layer of the cell has at a time: it moves in a straight line from where it
// started to its target over its duration, or sits at its target.
class CellFade {
 public:
  static constexpr std::int64_t kDurationMs = 1000;

  void jumpTo(double value);
  void fade(double from, double to, std::int64_t nowMs);
  double valueAt(std::int64_t nowMs) const;
  bool isFadingAt(std::int64_t nowMs) const;
  double target() const { return _to; }

 private:
  double _from = 0;
  double _to = 0;
  std::int64_t _startMs = 0;
  bool _fading = false;
};

// --- The cell -------------------------------------------------------------------------------

// Where the cells' tile images come from, scaled once per cell size and shared by the whole grid.
class BoardArtCache {
 public:
  // The image at the asset path, scaled to cover `size`; null when it cannot be loaded.
  const QPixmap& scaled(const std::string& path, QSize size);
  void clear() { _scaled.clear(); }

 private:
  std::unordered_map<std::string, QPixmap> _scaled;
};

// What a cell hands back to the board.
struct BoardCellCallbacks {
  std::function<void(const Position&, const UnitRef&)> onTap;
  std::function<void(const Position&)> onSecondaryTap;
  // The selected unit's cell in the window's coordinates, once after the frame it became selected,
  // and again after a build that finds the screen without it.
  std::function<void(const QRect&)> onSelectedElementPositionChanged;
  // Runs a step after the next frame (the screen's after-frame queue); unset: after this step.
  std::function<void(std::function<void()>)> afterFrame;
  // Whether the screen still holds the reported rectangle; once it dropped it (a new battle turn of
  // the unit already selected), the selected cell reports again. Unset: it holds it.
  std::function<bool()> hasSelectedElementRect;
};

// One cell of the board's grid: the tile's colour and art, the highlight, the fog veil and the
// Moon tint (both fading over a second when the cell is won or lost from sight), the single-cell
// unit standing on it with the bush over it, and the shade over a remembered building. It keeps
// only its last visibility and whether it has reported the selected unit; everything else comes
// from each build. Taps, right clicks and hovering go to the board.
class BoardCell final : public QWidget {
  Q_OBJECT

 public:
  // The board's background, beneath the deployment zones' see-through colours.
  static constexpr QRgb kUnderlay = 0xFF212121;
  static constexpr double kVeilOpacity = 0.85;
  static constexpr double kMoonTintOpacity = 0.15;
  static constexpr QRgb kMoonTint = 0xFF140A3C;
  static constexpr double kFoggedShade = 0.35;
  static constexpr double kBushOpacity = 0.55;
  static constexpr QRgb kBushFallback = 0x6022552B;
  static constexpr QRgb kActiveBattleBorder = 0xFF00BCD4;
  static constexpr int kActiveBattleBorderWidth = 2;
  // The unit piece sits this far inside the cell, so its glow shows around it.
  static constexpr int kUnitInset = 3;
  static constexpr const char* kBushArtPath = "assets/tile_art/upgrade_bush/bush.png";

  BoardCell(Position position, FrameTicker& frames, BoardArtCache& art, QWidget* parent = nullptr);
  ~BoardCell() override;

  // One build: the queries of this build, the unit the match registers here (none while it is
  // being moved) and the unit whose battle turn runs.
  void build(const BoardQueries& queries, const UnitRef& registeredUnit, const UnitRef& currentBattleUnit,
             const BoardCellCallbacks& callbacks);

  const Position& position() const { return _position; }
  const BoardCellLook& look() const { return _look; }
  std::optional<bool> wasVisible() const { return _wasVisible; }
  double veilOpacity() const;
  double moonTintOpacity() const;
  // The single-cell unit's piece and its glow; null without one.
  UnitArtWidget* unitPiece() const;
  SelectedGlow* unitGlow() const;
  double unitPieceOpacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  class Cover;

  void paintLayers(QPainter& painter);
  void updatePiece();
  void placePiece();
  void reportSelection(const UnitRef& selected);
  void followFades();
  std::int64_t nowMs() const;

  Position _position;
  FrameTicker& _frames;
  BoardArtCache& _art;
  BoardCellLook _look;
  BoardCellCallbacks _callbacks;
  MatchGameplayState* _gameplayState = nullptr;
  std::optional<bool> _wasVisible{};
  bool _reportedSelection = false;
  std::optional<std::string> _reportedUnitId{};
  CellFade _veil;
  CellFade _tint;
  QPointer<UnitArtWidget> _piece;
  QPointer<SelectedGlow> _glow;
  Cover* _cover = nullptr;
  Subscription _fadeFrames;
  // Layers 1 to 5 as last painted, while no fade runs.
  QPixmap _painted;
  bool _paintedValid = false;
};

}  // namespace zv
