#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "data/saved_deck.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

class QLabel;
class QStackedWidget;

namespace zv {

class GameManager;
class RouteTable;
class Scheduler;
class SnackBar;
struct ScreenContext;

namespace gameplay_views {
class ActionBar;
class BoardView;
class HandView;
class InfoBar;
class TitleBar;
}  // namespace gameplay_views

// Where the prototype board finds the newest saved deck and its cards: the local database and the
// card catalogue over it in the game, fixtures in tests.
struct GameplaySources {
  // Saved deck rows, newest update first.
  std::function<Task<std::vector<Json>>()> decks;
  std::function<Task<std::optional<SavedDeck>>(std::string deckName)> deck;
  // Null for an id the catalogue lacks.
  std::function<Task<CardRef>(std::string cardId)> card;

  static GameplaySources shipped();
};

// The early board prototype: one match of the newest saved deck against itself, driven straight
// through its `GameManager` with no match controller. It shows the top-left 9 × 9 cells of the
// board, both players' bars, the current player's hand and an action bar, and hands every tap to
// the engine, showing its refusals. It never starts the turn loop or plays the set-up, so the match
// stays where initialisation leaves it and the engine's checks decide what each tap achieves.
class GameplayScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/gameplay";
  static constexpr int kBoardCells = 9;
  static constexpr std::int64_t kNoticeMs = 2000;

  // Without a seed the match draws one from the scheduler's clock, and logs it.
  explicit GameplayScreen(ScreenContext& context, GameplaySources sources = GameplaySources::shipped(),
                          std::optional<std::uint64_t> seed = std::nullopt, QWidget* parent = nullptr);
  GameplayScreen(const GameplayScreen&) = delete;  // its match and tasks point at it
  GameplayScreen& operator=(const GameplayScreen&) = delete;
  // Disposes of the match.
  ~GameplayScreen() override;

  // Adds "/gameplay" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // "Mulligan Phase", "Main Phase" …: the action bar's phase label.
  static QString phaseLabel(GamePhase phase);
  // The karma colour of a card's frame: "white" amber, "black" deep purple, "neutral" grey, any
  // other blue.
  static QColor karmaColor(std::string_view karma);

  // One board cell as shown: its position, the unit the match holds there, and its colour.
  struct CellView {
    Position position;
    UnitRef unit;
    QColor color;
  };
  // The 81 cells in reading order (cell i is row i div 9, column i mod 9).
  std::vector<CellView> shownCells() const;

  // The player's taps, as the board, the hand and the action bar hand them on.
  void tapCell(const Position& position);
  void tapHandCard(std::size_t index);
  void toggleMoveMode();
  void toggleAttackMode();
  void endTurn();

  // The screen's state.
  bool isLoading() const { return _loading; }
  const std::optional<QString>& errorText() const { return _errorText; }
  GameManager& gameManager() const { return *_gameManager; }
  const UnitRef& selectedUnit() const { return _selectedUnit; }
  const CardRef& selectedHandCard() const { return _selectedHandCard; }
  bool isMoveMode() const { return _moveMode; }
  bool isAttackMode() const { return _attackMode; }
  std::uint64_t matchSeed() const { return _seed; }

  // The parts, for tests and the review pictures.
  QString titleText() const;
  QString flowBadgeText() const;
  QString actionBarPhaseText() const;
  // The buttons the action bar shows now, in order, with whether each is enabled.
  std::vector<std::pair<QString, bool>> actionButtons() const;
  // The texts of a side's info bar chips: the champion's hit points ("27/30", only while the
  // champion is on the board), the deck's and the hand's card counts.
  std::vector<QString> infoChips(Player player) const;
  SnackBar* notice() const { return _notice; }
  QWidget* backToMenuButton() const { return _backButton; }

 private:
  Task<void> _initializeGame();
  void _onCellTap(const Position& position, const UnitRef& unit);
  void _showError(const QString& text);
  void _showPage();
  void _refresh();
  QWidget* _buildLoadingPage();
  QWidget* _buildErrorPage();
  QWidget* _buildMatchPage();

  GameplaySources _sources;
  std::unique_ptr<GameManager> _gameManager;
  std::uint64_t _seed = 0;
  bool _loading = true;
  std::optional<QString> _errorText;
  UnitRef _selectedUnit;
  CardRef _selectedHandCard;
  bool _moveMode = false;
  bool _attackMode = false;

  gameplay_views::TitleBar* _titleBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _errorPage = nullptr;
  QWidget* _matchPage = nullptr;
  QLabel* _errorLabel = nullptr;
  QWidget* _backButton = nullptr;
  gameplay_views::InfoBar* _player2Bar = nullptr;
  gameplay_views::BoardView* _board = nullptr;
  gameplay_views::InfoBar* _player1Bar = nullptr;
  gameplay_views::HandView* _hand = nullptr;
  gameplay_views::ActionBar* _actionBar = nullptr;
  SnackBar* _notice = nullptr;

  TaskScope _tasks;
};

}  // namespace zv
