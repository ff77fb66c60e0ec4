/*
 * Builds the side column of a networked match once and then keeps it in step with the game
 * controller. The constructor creates all the widgets, hidden or not, and ends in `refresh`, which
 * every resize calls again. `refresh` derives a fresh panel state from the controller and the
 * panel's size, then pushes it into the widgets by showing, hiding, scaling and relabelling them.
 * Taps go the other way: END TURN calls the controller, and the leave button runs the callback
 * handed in. While a tribute is being chosen, the column is hidden and the tribute panel covers
 * the same area.
 */
#include "screens/online/networked_side_panel.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/unified/unified_game_controller.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/game_status_panel.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"

namespace zv {

namespace {

constexpr QRgb kNetPanelBackground = 0xFF1A1A1E;
constexpr QRgb kNetPanelDivider = 0xFF3A3A40;
constexpr QRgb kNetPeerInk = 0xFF90CAF9;
constexpr int kNetPanelMaxInset = 12;
constexpr int kNetPanelMinInset = 4;

int netPanelInset(double widthScale) {
  return std::clamp(static_cast<int>(std::lround(kNetPanelMaxInset * widthScale)), kNetPanelMinInset,
                    kNetPanelMaxInset);
}

// The parent owns the label. Its ink is set on a copy of the palette, which has to be handed back
// with `setPalette` to take effect.
QLabel* netPanelLabel(QWidget* parent, QColor ink) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

}  // namespace

namespace networked_panel_views {

// The network icon and the peer's name, on one line.
class PeerBadge final : public QWidget {
 public:
  explicit PeerBadge(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("peerBadge")); }

