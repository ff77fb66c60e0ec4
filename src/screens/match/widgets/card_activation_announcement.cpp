/*
 * Paints a modal announcement over its whole widget: a dimmed backdrop with a panel that grows and
 * slides in, holds, then shrinks and rises away. The timeline's progress is the one source of
 * motion: opacity, scale and slideOffset are computed from it on each call. On a frame,
 * repaintFrame compares those three with the last ones and asks for a repaint on a change, and
 * paintEvent computes them again to draw. panelRect adds up the same rows that paintEvent lays
 * out, so a change to one needs the same change in the other. Destroying the widget completes the
 * timeline.
 */
#include "screens/match/widgets/card_activation_announcement.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

#include "widgets/beneath_picture.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kActivationPanelFill = 0xFF1A1A2E;
constexpr double kActivationBorderWidth = 4;
constexpr double kActivationTypeIconSize = 30;
constexpr double kActivationTypeLabelSize = 20;
constexpr double kActivationIconGap = 10;
constexpr double kActivationNameGap = 8;
constexpr double kActivationNameSize = 16;
constexpr double kActivationCardGap = 15;
constexpr double kActivationChipGap = 15;
constexpr double kActivationChipIconSize = 20;
constexpr double kActivationChipTextSize = 15;
constexpr double kActivationChipPaddingX = 12;
constexpr double kActivationChipPaddingY = 6;
constexpr double kActivationChipInnerGap = 6;

// Drops the fraction of the size and raises it to kSmallestTextPx if it is smaller. A spacing of 0
// leaves the font's own letter spacing alone; other values are added in pixels.
QFont activationFont(double pixelSize, QFont::Weight weight, double spacing = 0) {
  QFont font = viewFont(std::max(kSmallestTextPx, static_cast<int>(pixelSize)));
  font.setWeight(weight);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

QFont activationLabelFont() { return activationFont(kActivationTypeLabelSize, QFont::Bold, 1.5); }
QFont activationNameFont() { return activationFont(kActivationNameSize, QFont::Normal); }
QFont activationChipFont() { return activationFont(kActivationChipTextSize, QFont::Medium); }

// Shared by panelRect and paintEvent, so the room kept for the chip equals the chip drawn. With
// text 18 high the icon decides: 20 + 2 * 6 = 32.
double activationChipHeight() {
  return std::max(kActivationChipIconSize, QFontMetricsF(activationChipFont()).height()) + 2 * kActivationChipPaddingY;
}

}  // namespace

// Types without a case of their own read "EFFECT"; the icon and colour lookups below have matching
// defaults, so a new type needs a case in all three.
QString CardActivationAnnouncement::_getTypeLabel(CardActivationType type) {
  switch (type) {
    case CardActivationType::summon:
      return QStringLiteral("SUMMONING");
    case CardActivationType::spell:
      return QStringLiteral("CASTING");
    case CardActivationType::trap:
      return QStringLiteral("TRAP!");
    case CardActivationType::equipment:
      return QStringLiteral("EQUIPPING");
    case CardActivationType::socket:
      return QStringLiteral("SOCKETING");
    default:
      return QStringLiteral("EFFECT");
  }
}

// The returned views point at string literals, so they stay valid for the whole run of the
// program.
std::string_view CardActivationAnnouncement::_getTypeIcon(CardActivationType type) {
  switch (type) {
    case CardActivationType::summon:
      return "add_circle_outline";
    case CardActivationType::spell:
      return "auto_fix_high";
    case CardActivationType::trap:
      return "warning";
    case CardActivationType::equipment:
      return "shield";
    case CardActivationType::socket:
      return "grid_view";
    default:
      return "bolt";
  }
}

