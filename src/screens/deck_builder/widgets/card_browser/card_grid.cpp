/*
 * Shows the controller's filtered cards as a scrolling grid that holds tiles only for the rows in
 * view. Changes arrive through the listener at refresh(), which either takes over a new card list
 * and lays the canvas out again, or just updates the counts on the tiles already built.
 * layOutCanvas() settles the columns and the canvas size and ends in buildRowsInView(), which
 * scrolling also calls directly. The map of tiles, keyed by index into _cards, is the shared
 * state: the canvas reads it to paint shadows, and it has to be emptied when other cards move in
 * behind those indices.
 */
#include "screens/deck_builder/widgets/card_browser/card_grid.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "builders/deck_builder_controller.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr int kGridEmptyIconPx = 64;

// The grid's scrolling surface: it draws each built tile's karma shadow beneath it.
class CardGridCanvas final : public QWidget {
 public:
  using Tiles = std::function<const std::map<int, CardTile*>&()>;
  // The callback hands back the grid's live map, so the canvas sees added and removed tiles
  // without being told; it only needs an update() to repaint.
  explicit CardGridCanvas(Tiles tiles) : _tiles(std::move(tiles)) { setObjectName(QStringLiteral("gridCanvas")); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [index, tile] : _tiles()) {
      // A tile just outside the area being repainted can still cast its shadow into it, so the
      // test uses the tile's box grown by 16 px on each side.
      if (!tile->geometry().adjusted(-16, -16, 16, 16).intersects(event->rect())) continue;
      const CardTileLook look{.card = tile->card(), .width = double(tile->width()), .height = double(tile->height())};
      CardTilePainter::paintShadows(painter, QRectF(tile->geometry()), look);
    }
  }

 private:
  Tiles _tiles;
};

}  // namespace

// A width of 700 gives 700 / 160 = 4 columns; 250 gives 1, raised to 2, and 1200 gives 7, lowered
// to 6.
int CardGrid::columnsFor(int width) { return std::clamp(width / kColumnWidth, kMinColumns, kMaxColumns); }

