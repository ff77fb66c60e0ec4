/*
 * Lays out, paints and takes taps for one player's row of socket slots. Data flows down:
 * SocketZones stores its inputs, relayout() sizes the row through SocketZonesMetrics::of, and
 * socketSlotInputs narrows both to the inputs of one SocketSlotView. The state, border and tap
 * action are derived from those slot inputs alone, so painting and tapping follow the same rules.
 * Taps flow back up through callbacks that already carry the slot index or card. A slot view also
 * runs a flash for an arriving card and a severance for a departed one, both driven by one frame
 * callback.
 */
#include "screens/match/widgets/socket_zones.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/developer_checkout.h"
#include "core/platform/file_system.h"
#include "game/core/models/player_state.h"
#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "screens/match/widgets/painting/zephyn_severance_painter.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Vertical space for the header line. The height budget in SocketZonesMetrics::of, the row's top
// in relayout() and the header box in paintEvent() all use it, so they stay in step.
constexpr double kSocketHeaderSpace = 15;
constexpr double kSocketMargin = 2;
constexpr double kSocketGap = 2;

QColor socketSide900(bool isPlayer2) { return QColor::fromRgba(isPlayer2 ? material::kRed900 : material::kBlue900); }
QColor socketSide700(bool isPlayer2) { return QColor::fromRgba(isPlayer2 ? material::kRed700 : material::kBlue700); }

// Rounds to a whole pixel size and never goes below kSmallestTextPx, so a smaller request still
// gives readable text.
QFont socketFont(double pixelSize, bool bold = true) {
  return viewFont(std::max(kSmallestTextPx, static_cast<int>(std::lround(pixelSize))), bold);
}

// A card without a socketConfig is neither trigger nor continuous; computeSocketState then shows
// it as passive if it is a socket at all.
bool socketIsTrigger(const CardModel& card) { return card.socketConfig && card.socketConfig->oneShot; }
bool socketIsContinuous(const CardModel& card) { return card.socketConfig && !card.socketConfig->oneShot; }

// A one-shot socket card is left out unless it also counts as a unit, spell or item: it is
// switched on and off in its slot instead of being cast from it.
bool socketCastableKind(const CardModel& card) {
  return card.isUnit() || card.type == "spell" || card.isItem() || socketIsContinuous(card);
}

// The type icon of a slot without art.
std::string_view socketTypeIcon(const CardModel& card) {
  if (card.isUnit()) return "person";
  if (card.type == "spell") return "auto_fix_high";
  // Must come before the isSocket() test, which would give a continuous socket the bolt as well.
  if (socketIsContinuous(card)) return "all_inclusive";
  if (card.isSocket()) return "bolt";
  return "help_outline";
}

// Any karma other than "white" or "black" falls back to grey.
QColor socketKarmaColor(const std::string& karma) {
  if (karma == "white") return QColor::fromRgba(material::kAmber);
  if (karma == "black") return QColor::fromRgba(0xFF673AB7);
  return QColor::fromRgba(material::kGrey);
}

}  // namespace

// --- Zone layout ------------------------------------------------------------------------------------

SocketZonesMetrics SocketZonesMetrics::of(double width, std::optional<double> height) {
  // Fits five slots into the width, then shrinks them if the height is too small, keeping the
  // 1:1.4 shape where the minimum sizes allow. Example for 300 x 90: spacing 3, w = (300 - 16) / 5
  // = 56.8, wanted height 79.5, but the limit is 90 - 39 = 51, so h = 51 and w = 51 / 1.4 = 36.4.
  SocketZonesMetrics m;
  m.spacing = width < 100 ? 1 : (width < 200 ? 2 : 3);
  m.shortHeader = width < 200;
  double w = std::clamp((width - (4 * m.spacing + 4)) / 5, 8.0, 70.0);
  // Without a height the limit is the wanted height itself, so only the width decides the size.
  double limit = 1.4 * w;
  if (height) {
    const double header = width < 80 ? 0 : kSocketHeaderSpace;
    limit = std::max(10.0, *height - (header + 4 + 18 + 2));
  }
  // The upper bound is raised to at least 10 because std::clamp needs its low bound not to exceed
  // its high one.
  double h = std::clamp(1.4 * w, 10.0, std::max(10.0, limit));
  // The width follows the reduced height but stops at 8, so the smallest slot is 8 x 10 and
  // slightly wider than the usual shape.
  if (h < 1.4 * w) w = std::clamp(h / 1.4, 8.0, w);
  m.slotWidth = w;
  m.slotHeight = h;
  // Too narrow for anything wins over every height rule. Otherwise a height below 16 leaves just
  // the count, and below 29, or a width under 80, just the row; in the remaining cases the form
  // keeps its default.
  if (width < 30) {
    m.form = SocketZonesForm::nothing;
  } else if (height) {
    const double a = *height - 4;
    if (a < 12)
      m.form = SocketZonesForm::countOnly;
    else if (a < 25 || width < 80)
      m.form = SocketZonesForm::rowOnly;
  }
  return m;
}

