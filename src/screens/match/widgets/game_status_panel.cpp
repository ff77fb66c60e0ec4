/*
 * Turns the inputs the host sets into texts, chips and row positions, and paints them as one
 * picture that can be reused. setInputs() stores the inputs, passes the current half and scale to
 * the child indicator, places it again, and asks for a repaint only when shown() differs from what
 * the picture holds. rows() works out the vertical positions for the layout, the panel's height
 * and the painting alike, so these agree as long as they go through it. The match is read through
 * a plain pointer at each call and not copied, so the game state must stay alive while the panel
 * holds it.
 */
#include "screens/match/widgets/game_status_panel.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "game/game_state.h"
#include "screens/match/widgets/zephyn_phase_indicator.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The base is also the upper bound, so a scale above 1 leaves a size as it is. With base 16 and
// floor 10, scale 0.75 gives 12, and scale 0.5 gives 10 rather than 8. The floor must not be above
// the base, or std::clamp has no defined result.
double statusSized(double base, double floor, double scale) { return std::clamp(base * scale, floor, base); }

// Font sizes are whole pixels while the metrics stay fractional: 12 at scale 0.8 is 9.6 and is
// drawn at 10. Qt rejects a pixel size of 0 or less, hence the lower bound of 1.
QFont statusFont(double pixelSize, QFont::Weight weight, double spacing = 0) {
  QFont font = viewFont(1);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(weight);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// fromRgba() keeps the alpha byte, which QColor's constructor from a QRgb ignores, so a colour
// value passed here must carry its own alpha.
QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// A chip of one colour family: its 800 shade at 60 % under its 200 shade.
GameStatusChip familyChip(std::string_view icon, QString text, QRgb shade800, QRgb ink) {
  // The ink serves for the border too, at 30 %, so two colours from the caller make three.
  return GameStatusChip{icon, std::move(text), withAlpha(rgb(shade800), 0.6), withAlpha(rgb(ink), 0.3), rgb(ink)};
}

// A chip in one colour: the text in it, on it at 15 % inside a border of it at 30 %.
GameStatusChip tintChip(std::string_view icon, QString text, QRgb color, QRgb ink) {
  // The ink is a parameter of its own for the spectating chip, whose text is a 300 shade on the
  // plain blue; the turn chips pass one colour twice.
  return GameStatusChip{icon, std::move(text), withAlpha(rgb(color), 0.15), withAlpha(rgb(color), 0.3), rgb(ink)};
}

}  // namespace

GameStatusMetrics GameStatusMetrics::at(double scale) {
  return GameStatusMetrics{
      .turnText = statusSized(16, 10, scale),
      .cycleText = statusSized(12, 8, scale),
      .separatorSpace = statusSized(8, 4, scale),
      .sectionGap = statusSized(10, 4, scale),
      .chipGap = statusSized(8, 3, scale),
      .chipText = statusSized(12, 8, scale),
      .storyText = statusSized(11, 8, scale),
      .chipIcon = statusSized(14, 10, scale),
      .iconGap = statusSized(6, 3, scale),
      .chipPaddingY = statusSized(6, 3, scale),
      .phaseChipPaddingX = statusSized(12, 6, scale),
      .chipPaddingX = statusSized(10, 6, scale),
  };
}

GameStatusPanel::GameStatusPanel(FrameTicker& frames, GameStatusInputs inputs, QWidget* parent)
    : QWidget(parent), _inputs(inputs) {
  setObjectName(QStringLiteral("gameStatusPanel"));
  // The height is fixed because the rows need one exact height for given inputs; a layout should
  // neither stretch nor squeeze them.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Made before relayout(), which asks the indicator for its height through rows(). Being a child,
  // it is deleted with the panel.
  _indicator = new ZephynPhaseIndicator(frames, isSun(), _inputs.scale, this);
  relayout();
}

void GameStatusPanel::setInputs(GameStatusInputs inputs) {
  // Compared before _inputs is overwritten; afterwards both sides would be equal.
  const bool resized = inputs.scale != _inputs.scale || inputs.compact != _inputs.compact;
  _inputs = inputs;
  // rows() reads the indicator's size hint, so the indicator gets its new scale before relayout()
  // runs.
  _indicator->setHalf(isSun(), _inputs.scale);
  if (resized) updateGeometry();
  relayout();
  // The pointer can be the same while the match behind it has moved on, so the test compares the
  // texts, chips and sizes to be drawn, not the inputs.
  if (!_picture.showsWhole(shown())) update();
}

// --- What it shows --------------------------------------------------------------------------------

