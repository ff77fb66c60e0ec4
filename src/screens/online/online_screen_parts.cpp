/*
 * Supplies the shared pieces of the online screens: title bar, painted icons, scroll area, labels,
 * waiting body and the cancel and retry pair. A screen starts with setUpOnlineScreen, which sets
 * the dark palette and a column headed by the title bar; a waiting screen then adds
 * addOnlineWaitingBody and hangs addOnlineCancelRetry below its status rows. The painted widgets
 * store their state and ask for a repaint when it changes. The builders hand back raw pointers to
 * widgets that belong to their Qt parents, so callers must not delete them.
 */
#include "screens/online/online_screen_parts.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "screens/online/online_pulse_icon.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kOnlineBarMargin = 8;
constexpr int kOnlineTitleGap = 12;
constexpr double kOnlineTitlePx = 20;
constexpr double kOnlineBarIconPx = 24;

}  // namespace

OnlineIconButton::OnlineIconButton(std::string icon, QWidget* parent) : TapArea(parent), _icon(std::move(icon)) {
  setFixedSize(kSize, kSize);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

// The tappable flag kept by TapArea is the one record of being enabled; paintEvent reads it back
// for both the ink and the hover disc, hence the explicit repaint.
void OnlineIconButton::setButtonEnabled(bool enabled) {
  setTappable(enabled);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void OnlineIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A button disabled under a resting pointer still has _hovered set, so the tappable check is
  // what removes the disc.
  if (_hovered && isTappable()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 30));
    painter.drawEllipse(rect());
  }
  const QColor ink = isTappable() ? QColor(Qt::white) : QColor(255, 255, 255, 97);
  IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), kOnlineBarIconPx, ink);
}

void OnlineIconButton::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void OnlineIconButton::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

OnlineTitleBar::OnlineTitleBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onlineTitleBar"));
  setFixedHeight(online_look::kBarHeight);
  _back = new OnlineIconButton("arrow_back", this);
  _back->setObjectName(QStringLiteral("titleBackButton"));
  _back->setToolTip(QStringLiteral("Back"));
  placeButtons();
}

OnlineIconButton* OnlineTitleBar::addAction(std::string icon, const QString& tooltip, const QString& objectName) {
  auto* button = new OnlineIconButton(std::move(icon), this);
  button->setToolTip(tooltip);
  button->setObjectName(objectName);
  // The vector order is the layout order: placeButtons walks it from the right edge inwards, and
  // paintEvent counts it to shorten the title.
  _actions.push_back(button);
  placeButtons();
  // Qt leaves a child hidden when it is added to a parent that is already on screen, so a button
  // added late needs its own show().
  button->show();
  return button;
}

void OnlineTitleBar::setTitle(const QString& title) {
  _title = title;
  update();
}

void OnlineTitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(online_look::kBar));
  const QFont font = weightedFont(kOnlineTitlePx, QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The title starts after the back button: 8 + 40 + 12 = 60. On the right, two actions take 8 +
  // 80 + 12 = 100, so a bar 400 wide leaves 240 for the text.
  const int left = kOnlineBarMargin + OnlineIconButton::kSize + kOnlineTitleGap;
  const int right = kOnlineBarMargin + static_cast<int>(_actions.size()) * OnlineIconButton::kSize + kOnlineTitleGap;
  // A bar narrower than its buttons would give a negative width, so the room stops at zero.
  const double room = std::max(0, width() - left - right);
  drawBoxedText(painter, QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(font).elidedText(_title, Qt::ElideRight, room));
}

void OnlineTitleBar::resizeEvent(QResizeEvent*) { placeButtons(); }

void OnlineTitleBar::placeButtons() {
  const int top = (online_look::kBarHeight - OnlineIconButton::kSize) / 2;
  _back->move(kOnlineBarMargin, top);
  // x is the left edge of the last placed button. At a width of 400 the first action lands at 400
  // - 8 - 40 = 352 and the second at 312. The positions depend on the width, so resizeEvent runs
  // this again.
  int x = width() - kOnlineBarMargin;
  for (OnlineIconButton* button : _actions) {
    x -= OnlineIconButton::kSize;
    button->move(x, top);
  }
}

OnlineIcon::OnlineIcon(std::string icon, int size, QColor color, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _size(size), _color(color) {
  setFixedSize(size, size);
  // Mouse events pass through to the widget underneath, so an icon laid over something tappable
  // does not swallow the tap.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnlineIcon::setColor(QColor color) {
  _color = color;
  update();
}

void OnlineIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), _size, _color);
}