// --- Slot state -------------------------------------------------------------------------------------

SocketState computeSocketState(const SocketSlotInputs& slot) {
  SocketState state;
  const SocketedCard* socketed = slot.socketedCard.get();
  // A socketed entry that holds no card counts as empty, the same test the slot view and
  // socketSlotInputs use.
  if (socketed == nullptr || !socketed->card) {
    state.kind = SocketStateKind::empty;
    state.background = withAlpha(socketSide900(slot.isPlayer2), 0.3);
    state.icon = "add";
    return state;
  }
  // An opponent's face-down card returns before state.card is filled, so details, art, casting and
  // viewing are all ruled out for it further on.
  if (slot.isOpponent && !socketed->isFaceUp) {
    state.kind = SocketStateKind::hidden;
    state.background = withAlpha(QColor::fromRgba(material::kGrey800), 0.6);
    state.icon = "help";
    return state;
  }
  const CardModel& card = *socketed->card;
  state.card = socketed->card;
  state.isFaceUp = socketed->isFaceUp;
  state.isEnabled = socketed->isEnabled;
  const bool trigger = socketIsTrigger(card);
  if (!card.isSocket()) {
    state.kind = SocketStateKind::notSocket;
    state.background = QColor::fromRgba(material::kGrey800);
    state.icon = "help_outline";
    state.statusColor = QColor::fromRgba(material::kGrey);
  } else if (socketIsContinuous(card) && socketed->isFaceUp) {
    state.kind = SocketStateKind::continuousActive;
    state.background = withAlpha(QColor::fromRgba(material::kCyan900), 0.6);
    state.icon = "all_inclusive";
    state.statusColor = QColor::fromRgba(material::kCyan);
  } else if (!trigger) {
    // Reached by a face-down continuous socket and by a socket card without a configuration.
    state.kind = SocketStateKind::passive;
    state.background = QColor::fromRgba(material::kGrey800);
    state.icon = "memory";
    state.statusColor = QColor::fromRgba(material::kGrey);
  } else if (!socketed->isEnabled) {
    // Checked before the cooldown: a trigger that is both switched off and cooling down shows as
    // disabled.
    state.kind = SocketStateKind::disabled;
    state.background = withAlpha(QColor::fromRgba(material::kRed900), 0.4);
    state.icon = "block";
    state.statusColor = QColor::fromRgba(material::kRed);
  } else if (socketed->isInCooldown) {
    state.kind = SocketStateKind::cooldown;
    state.background = withAlpha(QColor::fromRgba(material::kGrey700), 0.5);
    state.icon = "hourglass_bottom";
    state.statusColor = QColor::fromRgba(material::kGrey400);
  } else {
    state.kind = SocketStateKind::ready;
    state.background = withAlpha(QColor::fromRgba(material::kAmber900), 0.5);
    state.icon = "bolt";
    state.statusColor = QColor::fromRgba(material::kAmber);
  }
  // The switch is offered to the owner alone, for a face-down trigger in the main phase of the
  // current turn. Disabled and cooling triggers keep it, so a disabled one can be switched on
  // again.
  state.showToggle =
      !slot.isOpponent && trigger && !socketed->isFaceUp && slot.phase == GamePhase::mainPhase && slot.isCurrentTurn;
  return state;
}

// Says whether a tap may start a cast, leaving the cost aside. An empty or hidden slot has no
// state.card and fails at once.
bool canInteractForCast(const SocketSlotInputs& slot) {
  const SocketState state = computeSocketState(slot);
  if (!state.card) return false;
  return socketCastableKind(*state.card) && !state.isFaceUp && !slot.isOpponent && slot.phase == GamePhase::mainPhase &&
         slot.isCurrentTurn;
}

// Adds the cost to canInteractForCast, whose success guarantees the card dereferenced here. It
// drives only the green border: a card with cost 4 at flow 3 loses the highlight, yet a tap on it
// still yields the cast action.
bool isCastableNow(const SocketSlotInputs& slot) {
  if (!canInteractForCast(slot)) return false;
  const std::int64_t cost = slot.effectiveCost ? *slot.effectiveCost : slot.socketedCard->card->cost;
  return slot.currentFlow >= cost;
}

