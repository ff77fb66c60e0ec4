/*
 * Runs the main menu: builds its parts for the app mode, animates them, lays them out and sends
 * taps on to routes, a dialog or the mute switches. Four drivers supply the motion. onFrame()
 * reads them on each frame tick, and applyAnimation() turns their values into opacities, offsets
 * and pulses. relayout() works out resting places and sizes, which applyAnimation() then offsets
 * by the entry, so relayout() ends by calling it. Setting _isExiting switches the parts from their
 * entry values to the exit fades. Dialog and mute work runs as coroutines in _tasks, which the
 * destructor cancels.
 */
#include "screens/main_menu_screen.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "core/log/log.h"
#include "navigation/cosmic_fade_page_route.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/match/widgets/game_mode_dialog.h"
#include "services/localization.h"
#include "services/management_log.h"
#include "widgets/frame_ticker.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/localized_text.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/row_bands.h"

namespace zv {

namespace {

using main_menu::MenuButtonView;
using main_menu::SmallButtonView;

// The highest entry slot; buttonEntry() clamps to it, so a larger slot starts together with the
// last one.
constexpr int kButtonSlots = 6;
// Steps of the ambient pulse between repaints of the parts that breathe with it: a shade or two of
// their strongest colour each, twelve repaints a second.
constexpr double kPulseSteps = 48;
// Where the background's drifting shade has faded into its fixed middle colour.
constexpr double kBackgroundMiddle = 0.55;
// How far below its resting place a button starts, before the layout scale is applied.
constexpr double kButtonRise = 20;
constexpr double kDeveloperRise = 15;

// Turns the stretch of t from begin to end into a progress of its own and bends it by the curve.
// For a stretch from 0 to 0.3, a t of 0.15 is halfway and gives the curve 0.5.
double eased(double t, double begin, double end, const CubicCurve& curve) {
  return curve.transform(intervalProgress(t, begin, end));
}

}  // namespace

// The order in the body matters: buildParts() sets the part pointers that showAudioState(),
// relayout() and onFrame() use without a null check, so it has to come before the callbacks are
// registered.
MainMenuScreen::MainMenuScreen(ScreenContext& context, GameModeDialogSources dialogSources, QWidget* parent)
    : QWidget(parent),
      _scheduler(context.scheduler),
      _frames(context.frames),
      _texts(context.texts),
      _dialogSources(std::move(dialogSources)),
      _entryController(_scheduler, kEntryMs),
      _ambientController(_scheduler, kAmbientMs),
      _backgroundController(_scheduler, kBackgroundMs),
      _exitController(_scheduler, kExitMs),
      _specs(mainMenuButtons(AppModeConfig::current())) {
  setObjectName(QStringLiteral("mainMenuScreen"));
  // Qt does not clear the widget before painting it, so paintEvent() must fill each pixel of the
  // region it is asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  _ambientController.repeatReverse();
  _backgroundController.repeatReverse();
  buildParts();
  showAudioState();
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings, [this] { relayout(); });
  // The entry rises once the first frame has been drawn.
  _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
  // Until relayout() has filled the places, the loops over the buttons have nothing to walk. The
  // header, footer, toggles and pill still get their starting values here.
  applyAnimation();
}

// The frame callback, the timer and the tasks all hold this pointer, so they are cancelled while
// the members they use still exist.
MainMenuScreen::~MainMenuScreen() {
  _frame.cancel();
  _splashTimer.cancel();
  _tasks.cancelAll();
  _entryController.stop();
  _ambientController.stop();
  _backgroundController.stop();
  _exitController.stop();
}

// The factory keeps a reference to the context, which must therefore outlive the route table's use
// of it. Each call builds a new screen.
void MainMenuScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  routes.add(std::string(kRoute), [&context] { return std::make_unique<MainMenuScreen>(context); });
}

