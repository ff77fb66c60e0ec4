/*
 * Draws text into boxes and, while a watch is alive, records text that is too big for its box,
 * runs past its widget's edge or shows too small. Both draw functions pass through one check,
 * which measures with the painter's own font and hands findings to static report functions. Those
 * reach the living watch through a file-wide pointer, and without one the drawing goes ahead
 * unmeasured.
 */
#include "widgets/painting/boxed_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

#include <cassert>
#include <cmath>
#include <utility>

namespace zv {

namespace {

// Set and cleared by the watch's constructor and destructor. It has no lock, so the watch must
// live on the thread that paints.
TextOverflowWatch* gWatch = nullptr;

// How tall the painter's font shows on its view: its pixel size times the painter's vertical scale.
// An off-screen picture is drawn at a scale nobody knows here, so it is never judged.
double shownPixelSize(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  if (device == nullptr || dynamic_cast<const QWidget*>(device) == nullptr) return 0;
  const QTransform& transform = painter.worldTransform();
  // Taking both matrix terms keeps the scale through a turn: at scale 1.5 and a quarter turn m22
  // is 0 and m12 is 1.5, so a 10 px font still gives 15.
  return fontPixelSize(painter.font(), device) * std::hypot(transform.m12(), transform.m22());
}

void check(QPainter& painter, const QRectF& box, int flags, const QString& text) {
  if (gWatch == nullptr || text.isEmpty()) return;
  // Size is judged apart from fit, so one text can be listed twice, once for each.
  if (const double shown = shownPixelSize(painter); shown > 0)
    TextOverflowWatch::reportTooSmall(text, box, box.size(), painter.device(), shown);
  const QFontMetricsF metrics(painter.font());
  const QRectF needed = metrics.boundingRect(box, flags, text);
  const bool tooBig =
      needed.width() > box.width() + kTextFitSlackPx || needed.height() > box.height() + kTextFitSlackPx;
  bool pastView = false;
  if (const QPaintDevice* device = painter.device(); device != nullptr && !tooBig) {
    // Only a view's own edge counts: an off-screen picture is drawn whole wherever it goes.
    if (dynamic_cast<const QWidget*>(device) != nullptr) {
      // The text's rectangle is moved into the widget's coordinates before comparing. On a view
      // 200 wide, a right edge at 201 still passes and one at 201.5 is listed.
      const QRectF drawn = painter.transform().mapRect(needed.intersected(box));
      const QRectF view(0, 0, device->width(), device->height());
      pastView = !view.adjusted(-kTextFitSlackPx, -kTextFitSlackPx, kTextFitSlackPx, kTextFitSlackPx).contains(drawn);
    }
  }
  if (!tooBig && !pastView) return;
  TextOverflowWatch::report(TextOverflow{text, box, needed.size(), viewName(painter.device()), pastView});
}

}  // namespace

void drawBoxedText(QPainter& painter, const QRectF& box, int flags, const QString& text) {
  check(painter, box, flags, text);
  painter.drawText(box, flags, text);
}

void drawElidedText(QPainter& painter, const QRectF& box, int flags, const QString& text) {
  // The watch is given the shortened text, so its width fits but its height and shown size are
  // still judged.
  const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, box.width());
  drawBoxedText(painter, box, flags, shown);
}

std::string TextOverflow::describe() const {
  if (pixelSize > 0)
    return QStringLiteral("\"%1\" is %2 px tall on %3, under the smallest size a text may have")
        .arg(text)
        .arg(pixelSize, 0, 'f', 1)
        .arg(view)
        .toStdString();
  const QString where = pastView ? QStringLiteral("reaches past the edge of %1").arg(view)
                                 : QStringLiteral("needs %1x%2 in a box of %3x%4 on %5")
                                       .arg(needed.width(), 0, 'f', 0)
                                       .arg(needed.height(), 0, 'f', 0)
                                       .arg(box.width(), 0, 'f', 0)
                                       .arg(box.height(), 0, 'f', 0)
                                       .arg(view);
  // One call fills both places in a single pass, so a "%2" inside the text stays as written.
  return QStringLiteral("\"%1\" %2").arg(text, where).toStdString();
}

TextOverflowWatch::TextOverflowWatch() {
  assert(gWatch == nullptr);
  gWatch = this;
}

TextOverflowWatch::~TextOverflowWatch() { gWatch = nullptr; }

double TextOverflowWatch::smallestTextPx() { return gWatch == nullptr ? 0 : gWatch->_smallestTextPx; }

void TextOverflowWatch::reportTooSmall(const QString& text, const QRectF& box, QSizeF needed, const QPaintDevice* view,
                                       double shownPx) {
  const double smallest = smallestTextPx();
  // The 0.05 absorbs rounding: against a smallest size of 11, 10.96 passes and 10.9 is listed.
  if (smallest <= 0 || shownPx + 0.05 >= smallest || text.trimmed().isEmpty()) return;
  TextOverflow small{text, box, needed, viewName(view)};
  // A value above 0 marks the entry as a size finding; describing and duplicate matching both
  // depend on it.
  small.pixelSize = shownPx;
  report(std::move(small));
}

QString viewName(const QPaintDevice* device) {
  const auto* widget = dynamic_cast<const QWidget*>(device);
  if (widget == nullptr) return QStringLiteral("a picture");
  if (!widget->objectName().isEmpty()) return widget->objectName();
  return QString::fromLatin1(widget->metaObject()->className());
}

double fontPixelSize(const QFont& font, const QPaintDevice* device) {
  // Qt gives -1 here for a font set in points, which then converts at 72 points to the inch: 9 pt
  // at 96 dpi is 12 px.
  if (font.pixelSize() > 0) return font.pixelSize();
  const double dpi = device != nullptr ? device->logicalDpiY() : 96.0;
  return font.pointSizeF() * dpi / 72.0;
}

std::vector<std::string> TextOverflowWatch::lines() const {
  std::vector<std::string> out;
  out.reserve(_overflows.size());
  for (const TextOverflow& overflow : _overflows) out.push_back(overflow.describe());
  return out;
}

void TextOverflowWatch::report(TextOverflow overflow) {
  // The needed size is not compared below, so the first entry's measurements stay.
  if (gWatch == nullptr) return;
  // A view paints again and again; each text it cuts is listed once.
  for (const TextOverflow& known : gWatch->_overflows)
    if (known.text == overflow.text && known.view == overflow.view && known.box == overflow.box &&
        (known.pixelSize > 0) == (overflow.pixelSize > 0))
      return;
  gWatch->_overflows.push_back(std::move(overflow));
}

}  // namespace zv
