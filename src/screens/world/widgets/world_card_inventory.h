#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "models/card_model.h"
#include "screens/world/widgets/world_hud.h"
#include "world/world_overlays.h"

class QLabel;
class QScrollArea;

namespace zv {
class CardTile;
class Scheduler;
}  // namespace zv

namespace zv::world {

class WorldHudButton;

// The green "×<count>" in a tile's top-left corner, for a card owned more than once. It lets the
// tile's taps through.
class CollectedCountBadge final : public QWidget {
 public:
  static constexpr QRgb kFill = 0xE62E7D32;
  static constexpr int kTextPixelSize = 12;

  CollectedCountBadge(std::int64_t count, QWidget* parent);

  const QString& text() const { return _text; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

// The collection's cards in rows of tiles at most 132 wide, 10 apart, each 0.66 as wide as high.
class CollectedCardGrid final : public QWidget {
 public:
  static constexpr int kMaxTileWidth = 132;
  static constexpr int kGap = 10;
  static constexpr double kTileAspect = 0.66;
  // Where a tile's count badge stands: this far from the left, and this share of the tile's width
  // from the top.
  static constexpr int kBadgeInset = 4;
  static constexpr double kBadgeTopShare = 0.22;

  explicit CollectedCardGrid(QWidget* parent = nullptr);

  void setTiles(std::vector<CardTile*> tiles);
  const std::vector<CardTile*>& tiles() const { return _tiles; }
  // How many tiles stand in a row of `width`, and how wide each is.
  static int columnsFor(int width);
  static double tileWidthFor(int width);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeTiles();

  std::vector<CardTile*> _tiles;
};

// The world's card collection over the world: a dim layer whose tap closes it and, centred, a box
// with the card icon, "Card Collection", the number of copies, "Deck Builder" and a close cross,
// then "No cards collected yet." or the cards as tiles. Every gesture on a tile inspects its card;
// a card owned more than once carries its count. It shows the rows it is given and keeps nothing.
class WorldCardInventoryOverlay final : public QWidget, public HidesWorld {
 public:
  static constexpr int kMaxWidth = 860;
  static constexpr int kMaxHeight = 620;
  static constexpr int kMargin = 24;
  static constexpr int kPadding = 16;
  static constexpr double kCornerRadius = 16;
  static constexpr double kBorderWidth = 1.2;
  static constexpr QRgb kBoxFill = 0xFF161320;
  // Black at 60 %.
  static constexpr QRgb kDim = 0x99000000;
  // A tile counts no deck against a limit it cannot reach.
  static constexpr std::int64_t kTileCopyLimit = 4;
  // What a tile's strip says under the pointer: what its click does.
  static constexpr std::string_view kTileHoverText = "Click to view";

  using OnInspect = std::function<void(const CardRef& card)>;

  WorldCardInventoryOverlay(std::vector<CollectedCard> cards, Scheduler& scheduler, std::function<void()> onClose,
                            std::function<void()> onDeckBuilder, OnInspect onInspect, QWidget* parent = nullptr);

  // "<n> card", or "<n> cards" for any other number, 0 included.
  static QString totalText(std::int64_t copies);

  // The rows as they stand now; the tiles are made afresh only when the rows changed.
  void setCards(std::vector<CollectedCard> cards);
  const std::vector<CollectedCard>& cards() const { return _cards; }
  QString shownTotal() const;
  // "No cards collected yet." while there is no card, else empty.
  QString emptyText() const;
  const std::vector<CardTile*>& tiles() const;
  // The badge of the tile at `index`, or null for a single copy.
  CollectedCountBadge* badge(std::size_t index) const;
  WorldHudButton* deckBuilderButton() const { return _deckBuilder; }
  WorldHudButton* closeButton() const { return _close; }
  QRect boxRect() const;
  QRegion worldHidden() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildBody();
  void placeBox();
  // The box's rounded edge, in the overlay's pixels, as it is drawn.
  QRectF boxOutline() const;

  std::vector<CollectedCard> _cards;
  Scheduler& _scheduler;
  std::function<void()> _onClose;
  std::function<void()> _onDeckBuilder;
  OnInspect _onInspect;
  QWidget* _box = nullptr;
  QWidget* _header = nullptr;
  QLabel* _total = nullptr;
  WorldHudButton* _deckBuilder = nullptr;
  WorldHudButton* _close = nullptr;
  QWidget* _divider = nullptr;
  QLabel* _empty = nullptr;
  QScrollArea* _scroll = nullptr;
  CollectedCardGrid* _grid = nullptr;
  bool _built = false;
  bool _pressed = false;
};

}  // namespace zv::world