// The first match wins: selected target, valid target, empty, castable, then the plain state
// colour. `state` must be the one computed from the same `slot`. Only the two target cases set a
// background, which paintFace prefers over the state's own.
SocketBorder computeSocketBorder(const SocketSlotInputs& slot, const SocketState& state) {
  // Must precede the valid-target test, since a chosen slot of a dual selection can still be
  // listed as a valid target and would otherwise stay red.
  if (slot.isSelectedTarget) {
    const QColor green = QColor::fromRgba(material::kGreen);
    return SocketBorder{
        green, 2, {BoxShadow{withAlpha(green, 0.6), 2, 8}}, withAlpha(QColor::fromRgba(material::kGreen900), 0.5)};
  }
  if (slot.isValidTarget) {
    const QColor red = QColor::fromRgba(material::kRed);
    return SocketBorder{
        red, 2, {BoxShadow{withAlpha(red, 0.6), 2, 8}}, withAlpha(QColor::fromRgba(material::kRed900), 0.4)};
  }
  if (state.kind == SocketStateKind::empty) {
    // An empty slot is highlighted exactly when a tap on it would do something.
    if (slot.onTap)
      return SocketBorder{QColor::fromRgba(material::kCyan400),
                          1.5,
                          {BoxShadow{withAlpha(QColor::fromRgba(material::kCyan), 0.2), 0, 4}}};
    return SocketBorder{socketSide700(slot.isPlayer2), 1, {}};
  }
  if (isCastableNow(slot))
    return SocketBorder{QColor::fromRgba(material::kGreen400),
                        1.5,
                        {BoxShadow{withAlpha(QColor::fromRgba(material::kGreen), 0.3), 0, 4}}};
  return SocketBorder{withAlpha(state.statusColor.value_or(socketSide700(slot.isPlayer2)), 0.7), 1, {}};
}

// Chooses what a tap on the face does and returns an action only if a callback for it is set, so
// tapFace() can call without checking again.
SocketTapAction socketTapAction(const SocketSlotInputs& slot) {
  if (slot.isValidTarget || slot.isSelectedTarget)
    return slot.onCardTap || slot.onTap ? SocketTapAction::target : SocketTapAction::none;
  const SocketState state = computeSocketState(slot);
  if (state.kind == SocketStateKind::empty) return slot.onTap ? SocketTapAction::emptySlot : SocketTapAction::none;
  // A castable card without a cast callback does nothing rather than falling through to viewing.
  // That is the case while targeting is on, when socketSlotInputs wires no cast callback.
  if (canInteractForCast(slot)) return slot.onCastTap ? SocketTapAction::cast : SocketTapAction::none;
  const bool viewable = state.card && (state.isFaceUp || !slot.isOpponent);
  if (viewable && slot.onCardTap) return SocketTapAction::viewCard;
  return SocketTapAction::none;
}

// Narrows the zone's inputs to slot `index`, which must be a valid index into the player's
// socketSlots; zone.player must not be null. The callbacks are copied into the lambdas, so these
// do not depend on `zone` staying alive.
SocketSlotInputs socketSlotInputs(const SocketZonesInputs& zone, int index, double width, double height) {
  SocketSlotInputs slot;
  const PlayerState& player = *zone.player;
  slot.socketedCard = player.socketSlots[static_cast<std::size_t>(index)];
  slot.slotIndex = index;
  slot.isOpponent = zone.isOpponent;
  slot.isPlayer2 = zone.isPlayer2;
  slot.phase = zone.phase;
  slot.isCurrentTurn = zone.isCurrentTurn;
  slot.currentFlow = player.flow;
  slot.width = width;
  slot.height = height;
  const bool occupied = slot.socketedCard != nullptr && slot.socketedCard->card != nullptr;
  // Without a game state the effective cost stays unset and isCastableNow falls back to the card's
  // own cost.
  if (occupied && zone.state != nullptr)
    slot.effectiveCost = zone.state->getEffectiveCost(*slot.socketedCard->card, player.player);
  const bool singleTarget = zone.isSocketTargeting && zone.socketTargetSlots.contains(index);
  const bool dualTarget = zone.isDualSocketTargeting && zone.dualTargetSlots.contains(index);
  std::function<void()> targetTap;
  // Single targeting takes precedence: a slot that is in both target sets reports to
  // onSocketTargetTap, and if that is unset it gets no target callback at all.
  if (singleTarget && zone.onSocketTargetTap)
    targetTap = [callback = zone.onSocketTargetTap, index] { callback(index); };
  else if (!singleTarget && dualTarget && zone.onDualSocketTap)
    targetTap = [callback = zone.onDualSocketTap, index] { callback(index); };
  if (singleTarget || dualTarget) {
    // Both callbacks get the same function because a target slot may be empty or occupied.
    slot.onTap = targetTap;
    slot.onCardTap = targetTap;
  } else {
    if (!occupied && !zone.isOpponent && zone.onSlotTap)
      slot.onTap = [callback = zone.onSlotTap, index] { callback(index); };
    // Set for an opponent's face-down card too; socketTapAction is what keeps such a card from
    // being viewed.
    if (occupied && zone.onCardTap)
      slot.onCardTap = [callback = zone.onCardTap, card = slot.socketedCard->card, name = player.name] {
        callback(card, name);
      };
  }
  // Casting and toggling are off in every slot while a target is being chosen, not just in the
  // target slots.
  const bool targeting = zone.isSocketTargeting || zone.isDualSocketTargeting;
  if (occupied && !zone.isOpponent && !targeting) {
    if (zone.onCastTap)
      slot.onCastTap = [callback = zone.onCastTap, index](const QRect& rect) { callback(index, rect); };
    if (zone.onToggleEnabled) slot.onToggleEnabled = [callback = zone.onToggleEnabled, index] { callback(index); };
  }
  slot.isValidTarget = singleTarget || dualTarget;
  slot.isSelectedTarget = zone.isDualSocketTargeting && zone.dualSelectedSlots.contains(index);
  return slot;
}

