/*
 * Builds the side panel for a match that a person plays against the AI: one column of status,
 * buttons, action log and debug tools, and a tribute selection that takes its place when needed.
 * The widgets are created once in the constructor; `refresh` then reads the controller and decides
 * what is visible, how it is labelled and how large it is. A resize recomputes `ActionPanelSize`
 * first, because `refresh` takes its scales and thresholds from it. The controller must outlive
 * the panel, and its `state` must already exist at construction.
 */
#include "screens/match/debug_gameplay_action_panel.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/debug_section_widget.h"
#include "screens/match/widgets/game_status_panel.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kPanelNarrowWidth = 150;
constexpr int kPanelShortHeight = 400;
constexpr int kPanelVeryShortHeight = 300;
constexpr double kPanelBaseWidth = 200;
constexpr double kPanelBaseHeight = 600;
constexpr int kPanelMaxInset = 12;
constexpr int kPanelMinInset = 4;
constexpr int kPanelDebugHeight = 160;
constexpr int kPanelMinDebugHeight = 60;
constexpr QRgb kPanelBackground = 0xFF1A1A1E;
constexpr QRgb kPanelDivider = 0xFF3A3A40;

QWidget* panelDivider(QWidget* parent, int thickness) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(thickness);
  // A plain child widget does not paint its palette's window colour unless this is on, and the
  // line would stay invisible.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kPanelDivider));
  line->setPalette(palette);
  return line;
}

QLabel* panelLabel(QWidget* parent, QColor ink) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

}  // namespace

// Scales run from 0.5 to 1.0 and the thresholds are strict. A panel of 150 by 300 gets a width
// scale of 0.75 and a height scale of 0.5; it is short, but neither narrow nor very short, because
// 150 and 300 are the limits themselves.
ActionPanelSize ActionPanelSize::of(QSize size) {
  ActionPanelSize out;
  out.widthScale = std::clamp(size.width() / kPanelBaseWidth, 0.5, 1.0);
  out.heightScale = std::clamp(size.height() / kPanelBaseHeight, 0.5, 1.0);
  out.narrow = size.width() < kPanelNarrowWidth;
  out.isShort = size.height() < kPanelShortHeight;
  out.veryShort = size.height() < kPanelVeryShortHeight;
  return out;
}

int DebugGameplayActionPanel::insetFor(double widthScale) {
  // A scale of 0.75 gives 9 pixels. The scales from `ActionPanelSize` stop at 0.5, which gives 6,
  // so the lower bound matters only for smaller values passed in directly.
  return std::clamp(static_cast<int>(std::lround(kPanelMaxInset * widthScale)), kPanelMinInset, kPanelMaxInset);
}

int DebugGameplayActionPanel::debugSectionHeightFor(double heightScale) {
  // Half scale gives 80 pixels; the minimum of 60 takes over below a scale of 0.375.
  return std::clamp(static_cast<int>(std::lround(kPanelDebugHeight * heightScale)), kPanelMinDebugHeight,
                    kPanelDebugHeight);
}