QColor CardActivationAnnouncement::_getTypeColor(CardActivationType type) {
  switch (type) {
    case CardActivationType::summon:
      return QColor::fromRgba(material::kGreen);
    case CardActivationType::spell:
      return QColor::fromRgba(material::kBlue);
    case CardActivationType::trap:
      return QColor::fromRgba(material::kPurple);
    case CardActivationType::equipment:
      return QColor::fromRgba(material::kTeal);
    case CardActivationType::socket:
      return QColor::fromRgba(material::kAmber);
    default:
      return QColor::fromRgba(material::kOrange);
  }
}

CardActivationAnnouncement::CardActivationAnnouncement(FrameTicker& frames, CardActivationDisplayInfo displayInfo,
                                                       QString playerName, std::int64_t durationMs,
                                                       std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent),
      _beneath(new BeneathPicture(*this)),
      _displayInfo(std::move(displayInfo)),
      _playerName(std::move(playerName)),
      _timeline(
          frames, durationMs, [this] { repaintFrame(); }, std::move(onComplete)) {
  setObjectName(QStringLiteral("cardActivationAnnouncement"));
  setAttribute(Qt::WA_NoSystemBackground);
  // Must come before the glow is prefetched: panelRect reads the widget's width and height.
  if (parent != nullptr) setGeometry(parent->rect());
  // The panel's glow is made ahead on a spare thread while the announcement waits for its first frame.
  prefetchBoxShadow(panelRect(), kCornerRadius, panelShadow(_displayInfo.type));
}

CardActivationAnnouncement::~CardActivationAnnouncement() {
  // The last frame of an announcement taken away is left to the window to repaint.
  delete _beneath;
  // Cleared before the timeline completes: if completion reaches repaintFrame, its null check
  // takes the update() branch and not the deleted helper.
  _beneath = nullptr;
  // Gives a panel that is taken away early its end as well. The callback then runs inside this
  // destructor, so it must not delete the announcement again.
  _callOnComplete();
}

// The chip needs all three: a summon, a target the viewer may see, and a position. panelRect and
// paintEvent both ask here, so the panel grows exactly when a chip is drawn.
std::optional<QString> CardActivationAnnouncement::targetChipText() const {
  if (_displayInfo.type != CardActivationType::summon || !_displayInfo.targetVisible || !_displayInfo.targetPosition) {
    return std::nullopt;
  }
  // Row and column are shown as stored, with nothing added: row 2, column 0 reads "Row 2, Col 0".
  return QStringLiteral("Row %1, Col %2").arg(_displayInfo.targetPosition->row).arg(_displayInfo.targetPosition->col);
}

// The constructor's prefetch and paintEvent both take the shadow from here, so the glow made ahead
// has the same colour, spread and blur as the one painted.
BoxShadow CardActivationAnnouncement::panelShadow(CardActivationType type) {
  return {.color = withAlpha(_getTypeColor(type), 0.5), .spreadRadius = 5, .blurRadius = 31};
}

// Each end part stretches its share of the run to 0..1 before easing: at t = 0.075 the entry curve
// gets 0.5, at t = 0.925 the exit curve does. The entry starts at half size and its "back" curve
// overshoots, so the panel is briefly larger than 1; the exit shrinks it to 0.8.
double CardActivationAnnouncement::scale() const {
  const double t = _timeline.progress();
  if (t < 0.15) return 0.5 + 0.5 * curves::kEaseOutBack.transform(t / 0.15);
  if (t <= 0.85) return 1.0;
  return 1.0 - 0.2 * curves::kEaseIn.transform((t - 0.85) / 0.15);
}

// The weights add up to 100, so they read as per cent of the run: for 4000 ms, 500 ms of fade in,
// 2750 ms of hold and 750 ms of fade out. The fade in thus ends at 0.125, before the growth and
// slide end at 0.15.
double CardActivationAnnouncement::opacity() const {
  return std::clamp(tweenSequence(_timeline.progress(), {{0, 1, 12.5}, {1, 1, 68.75}, {1, 0, 18.75}}), 0.0, 1.0);
}