// --- The zone ---------------------------------------------------------------------------------------

SocketZones::SocketZones(SocketZonesInputs inputs, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)), _frames(frames) {
  setObjectName(_inputs.isPlayer2 ? QStringLiteral("socketZonesP2") : QStringLiteral("socketZonesP1"));
  const SocketZonesMetrics m = metrics();
  for (int i = 0; i < kSlotCount; ++i)
    _slots[static_cast<std::size_t>(i)] =
        new SocketSlotView(socketSlotInputs(_inputs, i, m.slotWidth, m.slotHeight), _frames, this);
  relayout();
}

SocketZones::~SocketZones() = default;

// relayout() comes first because it passes the new inputs on to the slots, which decide for
// themselves whether to repaint.
void SocketZones::setInputs(SocketZonesInputs inputs) {
  _inputs = std::move(inputs);
  relayout();
  // The zone reads its player afresh at each paint: it repaints only when that shows something else.
  if (!_wholeShown.showsWhole(shown())) update();
}

// The text paintEvent() would draw, empty when it draws none. It has to mirror the conditions
// there: anything new the zone paints must show up here, or setInputs() will skip a repaint that
// is needed.
QString SocketZones::shown() const {
  const SocketZonesMetrics m = metrics();
  if (m.form == SocketZonesForm::countOnly) return countOnlyText();
  if (m.form != SocketZonesForm::full || width() < 80) return {};
  return headerText();
}

SocketZonesMetrics SocketZones::metrics() const {
  return SocketZonesMetrics::of(width(), static_cast<double>(height()));
}

int SocketZones::occupied() const { return _inputs.player->occupiedSocketCount(); }

QString SocketZones::headerText() const {
  if (metrics().shortHeader) return QStringLiteral("%1/5").arg(occupied());
  return QStringLiteral("Zephyn Sockets (%1/5)").arg(occupied());
}

QString SocketZones::countOnlyText() const { return QStringLiteral("⬡ %1/5").arg(occupied()); }

// Passes fresh inputs to all slots and places them as a centred row. It runs on new inputs as well
// as on a resize, since the slot size is part of each slot's inputs.
void SocketZones::relayout() {
  const SocketZonesMetrics m = metrics();
  const bool showsRow = m.form == SocketZonesForm::rowOnly || m.form == SocketZonesForm::full;
  const double rowWidth = 5 * m.slotWidth + 4 * m.spacing;
  const double rowHeight = m.slotHeight + SocketSlotView::kCompactToggleSpace;
  // The full form starts below margin, header and gap, 2 + 15 + 2 = 19 pixels down. Other forms
  // centre the row, which can make `top` negative in a low zone; the box below clamps it to 0.
  double top = 0;
  if (m.form == SocketZonesForm::full)
    top = kSocketMargin + (width() < 80 ? 0 : kSocketHeaderSpace) + kSocketGap;
  else
    top = (height() - rowHeight) / 2;
  double x = width() / 2.0 - rowWidth / 2;
  for (int i = 0; i < kSlotCount; ++i) {
    SocketSlotView* slot = _slots[static_cast<std::size_t>(i)];
    slot->setInputs(socketSlotInputs(_inputs, i, m.slotWidth, m.slotHeight));
    // The toggle row's reserve never reaches past the zone.
    const QRectF box(x, std::max(0.0, top), m.slotWidth, rowHeight);
    // Aligning widens the box to whole pixels, so the widget can be slightly larger than its slot.
    // The slot therefore paints and hit-tests by the exact size in its inputs, not by its own
    // widget size.
    slot->setGeometry(box.toAlignedRect().intersected(rect()));
    // Hidden slots still received their inputs above, so they are up to date when the row appears
    // again.
    slot->setVisible(showsRow);
    x += m.slotWidth + m.spacing;
  }
}

