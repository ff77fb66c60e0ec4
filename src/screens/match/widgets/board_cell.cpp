/*
 * Works out how one square of the match board looks and draws it, with its piece, fades and
 * overlays. BoardQueries first asks the game for everything that does not depend on a single cell:
 * moves, targets, placements and the footprint under the pointer. lookOfBoardCell then reduces
 * those answers to one look per position, and BoardCell::build compares that look with the
 * previous one to decide what to fade, rebuild or repaint. Painting reads only the stored look,
 * the two fades and the art cache, so a change in the match shows after the next build. Entering
 * or leaving a cell writes the hovered position back to the gameplay state, where the next
 * BoardQueries picks it up.
 */
#include "screens/match/widgets/board_cell.h"

#include <QGraphicsOpacityEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

#include "game/core/models/footprint.h"
#include "game/core/systems/activated_ability_system.h"
#include "game/core/systems/battle_ability_system.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/damage_effect_executor.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/game_colors.h"
#include "services/tile_art_manager.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/selected_glow.h"
#include "widgets/unit_art_widget.h"

namespace zv {

namespace {

// The cell's box in its window. A board inside the camera lies in a scene: the box is then where
// the camera draws the cell, moved and scaled, in the camera's window.
QRect boardCellWindowRect(const QWidget& cell) {
  const QWidget* window = cell.window();
  // The lookup is made on the window because Qt ties the proxy to the top-level widget that was
  // embedded, not to the cells inside it.
  const QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
  if (proxy != nullptr && proxy->scene() != nullptr && !proxy->scene()->views().isEmpty()) {
    const QGraphicsView* view = proxy->scene()->views().first();
    const QPointF inScene = proxy->mapToScene(QPointF(cell.mapTo(window, QPoint(0, 0))));
    // Three mappings follow one another: scene to the view's viewport, viewport to the outer
    // window, and before them the cell to its embedded window. Leaving one out would shift the box
    // by that widget's offset.
    const QPoint topLeft = view->viewport()->mapTo(view->window(), view->mapFromScene(inScene));
    // The size is multiplied by the proxy's own scale only, so the zoom has to be set on the
    // proxy: a 60 × 60 cell at scale 1.5 gives 90 × 90.
    return {topLeft, (QSizeF(cell.size()) * proxy->scale()).toSize()};
  }
  return {cell.mapTo(window, QPoint(0, 0)), cell.size()};
}

// A card's footprint, 1 × 1 without a card or stats.
std::pair<int, int> boardCellCardSize(const CardRef& card) {
  if (!card || !card->stats) return {1, 1};
  return {static_cast<int>(card->stats->width), static_cast<int>(card->stats->height)};
}

bool boardCellListHas(const std::vector<Position>& cells, const Position& cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// Compares each unit's anchor position alone, so a unit larger than one cell matches on its anchor
// cell and not on the rest of its footprint. Null entries are skipped.
bool boardCellAnchoredOn(const std::vector<UnitRef>& units, const Position& cell) {
  return std::any_of(units.begin(), units.end(), [&](const UnitRef& unit) { return unit && unit->position == cell; });
}

// The anchor rule of the hover preview: the hovered cell alone for a single-cell piece, else the
// whole footprint of the first anchor that holds it.
std::optional<std::vector<Position>> boardCellPreviewOf(const BoardPiecePlacement& piece, const Position& hovered) {
  if (piece.width == 1 && piece.height == 1) {
    if (boardCellListHas(piece.anchors, hovered)) return std::vector<Position>{hovered};
    return std::nullopt;
  }
  // Footprints of neighbouring anchors may overlap. The anchor that comes first in the list wins,
  // so the order of the list decides which footprint is previewed.
  const auto anchor = piece.anchorCovering(hovered);
  if (!anchor) return std::nullopt;
  return computeFootprint(*anchor, piece.width, piece.height);
}

// The manifest the player chose must reach the cell from the nearest cell the attacker covers.
bool boardCellManifestReaches(const MatchGameplayState& gameplayState, const UnitOnBoard& unit, const Position& cell) {
  // Without a chosen manifest there is nothing to filter by, and the lists of valid targets decide
  // alone.
  if (!gameplayState.selectedManifest) return true;
  // Starts at the largest int so that the first occupied cell replaces it. For a two-cell attacker
  // at distances 3 and 2 the result is 2, which a manifest of range 2 still reaches.
  int distance = std::numeric_limits<int>::max();
  for (const Position& occupied : unit.getOccupiedPositions())
    distance = std::min(distance, occupied.attackDistanceTo(cell));
  return distance <= unit.getAttackRangeForManifest(*gameplayState.selectedManifest);
}

// The parts of a look the cell's own picture is painted from (the fades aside).
bool boardCellSamePicture(const BoardCellLook& a, const BoardCellLook& b) {
  // These are the fields of the look that paintLayers reads. A new field used there has to be
  // compared here too, or build would keep a cached picture that no longer matches. Marks drawn by
  // the piece or the cover are left out because those widgets update themselves.
  return a.visible == b.visible && a.fogged == b.fogged && a.highlight == b.highlight &&
         a.isActiveBattleUnit == b.isActiveBattleUnit && a.tileColor == b.tileColor && a.baseArt == b.baseArt &&
         a.upgradeArt == b.upgradeArt;
}

// What the cover over the piece draws: the bush's leaves, the shade over a remembered building.
std::pair<bool, bool> boardCellCoverOf(const BoardCellLook& look) {
  // First the leaves, then the shade. Cover::paintEvent makes the same two tests, and they must
  // stay in step: build uses this pair to decide whether the cover is shown and repainted.
  return {look.shownUnit && look.inBush, !look.visible && look.fogged};
}

bool boardCellIsStealthed(const UnitOnBoard& unit) {
  const bool cardStealth = unit.card && unit.card->stats && unit.card->stats->stealth;
  return cardStealth || unit.hasStatus("Stealthed") || unit.hasStatus("Invisible");
}

}  // namespace

// --- Placements and queries --------------------------------------------------------------------

bool BoardPiecePlacement::covers(const Position& cell) const {
  // For a single-cell piece the anchor is the whole footprint, so a plain search of the list is
  // enough.
  if (width == 1 && height == 1) return boardCellListHas(anchors, cell);
  return anchorCovering(cell).has_value();
}

// Tries the anchors in list order and answers the first whose footprint holds the cell, or nothing
// when none does.
std::optional<Position> BoardPiecePlacement::anchorCovering(const Position& cell) const {
  for (const Position& anchor : anchors) {
    if (isInFootprint(cell, anchor, width, height)) return anchor;
  }
  return std::nullopt;
}

// The game state is dereferenced here, so it must exist before the queries are made. The body
// fills moves, setupPiece and deployment first because the hover preview at the end reads them.
BoardQueries::BoardQueries(MatchGameplayState& gameplayStateIn, bool hasPendingPlacementIn, bool hideSetupBannerIn)
    : gameplayState(gameplayStateIn),
      state(*gameplayStateIn.gameManager.gameState),
      visionPlayer(gameplayStateIn.visionPlayer()),
      selectedUnit(gameplayStateIn.selectedUnit()),
      hasPendingPlacement(hasPendingPlacementIn),
      hideSetupBanner(hideSetupBannerIn) {
  GameManager& manager = gameplayState.gameManager;
  if (selectedUnit && gameplayState.showMoves) {
    moves = BoardPiecePlacement{selectedUnit->width, selectedUnit->height, manager.getValidMovePositions(selectedUnit)};
  }
  if (selectedUnit && gameplayState.showAttacks) {
    attackTargets = manager.getValidAttackTargets(selectedUnit);
    attackableTileUpgrades = manager.getAttackableTileUpgradePositions(selectedUnit);
  }
  // The executor is checked before the sub-phase is asked for. In a step that places neither
  // champion nor castle setupPiece stays empty, and no cell gets the set-up mark.
  if (state.phase == GamePhase::setup && manager.setupExecutor) {
    const SetupSubPhase step = manager.setupSubPhase();
    if (step == SetupSubPhase::placeChampion) {
      const auto [width, height] = boardCellCardSize(state.getCurrentPlayerState().championCard);
      setupPiece = BoardPiecePlacement{width, height, manager.getValidChampionPositions()};
    } else if (step == SetupSubPhase::placeCastle) {
      const auto [width, height] = boardCellCardSize(state.getCastleCardForPlayer(state.currentPlayer));
      setupPiece = BoardPiecePlacement{width, height, manager.getValidCastlePositions()};
    }
  }
  {
    // This is filled even without a deployment card, then as a 1 × 1 piece. Readers therefore test
    // the card or the pending placement as well, not just whether deployment has a value.
    const auto [width, height] = boardCellCardSize(gameplayState.deploymentCard);
    deployment = BoardPiecePlacement{width, height, gameplayState.deploymentPositions};
  }

  // The hover preview: the set-up piece, else the summoned unit, else a line ability's line, else
  // the selected unit's move, each footprint under the pointer.
  const auto& hovered = gameplayState.hoveredPosition;
  if (!hovered) return;
  // Does nothing when there is no preview, so callers can pass the result of a lookup straight on.
  const auto take = [this](const std::optional<std::vector<Position>>& cells) {
    if (!cells) return;
    for (const Position& cell : *cells) hoverPreview.insert(cell);
  };
  // Set-up returns even when there is no piece to place, which keeps the previews of the later
  // phases out of it.
  if (state.phase == GamePhase::setup) {
    if (setupPiece) take(boardCellPreviewOf(*setupPiece, *hovered));
    return;
  }
  if (gameplayState.deploymentCard) {
    const auto cells = boardCellPreviewOf(*deployment, *hovered);
    // A single-cell card ends the search even over a cell where it cannot go, and then previews
    // nothing. A larger card that no anchor fits under the pointer falls through to the previews
    // below.
    if (cells || (deployment->width == 1 && deployment->height == 1)) {
      take(cells);
      return;
    }
  }
  const UnitRef& abilityUnit = gameplayState.battleAbilityUnit;
  // Only an ability aimed at cells with a line effect previews here. With another effect, or with
  // the pointer off its valid cells, the search goes on.
  if (abilityUnit && !gameplayState.isBattleAbilityUnitTargeting &&
      boardCellListHas(gameplayState.battleAbilityPositions, *hovered)) {
    const auto ability = BattleAbilitySystem::getBattleAbility(*abilityUnit);
    if (ability && ability->effect == "line_aoe_damage") {
      take(BattleAbilitySystem::getLineFromClickedPosition(*abilityUnit, state, *ability, *hovered));
      return;
    }
  }
  // An area spell aimed at a tile: the cells its meteor would reach.
  if (const CardRef& spell = gameplayState.spellTileTargetingCard;
      spell && DamageEffectExecutor::hasTileArea(*spell) &&
      boardCellListHas(gameplayState.validSpellTilePositions, *hovered)) {
    // These go into their own set rather than hoverPreview, since the highlight gives the struck
    // area a different colour.
    for (const Position& cell : DamageEffectExecutor::tileAreaCells(*hovered, state.boardSize()))
      areaPreview.insert(cell);
    return;
  }
  if (moves) take(boardCellPreviewOf(*moves, *hovered));
}

bool BoardQueries::isVisible(const Position& cell) const {
  // Without a vision player nothing is hidden and each cell counts as visible.
  return !visionPlayer || state.getVisiblePositions(*visionPlayer).contains(cell);
}

// With no vision player there is no own side, so each unit counts as an enemy.
bool BoardQueries::isEnemy(const UnitOnBoard& unit) const { return !visionPlayer || unit.owner != visionPlayer; }

// --- The look -------------------------------------------------------------------------------

std::optional<QColor> boardCellHighlightColor(const BoardCellTests& tests) {
  // The tests are tried from the strongest mark to the weakest and the first true one gives the
  // colour. A cell that can be both attacked and moved to therefore shows the attack colour, and
  // reordering the lines changes what players see.
  const auto fill = [](QRgb color, double alpha) { return withAlpha(QColor::fromRgba(color), alpha); };
  // The area a spell would strike stands out from the purple of the tiles it may be aimed at.
  if (tests.areaPreview) return fill(0xFFFF7043, 0.6);
  if (tests.hoverPreview) return withAlpha(Qt::white, 0.4);
  if (tests.selected) return fill(0xFFFFEB3B, 0.5);
  // The fill is halved from 0.5 to 0.25 when only some of the unit's manifests reach the cell, a
  // hint that the choice of manifest matters there.
  if (tests.attack) return fill(0xFFFF9800, tests.attackBySomeManifests ? 0.25 : 0.5);
  if (tests.tileUpgrade) return fill(0xFFFF5722, 0.4);
  if (tests.spellUnitTarget || tests.spellTile || tests.battleAbilityCell || tests.battleAbilityUnit)
    return fill(0xFF9C27B0, 0.5);
  if (tests.abilityPlacement) return fill(0xFFFFC107, 0.5);
  // Chosen is tested before target because a chosen unit may still be a valid target. In the other
  // order the stronger 0.7 fill could be hidden behind the 0.4 one. The swap marks below follow
  // the same rule.
  if (tests.tributeChosen) return fill(0xFFF44336, 0.7);
  if (tests.tributeTarget) return fill(0xFFF44336, 0.4);
  if (tests.swapChosen) return fill(0xFF64FFDA, 0.7);
  if (tests.swapTarget) return fill(0xFF009688, 0.4);
  if (tests.move) return fill(0xFF4CAF50, 0.5);
  if (tests.setup || tests.placement) return fill(0xFF00BCD4, 0.8);
  return std::nullopt;
}

// Tells whether the choice of manifest matters for this cell. With three listed, two in range give
// some and three give all; fewer than two listed, or none in range, leave both false.
ManifestRangeInfo boardCellManifestRange(const UnitOnBoard& unit, const Position& cell) {
  if (!unit.card || !unit.card->stats) return {};
  const auto& listed = unit.card->stats->basicAttackManifests;
  if (listed.size() < 2) return {};
  const auto inRange = unit.getManifestsInRange(cell);
  if (inRange.empty()) return {};
  const bool all = inRange.size() == listed.size();
  return {.all = all, .some = !all};
}

// Decides which unit, if any, the viewer may see on a cell. Own units show even where the viewer
// has no sight, enemies only on visible cells, and a remembered building stands in where sight is
// missing.
BoardCellSight boardCellSight(const GameState& state, std::optional<Player> viewer, const Position& cell,
                              const UnitRef& registeredUnit) {
  BoardCellSight sight;
  const bool visible = !viewer || state.getVisiblePositions(*viewer).contains(cell);
  const bool enemy = registeredUnit && (!viewer || registeredUnit->owner != viewer);
  if (registeredUnit && (!enemy || visible)) {
    // A concealed enemy on a visible cell leaves the result empty. It does not fall through to the
    // remembered building, because the cell is in sight.
    const bool concealed = viewer && enemy && state.isUnitConcealed(*registeredUnit, *viewer);
    if (!concealed) sight.shownUnit = registeredUnit;
  } else if (!visible && viewer && state.isBuildingFogged(cell, *viewer)) {
    // The result is dereferenced on the next line, so whenever isBuildingFogged answers true there
    // must be a last known building for the same cell and viewer.
    sight.remembered = state.getLastKnownBuilding(cell, *viewer);
    // The copy is made anew on each call. Comparing shownUnit between two looks would report a
    // change each time, so build compares remembered instead.
    sight.shownUnit = sight.remembered->copyForFog();
    sight.fogged = true;
  }
  return sight;
}

// Gathers everything a cell shows into one value without touching a widget. The steps build on
// each other: sight decides the shown unit, the unit feeds the tests, and the tests feed the
// highlight and the piece's marks.
BoardCellLook lookOfBoardCell(const BoardQueries& queries, const Position& cell, const UnitRef& registeredUnit,
                              const UnitRef& currentBattleUnit) {
  const GameState& state = queries.state;
  const MatchGameplayState& gameplayState = queries.gameplayState;
  BoardCellLook look;
  look.visible = queries.isVisible(cell);

  BoardCellSight sight = boardCellSight(state, queries.visionPlayer, cell, registeredUnit);
  look.shownUnit = std::move(sight.shownUnit);
  look.fogged = sight.fogged;
  look.remembered = std::move(sight.remembered);
  const UnitRef& shown = look.shownUnit;
  const UnitRef& selected = queries.selectedUnit;

  BoardCellTests& tests = look.tests;
  tests.selected = selected && isInFootprint(cell, selected->position, selected->width, selected->height);
  if (selected && queries.moves) {
    // A large unit that moves by one cell lands partly on cells it already covers. Those are left
    // out of the move mark, so its own footprint keeps the selected look.
    const bool large = selected->width > 1 || selected->height > 1;
    const bool ownFootprint = large && isInFootprint(cell, selected->position, selected->width, selected->height);
    tests.move = !ownFootprint && queries.moves->covers(cell);
  }
  if (selected && gameplayState.showAttacks) {
    const bool reaches = boardCellManifestReaches(gameplayState, *selected, cell);
    tests.attack = reaches && boardCellAnchoredOn(queries.attackTargets, cell);
    // An attack on a unit takes precedence over one on the tile's upgrade, so the two marks are
    // not set together.
    tests.tileUpgrade = !tests.attack && reaches && boardCellListHas(queries.attackableTileUpgrades, cell);
    // This is worked out for cells that are not targets as well. The highlight reads it only once
    // the attack test is true.
    const ManifestRangeInfo range = boardCellManifestRange(*selected, cell);
    tests.attackBySomeManifests = range.some && !range.all;
  }
  tests.spellUnitTarget =
      gameplayState.spellTargetingCard && boardCellAnchoredOn(gameplayState.validSpellTargets, cell);
  tests.spellTile =
      gameplayState.spellTileTargetingCard && boardCellListHas(gameplayState.validSpellTilePositions, cell);
  // While the ability's cost is being chosen no target is marked. Otherwise the ability aims
  // either at units or at cells, and only the matching test is made.
  if (gameplayState.battleAbilityUnit && !gameplayState.abilityCostSelectionOpen) {
    if (gameplayState.isBattleAbilityUnitTargeting) {
      tests.battleAbilityUnit = shown && gameplayState.isValidBattleAbilityTarget(shown);
    } else {
      tests.battleAbilityCell = boardCellListHas(gameplayState.battleAbilityPositions, cell);
    }
  }
  tests.abilityPlacement =
      gameplayState.abilityPlacementUnit && boardCellListHas(gameplayState.abilityPlacementPositions, cell);
  if (gameplayState.tributeCard && shown) {
    tests.tributeTarget = gameplayState.isValidTributeTarget(shown);
    tests.tributeChosen = gameplayState.isTributeSelected(shown);
  }
  if (gameplayState.swapTargetingCard && shown) {
    tests.swapTarget = gameplayState.isValidSwapTarget(shown);
    tests.swapChosen = gameplayState.isSwapSelected(shown);
  }
  tests.setup = state.phase == GamePhase::setup && !queries.hideSetupBanner && queries.setupPiece &&
                queries.setupPiece->covers(cell);
  tests.placement = state.phase == GamePhase::mainPhase &&
                    (gameplayState.deploymentCard || queries.hasPendingPlacement) && queries.deployment &&
                    queries.deployment->covers(cell);
  tests.hoverPreview = queries.hoverPreview.contains(cell);
  tests.areaPreview = queries.areaPreview.contains(cell);
  look.highlight = boardCellHighlightColor(tests);

  // The piece's own marks, for the human player's units only.
  if (shown && shown->owner == gameplayState.humanPlayer && !look.fogged) {
    // Units are matched by instance id rather than by pointer, so another object for the same unit
    // still counts as the active one.
    look.isActiveBattleUnit = currentBattleUnit && currentBattleUnit->instanceId == shown->instanceId;
    if (state.phase == GamePhase::battlePhase) {
      // The active unit already wears its own mark, so it does not also get the one for units that
      // can still act.
      look.canAct = !look.isActiveBattleUnit && shown->canDeclareAttacks() && !shown->hasAttacked && !shown->isTapped;
    } else if (state.phase == GamePhase::mainPhase && state.currentPlayer == gameplayState.humanPlayer) {
      // The match's own ability system, so an ability spent this turn no longer makes it glow.
      const ActivatedAbilitySystem* abilities = gameplayState.gameManager.activatedAbilitySystem.get();
      // Stops at the first usable ability, since one is enough for the glow. Without an ability
      // system canAct stays false.
      const int count = static_cast<int>(ActivatedAbilitySystem::getActivatedAbilities(*shown).size());
      for (int index = 0; abilities != nullptr && index < count && !look.canAct; ++index)
        look.canAct = abilities->canUseAbility(*shown, index, state, state.phase).canUse;
    }
  }
  // Cells previewed for a cell-aimed battle ability count as targets too, so units standing in the
  // previewed line are marked along with those a spell may pick.
  look.isSpellTarget = tests.spellUnitTarget || (tests.hoverPreview && gameplayState.battleAbilityUnit &&
                                                 !gameplayState.isBattleAbilityUnitTargeting);
  // Dims the viewer's own hidden units as a reminder that they are hidden. Once revealed they
  // return to full opacity, and without a vision player no unit is dimmed.
  if (shown && queries.visionPlayer && shown->owner == queries.visionPlayer && boardCellIsStealthed(*shown) &&
      !state.isStealthOrInvisibilityRevealed(*shown)) {
    look.unitOpacity = 0.55;
  }

  const Tile* tile = state.getTile(cell);
  look.inBush = tile != nullptr && tile->providesConcealment();
  look.moon = !state.isSunPhase();
  look.tileColor = boardCellTileColor(state, cell);
  if (tile != nullptr) {
    const TileArtManager& art = TileArtManager::instance();
    // An upgraded tile passes no variant, so its base art is chosen without one and the upgrade's
    // picture is laid over it.
    const std::optional<std::string_view> variant =
        tile->upgrade || !tile->artVariant ? std::nullopt : std::optional<std::string_view>(*tile->artVariant);
    look.baseArt = art.getBaseArtPath(tile->type, cell, variant);
    if (tile->upgrade) look.upgradeArt = art.getUpgradeArtPath(*tile->upgrade, cell);
  }
  return look;
}

// The two zones, columns 5 to 9 in rows 0 to 2 and 12 to 14, are tested before the tile, so a
// tile's own colour does not show there. A cell without a tile falls back to a checkerboard: row
// 3, column 4 sums to 7, which is odd, and takes the first grey.
QColor boardCellTileColor(const GameState& state, const Position& cell) {
  const bool moon = !state.isSunPhase();
  const bool zoneColumns = cell.col >= 5 && cell.col <= 9;
  if (zoneColumns && cell.row >= 12 && cell.row <= 14)
    return moon ? withAlpha(QColor::fromRgba(0xFFFFE082), 0.3) : withAlpha(QColor::fromRgba(0xFFFFD54F), 0.5);
  if (zoneColumns && cell.row >= 0 && cell.row <= 2)
    return moon ? withAlpha(QColor::fromRgba(0xFF7986CB), 0.5) : withAlpha(QColor::fromRgba(0xFF9FA8DA), 0.3);
  if (const Tile* tile = state.getTile(cell)) return GameColors::getTileColor(*tile);
  return QColor::fromRgba((cell.row + cell.col) % 2 != 0 ? 0xFF424242 : 0xFF616161);
}

// --- Fades ---------------------------------------------------------------------------------

void CellFade::jumpTo(double value) {
  // Setting both ends makes valueAt and target agree at once and drops a fade under way.
  _from = value;
  _to = value;
  _fading = false;
}

void CellFade::fade(double from, double to, std::int64_t nowMs) {
  _from = from;
  _to = to;
  _startMs = nowMs;
  // Equal ends are not a fade, so no frames are spent on a value that does not move.
  _fading = from != to;
}

// Linear between the two ends. Half-way through a fade from 0.8 to 0 the value is 0.4. The clamp
// holds it at the start for a time before the fade began and at the target for a time after its
// end.
double CellFade::valueAt(std::int64_t nowMs) const {
  if (!_fading) return _to;
  const double t = std::clamp(static_cast<double>(nowMs - _startMs) / kDurationMs, 0.0, 1.0);
  return _from + (_to - _from) * t;
}

// The flag stays set after the end and the time test alone finishes the fade. That needs no
// clean-up, because valueAt then answers the target exactly.
bool CellFade::isFadingAt(std::int64_t nowMs) const { return _fading && nowMs - _startMs < kDurationMs; }

// --- Art --------------------------------------------------------------------------------------

const QPixmap& BoardArtCache::scaled(const std::string& path, QSize size) {
  // The size is part of the key, so a resized board gets freshly scaled art: the same path at 64 ×
  // 64 and at 80 × 80 makes two entries.
  const std::string key = path + "@" + std::to_string(size.width()) + "x" + std::to_string(size.height());
  auto found = _scaled.find(key);
  if (found != _scaled.end()) return found->second;
  QPixmap pixmap;
  const QImage image = CardArtImages::instance().assetImage(path);
  if (!image.isNull() && !size.isEmpty()) {
    pixmap = QPixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImageCover(painter, QRectF(QPointF(0, 0), QSizeF(size)), image);
  }
  // An empty pixmap is stored as well, so a picture that could not be loaded is not looked up
  // again on each paint. Callers have to test for null.
  return _scaled.emplace(key, std::move(pixmap)).first->second;
}

// --- The cell ---------------------------------------------------------------------------------

// The two layers over the unit piece: the bush's leaves and the shade over a remembered building.
// It takes no input.
class BoardCell::Cover final : public QWidget {
 public:
  explicit Cover(BoardCell& cell) : QWidget(&cell), _cell(cell) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The look is read at paint time, so build has to store the new look before it asks the cover
    // to update.
    const BoardCellLook& look = _cell.look();
    const bool bush = look.shownUnit && look.inBush;
    const bool shade = !look.visible && look.fogged;
    if (!bush && !shade) return;
    QPainter painter(this);
    if (bush) {
      const QPixmap& leaves = _cell._art.scaled(kBushArtPath, size());
      if (leaves.isNull()) {
        painter.fillRect(rect(), QColor::fromRgba(kBushFallback));
      } else {
        painter.setOpacity(kBushOpacity);
        painter.drawPixmap(0, 0, leaves);
        // Put back to full, or a shade painted after the leaves would be thinned by the bush's
        // opacity. Both are drawn when a remembered building stands in a bush.
        painter.setOpacity(1);
      }
    }
    if (shade) painter.fillRect(rect(), withAlpha(Qt::black, kFoggedShade));
  }

