/*
 * Shows one side's hand as a row of cards that scrolls, and turns taps, double taps and hovering
 * into calls on the shared match state. refresh() runs on each controller change and each resize:
 * it copies the hand, computes every card's flags, then has rebuildCards() and relayout() bring
 * tiles, glows and boxes in line. handCardLook() turns flags into colours and badges. A box over
 * each tile takes the pointer and reports back by index, so cards, flags, slots and boxes must
 * keep the same numbering. Two arrow strips move the row through one repeating timer.
 */
#include "screens/match/widgets/hand_area_widget.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/summon_executor.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "services/qt/qt_text.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/frame_ticker.h"
#include "widgets/game_card_preview.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/selected_glow.h"

namespace zv {

namespace {

constexpr double kHandMinTileHeight = 55;
constexpr double kHandTileAspect = 0.852;  // 0.71 × 1.2
constexpr double kHandMinTileWidth = 40;
// Up to 120 px wide a tile is 0.852 as wide as high; beyond, it keeps the card's shape of 120 × 170,
// so a taller hand band (the Card Focus layout) shows larger cards.
constexpr double kHandNarrowTileWidth = 120;
constexpr double kHandCardShape = 120.0 / 170.0;
// A card's name stays readable on the smallest tiles (a 1280 x 720 window).
constexpr double kHandMinNamePixels = 11;
// The nominal tile width at which corners and badges have scale 1. Since the scale is 0.852 ×
// height / 160, that is a band about 188 high.
constexpr double kHandDesignWidth = 160;
constexpr double kHandAccentOpacity = 0.7;
constexpr double kHandTintOpacity = 0.7;
constexpr double kHandSelectableGlowOpacity = 0.6;

QColor handRgba(QRgb value) { return QColor::fromRgba(value); }

Player handOtherPlayer(Player player) { return player == Player::player1 ? Player::player2 : Player::player1; }

// True as soon as one unit stands where the viewer can see it; an empty list gives false. With
// skipStructures set, a side whose only visible units are structures counts as unseen. A unit
// without card or stats is not taken for a structure.
bool handSeesAny(const GameState& state, const std::vector<UnitRef>& units, Player viewer, bool skipStructures) {
  return std::any_of(units.begin(), units.end(), [&](const UnitRef& unit) {
    if (unit == nullptr) return false;
    if (skipStructures && unit->card != nullptr && unit->card->stats && unit->card->stats->isStructure) return false;
    return state.isVisibleTo(unit->position, viewer);
  });
}

}  // namespace

// --- The rules ------------------------------------------------------------------------------------

bool _hasValidSpellTargets(const CardModel& card, const MatchGameplayState& gameplayState) {
  // Only the first effect's target is examined. A card without effects or target, like a target
  // word that none of the tests below knows, counts as having targets, so this rule does not hold
  // it back.
  if (card.effects.empty() || !card.effects.front().target) return true;
  const GameState* state = gameplayState.gameManager.gameState.get();
  if (state == nullptr) return true;
  const std::string& target = *card.effects.front().target;
  const Player own = gameplayState.humanPlayer;
  const std::vector<UnitRef> enemies = state->getPlayerUnits(handOtherPlayer(own));
  // Own units need no visibility test; having one is enough.
  const bool hasOwn = !state->getPlayerUnits(own).empty();
  if (target == "enemy_unit" || target == "target_enemy" || target == "target_enemy_unit")
    return handSeesAny(*state, enemies, own, false);
  if (target == "ally_unit" || target == "target_ally" || target == "target_ally_unit") return hasOwn;
  if (target == "any_unit" || target == "target_unit") return hasOwn || handSeesAny(*state, enemies, own, false);
  // Here structures are left out, unlike for the single-target words above: a lone visible
  // structure does not make the spell playable.
  if (target == "all_visible_enemies") return handSeesAny(*state, enemies, own, true);
  return true;
}

// An item needs its equip cost on top: cost 3 with equip cost 2 asks for 5 flow. The sum is made
// in 64 bits and capped at the largest int, so a huge cost stays out of reach instead of wrapping
// round to a negative, payable one.
int handPlayCost(const GameState& state, const CardModel& card, Player player) {
  const std::int64_t equip = card.isItem() && card.itemConfig ? card.itemConfig->equipCost : 0;
  const std::int64_t total = state.getEffectiveCost(card, player) + equip;
  return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
}

// Stops at the first card the side can pay for and tells whether that is the one asked about. With
// flow 3 and costs 5, 2 and 1, only index 1 gives true. Targets and placement are not weighed
// here; computeFlags() adds them through playable, so at most one card shows the hint.
bool _isFirstPlayableIndex(const GameState& state, const PlayerState& side, Player player, int index) {
  if (state.phase != GamePhase::mainPhase || state.currentPlayer != player) return false;
  for (std::size_t i = 0; i < side.hand.size(); ++i) {
    const CardRef& card = side.hand[i];
    if (card == nullptr) continue;
    if (side.flow >= handPlayCost(state, *card, player) && side.canPayEffectCosts(*card))
      return static_cast<int>(i) == index;
  }
  return false;
}

// A spectator who sees all follows the player to move, so the row changes sides with the turn, and
// isMyTurn() then holds for as long as there is a game state. Without a state the choice falls on
// player 1.
Player handShownPlayer(const MatchGameplayState& gameplayState) {
  if (!gameplayState.spectatorMode) return gameplayState.humanPlayer;
  switch (gameplayState.visionMode) {
    case SpectatorVisionMode::player1Vision:
      return Player::player1;
    case SpectatorVisionMode::player2Vision:
      return Player::player2;
    case SpectatorVisionMode::showAll:
      break;
  }
  const GameState* state = gameplayState.gameManager.gameState.get();
  return state != nullptr ? state->currentPlayer : Player::player1;
}

// Where several flags are set, the order of the tests decides: a discard choice outranks the
// selection in both accent and glow.
HandCardLook handCardLook(const HandCardFlags& flags, bool storyMode) {
  HandCardLook look;
  if (flags.discardSelected) {
    look.accent = handRgba(material::kRed);
  } else if (flags.selected) {
    look.accent = handRgba(material::kYellow);
  }
  // The card being paid for is tested first, so its grey ground wins over the red one of an
  // equipped item.
  if (flags.castingWithDiscard) {
    look.background = withAlpha(handRgba(material::kGrey800), kHandTintOpacity);
  } else if (flags.possessedEquipped) {
    look.background = withAlpha(handRgba(material::kRed900), kHandTintOpacity);
  }
  look.dimmed = !flags.canAfford || flags.possessedEquipped;
  // A merely playable card glows in story mode only; selection and discard states glow in any
  // mode.
  look.glowActive = flags.discardSelected || flags.discardSelectable || flags.selected || (flags.playable && storyMode);
  if (flags.discardSelected) {
    look.glowColor = handRgba(material::kRed);
  } else if (flags.discardSelectable) {
    look.glowColor = withAlpha(handRgba(material::kRedAccent), kHandSelectableGlowOpacity);
  } else if (flags.selected) {
    look.glowColor = handRgba(SelectedGlow::kDefaultColor);
  } else {
    // Also set when nothing glows; glowActive decides whether the colour is seen.
    look.glowColor = handRgba(material::kGreenAccent);
  }
  look.equippedTag = flags.possessedEquipped;
  // The tag and the badge exclude each other: a possessed item shows the tag while equipped and
  // the badge otherwise.
  look.possessedBadge = flags.possessedItem && !flags.possessedEquipped;
  look.showHint = flags.showHint;
  return look;
}

// A band 100 high gives a tile 85.2 × 100 at scale 0.53. At 40 the floors take over with 40 × 55.
// From about 141 to 170 the width rests at 120, and at 200 it is about 141. The scale follows the
// unclamped width, so at 40 it is 0.21.
HandTileSize handTileSize(double availableHeight) {
  return HandTileSize{
      .height = std::max(availableHeight, kHandMinTileHeight),
      .width = std::clamp(kHandTileAspect * availableHeight, kHandMinTileWidth,
                          std::max(kHandNarrowTileWidth, kHandCardShape * availableHeight)),
      .scale = kHandTileAspect * availableHeight / kHandDesignWidth,
  };
}

// --- The strip ------------------------------------------------------------------------------------

HandAreaWidget::HandAreaWidget(MatchGameplayState& gameplayState, FrameTicker& frames, HandAreaInputs inputs,
                               QWidget* parent)
    : QWidget(parent), _gameplayState(gameplayState), _frames(frames), _inputs(std::move(inputs)) {
  setObjectName(QStringLiteral("handArea"));
  // Qt does not clear the ground of an opaque widget, so paintEvent() has to fill the whole area
  // each time.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The row is wider than what can be seen; as a child of the viewport it is clipped to it. The
  // arrows are children of the area instead, so they neither scroll nor dim with the cards.
  _viewport = new QWidget(this);
  _viewport->setObjectName(QStringLiteral("handRowViewport"));
  _row = new QWidget(_viewport);
  _row->setObjectName(QStringLiteral("handRow"));
  _leftArrow = new HandScrollArrow(*this, -1, this);
  _rightArrow = new HandScrollArrow(*this, 1, this);
  _leftArrow->hide();
  _rightArrow->hide();
  // Comes last, as it uses the viewport, the row and both arrows.
  refresh();
}

// The timer's callback holds a bare this, so it must not run again once the area is gone.
HandAreaWidget::~HandAreaWidget() { _scrollTimer.cancel(); }

HandAreaWidget* HandAreaWidget::install(UnifiedGameScreenBody& body, MatchGameplayState& gameplayState,
                                        FrameTicker& frames, HandAreaInputs inputs) {
  // A host's own afterFrame is kept. The default goes through the body and holds it by QPointer,
  // so a step asked for after the body is gone is dropped.
  if (!inputs.afterFrame) {
    inputs.afterFrame = [target = QPointer<UnifiedGameScreenBody>(&body)](std::function<void()> step) {
      if (target != nullptr) target->afterFrame(std::move(step));
    };
  }
  auto* hand = new HandAreaWidget(gameplayState, frames, std::move(inputs), body.regionFrame(MatchRegion::handArea));
  body.setRegionContent(MatchRegion::handArea, hand);
  // The hand is the receiver, so Qt drops the connection when either side is deleted.
  QObject::connect(&body, &UnifiedGameScreenBody::controllerChanged, hand, &HandAreaWidget::refresh);
  return hand;
}

const PlayerState* HandAreaWidget::shownPlayerState() const {
  const GameState* state = _gameplayState.gameManager.gameState.get();
  return state != nullptr ? &state->getPlayerState(shownPlayer()) : nullptr;
}

const std::vector<CardRef>& HandAreaWidget::shownHand() const {
  // Static, so that the reference returned for a match without a state stays valid after the call.
  static const std::vector<CardRef> kNoCards;
  const PlayerState* side = shownPlayerState();
  return side != nullptr ? side->hand : kNoCards;
}

Player HandAreaWidget::shownPlayer() const { return handShownPlayer(_gameplayState); }

// "My" is the shown side, which for a spectator need not be the human player.
bool HandAreaWidget::isMyTurn() const {
  const GameState* state = _gameplayState.gameManager.gameState.get();
  return state != nullptr && state->currentPlayer == shownPlayer();
}

HandCardFlags HandAreaWidget::computeFlags(int index) const {
  HandCardFlags flags;
  const GameState* state = _gameplayState.gameManager.gameState.get();
  const PlayerState* side = shownPlayerState();
  // With no match, or an index beyond the live hand, the default flags come back. The hand is read
  // from the match here, not from the _cards copy.
  if (state == nullptr || side == nullptr || index < 0 || index >= static_cast<int>(side->hand.size())) return flags;
  const CardRef& card = side->hand[static_cast<std::size_t>(index)];
  if (card == nullptr) return flags;
  const Player shown = shownPlayer();
  const MatchGameplayState& gs = _gameplayState;
  flags.canAfford = side->flow >= handPlayCost(*state, *card, shown) && side->canPayEffectCosts(*card);
  flags.possessedItem = card->isItem() && card->itemConfig && card->itemConfig->possessed;
  flags.possessedEquipped = flags.possessedItem && state->isPossessedItemEquipped(card->id, shown);
  flags.hasTargets = _hasValidSpellTargets(*card, gs);
  const bool placedByTerrain = card->stats && card->stats->placementTerrain && !card->stats->placementTerrain->empty();
  // A card without a placement terrain passes. One that has a terrain needs a summon executor and
  // at least one free position; without the executor it counts as not placeable.
  flags.hasPlacement = !placedByTerrain || (gs.gameManager.summonExecutor != nullptr &&
                                            !gs.gameManager.summonExecutor->getValidPlacementPositions(*card).empty());
  // Each condition is needed: payable, main phase, the shown side's turn, not already equipped, a
  // target, a place, and no other unit waiting to be placed.
  flags.playable = flags.canAfford && state->phase == GamePhase::mainPhase && isMyTurn() && !flags.possessedEquipped &&
                   flags.hasTargets && flags.hasPlacement && !gs.awaitingPlacement;
  // The selection and the discard choice belong to the human side's own hand: a spectator's
  // shown hand carries none of them.
  if (!gs.spectatorMode) {
    flags.selected = gs.isHandIndexSelected(index);
    flags.discardSelected = gs.isDiscardSelected(index);
    // While a cost is being paid, each card but the one being paid for can be chosen; that one
    // gets castingWithDiscard instead.
    flags.discardSelectable = gs.discardCostCard != nullptr && gs.discardCostCardIndex != index;
    flags.castingWithDiscard = gs.discardCostCard != nullptr && gs.discardCostCardIndex == index;
  }
  flags.showHint =
      gs.storyMode && flags.playable && !_hintDismissed && _isFirstPlayableIndex(*state, *side, shown, index);
  return flags;
}

HandCardFlags HandAreaWidget::flagsAt(int index) const {
  // Reads the flags stored by the last refresh(), unlike computeFlags(), which asks the match
  // again.
  if (index < 0 || index >= static_cast<int>(_flags.size())) return {};
  return _flags[static_cast<std::size_t>(index)];
}

HandCardLook HandAreaWidget::lookAt(int index) const { return handCardLook(flagsAt(index), _gameplayState.storyMode); }

QString HandAreaWidget::emptyText() const {
  if (!_cards.empty()) return {};
  const GameState* state = _gameplayState.gameManager.gameState.get();
  if (state != nullptr && state->phase == GamePhase::setup)
    return QStringLiteral("Place your King and Castle to begin");
  return QStringLiteral("No cards in hand");
}

HandTileSize HandAreaWidget::tileSize() const { return handTileSize(std::max(0, height() - 2 * kMargin)); }

double HandAreaWidget::rowOpacity() const { return isMyTurn() ? 1.0 : kOtherTurnOpacity; }

HandCardBox* HandAreaWidget::cardBox(int index) const {
  // Looks up without creating; _getCardKey() is the one that makes a missing box.
  const auto found = _cardKeys.find(index);
  return found == _cardKeys.end() ? nullptr : found->second.data();
}

GameCardPreview* HandAreaWidget::preview(int index) const {
  if (index < 0 || index >= static_cast<int>(_slots.size())) return nullptr;
  return _slots[static_cast<std::size_t>(index)].preview;
}

SelectedGlow* HandAreaWidget::glow(int index) const {
  if (index < 0 || index >= static_cast<int>(_slots.size())) return nullptr;
  return _slots[static_cast<std::size_t>(index)].glow;
}

HandCardBox* HandAreaWidget::_getCardKey(int index) {
  // operator[] adds an empty entry for a new index, and the QPointer is null again if Qt deleted
  // the box, so one test covers both. Boxes belong to a place in the row, not to a card.
  QPointer<HandCardBox>& box = _cardKeys[index];
  if (box == nullptr) box = new HandCardBox(*this, _frames, index, _row);
  return box;
}

// --- Building -------------------------------------------------------------------------------------

void HandAreaWidget::refresh() {
  // A copy, so that between refreshes taps are matched to the cards on screen even if the live
  // hand has changed.
  _cards = shownHand();
  _flags.clear();
  for (int i = 0; i < static_cast<int>(_cards.size()); ++i) _flags.push_back(computeFlags(i));
  const bool dimmed = !_cards.empty() && !isMyTurn();
  // The effect is touched only when the turn state flips, not at every notification.
  if (dimmed != _dimmedRow) {
    _dimmedRow = dimmed;
    if (dimmed) {
      auto* effect = new QGraphicsOpacityEffect(_viewport);
      effect->setOpacity(kOtherTurnOpacity);
      // setGraphicsEffect() takes ownership and deletes the effect it replaces, so the nullptr
      // below both removes and frees it.
      _viewport->setGraphicsEffect(effect);
    } else {
      _viewport->setGraphicsEffect(nullptr);
    }
  }
  // Read before it is overwritten: the area must also repaint when the first cards arrive and the
  // words have to go.
  const bool wasEmpty = _shownEmpty;
  _shownEmpty = _cards.empty();
  rebuildCards();
  relayout();
  // The cards and arrows repaint themselves where they change; the area's own picture, its ground
  // and the empty hand's words, changes only with an empty hand.
  if (_shownEmpty || wasEmpty) update();
}

void HandAreaWidget::rebuildCards() {
  const HandTileSize size = tileSize();
  const int count = static_cast<int>(_cards.size());
  // The widgets of cards that left are children of the row and would stay on screen, so they are
  // deleted before resize() drops the slots that point to them.
  for (int i = count; i < static_cast<int>(_slots.size()); ++i) {
    Slot& slot = _slots[static_cast<std::size_t>(i)];
    delete slot.glow.data();
    delete slot.preview.data();
  }
  _slots.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Slot& slot = _slots[static_cast<std::size_t>(i)];
    const HandCardLook look = handCardLook(_flags[static_cast<std::size_t>(i)], _gameplayState.storyMode);
    const CardRef& card = _cards[static_cast<std::size_t>(i)];
    const double radius = 10 * size.scale;
    // Card, size and background are given to a preview when it is made, so a change in one of them
    // means a new tile. Accent, dimming and glow are updated in place below.
    const bool sameTile = slot.preview != nullptr && slot.card == card && slot.size.width == size.width &&
                          slot.size.height == size.height && slot.background == look.background;
    if (!sameTile) {
      delete slot.glow.data();
      delete slot.preview.data();
      slot.card = card;
      slot.size = size;
      slot.background = look.background;
      slot.preview = new GameCardPreview(CardTileLook{.card = card,
                                                      .width = size.width,
                                                      .height = size.height,
                                                      .glowColor = look.accent,
                                                      .glowOpacity = kHandAccentOpacity,
                                                      .isDimmed = look.dimmed,
                                                      .backgroundColor = look.background,
                                                      .minNamePixels = kHandMinNamePixels},
                                         _row);
      // The card's box over the tile takes the pointer.
      slot.preview->setAttribute(Qt::WA_TransparentForMouseEvents);
      slot.glow = new SelectedGlow(slot.preview, _frames, look.glowActive, look.glowColor, radius);
      slot.preview->show();
      // A new preview is stacked above its older siblings and so above its own box; _restack tells
      // relayout() to raise the boxes again.
      _restack = true;
    } else {
      if (slot.preview->look().glowColor != look.accent) slot.preview->setGlow(look.accent, kHandAccentOpacity);
      slot.preview->setDimmed(look.dimmed);
      slot.glow->setGlowColor(look.glowColor);
      slot.glow->setCornerRadius(radius);
      slot.glow->setSelected(look.glowActive);
    }
    HandCardBox* box = _getCardKey(i);
    box->setLook(look, size.scale);
    // A name the tile cuts short reads whole under the pointer.
    QStringList tip;
    if (CardTilePainter::cutsName(slot.preview->look())) tip << toQString(card->name);
    if (look.possessedBadge) tip << QStringLiteral("Possessed Item - Returns to hand when unequipped");
    box->setToolTip(tip.join(QLatin1Char('\n')));
  }
  // Boxes past the end are hidden, not deleted; _getCardKey() finds them when the hand grows
  // again.
  for (auto& [index, box] : _cardKeys)
    if (box != nullptr && index >= count) box->hide();
}

