/*
 * Shows the outcome of a finished match over its parent widget, either as a veil with a centred
 * card or, when minimized, as a small pill at the top right. The banner's config decides which
 * parts appear. layout() works out their boxes afresh from that config and the parent's size, and
 * painting, hit testing and place() go through it, so what is drawn and what can be clicked agree.
 * A left release runs through buttonAt() to press(), which calls the matching callback from the
 * config or copies the battle log. An event filter on the parent refits the banner whenever the
 * parent is resized.
 */
#include "screens/match/widgets/game_result_banner.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text/counted.h"
#include "core/time/local_time.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

// The colours are ARGB with the alpha in the top byte: 0x8A is 138 of 255, so the veil is black at
// about 54% and the match stays visible behind it.
constexpr QRgb kResultVeil = 0x8A000000;
constexpr QRgb kResultRestartBlue = 0xFF1E88E5;
constexpr QRgb kResultGreen600 = 0xFF43A047;
constexpr QRgb kResultRed600 = 0xFFE53935;
constexpr QRgb kResultOrange600 = 0xFFFB8C00;
// An upper bound rather than a fixed width; layout() narrows the card when the parent has too
// little room.
constexpr double kResultCardWidth = 460;
constexpr double kResultCardPadding = 28;
constexpr double kResultCardRadius = 20;
constexpr double kResultIconSize = 72;
constexpr double kResultTitleSize = 34;
constexpr double kResultButtonHeight = 40;
constexpr double kResultButtonGap = 12;
constexpr double kResultSectionGap = 14;
constexpr double kResultMinimizeSize = 32;
// layout() sizes the pill from these measures and paintPill() steps through the same ones, so a
// change here moves both together.
constexpr double kResultPillHeight = 36;
constexpr double kResultPillPaddingX = 16;
constexpr double kResultPillGap = 8;
constexpr double kResultPillIconSize = 20;
constexpr int kResultLogRuleLength = 50;

