/*
 * Builds the column of widgets a spectator uses to steer a computer match, and ties them to the
 * match controller and the shared animation speed. The constructor creates the children, wires
 * their signals and ends with a first refresh(). A tap or slider move goes to a small handler that
 * changes the controller or the animation config, and refresh() then copies the resulting values
 * back into the widgets. Speed changes made elsewhere arrive through the animation listener. The
 * panel takes no such subscription on the controller, so its own readouts follow other match
 * changes only when refresh() is called.
 */
#include "screens/match/ai_vs_ai_control_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

#include "config/animation_config.h"
#include "game/unified/unified_game_controller.h"
#include "match_setup/ai_vs_ai_setup.h"
#include "screens/match/widgets/game_status_panel.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "screens/match/widgets/spectator_vision_toggle.h"
#include "screens/settings/settings_views.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv {

namespace {

constexpr QRgb kSpectatorPanelBackground = 0xFF1A1A1E;
constexpr QRgb kSpectatorPanelDivider = 0xFF3A3A40;
constexpr int kSpectatorPanelInset = 10;
constexpr int kSpectatorPauseSize = 36;

// QLabel draws plain text in the palette's WindowText colour, so setting that role colours the
// text without a style sheet.
QLabel* spectatorLabel(QWidget* parent, const QFont& font, QColor ink, Qt::Alignment alignment = Qt::AlignCenter) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(alignment);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

// A bare QWidget paints no background of its own; autoFillBackground makes Qt fill the one-pixel
// strip with the palette's Window colour set below.
QWidget* spectatorDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kSpectatorPanelDivider));
  line->setPalette(palette);
  return line;
}

}  // namespace