double HandAreaWidget::maxScrollExtent() const {
  if (_cards.empty()) return 0;
  const double available = std::max(0, width() - 2 * kMargin);
  // The inset and content sums repeat those of relayout() and must match them, or the last card
  // stops short of the edge or beyond it. Ten cards at 90 px each, gap included, need 2 × 36 + 900
  // = 972; with 600 available the row scrolls by up to 372.
  const double inset = (available >= 300 ? 32 : 20) + 4;
  const HandTileSize size = tileSize();
  const double content = 2 * inset + static_cast<double>(_cards.size()) * (size.width + kCardGap);
  return std::max(0.0, content - available);
}

void HandAreaWidget::relayout() {
  const int available = std::max(0, width() - 2 * kMargin);
  const int inner = std::max(0, height() - 2 * kMargin);
  const double inset = (available >= 300 ? 32 : 20) + 4;
  const HandTileSize size = tileSize();
  _viewport->setVisible(!_cards.empty());
  _viewport->setGeometry(kMargin, 0, available, height());
  const double content = 2 * inset + static_cast<double>(_cards.size()) * (size.width + kCardGap);
  // At least as wide as the viewport, so a short hand still fills it.
  _row->resize(static_cast<int>(std::ceil(std::max(content, static_cast<double>(available)))), height());
  // Centres the tile. When the least tile height exceeds the band, the difference is negative: a
  // tile 55 high in a band of 45 starts 5 px above the margin.
  const double top = kMargin + (inner - size.height) / 2;
  for (int i = 0; i < static_cast<int>(_slots.size()); ++i) {
    // Each place is rounded from its full sum, so errors do not add up. With inset 36 and a step
    // of 89.6 the cards stand at 36, 126, 215 and 305.
    const QRect tile(static_cast<int>(std::round(inset + i * (size.width + kCardGap))),
                     static_cast<int>(std::round(top)), static_cast<int>(std::ceil(size.width)),
                     static_cast<int>(std::ceil(size.height)));
    Slot& slot = _slots[static_cast<std::size_t>(i)];
    if (slot.preview != nullptr) slot.preview->move(tile.topLeft());
    HandCardBox* box = _getCardKey(i);
    box->setGeometry(tile);
    box->show();
    // Raising a box that is in its place already would repaint it and the card beneath.
    if (_restack) box->raise();
  }
  // The arrows' strips stand at the row's edges.
  const bool compact = inner < 80;
  const int strip = compact ? 22 : 32;
  _leftArrow->setGeometry(kMargin, kMargin, strip, inner);
  _rightArrow->setGeometry(kMargin + available - strip, kMargin, strip, inner);
  // The flag is cleared only here, after the boxes in the loop above and the arrows have both
  // acted on it.
  if (_restack) {
    _leftArrow->raise();
    _rightArrow->raise();
    _restack = false;
  }
  // A shorter row or a wider strip may leave the offset past the end.
  setOffset(std::clamp(_offset, 0.0, maxScrollExtent()));
  // setOffset() returns early for an unchanged offset, so the row is put in its place here in any
  // case.
  _row->move(static_cast<int>(-std::round(_offset)), 0);
  // A drawn card can make the row overflow while the offset stays 0; setOffset() then does
  // nothing, and this later check is what brings up the right arrow.
  afterFrame([this] { _checkIfScrollingNeeded(); });
}

