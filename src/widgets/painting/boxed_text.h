#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string>
#include <vector>

class QFont;
class QPaintDevice;
class QPainter;

namespace zv {

// The smallest text, in pixels, a player is asked to read, also in a 1280x720 window.
inline constexpr int kSmallestTextPx = 11;
// Integer and fractional font metrics round apart by less than a pixel: a text measured one way
// that fits when measured the other is never listed.
inline constexpr double kTextFitSlackPx = 1.0;

// Text written into a box that must hold it. Views write their box texts through these, so a test
// or the screenshot tool can list every text that does not fit its box or reaches past the view
// it is drawn on: a text the player sees cut, or spilling onto what stands beside it. A text
// shortened with an ellipsis on purpose fits by construction and is never listed.

// Draws as QPainter::drawText(box, flags, text) does; a watch hears of a text that does not fit.
void drawBoxedText(QPainter& painter, const QRectF& box, int flags, const QString& text);
// The text shortened with an ellipsis at its end to the box's width, drawn in the box.
void drawElidedText(QPainter& painter, const QRectF& box, int flags, const QString& text);

// One text that did not fit: what it says, the box it was given, the room it needs, and the view
// it was drawn on (its object name, else its class; "a picture" for an off-screen image).
struct TextOverflow {
  QString text;
  QRectF box;
  QSizeF needed;
  QString view;
  bool pastView = false;  // it fits its box, but the box reaches past the view's edge
  double pixelSize = 0;   // set when the text is smaller than the watch's smallest size

  std::string describe() const;
};

// While a watch lives, every boxed text that does not fit is kept in it. One watch at a time: a
// test or the screenshot tool owns it for the pictures it draws.
class TextOverflowWatch {
 public:
  TextOverflowWatch();
  TextOverflowWatch(const TextOverflowWatch&) = delete;  // the painting code reports to this one object
  TextOverflowWatch& operator=(const TextOverflowWatch&) = delete;
  ~TextOverflowWatch();

  const std::vector<TextOverflow>& overflows() const { return _overflows; }
  // One line a text, for a failure message.
  std::vector<std::string> lines() const;
  void clear() { _overflows.clear(); }

  // From now on a text drawn on a view smaller than `pixels` tall (its font's pixel size as the
  // view shows it) is listed too; 0, the start, lists none for its size.
  void setSmallestTextPx(double pixels) { _smallestTextPx = pixels; }
  static double smallestTextPx();

  static void report(TextOverflow overflow);
  // Lists `text`, shown `shownPx` tall in `box` on `view`, when a watch names a smallest size and
  // the text is under it. A text of blanks only is never judged: nobody reads it.
  static void reportTooSmall(const QString& text, const QRectF& box, QSizeF needed, const QPaintDevice* view,
                             double shownPx);

 private:
  std::vector<TextOverflow> _overflows;
  double _smallestTextPx = 0;
};

// The name a listed text gives the view it was drawn on: the widget's object name, else its class;
// "a picture" for an off-screen image.
QString viewName(const QPaintDevice* device);

// The pixel size of `font` on `device`: its pixel size when it has one, else its point size at
// the device's resolution.
double fontPixelSize(const QFont& font, const QPaintDevice* device);

}  // namespace zv
