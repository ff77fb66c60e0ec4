/*
 * Lays out and paints the match screen's centred notices, mulligan card, battle banner, targeting
 * strip, shift card and response and standby prompts, and builds the texts some of them show.
 * Geometry is worked out anew from the widget's size and content at each call, and painting and
 * hit testing draw on the same layout code, so a change to one of those sums moves the picture and
 * the tap areas together. Widgets with buttons hand their rectangles, ids and callbacks to a
 * shared base, which matches a press with its release and then runs the callback. The shift card
 * alone is animated: a frame callback repaints it until its entrance has ended.
 */
#include "screens/match/widgets/match_screen_banners.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/match/widgets/overlay_timeline.h"
#include "screens/match/widgets/ui_settings_overlay.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Rounds to a whole pixel first and then applies the floor, so a size of 11.2 becomes 11 and
// nothing falls below kSmallestTextPx. Text has to be measured with a font made by the same call
// as the one that paints it, or the boxes no longer fit.
QFont bannerFont(double pixelSize, bool bold, double spacing = 0, bool italic = false) {
  QFont font = viewFont(std::max(kSmallestTextPx, static_cast<int>(std::lround(pixelSize))), bold, italic);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// The advance takes in the font's letter spacing, so spaced headings are measured as wide as they
// are drawn.
double bannerTextWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
double bannerLineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// Draws one line and ends it with an ellipsis when the box is too narrow. The width is held at
// zero or more because callers may pass what is left between other parts. Font and pen stay set on
// the painter afterwards.
void bannerText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment align = Qt::AlignCenter) {
  painter.setFont(font);
  painter.setPen(color);
  drawBoxedText(painter, box, static_cast<int>(align) | Qt::TextSingleLine,
                QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, box.width())));
}

// A rounded card in a family's gradient with its border and glow.
BoxShadow familyCardGlow(const BannerFamily& family, double glowBlur, double glowSpread) {
  // Kept apart from the painting so that MulliganBanner::resizeEvent can ask ahead for the very
  // shadow that paintFamilyCard draws later.
  return BoxShadow{.color = withAlpha(family.main, 0.5), .spreadRadius = glowSpread, .blurRadius = glowBlur};
}

