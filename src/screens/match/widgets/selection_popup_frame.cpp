/*
 * Draws the titled frame that holds a popup's content and the banner strip used inside popups, and
 * makes small icon and text labels. One table of measurements per kind feeds both the frame's
 * constructor, which reserves room for shadow, padding and title through the layout's margins, and
 * its paint code, which draws the title into that room. Both must arrive at the same title row
 * height, or the title would run into the content.
 */
#include "screens/match/widgets/selection_popup_frame.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kPopupFrameBackground = 0xFF212121;

}  // namespace

// Measurements in pixels for one kind. `look()` fills it by position, so a field added or moved
// here must be added or moved in its braced lists too.
struct SelectionPopupFrame::Look {
  int sidePadding;
  int verticalPadding;
  double borderWidth;
  QColor border;
  double radius;
  BoxShadow glow;
  BoxShadow drop;
  int barWidth;  // 0: the compact header's icon instead
  int barHeight;
  int barGap;
  int titleSize;
  int titleGap;
  int maxWidth;  // 0: none
  // Room on each side of the box for glow and drop shadow. Painting outside the widget is clipped,
  // so larger shadows need a larger margin.
  int margin;
};

SelectionPopupFrame::Look SelectionPopupFrame::look() const {
  switch (_kind) {
    case Kind::smallCard:
      return {12,
              8,
              2,
              withAlpha(_accent, 0.7),
              10,
              BoxShadow{withAlpha(_accent, 0.4), 1, 12, {}},
              BoxShadow{withAlpha(Qt::black, 0.6), 0, 8, {0, 4}},
              3,
              20,
              8,
              13,
              8,
              0,
              16};
    case Kind::largeCard:
      return {18,
              12,
              3,
              withAlpha(_accent, 0.7),
              14,
              BoxShadow{withAlpha(_accent, 0.4), 2, 16, {}},
              BoxShadow{withAlpha(Qt::black, 0.6), 0, 12, {0, 4}},
              4,
              28,
              12,
              18,
              12,
              0,
              20};
    case Kind::compactItems:
    case Kind::compactAttack: {
      // The compact frames take their glow from the kind; border, icon and title still use the
      // accent.
      const QColor glow = QColor::fromRgba(_kind == Kind::compactItems ? 0xFF009688 : 0xFFF44336);
      return {8,
              8,
              2,
              withAlpha(_accent, 0.7),
              8,
              BoxShadow{withAlpha(glow, 0.3), 1, 10, {}},
              BoxShadow{withAlpha(Qt::black, 0.6), 0, 6, {0, 3}},
              0,
              14,
              4,
              11,
              6,
              _kind == Kind::compactItems ? 250 : 220,
              12};
    }
  }
  return {};
}

SelectionPopupFrame::SelectionPopupFrame(Kind kind, QString title, QColor accent, QWidget* content, QWidget* parent)
    : QWidget(parent), _kind(kind), _title(std::move(title)), _accent(std::move(accent)) {
  const bool card = _kind == Kind::smallCard || _kind == Kind::largeCard;
  setObjectName(card ? QStringLiteral("popupCard")
                     : (_kind == Kind::compactItems ? QStringLiteral("compactItemsPopup")
                                                    : QStringLiteral("compactAttackPopup")));
  setAttribute(Qt::WA_TranslucentBackground);
  const Look l = look();
  const QFont titleFont = viewFont(l.titleSize, true);
  // The bar may be shorter than the text or the reverse, so the row takes the taller. `paintEvent`
  // repeats this sum and has to stay in step with it.
  const int titleRow = std::max(l.barHeight, static_cast<int>(std::ceil(QFontMetricsF(titleFont).height())));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  // The frame follows its layout's size hint, so the box stays tight around the content.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // With a 20-pixel title row a small card gets 16 + 12 = 28 left and right, 16 + 8 + 20 + 8 = 52
  // on top and 24 below.
  layout->setContentsMargins(l.margin + l.sidePadding, l.margin + l.verticalPadding + titleRow + l.titleGap,
                             l.margin + l.sidePadding, l.margin + l.verticalPadding);
  content->setParent(this);
  if (l.maxWidth > 0) content->setMaximumWidth(l.maxWidth - 2 * l.sidePadding);
  // The cast drops the fraction of the text width; the + 1 below makes up for it, so a title that
  // is not capped by `maxWidth` is not cut by rounding.
  const int titleWidth = (l.barWidth > 0 ? l.barWidth : 14) + l.barGap +
                         static_cast<int>(QFontMetricsF(titleFont).horizontalAdvance(_title));
  const int minInner = std::max(card ? kMinCardWidth - 2 * l.sidePadding : 0, titleWidth + 1);
  // What the card's height leaves for content: a small card with a 20-pixel title row has 400 - 16
  // - 20 - 8 = 356. The shadow margin is not counted.
  const int contentLimit = kMaxCardHeight - 2 * l.verticalPadding - titleRow - l.titleGap;
  if (card && content->sizeHint().height() > contentLimit) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("popupScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // The scroll bar's width is added to the content's own, so the bar does not cover the right
    // edge of the content.
    scroll->setFixedSize(
        std::max(minInner, content->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()),
        contentLimit);
    layout->addWidget(scroll);
    _scrolls = true;
  } else {
    // A long title may widen a compact frame only up to `maxWidth`; past that the paint code cuts
    // it with an ellipsis.
    content->setMinimumWidth(std::min(minInner, l.maxWidth > 0 ? l.maxWidth - 2 * l.sidePadding : minInner));
    layout->addWidget(content);
  }
}