void HandAreaWidget::afterFrame(std::function<void()> step) {
  // The steps passed in capture a bare this; the QPointer drops them if the area is deleted before
  // they run.
  auto guarded = [self = QPointer<HandAreaWidget>(this), step = std::move(step)] {
    if (self != nullptr) step();
  };
  if (_inputs.afterFrame) {
    _inputs.afterFrame(std::move(guarded));
  } else {
    _frames.scheduler().post(std::move(guarded));
  }
}

// The tiles take their size from the height, so a resize needs the whole refresh, not just a new
// layout.
void HandAreaWidget::resizeEvent(QResizeEvent*) { refresh(); }

void HandAreaWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), handRgba(kBackground));
  if (!_cards.empty()) return;
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(viewFont(14));
  painter.setPen(withAlpha(Qt::white, 0.54));
  const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  drawBoxedText(painter, inner, Qt::AlignCenter | Qt::TextWordWrap, emptyText());
}

// --- Input ----------------------------------------------------------------------------------------

void HandAreaWidget::tapCard(int index) {
  // A tap arrives through a timer, some time after the release, and the hand may have become
  // shorter since.
  if (index < 0 || index >= static_cast<int>(_cards.size())) return;
  MatchGameplayState& gs = _gameplayState;
  const log::Channel& log = gs.gameManager.log();
  if (gs.spectatorMode) {
    // A spectator only looks: the card opens in the info panel under its owner's name.
    const PlayerState* owner = shownPlayerState();
    gs.setViewingCard(_cards[static_cast<std::size_t>(index)],
                      owner != nullptr ? std::optional<std::string>(owner->name) : std::nullopt);
    return;
  }
  if (gs.awaitingPlacement) {
    log.debug("[HandArea] Blocked card tap - pending unit placement");
    return;
  }
  if (gs.discardCostCard != nullptr) {
    // The card being paid for is never its own discard.
    if (gs.discardCostCardIndex == index) return;
    gs.toggleDiscardSelection(index);
    // The cast starts by itself once enough cards are chosen. With two required, the first tap
    // only marks a card and the second confirms; tapping a marked card again takes it back.
    if (static_cast<int>(gs.selectedDiscardIndices.size()) >= gs.requiredDiscardCount &&
        _inputs.onConfirmDiscardCostAndCast)
      _inputs.onConfirmDiscardCostAndCast();
    return;
  }
  // The first ordinary tap ends the story hint, and refresh() recomputes the flags so that it goes
  // at once. Taps stopped by the branches above leave it standing.
  if (!_hintDismissed) {
    _hintDismissed = true;
    refresh();
  }
  const bool myTurn = isMyTurn();
  const bool selected = gs.isHandIndexSelected(index);
  log.debug("[HandArea] Card tapped at index {}, isMyTurn={}, isSelected={}", index, myTurn, selected);
  if (selected) {
    gs.clearSelection();
    return;
  }
  gs.selectCard(index);
  // Reported after the frame, since selecting can lead to a new layout and the box's place would
  // be out of date now.
  if (myTurn) afterFrame([this, index] { _reportCardPosition(index); });
}

