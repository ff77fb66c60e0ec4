/*
 * Builds one fixed battle as a widget and plays feedback over it on a virtual clock. The
 * constructor loads tile art and effect data, places the units of kArmy and stacks four layers
 * above them, each tied to a controller that the board owns. stage() sets timers that call the
 * play and show methods so that their effects overlap at a chosen moment, while keepBusy() calls
 * the same methods again once their effects run out. Those methods only feed the controllers;
 * paintEvent() draws just the tiles beneath, from a cache of scaled pictures.
 */
#include "feedback_board.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/async/wait.h"
#include "game/core/board/board_layout.h"
#include "services/tile_art_manager.h"
#include "vfx/painting/hitsplat_overlay.h"
#include "vfx/painting/socket_notification_overlay.h"
#include "vfx/painting/unit_overlay_renderer.h"
#include "vfx/painting/vfx_renderer.h"
#include "vfx/vfx_database.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/unit_art_widget.h"

namespace zv::screenshots {
namespace {

constexpr QRgb kBoardFrame = 0xFF101512;
// Shows through the one-pixel gaps that tileToScreen() leaves between cells.
constexpr QRgb kGridLine = 0xFF0B0F0C;

// Player 1's army on the lower rows, player 2's above, a few of each pushed into the middle of
// the board where the fighting is.
constexpr std::array<ArmyPlacement, FeedbackBoard::kUnitCount> kArmy{{
    {"hero_king_hearts", Player::player1, 13, 7},
    {"unit_white_001", Player::player1, 12, 4},
    {"unit_white_002", Player::player1, 12, 6},
    {"unit_white_007", Player::player1, 12, 8},
    {"unit_white_010", Player::player1, 12, 10},
    {"unit_white_011", Player::player1, 11, 2},
    {"unit_white_014", Player::player1, 11, 5},
    {"unit_white_bastion_warden", Player::player1, 11, 9},
    {"unit_white_bell_ringer", Player::player1, 11, 12},
    {"unit_white_cathedral_acolyte", Player::player1, 10, 3},
    {"unit_white_field_chaplain", Player::player1, 9, 7},
    {"unit_white_martyr", Player::player1, 9, 11},
    {"unit_white_night_watch", Player::player1, 8, 4},
    {"unit_white_royal_herald", Player::player1, 8, 9},
    {"unit_white_seraph_sentinel", Player::player1, 7, 6},
    {"hero_queen_clubs", Player::player2, 1, 7},
    {"unit_black_009", Player::player2, 2, 4},
    {"unit_black_021", Player::player2, 2, 6},
    {"unit_black_022", Player::player2, 2, 8},
    {"unit_black_023", Player::player2, 2, 10},
    {"unit_black_024", Player::player2, 3, 2},
    {"unit_black_025", Player::player2, 3, 5},
    {"unit_black_026", Player::player2, 3, 9},
    {"unit_black_027", Player::player2, 3, 12},
    {"unit_black_028", Player::player2, 4, 3},
    {"unit_black_029", Player::player2, 5, 7},
    {"unit_black_030", Player::player2, 5, 11},
    {"unit_black_031", Player::player2, 6, 4},
    {"unit_black_033", Player::player2, 6, 9},
    {"unit_black_039", Player::player2, 7, 8},
}};

// How long the staged feedback has been running when it is all on show.
constexpr std::int64_t kBoltLeadMs = 170;
constexpr std::int64_t kBlastLeadMs = 300;
constexpr std::int64_t kHitsplatLeadMs = 470;
// This lead and the gold's are the longest, so they decide when the painted run-up starts.
constexpr std::int64_t kEarlierHitLeadMs = 900;
constexpr std::int64_t kGoldLeadMs = 900;
constexpr std::int64_t kPopupLeadMs = 700;

}  // namespace

// The span views a constant array and stays valid for the whole run. The order of the entries
// matters: _units follows it, and the play and show methods pick units by index, such as 0 for
// player 1's champion and 29 for the last black unit, at row 7, column 8.
std::span<const ArmyPlacement> battleArmy() { return kArmy; }

FeedbackBoard::FeedbackBoard(VirtualScheduler& scheduler, FrameTicker& frames, int cell, CardLookup cards,
                             QWidget* parent)
    : QWidget(parent),
      _scheduler(scheduler),
      _frames(frames),
      _cell(cell),
      _cards(std::move(cards)),
      _vfx(scheduler, makeSilentVfxSound()),
      _hits(scheduler),
      _sockets(scheduler),
      _overlays(scheduler) {
  // Both loads are run to their end here because later steps depend on them: the art paths below
  // come from TileArtManager, and _vfx plays its effects by id.
  runToCompletion(scheduler, TileArtManager::instance().initialize());
  runToCompletion(scheduler, VfxDatabase::instance().initialize());
  _vfx.initialize();
  const int side = boardSide(cell);
  setFixedSize(side, side);

  const TileArtManager& art = TileArtManager::instance();
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const Position at{row, col};
      // A cell without art gets an empty path, so the list still holds one entry per cell and
      // tileArt() can index it by row * kSide + col.
      _cellArt.push_back(art.getBaseArtPath(getTileTypeForPosition(row, col), at).value_or(std::string()));
    }
  }

  // Must come before the overlay layer is set up, since inputs.units takes _units as filled here.
  // It also creates the unit tiles first, which keeps them at the bottom: Qt stacks later siblings
  // above earlier ones, so the order of creation is the order of the layers.
  placeUnits();
  const QSizeF cellSize(cell, cell);
  const auto corner = [this](int row, int col) { return tileToScreen(row, col); };

  _overlayLayer = new UnitOverlayRenderer(_overlays, frames, this);
  _overlayLayer->setGeometry(rect());
  UnitOverlayRendererInputs inputs;
  inputs.units = _units;
  inputs.tileToScreen = corner;
  inputs.cellSize = cellSize;
  _overlayLayer->setInputs(std::move(inputs));

  _effectLayer = new VfxRenderer(_vfx, frames, this);
  _effectLayer->setGeometry(rect());
  _effectLayer->setCellMapping(corner, cellSize);

  // The hitsplat layer lies inside the margin, the popups over the whole board.
  _hitsplatLayer = new HitsplatOverlay(_hits, frames, this);
  _hitsplatLayer->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
  // Positions are relative to this layer, which already starts at the margin, so kMargin is not
  // added as it is in tileToScreen(). The anchor is halfway across the cell and 0.3 of the way
  // down: with 64-pixel cells, column 2 gives x = 2 * 65 + 32 = 162.
  _hitsplatLayer->setCellAnchor([this](const Position& cellAt) {
    return QPointF(cellAt.col * (_cell + 1) + _cell / 2.0, cellAt.row * (_cell + 1) + 0.3 * _cell);
  });

  _popupLayer = new SocketNotificationOverlay(_sockets, frames, this);
  _popupLayer->setGeometry(rect());
  _popupLayer->setCellOrigin([this](const Position& cellAt) { return tileToScreen(cellAt.row, cellAt.col); }, cell);
}

