/*
 * Draws the building blocks of a settings page by hand: the top bar, section headers and cards,
 * rows, and the switch, slider and chip that sit in them. State comes in through setters that
 * store a value and ask for a repaint without emitting anything, while the player's input goes out
 * as signals, so an owner can show a value from inside its own handler without a loop. Rows and
 * the top bar place their child controls themselves and paint text around them, so the placing
 * code and the painting code work from the same distances and have to change together. Sizes
 * follow from font metrics and the constants below.
 */
#include "screens/settings/settings_views.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"

namespace zv::settings_views {

namespace {

// Padding, icon and gap add up to the left edge of a row's text: 16 + 24 + 20 = 60.
constexpr int kTilePadX = 16;
constexpr int kTileIconSize = 24;
constexpr int kTileIconGap = 20;
constexpr int kTileHeight = 56;
constexpr int kTileTwoLineHeight = 70;
constexpr int kTileBodyHeight = 80;
constexpr int kTileTrailingGap = 12;
constexpr double kTileTitlePx = 15;
constexpr double kTileSubtitlePx = 12.5;
// Sets the thumb's size and also how far the track stays in from the widget's sides, so the thumb
// is not cut off at either end.
constexpr double kSliderThumbRadius = 9;
constexpr double kInertOpacity = 0.45;

// Rounds up, so a box sized from measured text is not a fraction of a pixel too narrow for it.
int settingsCeilPx(double value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

QFont settingsFont(double pixelSize, QFont::Weight weight, bool italic) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // Qt takes whole pixel sizes here: a request for 12.5 rounds to 13, and anything below
  // kSmallestTextPx is raised to it.
  font.setPixelSize(std::max(kSmallestTextPx, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(weight);
  font.setItalic(italic);
  return font;
}

void makeScrollAreaSeeThrough(QScrollArea& area) {
  area.setFrameShape(QFrame::NoFrame);
  area.viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget turns this flag on for its content, so clearing it works only once the
  // content is in place.
  if (QWidget* content = area.widget()) content->setAutoFillBackground(false);
  // The content is picked out by its object name, so it needs that name before this call; a later
  // rename would not reach the style sheet. Matching by name also keeps the transparent background
  // off the widgets nested inside the content.
  area.setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget#%1"
                     " { background: transparent; }"
                     "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: #4A4656; border-radius: 3px; min-height: 40px; }"
                     "QScrollBar::handle:vertical:hover { background: #6A6478; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"
                     "QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; }"
                     "QScrollBar::handle:horizontal { background: #4A4656; border-radius: 3px; min-width: 40px; }"
                     "QScrollBar::handle:horizontal:hover { background: #6A6478; }"
                     "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                     "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
          .arg(area.widget() != nullptr ? area.widget()->objectName() : QString()));
}

// --- TapPart -----------------------------------------------------------------------------------

TapPart::TapPart(QWidget* parent) : TapArea(parent, WhenUntappable::passOn) {}

// The tappable flag is the one record of the state, which isInert reads back. A call that changes
// nothing returns early and leaves the cursor as the part's constructor set it.
void TapPart::setInert(bool inert) {
  if (isInert() == inert) return;
  setTappable(!inert);
  setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// --- TopBar ------------------------------------------------------------------------------------

TopBar::TopBar(QString title, QWidget* parent) : QWidget(parent), _title(std::move(title)) {
  setObjectName(QStringLiteral("topBar"));
  // The bar owns its buttons as child widgets. This one gets its place from the first resizeEvent.
  _back = new IconButton("arrow_back", QStringLiteral("Back"), QColor::fromRgba(kTitleInk), this);
  _back->setObjectName(QStringLiteral("backButton"));
}

// On a bar that is already on screen the new button stays hidden, as Qt children added late do,
// until setActionShown shows it; placeButtons skips it until then.
TapPart* TopBar::addIconAction(std::string_view icon, const QString& tooltip) {
  auto* button = new IconButton(icon, tooltip, QColor::fromRgba(kTitleInk), this);
  _actions.push_back(button);
  placeButtons();
  return button;
}

// The visibility has to change first, because placeButtons asks for it. The repaint is for the
// title, whose room depends on how many actions are shown.
void TopBar::setActionShown(TapPart* action, bool shown) {
  action->setVisible(shown);
  placeButtons();
  update();
}

void TopBar::resizeEvent(QResizeEvent*) { placeButtons(); }

// Works from the right edge inwards, last added action first, which leaves the actions in the
// order they were added. In a bar 480 wide the last one lands at x = 432 and the one before it at
// 388; hidden ones take no room.
void TopBar::placeButtons() {
  const int top = (height() - IconButton::kSize) / 2;
  _back->move(8, top);
  int x = width() - 8;
  for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
    // Asks whether the button would show within the bar, not whether it is on screen, so the
    // placing also works before the bar itself is shown.
    if (!(*it)->isVisibleTo(this)) continue;
    x -= IconButton::kSize;
    (*it)->move(x, top);
    x -= 4;
  }
}

void TopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBarColor));
  painter.setPen(QColor::fromRgba(kCardBorder));
  painter.drawLine(0, height() - 1, width(), height() - 1);
  const QFont font = settingsFont(20, QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(kTitleInk));
  // The title starts at 64: the back arrow ends at 8 + 40 = 48, then a gap of 16.
  const int left = 8 + IconButton::kSize + 16;
  const auto shownActions = std::count_if(_actions.begin(), _actions.end(),
                                          [this](const TapPart* action) { return action->isVisibleTo(this); });
  // Mirrors placeButtons, where an action takes 40 pixels plus a gap of 4. With two shown in a
  // width of 480 the title ends at 480 - 12 - 88 = 380, 8 short of the leftmost button at 388.
  const int right = width() - 12 - static_cast<int>(shownActions) * (IconButton::kSize + 4);
  const QString shown = QFontMetricsF(font).elidedText(_title, Qt::ElideRight, std::max(0, right - left));
  drawBoxedText(painter, QRect(left, 0, std::max(0, right - left), height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// --- IconButton --------------------------------------------------------------------------------

IconButton::IconButton(std::string_view icon, const QString& tooltip, QColor color, QWidget* parent)
    : TapPart(parent), _icon(icon), _color(color) {
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  // The top bar moves its buttons but does not size them, so the button takes its full size here.
  resize(sizeHint());
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A press outranks hovering and gives the stronger disc, 18 % against 8 %.
  if (isPressed() || underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(_color, isPressed() ? 0.18 : 0.08));
    painter.drawEllipse(QRectF(rect()));
  }
  IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), 24, _color);
}

