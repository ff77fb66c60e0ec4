/*
 * Paints the pieces of the main menu by hand, with no child widgets or style sheets: an emblem
 * with its title, tappable buttons, a divider, a footer and an audio switch. They share a base
 * that holds an opacity, a pulse and a scale, which whoever owns the parts sets from outside and
 * the paint handlers read. Text sizes are worked out from the scale both where a part reports its
 * preferred height and where it paints, so a change to one has to be made in the other. Painting
 * alters no state: setters store a value and, apart from the pulse, ask for the repaint
 * themselves.
 */
#include "screens/main_menu/main_menu_views.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/soft_circle.h"

namespace zv::main_menu {

namespace {

// Opaque colours, alpha in the top byte; see-through tints are made at the point of drawing with
// withAlpha.
constexpr QRgb kDeepPurple = 0xFF673AB7;
constexpr QRgb kDeepPurple200 = 0xFFB39DDB;
constexpr QRgb kPurple = 0xFF9C27B0;
constexpr QRgb kPurple300 = 0xFFBA68C8;
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kGrey600 = 0xFF757575;
constexpr QRgb kOrange = 0xFFFF9800;
// The emblem's glow grows by this share of its radius at the pulse's peak, softened over this share.
constexpr double kEmblemGlowGrowth = 0.1;
constexpr double kEmblemGlowBlur = 0.2;

// Qt takes pixel sizes as whole numbers above zero, so the size is rounded and held at 1 or more:
// 14.4 gives 14, and 0.3 gives 1. Measuring and painting both go through here, so they round
// alike.
QFont textFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  f.setWeight(weight);
  f.setItalic(italic);
  return f;
}

// Blends each channel in a straight line from a at t = 0 to b at t = 1. t is not clamped, so
// callers keep it in that range, and the result is opaque whatever alpha the inputs carry. With t
// = 0.4, a red of 179 blended towards white's 255 becomes about 209.
QColor mix(QColor a, QColor b, double t) {
  QColor out;
  out.setRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
              static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
              static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
  return out;
}

// Button text shrinks with the scale but stops at a readable floor: at scale 0.5 the title would
// be 8 px and is held at 12, and the subtitle would be 6 and is held at 10. Above scale 1 neither
// grows.
double titleSize(double s) { return std::clamp(16 * s, 12.0, 16.0); }
double subtitleSize(double s) { return std::clamp(12 * s, 10.0, 12.0); }

}  // namespace

// There is no default case, which lets the compiler warn when a new accent is left out. Deep
// purple leaves the switch and shares the final return with any value outside the enumerators, so
// every path yields a colour.
QColor accentColor(MenuAccent accent) {
  switch (accent) {
    case MenuAccent::blue:
      return QColor::fromRgba(0xFF42A5F5);
    case MenuAccent::purple:
      return QColor::fromRgba(0xFFAB47BC);
    case MenuAccent::orange:
      return QColor::fromRgba(0xFFFFA726);
    case MenuAccent::green:
      return QColor::fromRgba(0xFF66BB6A);
    case MenuAccent::teal:
      return QColor::fromRgba(0xFF26A69A);
    case MenuAccent::grey:
      return QColor::fromRgba(0xFFBDBDBD);
    case MenuAccent::deepPurple:
      break;
  }
  return QColor::fromRgba(0xFF9575CD);
}

// --- MenuPart -------------------------------------------------------------------------------------

MenuPart::MenuPart(QWidget* parent) : TapArea(parent) {}

// Setting the same value again costs no repaint, so this can be called on every animation tick.
void MenuPart::setOpacity(double opacity) {
  if (opacity == _opacity) return;
  _opacity = opacity;
  update();
}

// Only stores the value: unlike the other setters it asks for no repaint, so the new pulse shows
// at the next paint. The caller has to request that, and for the header can limit it to
// pulseArea().
void MenuPart::setPulse(double pulse) { _pulse = pulse; }

// The scale feeds the preferred heights as well as the painting, so the layout is told to measure
// again before the repaint.
void MenuPart::setScale(double scale) {
  if (scale == _scale) return;
  _scale = scale;
  updateGeometry();
  update();
}

