/*
 * Gives the deck builder's views their shared karma and suit colours, draws text that mixes words
 * with emoji, and paints small chips made of an icon and such text. Mixed text is first cut into
 * runs; measuring and painting walk the same runs with the same two fonts, so a width measured
 * beforehand matches what is drawn. The chip depends on this: its size hint and its paint event
 * add up the same padding, icon size and gap, and a change to one must be made in the other. No
 * run or width is cached, so the text is cut again for each measurement and each paint.
 */
#include "screens/deck_builder/widgets/deck_builder_look.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr char32_t kEmojiSelector = 0xFE0F;

// Older signs whose default look is the emoji one, among those the deck builder writes.
bool isDefaultEmoji(char32_t sign) { return sign == 0x26A1 || sign == 0x2728 || sign == 0x2753; }

// Both ends count. The moon U+1F319 is inside, while the crossed swords U+2694 lie below and need
// a selector behind them.
bool isEmojiPlane(char32_t sign) { return sign >= 0x1F000 && sign <= 0x1FAFF; }

// The emoji run's baseline that puts its middle on the middle of the words' line.
double emojiBaseline(double baseline, const QFontMetricsF& words, const QFontMetricsF& emoji) {
  // With words of ascent 10 and descent 2 and emoji of ascent 14 and descent 4, the shift is (14 -
  // 4 - 10 + 2) / 2 = 1, so the emoji sit one pixel lower and both middles lie 4 above the words'
  // baseline.
  return baseline + (emoji.ascent() - emoji.descent() - words.ascent() + words.descent()) / 2;
}

}  // namespace

QColor DeckBuilderLook::karmaColor(std::string_view karma) {
  if (karma == "white") return QColor::fromRgba(material::kAmber);
  if (karma == "black") return QColor::fromRgba(material::kPurple);
  if (karma == "neutral") return QColor::fromRgba(material::kGrey);
  return QColor::fromRgba(material::kBlue);
}

QString DeckBuilderLook::suitSymbol(std::string_view suit) {
  if (suit == "diamonds") return QStringLiteral("\u2666");
  if (suit == "clubs") return QStringLiteral("\u2663");
  if (suit == "spades") return QStringLiteral("\u2660");
  if (suit == "hearts") return QStringLiteral("\u2665");
  return QStringLiteral("?");
}

QColor DeckBuilderLook::suitColor(std::string_view suit) {
  if (suit == "diamonds") return QColor::fromRgba(material::kCyan);
  if (suit == "clubs") return QColor::fromRgba(material::kGreen);
  if (suit == "spades") return QColor::fromRgba(material::kDeepPurple300);
  if (suit == "hearts") return QColor::fromRgba(material::kRed);
  return QColor::fromRgba(material::kGrey);
}

// --- Emoji in texts -------------------------------------------------------------------------------

std::vector<EmojiText::Run> EmojiText::runs(const QString& text) {
  // Whole code points are needed here: a sign above U+FFFF takes two units in a QString and would
  // be split in half.
  const QList<uint> signs = text.toUcs4();
  std::vector<Run> out;
  const auto append = [&out](char32_t sign, bool emoji) {
    // A new run starts only where the kind changes, so neighbouring runs differ in kind and no run
    // is empty.
    if (out.empty() || out.back().emoji != emoji) out.push_back({QString(), emoji});
    out.back().text += QString::fromUcs4(&sign, 1);
  };
  for (qsizetype i = 0; i < signs.size(); ++i) {
    const auto sign = static_cast<char32_t>(signs[i]);
    const bool selected = i + 1 < signs.size() && signs[i + 1] == kEmojiSelector;
    // A selector whose sign was not taken as emoji adds nothing to the words.
    if (sign == kEmojiSelector) {
      // The look-ahead has already made the sign before a selector emoji, so the selector joins
      // its run; only at the very start of the text is there no run to join. "⚔️ slash: 3" becomes
      // the sign with its selector, then " slash: 3".
      if (!out.empty() && out.back().emoji) append(sign, true);
      continue;
    }
    append(sign, selected || isEmojiPlane(sign) || isDefaultEmoji(sign));
  }
  return out;
}

QFont EmojiText::emojiFont(const QFont& like) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  // A font sized in points reports a pixel size of -1, which setPixelSize does not accept, hence
  // the floor of 1.
  font.setPixelSize(std::max(1, like.pixelSize()));
  return font;
}

