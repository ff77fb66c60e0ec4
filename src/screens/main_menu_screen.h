#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "match_setup/game_mode_dialog_state.h"
#include "match_setup/game_mode_selection.h"
#include "menus/main_menu_items.h"

namespace zv {

class FrameTicker;
class FullscreenAware;
class Localization;
class RouteTable;
struct ScreenContext;

namespace main_menu {
class AudioToggleView;
class BackPillView;
class DividerView;
class FooterView;
class MenuButtonView;
class MenuHeader;
class SmallButtonView;
}  // namespace main_menu

// The hub of the game: the buttons of the build's app mode, each opening one mode's screen, the
// developer section in debug builds, two mute toggles and "Return to Stars" back to the splash.
// Its parts rise in on entry and fade out on the way back to the splash. A button whose screen is
// not built yet opens nothing.
class MainMenuScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/main-menu";
  static constexpr std::string_view kSplashRoute = "/splash";
  static constexpr std::int64_t kEntryMs = 1400;
  static constexpr std::int64_t kAmbientMs = 4000;
  static constexpr std::int64_t kBackgroundMs = 8000;
  static constexpr std::int64_t kExitMs = 800;
  static constexpr std::int64_t kSplashDelayMs = 400;

  // `dialogSources` is where the game mode dialog reads its decks and opponents.
  MainMenuScreen(ScreenContext& context, GameModeDialogSources dialogSources = GameModeDialogSources::shipped(),
                 QWidget* parent = nullptr);
  MainMenuScreen(const MainMenuScreen&) = delete;  // its drivers and tasks point at it
  MainMenuScreen& operator=(const MainMenuScreen&) = delete;
  ~MainMenuScreen() override;

  // Adds "/main-menu" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  bool isExiting() const { return _isExiting; }
  const MainMenuLayout& layout() const { return _layout; }

  // The entry and exit values now.
  double logoFade() const;
  double logoScale() const;
  double titleFade() const;
  double titleSlide() const;
  double buttonEntry(int slot) const;  // slot 1..6
  double debugSectionEntry() const;
  double exitDebugFade() const;
  double exitButtonsFade() const;
  double exitUIFade() const;

  // The parts, for tests and the review pictures.
  main_menu::MenuHeader* header() const { return _header; }
  const std::vector<main_menu::MenuButtonView*>& buttons() const { return _buttons; }
  const std::vector<MainMenuButton>& buttonSpecs() const { return _specs; }
  main_menu::MenuButtonView* developerGameButton() const { return _devGame; }
  const std::vector<main_menu::SmallButtonView*>& developerButtons() const { return _devButtons; }
  main_menu::FooterView* footer() const { return _footer; }
  main_menu::AudioToggleView* sfxToggle() const { return _sfxToggle; }
  main_menu::AudioToggleView* musicToggle() const { return _musicToggle; }
  main_menu::BackPillView* backButton() const { return _back; }

  // "Return to Stars": the exit, then the splash in the cosmic fade.
  void navigateToSplash();

 Q_SIGNALS:
  // A route was asked for (pushed or replaced), with whether it opened.
  void navigated(const QString& route, bool opened);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildParts();
  void relayout();
  void onFrame();
  void applyAnimation();
  // The background's top shade now, drifting with the background driver.
  QColor backgroundTop() const;
  void openRoute(std::string_view route, const std::string& label);
  void openGameModeDialog(bool isDemo);
  Task<void> runGameModeDialog(bool isDemo);
  Task<void> toggleAudio(bool music);
  void showAudioState();
  void replaceWithSplash();

  Scheduler& _scheduler;
  FrameTicker& _frames;
  const Localization& _texts;
  GameModeDialogSources _dialogSources;

  AnimationDriver _entryController;
  AnimationDriver _ambientController;
  AnimationDriver _backgroundController;
  AnimationDriver _exitController;
  bool _isExiting = false;
  bool _entryStarted = false;
  long _pulsePainted = -1;
  QRgb _backgroundPainted = 0;
  MainMenuLayout _layout;

  std::vector<MainMenuButton> _specs;
  main_menu::MenuHeader* _header = nullptr;
  std::vector<main_menu::MenuButtonView*> _buttons;
  main_menu::DividerView* _divider = nullptr;
  main_menu::MenuButtonView* _devGame = nullptr;
  std::vector<main_menu::SmallButtonView*> _devButtons;
  main_menu::FooterView* _footer = nullptr;
  main_menu::AudioToggleView* _sfxToggle = nullptr;
  main_menu::AudioToggleView* _musicToggle = nullptr;
  main_menu::BackPillView* _back = nullptr;
  // Where each part sits once risen, before its entry offset.
  std::vector<QRect> _buttonPlaces;
  std::vector<QRect> _devPlaces;

  std::unique_ptr<FullscreenAware> _fullscreen;
  Subscription _frame;
  Timer _splashTimer;
  TaskScope _tasks;
};

}  // namespace zv
