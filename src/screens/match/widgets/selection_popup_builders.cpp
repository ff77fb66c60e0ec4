/*
 * Turns the current selection into popup widgets for a hand card, a socketed card or an enemy
 * unit. The hand card path first gathers its facts from the match, then derives buttons, colours
 * and hints from them, which keeps the rule checks apart from the layout. Pieces are joined into
 * rows and columns, and the result is wrapped in a titled frame. Button handlers run long after
 * the build, so they hold copies of the callbacks; an action runs first and `onChanged` last. When
 * no popup applies, a marked widget of zero size comes back instead of null.
 */
#include "screens/match/widgets/selection_popup_builders.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/summon_executor.h"
#include "screens/match/widgets/action_buttons.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/selection_popup_frame.h"
#include "screens/match/widgets/socket_slot_selection_dialog.h"
#include "services/qt/qt_text.h"

namespace zv {

namespace {

constexpr QRgb kPopupGrey = 0xFF616161;
constexpr QRgb kPopupTribute = 0xFFD32F2F;
constexpr QRgb kPopupUnit = 0xFF388E3C;
constexpr QRgb kPopupItem = 0xFF00796B;
constexpr QRgb kPopupSpell = 0xFF7B1FA2;
constexpr QRgb kPopupActivate = 0xFFFFA000;
constexpr QRgb kPopupSocket = 0xFF00838F;
constexpr QRgb kPopupContinuousCast = 0xFFFF8F00;
// Added to a slot number to ask for face up: slot 3 is sent as 3 when face down and as 103 when
// face up. Slots run from 0 to 4, so the two ranges cannot overlap.
constexpr int kPopupSlotFaceUp = 100;

// `fromRgba` keeps the alpha byte; the plain `QColor(QRgb)` constructor ignores it and would make
// a translucent value opaque.
QColor popupRgba(QRgb value) { return QColor::fromRgba(value); }

// Margins and spacing are zeroed because the style's defaults would be added to the explicit gaps;
// a gap piece of 16 must give exactly 16 pixels.
QBoxLayout* popupLayout(QWidget* holder, QBoxLayout::Direction direction) {
  auto* layout = new QBoxLayout(direction, holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// The layout is installed on `holder` before the pieces go in, so each added widget becomes a
// child of `holder` and is deleted with it. A widget may therefore stand in one piece list only.
QWidget* popupPieces(const std::vector<PopupPiece>& pieces, QBoxLayout::Direction direction) {
  auto* holder = new QWidget;
  holder->setAttribute(Qt::WA_TranslucentBackground);
  QBoxLayout* layout = popupLayout(holder, direction);
  const bool column = direction == QBoxLayout::TopToBottom;
  for (const PopupPiece& piece : pieces) {
    // A null widget is what marks a gap, so a null passed by mistake ends up as spacing of `gap`
    // pixels, not as a crash.
    if (piece.widget == nullptr) {
      layout->addSpacing(piece.gap);
    } else {
      // Without an alignment flag a widget would fill the cross direction. With it, pieces of a
      // column keep their own width at the left edge, and pieces of a row keep their own height,
      // centred.
      layout->addWidget(piece.widget, 0, column ? Qt::AlignLeft : Qt::AlignVCenter);
    }
  }
  return holder;
}

bool popupIsSpell(const CardModel& card) { return card.type == "spell"; }

}  // namespace

QWidget* popupRow(const std::vector<PopupPiece>& pieces) { return popupPieces(pieces, QBoxLayout::LeftToRight); }

QWidget* popupColumn(const std::vector<PopupPiece>& pieces) { return popupPieces(pieces, QBoxLayout::TopToBottom); }

// The object name is the marker that `isEmptyPopupElement` looks for, so the two strings must stay
// equal. Being a real widget, it lets callers use the result without a null check.
QWidget* emptyPopupElement() {
  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("emptyPopupElement"));
  empty->setFixedSize(0, 0);
  empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  return empty;
}

// Null counts as empty too, so one test covers both a popup that was never built and one that does
// not apply.
bool isEmptyPopupElement(const QWidget* widget) {
  return widget == nullptr || widget->objectName() == QStringLiteral("emptyPopupElement");
}

QColor popupKarmaColor(const CardModel& card) {
  if (card.karma == "white") return popupRgba(0xFFFFC107);
  if (card.karma == "black") return popupRgba(0xFF673AB7);
  return popupRgba(0xFF9E9E9E);
}

bool isContinuousSocketCard(const CardModel& card) {
  return card.isSocket() && card.socketConfig.has_value() && !card.socketConfig->oneShot;
}

// --- The hand card popup's facts ------------------------------------------------------------------

HandCardPopupFacts handCardPopupFacts(const MatchGameplayState& state, const CardModel& card) {
  // Without a match the defaults go back: not castable, cost 0, and no socket refusal. They don't
  // amount to permission, so a caller has to check for the match itself, as `buildCardActionPopup`
  // does before asking.
  HandCardPopupFacts facts;
  const GameState* game = state.gameManager.gameState.get();
  if (game == nullptr) return facts;
  const PlayerState& current = game->getCurrentPlayerState();
  const Player human = state.humanPlayer;
  facts.alreadyEquipped =
      card.isItem() && card.itemConfig && card.itemConfig->possessed && game->isPossessedItemEquipped(card.id, human);
  // This tells whether the card's kind gets a cast button at all; whether it can be paid for is
  // `canCast`. An equipped item drops out here and gets the disabled button instead.
  facts.castable = (card.isUnit() || popupIsSpell(card) || card.isItem()) && !facts.alreadyEquipped;
  facts.continuous = isContinuousSocketCard(card);
  facts.socketRefusal = game->whyCannotSocket(card, human);
  // The hand strip, the socketed popup and the engine all judge Flow by the effective cost; the
  // printed cost would refuse a card that a reduction has made affordable.
  facts.cost = handPlayCost(*game, card, game->currentPlayer);
  facts.hasTargets = _hasValidSpellTargets(card, state);
  // An empty terrain string means the same as none. A card without a terrain demand passes without
  // asking the executor; one with a demand needs at least one valid position, and a missing
  // executor counts as having none.
  const bool placedByTerrain = card.stats && card.stats->placementTerrain && !card.stats->placementTerrain->empty();
  facts.hasPlacement =
      !placedByTerrain || (state.gameManager.summonExecutor != nullptr &&
                           !state.gameManager.summonExecutor->getValidPlacementPositions(card).empty());
  if (card.requiresTribute()) {
    // The filter is optional: without one, neither champions nor structures are skipped and each
    // non-null unit of the human side counts.
    const std::optional<CastCostFilter>& filter = card.castCost->filter;
    const bool skipChampions = filter && filter->excludeChampion;
    const bool skipStructures = filter && filter->excludeStructure;
    int count = 0;
    for (const UnitRef& unit : game->getPlayerUnits(human)) {
      if (unit == nullptr) continue;
      if (skipChampions && unit->category == UnitCategory::champion) continue;
      if (skipStructures && unit->card != nullptr && unit->card->stats && unit->card->stats->isStructure) continue;
      ++count;
    }
    const int need = card.castCost ? static_cast<int>(card.castCost->count) : 0;
    facts.tributeCount = count;
    // `tributeOk` and `tributeShort` change together here. With 2 needed and 1 eligible unit, the
    // text is "Need 2 units to tribute (have 1)"; with exactly 2, both keep their defaults.
    if (count < need) {
      facts.tributeOk = false;
      facts.tributeShort = "Need " + std::to_string(need) + " units to tribute (have " + std::to_string(count) + ")";
    }
  }
  facts.canPayGold = current.canPayEffectCosts(card);
  // Flow equal to the cost is enough: 3 Flow pays for a cost of 3. `castable` is not part of this
  // test, so a card without a cast button can still come out true here; read this flag only
  // together with `castable`.
  facts.canCast = current.flow >= facts.cost && facts.canPayGold && !facts.alreadyEquipped && facts.hasTargets &&
                  facts.tributeOk && facts.hasPlacement;
  return facts;
}

// Meant for a castable card whose `canCast` is false. The checks run from tribute to targets to
// placement, so what is left by the end is a lack of Flow or Gold. If both are short, `canPayGold`
// is false and Gold is the one named.
QString handCardCastHint(const HandCardPopupFacts& facts) {
  if (facts.tributeShort) return toQString(*facts.tributeShort);
  if (!facts.hasTargets) return QStringLiteral("No visible targets");
  if (!facts.hasPlacement) return QStringLiteral("No valid placement positions");
  if (facts.canPayGold) return QStringLiteral("Not enough Flow");
  return QStringLiteral("Not enough Gold");
}

// --- The builders -------------------------------------------------------------------------------------

SelectionPopupBuilders::SelectionPopupBuilders(MatchGameplayState& state, SelectionPopupCallbacks callbacks)
    : state(state), callbacks(std::move(callbacks)) {}

const GameState* SelectionPopupBuilders::_gameState() const { return state.gameManager.gameState.get(); }

// With no match loaded, no phase applies, so callers need no null check of their own.
bool SelectionPopupBuilders::_isPhase(GamePhase phase) const {
  const GameState* game = _gameState();
  return game != nullptr && game->phase == phase;
}

void SelectionPopupBuilders::_changed() const {
  if (callbacks.onChanged) callbacks.onChanged();
}

QWidget* SelectionPopupBuilders::_closeButton(bool large, bool iconOnly) const {
  // The handler captures the gameplay state behind the `state` reference and a copy of
  // `onChanged`, not `this`, so a press does not depend on the builder still existing.
  auto* button = new ActionButton(ActionButtonSpec{
      .icon = "close",
      .label = QStringLiteral("CLOSE"),
      .color = popupRgba(kPopupGrey),
      .iconOnly = iconOnly,
      .large = large,
      .onPressed =
          [&gameplay = state, onChanged = callbacks.onChanged] {
            // The selection goes first: a refresh started by `onChanged` would otherwise still
            // find it and build the popup again.
            gameplay.clearSelection();
            if (onChanged) onChanged();
          },
  });
  button->setObjectName(QStringLiteral("closeButton"));
  return button;
}

QWidget* SelectionPopupBuilders::_compactCancel(std::function<void()> onPressed, const QString& label) const {
  auto* button = new CompactActionButton("close", label, popupRgba(kPopupGrey), std::move(onPressed));
  // The name follows the label, so a compact button labelled CLOSE is found under the same name as
  // the one from `_closeButton`; other labels give "cancelButton".
  button->setObjectName(label == QStringLiteral("CLOSE") ? QStringLiteral("closeButton")
                                                         : QStringLiteral("cancelButton"));
  return button;
}

QWidget* SelectionPopupBuilders::buildPopupCard(const std::vector<PopupPiece>& children, const QString& title,
                                                const QColor& accent, bool isLarge) const {
  return new SelectionPopupFrame(isLarge ? SelectionPopupFrame::Kind::largeCard : SelectionPopupFrame::Kind::smallCard,
                                 title, accent, popupColumn(children));
}

QWidget* SelectionPopupBuilders::buildCompactItemsPopup(const std::vector<PopupPiece>& children) const {
  return new SelectionPopupFrame(SelectionPopupFrame::Kind::compactItems, QStringLiteral("Use Item"),
                                 popupRgba(0xFF26A69A), popupColumn(children));
}

QWidget* SelectionPopupBuilders::buildCompactAttackPopup(const std::vector<PopupPiece>& children) const {
  return new SelectionPopupFrame(SelectionPopupFrame::Kind::compactAttack, QStringLiteral("Attack"),
                                 popupRgba(0xFFEF5350), popupColumn(children));
}

// The `zv::` prefix is needed: an unqualified call would find this one-argument member, which
// hides the free function, and would not compile.
bool SelectionPopupBuilders::_hasValidSpellTargets(const CardModel& card) const {
  return zv::_hasValidSpellTargets(card, state);
}

// --- The hand card popup ----------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildCardActionPopup(QWidget* context, const CardModel& card) const {
  const GameState* game = _gameState();
  if (game == nullptr || game->phase != GamePhase::mainPhase) return emptyPopupElement();
  // The facts are a snapshot for this one build. Buttons made from them do not follow later
  // changes in the match; another build is needed for that.
  const HandCardPopupFacts facts = handCardPopupFacts(state, card);
  // The slot chooser outlives this build: it keeps the card and the acting side it was opened with.
  const CardRef keptCard = std::make_shared<const CardModel>(card);
  const PlayerState* acting = &game->getCurrentPlayerState();

