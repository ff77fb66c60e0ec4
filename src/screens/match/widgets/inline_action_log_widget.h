#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "game/log/game_action_log.h"
#include "models/card_model.h"
#include "widgets/tap_area.h"

class QScrollArea;

namespace zv {

class ActionLogLines;
class MatchGameplayState;
class FrameTicker;

// A log line's mark: its icon and the log's colour of the line.
struct ActionLogCategoryLook {
  std::string_view icon;
  QColor color;
};
ActionLogCategoryLook actionLogCategoryLook(const GameAction& action);

// A card a log line names, as a small picture: its art cropped to fill, or its first letter when it
// has none. Resting the pointer on it names the card after a moment; a tap shows the card in the
// info panel.
class CardThumbnail final : public TapArea {
 public:
  static constexpr int kWidth = 22;
  static constexpr int kHeight = 30;
  static constexpr std::int64_t kNameDelayMs = 400;

  // The scheduler times the name's delay.
  CardThumbnail(CardRef card, MatchGameplayState& gameplayState, Scheduler& scheduler, QWidget* parent = nullptr);

  const CardRef& card() const { return _card; }
  bool hasArt() const { return !_art.isNull(); }
  // The first character of the card's name, "?" for an empty one.
  QString fallbackText() const;
  // The pointer rests on the picture and the name is not shown yet.
  bool isNamePending() const { return _nameTimer.isActive(); }
  bool isNameShown() const { return _nameShown; }

  QSize sizeHint() const override { return {kWidth + 2, kHeight + 2}; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showName();
  void dropName();

  CardRef _card;
  QImage _art;
  Scheduler& _scheduler;
  Timer _nameTimer;
  QPoint _pointer;
  bool _nameShown = false;
};

// One line of the log: the side's bar, the category mark, the message with its details, and the
// pictures of the cards it concerns.
class InlineActionLogEntry final : public QWidget {
 public:
  InlineActionLogEntry(const GameAction& action, MatchGameplayState& gameplayState, Scheduler& scheduler,
                       QWidget* parent = nullptr);

  const GameAction& action() const { return _action; }
  // The pictures at the end of the first row, and those on the indented row under it.
  const std::vector<CardThumbnail*>& rowThumbnails() const { return _rowThumbnails; }
  const std::vector<CardThumbnail*>& listThumbnails() const { return _listThumbnails; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GameAction _action;
  std::vector<CardThumbnail*> _rowThumbnails;
  std::vector<CardThumbnail*> _listThumbnails;
};

// The small match log of the action panel: every line of the match's log, newest at the bottom,
// following the log as it grows (a new line scrolls the list to the end 50 ms later, once it is
// laid out). A tap on a card picture shows that card in the info panel.
class InlineActionLogWidget final : public QWidget {
 public:
  static constexpr std::int64_t kScrollDelayMs = 50;
  static constexpr std::int64_t kScrollMs = 200;

  // The log, the selection state and the frame ticker outlive the widget.
  InlineActionLogWidget(GameActionLog& actionLog, MatchGameplayState& gameplayState, FrameTicker& frames,
                        QWidget* parent = nullptr);
  ~InlineActionLogWidget() override;

  // The host built it again with another log: the subscription moves to it.
  void setActionLog(GameActionLog& actionLog);

  int lastActionCount() const { return _lastActionCount; }
  int entryCount() const;
  InlineActionLogEntry* entry(int index) const;
  QScrollArea* list() const { return _list; }
  bool isScrollPending() const { return _scrollTimer.isActive() || _scrolling; }
  // The list is moving to its end now (the delay before it is over).
  bool isScrolling() const { return _scrolling; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _onActionLogChanged();
  void _scrollToBottom();
  void rebuildEntries(const std::vector<GameAction>& actions);
  // Lets every line go, for a log shown afresh.
  void dropEntries();
  void onFrame();
  void layOut();

  GameActionLog* _actionLog;
  MatchGameplayState& _gameplayState;
  FrameTicker& _frames;
  Subscription _logListener;
  int _lastActionCount = 0;

  QScrollArea* _list = nullptr;
  ActionLogLines* _lines = nullptr;

  Timer _scrollTimer;
  AnimationDriver _scrollDriver;
  bool _scrolling = false;
  int _scrollFrom = 0;
  // The list was scrolled to its end and the player has not scrolled away since.
  bool _atEnd = false;
  bool _keepingEnd = false;
  Subscription _frame;
};

}  // namespace zv