// The size is cut to a whole number, so 14.9 would give 14. A spacing of 0 leaves the font's own
// letter spacing alone.
QFont resultFont(double pixelSize, bool bold, double spacing = 0, bool italic = false) {
  QFont font = viewFont(static_cast<int>(pixelSize), bold, italic);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// layout() measures with these fonts and the paint methods draw with them, so a size changed here
// keeps the boxes and the text in step. They are functions rather than globals because a QFont
// needs the QGuiApplication to exist first.
QFont resultTitleFont() { return resultFont(kResultTitleSize, true, 3); }
QFont resultReasonFont() { return resultFont(17, false); }
QFont resultTurnsFont() { return resultFont(14, false); }
QFont resultEloFont() { return resultFont(16, true); }
QFont resultCountdownFont() { return resultFont(15, true); }
QFont resultHintFont() { return resultFont(12, false, 0, true); }
QFont resultButtonFont() { return resultFont(14, true, 1); }
QFont resultPillFont() { return resultFont(14, true, 1); }

// One line of text centred in `room`, its top at `top`; answers the line's height.
double drawResultLine(QPainter& painter, const QFont& font, const QString& text, const QRectF& room, double top,
                      const QColor& color) {
  // The height comes from the font alone, not from the text, so an empty string takes up as much
  // room as a full line.
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  drawBoxedText(painter, QRectF(room.left(), top, room.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                text);
  return metrics.height();
}

}  // namespace

// Boxes and line tops of one layout pass. An empty optional means the part is not shown. The
// card's parts are in the coordinates of the full banner, which covers its parent from (0, 0);
// `pill` is in the parent's coordinates. `countdownBar` and `cancel` are plain boxes that mean
// something only while `countdown` is set.
struct GameResultBanner::Layout {
  QRectF card;
  QRectF minimize;
  double iconTop = 0;
  double titleTop = 0;
  std::optional<double> reasonTop;
  double turnsTop = 0;
  std::optional<QRectF> elo;
  std::optional<QRectF> countdown;
  QRectF countdownBar;
  QRectF cancel;
  std::optional<double> hintTop;
  std::optional<QRectF> restart;
  std::optional<QRectF> back;
  std::optional<QRectF> copy;
  QRectF pill;
};

// The colours of one result, listed from the lightest shade to the darkest. A draw leaves the
// switch and takes the orange set after it, so the function returns a value on every path.
GameResultColors GameResultBanner::colorsFor(GameResultType type) {
  using namespace material;
  switch (type) {
    case GameResultType::victory:
      return {QColor::fromRgba(kGreen300), QColor::fromRgba(kGreen),    QColor::fromRgba(kResultGreen600),
              QColor::fromRgba(kGreen700), QColor::fromRgba(kGreen800), QColor::fromRgba(kGreen900)};
    case GameResultType::defeat:
      return {QColor::fromRgba(kRed300), QColor::fromRgba(kRed),    QColor::fromRgba(kResultRed600),
              QColor::fromRgba(kRed700), QColor::fromRgba(kRed800), QColor::fromRgba(kRed900)};
    case GameResultType::draw:
      break;
  }
  return {QColor::fromRgba(kOrange300), QColor::fromRgba(kOrange),    QColor::fromRgba(kResultOrange600),
          QColor::fromRgba(kOrange700), QColor::fromRgba(kOrange800), QColor::fromRgba(kOrange900)};
}

// The views point at string literals, so callers may keep them for as long as they like.
std::string_view GameResultBanner::iconFor(GameResultType type) {
  switch (type) {
    case GameResultType::victory:
      return "emoji_events";
    case GameResultType::defeat:
      return "sentiment_very_dissatisfied";
    case GameResultType::draw:
      break;
  }
  return "handshake";
}

GameResultBanner::GameResultBanner(GameResultBannerConfig config, SnackBar* notices, QWidget* parent,
                                   ClipboardWriter writeClipboard)
    : QWidget(parent), _config(std::move(config)), _notices(notices), _writeClipboard(std::move(writeClipboard)) {
  setObjectName(QStringLiteral("gameResultBanner"));
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, Qt sends move events only while a button is held, and the hover highlight
  // and hand cursor would not follow a free mouse.
  setMouseTracking(true);
  // An empty writer is replaced here once, so _copyBattleLogs() can call it without a check.
  if (!_writeClipboard) {
    _writeClipboard = [](const QString& text) {
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    };
  }
  // Child widgets do not hear of their parent's resizes, so the banner listens in through a
  // filter. Qt drops the filter by itself when the banner is destroyed.
  if (parent != nullptr) parent->installEventFilter(this);
  place();
}

GameResultBanner::~GameResultBanner() = default;

// The winner's name is used for a victory only; a defeat or a draw ignores it even when it is set.
QString GameResultBanner::_getTitle() const {
  switch (_config.resultType) {
    case GameResultType::victory:
      return _config.winnerName ? *_config.winnerName + QStringLiteral(" WINS!") : QStringLiteral("VICTORY!");
    case GameResultType::defeat:
      return QStringLiteral("DEFEAT");
    case GameResultType::draw:
      break;
  }
  return QStringLiteral("DRAW");
}

QString GameResultBanner::turnsText() const {
  return QString::fromStdString("Completed in " + countedTurns(_config.turnCount));
}

QString GameResultBanner::pillLabel() const {
  QString label;
  switch (_config.resultType) {
    case GameResultType::victory:
      label = QStringLiteral("VICTORY");
      break;
    case GameResultType::defeat:
      label = QStringLiteral("DEFEAT");
      break;
    case GameResultType::draw:
      label = QStringLiteral("DRAW");
      break;
  }
  // The dereference relies on isCountdownActive() being true only while countdownSeconds holds a
  // value. A victory with 7 seconds left reads "VICTORY · 7s". The longer label also widens the
  // pill, since layout() measures this text.
  if (isCountdownActive()) label += QStringLiteral(" \u00B7 %1s").arg(*_config.countdownSeconds);
  return label;
}

double GameResultBanner::countdownFill() const {
  // The bar is full at ten seconds or more: 7 gives 0.7, 15 is held at 1, and a missing value
  // gives 0. Dividing by 10.0 rather than 10 keeps the fraction.
  return std::clamp(_config.countdownSeconds.value_or(0) / 10.0, 0.0, 1.0);
}

QString GameResultBanner::countdownText() const {
  return QStringLiteral("New game in %1s...").arg(_config.countdownSeconds.value_or(0));
}

QString GameResultBanner::eloText() const {
  return QStringLiteral("ELO: %1").arg(_config.eloChangeInfo ? _config.eloChangeInfo->newElo : 0);
}

QString GameResultBanner::eloChangeText() const {
  const int change = _config.eloChangeInfo ? _config.eloChangeInfo->change : 0;
  // A negative number brings its own minus sign, so only the other case adds one: 12 gives
  // "(+12)", 0 gives "(+0)" and -8 gives "(-8)".
  return change >= 0 ? QStringLiteral("(+%1)").arg(change) : QStringLiteral("(%1)").arg(change);
}

QColor GameResultBanner::eloChangeColor() const {
  // No change counts as rising, as does missing rating data. eloTrendIcon() uses the same test, so
  // a change of 0 shows the green colour, the upward arrow and "(+0)" together.
  const bool rising = !_config.eloChangeInfo || _config.eloChangeInfo->change >= 0;
  return QColor::fromRgba(rising ? material::kGreen300 : material::kRed300);
}

std::string_view GameResultBanner::eloTrendIcon() const {
  const bool rising = !_config.eloChangeInfo || _config.eloChangeInfo->change >= 0;
  return rising ? "trending_up" : "trending_down";
}

// The buttons that can be clicked now. The conditions must match those in layout(): a button
// listed here without a box there could not be hit, and a box without an entry here would be drawn
// but dead. The cancel button depends on the countdown alone, not on whether its callback is set.
std::vector<GameResultButton> GameResultBanner::buttons() const {
  if (_config.isMinimized) return {GameResultButton::pill};
  std::vector<GameResultButton> out{GameResultButton::minimize};
  if (isCountdownActive()) out.push_back(GameResultButton::cancelCountdown);
  if (_config.onNewGame) out.push_back(GameResultButton::restart);
  if (_config.onBack) out.push_back(GameResultButton::back);
  if (_config.isSpectator && _config.battleLogLines) out.push_back(GameResultButton::copyLogs);
  return out;
}

bool GameResultBanner::hasButton(GameResultButton button) const {
  const std::vector<GameResultButton> shown = buttons();
  return std::find(shown.begin(), shown.end(), button) != shown.end();
}

// Stacks the card's parts downwards with `y` as a running offset from the card's top, then centres
// the card once its height is known and moves the parts by its origin. Nothing is cached, so each
// call reflects the current config and parent size.
GameResultBanner::Layout GameResultBanner::layout() const {
  Layout out;
  // The parent's size is used because the minimized banner's own rect is just the pill, which says
  // nothing about the room around it.
  const QRectF area = parentWidget() != nullptr ? QRectF(parentWidget()->rect()) : QRectF(rect());
  // The pill, in the parent's coordinates.
  {
    const QFontMetricsF metrics(resultPillFont());
    const double width = 2 * kResultPillPaddingX + kResultPillIconSize + kResultPillGap +
                         metrics.horizontalAdvance(pillLabel()) + kResultPillGap + kResultPillIconSize;
    // The pill hangs from the right edge, so a longer label grows it to the left. In a very narrow
    // parent it stops at the left edge instead of starting outside.
    out.pill = QRectF(std::max(0.0, area.width() - kPillRightGap - width), kPillTop, width, kResultPillHeight);
  }
  // Keeps 32 pixels free beside the card in total. A parent 1000 wide gives the full 460 with 404
  // inside the padding; one 300 wide gives 268 with 212 inside.
  const double width = std::min(kResultCardWidth, std::max(0.0, area.width() - 32));
  const double inner = width - 2 * kResultCardPadding;
  double y = kResultCardPadding;
  out.iconTop = y;
  y += kResultIconSize + 8;
  out.titleTop = y;
  y += QFontMetricsF(resultTitleFont()).height() + 6;
  if (_config.reason) {
    out.reasonTop = y;
    y += QFontMetricsF(resultReasonFont()).height() + 4;
  }
  out.turnsTop = y;
  y += QFontMetricsF(resultTurnsFont()).height();
  if (_config.eloChangeInfo) {
    y += kResultSectionGap;
    const double height = QFontMetricsF(resultEloFont()).height() + 16;
    // Half of the box's 220 is taken off the middle. In a full-width card that is 28 + 202 - 110 =
    // 120, measured from the card's left edge.
    out.elo = QRectF(kResultCardPadding + inner / 2 - 110, y, 220, height);
    y += height;
  }
  y += kResultSectionGap;
  if (isCountdownActive()) {
    const double textHeight = QFontMetricsF(resultCountdownFont()).height();
    // From top to bottom: padding, the text, a gap, the bar, a gap, the 28 high cancel button and
    // padding. The bar and button below repeat these steps, as does the text position in
    // paintFull(), so they must be changed together.
    const double height = 12 + textHeight + 10 + kCountdownBarHeight + 8 + 28 + 8;
    out.countdown = QRectF(kResultCardPadding + inner / 2 - 130, y, 260, height);
    out.countdownBar = QRectF(out.countdown->center().x() - kCountdownBarWidth / 2, y + 12 + textHeight + 10,
                              kCountdownBarWidth, kCountdownBarHeight);
    out.cancel = QRectF(out.countdown->center().x() - 50, out.countdownBar.bottom() + 8, 100, 28);
    y += height;
  } else {
    // The hint takes the countdown's place, so exactly one of `countdown` and `hintTop` is set.
    out.hintTop = y;
    y += QFontMetricsF(resultHintFont()).height();
  }
  const bool restart = static_cast<bool>(_config.onNewGame);
  const bool back = static_cast<bool>(_config.onBack);
  if (restart || back) {
    y += kResultSectionGap + 4;
    const double buttonWidth = 140;
    // The gap counts only when both buttons are there: 140 + 140 + 12 = 292, which in a full-width
    // card puts restart at 28 + 202 - 146 = 84 and back at 236. A single button sits in the
    // middle.
    const double row =
        (restart ? buttonWidth : 0) + (back ? buttonWidth : 0) + (restart && back ? kResultButtonGap : 0);
    double x = kResultCardPadding + inner / 2 - row / 2;
    if (restart) {
      out.restart = QRectF(x, y, buttonWidth, kResultButtonHeight);
      x += buttonWidth + kResultButtonGap;
    }
    if (back) out.back = QRectF(x, y, buttonWidth, kResultButtonHeight);
    y += kResultButtonHeight;
  }
  if (_config.isSpectator && _config.battleLogLines) {
    y += kResultButtonGap;
    out.copy = QRectF(kResultCardPadding + inner / 2 - 120, y, 240, kResultButtonHeight);
    y += kResultButtonHeight;
  }
  y += kResultCardPadding;
  // The card can be centred only now that `y` is its full height. A 460 by 400 card in a 1000 by
  // 700 parent starts at (270, 150). When the card is taller than the parent its top stays at 0,
  // so the overflow is at the bottom and the minimize button remains in view.
  const QPointF origin(area.width() / 2 - width / 2, std::max(0.0, area.height() / 2 - y / 2));
  out.card = QRectF(origin, QSizeF(width, y));
  // Built from the finished card, so it already has its final position and must not be shifted
  // below. The same goes for the pill, which never was relative to the card.
  out.minimize = QRectF(out.card.right() - 10 - kResultMinimizeSize, out.card.top() + 10, kResultMinimizeSize,
                        kResultMinimizeSize);
  const auto shift = [&origin](std::optional<QRectF>& box) {
    if (box) box->translate(origin);
  };
  shift(out.elo);
  shift(out.countdown);
  shift(out.restart);
  shift(out.back);
  shift(out.copy);
  out.countdownBar.translate(origin);
  out.cancel.translate(origin);
  out.iconTop += origin.y();
  out.titleTop += origin.y();
  if (out.reasonTop) *out.reasonTop += origin.y();
  out.turnsTop += origin.y();
  if (out.hintTop) *out.hintTop += origin.y();
  return out;
}

QRectF GameResultBanner::cardRect() const { return layout().card; }
QRectF GameResultBanner::pillRect() const { return layout().pill; }

// Parts that are not shown give a null rect, which contains no point, so hit tests on them simply
// fail.
QRectF GameResultBanner::buttonRect(GameResultButton button) const {
  const Layout parts = layout();
  switch (button) {
    case GameResultButton::minimize:
      return parts.minimize;
    case GameResultButton::restart:
      return parts.restart.value_or(QRectF());
    case GameResultButton::back:
      return parts.back.value_or(QRectF());
    case GameResultButton::cancelCountdown:
      // The cancel box is not optional itself, so the countdown box tells whether it was laid out.
      return parts.countdown ? parts.cancel : QRectF();
    case GameResultButton::copyLogs:
      return parts.copy.value_or(QRectF());
    case GameResultButton::pill:
      // In the banner's own coordinates: the minimized banner is the pill.
      return QRectF(QPointF(0, 0), parts.pill.size());
  }
  return {};
}

// The geometry depends on isMinimized and, for the pill, on the label's width as well as on the
// parent's size, so a change to any of these needs another call. Without a parent the geometry is
// left as it is.
void GameResultBanner::place() {
  QWidget* host = parentWidget();
  if (host == nullptr) return;
  if (_config.isMinimized) {
    // The text width is rarely whole; toAlignedRect() rounds outwards so that the widget covers
    // the entire pill.
    setGeometry(layout().pill.toAlignedRect());
  } else {
    setGeometry(host->rect());
  }
}

bool GameResultBanner::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends the resize event after the new size is set, so place() already reads the new rect.
  // The event is then passed on, and the parent still handles it.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

std::optional<GameResultButton> GameResultBanner::buttonAt(QPointF point) const {
  // Only the buttons shown now are tried, so the boxes of the full card cannot be hit while the
  // banner is a pill.
  for (const GameResultButton button : buttons()) {
    if (buttonRect(button).contains(point)) return button;
  }
  return std::nullopt;
}

void GameResultBanner::press(GameResultButton button) {
  // Callers may ask for any button; one that is not shown now does nothing, even if its callback
  // is set.
  if (!hasButton(button)) return;
  switch (button) {
    case GameResultButton::minimize:
    case GameResultButton::pill:
      if (_config.onToggleMinimize) _config.onToggleMinimize();
      return;
    case GameResultButton::restart:
      if (_config.onNewGame) _config.onNewGame();
      return;
    case GameResultButton::back:
      if (_config.onBack) _config.onBack();
      return;
    case GameResultButton::cancelCountdown:
      if (_config.onCancelCountdown) _config.onCancelCountdown();
      return;
    case GameResultButton::copyLogs:
      _copyBattleLogs();
      return;
  }
}

// Builds the text for the clipboard. The winner and reason lines appear only when set, and a
// missing log counts as an empty one with 0 lines. Names and log lines are joined with + rather
// than arg(), so a "%1" inside them stays as it is.
QString GameResultBanner::battleLogText(const QString& generated) const {
  const std::vector<QString> empty;
  const std::vector<QString>& lines = _config.battleLogLines ? *_config.battleLogLines : empty;
  QString text;
  text += QString::fromUtf8("=== ZEPHYN VANTOR \u2014 AI vs AI Battle Log ===\n");
  if (_config.winnerName) text += QStringLiteral("Winner: ") + *_config.winnerName + QLatin1Char('\n');
  if (_config.reason) text += QStringLiteral("Reason: ") + *_config.reason + QLatin1Char('\n');
  text += QStringLiteral("Total Turns: %1\n").arg(_config.turnCount);
  text += QStringLiteral("Generated: ") + generated + QLatin1Char('\n');
  text += QString(kResultLogRuleLength, QLatin1Char('=')) + QLatin1Char('\n');
  text += QLatin1Char('\n');
  for (const QString& line : lines) text += line + QLatin1Char('\n');
  text += QLatin1Char('\n');
  // Counts the entries of the log, so an entry that itself holds a line break still counts as one.
  text += QStringLiteral("=== END OF LOG (%1 lines) ===\n").arg(lines.size());
  return text;
}

void GameResultBanner::_copyBattleLogs() {
  // The copy button also shows for a log that is set but empty. That case ends here with a notice,
  // and the clipboard keeps what it had.
  if (!_config.battleLogLines || _config.battleLogLines->empty()) {
    if (_notices)
      _notices->showMessage(QStringLiteral("No battle logs to copy."), QColor(0xFF323232), kEmptyLogNoticeMs);
    return;
  }
  _writeClipboard(battleLogText(QString::fromStdString(nowLocalIsoTimestamp())));
  // The notices are optional: without a snack bar the log is still copied, just without a message.
  if (_notices) {
    _notices->showMessage(QStringLiteral("Copied %1 log lines to clipboard!").arg(_config.battleLogLines->size()),
                          QColor::fromRgba(material::kTeal700), kCopiedNoticeMs);
  }
}

bool GameResultBanner::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // layout() fills in the minimize box even when minimized, but in the coordinates of the full
    // card, so the mode has to be checked before the box is compared with a position on the pill.
    if (!_config.isMinimized && buttonRect(GameResultButton::minimize).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), QStringLiteral("Minimize to inspect game state"), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

// The full banner's veil takes every press; only the buttons answer.
void GameResultBanner::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The place of the release alone picks the button. Sliding off a button before letting go
// therefore does not trigger it.
void GameResultBanner::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<GameResultButton> button = buttonAt(event->position())) press(*button);
}