void SocketZones::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void SocketZones::paintEvent(QPaintEvent* event) {
  // Notes which text was painted and over what region, the record setInputs() consults before
  // asking for a repaint.
  _wholeShown.painted(rect(), event->region(), shown());
  const SocketZonesMetrics m = metrics();
  if (m.form == SocketZonesForm::nothing || m.form == SocketZonesForm::rowOnly) return;
  QPainter painter(this);
  const QRectF inner = QRectF(rect()).adjusted(kSocketMargin, kSocketMargin, -kSocketMargin, -kSocketMargin);
  painter.setPen(withAlpha(Qt::white, 0.54));
  if (m.form == SocketZonesForm::countOnly) {
    // The count is all this low a zone shows: it takes the zone's whole height.
    const QFont font = socketFont(kSmallestTextPx, false);
    const QRectF line(inner.left(), 0, inner.width(), height());
    painter.setFont(font);
    drawBoxedText(painter, line, Qt::AlignCenter,
                  QFontMetricsF(font).elidedText(countOnlyText(), Qt::ElideRight, line.width()));
    return;
  }
  if (width() < 80) return;
  const QFont font = socketFont(kSmallestTextPx);
  painter.setFont(font);
  const QRectF header(inner.left(), inner.top(), inner.width(), kSocketHeaderSpace);
  drawBoxedText(painter, header, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(font).elidedText(headerText(), Qt::ElideRight, header.width()));
}

// --- One slot ---------------------------------------------------------------------------------------

double SocketSlotView::destructionOpacity(double p) {
  double opacity = 1;
  if (p < 0.1)
    opacity = p / 0.1;
  else if (p > 0.7)
    opacity = 1 - (p - 0.7) / 0.3;
  return std::clamp(opacity, 0.0, 1.0);
}

double SocketSlotView::destructionScale(double p) {
  if (p < 0.15) return 1 + 0.08 * p / 0.15;
  if (p > 0.6) return 1.08 - 0.38 * (p - 0.6) / 0.4;
  return 1.08;
}

SocketSlotView::SocketSlotView(SocketSlotInputs inputs, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)), _frames(frames), _flashController(frames.scheduler(), kFlashMs) {
  setObjectName(QStringLiteral("socketSlot%1").arg(_inputs.slotIndex + 1));
  // Starts with the flash already over. Together with _lastCardId below, this keeps a card that
  // was in the slot from the beginning from flashing.
  _flashController.reset(1);
  if (_inputs.socketedCard && _inputs.socketedCard->card) _lastCardId = _inputs.socketedCard->card->id;
  loadArt();
}

// The frame callback captures `this`, so it must not outlive the view.
SocketSlotView::~SocketSlotView() { _tick.cancel(); }

// Compares the old inputs with the new ones to start the animations, so both flags have to be
// taken before _inputs is replaced. A card leaving starts the severance; a different card
// arriving, also straight in place of another, starts the flash.
void SocketSlotView::setInputs(SocketSlotInputs inputs) {
  const bool hadCard = _inputs.socketedCard && _inputs.socketedCard->card;
  const bool hasCard = inputs.socketedCard && inputs.socketedCard->card;
  _inputs = std::move(inputs);
  if (hadCard && !hasCard && !_destroying) _startDestructionAnimation();
  std::optional<std::string> id;
  if (hasCard) id = _inputs.socketedCard->card->id;
  if (id && id != _lastCardId) {
    _flashController.reset(0);
    _flashController.forward();
    ensureTicking();
  }
  // Becomes unset when the slot empties, so the same card flashes again if it returns later.
  _lastCardId = id;
  loadArt();
  // The flash and the severance repaint at their own frames.
  if (!_wholeLook.showsWhole(look())) update();
}

// Gathers what the painting depends on. A new value read by paintFace() or paintEvent() belongs
// here too, or setInputs() may leave an outdated picture standing.
SocketSlotView::Look SocketSlotView::look() const {
  return Look{.state = state(),
              .border = border(),
              .width = _inputs.width,
              .height = _inputs.height,
              .slotIndex = _inputs.slotIndex,
              .isOpponent = _inputs.isOpponent,
              .art = _art.cacheKey(),
              .flash = flashStrength(),
              .destroying = _destroying,
              .destruction = _destroying ? destructionProgress() : 0.0};
}