 private:
  BoardCell& _cell;
};

BoardCell::BoardCell(Position position, FrameTicker& frames, BoardArtCache& art, QWidget* parent)
    : QWidget(parent), _position(position), _frames(frames), _art(art) {
  // Named by row and then column: row 3, column 4 is cell_3_4.
  setObjectName(QStringLiteral("cell_%1_%2").arg(position.row).arg(position.col));
  // Not opaque, though the cell covers its box: at a fractional device pixel ratio the pixels a
  // cell paints and the region the board leaves out for it round apart, so a column of device
  // pixels along a cell's edge would be repainted by neither and keep what was drawn over it (the
  // stream cursor's trail). There the board fills beneath each repainted cell instead; at a whole
  // ratio it leaves the cells' boxes to the cells.
  setMouseTracking(false);
}

BoardCell::~BoardCell() = default;

// Fades start, advance and end by the scheduler's clock. Mixing in another clock would make their
// elapsed times meaningless.
std::int64_t BoardCell::nowMs() const { return _frames.scheduler().now(); }

// Brings the cell up to date with the match. The order matters: the old opacities and look are
// taken before they are replaced, the fades are settled before the picture is compared, and the
// piece is made before the cover that lies over it.
void BoardCell::build(const BoardQueries& queries, const UnitRef& registeredUnit, const UnitRef& currentBattleUnit,
                      const BoardCellCallbacks& callbacks) {
  _callbacks = callbacks;
  // Kept for the enter and leave events that arrive between builds, so the gameplay state has to
  // live as long as the cell can receive them.
  _gameplayState = &queries.gameplayState;
  const double veilBefore = veilOpacity();
  const double tintBefore = moonTintOpacity();
  const BoardCellLook previous = std::move(_look);
  _look = lookOfBoardCell(queries, _position, registeredUnit, currentBattleUnit);
  // A remembered building keeps its copy, and so its piece, until the memory changes.
  if (_look.fogged && previous.fogged && previous.remembered == _look.remembered) _look.shownUnit = previous.shownUnit;

  // Step 1: a change of sight fades the veil and the tint; the first build and a build without a
  // change take their targets at once.
  const bool visible = _look.visible;
  // The remembered value is empty before the first build, so a new cell appears in its final state
  // instead of fading in.
  const bool changed = _wasVisible.has_value() && *_wasVisible != visible;
  _wasVisible = visible;
  // A remembered building lifts the veil although the cell is out of sight. The cover's lighter
  // shade marks it instead, and the veil is left for unseen cells with nothing to show.
  const double veilTarget = visible || _look.fogged ? 0.0 : kVeilOpacity;
  const double tintTarget = _look.moon ? kMoonTintOpacity : 0.0;
  if (changed) {
    const std::int64_t now = nowMs();
    // Starts from the opposite end rather than from the present value. Losing sight runs from 0 up
    // to the veil's opacity, while a cell that keeps a remembered building goes from 0 to 0, which
    // is no fade.
    _veil.fade(visible ? kVeilOpacity : 0.0, veilTarget, now);
    _tint.fade(_look.moon ? 0.0 : kMoonTintOpacity, tintTarget, now);
    followFades();
  } else {
    // A fade under way towards the same opacity runs on through the rebuilds of the screen.
    const std::int64_t now = nowMs();
    if (!_veil.isFadingAt(now) || _veil.target() != veilTarget) _veil.jumpTo(veilTarget);
    if (!_tint.isFadingAt(now) || _tint.target() != tintTarget) _tint.jumpTo(tintTarget);
  }

  updatePiece();
  reportSelection(queries.selectedUnit);
  // A build that leaves the cell looking as it did (most cells at most changes of the match)
  // keeps its picture and repaints nothing.
  const std::int64_t now = nowMs();
  // The cached picture may stay only if it is valid, nothing is fading, and neither the opacities
  // nor the painted parts of the look changed. Comparing the doubles exactly is sound here because
  // a settled fade answers its target itself, not a computed value.
  const bool samePicture = _paintedValid && !_veil.isFadingAt(now) && !_tint.isFadingAt(now) &&
                           veilOpacity() == veilBefore && moonTintOpacity() == tintBefore &&
                           boardCellSamePicture(previous, _look);
  if (!samePicture) {
    _paintedValid = false;
    update();
  }
  const auto [bush, shade] = boardCellCoverOf(_look);
  // Most cells never have leaves or shade: their cover is made only when first needed (over the
  // piece, made before it) and hidden while it draws nothing, so a frame of the screen neither
  // paints nor visits a widget per cell for it.
  if (!bush && !shade) {
    if (_cover != nullptr) _cover->hide();
    return;
  }
  if (_cover == nullptr) {
    _cover = new Cover(*this);
    _cover->setGeometry(rect());
  } else if (boardCellCoverOf(previous) != boardCellCoverOf(_look)) {
    // A cover that is already there repaints only when its own layers change, for example when a
    // shade joins the leaves.
    _cover->update();
  }
  _cover->show();
}

// Keeps the child widget for a unit of exactly one cell in step with the look. Empty cells and
// larger units have no piece here, so an old one is removed.
void BoardCell::updatePiece() {
  const UnitRef& shown = _look.shownUnit;
  const bool single = shown && shown->width == 1 && shown->height == 1;
  if (!single) {
    // The glow was built around the piece and goes first. Both pointers are cleared by the
    // deletion itself, so coming here again with nothing to delete does no harm.
    delete _glow;
    delete _piece;
    return;
  }
  UnitArtFlags flags;
  flags.canAct = _look.canAct;
  flags.isSpellTarget = _look.isSpellTarget;
  flags.isAttackTarget = _look.tests.attack;
  // The active battle unit wears the tile's strongest mark.
  flags.isSelected = _look.isActiveBattleUnit;
  flags.isTributeTarget = _look.tests.tributeTarget;
  flags.isTributeSelected = _look.tests.tributeChosen;
  // A piece belongs to one unit object for its whole life, and another object means a new piece.
  // This is why build carries the remembered building's copy over instead of taking the new one.
  if (_piece && _piece->unit() != shown) {
    delete _glow;
    delete _piece;
  }
  if (!_piece) {
    _piece = new UnitArtWidget(shown, flags, this);
    // Lets presses and hovering pass through to the cell, which does the handling of taps and of
    // the hovered position.
    _piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    placePiece();
    _glow = new SelectedGlow(_piece, _frames, _look.tests.selected);
    _glow->setAttribute(Qt::WA_TransparentForMouseEvents);
    _piece->show();
  } else {
    _piece->setFlags(flags);
    if (_glow) _glow->setSelected(_look.tests.selected);
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_piece->graphicsEffect());
  if (_look.unitOpacity < 1.0) {
    if (effect == nullptr) {
      effect = new QGraphicsOpacityEffect(_piece);
      _piece->setGraphicsEffect(effect);
    }
    effect->setOpacity(_look.unitOpacity);
  } else if (effect != nullptr) {
    // Passing null makes Qt remove and delete the effect, so a fully opaque piece is painted
    // directly again.
    _piece->setGraphicsEffect(nullptr);
  }
  // A newly made child lies on top of its siblings, so the cover has to be raised above it again.
  if (_cover != nullptr) _cover->raise();
}

UnitArtWidget* BoardCell::unitPiece() const { return _piece.data(); }

SelectedGlow* BoardCell::unitGlow() const { return _glow.data(); }

// Answers 0 without a piece and 1 for a piece without an effect, since the effect exists only
// while the unit is dimmed.
double BoardCell::unitPieceOpacity() const {
  if (!_piece) return 0;
  const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_piece->graphicsEffect());
  return effect == nullptr ? 1.0 : effect->opacity();
}

