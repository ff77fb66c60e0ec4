/*
 * Shows a panel that announces a game phase, growing and fading over one timed run above its
 * parent. The phase is turned once into texts, icons and colours. On each frame the timeline's
 * callback derives opacity and scale from the progress and, if either changed, requests a repaint
 * of the panel's box; paintEvent() then draws the look that callback remembered. panelRect() and
 * paintEvent() walk through the same rows, fonts and gaps separately, so a change to the layout
 * has to be made in both.
 */
#include "screens/match/widgets/phase_announcement_overlay.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/animation_config.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kPhasePaddingX = 48;
constexpr double kPhasePaddingY = 28;
constexpr double kPhaseCycleIconSize = 28;
constexpr double kPhaseCycleLabelSize = 20;
constexpr double kPhaseCycleGap = 8;
constexpr double kPhaseCycleRowGap = 10;
constexpr double kPhaseIconSize = 64;
constexpr double kPhaseTextGap = 16;
constexpr double kPhaseLineGap = 8;
constexpr double kPhaseLargeSize = 36;
constexpr double kPhaseSmallSize = 18;
constexpr double kPhaseBorderWidth = 3;

QFont phaseAnnouncementFont(double pixelSize, QFont::Weight weight, double spacing) {
  // The cast would drop a fraction; the sizes passed in here, 20, 36 and 18, are whole.
  QFont font = viewFont(static_cast<int>(pixelSize));
  font.setWeight(weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

QFont phaseCycleFont() { return phaseAnnouncementFont(kPhaseCycleLabelSize, QFont::Bold, 2); }
QFont phaseLargeFont() { return phaseAnnouncementFont(kPhaseLargeSize, QFont::Bold, 2); }

// The small line reads wider when it carries the phase title under a player's turn.
QFont phaseSmallFont(bool forTitle) {
  return phaseAnnouncementFont(kPhaseSmallSize, QFont::Medium, forTitle ? 3 : 1.5);
}

// Fills only what the phases have in common. The player label and the cycle fields keep their
// defaults unless the main phase branch sets them afterwards.
_PhaseDisplayInfo phaseEntry(const char* title, std::string_view icon, QRgb primary, QRgb secondary, QRgb accent,
                             std::optional<QString> subtitle) {
  _PhaseDisplayInfo info;
  info.title = QString::fromUtf8(title);
  info.icon = icon;
  info.primaryColor = QColor::fromRgba(primary);
  info.secondaryColor = QColor::fromRgba(secondary);
  info.accentColor = QColor::fromRgba(accent);
  info.subtitle = std::move(subtitle);
  return info;
}

}  // namespace

// Maps a phase to its fixed texts, icon and colours. Only the main phase looks further into the
// announcement, for the player and the sun or night half of the cycle.
_PhaseDisplayInfo PhaseAnnouncementOverlay::_getPhaseInfo(const PhaseAnnouncement& announcement) {
  using namespace material;
  switch (announcement.phase) {
    case GamePhase::mulligan:
      return phaseEntry("MULLIGAN PHASE", "refresh", kPurple700, kDeepPurple900, kPurple300,
                        QString::fromUtf8("Review hand before placement (1\u26A1 to redraw)"));
    case GamePhase::setup:
      return phaseEntry("SETUP", "build", kCyan700, kCyan900, kCyan300, QStringLiteral("Place your King and Castle"));
    case GamePhase::standbyPhase:
      return phaseEntry("STANDBY PHASE", "hourglass_empty", kPurple700, kPurple900, kPurple300,
                        QStringLiteral("Prepare for battle"));
    case GamePhase::drawPhase:
      return phaseEntry("DRAW PHASE", "style", kBlue700, kBlue900, kBlue300, QStringLiteral("Draw a card"));
    case GamePhase::mainPhase: {
      _PhaseDisplayInfo info = phaseEntry("MAIN PHASE", "sports_martial_arts", kGreen700, kGreen900, kGreen300,
                                          QStringLiteral("Play cards from hand"));
      // With a player's name the subtitle becomes the turn line, which largeLine() then promotes
      // above the phase title.
      if (announcement.playerName) {
        info.subtitle = QStringLiteral("%1's Turn").arg(*announcement.playerName);
        // Anyone other than player1 is labelled P2.
        info.playerLabel =
            announcement.announcedPlayer == Player::player1 ? QStringLiteral("P1") : QStringLiteral("P2");
        const bool sun = announcement.isSunPhase.value_or(true);
        info.cycleIcon = sun ? std::string_view("wb_sunny") : std::string_view("nightlight_round");
        info.isSunPhase = announcement.isSunPhase;
      }
      return info;
    }
    case GamePhase::preCombatPhase:
      return phaseEntry("PRE-COMBAT", "shield", kOrange700, kOrange900, kOrange300,
                        QStringLiteral("Quick spells & traps"));
    case GamePhase::battlePhase:
      return phaseEntry("BATTLE PHASE", "gps_fixed", kRed700, kRed900, kRed300,
                        QStringLiteral("Units act in speed order"));
    case GamePhase::postCombatPhase:
      return phaseEntry("POST-COMBAT", "healing", kTeal700, kTeal900, kTeal300,
                        QStringLiteral("Triggered effects resolve"));
    case GamePhase::endPhase:
      return phaseEntry("END PHASE", "nightlight_round", kOrange700, kOrange900, kOrange300,
                        QStringLiteral("Turn concludes"));
    case GamePhase::gameOver:
      return phaseEntry("GAME OVER", "emoji_events", kAmber700, kAmber900, kAmber300, std::nullopt);
  }
  // Each case returns, so only a value outside the listed enumerators gets here. Leaving out a
  // default label lets a compiler warn when a new phase is not handled.
  return phaseEntry("GAME OVER", "emoji_events", kAmber700, kAmber900, kAmber300, std::nullopt);
}

namespace {

// The panel's largest size over its run, and its shadow.
constexpr double kPhaseMostScale = 1.1;
// Spread and blur feed both the painted shadow and the repaint box, so the box grows along with
// the glow.
constexpr double kPhaseShadowSpread = 10;
constexpr double kPhaseShadowBlur = 30;

}  // namespace

// The phase info is read from the _announcement member because the parameter has already been
// moved from; _announcement therefore has to be initialised before _info.
PhaseAnnouncementOverlay::PhaseAnnouncementOverlay(FrameTicker& frames, const AnimationConfig& speed,
                                                   PhaseAnnouncement announcement, std::function<void()> onComplete,
                                                   QWidget* parent)
    : QWidget(parent),
      _announcement(std::move(announcement)),
      _info(_getPhaseInfo(_announcement)),
      _timeline(
          frames, speed.phaseAnnouncementDuration(),
          [this] {
            // From 25 to 80 percent of the run both values stand at 1, so those frames request no
            // repaint.
            if (_frame.changedTo(opacity(), scale())) update(paintedBounds());
          },
          std::move(onComplete)) {
  setObjectName(QStringLiteral("phaseAnnouncementOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt then leaves the background unfilled, and whatever lies beneath stays visible around the
  // panel.
  setAttribute(Qt::WA_NoSystemBackground);
  // Has to come before the shadow is prefetched below, as panelRect() centres the panel in this
  // widget's rect.
  if (parent != nullptr) setGeometry(parent->rect());
  // Records the opening look, so the first frame is compared with it and not with the -1
  // placeholders. At progress 0 that is opacity 0 and scale 0.8.
  _frame.changedTo(opacity(), scale());
  // The panel's glow is made ahead on a spare thread while the announcement waits for its first frame.
  prefetchBoxShadow(panelRect(), kCornerRadius, panelShadow());
}

PhaseAnnouncementOverlay::~PhaseAnnouncementOverlay() { _completeAnnouncement(); }

// A player's name swaps the two lines: a draw phase shows "DRAW PHASE" large without a name, but
// "Draw a card" large and the title small with one. The title steps in where a phase has no
// subtitle.
QString PhaseAnnouncementOverlay::largeLine() const {
  return _announcement.playerName ? _info.subtitle.value_or(_info.title) : _info.title;
}

// Empty only for a phase without a subtitle and without a player's name, such as game over;
// panelRect() and paintEvent() then leave out the line and its gap.
std::optional<QString> PhaseAnnouncementOverlay::smallLine() const {
  if (_announcement.playerName) return _info.title;
  return _info.subtitle;
}

QColor PhaseAnnouncementOverlay::cycleIconColor() const {
  return QColor::fromRgba(_info.isSunPhase.value_or(false) ? material::kAmber300 : material::kBlue200);
}

QColor PhaseAnnouncementOverlay::cycleLabelColor() const {
  return QColor::fromRgba(_info.isSunPhase.value_or(false) ? material::kAmber200 : material::kBlue200);
}

// Fades in over the first fifth and out over the last: progress 0.1 and 0.9 both give 0.5.
double PhaseAnnouncementOverlay::opacity() const {
  return tweenSequence(progress(), {{0, 1, 20}, {1, 1, 60}, {1, 0, 20}});
}

// Overshoots to 1.1 at 15 percent, settles at 1 by 25 percent, holds until 90 percent and shrinks
// to 0.9. Progress 0.2 lies halfway through the settling piece and gives 1.05.
double PhaseAnnouncementOverlay::scale() const {
  return tweenSequence(progress(), {{0.8, 1.1, 15}, {1.1, 1.0, 10}, {1.0, 1.0, 65}, {1.0, 0.9, 10}});
}

// Measures the panel at scale 1: the widest row sets the width, the rows and their gaps add up to
// the height, and the padding goes around both. Painting, the shadow prefetch and the repaint box
// all start from this rect.
QRectF PhaseAnnouncementOverlay::panelRect() const {
  const QFontMetricsF large(phaseLargeFont());
  const QFontMetricsF small(phaseSmallFont(_announcement.playerName.has_value()));
  double width = kPhaseIconSize;
  double height = kPhaseIconSize + kPhaseTextGap + large.height();
  width = std::max(width, large.horizontalAdvance(largeLine()));
  if (const std::optional<QString> line = smallLine()) {
    width = std::max(width, small.horizontalAdvance(*line));
    height += kPhaseLineGap + small.height();
  }
  // The label is dereferenced unchecked, here and in paintEvent(), so the row may be shown only
  // when the label is set.
  if (showsCycleRow()) {
    const QFontMetricsF cycle(phaseCycleFont());
    width = std::max(width, kPhaseCycleIconSize + kPhaseCycleGap + cycle.horizontalAdvance(*_info.playerLabel));
    height += std::max(kPhaseCycleIconSize, cycle.height()) + kPhaseCycleRowGap;
  }
  const QSizeF size(width + 2 * kPhasePaddingX, height + 2 * kPhasePaddingY);
  return QRectF(QPointF(rect().center()) - QPointF(size.width() / 2, size.height() / 2), size);
}

// The prefetch and the paint both take the shadow from here, so the glow made ahead is the one
// later asked for.
BoxShadow PhaseAnnouncementOverlay::panelShadow() const {
  return {
      .color = withAlpha(_info.primaryColor, 0.5), .spreadRadius = kPhaseShadowSpread, .blurRadius = kPhaseShadowBlur};
}

QRect PhaseAnnouncementOverlay::paintedBounds() const {
  // The largest scale given here must not fall below the peak in scale(), or the panel's outer
  // edge would be drawn outside the repainted box.
  return overlayPanelBounds(panelRect(), kPhaseMostScale, kPhaseShadowSpread, kPhaseShadowBlur);
}

void PhaseAnnouncementOverlay::paintEvent(QPaintEvent*) {
  // As the last frame left it, the moment a fresh render of the screen shows too.
  const double alpha = _frame.opacity();
  // The opacity is 0 at both ends of the run, where nothing needs painting.
  if (alpha <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(alpha);
  const QRectF panel = panelRect();
  const QPointF centre = panel.center();
  const double size = _frame.scale();
  // Moving the centre to the origin, scaling and moving back makes the panel grow about its own
  // centre; scaling alone would also shift it away from the widget's top left corner.
  painter.translate(centre);
  painter.scale(size, size);
  painter.translate(-centre);

  // Painted first, so that the panel lies over its own glow.
  paintBoxShadow(painter, panel, kCornerRadius, panelShadow());
  QLinearGradient fill(panel.topLeft(), panel.bottomRight());
  fill.setColorAt(0, withAlpha(_info.primaryColor, 0.9));
  fill.setColorAt(1, withAlpha(_info.secondaryColor, 0.9));
  QPainterPath shape;
  shape.addRoundedRect(panel, kCornerRadius, kCornerRadius);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(_info.accentColor, kPhaseBorderWidth));
  // A pen is centred on its path, so insetting by half its width, 1.5, keeps the whole border
  // inside the panel.
  painter.drawRoundedRect(
      panel.adjusted(kPhaseBorderWidth / 2, kPhaseBorderWidth / 2, -kPhaseBorderWidth / 2, -kPhaseBorderWidth / 2),
      kCornerRadius, kCornerRadius);

  const IconFont& icons = IconFont::instance();
  // Holds the top of the next row and moves down by the same heights and gaps that panelRect()
  // added up.
  double y = panel.top() + kPhasePaddingY;
  const double middle = panel.center().x();
  if (showsCycleRow()) {
    const QFont font = phaseCycleFont();
    const QFontMetricsF metrics(font);
    const double rowHeight = std::max(kPhaseCycleIconSize, metrics.height());
    const double labelWidth = metrics.horizontalAdvance(*_info.playerLabel);
    // Icon, gap and label are centred as one unit: a label 24 wide makes a row of 60, which starts
    // 30 left of the middle.
    const double left = middle - (kPhaseCycleIconSize + kPhaseCycleGap + labelWidth) / 2;
    icons.paint(painter, *_info.cycleIcon, QPointF(left + kPhaseCycleIconSize / 2, y + rowHeight / 2),
                kPhaseCycleIconSize, cycleIconColor());
    painter.setFont(font);
    painter.setPen(cycleLabelColor());
    const double labelLeft = left + kPhaseCycleIconSize + kPhaseCycleGap;
    // The box runs on to the right padding, so it is the left alignment that keeps the label next
    // to its icon.
    drawBoxedText(painter, QRectF(labelLeft, y, panel.right() - kPhasePaddingX - labelLeft, rowHeight),
                  Qt::AlignLeft | Qt::AlignVCenter, *_info.playerLabel);
    y += rowHeight + kPhaseCycleRowGap;
  }
  icons.paint(painter, _info.icon, QPointF(middle, y + kPhaseIconSize / 2), kPhaseIconSize, Qt::white);
  y += kPhaseIconSize + kPhaseTextGap;

  const QFont large = phaseLargeFont();
  const QFontMetricsF largeMetrics(large);
  const QString largeText = largeLine();
  // Text is placed by its baseline, hence the ascent added to the row's top.
  const QPointF largeBaseline(middle - largeMetrics.horizontalAdvance(largeText) / 2, y + largeMetrics.ascent());
  // Under a player's turn the line is painted twice at the same spot: first with an accent glow,
  // then with the dark offset shadow, whose white letters cover the first ones.
  if (_announcement.playerName) {
    paintShadowedText(painter, large, largeBaseline, largeText, Qt::white, withAlpha(_info.accentColor, 0.6),
                      QPointF(0, 0), 8);
  }
  paintShadowedText(painter, large, largeBaseline, largeText, Qt::white, withAlpha(QColor(Qt::black), 0.54),
                    QPointF(2, 2), 4);
  y += largeMetrics.height();
  if (const std::optional<QString> line = smallLine()) {
    const QFont small = phaseSmallFont(_announcement.playerName.has_value());
    const QFontMetricsF smallMetrics(small);
    y += kPhaseLineGap;
    painter.setFont(small);
    // The painter's opacity multiplies this alpha, so halfway through a fade the line shows at
    // 0.4.
    painter.setPen(withAlpha(QColor(Qt::white), 0.8));
    // The line fits between the paddings because panelRect() counted its width when choosing the
    // panel's.
    drawBoxedText(painter,
                  QRectF(panel.left() + kPhasePaddingX, y, panel.width() - 2 * kPhasePaddingX, smallMetrics.height()),
                  Qt::AlignHCenter | Qt::AlignTop, *line);
  }
}

}  // namespace zv
