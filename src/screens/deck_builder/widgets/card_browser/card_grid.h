#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "models/card_model.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace zv {

class CardTile;
class DeckBuilderController;
class SnackBar;

// The deck builder's scrolling grid of the controller's filtered cards, in their order. Only the
// rows in view have tiles; a tap adds a copy (a refusal says so on the screen's message bar), a
// right-click or a long press asks for the card's preview. With nothing to show it says why, and
// offers to clear the filters when they are the reason.
class CardGrid final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumnWidth = 160;
  static constexpr int kMinColumns = 2;
  static constexpr int kMaxColumns = 6;
  // A cell's width over its height.
  static constexpr double kCellAspect = 0.72;
  static constexpr int kPadding = 8;
  static constexpr int kSpacing = 8;
  static constexpr std::int64_t kRefusalMs = 1000;

  // Columns for a grid `width` wide: one per 160, rounded down, kept within 2 to 6.
  static int columnsFor(int width);

  // Follows `controller` while it lives; refusals go to `messages`, long presses are timed on
  // `scheduler`.
  CardGrid(DeckBuilderController& controller, Scheduler& scheduler, SnackBar& messages, QWidget* parent = nullptr);

  int columns() const { return _columns; }
  QSizeF cellSize() const;
  QScrollArea* scrollArea() const { return _scroll; }
  // The empty view, shown instead of the grid while there are no filtered cards.
  QWidget* emptyView() const { return _empty; }
  // The tiles built now, by their place in the filtered cards.
  const std::map<int, CardTile*>& builtTiles() const { return _tiles; }
  CardTile* tileAt(int index) const;

  // Rereads the controller: a new list of cards rebuilds the tiles in view, a deck edit only
  // their counts.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOutCanvas();
  void buildRowsInView();
  CardTile* buildTile(int index);
  void dropTiles();
  void onTileTapped(const CardRef& card);

  DeckBuilderController& _controller;
  Scheduler& _scheduler;
  SnackBar& _messages;
  Subscription _listener;

  QScrollArea* _scroll = nullptr;
  QWidget* _canvas = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyText = nullptr;
  QPushButton* _clearFilters = nullptr;

  std::vector<CardRef> _cards;
  int _columns = kMinColumns;
  std::map<int, CardTile*> _tiles;
};

}  // namespace zv
