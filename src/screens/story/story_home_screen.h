#pragma once

#include <QWidget>

#include <memory>
#include <string_view>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/story/session/story_menu_rules.h"
#include "game/story/story_state.h"

namespace zv {

class FullscreenAware;
class ProgressRing;
class RouteTable;
class SnackBar;
class StoryProgressService;
struct ScreenContext;

namespace story_menu {
class MenuCard;
class MenuTopBar;
}  // namespace story_menu

// The story menu the main menu's "Story Mode" opens: Continue (the episode in progress, else the
// episode list), New Game and Load Game, over the story profile's autosave. It reads the autosave
// again whenever a screen it opened has closed, so Continue always tells the latest progress.
class StoryHomeScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/story-home";
  static constexpr int kColumnWidth = 620;
  static constexpr std::int64_t kWarningMs = 6000;

  explicit StoryHomeScreen(ScreenContext& context, QWidget* parent = nullptr);
  StoryHomeScreen(const StoryHomeScreen&) = delete;  // its tasks point at it
  StoryHomeScreen& operator=(const StoryHomeScreen&) = delete;
  ~StoryHomeScreen() override;

  // Adds "/story-home" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  bool isLoading() const { return _isLoading; }
  const StoryState& storyState() const { return _storyState; }
  bool hasProgress() const;

  story_menu::MenuTopBar* topBar() const { return _topBar; }
  story_menu::MenuCard* continueCard() const { return _continueCard; }
  story_menu::MenuCard* newGameCard() const { return _newGameCard; }
  story_menu::MenuCard* loadGameCard() const { return _loadGameCard; }
  SnackBar* notice() const { return _notice; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _refresh();
  Task<void> _continue();
  Task<void> _newGame();
  Task<void> _loadGame();
  void _showContent();
  void _start(Task<void> task, const char* what);

  ScreenContext& _context;
  StoryProgressService& _progressService;
  StoryState _storyState = StoryState::initial();
  story_menu::EpisodeTitles _episodeTitles;
  bool _isLoading = true;
  // A screen it opened is on show: the cards take no second tap meanwhile.
  bool _opening = false;

  story_menu::MenuTopBar* _topBar = nullptr;
  ProgressRing* _ring = nullptr;
  QWidget* _cards = nullptr;
  story_menu::MenuCard* _continueCard = nullptr;
  story_menu::MenuCard* _newGameCard = nullptr;
  story_menu::MenuCard* _loadGameCard = nullptr;
  SnackBar* _notice = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreenAware;
  TaskScope _tasks;
};

}  // namespace zv