QString GameStatusPanel::turnLineText() const {
  // Without a game state the line reads as at the start of a match, TURN 1 and CYCLE 1. shown()
  // compares this joined text, but paintFace() builds the same parts itself to give them different
  // fonts, so a new wording has to go into both.
  const int turn = _inputs.gameState != nullptr ? _inputs.gameState->turnNumber : 1;
  QString text = QStringLiteral("TURN %1").arg(turn);
  if (!_inputs.compact) {
    const int cycle = _inputs.gameState != nullptr ? _inputs.gameState->cycleNumber() : 1;
    text += QStringLiteral(" \u00B7 CYCLE %1").arg(cycle);
  }
  return text;
}

bool GameStatusPanel::isSun() const { return _inputs.gameState == nullptr || _inputs.gameState->isSunPhase(); }

bool GameStatusPanel::isOwnTurn() const {
  // A spectator has no humanPlayer, and reading an empty optional is undefined, so its presence is
  // tested first. Without a state or a local side the answer is false.
  return _inputs.gameState != nullptr && _inputs.humanPlayer &&
         *_inputs.humanPlayer == _inputs.gameState->currentPlayer;
}

// Puts a space before each capital and then upper-cases the whole: drawPhase becomes "draw Phase"
// and then "DRAW PHASE". Two capitals in a row would be split as well.
QString GameStatusPanel::_formatPhase(GamePhase phase) {
  const std::string_view name = kGamePhaseTable.name(phase);
  QString spaced;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') spaced += QLatin1Char(' ');
    spaced += QLatin1Char(c);
  }
  // A name that starts with a capital has gained a leading space, which trimmed() removes.
  return spaced.trimmed().toUpper();
}

GameStatusChip GameStatusPanel::phaseChip() const {
  // With no game state the panel shows the mulligan chip, in keeping with the turn 1 of the turn
  // line.
  const GamePhase phase = _inputs.gameState != nullptr ? _inputs.gameState->phase : GamePhase::mulligan;
  switch (phase) {
    case GamePhase::battlePhase:
      return familyChip("bolt", QStringLiteral("BATTLE PHASE"), material::kRed800, material::kRed200);
    case GamePhase::mainPhase:
      return familyChip("sports_mma", QStringLiteral("MAIN PHASE"), material::kGreen800, material::kGreen200);
    case GamePhase::setup:
      return familyChip("grid_on", QStringLiteral("SETUP"), material::kBlue800, material::kBlue200);
    case GamePhase::mulligan:
      return familyChip("swap_horiz", QStringLiteral("MULLIGAN"), material::kTeal800, material::kTeal200);
    case GamePhase::gameOver:
      return familyChip("emoji_events", QStringLiteral("GAME OVER"), material::kAmber800, material::kAmber200);
    default:
      // Phases without a case of their own get a grey chip with no icon, named from the enum
      // table, so a new phase is readable without a change here.
      return familyChip("", _formatPhase(phase), material::kGrey800, material::kGrey300);
  }
}

GameStatusChip GameStatusPanel::modeChip() const {
  // Once the match is over it is nobody's turn: the turn chip goes, the phase chip says why.
  const bool over = _inputs.gameState != nullptr && _inputs.gameState->phase == GamePhase::gameOver;
  const bool turnChip = _inputs.mode == GameStatusMode::playerVsAi || _inputs.mode == GameStatusMode::multiplayer;
  // An empty text is the sign to paintFace() to draw no chip. Spectating and story chips stay
  // after the end, as they name no turn.
  if (over && turnChip) return {};
  switch (_inputs.mode) {
    case GameStatusMode::playerVsAi:
      return isOwnTurn() ? tintChip("", QStringLiteral("YOUR TURN"), material::kGreen, material::kGreen)
                         : tintChip("", QStringLiteral("AI THINKING..."), material::kOrange, material::kOrange);
    case GameStatusMode::multiplayer: {
      const QString name = _inputs.gameState != nullptr
                               ? toQString(_inputs.gameState->getCurrentPlayerState().name).toUpper()
                               : QString();
      const QString text = name + QStringLiteral("'S TURN");
      // The text names the player to move on either side, so on the local person's own turn it is
      // their own name; green or orange tells the cases apart.
      return isOwnTurn() ? tintChip("", text, material::kGreen, material::kGreen)
                         : tintChip("", text, material::kOrange, material::kOrange);
    }
    case GameStatusMode::aiVsAi:
      return tintChip("visibility", QStringLiteral("SPECTATING"), material::kBlue, material::kBlue300);
    case GameStatusMode::storyMode:
      // The fill given here is not painted: paintFace() asks for the gradient for this mode. The
      // transparent border leads paintChip() to draw no outline.
      return GameStatusChip{"menu_book", QStringLiteral("STORY MODE"), rgb(material::kPurple700), Qt::transparent,
                            Qt::white};
  }
  return {};
}

