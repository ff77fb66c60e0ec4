#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/subscription.h"
#include "widgets/tap_area.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zv {

class DeckBuilderController;
struct CardFilters;

// A drop-down of the card browser: a pill that shows its label or its choice and opens the list
// of choices below it. With a first choice of none ("All Types") it is a filter: while none is
// chosen it shows its label, otherwise the choice, drawn highlighted. Without one (the sort key)
// it always shows the choice.
class BrowserDropdown final : public TapArea {
  Q_OBJECT

 public:
  BrowserDropdown(QString label, QStringList options, bool firstIsNone, QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  const QStringList& options() const { return _options; }
  int currentIndex() const { return _current; }
  // Shows a choice without reporting it (the filters changed elsewhere).
  void setCurrentIndex(int index);
  QString shownText() const;
  bool isHighlighted() const { return _firstIsNone && _current > 0; }

  // Opens the list of choices under the pill; the list closes on a choice or a click elsewhere.
  void openList();
  // The open list, or null.
  QWidget* list() const { return _list; }
  // As the player picking the choice at `index`: closes the list and reports it.
  void choose(int index);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QStringList _options;
  bool _firstIsNone;
  int _current = 0;
  QPointer<QWidget> _list;
};

// A sort key of the filter bar's sort row: highlighted, with the direction's arrow, while it is
// the current key.
class SortButton final : public TapArea {
  Q_OBJECT

 public:
  SortButton(QString label, std::string key, QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  const std::string& key() const { return _key; }
  bool isCurrent() const { return _current; }
  bool isAscending() const { return _ascending; }
  void setSort(const std::string& currentKey, bool ascending);
  // "arrow_upward" or "arrow_downward" while current, else empty.
  std::string_view arrowIcon() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  std::string _key;
  bool _current = false;
  bool _ascending = true;
};

// The card browser's filter bar: the search field (per keystroke), the five filter drop-downs with
// the "Clear Filters" chip while any filter is set, and the sort row. It always shows the
// controller's filters: clearing them anywhere empties its search field too.
class CardFilterBar final : public QWidget {
  Q_OBJECT

 public:
  // One drop-down's choices: the value each stands for (none clears the filter) and its label.
  struct FilterChoice {
    std::optional<std::string> value;
    QString label;
  };
  struct FilterTable {
    QString label;
    std::vector<FilterChoice> choices;
    // The value the filters hold now, as a choice's value (the cost as its digits).
    std::function<std::optional<std::string>(const CardFilters&)> current;
    std::function<void(DeckBuilderController&, const std::optional<std::string>&)> apply;
  };
  // "Type", "Karma", "Suit", "Cost" and "Rarity", in order.
  static const std::vector<FilterTable>& filterTables();
  struct SortKey {
    QString label;
    std::string key;
  };
  // "Cost", "Name", "Type" and "Rarity", as the sort row and the header's drop-down offer them.
  static const std::vector<SortKey>& sortKeys();

  static constexpr const char* kSearchHint = "Search cards by name or description...";

  explicit CardFilterBar(DeckBuilderController& controller, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return _search; }
  // The field's clear button, shown while it holds text.
  QToolButton* clearSearchButton() const { return _clearSearch; }
  // The drop-down labelled `label`, or null.
  BrowserDropdown* dropdown(const QString& label) const;
  QPushButton* clearFiltersChip() const { return _clearFilters; }
  const std::vector<SortButton*>& sortButtons() const { return _sortButtons; }
  QLabel* countLabel() const { return _count; }
  // Whether the drop-downs stand on the search field's row, which a bar wide enough for both
  // does, so the grid under it keeps the height of a row of cards.
  bool filtersBesideSearch() const { return _filtersBeside; }

  // Rereads the controller's filters and count.
  void refresh();
  // The sort row's rule: the current key flips the direction, another key starts ascending.
  void _handleSortTap(const std::string& key);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeFilters();

  DeckBuilderController& _controller;
  Subscription _listener;
  QLineEdit* _search = nullptr;
  QToolButton* _clearSearch = nullptr;
  std::vector<BrowserDropdown*> _dropdowns;
  QPushButton* _clearFilters = nullptr;
  std::vector<SortButton*> _sortButtons;
  QLabel* _count = nullptr;
  QVBoxLayout* _column = nullptr;
  QHBoxLayout* _searchRow = nullptr;
  QWidget* _filterRow = nullptr;
  bool _filtersBeside = false;
};

}  // namespace zv
