/*
 * Paints a player's Flow, and on the viewer's own side the gold, as a small panel that drops
 * detail as its box gets lower. A paint event compares the player's current figures with the last
 * picture, and painting the face anew starts by deriving metrics from the widget's size. Those
 * metrics pick one of three forms: one line of text, a header alone, or a header with wrapped rows
 * of chips under it. The player is held by pointer and read at each use, so a change in its
 * figures shows only once a repaint is requested, as setInputs does.
 */
#include "screens/match/widgets/flow_display.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/models/player_state.h"
#include "screens/story/widgets/pulsing_glow_box.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kFlowAccentRed = material::kRed400;
constexpr QRgb kFlowAccentBlue = 0xFF42A5F5;
constexpr double kFlowWordSize = 8;
constexpr double kSingleLineSize = 9;

// Rounds to whole pixels and never goes below kSmallestTextPx, so the font can be larger than the
// size asked for. Measure with this font, not with the nominal size.
QFont flowFont(double pixelSize, bool bold) {
  return viewFont(std::max(kSmallestTextPx, static_cast<int>(std::lround(pixelSize))), bold);
}

// The rows the chips wrap into: how many chips each row holds.
std::vector<int> flowChipRows(int count, double size, double width) {
  std::vector<int> rows;
  // The gap is added to the width because the last chip in a row needs none after it: width 100
  // with chips of 12 and a gap of 2 gives 102 / 14, so 7 per row, and 10 chips wrap as 7 and 3.
  // The floor of 1 keeps the loop below advancing in a box narrower than one chip.
  const int perRow =
      std::max(1, static_cast<int>(std::floor((width + FlowDisplay::kChipGap) / (size + FlowDisplay::kChipGap))));
  for (int left = count; left > 0; left -= perRow) rows.push_back(std::min(left, perRow));
  return rows;
}

void paintFlowChip(QPainter& painter, const QRectF& box, bool filled, const QColor& color) {
  const double size = box.width();
  const double border = flowChipBorderWidth(size);
  // A pen stroke straddles its outline, so the circle is inset by half the border to keep the
  // stroke inside the box.
  const QRectF circle = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
  if (filled) {
    QPainterPath disc;
    disc.addEllipse(box);
    // The glow goes down first so that the disc covers its middle and only the soft rim shows
    // around the chip.
    makeBlurredShape(disc, withAlpha(color, 0.5), blurSigmaForRadius(4)).draw(painter);
    painter.setPen(QPen(withAlpha(color, 0.6), border));
    painter.setBrush(color);
    painter.drawEllipse(circle);
    if (flowChipHasBolt(size)) IconFont::instance().paint(painter, "bolt", box.center(), size / 2, Qt::white);
  } else {
    painter.setPen(QPen(QColor::fromRgba(FlowDisplay::kEmptyChipBorder), border));
    painter.setBrush(QColor::fromRgba(FlowDisplay::kEmptyChip));
    painter.drawEllipse(circle);
  }
}

}  // namespace

FlowDisplayMetrics FlowDisplayMetrics::of(double width, std::optional<double> height, int maxFlow) {
  FlowDisplayMetrics metrics;
  metrics.compact = width < FlowDisplay::kCompactWidth;
  // The divisor is at least 1 even for a zero or negative maximum. A width of 200 with a maximum
  // of 10 gives 184 / 11, about 16.7; a width of 136 gives about 10.9, which is raised to 12, and
  // the chips then wrap if they don't fit.
  metrics.chipSize = std::clamp((width - 16) / (std::max(0, maxFlow) + 1), 12.0, 18.0);
  metrics.headerSize = metrics.compact ? 10 : 11;
  if (height) {
    // With the wide layout 10 is taken off the height: 27 leaves 17 and gives a single line, 28 to
    // 43 give the header alone, and from 44 on the chips show too. Compact boxes reach each form 2
    // px earlier.
    const double content = *height - (metrics.compact ? 6 : 8) - 2;
    if (content < 18)
      metrics.form = FlowDisplayForm::singleLine;
    else if (content < 34)
      metrics.form = FlowDisplayForm::headerOnly;
  }
  if (metrics.form == FlowDisplayForm::singleLine) {
    metrics.marginX = 4;
    metrics.marginY = 1;
  } else {
    metrics.marginX = 6;
    metrics.marginY = metrics.compact ? 2 : 3;
  }
  return metrics;
}

// At exactly 14 a chip has its bolt but still the thin border, as the two thresholds differ in
// whether they include 14.
bool flowChipHasBolt(double size) { return size >= 14; }
double flowChipBorderWidth(double size) { return size > 14 ? 2 : 1; }