void SocketSlotView::_startDestructionAnimation() {
  _destruction = std::make_unique<AnimationDriver>(_frames.scheduler(), kDestructionMs);
  _destroying = true;
  _destruction->forward();
  ensureTicking();
}

// Flash and severance share one callback; the check prevents a second registration when one starts
// while the other runs.
void SocketSlotView::ensureTicking() {
  if (!_tick.isActive()) _tick = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
}

void SocketSlotView::onFrame() {
  // Ends the severance before update(), so that this same repaint already shows the ordinary face.
  if (_destroying && _destruction && _destruction->isCompleted()) {
    _destroying = false;
    _destruction.reset();
  }
  update();
  // Cancelled only after update() was requested, so the final look, without flash or severance,
  // still gets painted.
  if (!_destroying && !_flashController.isAnimating()) _tick.cancel();
}

double SocketSlotView::destructionProgress() const {
  return _destruction ? curves::kEaseInOut.transform(_destruction->value()) : 0.0;
}

bool SocketSlotView::isFlashing() const { return _flashController.isAnimating(); }

// Falls from 0.7 to 0 as the eased flash runs out, 0.35 at its halfway value. The faint rest up to
// 0.01 is cut to exactly 0, which paintFace() takes as no flash.
double SocketSlotView::flashStrength() const {
  const double v = curves::kEaseOut.transform(_flashController.value());
  const double e = 0.7 * (1 - v);
  return e > 0.01 ? e : 0.0;
}

QColor SocketSlotView::flashColor() const {
  const SocketState s = state();
  return QColor::fromRgba(s.kind == SocketStateKind::continuousActive ? material::kCyan : material::kAmber);
}

bool SocketSlotView::showsDetails() const {
  const SocketState s = state();
  return s.card && _inputs.width >= 40 && (s.isFaceUp || !_inputs.isOpponent);
}

// With details showing, a face-down card can only be the viewer's own; it is drawn fainter than a
// face-up one.
bool SocketSlotView::isDimmed() const { return showsDetails() && !state().isFaceUp; }

bool SocketSlotView::showsToggleButton() const { return !_destroying && state().showToggle && !isCompact(); }

QRectF SocketSlotView::faceRect() const { return QRectF(0, 0, _inputs.width, _inputs.height); }

QRectF SocketSlotView::toggleRect() const {
  if (!showsToggleButton()) return {};
  return QRectF(_inputs.width / 2 - kToggleSize / 2, _inputs.height + kToggleGap, kToggleSize, kToggleSize);
}

// The size including room for the toggle. A compact slot reserves kCompactToggleSpace although
// showsToggleButton() draws no button there, and a slot being severed counts its face alone.
QSizeF SocketSlotView::slotSize() const {
  if (_destroying || !state().showToggle) return {_inputs.width, _inputs.height};
  return {_inputs.width, _inputs.height + (isCompact() ? kCompactToggleSpace : kToggleGap + kToggleSize)};
}

// Runs on every input change, so an unchanged path returns early and keeps the loaded image. A
// hidden card has no state.card, which clears the path and drops the art.
void SocketSlotView::loadArt() {
  const SocketState s = state();
  std::optional<std::string> path;
  if (s.card && s.card->art) path = s.card->art->assetPath();
  if (path == _artPath) return;
  _artPath = path;
  _art = QImage();
  if (!path) return;
  _art = CardArtImages::instance().assetImage(*path);
  // A debug build shows the developer checkout's own copy when it has one; no other build, and no
  // path that would leave the checkout, is ever looked at.
  const auto checkoutCopy = DeveloperCheckout::fileFor(*path);
  if (!checkoutCopy) return;
  QPointer<SocketSlotView> self(this);
  _frames.scheduler().post([self, file = *checkoutCopy, wanted = *path] {
    // By the time this task runs the view may be deleted or hold another card; the QPointer and
    // the path comparison catch both cases. A copy that fails to load leaves the first image in
    // place.
    if (self == nullptr || self->_artPath != wanted || !FileSystem::instance().isFile(file)) return;
    QImage copy = CardArtImages::instance().fileImage(file);
    if (copy.isNull()) return;
    self->_art = std::move(copy);
    self->update();
  });
}