CardGrid::CardGrid(DeckBuilderController& controller, Scheduler& scheduler, SnackBar& messages, QWidget* parent)
    : QWidget(parent), _controller(controller), _scheduler(scheduler), _messages(messages) {
  setObjectName(QStringLiteral("cardGrid"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("gridScroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // layOutCanvas() sets the canvas size itself, so the scroll area must not stretch the canvas to
  // the viewport.
  _scroll->setWidgetResizable(false);
  QPalette clear = _scroll->palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  _scroll->setPalette(clear);
  _scroll->viewport()->setAutoFillBackground(false);
  _scroll->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px 4px 0; }"
                     "QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 4px; "
                     "min-height: 40px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
  _canvas = new CardGridCanvas([this]() -> const std::map<int, CardTile*>& { return _tiles; });
  _canvas->setAutoFillBackground(false);
  _scroll->setWidget(_canvas);
  // The viewport is watched rather than the grid because a scroll bar that appears or goes changes
  // the viewport's width, and the cells with it, while the grid's own size stays the same.
  _scroll->viewport()->installEventFilter(this);
  connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildRowsInView(); });
  layout->addWidget(_scroll, 1);

  _empty = new QWidget(this);
  _empty->setObjectName(QStringLiteral("emptyView"));
  auto* emptyLayout = new QVBoxLayout(_empty);
  emptyLayout->setSpacing(12);
  emptyLayout->addStretch(1);
  auto* icon = new QLabel(_empty);
  icon->setObjectName(QStringLiteral("emptyIcon"));
  icon->setPixmap(IconFont::instance().pixmap("search_off", kGridEmptyIconPx, QColor::fromRgba(material::kGrey700),
                                              devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(icon, 0, Qt::AlignHCenter);
  _emptyText = new QLabel(_empty);
  _emptyText->setObjectName(QStringLiteral("emptyText"));
  _emptyText->setFont(viewFont(16));
  _emptyText->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
  _emptyText->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(_emptyText, 0, Qt::AlignHCenter);
  _clearFilters = new QPushButton(QStringLiteral("Clear Filters"), _empty);
  _clearFilters->setObjectName(QStringLiteral("emptyClearFilters"));
  _clearFilters->setIcon(QIcon(IconFont::instance().pixmap("clear_all", 18, Qt::white, 2.0)));
  _clearFilters->setIconSize(QSize(18, 18));
  _clearFilters->setFont(viewFont(14, true));
  _clearFilters->setCursor(Qt::PointingHandCursor);
  _clearFilters->setStyleSheet(
      QStringLiteral("QPushButton { background: #3949AB; color: white; border: none; "
                     "border-radius: 6px; padding: 8px 16px; }"
                     "QPushButton:hover { background: #5C6BC0; }"));
  connect(_clearFilters, &QPushButton::clicked, this, [this] { _controller.clearFilters(); });
  emptyLayout->addWidget(_clearFilters, 0, Qt::AlignHCenter);
  emptyLayout->addStretch(1);
  layout->addWidget(_empty, 1);

  // Registered last, because refresh() touches the scroll area, the empty view, its text and its
  // button, which must all exist by then.
  _listener = _controller.addListener([this] { refresh(); });
  refresh();
}

// Shares the viewport's width among the columns after the outer padding and the gaps. With 696 px
// and 4 columns, 696 - 16 - 24 = 656, so a cell is 164 wide and 164 / 0.72, about 227.8, high. It
// reads _columns, so layOutCanvas() stores the new count before calling it. The floor of 1 keeps
// the size positive in a viewport too narrow for the padding.
QSizeF CardGrid::cellSize() const {
  const double inner = _scroll->viewport()->width() - 2.0 * kPadding - (_columns - 1) * double(kSpacing);
  const double cellWidth = std::max(1.0, inner / _columns);
  return {cellWidth, cellWidth / kCellAspect};
}

// Null also means a card that exists but whose row is out of view, since only built tiles are
// looked up.
CardTile* CardGrid::tileAt(int index) const {
  const auto found = _tiles.find(index);
  return found == _tiles.end() ? nullptr : found->second;
}

void CardGrid::refresh() {
  const std::vector<CardRef>& cards = _controller.filteredCards();
  const bool empty = cards.empty();
  _emptyText->setText(_controller.filters().hasActiveFilters() ? QStringLiteral("No cards match your filters")
                                                               : QStringLiteral("No cards available"));
  _clearFilters->setVisible(_controller.filters().hasActiveFilters());
  _empty->setVisible(empty);
  _scroll->setVisible(!empty);

  // The lists are compared in order, so the same cards sorted differently count as a new list. The
  // tiles must go first: with an unchanged column count layOutCanvas() keeps built tiles, and they
  // would go on showing the old cards at the new cards' places.
  if (cards != _cards) {
    dropTiles();
    _cards = cards;
    layOutCanvas();
    return;
  }
  // The same cards: only the deck changed, and with it the counts of the tiles in view.
  const DeckDraft* draft = _controller.draft();
  for (const auto& [index, tile] : _tiles) {
    // The index is in range because the tiles were built from this same list.
    const CardModel& card = *_cards[static_cast<std::size_t>(index)];
    tile->setCount(draft != nullptr ? draft->getCardCount(card.id) : 0,
                   draft != nullptr ? DeckDraft::copyLimit(card) : DeckDraft::kDefaultCopyLimit);
  }
}

bool CardGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _scroll->viewport() && event->type() == QEvent::Resize) layOutCanvas();
  return QWidget::eventFilter(watched, event);
}

// The column count comes from the grid's own width, so a scroll bar coming or going narrows the
// cells but never changes the number of columns. If the count does change, the built tiles are
// dropped and buildRowsInView() makes new ones.
void CardGrid::layOutCanvas() {
  const int columns = columnsFor(width());
  const bool reflow = columns != _columns;
  _columns = columns;
  const QSizeF cell = cellSize();
  // Rounds up so that a partly filled last row counts: 13 cards in 4 columns give (13 + 3) / 4 = 4
  // rows. With cells 227.8 high the canvas becomes 16 + 911.1 + 24, rounded up to 952 px.
  const int rows = (static_cast<int>(_cards.size()) + _columns - 1) / _columns;
  const double height = 2.0 * kPadding + rows * cell.height() + std::max(0, rows - 1) * double(kSpacing);
  _canvas->resize(_scroll->viewport()->width(), static_cast<int>(std::ceil(height)));
  if (reflow) dropTiles();
  // Tiles already built move to their cells at the new size.
  for (const auto& [index, tile] : _tiles) {
    const int row = index / _columns;
    const int column = index % _columns;
    tile->setGeometry(QRectF(kPadding + column * (cell.width() + kSpacing), kPadding + row * (cell.height() + kSpacing),
                             cell.width(), cell.height())
                          .toRect());
  }
  buildRowsInView();
}