// --- SectionHeader -----------------------------------------------------------------------------

SectionHeader::SectionHeader(std::string_view icon, QString title, QColor tint, QWidget* parent)
    : QWidget(parent), _icon(icon), _title(std::move(title)), _tint(tint) {
  setObjectName(QStringLiteral("sectionHeader"));
}

// The height is the taller of 24 and the text line, plus 8, so a header is at least 32 high
// whatever the font measures.
QSize SectionHeader::sizeHint() const {
  const QFontMetricsF metrics(settingsFont(16, QFont::Bold));
  return {settingsCeilPx(30 + metrics.horizontalAdvance(_title)), settingsCeilPx(std::max(24.0, metrics.height()) + 8)};
}

void SectionHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double middle = height() / 2.0;
  // Centred at x = 11 with a size of 22, the icon fills 0 to 22, and the title follows at 32 after
  // a gap of 10.
  IconFont::instance().paint(painter, _icon, {11, middle}, 22, _tint);
  const QFont font = settingsFont(16, QFont::Bold);
  painter.setFont(font);
  painter.setPen(_tint);
  const QString shown = QFontMetricsF(font).elidedText(_title, Qt::ElideRight, std::max(0, width() - 32));
  drawBoxedText(painter, QRectF(32, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// --- SectionCard -------------------------------------------------------------------------------

SectionCard::SectionCard(QWidget* parent, int padding, int spacing) : QWidget(parent) {
  setObjectName(QStringLiteral("sectionCard"));
  // Giving the card to the layout's constructor installs it there, so widgets added through rows()
  // become children of the card.
  _rows = new QVBoxLayout(this);
  _rows->setContentsMargins(padding, padding, padding, padding);
  _rows->setSpacing(spacing);
}

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(kCardBorder), 1));
  painter.setBrush(QColor::fromRgba(kCardColor));
  // The half pixel inset puts the centre of the 1 pixel border on pixel centres; without it half
  // the line would fall outside the card and be clipped.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// --- ToggleSwitch ------------------------------------------------------------------------------

