/*
 * Shows a banner that fades and bounces over the board, and keeps at most one of them alive
 * through a slot. The overlay settles its timing and theme when it is built. On each timeline
 * frame it stores opacity and scale in _frame and, if they changed, repaints just paintedBounds;
 * paintEvent draws from those stored values. Both go through layout(), which measures the texts
 * and places the parts around anchorPoint. The slot's show() keeps, replaces or removes the
 * banner, and deleting a banner completes its timeline.
 */
#include "screens/match/widgets/card_draw_notification_overlay.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kDrawGold = 0xFFFFD700;
constexpr QRgb kDrawGoldDeep = 0xFF8B6914;
constexpr double kDrawPaddingX = 24;
constexpr double kDrawPaddingY = 14;
constexpr double kDrawIconSize = 28;
constexpr double kDrawGap = 12;
constexpr double kDrawTitleSize = 15;
constexpr double kDrawMessageSize = 13;
constexpr double kDrawLineGap = 2;
constexpr double kDrawBadgeSize = 14;
constexpr double kDrawBadgePaddingX = 10;
constexpr double kDrawBadgePaddingY = 4;
constexpr int kDrawMessageLines = 3;
constexpr double kDrawCornerRadius = 12;

QFont drawBannerFont(double pixelSize, bool bold, double spacing = 0) {
  QFont font = viewFont(static_cast<int>(pixelSize), bold);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

QFont drawTitleFont() { return drawBannerFont(kDrawTitleSize, true, 0.5); }
QFont drawMessageFont() { return drawBannerFont(kDrawMessageSize, false); }
QFont drawBadgeFont() { return drawBannerFont(kDrawBadgeSize, true); }

}  // namespace

// Turns the configured times into bounded ones and into per cent weights. For 300, 2000 and 500 ms
// the total is 2800, so the weights are 11, 71 and 100 - 11 - 71 = 18.
DrawNotificationTiming DrawNotificationTiming::of(const NotificationPopupConfig& config) {
  DrawNotificationTiming timing;
  // Each fade lasts at least 1 ms, so the total is at least 2 and the divisions below can't be by
  // zero. The hold may be 0.
  timing.fadeInMs = std::clamp<std::int64_t>(config.fadeInMs, 1, 60000);
  timing.holdMs = std::clamp<std::int64_t>(config.holdMs, 0, 600000);
  timing.fadeOutMs = std::clamp<std::int64_t>(config.fadeOutMs, 1, 60000);
  const double total = static_cast<double>(timing.totalMs());
  timing.fadeInWeight = static_cast<int>(std::lround(timing.fadeInMs / total * 100));
  timing.holdWeight = static_cast<int>(std::lround(timing.holdMs / total * 100));
  // Takes what is left, so that rounding doesn't move the sum away from 100. The floor of 1 keeps
  // a fade out in the sequence when a very long hold rounds to 100; the sum is then 101.
  timing.fadeOutWeight = std::clamp(100 - timing.fadeInWeight - timing.holdWeight, 1, 100);
  return timing;
}

// One measured arrangement of the banner at full size, in widget coordinates, with the texts
// already cut to fit. Scaling is left to the painter.
struct CardDrawNotificationOverlay::Layout {
  QRectF banner;
  QRectF icon;
  QRectF column;
  QString title;
  QStringList messageLines;
  QRectF badge;
};

