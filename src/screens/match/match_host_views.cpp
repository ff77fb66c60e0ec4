/*
 * Builds the widgets a match host shows around its match: the dark page with its top bar, a
 * spinner over a status line, and a message page with an icon or symbol and two buttons. The
 * setters store or forward a value and leave the drawing to Qt; the bar and the spinner paint
 * themselves from their stored title, tint, back button and angle. Child widgets are made with a
 * parent, which owns and deletes them, so the raw pointers kept here are only for reaching them.
 * Text goes through one weighted font helper, with an emoji family put in front where symbols must
 * show.
 */
#include "screens/match/match_host_views.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/unified/unified_game_controller.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kHostBarGrey = 0xFF1F1F1F;
constexpr QRgb kHostBarLine = 0xFF333333;
// Used twice: it places the back arrow and is part of the title's left edge, so the two move
// together.
constexpr int kHostBarBackInset = 8;
// Milliseconds of elapsed ticker time for one full turn of the ring.
constexpr double kHostSpinnerTurnMs = 1000;
constexpr int kHostMessageIconSize = 64;
constexpr int kHostMessageSymbolSize = 72;
constexpr int kHostMessageButtonWidth = 200;

QFont hostSymbolFont(int pixels) {
  QFont font = weightedFont(pixels);
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  return font;
}

}  // namespace

// The argument reads font.family() before setFamilies replaces the list, so the weighted face
// survives as the second choice. Size and weight stay as weightedFont set them.
QFont hostFontWithSymbols(double pixelSize, QFont::Weight weight) {
  QFont font = weightedFont(pixelSize, weight);
  font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
  return font;
}

// Call this once per screen and before the screen gets another layout, because a QWidget takes
// only one. The returned pointers are owned by the screen.
HostScreenColumn setUpHostScreen(QWidget& screen, const QString& objectName) {
  screen.setObjectName(objectName);
  // A plain QWidget does not paint its palette's Window colour by itself; without this the colour
  // set below would not show.
  screen.setAutoFillBackground(true);
  QPalette palette = screen.palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kMatchHostBackground));
  screen.setPalette(palette);

  HostScreenColumn column;
  column.layout = new QVBoxLayout(&screen);
  column.layout->setContentsMargins(0, 0, 0, 0);
  column.layout->setSpacing(0);
  column.topBar = new HostTopBar(&screen);
  column.layout->addWidget(column.topBar);
  return column;
}

QLabel* hostLabel(QWidget* parent, const QFont& font, QColor ink) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

// --- The bar --------------------------------------------------------------------------------------

HostTopBar::HostTopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hostTopBar"));
  setFixedHeight(kHeight);
}

void HostTopBar::setTitle(QString title) {
  _title = std::move(title);
  update();
}

// An empty optional brings the grey back, since the choice between tint and grey is made at paint
// time.
void HostTopBar::setTint(std::optional<QColor> tint) {
  _tint = tint;
  update();
}

HostPanelButton* HostTopBar::addBackButton() {
  // Further calls return the same button, so a caller may connect to it without making a second
  // arrow.
  if (_back != nullptr) return _back;
  _back = new HostPanelButton(QString(), "arrow_back", Qt::white, HostPanelButton::Style::text, this);
  _back->setObjectName(QStringLiteral("hostTopBarBack"));
  _back->setToolTip(QStringLiteral("Back"));
  _back->setFixedSize(kBackSize, kBackSize);
  _back->setIconSize(24);
  // Centred vertically by hand, as the bar has no layout: (56 - 48) / 2 puts it 4 pixels from the
  // top.
  _back->move(kHostBarBackInset, (kHeight - kBackSize) / 2);
  // A child added to a parent that is already visible stays hidden until it is shown.
  _back->show();
  // The title's left edge depends on the arrow, so the bar has to be painted again.
  update();
  return _back;
}

void HostTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _tint.value_or(QColor::fromRgba(kHostBarGrey)));
  painter.setPen(QColor::fromRgba(kHostBarLine));
  // The last pixel row is height() - 1; a line at height() would fall outside the widget.
  painter.drawLine(0, height() - 1, width(), height() - 1);
  const QFont font = weightedFont(20, QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // With an arrow the title starts at 8 + 48 + 4 = 60, otherwise at 20.
  const double left = _back != nullptr ? kHostBarBackInset + kBackSize + 4 : 20;
  // Keeps 20 pixels free on the right: a bar 400 wide with an arrow leaves 320 for the title. The
  // lower bound stops a very narrow bar from giving a negative width.
  const double w = std::max(0.0, width() - left - 20);
  drawBoxedText(painter, QRectF(left, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(font).elidedText(_title, Qt::ElideRight, w));
}

// --- The spinner ----------------------------------------------------------------------------------

HostSpinner::HostSpinner(FrameTicker& frames, QWidget* parent) : QWidget(parent), _frames(frames) {
  setObjectName(QStringLiteral("loadingSpinner"));
  setFixedSize(kSize, kSize);
}

// Subscribes at each show, so the ring asks for frames only while it is visible. The callback
// captures this, and the handle is held in _frame.
void HostSpinner::showEvent(QShowEvent*) {
  _frame = _frames.addFrameCallback([this](std::int64_t elapsed) {
    // Only the fraction of the current turn counts: 1250 ms is 1.25 turns, which leaves 0.25 and
    // an angle of 90 degrees.
    _angle = std::fmod(static_cast<double>(elapsed) / kHostSpinnerTurnMs, 1.0) * 360.0;
    update();
  });
}

void HostSpinner::hideEvent(QHideEvent*) { _frame = {}; }

void HostSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is 4 wide and straddles the outline, so the inset keeps the stroke from being cut off
  // at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
  const QColor blue = QColor::fromRgba(material::kBlue);
  painter.setPen(QPen(withAlpha(blue, 0.25), 4));
  painter.drawEllipse(box);
  painter.setPen(QPen(blue, 4, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Subtracting from
  // 90 starts the arc at the top and turns it clockwise: an angle of 90 gives 0, three o'clock.
  // The negative span draws 100 degrees clockwise from there.
  painter.drawArc(box, static_cast<int>((90 - _angle) * 16), -100 * 16);
}

// --- The loading view -----------------------------------------------------------------------------

HostLoadingView::HostLoadingView(FrameTicker& frames, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadingView"));
  auto* column = new QVBoxLayout(this);
  // This stretch and the equal one at the end share the spare height, which centres the content
  // vertically.
  column->addStretch(1);
  column->addWidget(new HostSpinner(frames, this), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _status = hostLabel(this, weightedFont(15), QColor(0xFFBDBDBD));
  _status->setObjectName(QStringLiteral("loadingStatus"));
  column->addWidget(_status);
  column->addStretch(1);
}

void HostLoadingView::setStatus(const QString& status) { _status->setText(status); }

QString HostLoadingView::status() const { return _status->text(); }

// --- The error and end views ----------------------------------------------------------------------

HostMessageView::HostMessageView(Buttons buttons, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  _icon = new QLabel(this);
  _icon->setObjectName(QStringLiteral("hostMessageIcon"));
  _icon->setAlignment(Qt::AlignCenter);
  column->addWidget(_icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _text = hostLabel(this, weightedFont(16), QColor::fromRgba(material::kRed));
  _text->setObjectName(QStringLiteral("hostMessageText"));
  _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(_text);
  _detail = hostLabel(this, weightedFont(15), QColor(0xFFBDBDBD));
  _detail->setObjectName(QStringLiteral("hostMessageDetail"));
  // Hidden until setDetail gets a text. The spacers around it are separate layout items and
  // remain, so the gap above the button does not vanish with the line.
  _detail->hide();
  column->addSpacing(8);
  column->addWidget(_detail);
  column->addSpacing(24);
  // The buttons struct was taken by value, so its strings can be moved out; primary and
  // primaryIcon are empty afterwards.
  _primary = new HostPanelButton(std::move(buttons.primary), std::move(buttons.primaryIcon), buttons.primaryColor,
                                 HostPanelButton::Style::filled, this);
  _primary->setObjectName(QStringLiteral("retryButton"));
  _primary->setTextSize(15);
  _primary->setFixedWidth(kHostMessageButtonWidth);
  column->addWidget(_primary, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  _secondary =
      new HostPanelButton(std::move(buttons.secondary), {}, QColor(0xFFBDBDBD), HostPanelButton::Style::text, this);
  _secondary->setObjectName(QStringLiteral("errorBackButton"));
  _secondary->setTextSize(14);
  _secondary->setFixedWidth(kHostMessageButtonWidth);
  column->addWidget(_secondary, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// Undoes whatever setSymbol left behind, so the two may be called in either order and the last one
// wins; symbol() then returns an empty string.
void HostMessageView::setIcon(std::string_view icon, QColor color) {
  _symbol.clear();
  _icon->setFont(QFont());
  _icon->setText({});
  // Has to come after setText, because a QLabel holds either a text or a pixmap and setting the
  // text would drop the picture.
  _icon->setPixmap(IconFont::instance().pixmap(icon, kHostMessageIconSize, color));
  _icon->setFixedSize(kHostMessageIconSize, kHostMessageIconSize);
}

void HostMessageView::setSymbol(const QString& symbol) {
  _symbol = symbol;
  // Cleared before the text is set, for the same reason in reverse: a later setPixmap would wipe
  // the symbol.
  _icon->setPixmap({});
  _icon->setFont(hostSymbolFont(kHostMessageSymbolSize));
  _icon->setText(symbol);
  // Rounded up so that the line is not clipped: a height of 84.4 gives 85, and the label becomes
  // 101 by 85 with the extra 16 for wide glyphs.
  const int side = static_cast<int>(std::ceil(QFontMetricsF(_icon->font()).height()));
  _icon->setFixedSize(side + 16, side);
}

// Size and weight are set anew at each call, so leaving them out returns to the defaults instead
// of keeping the previous ones.
void HostMessageView::setText(const QString& text, QColor color, double pixelSize, bool bold) {
  _text->setText(text);
  _text->setFont(weightedFont(pixelSize, bold ? QFont::Bold : QFont::Normal));
  QPalette palette = _text->palette();
  palette.setColor(QPalette::WindowText, color);
  _text->setPalette(palette);
}

void HostMessageView::setDetail(const QString& detail) {
  _detail->setText(detail);
  _detail->setVisible(!detail.isEmpty());
}

QString HostMessageView::text() const { return _text->text(); }

QString HostMessageView::detail() const { return _detail->text(); }

QString HostMessageView::symbol() const { return _symbol; }

// --- The keeper -----------------------------------------------------------------------------------

ControllerKeeper::ControllerKeeper(std::shared_ptr<UnifiedGameController> controller, QObject* parent)
    : QObject(parent), _controller(std::move(controller)) {}

}  // namespace zv