ToggleSwitch::ToggleSwitch(QColor onColor, QWidget* parent) : TapPart(parent), _onColor(onColor) {
  setObjectName(QStringLiteral("toggleSwitch"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(kWidth, kHeight);
  // A tap leaves _on alone and only asks for the opposite state. The switch moves when the owner
  // answers with setOn, so a refused change needs no undoing.
  connect(this, &TapPart::tapped, this, [this] { Q_EMIT changed(!_on); });
}

void ToggleSwitch::setOn(bool on) {
  if (_on == on) return;
  _on = on;
  update();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // At the fixed 46 x 26 the track is 44 x 24 with a radius of 12. The knob's centre sits at x =
  // 33 when on and 13 when off, with a radius of 9 or 6.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  painter.setPen(_on ? Qt::NoPen : QPen(QColor(0xFF938F99), 1.5));
  painter.setBrush(_on ? _onColor : QColor(0xFF36343B));
  painter.drawRoundedRect(track, radius, radius);
  const double knob = _on ? radius - 3 : radius - 6;
  const QPointF centre(_on ? track.right() - radius : track.left() + radius, track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(_on ? QColor(0xFF381E72) : QColor(0xFF938F99));
  painter.drawEllipse(centre, knob, knob);
}

// --- ValueSlider -------------------------------------------------------------------------------

ValueSlider::ValueSlider(double minimum, double maximum, int divisions, QColor color, int trackThickness,
                         QWidget* parent)
    : QWidget(parent),
      _minimum(minimum),
      _maximum(std::max(minimum, maximum)),
      _divisions(std::max(0, divisions)),
      _color(color),
      _thickness(trackThickness),
      _value(minimum) {
  setObjectName(QStringLiteral("valueSlider"));
  // Strong focus lets both Tab and a click focus the slider, which keyPressEvent needs to receive
  // the arrow keys.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

double ValueSlider::snapped(double value) const {
  if (std::isnan(value)) return _value;
  // std::clamp requires the lower bound not to exceed the upper; the constructor sees to that by
  // raising the maximum to at least the minimum.
  double v = std::clamp(value, _minimum, _maximum);
  if (_divisions > 0 && _maximum > _minimum) {
    const double step = (_maximum - _minimum) / _divisions;
    v = _minimum + std::round((v - _minimum) / step) * step;
  }
  return v;
}

// Held to the range but not to the steps, so a stored 0.62 is shown as 0.62 even on a slider with
// steps of 0.05. Here NaN shows the minimum, whereas in dragTo it is ignored.
void ValueSlider::setValue(double value) {
  const double v = std::isnan(value) ? _minimum : std::clamp(value, _minimum, _maximum);
  if (v == _value) return;
  _value = v;
  update();
}

// Mouse and keyboard input both end here. Movement within one step snaps to the same value and
// reports nothing. The new value is stored before the signal goes out, so a listener that reads
// value() gets it.
void ValueSlider::dragTo(double value) {
  const double v = snapped(value);
  if (v == _value) return;
  _value = v;
  update();
  Q_EMIT moved(v);
}

double ValueSlider::trackLeft() const { return kSliderThumbRadius + 2; }
double ValueSlider::trackRight() const { return width() - kSliderThumbRadius - 2; }

// The reverse of the thumb position in paintEvent. At a width of 240 the track runs from 11 to
// 229, so x = 120 gives the middle of the range. An x beyond the track gives a value out of range,
// which snapped pulls back in.
double ValueSlider::valueAt(double x) const {
  const double span = trackRight() - trackLeft();
  // A slider 22 pixels wide or less has no track left, and dividing by the span would fail or turn
  // the direction round.
  if (span <= 0) return _minimum;
  return _minimum + (x - trackLeft()) / span * (_maximum - _minimum);
}

// A press anywhere jumps the thumb there at once, without having to catch the thumb first.
void ValueSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragTo(valueAt(event->position().x()));
  event->accept();
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
  // A move event has no button of its own, so the held buttons are tested instead. Qt keeps
  // sending moves to the pressed widget, so a drag goes on outside the slider.
  if (!event->buttons().testFlag(Qt::LeftButton)) return;
  dragTo(valueAt(event->position().x()));
}

void ValueSlider::keyPressEvent(QKeyEvent* event) {
  // A continuous slider moves by a hundredth of its range. With divisions the result is snapped
  // again, so from 0.62 in steps of 0.05 Right leads to 0.65 and Left to 0.55.
  const double step = _divisions > 0 ? (_maximum - _minimum) / _divisions : (_maximum - _minimum) / 100;
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
    dragTo(_value - step);
  } else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
    dragTo(_value + step);
  } else {
    // The base class ignores keys it has no use for, which lets the parent widgets have them.
    QWidget::keyPressEvent(event);
  }
}

void ValueSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double middle = height() / 2.0;
  const double left = trackLeft();
  // Keeps the track's width from going negative when the widget is narrower than its two insets.
  const double right = std::max(left, trackRight());
  // Minimum and maximum may be equal; the thumb then rests at the left end instead of dividing by
  // zero.
  const double fraction = _maximum > _minimum ? (_value - _minimum) / (_maximum - _minimum) : 0;
  const double thumbX = left + fraction * (right - left);
  const double half = _thickness / 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(_color, 0.3));
  painter.drawRoundedRect(QRectF(left, middle - half, right - left, _thickness), half, half);
  painter.setBrush(_color);
  painter.drawRoundedRect(QRectF(left, middle - half, thumbX - left, _thickness), half, half);
  // Marks are left out above 40 divisions, where they would crowd together. At a width of 240, 20
  // divisions stand 10.9 pixels apart.
  if (_divisions > 0 && _divisions <= 40) {
    painter.setBrush(withAlpha(Qt::white, 0.35));
    // Runs up to and including _divisions, as both ends of the track get a mark: 20 steps need 21.
    for (int i = 0; i <= _divisions; ++i) {
      const double x = left + (right - left) * i / _divisions;
      painter.drawEllipse(QPointF(x, middle), 1.0, 1.0);
    }
  }
  // The focus halo is painted before the thumb, so it shows as a ring around it. Its diameter of
  // 30 fits the hinted height of 32.
  if (hasFocus()) {
    painter.setBrush(withAlpha(_color, 0.18));
    painter.drawEllipse(QPointF(thumbX, middle), kSliderThumbRadius + 6, kSliderThumbRadius + 6);
  }
  painter.setBrush(_color);
  painter.drawEllipse(QPointF(thumbX, middle), kSliderThumbRadius, kSliderThumbRadius);
}