OnlineScreenColumn setUpOnlineScreen(QWidget& screen, const QString& objectName, const QString& title) {
  screen.setObjectName(objectName);
  applyOnlineGround(&screen);
  OnlineScreenColumn parts;
  // Constructing the layout on the screen installs it there, so the screen must not have a layout
  // yet.
  parts.column = new QVBoxLayout(&screen);
  parts.column->setContentsMargins(0, 0, 0, 0);
  parts.column->setSpacing(0);
  parts.titleBar = new OnlineTitleBar(&screen);
  if (!title.isEmpty()) parts.titleBar->setTitle(title);
  parts.column->addWidget(parts.titleBar);
  return parts;
}

OnlineWaitingBody addOnlineWaitingBody(QWidget& screen, FrameTicker& frames, int iconPx) {
  OnlineWaitingBody parts;
  // The body is a child of the screen but in no layout yet; until the caller adds it to the
  // column, nothing sizes or places it.
  parts.body = new QWidget(&screen);
  parts.rows = new QVBoxLayout(parts.body);
  parts.rows->setContentsMargins(24, 24, 24, 24);
  parts.rows->setSpacing(0);
  // This stretch centres the rows vertically once the caller closes them with an equal one;
  // without that, they sink to the bottom.
  parts.rows->addStretch(1);
  parts.icon = new OnlinePulseIcon(frames, iconPx, parts.body);
  parts.rows->addWidget(parts.icon, 0, Qt::AlignHCenter);
  parts.rows->addSpacing(24);
  return parts;
}

void applyOnlineGround(QWidget* screen) {
  // Starts from the present palette, so roles not named below keep their colours. setColor without
  // a group covers the active, inactive and disabled groups alike, so disabled text is white too.
  QPalette palette = screen->palette();
  for (const auto role : {QPalette::Window, QPalette::Base})
    palette.setColor(role, QColor::fromRgba(online_look::kGround));
  palette.setColor(QPalette::Button, QColor::fromRgba(online_look::kCard));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(online_look::kMuted));
  screen->setPalette(palette);
}

QScrollArea* onlineScrollArea(QWidget* parent, const QString& objectName) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  QPalette ground = scroll->palette();
  ground.setColor(QPalette::Window, QColor::fromRgba(online_look::kGround));
  ground.setColor(QPalette::Base, QColor::fromRgba(online_look::kGround));
  scroll->setPalette(ground);
  // The viewport is the surface behind the content. Giving it the same palette and turning on its
  // fill keeps the ground dark where the content does not reach.
  scroll->viewport()->setPalette(ground);
  scroll->viewport()->setAutoFillBackground(true);
  return scroll;
}

QLabel* onlineLabel(const QString& text, int pixelSize, QColor ink, QWidget* parent, bool bold,
                    Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setFont(viewFont(pixelSize, bold));
  label->setAlignment(alignment);
  QPalette palette = label->palette();
  // QLabel draws plain text in the WindowText role; setting it on the label itself overrides the
  // white inherited from applyOnlineGround.
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

OnlineCancelRetry addOnlineCancelRetry(QVBoxLayout* rows, QWidget* body, const QString& objectPrefix) {
  // Captures the prefix by reference, which is fine as the lambda does not outlive this call. A
  // prefix of "join" gives "joinCancelButton" and "joinRetryButton".
  const auto button = [body, &objectPrefix](const QString& label, std::string icon, QRgb color,
                                            HostPanelButton::Style style, const QString& name) {
    auto* made = new HostPanelButton(label, std::move(icon), QColor::fromRgba(color), style, body);
    made->setObjectName(objectPrefix + name);
    made->setFixedSize(200, 46);
    made->setTextSize(16);
    return made;
  };
  OnlineCancelRetry pair{
      .cancel = button(QStringLiteral("Cancel"), "close", online_look::kAccentLight, HostPanelButton::Style::outlined,
                       QStringLiteral("CancelButton")),
      .retry = button(QStringLiteral("Retry"), "refresh", online_look::kAccent, HostPanelButton::Style::filled,
                      QStringLiteral("RetryButton")),
  };
  rows->addWidget(pair.cancel, 0, Qt::AlignHCenter);
  rows->addSpacing(12);
  rows->addWidget(pair.retry, 0, Qt::AlignHCenter);
  return pair;
}

}  // namespace zv
