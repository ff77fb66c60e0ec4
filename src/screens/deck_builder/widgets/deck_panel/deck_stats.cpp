/*
 * Shows the statistics of a deck draft in one box: a cost bar chart, a karma bar and suit counts.
 * DeckStats::setDraft is the way in: it reads the tallies from the draft, hands them to the three
 * child views and hides the box for an empty deck. The views keep their own counts, and painting
 * reads only those. The cost curve alone is animated: it blends two sets of heights by the value
 * of a driver, while a frame callback repaints it until the driver stops.
 */
#include "screens/deck_builder/widgets/deck_panel/deck_stats.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

using deck_panel::panelFont;

constexpr double kStatsTitlePx = 15;
constexpr double kStatsSubtitlePx = 12;
constexpr double kStatsSmallPx = 11;
constexpr int kStatsSubtitleHeight = 18;
constexpr int kStatsSubtitleGap = 6;
constexpr int kStatsHeaderHeight = 24;
constexpr int kStatsSpacing = 14;
constexpr int kCurveCountHeight = 15;
constexpr int kCurveLabelHeight = 16;
constexpr double kCurveBarWidth = 26;
constexpr int kKarmaLegendGap = 8;
constexpr int kKarmaLegendHeight = 16;
constexpr double kKarmaSwatch = 10;
constexpr int kSuitSymbolHeight = 24;
constexpr int kSuitCountHeight = 16;

const QColor kStatsInk = QColor::fromRgba(deck_panel::kInk);
const QColor kStatsSubtleInk = QColor::fromRgba(deck_panel::kSubtleInk);