// --- SettingsTile ------------------------------------------------------------------------------

SettingsTile::SettingsTile(std::string_view icon, QString title, QString subtitle, QWidget* parent)
    : TapPart(parent), _icon(icon), _title(std::move(title)), _subtitle(std::move(subtitle)) {
  setObjectName(QStringLiteral("settingsTile"));
  setCursor(Qt::PointingHandCursor);
}

void SettingsTile::setIcon(std::string_view icon) {
  _icon = std::string(icon);
  update();
}

// The size hints do not depend on the title, which is cut with an ellipsis when too long, so a
// repaint is enough.
void SettingsTile::setTitle(const QString& title) {
  _title = title;
  update();
}

void SettingsTile::setSubtitle(const QString& subtitle) {
  if (_subtitle == subtitle) return;
  _subtitle = subtitle;
  // Gaining or losing the subtitle changes the hinted height between 56 and 70, and the layout has
  // to be told to ask again.
  updateGeometry();
  update();
}

void SettingsTile::setTrailing(QWidget* control) {
  _trailing = control;
  // The tile becomes the control's parent and so its owner. Qt hides a widget whose parent
  // changes, so a control handed to a tile already on screen needs its own show().
  if (control != nullptr) control->setParent(this);
  placeControls();
}

void SettingsTile::setTrailingText(const QString& text) {
  if (_trailingText == text) return;
  _trailingText = text;
  // A wider or narrower text changes endReserve, and with it the width left for the body control.
  placeControls();
  update();
}

