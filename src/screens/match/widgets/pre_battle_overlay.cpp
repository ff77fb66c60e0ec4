/*
 * Paints the intro before a battle: two player panels that slide and fade in on either side of a
 * "VS" divider, hold, and leave again. A timeline asks for repaints and reports the end, while
 * valuesAt turns its progress into opacity, offsets and scale. Each panel is painted in parts into
 * a cached pixmap of its side, so a frame normally just draws two pictures and the divider. The
 * heights from introColumn serve both the panel's box and the drawing inside it, and the shadow
 * helpers serve both the prefetch on resize and the painting; the two users of each must stay in
 * step.
 */
#include "screens/match/widgets/pre_battle_overlay.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/core/models/player_state.h"
#include "models/card_model.h"
#include "widgets/ai_character_portrait.h"
#include "widgets/avatar_renderer.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/temp_ribbon_painter.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// a·s clamped to [lo, hi].
double introClamped(double a, double s, double lo, double hi) { return std::clamp(a * s, lo, hi); }

// Pixel sizes are whole numbers of at least 1: 48 at scale 0.4 is 19.2 and becomes 19. The spacing
// is in absolute pixels, so callers scale it themselves.
QFont introFont(double pixelSize, bool bold, double letterSpacing = 0) {
  QFont font = viewFont(std::max(1, static_cast<int>(std::lround(pixelSize))), bold);
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

// One line of text centred (or left-aligned) in `box`, cut with an ellipsis.
void introText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
               Qt::Alignment align = Qt::AlignCenter) {
  painter.setFont(font);
  painter.setPen(color);
  const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
  drawBoxedText(painter, box, static_cast<int>(align) | Qt::TextSingleLine, shown);
}

// The width without eliding. Callers add a few pixels to it, so that introText does not cut a text
// that just fits.
double introTextWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// A card without art gets the placeholder picture. A missing card, or art whose assetPath gives
// nothing, yields a null image, for which paintPanel draws an icon on grey.
QImage introCardImage(const CardRef& card) {
  if (card == nullptr) return {};
  std::string path = PreBattleOverlay::kPlaceholderArt;
  if (card->art.has_value() && !card->art->imagePath.empty()) {
    const std::optional<std::string> safe = card->art->assetPath();
    if (!safe.has_value()) return {};
    path = *safe;
  }
  return CardArtImages::instance().assetImage(path);
}

// The heights of the panel's column at scale s, top to bottom.
struct IntroColumn {
  // The gaps between the parts are not stored here; they are counted in total and added again step
  // by step in paintPanel.
  double portrait = 0;
  double nameRow = 0;
  double cardDisplay = 0;
  // 0 without a relic. The gaps above and below it remain, so the cards and the chip are then 32·s
  // apart.
  double relic = 0;
  double chip = 0;
  double total = 0;
};

// 200 at full scale and 80 at 0.4; the floor of 60 takes hold only below a scale of 0.3.
double introCardWidth(double s) { return introClamped(200, s, 60, 200); }
double introCardNameSize(double s) { return introClamped(32, s, 12, 32); }

// Label, gap, a card of 5:7, gap and room for two lines of name, in the order the display lambda
// in paintPanel draws them. At scale 1 that is 8 + 280 + 8 + 83.2 = 379.2 plus the label. The
// label font is measured without its letter spacing, which changes widths but not the height.
double introCardDisplayHeight(double s) {
  const double w = introCardWidth(s);
  const double label = QFontMetricsF(introFont(introClamped(22, s, 10, 22), true)).height();
  return label + 8 * s + w * 7.0 / 5.0 + 8 * s + 2.6 * introCardNameSize(s);
}

// The taller of the icon and the two stacked text lines, plus 10·s of padding above and below.
double introRelicHeight(double s) {
  const double label = QFontMetricsF(introFont(introClamped(18, s, 8, 18), true)).height();
  const double name = QFontMetricsF(introFont(introClamped(28, s, 11, 28), true)).height();
  return std::max(introClamped(36, s, 14, 36), label + name) + 20 * s;
}

// Sized like the relic banner but with a single line of text: at least 44 + 20 = 64 at scale 1.
double introChipHeight(double s) {
  const double text = QFontMetricsF(introFont(introClamped(32, s, 12, 32), false)).height();
  return std::max(introClamped(44, s, 16, 44), text) + 20 * s;
}