  std::vector<PopupPiece> row;
  if (facts.castable) {
    // Tribute is tested before the card's kind, so a unit that needs tribute gets the red tribute
    // look and not the green unit one. The defaults above are left for spells.
    const bool tribute = card.requiresTribute();
    std::string icon = "auto_fix_high";
    QRgb color = kPopupSpell;
    if (tribute) {
      icon = "person_remove";
      color = kPopupTribute;
    } else if (card.isUnit()) {
      icon = "add_circle";
      color = kPopupUnit;
    } else if (card.isItem()) {
      icon = "shield";
      color = kPopupItem;
    }
    // When the cast is refused, the button stays in place, greyed and disabled, with the reason as
    // its hint. The cost badge beside it still shows the effective cost.
    auto* cast = new ActionButton(ActionButtonSpec{
        .icon = icon,
        .label = tribute ? QStringLiteral("TRIBUTE") : QStringLiteral("CAST"),
        .color = facts.canCast ? popupRgba(color) : popupRgba(kPopupGrey),
        .enabled = facts.canCast,
        .large = true,
        .onPressed =
            [onCast = callbacks.onCastCard, onChanged = callbacks.onChanged] {
              if (onCast) onCast();
              if (onChanged) onChanged();
            },
        .hint = facts.canCast ? (tribute ? std::optional<QString>(
                                               QStringLiteral("Select %1 units to sacrifice").arg(facts.tributeCount))
                                         : std::nullopt)
                              : std::optional<QString>(handCardCastHint(facts)),
    });
    cast->setObjectName(QStringLiteral("castButton"));
    row.insert(row.end(), {PopupPiece{new FlowCostBadge(facts.cost)}, PopupPiece::space(16), PopupPiece{cast},
                           PopupPiece::space(10)});
  } else if (facts.alreadyEquipped) {
    auto* cast = new ActionButton(ActionButtonSpec{
        .icon = "shield",
        .label = QStringLiteral("CAST"),
        .color = popupRgba(kPopupGrey),
        .enabled = false,
        .large = true,
        .hint = QStringLiteral("Already equipped to a unit"),
    });
    cast->setObjectName(QStringLiteral("castButton"));
    row.insert(row.end(), {PopupPiece{new FlowCostBadge(facts.cost)}, PopupPiece::space(16), PopupPiece{cast},
                           PopupPiece::space(10)});
  }