void SettingsTile::setChevron(bool chevron) {
  _chevron = chevron;
  update();
}

void SettingsTile::setBody(QWidget* body) {
  _body = body;
  if (body != nullptr) body->setParent(this);
  // A body gives the row a fixed height of 80, whatever the subtitle, so the layout has to measure
  // again.
  updateGeometry();
  placeControls();
}

int SettingsTile::textLeft() const { return kTilePadX + kTileIconSize + kTileIconGap; }

// Measures with the same font that paintEvent uses for this text; if the two differed, the text
// would no longer fit its box.
int SettingsTile::trailingTextWidth() const {
  if (_trailingText.isEmpty()) return 0;
  return settingsCeilPx(QFontMetricsF(settingsFont(14, QFont::DemiBold)).horizontalAdvance(_trailingText));
}

// The width kept free at the row's end: the padding, plus each part present with a gap. A switch
// 46 wide gives 16 + 46 + 12 = 74, and a lone chevron 16 + 24 + 12 = 52.
int SettingsTile::endReserve() const {
  int reserve = kTilePadX;
  if (_trailing != nullptr) reserve += _trailing->sizeHint().width() + kTileTrailingGap;
  if (!_trailingText.isEmpty()) reserve += trailingTextWidth() + kTileTrailingGap;
  if (_chevron) reserve += 24 + kTileTrailingGap;
  return reserve;
}

QSize SettingsTile::sizeHint() const {
  const int height = _body != nullptr ? kTileBodyHeight : (_subtitle.isEmpty() ? kTileHeight : kTileTwoLineHeight);
  return {textLeft() + 260 + endReserve(), height};
}

// Allows the text to shrink from 260 to 80 pixels, but never the height, since the lines do not
// wrap.
QSize SettingsTile::minimumSizeHint() const { return {textLeft() + 80 + endReserve(), sizeHint().height()}; }

void SettingsTile::resizeEvent(QResizeEvent*) { placeControls(); }