// The initialisers build on each other: _cfg and _theme read _info, _timing reads _cfg, and the
// timeline reads _timing. Members are initialised in the order the class declares them, so that
// order must hold.
CardDrawNotificationOverlay::CardDrawNotificationOverlay(FrameTicker& frames, DrawVfxInfo info, QString playerName,
                                                         std::function<void()> onComplete, CellToBoard cellToBoard,
                                                         double cellSize, QWidget* parent)
    : QWidget(parent),
      _info(std::move(info)),
      _playerName(std::move(playerName)),
      _cfg(_info.popupConfig.value_or(NotificationPopupConfig{})),
      _timing(DrawNotificationTiming::of(_cfg)),
      _theme(_getTheme(_info.vfxId)),
      _cellToBoard(std::move(cellToBoard)),
      _cellSize(cellSize),
      _timeline(
          frames, _timing.totalMs(),
          [this] {
            // changedTo stores the new values as well as comparing them; paintEvent relies on
            // that.
            if (_frame.changedTo(opacity(), scale())) update(paintedBounds());
          },
          std::move(onComplete)) {
  setObjectName(QStringLiteral("cardDrawNotificationOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  if (parent != nullptr) setGeometry(parent->rect());
  // Fills _frame with the starting state, so a paint before the first timeline frame has real
  // values. The result isn't needed here.
  _frame.changedTo(opacity(), scale());
}

// Completes the timeline so that a banner removed early still reports its end. The callback runs
// during destruction and must not delete the banner again.
CardDrawNotificationOverlay::~CardDrawNotificationOverlay() { _completeNotification(); }

QString CardDrawNotificationOverlay::identityKey(const DrawVfxInfo& info) {
  // Both names go into one arg call, so a marker such as "%1" inside a name stays text; chained
  // calls would replace it.
  return QStringLiteral("draw_%1_%2")
      .arg(QString::fromStdString(info.vfxId), QString::fromStdString(info.sourceCardName));
}

// Looks for a part of the id, case-sensitively, and the order decides: an id holding both "gold"
// and "dark" gets the gold theme. Ids with neither, the empty one included, get light blue.
_DrawNotificationTheme CardDrawNotificationOverlay::_getTheme(std::string_view effectId) {
  if (effectId.find("gold") != std::string_view::npos) {
    return {QColor::fromRgba(kDrawGold), QColor::fromRgba(material::kAmber700), QColor::fromRgba(kDrawGoldDeep),
            "monetization_on"};
  }
  if (effectId.find("dark") != std::string_view::npos) {
    return {QColor::fromRgba(material::kPurple), QColor::fromRgba(material::kPurple800),
            QColor::fromRgba(material::kPurple900), "auto_awesome"};
  }
  return {QColor::fromRgba(material::kLightBlue300), QColor::fromRgba(material::kLightBlue700),
          QColor::fromRgba(material::kLightBlue900), "style"};
}

QString CardDrawNotificationOverlay::countText(int count) {
  return count == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(count);
}

QString CardDrawNotificationOverlay::title() const { return QString::fromStdString(_info.sourceCardName); }

QString CardDrawNotificationOverlay::message() const {
  // A description that is set replaces the sentence even when it is empty. The badge still shows
  // the count.
  if (_info.description) return QString::fromStdString(*_info.description);
  return QStringLiteral("%1 drew %2").arg(_playerName, countText(_info.cardCount));
}

QString CardDrawNotificationOverlay::badgeText() const { return QStringLiteral("+") + countText(_info.cardCount); }

double CardDrawNotificationOverlay::opacity() const {
  const double t = _timeline.progress();
  // With weights 11, 71 and 18 the banner is opaque from 0.11 to 0.82 of the run.
  const double value = tweenSequence(t, {{0, 1, static_cast<double>(_timing.fadeInWeight)},
                                         {1, 1, static_cast<double>(_timing.holdWeight)},
                                         {1, 0, static_cast<double>(_timing.fadeOutWeight)}});
  return std::clamp(value, 0.0, 1.0);
}

// Runs on fixed shares of the run, whatever the configured fades: up to 1.05 at 15%, back to 1 at
// 25%, still until 85%, then down to 0.95. A higher peak needs a higher kDrawMostScale, or the
// repainted area would be too small.
double CardDrawNotificationOverlay::scale() const {
  return tweenSequence(_timeline.progress(), {{0.85, 1.05, 15}, {1.05, 1.0, 10}, {1.0, 1.0, 60}, {1.0, 0.95, 15}});
}

QPointF CardDrawNotificationOverlay::anchorPoint() const {
  const double w = width();
  const double h = height();
  double x = _cfg.anchorX * w + _cfg.offsetX;
  double y = _cfg.anchorY * h + _cfg.offsetY;
  // Anchoring on a unit needs a position and a way to map it; lacking either, the share of the
  // board above stands. With a cell at x 300, an anchorX of 0.5, a cell size of 80 and no offset,
  // x is 340.
  if (_cfg.anchorOnUnit && _info.position && _cellToBoard) {
    const QPointF cell = _cellToBoard(*_info.position);
    x = cell.x() + _cfg.anchorX * _cellSize + _cfg.offsetX;
    y = cell.y() + _cfg.anchorY * _cellSize + _cfg.offsetY;
  }
  // On a board 1000 wide x stays within 238..762. At 400 wide the upper bound would be 162, below
  // the lower one, which std::clamp doesn't allow; the max raises it to 238.
  x = std::clamp(x, kMinCentreX, std::max(kMinCentreX, w - kRightReach - kEdgeMargin));
  y = std::clamp(y, kEdgeMargin, std::max(kEdgeMargin, h - kBottomReach - kEdgeMargin));
  return {x, y};
}

CardDrawNotificationOverlay::Layout CardDrawNotificationOverlay::layout() const {
  Layout out;
  const QFontMetricsF titleMetrics(drawTitleFont());
  const QFontMetricsF messageMetrics(drawMessageFont());
  const QFontMetricsF badgeMetrics(drawBadgeFont());
  const QString fullTitle = title();
  const QString fullMessage = message();
  // The column is as wide as the longer text, up to kMaxColumnWidth. Beyond that the title is
  // elided and the message is broken into at most kDrawMessageLines lines.
  const double columnWidth = std::min(kMaxColumnWidth, std::max(titleMetrics.horizontalAdvance(fullTitle),
                                                                messageMetrics.horizontalAdvance(fullMessage)));
  out.title = titleMetrics.elidedText(fullTitle, Qt::ElideRight, columnWidth);
  out.messageLines = elidedLines(fullMessage, drawMessageFont(), columnWidth, kDrawMessageLines);
  // Counts at least one message line, so an empty message doesn't change the banner's height.
  const double columnHeight =
      titleMetrics.height() + kDrawLineGap + messageMetrics.height() * std::max<qsizetype>(1, out.messageLines.size());
  const QSizeF badge(badgeMetrics.horizontalAdvance(badgeText()) + 2 * kDrawBadgePaddingX,
                     badgeMetrics.height() + 2 * kDrawBadgePaddingY);
  const double contentHeight = std::max({kDrawIconSize, columnHeight, badge.height()});
  // A column of 200 and a badge of 70 give 48 + 28 + 12 + 200 + 12 + 70 = 370. The walk of x below
  // uses the same parts in the same order.
  const double width = 2 * kDrawPaddingX + kDrawIconSize + kDrawGap + columnWidth + kDrawGap + badge.width();
  const QPointF anchor = anchorPoint();
  // The anchor is the middle of the top edge, so the banner grows downwards with its content and
  // evenly to both sides.
  out.banner = QRectF(anchor.x() - width / 2, anchor.y(), width, contentHeight + 2 * kDrawPaddingY);
  const double middle = out.banner.center().y();
  double x = out.banner.left() + kDrawPaddingX;
  out.icon = QRectF(x, middle - kDrawIconSize / 2, kDrawIconSize, kDrawIconSize);
  x += kDrawIconSize + kDrawGap;
  out.column = QRectF(x, middle - columnHeight / 2, columnWidth, columnHeight);
  x += columnWidth + kDrawGap;
  out.badge = QRectF(QPointF(x, middle - badge.height() / 2), badge);
  return out;
}

QRectF CardDrawNotificationOverlay::bannerRect() const { return layout().banner; }

namespace {

// The banner's largest size over its run, and the wider of its two shadows.
constexpr double kDrawMostScale = 1.05;
// Used for the glow in paintEvent and for paintedBounds alike, so the repainted area always covers
// the glow.
constexpr double kDrawGlowSpread = 4;
constexpr double kDrawGlowBlur = 20;

}  // namespace

// Takes the largest scale and not the current one, so a frame that shrinks the banner also
// repaints the rim left by the larger frame before it.
QRect CardDrawNotificationOverlay::paintedBounds() const {
  return overlayPanelBounds(bannerRect(), kDrawMostScale, kDrawGlowSpread, kDrawGlowBlur);
}

void CardDrawNotificationOverlay::paintEvent(QPaintEvent*) {
  // As the last frame left it, the moment a fresh render of the screen shows too.
  const double alpha = _frame.opacity();
  if (alpha <= 0) return;
  const Layout parts = layout();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(alpha);
  const QPointF centre = parts.banner.center();
  const double size = _frame.scale();
  painter.translate(centre);
  painter.scale(size, size);
  painter.translate(-centre);

  // Both shadows go under the fill, whose 0.92 alpha lets a little of them through.
  paintBoxShadow(painter, parts.banner, kDrawCornerRadius,
                 BoxShadow{.color = withAlpha(QColor(Qt::black), 0.3), .blurRadius = 10, .offset = QPointF(0, 4)});
  paintBoxShadow(
      painter, parts.banner, kDrawCornerRadius,
      BoxShadow{.color = withAlpha(_theme.accent, 0.4), .spreadRadius = kDrawGlowSpread, .blurRadius = kDrawGlowBlur});
  QLinearGradient fill(parts.banner.topLeft(), parts.banner.bottomRight());
  fill.setColorAt(0, withAlpha(_theme.deep, 0.92));
  fill.setColorAt(1, withAlpha(_theme.middle, 0.92));
  QPainterPath shape;
  shape.addRoundedRect(parts.banner, kDrawCornerRadius, kDrawCornerRadius);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(withAlpha(_theme.accent, 0.8), 2));
  // Moved in by half the 2 px pen, so the border doesn't reach past the banner.
  painter.drawRoundedRect(parts.banner.adjusted(1, 1, -1, -1), kDrawCornerRadius, kDrawCornerRadius);

  IconFont::instance().paint(painter, _theme.icon, parts.icon.center(), kDrawIconSize, _theme.accent);

  const QFont titleFont = drawTitleFont();
  const QFontMetricsF titleMetrics(titleFont);
  // Text is placed by its baseline, hence the ascent added to the top of the line; the message
  // lines and badge do the same.
  paintShadowedText(painter, titleFont, QPointF(parts.column.left(), parts.column.top() + titleMetrics.ascent()),
                    parts.title, _theme.accent, withAlpha(QColor(Qt::black), 0.6), QPointF(1, 1), 2);
  const QFont messageFont = drawMessageFont();
  const QFontMetricsF messageMetrics(messageFont);
  painter.setFont(messageFont);
  painter.setPen(withAlpha(QColor(Qt::white), 0.9));
  double y = parts.column.top() + titleMetrics.height() + kDrawLineGap;
  for (const QString& line : parts.messageLines) {
    painter.drawText(QPointF(parts.column.left(), y + messageMetrics.ascent()), line);
    y += messageMetrics.height();
  }

  QPainterPath badge;
  badge.addRoundedRect(parts.badge, 8, 8);
  painter.fillPath(badge, withAlpha(_theme.accent, 0.25));
  painter.setPen(QPen(withAlpha(_theme.accent, 0.5), 1));
  painter.drawRoundedRect(parts.badge.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QFont badgeFont = drawBadgeFont();
  const QFontMetricsF badgeMetrics(badgeFont);
  painter.setFont(badgeFont);
  painter.setPen(_theme.accent);
  painter.drawText(
      QPointF(parts.badge.left() + kDrawBadgePaddingX, parts.badge.top() + kDrawBadgePaddingY + badgeMetrics.ascent()),
      badgeText());
}

// Keeps the frame source by reference and the board as a plain pointer, so both must outlive the
// calls to show(), which uses the board without a null check.
CardDrawNotificationSlot::CardDrawNotificationSlot(FrameTicker& frames, QWidget* board)
    : _frames(frames), _board(board) {}

CardDrawNotificationSlot::~CardDrawNotificationSlot() { remove(); }

void CardDrawNotificationSlot::remove() {
  // The board is the banner's parent and may have deleted it already; the QPointer is then null
  // and the delete does nothing. Deleting a running banner completes it, so onComplete can be
  // called from here.
  delete _banner.data();
  _banner = nullptr;
}

void CardDrawNotificationSlot::show(const std::optional<Shown>& active, const std::function<void()>& onComplete,
                                    const CardDrawNotificationOverlay::CellToBoard& cellToBoard, double cellSize) {
  if (!active) {
    remove();
    return;
  }
  const QString key = CardDrawNotificationOverlay::identityKey(active->info);
  // The serial tells repeats apart: the same card with serial 5 after 4 gets a new banner. A kept
  // banner only follows the board's size; the callback, cell mapping and cell size passed now
  // don't reach it.
  if (_banner && key == _key && active->serial == _serial) {
    _banner->setGeometry(_board->rect());
    return;
  }
  // The old banner ends before the new key and serial are stored, so its completion comes before
  // the new banner exists.
  remove();
  _key = key;
  _serial = active->serial;
  const QString name = active->playerName.isEmpty() ? QStringLiteral("Opponent") : active->playerName;
  _banner = new CardDrawNotificationOverlay(_frames, active->info, name, onComplete, cellToBoard, cellSize, _board);
  _banner->show();
  // Puts the banner above the board's other child widgets.
  _banner->raise();
}

}  // namespace zv
