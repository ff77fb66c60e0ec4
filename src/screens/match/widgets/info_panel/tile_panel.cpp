/*
 * Shows one board cell as the human side may know it: terrain picture, title, upgrade, effects,
 * traps and the unit on it. The TilePanel constructor reads the match once and adds rows from top
 * to bottom to a scroll area; nothing updates in place, so new numbers need a new panel. What may
 * be revealed is decided by tileUnitSighting and tilePanelTrapLines, which take the viewer as an
 * argument, and the drawing code relies on their answers. A tap on the unit preview leaves the
 * panel again by selecting that unit in the shared MatchGameplayState.
 */
#include "screens/match/widgets/info_panel/tile_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <utility>

#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/game_colors.h"
#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "services/qt/qt_text.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

constexpr double kTilePanelPictureRatio = 1.5;

QColor tilePanelColor(QRgb value) { return QColor::fromRgba(value); }

// Row first, then column: row 3 and column 5 give "(3, 5)".
QString tilePanelCell(const Position& cell) { return QStringLiteral("(%1, %2)").arg(cell.row).arg(cell.col); }

QString tilePanelPlayerName(Player player) {
  return player == Player::player1 ? QStringLiteral("Player 1") : QStringLiteral("Player 2");
}

// The terrain's colour and icon in a box 1.5 times as wide as high, with the cell under the icon.
class TilePanelPicture final : public QWidget {
 public:
  // A missing tile is still drawn, with the colour and icon GameColors gives for no base type.
  // Everything needed is copied here, so the tile is not kept.
  TilePanelPicture(const Tile* tile, const Position& cell, QWidget* parent)
      : QWidget(parent),
        _fill(tile != nullptr ? GameColors::getTileColor(*tile) : GameColors::getBaseTypeColor(std::nullopt)),
        _icon(tile != nullptr ? GameColors::getTileIcon(*tile) : GameColors::getBaseTypeIcon(std::nullopt)),
        _cell(tilePanelCell(cell)) {
    setObjectName(QStringLiteral("tilePicture"));
    setAccessibleName(_cell);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the surrounding layout ask heightForWidth for the height instead of relying on the size
    // hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // A width of 210 gives a height of 140, and 200 gives 133.33, rounded to 133.
    return static_cast<int>(std::lround(static_cast<double>(width) / kTilePanelPictureRatio));
  }
  QSize sizeHint() const override { return {210, heightForWidth(210)}; }

  const std::string& icon() const { return _icon; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(Qt::white, 0.24), 2));
    painter.setBrush(_fill);
    // The pen is 2 wide and centred on the outline, so insetting by 1 keeps the whole border
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    const QFont font = infoPanelFont(13, QFont::Bold);
    const int textHeight = QFontMetrics(font).height();
    const double gap = 6;
    // Icon, gap and text are centred as one block. In a box 140 high with a text height of 16 the
    // block is 70 high, so it starts at 35, the icon's centre is at 59 and the text begins at 89.
    // In a box lower than the block the start is negative and the overflow is the same above and
    // below.
    const double top = (height() - (48 + gap + textHeight)) / 2.0;
    IconFont::instance().paint(painter, _icon, QPointF(width() / 2.0, top + 24), 48, withAlpha(Qt::white, 0.7));
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(0, top + 48 + gap, width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter, _cell);
  }

 private:
  QColor _fill;
  std::string _icon;
  QString _cell;
};

// A text on one line, cut with an ellipsis when the room is too small.
class TilePanelElidedText final : public QWidget {
 public:
  TilePanelElidedText(const QString& text, const QFont& font, QColor color, QWidget* parent)
      : QWidget(parent), _text(text), _color(color) {
    setObjectName(QStringLiteral("name"));
    setAccessibleName(text);
    setFont(font);
    // Only the width may give way in a tight row; the height stays that of the font.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    // The 2 extra pixels leave some slack over the measured text, so at its hinted width it is not
    // cut.
    return {metrics.horizontalAdvance(_text) + 2, metrics.height()};
  }
  // A minimum of one letter and the ellipsis lets the row squeeze a long name instead of widening
  // the panel. The height of 0 has no effect in a layout, because the fixed vertical policy uses
  // the hinted height.
  QSize minimumSizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("M…")), 0}; }
  // What shows at the current width.
  QString shownText() const { return QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(_color);
    drawBoxedText(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
  }

 private:
  QString _text;
  QColor _color;
};

