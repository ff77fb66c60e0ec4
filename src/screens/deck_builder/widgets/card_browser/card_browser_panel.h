#pragma once

#include <QWidget>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"

class QLabel;
class QToolButton;

namespace zv {

class BrowserDropdown;
class CardFilterBar;
class CardGrid;
class DeckBuilderController;
class SnackBar;

// The deck builder's catalogue: the filter bar, a header line (the number of cards, how to see a
// card's details, the sort key and its direction) and the grid of cards filling the rest. It only
// shows the controller's state and asks the controller for every change.
class CardBrowserPanel final : public QWidget {
  Q_OBJECT

 public:
  // Messages go to the screen's bar `messages`; long presses are timed on `scheduler`.
  CardBrowserPanel(DeckBuilderController& controller, Scheduler& scheduler, SnackBar& messages,
                   QWidget* parent = nullptr);

  CardFilterBar* filterBar() const { return _filterBar; }
  CardGrid* grid() const { return _grid; }
  QLabel* headerCount() const { return _count; }
  BrowserDropdown* sortDropdown() const { return _sortDropdown; }
  QToolButton* directionButton() const { return _direction; }

  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DeckBuilderController& _controller;
  Subscription _listener;
  CardFilterBar* _filterBar = nullptr;
  CardGrid* _grid = nullptr;
  QLabel* _count = nullptr;
  BrowserDropdown* _sortDropdown = nullptr;
  QToolButton* _direction = nullptr;
};

}  // namespace zv
