#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace zv {

// A paragraph of story text wrapped to a width, each line `lineHeight` times the font's size high
// with the glyphs centred in it, as the dialogue box, the choice prompt and the captions set their
// texts. An empty text is one empty line high.
class SpacedParagraph {
 public:
  SpacedParagraph(QString text, QFont font, double lineHeight, Qt::Alignment alignment = Qt::AlignLeft);

  double lineAdvance() const;
  int lineCount(double width) const;
  double heightFor(double width) const;
  // The paragraph from the top of `box`, wrapped to its width.
  void draw(QPainter& painter, const QRectF& box, const QColor& color) const;

  const QString& text() const { return _text; }
  const QFont& font() const { return _font; }

 private:
  QString _text;
  QFont _font;
  double _lineHeight;
  Qt::Alignment _alignment;
};

// The screens' story texts: DejaVu Sans at `pixelSize`.
QFont storyFont(double pixelSize, bool bold = false, bool italic = false);

// One line of `text` in `ink` within `box`, ringed by a thin dark halo so that a name in a
// character's colour stays legible over a painted background of the same hue.
void drawHaloText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text,
                  const QColor& ink);

}  // namespace zv