double EmojiText::width(const QString& text, const QFont& font) {
  const QFontMetricsF words(font);
  const QFontMetricsF emoji(emojiFont(font));
  double total = 0;
  for (const Run& run : runs(text)) total += (run.emoji ? emoji : words).horizontalAdvance(run.text);
  return total;
}

double EmojiText::height(const QString& text, const QFont& font) {
  const QFontMetricsF words(font);
  // Starting from the words' height keeps an empty text one line high, so a chip with only an icon
  // is no lower than its neighbours.
  double tallest = words.height();
  for (const Run& run : runs(text))
    if (run.emoji) tallest = std::max(tallest, QFontMetricsF(emojiFont(font)).height());
  return tallest;
}

void EmojiText::paint(QPainter& painter, const QFont& font, QPointF baseline, const QString& text,
                      const QColor& color) {
  const QFont emojiType = emojiFont(font);
  const QFontMetricsF words(font);
  const QFontMetricsF emoji(emojiType);
  painter.save();
  painter.setPen(color);
  double x = baseline.x();
  for (const Run& run : runs(text)) {
    if (run.emoji) {
      painter.setFont(emojiType);
      painter.drawText(QPointF(x, emojiBaseline(baseline.y(), words, emoji)), run.text);
      x += emoji.horizontalAdvance(run.text);
    } else {
      painter.setFont(font);
      painter.drawText(QPointF(x, baseline.y()), run.text);
      x += words.horizontalAdvance(run.text);
    }
  }
  painter.restore();
}

void EmojiText::paintIn(QPainter& painter, const QFont& font, const QRectF& box, const QString& text,
                        const QColor& color, Qt::Alignment horizontal) {
  const QFontMetricsF words(font);
  // With the box's middle at 20, ascent 10 and descent 2, the baseline is 24 and the line spans 14
  // to 26, again centred on 20.
  const double baseline = box.center().y() + (words.ascent() - words.descent()) / 2;
  double x = box.left();
  // Text wider than the box is neither cut nor shortened: centred or right-aligned, it starts left
  // of the box.
  if (horizontal.testFlag(Qt::AlignHCenter)) x = box.center().x() - width(text, font) / 2;
  if (horizontal.testFlag(Qt::AlignRight)) x = box.right() - width(text, font);
  paint(painter, font, QPointF(x, baseline), text, color);
}

// --- Chips ----------------------------------------------------------------------------------------

DeckBuilderChip::DeckBuilderChip(std::string_view icon, const QString& text, const ChipLook& look, QWidget* parent)
    : QWidget(parent), _icon(icon), _text(text), _look(look) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

QFont DeckBuilderChip::font() const { return viewFont(_look.textPx, _look.bold); }

int DeckBuilderChip::iconPx() const {
  if (_icon.empty()) return 0;
  return _look.iconPx > 0 ? _look.iconPx : static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
}

QSize DeckBuilderChip::sizeHint() const {
  const QFont type = font();
  const double gap = (!_icon.empty() && !_text.isEmpty()) ? 4 : 0;
  // With padding 8, an icon of 12, the gap of 4 and a text 30.2 wide this is 62.2, rounded up to
  // 63 so the last letter keeps its room.
  const double width = 2 * _look.padX + iconPx() + gap + EmojiText::width(_text, type);
  const double height = 2 * _look.padY + std::max<double>(iconPx(), EmojiText::height(_text, type));
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void DeckBuilderChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Half a pixel in on each side puts the one-pixel outline on whole pixels, inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = _look.pill ? box.height() / 2 : _look.cornerRadius;
  painter.setPen(_look.border.alpha() > 0 ? QPen(_look.border, 1) : QPen(Qt::NoPen));
  painter.setBrush(_look.fill);
  painter.drawRoundedRect(box, radius, radius);
  double x = _look.padX;
  if (!_icon.empty()) {
    IconFont::instance().paint(painter, _icon, QPointF(x + iconPx() / 2.0, height() / 2.0), iconPx(), _look.text);
    x += iconPx() + (_text.isEmpty() ? 0 : 4);
  }
  EmojiText::paintIn(painter, font(), QRectF(x, 0, width() - x, height()), _text, _look.text);
}

}  // namespace zv