QLabel* tilePanelText(const QString& text, const QFont& font, QColor color, QWidget* parent, const QString& name,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  QLabel* label = infoPanelLabel(text, font, color, parent, true, alignment);
  label->setObjectName(name);
  return label;
}

}  // namespace

// --- What the panel knows of the cell ---------------------------------------------------------------

TileUnitSighting tileUnitSighting(const GameState& state, const Position& cell, Player viewer) {
  // Sight is worked out once, as it decides both whether a live enemy may be shown and whether
  // memory may be used.
  const bool inSight = state.isVisibleTo(cell, viewer);
  if (const UnitRef occupant = state.unitAt(cell)) {
    // The viewer's own units are returned whether or not the cell is in sight; the sight and
    // concealment checks apply to the other side only.
    const bool own = occupant->owner == viewer;
    // A hidden enemy on a cell in sight is not made out, as on the board.
    if (own || (inSight && !state.isUnitConcealed(*occupant, viewer))) return {occupant, false};
  }
  // Memory is used only out of sight. A concealed enemy on a visible cell therefore ends in the
  // empty result below, the same answer as for an empty cell, and the panel gives no hint of it.
  if (!inSight && state.isBuildingFogged(cell, viewer)) return {state.getLastKnownBuilding(cell, viewer), true};
  return {};
}

QString tilePanelTitle(const Tile* tile) {
  // A cell without a tile still gets a title, so the panel's heading is never blank.
  if (tile == nullptr) return QStringLiteral("UNKNOWN");
  const QString type = toQString(kTileTypeTable.name(tile->type)).toUpper();
  if (!tile->upgrade) return type;
  // With an upgrade, its name leads and the terrain follows in brackets: an upgrade named "Wall"
  // on a type named "forest" would read "WALL (FOREST)".
  return toQString(tile->upgrade->displayName()).toUpper() + QStringLiteral(" (") + type + QLatin1Char(')');
}

QStringList tilePanelTrapLines(const Tile& tile, Player viewer) {
  QStringList lines;
  for (const TileTrap& trap : tile.traps) {
    // A trap set face down stays unknown to the other side until it is revealed to it.
    if (trap.owner != viewer && !trap.isRevealed) continue;
    // The viewer's own traps reach this line even while unrevealed. The lines keep the order in
    // which the tile holds its traps.
    lines.push_back(
        QStringLiteral("Trap: %1 (%2)").arg(toQString(trap.cardName), toQString(kPlayerTable.name(trap.owner))));
  }
  return lines;
}

// --- Pieces -----------------------------------------------------------------------------------------

_MiniStat::_MiniStat(const QString& label, const QString& value, QColor color, QWidget* parent) : QWidget(parent) {
  // The label becomes part of the object name, as in "miniStatHP", which keeps the three stats of
  // a preview distinguishable.
  setObjectName(QStringLiteral("miniStat") + label);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* name = infoPanelLabel(label + QStringLiteral(": "), infoPanelFont(10), withAlpha(color, 0.7), this);
  name->setObjectName(QStringLiteral("label"));
  row->addWidget(name);
  auto* shown = infoPanelLabel(value, infoPanelFont(11, QFont::Bold), color, this);
  shown->setObjectName(QStringLiteral("value"));
  row->addWidget(shown);
}

// Takes whichever entry the map yields first and ignores its key; a unit with no such values shows
// 0. Attack and defence each go through here, so the preview has one number for either even when
// the map holds several.
int _TileUnitPreview::firstValue(const StatMap& values) { return values.empty() ? 0 : values.begin()->second; }

