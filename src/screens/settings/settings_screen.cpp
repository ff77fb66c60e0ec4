/*
 * Builds a scrolling page of settings rows and keeps them in step with three stores: UISettings
 * for the window and cursor, SoundManager for audio, and Preferences for the account service
 * address. The widgets are built once; after that refresh copies the stored values into them,
 * whether the change came from here or from elsewhere through the settings listener. Player
 * actions write to the store, with the slower work run as coroutines in _tasks, and the audio and
 * full screen ones refresh when they finish. The address row has its own path,
 * applyAccountServiceAddress and showAccountService, and is not touched by refresh. The destructor
 * cancels the listener and the tasks because both hold a pointer to the screen.
 */
#include "screens/settings/settings_screen.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "core/log/log.h"
#include "core/platform/preferences.h"
#include "navigation/nav_ext.h"
#include "navigation/page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/settings/settings_views.h"
#include "screens/settings/ui_settings_screen.h"
#include "services/account_service_address.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "services/management_log.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/localized_text.h"

namespace zv {

namespace {

using settings_views::RowDivider;
using settings_views::SectionCard;
using settings_views::SectionHeader;
using settings_views::SettingsTile;
using settings_views::ToggleSwitch;
using settings_views::ValueSlider;

// The volume channels the three sliders set.
enum class SettingsVolumeChannel { master, music, sfx };

// Indexed by the numeric value of CursorStyle, and also the source of the list's entries, so the
// order here must match the enum.
constexpr std::array<std::string_view, 4> kCursorStyleLabels{"Arrow", "Crosshair", "Dot", "Diamond"};
constexpr std::string_view kUISettingsRouteName = "/settings/ui-layout";
constexpr int kSettingsDividerInset = 60;
constexpr int kAddressRowInset = 60;
constexpr QRgb kAddressRefusedInk = 0xFFEF9A9A;  // red 200
constexpr QRgb kAddressTakenInk = 0xFF80CBC4;    // teal 200

// Passes the length along, since a string_view need not end in a null character.
QString fromStd(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Set on the box around the address row, from where it reaches the field and the button inside;
// the message label brings its own style.
constexpr const char* kAddressFieldStyle = R"(
QLineEdit { background: #2B2930; color: #ECE6F5; border: 1px solid #4A4656; border-radius: 8px;
            padding: 6px 10px; font-family: "DejaVu Sans"; font-size: 13px; }
QLineEdit:focus { border: 1px solid #B39DDB; }
QPushButton { background: #4527A0; color: #ECE6F5; border: none; border-radius: 8px; padding: 7px 16px;
              font-family: "DejaVu Sans"; font-size: 13px; font-weight: 600; }
QPushButton:hover { background: #5E35B1; }
)";

// A value beyond the table, such as one from a settings store that knows more styles, reads as
// "Arrow" instead of indexing past the end. A negative value becomes a huge index and takes the
// same way out.
QString cursorStyleLabel(CursorStyle style) {
  const auto index = static_cast<std::size_t>(style);
  const std::string_view label = index < kCursorStyleLabels.size() ? kCursorStyleLabels[index] : "Arrow";
  return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

// The QAbstractItemView rule styles the opened list, which the rules for the closed box do not
// cover.
constexpr const char* kCursorListStyle = R"(
QComboBox { background: #2B2930; color: #ECE6F5; border: 1px solid #4A4656; border-radius: 8px;
            padding: 4px 10px; font-family: "DejaVu Sans"; font-size: 13px; min-width: 120px; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox QAbstractItemView { background: #2B2930; color: #ECE6F5; selection-background-color: #4527A0;
                              border: 1px solid #4A4656; }
)";

}  // namespace

// The order matters: refresh and the listener both dereference widgets that buildParts creates, so
// neither may run before it. The settings are copied first, and the closing refresh puts them into
// the new widgets.
SettingsScreen::SettingsScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _settings(context.settings), _texts(context.texts), _context(context) {
  setObjectName(QStringLiteral("settingsScreen"));
  // Tells Qt not to clear the background before painting, which holds only as long as paintEvent
  // covers the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  copySettings();
  buildParts();
  _listener = _settings.addListener([this] { onSettingsChanged(); });
  _fullscreenAware = std::make_unique<FullscreenAware>(this, _settings);
  refresh();
}

// The listener goes first so that no settings change can call into a screen being torn down.
// Cancelling the tasks keeps a suspended coroutine from resuming with a dangling screen pointer.
SettingsScreen::~SettingsScreen() {
  _listener.cancel();
  _fullscreenAware.reset();
  _tasks.cancelAll();
}

void SettingsScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The factory keeps a reference to the context, so the context must outlive the route table.
  // Each call makes a new screen.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<SettingsScreen>(context); });
}

// Rounds to the nearest percent: 0.756 shows as 76%. Plain truncation would show 0.29 as 28%,
// because 0.29 * 100 falls just below 29 in floating point.
QString SettingsScreen::volumeLabel(double volume) {
  return QString::number(static_cast<int>(std::lround(volume * 100))) + QStringLiteral("%");
}

// These copies are what the rows show and what a tap on a tile inverts. Volumes and mute are not
// copied; refresh reads them from SoundManager directly.
void SettingsScreen::copySettings() {
  _fullscreen = _settings.fullscreen();
  _streamCursorEnabled = _settings.streamCursorEnabled();
  _cursorStyle = _settings.cursorStyle();
}

void SettingsScreen::onSettingsChanged() {
  copySettings();
  refresh();
}

// --- Parts -------------------------------------------------------------------------------------

void SettingsScreen::buildParts() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _topBar = new settings_views::TopBar(localizedText(_texts, "settings.title"), this);
  connect(_topBar->backButton(), &settings_views::TapPart::tapped, this,
          [this] { backOrFallback(this, kMainMenuRoute); });
  layout->addWidget(_topBar);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("settingsList"));
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content is made without a parent; setWidget takes ownership of it.
  _scroll->setWidget(buildContent());
  // Comes after setWidget, because QScrollArea turns on the background fill of the widget it is
  // given.
  settings_views::makeScrollAreaSeeThrough(*_scroll);
  layout->addWidget(_scroll, 1);
}

// Fills the cards from top to bottom and stores the tiles and controls that refresh later updates.
// It appends to _placeholders and sets member pointers, so it is meant to run once per screen.
QWidget* SettingsScreen::buildContent() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("settingsContent"));
  page->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(24, 24, 24, 32);
  auto* column = new QWidget(page);
  column->setObjectName(QStringLiteral("settingsColumn"));
  // When the page is wider than this cap, the horizontal layout centres the column in the space
  // left over.
  column->setMaximumWidth(kMaxContentWidth);
  outer->addWidget(column);
  auto* sections = new QVBoxLayout(column);
  sections->setContentsMargins(0, 0, 0, 0);
  sections->setSpacing(0);