// Distances are shares of the widget's height, with y growing downwards. At a height of 1000 the
// panel enters from 300 below its resting place and leaves towards 200 above it.
double CardActivationAnnouncement::slideOffset() const {
  const double t = _timeline.progress();
  const double h = height();
  if (t < 0.15) return 0.3 * h * (1.0 - curves::kEaseOut.transform(t / 0.15));
  if (t <= 0.85) return 0.0;
  return -0.2 * h * curves::kEaseIn.transform((t - 0.85) / 0.15);
}

QRectF CardActivationAnnouncement::panelRect() const {
  // The width follows narrow widgets: 400 wide gives 350, 300 gives 260, and below 40 the inner
  // max keeps it at 0 and not negative.
  const double width = std::min(kMaxPanelWidth, std::max(0.0, this->width() - 2 * kPanelInset));
  // The card's height is counted even when there is no card, as paintEvent also steps over that
  // space.
  double content = std::max(kActivationTypeIconSize, QFontMetricsF(activationLabelFont()).height()) +
                   kActivationNameGap + QFontMetricsF(activationNameFont()).height() + kActivationCardGap + kCardHeight;
  if (targetChipText()) content += kActivationChipGap + activationChipHeight();
  const double height = content + 2 * kPanelInset;
  return QRectF(this->width() / 2.0 - width / 2, this->height() / 2.0 - height / 2, width, height);
}

void CardActivationAnnouncement::repaintFrame() {
  const std::array<double, 3> frame{opacity(), scale(), slideOffset()};
  // Exact comparison is enough, since scale and slide return plain constants between 0.15 and
  // 0.85. The starting values of -1 can't match a real frame because opacity is never below 0, so
  // the first call goes through.
  if (frame == _lastFrame) return;
  _lastFrame = frame;
  // The backdrop covers the whole screen: any change of the picture is a change all over.
  if (_beneath != nullptr)
    _beneath->repaintWhole();
  else
    update();
}

