/*
 * Builds the side panel's column and keeps it in step with the controller and the visit. `refresh`
 * first chooses between the tribute panel and the column, and rereads the match, the turn and the
 * battle unit for the column alone. The glow has a second path: a frame callback calls
 * `_applyGlow` between refreshes, so the pulse moves without anything else being reread. Presses
 * on the two buttons leave through the callbacks handed to the constructor.
 */
#include "screens/story/story_battle_action_panel.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

#include "game/game_state.h"
#include "game/story/session/story_gameplay_state.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/game_status_panel.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kStoryPanelBackground = 0xFF141821;
constexpr int kStoryPanelInset = 12;
constexpr int kStoryPanelGap = 8;

// The ink goes into the palette's WindowText role, which is what a QLabel draws plain text with.
// Word wrap lets a long unit name break over lines instead of asking for a wider panel.
QLabel* storyPanelLabel(QWidget* parent, QColor ink, const QFont& font) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

}  // namespace

StoryBattleActionPanel::StoryBattleActionPanel(UnifiedGameController& controller, StoryGameplayState& visit,
                                               FrameTicker& frames, std::function<void()> onEndTurn,
                                               std::function<void()> onExit, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _visit(visit),
      _frames(frames),
      _onEndTurn(std::move(onEndTurn)),
      _onExit(std::move(onExit)) {
  setObjectName(QStringLiteral("storyBattleActionPanel"));
  _column = new QWidget(this);
  _layout = new QVBoxLayout(_column);
  _layout->setContentsMargins(kStoryPanelInset, kStoryPanelInset, kStoryPanelInset, kStoryPanelInset);
  _layout->setSpacing(kStoryPanelGap);

  // Starts with the mode alone; `refresh` hands over the match and the human player.
  _status = new GameStatusPanel(frames, GameStatusInputs{.mode = GameStatusMode::storyMode}, _column);
  _layout->addWidget(_status);

  _endTurn = new HostPanelButton(QStringLiteral("END TURN"), "skip_next", QColor::fromRgba(material::kGreen700),
                                 HostPanelButton::Style::filled, _column);
  _endTurn->setObjectName(QStringLiteral("endTurnButton"));
  _layout->addWidget(_endTurn);
  _glow = new BoxShadowLayer(_endTurn);

  _battleBox = new QFrame(_column);
  _battleBox->setObjectName(QStringLiteral("battleUnitBox"));
  _battleBox->setStyleSheet(QStringLiteral(
      "QFrame#battleUnitBox { background: rgba(33, 150, 243, 45); border: 1px solid rgba(33, 150, 243, 160); "
      "border-radius: 8px; }"));
  auto* battleColumn = new QVBoxLayout(_battleBox);
  battleColumn->setContentsMargins(8, 6, 8, 6);
  battleColumn->setSpacing(2);
  _battleName = storyPanelLabel(_battleBox, Qt::white, weightedFont(13, QFont::Bold));
  _battleName->setObjectName(QStringLiteral("battleUnitName"));
  _battleHint = storyPanelLabel(_battleBox, QColor(0xFF90CAF9), weightedFont(11));
  _battleHint->setText(QStringLiteral("Select action from popup"));
  battleColumn->addWidget(_battleName);
  battleColumn->addWidget(_battleHint);
  _layout->addWidget(_battleBox);

  // Both pointers are dereferenced here, so the controller must already hold a state with an
  // action log when the panel is built.
  _log = new InlineActionLogWidget(*controller.state->actionLog, *controller.state, frames, _column);
  // The stretch of 1 gives the log all the height the other rows leave, which keeps the exit
  // button at the bottom.
  _layout->addWidget(_log, 1);

  _exit = new HostPanelButton(QStringLiteral("Exit Story"), "exit_to_app", QColor::fromRgba(material::kRed400),
                              HostPanelButton::Style::text, _column);
  _exit->setObjectName(QStringLiteral("exitStoryButton"));
  _layout->addWidget(_exit);

  // A child of the panel and not of the column, so it can show while the column is hidden.
  _tribute = new TributeSelectionPanel(controller, this);

  connect(_endTurn, &TapArea::tapped, this, [this] {
    if (_onEndTurn) _onEndTurn();
  });
  connect(_exit, &TapArea::tapped, this, [this] {
    if (_onExit) _onExit();
  });
  // The glow breathes with the visit's pulse for as long as the story points at the button.
  _glowFrames = frames.addFrameCallback([this](std::int64_t) {
    // The second half of the test lets a frame through after the story stops pointing at the
    // button, so that `_applyGlow` can clear the shadows still showing. Once they are empty a
    // frame costs no more than this test.
    if (_visit.endTurnHighlighted || !_glow->shadows().empty()) _applyGlow();
  });
  // Has to come last, since it writes to the widgets made above.
  refresh();
}

// Gives up the frame callback first, while the button and the glow layer it reads still exist.
StoryBattleActionPanel::~StoryBattleActionPanel() { _glowFrames = {}; }

BoxShadowLayer* StoryBattleActionPanel::endTurnGlow() const { return _glow; }

bool StoryBattleActionPanel::isShowingTribute() const {
  return _controller.state != nullptr && _controller.state->tributeCard != nullptr;
}

// Asks isHidden and not isVisible: the box's own flag is what counts, so the answer does not
// depend on whether the panel itself is on screen.
QString StoryBattleActionPanel::battleUnitText() const {
  return _battleBox->isHidden() ? QString() : _battleName->text();
}

void StoryBattleActionPanel::refresh() {
  const bool tribute = isShowingTribute();
  _tribute->setVisible(tribute);
  _column->setVisible(!tribute);
  // The column is hidden now, so its widgets keep their last values until a refresh finds no
  // tribute card waiting.
  if (tribute) {
    _tribute->refresh();
    return;
  }
  const GameState* match = _controller.gameState();
  const Player human = _controller.state->humanPlayer;
  // Without a match the phase stays empty, and an empty optional equals no GamePhase, so END TURN
  // and the battle box both hide.
  const std::optional<GamePhase> phase = match != nullptr ? std::optional<GamePhase>(match->phase) : std::nullopt;
  _status->setInputs(GameStatusInputs{
      .gameState = match, .mode = GameStatusMode::storyMode, .humanPlayer = human, .scale = 1.0, .compact = false});

  const bool humanTurn = match != nullptr && match->currentPlayer == human;
  _endTurn->setVisible(humanTurn && phase == GamePhase::mainPhase);
  _endTurn->setButtonEnabled(match != nullptr && match->currentPlayer == Player::player1);

  const UnitRef& battleUnit = _controller.battleTurnUnit;
  // The order of the tests matters: the unit is checked for null before its owner and its card are
  // read.
  const bool humanBattleUnit =
      phase == GamePhase::battlePhase && battleUnit != nullptr && battleUnit->owner == human && battleUnit->card;
  _battleBox->setVisible(humanBattleUnit);
  if (humanBattleUnit) _battleName->setText(QString::fromStdString(battleUnit->card->name));
  _applyGlow();
}

void StoryBattleActionPanel::_applyGlow() {
  if (_glow == nullptr) return;
  // A hidden END TURN loses its glow even while the story still points at it. The inner test
  // leaves a layer that is already dark alone, as this can run on every frame.
  if (!_visit.endTurnHighlighted || _endTurn->isHidden()) {
    if (!_glow->shadows().empty()) _glow->setShadows({}, kGlowCornerRadius);
    return;
  }
  const EndTurnGlow glow = _visit.endTurnGlow();
  _glow->setShadows({BoxShadow{withAlpha(QColor::fromRgba(material::kCyan), glow.opacity), glow.spread, glow.blur}},
                    kGlowCornerRadius);
}

// The panel has no layout of its own. Both children get the full rectangle, and their visibility
// decides which one is seen.
void StoryBattleActionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _column->setGeometry(rect());
  _tribute->setGeometry(rect());
}

void StoryBattleActionPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kStoryPanelBackground));
}

}  // namespace zv