// Draws at the top of the calling view. The three views start their content at
// kStatsSubtitleHeight + kStatsSubtitleGap, 24 pixels down, so the subtitle must stay within that.
void paintStatsSubtitle(QPainter& painter, const QString& text, int width) {
  painter.setFont(panelFont(kStatsSubtitlePx, QFont::DemiBold));
  painter.setPen(kStatsSubtleInk);
  drawBoxedText(painter, QRectF(0, 0, width, kStatsSubtitleHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

// --- CostCurveView -------------------------------------------------------------------------------

CostCurveView::CostCurveView(FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _frames(frames), _driver(frames.scheduler(), kAnimationMs) {
  setObjectName(QStringLiteral("costCurve"));
  // At 1 the blend in barHeight gives the target heights, so nothing moves before a first change.
  _driver.reset(1.0);
}

QSize CostCurveView::sizeHint() const { return {240, kStatsSubtitleHeight + kStatsSubtitleGap + kRowHeight}; }

QString CostCurveView::bucketLabel(int bucket) {
  return bucket == kBuckets - 1 ? QStringLiteral("5+") : QString::number(bucket);
}

QColor CostCurveView::costColor(int bucket) {
  switch (bucket) {
    case 0:
      return QColor::fromRgba(material::kGreen400);
    case 1:
      return QColor::fromRgba(material::kTeal400);
    case 2:
      return QColor::fromRgba(material::kBlue400);
    case 3:
      return QColor::fromRgba(material::kIndigo400);
    case 4:
      return QColor::fromRgba(material::kPurple400);
    case 5:
      return QColor::fromRgba(material::kPink400);
    default:
      return QColor::fromRgba(material::kGrey400);
  }
}

// Blends from the old height to the target: from 20 to 55 with the driver at 0.5 gives 37.5. The
// bucket is not checked and must be 0 to 5.
double CostCurveView::barHeight(int bucket) const {
  const auto i = static_cast<std::size_t>(bucket);
  return _from[i] + (_to[i] - _from[i]) * _driver.value();
}

// Clearing _shown makes the next setCurve jump straight to its heights; cancelling the callback
// ends the repaints of a run still under way.
void CostCurveView::forget() {
  _shown = false;
  _ticks.cancel();
}

void CostCurveView::setCurve(const DeckDraft::CostCurve& curve) {
  std::array<std::int64_t, kBuckets> counts{};
  // Only the keys 0 to 5 are looked up, so higher costs must already be gathered under 5. A
  // missing key counts as 0.
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const auto it = curve.find(bucket);
    counts[static_cast<std::size_t>(bucket)] = it == curve.end() ? 0 : it->second;
  }
  const std::int64_t max = *std::max_element(counts.begin(), counts.end());
  std::array<double, kBuckets> targets{};
  // Scaled to the fullest bucket: counts of 2, 4 and 8 give heights of 13.75, 27.5 and 55. The
  // test on max avoids a division by zero for an empty curve.
  for (std::size_t i = 0; i < targets.size(); ++i)
    targets[i] = max < 1 ? 0.0 : static_cast<double>(counts[i]) / static_cast<double>(max) * kMaxBarHeight;
  _counts = counts;
  if (!_shown) {
    _shown = true;
    // With both ends equal the bars stand at their targets whatever the driver says.
    _from = targets;
    _to = targets;
    _driver.reset(1.0);
  } else if (targets != _to) {
    // Must run before _to and the driver change, since barHeight reads both. A change in mid-run
    // then goes on from the heights on screen: a bar halfway from 0 to 40 starts its new run at
    // 20.
    for (int bucket = 0; bucket < kBuckets; ++bucket) _from[static_cast<std::size_t>(bucket)] = barHeight(bucket);
    _to = targets;
    _driver.reset(0.0);
    _driver.forward();
    // A callback still active from an earlier run serves the new one too, so there is one at a
    // time.
    if (!_ticks.isActive()) {
      _ticks = _frames.addFrameCallback([this](std::int64_t) {
        // The repaint is asked for before the check, so the last frame, with the driver at its
        // end, is drawn as well.
        update();
        if (!_driver.isAnimating()) _ticks.cancel();
      });
    }
  }
  // Needed even when the heights stay the same: counts going from 2 and 4 to 4 and 8 keep the bars
  // but change the numbers above them.
  update();
}

void CostCurveView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintStatsSubtitle(painter, QStringLiteral("Cost Curve"), width());
  const double top = kStatsSubtitleHeight + kStatsSubtitleGap;
  const double column = width() / static_cast<double>(kBuckets);
  // The row adds up exactly: count 15, gap 2, bar up to 55, gap 2 and label 16 make 90. A change
  // to one of these needs kRowHeight changed too, or the highest count runs into the subtitle.
  const double labelTop = top + kRowHeight - kCurveLabelHeight;
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const double left = bucket * column;
    const double height = barHeight(bucket);
    // Bars are 26 wide until the columns get tight: a view of 240 has columns of 40 and keeps 26,
    // while one of 180 has columns of 30 and bars of 21.
    const double barWidth = std::min(kCurveBarWidth, column * 0.7);
    const QRectF bar(left + (column - barWidth) / 2, labelTop - 2 - height, barWidth, height);
    if (height > 0.5) {
      QPainterPath path;
      // The corner radius is held to half the height so that a very low bar keeps a proper shape.
      path.addRoundedRect(bar, std::min(4.0, height / 2), std::min(4.0, height / 2));
      painter.fillPath(path, costColor(bucket));
    }
    const std::int64_t count = _counts[static_cast<std::size_t>(bucket)];
    // The number is the new count from the first frame, while its place follows the moving top of
    // the bar.
    if (count > 0) {
      painter.setFont(panelFont(kStatsSmallPx, QFont::Bold));
      painter.setPen(kStatsInk);
      drawBoxedText(painter, QRectF(left, bar.top() - 2 - kCurveCountHeight, column, kCurveCountHeight),
                    Qt::AlignHCenter | Qt::AlignBottom, QString::number(count));
    }
    painter.setFont(panelFont(kStatsSmallPx));
    painter.setPen(kStatsSubtleInk);
    drawBoxedText(painter, QRectF(left, labelTop, column, kCurveLabelHeight), Qt::AlignCenter, bucketLabel(bucket));
  }
}

// --- KarmaBarView --------------------------------------------------------------------------------

KarmaBarView::KarmaBarView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("karmaBar")); }

const std::array<std::string, 3>& KarmaBarView::karmas() {
  // This order is also the index order of _counts, so setKarma, count and the legend must all go
  // through it. The static array lets the reference outlive the call.
  static const std::array<std::string, 3> kinds = {"white", "black", "neutral"};
  return kinds;
}

QSize KarmaBarView::sizeHint() const {
  return {240, kStatsSubtitleHeight + kStatsSubtitleGap + kBarHeight + kKarmaLegendGap + kKarmaLegendHeight};
}

std::int64_t KarmaBarView::percent(std::int64_t count, std::int64_t total) {
  if (total < 1) return 0;
  // Each share is rounded by itself, so the three need not add up to 100: three karmas with one
  // copy each of three give 33 apiece, 99 together.
  return std::lround(static_cast<double>(count) * 100.0 / static_cast<double>(total));
}

