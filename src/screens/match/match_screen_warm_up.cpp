#include "screens/match/match_screen_warm_up.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <algorithm>

#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The pixel sizes the regions, panels and banners write in at the usual window sizes; the few larger
// ones are the intro's and the announcements'.
constexpr int kSmallestText = 7;
constexpr int kLargestText = 32;
// The medium, semi-bold and italic texts are the small print of the panels.
constexpr int kLargestSmallPrint = 20;
constexpr int kSmallestIcon = 6;
constexpr int kLargestIcon = 32;

// Large enough for a line of the largest size.
constexpr int kScratchWidth = 512;
constexpr int kScratchHeight = 48;

// Icons the panels draw at many sizes.
constexpr const char* kWarmIcons[] = {"bolt", "auto_awesome", "check", "history", "person"};

QString warmLineFor(const QFont& font) {
  const IconFont& icons = IconFont::instance();
  if (icons.isLoaded() && font.family() == icons.family()) {
    QString line;
    for (const char* name : kWarmIcons) line += IconFont::glyph(name);
    return line;
  }
  return QStringLiteral("Deck: 0123456789 cards/+-");
}

}  // namespace

MatchScreenWarmUp::MatchScreenWarmUp(Scheduler& scheduler, std::int64_t startAfterMs) : _scheduler(scheduler) {
  _turn = Timer::oneShot(_scheduler, startAfterMs, [this] {
    _fonts = fonts();
    _started = true;
    step();
  });
}

std::vector<QFont> MatchScreenWarmUp::fonts() {
  std::vector<QFont> list;
  for (int px = kSmallestText; px <= kLargestText; ++px) {
    list.push_back(weightedFont(px, QFont::Normal));
    list.push_back(weightedFont(px, QFont::Bold));
    if (px > kLargestSmallPrint) continue;
    list.push_back(weightedFont(px, QFont::Medium));
    list.push_back(weightedFont(px, QFont::DemiBold));
    list.push_back(weightedFont(px, QFont::Normal, true));
  }
  // The icon font is an application font: loading it invalidates the engines loaded before it, so
  // it is loaded here, ahead of them, if no screen has loaded it yet.
  const IconFont& icons = IconFont::instance();
  if (icons.isLoaded())
    for (int px = kSmallestIcon; px <= kLargestIcon; ++px) list.push_back(icons.font(px));
  return list;
}

void MatchScreenWarmUp::warm(const QFont& font) {
  const QString line = warmLineFor(font);
  const QFontMetricsF metrics(font);
  metrics.horizontalAdvance(line);
  QImage scratch(kScratchWidth, kScratchHeight, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  QPainter painter(&scratch);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font);
  painter.drawText(QPointF(0, metrics.ascent()), line);
}

void MatchScreenWarmUp::step() {
  const std::size_t end = std::min(_fonts.size(), _next + kFontsPerTurn);
  for (; _next < end; ++_next) warm(_fonts[_next]);
  if (!isDone()) _turn = Timer::oneShot(_scheduler, kTurnGapMs, [this] { step(); });
}

}  // namespace zv