  const QColor accent = QColor::fromRgba(settings_views::kAccent);
  int sectionCount = 0;
  const auto addSection = [&](std::string_view icon, const QString& title, QColor tint) {
    // The counter is raised after the test, so the first section gets no gap above it and later
    // ones do.
    if (sectionCount++ > 0) sections->addSpacing(kSectionGap);
    sections->addWidget(new SectionHeader(icon, title, tint, column));
    sections->addSpacing(8);
    auto* card = new SectionCard(column);
    sections->addWidget(card);
    return card;
  };
  const auto addTile = [](SectionCard* card, SettingsTile* tile) {
    // The line goes in before a tile and only if the card already has rows, so dividers fall
    // between tiles and not at the ends: three tiles make five rows.
    if (card->rows()->count() > 0) card->rows()->addWidget(new RowDivider(kSettingsDividerInset, card));
    card->rows()->addWidget(tile);
    return tile;
  };
  // Makes a row for a setting that cannot be changed yet. The tile has no parent until addTile
  // puts it into a card's layout, so a tile made here must be added to one.
  const auto placeholder = [this](std::string_view icon, std::string_view titleKey, std::string_view subtitleKey) {
    auto* tile = new SettingsTile(icon, localizedText(_texts, titleKey), localizedText(_texts, subtitleKey));
    tile->setInert(true);
    _placeholders.push_back(tile);
    return tile;
  };