void HandAreaWidget::hoverCard(std::optional<int> index) {
  // A spectator's hovering names no card of the human side's hand.
  if (_gameplayState.spectatorMode) return;
  _gameplayState.setHoveredCardIndex(index);
}

void HandAreaWidget::_showCardDetail(int index) {
  if (index < 0 || index >= static_cast<int>(_cards.size())) return;
  const GameState* state = _gameplayState.gameManager.gameState.get();
  const PlayerState* side = shownPlayerState();
  if (state == nullptr || side == nullptr) return;
  // A copy of the reference: the dialog's buttons keep the card while the hand changes beneath
  // them.
  const CardRef card = _cards[static_cast<std::size_t>(index)];
  const Player human = _gameplayState.humanPlayer;
  const bool possessed = card->isItem() && card->itemConfig && card->itemConfig->possessed;
  CardDetailActions actions;
  actions.alreadyEquipped = possessed && state->isPossessedItemEquipped(card->id, human);
  actions.canAfford = side->flow >= handPlayCost(*state, *card, human) && side->canPayEffectCosts(*card);
  // Discard and Play act on the human side's own hand, on its own turn; a spectator only looks.
  const bool ownTurn = !_gameplayState.spectatorMode && shownPlayer() == human && isMyTurn();
  // A host that sets no offersDiscard gets the Discard button by default.
  actions.showDiscard = ownTurn && (!_inputs.offersDiscard || _inputs.offersDiscard());
  actions.showPlay = card->isUnit() && ownTurn && !actions.alreadyEquipped;
  QPointer<HandAreaWidget> self(this);
  // The dialog may stay open while the hand changes: both buttons find the card again first.
  const auto indexOf = [self, card]() -> std::optional<int> {
    if (self == nullptr) return std::nullopt;
    const PlayerState* human = self->_gameplayState.humanPlayerState();
    if (human == nullptr) return std::nullopt;
    const auto found = std::find(human->hand.begin(), human->hand.end(), card);
    if (found == human->hand.end()) return std::nullopt;
    return static_cast<int>(found - human->hand.begin());
  };
  if (actions.showPlay) {
    actions.onPlay = [self, indexOf] {
      // Play only selects the card. A found index also proves that self is still alive, so it is
      // used without another test.
      if (const std::optional<int> at = indexOf()) self->_gameplayState.selectCard(*at);
    };
  }
  actions.onDiscard = [self, indexOf, card] {
    const std::optional<int> at = indexOf();
    if (!at) return;
    MatchGameplayState& gs = self->_gameplayState;
    gs.humanPlayerState()->discardCard(card);
    // The index was taken before the card left the hand. Discarding index 2 while 4 is selected
    // makes the selection 3; a selection at 1 stays as it is.
    if (gs.selectedHandIndex == *at) {
      gs.clearSelection();
      return;
    }
    // A selected card further right moved one place left with the hand.
    if (gs.selectedHandIndex && *gs.selectedHandIndex > *at) gs.selectedHandIndex = *gs.selectedHandIndex - 1;
    if (gs.onChanged) gs.onChanged();
  };
  CardDetailDialog::show(this, _frames.scheduler(), card, std::move(actions));
}

