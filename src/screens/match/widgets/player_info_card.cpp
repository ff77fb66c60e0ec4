/*
 * Shows one player on a card in the side's colour: name, portrait, hit points, pile counts and a
 * relic. PlayerInfoCardLayout::of turns the card's size into a set of rectangles, and painting,
 * child placement and the scrap tap all start from it, so what is drawn and what is hit agree. New
 * inputs pass through setInputs, which updates the child widgets and repaints the card when its
 * Look differs. Pulse events run separately: onPulse starts an animation, and onFrame feeds its
 * value to the glow and the overlay until it ends. The player pointer in the inputs is
 * dereferenced without a check, so it must never be null.
 */
#include "screens/match/widgets/player_info_card.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/core/models/player_state.h"
#include "screens/match/widgets/animated_relic_indicator.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/player_portrait_frame.h"

namespace zv {

namespace {

// Corner radius shared by the hit point badges and the scrap chip.
constexpr double kInfoCardBadgeRadius = 3;

// Rounds to whole pixels and never goes below kSmallestTextPx, so a computed size cannot shrink
// the text past that floor.
QFont infoCardFont(double pixelSize, bool bold = true) {
  return viewFont(std::max(kSmallestTextPx, static_cast<int>(std::lround(pixelSize))), bold);
}

// The signs are both measured in badgeSymbolWidth and drawn in paintBar, so a changed sign gets
// its room without further edits.
const QString kChampionSign = QStringLiteral("♔");
const QString kCastleSign = QStringLiteral("♜");

// Measuring and drawing a sign must use this same font, or the figure after it would start at the
// wrong place.
QFont badgeSymbolFont() { return infoCardFont(kSmallestTextPx, false); }

// The room a hit point badge keeps for its sign before the figure. The tiny bar has none to spare:
// its badge, the only one it shows, is the champion's by its place and colour, so it shows the figure alone.
double badgeSymbolWidth(const PlayerInfoCardLayout& layout) {
  if (layout.tinyBar) return 0;
  const QFontMetricsF metrics(badgeSymbolFont());
  // Takes the wider of the two signs, so the figure starts at the same offset in the champion and
  // the castle badge. The extra pixel parts the sign from the figure.
  return std::max(metrics.horizontalAdvance(kChampionSign), metrics.horizontalAdvance(kCastleSign)) + 1;
}

// The player's name stays readable on the smallest cards a 1280x720 window gives.
constexpr double kNamePx = 11;

// The pulse over the whole card: its border and its label chip. It takes no taps.
class InfoCardPulseOverlay final : public QWidget {
 public:
  // Lies over the whole card as its child, so without the mouse attribute it would take the
  // presses meant for the scrap badge. It reads the pulse from the card at each paint and keeps no
  // state of its own.
  explicit InfoCardPulseOverlay(PlayerInfoCard& card) : QWidget(&card), _card(card) {
    setObjectName(QStringLiteral("playerInfoCardPulse"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double v = _card.pulseValue();
    // Both ends of the run draw nothing: 0 is also the value before the first pulse.
    if (v <= 0.0 || v >= 1.0) return;
    const double intensity = std::clamp(PlayerInfoCard::pulseIntensity(v), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = _card.pulseColor();
    painter.setPen(QPen(withAlpha(color, intensity * color.alphaF()), 4));
    painter.setBrush(Qt::NoBrush);
    // The pen is 4 wide and centred on its path, so an inset of 2 keeps the whole stroke inside
    // the widget.
    painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    if (!_card.pulseLabel()) return;
    const QString label = QString::fromStdString(*_card.pulseLabel());
    const QFont font = infoCardFont(14);
    const QFontMetricsF fm(font);
    // The chip is the label plus 10 on each side and 4 above and below; the baseline further down
    // uses the same 10 and 4.
    const QSizeF chip(fm.horizontalAdvance(label) + 20, fm.height() + 8);
    const QRectF box(QPointF(width() / 2.0 - chip.width() / 2, height() / 2.0 - chip.height() / 2), chip);
    // From here the opacity fades the chip's fill, outline and text together. The border above was
    // drawn earlier and carries the intensity in its own alpha, so it is not faded twice.
    painter.setOpacity(intensity);
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(withAlpha(Qt::black, 0.55));
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    const QPointF baseline(box.left() + 10, box.top() + 4 + fm.ascent());
    paintShadowedText(painter, font, baseline, label, color, Qt::black, QPointF(0, 0), 4);
  }

 private:
  PlayerInfoCard& _card;
};

}  // namespace

// One piece of the bar and its place in card coordinates. barItems makes these for both paintBar
// and scrapBadgeRect, so a moved item moves its tap area too.
struct PlayerInfoCard::BarItem {
  enum class Kind { champion, castle, divider, deck, hand, scrap };
  Kind kind;
  QRectF rect;
};

// Picks the form by height: under 40 the name alone, from 40 to under 70 name and bar, from 70 the
// portrait. Width decides separately how full the bar is. The two small forms return early and
// leave the portrait and relic fields at their defaults, as the portrait form leaves the name
// rectangle.
PlayerInfoCardLayout PlayerInfoCardLayout::of(QSizeF size, bool hasRelic) {
  PlayerInfoCardLayout layout;
  const double w = size.width();
  const double h = size.height();
  layout.padding = h >= 100 ? 4 : 2;
  const double p = layout.padding;
  layout.tinyBar = w < 60;
  layout.showsCastle = w >= 180;
  const double barHeight = layout.tinyBar ? PlayerInfoCard::kTinyBarHeight : PlayerInfoCard::kBarHeight;
  // Clamped at zero, so a card smaller than its padding gives an empty rectangle and not one of
  // negative size.
  const QRectF inner(p, p, std::max(0.0, w - 2 * p), std::max(0.0, h - 2 * p));
  const double nameHeight = QFontMetricsF(infoCardFont(kNamePx)).height();
  if (h < 40) {
    layout.form = PlayerInfoCardForm::nameOnly;
    layout.name = inner;
    return layout;
  }
  if (h < 70) {
    layout.form = PlayerInfoCardForm::nameAndBar;
    // Name, a gap of 2 and the bar are centred as one block, so spare height is split evenly above
    // and below.
    const double top = inner.center().y() - (nameHeight + 2 + barHeight) / 2;
    layout.name = QRectF(inner.left(), top, inner.width(), nameHeight);
    layout.bar = QRectF(inner.left(), top + nameHeight + 2, inner.width(), barHeight);
    return layout;
  }
  layout.form = PlayerInfoCardForm::portrait;
  layout.showsRelic = hasRelic;
  layout.frameShowsName = h > 100;
  const double reservedBar = h >= 120 ? 32 : 24;
  const double reservedRelic = hasRelic ? AnimatedRelicIndicator::kHeight + 2 : 0;
  // The height the portrait would like. Without a relic, a card 130 high has padding 4 and
  // reserves 32 for the bar: 130 - 32 - 8 - 2 = 88.
  const double wanted = std::max(20.0, h - reservedBar - reservedRelic - 2 * p - 2);
  const double relicHeight = hasRelic ? 1 + AnimatedRelicIndicator::kHeight : 0;
  // What is left above the bar and relic: the 2 is the gap over the bar, and relicHeight includes
  // the 1 between bar and relic. The same gaps are added back when those two are placed below.
  layout.portraitRegion =
      QRectF(inner.left(), inner.top(), inner.width(), std::max(0.0, inner.height() - 2 - barHeight - relicHeight));
  // The smallest of three limits wins. The 0.75 matches the 4:3 ratio that rebuildFrame gives the
  // frame: a card 100 wide with padding 4 allows 0.75 * 92 = 69, which beats a wanted 88. The
  // region's height comes last without the floor of 20, so the portrait does not outgrow a very
  // low region.
  layout.portraitHeight =
      std::min({wanted, std::max(20.0, 0.75 * (w - 2 * p)), std::max(1.0, layout.portraitRegion.height())});
  layout.bar = QRectF(inner.left(), layout.portraitRegion.bottom() + 2, inner.width(), barHeight);
  if (hasRelic)
    layout.relic = QRectF(inner.left(), layout.bar.bottom() + 1, inner.width(), AnimatedRelicIndicator::kHeight);
  return layout;
}

// An absent unit gives a grey badge with two dashes. Otherwise the text is current hit points over
// the card's own, and the low colour starts at the threshold itself, not below it.
HpBadgeLook HpBadgeLook::of(const UnitRef& unit, int lowThreshold, QRgb color, QRgb lowColor) {
  if (!unit) {
    const QColor faint = withAlpha(Qt::white, 0.38);
    return HpBadgeLook{QStringLiteral("--"), QColor::fromRgba(PlayerInfoCard::kUnplacedGrey), faint, faint};
  }
  // A unit without a card or stats still shows its current hit points, with 0 after the slash.
  const std::int64_t cardHp = unit->card && unit->card->stats ? unit->card->stats->hp : 0;
  const QColor fill = QColor::fromRgba(unit->hp <= lowThreshold ? lowColor : color);
  return HpBadgeLook{QStringLiteral("%1/%2").arg(unit->hp).arg(cardHp), fill, Qt::white, Qt::white};
}

// Rises over the first quarter of the run and falls over the rest: 0.125 gives 0.5, 0.25 gives 1,
// and 0.625 gives 1 - 0.375 / 0.75 = 0.5.
double PlayerInfoCard::pulseIntensity(double v) { return v < 0.25 ? v / 0.25 : 1 - (v - 0.25) / 0.75; }

QString PlayerInfoCard::handText(int handCount) { return QStringLiteral("%1/%2").arg(handCount).arg(kHandLimitShown); }

// The card becomes the avatar's parent. A null `pulses` means the shared controller's feed. The
// overlay must exist before rebuildFrame and relayout, which both use it.
PlayerInfoCard::PlayerInfoCard(PlayerInfoCardInputs inputs, QWidget* avatar, FrameTicker& frames,
                               Broadcast<PlayerPulseEvent>* pulses, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)), _frames(frames), _avatar(avatar) {
  setObjectName(_inputs.isPlayer2 ? QStringLiteral("playerInfoCardP2") : QStringLiteral("playerInfoCardP1"));
  if (_avatar != nullptr) _avatar->setParent(this);
  _pulseOverlay = new InfoCardPulseOverlay(*this);
  _pulseGlow = new BoxShadowLayer(this);
  Broadcast<PlayerPulseEvent>& feed = pulses != nullptr ? *pulses : PlayerPortraitVfxController::instance().events();
  _pulseEvents = feed.listen([this](const PlayerPulseEvent& event) { onPulse(event); });
  rebuildFrame();
  relayout();
}

// Both the event feed and the frame tick hold callbacks that capture this card, so they are
// cancelled before anything they touch goes away.
PlayerInfoCard::~PlayerInfoCard() {
  _pulseEvents.cancel();
  _tick.cancel();
  delete _pulseGlow;
}

void PlayerInfoCard::setInputs(PlayerInfoCardInputs inputs) {
  // Compared before the move below, while the old inputs are still there. Only a relic that
  // appears or goes changes the layout; a swap of one relic for another is passed on to the
  // indicator further down.
  const bool relicChanged = (inputs.player->relicCard != nullptr) != (_inputs.player->relicCard != nullptr);
  _inputs = std::move(inputs);
  if (relicChanged) relayout();
  rebuildFrame();
  if (_relic != nullptr) _relic->setInputs(_inputs.player->relicCard, _inputs.relicActive);
  // The card reads its player afresh at each paint: it repaints only when that shows something else.
  if (!_wholeLook.showsWhole(look())) update();
}

// A snapshot of what paintEvent draws from the inputs. Whatever new input the card itself paints
// must be added here, or setInputs will not see it change and the old picture stays. What the
// child widgets show, such as the current turn or an active relic, goes to them directly and is
// not part of it.
PlayerInfoCard::Look PlayerInfoCard::look() const {
  const PlayerState& player = *_inputs.player;
  const HpBadgeLook champion = championBadge();
  const HpBadgeLook castle = castleBadge();
  return Look{.isPlayer2 = _inputs.isPlayer2,
              .name = player.name,
              .hasRelic = player.relicCard != nullptr,
              .championText = champion.text,
              .championFill = champion.fill,
              .championTextColor = champion.textColor,
              .championSymbolColor = champion.symbolColor,
              .castleText = castle.text,
              .castleFill = castle.fill,
              .castleTextColor = castle.textColor,
              .castleSymbolColor = castle.symbolColor,
              .deck = player.deck.size(),
              .hand = player.hand.size(),
              .scrap = player.scrapPile.size()};
}

// Takes over the new avatar, which may be null, and deletes the old one; passing the same avatar
// again does nothing. The frame was built with the old avatar, so it goes too, and rebuildFrame
// makes a new one if the card is in portrait form.
void PlayerInfoCard::setAvatar(QWidget* avatar) {
  if (avatar == _avatar) return;
  delete _frame;
  _frame = nullptr;
  delete _avatar;
  _avatar = avatar;
  if (_avatar != nullptr) _avatar->setParent(this);
  rebuildFrame();
}

// Worked out anew at each call from the present size and relic, so there is no stored layout to go
// stale.
PlayerInfoCardLayout PlayerInfoCard::cardLayout() const {
  return PlayerInfoCardLayout::of(QSizeF(size()), _inputs.player->relicCard != nullptr);
}

QColor PlayerInfoCard::sideColor() const {
  return QColor::fromRgba(_inputs.isPlayer2 ? material::kRed900 : material::kBlue900);
}

HpBadgeLook PlayerInfoCard::championBadge() const {
  return HpBadgeLook::of(_inputs.player->championUnit, kChampionLowHp, material::kGreen700, material::kRed700);
}

HpBadgeLook PlayerInfoCard::castleBadge() const {
  return HpBadgeLook::of(_inputs.player->castleUnit, kCastleLowHp, material::kBlue700, material::kOrange700);
}

// A hand of exactly kHandLimitShown is not over the limit.
bool PlayerInfoCard::handIsOverLimit() const { return static_cast<int>(_inputs.player->hand.size()) > kHandLimitShown; }

double PlayerInfoCard::pulseValue() const { return _pulseAnim ? _pulseAnim->value() : 0.0; }

// A finished animation is kept, so this goes on giving the last pulse's length until another pulse
// replaces it.
std::int64_t PlayerInfoCard::pulseDurationMs() const { return _pulseAnim ? _pulseAnim->durationMs() : kDefaultPulseMs; }

// Pulses for the other player, or while the card is hidden, are dropped and not kept for later. A
// new pulse replaces a running one and starts from the beginning with its own colour, label and
// length.
void PlayerInfoCard::onPulse(const PlayerPulseEvent& event) {
  if (event.player != _inputs.player->player || !isVisible()) return;
  _pulseColor = QColor::fromRgba(event.color);
  _pulseLabel = event.label;
  _pulseAnim = std::make_unique<AnimationDriver>(_frames.scheduler(), event.durationMs);
  _pulseAnim->forward();
  // A tick still running from an earlier pulse is kept, since its callback reads whichever
  // animation is current.
  if (!_tick.isActive()) _tick = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
  onFrame();
}

// Runs once per frame during a pulse. The shadow is cleared when the value reaches either end, so
// the last frame leaves no glow behind, and the tick is then cancelled so that an idle card costs
// no frames.
void PlayerInfoCard::onFrame() {
  const double v = pulseValue();
  const double intensity = v > 0.0 && v < 1.0 ? std::clamp(pulseIntensity(v), 0.0, 1.0) : 0.0;
  if (_pulseGlow != nullptr) {
    if (intensity > 0)
      _pulseGlow->setShadows({BoxShadow{.color = withAlpha(_pulseColor, 0.6 * intensity * _pulseColor.alphaF()),
                                        .spreadRadius = 2,
                                        .blurRadius = 16}},
                             0);
    else
      _pulseGlow->setShadows({}, 0);
  }
  _pulseOverlay->update();
  if (_pulseAnim == nullptr || !_pulseAnim->isAnimating()) _tick.cancel();
}

// Brings the tooltip and the portrait frame in line with the inputs and the size. The frame is
// made the first time the portrait form is needed; in the smaller forms it is hidden and kept for
// when the card grows again.
void PlayerInfoCard::rebuildFrame() {
  const PlayerInfoCardLayout layout = cardLayout();
  // A name cut short on the card reads whole under the pointer.
  const QString name = QString::fromStdString(layout.form == PlayerInfoCardForm::portrait && _inputs.personality
                                                  ? _inputs.personality->character.name
                                                  : _inputs.player->name);
  if (toolTip() != name) setToolTip(name);
  if (layout.form != PlayerInfoCardForm::portrait) {
    if (_frame != nullptr) _frame->hide();
    // Until a frame has been built the avatar is a direct child of the card, so it has to be
    // hidden by itself.
    if (_avatar != nullptr && _frame == nullptr) _avatar->hide();
    return;
  }
  PlayerPortraitFrameLook look{.personality = _inputs.personality,
                               .playerName = _inputs.player->name,
                               .isOpponent = _inputs.isOpponent,
                               .height = layout.portraitHeight,
                               .aspectRatio = 4.0 / 3.0,
                               .showName = layout.frameShowsName,
                               .isCurrentTurn = _inputs.isCurrentTurn,
                               .label = _inputs.label};
  if (_frame == nullptr) {
    _frame = new PlayerPortraitFrame(std::move(look), _avatar, _frames.scheduler(), this);
  } else {
    _frame->setLook(std::move(look));
  }
  // Centred in the region by the frame's own size, so this must come after the look with the new
  // height is set.
  _frame->move(static_cast<int>(std::lround(layout.portraitRegion.center().x() - _frame->width() / 2.0)),
               static_cast<int>(std::lround(layout.portraitRegion.center().y() - _frame->height() / 2.0)));
  _frame->show();
  // Qt puts a newly made child on top of its siblings, so the overlay is raised again to keep the
  // pulse above the portrait.
  _pulseOverlay->raise();
}

// Places the child widgets for the present size. The relic indicator exists only while the layout
// shows one: it is deleted and nulled otherwise, and setInputs relies on that null.
void PlayerInfoCard::relayout() {
  const PlayerInfoCardLayout layout = cardLayout();
  _pulseOverlay->setGeometry(rect());
  if (layout.showsRelic) {
    if (_relic == nullptr)
      _relic = new AnimatedRelicIndicator(_inputs.player->relicCard, _inputs.relicActive, _frames, this);
    _relic->setGeometry(layout.relic.toAlignedRect());
    _relic->show();
  } else if (_relic != nullptr) {
    delete _relic;
    _relic = nullptr;
  }
  rebuildFrame();
  _pulseOverlay->raise();
}

void PlayerInfoCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Lays out the bar from measured text, so the items move as the figures grow. The widths here must
// agree with the insets paintBar uses. An empty bar, as in the name-only form, gives no items.
std::vector<PlayerInfoCard::BarItem> PlayerInfoCard::barItems(const PlayerInfoCardLayout& layout) const {
  std::vector<BarItem> items;
  if (layout.bar.isEmpty()) return items;
  const PlayerState& player = *_inputs.player;
  // The figures, the hit points among them, are all written in one font.
  const QFontMetricsF figures(infoCardFont(kSmallestTextPx));
  const double iconSize = layout.tinyBar ? 7 : 10;
  auto hpWidth = [&](const HpBadgeLook& look) {
    // The side padding, 1 on the tiny bar and 3 otherwise, is the same that paintBar takes off
    // each side before drawing the figure.
    return badgeSymbolWidth(layout) + figures.horizontalAdvance(look.text) + 2 * (layout.tinyBar ? 1 : 3);
  };
  auto statWidth = [&](const QString& value) { return iconSize + 1 + figures.horizontalAdvance(value); };
  // One pixel above and one below the figure, matching the inset in paintBar.
  const double hpHeight = figures.height() + 2;
  if (layout.tinyBar) {
    const QRectF inner = layout.bar.adjusted(1, 1, -1, -1);
    const double championWidth = std::min(inner.width(), hpWidth(championBadge()));
    items.push_back({BarItem::Kind::champion,
                     QRectF(inner.center().x() - championWidth / 2, inner.top(), championWidth, hpHeight)});
    const double rowTop = inner.top() + hpHeight;
    const double rowHeight = std::max(0.0, inner.bottom() - rowTop);
    const double deck = statWidth(QString::number(player.deck.size()));
    const double hand = statWidth(QString::number(player.hand.size()));
    // Spare width is split into three equal gaps: with 48 inside, a deck of 20 and a hand of 19,
    // each gap is 3, so the deck starts at 3 and the hand at 26. With no room to spare the gap is
    // 0 and paintBar's clip cuts the overhang.
    const double gap = std::max(0.0, (inner.width() - deck - hand) / 3);
    items.push_back({BarItem::Kind::deck, QRectF(inner.left() + gap, rowTop, deck, rowHeight)});
    items.push_back({BarItem::Kind::hand, QRectF(inner.left() + 2 * gap + deck, rowTop, hand, rowHeight)});
    return items;
  }
  const QRectF inner = layout.bar.adjusted(2, 2, -2, -2);
  std::vector<std::pair<BarItem::Kind, double>> row;
  row.emplace_back(BarItem::Kind::champion, hpWidth(championBadge()));
  if (layout.showsCastle) row.emplace_back(BarItem::Kind::castle, hpWidth(castleBadge()));
  row.emplace_back(BarItem::Kind::divider, 1);
  row.emplace_back(BarItem::Kind::deck, statWidth(QString::number(player.deck.size())));
  row.emplace_back(BarItem::Kind::hand, statWidth(handText(static_cast<int>(player.hand.size()))));
  // Icon 10, gap 1 and padding 8 around the count. A count 12 wide makes a chip of 31; paintBar
  // takes 15 on the left and 3 on the right, which leaves 13 for the text.
  row.emplace_back(BarItem::Kind::scrap,
                   10 + 1 + figures.horizontalAdvance(QString::number(player.scrapPile.size())) + 8);
  double total = 0;
  for (const auto& entry : row) total += entry.second;
  // One gap before each item and one after the last. Six items that total 142 in a width of 170
  // leave 28 for seven gaps, 4 each.
  const double gap = std::max(0.0, (inner.width() - total) / static_cast<double>(row.size() + 1));
  double x = inner.left() + gap;
  for (const auto& [kind, width] : row) {
    double height = inner.height();
    if (kind == BarItem::Kind::divider) height = std::min(16.0, inner.height());
    if (kind == BarItem::Kind::champion || kind == BarItem::Kind::castle) height = std::min(hpHeight, inner.height());
    items.push_back({kind, QRectF(x, inner.center().y() - height / 2, width, height)});
    x += width + gap;
  }
  return items;
}

// Empty when the bar has no scrap chip, as on the tiny bar. An empty rectangle contains no point,
// so the mouse handlers then see no tap.
QRectF PlayerInfoCard::scrapBadgeRect() const {
  for (const BarItem& item : barItems(cardLayout()))
    if (item.kind == BarItem::Kind::scrap) return item.rect;
  return {};
}

void PlayerInfoCard::paintBar(QPainter& painter, const PlayerInfoCardLayout& layout) const {
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(Qt::black, 0.38));
  painter.drawRoundedRect(layout.bar, 3, 3);
  const bool tiny = layout.tinyBar;
  const PlayerState& player = *_inputs.player;
  painter.save();
  // Items that do not fit run past the bar's right end; the clip keeps them off the rest of the
  // card.
  painter.setClipRect(layout.bar);
  for (const BarItem& item : barItems(layout)) {
    switch (item.kind) {
      case BarItem::Kind::champion:
      case BarItem::Kind::castle: {
        const bool champion = item.kind == BarItem::Kind::champion;
        const HpBadgeLook look = champion ? championBadge() : castleBadge();
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.fill);
        painter.drawRoundedRect(item.rect, kInfoCardBadgeRadius, kInfoCardBadgeRadius);
        const QRectF inner = item.rect.adjusted(tiny ? 1 : 3, 1, tiny ? -1 : -3, -1);
        const double symbolWidth = badgeSymbolWidth(layout);
        if (symbolWidth > 0) {
          painter.setFont(badgeSymbolFont());
          painter.setPen(look.symbolColor);
          // The sign's line is taller than the badge; centred on it, the glyph itself stays inside.
          const double line = std::max(inner.height(), QFontMetricsF(painter.font()).height());
          drawBoxedText(painter, QRectF(inner.left(), inner.center().y() - line / 2, symbolWidth, line),
                        Qt::AlignCenter, champion ? kChampionSign : kCastleSign);
        }
        painter.setFont(infoCardFont(kSmallestTextPx));
        painter.setPen(look.textColor);
        drawBoxedText(painter, inner.adjusted(symbolWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, look.text);
        break;
      }
      case BarItem::Kind::divider:
        painter.fillRect(item.rect, withAlpha(Qt::white, 0.24));
        break;
      case BarItem::Kind::deck:
      case BarItem::Kind::hand: {
        const bool deck = item.kind == BarItem::Kind::deck;
        const bool warning = !deck && handIsOverLimit();
        const double iconSize = tiny ? 7 : 10;
        const QColor iconColor = warning ? QColor::fromRgba(kWarningColor) : withAlpha(Qt::white, 0.7);
        const QColor textColor = warning ? QColor::fromRgba(kWarningColor) : QColor(Qt::white);
        IconFont::instance().paint(painter, deck ? "style" : "pan_tool",
                                   QPointF(item.rect.left() + iconSize / 2, item.rect.center().y()), iconSize,
                                   iconColor);
        const QString value =
            deck ? QString::number(player.deck.size())
                 : (tiny ? QString::number(player.hand.size()) : handText(static_cast<int>(player.hand.size())));
        const QFont font = infoCardFont(kSmallestTextPx);
        painter.setFont(font);
        painter.setPen(textColor);
        const QRectF text = item.rect.adjusted(iconSize + 1, 0, 0, 0);
        // The text's room is just the width barItems measured, so one extra pixel keeps rounding
        // from shortening a figure that fits.
        drawBoxedText(painter, text, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(font).elidedText(value, Qt::ElideRight, text.width() + 1));
        break;
      }
      case BarItem::Kind::scrap: {
        const QRectF chip = item.rect;
        // The half-pixel inset below keeps the outline, 1 wide, within the chip's rectangle.
        painter.setPen(QPen(QColor::fromRgba(material::kOrange700), 1));
        painter.setBrush(QColor::fromRgba(material::kGrey800));
        painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kInfoCardBadgeRadius, kInfoCardBadgeRadius);
        IconFont::instance().paint(painter, "delete_outline", QPointF(chip.left() + 4 + 5, chip.center().y()), 10,
                                   QColor::fromRgba(material::kOrange400));
        painter.setFont(infoCardFont(kSmallestTextPx));
        painter.setPen(Qt::white);
        drawBoxedText(painter, chip.adjusted(4 + 10 + 1, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::number(player.scrapPile.size()));
        break;
      }
    }
  }
  painter.restore();
}

void PlayerInfoCard::paintEvent(QPaintEvent* event) {
  // Records the look along with the region painted, which setInputs later checks to decide whether
  // a repaint is needed.
  _wholeLook.painted(rect(), event->region(), look());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), sideColor());
  const PlayerInfoCardLayout layout = cardLayout();
  // Empty in the portrait form, where the name is left to the portrait frame.
  if (!layout.name.isEmpty()) {
    const QFont font = infoCardFont(kNamePx);
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawBoxedText(painter, layout.name, Qt::AlignCenter,
                  QFontMetricsF(font).elidedText(QString::fromStdString(_inputs.player->name), Qt::ElideRight,
                                                 layout.name.width()));
  }
  if (layout.form != PlayerInfoCardForm::nameOnly) paintBar(painter, layout);
}

// A press on the scrap chip is kept from the base class, which would ignore it and let it pass to
// the parent. Keeping it makes Qt send the release here too.
void PlayerInfoCard::mousePressEvent(QMouseEvent* event) {
  _scrapPressed =
      event->button() == Qt::LeftButton && _inputs.onScrapTap && scrapBadgeRect().contains(event->position());
  if (!_scrapPressed) QWidget::mousePressEvent(event);
}

// A tap needs the left button both pressed and released on the chip, so dragging off it cancels.
// The chip's place is worked out again, as its counts may have changed in between.
void PlayerInfoCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool tapped =
      _scrapPressed && event->button() == Qt::LeftButton && scrapBadgeRect().contains(event->position());
  // Cleared before the callback runs, and the card's state is not touched after it, so the
  // callback may change the card's inputs.
  _scrapPressed = false;
  if (tapped && _inputs.onScrapTap) {
    _inputs.onScrapTap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace zv