// Paints from back to front: the glow in the family's main colour, a fill running from shade700 at
// the top to shade900 at the bottom, then the border in shade300.
void paintFamilyCard(QPainter& painter, const QRectF& card, const BannerFamily& family, double radius, double border,
                     double glowBlur, double glowSpread) {
  paintBoxShadow(painter, card, radius, familyCardGlow(family, glowBlur, glowSpread));
  QLinearGradient fill(card.topLeft(), card.bottomLeft());
  fill.setColorAt(0, family.shade700);
  fill.setColorAt(1, family.shade900);
  QPainterPath shape;
  // The pen is centred on the path, so the path is drawn in by half the border: with a border of 3
  // it lies 1.5 px inside the card and the stroke covers exactly the outer 3 px.
  shape.addRoundedRect(card.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(family.shade300, border));
  // drawPath also fills with the current brush; without clearing it, a brush left by the caller
  // would cover the gradient.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

BannerFamily bannerFamily(QRgb s300, QRgb s700, QRgb s900, QRgb main) {
  return BannerFamily{QColor::fromRgba(s300), QColor::fromRgba(s700), QColor::fromRgba(s900), QColor::fromRgba(main)};
}

// A button's rounded box with its icon and label centred.
void paintBannerButton(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border,
                       double borderWidth, double radius, std::string_view icon, const QString& label,
                       const QFont& font, double iconSize, const QColor& ink) {
  QPainterPath shape;
  shape.addRoundedRect(rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), radius,
                       radius);
  painter.fillPath(shape, fill);
  // A QPen of width 0 still draws a hairline, so a button without a border has to skip the stroke
  // altogether. The targeting strip's cancel button relies on this.
  if (borderWidth > 0) {
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
  }
  // With an icon of 20 the gap is 8, so icon and gap take 1.4 times the icon size.
  // MulliganBanner::layout reserves that same 1.4 when it sizes its buttons; the two must change
  // together.
  const double gap = icon.empty() ? 0 : iconSize * 0.4;
  const double textWidth = bannerTextWidth(font, label);
  const double total = (icon.empty() ? 0 : iconSize) + gap + textWidth;
  // Icon, gap and label are centred as one group. Nothing here shrinks or clips the group, so the
  // caller has to supply a rectangle wide enough for it.
  double x = rect.center().x() - total / 2;
  if (!icon.empty()) {
    IconFont::instance().paint(painter, icon, QPointF(x + iconSize / 2, rect.center().y()), iconSize, ink);
    x += iconSize + gap;
  }
  // The 2 px beyond the measured width are slack, so that a label that just fits is not elided.
  bannerText(painter, QRectF(x, rect.top(), textWidth + 2, rect.height()), label, font, ink,
             Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace

// --- Factors ------------------------------------------------------------------------------------------

double centredBannerScale(QSizeF screen) {
  // The tighter side decides: a screen of 1200 by 630 gives min(1.0, 0.7) = 0.7. The result stays
  // between 0.5, reached at 400 px wide or 450 px high, and 1.
  return std::min(std::clamp(screen.width() / 800.0, 0.5, 1.0), std::clamp(screen.height() / 900.0, 0.5, 1.0));
}

// The strip heeds the width alone, unlike the centred banners: 600 px gives 0.75 whatever the
// height.
double targetingStripScale(double screenWidth) { return std::clamp(screenWidth / 800.0, 0.5, 1.0); }

// The bound itself counts as roomy: 599 px is compact, 600 px is not.
bool isTargetingStripCompact(double screenWidth) { return screenWidth < 600; }

// One short side is enough, so a wide but low window of 1200 by 480 also gets the compact card.
bool isMulliganBannerCompact(QSizeF screen) { return screen.width() < 500 || screen.height() < 500; }

// Works through the cases in order, and the order matters: the winner is dereferenced only after
// the first test has shown that there is one.
GameResultType gameResultTypeFor(const MatchResultSides& sides) {
  // A match without a recorded winner counts as a draw even if isDraw is not set.
  if (sides.isDraw || !sides.winner.has_value()) return GameResultType::draw;
  // With a person or a network involved the result is seen from humanPlayer's side. A local match
  // without a human has no side to lose for, so any winner there gives victory.
  if (sides.networked || sides.player1IsHuman || sides.player2IsHuman)
    return *sides.winner == sides.humanPlayer ? GameResultType::victory : GameResultType::defeat;
  return GameResultType::victory;
}

BannerFamily BannerFamily::amber() { return bannerFamily(0xFFFFD54F, 0xFFFFA000, 0xFFFF6F00, 0xFFFFC107); }
BannerFamily BannerFamily::cyan() { return bannerFamily(0xFF4DD0E1, 0xFF0097A7, 0xFF006064, 0xFF00BCD4); }
BannerFamily BannerFamily::blueGrey() { return bannerFamily(0xFF90A4AE, 0xFF455A64, 0xFF263238, 0xFF607D8B); }
BannerFamily BannerFamily::green() { return bannerFamily(0xFF81C784, 0xFF388E3C, 0xFF1B5E20, 0xFF4CAF50); }
BannerFamily BannerFamily::purple() { return bannerFamily(0xFFBA68C8, 0xFF7B1FA2, 0xFF4A148C, 0xFF9C27B0); }

// --- Banner with buttons -----------------------------------------------------------------------------------

MatchBannerWidget::MatchBannerWidget(QWidget* parent) : QWidget(parent) { setMouseTracking(false); }

// Computed at each call, so the rectangles follow the current size and content and cannot go stale
// after a resize.
std::vector<MatchBannerWidget::Button> MatchBannerWidget::buttons() const { return layoutButtons(); }

std::optional<MatchBannerWidget::Button> MatchBannerWidget::button(std::string_view id) const {
  // The loop keeps the temporary vector alive until it ends, so the matching entry can be moved
  // out instead of copied.
  for (Button& entry : layoutButtons())
    if (entry.id == id) return std::move(entry);
  return std::nullopt;
}

// Triggers a button by its id without a pointer. The action runs at once, inside this call,
// whereas a mouse release defers it; an unknown id, a disabled button or an empty callback does
// nothing.
void MatchBannerWidget::press(std::string_view id) {
  const std::optional<Button> entry = button(id);
  if (!entry || !entry->enabled || !entry->action) return;
  entry->action();
}

void MatchBannerWidget::mousePressEvent(QMouseEvent* event) {
  // Drops a press whose release never arrived, so it cannot pair with a later one.
  _pressed.reset();
  // Remembers the id and not the button, since rectangles and state are looked up again on
  // release. The loop has no early exit: were two enabled buttons to overlap, the later one would
  // win.
  for (const Button& entry : layoutButtons())
    if (entry.enabled && entry.rect.contains(event->position())) _pressed = entry.id;
  // Accepted even when no button was hit; an ignored mouse event would travel on to the parent
  // widget.
  event->accept();
}

void MatchBannerWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Takes the pending id and clears it in one step, so every way out below leaves no press behind.
  const std::optional<std::string> pressed = std::exchange(_pressed, std::nullopt);
  if (!pressed) return;
  // The button is fetched afresh because it may have moved, gone or been disabled since the press.
  // It fires only if the pointer is let go over the same button, so sliding off cancels the tap.
  const std::optional<Button> entry = button(*pressed);
  if (!entry || !entry->enabled || !entry->rect.contains(event->position()) || !entry->action) return;
  // The action may end the layer that holds this banner: it runs once the release has returned.
  QTimer::singleShot(0, this, [action = entry->action] { action(); });
}

// --- Centred banners ------------------------------------------------------------------------------------------

CenteredPhaseBanner::CenteredPhaseBanner(CenteredBannerContent content, QWidget* parent)
    : QWidget(parent), _content(std::move(content)) {
  setObjectName(QStringLiteral("centeredPhaseBanner"));
  // Some of these banners ask for a click on a tile, so clicks on the banner itself have to reach
  // what lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

namespace {

// Sizes in pixels for one screen size, shared by cardRect and paintEvent so that the measured card
// and the painted one agree.
struct CentredMetrics {
  double s, width, icon, gapIcon, title, gapTitle, subtitle, pad;
};

// The upper bounds are the full-size values; the lower ones take effect on small screens. At a
// factor of 0.5 the width would be 130 and is held at 140, the title 10 becomes 11 and the
// subtitle 7 becomes 8. Gaps and padding have no floor, so the padding of 16 does shrink to 8.
CentredMetrics centredMetrics(QSizeF screen) {
  const double s = centredBannerScale(screen);
  return CentredMetrics{s,
                        std::clamp(260 * s, 140.0, 260.0),
                        std::clamp(36 * s, 18.0, 36.0),
                        8 * s,
                        std::clamp(20 * s, 11.0, 20.0),
                        6 * s,
                        std::clamp(14 * s, 8.0, 14.0),
                        16 * s};
}

}  // namespace

// The height follows the text: up to two title lines and three subtitle lines, broken at the inner
// width. At full scale that width is 260 - 2 * 16 = 228, and the parts other than text add up to
// 32 + 36 + 8 + 6 = 82 px.
QRectF CenteredPhaseBanner::cardRect() const {
  const CentredMetrics m = centredMetrics(QSizeF(size()));
  const double inner = m.width - 2 * m.pad;
  const QFont title = bannerFont(m.title, true);
  const QFont subtitle = bannerFont(m.subtitle, false);
  const double titleHeight = elidedLines(_content.title, title, inner, 2).size() * bannerLineHeight(title);
  const double subtitleHeight = elidedLines(_content.subtitle, subtitle, inner, 3).size() * bannerLineHeight(subtitle);
  const double height = 2 * m.pad + m.icon + m.gapIcon + titleHeight + m.gapTitle + subtitleHeight;
  // The local height hides the widget's own, hence this->height(). In a widget 900 px high a card
  // of 150 starts at 450 - 75 = 375.
  return QRectF(width() / 2.0 - m.width / 2, height / -2 + this->height() / 2.0, m.width, height);
}

// Walks down the card in the order in which cardRect adds up its parts. A gap changed in one has
// to change in the other, or the text leaves its padding.
void CenteredPhaseBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const CentredMetrics m = centredMetrics(QSizeF(size()));
  const QRectF card = cardRect();
  paintFamilyCard(painter, card, _content.family, 16 * m.s, std::clamp(2 * m.s, 1.0, 2.0), 20 * m.s, 3 * m.s);
  const double inner = m.width - 2 * m.pad;
  double y = card.top() + m.pad;
  IconFont::instance().paint(painter, _content.icon, QPointF(card.center().x(), y + m.icon / 2), m.icon, Qt::white);
  y += m.icon + m.gapIcon;
  const QFont title = bannerFont(m.title, true);
  // Same font, width and line limit as in cardRect, so the lines drawn are the ones that were
  // counted for the height.
  const QStringList titleLines = elidedLines(_content.title, title, inner, 2);
  painter.setFont(title);
  painter.setPen(Qt::white);
  const double titleHeight = titleLines.size() * bannerLineHeight(title);
  // The lines are already broken and elided, so they are joined with line feeds and drawn without
  // a wrapping flag.
  drawBoxedText(painter, QRectF(card.left() + m.pad, y, inner, titleHeight), Qt::AlignHCenter | Qt::AlignTop,
                titleLines.join(QLatin1Char('\n')));
  y += titleHeight + m.gapTitle;
  const QFont subtitle = bannerFont(m.subtitle, false);
  const QStringList subtitleLines = elidedLines(_content.subtitle, subtitle, inner, 3);
  painter.setFont(subtitle);
  painter.setPen(withAlpha(Qt::white, 0.85));
  drawBoxedText(painter, QRectF(card.left() + m.pad, y, inner, subtitleLines.size() * bannerLineHeight(subtitle)),
                Qt::AlignHCenter | Qt::AlignTop, subtitleLines.join(QLatin1Char('\n')));
}

// Waiting outranks the rest: while it is set, placingChampion is not looked at. After that the
// champion's text comes first, and the castle's is what remains.
CenteredBannerContent setupBannerContent(bool waitingForRemote, bool placingChampion) {
  if (waitingForRemote)
    return {BannerFamily::blueGrey(), "hourglass_empty", QStringLiteral("Waiting for Opponent"),
            QStringLiteral("Opponent is placing their units...")};
  if (placingChampion)
    return {BannerFamily::cyan(), "star", QStringLiteral("Place Your CHAMPION"),
            QStringLiteral("Click a tile in your base (any hero unit)")};
  return {BannerFamily::amber(), "castle", QStringLiteral("Place Your CASTLE"),
          QStringLiteral("Click a tile in your back row")};
}

// Shares its colours and hourglass with the waiting notice above; both texts arrive ready made.
CenteredBannerContent remoteActingBannerContent(const QString& title, const QString& message) {
  return {BannerFamily::blueGrey(), "hourglass_empty", title, message};
}

CenteredBannerContent unitPlacementBannerContent(const QString& cardName) {
  return {BannerFamily::green(), "location_on", QStringLiteral("Place %1").arg(cardName),
          QStringLiteral("Click a tile in your deployment zone")};
}

// --- Mulligan ------------------------------------------------------------------------------------------------

struct MulliganBanner::Layout {
  // The factor that the sizes below are derived from, taken from scale().
  double s = 1;
  bool compact = false;
  QRectF card;
  // Stays 0 in the compact card, which paints no icon and reserves no room for one.
  double icon = 0;
  double titleSize = 0;
  double subtitleSize = 0;
  double pad = 0;
  // Left as an empty rectangle while waiting, when the card has no buttons.
  QRectF keep;
  // Unset while waiting and once the mulligan has been used. A mulligan that cannot be afforded
  // still has its rectangle.
  std::optional<QRectF> mulligan;
  QFont buttonFont;
  double buttonIcon = 0;
};

namespace {

// The resize handler and paintEvent both take the colours from here, and the radius and glow from
// the helpers below. If one of them used other values, the shadow made ahead would not be the one
// painted.
BannerFamily mulliganFamily(const MulliganBannerState& state) {
  return state.waiting ? BannerFamily::blueGrey() : BannerFamily::purple();
}
double mulliganCardRadius(double s) { return std::clamp(20 * s, 10.0, 20.0); }
double mulliganGlowBlur(double s) { return 25 * s; }
double mulliganGlowSpread(double s) { return 5 * s; }

}  // namespace

MulliganBanner::MulliganBanner(MulliganBannerState state, QWidget* parent)
    : MatchBannerWidget(parent), _state(std::move(state)) {
  setObjectName(QStringLiteral("mulliganBanner"));
}

// Title and subtitle are measured by layout() and painted by paintEvent, so both read them through
// these methods.
QString MulliganBanner::title() const {
  return _state.waiting ? QStringLiteral("Waiting for Opponent") : QStringLiteral("Mulligan Phase");
}

QString MulliganBanner::subtitle() const {
  return _state.waiting ? QStringLiteral("Opponent is reviewing their hand...")
                        : QString::fromUtf8("Review hand \u2022 1\u26A1 to redraw");
}

// The one source of the card's geometry: cardRect, inputArea, layoutButtons, resizeEvent and
// paintEvent all call it. It first measures the content, then caps the card to the widget, and
// places the buttons last, since they hang from the capped card.
MulliganBanner::Layout MulliganBanner::layout() const {
  Layout l;
  l.s = scale();
  l.compact = isCompact();
  const double s = l.s;
  l.icon = l.compact ? 0 : std::clamp(48 * s, 20.0, 48.0);
  l.titleSize = std::clamp(28 * s, 14.0, 28.0);
  l.subtitleSize = std::clamp(16 * s, 10.0, 16.0);
  l.pad = std::clamp(28 * s, 12.0, 28.0);
  l.buttonFont = bannerFont(std::clamp(16 * s, 10.0, 16.0), true, 1);
  l.buttonIcon = std::clamp(20 * s, 12.0, 20.0);
  const double gap = std::clamp(24 * s, 8.0, 24.0);
  const double buttonHeight = std::clamp(48 * s, 28.0, 48.0);
  const double buttonPadX = std::clamp(24 * s, 10.0, 24.0);
  const QString keepLabel = QStringLiteral("KEEP HAND");
  const QString mulliganLabel = QString::fromUtf8("MULLIGAN (1\u26A1)");
  // Label, icon and gap plus padding on both sides. The 1.4 is the icon with the gap of 0.4 icons
  // that paintBannerButton puts after it.
  const auto buttonWidth = [&](const QString& label) {
    return bannerTextWidth(l.buttonFont, label) + l.buttonIcon * 1.4 + 2 * buttonPadX;
  };
  // Once used, the second button vanishes, and its width and gap drop out of the sums below.
  const bool showMulligan = !_state.mulliganUsed;
  const double keepWidth = buttonWidth(keepLabel);
  const double mulliganWidth = showMulligan ? buttonWidth(mulliganLabel) : 0;

  const QFont titleFont = bannerFont(l.titleSize, true);
  const QFont subtitleFont = bannerFont(l.subtitleSize, false);
  double contentWidth = std::max(bannerTextWidth(titleFont, title()), bannerTextWidth(subtitleFont, subtitle()));
  double buttonsHeight = 0;
  if (!_state.waiting) {
    // The compact card stacks its buttons, so the wider one counts for the width and both count
    // for the height. At a factor of 0.5 the button height is held at 28 and the gap is 12, which
    // gives 2 * 28 + 6 = 62. Otherwise they stand side by side and the widths add up.
    if (l.compact) {
      contentWidth = std::max({contentWidth, keepWidth, mulliganWidth});
      buttonsHeight = showMulligan ? 2 * buttonHeight + gap / 2 : buttonHeight;
    } else {
      contentWidth = std::max(contentWidth, keepWidth + (showMulligan ? gap + mulliganWidth : 0));
      buttonsHeight = buttonHeight;
    }
  }
  // These steps are the ones paintEvent takes down the card: padding, icon and its gap, title, 8 *
  // s, subtitle. Changing one side alone shifts the text against the buttons.
  double height = l.pad + (l.compact ? 0 : l.icon + 12 * s) + bannerLineHeight(titleFont) + 8 * s +
                  bannerLineHeight(subtitleFont) + l.pad;
  if (!_state.waiting) height += (l.compact ? 12 * s : 28 * s) + buttonsHeight;
  // The card takes at most 90% of the widget's width and 80% of its height. On a narrow widget the
  // title and subtitle are then elided to the inner width.
  const double cardWidth = std::min(contentWidth + 2 * l.pad + 4, width() * 0.9);
  const double cardHeight = std::min(height, this->height() * 0.8);
  l.card = QRectF(width() / 2.0 - cardWidth / 2, this->height() / 2.0 - cardHeight / 2, cardWidth, cardHeight);
  if (!_state.waiting) {
    // Measured up from the bottom of the card, so the buttons keep their padding below even when
    // the height has been capped.
    const double top = l.card.bottom() - l.pad - buttonsHeight;
    const double cx = l.card.center().x();
    if (l.compact) {
      // Both stacked buttons share the width of the wider one, held within the card's padding.
      const double w = std::min(std::max(keepWidth, mulliganWidth), cardWidth - 2 * l.pad);
      l.keep = QRectF(cx - w / 2, top, w, buttonHeight);
      if (showMulligan) l.mulligan = QRectF(cx - w / 2, top + buttonHeight + gap / 2, w, buttonHeight);
    } else {
      // The pair is centred as a group. With the mulligan gone, the total is the keep button alone
      // and it moves to the middle.
      const double total = keepWidth + (showMulligan ? gap + mulliganWidth : 0);
      l.keep = QRectF(cx - total / 2, top, keepWidth, buttonHeight);
      if (showMulligan) l.mulligan = QRectF(l.keep.right() + gap, top, mulliganWidth, buttonHeight);
    }
  }
  return l;
}

QRectF MulliganBanner::cardRect() const { return layout().card; }

QRect MulliganBanner::inputArea() const {
  // The glow reaches its blur and spread beyond the card.
  const double glow = 30 * scale();
  // Blur 25 * s and spread 5 * s make the margin of 30 * s, so those helpers and this number
  // belong together. toAlignedRect rounds outwards, which keeps the edge pixels of the glow.
  return layout().card.adjusted(-glow, -glow, glow, glow).toAlignedRect();
}

void MulliganBanner::resizeEvent(QResizeEvent* event) {
  MatchBannerWidget::resizeEvent(event);
  // The mask limits both painting and mouse input to the card and its glow, so clicks elsewhere
  // reach the widgets beneath although this widget may cover a larger area.
  setMask(QRegion(inputArea()));
  // The card's glow is the banner's costliest part of its first paint: made ahead once its size is known.
  const Layout l = layout();
  // Uses the same rectangle, radius and glow as paintEvent; the work done ahead is of use only
  // while they match.
  prefetchBoxShadow(l.card, mulliganCardRadius(l.s),
                    familyCardGlow(mulliganFamily(_state), mulliganGlowBlur(l.s), mulliganGlowSpread(l.s)));
}

// Waiting leaves nothing to press. A mulligan that cannot be afforded keeps its place as a
// disabled button, so the card does not change shape, while a used one is left out.
std::vector<MatchBannerWidget::Button> MulliganBanner::layoutButtons() const {
  if (_state.waiting) return {};
  const Layout l = layout();
  std::vector<Button> result;
  result.push_back(Button{kKeepHand, l.keep, true, _state.onKeepHand});
  if (l.mulligan) result.push_back(Button{kMulligan, *l.mulligan, _state.affordable, _state.onMulligan});
  return result;
}

void MulliganBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Layout l = layout();
  const double s = l.s;
  const BannerFamily family = mulliganFamily(_state);
  const double border = std::clamp(3 * s, 1.5, 3.0);
  paintFamilyCard(painter, l.card, family, mulliganCardRadius(s), border, mulliganGlowBlur(s), mulliganGlowSpread(s));
  painter.save();
  // Set after the card is painted, because the glow lies outside the card and would be cut off.
  // From here on, whatever does not fit a capped card ends at its edge.
  painter.setClipRect(l.card);
  double y = l.card.top() + l.pad;
  const double inner = l.card.width() - 2 * l.pad;
  if (!l.compact) {
    IconFont::instance().paint(painter, _state.waiting ? "hourglass_empty" : "style",
                               QPointF(l.card.center().x(), y + l.icon / 2), l.icon, Qt::white);
    y += l.icon + 12 * s;
  }
  const QFont titleFont = bannerFont(l.titleSize, true);
  bannerText(painter, QRectF(l.card.left() + l.pad, y, inner, bannerLineHeight(titleFont)), title(), titleFont,
             Qt::white);
  y += bannerLineHeight(titleFont) + 8 * s;
  const QFont subtitleFont = bannerFont(l.subtitleSize, false);
  bannerText(painter, QRectF(l.card.left() + l.pad, y, inner, bannerLineHeight(subtitleFont)), subtitle(), subtitleFont,
             withAlpha(Qt::white, 0.85));
  if (!_state.waiting) {
    const double radius = std::clamp(12 * s, 6.0, 12.0);
    paintBannerButton(painter, l.keep, QColor(0xFF43A047), QColor(0xFF81C784), border, radius, "check_circle",
                      QStringLiteral("KEEP HAND"), l.buttonFont, l.buttonIcon, Qt::white);
    if (l.mulligan) {
      // Chooses colours only; the button is actually disabled in layoutButtons, from the same
      // flag.
      const bool on = _state.affordable;
      paintBannerButton(painter, *l.mulligan, on ? QColor(0xFF673AB7) : QColor(0xFF616161),
                        on ? QColor(0xFF9575CD) : QColor(0xFF9E9E9E), border, radius, "refresh",
                        QString::fromUtf8("MULLIGAN (1\u26A1)"), l.buttonFont, l.buttonIcon,
                        on ? QColor(Qt::white) : withAlpha(Qt::white, 0.6));
    }
  }
  painter.restore();
}