// --- Scrolling ------------------------------------------------------------------------------------

HandScrollArrow* HandAreaWidget::arrow(int direction) const { return direction < 0 ? _leftArrow : _rightArrow; }

// Keeps the stored offset, the row's position and the arrows together. It does not clamp: callers
// pass a value already between 0 and maxScrollExtent().
void HandAreaWidget::setOffset(double offset) {
  if (offset == _offset) return;
  _offset = offset;
  _row->move(static_cast<int>(-std::round(_offset)), 0);
  _updateScrollState();
}

void HandAreaWidget::_startScrolling(int direction) {
  // Cancelled first, so that two directions do not run at once. The direct step moves the row on
  // the press itself, before the first interval is over.
  _scrollTimer.cancel();
  _scrollStep(direction);
  _scrollTimer = Timer::periodic(_frames.scheduler(), kScrollIntervalMs, [this, direction] { _scrollStep(direction); });
}

void HandAreaWidget::_stopScrolling() { _scrollTimer.cancel(); }

void HandAreaWidget::_scrollStep(int direction) {
  if (_cards.empty()) return;
  // Clamped, so the last step may be shorter than the others; once at the end the offset no longer
  // changes and setOffset() returns at once.
  setOffset(std::clamp(_offset + kScrollStep * direction, 0.0, maxScrollExtent()));
}