  // UI Layout.
  SectionCard* layoutCard =
      addSection("dashboard", QStringLiteral("UI Layout"), QColor::fromRgba(settings_views::kTeal));
  _panelSizes = addTile(layoutCard, new SettingsTile("view_quilt", QStringLiteral("Panel Sizes"),
                                                     QStringLiteral("Adjust board, panels, and hand sizes")));
  _panelSizes->setIconColor(QColor::fromRgba(settings_views::kTeal));
  _panelSizes->setChevron(true);
  connect(_panelSizes, &settings_views::TapPart::tapped, this, &SettingsScreen::openPanelSizes);

  // Audio.
  SectionCard* audioCard = addSection("volume_up", localizedText(_texts, "settings.audio.title"), accent);
  // The slider parameter is a reference to a member pointer, so one helper both builds the tile
  // and fills in _masterSlider, _musicSlider or _sfxSlider. It must finish before refresh, which
  // uses all three.
  const auto volumeTile = [&](std::string_view icon, const QString& title, ValueSlider*& slider,
                              SettingsVolumeChannel channel) {
    auto* tile = addTile(audioCard, new SettingsTile(icon, title, QString()));
    // The slider does the work and the tile has no tap handler of its own, so the hand cursor
    // would mislead.
    tile->setCursor(Qt::ArrowCursor);
    slider = new ValueSlider(0, 1, kVolumeDivisions, accent);
    tile->setBody(slider);
    // The inner lambda copies the channel because the connection lives on long after this helper's
    // parameters are gone.
    connect(slider, &ValueSlider::moved, this,
            [this, channel](double value) { changeVolume(static_cast<int>(channel), value); });
    return tile;
  };
  _masterTile = volumeTile("volume_up", QStringLiteral("Master Volume"), _masterSlider, SettingsVolumeChannel::master);
  _musicTile = volumeTile("music_note", localizedText(_texts, "settings.audio.music_volume"), _musicSlider,
                          SettingsVolumeChannel::music);
  _sfxTile = volumeTile("graphic_eq", localizedText(_texts, "settings.audio.sfx_volume"), _sfxSlider,
                        SettingsVolumeChannel::sfx);
  _muteTile = addTile(audioCard, new SettingsTile("volume_up", QStringLiteral("Mute All Audio"), QString()));
  _muteSwitch = new ToggleSwitch;
  _muteTile->setTrailing(_muteSwitch);
  // The switch's new value is ignored: toggleMute flips whatever SoundManager holds, and the
  // refresh afterwards sets the switch to the real state. A tap on the tile takes the same route.
  connect(_muteSwitch, &ToggleSwitch::changed, this, [this](bool) { toggleMute(); });
  connect(_muteTile, &settings_views::TapPart::tapped, this, &SettingsScreen::toggleMute);