DebugGameplayActionPanel::DebugGameplayActionPanel(UnifiedGameController& controller, FrameTicker& frames,
                                                   std::function<void()> onNewGame, std::function<void()> onBack,
                                                   QWidget* parent)
    : QWidget(parent), _controller(controller), _onNewGame(std::move(onNewGame)), _onBack(std::move(onBack)) {
  setObjectName(QStringLiteral("debugGameplayActionPanel"));
  _actionColumn = new QWidget(this);
  _column = new QVBoxLayout(_actionColumn);

  _status = new GameStatusPanel(frames, GameStatusInputs{}, _actionColumn);
  _column->addWidget(_status);
  _statusGap = new QWidget(_actionColumn);
  _statusGap->setFixedHeight(4);
  _column->addWidget(_statusGap);
  _statusDivider = panelDivider(_actionColumn, 1);
  _column->addWidget(_statusDivider);

  _endTurn = new HostPanelButton(QStringLiteral("END TURN"), "skip_next", QColor::fromRgba(material::kGreen700),
                                 HostPanelButton::Style::filled, _actionColumn);
  _endTurn->setObjectName(QStringLiteral("endTurnButton"));
  _column->addWidget(_endTurn);

  _battleBox = new QFrame(_actionColumn);
  _battleBox->setObjectName(QStringLiteral("battleUnitBox"));
  _battleBox->setStyleSheet(QStringLiteral(
      "QFrame#battleUnitBox { background: rgba(255, 152, 0, 40); border: 1px solid rgba(255, 152, 0, 150); "
      "border-radius: 8px; }"));
  auto* battleColumn = new QVBoxLayout(_battleBox);
  battleColumn->setContentsMargins(8, 6, 8, 6);
  battleColumn->setSpacing(2);
  _battleName = panelLabel(_battleBox, Qt::white);
  _battleName->setObjectName(QStringLiteral("battleUnitName"));
  _battleHint = panelLabel(_battleBox, QColor(0xFFFFCC80));
  _battleHint->setText(QStringLiteral("Select action from popup"));
  battleColumn->addWidget(_battleName);
  battleColumn->addWidget(_battleHint);
  _column->addWidget(_battleBox);

  // State and action log are dereferenced here with no test, which is why the panel can only be
  // built over a controller that has both.
  _log = new InlineActionLogWidget(*controller.state->actionLog, *controller.state, frames, _actionColumn);
  // The log is the only entry with a stretch factor, so it takes the height the other rows leave
  // over.
  _column->addWidget(_log, 1);

  _bottomDivider = panelDivider(_actionColumn, 1);
  _column->addWidget(_bottomDivider);
  // Starts without callbacks; `refresh` supplies them while it is the person's turn.
  _debug = new DebugSectionWidget(*controller.state, {}, {}, _actionColumn);
  _column->addWidget(_debug);
  _newGame = new HostPanelButton(QStringLiteral("New Game"), "refresh", QColor::fromRgba(material::kBlue700),
                                 HostPanelButton::Style::filled, _actionColumn);
  _newGame->setObjectName(QStringLiteral("newGameButton"));
  _column->addWidget(_newGame);
  _back = new HostPanelButton(QStringLiteral("Back to Menu"), {}, QColor(0xFFBDBDBD), HostPanelButton::Style::text,
                              _actionColumn);
  _back->setObjectName(QStringLiteral("backToMenuButton"));
  _column->addWidget(_back);

  // A child of the panel and not of the column, so it can be shown while the column is hidden.
  _tribute = new TributeSelectionPanel(controller, this);

  connect(_endTurn, &TapArea::tapped, this, [this] { _controller.endTurn(); });
  connect(_newGame, &TapArea::tapped, this, [this] {
    if (_onNewGame) _onNewGame();
  });
  connect(_back, &TapArea::tapped, this, [this] { askToLeave(); });

  // The size classes must be known before the first `refresh`, which reads them.
  _size = ActionPanelSize::of(QWidget::size());
  refresh();
}

ConfirmDialog* DebugGameplayActionPanel::leaveDialog() const {
  // An answered dialog counts as none even while its widget still exists, so the question can be
  // asked again.
  return _leaveDialog != nullptr && !_leaveDialog->isAnswered() ? _leaveDialog.data() : nullptr;
}

void DebugGameplayActionPanel::askToLeave() {
  if (!_onBack) return;
  const GameState* state = _controller.gameState();
  // With no match, or one already over, there is nothing to lose, so the panel leaves without
  // asking.
  if (state == nullptr || state->phase == GamePhase::gameOver) {
    _onBack();
    return;
  }
  // A second tap while the question is open must not stack another dialog on it.
  if (leaveDialog() != nullptr) return;
  std::vector<DialogButton> buttons;
  buttons.push_back(DialogButton{QStringLiteral("Stay"), DialogButtonStyle::text});
  buttons.push_back(
      DialogButton{QStringLiteral("Leave"), DialogButtonStyle::filled, QColor::fromRgba(material::kRed700)});
  _leaveDialog = ConfirmDialog::open(
      this, QStringLiteral("Leave this match?"), QStringLiteral("The match is still running and will be lost."),
      std::move(buttons), [self = QPointer<DebugGameplayActionPanel>(this)](std::optional<std::size_t> button) {
        // The index follows the order in which the buttons were pushed: 0 is Stay, 1 is Leave. An
        // empty answer keeps the match too. The guarded pointer is tested before use, because the
        // panel may be gone by the time the answer arrives.
        if (!button || *button != 1 || self.isNull() || !self->_onBack) return;
        self->_onBack();
      });
}

bool DebugGameplayActionPanel::isShowingTribute() const {
  return _controller.state != nullptr && _controller.state->tributeCard != nullptr;
}