// Goes inwards from the right edge: chevron, then control, then text. paintEvent repeats the same
// walk to find the text's place, so a change in order or gaps belongs in both.
void SettingsTile::placeControls() {
  int right = width() - kTilePadX;
  if (_chevron) right -= 24 + kTileTrailingGap;
  if (_trailing != nullptr) {
    const QSize size = _trailing->sizeHint();
    _trailing->setGeometry(right - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    right -= size.width() + kTileTrailingGap;
  }
  if (_body != nullptr) {
    const int bodyHeight = _body->sizeHint().height();
    // Gives back the innermost gap, so the body may run up to the edge of the nearest end part. In
    // a row 600 wide with a text of 36, the reserve is 64 and both meet at 548.
    const int textRight = width() - endReserve() + kTileTrailingGap;
    // Starts 10 to the left of the text, at 50. A ValueSlider's track begins 11 inside its widget,
    // so it shows at 61, nearly flush with the title at 60.
    _body->setGeometry(textLeft() - 10, height() - bodyHeight - 8, std::max(0, textRight - textLeft() + 10),
                       bodyHeight);
  }
}

void SettingsTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Dims what the tile paints itself; child widgets paint on their own and are not affected.
  if (isInert()) painter.setOpacity(kInertOpacity);
  if (isPressed() || (underMouse() && !isInert())) painter.fillRect(rect(), withAlpha(Qt::white, 0.04));

  const QFont titleFont = settingsFont(kTileTitlePx, QFont::DemiBold);
  const QFont subtitleFont = settingsFont(kTileSubtitlePx);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  const double textWidth = std::max(0, width() - textLeft() - endReserve() + kTileTrailingGap);

  double titleTop = 0;
  if (_body != nullptr) {
    titleTop = 12;
  } else if (_subtitle.isEmpty()) {
    titleTop = (height() - titleMetrics.height()) / 2;
  } else {
    // Centres title and subtitle as one block, with 4 pixels between them.
    titleTop = (height() - titleMetrics.height() - subtitleMetrics.height() - 4) / 2;
  }
  // With a body the icon lines up with the title rather than with the middle of the row, where the
  // control would pull it down.
  const double iconCentreY = _body != nullptr ? titleTop + titleMetrics.height() / 2 : height() / 2.0;
  IconFont::instance().paint(painter, _icon, {kTilePadX + kTileIconSize / 2.0, iconCentreY}, kTileIconSize,
                             isInert() ? QColor::fromRgba(kSubtitleInk) : _iconColor);

  painter.setFont(titleFont);
  painter.setPen(QColor::fromRgba(kTitleInk));
  drawBoxedText(painter, QRectF(textLeft(), titleTop, textWidth, titleMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(_title, Qt::ElideRight, textWidth));
  // A body takes the subtitle's place; the subtitle stays stored but is not drawn.
  if (_body == nullptr && !_subtitle.isEmpty()) {
    painter.setFont(subtitleFont);
    painter.setPen(QColor::fromRgba(kSubtitleInk));
    drawBoxedText(painter,
                  QRectF(textLeft(), titleTop + titleMetrics.height() + 4, textWidth, subtitleMetrics.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
  }

  int right = width() - kTilePadX;
  if (_chevron) {
    IconFont::instance().paint(painter, "chevron_right", {right - 12.0, height() / 2.0}, 24,
                               QColor::fromRgba(kSubtitleInk));
    right -= 24 + kTileTrailingGap;
  }
  // The control paints itself, so its width is only stepped over here.
  if (_trailing != nullptr) right -= _trailing->sizeHint().width() + kTileTrailingGap;
  if (!_trailingText.isEmpty()) {
    const QFont valueFont = settingsFont(14, QFont::DemiBold);
    painter.setFont(valueFont);
    painter.setPen(isInert() ? QColor::fromRgba(kSubtitleInk) : QColor::fromRgba(kAccent));
    const int w = trailingTextWidth();
    // Beside a body the text is centred on that control. In a row 80 high with a slider of 32 the
    // middle is 80 - 8 - 16 = 56, using the same bottom margin of 8 as placeControls.
    const double middle = _body != nullptr ? height() - 8 - _body->sizeHint().height() / 2.0 : height() / 2.0;
    drawBoxedText(painter, QRectF(right - w, middle - 12, w, 24), Qt::AlignRight | Qt::AlignVCenter, _trailingText);
  }
}

// --- RowDivider --------------------------------------------------------------------------------

RowDivider::RowDivider(int inset, QWidget* parent) : QWidget(parent), _inset(inset) { setFixedHeight(1); }

void RowDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Stops 16 short of the right edge, matching the rows' padding: with an inset of 60 in a width
  // of 700 the line runs from 60 to 684. A card too narrow for it gets no line.
  painter.fillRect(QRect(_inset, 0, std::max(0, width() - _inset - 16), 1), QColor::fromRgba(kCardBorder));
}

// --- ChoiceChip --------------------------------------------------------------------------------

ChoiceChip::ChoiceChip(QString label, QWidget* parent) : TapPart(parent), _label(std::move(label)) {
  setObjectName(QStringLiteral("choiceChip"));
  setCursor(Qt::PointingHandCursor);
}

// Selection changes only through this call; the chip does not select itself when tapped.
void ChoiceChip::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

QSize ChoiceChip::sizeHint() const {
  // Measured in bold even when not selected, so choosing a chip does not widen it and push its
  // neighbours along. The extra 32 leaves 16 on either side of the label.
  const QFontMetricsF metrics(settingsFont(13, QFont::Bold));
  return {settingsCeilPx(metrics.horizontalAdvance(_label) + 32), 34};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(_selected ? QColor(0xFF64B5F6) : QColor(0xFF4A4656), 1));
  painter.setBrush(_selected ? QColor(0xFF1E88E5) : QColor(0xFF34313D));
  painter.drawRoundedRect(box, 8, 8);
  painter.setFont(settingsFont(13, _selected ? QFont::Bold : QFont::Normal));
  painter.setPen(_selected ? Qt::white : QColor(0xFFBDBDBD));
  drawBoxedText(painter, box, Qt::AlignCenter, _label);
}

}  // namespace zv::settings_views