void CardActivationAnnouncement::paintEvent(QPaintEvent* event) {
  const double alpha = opacity();
  QPainter painter(this);
  // Goes first: with no system background, the backdrop and panel are blended over what is painted
  // here.
  if (_beneath != nullptr) _beneath->paintBeneath(painter, event->region());
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn before setOpacity and the transform: its alpha already contains the fade, so it would
  // otherwise fade twice, and it would shrink and move with the panel.
  painter.fillRect(rect(), withAlpha(QColor(Qt::black), backdropOpacity()));
  if (alpha <= 0) return;

  const QRectF panel = panelRect().translated(0, slideOffset());
  const QPointF centre = panel.center();
  const double size = scale();
  painter.setOpacity(alpha);
  // Scales about the panel's centre, not the widget's corner. With centre (200, 300) and size 0.5,
  // the point (100, 200) becomes (-100, -100), then (-50, -50), and lands on (150, 250).
  painter.translate(centre);
  painter.scale(size, size);
  painter.translate(-centre);

  const QColor typeColor = _getTypeColor(_displayInfo.type);
  paintBoxShadow(painter, panel, kCornerRadius, panelShadow(_displayInfo.type));
  QPainterPath shape;
  shape.addRoundedRect(panel, kCornerRadius, kCornerRadius);
  painter.fillPath(shape, withAlpha(QColor::fromRgba(kActivationPanelFill), 0.98));
  painter.setPen(QPen(typeColor, kActivationBorderWidth));
  // A pen is centred on its path, so moving the path in by half the border width keeps the whole
  // border inside the panel.
  painter.drawRoundedRect(panel.adjusted(kActivationBorderWidth / 2, kActivationBorderWidth / 2,
                                         -kActivationBorderWidth / 2, -kActivationBorderWidth / 2),
                          kCornerRadius, kCornerRadius);

  const IconFont& icons = IconFont::instance();
  const double middle = panel.center().x();
  // y walks down the panel row by row; its steps must add up to the content height in panelRect.
  double y = panel.top() + kPanelInset;

  const QFont labelFont = activationLabelFont();
  const QFontMetricsF labelMetrics(labelFont);
  const QString label = _getTypeLabel(_displayInfo.type);
  const double rowHeight = std::max(kActivationTypeIconSize, labelMetrics.height());
  // Icon, gap and label are centred as one row: a label 120 wide gives 30 + 10 + 120 = 160,
  // starting 80 left of the middle.
  const double rowWidth = kActivationTypeIconSize + kActivationIconGap + labelMetrics.horizontalAdvance(label);
  const double rowLeft = middle - rowWidth / 2;
  icons.paint(painter, _getTypeIcon(_displayInfo.type),
              QPointF(rowLeft + kActivationTypeIconSize / 2, y + rowHeight / 2), kActivationTypeIconSize, typeColor);
  painter.setFont(labelFont);
  painter.setPen(typeColor);
  const double labelLeft = rowLeft + kActivationTypeIconSize + kActivationIconGap;
  drawBoxedText(painter, QRectF(labelLeft, y, panel.right() - kPanelInset - labelLeft, rowHeight),
                Qt::AlignLeft | Qt::AlignVCenter, label);
  y += rowHeight + kActivationNameGap;

  const QFont nameFont = activationNameFont();
  const QFontMetricsF nameMetrics(nameFont);
  // A long name is cut with an ellipsis to the width between the insets, since the panel doesn't
  // widen for it.
  const QString name = nameMetrics.elidedText(_playerName, Qt::ElideRight, panel.width() - 2 * kPanelInset);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(material::kGrey400));
  drawBoxedText(painter, QRectF(panel.left() + kPanelInset, y, panel.width() - 2 * kPanelInset, nameMetrics.height()),
                Qt::AlignHCenter | Qt::AlignTop, name);
  y += nameMetrics.height() + kActivationCardGap;

  if (_displayInfo.card) {
    const QRectF tile(middle - kCardWidth / 2, y, kCardWidth, kCardHeight);
    const CardTileLook look{.card = _displayInfo.card, .width = kCardWidth, .height = kCardHeight};
    CardTilePainter::paintShadows(painter, tile, look);
    CardTilePainter::paint(painter, tile, look);
  }
  // Outside the check for a card, so the chip keeps its place when there is none.
  y += kCardHeight;

  if (const std::optional<QString> chip = targetChipText()) {
    y += kActivationChipGap;
    const QFont chipFont = activationChipFont();
    const QFontMetricsF chipMetrics(chipFont);
    const QColor green = QColor::fromRgba(material::kGreen);
    // Text 90 wide gives 20 + 6 + 90 + 2 * 12 = 140. Taking icon, gap and padding off again below
    // leaves the text just its own width.
    const double chipWidth = kActivationChipIconSize + kActivationChipInnerGap + chipMetrics.horizontalAdvance(*chip) +
                             2 * kActivationChipPaddingX;
    const QRectF box(middle - chipWidth / 2, y, chipWidth, activationChipHeight());
    QPainterPath chipShape;
    chipShape.addRoundedRect(box, 8, 8);
    painter.fillPath(chipShape, withAlpha(green, 0.2));
    const double left = box.left() + kActivationChipPaddingX;
    icons.paint(painter, "location_on", QPointF(left + kActivationChipIconSize / 2, box.center().y()),
                kActivationChipIconSize, green);
    painter.setFont(chipFont);
    painter.setPen(green);
    const double chipTextLeft = left + kActivationChipIconSize + kActivationChipInnerGap;
    drawBoxedText(painter,
                  QRectF(chipTextLeft, box.top(), box.right() - kActivationChipPaddingX - chipTextLeft, box.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, *chip);
  }
}

// The dimmed backdrop swallows the pointer: nothing under the announcement is touched.
void CardActivationAnnouncement::mousePressEvent(QMouseEvent* event) { event->accept(); }
// Accepting stops Qt from offering the event to the parent widget, which the default QWidget
// handlers allow by ignoring it.
void CardActivationAnnouncement::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CardActivationAnnouncement::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void CardActivationAnnouncement::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace zv