// Each part is a child of this widget, so Qt deletes it and the stored pointers do not own it. The
// lists are appended to, so this must run only once.
void MainMenuScreen::buildParts() {
  const QString badge = AppModeConfig::isDemo() ? localizedText(_texts, "demo.badge") : QString();
  _header = new main_menu::MenuHeader(localizedText(_texts, "app.title").toUpper(), badge, this);
  for (const MainMenuButton& spec : _specs) {
    const QString title = localizedText(_texts, spec.titleKey);
    auto* button = new MenuButtonView(title, localizedText(_texts, spec.subtitleKey()), spec.icon,
                                      main_menu::accentColor(spec.accent), this);
    // The spec and title are captured by copy because the tap comes long after this pass of the
    // loop has ended.
    connect(button, &main_menu::MenuPart::tapped, this, [this, spec, title] {
      if (spec.action == MenuAction::gameplayDemo) {
        openGameModeDialog(true);
      } else {
        openRoute(spec.route, title.toStdString());
      }
    });
    // Pushed in the order of _specs: applyAnimation() takes the entry slot of _buttons[i] from
    // _specs[i].
    _buttons.push_back(button);
  }
  // Without this section _divider and _devGame stay null and _devButtons stays empty; relayout()
  // and applyAnimation() test for that.
  if (AppModeConfig::showDebugSection()) {
    _divider = new main_menu::DividerView(QStringLiteral("🔧 DEV"), this);
    _devGame = new MenuButtonView(localizedText(_texts, kDebugGameplayTitleKey),
                                  localizedText(_texts, kDebugGameplaySubtitleKey), "bug_report",
                                  main_menu::accentColor(MenuAccent::orange), this);
    _devGame->setObjectName(QStringLiteral("developerGameButton"));
    connect(_devGame, &main_menu::MenuPart::tapped, this, [this] { openGameModeDialog(false); });
    // relayout() places these by index, 0 to 3, so the list must hold at least four, and its order
    // decides which two share a row.
    for (const DeveloperButton& spec : zv::developerButtons()) {
      auto* button = new SmallButtonView(
          QString::fromUtf8(spec.label.data(), static_cast<qsizetype>(spec.label.size())), spec.icon, this);
      connect(button, &main_menu::MenuPart::tapped, this,
              [this, spec] { openRoute(spec.route, std::string(spec.label)); });
      _devButtons.push_back(button);
    }
  }
  _footer = new main_menu::FooterView(QString::fromStdString(mainMenuFooter(_texts.text("app.version"))), this);
  _sfxToggle = new main_menu::AudioToggleView("volume_up", "volume_off", QStringLiteral("Mute Sound Effects"),
                                              QStringLiteral("Unmute Sound Effects"), this);
  _musicToggle = new main_menu::AudioToggleView("music_note", "music_off", QStringLiteral("Mute Music"),
                                                QStringLiteral("Unmute Music"), this);
  _sfxToggle->setObjectName(QStringLiteral("sfxToggle"));
  _musicToggle->setObjectName(QStringLiteral("musicToggle"));
  connect(_sfxToggle, &main_menu::MenuPart::tapped, this, [this] { _tasks.spawn(toggleAudio(false), "sfx mute"); });
  connect(_musicToggle, &main_menu::MenuPart::tapped, this, [this] { _tasks.spawn(toggleAudio(true), "music mute"); });
  _back = new main_menu::BackPillView(QStringLiteral("Return to Stars"), this);
  connect(_back, &main_menu::MenuPart::tapped, this, &MainMenuScreen::navigateToSplash);
}

// --- Entry and exit -------------------------------------------------------------------------------

double MainMenuScreen::logoFade() const { return eased(_entryController.value(), 0.0, 0.3, curves::kEaseOut); }

// Grows from 0.8 to 1. The curve overshoots its end, so the emblem is briefly larger than full
// size before it settles.
double MainMenuScreen::logoScale() const {
  return 0.8 + 0.2 * eased(_entryController.value(), 0.0, 0.35, curves::kEaseOutBack);
}

double MainMenuScreen::titleFade() const { return eased(_entryController.value(), 0.15, 0.4, curves::kEaseOut); }