AIvsAIControlPanel::AIvsAIControlPanel(UnifiedGameController& controller, FrameTicker& frames,
                                       AnimationConfig& animation, std::function<void()> onNewGame,
                                       std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _animation(animation),
      _onNewGame(std::move(onNewGame)),
      _onBack(std::move(onBack)) {
  setObjectName(QStringLiteral("aiVsAiControlPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSpectatorPanelInset, kSpectatorPanelInset, kSpectatorPanelInset, kSpectatorPanelInset);
  column->setSpacing(8);

  // Starts with default inputs; the refresh() that ends the constructor supplies the real ones.
  _status = new GameStatusPanel(frames, GameStatusInputs{}, this);
  column->addWidget(_status);
  column->addWidget(spectatorDivider(this));

  auto* runRow = new QHBoxLayout();
  runRow->setSpacing(8);
  _pause = new HostPanelButton(QString(), "pause", QColor::fromRgba(material::kOrange),
                               HostPanelButton::Style::outlined, this);
  _pause->setObjectName(QStringLiteral("pauseButton"));
  _pause->setIconSize(20);
  _pause->setFixedSize(kSpectatorPauseSize + 8, kSpectatorPauseSize);
  runRow->addWidget(_pause);
  _runState = spectatorLabel(this, weightedFont(14, QFont::Bold), QColor::fromRgba(material::kGreen),
                             Qt::AlignLeft | Qt::AlignVCenter);
  _runState->setObjectName(QStringLiteral("runState"));
  runRow->addWidget(_runState, 1);
  column->addLayout(runRow);

  auto* speedRow = new QHBoxLayout();
  QLabel* speedTitle =
      spectatorLabel(this, weightedFont(12, QFont::DemiBold), QColor(0xFFE0E0E0), Qt::AlignLeft | Qt::AlignVCenter);
  speedTitle->setText(QStringLiteral("Speed"));
  speedRow->addWidget(speedTitle);
  _speedValue = spectatorLabel(this, weightedFont(12, QFont::Bold), QColor::fromRgba(material::kAmber),
                               Qt::AlignRight | Qt::AlignVCenter);
  _speedValue->setObjectName(QStringLiteral("speedValue"));
  speedRow->addWidget(_speedValue, 1);
  column->addLayout(speedRow);
  // The slider takes the number of steps between stops, which is one less than the number of
  // stops: five stops, for instance, would make four steps.
  _speed = new settings_views::ValueSlider(kAIvsAISpeedStops.front(), kAIvsAISpeedStops.back(),
                                           static_cast<int>(kAIvsAISpeedStops.size()) - 1,
                                           QColor::fromRgba(material::kAmber), 4, this);
  _speed->setObjectName(QStringLiteral("speedSlider"));
  _speed->setMinimumWidth(0);
  column->addWidget(_speed);

  // The controller's state and its action log must already exist here, because both are
  // dereferenced. The later handlers do accept a null state.
  _log = new InlineActionLogWidget(*controller.state->actionLog, *controller.state, frames, this);
  // No other item in the column has a stretch factor, so spare height goes to the log while the
  // other rows keep their natural size.
  column->addWidget(_log, 1);

  _vision = new SpectatorVisionToggle(*controller.state, this);
  column->addWidget(_vision);

  _debugOverlay = new QCheckBox(QStringLiteral("Debug Overlay"), this);
  _debugOverlay->setObjectName(QStringLiteral("debugOverlayBox"));
  _debugOverlay->setFont(weightedFont(12));
  QPalette boxPalette = _debugOverlay->palette();
  boxPalette.setColor(QPalette::WindowText, QColor(0xFFE0E0E0));
  _debugOverlay->setPalette(boxPalette);
  column->addWidget(_debugOverlay);

  column->addWidget(spectatorDivider(this));
  _newGame = new HostPanelButton(QStringLiteral("New Game"), "refresh", QColor::fromRgba(material::kBlue700),
                                 HostPanelButton::Style::filled, this);
  _newGame->setObjectName(QStringLiteral("newGameButton"));
  column->addWidget(_newGame);
  _back =
      new HostPanelButton(QStringLiteral("Back to Menu"), {}, QColor(0xFFBDBDBD), HostPanelButton::Style::text, this);
  _back->setObjectName(QStringLiteral("backToMenuButton"));
  _back->setTextSize(12);
  column->addWidget(_back);

  connect(_pause, &TapArea::tapped, this, [this] { togglePause(); });
  connect(_speed, &settings_views::ValueSlider::moved, this, [this](double stop) { setSpeedStop(stop); });
  // Any state other than Unchecked counts as on. The same signal would also fire when refresh()
  // sets the box, which is why refresh() blocks it.
  connect(_debugOverlay, &QCheckBox::stateChanged, this,
          [this](int state) { setDebugOverlay(state != Qt::Unchecked); });
  // Both callbacks may be empty: calling an empty std::function throws, so the tap is ignored
  // instead.
  connect(_newGame, &TapArea::tapped, this, [this] {
    if (_onNewGame) _onNewGame();
  });
  connect(_back, &TapArea::tapped, this, [this] {
    if (_onBack) _onBack();
  });
  // A speed set elsewhere (the developer section of another screen) shows here too.
  _animationListener = _animation.addListener([this] { refresh(); });
  // Has to come after every child is created, since refresh() uses the child pointers without
  // checking them.
  refresh();
}

// A disposed controller is left alone. Otherwise the panel refreshes itself, because it has no
// listener on the controller that would update the icon and the run state.
void AIvsAIControlPanel::togglePause() {
  if (_controller.isDisposed) return;
  _controller.togglePause();
  refresh();
}

// Converts the slider stop to a multiplier before storing it. The explicit refresh updates the
// slider and the text even if the config does not report the change to its listener.
void AIvsAIControlPanel::setSpeedStop(double stop) {
  _animation.setSpeedMultiplier(ai_vs_ai::multiplierForSpeedStop(stop));
  refresh();
}

// Returns early when there is no state or the flag already has this value, so listeners are
// notified only of a real change.
void AIvsAIControlPanel::setDebugOverlay(bool on) {
  if (_controller.state == nullptr || _controller.state->showDebugOverlay == on) return;
  _controller.state->showDebugOverlay = on;
  _controller.notifyListeners();
}

QString AIvsAIControlPanel::runStateText() const { return _runState->text(); }

QString AIvsAIControlPanel::speedText() const { return _speedValue->text(); }

void AIvsAIControlPanel::refresh() {
  _status->setInputs(
      GameStatusInputs{.gameState = _controller.gameState(), .mode = GameStatusMode::aiVsAi, .scale = 1.0});

  // Icon and tooltip name what a tap will do, while the text beside them names the present state:
  // a paused match shows the play icon, "Resume" and "PAUSED".
  const bool paused = _controller.isPaused;
  _pause->setLabel(QString());
  _pause->setIcon(paused ? "play_arrow" : "pause");
  _pause->setToolTip(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  _runState->setText(paused ? QStringLiteral("PAUSED") : QStringLiteral("RUNNING"));
  setLabelInk(_runState, QColor::fromRgba(paused ? material::kOrange : material::kGreen));

  const double multiplier = _animation.speedMultiplier();
  // The multiplier can be set from elsewhere to a value between two stops. The slider then rests
  // on the nearest one, while the text is made from the multiplier itself.
  _speed->setValue(ai_vs_ai::nearestSpeedStop(multiplier));
  _speedValue->setText(QString::fromStdString(ai_vs_ai::speedLabel(multiplier)));

  _vision->refresh();
  // Without a state the box shows as checked.
  const bool overlay = _controller.state == nullptr || _controller.state->showDebugOverlay;
  if (_debugOverlay->isChecked() != overlay) {
    // Blocks stateChanged during the update, so that showing the current value is not taken for a
    // click and sent back through setDebugOverlay().
    const QSignalBlocker quiet(_debugOverlay);
    _debugOverlay->setChecked(overlay);
  }
}

// Fills the whole panel; child widgets are painted afterwards and so lie on top.
void AIvsAIControlPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kSpectatorPanelBackground));
}

}  // namespace zv