  // Makes the press handler for both socket buttons, which differ only in `offset`. The returned
  // handler carries a copy of the whole builder, since it opens the chooser after this build has
  // ended. `context` is held as a `QPointer`, which turns null if that widget is destroyed in the
  // meantime.
  const auto socketInto = [this, context, keptCard, acting](int offset) {
    return [gameplay = &state, context = QPointer<QWidget>(context), keptCard, acting, offset,
            onSocket = callbacks.onSocketCard, onChanged = callbacks.onChanged, builders = *this] {
      builders.showSocketSlotDialog(context, *keptCard, *acting, [gameplay, offset, onSocket, onChanged](int slot) {
        // `onSocket` sockets the selected hand card, so it has to run before the selection is
        // cleared; the refresh comes last and sees the finished state.
        if (onSocket) onSocket(slot + offset);
        gameplay->clearSelection();
        if (onChanged) onChanged();
      });
    };
  };
  // One refusal governs both ACTIVATE and SOCKET: either both are enabled, or both are grey and
  // show the same reason.
  const bool canSocket = !facts.socketRefusal;
  const QString socketRefusal = toQString(facts.socketRefusal.value_or(std::string{}));
  if (facts.continuous) {
    auto* activate = new ActionButton(ActionButtonSpec{
        .icon = "visibility",
        .label = QStringLiteral("ACTIVATE"),
        .color = popupRgba(canSocket ? kPopupActivate : kPopupGrey),
        .enabled = canSocket,
        .large = true,
        .onPressed = socketInto(kPopupSlotFaceUp),
        .hint = canSocket ? QStringLiteral("Socket face-up (effect active immediately)") : socketRefusal,
    });
    activate->setObjectName(QStringLiteral("activateButton"));
    row.insert(row.end(), {PopupPiece{activate}, PopupPiece::space(10)});
  }
  // Unlike the cast and activate buttons, this one is added for whatever kind of card is selected;
  // a card that cannot be socketed shows it disabled.
  auto* socket = new ActionButton(ActionButtonSpec{
      .icon = "memory",
      .label = QStringLiteral("SOCKET"),
      .color = popupRgba(canSocket ? kPopupSocket : kPopupGrey),
      .enabled = canSocket,
      .large = true,
      .onPressed = socketInto(0),
      .hint = canSocket ? QStringLiteral("Socket face-down (hidden)") : socketRefusal,
  });
  socket->setObjectName(QStringLiteral("socketButton"));
  row.insert(row.end(), {PopupPiece{socket}, PopupPiece::space(10), PopupPiece{_closeButton(true)}});