QString KarmaBarView::legendText(std::int64_t count, std::int64_t total) {
  // The last percent sign has no digit after it, so arg leaves it as text: 7 of 40 is 17.5 and
  // reads "7 (18%)".
  return QStringLiteral("%1 (%2%)").arg(count).arg(percent(count, total));
}

void KarmaBarView::setKarma(const DeckDraft::Tally& karma, std::int64_t totalCards) {
  for (std::size_t i = 0; i < karmas().size(); ++i) {
    const auto it = karma.find(karmas()[i]);
    // A negative tally is raised to 0 so that it cannot shrink the sum or give a segment a
    // negative width.
    _counts[i] = it == karma.end() ? 0 : std::max<std::int64_t>(0, it->second);
  }
  _total = totalCards;
  update();
}

std::int64_t KarmaBarView::count(const std::string& karma) const {
  for (std::size_t i = 0; i < karmas().size(); ++i)
    if (karmas()[i] == karma) return _counts[i];
  return 0;
}

double KarmaBarView::segmentWidth(const std::string& karma) const {
  // The bar divides by the sum of the three, the legend by _total. With 4 white and 4 black in a
  // deck of 10, each fills half the bar while the legend says 40%.
  const std::int64_t sum = _counts[0] + _counts[1] + _counts[2];
  if (sum < 1) return 0;
  return width() * static_cast<double>(count(karma)) / static_cast<double>(sum);
}

void KarmaBarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintStatsSubtitle(painter, QStringLiteral("Karma Balance"), width());
  const QRectF bar(0, kStatsSubtitleHeight + kStatsSubtitleGap, width(), kBarHeight);
  QPainterPath track;
  track.addRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
  painter.fillPath(track, QColor(255, 255, 255, 20));
  painter.save();
  // The segments are plain rectangles; clipping them to the track gives the bar its round ends.
  // The restore after the loop lifts the clip, which would otherwise hide the legend below.
  painter.setClipPath(track);
  double x = bar.left();
  for (const std::string& karma : karmas()) {
    const double segment = segmentWidth(karma);
    if (segment <= 0) continue;
    painter.fillRect(QRectF(x, bar.top(), segment, bar.height()), deck_panel::karmaColor(karma));
    // Only drawn segments move x, so the colours meet without gaps. When all counts are 0, just
    // the faint track is seen.
    x += segment;
  }
  painter.restore();

  const double legendTop = bar.bottom() + kKarmaLegendGap;
  const double slot = width() / 3.0;
  painter.setFont(panelFont(kStatsSmallPx));
  // Taken from the painter after setFont, so the legend is measured in the font it is drawn in.
  const QFontMetricsF metrics(painter.font());
  for (std::size_t i = 0; i < karmas().size(); ++i) {
    const QString text = legendText(_counts[i], _total);
    const double itemWidth = kKarmaSwatch + 5 + metrics.horizontalAdvance(text);
    // Centres the swatch and text in their third: an item 60 wide in a slot of 80 starts 10 in. A
    // wider item starts at the slot's left edge instead of moving into the slot before it.
    const double left = slot * static_cast<double>(i) + std::max(0.0, (slot - itemWidth) / 2);
    const double middle = legendTop + kKarmaLegendHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(deck_panel::karmaColor(karmas()[i]));
    painter.drawRoundedRect(QRectF(left, middle - kKarmaSwatch / 2, kKarmaSwatch, kKarmaSwatch), 2, 2);
    painter.setPen(kStatsSubtleInk);
    drawBoxedText(painter, QRectF(left + kKarmaSwatch + 5, legendTop, slot, kKarmaLegendHeight),
                  Qt::AlignLeft | Qt::AlignVCenter, text);
  }
}

// --- SuitDistributionView ------------------------------------------------------------------------

SuitDistributionView::SuitDistributionView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("suitDistribution"));
}

const std::array<std::string, 4>& SuitDistributionView::suits() {
  // The index order of _counts, as with the karmas.
  static const std::array<std::string, 4> kinds = {"diamonds", "clubs", "spades", "hearts"};
  return kinds;
}

QSize SuitDistributionView::sizeHint() const {
  return {240, kStatsSubtitleHeight + kStatsSubtitleGap + kSuitSymbolHeight + kSuitCountHeight};
}