  // Graphics.
  SectionCard* graphicsCard = addSection("videogame_asset", localizedText(_texts, "settings.graphics.title"), accent);
  _fullscreenTile = addTile(graphicsCard, new SettingsTile("fullscreen", QStringLiteral("Fullscreen Mode"), QString()));
  _fullscreenSwitch = new ToggleSwitch;
  _fullscreenTile->setTrailing(_fullscreenSwitch);
  // The switch reports the state the player wants, while a tap on the tile carries none and asks
  // for the opposite of the last copied state.
  connect(_fullscreenSwitch, &ToggleSwitch::changed, this,
          [this](bool wanted) { _tasks.spawn(toggleFullscreen(wanted), "settings full screen"); });
  connect(_fullscreenTile, &settings_views::TapPart::tapped, this,
          [this] { _tasks.spawn(toggleFullscreen(!_fullscreen), "settings full screen"); });
  SettingsTile* quality =
      addTile(graphicsCard, placeholder("high_quality", "settings.graphics.quality", "settings.coming_soon"));
  quality->setTrailingText(localizedText(_texts, "settings.graphics.quality_high"));
  SettingsTile* resolution =
      addTile(graphicsCard, placeholder("aspect_ratio", "settings.graphics.resolution", "settings.coming_soon"));
  resolution->setTrailingText(localizedText(_texts, "settings.graphics.resolution_auto"));
  // In demo mode none of the stream cursor widgets are made, which is why refresh tests
  // _streamCursorTile for null before using any of them.
  if (!AppModeConfig::isDemo()) {
    _streamCursorDivider = new RowDivider(kSettingsDividerInset, graphicsCard);
    graphicsCard->rows()->addWidget(_streamCursorDivider);
    _streamCursorTile = new SettingsTile("mouse", QStringLiteral("Stream Cursor"), QString());
    graphicsCard->rows()->addWidget(_streamCursorTile);
    _streamCursorSwitch = new ToggleSwitch;
    _streamCursorTile->setTrailing(_streamCursorSwitch);
    connect(_streamCursorSwitch, &ToggleSwitch::changed, this, [this](bool wanted) { setStreamCursor(wanted); });
    connect(_streamCursorTile, &settings_views::TapPart::tapped, this,
            [this] { setStreamCursor(!_streamCursorEnabled); });

    // Built by hand instead of through addTile because the divider must be kept: refresh hides it
    // together with the tile, so no stray line is left at the end of the card.
    _cursorStyleDivider = new RowDivider(kSettingsDividerInset, graphicsCard);
    graphicsCard->rows()->addWidget(_cursorStyleDivider);
    _cursorStyleTile = new SettingsTile("style", QStringLiteral("Cursor Style"), QString());
    _cursorStyleTile->setCursor(Qt::ArrowCursor);
    graphicsCard->rows()->addWidget(_cursorStyleTile);
    _cursorStyleList = new QComboBox;
    _cursorStyleList->setObjectName(QStringLiteral("cursorStyleList"));
    _cursorStyleList->setStyleSheet(QString::fromLatin1(kCursorListStyle));
    // Entries are added in table order, so a list index is also a CursorStyle value. Both the
    // handler below and refresh cast between the two.
    for (std::size_t i = 0; i < kCursorStyleLabels.size(); ++i)
      _cursorStyleList->addItem(cursorStyleLabel(static_cast<CursorStyle>(i)));
    _cursorStyleTile->setTrailing(_cursorStyleList);
    // `activated` comes only from the player's choice; a list closed without one sends nothing.
    connect(_cursorStyleList, &QComboBox::activated, this,
            [this](int index) { chooseCursorStyle(static_cast<CursorStyle>(index)); });
  }

  // Online: the account service's address.
  SectionCard* onlineCard = addSection("cloud", QStringLiteral("Online"), accent);
  _accountServiceTile =
      addTile(onlineCard, new SettingsTile("dns", QStringLiteral("Account Service Address"), QString()));
  _accountServiceTile->setCursor(Qt::ArrowCursor);
  auto* addressBox = new QWidget(onlineCard);
  addressBox->setObjectName(QStringLiteral("accountServiceBox"));
  addressBox->setStyleSheet(QString::fromLatin1(kAddressFieldStyle));
  auto* addressRows = new QVBoxLayout(addressBox);
  addressRows->setContentsMargins(kAddressRowInset, 0, 16, 14);
  addressRows->setSpacing(6);
  auto* addressLine = new QHBoxLayout();
  addressLine->setSpacing(10);
  _accountServiceField = new QLineEdit(addressBox);
  _accountServiceField->setObjectName(QStringLiteral("accountServiceField"));
  // The field holds the stored preference, which can differ from the address in use when the
  // command line or environment sets one. With nothing stored it is empty and the placeholder
  // shows the address for the current app mode.
  _accountServiceField->setText(
      fromStd(Preferences::instance().getString(AccountServiceAddress::kSettingKey).value_or(std::string())));
  _accountServiceField->setPlaceholderText(fromStd(AuthService::baseUrlFor(AppModeConfig::current())));
  addressLine->addWidget(_accountServiceField, 1);
  _accountServiceApply = new QPushButton(QStringLiteral("Apply"), addressBox);
  _accountServiceApply->setObjectName(QStringLiteral("accountServiceApply"));
  _accountServiceApply->setCursor(Qt::PointingHandCursor);
  addressLine->addWidget(_accountServiceApply);
  addressRows->addLayout(addressLine);
  _accountServiceMessage = new QLabel(addressBox);
  _accountServiceMessage->setObjectName(QStringLiteral("accountServiceMessage"));
  _accountServiceMessage->setWordWrap(true);
  // Stays hidden until an attempt to apply has a result to show; accountServiceMessage reads this
  // hidden state as "no message".
  _accountServiceMessage->setVisible(false);
  addressRows->addWidget(_accountServiceMessage);
  onlineCard->rows()->addWidget(addressBox);
  // Shared by the button and the Enter key. The returned success flag is dropped here, as the
  // message label already tells the player the outcome.
  const auto apply = [this] { applyAccountServiceAddress(_accountServiceField->text()); };
  connect(_accountServiceApply, &QPushButton::clicked, this, apply);
  connect(_accountServiceField, &QLineEdit::returnPressed, this, apply);
  // Called here because refresh leaves this tile alone; without it the subtitle would stay empty
  // until an address was applied.
  showAccountService();