// Any change to a part or gap here has to be repeated in paintPanel's steps of y, or the parts
// drift away from the box that panelBox sizes from this total. At scale 1 the gaps alone add 16 +
// 24 + 16 + 16 = 72.
IntroColumn introColumn(double s, bool hasRelic) {
  IntroColumn column;
  column.portrait = introClamped(240, s, 80, 240);
  column.nameRow =
      std::max(introClamped(56, s, 20, 56), QFontMetricsF(introFont(introClamped(48, s, 16, 48), true)).height());
  column.cardDisplay = introCardDisplayHeight(s);
  column.relic = hasRelic ? introRelicHeight(s) : 0;
  column.chip = introChipHeight(s);
  column.total = column.portrait + 16 * s + column.nameRow + 24 * s + column.cardDisplay + 16 * s + column.relic +
                 16 * s + column.chip;
  return column;
}

}  // namespace

// Sets up both sides once from the config: colours, then an avatar, a computer portrait or
// neither, then the card pictures. No panel is painted here; that waits for paintEvent.
PreBattleOverlay::PreBattleOverlay(FrameTicker& frames, PreBattleOverlayConfig config, std::function<void()> onComplete,
                                   QWidget* parent)
    : QWidget(parent),
      _config(std::move(config)),
      _onComplete(std::move(onComplete)),
      _timeline(
          frames, kDurationMs, [this] { update(); }, [this] { _completeOverlay(); }) {
  setObjectName(QStringLiteral("preBattleOverlay"));
  // Clicks go through the overlay to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Tells Qt not to clear the ground first, which holds because paintEvent starts by filling the
  // whole rectangle with black.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const std::array<const PlayerState*, 2> states{_config.player1State, _config.player2State};
  const std::array<QString, 2> names{_config.player1Name, _config.player2Name};
  const std::array<AIPersonalityRef, 2> personalities{_config.player1Personality, _config.player2Personality};
  const std::array<bool, 2> persons{_config.player1IsPerson, _config.player2IsPerson};
  const std::array<bool, 2> locals{_config.player1IsLocal, _config.player2IsLocal};
  for (int i = 0; i < 2; ++i) {
    Side& side = _sides[i];
    // The state, name and personality flags have to be set before showsSilhouette is asked further
    // down, since it reads them from this same entry.
    side.state = states[i];
    side.name = names[i];
    side.personality = personalities[i];
    side.isPerson = persons[i];
    side.isLeft = i == 0;
    side.color = QColor::fromRgba(i == 0 ? kSunColor : kMoonColor);
    side.second = QColor::fromRgba(i == 0 ? kSunSecondColor : kMoonSecondColor);
    // The overlay takes ownership of the avatar widget. A builder that returns null leaves the
    // side to the portrait or the silhouette.
    if (locals[i] && _config.buildLocalAvatar) side.avatar.reset(_config.buildLocalAvatar());
    if (side.avatar != nullptr) {
      // Kept off screen like the portrait below; its pictures load after the panel may have been
      // drawn, which is then drawn again.
      side.avatar->setAttribute(Qt::WA_DontShowOnScreen);
      if (auto* renderer = qobject_cast<AvatarRenderer*>(side.avatar.get()))
        connect(renderer, &AvatarRenderer::loaded, this, [this, i] { _redrawPanel(_sides[i]); });
    } else if (!showsSilhouette(i)) {
      // Kept off screen and drawn into the panel, so it fades and slides with it.
      side.portrait = std::make_unique<AICharacterPortrait>(side.personality, 240, true, frames.scheduler());
      side.portrait->setAttribute(Qt::WA_DontShowOnScreen);
    }
    // The pictures are looked up once and kept, so painting a part later does not search for them
    // again. A side without a state keeps null pictures and its panel shows no cards.
    if (side.state != nullptr) {
      side.champion = introCardImage(side.state->championCard);
      side.castle = introCardImage(side.state->castleCard);
    }
  }
}

// Completes the timeline while the members its callbacks use still exist; members are destroyed
// only after this body has run. If the end was reported before, the flag in _completeOverlay stops
// a second report.
PreBattleOverlay::~PreBattleOverlay() { _timeline.complete(); }

void PreBattleOverlay::_completeOverlay() {
  if (_completed) return;
  // The flag is set before the call, so a callback that leads back here finds the work done. The
  // function is moved out of the member first and runs from a temporary, and no member is touched
  // after it.
  _completed = true;
  if (_onComplete) std::exchange(_onComplete, nullptr)();
}