int SelectionPopupFrame::shadowMargin() const { return look().margin; }

QRect SelectionPopupFrame::boxRect() const {
  const int m = shadowMargin();
  return rect().adjusted(m, m, -m, -m);
}

void SelectionPopupFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Look l = look();
  const QRectF box = boxRect();
  // Both shadows go down before the box, whose opaque fill then covers the part of them that lies
  // beneath it.
  paintBoxShadow(painter, box, l.radius, l.drop);
  paintBoxShadow(painter, box, l.radius, l.glow);
  paintRoundedBox(painter, box, l.radius, QColor::fromRgba(kPopupFrameBackground), l.border, l.borderWidth);

  const QFont titleFont = viewFont(l.titleSize, true);
  const double titleRow = std::max<double>(l.barHeight, std::ceil(QFontMetricsF(titleFont).height()));
  const double top = box.top() + l.verticalPadding;
  double x = box.left() + l.sidePadding;
  if (l.barWidth > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(_accent);
    // The bar is centred in the row: a 20-pixel bar in a 24-pixel row starts 2 pixels down.
    painter.drawRoundedRect(QRectF(x, top + (titleRow - l.barHeight) / 2, l.barWidth, l.barHeight), 2, 2);
    x += l.barWidth + l.barGap;
  } else {
    const std::string_view icon = _kind == Kind::compactItems ? "inventory_2" : "gps_fixed";
    IconFont::instance().paint(painter, icon, QPointF(x + 7, top + titleRow / 2), 14, _accent);
    x += 14 + l.barGap;
  }
  painter.setFont(titleFont);
  painter.setPen(_accent);
  // The room from the end of the bar or icon to the right padding; it sets where the title is cut.
  const double available = box.right() - l.sidePadding - x;
  drawBoxedText(painter, QRectF(x, top, available, titleRow), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, available));
}

// --- Banner ---------------------------------------------------------------------------------------

SelectionPopupBanner::SelectionPopupBanner(std::string icon, QString text, QColor ink, QColor fill, QColor border,
                                           QWidget* parent)
    : QWidget(parent),
      _icon(std::move(icon)),
      _text(std::move(text)),
      _ink(std::move(ink)),
      _fill(std::move(fill)),
      _border(std::move(border)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Padding, icon, gap, text and padding again. `paintEvent` uses the same numbers: the text starts
// at 10 + 16 + 6 = 32.
QSize SelectionPopupBanner::sizeHint() const {
  const QFont font = viewFont(12, true);
  return {10 + 16 + 6 + static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(_text))) + 10, 30};
}

void SelectionPopupBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRoundedBox(painter, rect(), 6, withAlpha(_fill, 0.8), _border, 1);
  IconFont::instance().paint(painter, _icon, QPointF(10 + 8, height() / 2.0), 16, _ink);
  painter.setFont(viewFont(12, true));
  painter.setPen(_ink);
  drawBoxedText(painter, QRectF(10 + 16 + 6, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// The label has no parent yet, so the caller must place it in a layout or delete it.
QWidget* popupIcon(std::string_view name, int size, const QColor& color) {
  auto* label = new QLabel;
  label->setFixedSize(size, size);
  label->setPixmap(IconFont::instance().pixmap(name, size, color, label->devicePixelRatioF()));
  return label;
}

// Plain text format shows names with angle brackets as written instead of reading them as markup.
// The colour goes through the palette, as only this label should change. The caller owns the
// result until it gets a parent.
QWidget* popupText(const QString& text, int pixelSize, const QColor& color, bool bold, bool italic) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(viewFont(pixelSize, bold, italic));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace zv