FeedbackBoard::~FeedbackBoard() {
  _vfx.dispose();
  _hits.dispose();
  _sockets.dispose();
}

// Solves boardSide() for the cell, rounding down. For a height of 1000 it gives 985 / 15 - 1 = 64,
// whose board is 990 pixels, while 65 would need 1005. The floor of 12 wins on small heights, so
// below 210 pixels the board is taller than asked.
int FeedbackBoard::cellFor(int height) { return std::max(12, (height - 2 * kMargin + 1) / kSide - 1); }

// Gives the cell's top left corner in board coordinates. With 64-pixel cells, row 7, column 8 lies
// at x = 8 * 65 + 8 = 528 and y = 7 * 65 + 8 = 463.
QPointF FeedbackBoard::tileToScreen(int row, int col) const {
  return {static_cast<double>(col * (_cell + 1) + kMargin), static_cast<double>(row * (_cell + 1) + kMargin)};
}

void FeedbackBoard::placeUnits() {
  int n = 0;
  for (const ArmyPlacement& placement : kArmy) {
    const std::string side = placement.owner == Player::player1 ? "player1" : "player2";
    // The counter runs on across both armies, so instance ids are unique and player 2's champion
    // is "player2_unit_16". It is raised before use, so n is one more than the unit's index in
    // _units.
    UnitRef unit = makeUnit(_cards(placement.card), side + "_unit_" + std::to_string(++n), placement.owner,
                            Position{placement.row, placement.col});
    const QPointF at = tileToScreen(placement.row, placement.col);
    auto* tile = new UnitArtWidget(unit, {}, this);
    tile->setGeometry(static_cast<int>(at.x()) + 2, static_cast<int>(at.y()) + 2, _cell - 4, _cell - 4);
    _units.push_back(unit);

    // Every unit carries something: kill stacks, a buff, a debuff or a shield, by turns.
    switch (n % 4) {
      case 0:
        // Here n is a multiple of 4, and every second one gets the other blade: n = 4 shows
        // item_blade with 2 + 4 = 6, n = 8 shows item_shadow_blade with 2 + 2 = 4.
        _overlays.updateKillStackOverlay(*unit, n % 8 == 0 ? "item_shadow_blade" : "item_blade", 2 + n % 6, 10);
        break;
      case 1:
        _overlays.updateBuffOverlay(unit->instanceId, "power", "physical", 1 + n % 3, 5, "buff_power");
        break;
      case 2:
        _overlays.updateDebuffOverlay(unit->instanceId, "poison", "poison", 1 + n % 2, 3, true, "debuff_poison");
        break;
      default:
        _overlays.updateShieldOverlay(unit->instanceId, "ward", 3 + n % 5, 8);
        break;
    }
  }
}