// Paints from back to front: background, art or type icon, state icon, name, status dot, number,
// hidden mark, border and flash. Later parts may cover earlier ones, so the order matters.
void SocketSlotView::paintFace(QPainter& painter) const {
  const SocketState s = state();
  const SocketBorder b = border();
  const QRectF face = faceRect();
  const bool compact = isCompact();
  const bool details = showsDetails();
  const bool dimmed = isDimmed();
  painter.setPen(Qt::NoPen);
  painter.setBrush(b.background.value_or(s.background));
  painter.drawRoundedRect(face, kCornerRadius, kCornerRadius);

  if (details) {
    if (!_art.isNull()) {
      QPainterPath clip;
      clip.addRoundedRect(face.adjusted(1, 1, -1, -1), 3, 3);
      // Clip and opacity must end with the art, or everything drawn afterwards would be clipped
      // and faint too.
      painter.save();
      painter.setClipPath(clip);
      painter.setOpacity(dimmed ? 0.3 : 0.6);
      drawImageCover(painter, face, _art);
      painter.restore();
    } else {
      IconFont::instance().paint(painter, socketTypeIcon(*s.card), face.center(), _inputs.width / 2,
                                 withAlpha(socketKarmaColor(s.card->karma), dimmed ? 0.15 : 0.25));
    }
  }
  // The state icon in its round backing.
  const double iconSize = compact ? 14 : 20;
  // Gives a backing of 14 + 6 = 20 pixels when compact and 20 + 8 = 28 otherwise.
  const double backing = iconSize + 2 * (compact ? 3 : 4);
  const bool empty = s.kind == SocketStateKind::empty;
  if (!empty) {
    painter.setBrush(withAlpha(Qt::black, 0.54));
    painter.drawEllipse(face.center(), backing / 2, backing / 2);
  }
  IconFont::instance().paint(painter, s.icon, face.center(), iconSize, withAlpha(Qt::white, empty ? 0.24 : 0.7));

  if (details && !compact) {
    // The card's name stands on the slot's number, each as tall as its text.
    const QFont font = socketFont(kSmallestTextPx);
    const double numberHeight = QFontMetricsF(font).height();
    const double stripHeight = std::ceil(numberHeight);
    // The strip ends at face.bottom() - 2 - numberHeight, one pixel above the number's box drawn
    // further down. Both must use the same font for this to hold.
    const QRectF strip(face.left() + 1, face.bottom() - 2 - numberHeight - stripHeight, face.width() - 2, stripHeight);
    painter.setBrush(withAlpha(Qt::black, dimmed ? 0.4 : 0.7));
    painter.drawRoundedRect(strip, 2, 2);
    painter.setFont(font);
    painter.setPen(dimmed ? withAlpha(Qt::white, 0.38) : QColor(Qt::white));
    drawBoxedText(
        painter, strip.adjusted(1, 0, -1, 0), Qt::AlignCenter,
        QFontMetricsF(font).elidedText(QString::fromStdString(s.card->name), Qt::ElideRight, strip.width() - 2));
    painter.setPen(Qt::NoPen);
  }
  if (s.statusColor) {
    const double dot = compact ? 8 : 10;
    const QRectF box(face.right() - 2 - dot, face.top() + 2, dot, dot);
    paintBoxShadow(painter, box, dot / 2, BoxShadow{withAlpha(*s.statusColor, 0.4), 0, 3});
    painter.setPen(QPen(withAlpha(Qt::black, 0.38), 0.5));
    painter.setBrush(*s.statusColor);
    painter.drawEllipse(box);
    painter.setPen(Qt::NoPen);
  }
  // The slot's number, where the face shows room for it: the row's order names the slots anyway.
  const QFont numberFont = socketFont(kSmallestTextPx);
  const QFontMetricsF fm(numberFont);
  const QString number = QString::number(_inputs.slotIndex + 1);
  const QRectF numberBox(face.left() + 2, face.bottom() - 1 - fm.height(), fm.horizontalAdvance(number) + 4,
                         fm.height());
  // Checks the face and the widget separately, because relayout() may have cropped the widget to
  // the zone and cut off the lower part of the face.
  if (face.top() <= numberBox.top() && QRectF(rect()).contains(numberBox)) {
    painter.setBrush(withAlpha(Qt::black, 0.54));
    painter.drawRoundedRect(numberBox, 2, 2);
    painter.setFont(numberFont);
    painter.setPen(withAlpha(Qt::white, 0.54));
    drawBoxedText(painter, numberBox, Qt::AlignCenter, number);
    painter.setPen(Qt::NoPen);
  }
  if (s.kind == SocketStateKind::hidden) {
    const double size = compact ? 8 : 10;
    const QRectF box(face.left() + 2, face.top() + 2, size + 2, size + 2);
    painter.setBrush(withAlpha(Qt::black, 0.54));
    painter.drawRoundedRect(box, 3, 3);
    IconFont::instance().paint(painter, "visibility_off", box.center(), size, withAlpha(Qt::white, 0.38));
  }
  // The border, its glow first.
  for (const BoxShadow& shadow : b.shadows) paintBoxShadow(painter, face, kCornerRadius, shadow);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(b.color, b.width));
  // A pen straddles its path, so the rectangle is inset by half the pen width to keep the whole
  // stroke inside the face.
  painter.drawRoundedRect(face.adjusted(b.width / 2, b.width / 2, -b.width / 2, -b.width / 2), kCornerRadius,
                          kCornerRadius);
  if (const double e = flashStrength(); e > 0) {
    // Recovers the eased progress from the strength, so the glow shrinks as it fades: e = 0.35
    // gives v = 0.5 and shadow values of 2.5 and 7.
    const double v = 1 - e / 0.7;
    paintBoxShadow(painter, face, kCornerRadius, BoxShadow{withAlpha(flashColor(), e), 5 * (1 - v), 14 * (1 - v)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(flashColor(), 0.4 * e));
    painter.drawRoundedRect(face, kCornerRadius, kCornerRadius);
  }
}