// Starts at 15 and falls to 0, unscaled; applyAnimation() multiplies it by the layout scale.
double MainMenuScreen::titleSlide() const {
  return 15.0 * (1.0 - eased(_entryController.value(), 0.15, 0.45, curves::kEaseOutCubic));
}

// Each slot starts 0.05 after the one before and takes 0.25 of the entry: slot 1 runs from 0.25 to
// 0.5, slot 6 from 0.5 to 0.75.
double MainMenuScreen::buttonEntry(int slot) const {
  const double begin = 0.25 + 0.05 * (std::clamp(slot, 1, kButtonSlots) - 1);
  return eased(_entryController.value(), begin, begin + 0.25, curves::kEaseOutCubic);
}

// Also drives the footer, the audio toggles and the back pill, in builds with or without the
// developer section.
double MainMenuScreen::debugSectionEntry() const {
  return eased(_entryController.value(), 0.55, 0.9, curves::kEaseOut);
}

double MainMenuScreen::exitDebugFade() const {
  return 1.0 - eased(_exitController.value(), 0.0, 0.25, curves::kEaseOut);
}

double MainMenuScreen::exitButtonsFade() const {
  return 1.0 - eased(_exitController.value(), 0.1, 0.5, curves::kEaseOut);
}

double MainMenuScreen::exitUIFade() const { return 1.0 - eased(_exitController.value(), 0.2, 0.7, curves::kEaseInOut); }

void MainMenuScreen::onFrame() {
  // The flag lets forward() run on the first tick only; later ticks just read the driver.
  if (!_entryStarted) {
    _entryStarted = true;
    _entryController.forward();
  }
  // The stored mutes load at start-up, possibly after the menu was built, and the settings screen
  // may change them: the toggles show them as they are.
  showAudioState();
  applyAnimation();
  // The parts that rise, fall or fade repaint themselves. The pulse and the background's drift
  // change by less than a shade from one frame to the next: the breathing parts and the
  // background repaint when they have changed by about one, each from the values of its moment.
  const auto pulseStep = std::lround(_ambientController.value() * kPulseSteps);
  // A pulse of 0.5 is step 24. _pulsePainted starts at -1, which no step equals, so the first tick
  // always repaints. A muted toggle is passed over because it does not show the pulse.
  if (pulseStep != _pulsePainted) {
    _pulsePainted = pulseStep;
    for (main_menu::MenuPart* part :
         std::initializer_list<main_menu::MenuPart*>{_header, _sfxToggle, _musicToggle, _back})
      if (part->showsPulse()) part->update(part->pulseArea());
  }
  const QRgb top = backgroundTop().rgb();
  // Both sides are packed 8-bit colours, so a drift too small to change a channel costs no
  // repaint. The stored value starts at 0, with zero alpha, which the opaque shade never matches.
  if (top != _backgroundPainted) {
    _backgroundPainted = top;
    // Below its middle stop the background does not drift.
    update(QRect(0, 0, width(), static_cast<int>(std::ceil(height() * kBackgroundMiddle)) + 1));
  }
}

// At full drift red gains 0.03 and blue 0.05, roughly 8 and 13 levels out of 255; green stays
// fixed.
QColor MainMenuScreen::backgroundTop() const {
  const double shift = _backgroundController.value();
  const QColor top = QColor::fromRgba(0xFF1A0B3D);
  return QColor::fromRgbF(static_cast<float>(top.redF() + 0.03 * shift), static_cast<float>(top.greenF()),
                          static_cast<float>(top.blueF() + 0.05 * shift));
}