  std::vector<PopupPiece> children;
  // The banner stands above the row in the column, so it explains the disabled CAST button without
  // a need to hover over it.
  if (facts.alreadyEquipped) {
    children.push_back(
        PopupPiece{new SelectionPopupBanner("link", QStringLiteral("ALREADY EQUIPPED"), popupRgba(0xFFFFCC80),
                                            popupRgba(0xFFE65100), popupRgba(0xFFFF9800))});
    children.push_back(PopupPiece::space(10));
  }
  children.push_back(PopupPiece{popupRow(row)});
  return buildPopupCard(children, toQString(card.name), popupKarmaColor(card), true);
}

SocketSlotSelectionDialog* SelectionPopupBuilders::showSocketSlotDialog(QWidget* context, const CardModel& card,
                                                                        const PlayerState& playerState,
                                                                        std::function<void(int slot)> onSelect) const {
  return SocketSlotSelectionDialog::show(context, card, playerState, std::move(onSelect));
}

// --- The socketed card popup -------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildSocketedCardActionPopup() const {
  const GameState* game = _gameState();
  const std::optional<int> slot = state.socketCastSlotIndex;
  // The range check must come before the slot is used as an index below; an unset, negative or too
  // large index gives no popup.
  if (game == nullptr || !slot || *slot < 0 || *slot >= kSocketSlotCount) return emptyPopupElement();
  const PlayerState& human = game->getPlayerState(state.humanPlayer);
  const PlayerState::SocketSlot& socketed = human.socketSlots[static_cast<std::size_t>(*slot)];
  if (socketed == nullptr || socketed->card == nullptr) return emptyPopupElement();
  const CardModel& card = *socketed->card;
  // Continuous socket cards count here although the hand popup gives them no cast button: once
  // face down in a slot, they can be cast from it. A one-shot socket card that is no unit, spell
  // or item gets no popup.
  const bool castableKind = card.isUnit() || popupIsSpell(card) || card.isItem() || isContinuousSocketCard(card);
  // A card already face up gets no popup, whatever its kind; only a face-down one can be cast from
  // its slot.
  if (game->phase != GamePhase::mainPhase || socketed->isFaceUp || !castableKind) return emptyPopupElement();