void HandAreaWidget::_checkIfScrollingNeeded() {
  if (_cards.empty()) return;
  if (maxScrollExtent() > 0) {
    _updateScrollState();
    return;
  }
  // The cards fit, so both arrows go; with both already gone there is nothing to repaint.
  if (!_canScrollLeft && !_canScrollRight) return;
  _canScrollLeft = false;
  _canScrollRight = false;
  _leftArrow->hide();
  _rightArrow->hide();
  update();
}

void HandAreaWidget::_updateScrollState() {
  // For an extent of 372, offset 0 shows the right arrow only, 100 shows both and 372 the left
  // only. An extent of 0 shows neither.
  const bool left = _offset > 0;
  const bool right = _offset < maxScrollExtent();
  if (left == _canScrollLeft && right == _canScrollRight) return;
  _canScrollLeft = left;
  _canScrollRight = right;
  // Hiding an arrow runs its hideEvent(), which stops the scrolling timer.
  _leftArrow->setVisible(left);
  _rightArrow->setVisible(right);
  update();
}

void HandAreaWidget::_reportCardPosition(int index) {
  HandCardBox* box = cardBox(index);
  // The hand may have shrunk since the tap, which leaves the box hidden with an old place.
  if (box == nullptr || !box->isVisible()) return;
  // The rectangle is in the coordinates of the top-level window, not of the row, so scrolling is
  // already accounted for.
  const QRect rect(box->mapTo(box->window(), QPoint(0, 0)), box->size());
  const log::Channel& log = _gameplayState.gameManager.log();
  const GameState* state = _gameplayState.gameManager.gameState.get();
  log.debug("[HandArea] Reporting card position for index {}", index);
  if (state != nullptr) {
    log.debug("[HandArea] humanPlayer={}, currentPlayer={}, phase={}", kPlayerTable.name(_gameplayState.humanPlayer),
              kPlayerTable.name(state->currentPlayer), kGamePhaseTable.name(state->phase));
  }
  log.debug("[HandArea] key=hand_card_{}, position=({}, {}), size=({}, {})", index, rect.x(), rect.y(), rect.width(),
            rect.height());
  if (_inputs.onSelectedElementPositionChanged) _inputs.onSelectedElementPositionChanged(rect);
}