void BoardCell::placePiece() {
  if (_piece) _piece->setGeometry(rect().adjusted(kUnitInset, kUnitInset, -kUnitInset, -kUnitInset));
}

// Reports the selected cell's window box once per selection, not on each build. Losing the
// selection clears the memory, so selecting the same unit again reports again.
void BoardCell::reportSelection(const UnitRef& selected) {
  if (!_look.tests.selected || !selected) {
    _reportedSelection = false;
    _reportedUnitId.reset();
    return;
  }
  // If the receiver says it no longer holds a box, the report is repeated for the same unit.
  // Without that callback the box is taken as still held.
  const bool rectHeld = !_callbacks.hasSelectedElementRect || _callbacks.hasSelectedElementRect();
  if (_reportedSelection && _reportedUnitId == selected->instanceId && rectHeld) return;
  _reportedSelection = true;
  _reportedUnitId = selected->instanceId;
  if (!_callbacks.onSelectedElementPositionChanged) return;
  // The report runs later, when the cell may already be gone, hence the guarded pointer. The
  // callback is copied because another build may replace the stored callbacks in the meantime.
  QPointer<BoardCell> self(this);
  auto report = [self, callback = _callbacks.onSelectedElementPositionChanged] {
    if (!self || !self->isVisible()) return;
    // The box is measured when the report runs, not when it is queued, so layout done in between
    // is taken into account.
    callback(boardCellWindowRect(*self));
  };
  if (_callbacks.afterFrame) {
    _callbacks.afterFrame(std::move(report));
  } else {
    _frames.scheduler().post(std::move(report));
  }
}

