#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/subscription.h"
#include "game/deck/deck_draft.h"
#include "widgets/tap_area.h"

class QVBoxLayout;

namespace zv {

class DeckBuilderController;

namespace deck_panel {
class PanelIconButton;
class PanelTextButton;
}  // namespace deck_panel

// The cards of one type in the deck, in the order the list shows them.
struct DeckCardGroup {
  std::string type;
  std::vector<std::pair<CardRef, std::int64_t>> entries;
  std::int64_t total = 0;
};

// What the rows of the list ask for, by card.
struct DeckListActions {
  std::function<void(const std::string& cardId)> remove;
  std::function<void(const std::string& cardId)> removeAll;
  std::function<void(const CardRef& card)> preview;
};

// One card of the deck: its cost, karma dot, name and copies, a remove button and, while the
// pointer is over a row of more than one copy, a remove-all button. A tap anywhere else previews
// the card. The hover flag is the only state any view of the panel keeps.
class DeckCardEntry final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 38;

  DeckCardEntry(CardRef card, std::int64_t count, bool canRemoveAll, QWidget* parent = nullptr);

  void setCount(std::int64_t count, bool canRemoveAll);

  const CardRef& card() const { return _card; }
  std::int64_t count() const { return _count; }
  bool isHovered() const { return _isHovered; }
  // Shown only while hovered and given a remove-all action.
  bool showsRemoveAll() const { return _isHovered && _canRemoveAll; }
  deck_panel::PanelIconButton* removeButton() const { return _remove; }
  deck_panel::PanelIconButton* removeAllButton() const { return _removeAll; }
  // "Remove all <n> copies".
  QString removeAllTooltip() const;
  // Grey 700 while hovered, grey 800 otherwise.
  QColor groundColor() const;

  // What the pointer's enter and exit do.
  void setHovered(bool hovered);

  QSize sizeHint() const override { return {260, kHeight}; }
  QSize minimumSizeHint() const override { return {0, kHeight}; }

 Q_SIGNALS:
  void removeRequested();
  void removeAllRequested();
  void previewRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void placeButtons();

  CardRef _card;
  std::int64_t _count;
  bool _canRemoveAll;
  bool _isHovered = false;
  deck_panel::PanelIconButton* _removeAll;
  deck_panel::PanelIconButton* _remove;
};

// One type's group: a tinted strip with the type's icon, label and total, over its rows.
// Only a row of more than one copy is given the remove-all action.
class CardTypeGroupView final : public QWidget {
 public:
  static constexpr int kStripHeight = 30;

  CardTypeGroupView(std::string type, DeckListActions actions, QWidget* parent = nullptr);

  // Shows the group's entries, keeping the row (and its hover) of a card that stays.
  void setGroup(const DeckCardGroup& group);

  const std::string& type() const { return _type; }
  std::int64_t total() const { return _total; }
  // The rows in display order.
  const std::vector<DeckCardEntry*>& rows() const { return _rows; }
  DeckCardEntry* row(const std::string& cardId) const;

  // "Units", "Spells", "Sockets", "Equipment", or the type in capitals.
  static QString typeLabel(std::string_view type);
  // Blue, purple, cyan and orange in shade 300, grey for any other type.
  static QColor typeColor(std::string_view type);
  static std::string_view typeIcon(std::string_view type);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _type;
  DeckListActions _actions;
  std::int64_t _total = 0;
  QVBoxLayout* _column;
  std::vector<DeckCardEntry*> _rows;
};

// The deck's cards grouped by type in a bordered box: units, spells, sockets and equipment, then
// any other type in the order its first card entered the deck; within a group by cost, then by
// name in code-unit order. A title row with "Clear All" (behind a confirmation) heads the groups;
// an empty deck, or one whose ids the pool does not know, shows the empty state instead.
class DeckList final : public QWidget {
 public:
  static constexpr int kTitleHeight = 32;

  explicit DeckList(DeckBuilderController& controller, QWidget* parent = nullptr);

  void setDraft(const DeckDraft& draft);

  // The groups of the draft that have entries, in display order; ids outside the pool are left out.
  static std::vector<DeckCardGroup> groupCards(const DeckDraft& draft);

  bool showsEmptyState() const { return _empty; }
  const std::vector<CardTypeGroupView*>& groups() const { return _groups; }
  CardTypeGroupView* group(std::string_view type) const;
  DeckCardEntry* row(const std::string& cardId) const;
  // Present while the deck holds a copy and a group shows.
  deck_panel::PanelTextButton* clearAllButton() const { return _clearAll; }

  // "Clear All": asks "Clear All Cards?" and clears the deck's cards only on "Clear All".
  void confirmClearDeck();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeTitle();
  DeckListActions actions();

  DeckBuilderController& _controller;
  bool _empty = true;
  QVBoxLayout* _column;
  QWidget* _emptyState;
  deck_panel::PanelTextButton* _clearAll;
  std::vector<CardTypeGroupView*> _groups;
  std::map<std::string, CardTypeGroupView*, std::less<>> _groupsByType;
  // The open confirmation's answer, withdrawn when the list goes first.
  Subscription _pendingClear;
};

}  // namespace zv