// The tighter direction decides, between 0.4 and 1. An area of 1280 by 1080 gives 0.667 from its
// width; 600 by 400 would give 0.31 and 0.37, and both are raised to 0.4.
double PreBattleOverlay::scaleFor(QSizeF area) {
  return std::min(std::clamp(area.width() / 1920.0, 0.4, 1.0), std::clamp(area.height() / 1080.0, 0.4, 1.0));
}

// Each entry is start, end and weight, and the weights of a sequence add up to 100. They divide
// the eased progress and not the time: at an eased progress of 0.05 the left slide is half done,
// at -50. The slides use the ease-out curve, which starts faster, so they settle before the
// fade-in is complete.
PreBattleValues PreBattleOverlay::valuesAt(double t) {
  const double inOut = curves::kEaseInOut.transform(std::clamp(t, 0.0, 1.0));
  const double out = curves::kEaseOut.transform(std::clamp(t, 0.0, 1.0));
  PreBattleValues values;
  values.contentOpacity = tweenSequence(inOut, {{0, 1, 10}, {1, 1, 80}, {1, 0, 10}});
  values.leftSlide = tweenSequence(out, {{-100, 0, 10}, {0, 0, 80}, {0, -100, 10}});
  values.rightSlide = tweenSequence(out, {{100, 0, 10}, {0, 0, 80}, {0, 100, 10}});
  // The VS grows past its size to 1.2 within the first 7 parts and falls back to 1.0 over the next
  // 3, just as the slides settle.
  values.vsScale = tweenSequence(out, {{0, 1.2, 7}, {1.2, 1.0, 3}, {1.0, 1.0, 80}, {1.0, 0, 10}});
  return values;
}

QString PreBattleOverlay::deckText(const PlayerState& player) {
  // Cards already in the hand count as part of the deck, so 25 in the deck and 5 in hand read
  // "Deck: 30 cards".
  return QStringLiteral("Deck: %1 cards").arg(player.deck.size() + player.hand.size());
}

// An avatar takes precedence; without one, a person or a side with no personality gets the
// silhouette. The constructor makes a portrait exactly when there is neither avatar nor
// silhouette, so a null portrait in the painting code means one of those two.
bool PreBattleOverlay::showsSilhouette(int side) const {
  const Side& entry = _sides[static_cast<std::size_t>(std::clamp(side, 0, 1))];
  return entry.avatar == nullptr && (entry.isPerson || entry.personality == nullptr);
}

// The widget stays owned by the overlay. An index outside 0 and 1 is clamped to the nearer side.
QWidget* PreBattleOverlay::localAvatar(int side) const {
  return _sides[static_cast<std::size_t>(std::clamp(side, 0, 1))].avatar.get();
}

// Dropping the pixmap makes panelReady false, so the next paint starts this panel again from its
// first part.
void PreBattleOverlay::_redrawPanel(Side& side) {
  side.panel = QPixmap();
  side.panelParts = 0;
  update();
}

double PreBattleOverlay::dividerWidth() const { return introClamped(320, scale(), 80, 320); }

// The same formula as the portrait height in introColumn; the two have to stay equal for this to
// match the square painted.
double PreBattleOverlay::portraitSide() const { return introClamped(240, scale(), 80, 240); }

void PreBattleOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), Qt::black);
  const PreBattleValues v = values();
  // Leaves before _paintedOnce is set, so fully transparent frames do not count as the first one.
  if (v.contentOpacity <= 0) return;
  const double s = scale();
  const double divider = dividerWidth();
  // What the divider leaves is halved: 1920 wide with a divider of 320 gives 800 for each side. A
  // window narrower than the divider gives 0 rather than a negative width.
  const double sideWidth = std::max(0.0, (width() - divider) / 2.0);
  painter.setOpacity(v.contentOpacity);
  const QSizeF area(sideWidth, height());
  const double pad = panelPad(s);
  // While the panels are still all but invisible, their pictures are drawn one part a frame and
  // none on the first, so that no frame pays for a whole panel (its glows, its portrait and its
  // card art each cost a frame's worth when made here); a panel not drawn whole yet is not shown.
  const bool spread = v.contentOpacity < kSpreadOpacity;
  // Starting as true uses up the first visible frame's allowance of one part.
  bool drewOne = spread && !_paintedOnce;
  _paintedOnce = true;
  // Slides are in units of the scale. At scale 1 with sides of 800 the right panel starts at 1220
  // and comes to rest at 1120.
  const double lefts[] = {v.leftSlide * s, sideWidth + divider + v.rightSlide * s};
  for (int i = 0; i < 2; ++i) {
    const Side& side = _sides[static_cast<std::size_t>(i)];
    // The left side comes first, so the right one gets no part until the left picture is whole. A
    // panel completed by this very part is shown in the same frame.
    if (spread && !panelReady(side, area)) {
      if (drewOne) continue;
      drawNextPanelPart(side, area, s);
      drewOne = true;
      if (!panelReady(side, area)) continue;
    }
    // The pixmap is larger than its area by the pad on every edge, which holds the glow, so it is
    // placed that much further up and to the left. Above the spread opacity, panelPicture first
    // draws whatever parts are still missing, all in this frame.
    painter.drawPixmap(QPointF(lefts[i] - pad, -pad), panelPicture(side, area, s));
  }
  // The divider keeps to the middle 85% of the height: for 1080 it starts at 81 and is 918 high.
  paintDivider(painter, QRectF(sideWidth, height() * 0.075, divider, height() * 0.85), s, v.vsScale);
}

