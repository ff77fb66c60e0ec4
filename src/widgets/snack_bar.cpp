#include "widgets/snack_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zv {

namespace {

constexpr int kSnackBarPadX = 18;
constexpr int kSnackBarPadY = 12;
constexpr int kSnackBarTextPx = 14;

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
  const QFontMetrics metrics(snackBarFont());
  return {metrics.horizontalAdvance(_text) + 2 * kSnackBarPadX, metrics.height() + 2 * kSnackBarPadY};
}

void SnackBar::place() {
  if (_host == nullptr) return;
  const int room = std::max(0, _host->width() - 2 * kMargin);
  const int width = std::min({room, kMaxWidth, std::max(sizeHint().width(), std::min(room, 320))});
  const int height = sizeHint().height();
  setGeometry((_host->width() - width) / 2, _host->height() - kMargin - height, width, height);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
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
  const QFontMetrics metrics(snackBarFont());
  const QString shown = metrics.elidedText(_text, Qt::ElideRight, width() - 2 * kSnackBarPadX);
  painter.drawText(rect().adjusted(kSnackBarPadX, 0, -kSnackBarPadX, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace zv