FlowDisplay::FlowDisplay(const PlayerState& player, bool isOpponent, bool isPlayer2, bool highlight, QWidget* parent)
    : QWidget(parent), _player(&player), _isOpponent(isOpponent), _isPlayer2(isPlayer2), _highlight(highlight) {
  setObjectName(isPlayer2 ? QStringLiteral("flowDisplayP2") : QStringLiteral("flowDisplayP1"));
}

PulsingGlowBox* FlowDisplay::wrapped(const PlayerState& player, bool isOpponent, bool isPlayer2, bool highlight,
                                     FrameTicker& frames, QWidget* parent) {
  // Created without a parent, since the glow box takes it as its content; setInputs later finds
  // that box through parentWidget().
  auto* display = new FlowDisplay(player, isOpponent, isPlayer2, highlight);
  return new PulsingGlowBox(display, frames, highlight, QColor::fromRgba(PulsingGlowBox::kGold),
                            PulsingGlowBox::kDefaultRadius, parent);
}

void FlowDisplay::setInputs(const PlayerState& player, bool isOpponent, bool isPlayer2, bool highlight) {
  _player = &player;
  _isOpponent = isOpponent;
  _isPlayer2 = isPlayer2;
  _highlight = highlight;
  // A display used without a glow box gets null from the cast and skips this.
  if (auto* box = qobject_cast<PulsingGlowBox*>(parentWidget())) box->setActive(highlight);
  // The highlight is not part of shown(), so a change of highlight alone pulses the box without
  // repainting the display.
  if (!_picture.showsWhole(shown())) update();
}

QColor FlowDisplay::accent() const { return QColor::fromRgba(_isPlayer2 ? kFlowAccentRed : kFlowAccentBlue); }

QColor FlowDisplay::background() const {
  return withAlpha(QColor::fromRgba(_isPlayer2 ? material::kRed900 : material::kBlue900), 0.4);
}

QString FlowDisplay::flowText() const { return QStringLiteral("%1/%2").arg(_player->flow).arg(_player->maxFlow); }

bool FlowDisplay::showsGold() const { return !_isOpponent && _player->gold() > 0; }

QString FlowDisplay::singleLineText() const {
  QString text = QStringLiteral("⚡") + flowText();
  if (showsGold()) text += QStringLiteral("  🪙%1").arg(_player->gold());
  return text;
}

FlowDisplayMetrics FlowDisplay::metrics() const {
  return FlowDisplayMetrics::of(width(), static_cast<double>(height()), _player->maxFlow);
}

int FlowDisplay::chipCount() const { return std::max(0, _player->maxFlow); }

// Flow above the maximum lights every chip and no more: 12 of 10 lights 10, while the text still
// reads 12/10. chipCount() is never negative, which keeps the clamp's bounds in order.
int FlowDisplay::litChipCount() const { return std::clamp(_player->flow, 0, chipCount()); }

// Adds up the same advances, gaps and fonts that paintHeader steps through. Change a gap or a word
// in one and the other must follow, or the header sits off centre.
double FlowDisplay::headerWidth(const FlowDisplayMetrics& m) const {
  const QFontMetricsF text(flowFont(m.headerSize, true));
  const QFontMetricsF word(flowFont(kFlowWordSize, false));
  double width = m.headerSize + 2 + text.horizontalAdvance(flowText());
  if (!m.compact) width += 3 + word.horizontalAdvance(QStringLiteral("Flow"));
  if (showsGold()) {
    width += 6 + m.headerSize + 1 + text.horizontalAdvance(QString::number(_player->gold()));
    if (!m.compact) width += 2 + word.horizontalAdvance(QStringLiteral("Gold"));
  }
  return width;
}

