#pragma once

#include <QWidget>

#include <optional>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "navigation/page_route.h"

class QLabel;

namespace zv {

class HostPanelButton;
class ProgressRing;
class StoryProgressService;
struct ScreenContext;

namespace story_menu {
class MenuTopBar;
}  // namespace story_menu

// Starts the story afresh: it tells whether an autosave would be replaced, asks before replacing
// one, resets the story profile's progress and gives its place to the first episode.
class NewGameScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumnWidth = 560;

  explicit NewGameScreen(ScreenContext& context, QWidget* parent = nullptr);
  NewGameScreen(const NewGameScreen&) = delete;  // its tasks point at it
  NewGameScreen& operator=(const NewGameScreen&) = delete;
  ~NewGameScreen() override;

  // Opens the screen over the one that holds `from`; none without a navigator.
  static std::optional<Future<RouteResult>> open(QWidget* from, ScreenContext& context);

  bool isLoading() const { return _isLoading; }
  bool hasSavedProgress() const { return _hasSavedProgress; }
  story_menu::MenuTopBar* topBar() const { return _topBar; }
  // The red card shown when an autosave would be replaced.
  QWidget* warningCard() const { return _warning; }
  HostPanelButton* beginButton() const { return _begin; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _check();
  Task<void> _beginStory();
  void _showContent();

  ScreenContext& _context;
  StoryProgressService& _progressService;
  bool _hasSavedProgress = false;
  bool _isLoading = true;
  bool _starting = false;

  story_menu::MenuTopBar* _topBar = nullptr;
  ProgressRing* _ring = nullptr;
  QWidget* _column = nullptr;
  QWidget* _warning = nullptr;
  HostPanelButton* _begin = nullptr;
  TaskScope _tasks;
};

}  // namespace zv
