/*
 * Sizes, places and times a message bar on its host's bottom edge. Showing a message stores it,
 * fits the bar to it and starts a one-shot timer that dismisses it; a host resize while it shows
 * runs the same fitting again. Fitting and painting wrap the text with the same font, padding and
 * line limit, so the height set by one suits the lines drawn by the other.
 */
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kSnackBarPadX = 18;
constexpr int kSnackBarPadY = 12;
constexpr int kSnackBarTextPx = 14;
// A message too long for one line wraps; one longer than this many lines ends in an ellipsis.
constexpr int kSnackBarMaxLines = 3;

QFont snackBarFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kSnackBarTextPx);
  return font;
}

}  // namespace

SnackBar::SnackBar(QWidget* host, Scheduler& scheduler) : QWidget(host), _host(host), _scheduler(scheduler) {
  setObjectName(QStringLiteral("snackBar"));
  // Informs only: the screen under it keeps its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  if (host != nullptr) host->installEventFilter(this);
}

SnackBar::~SnackBar() {
  _hide.cancel();
  if (_host != nullptr) _host->removeEventFilter(this);
}

void SnackBar::showMessage(const QString& text, QColor background, std::int64_t durationMs) {
  // Cancels the earlier timer too, which would otherwise cut the new message short.
  dismiss();
  _text = text;
  _background = background;
  place();
  show();
  raise();
  _hide = Timer::oneShot(_scheduler, durationMs, [guard = QPointer<SnackBar>(this)] {
    if (guard != nullptr) guard->dismiss();
  });
}

void SnackBar::dismiss() {
  _hide.cancel();
  hide();
}

QSize SnackBar::sizeHint() const {
  const QFontMetricsF metrics(snackBarFont());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 2 * kSnackBarPadX,
          static_cast<int>(std::ceil(metrics.height())) + 2 * kSnackBarPadY};
}

QStringList SnackBar::shownLines() const {
  return elidedLines(_text, snackBarFont(), width() - 2 * kSnackBarPadX, kSnackBarMaxLines);
}

void SnackBar::place() {
  if (_host == nullptr) return;
  const int room = std::max(0, _host->width() - 2 * kMargin);
  // Grows with the text from 320 up to kMaxWidth, but never past the room. In a host 1000 wide, a
  // 200 wide hint gives 320 and a 900 wide one 640; a host 300 wide leaves 268 for either.
  const int width = std::min({room, kMaxWidth, std::max(sizeHint().width(), std::min(room, 320))});
  const QStringList lines = elidedLines(_text, snackBarFont(), width - 2 * kSnackBarPadX, kSnackBarMaxLines);
  const double lineHeight = QFontMetricsF(snackBarFont()).height();
  // Counts at least one line, so an empty list still leaves a bar of normal height.
  const int height = static_cast<int>(std::ceil(std::max<qsizetype>(1, lines.size()) * lineHeight)) + 2 * kSnackBarPadY;
  setGeometry((_host->width() - width) / 2, _host->height() - kMargin - height, width, height);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
  // A hidden bar can wait: showMessage places it before showing it.
  if (watched == _host && event->type() == QEvent::Resize && isVisible()) place();
  return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath bar;
  bar.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(bar, _background);
  painter.setFont(snackBarFont());
  painter.setPen(Qt::white);
  const double lineHeight = QFontMetricsF(snackBarFont()).height();
  double top = kSnackBarPadY;
  for (const QString& line : shownLines()) {
    drawBoxedText(painter, QRectF(kSnackBarPadX, top, width() - 2 * kSnackBarPadX, lineHeight),
                  Qt::AlignVCenter | Qt::AlignLeft, line);
    top += lineHeight;
  }
}

}  // namespace zv