void SuitDistributionView::setSuits(const DeckDraft::Tally& suits) {
  // The parameter hides the method of the same name, hence this->. Tallies under other keys are
  // not read.
  for (std::size_t i = 0; i < this->suits().size(); ++i) {
    const auto it = suits.find(this->suits()[i]);
    _counts[i] = it == suits.end() ? 0 : it->second;
  }
  update();
}

std::int64_t SuitDistributionView::count(const std::string& suit) const {
  for (std::size_t i = 0; i < suits().size(); ++i)
    if (suits()[i] == suit) return _counts[i];
  return 0;
}

bool SuitDistributionView::hasSuits() const {
  return std::any_of(_counts.begin(), _counts.end(), [](std::int64_t count) { return count > 0; });
}

void SuitDistributionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintStatsSubtitle(painter, QStringLiteral("Suit Distribution"), width());
  const double top = kStatsSubtitleHeight + kStatsSubtitleGap;
  const double slot = width() / 4.0;
  for (std::size_t i = 0; i < suits().size(); ++i) {
    // suitLook knows all four words of suits(), so its "?" fallback does not occur here.
    const deck_panel::SuitLook look = deck_panel::suitLook(suits()[i]);
    const double left = slot * static_cast<double>(i);
    painter.setFont(panelFont(20, QFont::Bold));
    painter.setPen(look.color);
    drawBoxedText(painter, QRectF(left, top, slot, kSuitSymbolHeight), Qt::AlignCenter, look.symbol);
    painter.setFont(panelFont(12, QFont::DemiBold));
    painter.setPen(kStatsInk);
    drawBoxedText(painter, QRectF(left, top + kSuitSymbolHeight, slot, kSuitCountHeight), Qt::AlignCenter,
                  QString::number(_counts[i]));
  }
}

// --- DeckStats -----------------------------------------------------------------------------------

DeckStats::DeckStats(FrameTicker& frames, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("deckStats"));
  auto* column = new QVBoxLayout(this);
  // The title is painted by paintEvent and is not a widget, so the top margin holds its place: 12
  // + 24 + 14 = 50 pixels.
  column->setContentsMargins(deck_panel::kBoxPadding, deck_panel::kBoxPadding + kStatsHeaderHeight + kStatsSpacing,
                             deck_panel::kBoxPadding, deck_panel::kBoxPadding);
  column->setSpacing(kStatsSpacing);
  _costCurve = new CostCurveView(frames, this);
  _karmaBar = new KarmaBarView(this);
  _suits = new SuitDistributionView(this);
  column->addWidget(_costCurve);
  column->addWidget(_karmaBar);
  column->addWidget(_suits);
  // Stays hidden until setDraft brings a deck with copies.
  hide();
}

void DeckStats::setDraft(const DeckDraft& draft) {
  const std::int64_t total = draft.totalCards();
  if (total <= 0) {
    // Without this, the next filled deck would animate from the bars of the deck that was emptied.
    _costCurve->forget();
    hide();
    return;
  }
  _costCurve->setCurve(draft.costCurve());
  // The total goes along because the legend shows shares of the whole deck, not of the three
  // karmas.
  _karmaBar->setKarma(draft.karmaDistribution(), total);
  _suits->setSuits(draft.suitDistribution());
  // Hiding the suit view lets the layout close its space, so a deck without suits gets a shorter
  // box. It follows setSuits because hasSuits reads the new counts.
  _suits->setVisible(_suits->hasSuits());
  show();
}

void DeckStats::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  deck_panel::paintPanelBox(painter, QRectF(rect()), QColor::fromRgba(deck_panel::kBoxGround),
                            QColor::fromRgba(deck_panel::kBoxBorder));
  const double middle = deck_panel::kBoxPadding + kStatsHeaderHeight / 2.0;
  // The icon is centred 10 past the padding and 20 wide, so it spans 12 to 32; the title starts at
  // 40, leaving 8 between them.
  IconFont::instance().paint(painter, "bar_chart", {deck_panel::kBoxPadding + 10.0, middle}, 20,
                             QColor::fromRgba(material::kBlue300));
  painter.setFont(panelFont(kStatsTitlePx, QFont::Bold));
  painter.setPen(kStatsInk);
  drawBoxedText(painter, QRectF(deck_panel::kBoxPadding + 28, deck_panel::kBoxPadding, width(), kStatsHeaderHeight),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Deck Statistics"));
}

}  // namespace zv
