#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace zv {

class CardBrowserPanel;
class Clock;
class DatabaseHelper;
class DeckBuilderController;
class DeckDraft;
class DeckPanel;
class FrameTicker;
class FullscreenAware;
class ProgressRing;
class RouteTable;
class Scheduler;
class SnackBar;
class TapArea;
struct ScreenContext;

// The deck's badge in the top bar: its name, "<n> cards" in orange outside 60 to 100 and in green
// within, and a green check for a valid deck or an orange warning.
class DeckBadge final : public QWidget {
 public:
  static constexpr int kMaxNameWidth = 220;

  explicit DeckBadge(QWidget* parent = nullptr);

  void setDeck(QString name, std::int64_t total, bool valid);

  const QString& name() const { return _name; }
  QString countText() const;
  QColor countColor() const;
  bool isValid() const { return _valid; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString shownName() const;

  QString _name;
  std::int64_t _total = 0;
  bool _valid = false;
};

// The top bar's title: its text on one line, cut with an ellipsis when the bar runs out of room.
class DeckBuilderTitle final : public QWidget {
 public:
  DeckBuilderTitle(QString text, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  // The text as it fits now.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

// The deck builder's top bar: back, the title cut short when room runs out, the deck's badge and
// the deck actions NEW, RANDOM, LOAD, SAVE and SAVE AS.
class DeckBuilderTopBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;

  explicit DeckBuilderTopBar(QWidget* parent = nullptr);

  // The badge from the draft; no draft yet reads as an empty "New Deck". SAVE and SAVE AS work only
  // for a draft whose name is not blank.
  void showDraft(const DeckDraft* draft);

  QToolButton* backButton() const { return _back; }
  DeckBuilderTitle* title() const { return _title; }
  DeckBadge* badge() const { return _badge; }
  QPushButton* newButton() const { return _new; }
  QPushButton* randomButton() const { return _random; }
  QPushButton* loadButton() const { return _load; }
  QPushButton* saveButton() const { return _save; }
  QPushButton* saveAsButton() const { return _saveAs; }
  // Too narrow for the actions' words beside the whole title: the actions show their icons only,
  // their words in their tooltips.
  bool isCompact() const { return _compact; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitActions();

  QToolButton* _back = nullptr;
  DeckBuilderTitle* _title = nullptr;
  DeckBadge* _badge = nullptr;
  QPushButton* _new = nullptr;
  QPushButton* _random = nullptr;
  QPushButton* _load = nullptr;
  QPushButton* _save = nullptr;
  QPushButton* _saveAs = nullptr;
  int _fullActionsWidth = 0;
  bool _compact = false;
};

// The two tabs of the narrow layout, "Browse" and "Deck", with a line under the chosen one.
class DeckBuilderTabBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;

  explicit DeckBuilderTabBar(QWidget* parent = nullptr);

  int current() const { return _current; }
  void setCurrent(int index);
  TapArea* tab(int index) const;

  QSize sizeHint() const override { return {400, kHeight}; }

 Q_SIGNALS:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TapArea* _tabs[2] = {nullptr, nullptr};
  int _current = 0;
};

// The ready body: the card browser and the deck panel side by side, 3 : 2 from 1000 wide, the
// panel 300 wide from 700, and below that on the tabs "Browse" and "Deck" (Browse first).
class DeckBuilderBody final : public QWidget {
 public:
  enum class Layout { split, sidePanel, tabs };
  static constexpr int kSplitWidth = 1000;
  static constexpr int kSidePanelFromWidth = 700;
  static constexpr int kSidePanelWidth = 300;
  static constexpr int kDividerWidth = 1;

  static Layout layoutFor(int width);

  DeckBuilderBody(DeckBuilderController& controller, Scheduler& scheduler, FrameTicker& frames, SnackBar& messages,
                  QWidget* parent = nullptr);

  Layout layout() const { return _layout; }
  CardBrowserPanel* browser() const { return _browser; }
  DeckPanel* deckPanel() const { return _panel; }
  QWidget* divider() const { return _divider; }
  DeckBuilderTabBar* tabBar() const { return _tabBar; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();

  Layout _layout = Layout::split;
  CardBrowserPanel* _browser;
  DeckPanel* _panel;
  QWidget* _divider;
  DeckBuilderTabBar* _tabBar;
};

// The free deck builder on "/deck-builder": the top bar over the catalogue and the deck under
// construction, the card preview over both while one is asked for, and the flows that guard every
// step that would replace or leave unsaved work. It owns its controller, which draws random decks
// from the screen's own generator. A dialog answered after the screen has closed is dropped (no
// message, no navigation), but a storage call that a choice started runs to its end.
class DeckBuilderScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/deck-builder";
  static constexpr std::int64_t kMessageMs = 4000;

  // `database` holds the saved decks; the load dialog counts ages to `clock`'s now.
  explicit DeckBuilderScreen(ScreenContext& context, DatabaseHelper* database = nullptr, const Clock* clock = nullptr,
                             QWidget* parent = nullptr);
  DeckBuilderScreen(const DeckBuilderScreen&) = delete;  // its listeners and tasks point at it
  DeckBuilderScreen& operator=(const DeckBuilderScreen&) = delete;
  ~DeckBuilderScreen() override;

  // Adds "/deck-builder" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  DeckBuilderController& controller() const { return *_controller; }
  DeckBuilderTopBar* topBar() const { return _topBar; }
  DeckBuilderBody* body() const { return _body; }
  QWidget* loadingView() const { return _loading; }
  QWidget* failedView() const { return _failed; }
  QLabel* errorText() const { return _errorText; }
  QPushButton* retryButton() const { return _retry; }
  SnackBar* messages() const { return _messages; }
  CardPreviewOverlay* previewOverlay() const { return _preview; }
  // Which body shows now: the loading view, the failed view or the ready layout.
  QWidget* currentView() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void refreshPreview();
  void start(Task<void> flow, std::string label);
  void showMessage(const QString& text, QRgb color);
  // Runs a storage call of the controller to its end, even when the screen closes meanwhile.
  Future<bool> finishing(Task<bool> call);

  // The three-way question about unsaved work ("cancel", "discard", "save") and the two-way
  // question before replacing a saved deck.
  Future<std::optional<std::string>> askAboutUnsavedWork(const QString& title, const QString& text,
                                                         const QString& discard, const QString& save);
  Future<std::optional<bool>> askToReplace(const QString& title, const QString& text, const QString& confirm);

  Task<void> _handleSave();
  Task<void> _showSaveDialog();
  Task<void> _showLoadDialog();
  Task<void> _confirmRandomDeck();
  Task<void> _confirmNewDeck();
  Task<void> _confirmExit();

  Scheduler& _scheduler;
  FrameTicker& _frames;
  const Clock& _clock;
  std::shared_ptr<DeckBuilderController> _controller;

  DeckBuilderTopBar* _topBar = nullptr;
  QStackedLayout* _pages = nullptr;
  QWidget* _loading = nullptr;
  ProgressRing* _ring = nullptr;
  QWidget* _failed = nullptr;
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  DeckBuilderBody* _body = nullptr;
  SnackBar* _messages = nullptr;
  QPointer<CardPreviewOverlay> _preview;

  Subscription _changes;
  std::unique_ptr<FullscreenAware> _fullscreenAware;
  // Set once the screen has asked to be closed, so a second back does not close the one below.
  bool _leaving = false;
  // Declared last: the flows end before what they reach goes.
  TaskScope _tasks;
};

}  // namespace zv
