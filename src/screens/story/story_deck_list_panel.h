#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/story/session/story_deck_builder_model.h"
#include "widgets/tap_area.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class DeckDraft;

// One card of the story deck list: its cost on a round badge in the card's karma colour, its
// name cut to one line, "×<count>" and a remove mark. A click removes one copy.
class StoryDeckListRow final : public TapArea {
 public:
  static constexpr int kHeight = 34;

  StoryDeckListRow(StoryDeckRow row, QWidget* parent);

  const StoryDeckRow& row() const { return _row; }
  QString nameText() const;
  QString countText() const;

  QSize sizeHint() const override { return {260, kHeight}; }
  QSize minimumSizeHint() const override { return {120, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  StoryDeckRow _row;
  bool _hovered = false;
};

// The cards of the story deck being edited, by cost then name, under the header "Your Deck" with
// "Clear" while the deck holds cards. It keeps nothing of its own: the screen hands it the draft
// again after every change.
class StoryDeckListPanel final : public QWidget {
  Q_OBJECT

 public:
  // White karma amber, black violet, anything else grey.
  static QColor karmaColor(std::string_view karma);

  StoryDeckListPanel(const DeckDraft& draft, std::function<void(const std::string&)> onRemove,
                     std::function<void()> onClear, QWidget* parent = nullptr);

  void setDraft(const DeckDraft& draft);

  const std::vector<StoryDeckListRow*>& rows() const { return _rows; }
  QPushButton* clearButton() const { return _clear; }
  // "Tap cards to add them." while the deck is empty.
  QLabel* emptyText() const { return _empty; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(const std::string&)> _onRemove;
  std::function<void()> _onClear;
  QPushButton* _clear = nullptr;
  QLabel* _empty = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listLayout = nullptr;
  std::vector<StoryDeckListRow*> _rows;
};

}  // namespace zv