// --- MenuHeader -----------------------------------------------------------------------------------

MenuHeader::MenuHeader(QString title, QString badge, QWidget* parent)
    : MenuPart(parent), _title(std::move(title)), _badge(std::move(badge)) {
  setObjectName(QStringLiteral("menuHeader"));
  // Clicks pass through the header to whatever lies beneath it, although its base is a tap area.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Takes the whole entry state at once, so one animation step causes one repaint, and none once the
// four values stop changing. The slide is an offset in pixels added to the title's top; the badge
// hangs from the title's box and moves with it, while the emblem stays put.
void MenuHeader::setEntry(double emblemFade, double emblemScale, double titleFade, double titleSlide) {
  if (emblemFade == _emblemFade && emblemScale == _emblemScale && titleFade == _titleFade && titleSlide == _titleSlide)
    return;
  _emblemFade = emblemFade;
  _emblemScale = emblemScale;
  _titleFade = titleFade;
  _titleSlide = titleSlide;
  update();
}

// Adds up the same stack that paintEvent lays out: 1.4 emblem sizes, a gap, the title, then a gap
// and the badge if there is one. The layout is asked for a content height of 800 times the scale
// here, in pulseArea() and in paintEvent, and the three have to agree. The title is measured
// without its letter spacing, which widens the text but leaves its height alone.
double MenuHeader::preferredHeight() const {
  const auto layout = MainMenuLayout::forContentHeight(800 * _scale);
  const double emblem = layout.emblemSize * 1.4;
  const double title = QFontMetricsF(textFont(layout.titleSize, QFont::Bold)).height();
  const double badge = _badge.isEmpty() ? 0 : 6 * _scale + QFontMetricsF(textFont(11 * _scale + 1)).height() + 6;
  // Room below for the title's slide as it settles.
  return emblem + 6 * _scale + title + badge + 18 * _scale;
}

// The emblem sits in a band 1.4 times its size, a little below the middle. For an emblem of 100 px
// the centre is at y = 72, so the disc spans 22 to 122 of the 140 px band.
QPointF MenuHeader::emblemCentre(double emblem) const { return {width() / 2.0, emblem * 0.72}; }

// The part of the header that changes with the pulse, so a tick need not repaint the title. It
// uses the same glow constants as paintEvent, which keeps the rectangle as wide as the glow drawn.
// For an emblem of 100 px at entry scale 1 the reach is 50 × 1.7 + 2 = 87 px; around a centre at y
// = 72 that starts above the widget, and the intersection with rect() cuts it off. An entry scale
// below 1 still counts as 1.
QRect MenuHeader::pulseArea() const {
  const double emblem = MainMenuLayout::forContentHeight(800 * _scale).emblemSize;
  // The glow at its widest, 1.1 radii and three of its blurs, or the disc's rim, and a pixel of edge.
  const double reach =
      emblem / 2 * std::max(1.0 + kEmblemGlowGrowth + 3 * kEmblemGlowBlur, 1.0) * std::max(_emblemScale, 1.0) + 2;
  const QPointF centre = emblemCentre(emblem);
  return QRectF(centre - QPointF(reach, reach), centre + QPointF(reach, reach)).toAlignedRect() & rect();
}

void MenuHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  const auto layout = MainMenuLayout::forContentHeight(800 * _scale);
  const double emblem = layout.emblemSize;
  const QPointF centre = emblemCentre(emblem);

  // The emblem: a glowing disc with a star, the glow and tint breathing with the ambient driver.
  painter.save();
  // The header's own opacity and the entry fade multiply, so either one at 0 hides the emblem.
  painter.setOpacity(_opacity * _emblemFade);
  // Moving the origin to the centre before scaling makes the emblem grow from its middle; from
  // here to the restore, coordinates are relative to that centre.
  painter.translate(centre);
  painter.scale(_emblemScale, _emblemScale);
  const double radius = emblem / 2;
  paintSoftCircle(painter, {0, 0}, radius * (1.0 + kEmblemGlowGrowth * _pulse),
                  withAlpha(QColor::fromRgba(kDeepPurple), 0.4 + 0.3 * _pulse), radius * kEmblemGlowBlur);
  // The light comes from the upper left: the gradient starts 0.3 radii left of and above the
  // centre. The rim's farthest point is then about 1.42 radii away, so a gradient radius of 1.4
  // brings the darkest tone almost exactly to the lower right edge.
  QRadialGradient disc(QPointF(-radius * 0.3, -radius * 0.3), radius * 1.4);
  disc.setColorAt(0, QColor::fromRgba(0xFF7E57C2));
  disc.setColorAt(1, QColor::fromRgba(0xFF311B92));
  painter.setBrush(disc);
  painter.setPen(QPen(withAlpha(QColor::fromRgba(kDeepPurple200), 0.7), std::max(1.0, 1.5 * _scale)));
  painter.drawEllipse(QPointF(0, 0), radius, radius);
  const QColor star = mix(QColor::fromRgba(kDeepPurple200), Qt::white, 0.4 + 0.6 * _pulse);
  IconFont::instance().paint(painter, "star", {0, 0}, emblem * 0.62, star);
  // Undoes the move and scaling, so the title below is placed in widget coordinates, and resets
  // the opacity, which is why it is set again next.
  painter.restore();

  // The title in capitals, sliding into place, and the demo badge beneath it.
  painter.setOpacity(_opacity * _titleFade);
  const QFont titleFont = textFont(layout.titleSize, QFont::Bold);
  QFont spaced = titleFont;
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4 * _scale);
  const QFontMetricsF metrics(spaced);
  // Starts just under the emblem's 1.4 band, matching preferredHeight(), plus the current slide.
  double top = emblem * 1.4 + 6 * _scale + _titleSlide;
  const QRectF titleBox(0, top, width(), metrics.height());
  // The gradient runs in widget coordinates, so it is built from the title's own box and follows
  // the slide; otherwise the shading would shift across the letters as they move.
  QLinearGradient shine(titleBox.topLeft(), titleBox.bottomLeft());
  shine.setColorAt(0, Qt::white);
  shine.setColorAt(1, QColor::fromRgba(kDeepPurple200));
  painter.setFont(spaced);
  // Text is drawn with the pen, so the gradient has to go in as the pen's brush.
  painter.setPen(QPen(QBrush(shine), 1));
  drawBoxedText(painter, titleBox, Qt::AlignCenter, _title);
  top = titleBox.bottom() + 6 * _scale;
  if (!_badge.isEmpty()) {
    const QFont badgeFont = textFont(11 * _scale + 1, QFont::Bold);
    const QFontMetricsF badgeMetrics(badgeFont);
    // Ten pixels of room on each side of the text; a corner radius of half the height below turns
    // the box into a pill.
    const double w = badgeMetrics.horizontalAdvance(_badge) + 20;
    const QRectF badge((width() - w) / 2, top, w, badgeMetrics.height() + 6);
    painter.setPen(QPen(QColor::fromRgba(0xFFB388FF), 1));
    painter.setBrush(withAlpha(QColor::fromRgba(kDeepPurple), 0.45));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    drawBoxedText(painter, badge, Qt::AlignCenter, _badge);
  }
}