const QPixmap& PreBattleOverlay::panelPicture(const Side& side, QSizeF area, double s) const {
  while (!panelReady(side, area)) drawNextPanelPart(side, area, s);
  return side.panel;
}

// A picture made for another area size counts as not ready, so a resize leads to a new one without
// being told to the cache.
bool PreBattleOverlay::panelReady(const Side& side, QSizeF area) {
  return !side.panel.isNull() && side.panelArea == area && side.panelParts == kPanelParts;
}

// Adds one part to the cached picture, which can be changed through a const Side because its cache
// fields are mutable. A missing picture, or one of another size, is first replaced by a
// transparent one and the count goes back to 0.
void PreBattleOverlay::drawNextPanelPart(const Side& side, QSizeF area, double s) const {
  const double pad = panelPad(s);
  if (side.panel.isNull() || side.panelArea != area) {
    const double ratio = devicePixelRatioF();
    const QSizeF whole(area.width() + 2 * pad, area.height() + 2 * pad);
    // Allocated in device pixels and then given the ratio, so painting goes on in logical
    // coordinates and stays sharp on dense screens.
    side.panel = QPixmap((whole * ratio).toSize());
    side.panel.setDevicePixelRatio(ratio);
    side.panel.fill(Qt::transparent);
    side.panelArea = area;
    side.panelParts = 0;
  }
  if (side.panelParts >= kPanelParts) return;
  // Each part goes over the ones before as it would in one painting: the painter's state is set
  // afresh for every part.
  QPainter painter(&side.panel);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The area is moved in by the pad to leave room for the glow. The count goes up with each call,
  // so the parts are painted in the order of their enumerator values.
  paintPanel(painter, side, QRectF(QPointF(pad, pad), area), s, static_cast<PanelPart>(side.panelParts++));
}

namespace {

double introPanelInner(double s) { return 24 * s; }
double introPanelRadius(double s) { return 48 * s; }

// These helpers hold the shadow values in one place because resizeEvent prepares the same shadows
// that paintPanel later asks for.
BoxShadow introPanelShadow(const QColor& color, double s) {
  return {.color = withAlpha(color, 0.3), .spreadRadius = 16 * s, .blurRadius = 60 * s};
}
BoxShadow introSilhouetteShadow(const QColor& color, double s) {
  return {.color = withAlpha(color, 0.4), .spreadRadius = 6 * s, .blurRadius = 32 * s};
}
BoxShadow introPortraitShadow(const QColor& color, double side) {
  return {.color = withAlpha(color, 0.4), .spreadRadius = side * 0.02, .blurRadius = side * 0.15};
}
BoxShadow introCardShadow(const QColor& color, double s) {
  return {.color = withAlpha(color, 0.3), .spreadRadius = 4 * s, .blurRadius = 20 * s};
}
BoxShadow introDiscShadow(double s) {
  return {.color = withAlpha(QColor::fromRgba(material::kRed), 0.5), .spreadRadius = 16 * s, .blurRadius = 60 * s};
}

}  // namespace

// Both panels lie against the divider: the left one is aligned to the right edge of its area, the
// right one to the left edge. In a left area 1040 wide at scale 1 the panel is 800 wide and runs
// from 224 to 1024. The height follows the column but stops at the margins, and paintPanel then
// clips what is too tall.
QRectF PreBattleOverlay::panelBox(const Side& side, const QRectF& area, double s) {
  const double margin = 16 * s;
  const IntroColumn column = introColumn(s, side.state != nullptr && side.state->relicCard != nullptr);
  const double panelWidth = std::max(0.0, std::min(800 * s, area.width() - 2 * margin));
  const double panelHeight = std::min(column.total + 2 * introPanelInner(s), area.height() - 2 * margin);
  const double left = side.isLeft ? area.right() - margin - panelWidth : area.left() + margin;
  return {left, area.center().y() - panelHeight / 2, panelWidth, panelHeight};
}

