/*
 * Shows the collected cards as a panel over the world and reports what the user does through
 * callbacks. Data enters through setCards, which adds up the copies, has rebuildBody make one tile
 * per row, and then calls placeBox. The box's height depends on the grid's heightForWidth, so the
 * tiles must reach the grid before the box is placed. The overlay itself paints the dim, the
 * shadow and the box's fill, while the box widget only holds the children and swallows taps. A tap
 * that starts and ends on the dim closes the panel.
 */
#include "screens/world/widgets/world_card_inventory.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/world/widgets/world_hud.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/plain_label.h"

namespace zv::world {

namespace {

constexpr int kCollectionHeaderHeight = 40;
constexpr int kCollectionIconSize = 24;
constexpr int kCollectionTitlePixels = 19;
constexpr int kCollectionTotalPixels = 13;
constexpr int kCollectionBodyGap = 10;
// Height of the body when there are no tiles to measure, used by placeBox in place of the grid's
// height.
constexpr int kCollectionEmptyHeight = 96;
constexpr int kCollectionEmptyPixels = 15;
// Number of shadow layers; each reaches 2 pixels further out than the one before, so six reach 12
// pixels.
constexpr int kCollectionShadowSteps = 6;
constexpr QRgb kCollectionDimInk = 0x99FFFFFF;
constexpr QRgb kCollectionDivider = 0x1FFFFFFF;

// Thin light bars on the dark panel; only the bars take the style, so the rows keep their own paint.
constexpr const char* kCollectionScrollBars =
    "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
    "QScrollBar::handle { background: rgba(255, 255, 255, 0.22); border-radius: 3px; min-height: 24px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }";

// The box keeps its taps: only the dim around it closes the collection.
class CollectionBox final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // A plain QWidget ignores mouse events, and Qt would then pass them up to the overlay, which
  // would take the tap as one on the dim and close.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

QColor collectionAmberBorder() {
  QColor border = QColor::fromRgba(material::kAmber);
  border.setAlphaF(0.5);
  return border;
}

}  // namespace

// --- The count badge ------------------------------------------------------------------------------

CollectedCountBadge::CollectedCountBadge(std::int64_t count, QWidget* parent)
    : QWidget(parent), _text(QStringLiteral("\u00D7%1").arg(count)) {
  setObjectName(QStringLiteral("collectedCountBadge"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // No layout manages the badge, so it sizes itself here; the grid only moves it.
  resize(sizeHint());
}

// Measures with the same font that paintEvent uses, so the two must change together. The extra 12
// and 4 leave 6 pixels at each side and 2 above and below the text.
QSize CollectedCountBadge::sizeHint() const {
  const QFontMetrics metrics(worldHudFont(kTextPixelSize, QFont::Bold));
  return {metrics.horizontalAdvance(_text) + 12, metrics.height() + 4};
}

void CollectedCountBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side puts the 1 pixel border on whole pixels and keeps it from being
  // cut off at the widget's edge.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintRoundedBox(painter, area, 8, QColor::fromRgba(kFill), QColor::fromRgba(material::kGreenAccent), 1.0);
  painter.setFont(worldHudFont(kTextPixelSize, QFont::Bold));
  painter.setPen(Qt::white);
  drawBoxedText(painter, area, Qt::AlignCenter, _text);
}

// --- The grid -------------------------------------------------------------------------------------

CollectedCardGrid::CollectedCardGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("collectedCardGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A resizable QScrollArea looks at this flag in the size policy to decide whether to ask
  // heightForWidth. Without it the content height would not follow the width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Takes over the new tiles and drops the old ones. deleteLater lets a tile whose own signal led
// here finish its handler before it is destroyed.
void CollectedCardGrid::setTiles(std::vector<CardTile*> tiles) {
  for (CardTile* tile : _tiles) tile->deleteLater();
  _tiles = std::move(tiles);
  for (CardTile* tile : _tiles) {
    tile->setParent(this);
    // A child added to a parent that is already visible stays hidden until it is shown.
    tile->show();
  }
  updateGeometry();
  // New tiles may leave the grid's size as it was, and then no resize event would come to place
  // them.
  placeTiles();
}

// At 828 pixels, the inner width of the widest box, 828 / 142 = 5.83 rounds up to 6 columns. The
// lower bound of 1 keeps the divisions by this count valid at width 0.
int CollectedCardGrid::columnsFor(int width) {
  // As many columns as it takes for none to be wider than the widest tile.
  return std::max(1, static_cast<int>(std::ceil(static_cast<double>(width) / (kMaxTileWidth + kGap))));
}

// Shares out what the gaps leave: at 828 pixels and 6 columns, (828 - 50) / 6 = 129.67. Very
// narrow grids get 1 pixel rather than zero or less.
double CollectedCardGrid::tileWidthFor(int width) {
  const int columns = columnsFor(width);
  return std::max(1.0, (width - static_cast<double>(kGap) * (columns - 1)) / columns);
}

int CollectedCardGrid::heightForWidth(int width) const {
  if (_tiles.empty()) return 0;
  const int columns = columnsFor(width);
  // Rounds up so that a partly filled last row counts. Seven tiles in 6 columns make (7 + 5) / 6 =
  // 2 rows, and at 828 pixels wide that is 2 * 196.46 + 10, rounded up to 403.
  const auto rows = static_cast<int>((_tiles.size() + static_cast<std::size_t>(columns) - 1) / columns);
  const double tileHeight = tileWidthFor(width) / kTileAspect;
  return static_cast<int>(std::ceil(rows * tileHeight + (rows - 1) * kGap));
}

QSize CollectedCardGrid::sizeHint() const {
  const int width = 4 * kMaxTileWidth + 3 * kGap;
  return {width, heightForWidth(width)};
}

void CollectedCardGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTiles();
}

// Fills row by row: with 6 columns, tile 7 goes to column 1 of row 1. Positions stay fractional
// until the final rounding, so rounding errors do not add up along a row. The sizes must come from
// the same helpers as heightForWidth, or the last row would not fit the height asked for.
void CollectedCardGrid::placeTiles() {
  const int columns = columnsFor(width());
  const double tileWidth = tileWidthFor(width());
  const double tileHeight = tileWidth / kTileAspect;
  for (std::size_t i = 0; i < _tiles.size(); ++i) {
    const auto column = static_cast<int>(i % static_cast<std::size_t>(columns));
    const auto row = static_cast<int>(i / static_cast<std::size_t>(columns));
    const double left = column * (tileWidth + kGap);
    const double top = row * (tileHeight + kGap);
    _tiles[i]->setGeometry(QRectF(left, top, tileWidth, tileHeight).toRect());
    // The count stands in the corner just under the tile's cost, which it would otherwise hide.
    if (auto* badge = _tiles[i]->findChild<CollectedCountBadge*>())
      badge->move(kBadgeInset, static_cast<int>(std::lround(tileWidth * kBadgeTopShare)));
  }
}

// --- The panel ------------------------------------------------------------------------------------

WorldCardInventoryOverlay::WorldCardInventoryOverlay(std::vector<CollectedCard> cards, Scheduler& scheduler,
                                                     std::function<void()> onClose, std::function<void()> onDeckBuilder,
                                                     OnInspect onInspect, QWidget* parent)
    : QWidget(parent),
      _scheduler(scheduler),
      _onClose(std::move(onClose)),
      _onDeckBuilder(std::move(onDeckBuilder)),
      _onInspect(std::move(onInspect)) {
  setObjectName(QStringLiteral("worldCardInventory"));
  _box = new CollectionBox(this);
  _box->setObjectName(QStringLiteral("worldCardInventoryBox"));

  _header = new QWidget(_box);
  auto* header = new QHBoxLayout(_header);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(10);
  auto* icon = new QLabel(_header);
  icon->setPixmap(IconFont::instance().pixmap("style", kCollectionIconSize, QColor::fromRgba(material::kAmber),
                                              devicePixelRatioF()));
  header->addWidget(icon);
  QLabel* title = plainLabel(QStringLiteral("Card Collection"), kCollectionTitlePixels, Qt::white, true);
  title->setObjectName(QStringLiteral("worldCardInventoryTitle"));
  header->addWidget(title);
  _total = plainLabel(QString(), kCollectionTotalPixels, QColor::fromRgba(kCollectionDimInk));
  _total->setObjectName(QStringLiteral("worldCardInventoryTotal"));
  header->addWidget(_total);
  header->addStretch(1);
  _deckBuilder = new WorldHudButton("construction", QStringLiteral("Deck Builder"), _header);
  _deckBuilder->setObjectName(QStringLiteral("worldCardInventoryDeckBuilder"));
  connect(_deckBuilder, &TapArea::tapped, this, [this] {
    if (_onDeckBuilder) _onDeckBuilder();
  });
  header->addWidget(_deckBuilder);
  _close = new WorldHudButton("close", QString(), _header);
  _close->setObjectName(QStringLiteral("worldCardInventoryClose"));
  _close->setToolTip(QStringLiteral("Close"));
  connect(_close, &TapArea::tapped, this, [this] {
    if (_onClose) _onClose();
  });
  header->addWidget(_close);

  _divider = new QWidget(_box);
  _divider->setAutoFillBackground(true);
  QPalette line = _divider->palette();
  line.setColor(QPalette::Window, QColor::fromRgba(kCollectionDivider));
  _divider->setPalette(line);

  _empty = plainLabel(QStringLiteral("No cards collected yet."), kCollectionEmptyPixels,
                      QColor::fromRgba(kCollectionDimInk));
  // The label is in no layout, so it needs the box as parent here and its geometry from placeBox.
  _empty->setParent(_box);
  _empty->setObjectName(QStringLiteral("worldCardInventoryEmpty"));
  _empty->setAlignment(Qt::AlignCenter);

  _scroll = new QScrollArea(_box);
  _scroll->setObjectName(QStringLiteral("worldCardInventoryScroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(true);
  _scroll->verticalScrollBar()->setStyleSheet(QString::fromUtf8(kCollectionScrollBars));
  // Clears the scroll area and the grid inside it, so that the box fill painted by the overlay
  // shows through behind the tiles.
  _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  _grid = new CollectedCardGrid();
  _scroll->setWidget(_grid);

  if (parent != nullptr) setGeometry(parent->rect());
  // Comes last because it writes to the total, the empty text, the scroll area and the grid, and
  // because placeBox needs the size set just above.
  setCards(std::move(cards));
}

QString WorldCardInventoryOverlay::totalText(std::int64_t copies) {
  return copies == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(copies);
}

void WorldCardInventoryOverlay::setCards(std::vector<CollectedCard> cards) {
  // _built lets the first call through even with no cards. An empty list equals the initial
  // _cards, and returning then would leave the total unset and the box unplaced.
  if (_built && cards == _cards) return;
  _built = true;
  _cards = std::move(cards);
  std::int64_t copies = 0;
  // Counts copies, not rows: rows of 2, 1 and 1 give three tiles and "4 cards".
  for (const CollectedCard& row : _cards) copies += row.count;
  _total->setText(totalText(copies));
  rebuildBody();
  placeBox();
}

void WorldCardInventoryOverlay::rebuildBody() {
  std::vector<CardTile*> tiles;
  for (const CollectedCard& row : _cards) {
    auto* tile = new CardTile(row.card, 0, kTileCopyLimit, _scheduler);
    // The collection only shows its cards: a click opens the card's preview.
    tile->setHoverText(toQString(kTileHoverText));
    // Captured by value, because the tile may outlive the row it was made from: setCards replaces
    // _cards before the old tiles are deleted.
    const CardRef card = row.card;
    const auto inspect = [this, card] {
      if (_onInspect) _onInspect(card);
    };
    connect(tile, &CardTile::tapped, this, inspect);
    connect(tile, &CardTile::secondaryTapped, this, inspect);
    connect(tile, &CardTile::longPressed, this, inspect);
    // The tile owns its badge; the grid places it as it places the tile.
    if (row.count > 1) new CollectedCountBadge(row.count, tile);
    tiles.push_back(tile);
  }
  _grid->setTiles(std::move(tiles));
  _empty->setVisible(_cards.empty());
  _scroll->setVisible(!_cards.empty());
}

QString WorldCardInventoryOverlay::shownTotal() const { return _total->text(); }

// Asks _cards rather than the label's visibility, since a child does not count as visible until
// the overlay itself is shown.
QString WorldCardInventoryOverlay::emptyText() const { return _cards.empty() ? _empty->text() : QString(); }

const std::vector<CardTile*>& WorldCardInventoryOverlay::tiles() const { return _grid->tiles(); }

// Also returns null for an index past the last tile.
CollectedCountBadge* WorldCardInventoryOverlay::badge(std::size_t index) const {
  if (index >= tiles().size()) return nullptr;
  return tiles()[index]->findChild<CollectedCountBadge*>();
}

QRect WorldCardInventoryOverlay::boxRect() const { return _box->geometry(); }

// The one outline used both for painting and for worldHidden, so the area reported as hidden
// matches the box as drawn.
QRectF WorldCardInventoryOverlay::boxOutline() const { return QRectF(_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5); }

QRegion WorldCardInventoryOverlay::worldHidden() const {
  return opaqueInside(boxOutline(), kCornerRadius, kBorderWidth, kBoxFill);
}

// Sizes the box to its content within the margins. On a 1280 by 720 overlay with seven tiles the
// width is 860, the body starts at 77 and is 403 high, so the box is 77 + 403 + 16 = 496 high and
// stands at (210, 112). Without cards it is 77 + 96 + 16 = 189 high. Content beyond the room left
// is reached by scrolling, and the lower bounds of 0 keep sizes from going negative in a tiny
// window.
void WorldCardInventoryOverlay::placeBox() {
  const int boxWidth = std::max(0, std::min(kMaxWidth, width() - 2 * kMargin));
  const int room = std::max(0, std::min(kMaxHeight, height() - 2 * kMargin));
  const int inner = std::max(0, boxWidth - 2 * kPadding);
  const int headerBottom = kPadding + kCollectionHeaderHeight;
  const int bodyTop = headerBottom + kCollectionBodyGap + 1 + kCollectionBodyGap;
  const int body = _cards.empty() ? kCollectionEmptyHeight : _grid->heightForWidth(inner);
  const int boxHeight = std::min(room, bodyTop + body + kPadding);
  _box->setGeometry((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
  _header->setGeometry(kPadding, kPadding, inner, kCollectionHeaderHeight);
  _divider->setGeometry(kPadding, headerBottom + kCollectionBodyGap, inner, 1);
  const QRect bodyArea(kPadding, bodyTop, inner, std::max(0, boxHeight - bodyTop - kPadding));
  _empty->setGeometry(bodyArea);
  _scroll->setGeometry(bodyArea);
}

void WorldCardInventoryOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBox();
}

void WorldCardInventoryOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor::fromRgba(kDim));
  const QRectF box = QRectF(_box->geometry());
  // A soft shadow under the box.
  painter.setPen(Qt::NoPen);
  // Goes from the widest layer to the narrowest. The faint layers overlap, so the shadow is
  // darkest at the box and fades outwards; the shift of 4 moves it down. The box is painted
  // afterwards and covers the middle.
  for (int step = kCollectionShadowSteps; step >= 1; --step) {
    painter.setBrush(QColor(0, 0, 0, 18));
    const double grow = step * 2.0;
    painter.drawRoundedRect(box.adjusted(-grow, -grow + 4, grow, grow + 4), kCornerRadius + grow, kCornerRadius + grow);
  }
  paintRoundedBox(painter, boxOutline(), kCornerRadius, QColor::fromRgba(kBoxFill), collectionAmberBorder(),
                  kBorderWidth);
}

void WorldCardInventoryOverlay::mousePressEvent(QMouseEvent* event) {
  // Only a left press on the dim arms the close, as the box accepts its own presses.
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void WorldCardInventoryOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  // The callback runs last, after _pressed is cleared, so nothing here uses the overlay once it
  // returns.
  if (tapped && _onClose) _onClose();
}

}  // namespace zv::world
