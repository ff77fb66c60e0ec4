/*
 * Draws the dark bar, boxes, labels and ground of the LAN screens. TitleBar places its back
 * control in resizeEvent and measures the title's space from it in paintEvent, while the control's
 * look comes from the event filter that the constructor installs on it. Panel paints its own box,
 * and the free functions only set fonts, palettes and pixmaps on plain widgets.
 */
#include "screens/online/lan_views.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"
#include "widgets/tap_area.h"

namespace zv::lan_views {

namespace {

constexpr int kLanBackSize = 36;
constexpr double kLanPanelRadius = 12;

}  // namespace

TitleBar::TitleBar(QString title, int height, QWidget* parent) : QWidget(parent), _title(std::move(title)) {
  setObjectName(QStringLiteral("lanTitleBar"));
  setFixedHeight(height);
  _back = new TapArea(this);
  _back->setObjectName(QStringLiteral("lanBackButton"));
  _back->setCursor(Qt::PointingHandCursor);
  _back->installEventFilter(this);
}

void TitleBar::resizeEvent(QResizeEvent*) {
  // A bar lower than 36 px shrinks the control to the bar's height: 30 px gives a 30 px control at
  // y 0, 56 px a 36 px one at y 10.
  const int size = std::min(kLanBackSize, height());
  _back->setGeometry(6, (height() - size) / 2, size, size);
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kLanBar));
  // The title takes 45% of the bar's height within 14 to 20: a 40 px bar gives 18, a 56 px bar
  // 25.2, held at 20.
  const QFont font = weightedFont(std::clamp(height() * 0.45, 14.0, 20.0), QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // QRect::right() is one less than x plus width, so a 36 px control at x 6 ends at 41 and the
  // title starts at 53.
  const double left = _back->geometry().right() + 12;
  const double room = std::max(0.0, width() - left - 16);
  drawBoxedText(painter, QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(font).elidedText(_title, Qt::ElideRight, room));
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _back && event->type() == QEvent::Paint) {
    QPainter painter(_back);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_back->underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(255, 255, 255, 30));
      painter.drawEllipse(QRectF(_back->rect()).adjusted(1, 1, -1, -1));
    }
    IconFont::instance().paint(painter, "arrow_back", QRectF(_back->rect()).center(), 22, Qt::white);
    // Returning true ends the paint event here, so TapArea's own painting does not run.
    return true;
  }
  // The hover circle depends on underMouse(), so entering and leaving must each ask for a repaint;
  // the event itself still goes on to the control.
  if (watched == _back && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) _back->update();
  return QWidget::eventFilter(watched, event);
}

Panel::Panel(QWidget* parent, QColor border) : QWidget(parent), _border(border) {}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRoundedBox(painter, QRectF(rect()), kLanPanelRadius, QColor::fromRgba(kLanPanel), _border, 1);
}

QLabel* label(QWidget* parent, const QString& text, double pixels, QColor ink, bool bold) {
  auto* made = new QLabel(text, parent);
  made->setFont(weightedFont(pixels, bold ? QFont::Bold : QFont::Normal));
  QPalette palette = made->palette();
  palette.setColor(QPalette::WindowText, ink);
  made->setPalette(palette);
  return made;
}

QLabel* iconLabel(QWidget* parent, const std::string& icon, int size, QColor color) {
  auto* made = new QLabel(parent);
  made->setPixmap(IconFont::instance().pixmap(icon, size, color));
  made->setFixedSize(size, size);
  return made;
}

void paintGround(QWidget& widget) {
  // Qt fills a child widget from its palette's Window colour only when this flag is set.
  widget.setAutoFillBackground(true);
  QPalette ground = widget.palette();
  ground.setColor(QPalette::Window, QColor::fromRgba(kLanGround));
  widget.setPalette(ground);
}

}  // namespace zv::lan_views