void GameResultBanner::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<GameResultButton> hovered = buttonAt(event->position());
  // Repaints only when the mouse enters or leaves a button, not on each move, since every repaint
  // lays out and draws the whole banner again.
  if (hovered != _hovered) {
    _hovered = hovered;
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

// An event left unaccepted would go on to the parent, and the wheel would scroll what lies under
// the veil.
void GameResultBanner::wheelEvent(QWheelEvent* event) { event->accept(); }

void GameResultBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_config.isMinimized) {
    paintPill(painter);
  } else {
    paintFull(painter);
  }
}

void GameResultBanner::paintPill(QPainter& painter) {
  const GameResultColors colors = colorsFor(_config.resultType);
  // The border is 2 wide and centred on its path, so the shape is drawn 1 inwards; otherwise the
  // widget's edge would cut off the outer half.
  const QRectF pill = buttonRect(GameResultButton::pill).adjusted(1, 1, -1, -1);
  const double radius = pill.height() / 2;
  QLinearGradient fill(pill.topLeft(), pill.bottomRight());
  fill.setColorAt(0, colors.shade600);
  fill.setColorAt(1, colors.shade800);
  QPainterPath shape;
  shape.addRoundedRect(pill, radius, radius);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(colors.shade300, 2));
  painter.drawRoundedRect(pill, radius, radius);
  if (_hovered) painter.fillPath(shape, withAlpha(QColor(Qt::white), 0.08));
  const IconFont& icons = IconFont::instance();
  // The 1 makes up for the inset above, so the icon starts 16 from the widget's edge (1 + 16 - 1)
  // and the label at 16 + 20 + 8 = 44, as layout() reckoned.
  double x = pill.left() + kResultPillPaddingX - 1;
  icons.paint(painter, iconFor(_config.resultType), QPointF(x + kResultPillIconSize / 2, pill.center().y()),
              kResultPillIconSize, Qt::white);
  x += kResultPillIconSize + kResultPillGap;
  const QFont font = resultPillFont();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(Qt::white);
  const QString label = pillLabel();
  const double labelRoom = pill.right() - kResultPillPaddingX - kResultPillIconSize - kResultPillGap - x;
  drawBoxedText(painter, QRectF(x, pill.top(), labelRoom, pill.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
  x += metrics.horizontalAdvance(label) + kResultPillGap;
  icons.paint(painter, "keyboard_arrow_down", QPointF(x + kResultPillIconSize / 2, pill.center().y()),
              kResultPillIconSize, Qt::white);
}

void GameResultBanner::paintFull(QPainter& painter) {
  // fromRgba() keeps the alpha. The QColor constructor that takes a QRgb ignores it and would
  // paint the veil solid black.
  painter.fillRect(rect(), QColor::fromRgba(kResultVeil));
  const GameResultColors colors = colorsFor(_config.resultType);
  const Layout parts = layout();
  const QRectF card = parts.card;
  // Painted before the card, which then covers the middle of the shadow and leaves only the glow
  // around it.
  paintBoxShadow(painter, card, kResultCardRadius,
                 BoxShadow{.color = withAlpha(colors.base, 0.5), .spreadRadius = 6, .blurRadius = 30});
  QLinearGradient fill(card.topLeft(), card.bottomRight());
  fill.setColorAt(0, colors.shade700);
  fill.setColorAt(1, colors.shade900);
  QPainterPath shape;
  shape.addRoundedRect(card, kResultCardRadius, kResultCardRadius);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(colors.shade300, 3));
  // Half of the 3 wide border is taken off each side, so the stroke stays inside the card.
  painter.drawRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), kResultCardRadius, kResultCardRadius);

  const IconFont& icons = IconFont::instance();
  const double middle = card.center().x();
  const QColor white(Qt::white);
  // Minimize, top right.
  QPainterPath minimize;
  minimize.addRoundedRect(parts.minimize, 8, 8);
  painter.fillPath(minimize, withAlpha(white, _hovered == GameResultButton::minimize ? 0.25 : 0.12));
  icons.paint(painter, "close_fullscreen", parts.minimize.center(), 20, white);

  icons.paint(painter, iconFor(_config.resultType), QPointF(middle, parts.iconTop + kResultIconSize / 2),
              kResultIconSize, white);
  // A long winner's name shrinks the title to fit the card rather than losing its end.
  const QString title = _getTitle();
  QFont titleFont = resultTitleFont();
  const double titleRoom = card.width() - 2 * kResultCardPadding;
  // Tries 34 first, then 32, 30 and so on down to 18, with the letter spacing cut from 3 to 2 from
  // the first step on. A title still too wide at 18 is cut with an ellipsis below.
  for (int size = static_cast<int>(kResultTitleSize); size > 18; size -= 2) {
    if (QFontMetricsF(titleFont).horizontalAdvance(title) <= titleRoom) break;
    titleFont = resultFont(size - 2, true, 2);
  }
  const QFontMetricsF titleMetrics(titleFont);
  const QString shown = titleMetrics.elidedText(title, Qt::ElideRight, titleRoom);
  // The baseline comes from the full-size font even when the title was shrunk. layout() reserves
  // the height of that font too, so a long name does not move the lines below.
  paintShadowedText(painter, titleFont,
                    QPointF(middle - titleMetrics.horizontalAdvance(shown) / 2,
                            parts.titleTop + QFontMetricsF(resultTitleFont()).ascent()),
                    shown, white, withAlpha(QColor(Qt::black), 0.5), QPointF(0, 2), 6);
  const QRectF textRoom = card.adjusted(kResultCardPadding, 0, -kResultCardPadding, 0);
  if (parts.reasonTop) {
    const QFontMetricsF metrics(resultReasonFont());
    drawResultLine(painter, resultReasonFont(), metrics.elidedText(*_config.reason, Qt::ElideRight, textRoom.width()),
                   textRoom, *parts.reasonTop, withAlpha(white, 0.85));
  }
  drawResultLine(painter, resultTurnsFont(), turnsText(), textRoom, parts.turnsTop, withAlpha(white, 0.7));

  if (parts.elo) {
    QPainterPath box;
    box.addRoundedRect(*parts.elo, 10, 10);
    painter.fillPath(box, withAlpha(QColor(Qt::black), 0.3));
    const QFont font = resultEloFont();
    const QFontMetricsF metrics(font);
    const QString elo = eloText();
    // The rating and its change are drawn separately because they differ in colour. The leading
    // space is part of the change, so it is counted in the width that centres the row.
    const QString change = QStringLiteral(" ") + eloChangeText();
    const double rowWidth = 22 + 8 + metrics.horizontalAdvance(elo) + metrics.horizontalAdvance(change);
    double x = parts.elo->center().x() - rowWidth / 2;
    icons.paint(painter, eloTrendIcon(), QPointF(x + 11, parts.elo->center().y()), 22, eloChangeColor());
    // Steps over the icon and its gap, the 22 + 8 of the row width.
    x += 30;
    painter.setFont(font);
    painter.setPen(white);
    const QRectF row(x, parts.elo->top(), parts.elo->right() - x, parts.elo->height());
    drawBoxedText(painter, row, Qt::AlignLeft | Qt::AlignVCenter, elo);
    x += metrics.horizontalAdvance(elo);
    painter.setPen(eloChangeColor());
    drawBoxedText(painter, row.adjusted(x - row.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, change);
  }

  if (parts.countdown) {
    QPainterPath box;
    box.addRoundedRect(*parts.countdown, 12, 12);
    painter.fillPath(box, withAlpha(white, 0.1));
    const QFont font = resultCountdownFont();
    const QFontMetricsF metrics(font);
    const QString text = countdownText();
    const double rowWidth = 20 + 8 + metrics.horizontalAdvance(text);
    const double left = parts.countdown->center().x() - rowWidth / 2;
    // The same 12 of padding as in layout(), which placed the bar below a line of this font's
    // height.
    const double top = parts.countdown->top() + 12;
    icons.paint(painter, "replay", QPointF(left + 10, top + metrics.height() / 2), 20, white);
    painter.setFont(font);
    painter.setPen(white);
    drawBoxedText(painter, QRectF(left + 28, top, parts.countdown->right() - left - 28, metrics.height()),
                  Qt::AlignLeft | Qt::AlignTop, text);
    painter.fillRect(parts.countdownBar, withAlpha(white, 0.2));
    QRectF filled = parts.countdownBar;
    // The amber part is laid over the pale bar and shrinks towards the left: with 7 seconds left
    // it covers 70% of the width.
    filled.setWidth(filled.width() * countdownFill());
    painter.fillRect(filled, QColor::fromRgba(material::kAmber));
    if (_hovered == GameResultButton::cancelCountdown) {
      QPainterPath hover;
      hover.addRoundedRect(parts.cancel, 6, 6);
      painter.fillPath(hover, withAlpha(white, 0.12));
    }
    const QFont cancelFont = resultFont(13, true, 1);
    const QFontMetricsF cancelMetrics(cancelFont);
    const QString cancel = QStringLiteral("CANCEL");
    const double cancelWidth = 16 + 6 + cancelMetrics.horizontalAdvance(cancel);
    const double cancelLeft = parts.cancel.center().x() - cancelWidth / 2;
    icons.paint(painter, "cancel", QPointF(cancelLeft + 8, parts.cancel.center().y()), 16, withAlpha(white, 0.85));
    painter.setFont(cancelFont);
    painter.setPen(withAlpha(white, 0.85));
    drawBoxedText(
        painter,
        QRectF(cancelLeft + 22, parts.cancel.top(), parts.cancel.right() - cancelLeft - 22, parts.cancel.height()),
        Qt::AlignLeft | Qt::AlignVCenter, cancel);
  } else if (parts.hintTop) {
    drawResultLine(painter, resultHintFont(), QStringLiteral("Click minimize to inspect the game state"), textRoom,
                   *parts.hintTop, withAlpha(white, 0.6));
  }

  // Draws one button with icon and label centred as a pair; the 28 is the 20 wide icon plus its
  // gap of 8. An empty box means that layout() left the button out, so the calls below need no
  // conditions of their own.
  const auto paintButton = [&](const std::optional<QRectF>& box, GameResultButton button, std::string_view icon,
                               const QString& label, QRgb background) {
    if (!box) return;
    QPainterPath path;
    path.addRoundedRect(*box, 10, 10);
    painter.fillPath(path, QColor::fromRgba(background));
    if (_hovered == button) painter.fillPath(path, withAlpha(white, 0.12));
    const QFont font = resultButtonFont();
    const QFontMetricsF metrics(font);
    const double width = 20 + 8 + metrics.horizontalAdvance(label);
    const double left = box->center().x() - width / 2;
    icons.paint(painter, icon, QPointF(left + 10, box->center().y()), 20, white);
    painter.setFont(font);
    painter.setPen(white);
    drawBoxedText(painter, QRectF(left + 28, box->top(), box->right() - left - 28, box->height()),
                  Qt::AlignLeft | Qt::AlignVCenter, label);
  };
  paintButton(parts.restart, GameResultButton::restart, "refresh", QStringLiteral("RESTART"), kResultRestartBlue);
  paintButton(parts.back, GameResultButton::back, "arrow_back", QStringLiteral("BACK"), material::kGrey700);
  paintButton(parts.copy, GameResultButton::copyLogs, "content_copy", QStringLiteral("COPY BATTLE LOGS"),
              material::kTeal700);
}

}  // namespace zv
