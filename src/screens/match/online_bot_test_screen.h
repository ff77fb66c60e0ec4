#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "game/ai/ai_personality.h"
#include "game/unified/game_mode_config.h"
#include "models/card_model.h"
#include "online/bot/online_bot_test_session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace zv {

class Clock;
class FrameTicker;
class FullscreenAware;
class HostPanelButton;
class HttpClient;
class InlineActionLogWidget;
class MatchScreenView;
class RouteTable;
class SnackBar;
class TapArea;
class UnifiedGameController;
class WebSocketClient;
struct ScreenContext;

namespace online_bot_test_views {
class TitleBar;
}  // namespace online_bot_test_views

// What the harness screen talks to and loads: the network and the game's catalogues in the game,
// stand-ins in tests. Anything left unset is the game's own.
struct OnlineBotTestScreenSources {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<WebSocketClient> webSockets;
  std::function<Task<std::vector<CardRef>>()> loadCards;
  std::function<Task<std::vector<AIPersonalityRef>>()> loadPersonalities;
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  // The fields' first values; unset: the development servers and the environment's secrets.
  std::optional<OnlineBotTestSettings> settings;
  // The log's time stamps; null: the process clock.
  const Clock* wallClock = nullptr;

  static OnlineBotTestScreenSources shipped(Scheduler& scheduler);
};

// The harness's side panel beside the match: its name, the red stop button and the match log.
class OnlineBotTestActionPanel final : public QWidget {
 public:
  OnlineBotTestActionPanel(UnifiedGameController& controller, FrameTicker& frames, std::function<void()> onStop,
                           QWidget* parent = nullptr);

  TapArea* stopButton() const { return _stop; }
  InlineActionLogWidget* actionLog() const { return _log; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TapArea* _stop = nullptr;
  InlineActionLogWidget* _log = nullptr;
};

// The developer screen that plays one online match between two test accounts by computer and
// shows it: a set-up page with both accounts and their computer opponents, the start's progress
// with its time-stamped log, an error page, and the match of "Bot 1 (Viewer)" with the log below.
// The harness itself is the session; the screen shows its state and hands it the fields.
class OnlineBotTestScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/online-bot-test";
  static constexpr int kLogStripHeight = 120;
  static constexpr int kLogBoxWidth = 500;
  static constexpr int kLogBoxHeight = 200;
  static constexpr int kSetupMaxWidth = 600;
  static constexpr std::int64_t kNoticeMs = 3000;

  enum class Page { loading, setup, error, match };

  explicit OnlineBotTestScreen(ScreenContext& context, OnlineBotTestScreenSources sources = {},
                               QWidget* parent = nullptr);
  OnlineBotTestScreen(const OnlineBotTestScreen&) = delete;  // the session's callbacks point at it
  OnlineBotTestScreen& operator=(const OnlineBotTestScreen&) = delete;
  // Ends the test as the stop does, without changing the page, and stops following the settings.
  ~OnlineBotTestScreen() override;

  // Adds "/online-bot-test" in debug builds; in the others the name opens nothing.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // --- The buttons ---
  void startTest();
  void stopTest();
  // The title bar's back arrow and Escape outside the match: back to the screen the harness was
  // opened from, or to the main menu.
  void leave();

  // --- What the screen shows ---
  OnlineBotTestSession& session() const { return *_session; }
  Page page() const { return _page; }
  QString titleText() const;
  QString loadingText() const;
  QString errorViewText() const;
  QLineEdit* apiUrlField() const { return _apiUrl; }
  QLineEdit* gameServerUrlField() const { return _gameServerUrl; }
  QLineEdit* usernameField(int bot) const { return bot == 1 ? _bot1User : _bot2User; }
  QLineEdit* passwordField(int bot) const { return bot == 1 ? _bot1Password : _bot2Password; }
  QComboBox* personalityList(int bot) const { return bot == 1 ? _bot1Personality : _bot2Personality; }
  HostPanelButton* startButton() const { return _start; }
  HostPanelButton* backToSetupButton() const { return _backToSetup; }
  HostPanelButton* backButton() const;
  // The loading view's box, shown while the log holds lines, and the match view's strip.
  QPlainTextEdit* loadingLogBox() const { return _loadingLog; }
  QPlainTextEdit* matchLogStrip() const { return _matchLog; }
  MatchScreenView* matchView() const;
  OnlineBotTestActionPanel* actionPanel() const;
  SnackBar* notice() const { return _notice; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _rebuild();
  void _fillSetupFields();
  void _fillPersonalityLists();
  void _showMatchView();
  void _dropMatchView();
  QWidget* _buildLoadingPage();
  QWidget* _buildSetupPage();
  QWidget* _buildErrorPage();

  ScreenContext& _context;
  OnlineBotTestScreenSources _sources;
  std::unique_ptr<OnlineBotTestSession> _session;
  std::unique_ptr<FullscreenAware> _fullscreen;
  Page _page = Page::loading;
  bool _closing = false;

  online_bot_test_views::TitleBar* _titleBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _loadingPage = nullptr;
  QLabel* _loadingText = nullptr;
  QPlainTextEdit* _loadingLog = nullptr;
  QWidget* _setupPage = nullptr;
  QLineEdit* _apiUrl = nullptr;
  QLineEdit* _gameServerUrl = nullptr;
  QLineEdit* _bot1User = nullptr;
  QLineEdit* _bot1Password = nullptr;
  QLineEdit* _bot2User = nullptr;
  QLineEdit* _bot2Password = nullptr;
  QComboBox* _bot1Personality = nullptr;
  QComboBox* _bot2Personality = nullptr;
  HostPanelButton* _start = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorLabel = nullptr;
  HostPanelButton* _backToSetup = nullptr;
  QWidget* _matchPage = nullptr;
  QPointer<MatchScreenView> _matchView;
  QPointer<OnlineBotTestActionPanel> _actionPanel;
  QPlainTextEdit* _matchLog = nullptr;
  SnackBar* _notice = nullptr;
  std::size_t _personalitiesShown = 0;
};

}  // namespace zv