void FlowDisplay::paintHeader(QPainter& painter, const QRectF& row, const FlowDisplayMetrics& m) const {
  const QFont textFont = flowFont(m.headerSize, true);
  const QFont wordFont = flowFont(kFlowWordSize, false);
  const QFontMetricsF text(textFont);
  const QFontMetricsF word(wordFont);
  const double middle = row.center().y();
  const QColor a = accent();
  const QColor gold = QColor::fromRgba(kGold);
  // The header is centred in its row; each word is written into what the words before it left.
  double x = std::max(row.left(), row.center().x() - headerWidth(m) / 2);
  // Captures x by reference, so each call returns the space still free after the latest advance.
  const auto rest = [&row, &x] { return QRectF(x, row.top(), row.right() - x, row.height()); };
  IconFont::instance().paint(painter, "bolt", QPointF(x + m.headerSize / 2, middle), m.headerSize, a);
  x += m.headerSize + 2;
  painter.setFont(textFont);
  painter.setPen(a);
  drawBoxedText(painter, rest(), Qt::AlignLeft | Qt::AlignVCenter, flowText());
  x += text.horizontalAdvance(flowText());
  if (!m.compact) {
    x += 3;
    painter.setFont(wordFont);
    painter.setPen(withAlpha(a, 0.7));
    drawBoxedText(painter, rest(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Flow"));
    x += word.horizontalAdvance(QStringLiteral("Flow"));
  }
  if (!showsGold()) return;
  x += 6;
  IconFont::instance().paint(painter, "monetization_on", QPointF(x + m.headerSize / 2, middle), m.headerSize, gold);
  x += m.headerSize + 1;
  const QString amount = QString::number(_player->gold());
  painter.setFont(textFont);
  painter.setPen(gold);
  drawBoxedText(painter, rest(), Qt::AlignLeft | Qt::AlignVCenter, amount);
  x += text.horizontalAdvance(amount);
  if (!m.compact) {
    x += 2;
    painter.setFont(wordFont);
    painter.setPen(withAlpha(gold, 0.7));
    drawBoxedText(painter, rest(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Gold"));
  }
}

void FlowDisplay::paintChips(QPainter& painter, const QRectF& area, const FlowDisplayMetrics& m) const {
  const int count = chipCount();
  if (count == 0 || area.height() <= 0) return;
  painter.save();
  // Cuts off the chips' glow and a last row that fits only in part, so neither spills over the
  // header or the edge.
  painter.setClipRect(area);
  const double size = m.chipSize;
  const int lit = litChipCount();
  double y = area.top();
  int index = 0;
  for (const int inRow : flowChipRows(count, size, area.width())) {
    const double rowWidth = inRow * size + (inRow - 1) * kChipGap;
    double x = area.center().x() - rowWidth / 2;
    // The index runs on across rows, so the lit chips fill from the first row's left end onward.
    for (int i = 0; i < inRow; ++i, ++index) {
      paintFlowChip(painter, QRectF(x, y, size, size), index < lit, accent());
      x += size + kChipGap;
    }
    y += size + kChipGap;
    // Stops once a row would start below the area; a row that starts inside it is still drawn,
    // clipped.
    if (y > area.bottom()) break;
  }
  painter.restore();
}

FlowDisplay::Shown FlowDisplay::shown() const {
  // Hidden gold counts as 0, so a change in the opponent's gold doesn't make the picture stale.
  // Any new figure that paintFace draws has to be added here, or the old picture is kept.
  return {_player->flow, _player->maxFlow, showsGold() ? _player->gold() : 0, _isOpponent, _isPlayer2};
}

void FlowDisplay::paintEvent(QPaintEvent* event) {
  QPainter onScreen(this);
  _picture.paint(onScreen, rect(), event->region(), shown(), [this](QPainter& painter) { paintFace(painter); });
}

void FlowDisplay::paintFace(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  const QColor a = accent();
  painter.fillRect(box, background());
  painter.fillRect(QRectF(0, 0, box.width(), 1), withAlpha(a, 0.3));
  painter.fillRect(QRectF(0, box.height() - 1, box.width(), 1), withAlpha(a, 0.3));

  const FlowDisplayMetrics m = metrics();
  const QRectF inner = box.adjusted(m.marginX, m.marginY, -m.marginX, -m.marginY);
  if (m.form == FlowDisplayForm::singleLine) {
    const QFont font = flowFont(kSingleLineSize, true);
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(a);
    // Text too wide for the box ends in an ellipsis, which costs the gold at the end before the
    // Flow figures.
    drawBoxedText(painter, inner, Qt::AlignCenter, fm.elidedText(singleLineText(), Qt::ElideRight, inner.width()));
    return;
  }
  const double headerHeight = QFontMetricsF(flowFont(m.headerSize, true)).height();
  if (m.form == FlowDisplayForm::headerOnly) {
    // Gets the whole inner box as its row, which centres the header vertically when no chips
    // follow.
    paintHeader(painter, inner, m);
    return;
  }
  paintHeader(painter, QRectF(inner.left(), inner.top(), inner.width(), headerHeight), m);
  const double chipsTop = inner.top() + headerHeight + 2;
  // The height left here can be zero or negative when the header's font is tall; paintChips then
  // draws nothing.
  paintChips(painter, QRectF(inner.left(), chipsTop, inner.width(), inner.bottom() - chipsTop), m);
}

}  // namespace zv