// --- Layout ---------------------------------------------------------------------------------------

GameStatusPanel::Rows GameStatusPanel::rows() const {
  const GameStatusMetrics m = GameStatusMetrics::at(_inputs.scale);
  Rows r;
  // Measured with the same font paintFace() draws the line in; if one changes, the other must
  // follow or the rows below drift.
  const double turnHeight = QFontMetricsF(statusFont(m.turnText, QFont::Bold, 1)).height();
  r.turnLine = 0;
  r.indicatorTop = turnHeight + m.sectionGap;
  r.indicatorHeight = _indicator->sizeHint().height();
  r.phaseChipTop = r.indicatorTop + r.indicatorHeight + m.sectionGap;
  const auto chipHeight = [&m](double textSize) {
    // The taller of text and icon sets the height. At scale 1, text 15 high beside the 14 high
    // icon gives 15 + 2 × 6 = 27.
    return std::max(QFontMetricsF(statusFont(textSize, QFont::Bold, 1)).height(), m.chipIcon) + 2 * m.chipPaddingY;
  };
  r.chipHeight = chipHeight(m.chipText);
  r.modeTop = r.phaseChipTop + r.chipHeight + m.chipGap;
  // The story badge is as tall as its own, smaller text makes it.
  r.modeHeight = chipHeight(_inputs.mode == GameStatusMode::storyMode ? m.storyText : m.chipText);
  // The mode row counts even when modeChip() is empty, so the panel does not shrink when the match
  // ends.
  r.height = r.modeTop + r.modeHeight;
  return r;
}

void GameStatusPanel::relayout() {
  const Rows r = rows();
  // Widget geometry is in whole pixels, so the indicator's place is rounded, while the painted
  // rows keep their fractions.
  _indicator->setGeometry(0, static_cast<int>(std::lround(r.indicatorTop)), width(),
                          static_cast<int>(std::lround(r.indicatorHeight)));
}

QSize GameStatusPanel::sizeHint() const { return QSize(220, heightForWidth(220)); }
QSize GameStatusPanel::minimumSizeHint() const { return QSize(80, heightForWidth(80)); }
// Rounded up so the last row is not cut: 150.2 needs 151. The width plays no part, as no text
// wraps.
int GameStatusPanel::heightForWidth(int) const { return static_cast<int>(std::ceil(rows().height)); }

void GameStatusPanel::resizeEvent(QResizeEvent*) { relayout(); }

// --- Painting -------------------------------------------------------------------------------------

GameStatusPanel::Shown GameStatusPanel::shown() const {
  // Whatever paintFace() draws must be reflected here, or a change of it brings no repaint. The
  // indicator's height is included because it moves the chips below it, and compact shows through
  // the turn line.
  return Shown{.turnLine = turnLineText(),
               .phase = phaseChip(),
               .mode = modeChip(),
               .scale = _inputs.scale,
               .story = _inputs.mode == GameStatusMode::storyMode,
               .indicatorHeight = rows().indicatorHeight};
}

void GameStatusPanel::paintEvent(QPaintEvent* event) {
  QPainter onScreen(this);
  _picture.paint(onScreen, rect(), event->region(), shown(), [this](QPainter& painter) { paintFace(painter); });
}