  // Controls, account, about: still to come.
  SectionCard* controlsCard = addSection("sports_esports", localizedText(_texts, "settings.controls.title"), accent);
  addTile(controlsCard, placeholder("keyboard", "settings.controls.keybindings", "settings.coming_soon"));
  SectionCard* accountCard = addSection("account_circle", localizedText(_texts, "settings.account.title"), accent);
  addTile(accountCard, placeholder("person", "settings.account.profile", "settings.coming_soon"));
  addTile(accountCard, placeholder("logout", "settings.account.sign_out", "settings.coming_soon"));
  SectionCard* aboutCard = addSection("info", localizedText(_texts, "settings.about.title"), accent);
  // The one placeholder whose subtitle is a real value, the version number, in place of the
  // "coming soon" text.
  addTile(aboutCard, placeholder("info_outline", "settings.about.version", "settings.about.version_number"));
  addTile(aboutCard, placeholder("people", "settings.about.credits", "settings.coming_soon"));
  // Takes up spare height, so on a tall window the sections stay together at the top.
  sections->addStretch(1);
  return page;
}

// --- Showing the values ------------------------------------------------------------------------

void SettingsScreen::refresh() {
  const SoundManager& sound = SoundManager::instance();
  const auto showVolume = [](SettingsTile* tile, ValueSlider* slider, double volume) {
    slider->setValue(volume);
    tile->setTrailingText(volumeLabel(volume));
  };
  showVolume(_masterTile, _masterSlider, sound.masterVolume());
  showVolume(_musicTile, _musicSlider, sound.musicVolume());
  showVolume(_sfxTile, _sfxSlider, sound.sfxVolume());

  const bool muted = sound.isMuted();
  _muteSwitch->setOn(muted);
  _muteTile->setIcon(muted ? "volume_off" : "volume_up");
  _muteTile->setSubtitle(muted ? QStringLiteral("Audio is muted") : QStringLiteral("Tap to mute"));

  _fullscreenSwitch->setOn(_fullscreen);
  _fullscreenTile->setIcon(_fullscreen ? "fullscreen_exit" : "fullscreen");
  _fullscreenTile->setSubtitle(_fullscreen ? QStringLiteral("Press F11 or toggle to exit")
                                           : QStringLiteral("Enable for immersive gameplay"));

  // Covers the cursor style widgets as well, since they are created in the same branch as this
  // tile.
  if (_streamCursorTile != nullptr) {
    _streamCursorSwitch->setOn(_streamCursorEnabled);
    _streamCursorTile->setSubtitle(_streamCursorEnabled ? QStringLiteral("Custom cursor visible in OBS/Discord")
                                                        : QStringLiteral("Using system cursor"));
    // The style matters only while the custom cursor is on, so its row and divider come and go
    // with the switch.
    _cursorStyleDivider->setVisible(_streamCursorEnabled);
    _cursorStyleTile->setVisible(_streamCursorEnabled);
    _cursorStyleTile->setSubtitle(cursorStyleLabel(_cursorStyle));
    // Setting the index in code does not emit activated, so showing a stored style does not come
    // back as a choice and save it again.
    _cursorStyleList->setCurrentIndex(static_cast<int>(_cursorStyle));
  }
  update();
  mirrorToManagement(log::Level::Info, "Settings screen displayed");
}

void SettingsScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient runs over the widget's present height, so its end colours stay at the top and
  // bottom edges at any size.
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor::fromRgba(settings_views::kScreenTop));
  sky.setColorAt(1, QColor::fromRgba(settings_views::kScreenBottom));
  painter.fillRect(rect(), sky);
}

// --- Actions -----------------------------------------------------------------------------------

void SettingsScreen::openPanelSizes() {
  // The search starts at the parent. A screen shown outside a navigator finds none, and the tap
  // then does nothing.
  Navigator* navigator = findNavigator(parentWidget());
  if (navigator == nullptr) return;
  // A local reference lets the page builder capture the context and not this screen, so the
  // builder does not depend on the screen still existing when it runs.
  ScreenContext& context = _context;
  navigator->pushRoute(
      std::make_unique<StandardPageRoute>(RouteSettings{std::string(kUISettingsRouteName), {}},
                                          [&context](const RouteArgument&) -> std::unique_ptr<QWidget> {
                                            return std::make_unique<UISettingsScreen>(context);
                                          }));
}

// The channel travels as an int because its enum is private to this source file; the switch casts
// it back. A number outside the three channels would change nothing and just refresh.
void SettingsScreen::changeVolume(int channel, double value) {
  // The coroutine lambda captures nothing and takes its inputs as parameters. Parameters are
  // copied into the coroutine frame, while captures would stay in the temporary lambda, which is
  // gone once this statement ends.
  _tasks.spawn(
      [](SettingsScreen* screen, int which, double volume) -> Task<void> {
        SoundManager& sound = SoundManager::instance();
        switch (static_cast<SettingsVolumeChannel>(which)) {
          case SettingsVolumeChannel::master:
            co_await sound.setMasterVolume(volume);
            break;
          case SettingsVolumeChannel::music:
            co_await sound.setMusicVolume(volume);
            break;
          case SettingsVolumeChannel::sfx:
            co_await sound.setSfxVolume(volume);
            break;
        }
        // Reads the level back from SoundManager, so the slider and the percentage show the value
        // it kept and not the raw position that was dragged to.
        screen->refresh();
      }(this, channel, value),
      "settings volume");
}

void SettingsScreen::toggleMute() {
  _tasks.spawn(
      [](SettingsScreen* screen) -> Task<void> {
        // The wait comes before the refresh so that the icon, subtitle and switch are taken from
        // the state after the flip.
        co_await SoundManager::instance().toggleMute();
        screen->refresh();
      }(this),
      "settings mute");
}

// A member coroutine: the wanted state is copied into its frame, but the screen is reached through
// a plain pointer, so it must be spawned in _tasks, which the destructor cancels.
Task<void> SettingsScreen::toggleFullscreen(bool wanted) {
  co_await _settings.setFullscreen(wanted);
  // The screen's tasks end with it, so reaching here means it is still shown. The switch shows
  // what the window now is: a switch that failed leaves the stored state, and so the switch, as
  // they were.
  _fullscreen = _settings.fullscreen();
  refresh();
  mirrorToManagement(log::Level::Info, std::string("Fullscreen mode: ") + (_fullscreen ? "enabled" : "disabled"));
}

// The setting changes at once and the save follows as a task. There is no refresh here:
// _streamCursorEnabled is brought up to date by copySettings when the settings listener fires.
void SettingsScreen::setStreamCursor(bool on) {
  _settings.setStreamCursorEnabled(on);
  _tasks.spawn([](UISettings& settings) -> Task<void> { co_await settings.save(); }(_settings), "settings save");
}

void SettingsScreen::chooseCursorStyle(CursorStyle style) {
  _settings.setCursorStyle(style);
  // The save task is handed the settings and not the screen, as it has nothing to show when it
  // finishes.
  _tasks.spawn([](UISettings& settings) -> Task<void> { co_await settings.save(); }(_settings), "settings save");
}

// --- The account service ----------------------------------------------------------------------