  const PlayerState& current = game->getCurrentPlayerState();
  const int cost = game->getEffectiveCost(card, state.humanPlayer);
  const bool canPayGold = current.canPayEffectCosts(card);
  // Both conditions must hold, and Flow equal to the cost is enough.
  const bool affordable = current.flow >= cost && canPayGold;

  std::string icon = "auto_fix_high";
  QRgb color = kPopupSpell;
  if (card.isUnit()) {
    icon = "add_circle";
    color = kPopupUnit;
  } else if (card.isItem()) {
    icon = "shield";
    color = kPopupItem;
  } else if (isContinuousSocketCard(card)) {
    icon = "grid_view";
    color = kPopupContinuousCast;
  }
  // The slot number is copied into the handler, so a press casts from the slot this popup was
  // built for, even if the selected slot in the state has changed since.
  auto* cast = new ActionButton(ActionButtonSpec{
      .icon = icon,
      .label = QStringLiteral("CAST"),
      .color = popupRgba(affordable ? color : kPopupGrey),
      .enabled = affordable,
      .large = true,
      .onPressed =
          [onCast = callbacks.onCastFromSocket, onChanged = callbacks.onChanged, index = *slot] {
            if (onCast) onCast(index);
            if (onChanged) onChanged();
          },
      .hint = canPayGold ? QStringLiteral("Not enough Flow (need %1)").arg(cost) : QStringLiteral("Not enough Gold"),
  });
  cast->setObjectName(QStringLiteral("castButton"));
  QWidget* row = popupRow({PopupPiece{new FlowCostBadge(cost)}, PopupPiece::space(16), PopupPiece{cast},
                           PopupPiece::space(10), PopupPiece{_closeButton(true)}});
  return buildPopupCard({PopupPiece{new SocketBadge(*slot)}, PopupPiece::space(8), PopupPiece{row}},
                        toQString(card.name), popupKarmaColor(card), true);
}