void GameStatusPanel::paintFace(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const GameStatusMetrics m = GameStatusMetrics::at(_inputs.scale);
  const Rows r = rows();

  // The turn line, centred as one run: TURN n · CYCLE c.
  const QFont turnFont = statusFont(m.turnText, QFont::Bold, 1);
  const QFont cycleFont = statusFont(m.cycleText, QFont::Medium);
  const QFontMetricsF turnMetrics(turnFont);
  const QFontMetricsF cycleMetrics(cycleFont);
  const int turn = _inputs.gameState != nullptr ? _inputs.gameState->turnNumber : 1;
  const QString turnText = QStringLiteral("TURN %1").arg(turn);
  const QString separator = QStringLiteral("\u00B7");
  const QString cycleText =
      QStringLiteral("CYCLE %1").arg(_inputs.gameState != nullptr ? _inputs.gameState->cycleNumber() : 1);
  // The parts are measured first so the run can be centred as a whole. Widths 80, 6 and 50 with
  // gaps of 8 make 152, so in a panel 220 wide the run starts at 34. A run wider than the panel
  // starts at 0 and loses its end only.
  double total = turnMetrics.horizontalAdvance(turnText);
  if (!_inputs.compact)
    total +=
        2 * m.separatorSpace + turnMetrics.horizontalAdvance(separator) + cycleMetrics.horizontalAdvance(cycleText);
  // Each part of the run is written into what is left of the line after the parts before it.
  double x = std::max(0.0, (width() - total) / 2);
  // x is captured by reference, so each call gives the box from the current x to the right edge.
  const auto rest = [&](const QFontMetricsF& metrics) { return QRectF(x, r.turnLine, width() - x, metrics.height()); };
  painter.setFont(turnFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, rest(turnMetrics), Qt::AlignLeft | Qt::AlignTop, turnText);
  x += turnMetrics.horizontalAdvance(turnText);
  if (!_inputs.compact) {
    x += m.separatorSpace;
    painter.setPen(withAlpha(Qt::white, 0.38));
    drawBoxedText(painter, rest(turnMetrics), Qt::AlignLeft | Qt::AlignTop, separator);
    x += turnMetrics.horizontalAdvance(separator) + m.separatorSpace;
    painter.setFont(cycleFont);
    painter.setPen(rgb(material::kGrey400));
    // The cycle's smaller letters stand on the turn's baseline.
    drawBoxedText(painter, rest(turnMetrics).adjusted(0, turnMetrics.ascent() - cycleMetrics.ascent(), 0, 0),
                  Qt::AlignLeft | Qt::AlignTop, cycleText);
  }

  // A 1 px outline is drawn half on each side of its path. In a panel 220 wide the path runs from
  // 0.5 to 219.5, so the stroke fills 0 to 220 without being clipped.
  const QRectF phaseBox(0.5, r.phaseChipTop, width() - 1.0, r.chipHeight);
  paintChip(painter, phaseBox, phaseChip(), m.chipText, m.phaseChipPaddingX, false);
  const QRectF modeBox(0.5, r.modeTop, width() - 1.0, r.modeHeight);
  const bool story = _inputs.mode == GameStatusMode::storyMode;
  // The text size chosen here must match the one rows() uses for modeHeight.
  if (const GameStatusChip mode = modeChip(); !mode.text.isEmpty())
    paintChip(painter, modeBox, mode, story ? m.storyText : m.chipText, m.chipPaddingX, story);
}

void GameStatusPanel::paintChip(QPainter& painter, const QRectF& box, const GameStatusChip& chip, double textSize,
                                double paddingX, bool gradient) const {
  const GameStatusMetrics m = GameStatusMetrics::at(_inputs.scale);
  // Held to half the height, so that on a low chip the corner arcs do not overlap.
  const double radius = std::min(8.0, box.height() / 2);
  if (gradient) {
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, rgb(material::kPurple700));
    fill.setColorAt(1, rgb(material::kPurple900));
    painter.setBrush(fill);
  } else {
    painter.setBrush(chip.fill);
  }
  painter.setPen(chip.border.alpha() > 0 ? QPen(chip.border, 1) : Qt::NoPen);
  painter.drawRoundedRect(box, radius, radius);

  const QFont font = statusFont(textSize, QFont::Bold, 1);
  const QFontMetricsF metrics(font);
  const double iconWidth = chip.icon.empty() ? 0 : m.chipIcon + m.iconGap;
  // What the text may take: a box 219 wide with padding 12 and an icon of 14 + 6 leaves 219 - 24 -
  // 20 = 175. A longer text ends in an ellipsis, and a box too narrow for padding and icon gives
  // 0, not a negative width.
  const double room = std::max(0.0, box.width() - 2 * paddingX - iconWidth);
  const QString text = metrics.elidedText(chip.text, Qt::ElideRight, room);
  const double runWidth = iconWidth + metrics.horizontalAdvance(text);
  // Icon and shortened text are centred together. With text 95 wide the run is 115; around a
  // centre of 110 it starts at 52.5 and the text at 72.5.
  double x = box.center().x() - runWidth / 2;
  if (!chip.icon.empty()) {
    IconFont::instance().paint(painter, chip.icon, QPointF(x + m.chipIcon / 2, box.center().y()), m.chipIcon, chip.ink);
    x += iconWidth;
  }
  painter.setFont(font);
  painter.setPen(chip.ink);
  drawBoxedText(painter, QRectF(x, box.top(), box.right() - paddingX - x, box.height()),
                Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace zv
