/*
 * Builds scenes that each show one settings or gameplay screen filling a page. settingsScenes()
 * returns descriptions; a screen is made when a scene's factory is called with its SceneContext.
 * The page then switches the process-wide app mode, makes a ScreenContext from the scene's clock,
 * frames and settings, builds the screen on it and, once laid out, runs the scene's optional
 * action, such as scrolling, dragging sliders or tapping cells. The layout is settled right after
 * that action and once more near the scene's time. Saved preferences outlast a scene, so the order
 * of the list matters.
 */
#include "settings_sheets.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "game/orchestration/game_manager.h"
#include "navigation/screen_context.h"
#include "screens/gameplay_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/settings_views.h"
#include "screens/settings/ui_settings_screen.h"
#include "services/localization.h"

namespace zv::screenshots {

namespace {

// Switches the app mode for the life of one scene.
class SettingsSheetsModeOverride {
 public:
  // Copies the compiled settings and changes the mode alone, so the build's other values stay as
  // they are. The swap comes before initialize(), which therefore runs with the new mode
  // installed.
  explicit SettingsSheetsModeOverride(const char* mode) {
    BuildSettings settings = BuildSettings::compiled();
    settings.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  SettingsSheetsModeOverride(const SettingsSheetsModeOverride&) = delete;  // restores the build's mode once
  SettingsSheetsModeOverride& operator=(const SettingsSheetsModeOverride&) = delete;
  ~SettingsSheetsModeOverride() {
    // Clears the instance instead of putting back an earlier override, so two of these must not
    // overlap: the first to end would clear what the other still relies on. The mode is
    // initialised again after the clearing, when the scene's settings are no longer installed.
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AppModeConfig::initialize();
  }
};

// One screen filling the page, built on the scene's clock and settings with the shipped texts.
class SettingsSheetsScene : public QWidget, public SceneActor {
 public:
  using Build = std::function<QWidget*(ScreenContext&)>;
  using Act = std::function<void(QWidget&, SceneContext&)>;