void PreBattleOverlay::resizeEvent(QResizeEvent*) {
  // The frames after the first would blur the panels' glows themselves: they are made ahead on
  // spare threads meanwhile (the divider's is drawn on the first frame, too soon to gain). The boxes of the portraits
  // and the card frames are measured here at their size only, which is all their sprites depend on unless they are
  // small.
  const double s = scale();
  const double divider = dividerWidth();
  const double sideWidth = std::max(0.0, (width() - divider) / 2.0);
  const double pad = panelPad(s);
  for (const Side& side : _sides) {
    // The area is moved in by the pad exactly as in drawNextPanelPart, so this is the box that
    // will be painted.
    const QRectF panel = panelBox(side, QRectF(QPointF(pad, pad), QSizeF(sideWidth, height())), s);
    prefetchBoxShadow(panel, introPanelRadius(s), introPanelShadow(side.color, s));
    const IntroColumn column = introColumn(s, side.state != nullptr && side.state->relicCard != nullptr);
    const QRectF portrait(0, 0, column.portrait, column.portrait);
    // The same choice of shadow and corner radius as in paintPanel; a radius changed in one place
    // only would prepare a shadow that is not the one painted.
    if (side.portrait == nullptr) {
      prefetchBoxShadow(portrait, 24 * s, introSilhouetteShadow(side.color, s));
    } else {
      prefetchBoxShadow(portrait, column.portrait * 0.1,
                        introPortraitShadow(side.portrait->primary(), column.portrait));
    }
    const double w = introCardWidth(s);
    prefetchBoxShadow(QRectF(0, 0, w, w * 7.0 / 5.0), 16 * s, introCardShadow(side.color, s));
  }
}