void FeedbackBoard::stage(std::int64_t leadMs, bool paintRunUp) {
  const auto at = [&](std::int64_t lead, std::function<void()> step) {
    // Each step starts its lead before the chosen moment: with leadMs at 1200 the bolt starts at
    // 1030 and the first hit at 300. If leadMs is shorter than a lead, the step starts at once and
    // has run for less time when the picture is taken. The steps capture the board, so it must
    // still exist when they fire.
    _scheduler.startTimer(std::max<std::int64_t>(0, leadMs - lead), std::move(step));
  };
  at(kBoltLeadMs, [this] { playBolt(); });
  at(kBlastLeadMs, [this] { playBlast(); });
  at(kEarlierHitLeadMs, [this] { showFireDamage(); });
  at(kHitsplatLeadMs, [this] { showHitsplats(); });
  at(kGoldLeadMs, [this] { _hits.showGoldGain(3, _units[13]->position, _units[13]->instanceId); });
  at(kPopupLeadMs, [this] { showPopup(); });
  if (!paintRunUp) return;
  // The picture is one frame of a board that has been drawn all along: the particles move only as
  // the board is painted, so every frame of the run-up is painted as the window would paint it.
  at(std::max({kBoltLeadMs, kBlastLeadMs, kHitsplatLeadMs, kEarlierHitLeadMs, kGoldLeadMs, kPopupLeadMs}), [this] {
    _rehearsal = _frames.addFrameCallback([this](std::int64_t) {
      if (_scratch.size() != size()) _scratch = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      // No code reads _scratch; the picture is thrown away. Rendering matters because it runs the
      // paint code of the board and its child layers, which moves the particles on.
      render(&_scratch);
    });
  });
}

void FeedbackBoard::keepBusy() {
  bool bolt = false;
  bool blast = false;
  for (const auto& running : _vfx.activeEffects()) {
    bolt = bolt || running.second.definition->id == "fire_bolt";
    blast = blast || running.second.definition->id == "explosion_fire";
  }
  if (!bolt) playBolt();
  if (!blast) playBlast();
  // One refill asks for five hitsplats, one from showFireDamage() and four from showHitsplats(),
  // so a new round starts before the last has quite gone. The gold gain is not repeated.
  if (_hits.hitsplats().size() < 4) {
    showFireDamage();
    showHitsplats();
  }
  if (_sockets.activeNotifications().empty()) showPopup();
}

// The champion's bolt flies at the black knight in the middle of the board.
void FeedbackBoard::playBolt() { _vfx.play("fire_bolt", _units[29]->position, _units[0]->position); }

// A fire burst on the far flank, marked with the club of the card that cast it.
void FeedbackBoard::playBlast() {
  _vfx.playEffect(
      VfxPlayRequest{.effectId = "explosion_fire", .target = _units[25]->position, .suit = std::string("clubs")});
}

void FeedbackBoard::showFireDamage() {
  const UnitRef& struck = _units[29];
  _hits.showDamage(7, struck->position, struck->instanceId,
                   HitsplatOptions{.manifest = std::string("fire"), .sourceInstanceId = _units[0]->instanceId});
}

void FeedbackBoard::showHitsplats() {
  const UnitRef& struck = _units[29];
  _hits.showRawDamage(2, struck->position, struck->instanceId, _units[10]->instanceId);
  _hits.showHealing(4, _units[12]->position, _units[12]->instanceId, _units[10]->instanceId);
  _hits.showBlocked(std::nullopt, _units[27]->position, _units[27]->instanceId);
  _hits.showDamage(3, _units[11]->position, _units[11]->instanceId,
                   HitsplatOptions{.manifest = std::string("void"), .sourceInstanceId = _units[26]->instanceId});
}

void FeedbackBoard::showPopup() {
  const CardRef drums = _cards("socket_black_war_drums");
  // A card without effects gives a popup without text; front() on an empty list would be
  // undefined.
  const std::optional<std::string> text =
      drums->effects.empty() ? std::nullopt : std::optional<std::string>(drums->effects.front().description);
  _sockets.showNotification(drums, drums->name, text, drums->karma, _units[26]->position);
}

const QPixmap& FeedbackBoard::tileArt(int row, int col) {
  const std::string& path = _cellArt[static_cast<std::size_t>(row * kSide + col)];
  // The cache is keyed by path, so cells with the same art share one pixmap. The returned
  // reference stays good as the cache grows, because an unordered_map does not move its elements.
  auto found = _scaledArt.find(path);
  if (found == _scaledArt.end()) {
    // Scaled once to the cell, so a frame only copies pixels.
    const QImage image = path.empty() ? QImage() : CardArtImages::instance().assetImage(path);
    QPixmap scaled(_cell, _cell);
    // The plain fill stays visible where a cell has no path or its image could not be loaded, and
    // that result is cached too.
    scaled.fill(QColor(0xFF2F4A2A));
    if (!image.isNull()) {
      QPainter painter(&scaled);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      drawImageCover(painter, QRectF(0, 0, _cell, _cell), image);
    }
    found = _scaledArt.emplace(path, std::move(scaled)).first;
  }
  return found->second;
}

void FeedbackBoard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBoardFrame));
  // Reaches one pixel beyond the cells on each side, so the outer cells get a grid line as well.
  painter.fillRect(rect().adjusted(kMargin - 1, kMargin - 1, 1 - kMargin, 1 - kMargin), QColor::fromRgba(kGridLine));
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) painter.drawPixmap(tileToScreen(row, col), tileArt(row, col));
  }
}

}  // namespace zv::screenshots
