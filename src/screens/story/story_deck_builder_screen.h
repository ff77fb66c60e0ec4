#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/story/session/story_deck_builder_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace zv {

class CardPreviewOverlay;
class CardTile;
class FlowLayout;
class RouteTable;
class Scheduler;
class SnackBar;
class StoryDeckListPanel;
class TapArea;
struct ScreenContext;

// One saved story deck on the saved decks bar: its name (a click loads it), highlighted green with
// a star while it is the active deck, else with "Set active"; and "Delete".
class StoryDeckChip final : public QWidget {
  Q_OBJECT

 public:
  StoryDeckChip(QString name, bool active, QWidget* parent = nullptr);

  const QString& name() const { return _name; }
  bool isActive() const { return _active; }
  TapArea* nameArea() const { return _nameArea; }
  // Null on the active deck's chip.
  QToolButton* setActiveButton() const { return _setActive; }
  QToolButton* deleteButton() const { return _delete; }

 Q_SIGNALS:
  void loadAsked();
  void setActiveAsked();
  void deleteAsked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  bool _active;
  TapArea* _nameArea = nullptr;
  QToolButton* _setActive = nullptr;
  QToolButton* _delete = nullptr;
};

// The browser's scrolling grid of card tiles, each at most 132 wide with 8 between them; only the
// rows in view have tiles.
class StoryCardGrid final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxTileWidth = 132;
  static constexpr int kGap = 8;
  // A tile's width over its height.
  static constexpr double kTileAspect = 0.66;

  // As many columns as tiles of at most 132 fit across `width` with their gaps.
  static int columnsFor(int width);

  StoryCardGrid(StoryDeckBuilderModel& model, Scheduler& scheduler, QWidget* parent = nullptr);

  void setCards(std::vector<CardRef> cards);
  // The counts of the tiles in view, after a deck edit.
  void refreshCounts();

  int columns() const { return _columns; }
  QSizeF tileSize() const;
  const std::vector<CardRef>& cards() const { return _cards; }
  const std::map<int, CardTile*>& builtTiles() const { return _tiles; }
  QScrollArea* scrollArea() const { return _scroll; }

 Q_SIGNALS:
  void addAsked(CardRef card);
  void previewAsked(CardRef card);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOut();
  void buildRowsInView();
  void dropTiles();
  QRect cellRect(int index) const;

  StoryDeckBuilderModel& _model;
  Scheduler& _scheduler;
  QScrollArea* _scroll = nullptr;
  QWidget* _canvas = nullptr;
  std::vector<CardRef> _cards;
  int _columns = 1;
  std::map<int, CardTile*> _tiles;
};

// The story world's deck builder, pushed by the world map's card inventory with the catalogue and
// the owned ids: up to five named story decks built only from collected cards, one of them the
// active deck that world duels play. Saves, deletions and the active deck are stored as they
// happen; edits not saved are dropped on leaving. Layout from the top: the title with "<n> / 60",
// the name field with "Save", the saved decks, the champion, castle and relic pickers, the deck
// rules' status, and the browser beside the deck list (above 720 wide) or under it.
class StoryDeckBuilderScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/story-deck-builder";
  static constexpr std::int64_t kMessageMs = 1500;
  // Up to this width the deck list is a band over the browser.
  static constexpr int kNarrowUpToWidth = 720;
  static constexpr int kListWidth = 300;
  static constexpr int kListBandHeight = 190;

  // `storage` holds the story decks; the game's database and preferences when null.
  StoryDeckBuilderScreen(ScreenContext& context, StoryDeckBuilderInputs inputs, StoryDeckStorage* storage = nullptr,
                         QWidget* parent = nullptr);
  StoryDeckBuilderScreen(const StoryDeckBuilderScreen&) = delete;  // its listeners and tasks point at it
  StoryDeckBuilderScreen& operator=(const StoryDeckBuilderScreen&) = delete;
  ~StoryDeckBuilderScreen() override;

  // Adds "/story-deck-builder", opened with a `StoryDeckBuilderInputs` (an empty pool without one).
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  StoryDeckBuilderModel& model() const { return *_model; }
  bool isWide() const { return _wide; }
  QToolButton* backButton() const { return _back; }
  QLabel* countLabel() const { return _count; }
  QLineEdit* nameField() const { return _nameField; }
  QPushButton* saveButton() const { return _saveButton; }
  QWidget* savedDecksBar() const { return _savedBar; }
  std::vector<StoryDeckChip*> chips() const;
  QComboBox* championPicker() const { return _champion; }
  QComboBox* castlePicker() const { return _castle; }
  QComboBox* relicPicker() const { return _relic; }
  QLabel* statusLine() const { return _status; }
  std::vector<TapArea*> filterChips() const { return _filterChips; }
  StoryCardGrid* grid() const { return _grid; }
  QLabel* emptyBrowserText() const { return _emptyBrowser; }
  QWidget* browser() const { return _browser; }
  StoryDeckListPanel* deckList() const { return _deckList; }
  SnackBar* messages() const { return _messages; }
  CardPreviewOverlay* previewOverlay() const { return _preview; }

  // A note at the bottom of the screen for 1.5 s.
  void showMessage(const std::string& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void refreshChips();
  void refreshPickers();
  void refreshPreview();
  void arrangeBody();
  void start(Task<void> flow, std::string label);
  void addCard(const CardRef& card);

  // Runs a storage step to its end even when the screen closes meanwhile (what it stores stays
  // stored); its message shows only while the screen is there.
  void finish(Task<std::optional<std::string>> step, std::string label);

  Task<void> _open();
  void _load(std::string name);
  void _save();
  void _delete(std::string name);
  void _setActive(std::string name);

  Scheduler& _scheduler;
  std::shared_ptr<StoryDeckStorage> _storage;
  std::shared_ptr<StoryDeckBuilderModel> _model;

  QToolButton* _back = nullptr;
  QLabel* _count = nullptr;
  QLineEdit* _nameField = nullptr;
  QPushButton* _saveButton = nullptr;
  QWidget* _savedBar = nullptr;
  FlowLayout* _savedLayout = nullptr;
  std::vector<StoryDeckChip*> _chips;
  std::vector<std::string> _shownNames;
  std::optional<std::string> _shownActive;
  QComboBox* _champion = nullptr;
  QComboBox* _castle = nullptr;
  QComboBox* _relic = nullptr;
  QLabel* _status = nullptr;
  QWidget* _body = nullptr;
  QWidget* _browser = nullptr;
  std::vector<TapArea*> _filterChips;
  StoryCardGrid* _grid = nullptr;
  QLabel* _emptyBrowser = nullptr;
  StoryDeckListPanel* _deckList = nullptr;
  SnackBar* _messages = nullptr;
  QPointer<CardPreviewOverlay> _preview;
  bool _wide = true;

  Subscription _changes;
  // Declared last: the flows end before what they reach goes.
  TaskScope _tasks;
};

}  // namespace zv