// --- The enemy read-out ---------------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildEnemyUnitPopup(const UnitRef& unit) const {
  const GameState* game = _gameState();
  if (game == nullptr || unit == nullptr || unit->card == nullptr) return emptyPopupElement();
  const CardModel& card = *unit->card;
  QString label;
  QString stats;
  bool upright = false;
  // The numbers depend on what the human side may know: live values, remembered ones or printed
  // ones. Only the visible case sets `upright`, so the other two share the italic amber style that
  // marks them as uncertain.
  switch (game->getUnitVisibilityState(*unit, state.humanPlayer)) {
    case UnitVisibilityState::visible:
      label = QStringLiteral("Enemy");
      stats = QStringLiteral("ATK %1 / HP %2").arg(unit->atk).arg(unit->hp);
      upright = true;
      break;
    case UnitVisibilityState::fogged: {
      label = QStringLiteral("Enemy (Last Known)");
      // The human side is the one whose memory the read-out shows.
      const UnitSnapshot known = game->getLastKnownUnitState(unit->instanceId, state.humanPlayer);
      // The unit's live values are not used as a fallback, since they would reveal what the fog
      // hides. Without a remembered snapshot both numbers become question marks.
      stats = known != nullptr ? QStringLiteral("ATK %1 / HP %2").arg(known->atk).arg(known->hp)
                               : QStringLiteral("ATK ? / HP ?");
      break;
    }
    case UnitVisibilityState::unknown:
      label = QStringLiteral("Enemy (Unknown)");
      // These are the card's printed numbers, not the unit's. A unit printed with 5 HP and damaged
      // down to 2 still reads "HP 5". A missing attack value or missing stats show as "?".
      stats = QStringLiteral("ATK %1 / HP %2")
                  .arg(card.stats && card.stats->atk ? QString::number(*card.stats->atk) : QStringLiteral("?"),
                       card.stats ? QString::number(card.stats->hp) : QStringLiteral("?"));
      break;
  }
  auto* text = new QLabel(label + QStringLiteral(" • ") + stats);
  text->setObjectName(QStringLiteral("enemyReadout"));
  // Plain text stops `QLabel` from guessing the format, so nothing in the string can be read as
  // markup.
  text->setTextFormat(Qt::PlainText);
  QFont font = text->font();
  font.setPixelSize(12);
  font.setItalic(!upright);
  text->setFont(font);
  QPalette palette = text->palette();
  // A `QLabel` draws its text in the palette's `WindowText` colour. The alpha of 153 out of 255
  // makes the white 60 percent opaque.
  palette.setColor(QPalette::WindowText, upright ? QColor(255, 255, 255, 153) : popupRgba(0xFFFFCC80));
  text->setPalette(palette);
  QWidget* row = popupRow({PopupPiece{text}, PopupPiece::space(12), PopupPiece{_closeButton(false)}});
  return buildPopupCard({PopupPiece{row}}, toQString(card.name), popupRgba(0xFFF44336));
}

}  // namespace zv