// --- MenuButtonView -------------------------------------------------------------------------------

MenuButtonView::MenuButtonView(QString title, QString subtitle, std::string_view icon, QColor accent, QWidget* parent)
    : MenuPart(parent), _title(std::move(title)), _subtitle(std::move(subtitle)), _icon(icon), _accent(accent) {
  setObjectName(QStringLiteral("menuButton"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

// preferredHeight() counts the subtitle line only while it is shown, so read the height again
// after switching this.
void MenuButtonView::setShowSubtitle(bool show) {
  if (show == _showSubtitle) return;
  _showSubtitle = show;
  update();
}

// The text's height plus padding, but never under a minimum that follows the scale between 34 and
// 48 px: at scale 0.6 that is 34, not 28.8. Rounding up keeps a fraction of a pixel from cutting
// into the text.
double MenuButtonView::preferredHeight() const {
  const double minimum = std::clamp(48 * _scale, 34.0, 48.0);
  double text = QFontMetricsF(textFont(titleSize(_scale), QFont::Bold)).height();
  if (_showSubtitle) text += QFontMetricsF(textFont(subtitleSize(_scale))).height();
  return std::max(minimum, std::ceil(text + 12 * _scale));
}

void MenuButtonView::enterEvent(QEnterEvent* event) {
  _hover = true;
  update();
  MenuPart::enterEvent(event);
}

void MenuButtonView::leaveEvent(QEvent* event) {
  _hover = false;
  update();
  MenuPart::leaveEvent(event);
}

void MenuButtonView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  // Half of the 1.5 px border, so the stroke falls wholly inside the widget and is not clipped.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  const double radius = 12 * _scale;
  QLinearGradient fill(box.topLeft(), box.topRight());
  fill.setColorAt(0, withAlpha(_accent, _hover ? 0.30 : 0.20));
  fill.setColorAt(1, withAlpha(_accent, _hover ? 0.12 : 0.06));
  painter.setBrush(fill);
  painter.setPen(QPen(withAlpha(_accent, _hover ? 0.9 : 0.55), 1.5));
  painter.drawRoundedRect(box, radius, radius);

  const double iconSize = 24 * _scale;
  const double padding = 16 * _scale;
  const QPointF iconCentre(padding + iconSize / 2, height() / 2.0);
  paintSoftCircle(painter, iconCentre, iconSize * 0.8, withAlpha(_accent, 0.18), 0);
  IconFont::instance().paint(painter, _icon, iconCentre, iconSize, _accent);
  // Icons are placed by their centre: backing off the padding and half the arrow's 14 px puts its
  // right edge exactly on the padding.
  IconFont::instance().paint(painter, "arrow_forward_ios", {width() - padding - 7 * _scale, height() / 2.0},
                             14 * _scale, withAlpha(_accent, 0.8));

  const double textLeft = padding + iconSize + 14 * _scale;
  // Leaves the right padding plus 20 px for the arrow and a gap before it. At scale 1 the text
  // starts at 54, so a button 300 px wide has 210 px for text, and longer strings are elided.
  const double textWidth = width() - textLeft - padding - 20 * _scale;
  const QFont titleFont = textFont(titleSize(_scale), QFont::Bold);
  const QFont subFont = textFont(subtitleSize(_scale));
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subMetrics(subFont);
  const double textHeight = titleMetrics.height() + (_showSubtitle ? subMetrics.height() : 0);
  // Centres the title and subtitle as one block, or the title alone when the subtitle is hidden.
  double top = (height() - textHeight) / 2;
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_title, Qt::ElideRight, textWidth));
  if (_showSubtitle) {
    top += titleMetrics.height();
    painter.setFont(subFont);
    painter.setPen(QColor(255, 255, 255, 150));
    drawBoxedText(painter, QRectF(textLeft, top, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  subMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
  }
}

// --- SmallButtonView ------------------------------------------------------------------------------

SmallButtonView::SmallButtonView(QString label, std::string_view icon, QWidget* parent)
    : MenuPart(parent), _label(std::move(label)), _icon(icon) {
  setObjectName(QStringLiteral("developerButton"));
  setCursor(Qt::PointingHandCursor);
}

// Icon, label and 7 scaled pixels of slack. paintEvent uses one of them between icon and label,
// which leaves about 3 above and 3 below at scale 1. The label's size stops shrinking at
// kSmallestTextPx, here and when painting.
double SmallButtonView::preferredHeight() const {
  return std::ceil(14 * _scale + QFontMetricsF(textFont(std::max<double>(kSmallestTextPx, 11 * _scale))).height() +
                   7 * _scale);
}

void SmallButtonView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  const QColor orange = QColor::fromRgba(kOrange);
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setBrush(withAlpha(orange, 0.10));
  painter.setPen(QPen(withAlpha(orange, 0.45), 1));
  painter.drawRoundedRect(box, 8 * _scale, 8 * _scale);
  const QFont labelFont = textFont(std::max<double>(kSmallestTextPx, 11 * _scale), QFont::DemiBold);
  const QFontMetricsF metrics(labelFont);
  const double iconSize = 14 * _scale;
  const double block = iconSize + 1 * _scale + metrics.height();
  const double top = (height() - block) / 2;
  IconFont::instance().paint(painter, _icon, {width() / 2.0, top + iconSize / 2}, iconSize, orange);
  painter.setFont(labelFont);
  painter.setPen(QColor::fromRgba(0xFFFFE0B2));
  drawBoxedText(painter, QRectF(4, top + iconSize + 1 * _scale, width() - 8, metrics.height()), Qt::AlignCenter,
                metrics.elidedText(_label, Qt::ElideRight, width() - 8));
}

// --- DividerView ----------------------------------------------------------------------------------

DividerView::DividerView(QString label, QWidget* parent) : MenuPart(parent), _label(std::move(label)) {
  setObjectName(QStringLiteral("developerDivider"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

double DividerView::preferredHeight() const {
  return std::ceil(QFontMetricsF(textFont(std::max<double>(kSmallestTextPx, 11 * _scale))).height() + 4);
}

void DividerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  // The label's wrench is the icon font's: the body font has no emoji.
  QString label = _label;
  const bool wrench = label.startsWith(QStringLiteral("🔧"));
  // The emoji takes two UTF-16 units, so its length is asked of the string rather than taken as 1;
  // trimming then drops the space that follows it.
  if (wrench) label = label.mid(QStringLiteral("🔧").size()).trimmed();
  const QFont labelFont = textFont(std::max<double>(kSmallestTextPx, 11 * _scale), QFont::Bold);
  const QFontMetricsF metrics(labelFont);
  const double iconSize = metrics.height() * 0.9;
  const double inner = metrics.horizontalAdvance(label) + (wrench ? iconSize + 4 : 0);
  // Leaves 12 px between each line and the content. In a width of 300 with 76 px of content, the
  // lines run 0 to 100 and 200 to 300, and the content starts at 112.
  const double textWidth = inner + 24;
  const double mid = height() / 2.0;
  const QColor line = withAlpha(QColor::fromRgba(kOrange), 0.35);
  painter.setPen(QPen(line, 1));
  painter.drawLine(QPointF(0, mid), QPointF((width() - textWidth) / 2, mid));
  painter.drawLine(QPointF((width() + textWidth) / 2, mid), QPointF(width(), mid));
  const QColor ink = withAlpha(QColor::fromRgba(0xFFFFB74D), 0.9);
  double x = (width() - inner) / 2;
  if (wrench) {
    IconFont::instance().paint(painter, "build", {x + iconSize / 2, mid}, iconSize, ink);
    x += iconSize + 4;
  }
  painter.setFont(labelFont);
  painter.setPen(ink);
  drawBoxedText(painter, QRectF(x, 0, inner, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

// --- FooterView -----------------------------------------------------------------------------------

FooterView::FooterView(QString text, QWidget* parent) : MenuPart(parent), _text(std::move(text)) {
  setObjectName(QStringLiteral("versionFooter"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

double FooterView::preferredHeight() const {
  return std::ceil(QFontMetricsF(textFont(std::max<double>(kSmallestTextPx, 11 * _scale))).height() + 2);
}

void FooterView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(_opacity);
  painter.setFont(textFont(std::max<double>(kSmallestTextPx, 11 * _scale)));
  painter.setPen(QColor(255, 255, 255, 110));
  drawBoxedText(painter, rect(), Qt::AlignCenter, _text);
}

// --- AudioToggleView ------------------------------------------------------------------------------

AudioToggleView::AudioToggleView(std::string_view icon, std::string_view mutedIcon, QString muteTip, QString unmuteTip,
                                 QWidget* parent)
    : MenuPart(parent),
      _icon(icon),
      _mutedIcon(mutedIcon),
      _muteTip(std::move(muteTip)),
      _unmuteTip(std::move(unmuteTip)) {
  setObjectName(QStringLiteral("audioToggle"));
  setCursor(Qt::PointingHandCursor);
  // The size is fixed, so a change of scale does not resize this button.
  setFixedSize(static_cast<int>(MainMenuLayout::kAudioToggleSize), static_cast<int>(MainMenuLayout::kAudioToggleSize));
  setToolTip(_muteTip);
}

// The tip names what a tap would do, so it is the opposite of the current state. The constructor
// sets the first tip itself, because a call that matches the initial state returns early here.
void AudioToggleView::setMuted(bool muted) {
  if (muted == _muted) return;
  _muted = muted;
  setToolTip(_muted ? _unmuteTip : _muteTip);
  update();
}

void AudioToggleView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  const QPointF centre(width() / 2.0, height() / 2.0);
  // Three pixels are kept free around the disc for its ring and the soft edge of the glow.
  const double radius = width() / 2.0 - 3;
  // The muted look ignores the pulse and returns early, so the button stays still while muted;
  // otherwise the glow's strength goes from 0.25 at pulse 0 to 0.60 at pulse 1.
  if (_muted) {
    painter.setBrush(withAlpha(QColor::fromRgba(kGrey600), 0.25));
    painter.setPen(QPen(withAlpha(QColor::fromRgba(kGrey), 0.5), 1));
    painter.drawEllipse(centre, radius, radius);
    IconFont::instance().paint(painter, _mutedIcon, centre, 20, QColor::fromRgba(kGrey));
    return;
  }
  const QColor purple = QColor::fromRgba(kPurple);
  paintSoftCircle(painter, centre, radius, withAlpha(purple, 0.25 + 0.35 * _pulse), 2.5);
  painter.setBrush(withAlpha(purple, 0.35));
  painter.setPen(QPen(withAlpha(QColor::fromRgba(kPurple300), 0.6 + 0.4 * _pulse), 1.2));
  painter.drawEllipse(centre, radius, radius);
  IconFont::instance().paint(painter, _icon, centre, 20, QColor::fromRgba(0xFFE1BEE7));
}

// --- BackPillView ---------------------------------------------------------------------------------

BackPillView::BackPillView(QString text, QWidget* parent) : MenuPart(parent), _text(std::move(text)) {
  setObjectName(QStringLiteral("returnToStars"));
  setCursor(Qt::PointingHandCursor);
}

// Text, an 18 px icon, an 8 px gap and 32 px of side padding. paintEvent takes 56 px for all but
// the text, so at this width the text box is at least 2 px wider than the text: 100 px of text
// gives a width of 158 and a box of 102. The text is not elided, so a narrower widget would not
// fit it. The scale plays no part.
QSize BackPillView::sizeHint() const {
  const QFontMetricsF metrics(textFont(13, QFont::DemiBold));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text) + 18 + 8 + 32)), 40};
}

void BackPillView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  const QColor low = QColor::fromRgba(0xFF4527A0);
  const QColor high = QColor::fromRgba(0xFF7E57C2);
  QLinearGradient fill(box.topLeft(), box.topRight());
  // Only the left end of the gradient follows the pulse; the right end stays dark.
  fill.setColorAt(0, withAlpha(mix(low, high, _pulse), 0.55));
  fill.setColorAt(1, withAlpha(QColor::fromRgba(0xFF1A0F3C), 0.55));
  painter.setBrush(fill);
  painter.setPen(QPen(withAlpha(QColor::fromRgba(kDeepPurple200), 0.4 + 0.4 * _pulse), 1));
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  // The moon goes at most 0.6 of the way to yellow at pulse 1, so it keeps some of its purple.
  IconFont::instance().paint(painter, "nightlight_round", {16 + 9, height() / 2.0}, 18,
                             mix(QColor::fromRgba(kDeepPurple200), QColor::fromRgba(0xFFFFF59D), _pulse * 0.6));
  painter.setFont(textFont(13, QFont::DemiBold));
  painter.setPen(QColor::fromRgba(0xFFEDE7F6));
  drawBoxedText(painter, QRectF(16 + 18 + 8, 0, width() - 16 - 18 - 8 - 14, height()), Qt::AlignLeft | Qt::AlignVCenter,
                _text);
}

}  // namespace zv::main_menu
