#include "screens/world/widgets/world_duel_result_overlay.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"

namespace zv::world {

namespace {

constexpr double kDuelIconGap = 8;
constexpr double kDuelTitleHeight = 34;
constexpr double kDuelExpGap = 4;
constexpr double kDuelExpHeight = 24;
constexpr double kDuelBadgeGap = 12;
constexpr double kDuelBadgeHeight = 30;
constexpr int kDuelBadgePixels = 13;
constexpr double kDuelSpoilsGap = 16;
constexpr double kDuelHeadingHeight = 16;
constexpr int kDuelHeadingPixels = 11;
constexpr double kDuelHeadingGap = 6;
constexpr double kDuelLootHeight = 24;
constexpr int kDuelLootPixels = 14;
constexpr double kDuelLevelGap = 18;
constexpr double kDuelLevelHeight = 20;
constexpr int kDuelLevelPixels = 13;
constexpr double kDuelLevelTextWidth = 64;
constexpr double kDuelButtonGap = 20;
constexpr int kDuelButtonPixels = 15;
constexpr QRgb kDuelDimInk = 0x99FFFFFF;
constexpr QRgb kDuelBarTrack = 0x1FFFFFFF;

// The panel's texts: the body face, with the colour emoji face for the items' icons.
QFont duelPanelFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

QColor duelAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

WorldDuelContinueButton::WorldDuelContinueButton(QColor accent, QWidget* parent)
    : TapArea(parent), _accent(std::move(accent)) {
  setObjectName(QStringLiteral("worldDuelContinue"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void WorldDuelContinueButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool lit = isPressed() || underMouse();
  paintRoundedBox(painter, area, 12, duelAlpha(_accent, lit ? 0.34 : 0.22), duelAlpha(_accent, 0.8), 1.2);
  painter.setFont(duelPanelFont(kDuelButtonPixels, QFont::Bold));
  painter.setPen(Qt::white);
  drawBoxedText(painter, area, Qt::AlignCenter, QStringLiteral("Continue"));
}

WorldDuelResultOverlay::WorldDuelResultOverlay(DuelResult result, std::int64_t level, std::int64_t exp,
                                               std::int64_t expToNext, std::function<void()> onContinue,
                                               QWidget* parent)
    : QWidget(parent),
      _result(std::move(result)),
      _level(level),
      _exp(exp),
      _expToNext(expToNext),
      _onContinue(std::move(onContinue)) {
  setObjectName(QStringLiteral("worldDuelResult"));
  _continue = new WorldDuelContinueButton(outcomeColor(), this);
  connect(_continue, &TapArea::tapped, this, [this] {
    if (_onContinue) _onContinue();
  });
  if (parent != nullptr) setGeometry(parent->rect());
  layOut();
}

QColor WorldDuelResultOverlay::outcomeColor() const { return QColor::fromRgba(_result.won ? kWinColor : kLossColor); }

QString WorldDuelResultOverlay::titleText() const {
  return _result.won ? QStringLiteral("VICTORY") : QStringLiteral("DEFEAT");
}

QString WorldDuelResultOverlay::expText() const { return QStringLiteral("+%1 EXP").arg(_result.exp); }

QString WorldDuelResultOverlay::levelUpText() const {
  if (!_result.newLevel) return {};
  return QStringLiteral("\u2694 Duel Level Up!  \u2192  Lv %1").arg(*_result.newLevel);
}

std::vector<QString> WorldDuelResultOverlay::lootLines() const {
  std::vector<QString> lines;
  for (const DuelLoot& loot : _result.loot) {
    QString line = loot.icon ? QString::fromStdString(*loot.icon) : QString::fromUtf8(kCardMark);
    line += QLatin1Char(' ') + QString::fromStdString(loot.label);
    if (loot.count > 1) line += QStringLiteral("  \u00D7%1").arg(loot.count);
    lines.push_back(std::move(line));
  }
  return lines;
}

QString WorldDuelResultOverlay::levelText() const { return QStringLiteral("Lv %1").arg(_level); }

QString WorldDuelResultOverlay::progressText() const { return QStringLiteral("%1/%2").arg(_exp).arg(_expToNext); }

double WorldDuelResultOverlay::progress() const {
  if (_expToNext <= 0) return 0.0;
  return std::clamp(static_cast<double>(_exp) / static_cast<double>(_expToNext), 0.0, 1.0);
}

double WorldDuelResultOverlay::contentHeight() const {
  double height = kPadding + kIconSize + kDuelIconGap + kDuelTitleHeight + kDuelExpGap + kDuelExpHeight;
  if (_result.newLevel) height += kDuelBadgeGap + kDuelBadgeHeight;
  if (!_result.loot.empty())
    height += kDuelSpoilsGap + kDuelHeadingHeight + kDuelHeadingGap +
              kDuelLootHeight * static_cast<double>(_result.loot.size());
  height += kDuelLevelGap + kDuelLevelHeight + kDuelButtonGap + WorldDuelContinueButton::kHeight + kPadding;
  return height;
}

QRectF WorldDuelResultOverlay::boxRect() const {
  const double boxWidth = std::max(0.0, std::min<double>(kBoxWidth, width() - 2.0 * kMargin));
  const double boxHeight = contentHeight();
  return {(width() - boxWidth) / 2.0, std::max<double>(kMargin, (height() - boxHeight) / 2.0), boxWidth, boxHeight};
}

QRegion WorldDuelResultOverlay::worldHidden() const {
  return opaqueInside(boxRect(), kCornerRadius, kBorderWidth, kBoxFill);
}

void WorldDuelResultOverlay::layOut() {
  const QRectF box = boxRect();
  const double top = box.bottom() - kPadding - WorldDuelContinueButton::kHeight;
  _continue->setGeometry(
      QRectF(box.left() + kPadding, top, box.width() - 2.0 * kPadding, WorldDuelContinueButton::kHeight).toRect());
}

void WorldDuelResultOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

// The dim lets nothing through to the world: a tap on it does nothing.
void WorldDuelResultOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void WorldDuelResultOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void WorldDuelResultOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(rect(), QColor::fromRgba(kDim));

  const QColor outcome = outcomeColor();
  const QRectF box = boxRect();
  paintBoxShadow(painter, box, kCornerRadius, BoxShadow{QColor(0, 0, 0, 200), 2, 28, QPointF(0, 10)});
  paintRoundedBox(painter, box, kCornerRadius, QColor::fromRgba(kBoxFill), duelAlpha(outcome, 0.7), kBorderWidth);

  const double left = box.left() + kPadding;
  const double inner = box.width() - 2.0 * kPadding;
  double y = box.top() + kPadding;

  IconFont::instance().paint(painter, _result.won ? "emoji_events" : "sentiment_very_dissatisfied",
                             QPointF(box.center().x(), y + kIconSize / 2.0), kIconSize, outcome);
  y += kIconSize + kDuelIconGap;

  QFont title = duelPanelFont(kTitlePixels, QFont::Bold);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  painter.setFont(title);
  painter.setPen(outcome);
  drawBoxedText(painter, QRectF(left, y, inner, kDuelTitleHeight), Qt::AlignCenter, titleText());
  y += kDuelTitleHeight + kDuelExpGap;

  painter.setFont(duelPanelFont(kExpPixels));
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(left, y, inner, kDuelExpHeight), Qt::AlignCenter, expText());
  y += kDuelExpHeight;

  if (_result.newLevel) {
    y += kDuelBadgeGap;
    const QFont badgeFont = duelPanelFont(kDuelBadgePixels, QFont::Bold);
    const QString badge = levelUpText();
    const double badgeWidth = std::min(inner, QFontMetricsF(badgeFont).horizontalAdvance(badge) + 28.0);
    const QRectF pill((box.center().x() - badgeWidth / 2.0), y, badgeWidth, kDuelBadgeHeight);
    const QColor amber = QColor::fromRgba(material::kAmber);
    paintRoundedBox(painter, pill, kDuelBadgeHeight / 2.0, duelAlpha(amber, 0.18), duelAlpha(amber, 0.85), 1.2);
    painter.setFont(badgeFont);
    painter.setPen(amber);
    drawBoxedText(painter, pill, Qt::AlignCenter, badge);
    y += kDuelBadgeHeight;
  }

  if (!_result.loot.empty()) {
    y += kDuelSpoilsGap;
    QFont heading = duelPanelFont(kDuelHeadingPixels, QFont::DemiBold);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    painter.setFont(heading);
    painter.setPen(QColor::fromRgba(kDuelDimInk));
    drawBoxedText(painter, QRectF(left, y, inner, kDuelHeadingHeight), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("SPOILS"));
    y += kDuelHeadingHeight + kDuelHeadingGap;
    const QFont lootFont = duelPanelFont(kDuelLootPixels);
    const QFontMetricsF lootMetrics(lootFont);
    painter.setFont(lootFont);
    painter.setPen(Qt::white);
    for (const QString& line : lootLines()) {
      drawBoxedText(painter, QRectF(left, y, inner, kDuelLootHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    lootMetrics.elidedText(line, Qt::ElideRight, inner));
      y += kDuelLootHeight;
    }
  }

  y += kDuelLevelGap;
  const QFont levelFont = duelPanelFont(kDuelLevelPixels, QFont::DemiBold);
  painter.setFont(levelFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(left, y, kDuelLevelTextWidth, kDuelLevelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                levelText());
  painter.setPen(QColor::fromRgba(kDuelDimInk));
  drawBoxedText(painter,
                QRectF(left + inner - kDuelLevelTextWidth * 1.5, y, kDuelLevelTextWidth * 1.5, kDuelLevelHeight),
                Qt::AlignRight | Qt::AlignVCenter, progressText());
  const double barLeft = left + kDuelLevelTextWidth;
  const double barWidth = std::max(0.0, inner - kDuelLevelTextWidth * 2.6);
  const QRectF track(barLeft, y + (kDuelLevelHeight - kBarHeight) / 2.0, barWidth, kBarHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kDuelBarTrack));
  painter.drawRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
  if (progress() > 0.0) {
    painter.setBrush(QColor::fromRgba(material::kAmber));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * progress(), kBarHeight), kBarHeight / 2.0,
                            kBarHeight / 2.0);
  }
}

}  // namespace zv::world
