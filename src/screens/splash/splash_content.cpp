/*
 * Draws the splash's centre column, its version line and its error message as three separate
 * widgets. The column takes its boxes from relayout, which has to run before the first paint, and
 * its animation values from setState; the paint methods only read both. animatedRegion works out,
 * from the same fonts, fits and glow formulas, how far that painting reaches at its largest, so a
 * change to the drawing has to be mirrored there. The version line measures its boxes once, in its
 * constructor. The error dialog leaves placing its labels and button to Qt layouts and paints only
 * the veil and the panel behind them.
 */
#include "screens/splash/splash_content.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "widgets/painting/blur.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/row_bands.h"
#include "widgets/painting/soft_circle.h"

namespace zv::splash {

namespace {

// Taken off both sides, so a screen 400 pixels wide leaves the column 352.
constexpr int kSideMargin = 24;
// Room below the column for the prompt's pulse.
constexpr int kBottomRoom = 8;
constexpr double kSpinnerSize = 28;
constexpr double kSpinnerGap = 8;
// The turn and the breath have periods without a common factor, so the arc's combined movement
// repeats only after 1568 * 1333 ms, about 35 minutes, and never looks like a short loop.
constexpr std::int64_t kSpinnerTurnMs = 1568;
constexpr std::int64_t kSpinnerBreathMs = 1333;

// Qt takes pixel sizes as whole numbers above zero, hence the rounding and the floor of 1: a size
// of 39.6 becomes 40. The letter spacing is kept unrounded.
QFont bodyFont(double pixelSize, QFont::Weight weight, double letterSpacing) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

// The width a spaced-out line really covers: the spacing after its last letter is left out, so it
// centres on its letters.
double inkWidth(const QFont& font, const QString& text) {
  // For percentage spacing letterSpacing() returns a percentage, not pixels, so only absolute
  // spacing may be subtracted. An empty text would come out at minus one spacing, which the max
  // turns into 0.
  const double spacing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0.0;
  return std::max(0.0, QFontMetricsF(font).horizontalAdvance(text) - spacing);
}

// Mixes channel by channel, t = 0 giving `from` and t = 1 giving `to`. The alpha of both is
// ignored: setRgbF leaves the result opaque.
QColor blend(QRgb from, QRgb to, double t) {
  const QColor a = QColor::fromRgba(from);
  const QColor b = QColor::fromRgba(to);
  QColor result;
  result.setRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                 static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                 static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
  return result;
}

// The five-pointed star of the emblem, for a missing icon font.
QPainterPath starPath(QPointF centre, double size) {
  QPainterPath star;
  const double outer = size * 0.42;
  const double inner = outer * 0.42;
  // Ten corners 36 degrees apart, outer and inner in turn. The start at -90 degrees points the
  // first one up, as y grows downwards. For size 120 the radii are 50.4 and about 21.2.
  for (int i = 0; i < 10; ++i) {
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double r = i % 2 == 0 ? outer : inner;
    const QPointF at = centre + r * QPointF(std::cos(angle), std::sin(angle));
    if (i == 0) {
      star.moveTo(at);
    } else {
      star.lineTo(at);
    }
  }
  star.closeSubpath();
  return star;
}

// Draws one line of text centred on `centre`, its line box centred vertically.
void drawCentredLine(QPainter& painter, const QFont& font, const QString& text, QPointF centre) {
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  // drawText wants the baseline, so the top of the line box is found first and the ascent added to
  // it.
  painter.drawText(QPointF(centre.x() - inkWidth(font, text) / 2, centre.y() - metrics.height() / 2 + metrics.ascent()),
                   text);
}

}  // namespace

// A height of 480 gives s = 0.8: an emblem of 96, gaps of 19.2 and 51.2, a title of 35.2 and a
// prompt box of 64. From 300 down s stays at 0.5, so the column stops shrinking there.
SplashLayout SplashLayout::forHeight(double height) {
  SplashLayout layout;
  const double s = std::clamp(height / 600.0, 0.5, 1.0);
  layout.scale = s;
  layout.emblemSize = std::clamp(120 * s, 40.0, 120.0);
  layout.emblemGap = 24 * s;
  layout.titleFontSize = std::clamp(44 * s, 18.0, 44.0);
  layout.titleLetterSpacing = 10 * s;
  layout.promptGap = 64 * s;
  layout.promptBoxHeight = 80 * s;
  return layout;
}

SplashContent::SplashContent(QString title, QString prompt, QString loading, QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _prompt(std::move(prompt)), _loading(std::move(loading)) {
  setObjectName(QStringLiteral("splashContent"));
  // The column lies over the splash, so presses on it have to pass through to what is beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The alpha runs from 0.3 at glow 0 to 0.6 at glow 1.
QColor SplashContent::emblemGlowColor(double glow) {
  QColor color = QColor::fromRgba(0xFF7E57C2);
  color.setAlphaF(static_cast<float>((0.5 * glow + 0.5) * 0.6));
  return color;
}

// The spread is added to the disc's radius: 10 to 20 pixels for an emblem of 120, half that for
// one of 60.
double SplashContent::emblemSpread(double glow, double size) { return (10 * glow + 10) * size / 120.0; }

// A blur radius, not a sigma; callers convert it with blurSigmaForRadius. For an emblem of 120 it
// runs from 50 to 80. It grows with glow, so glow 1 gives the widest reach that relayout and
// animatedRegion reserve.
double SplashContent::emblemBlur(double glow, double size) { return (30 * glow + 50) * size / 120.0; }

// Even at full glow the icon goes only half the way from lilac to white.
QColor SplashContent::emblemIconColor(double glow) { return blend(0xFFB39DDB, 0xFFFFFFFF, 0.5 * glow); }

QFont SplashContent::promptFont() { return bodyFont(18, QFont::DemiBold, 3); }

QFont SplashContent::loadingFont() { return bodyFont(14, QFont::Normal, 2); }

// Size and spacing shrink by the same factor, so the title keeps its proportions. The result
// depends on both _layout and _titleFit, which relayout sets.
QFont SplashContent::titleFont() const {
  return bodyFont(_layout.titleFontSize * _titleFit, QFont::Bold, _layout.titleLetterSpacing * _titleFit);
}

void SplashContent::relayout(QSize screen) {
  _layout = SplashLayout::forHeight(screen.height());
  // Held to at least 1 so that the widget and its boxes keep a positive width on a very narrow
  // screen.
  const double width = std::max(1, screen.width() - 2 * kSideMargin);

  const QFont full = bodyFont(_layout.titleFontSize, QFont::Bold, _layout.titleLetterSpacing);
  const double titleWidth = inkWidth(full, _title);
  _titleFit = titleWidth > width ? width / titleWidth : 1.0;
  // titleFont() reads _titleFit, so the height may be asked for only after the fit above is set;
  // earlier it would give the height for the previous screen.
  const double titleHeight = QFontMetricsF(titleFont()).height();

  const double columnHeight =
      _layout.emblemSize + _layout.emblemGap + titleHeight + _layout.promptGap + _layout.promptBoxHeight;
  // Negative when the column is taller than the screen; it then overhangs evenly above and below.
  const double columnTop = (screen.height() - columnHeight) / 2.0;
  // Room above the emblem for its widest glow: the spread and three sigmas of the blur.
  const double glowRoom =
      emblemSpread(1, _layout.emblemSize) + 3 * blurSigmaForRadius(emblemBlur(1, _layout.emblemSize));
  // Rounded down so the glow keeps its full room. Near the screen's top the widget starts at 0 and
  // the glow is cut there.
  const int top = std::max(0, static_cast<int>(std::floor(columnTop - glowRoom)));
  const int bottom = std::min(screen.height(), static_cast<int>(std::ceil(columnTop + columnHeight)) + kBottomRoom);
  setGeometry(kSideMargin, top, static_cast<int>(width), std::max(1, bottom - top));

  // The part lost by rounding and clamping `top` is given back here, so the column stays exactly
  // centred. With columnTop 120.5 and a glow room of 100.2, top is 20 and local is 100.5.
  const double local = columnTop - top;
  _emblem = QRectF((width - _layout.emblemSize) / 2.0, local, _layout.emblemSize, _layout.emblemSize);
  _titleBox = QRectF(0, _emblem.bottom() + _layout.emblemGap, width, titleHeight);
  _promptBox = QRectF(0, _titleBox.bottom() + _layout.promptGap, width, _layout.promptBoxHeight);
  update();
}

// No update() is called here: the new values show at the next paint, whoever asks for it.
void SplashContent::setState(const SplashContentState& state) {
  // A column that settles back from the exit is drawn whole once more at rest.
  if (_state.exitProgress > 0 && state.exitProgress <= 0) _settled = true;
  _state = state;
}

QRegion SplashContent::animatedRegion() const {
  // The exit scales every part about one pivot, so no smaller region would cover the change.
  // _settled keeps the answer whole until a paint has wiped the last shrunken frame.
  if (_state.exitProgress > 0 || _settled) return rect();
  const double size = _emblem.width();
  // The same reach as paintEmblem's at glow 1, plus 2 pixels for the soft rim.
  const double glow = emblemSpread(1, size) + 3 * blurSigmaForRadius(emblemBlur(1, size)) + 2;
  QRegion region(_emblem.adjusted(-glow, -glow, glow, glow).toAlignedRect());
  // Only the letters shimmer and pulse, not the rest of their lines; the prompt grows by 2 % with
  // its pulse.
  const QFont title = titleFont();
  const QString capitals = _title.toUpper();
  // The same left edge and top that paintTitle uses, capitals included, so the region follows the
  // letters as drawn.
  const QPointF titleAt(_titleBox.center().x() - inkWidth(title, capitals) / 2, _titleBox.top());
  region += inkBox(title, capitals).translated(titleAt).adjusted(-2, -2, 2, 2).toAlignedRect();
  // Prompt and loading indicator are both included whatever the state shows, so a switch from one
  // to the other also clears what the old one left.
  region += aroundPromptCentre(promptInk(), promptFit() * 1.02);
  region += aroundPromptCentre(loadingInk(), loadingFit());
  return region & rect();
}

// Where a line of text drawn from the top-left corner of its line box may leave ink: its letters'
// box with the spacing after the last letter left out, and their drawn bounds.
QRectF SplashContent::inkBox(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  // boundingRect measures from the baseline; moving it down by the ascent puts it in the line
  // box's coordinates. Uniting both also covers letters that overhang their line box.
  return QRectF(0, 0, inkWidth(font, text), metrics.height()) |
         metrics.boundingRect(text).translated(0, metrics.ascent());
}

// `box` (around the prompt box's centre, before the scale) scaled by `scale` and put in its place,
// in whole pixels with room for the antialiased rim.
QRect SplashContent::aroundPromptCentre(const QRectF& box, double scale) const {
  // The origin is the prompt box's centre, so multiplying the coordinates scales about that
  // centre. It has to happen before the move into place; the 3 pixels of room are added last and
  // stay unscaled.
  const QRectF scaled(box.left() * scale, box.top() * scale, box.width() * scale, box.height() * scale);
  return scaled.translated(_promptBox.center()).adjusted(-3, -3, 3, 3).toAlignedRect();
}

double SplashContent::promptFit() const {
  const QFont font = promptFont();
  // The tighter of height and width decides, and 1.0 keeps a short prompt from being enlarged: ink
  // 500 wide in a box of 400 gives 0.8. The max avoids a division by zero for an empty prompt.
  return std::min({1.0, _promptBox.height() / QFontMetricsF(font).height(),
                   _promptBox.width() / std::max(1.0, inkWidth(font, _prompt))});
}

QRectF SplashContent::promptInk() const {
  const QFont font = promptFont();
  // Shifted by half the ink width and half the line height, which is where drawCentredLine puts a
  // line centred on the origin.
  return inkBox(font, _prompt).translated(-inkWidth(font, _prompt) / 2, -QFontMetricsF(font).height() / 2);
}

QSizeF SplashContent::loadingColumn() const {
  const QFont font = loadingFont();
  // Never narrower than the spinner nor lower than spinner and gap, so loadingFit can divide by
  // both sides even when the text is empty.
  return {std::max(kSpinnerSize, inkWidth(font, _loading)), kSpinnerSize + kSpinnerGap + QFontMetricsF(font).height()};
}

double SplashContent::loadingFit() const {
  const QSizeF column = loadingColumn();
  return std::min({1.0, _promptBox.height() / column.height(), _promptBox.width() / column.width()});
}

QRectF SplashContent::loadingInk() const {
  const QFont font = loadingFont();
  // The column is centred on the origin, with the ring at its top and the text under the gap,
  // matching the offsets in paintLoading.
  const double top = -loadingColumn().height() / 2;
  return QRectF(-kSpinnerSize / 2, top, kSpinnerSize, kSpinnerSize) |
         inkBox(font, _loading).translated(-inkWidth(font, _loading) / 2, top + kSpinnerSize + kSpinnerGap);
}

void SplashContent::paintEvent(QPaintEvent*) {
  // Cleared before the early return, so a paint of a fully faded column ends the settling too.
  _settled = false;
  if (_state.uiFade <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setOpacity(std::clamp(_state.uiFade, 0.0, 1.0));
  // The column shrinks a little about its own middle as the splash leaves.
  const QPointF pivot(width() / 2.0, (_emblem.top() + _promptBox.bottom()) / 2.0);
  const double shrink = 1 - 0.05 * _state.exitProgress;
  // Moving the pivot to the origin, scaling and moving back keeps the pivot still. At full exit
  // the factor is 0.95, so a point 100 pixels from it ends up 95 away.
  painter.translate(pivot);
  painter.scale(shrink, shrink);
  painter.translate(-pivot);
  paintEmblem(painter);
  paintTitle(painter);
  if (_state.loading) {
    paintLoading(painter);
  } else {
    paintPrompt(painter);
  }
}

void SplashContent::paintEmblem(QPainter& painter) const {
  const double g = _state.glow;
  const double size = _emblem.width();
  // The round emblem's shadow is a blurred disc; its size and blur breathe with the glow at every
  // frame, so it is filled as one soft circle rather than blurred anew.
  const double radius = size / 2.0 + emblemSpread(g, size);
  const double sigma = blurSigmaForRadius(emblemBlur(g, size));
  // Three sigmas beyond the disc, the same cut that relayout and animatedRegion reckon with; a
  // wider reach here would spill out of their room.
  const double reach = radius + 3 * sigma;
  drawInRowBands(painter, QRectF(_emblem.center() - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)),
                 [&] { paintSoftCircle(painter, _emblem.center(), radius, emblemGlowColor(g), sigma); });
  const QColor icon = emblemIconColor(g);
  // paint() returning false means the glyph could not be drawn, and the star path takes its place
  // in the same colour and box.
  if (!IconFont::instance().paint(painter, "star", _emblem.center(), size, icon)) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(icon);
    painter.drawPath(starPath(_emblem.center(), size));
    painter.restore();
  }
}

void SplashContent::paintTitle(QPainter& painter) const {
  const QFont font = titleFont();
  const QString text = _title.toUpper();
  const double textWidth = inkWidth(font, text);
  const QFontMetricsF metrics(font);
  const double left = _titleBox.center().x() - textWidth / 2;
  // The shimmer: a white band that sweeps across the letters and back as the glow swings.
  const double c = 2 * _state.glow - 0.5;
  // A gradient needs two distinct ends, so an empty title still gets a width of 1.
  QLinearGradient shimmer(QPointF(left, 0), QPointF(left + std::max(1.0, textWidth), 0));
  const QColor lilac = QColor::fromRgba(0xFFE1BEE7);
  shimmer.setColorAt(std::clamp(c - 0.3, 0.0, 1.0), lilac);
  shimmer.setColorAt(std::clamp(c, 0.0, 1.0), Qt::white);
  shimmer.setColorAt(std::clamp(c + 0.3, 0.0, 1.0), lilac);
  painter.save();
  painter.setFont(font);
  // Text is filled with the pen's brush, so the gradient goes into the pen rather than the
  // painter's brush.
  painter.setPen(QPen(QBrush(shimmer), 1));
  painter.drawText(QPointF(left, _titleBox.top() + metrics.ascent()), text);
  painter.restore();
}

void SplashContent::paintLoading(QPainter& painter) const {
  const QFont font = loadingFont();
  const QFontMetricsF metrics(font);
  const double fit = loadingFit();
  painter.save();
  painter.translate(_promptBox.center());
  painter.scale(fit, fit);
  // After the scale, so the shift is in the column's own units: y = 0 is now the column's top, and
  // the ring and the text are placed downwards from there.
  painter.translate(0, -loadingColumn().height() / 2);

  // An arc that turns and breathes, like the toolkit's indeterminate progress ring.
  const double turn = 360.0 * static_cast<double>(_state.spinnerMs % kSpinnerTurnMs) / kSpinnerTurnMs;
  const double breath =
      0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(_state.spinnerMs % kSpinnerBreathMs) /
                           kSpinnerBreathMs);
  // The arc is 30 degrees long at the start of a breath and 270 at its middle.
  const double sweep = 30 + 240 * breath;
  // Inset by 1, half the pen's width, so the stroke stays inside the spinner's 28-pixel box that
  // loadingInk reports.
  const QRectF ring(-kSpinnerSize / 2 + 1, 1, kSpinnerSize - 2, kSpinnerSize - 2);
  painter.setPen(QPen(QColor::fromRgba(0xFF9575CD), 2, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // drawArc counts sixteenths of a degree anticlockwise from three o'clock. So 90 - turn starts at
  // the top and moves clockwise as turn grows, and the negative sweep runs clockwise as well.
  painter.drawArc(ring, static_cast<int>(std::lround((90 - turn) * 16)), static_cast<int>(std::lround(-sweep * 16)));

  painter.setPen(QColor::fromRgba(0xFFB39DDB));
  drawCentredLine(painter, font, _loading, QPointF(0, kSpinnerSize + kSpinnerGap + metrics.height() / 2));
  painter.restore();
}

void SplashContent::paintPrompt(QPainter& painter) const {
  // Fade-in and exit fade multiply: at 0.5 each the prompt shows at a quarter, and either one at 0
  // hides it.
  const double opacity = std::clamp(_state.promptFadeIn, 0.0, 1.0) * std::clamp(_state.buttonFade, 0.0, 1.0);
  if (opacity <= 0) return;
  const double v = _state.pressPulse;
  const QFont font = promptFont();
  const double fit = promptFit();
  painter.save();
  // setOpacity replaces the value, so the column's own fade set in paintEvent has to be multiplied
  // in.
  painter.setOpacity(painter.opacity() * opacity);
  painter.translate(_promptBox.center());
  // At full pulse this is 1.02 times the fit, the factor animatedRegion uses; the two have to
  // change together.
  painter.scale(fit * (1 + 0.02 * v), fit * (1 + 0.02 * v));
  QColor white(Qt::white);
  white.setAlphaF(static_cast<float>(0.3 * v + 0.7));
  painter.setPen(white);
  drawCentredLine(painter, font, _prompt, QPointF(0, 0));
  painter.restore();
}

// ---------------------------------------------------------------------------------------------
// Version line

namespace {

QFont badgeFont() { return bodyFont(11, QFont::Bold, 2); }
QFont versionFont() { return bodyFont(12, QFont::Normal, 0); }
const QString kDemoText = QStringLiteral("DEMO");
constexpr double kBadgePadX = 10;
constexpr double kBadgePadY = 3;
constexpr double kBadgeGap = 8;

}  // namespace

SplashVersionLine::SplashVersionLine(bool demo, QWidget* parent) : QWidget(parent), _demo(demo) {
  setObjectName(QStringLiteral("splashVersion"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QFontMetricsF badge(badgeFont());
  const QFontMetricsF version(versionFont());
  // Padding on both sides plus 2 pixels for the border, rounded up to whole pixels.
  const double badgeWidth = _demo ? std::ceil(inkWidth(badgeFont(), kDemoText) + 2 * kBadgePadX + 2) : 0;
  const double badgeHeight = _demo ? std::ceil(badge.height() + 2 * kBadgePadY + 2) : 0;
  const double versionWidth = std::ceil(version.horizontalAdvance(versionText()));
  const double height = std::max(badgeHeight, std::ceil(version.height()));
  double x = 0;
  if (_demo) {
    _badge = QRectF(0, (height - badgeHeight) / 2, badgeWidth, badgeHeight);
    x = badgeWidth + kBadgeGap;
  }
  // Badge and version are each centred in the taller one's height. Without the badge, x stays 0
  // and _badge stays empty.
  _version = QRectF(x, (height - version.height()) / 2, versionWidth, version.height());
  // sizeHint() reads both boxes, so they have to be set by now.
  resize(sizeHint());
}

QSize SplashVersionLine::sizeHint() const {
  // One pixel is added on the right as room for the last letter's soft edge.
  return QSize(static_cast<int>(std::ceil(_version.right())) + 1,
               static_cast<int>(std::ceil(std::max(_badge.bottom(), _version.bottom()))));
}

void SplashVersionLine::setFade(double opacity) { _fade = opacity; }

void SplashVersionLine::place(QSize screen) {
  // Resized first, because the move subtracts the widget's own size: 120 wide on a screen of 1280
  // puts it at x = 1144.
  resize(sizeHint());
  move(screen.width() - kEdgeMargin - width(), screen.height() - kEdgeMargin - height());
}

void SplashVersionLine::paintEvent(QPaintEvent*) {
  if (_fade <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setOpacity(std::clamp(_fade, 0.0, 1.0));
  if (_demo) {
    QColor fill = QColor::fromRgba(0xFF512DA8);
    fill.setAlphaF(0.7f);
    QColor border = QColor::fromRgba(0xFF9575CD);
    border.setAlphaF(0.5f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // Half a pixel inwards, so the 1-pixel border covers whole pixels and stays within the badge.
    painter.drawRoundedRect(_badge.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QColor::fromRgba(0xFFB39DDB));
    drawCentredLine(painter, badgeFont(), kDemoText, _badge.center());
  }
  painter.setPen(QColor::fromRgba(0xFF616161));
  painter.setFont(versionFont());
  painter.drawText(QPointF(_version.left(), _version.top() + QFontMetricsF(versionFont()).ascent()), versionText());
}

// ---------------------------------------------------------------------------------------------
// Error dialog

namespace {

constexpr int kPanelWidth = 420;

}  // namespace

// _panel is declared before the labels and the button, so it already exists when they take it as
// their parent. Qt's parent chain owns and deletes them all.
SplashErrorDialog::SplashErrorDialog(const QString& title, const QString& retry, QWidget* parent)
    : QWidget(parent),
      _panel(new QWidget(this)),
      _heading(new QLabel(title, _panel)),
      _message(new QLabel(_panel)),
      _retry(new QPushButton(retry, _panel)) {
  setObjectName(QStringLiteral("splashErrorDialog"));
  _panel->setObjectName(QStringLiteral("splashErrorPanel"));
  _heading->setObjectName(QStringLiteral("splashErrorTitle"));
  _message->setObjectName(QStringLiteral("splashErrorMessage"));
  _retry->setObjectName(QStringLiteral("splashRetryButton"));

  _heading->setFont(bodyFont(18, QFont::Bold, 0));
  _message->setFont(bodyFont(14, QFont::Normal, 0));
  _message->setWordWrap(true);
  _retry->setFont(bodyFont(14, QFont::DemiBold, 0.5));
  _retry->setFlat(true);
  _retry->setCursor(Qt::PointingHandCursor);
  QPalette text = palette();
  text.setColor(QPalette::WindowText, QColor::fromRgba(0xFFE6E0E9));
  _heading->setPalette(text);
  // setPalette took its own copy, so the one palette object can be recoloured for the message
  // without changing the heading.
  text.setColor(QPalette::WindowText, QColor::fromRgba(0xFFCAC4D0));
  _message->setPalette(text);
  QPalette button = _retry->palette();
  button.setColor(QPalette::ButtonText, QColor::fromRgba(0xFFD0BCFF));
  _retry->setPalette(button);

  auto* column = new QVBoxLayout(_panel);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(16);
  column->addWidget(_heading);
  column->addWidget(_message);
  column->addWidget(_retry, 0, Qt::AlignRight);
  _panel->setFixedWidth(kPanelWidth);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(_panel, 0, Qt::AlignCenter);
  hide();
}

void SplashErrorDialog::showError(const QString& message) {
  _message->setText(message);
  // The parent's rect(), not its geometry(): a child's position counts from the parent's own
  // corner. It is read anew at each call, so the dialog fits the parent's present size.
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  show();
  // Lifts the dialog above its sibling widgets, which would otherwise be drawn over it and take
  // the clicks.
  raise();
  _retry->setFocus();
}

QString SplashErrorDialog::messageText() const { return _message->text(); }

void SplashErrorDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0, 0, 0, 150));
  QColor border = QColor::fromRgba(0xFF9575CD);
  border.setAlphaF(0.35f);
  painter.setPen(QPen(border, 1));
  painter.setBrush(QColor::fromRgba(0xFF211F26));
  // The panel's background is drawn here, on the dialog, from the place the layout gave the panel.
  // Qt paints children after their parent, so the labels and the button appear on top.
  painter.drawRoundedRect(QRectF(_panel->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// A tap outside the message neither closes it nor reaches the splash beneath.
void SplashErrorDialog::mousePressEvent(QMouseEvent* event) { event->accept(); }

// An ignored mouse event travels on to the parent widget; the release is accepted like the press
// so that neither half gets there.
void SplashErrorDialog::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace zv::splash