void CardGrid::buildRowsInView() {
  if (_cards.empty()) return;
  const QSizeF cell = cellSize();
  const double pitch = cell.height() + kSpacing;
  const double top = _scroll->verticalScrollBar()->value();
  const double bottom = top + _scroll->viewport()->height();
  const int rows = (static_cast<int>(_cards.size()) + _columns - 1) / _columns;
  // Row r lies in view while its top is above the view's bottom and its bottom below the view's top.
  const int first = std::max(0, static_cast<int>(std::floor((top - kPadding - cell.height()) / pitch)) + 1);
  // With cells 227.8 high the pitch is 235.8. For a view from 500 to 1100, first is floor(264.2 /
  // 235.8) + 1 = 2, as row 1 ends at about 472, and last is ceil(1092 / 235.8) - 1 = 4, as row 5
  // would start at about 1187.
  const int last = std::min(rows - 1, static_cast<int>(std::ceil((bottom - kPadding) / pitch)) - 1);
  const int firstIndex = first * _columns;
  // The last row may be short, so the end is capped at the number of cards.
  const int endIndex = std::min(static_cast<int>(_cards.size()), (last + 1) * _columns);

  // erase() returns the next entry, so the iterator moves on by hand only when a tile is kept.
  for (auto it = _tiles.begin(); it != _tiles.end();) {
    if (it->first >= firstIndex && it->first < endIndex) {
      ++it;
      continue;
    }
    it->second->hide();
    it->second->deleteLater();
    it = _tiles.erase(it);
  }
  for (int index = firstIndex; index < endIndex; ++index) {
    // Tiles still in view stay the same objects, so scrolling does not lose their hover or a press
    // in progress.
    if (_tiles.contains(index)) continue;
    CardTile* tile = buildTile(index);
    const int row = index / _columns;
    const int column = index % _columns;
    tile->setGeometry(QRectF(kPadding + column * (cell.width() + kSpacing), kPadding + row * (cell.height() + kSpacing),
                             cell.width(), cell.height())
                          .toRect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    tile->show();
    _tiles.emplace(index, tile);
  }
  // The shadows belong to the canvas, not to the tiles, so it must repaint to add those of new
  // tiles and remove those of dropped ones.
  _canvas->update();
}

CardTile* CardGrid::buildTile(int index) {
  const CardRef& card = _cards[static_cast<std::size_t>(index)];
  const DeckDraft* draft = _controller.draft();
  // Each cell reads the card's count when it is built: a tile scrolled into view is up to date.
  auto* tile =
      new CardTile(card, draft != nullptr ? draft->getCardCount(card->id) : 0,
                   draft != nullptr ? DeckDraft::copyLimit(*card) : DeckDraft::kDefaultCopyLimit, _scheduler, _canvas);
  // The handlers capture their own copy of the card reference: a tap can lead to refresh(), which
  // may replace _cards while the handler is still running.
  connect(tile, &CardTile::tapped, this, [this, card] { onTileTapped(card); });
  connect(tile, &CardTile::secondaryTapped, this, [this, card] { _controller.showCardPreview(card); });
  connect(tile, &CardTile::longPressed, this, [this, card] { _controller.showCardPreview(card); });
  return tile;
}

void CardGrid::dropTiles() {
  // Later, not now: the tile whose tap led here may still be on the stack.
  for (const auto& [index, tile] : _tiles) {
    // Deletion waits for the event loop, so the tile is hidden at once, and clearing the map keeps
    // tileAt() and the canvas from reaching a tile that is on its way out.
    tile->hide();
    tile->deleteLater();
  }
  _tiles.clear();
}

void CardGrid::onTileTapped(const CardRef& card) {
  if (_controller.addCard(*card)) return;
  _messages.showMessage(QStringLiteral("Maximum copies of %1 reached").arg(toQString(card->name)),
                        QColor::fromRgba(material::kOrange), kRefusalMs);
}

}  // namespace zv
