#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/story/story_state.h"
#include "services/story_loader_service.h"

class QScrollArea;

namespace zv {

class FullscreenAware;
class HostPanelButton;
class Localization;
class RouteTable;
class SnackBar;
class StoryProgressService;
struct ScreenContext;

namespace story_menu {
class EpisodeCard;
class MenuTopBar;
}  // namespace story_menu

// The episode list the main menu's "Story Demo" opens, always on the demo profile: every episode
// with its status and play count, to start, replay or (for a completed first episode) skip into
// its battle. A demo build lists only the demo episodes and ends with the full game's footer. Its
// first load in a run also applies the developer launch settings of a debug build.
class StoryModeScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/story-mode";
  static constexpr int kColumnWidth = 760;
  static constexpr std::int64_t kLockedNoticeMs = 4000;
  static constexpr std::int64_t kWarningMs = 6000;

  enum class View { loading, error, empty, list };

  explicit StoryModeScreen(ScreenContext& context, QWidget* parent = nullptr);
  StoryModeScreen(const StoryModeScreen&) = delete;  // its tasks point at it
  StoryModeScreen& operator=(const StoryModeScreen&) = delete;
  ~StoryModeScreen() override;

  // Adds "/story-mode" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);
  // Tests: the launch settings apply again on the next first load.
  static void resetDevAutoLaunchForTesting();

  View view() const;
  const std::optional<std::string>& error() const { return _error; }
  const StoryState& storyState() const { return _storyState; }
  // The episodes listed, in their order; empty until loaded.
  std::vector<std::string> episodeIds() const;
  const std::vector<story_menu::EpisodeCard*>& episodeCards() const { return _cards; }
  story_menu::EpisodeCard* card(std::string_view episodeId) const;
  story_menu::MenuTopBar* topBar() const { return _topBar; }
  HostPanelButton* retryButton() const { return _retry; }
  // The demo build's footer; null when it is not shown.
  QWidget* demoFooter() const { return _footer; }
  QScrollArea* scrollArea() const { return _scroll; }
  SnackBar* notice() const { return _notice; }

  // What a tap on a card and its long press do.
  void playEpisode(const std::string& episodeId, bool skipDialogue = false);
  void showEpisodeOptions(const std::string& episodeId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _loadData();
  Task<void> _refreshProgress();
  Task<void> _maybeDevAutoLaunch();
  Task<void> _playEpisode(StoryEpisodeRef episode, bool skipDialogue);
  Task<void> _showEpisodeOptions(StoryEpisodeRef episode);
  Task<void> _openSaves();
  StoryEpisodeRef _episode(std::string_view id) const;
  void _showLoadWarning();
  void _rebuild();
  QWidget* _buildHeader(QWidget* parent);
  QWidget* _buildDemoFooter(QWidget* parent);
  QWidget* _buildStatusPage(std::string_view icon, const QString& title, const QString& text, QWidget* parent);
  QString _text(std::string_view key) const;

  ScreenContext& _context;
  const Localization& _texts;
  StoryProgressService& _progressService;
  std::optional<std::vector<StoryEpisodeRef>> _episodes;
  StoryState _storyState = StoryState::initial();
  bool _isLoading = true;
  std::optional<std::string> _error;
  bool _opening = false;

  story_menu::MenuTopBar* _topBar = nullptr;
  QScrollArea* _scroll = nullptr;
  std::vector<story_menu::EpisodeCard*> _cards;
  HostPanelButton* _retry = nullptr;
  QWidget* _footer = nullptr;
  SnackBar* _notice = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreenAware;
  TaskScope _tasks;
};

}  // namespace zv