// Derives everything from the drivers, _layout and _isExiting and accumulates nothing, so it can
// be called at any moment after buildParts() and as often as needed.
void MainMenuScreen::applyAnimation() {
  const double pulse = _ambientController.value();
  const double s = _layout.scale;
  const double headerFade = _isExiting ? exitUIFade() : 1.0;
  _header->setOpacity(headerFade);
  _header->setPulse(pulse);
  _header->setEntry(logoFade(), logoScale(), titleFade(), titleSlide() * s);
  const double listFade = _isExiting ? exitButtonsFade() : 1.0;
  // Bounded by both lists, since the places are empty before the first relayout().
  for (std::size_t i = 0; i < _buttons.size() && i < _buttonPlaces.size(); ++i) {
    const double entry = buttonEntry(_specs[i].entrySlot);
    _buttons[i]->setOpacity(entry * listFade);
    // Measured from the stored resting place, not the current position, so offsets never add up.
    // At scale 1 an entry of 0.25 puts the button 0.75 × 20 = 15 pixels low.
    _buttons[i]->move(_buttonPlaces[i].topLeft() +
                      QPoint(0, static_cast<int>(std::lround((1 - entry) * kButtonRise * s))));
  }
  // On the way out the exit fade replaces the entry value and the drop is zero, so the parts fade
  // at their resting places.
  const double section = _isExiting ? exitDebugFade() : debugSectionEntry();
  const int sectionDrop =
      _isExiting ? 0 : static_cast<int>(std::lround((1 - debugSectionEntry()) * kDeveloperRise * s));
  // Must list the parts in the order relayout() fills _devPlaces: divider, game button, then the
  // small buttons.
  std::vector<main_menu::MenuPart*> devParts;
  if (_divider != nullptr) devParts.push_back(_divider);
  if (_devGame != nullptr) devParts.push_back(_devGame);
  for (auto* button : _devButtons) devParts.push_back(button);
  for (std::size_t i = 0; i < devParts.size() && i < _devPlaces.size(); ++i) {
    devParts[i]->setOpacity(section);
    devParts[i]->move(_devPlaces[i].topLeft() + QPoint(0, sectionDrop));
  }
  // These parts only fade; relayout() sets their positions directly.
  for (main_menu::MenuPart* part :
       std::initializer_list<main_menu::MenuPart*>{_footer, _sfxToggle, _musicToggle, _back}) {
    part->setOpacity(section);
    part->setPulse(pulse);
  }
  for (auto* button : _buttons) button->setPulse(pulse);
  _back->setEnabledForTaps(!_isExiting);
}

// --- Layout ---------------------------------------------------------------------------------------

void MainMenuScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Runs on each resize and from the full-screen callback. Scale and subtitles are set first, so
// that the preferred heights asked for below belong to the new layout.
void MainMenuScreen::relayout() {
  _layout = MainMenuLayout::forContentHeight(height());
  const double s = _layout.scale;
  // The inner maximum keeps the width from going negative when the margins are wider than the
  // window.
  const int columnWidth =
      static_cast<int>(std::min(MainMenuLayout::kMaxContentWidth, std::max(0.0, width() - 2 * _layout.sideMargin)));
  const int left = (width() - columnWidth) / 2;
  const int buttonGap = static_cast<int>(std::lround(6 * s));
  const int smallGap = static_cast<int>(std::lround(5 * s));

  _header->setScale(s);
  for (auto* button : _buttons) {
    button->setScale(s);
    button->setShowSubtitle(_layout.showSubtitles);
  }
  for (auto* button : _devButtons) button->setScale(s);
  if (_devGame != nullptr) {
    _devGame->setScale(s);
    _devGame->setShowSubtitle(_layout.showSubtitles);
  }
  if (_divider != nullptr) _divider->setScale(s);
  _footer->setScale(s);

  // The column's height first, to centre it in the room between the margins.
  const int headerHeight = static_cast<int>(std::ceil(_header->preferredHeight()));
  // All menu buttons take the height of the first.
  const int buttonHeight = _buttons.empty() ? 0 : static_cast<int>(std::ceil(_buttons.front()->preferredHeight()));
  // Gaps lie only between buttons: six of height 50 with a gap of 6 take 6 × 56 - 6 = 330.
  const int listHeight = static_cast<int>(_buttons.size()) * (buttonHeight + buttonGap) - buttonGap;
  int sectionHeight = 0;
  const int sectionGap = static_cast<int>(std::lround(14 * s));
  const int dividerHeight = _divider != nullptr ? static_cast<int>(std::ceil(_divider->preferredHeight())) : 0;
  const int devGameHeight = _devGame != nullptr ? static_cast<int>(std::ceil(_devGame->preferredHeight())) : 0;
  const int smallHeight = _devButtons.empty() ? 0 : static_cast<int>(std::ceil(_devButtons.front()->preferredHeight()));
  if (_divider != nullptr) {
    // Four small buttons make three rows, as the first two stand side by side. This sum must match
    // the steps of y below, or the column is no longer centred.
    sectionHeight = dividerHeight + smallGap + devGameHeight + 3 * (smallGap + smallHeight);
  } else {
    sectionHeight = static_cast<int>(std::lround(24 * s));  // the spacer in its place
  }
  const int footerHeight = static_cast<int>(std::ceil(_footer->preferredHeight()));
  const int total = headerHeight + listHeight + sectionGap + sectionHeight + sectionGap + footerHeight;
  const int room = height() - 2 * static_cast<int>(std::lround(_layout.verticalMargin));
  // With 700 of room and a total of 600 the column starts 50 below the margin. A column taller
  // than the room starts at the margin and runs on downwards.
  int y = static_cast<int>(std::lround(_layout.verticalMargin)) + std::max(0, (room - total) / 2);

  _header->setGeometry(left, y, columnWidth, headerHeight);
  y += headerHeight;
  _buttonPlaces.clear();
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    _buttonPlaces.emplace_back(left, y, columnWidth, buttonHeight);
    _buttons[i]->resize(columnWidth, buttonHeight);
    y += buttonHeight + buttonGap;
  }
  // The loop left a button gap after the last button; it is taken back here so that only the
  // section gap remains.
  y += sectionGap - buttonGap;
  _devPlaces.clear();
  if (_divider != nullptr) {
    // Reads the current y by reference, so y must be advanced after each row. It stores the place
    // and sizes the part; applyAnimation() does the moving.
    const auto place = [&](QWidget* part, int x, int width, int height) {
      _devPlaces.emplace_back(x, y, width, height);
      part->resize(width, height);
    };
    place(_divider, left, columnWidth, dividerHeight);
    y += dividerHeight + smallGap;
    place(_devGame, left, columnWidth, devGameHeight);
    y += devGameHeight + smallGap;
    // The right half is aligned to the column's right edge, so an odd pixel goes into the gap: a
    // column of 400 with a gap of 5 gives halves of 197 and 6 between them.
    const int half = (columnWidth - smallGap) / 2;
    place(_devButtons[0], left, half, smallHeight);
    _devPlaces.back().moveLeft(left);
    _devPlaces.emplace_back(left + columnWidth - half, y, half, smallHeight);
    _devButtons[1]->resize(half, smallHeight);
    y += smallHeight + smallGap;
    place(_devButtons[2], left, columnWidth, smallHeight);
    y += smallHeight + smallGap;
    place(_devButtons[3], left, columnWidth, smallHeight);
    y += smallHeight;
  } else {
    y += sectionHeight;
  }
  y += sectionGap;
  _footer->setGeometry(left, y, columnWidth, footerHeight);

  const int margin = static_cast<int>(MainMenuLayout::kCornerMargin);
  const int toggle = static_cast<int>(MainMenuLayout::kAudioToggleSize);
  const int toggleGap = static_cast<int>(MainMenuLayout::kAudioToggleGap);
  // Both toggles are measured from the bottom right corner, music outermost and effects to its
  // left.
  _musicToggle->move(width() - margin - toggle, height() - margin - toggle);
  _sfxToggle->move(width() - margin - 2 * toggle - toggleGap, height() - margin - toggle);
  const QSize pill = _back->sizeHint();
  _back->setGeometry(margin, height() - margin - pill.height(), pill.width(), pill.height());
  // The buttons and developer parts have only been resized so far; this moves them to their new
  // places.
  applyAnimation();
  update();
}