  SettingsSheetsScene(SceneContext& scene, const char* mode, const Build& build, Act act, std::int64_t atMs)
      : _mode(mode),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(5)},
        _act(std::move(act)),
        _atMs(atMs) {
    setObjectName(QStringLiteral("settingsScene"));
    resize(scene.size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builders below return the screen without a parent; addWidget() reparents it to this
    // page, which then owns it, and _screen stays a plain pointer for the action to use.
    _screen = build(_context);
    layout->addWidget(_screen);
  }

  // Without an action the screen is left as built. The second settling is set 1 ms short of the
  // scene's time: 399 for an atMs of 400, while an atMs of 0 is clamped to 0 instead of giving -1.
  void onLaidOut(SceneContext& scene) override {
    if (_act) _act(*_screen, scene);
    settle();
    // Just before the picture: the layout the event loop would have redone by then.
    _settle = Timer::oneShot(scene.scheduler, std::max<std::int64_t>(0, _atMs - 1), [this] { settle(); });
  }

  // Runs the layout passes that rows shown or hidden on the scene's clock have asked for.
  void settle() {
    // Delivers queued events now, layout requests among them, instead of waiting for the event
    // loop; activate() then redoes this page's own layout if it is out of date.
    QCoreApplication::sendPostedEvents();
    if (layout() != nullptr) layout()->activate();
  }

 private:
  // Members are initialised in the order they are declared, so the mode is switched before the
  // context is made and before the constructor's body builds the screen. Keep this one first.
  SettingsSheetsModeOverride _mode;
  ScreenContext _context;
  Act _act;
  std::int64_t _atMs;
  QWidget* _screen = nullptr;
  Timer _settle;
};

Scene settingsSheetsScene(std::string name, const char* mode, SettingsSheetsScene::Build build,
                          SettingsSheetsScene::Act act = {}, std::int64_t atMs = 400) {
  // The factory copies build and act on each call and does not move them out, so the same Scene
  // can be built again. mode is kept as a bare pointer and must outlive the Scene, which the
  // string literals passed below do.
  return Scene{
      std::move(name),
      [mode, build = std::move(build), act = std::move(act), atMs](SceneContext& scene) -> std::unique_ptr<QWidget> {
        return std::make_unique<SettingsSheetsScene>(scene, mode, build, act, atMs);
      },
      atMs};
}

// A saved deck of shipped hearts and spades cards, led by the King of Hearts.
GameplaySources settingsSheetsDeck(bool withDeck) {
  GameplaySources sources;
  // withDeck lives in the closure, not in the coroutine's frame, so the stored function must
  // outlive the task it returns.
  sources.decks = [withDeck]() -> Task<std::vector<Json>> {
    if (!withDeck) co_return std::vector<Json>{};
    co_return std::vector<Json>{Json{{"deck_name", "Hearts Ascendant"}}};
  };
  // Answers any name with the same list under that name: seven card ids at three copies each, 21
  // cards, with the king kept apart from the counts.
  sources.deck = [](std::string name) -> Task<std::optional<SavedDeck>> {
    SavedDeck deck;
    deck.deckName = name;
    deck.kingCardId = "hero_king_hearts";
    for (const char* id : {"unit_white_001", "unit_white_002", "unit_white_007", "unit_white_bell_ringer",
                           "unit_white_martyr", "unit_black_033", "spell_white_041"})
      deck.cardCounts[id] = 3;
    co_return deck;
  };
  sources.card = [](std::string id) -> Task<CardRef> { co_return shippedCard(id); };
  return sources;
}

// A few units on the corner the board shows; then either a unit card chosen and tapped onto a
// cell, which the mulligan phase refuses, or one of the player's units chosen to attack.
void settingsSheetsPlay(QWidget& widget, SceneContext& scene, bool selectUnit) {
  // The cast is unchecked, so this action may only be paired with a builder that makes a
  // GameplayScreen.
  auto& screen = static_cast<GameplayScreen&>(widget);
  // Gives the screen 50 ms of scene time before its game is read. If there is still no game state,
  // nothing is placed or tapped.
  scene.scheduler.advanceBy(50);
  GameState* state = screen.gameManager().gameState.get();
  if (state == nullptr) return;
  const auto place = [state](const char* card, const char* id, Player owner, Position at) {
    state->placeUnit(makeUnit(shippedCard(card), id, owner, at), at);
  };
  place("unit_black_033", "p2_a", Player::player2, {1, 3});
  place("unit_white_007", "p2_b", Player::player2, {2, 5});
  place("unit_white_001", "p1_a", Player::player1, {6, 2});
  place("unit_white_bell_ringer", "p1_b", Player::player1, {7, 4});
  place("unit_white_martyr", "p1_c", Player::player1, {6, 6});
  if (selectUnit) {
    // This has to be the cell where p1_b was placed above. The tap comes before the toggle, so the
    // unit is chosen when attack mode is switched.
    screen.tapCell({7, 4});
    screen.toggleAttackMode();
    return;
  }
  const auto& hand = state->getCurrentPlayerState().hand;
  // Uses the first unit card and stops: in a hand of spell, unit, unit, index 0 is skipped, index
  // 1 is tapped and index 2 is not reached. A hand without units leaves the board untapped. The
  // target cell is none of the five filled above.
  for (std::size_t i = 0; i < hand.size(); ++i) {
    if (!hand[i]->isUnit()) continue;
    screen.tapHandCard(i);
    screen.tapCell({8, 1});
    return;
  }
}

}  // namespace

// Scrolls the online section to the upper part of the page.
void settingsSheetsShowOnline(SettingsScreen& screen) {
  QScrollArea& scroll = *screen.scrollArea();
  scroll.widget()->adjustSize();
  // Measured against the scrolled content and not the viewport, so the result does not depend on
  // the current scroll position. The size is adjusted first so that the tile's place is up to
  // date.
  const int top = screen.accountServiceTile()->mapTo(scroll.widget(), QPoint(0, 0)).y();
  // Leaves 200 pixels above the tile, within the bar's range: a top of 150 gives 0, and a top of
  // 900 with a maximum of 600 gives 600 instead of 700.
  scroll.verticalScrollBar()->setValue(std::min(scroll.verticalScrollBar()->maximum(), std::max(0, top - 200)));
}

std::vector<Scene> settingsScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(settingsSheetsScene("settings_screen", "debug", [](ScreenContext& context) -> QWidget* {
    context.settings.setStreamCursorEnabled(true);
    context.settings.setCursorStyle(CursorStyle::crosshair);
    return new SettingsScreen(context);
  }));
  scenes.push_back(settingsSheetsScene(
      "settings_screen_scrolled", "release",
      [](ScreenContext& context) -> QWidget* { return new SettingsScreen(context); },
      [](QWidget& widget, SceneContext&) {
        auto& screen = static_cast<SettingsScreen&>(widget);
        // Pending layout work is delivered first, because the bar's maximum depends on the
        // laid-out height of the content.
        QCoreApplication::sendPostedEvents();
        screen.scrollArea()->verticalScrollBar()->setValue(screen.scrollArea()->verticalScrollBar()->maximum());
      }));
  // The online section scrolled into view: the address field after a refused address, its reason
  // beside it in red and nothing saved.
  scenes.push_back(settingsSheetsScene(
      "settings_online", "debug", [](ScreenContext& context) -> QWidget* { return new SettingsScreen(context); },
      [](QWidget& widget, SceneContext&) {
        auto& screen = static_cast<SettingsScreen&>(widget);
        QCoreApplication::sendPostedEvents();
        screen.applyAccountServiceAddress(QStringLiteral("ws://192.168.1.20:5001"));
        settingsSheetsShowOnline(screen);
      }));
  scenes.push_back(settingsSheetsScene("settings_screen_demo", "demo",
                                       [](ScreenContext& context) -> QWidget* { return new SettingsScreen(context); }));
  scenes.push_back(settingsSheetsScene("ui_settings_screen", "debug", [](ScreenContext& context) -> QWidget* {
    context.settings.reset();
    return new UISettingsScreen(context);
  }));
  scenes.push_back(settingsSheetsScene(
      "ui_settings_screen_custom", "debug",
      [](ScreenContext& context) -> QWidget* {
        // Reset before the screen is built, so that it starts from the reset settings and the
        // drags below are the only changes.
        context.settings.reset();
        return new UISettingsScreen(context);
      },
      [](QWidget& widget, SceneContext&) {
        auto& screen = static_cast<UISettingsScreen&>(widget);
        // Emits the switch's signal directly, so the connected slots run as if it had been turned
        // off by hand. This comes before the sliders are dragged, and the save comes after them so
        // that it follows all three new values.
        Q_EMIT screen.lockSwitch()->changed(false);
        screen.infoPanelRow().slider->dragTo(12);
        screen.handAreaRow().slider->dragTo(24);
        screen.boardHeightRow().slider->dragTo(58);
        spawn(screen.saveSettings(), "review save");
      }));
  scenes.push_back(settingsSheetsScene(
      "gameplay_screen", "debug",
      [](ScreenContext& context) -> QWidget* {
        return new GameplayScreen(context, settingsSheetsDeck(true), 20261216);
      },
      [](QWidget& widget, SceneContext& scene) { settingsSheetsPlay(widget, scene, false); }, 600));
  scenes.push_back(settingsSheetsScene(
      "gameplay_screen_unit_selected", "debug",
      [](ScreenContext& context) -> QWidget* {
        // Same deck and number as in the scene before, so the two scenes differ in the action
        // alone.
        return new GameplayScreen(context, settingsSheetsDeck(true), 20261216);
      },
      [](QWidget& widget, SceneContext& scene) { settingsSheetsPlay(widget, scene, true); }, 600));
  scenes.push_back(settingsSheetsScene("gameplay_screen_error", "debug", [](ScreenContext& context) -> QWidget* {
    // The empty deck list is what leads to the error page; no action is needed.
    return new GameplayScreen(context, settingsSheetsDeck(false), 1);
  }));
  // Last: the address it saves stays in the preferences of this run.
  scenes.push_back(settingsSheetsScene(
      "settings_online_saved", "debug", [](ScreenContext& context) -> QWidget* { return new SettingsScreen(context); },
      [](QWidget& widget, SceneContext&) {
        auto& screen = static_cast<SettingsScreen&>(widget);
        QCoreApplication::sendPostedEvents();
        screen.applyAccountServiceAddress(QStringLiteral("http://192.168.1.20:5050/"));
        settingsSheetsShowOnline(screen);
      }));
  return scenes;
}

}  // namespace zv::screenshots