_TileUnitPreview::_TileUnitPreview(const UnitOnBoard& unit, bool remembered, MatchGameplayState& gameplayState,
                                   QWidget* parent)
    : QWidget(parent),
      _unit(unit.copyForFog()),
      _remembered(remembered),
      _gameplayState(gameplayState),
      _color(tilePanelColor(unit.owner == gameplayState.humanPlayer ? kInfoPanelOwnColor : kInfoPanelEnemyColor)) {
  // The texts and numbers are read from the passed unit during construction only. What stays is
  // the copy in _unit, which select uses later, so the preview does not depend on the reference
  // remaining valid.
  setObjectName(QStringLiteral("tileUnitPreview"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  auto* badge = new InfoPanelBox(withAlpha(_color, 0.2), 4, this);
  badge->setObjectName(QStringLiteral("unitIcon"));
  badge->setFixedSize(40, 40);
  auto* badgeLayout = new QVBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  // Only champions get the star; every other category shares the person icon.
  badgeLayout->addWidget(infoPanelIcon(unit.category == UnitCategory::champion ? "star" : "person", 24, _color, badge),
                         0, Qt::AlignCenter);
  row->addWidget(badge);

  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setContentsMargins(0, 0, 0, 0);
  first->setSpacing(4);
  const std::string& karma = unit.card->karma;
  // The stretch gives the name all the spare width, and the name is also what shrinks with an
  // ellipsis, so the karma icon beside it keeps its place.
  first->addWidget(new TilePanelElidedText(toQString(unit.card->name), infoPanelFont(13, QFont::Bold), Qt::white, this),
                   1);
  // Any karma other than "white" gets the night icon, while the colour is chosen from the karma
  // word itself.
  first->addWidget(
      infoPanelIcon(karma == "white" ? "wb_sunny" : "nightlight_round", 14, CardDetailDialog::karmaColor(karma), this));
  lines->addLayout(first);
  // The three numbers wrap onto a second line in a narrow panel.
  auto* numbers = new QWidget(this);
  numbers->setObjectName(QStringLiteral("miniStats"));
  auto* stats = new FlowLayout(numbers, 8, 2);
  stats->addWidget(
      new _MiniStat(QStringLiteral("HP"), QString::number(unit.hp), tilePanelColor(material::kRed), numbers));
  // The effective values are shown, reduced to one number by firstValue, and not the full set.
  stats->addWidget(new _MiniStat(QStringLiteral("ATK"), QString::number(firstValue(unit.effectiveManifestAtk())),
                                 tilePanelColor(material::kOrange), numbers));
  stats->addWidget(new _MiniStat(QStringLiteral("DEF"), QString::number(firstValue(unit.effectiveManifestDef())),
                                 tilePanelColor(material::kBlue), numbers));
  lines->addWidget(numbers);
  // The stretch lets the text column take the free width, which pushes the chevron to the right
  // edge.
  row->addLayout(lines, 1);
  row->addWidget(infoPanelIcon("chevron_right", 20, withAlpha(_color, 0.6), this));
}

void _TileUnitPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(_color, 0.4), 1.5));
  painter.setBrush(withAlpha(_color, 0.15));
  // Half of the 1.5 wide pen lies outside the outline, so an inset of 0.75 keeps the border from
  // being clipped.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
}

void _TileUnitPreview::mousePressEvent(QMouseEvent* event) {
  // Pressing another button while the left one is held clears the flag, so that gesture no longer
  // counts as a tap.
  _pressed = event->button() == Qt::LeftButton;
  // Accepting the press keeps it from passing on to the parent widgets, and the matching release
  // comes back here.
  event->accept();
}

void _TileUnitPreview::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs the left button pressed and released on the preview; dragging off it before
  // letting go cancels.
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  event->accept();
  // Selecting comes last, after the flag and the event are settled, because a changed selection
  // can make the info panel replace the view this widget belongs to. InfoPanelScaling only hides
  // the old view and deletes it later, so this handler can still return.
  if (tapped) select();
}

void _TileUnitPreview::select() {
  // The selection keeps the anchor cell. A live unit opens its own panel, which names another
  // side's unit itself; a remembered building is selected as an enemy's, so the enemy panel shows
  // the memory, never what stands on the cell now.
  _gameplayState.selectUnit(_unit, _remembered);
}

// --- The panel --------------------------------------------------------------------------------------