// --- One card's box -------------------------------------------------------------------------------

HandCardBox::HandCardBox(HandAreaWidget& hand, FrameTicker& frames, int index, QWidget* parent)
    : QWidget(parent), _hand(hand), _frames(frames), _index(index) {
  // The index is fixed for the life of the box; when the hand shifts, the box stays and gets the
  // look of the card now in its place.
  setObjectName(QStringLiteral("hand_card_%1").arg(index));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void HandCardBox::setLook(const HandCardLook& look, double scale) {
  // A notification of the controller sets every card's look again, mostly the look it has.
  if (look == _look && scale == _scale) return;
  // Worked out before _look is overwritten, so the bounce starts once and is not set back by later
  // changes of the look.
  const bool hintStarts = look.showHint && !_look.showHint;
  _look = look;
  _scale = scale;
  if (hintStarts) {
    _hintStart = _frames.scheduler().now();
    // The frame callback asks for a repaint at each frame while the hint shows; the branch below
    // ends it, so a card without a hint costs no frames.
    _hintFrames = _frames.addFrameCallback([this](std::int64_t) { update(); });
  } else if (!look.showHint) {
    _hintFrames.cancel();
  }
  update();
}

// Rises from 0 to 1 over one bounce time and falls back over the next: halfway through the first
// it is 0.5, at its end 1, and halfway through the second 2 - 1.5 = 0.5.
double HandCardBox::hintValue() const {
  constexpr std::int64_t kCycle = 2 * HandAreaWidget::kHintBounceMs;
  // The remainder of a negative number is negative in C++; adding the cycle and taking it again
  // keeps the phase within one cycle.
  const std::int64_t phase = ((_frames.scheduler().now() - _hintStart) % kCycle + kCycle) % kCycle;
  const double t = static_cast<double>(phase) / HandAreaWidget::kHintBounceMs;
  return t <= 1 ? t : 2 - t;
}

void HandCardBox::enterEvent(QEnterEvent* event) {
  _hand.hoverCard(_index);
  QWidget::enterEvent(event);
}

void HandCardBox::leaveEvent(QEvent* event) {
  // An empty index tells the match that no card is hovered.
  _hand.hoverCard(std::nullopt);
  QWidget::leaveEvent(event);
}

void HandCardBox::mousePressEvent(QMouseEvent* event) {
  event->accept();
  _pressed = event->button() == Qt::LeftButton;
}

void HandCardBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A press that is dragged off the card before the release is no tap.
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  if (!tapped) return;
  // Qt sends press, release, double click, release. The first release starts the timer, the double
  // click cancels it, and this last release is swallowed, or it would select the card behind the
  // dialog.
  if (_doubleTapped) {
    _doubleTapped = false;
    return;
  }
  // A single tap waits to see whether a second one makes it a double tap.
  _tapTimer = Timer::oneShot(_frames.scheduler(), HandAreaWidget::kDoubleTapMs, [this] { _hand.tapCard(_index); });
}

void HandCardBox::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  _tapTimer.cancel();
  _doubleTapped = true;
  // The double click comes in place of the second press, so the mark is set here for the release
  // that follows to pass the test and reach the _doubleTapped branch.
  _pressed = true;
  _hand._showCardDetail(_index);
}

