#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace zv {

// The colours and marks every deck builder view shares: the karma of a card and its suit.
struct DeckBuilderLook {
  // Amber for white, purple for black, grey for neutral, blue for any other karma.
  static QColor karmaColor(std::string_view karma);
  // "♦", "♣", "♠", "♥"; "?" for any other suit.
  static QString suitSymbol(std::string_view suit);
  // Cyan, green, deep purple 300, red; grey for any other suit.
  static QColor suitColor(std::string_view suit);
};

// Texts that mix words with emoji ("☀️ White", "⚔️ slash: 3"): the emoji come from the colour
// emoji font and the rest from the body font, so a sun written with its emoji selector reads as
// the same coloured sign as the moon beside it, never as the body font's plain glyph.
class EmojiText {
 public:
  struct Run {
    QString text;
    bool emoji = false;
    bool operator==(const Run&) const = default;
  };

  // The text cut into runs of words and runs of emoji, in order. A sign counts as emoji when it
  // lies beyond the basic planes' symbols, when an emoji selector (U+FE0F) follows it, or when it
  // is one of the few older signs drawn as emoji by default (⚡ ✨ ❓).
  static std::vector<Run> runs(const QString& text);
  // The colour emoji font at the size of `like`.
  static QFont emojiFont(const QFont& like);
  static double width(const QString& text, const QFont& font);
  static double height(const QString& text, const QFont& font);
  // Draws the text from `baseline`, each emoji centred on the line of the words around it.
  static void paint(QPainter& painter, const QFont& font, QPointF baseline, const QString& text, const QColor& color);
  // Draws the text centred on `box`'s middle line, from its left edge or about its centre.
  static void paintIn(QPainter& painter, const QFont& font, const QRectF& box, const QString& text, const QColor& color,
                      Qt::Alignment horizontal = Qt::AlignLeft);
};

// How a chip looks: its fill, outline and letters, and how its text is set.
struct ChipLook {
  QColor fill = Qt::transparent;
  QColor border = Qt::transparent;
  QColor text = Qt::white;
  int textPx = 11;
  bool bold = true;
  // Fully round ends; otherwise corners of `cornerRadius`.
  bool pill = false;
  double cornerRadius = 4;
  int padX = 8;
  int padY = 3;
  int iconPx = 0;  // 0: as high as the text
};

// A small tag of the deck builder's views: an optional icon, then a text that may hold emoji.
// Its accessible name is its text, which is how tests and screen readers read it.
class DeckBuilderChip final : public QWidget {
  Q_OBJECT

 public:
  DeckBuilderChip(std::string_view icon, const QString& text, const ChipLook& look, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  const ChipLook& look() const { return _look; }
  const std::string& icon() const { return _icon; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int iconPx() const;
  QFont font() const;

  std::string _icon;
  QString _text;
  ChipLook _look;
};

}  // namespace zv