void SocketSlotView::paintEvent(QPaintEvent* event) {
  _wholeLook.painted(rect(), event->region(), look());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The severance replaces face and toggle entirely, even if a new card has arrived meanwhile;
  // that card appears once onFrame() ends the animation.
  if (_destroying) {
    const double p = destructionProgress();
    const QRectF face = faceRect();
    const double scale = destructionScale(p);
    painter.setOpacity(destructionOpacity(p));
    // Moving the centre to the origin and back makes the scaling work around the middle of the
    // face instead of its top left corner.
    painter.translate(face.center());
    painter.scale(scale, scale);
    painter.translate(-face.center());
    ZephynSeverancePainter(p).paint(painter, face.size());
    return;
  }
  paintFace(painter);
  const QRectF toggle = toggleRect();
  if (toggle.isEmpty()) return;
  const bool enabled = state().isEnabled;
  // The gradient's centre sits up and to the left of the button's, which makes the button look lit
  // from that side.
  QRadialGradient gradient(toggle.center() - QPointF(toggle.width() * 0.2, toggle.height() * 0.2), toggle.width() / 2);
  gradient.setColorAt(0, QColor::fromRgba(enabled ? material::kAmber300 : material::kGrey));
  gradient.setColorAt(1, QColor::fromRgba(enabled ? material::kAmber700 : material::kGrey800));
  painter.setBrush(gradient);
  const double borderWidth = enabled ? 1.5 : 1;
  painter.setPen(QPen(QColor::fromRgba(enabled ? material::kAmber200 : 0xFF757575), borderWidth));
  painter.drawEllipse(toggle.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
  IconFont::instance().paint(painter, enabled ? "power_settings_new" : "power_off", toggle.center(), 10,
                             enabled ? QColor(Qt::white) : QColor::fromRgba(material::kGrey400));
}

// Only remembers which part was pressed. toggleRect() is empty without a button, so such a slot
// can record no toggle press.
void SocketSlotView::mousePressEvent(QMouseEvent* event) {
  _press = Press::none;
  if (event->button() != Qt::LeftButton || _destroying) return;
  if (faceRect().contains(event->position()))
    _press = Press::face;
  else if (toggleRect().contains(event->position()))
    _press = Press::toggle;
}

void SocketSlotView::mouseReleaseEvent(QMouseEvent* event) {
  // Clears the press before any callback runs and whichever button was released. A tap counts only
  // if it ends on the part where it began, and one caught by a starting severance is dropped.
  const Press press = std::exchange(_press, Press::none);
  if (event->button() != Qt::LeftButton || _destroying) return;
  if (press == Press::face && faceRect().contains(event->position())) {
    tapFace();
  } else if (press == Press::toggle && toggleRect().contains(event->position())) {
    if (_inputs.onToggleEnabled) _inputs.onToggleEnabled();
  }
}

void SocketSlotView::tapFace() {
  switch (socketTapAction(_inputs)) {
    case SocketTapAction::none:
      return;
    case SocketTapAction::target:
      // socketTapAction() returns target only if at least one of the two callbacks is set, so
      // onTap exists when onCardTap does not.
      if (_inputs.onCardTap)
        _inputs.onCardTap();
      else
        _inputs.onTap();
      return;
    case SocketTapAction::emptySlot:
      _inputs.onTap();
      return;
    case SocketTapAction::cast: {
      const QRect face = faceRect().toAlignedRect();
      // The callback gets the face in window coordinates, since the slot's own coordinates would
      // mean nothing to a receiver outside this widget.
      _inputs.onCastTap(QRect(mapTo(window(), face.topLeft()), face.size()));
      return;
    }
    case SocketTapAction::viewCard:
      _inputs.onCardTap();
      return;
  }
}

}  // namespace zv