  // The height follows the scale: 26 px at 1.0, and at 0.8 the 21.6 px round up to 22, so the text
  // line is not cut. A changed name alone needs the repaint asked for here.
  void setPeer(QString name, double scale) {
    _name = std::move(name);
    _scale = scale;
    setFixedHeight(static_cast<int>(std::ceil(22 * _scale + 4)));
    update();
  }
  const QString& name() const { return _name; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double icon = 16 * _scale;
    const QFont font = weightedFont(13 * _scale, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double gap = 6 * _scale;
    // Icon, gap and name are centred as one group. At scale 1 and 200 px of width the name may
    // take 178 px; a name 80 px wide makes a group of 102 px that starts at 49. The lower bound of
    // 0 keeps a very narrow panel from giving a negative width.
    const double room = std::max(0.0, width() - icon - gap);
    const QString shown = metrics.elidedText(_name, Qt::ElideRight, room);
    const double total = icon + gap + metrics.horizontalAdvance(shown);
    const double left = std::max(0.0, (width() - total) / 2);
    const QColor ink = QColor::fromRgba(kNetPeerInk);
    IconFont::instance().paint(painter, "wifi", QPointF(left + icon / 2, height() / 2.0), icon, ink);
    painter.setFont(font);
    painter.setPen(ink);
    drawBoxedText(painter, QRectF(left + icon + gap, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }

 private:
  QString _name;
  double _scale = 1.0;
};

// The orange box of the opponent's main phase: a small turning ring and whose turn it is.
class WaitingBox final : public QFrame {
 public:
  WaitingBox(FrameTicker& frames, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("waitingBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(new ProgressRing(frames, 18, QColor::fromRgba(material::kOrange), this), 0, Qt::AlignHCenter);
    _text = netPanelLabel(this, QColor::fromRgba(material::kOrange300));
    _text->setObjectName(QStringLiteral("waitingText"));
    column->addWidget(_text);
  }

  void setText(const QString& text, double scale) {
    _text->setFont(weightedFont(12 * scale, QFont::DemiBold));
    _text->setText(text);
  }
  QString text() const { return _text->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = QColor::fromRgba(material::kOrange);
    painter.setPen(QPen(withAlpha(orange, 0.6), 1));
    painter.setBrush(withAlpha(orange, 0.15));
    // The half pixel of inset puts the 1 px outline on pixel centres and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  QLabel* _text = nullptr;
};

}  // namespace networked_panel_views

// The controller must already hold a state here, because the log below is bound to that state and
// its action log. Widgets are stacked in the order they are added, and `refresh` comes last
// because it touches nearly all of them.
NetworkedSidePanel::NetworkedSidePanel(UnifiedGameController& controller, FrameTicker& frames,
                                       std::function<void()> onLeave, QWidget* parent)
    : QWidget(parent), _controller(controller), _onLeave(std::move(onLeave)) {
  setObjectName(QStringLiteral("networkedSidePanel"));
  _column = new QWidget(this);
  _layout = new QVBoxLayout(_column);

  _status = new GameStatusPanel(frames, GameStatusInputs{}, _column);
  _layout->addWidget(_status);
  _divider = new QWidget(_column);
  _divider->setObjectName(QStringLiteral("statusDivider"));
  _divider->setFixedHeight(1);
  _divider->setAutoFillBackground(true);
  QPalette dividerPalette = _divider->palette();
  dividerPalette.setColor(QPalette::Window, QColor::fromRgba(kNetPanelDivider));
  _divider->setPalette(dividerPalette);
  _layout->addWidget(_divider);

  _peer = new networked_panel_views::PeerBadge(_column);
  _layout->addWidget(_peer);

  _endTurn = new HostPanelButton(QStringLiteral("END TURN"), "skip_next", QColor::fromRgba(material::kGreen700),
                                 HostPanelButton::Style::filled, _column);
  _endTurn->setObjectName(QStringLiteral("endTurnButton"));
  _layout->addWidget(_endTurn);

  _waiting = new networked_panel_views::WaitingBox(frames, _column);
  _layout->addWidget(_waiting);

  _battleBox = new QFrame(_column);
  _battleBox->setObjectName(QStringLiteral("battleUnitBox"));
  // The selector names the box itself, so the border and fill are not applied to the labels inside
  // it.
  _battleBox->setStyleSheet(QStringLiteral(
      "QFrame#battleUnitBox { background: rgba(255, 152, 0, 40); border: 1px solid rgba(255, 152, 0, 150); "
      "border-radius: 8px; }"));
  auto* battleColumn = new QVBoxLayout(_battleBox);
  battleColumn->setContentsMargins(8, 6, 8, 6);
  battleColumn->setSpacing(2);
  _battleName = netPanelLabel(_battleBox, Qt::white);
  _battleName->setObjectName(QStringLiteral("battleUnitName"));
  _battleHint = netPanelLabel(_battleBox, QColor(0xFFFFCC80));
  _battleHint->setText(QString::fromUtf8(NetworkedSidePanelState::kBattleHint.data(),
                                         static_cast<qsizetype>(NetworkedSidePanelState::kBattleHint.size())));
  _battleClock = netPanelLabel(_battleBox, QColor(0xFFFF8A65));
  _battleClock->setObjectName(QStringLiteral("battleUnitClock"));
  battleColumn->addWidget(_battleName);
  battleColumn->addWidget(_battleHint);
  battleColumn->addWidget(_battleClock);
  _layout->addWidget(_battleBox);

  _log = new InlineActionLogWidget(*controller.state->actionLog, *controller.state, frames, _column);
  // The log is the one item with a stretch factor: it takes the height the other rows leave and so
  // pushes the leave button to the bottom.
  _layout->addWidget(_log, 1);

  _leave = new HostPanelButton(QStringLiteral("Disconnect"), "exit_to_app", QColor::fromRgba(material::kRed700),
                               HostPanelButton::Style::filled, _column);
  _leave->setObjectName(QStringLiteral("leaveButton"));
  _layout->addWidget(_leave);

  // Its parent is the panel and not `_column`; as a child of the column it would vanish whenever
  // `refresh` hides the column to show it.
  _tribute = new TributeSelectionPanel(controller, this);

  connect(_endTurn, &TapArea::tapped, this, [this] { _controller.endTurn(); });
  connect(_leave, &TapArea::tapped, this, [this] {
    if (_onLeave) _onLeave();
  });
  refresh();
}

bool NetworkedSidePanel::isShowingTribute() const {
  return _controller.state != nullptr && _controller.state->tributeCard != nullptr;
}

QString NetworkedSidePanel::peerName() const { return _peer->name(); }

QWidget* NetworkedSidePanel::waitingBox() const { return _waiting; }

// `isHidden` asks for the box's own flag, not whether it is on screen, so the text can be read
// even before the panel itself is shown.
QString NetworkedSidePanel::waitingText() const { return _waiting->isHidden() ? QString() : _waiting->text(); }

QString NetworkedSidePanel::battleUnitText() const { return _battleBox->isHidden() ? QString() : _battleName->text(); }

void NetworkedSidePanel::refresh() {
  _column->setGeometry(rect());
  _tribute->setGeometry(rect());
  const bool tribute = isShowingTribute();
  _tribute->setVisible(tribute);
  _column->setVisible(!tribute);
  // The rest is skipped while a tribute is chosen, so `_state` and the hidden column keep the
  // values of the last full refresh until the next one after the choice.
  if (tribute) {
    _tribute->refresh();
    return;
  }

  // The state depends on the panel's size as well as on the controller. The scales used below for
  // insets, fonts and spacing come out of it, so it must be computed before any of them.
  _state = networkedSidePanelState(_controller, NetworkedPanelSize::of(width(), height()));
  const NetworkedPanelSize& size = _state.size;
  const int inset = netPanelInset(size.widthScale);
  _layout->setContentsMargins(inset, inset, inset, inset);
  _layout->setSpacing(static_cast<int>(std::lround(8 * size.heightScale)));

  _status->setInputs(GameStatusInputs{.gameState = _controller.gameState(),
                                      .mode = GameStatusMode::multiplayer,
                                      .humanPlayer = _controller.state->humanPlayer,
                                      .scale = size.widthScale,
                                      .compact = size.isShort});
  _divider->setVisible(_state.showDivider);
  _peer->setVisible(_state.hasMatch);
  _peer->setPeer(toQString(_state.opponentName), size.widthScale);

  // Button text never drops below 10: a width scale of 0.7 would give 9.1 and is raised, while 0.9
  // gives 11.7.
  const double buttonText = std::max(10.0, 13 * size.widthScale);
  // Visibility follows whether the optional holds a value, and the value is read only behind the
  // same test. The boxes below work the same way.
  _endTurn->setVisible(_state.endTurn.has_value());
  if (_state.endTurn) {
    _endTurn->setLabel(toQString(_state.endTurn->text));
    _endTurn->setIcon(std::string(_state.endTurn->icon));
    _endTurn->setButtonEnabled(_state.endTurn->enabled);
    _endTurn->setColor(QColor::fromRgba(_state.endTurn->enabled ? material::kGreen700 : material::kGrey700));
    _endTurn->setTextSize(buttonText);
  }

  _waiting->setVisible(_state.waitingText.has_value());
  if (_state.waitingText) _waiting->setText(toQString(*_state.waitingText), size.widthScale);

  _battleBox->setVisible(_state.battleUnitName.has_value());
  if (_state.battleUnitName) {
    _battleName->setFont(weightedFont(13 * size.widthScale, QFont::Bold));
    _battleName->setText(toQString(*_state.battleUnitName));
    _battleHint->setFont(weightedFont(11 * size.widthScale));
    _battleHint->setVisible(_state.showBattleHint);
  }
  // The clock sits inside the battle box, so it appears only while that box is shown too, whatever
  // its own flag says.
  _battleClock->setVisible(_state.battleClockText.has_value());
  if (_state.battleClockText) {
    _battleClock->setFont(weightedFont(12 * size.widthScale, QFont::Bold));
    _battleClock->setText(toQString(*_state.battleClockText));
  }

  _leave->setLabel(toQString(_state.leaveText));
  _leave->setTextSize(buttonText);
}

// A new size changes the scales and what fits, so the whole panel is derived again, not just laid
// out.
void NetworkedSidePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void NetworkedSidePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kNetPanelBackground));
}

}  // namespace zv