bool SettingsScreen::applyAccountServiceAddress(const QString& text) {
  // Text passed in from elsewhere is shown in the field first. When the field itself is the source
  // the texts match, and skipping setText leaves the cursor and undo history alone.
  if (_accountServiceField->text() != text) _accountServiceField->setText(text);
  const std::string typed = text.trimmed().toStdString();
  Preferences& preferences = Preferences::instance();
  if (typed.empty()) {
    // Blank input removes the key instead of storing an empty string, so the preference counts as
    // not set.
    preferences.remove(AccountServiceAddress::kSettingKey);
  } else if (const std::optional<std::string> problem = AccountServiceAddress::problem(typed)) {
    // Leaves before anything is written: the earlier address stays stored and in use, and the
    // typed text stays in the field to be corrected.
    showAccountServiceMessage(fromStd(*problem) + QStringLiteral(". Not saved."), true);
    return false;
  } else {
    preferences.setString(AccountServiceAddress::kSettingKey, AccountServiceAddress::normalized(typed));
  }
  // Reads the preference back instead of trusting the write. The field then shows what is really
  // stored, which may be the normalized form of what was typed.
  const std::string stored = preferences.getString(AccountServiceAddress::kSettingKey).value_or(std::string());
  _accountServiceField->setText(fromStd(stored));
  // For blank input the expected value is the empty string, which is also what a missing key reads
  // as here. Any other difference means the write did not take, and the running service is then
  // left as it was.
  if (stored != (typed.empty() ? std::string() : AccountServiceAddress::normalized(typed))) {
    showAccountServiceMessage(QStringLiteral("The address could not be saved."), true);
    return false;
  }
  // Asked for after the write, so the choice already takes the new preference into account.
  const AccountServiceChoice choice = AccountServiceAddress::current();
  QString message = typed.empty() ? QStringLiteral("Cleared: the build's address is used.") : QStringLiteral("Saved.");
  // These sources win over the preference. The address is still saved, but the player is told why
  // it has no effect in this run.
  if (choice.source == AccountServiceSource::commandLine || choice.source == AccountServiceSource::environment) {
    message += QStringLiteral(" %1 overrides it for this run.").arg(fromStd(accountServiceSourceName(choice.source)));
  }
  showAccountServiceMessage(message, false);
  // Without network sources there is no running service to switch; the address is stored all the
  // same.
  if (_context.network != nullptr) {
    _tasks.spawn(
        [](SettingsScreen* screen, AuthService& accounts, std::string address) -> Task<void> {
          co_await accounts.switchAddress(std::move(address));
          screen->showAccountService();
        }(this, _context.network->accounts, choice.address),
        "settings account service");
  }
  // Updates the subtitle at once; the task above does so again after the switch has finished.
  showAccountService();
  mirrorToManagement(log::Level::Info, "Account service address: " + choice.address);
  return true;
}

QString SettingsScreen::accountServiceMessage() const {
  // isHidden reports only the label's own flag. isVisible would also be false while the screen
  // itself is not shown, and the message would seem to be missing.
  return _accountServiceMessage->isHidden() ? QString() : _accountServiceMessage->text();
}

void SettingsScreen::showAccountServiceMessage(const QString& text, bool refused) {
  _accountServiceRefused = refused;
  _accountServiceMessage->setText(text);
  // The style is set on the label, since the sheet of the surrounding box has no rule for it.
  // QColor::name drops the alpha, so 0xFFEF9A9A becomes "#ef9a9a".
  _accountServiceMessage->setStyleSheet(
      QStringLiteral("color: %1; font-family: \"DejaVu Sans\"; font-size: 12px; background: transparent;")
          .arg(QColor::fromRgba(refused ? kAddressRefusedInk : kAddressTakenInk).name()));
  // An empty text hides the label, so it takes no room under the field.
  _accountServiceMessage->setVisible(!text.isEmpty());
}

void SettingsScreen::showAccountService() {
  const AccountServiceChoice choice = AccountServiceAddress::current();
  // Both values go into one arg call, which fills the markers in a single pass, so a percent
  // sequence inside the address is not mistaken for a marker.
  _accountServiceTile->setSubtitle(QStringLiteral("Using %1 (from %2)")
                                       .arg(fromStd(choice.address), fromStd(accountServiceSourceName(choice.source))));
}

}  // namespace zv