void HandCardBox::paintEvent(QPaintEvent*) {
  // The card itself is drawn by the preview beneath; without a mark the box stays clear.
  if (!_look.equippedTag && !_look.possessedBadge && !_look.showHint) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const double s = _scale;
  if (_look.equippedTag) {
    // The minimum keeps the band readable: at scale 0.5 it is 12 high, not 10.
    const double band = std::max(12.0, 20 * s);
    const double radius = 10 * s;
    // The path rounds only the upper corners, by the radius of 10 × scale that rebuildCards()
    // gives the glow, and leaves the lower ones square where the band meets the card.
    QPainterPath path;
    const QRectF box(0.5, 0.5, width() - 1.0, band);
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + radius);
    path.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
    path.lineTo(box.right() - radius, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    painter.setPen(QPen(handRgba(material::kOrange600), 1));
    painter.setBrush(handRgba(material::kOrange800));
    painter.drawPath(path);
    const int fontSize = std::max(7, static_cast<int>(std::lround(10 * s)));
    const QFont font = viewFont(fontSize, true);
    const QString text = QStringLiteral("EQUIPPED");
    const double icon = fontSize + 1;
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Icon, a 2 px gap and text are centred as one run. At font size 7 the icon is 8, so with text
    // 50 wide the run is 60 and starts at 13 on a tile 86 wide.
    const double total = icon + 2 + textWidth;
    const double x = (width() - total) / 2;
    IconFont::instance().paint(painter, "link", QPointF(x + icon / 2, box.center().y()), icon, Qt::white);
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(x + icon + 2, box.top(), textWidth + 2, box.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  if (_look.possessedBadge) {
    // At scale 0.5 the radius is held at 7 rather than 5.5; the centre then lies 9 px from the top
    // and right edges, which leaves a 2 px margin.
    const double radius = std::max(7.0, 11 * s);
    const QPointF centre(width() - radius - 4 * s, radius + 4 * s);
    painter.setPen(QPen(handRgba(material::kPurple300), 1));
    painter.setBrush(handRgba(material::kPurple));
    painter.drawEllipse(centre, radius, radius);
    IconFont::instance().paint(painter, "auto_awesome", centre, radius * 1.2, Qt::white);
  }
  if (_look.showHint) paintHint(painter);
}

void HandCardBox::paintHint(QPainter& painter) const {
  const double s = _scale;
  const double t = hintValue();
  // The icon's 14 plus 3 of padding on either side, all scaled: 20 at scale 1, 10 at 0.5.
  const double diameter = 14 * s + 2 * 3 * s;
  // The badge moves down from 2 to 7 px with the bounce while its opacity climbs from 0.6 to 1.
  // The travel is not scaled with the tile.
  const QRectF badge((width() - diameter) / 2, 2 + 5 * t, diameter, diameter);
  painter.save();
  painter.setOpacity(0.6 + 0.4 * t);
  const QColor accent = handRgba(material::kGreenAccent);
  paintBoxShadow(painter, badge, diameter / 2, BoxShadow{withAlpha(accent, 0.4), 1, 6});
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(accent, 0.85));
  painter.drawEllipse(badge);
  IconFont::instance().paint(painter, "touch_app", badge.center(), 14 * s, withAlpha(Qt::black, 0.87));
  painter.restore();
}

// --- The scroll arrows ----------------------------------------------------------------------------

HandScrollArrow::HandScrollArrow(HandAreaWidget& hand, int direction, QWidget* parent)
    : QWidget(parent), _hand(hand), _direction(direction) {
  setObjectName(direction < 0 ? QStringLiteral("hand_scroll_arrow_left") : QStringLiteral("hand_scroll_arrow_right"));
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
}

void HandScrollArrow::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) _hand._startScrolling(_direction);
}

void HandScrollArrow::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Letting go of any button stops the scrolling, not only the left one that started it.
  _hand._stopScrolling();
}

void HandScrollArrow::hideEvent(QHideEvent* event) {
  // An arrow that goes at the end of the row takes its held press with it.
  _hand._stopScrolling();
  QWidget::hideEvent(event);
}

void HandScrollArrow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor edge = withAlpha(handRgba(material::kGrey850), 0.95);
  // The gradient starts at the side facing the cards, so both strips fade from clear there to
  // nearly solid at the outer edge; the left one therefore runs from right to left.
  QLinearGradient fade(_direction < 0 ? QPointF(width(), 0) : QPointF(0, 0),
                       _direction < 0 ? QPointF(0, 0) : QPointF(width(), 0));
  fade.setColorAt(0, withAlpha(edge, 0));
  fade.setColorAt(1, edge);
  painter.fillRect(rect(), fade);
  const bool compact = isCompact();
  // relayout() makes the strips 22 or 32 wide; buttons of 18 and 28 leave 2 px on either side of
  // them.
  const QSizeF button = compact ? QSizeF(18, 30) : QSizeF(28, 48);
  const double icon = compact ? 16 : 24;
  const QRectF box((width() - button.width()) / 2, (height() - button.height()) / 2, button.width(), button.height());
  paintBoxShadow(painter, box, 6, BoxShadow{withAlpha(Qt::black, 0.45), 0, 6, QPointF(0, 1)});
  painter.setPen(QPen(withAlpha(handRgba(material::kGrey400), 0.6), 1));
  painter.setBrush(withAlpha(handRgba(material::kGrey800), 0.9));
  // Moved in by half a pixel so that the 1 px outline stays inside the button's box.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  IconFont::instance().paint(painter, _direction < 0 ? "chevron_left" : "chevron_right", box.center(), icon,
                             withAlpha(Qt::white, 0.7));
}

}  // namespace zv