void MainMenuScreen::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The gradient spans the whole widget even when a small piece is painted, so the piece matches
  // the pixels around it.
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, backgroundTop());
  sky.setColorAt(kBackgroundMiddle, QColor::fromRgba(0xFF0B0618));
  sky.setColorAt(1, Qt::black);
  // Only what is asked for, band by band on this thread: under a breathing part that is a few
  // rows, which waking the raster engine's threads would cost more than it saves.
  for (const QRect& piece : event->region())
    drawInRowBands(painter, QRectF(piece), [&painter, &sky, piece] { painter.fillRect(piece, sky); });
}

// --- Actions --------------------------------------------------------------------------------------

void MainMenuScreen::openRoute(std::string_view route, const std::string& label) {
  mirrorToManagement(log::Level::Info, "Navigating to: " + label);
  Navigator* navigator = findNavigator(parentWidget());
  const bool opened = navigator != nullptr && navigator->push(route).has_value();
  Q_EMIT navigated(QString::fromUtf8(route.data(), static_cast<qsizetype>(route.size())), opened);
}

void MainMenuScreen::openGameModeDialog(bool isDemo) {
  mirrorToManagement(log::Level::Info, isDemo ? "Opening gameplay demo dialog" : "Opening debug game mode dialog");
  _tasks.spawn(runGameModeDialog(isDemo), "game mode dialog");
}

// Both kinds of game push the same route with the selection as its argument; the flag affects the
// dialog and the log text. Without a selection nothing is pushed and no signal is sent.
Task<void> MainMenuScreen::runGameModeDialog(bool isDemo) {
  const Future<std::optional<GameModeSelection>> chosen = GameModeDialog::show(this, isDemo, _dialogSources);
  const std::optional<GameModeSelection> selection = co_await chosen;
  // A menu that went while the dialog was open never resumes here: its tasks end with it.
  if (!selection) co_return;
  mirrorToManagement(log::Level::Info,
                     (isDemo ? "Starting gameplay demo with: " : "Starting debug game with: ") + selection->toString());
  Navigator* navigator = findNavigator(parentWidget());
  const bool opened = navigator != nullptr && navigator->push(kDebugGameplayRoute, *selection).has_value();
  Q_EMIT navigated(QString::fromUtf8(kDebugGameplayRoute.data(), static_cast<qsizetype>(kDebugGameplayRoute.size())),
                   opened);
}

Task<void> MainMenuScreen::toggleAudio(bool music) {
  if (music) {
    co_await SoundManager::instance().toggleMusicMute();
  } else {
    co_await SoundManager::instance().toggleSfxMute();
  }
  // Reached once the switch has completed, so the toggles show the new state without waiting for
  // the next tick.
  showAudioState();
}

void MainMenuScreen::showAudioState() {
  _sfxToggle->setMuted(SoundManager::instance().isSfxMuted());
  _musicToggle->setMuted(SoundManager::instance().isMusicMuted());
}

void MainMenuScreen::navigateToSplash() {
  // Nothing clears the flag again, so a second call neither restarts the exit nor sets another
  // timer.
  if (_isExiting) return;
  _isExiting = true;
  // Applied at once so that the pill stops taking taps before the next tick.
  applyAnimation();
  mirrorToManagement(log::Level::Info, "Returning to splash screen");
  _exitController.forward();
  // The delay is half the exit's length, so the splash is asked for while the header is still
  // fading.
  _splashTimer = Timer::oneShot(_scheduler, kSplashDelayMs, [this] { replaceWithSplash(); });
}

// Replaces the route instead of pushing on top of it, so the menu does not stay beneath the
// splash.
void MainMenuScreen::replaceWithSplash() {
  Navigator* navigator = findNavigator(parentWidget());
  const bool opened =
      navigator != nullptr && navigator->replaceRoute(CosmicFadePageRoute::named(std::string(kSplashRoute)), {});
  Q_EMIT navigated(QString::fromUtf8(kSplashRoute.data(), static_cast<qsizetype>(kSplashRoute.size())), opened);
}

}  // namespace zv