void BoardCell::followFades() {
  // One frame callback serves both fades, so a fade that starts while another runs joins it.
  if (_fadeFrames.isActive()) return;
  _fadeFrames = _frames.addFrameCallback([this](std::int64_t) {
    // The repaint is asked for before the end is tested, so the last frame is drawn with the final
    // opacities.
    update();
    const std::int64_t now = nowMs();
    if (!_veil.isFadingAt(now) && !_tint.isFadingAt(now)) _fadeFrames.cancel();
  });
}

double BoardCell::veilOpacity() const { return _veil.valueAt(nowMs()); }

double BoardCell::moonTintOpacity() const { return _tint.valueAt(nowMs()); }

void BoardCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::int64_t now = nowMs();
  // Each frame of a fade differs from the last, so it is painted directly and the cached picture
  // is left alone. The build that started the fade marked that picture invalid, so the first paint
  // afterwards renders it anew.
  if (_veil.isFadingAt(now) || _tint.isFadingAt(now)) {
    paintLayers(painter);
    return;
  }
  // Between builds the cell is one picture, so the layers above repaint over it for the price of
  // a copy.
  const double ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  // Comparing the size in device pixels also catches a move to a screen with another pixel ratio,
  // which needs no build: a cell 60 wide takes 60 pixels at ratio 1 and 90 at 1.5.
  if (!_paintedValid || _painted.size() != pixels) {
    _painted = QPixmap(pixels);
    // Set before the painter is opened, so that paintLayers can draw in the cell's logical
    // coordinates in both cases.
    _painted.setDevicePixelRatio(ratio);
    QPainter layers(&_painted);
    paintLayers(layers);
    _paintedValid = true;
  }
  painter.drawPixmap(0, 0, _painted);
}