TilePanel::TilePanel(const Position& position, MatchGameplayState& gameplayState, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tilePanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scrollable = new InfoPanelScrollable(this));
  QWidget* rows = _scrollable->content();
  // There must be a match by now; chooseInfoPanelView offers the tile view only when one exists.
  const GameState& state = *gameplayState.gameManager.gameState;
  const Player human = gameplayState.humanPlayer;
  // May be null. The title then reads "UNKNOWN", the upgrade and trap lines are left out, and the
  // position and effects are still listed.
  const Tile* tile = state.getTile(position);

  _scrollable->addRow(new TilePanelPicture(tile, position, rows));
  _scrollable->addGap(12);
  _scrollable->addRow(tilePanelText(tilePanelTitle(tile), infoPanelFont(16, QFont::Bold), Qt::white, rows,
                                    QStringLiteral("title"), Qt::AlignHCenter));
  // The upgrade's rows appear only with an upgrade, and its owner row only when it has an owner.
  // Hit points of 3 out of 5 read "HP: 3/5".
  if (tile != nullptr && tile->upgrade) {
    const TileUpgrade& upgrade = *tile->upgrade;
    _scrollable->addGap(6);
    _scrollable->addRow(tilePanelText(QStringLiteral("HP: %1/%2").arg(upgrade.hp).arg(upgrade.maxHp), infoPanelFont(12),
                                      tilePanelColor(material::kAmber300), rows, QStringLiteral("upgradeHp")),
                        Qt::AlignHCenter);
    if (upgrade.owner) {
      _scrollable->addGap(2);
      _scrollable->addRow(
          tilePanelText(QStringLiteral("Owner: ") + tilePanelPlayerName(*upgrade.owner), infoPanelFont(11),
                        withAlpha(Qt::white, 0.6), rows, QStringLiteral("upgradeOwner")),
          Qt::AlignHCenter);
    }
  }

  auto* details = new InfoPanelBox(withAlpha(Qt::black, 0.38), 6, rows);
  details->setObjectName(QStringLiteral("tileDetails"));
  auto* lines = new QVBoxLayout(details);
  lines->setContentsMargins(12, 12, 12, 12);
  lines->setSpacing(4);
  const QFont detailFont = infoPanelFont(11);
  lines->addWidget(tilePanelText(QStringLiteral("Position: ") + tilePanelCell(position), detailFont,
                                 withAlpha(Qt::white, 0.87), details, QStringLiteral("position")));
  // Stays empty both for a missing tile and for a tile without effects, and either case is shown
  // as "None".
  QStringList effects;
  if (tile != nullptr) {
    for (const std::string& effect : tile->effects) effects.push_back(toQString(effect));
  }
  lines->addWidget(tilePanelText(
      QStringLiteral("Effects: ") + (effects.isEmpty() ? QStringLiteral("None") : effects.join(QStringLiteral(", "))),
      detailFont, withAlpha(Qt::white, 0.87), details, QStringLiteral("effects")));
  if (tile != nullptr) {
    // The human side is passed as the viewer, so an enemy trap that is still face down adds no
    // line here.
    for (const QString& line : tilePanelTrapLines(*tile, human))
      lines->addWidget(
          tilePanelText(line, detailFont, tilePanelColor(material::kRed300), details, QStringLiteral("trap")));
  }
  _scrollable->addGap(12);
  _scrollable->addRow(details);

  // From here on only the sighting is used, never the state's own unit on the cell, so the caption
  // and preview cannot show more than the human side knows.
  const TileUnitSighting sighting = tileUnitSighting(state, position, human);
  // With nothing to show, the panel ends after the details box, without a caption.
  if (!sighting.unit) return;
  _scrollable->addGap(12);
  _scrollable->addRow(sighting.remembered
                          ? tilePanelText(QStringLiteral("Unit on Tile: (Last Known)"), infoPanelFont(11),
                                          tilePanelColor(material::kOrange), rows, QStringLiteral("unitCaption"))
                          : tilePanelText(QStringLiteral("Unit on Tile:"), infoPanelFont(11), withAlpha(Qt::white, 0.6),
                                          rows, QStringLiteral("unitCaption")));
  _scrollable->addGap(6);
  // The remembered flag goes along with the unit, because a tap must select a memory differently
  // from a live unit.
  _scrollable->addRow(new _TileUnitPreview(*sighting.unit, sighting.remembered, gameplayState, rows));
}

}  // namespace zv