// --- Battle phase banner ---------------------------------------------------------------------------------------

namespace {

// Fixed sizes, independent of the screen. They are functions so that sizeHint measures with the
// same fonts that paintEvent uses.
QFont battleHeadlineFont() { return bannerFont(11, false, 1); }
QFont battleNameFont() { return bannerFont(15, true); }
QFont battleChipFont() { return bannerFont(12, true); }

}  // namespace

BattlePhaseBanner::BattlePhaseBanner(BattleBannerContent content, QWidget* parent)
    : QWidget(parent), _content(std::move(content)) {
  setObjectName(QStringLiteral("battlePhaseBanner"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The index is printed as given, with nothing added to it.
QString BattlePhaseBanner::headline() const {
  return QStringLiteral("BATTLE PHASE (%1/%2)").arg(_content.index).arg(_content.count);
}

// Adds up from left to right what paintEvent draws: 14 (4 of margin and 10 of padding), the icon
// of 18, a gap of 8, the text column, a gap of 12, the chips and the room at the right. A unit
// name counts for at most 260 px and is elided beyond that, while the headline is never cut short.
QSize BattlePhaseBanner::sizeHint() const {
  const double column = std::max(bannerTextWidth(battleHeadlineFont(), headline()),
                                 std::min(260.0, bannerTextWidth(battleNameFont(), _content.unitName)));
  // Each chip has 8 px on both sides of its text, hence the 16; the 6 is the gap between two
  // chips.
  double chips = 16 + bannerTextWidth(battleChipFont(), _content.ownerChip);
  if (!_content.hidden)
    chips += 6 + 16 + bannerTextWidth(battleChipFont(), QStringLiteral("SPD %1").arg(_content.speed));
  const double width = 14 + 18 + 8 + column + 12 + chips + 14 + 8;
  const double height = 10 + bannerLineHeight(battleHeadlineFont()) + bannerLineHeight(battleNameFont()) + 10 + 8;
  // Rounded up so that a fraction of a pixel never costs the last letter.
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// Picks a corner of the screen by the unit's row and column, clear of the hand area and the action
// panel, and then steps aside for the settings button. The result is in the coordinates of the
// given screen size.
QRect BattlePhaseBanner::placement(QSize screen, QSize size, Position unit, int handAreaFlex, int gameAreaFlex,
                                   int actionPanelWidth) {
  // Holds the divisor at 1 or more. With both shares at 0 the quotient is 0 and the gap below
  // falls back to its minimum of 60.
  const double flexTotal = std::max(1, handAreaFlex + gameAreaFlex);
  const int bottomGap =
      static_cast<int>(std::lround(std::clamp(screen.height() * handAreaFlex / flexTotal, 60.0, 200.0)));
  // Rows up to 7 put the banner above the hand area, rows from 8 at the top. On a screen 900 px
  // high with shares 1 and 4 the gap is 900 * 1 / 5 = 180, so a banner of 60 starts at 900 - 180 -
  // 60 = 660.
  const int top = unit.row < 8 ? screen.height() - bottomGap - size.height() : 8;
  // Columns from 8 give the left edge, lower ones the place beside the action panel. With a width
  // of 1600, a panel of 300 and a banner of 400 that is 1600 - 300 - 8 - 400 = 892.
  const int left = unit.col > 7 ? 8 : screen.width() - actionPanelWidth - 8 - size.width();
  QRect place(left, top, size.width(), size.height());
  // The layout settings button stands in the body's upper left corner, over every layer.
  constexpr QRect kButton = UISettingsButton::kPlace;
  // QRect::right() is the last pixel inside the rectangle, so 1 leads just past the button and 8
  // more make the gap. Only the left edge moves; the height chosen above stays.
  if (place.intersects(kButton)) place.moveLeft(kButton.right() + 1 + 8);
  return place;
}

void BattlePhaseBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The margins leave room for the shadow within the widget, with more below than above. sizeHint
  // counts the same 4 + 4 and 2 + 6.
  const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
  paintBoxShadow(painter, box, 8, BoxShadow{.color = withAlpha(Qt::black, 0.5), .spreadRadius = 2, .blurRadius = 8});
  const QColor fill = _content.own ? QColor(0xFF1565C0) : QColor(0xFFC62828);
  const QColor border = _content.own ? QColor(0xFF64B5F6) : QColor(0xFFE57373);
  QPainterPath shape;
  shape.addRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(border, 2));
  painter.drawPath(shape);
  double x = box.left() + 10;
  IconFont::instance().paint(painter, "bolt", QPointF(x + 9, box.center().y()), 18, QColor(0xFFFFC107));
  x += 18 + 8;
  const QFont headlineFont = battleHeadlineFont();
  const QFont nameFont = battleNameFont();
  // The same formula as in sizeHint; if they differed, the chips would start somewhere other than
  // where the width allowed for them.
  const double column = std::max(bannerTextWidth(headlineFont, headline()),
                                 std::min(260.0, bannerTextWidth(nameFont, _content.unitName)));
  const double textTop = box.center().y() - (bannerLineHeight(headlineFont) + bannerLineHeight(nameFont)) / 2;
  bannerText(painter, QRectF(x, textTop, column + 2, bannerLineHeight(headlineFont)), headline(), headlineFont,
             withAlpha(Qt::white, 0.7), Qt::AlignLeft | Qt::AlignVCenter);
  bannerText(painter, QRectF(x, textTop + bannerLineHeight(headlineFont), column + 2, bannerLineHeight(nameFont)),
             _content.unitName, nameFont, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
  x += column + 12;
  const QFont chipFont = battleChipFont();
  const double chipHeight = bannerLineHeight(chipFont) + 6;
  // Draws a chip at x and then moves x past it, so the order of the calls is the order on screen.
  auto chip = [&](const QString& text, const QColor& background) {
    const double w = bannerTextWidth(chipFont, text) + 16;
    const QRectF r(x, box.center().y() - chipHeight / 2, w, chipHeight);
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    painter.fillPath(path, background);
    bannerText(painter, r, text, chipFont, Qt::white);
    x += w + 6;
  };
  chip(_content.ownerChip, withAlpha(Qt::black, 0.35));
  // A hidden unit's speed is not revealed, and sizeHint leaves out the room for it under the same
  // condition.
  if (!_content.hidden) chip(QStringLiteral("SPD %1").arg(_content.speed), QColor(0xFFFF8F00));
}

// --- Targeting strips ---------------------------------------------------------------------------------------------

TargetingStripContent spellTargetingStripContent(const QString& spellName, int validTargets,
                                                 std::function<void()> onCancel) {
  // The prefix ends in a space because text() simply joins it to the name. An empty onCancel is
  // allowed: the button is still drawn, but pressing it does nothing.
  return {"gps_fixed", QStringLiteral("TARGETING: "), spellName, validTargets, std::move(onCancel)};
}

TargetingStripContent battleAbilityStripContent(const QString& unitCardName, int validTargets,
                                                std::function<void()> onCancel) {
  return {"auto_awesome", QStringLiteral("BATTLE ABILITY: "), unitCardName, validTargets, std::move(onCancel)};
}

namespace {

struct StripMetrics {
  double t, icon, iconGap, text, padX, padY, height;
};

// At a screen width of 640 the factor is 0.8: icon 16, text 11.2, which bannerFont rounds to 11,
// and 6.4 px of padding above and below.
StripMetrics stripMetrics(double screenWidth) {
  const double t = targetingStripScale(screenWidth);
  StripMetrics m{t,
                 std::clamp(20 * t, 12.0, 20.0),
                 std::clamp(8 * t, 4.0, 8.0),
                 std::clamp(14 * t, 9.0, 14.0),
                 std::clamp(16 * t, 6.0, 16.0),
                 std::clamp(8 * t, 4.0, 8.0),
                 0};
  // The height comes last, since it depends on the sizes above: the taller of the icon and the
  // text line with 6 px to spare, plus the padding.
  const double line = std::max(m.icon, bannerLineHeight(bannerFont(m.text, true)) + 6);
  m.height = line + 2 * m.padY;
  return m;
}

}  // namespace

// The screen's width sets the scale, while the strip's own width sets where its right end lies;
// the two need not be equal.
TargetingStrip::TargetingStrip(TargetingStripContent content, double screenWidth, QWidget* parent)
    : MatchBannerWidget(parent), _content(std::move(content)), _screenWidth(screenWidth) {
  setObjectName(QStringLiteral("targetingStrip"));
}

// The compact strip drops the prefix and leaves its room to the name.
QString TargetingStrip::text() const { return isCompact() ? _content.name : _content.prefix + _content.name; }

std::optional<QString> TargetingStrip::badgeText() const {
  if (isCompact()) return std::nullopt;
  return QStringLiteral("%1 valid").arg(_content.validCount);
}

QString TargetingStrip::cancelLabel() const { return isCompact() ? QStringLiteral("X") : QStringLiteral("CANCEL"); }

// The bar is rounded up before the fixed parts are added: 36.4 px gives 37 + 2 + 8 = 47.
int TargetingStrip::heightFor(double screenWidth) {
  // The bottom border and the shadow below it.
  return static_cast<int>(std::ceil(stripMetrics(screenWidth).height)) + 2 + 8;
}

std::vector<MatchBannerWidget::Button> TargetingStrip::layoutButtons() const {
  const StripMetrics m = stripMetrics(_screenWidth);
  const QFont font = bannerFont(m.text, true);
  // The compact X gets 12 px around it. The full label gets icon + 20: at an icon of 20 that is 40
  // px, of which paintBannerButton uses 18 for the smaller icon and 7.2 for its gap, leaving the
  // rest as padding.
  const double labelWidth = bannerTextWidth(font, cancelLabel()) + (isCompact() ? 12 : m.icon + 20);
  const QRectF cancel(width() - m.padX - labelWidth, m.padY, labelWidth, m.height - 2 * m.padY);
  // Always exactly one entry, which paintEvent counts on when it takes front().
  return {Button{kCancel, cancel, true, _content.onCancel}};
}

void TargetingStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StripMetrics m = stripMetrics(_screenWidth);
  // The bar fills only the upper part of the widget; the border line and the shadow lie in the
  // pixels that heightFor adds below it.
  const QRectF strip(0, 0, width(), m.height);
  paintBoxShadow(painter, strip.adjusted(0, 0, 0, 2), 0,
                 BoxShadow{.color = withAlpha(QColor(0xFF9C27B0), 0.5), .blurRadius = 8, .offset = QPointF(0, 2)});
  QLinearGradient fill(strip.topLeft(), strip.topRight());
  fill.setColorAt(0, QColor(0xFF7B1FA2));
  fill.setColorAt(1, QColor(0xFF4A148C));
  painter.fillRect(strip, fill);
  painter.fillRect(QRectF(0, strip.bottom(), width(), 2), QColor(0xFFBA68C8));

  const QFont font = bannerFont(m.text, true);
  double x = m.padX;
  const double cy = strip.center().y();
  IconFont::instance().paint(painter, _content.icon, QPointF(x + m.icon / 2, cy), m.icon, Qt::white);
  x += m.icon + m.iconGap;
  const Button cancel = layoutButtons().front();
  // The strip is filled from both ends: the icon from the left, then the cancel button and the
  // badge from the right. This edge moves left with each part, and the text gets what remains.
  double right = cancel.rect.left() - m.iconGap;
  if (const std::optional<QString> badge = badgeText()) {
    // Two pixels smaller than the text, but at least 9: on a screen 600 px wide the text is 10.5,
    // so 8.5 is raised to 9.
    const QFont badgeFont = bannerFont(std::max(9.0, m.text - 2), true);
    const double w = bannerTextWidth(badgeFont, *badge) + 14;
    const double h = bannerLineHeight(badgeFont) + 4;
    const QRectF badgeRect(right - w, cy - h / 2, w, h);
    QPainterPath path;
    path.addRoundedRect(badgeRect, 6, 6);
    painter.fillPath(path, QColor(0xFFFFA000));
    bannerText(painter, badgeRect, *badge, badgeFont, Qt::white);
    right = badgeRect.left() - m.iconGap;
  }
  // With no room left the difference turns negative and is held at 0, which leaves the text out
  // instead of giving it an inverted box.
  bannerText(painter, QRectF(x, strip.top(), std::max(0.0, right - x), strip.height()), text(), font, Qt::white,
             Qt::AlignLeft | Qt::AlignVCenter);
  const QColor ink = withAlpha(Qt::white, 0.7);
  if (isCompact()) {
    bannerText(painter, cancel.rect, cancelLabel(), font, ink);
  } else {
    // Transparent colours and a border of 0 leave just the icon and the label visible; the
    // button's rectangle still takes taps.
    paintBannerButton(painter, cancel.rect, Qt::transparent, Qt::transparent, 0, 4, "close", cancelLabel(), font,
                      m.icon * 0.9, ink);
  }
}

// --- The shift ----------------------------------------------------------------------------------------------------

namespace {

// Corner, spread and blur serve the shadow made ahead, the one painted and the repaint bounds, so
// they are changed here and not at each use.
constexpr double kShiftCorner = 24;
constexpr double kShiftShadowSpread = 15;
constexpr double kShiftShadowBlur = 40;

QColor shiftMainColor(bool isSun) { return QColor(isSun ? 0xFFFFC107 : 0xFF3F51B5); }

BoxShadow shiftShadow(bool isSun) {
  return {.color = withAlpha(shiftMainColor(isSun), 0.6),
          .spreadRadius = kShiftShadowSpread,
          .blurRadius = kShiftShadowBlur};
}

}  // namespace

ZephynShiftOverlay::ZephynShiftOverlay(FrameTicker& frames, bool isSun, int turnNumber, QWidget* parent)
    : QWidget(parent), _isSun(isSun), _turnNumber(turnNumber), _entrance(frames.scheduler(), kEntranceMs) {
  setObjectName(QStringLiteral("zephynShiftOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Its glow is made ahead on a spare thread while the card waits for its first frame.
  prefetchBoxShadow(cardRect(), kShiftCorner, shiftShadow(_isSun));
  // The entrance starts with construction, not with the first time the overlay is shown.
  _entrance.forward();
  // Asks for a repaint at each tick and ends itself once the entrance has finished. The update
  // comes before the test, so the tick that finds the animation over still has the final state
  // painted.
  _frame = frames.addFrameCallback([this](std::int64_t) {
    update(paintedBounds());
    if (!_entrance.isAnimating()) _frame.cancel();
  });
}

// The callback holds a bare pointer to this overlay, so it has to be cancelled before the object
// is gone.
ZephynShiftOverlay::~ZephynShiftOverlay() { _frame.cancel(); }

QString ZephynShiftOverlay::headline() { return QString::fromUtf8("\u2726 ZEPHYN SHIFT \u2726"); }

QString ZephynShiftOverlay::phaseTitle() const {
  return _isSun ? QStringLiteral("SUN PHASE") : QStringLiteral("MOON PHASE");
}

// Six turns make a cycle: turns 1 to 6 give 1, turn 7 gives (7 - 1) / 6 + 1 = 2, turn 13 gives 3.
// Turn numbers below 1 are treated as 1.
QString ZephynShiftOverlay::cycleText() const {
  return QStringLiteral("Cycle %1 begins").arg((std::max(1, _turnNumber) - 1) / 6 + 1);
}

namespace {

// The three fonts are shared by cardRect and paintEvent, so the measured lines match the painted
// ones, letter spacing included.
QFont shiftHeadFont() { return bannerFont(16, true, 4); }
QFont shiftTitleFont() { return bannerFont(36, true, 6); }
QFont shiftCycleFont() { return bannerFont(18, false, 0, true); }

}  // namespace

// The card's size comes from its texts and fonts alone; the widget's size only decides where its
// centre lies. That is why the constructor can ask for the shadow before the overlay has been laid
// out. The 120 and 80 are paddings of 60 at each side and 40 above and below.
QRectF ZephynShiftOverlay::cardRect() const {
  const QFont headFont = shiftHeadFont();
  const QFont titleFont = shiftTitleFont();
  const QFont cycleFont = shiftCycleFont();
  const double contentWidth = std::max({bannerTextWidth(headFont, headline()), bannerTextWidth(titleFont, phaseTitle()),
                                        bannerTextWidth(cycleFont, cycleText())});
  const double contentHeight =
      bannerLineHeight(headFont) + 16 + 80 + 16 + bannerLineHeight(titleFont) + 12 + bannerLineHeight(cycleFont);
  return {width() / 2.0 - (contentWidth + 120) / 2, height() / 2.0 - (contentHeight + 80) / 2, contentWidth + 120,
          contentHeight + 80};
}

// Taken at scale 1.0, the largest the entrance reaches, so one rectangle serves for the smaller
// cards of the earlier frames as well.
QRect ZephynShiftOverlay::paintedBounds() const {
  return overlayPanelBounds(cardRect(), 1.0, kShiftShadowSpread, kShiftShadowBlur);
}

void ZephynShiftOverlay::paintEvent(QPaintEvent*) {
  // Drives both opacity and size: at 0.5 the card is half opaque and drawn at 0.5 + 0.5 * 0.5 =
  // 75% of its size.
  const double v = std::clamp(entrance(), 0.0, 1.0);
  if (v <= 0) return;
  QPainter painter(this);
  // Nothing is drawn past the card's box, and clipped to that one rectangle the card comes out the
  // same however the region repainted about it is cut.
  painter.setClipRect(paintedBounds());
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor s200(_isSun ? 0xFFFFE082 : 0xFF9FA8DA);
  const QColor s300(_isSun ? 0xFFFFD54F : 0xFF7986CB);
  const QColor s700(_isSun ? 0xFFFFA000 : 0xFF303F9F);
  const QColor s900(_isSun ? 0xFFFF6F00 : 0xFF1A237E);

  const QFont headFont = shiftHeadFont();
  const QFont titleFont = shiftTitleFont();
  const QFont cycleFont = shiftCycleFont();
  const QRectF card = cardRect();
  // Takes off the side paddings that cardRect added, which gives back the width of the widest
  // text.
  const double contentWidth = card.width() - 120;

  painter.setOpacity(v);
  // Moves the origin to the card's centre, scales, and moves it back; without this the card would
  // grow out of the widget's top left corner. The clip was set before, so it stays in unscaled
  // coordinates.
  painter.translate(card.center());
  painter.scale(0.5 + 0.5 * v, 0.5 + 0.5 * v);
  painter.translate(-card.center());
  paintBoxShadow(painter, card, kShiftCorner, shiftShadow(_isSun));
  // The radius is half the longer side. Points farther from the centre, such as the corners, keep
  // the last colour.
  QRadialGradient fill(card.center(), std::max(card.width(), card.height()) / 2);
  fill.setColorAt(0, withAlpha(s300, 0.9));
  fill.setColorAt(0.6, withAlpha(s700, 0.9));
  fill.setColorAt(1, withAlpha(s900, 0.9));
  QPainterPath shape;
  shape.addRoundedRect(card.adjusted(2, 2, -2, -2), 24, 24);
  painter.fillPath(shape, fill);
  painter.setPen(QPen(s200, 4));
  painter.drawPath(shape);

  // Half of the vertical padding in cardRect; the 60 below is half of the horizontal one. The
  // steps of y that follow repeat the terms of contentHeight.
  double y = card.top() + 40;
  const double left = card.left() + 60;
  bannerText(painter, QRectF(left, y, contentWidth, bannerLineHeight(headFont)), headline(), headFont,
             withAlpha(Qt::white, 0.9));
  y += bannerLineHeight(headFont) + 16;
  const QPointF iconCentre(card.center().x(), y + 40);
  // The halo's radius of 60 reaches 20 px past the icon of 80. It is painted before the icon and
  // the title, so both lie on top of it, and it fades to the same colour at zero alpha.
  QRadialGradient halo(iconCentre, 60);
  halo.setColorAt(0, withAlpha(s200, 0.6));
  halo.setColorAt(1, withAlpha(s200, 0));
  // The border's pen is still set and would draw a ring around the halo.
  painter.setPen(Qt::NoPen);
  painter.setBrush(halo);
  painter.drawEllipse(iconCentre, 60, 60);
  IconFont::instance().paint(painter, _isSun ? "wb_sunny" : "nightlight_round", iconCentre, 80, Qt::white);
  y += 80 + 16;
  bannerText(painter, QRectF(left, y, contentWidth, bannerLineHeight(titleFont)), phaseTitle(), titleFont, Qt::white);
  y += bannerLineHeight(titleFont) + 12;
  bannerText(painter, QRectF(left, y, contentWidth, bannerLineHeight(cycleFont)), cycleText(), cycleFont,
             withAlpha(Qt::white, 0.85));
}

// --- Response and standby prompts --------------------------------------------------------------------------------

namespace {

// Shared by both prompts, for their size hints, button rectangles and painting alike. A button of
// 30 in a row of 40 leaves 5 px above and below it.
constexpr double kPromptPad = 14;
constexpr double kPromptRowHeight = 40;
constexpr double kPromptButtonWidth = 104;
constexpr double kPromptButtonHeight = 30;

QFont promptTitleFont() { return bannerFont(15, true, 1); }
QFont promptBodyFont() { return bannerFont(13, false); }
QFont promptButtonFont() { return bannerFont(13, true, 1); }

// The dark shadow goes first, so the card's own purple glow lies over it.
void paintPromptCard(QPainter& painter, const QRectF& card) {
  paintBoxShadow(painter, card, 12, BoxShadow{.color = withAlpha(Qt::black, 0.5), .spreadRadius = 2, .blurRadius = 10});
  paintFamilyCard(painter, card, BannerFamily::purple(), 12, 2, 14, 2);
}

}  // namespace

// The number is the offer's position in the content, so an id is valid only for the list the
// prompt was made with.
std::string ResponsePrompt::activateId(int index) { return "activate_" + std::to_string(index); }

ResponsePrompt::ResponsePrompt(ResponsePromptContent content, QWidget* parent)
    : MatchBannerWidget(parent), _content(std::move(content)) {
  setObjectName(QStringLiteral("responsePrompt"));
}

// The fixed parts come to 14 + 8 + 8 + 30 + 14 = 74, so two offers need 74 + 80 px and the title
// line. The last 8 px lie below the card and hold its shadow; layoutButtons and paintEvent take
// them off again.
QSize ResponsePrompt::sizeHint() const {
  const double height = kPromptPad + bannerLineHeight(promptTitleFont()) + 8 +
                        static_cast<double>(_content.offers.size()) * kPromptRowHeight + 8 + kPromptButtonHeight +
                        kPromptPad;
  return QSize(kWidth, static_cast<int>(std::ceil(height)) + 8);
}

// One button per offer in the order of the list, then the pass button. paintEvent depends on this:
// it finds an offer's button by index and the pass button at the back.
std::vector<MatchBannerWidget::Button> ResponsePrompt::layoutButtons() const {
  std::vector<Button> result;
  const QRectF card = QRectF(rect()).adjusted(4, 0, -4, -8);
  double y = card.top() + kPromptPad + bannerLineHeight(promptTitleFont()) + 8;
  for (int i = 0; i < static_cast<int>(_content.offers.size()); ++i) {
    const QRectF activate(card.right() - kPromptPad - kPromptButtonWidth,
                          y + (kPromptRowHeight - kPromptButtonHeight) / 2, kPromptButtonWidth, kPromptButtonHeight);
    // Captures its own copies of the callback and the index. The wrapper is never empty itself, so
    // the base's test for a missing action does not help here and the callback has to be tested
    // inside.
    result.push_back(Button{activateId(i), activate, true, [onActivate = _content.onActivate, i] {
                              if (onActivate) onActivate(i);
                            }});
    y += kPromptRowHeight;
  }
  y += 8;
  result.push_back(
      Button{kPass, QRectF(card.right() - kPromptPad - kPromptButtonWidth, y, kPromptButtonWidth, kPromptButtonHeight),
             true, _content.onPass});
  return result;
}

void ResponsePrompt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(4, 0, -4, -8);
  paintPromptCard(painter, card);
  const QFont title = promptTitleFont();
  const double inner = card.width() - 2 * kPromptPad;
  double y = card.top() + kPromptPad;
  IconFont::instance().paint(painter, "flash_on",
                             QPointF(card.left() + kPromptPad + 9, y + bannerLineHeight(title) / 2), 18,
                             QColor(0xFFFFC107));
  // Starts 24 px in, clear of the icon of 18, and falls back to a fixed heading when the content
  // has none.
  bannerText(painter, QRectF(card.left() + kPromptPad + 24, y, inner - 24, bannerLineHeight(title)),
             _content.heading.isEmpty() ? QStringLiteral("RESPONSE WINDOW") : _content.heading, title, Qt::white,
             Qt::AlignLeft | Qt::AlignVCenter);
  y += bannerLineHeight(title) + 8;
  const std::vector<Button> hits = layoutButtons();
  const QFont body = promptBodyFont();
  const QFont bold = bannerFont(13, true);
  for (std::size_t i = 0; i < _content.offers.size(); ++i) {
    const ResponseOfferView& offer = _content.offers[i];
    // Stops 10 px short of the button, so a long card or effect name is elided before it reaches
    // it.
    const double textWidth = inner - kPromptButtonWidth - 10;
    // The name takes the upper half of the row and the effect the lower one.
    const double half = kPromptRowHeight / 2;
    bannerText(painter, QRectF(card.left() + kPromptPad, y + 2, textWidth, half - 2), offer.cardName, bold, Qt::white,
               Qt::AlignLeft | Qt::AlignVCenter);
    bannerText(painter, QRectF(card.left() + kPromptPad, y + half, textWidth, half - 2), offer.effectName, body,
               withAlpha(Qt::white, 0.8), Qt::AlignLeft | Qt::AlignVCenter);
    paintBannerButton(painter, hits[i].rect, QColor(0xFF43A047), QColor(0xFF81C784), 1.5, 6, "bolt",
                      QStringLiteral("ACTIVATE"), promptButtonFont(), 14, Qt::white);
    y += kPromptRowHeight;
  }
  // The last entry is the pass button; it is there even when there are no offers.
  paintBannerButton(painter, hits.back().rect, QColor(0xFF616161), QColor(0xFF9E9E9E), 1.5, 6, "close",
                    QStringLiteral("PASS"), promptButtonFont(), 14, Qt::white);
}

StandbyPrompt::StandbyPrompt(std::function<void()> onContinue, QWidget* parent)
    : MatchBannerWidget(parent), _onContinue(std::move(onContinue)) {
  setObjectName(QStringLiteral("standbyPrompt"));
}

// Title, one line of text and one button with the paddings, as wide as the response prompt. No gap
// is counted between title and text, and paintEvent leaves none.
QSize StandbyPrompt::sizeHint() const {
  return QSize(ResponsePrompt::kWidth,
               static_cast<int>(std::ceil(2 * kPromptPad + bannerLineHeight(promptTitleFont()) +
                                          bannerLineHeight(promptBodyFont()) + 8 + kPromptButtonHeight)) +
                   8);
}

// The button hangs from the bottom right corner of the card, so its place does not depend on the
// text lines above. Its width is 104 + 16 = 120.
std::vector<MatchBannerWidget::Button> StandbyPrompt::layoutButtons() const {
  const QRectF card = QRectF(rect()).adjusted(4, 0, -4, -8);
  const double w = kPromptButtonWidth + 16;
  return {Button{
      kContinue,
      QRectF(card.right() - kPromptPad - w, card.bottom() - kPromptPad - kPromptButtonHeight, w, kPromptButtonHeight),
      true, _onContinue}};
}

void StandbyPrompt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(4, 0, -4, -8);
  paintPromptCard(painter, card);
  const QFont title = promptTitleFont();
  const QFont body = promptBodyFont();
  const double inner = card.width() - 2 * kPromptPad;
  double y = card.top() + kPromptPad;
  IconFont::instance().paint(painter, "hourglass_empty",
                             QPointF(card.left() + kPromptPad + 9, y + bannerLineHeight(title) / 2), 18, Qt::white);
  bannerText(painter, QRectF(card.left() + kPromptPad + 24, y, inner - 24, bannerLineHeight(title)),
             QStringLiteral("STANDBY PHASE"), title, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
  y += bannerLineHeight(title);
  bannerText(painter, QRectF(card.left() + kPromptPad, y, inner, bannerLineHeight(body)),
             QStringLiteral("Use your standby effects, then continue."), body, withAlpha(Qt::white, 0.85),
             Qt::AlignLeft | Qt::AlignVCenter);
  // The prompt has exactly one button, and painting it from the layout keeps the picture on the
  // area that takes the tap.
  const Button proceed = layoutButtons().front();
  paintBannerButton(painter, proceed.rect, QColor(0xFF43A047), QColor(0xFF81C784), 1.5, 6, "check_circle",
                    QStringLiteral("CONTINUE"), promptButtonFont(), 14, Qt::white);
}

}  // namespace zv