// Paints from the bottom up, and the order is the meaning: the highlight lies over the art, the
// veil darkens both, and the active unit's border comes last so that nothing dims it.
void BoardCell::paintLayers(QPainter& painter) {
  const QRect box = rect();
  painter.fillRect(box, QColor::fromRgba(kUnderlay));
  painter.fillRect(box, _look.tileColor);
  if (_look.baseArt) {
    const QPixmap& art = _art.scaled(*_look.baseArt, box.size());
    if (!art.isNull()) painter.drawPixmap(0, 0, art);
  }
  if (_look.upgradeArt) {
    const QPixmap& art = _art.scaled(*_look.upgradeArt, box.size());
    if (!art.isNull()) painter.drawPixmap(0, 0, art);
  }
  if (_look.highlight) painter.fillRect(box, *_look.highlight);
  const double veil = veilOpacity();
  if (veil > 0.001) painter.fillRect(box, withAlpha(Qt::black, veil));
  // A cell under the veil gets no moon tint; only a visible cell or one with a remembered building
  // does.
  if (_look.visible || _look.fogged) {
    const double tint = moonTintOpacity();
    if (tint > 0.001) painter.fillRect(box, withAlpha(QColor::fromRgba(kMoonTint), tint));
  }
  if (_look.isActiveBattleUnit) {
    // A pen is centred on the line it draws. Moving the rectangle in by half the width keeps the
    // stroke inside the cell: a width of 3 moves it by 1.5, where otherwise half would be clipped.
    const double half = kActiveBattleBorderWidth / 2.0;
    painter.setPen(QPen(QColor::fromRgba(kActiveBattleBorder), kActiveBattleBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(box).adjusted(half, half, -half, -half));
  }
}

void BoardCell::resizeEvent(QResizeEvent*) {
  // The picture was painted for the old size, and the piece and the cover have to be laid out
  // again as well.
  _paintedValid = false;
  placePiece();
  if (_cover != nullptr) _cover->setGeometry(rect());
}

void BoardCell::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, even when the pointer has left it.
  // Letting go outside the cell therefore cancels the tap.
  if (!rect().contains(event->position().toPoint())) return;
  if (event->button() == Qt::LeftButton) {
    // Passes on the unit as shown, not as registered. A concealed enemy arrives as null and a
    // remembered building as its copy, so a tap gives away nothing the cell hides.
    if (_callbacks.onTap) _callbacks.onTap(_position, _look.shownUnit);
  } else if (event->button() == Qt::RightButton) {
    if (_callbacks.onSecondaryTap) _callbacks.onSecondaryTap(_position);
  }
}

void BoardCell::enterEvent(QEnterEvent*) {
  if (_gameplayState != nullptr) _gameplayState->setHoveredPosition(_position);
}

void BoardCell::leaveEvent(QEvent*) {
  // Clears the position only while it is still this cell's own, so a leave that arrives after
  // another cell was entered does not wipe out the newer one.
  if (_gameplayState != nullptr && _gameplayState->hoveredPosition == _position)
    _gameplayState->setHoveredPosition(std::nullopt);
}

}  // namespace zv