QString DebugGameplayActionPanel::battleUnitText() const {
  // `isHidden` reads the box's own flag, so the text is also available while the panel itself is
  // not on screen.
  return _battleBox->isHidden() ? QString() : _battleName->text();
}

void DebugGameplayActionPanel::refresh() {
  place();
  const bool tribute = isShowingTribute();
  _tribute->setVisible(tribute);
  _actionColumn->setVisible(!tribute);
  // The column is hidden now, so its widgets are left as they were; the first `refresh` after the
  // tribute ends brings them up to date.
  if (tribute) {
    _tribute->refresh();
    return;
  }

  const GameState* match = _controller.gameState();
  const Player human = _controller.state->humanPlayer;
  const bool humanTurn = match != nullptr && match->currentPlayer == human;
  // Without a match the phase is empty and compares unequal to every phase, so the tests below
  // need no null check of their own.
  const std::optional<GamePhase> phase = match != nullptr ? std::optional<GamePhase>(match->phase) : std::nullopt;

  const int inset = insetFor(_size.widthScale);
  _column->setContentsMargins(inset, inset, inset, inset);
  // The gap shrinks with the height: 8 pixels at full scale, 6 at a height of 450, 4 from 300
  // down.
  _column->setSpacing(static_cast<int>(std::lround(8 * _size.heightScale)));

  _status->setInputs(GameStatusInputs{.gameState = match,
                                      .mode = GameStatusMode::playerVsAi,
                                      .humanPlayer = human,
                                      .scale = _size.widthScale,
                                      .compact = _size.isShort});
  _statusGap->setVisible(!_size.isShort);
  _statusDivider->setVisible(!_size.isShort);

  // The floor keeps the text readable: a width of 160 gives 10.4, while a width of 100 would give
  // 6.5 and is raised to 10.
  const double buttonText = std::max(10.0, 13 * _size.widthScale);
  _endTurn->setLabel(_size.narrow ? QStringLiteral("END") : QStringLiteral("END TURN"));
  _endTurn->setTextSize(buttonText);
  // The tap handler calls `endTurn` without testing turn or phase, so hiding the button is what
  // keeps this panel from ending a turn at the wrong time.
  _endTurn->setVisible(humanTurn && phase == GamePhase::mainPhase);

  const UnitRef& battleUnit = _controller.battleTurnUnit;
  // The unit is tested before its owner and card are read, and the card is part of the condition
  // because its name is read below.
  const bool humanBattleUnit =
      phase == GamePhase::battlePhase && battleUnit != nullptr && battleUnit->owner == human && battleUnit->card;
  _battleBox->setVisible(humanBattleUnit);
  if (humanBattleUnit) {
    _battleName->setFont(weightedFont(13 * _size.widthScale, QFont::Bold));
    _battleName->setText(QString::fromStdString(battleUnit->card->name));
    _battleHint->setFont(weightedFont(11 * _size.widthScale));
    _battleHint->setVisible(!_size.isShort);
  }

  _debug->setVisible(!_size.veryShort);
  _debug->setFixedHeight(debugSectionHeightFor(_size.heightScale));
  // Outside the person's turn the section gets empty callbacks, so it holds no way to draw a card
  // or add flow during the opponent's turn.
  if (humanTurn)
    _debug->refresh([this] { _controller.debugDrawCard(); }, [this] { _controller.debugAddFlow(); });
  else
    _debug->refresh({}, {});

  _newGame->setLabel(_size.narrow ? QStringLiteral("New") : QStringLiteral("New Game"));
  _newGame->setTextSize(buttonText);
  _back->setLabel(_size.narrow ? QStringLiteral("Back") : QStringLiteral("Back to Menu"));
  _back->setTextSize(std::max(10.0, 12 * _size.widthScale));
}

void DebugGameplayActionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Recomputed before `refresh`, which would otherwise lay out the new size with the old scales
  // and labels.
  _size = ActionPanelSize::of(QWidget::size());
  place();
  refresh();
}

void DebugGameplayActionPanel::place() {
  // Both areas fill the whole panel. They do not collide, because `refresh` shows exactly one of
  // them.
  _actionColumn->setGeometry(rect());
  _tribute->setGeometry(rect());
}

void DebugGameplayActionPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kPanelBackground));
}

}  // namespace zv