// Paints a single part per call but steps y through the whole column each time, so a part lands in
// its place whichever parts were painted before it.
void PreBattleOverlay::paintPanel(QPainter& painter, const Side& side, const QRectF& area, double s,
                                  PanelPart part) const {
  const double inner = introPanelInner(s);
  const bool hasRelic = side.state != nullptr && side.state->relicCard != nullptr;
  const IntroColumn column = introColumn(s, hasRelic);
  const QRectF panel = panelBox(side, area, s);
  const double radius = introPanelRadius(s);
  const double border = introClamped(6, s, 2, 6);

  // Painted without the clip set further down, since the glow lies mostly outside the panel.
  if (part == PanelPart::glow) {
    paintBoxShadow(painter, panel, radius, introPanelShadow(side.color, s));
    return;
  }
  if (part == PanelPart::face) {
    QLinearGradient fill(panel.topLeft(), panel.topRight());
    // The gradient is mirrored for the two sides, so the side's main colour is at the divider and
    // the second colour at the outer edge.
    fill.setColorAt(side.isLeft ? 0 : 1, withAlpha(side.second, 0.3));
    fill.setColorAt(side.isLeft ? 1 : 0, withAlpha(side.color, 0.2));
    QPainterPath shape;
    // Moved in by half the border, because a stroke is centred on its path; the border thus stays
    // inside the panel.
    shape.addRoundedRect(panel.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
    // The gradient is translucent, and the black below it keeps the glow from showing through the
    // face.
    painter.fillPath(shape, Qt::black);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(withAlpha(side.color, 0.5), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    return;
  }

  painter.save();
  // Keeps a column taller than the panel off the border: at scale 1 the contents end 12 px inside
  // the edge.
  painter.setClipRect(panel.adjusted(inner / 2, inner / 2, -inner / 2, -inner / 2));
  const double cx = panel.center().x();
  const double contentWidth = std::max(0.0, panel.width() - 2 * inner);
  // When panelBox had to cut the height, the difference is negative and the maximum makes it 0, so
  // the column starts at the top padding and loses its lower end to the clip.
  double y = panel.top() + inner + std::max(0.0, (panel.height() - 2 * inner - column.total) / 2);

  // 1. Portrait or silhouette.
  const QRectF portrait(cx - column.portrait / 2, y, column.portrait, column.portrait);
  if (part == PanelPart::portrait) {
    // No portrait covers two cases, the silhouette and the local avatar; both share the glow, the
    // square and its border.
    if (side.portrait == nullptr) {
      const double r = 24 * s;
      paintBoxShadow(painter, portrait, r, introSilhouetteShadow(side.color, s));
      QRadialGradient glow(portrait.center(), column.portrait / 2);
      glow.setColorAt(0, withAlpha(side.color, 0.3));
      glow.setColorAt(1, withAlpha(side.color, 0.1));
      const double b = introClamped(6, s, 2, 6);
      QPainterPath square;
      square.addRoundedRect(portrait.adjusted(b / 2, b / 2, -b / 2, -b / 2), r, r);
      painter.fillPath(square, Qt::black);
      painter.fillPath(square, glow);
      painter.setPen(QPen(side.color, b));
      painter.drawPath(square);
      if (side.avatar != nullptr) {
        // The saved avatar fills the frame inside its border.
        const QRectF inside = portrait.adjusted(b, b, -b, -b);
        // Resized on every painting of this part, as the space inside the border follows the
        // scale: 240 - 2·6 = 228 at scale 1.
        side.avatar->resize(inside.size().toSize());
        // Drawn without a window's ground: the avatar's own transparent space shows the frame.
        QPixmap picture(side.avatar->size() * devicePixelRatioF());
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        side.avatar->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QPainterPath clip;
        clip.addRoundedRect(inside, r - b, r - b);
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawPixmap(inside, picture, QRectF(picture.rect()));
        painter.restore();
      } else {
        IconFont::instance().paint(painter, "person", portrait.center(), introClamped(120, s, 40, 120), side.color);
      }
    } else {
      paintBoxShadow(painter, portrait, column.portrait * 0.1,
                     introPortraitShadow(side.portrait->primary(), column.portrait));
      // The portrait widget is built at 240 and its picture is scaled to the square, which is 96
      // at scale 0.4.
      const QPixmap picture = side.portrait->grab();
      painter.drawPixmap(portrait, picture, QRectF(picture.rect()));
    }
  }
  y += column.portrait + 16 * s;

  // 2. Name row.
  if (part == PanelPart::name) {
    const double iconSize = introClamped(56, s, 20, 56);
    const QFont font = introFont(introClamped(48, s, 16, 48), true, 2 * s);
    // The name may take what the icon and gap leave of the content width. That can be negative in
    // a very narrow panel, hence the maximum with 0 below; a name that is too long is elided.
    const double textWidth = std::min(introTextWidth(font, side.name) + 4, contentWidth - iconSize - 8 * s);
    const double rowWidth = iconSize + 8 * s + std::max(0.0, textWidth);
    const double x = cx - rowWidth / 2;
    IconFont::instance().paint(painter, side.isLeft ? "wb_sunny" : "nightlight_round",
                               QPointF(x + iconSize / 2, y + column.nameRow / 2), iconSize, side.color);
    introText(painter, QRectF(x + iconSize + 8 * s, y, std::max(0.0, textWidth), column.nameRow), side.name, font,
              side.color, Qt::AlignLeft | Qt::AlignVCenter);
  }
  y += column.nameRow + 24 * s;

  // 3. Card displays.
  {
    const double w = introCardWidth(s);
    // Wider than the card, to give the label and the name more room. At scale 1 a display is 280
    // wide, and two with their gap take 576.
    const double displayWidth = 1.4 * w;
    const bool hasCastle = side.state != nullptr && side.state->castleCard != nullptr;
    const double rowWidth = hasCastle ? 2 * displayWidth + 16 * s : displayWidth;
    double x = cx - rowWidth / 2;
    // Reads x and y by reference when called, so moving x between the two calls is what places the
    // castle beside the champion.
    auto display = [&](const QString& label, const CardRef& card, const QImage& image) {
      const QFont labelFont = introFont(introClamped(22, s, 10, 22), true, 2 * s);
      const double labelHeight = QFontMetricsF(labelFont).height();
      introText(painter, QRectF(x, y, displayWidth, labelHeight), label, labelFont, withAlpha(side.color, 0.7));
      const QRectF frame(x + (displayWidth - w) / 2, y + labelHeight + 8 * s, w, w * 7.0 / 5.0);
      paintBoxShadow(painter, frame, 16 * s, introCardShadow(side.color, s));
      const double b = introClamped(4, s, 1, 4);
      QPainterPath clip;
      // The picture and the ribbon are clipped to the rounded shape inside the border; the border
      // is drawn after the clip is lifted.
      clip.addRoundedRect(frame.adjusted(b, b, -b, -b), 12 * s, 12 * s);
      painter.save();
      painter.setClipPath(clip, Qt::IntersectClip);
      if (image.isNull()) {
        painter.fillRect(frame, QColor::fromRgba(material::kGrey800));
        IconFont::instance().paint(painter, "image", frame.center(), introClamped(96, s, 32, 96),
                                   withAlpha(side.color, 0.5));
      } else {
        drawImageCover(painter, frame, image);
        if (card != nullptr && card->art.has_value() && card->art->isTemp) TempRibbonPainter::paint(painter, frame);
      }
      painter.restore();
      QPainterPath edge;
      edge.addRoundedRect(frame.adjusted(b / 2, b / 2, -b / 2, -b / 2), 16 * s, 16 * s);
      painter.setPen(QPen(withAlpha(side.color, 0.5), b));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(edge);
      const double nameSize = introCardNameSize(s);
      const QFont nameFont = introFont(nameSize, true);
      // The same 2.6 name sizes that introCardDisplayHeight reserves, enough for the two lines at
      // most that elidedLines is asked for.
      const QRectF nameBox(x, frame.bottom() + 8 * s, displayWidth, 2.6 * nameSize);
      const QStringList lines =
          elidedLines(card != nullptr ? QString::fromStdString(card->name) : QString(), nameFont, displayWidth, 2);
      painter.setFont(nameFont);
      painter.setPen(Qt::white);
      drawBoxedText(painter, nameBox, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')));
    };
    if (side.state != nullptr) {
      if (part == PanelPart::champion) display(QStringLiteral("CHAMPION"), side.state->championCard, side.champion);
      // Moves on even when the champion belongs to another part, or the castle would be painted
      // over it.
      x += displayWidth + 16 * s;
      if (hasCastle && part == PanelPart::castle)
        display(QStringLiteral("CASTLE"), side.state->castleCard, side.castle);
    }
    y += column.cardDisplay + 16 * s;
  }

  const QColor amber = QColor::fromRgba(material::kAmber);
  // 4. Relic banner.
  if (hasRelic && part == PanelPart::relic) {
    const double iconSize = introClamped(36, s, 14, 36);
    const QFont labelFont = introFont(introClamped(18, s, 8, 18), true, 2 * s);
    const QFont nameFont = introFont(introClamped(28, s, 11, 28), true);
    const QString name = QString::fromStdString(side.state->relicCard->name);
    // The wider of the two lines sets the banner's width.
    const double textWidth =
        std::max(introTextWidth(labelFont, QStringLiteral("RELIC")), introTextWidth(nameFont, name) + 2);
    // The 40·s is the padding of 20·s at both ends. When the content width is the limit, the text
    // box shrinks by the difference and the name is elided.
    const double bannerWidth = std::min(contentWidth, iconSize + 8 * s + textWidth + 40 * s);
    const QRectF banner(cx - bannerWidth / 2, y, bannerWidth, column.relic);
    paintBoxShadow(painter, banner, 24 * s,
                   BoxShadow{.color = withAlpha(amber, 0.15), .spreadRadius = 2 * s, .blurRadius = 12 * s});
    QPainterPath box;
    // Half a pixel in, so the outline of width 1 falls within the banner.
    box.addRoundedRect(banner.adjusted(0.5, 0.5, -0.5, -0.5), 24 * s, 24 * s);
    painter.fillPath(box, withAlpha(Qt::black, 0.3));
    painter.setPen(QPen(withAlpha(amber, 0.5), 1));
    painter.drawPath(box);
    const double ix = banner.left() + 20 * s;
    IconFont::instance().paint(painter, "auto_awesome", QPointF(ix + iconSize / 2, banner.center().y()), iconSize,
                               amber);
    const double tx = ix + iconSize + 8 * s;
    const double tw = std::max(0.0, banner.right() - 20 * s - tx);
    const double labelHeight = QFontMetricsF(labelFont).height();
    const double nameHeight = QFontMetricsF(nameFont).height();
    const double ty = banner.center().y() - (labelHeight + nameHeight) / 2;
    introText(painter, QRectF(tx, ty, tw, labelHeight), QStringLiteral("RELIC"), labelFont, withAlpha(amber, 0.7),
              Qt::AlignLeft | Qt::AlignVCenter);
    introText(painter, QRectF(tx, ty + labelHeight, tw, nameHeight), name, nameFont, withAlpha(Qt::white, 0.9),
              Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Runs for every part and not just the relic's, as the deck chip below depends on it.
  if (hasRelic) y += column.relic;
  y += 16 * s;

  // 5. Deck chip.
  if (side.state != nullptr && part == PanelPart::deck) {
    const double iconSize = introClamped(44, s, 16, 44);
    const QFont font = introFont(introClamped(32, s, 12, 32), false);
    const QString text = deckText(*side.state);
    // Padding and limit work as in the relic banner, with a single line of text.
    const double chipWidth = std::min(contentWidth, iconSize + 8 * s + introTextWidth(font, text) + 2 + 40 * s);
    const QRectF chip(cx - chipWidth / 2, y, chipWidth, column.chip);
    QPainterPath box;
    box.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 24 * s, 24 * s);
    painter.fillPath(box, withAlpha(Qt::black, 0.3));
    painter.setPen(QPen(withAlpha(side.color, 0.3), 1));
    painter.drawPath(box);
    const double ix = chip.left() + 20 * s;
    IconFont::instance().paint(painter, "layers", QPointF(ix + iconSize / 2, chip.center().y()), iconSize,
                               withAlpha(side.color, 0.8));
    const double tx = ix + iconSize + 8 * s;
    introText(painter, QRectF(tx, chip.top(), std::max(0.0, chip.right() - 20 * s - tx), chip.height()), text, font,
              withAlpha(Qt::white, 0.8), Qt::AlignLeft | Qt::AlignVCenter);
  }
  painter.restore();
}

// Lays out a line, the disc and a second line around the middle of the box, then scales all three
// together by vsScale.
void PreBattleOverlay::paintDivider(QPainter& painter, const QRectF& box, double s, double vsScale) const {
  const double lineWidth = introClamped(6, s, 2, 6);
  const QFont vsFont = introFont(introClamped(80, s, 24, 80), true, 4 * s);
  const QFontMetricsF metrics(vsFont);
  const double pad = introClamped(48, s, 12, 48);
  // The larger of the text's width and height, so the text fits the round disc in both directions.
  const double disc = std::max(metrics.horizontalAdvance(QStringLiteral("VS")), metrics.height()) + 2 * pad;
  const double gap = 16 * s;
  // The two lines share what the disc and the gaps leave, up to a limit. In a box 918 high with a
  // disc of 200 at scale 1, each could be 343 and is held to 300; a box too low gives lines of
  // length 0.
  const double lineHeight = std::clamp((box.height() - disc - 2 * gap) / 2, 0.0, introClamped(300, s, 40, 300));
  const double total = 2 * lineHeight + 2 * gap + disc;
  const double cx = box.center().x();
  double y = box.center().y() - total / 2;

  painter.save();
  // Moving the origin to the box's centre and back makes the scale grow from there and not from
  // the window's corner.
  painter.translate(cx, box.center().y());
  painter.scale(vsScale, vsScale);
  painter.translate(-cx, -box.center().y());
  const QColor half = withAlpha(Qt::white, 0.5);
  auto line = [&](double top, bool down) {
    const QRectF bar(cx - lineWidth / 2, top, lineWidth, lineHeight);
    QLinearGradient g(bar.topLeft(), bar.bottomLeft());
    // Transparent at the outer end and half white from the middle to the disc; the flag turns this
    // round for the lower line.
    g.setColorAt(down ? 0 : 1, Qt::transparent);
    g.setColorAt(0.5, half);
    g.setColorAt(down ? 1 : 0, half);
    painter.fillRect(bar, g);
  };
  line(y, true);
  y += lineHeight + gap;
  const QRectF circle(cx - disc / 2, y, disc, disc);
  const double ring = introClamped(8, s, 2, 8);
  paintBoxShadow(painter, circle, disc / 2, introDiscShadow(s));
  QRadialGradient fill(circle.center(), disc / 2);
  fill.setColorAt(0, QColor::fromRgba(material::kRed700));
  fill.setColorAt(1, QColor::fromRgba(material::kRed900));
  painter.setBrush(fill);
  painter.setPen(QPen(QColor::fromRgba(material::kRed300), ring));
  painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
  const QString vs = QStringLiteral("VS");
  const double textWidth = metrics.horizontalAdvance(vs);
  // Centres the text's full height and not its baseline: with an ascent of 74 and a descent of 20
  // the baseline lies 27 below the centre, and the text reaches 47 up and 47 down.
  const QPointF baseline(cx - textWidth / 2, circle.center().y() + (metrics.ascent() - metrics.descent()) / 2);
  paintShadowedText(painter, vsFont, baseline, vs, Qt::white, withAlpha(Qt::black, 0.54), QPointF(4 * s, 4 * s), 8 * s);
  y += disc + gap;
  line(y, false);
  painter.restore();
}

}  // namespace zv
