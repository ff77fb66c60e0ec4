/*
 * Builds the popup shown for a selected unit: battle actions, attack type, items, variable ability
 * cost, main-phase items and abilities, discard choice, wall demolition and the berserked notice.
 * `buildUnitActionPopup` reads the game and the menu flags in `state` and picks one of the other
 * builders; each returns a new widget tree that shows the values of that moment. Buttons do not
 * alter the tree: their handlers change `state` or run a callback, and the result shows when a
 * popup is built again. Handlers hold copies of the unit and the callbacks but a plain pointer to
 * `state`, so the object behind `state` must outlive the popup.
 */
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "game/core/models/player_state.h"
#include "game/core/rules/combat_system.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/action_buttons.h"
#include "screens/match/widgets/selection_popup_builders.h"
#include "screens/match/widgets/selection_popup_frame.h"
#include "services/qt/qt_text.h"
#include "utils/manifest_display.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

constexpr QRgb kUnitPopupGrey = 0xFF616161;
// Shortest time between two debug lines for the same unit in the battle popup.
constexpr std::int64_t kUnitPopupLineIntervalMs = 1000;

QColor unitPopupRgba(QRgb value) { return QColor::fromRgba(value); }

// Two references match if they share the object or the `instanceId`, so separate objects that
// stand for one unit still compare equal. A null on either side is no match, not even null with
// null.
bool unitPopupIsSameUnit(const UnitRef& a, const UnitRef& b) {
  return a != nullptr && b != nullptr && (a == b || a->instanceId == b->instanceId);
}

// Gives an empty string when the unit or its card is null, so callers can pass the result on as a
// title unchecked.
QString unitPopupName(const UnitRef& unit) {
  return unit != nullptr && unit->card != nullptr ? toQString(unit->card->name) : QString();
}

// The ABILITY button: a sparkle, "ABILITY" and, for a cost, a chip with the cost's icon and amount.
class UnitPopupAbilityButton final : public TapArea {
 public:
  // `text` may be empty for a cost without an amount; the chip then shrinks to its icon.
  struct Chip {
    std::string icon;
    QString text;
    QColor color;
  };

  // Whether the button can be used is fixed here, and a change in the game needs a new button.
  // `_usable` is tested again in the tap handler, so an unusable button runs nothing even if a tap
  // arrives.
  UnitPopupAbilityButton(bool usable, std::optional<Chip> chip, std::function<void()> onPressed)
      : _usable(usable), _chip(std::move(chip)) {
    setObjectName(QStringLiteral("abilityButton"));
    setTappable(_usable);
    setCursor(_usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &TapArea::tapped, this, [this, onPressed = std::move(onPressed)] {
      if (_usable && onPressed) onPressed();
    });
  }

  bool isUsable() const { return _usable; }

  // Adds up the same pieces that `paintEvent` steps through, so a changed gap or icon size must be
  // changed in both. With a label 45.2 wide and a chip 30.1 wide: 10 + 18 + 4 + 46 + 10 = 88, then
  // 5 + 31 more gives 124.
  QSize sizeHint() const override {
    int width = 10 + 18 + 4 + static_cast<int>(std::ceil(labelWidth())) + 10;
    if (_chip) width += 5 + static_cast<int>(std::ceil(chipWidth()));
    return {std::max(60, width), 36};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = unitPopupRgba(_usable ? 0xFF7B1FA2 : kUnitPopupGrey);
    const QColor ink = _usable ? QColor(Qt::white) : withAlpha(Qt::white, 0.38);
    // The lowest pixel row is left free for the shadow, which is the same box moved down by one.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -1);
    if (_usable) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(Qt::black, 0.45));
      painter.drawRoundedRect(box.translated(0, 1), 6, 6);
    }
    paintRoundedBox(painter, box, 6, _usable ? color : withAlpha(color, 0.3), Qt::transparent, 0);
    // `x` is the left edge of the next piece and moves right past icon, label and gap in turn, so
    // the pieces must be drawn in this order.
    double x = 10;
    IconFont::instance().paint(painter, "auto_awesome", QPointF(x + 9, box.center().y()), 18, ink);
    x += 18 + 4;
    painter.setFont(viewFont(11, true));
    painter.setPen(ink);
    drawBoxedText(painter, QRectF(x, 0, labelWidth() + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("ABILITY"));
    x += labelWidth();
    if (!_chip) return;
    x += 5;
    // The chip is 18 high, so starting 9 above the middle centres it on the button's box.
    const QRectF chip(x, box.center().y() - 9, chipWidth(), 18);
    paintRoundedBox(painter, chip, 4, _usable ? withAlpha(_chip->color, 0.3) : withAlpha(Qt::gray, 0.2),
                    _usable ? withAlpha(_chip->color, 0.6) : withAlpha(Qt::gray, 0.3), 1);
    // 4 is the chip's padding and 5.5 half of the 11-pixel icon, which puts the point at the
    // icon's middle.
    IconFont::instance().paint(painter, _chip->icon, QPointF(chip.left() + 4 + 5.5, chip.center().y()), 11,
                               _usable ? _chip->color : withAlpha(Qt::white, 0.38));
    if (!_chip->text.isEmpty()) {
      painter.setFont(viewFont(10, true));
      painter.setPen(_usable ? QColor(Qt::white) : withAlpha(Qt::white, 0.38));
      drawBoxedText(painter, chip.adjusted(4 + 11 + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, _chip->text);
    }
  }

 private:
  double labelWidth() const { return QFontMetricsF(viewFont(11, true)).horizontalAdvance(QStringLiteral("ABILITY")); }
  // An icon alone needs 4 + 11 + 4 = 19. Text adds its width and a 2-pixel gap, so text 6 wide
  // gives 27. The fonts here and in `paintEvent` must agree, or the text would not fit its chip.
  double chipWidth() const {
    if (!_chip) return 0;
    const double text =
        _chip->text.isEmpty() ? 0 : 2 + QFontMetricsF(viewFont(10, true)).horizontalAdvance(_chip->text);
    return 4 + 11 + text + 4;
  }

  bool _usable;
  std::optional<Chip> _chip;
};

// A full-width raised button of the variable cost choice.
class UnitPopupCostButton final : public TapArea {
 public:
  // The text is painted by hand, so the accessible name is what hands it to assistive tools. A
  // choice the player cannot pay for is still built, just disabled.
  UnitPopupCostButton(QString label, bool enabled, std::function<void()> onPressed)
      : _label(std::move(label)), _enabled(enabled) {
    setObjectName(QStringLiteral("costButton"));
    setAccessibleName(_label);
    setTappable(_enabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &TapArea::tapped, this, [this, onPressed = std::move(onPressed)] {
      if (_enabled && onPressed) onPressed();
    });
  }

  const QString& label() const { return _label; }
  bool isActionEnabled() const { return _enabled; }
  QSize sizeHint() const override {
    // The 24 extra pixels leave 12 on each side of the centred label.
    return {static_cast<int>(std::ceil(QFontMetricsF(viewFont(12, true)).horizontalAdvance(_label))) + 24, 30};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, rect(), 6, unitPopupRgba(_enabled ? 0xFF00796B : 0xFF424242), Qt::transparent, 0);
    painter.setFont(viewFont(12, true));
    painter.setPen(_enabled ? QColor(Qt::white) : unitPopupRgba(0xFF757575));
    drawBoxedText(painter, rect(), Qt::AlignCenter, _label);
  }

 private:
  QString _label;
  bool _enabled;
};

// A boxed row of the main-phase popup and the discard choice: content on a dark grey box.
class UnitPopupRowBox final : public TapArea {
 public:
  // Without a handler the box is plain decoration and passes taps on; with one it is tappable and
  // shows the hand cursor. `onTap` is tested for the base class, the tappable flag and the cursor
  // before it is moved into the connection, and must not be read after that.
  UnitPopupRowBox(QColor fill, QColor border, double borderWidth, std::function<void()> onTap = {})
      : TapArea(nullptr, onTap ? WhenUntappable::swallow : WhenUntappable::passOn),
        _fill(std::move(fill)),
        _border(std::move(border)),
        _borderWidth(borderWidth) {
    setTappable(static_cast<bool>(onTap));
    if (onTap) {
      setCursor(Qt::PointingHandCursor);
      connect(this, &TapArea::tapped, this, std::move(onTap));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, rect(), 6, _fill, _border, _borderWidth);
  }

 private:
  QColor _fill;
  QColor _border;
  double _borderWidth;
};

// Puts `content` in the box with padding around it. The layout makes the content a child of the
// box, so deleting the box deletes both.
QWidget* unitPopupBoxed(UnitPopupRowBox* box, QWidget* content, int horizontal = 8, int vertical = 6) {
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
  layout->setSpacing(0);
  layout->addWidget(content);
  return box;
}

// A chip that only shows: an icon and a word on a tinted box ("Battle").
class UnitPopupChip final : public QWidget {
 public:
  UnitPopupChip(std::string icon, QString text, QColor ink, QColor fill)
      : _icon(std::move(icon)), _text(std::move(text)), _ink(std::move(ink)), _fill(std::move(fill)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  const QString& text() const { return _text; }
  // The text starts at 6 + 12 + 2 = 20, the offset `paintEvent` uses as well; the last 6 is the
  // right padding.
  QSize sizeHint() const override {
    return {6 + 12 + 2 + static_cast<int>(std::ceil(QFontMetricsF(viewFont(9, true)).horizontalAdvance(_text))) + 6,
            20};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, rect(), 4, withAlpha(_fill, 0.7), Qt::transparent, 0);
    IconFont::instance().paint(painter, _icon, QPointF(6 + 6, height() / 2.0), 12, _ink);
    painter.setFont(viewFont(9, true));
    painter.setPen(_ink);
    drawBoxedText(painter, QRectF(6 + 12 + 2, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
  }

 private:
  std::string _icon;
  QString _text;
  QColor _ink;
  QColor _fill;
};

// A round mark that is filled and checked while chosen.
class UnitPopupMark final : public QWidget {
 public:
  explicit UnitPopupMark(bool chosen) : _chosen(chosen) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor amber = unitPopupRgba(0xFFFFC107);
    painter.setPen(QPen(_chosen ? amber : unitPopupRgba(0xFF9E9E9E), 2));
    painter.setBrush(_chosen ? QBrush(amber) : QBrush(Qt::NoBrush));
    // A 2-pixel pen reaches one pixel to each side of its line, so the circle is drawn one pixel
    // inside the widget to keep the ring from being clipped.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (_chosen) IconFont::instance().paint(painter, "check", QPointF(8, 8), 12, unitPopupRgba(0xFF212121));
  }

 private:
  bool _chosen;
};

}  // namespace

// --- The chooser of unit popups -----------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildUnitActionPopup(const UnitRef& unit) const {
  const GameState* game = _gameState();
  if (game == nullptr || unit == nullptr || unit->card == nullptr) return emptyPopupElement();
  // Tested before the phase, so a berserked unit gets its notice in each phase and never an action
  // button.
  if (unit->isBerserked()) return buildBerserkedUnitPopup(unit);
  const bool mainPhase = game->phase == GamePhase::mainPhase;
  // Comes before the item and ability test, so a wall gets the demolish button whatever slots or
  // abilities it has.
  if (mainPhase && unit->card->id == "token_wall") return buildWallDemolishPopup(unit);
  // A main-phase unit with neither item slots nor activated abilities falls through to the phase
  // test below and gets the empty element.
  if (mainPhase && (unit->itemSlotCount() > 0 || ActivatedAbilitySystem::hasActivatedAbilities(*unit)))
    return buildUnitMainPhasePopup(unit);
  if (game->phase != GamePhase::battlePhase) return emptyPopupElement();
  // In battle only the unit whose turn it is gets actions; selecting another one shows nothing.
  if (!unitPopupIsSameUnit(unit, state.battleTurnUnit)) return emptyPopupElement();
  // Open sub-menus replace the battle popup. The cost choice goes first, then attack type, then
  // items. The latter two also need the unit to qualify, so a flag left set for a unit without
  // such options leads to the normal battle popup.
  if (state.abilityCostSelectionOpen) return buildAbilityCostSelectionPopup(unit);
  if (state.attackTypeSelectionOpen && hasMultipleAttackOptions(*unit))
    return buildAttackTypeSelectionPopup(unit, state.gameManager.getValidAttackTargets(unit));
  if (state.itemsMenuOpen && unit->hasActivatableItems()) return buildItemsMenuPopup(unit);
  return buildBattleActionPopup(unit);
}

// --- The battle action popup --------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildBattleActionPopup(const UnitRef& unit) const {
  const GameState* game = _gameState();
  if (game == nullptr) return emptyPopupElement();
  const bool canMove = unit->canMove() && unit->category != UnitCategory::building;
  const std::vector<UnitRef> targets = state.gameManager.getValidAttackTargets(unit);
  const bool hasTargets = !targets.empty();
  // Kept apart from `canAttack` because the hint below needs to know whether the attack was used
  // up or there was nobody to hit.
  const bool spent = unit->hasAttacked || unit->isTapped;
  const bool canAttack = !spent && unit->canDeclareAttacks() && hasTargets;
  const bool multipleAttack = hasMultipleAttackOptions(*unit);
  const bool hasItems = unit->hasActivatableItems();
  const bool hasBattleAbility = BattleAbilitySystem::hasBattleAbility(*unit);
  // Stays empty for a unit without a battle ability; the check runs only when there is one to
  // check.
  std::optional<BattleAbilityCheckResult> check;
  if (hasBattleAbility) check = BattleAbilitySystem::canUseBattleAbility(*unit, *game);

  // The popup may be rebuilt often, so the log line is held to one per unit and interval. The
  // times live outside this object, behind a pointer that may be null, in which case nothing is
  // logged. With a line at 5000, a build at 5999 stays silent and one at 6000 logs again.
  if (callbacks.popupLineTimes != nullptr) {
    const std::int64_t now = state.gameManager.scheduler().now();
    const auto last = callbacks.popupLineTimes->find(unit->instanceId);
    if (last == callbacks.popupLineTimes->end() || now - last->second >= kUnitPopupLineIntervalMs) {
      (*callbacks.popupLineTimes)[unit->instanceId] = now;
      state.gameManager.log().debug("[PopupBuilder] buildUnitActionPopup: {}, canMove: {}, canAttack: {}",
                                    unit->card->name, canMove, canAttack);
    }
  }

  // `enabled` comes from the unit, while colour and `selected` come from whether the moves are
  // being shown. Tapping toggles that display and then reports the change, in this order, so that
  // a rebuild sees the new flag.
  auto* move = new ActionButton(ActionButtonSpec{
      .icon = "directions_walk",
      .label = QStringLiteral("MOVE"),
      .color = unitPopupRgba(state.showMoves ? 0xFF4CAF50 : 0xFF546E7A),
      .enabled = canMove,
      .selected = state.showMoves,
      .onPressed =
          [gameplay = &state, onChanged = callbacks.onChanged] {
            gameplay->toggleMoves();
            if (onChanged) onChanged();
          },
      .hint = QStringLiteral("Already moved"),
  });
  move->setObjectName(QStringLiteral("moveButton"));

  QString attackLabel = QStringLiteral("ATTACK");
  // Three dots tell that a tap opens a further choice. With a single option the label names the
  // attack that would be used against the first valid target, for example ATTACK (FIRE) for a
  // display name of "Fire".
  if (multipleAttack) {
    attackLabel = QStringLiteral("ATTACK...");
  } else if (canAttack) {
    // `targets.front()` may be read here because `canAttack` is true only when the list is not
    // empty.
    const std::optional<std::string> manifest = getSelectedManifestForAttack(*unit, *targets.front());
    if (manifest)
      attackLabel = QStringLiteral("ATTACK (%1)").arg(toQString(getManifestDisplayName(*manifest)).toUpper());
  }
  // The hint explains a blocked attack. A used-up attack is named before missing targets, so a
  // unit that has attacked and has nobody in range reads "Already attacked". With several attack
  // options there is no hint.
  std::optional<QString> attackHint;
  if (!multipleAttack) {
    if (spent) {
      attackHint = QStringLiteral("Already attacked");
    } else if (!hasTargets) {
      attackHint = QStringLiteral("No enemies in range");
    }
  }
  auto* attack = new ActionButton(ActionButtonSpec{
      .icon = "gps_fixed",
      .label = attackLabel,
      .color = unitPopupRgba(state.showAttacks ? 0xFFE53935 : 0xFFC62828),
      .enabled = canAttack,
      .selected = state.showAttacks,
      .onPressed =
          [gameplay = &state, multipleAttack, onChanged = callbacks.onChanged] {
            // The attack type choice is a sub-menu: it opens in the popup's place.
            if (multipleAttack) {
              gameplay->showAttackTypeSelection();
              return;
            }
            gameplay->toggleAttacks();
            if (onChanged) onChanged();
          },
      .hint = attackHint,
  });
  attack->setObjectName(QStringLiteral("attackButton"));

  // The second row is built from left to right: ability, items, wait. The optional buttons bring
  // their own gap after them, and as WAIT is always present and last, the row never ends in a gap.
  std::vector<PopupPiece> second;
  if (hasBattleAbility) {
    second.push_back(PopupPiece{_buildAbilityButton(unit, check, callbacks.onUseBattleAbility)});
    second.push_back(PopupPiece::space(6));
  }
  if (hasItems) {
    auto* items = new ActionButton(ActionButtonSpec{
        .icon = "inventory_2",
        .label = QStringLiteral("ITEMS"),
        .color = unitPopupRgba(0xFF00796B),
        .onPressed = [gameplay = &state] { gameplay->showItemsMenu(); },
        .hint = QStringLiteral("Use item ability"),
    });
    items->setObjectName(QStringLiteral("itemsButton"));
    second.push_back(PopupPiece{items});
    second.push_back(PopupPiece::space(6));
  }
  // WAIT is the one button here without a condition, so a unit that can neither move nor attack
  // can still end its action.
  auto* wait = new ActionButton(ActionButtonSpec{
      .icon = "hourglass_empty",
      .label = QStringLiteral("WAIT"),
      .color = unitPopupRgba(0xFFF57C00),
      .onPressed =
          [onWait = callbacks.onWaitBattleAction, onChanged = callbacks.onChanged] {
            if (onWait) onWait();
            if (onChanged) onChanged();
          },
  });
  wait->setObjectName(QStringLiteral("waitButton"));
  second.push_back(PopupPiece{wait});

  return buildPopupCard({PopupPiece{popupRow({PopupPiece{move}, PopupPiece::space(6), PopupPiece{attack}})},
                         PopupPiece::space(6), PopupPiece{popupRow(second)}},
                        unitPopupName(unit), unitPopupRgba(0xFF2196F3));
}

// Builds the ABILITY button with a chip for its cost. `check` may be empty, which counts as not
// usable. The chip is drawn from the ability itself, so the cost can be seen even when the ability
// cannot be used.
QWidget* SelectionPopupBuilders::_buildAbilityButton(const UnitRef& unit,
                                                     const std::optional<BattleAbilityCheckResult>& check,
                                                     std::function<void(const UnitRef&)> onUse) const {
  const bool usable = check.has_value() && check->canUse;
  std::optional<UnitPopupAbilityButton::Chip> chip;
  // A cost of "none" gets no chip. "pay_flow" with an amount of 2 gives the bolt icon and "2";
  // "tap" shows an icon without a number, and a cost type not listed here shows the help icon,
  // also without a number.
  if (const std::optional<BattleAbility> ability = BattleAbilitySystem::getBattleAbility(*unit);
      ability && ability->costType != "none") {
    const QString amount = QString::number(ability->costAmount);
    if (ability->costType == "pay_flow") {
      chip = UnitPopupAbilityButton::Chip{"bolt", amount, unitPopupRgba(0xFF42A5F5)};
    } else if (ability->costType == "discard_card") {
      chip = UnitPopupAbilityButton::Chip{"style", amount, unitPopupRgba(0xFFFFA726)};
    } else if (ability->costType == "sacrifice_hp") {
      chip = UnitPopupAbilityButton::Chip{"favorite", amount, unitPopupRgba(0xFFEF5350)};
    } else if (ability->costType == "tap") {
      chip = UnitPopupAbilityButton::Chip{"pause_circle_outline", QString(), unitPopupRgba(0xFFFFCA28)};
    } else {
      chip = UnitPopupAbilityButton::Chip{"help", QString(), unitPopupRgba(0xFF9E9E9E)};
    }
  }
  // The controller runs the ability and changes the selection itself; the popup does not wait.
  auto* button = new UnitPopupAbilityButton(usable, std::move(chip), [unit, onUse = std::move(onUse)] {
    if (onUse) onUse(unit);
  });
  // The tooltip gives the reason from the check if there is one, else a general sentence.
  if (!usable) {
    button->setToolTip(check && check->reason ? toQString(*check->reason) : QStringLiteral("Cannot use ability"));
  }
  return button;
}

// --- The attack type choice ------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildAttackTypeSelectionPopup(const UnitRef& unit,
                                                               const std::vector<UnitRef>& targets) const {
  std::vector<std::string> usable;
  for (const std::string& manifest : unit->basicAttackManifests) {
    const int range = unit->getAttackRangeForManifest(manifest);
    // The distance may equal the range. With targets at distances 2 and 3, a manifest of range 2
    // is kept for the first of them, while one of range 1 is dropped.
    const bool reaches = std::any_of(targets.begin(), targets.end(), [&](const UnitRef& target) {
      return target != nullptr && unit->minAttackDistanceToUnit(*target) <= range;
    });
    if (reaches) usable.push_back(manifest);
  }
  std::vector<QWidget*> buttons;
  for (const std::string& manifest : usable) {
    auto* button = new CompactAttackTypeButton(
        toQString(getManifestDisplayName(manifest)), std::string(getManifestIcon(manifest)),
        QColor::fromRgba(getManifestColor(manifest)), unit->getEffectiveManifestAtk(manifest),
        unit->getAttackRangeForManifest(manifest), [onSelected = callbacks.onAttackTypeSelected, manifest] {
          if (onSelected) onSelected(manifest);
        });
    button->setObjectName(QStringLiteral("attackTypeButton"));
    buttons.push_back(button);
  }
  std::vector<PopupPiece> children;
  // One button stands alone and two share a row. From three on they are stacked and stretched to
  // equal width. With no usable manifest the last branch adds nothing and the popup holds just the
  // cancel button.
  if (buttons.size() == 1) {
    children.push_back(PopupPiece{buttons.front()});
  } else if (buttons.size() == 2) {
    QWidget* first = buttons.front();
    QWidget* second = buttons.back();
    children.push_back(PopupPiece{popupRow({PopupPiece{first}, PopupPiece::space(6), PopupPiece{second}})});
  } else {
    for (QWidget* button : buttons) {
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      children.push_back(PopupPiece{button});
      children.push_back(PopupPiece::space(6));
    }
  }
  // Stacked buttons already end with a gap of 6, so the cancel button stands 12 below them but 6
  // below one button or a row of two.
  children.push_back(PopupPiece::space(6));
  children.push_back(PopupPiece{_compactCancel([gameplay = &state] { gameplay->cancelAttackTypeSelection(); })});
  // A lone manifest needs no choice: it is taken once the frame is drawn, while the choice is
  // still open for this unit.
  if (usable.size() == 1 && callbacks.afterFrame) {
    callbacks.afterFrame(
        [gameplay = &state, unit, manifest = usable.front(), onSelected = callbacks.onAttackTypeSelected] {
          if (!gameplay->attackTypeSelectionOpen || !unitPopupIsSameUnit(gameplay->selectedUnit(), unit)) return;
          if (onSelected) onSelected(manifest);
        });
  }
  return buildCompactAttackPopup(children);
}

// --- The items menu ---------------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildItemsMenuPopup(const UnitRef& unit) const {
  const GameState* game = _gameState();
  const int flow = game != nullptr ? game->getCurrentPlayerState().flow : 0;
  std::vector<PopupPiece> children;
  for (const auto& [slot, item] : unit->equippedItems) {
    // An item without a card, without an item configuration or without an activation cost has
    // nothing to activate.
    if (item.card == nullptr || !item.card->itemConfig || !item.card->itemConfig->activateCost) continue;
    // Items still cooling down are left out, as are those whose remaining uses are exactly 0.
    if (item.currentCooldown >= 1 || item.remainingUses == 0) continue;
    const int cost = static_cast<int>(*item.card->itemConfig->activateCost);
    const bool affordable = flow >= cost;
    std::function<void()> onTap;
    if (affordable) {
      // `slot = slot` copies the key out of the loop's binding, which refers into the unit's item
      // map; the tap comes long after the loop is over. The item is used before the menu closes,
      // and the change is reported last so that listeners see both.
      onTap = [gameplay = &state, unit, slot = slot, onUse = callbacks.onUseItem, onChanged = callbacks.onChanged] {
        if (onUse) onUse(unit, slot);
        gameplay->hideItemsMenu();
        if (onChanged) onChanged();
      };
    }
    auto* button = new ItemActivationButton(item, cost, affordable, std::move(onTap));
    button->setObjectName(QStringLiteral("itemButton"));
    children.push_back(PopupPiece{button});
    children.push_back(PopupPiece::space(6));
  }
  children.push_back(PopupPiece::space(6));
  // Cancelling closes the menu and also drops the selection, unlike the cancel button of the
  // attack type choice, which calls nothing but its own cancel method.
  children.push_back(PopupPiece{_compactCancel([gameplay = &state, onChanged = callbacks.onChanged] {
    gameplay->hideItemsMenu();
    gameplay->clearSelection();
    if (onChanged) onChanged();
  })});
  return buildCompactItemsPopup(children);
}

// --- The variable cost choice ---------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildAbilityCostSelectionPopup(const UnitRef& unit) const {
  const std::optional<BattleAbility> ability =
      callbacks.getUnitBattleAbility ? callbacks.getUnitBattleAbility(unit) : std::nullopt;
  if (!ability || !ability->isVariableCost) return emptyPopupElement();
  // A unit without an owner, or a missing callback, counts as 0 flow; the buttons still appear but
  // those for 1 or more are disabled.
  const int flow = unit->owner && callbacks.getPlayerFlow ? callbacks.getPlayerFlow(*unit->owner) : 0;
  // Missing limits fall back to 1 and 3, and a missing scale to 1.
  const int low = ability->variableMin.value_or(1);
  const int high = ability->variableMax.value_or(3);
  const int scale = ability->scaleEffect.value_or(1);
  std::vector<PopupPiece> children{
      PopupPiece{popupText(QStringLiteral("Zephyn Mend"), 12, unitPopupRgba(0xFF80CBC4), true)},
      PopupPiece::space(4),
      PopupPiece{popupText(QStringLiteral("Flow: %1").arg(flow), 10, unitPopupRgba(0xFF90CAF9))},
      PopupPiece::space(6),
  };
  // Both ends are included. With limits 1 to 3, scale 2 and a flow of 2 the buttons read "1 Flow →
  // Heal 2 HP", "2 Flow → Heal 4 HP" and "3 Flow → Heal 6 HP", and the third is disabled. If the
  // lower limit is above the upper one, no button is made.
  for (int n = low; n <= high; ++n) {
    // A gap of 2 on both sides of each button gives 4 between neighbours.
    children.push_back(PopupPiece::space(2));
    auto* button = new UnitPopupCostButton(QStringLiteral("%1 Flow → Heal %2 HP").arg(n).arg(scale * n), flow >= n,
                                           [onSelected = callbacks.onAbilityCostSelected, n] {
                                             if (onSelected) onSelected(n);
                                           });
    children.push_back(PopupPiece{button});
    children.push_back(PopupPiece::space(2));
  }
  children.push_back(PopupPiece::space(4));
  children.push_back(PopupPiece{_compactCancel([onCancelled = callbacks.onAbilityCostCancelled] {
    if (onCancelled) onCancelled();
  })});
  QWidget* frame = buildCompactAttackPopup(children);
  // The amount buttons run the frame's full width.
  for (auto* button : frame->findChildren<UnitPopupCostButton*>()) button->setMinimumWidth(180);
  return frame;
}

// --- The berserked popup and the wall -------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildBerserkedUnitPopup(const UnitRef& unit) const {
  // A unit with the "feral" status is labelled FERAL; the other berserked ones are labelled
  // BERSERKED.
  const bool feral = std::find(unit->statuses.begin(), unit->statuses.end(), "feral") != unit->statuses.end();
  // True only in the battle phase while it is this unit's turn; it changes the wording of the line
  // and nothing else.
  const bool acting = _isPhase(GamePhase::battlePhase) && unitPopupIsSameUnit(unit, state.battleTurnUnit);
  const QColor deepOrange = unitPopupRgba(0xFFFF5722);
  auto* badge = new SelectionPopupBanner("psychology", feral ? QStringLiteral("FERAL") : QStringLiteral("BERSERKED"),
                                         deepOrange, unitPopupRgba(0xFFBF360C), deepOrange);
  badge->setObjectName(QStringLiteral("berserkBadge"));
  QWidget* line =
      popupText(acting ? QStringLiteral("Acting autonomously...") : QStringLiteral("This unit acts on its own"), 11,
                unitPopupRgba(0xFF9E9E9E), false, true);
  line->setObjectName(QStringLiteral("berserkLine"));
  QWidget* stats = popupText(
      QStringLiteral("HP %1/%2 • SPD %3").arg(unit->hp).arg(unit->maxHp()).arg(unit->effectiveSpeedWithItems()), 11,
      unitPopupRgba(0xFFE0E0E0));
  stats->setObjectName(QStringLiteral("berserkStats"));
  QWidget* close = _compactCancel(
      [gameplay = &state, onChanged = callbacks.onChanged] {
        gameplay->clearSelection();
        if (onChanged) onChanged();
      },
      QStringLiteral("CLOSE"));
  return buildPopupCard({PopupPiece{badge}, PopupPiece::space(8), PopupPiece{line}, PopupPiece::space(8),
                         PopupPiece{stats}, PopupPiece::space(8), PopupPiece{close}},
                        unitPopupName(unit), deepOrange);
}

// The single action for a wall in the main phase. The handler logs whether a callback is set,
// which tells a press that did nothing from one that never arrived, then demolishes and reports
// the change.
QWidget* SelectionPopupBuilders::buildWallDemolishPopup(const UnitRef& wall) const {
  auto* demolish = new ActionButton(ActionButtonSpec{
      .icon = "broken_image",
      .label = QStringLiteral("DEMOLISH"),
      .color = unitPopupRgba(0xFFC62828),
      .onPressed =
          [gameplay = &state, wall, onDemolish = callbacks.onDemolishWall, onChanged = callbacks.onChanged] {
            gameplay->gameManager.log().debug("[WallPopup] DEMOLISH pressed, onDemolishWall={}",
                                              onDemolish ? "SET" : "NULL");
            if (onDemolish) onDemolish(wall);
            if (onChanged) onChanged();
          },
      .hint = QStringLiteral("Destroy this wall"),
  });
  demolish->setObjectName(QStringLiteral("demolishButton"));
  return buildPopupCard({PopupPiece{demolish}}, QStringLiteral("Wall"), unitPopupRgba(0xFF9E9E9E));
}

// --- The main-phase popup ---------------------------------------------------------------------------------------

QString SelectionPopupBuilders::getItemSlotIcon(const CardModel& card) {
  const QString subtype = toQString(card.subtype.value_or("")).toLower();
  const QString slot =
      card.itemConfig && card.itemConfig->slotType ? toQString(*card.itemConfig->slotType).toLower() : QString();
  if (slot == QStringLiteral("weapon") || subtype.contains(QStringLiteral("weapon"))) return QStringLiteral("⚔️");
  if (slot == QStringLiteral("armor") || subtype.contains(QStringLiteral("armor"))) return QStringLiteral("🛡️");
  if (slot == QStringLiteral("accessory") || subtype.contains(QStringLiteral("accessory"))) return QStringLiteral("💍");
  if (subtype.contains(QStringLiteral("consumable"))) return QStringLiteral("🧪");
  if (card.itemConfig && card.itemConfig->possessed) return QStringLiteral("👻");
  return QStringLiteral("📦");
}

// True if at least one effect is triggered by activation and carries the battle-only condition.
// The condition is a JSON value that need not be a string; `is_string()` has to come first,
// because reading another type as a string throws.
bool SelectionPopupBuilders::_isBattlePhaseOnlyItem(const CardModel& card) {
  return std::any_of(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.trigger == "on_item_activate" && effect.condition.is_string() &&
           effect.condition.get<std::string>() == "battle_phase_only";
  });
}

// Keywords without a wording of their own are shown with spaces for underscores, so
// "draw_two_cards" becomes "draw two cards".
QString SelectionPopupBuilders::_getAbilityDisplayName(const std::string& keyword) {
  if (keyword == "discard_for_flow") return QStringLiteral("Discard for Flow");
  if (keyword == "sacrifice_for_damage") return QStringLiteral("Sacrifice HP for Damage");
  if (keyword == "tap_for_buff") return QStringLiteral("Tap for Buff");
  return toQString(keyword).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Stacks an items section, an abilities section and a close button. Either section may be missing.
// While the abilities menu flag is set and the unit has abilities, the discard choice takes the
// whole popup's place.
QWidget* SelectionPopupBuilders::buildUnitMainPhasePopup(const UnitRef& unit) const {
  const GameState* game = _gameState();
  if (game == nullptr) return emptyPopupElement();
  const std::vector<ActivatedAbility> abilities = ActivatedAbilitySystem::getActivatedAbilities(*unit);
  if (state.unitAbilitiesMenuOpen && !abilities.empty()) return buildUnitAbilitiesMenuPopup(unit, abilities);

  std::vector<PopupPiece> children;
  const int slots = unit->itemSlotCount();
  if (slots > 0) {
    auto* header =
        popupRow({PopupPiece{popupIcon("inventory_2", 14, unitPopupRgba(0xFF80CBC4))}, PopupPiece::space(4),
                  PopupPiece{popupText(
                      QStringLiteral("Items: %1/%2").arg(static_cast<int>(unit->equippedItems.size())).arg(slots), 11,
                      unitPopupRgba(0xFF80CBC4), true)}});
    header->setObjectName(QStringLiteral("itemsHeader"));
    children.push_back(PopupPiece{header});
    if (unit->equippedItems.empty()) {
      children.push_back(PopupPiece::space(4));
      children.push_back(
          PopupPiece{popupText(QStringLiteral("No items equipped"), 10, unitPopupRgba(0xFF9E9E9E), false, true)});
    } else {
      children.push_back(PopupPiece::space(8));
      // Tracks the first row actually shown. Entries without a card are skipped, so the position
      // in the map cannot tell where a gap is needed.
      bool first = true;
      for (const auto& [slot, item] : unit->equippedItems) {
        if (item.card == nullptr) continue;
        if (!first) children.push_back(PopupPiece::space(6));
        first = false;
        const CardModel& card = *item.card;
        const bool possessed = card.itemConfig && card.itemConfig->possessed;
        // Cooldown and possessed HP are both optional. They share one small row with a gap only
        // when both are there, and the row is left out when there is neither.
        std::vector<PopupPiece> detail;
        if (item.currentCooldown > 0)
          detail.push_back(
              PopupPiece{popupText(QStringLiteral("CD: %1").arg(item.currentCooldown), 9, unitPopupRgba(0xFFFF9800))});
        if (possessed && item.possessedHp) {
          if (!detail.empty()) detail.push_back(PopupPiece::space(4));
          detail.push_back(
              PopupPiece{popupText(QStringLiteral("HP: %1").arg(*item.possessedHp), 9, unitPopupRgba(0xFFAB47BC))});
        }
        std::vector<PopupPiece> column{PopupPiece{popupText(toQString(card.name), 10, Qt::white, true)}};
        if (!detail.empty()) column.push_back(PopupPiece{popupRow(detail)});
        std::vector<PopupPiece> row{PopupPiece{popupText(getItemSlotIcon(card), 14, Qt::white)}, PopupPiece::space(6),
                                    PopupPiece{popupColumn(column)}, PopupPiece::space(8)};
        // An item that is ready but reserved for battle gets a chip with a tooltip, which cannot
        // be tapped. One that is ready now gets a USE button. An item that cannot be activated
        // shows neither.
        if (item.canActivate() && _isBattlePhaseOnlyItem(card)) {
          auto* chip =
              new UnitPopupChip("bolt", QStringLiteral("Battle"), unitPopupRgba(0xFFFF9800), unitPopupRgba(0xFFE65100));
          chip->setObjectName(QStringLiteral("battleChip"));
          chip->setToolTip(QStringLiteral("Use during Battle Phase"));
          row.push_back(PopupPiece{chip});
        } else if (item.canActivate()) {
          auto* use = new CompactActionButton(
              "bolt", QStringLiteral("USE"), unitPopupRgba(0xFF388E3C),
              [unit, slot = slot, onUse = callbacks.onUseItem, onChanged = callbacks.onChanged] {
                if (onUse) onUse(unit, slot);
                if (onChanged) onChanged();
              });
          use->setObjectName(QStringLiteral("useItemButton"));
          row.push_back(PopupPiece{use});
        }
        QWidget* content = popupRow(row);
        // No handler is given, so the box itself is not tappable and just frames the row; the
        // border colour marks possessed items.
        auto* box = new UnitPopupRowBox(withAlpha(unitPopupRgba(0xFF424242), 0.7),
                                        unitPopupRgba(possessed ? 0xFFAB47BC : 0xFF00796B), 1);
        box->setObjectName(QStringLiteral("itemRow"));
        children.push_back(PopupPiece{unitPopupBoxed(box, content)});
      }
    }
  }
  if (!abilities.empty()) {
    // The wider gap separates the two sections, so it is needed only if the items section was
    // drawn above.
    if (slots > 0) children.push_back(PopupPiece::space(10));
    children.push_back(PopupPiece{
        popupRow({PopupPiece{popupIcon("auto_awesome", 14, unitPopupRgba(0xFFFFE082))}, PopupPiece::space(4),
                  PopupPiece{popupText(QStringLiteral("Abilities"), 11, unitPopupRgba(0xFFFFE082), true)}})});
    children.push_back(PopupPiece::space(6));
    // The index is the ability's identity: `canUseAbility` and `onUseUnitAbility` both receive it.
    // The list must therefore be walked as it came, without sorting or filtering.
    for (int index = 0; index < static_cast<int>(abilities.size()); ++index) {
      if (index > 0) children.push_back(PopupPiece::space(6));
      const ActivatedAbility& ability = abilities[static_cast<std::size_t>(index)];
      // Without an ability system each ability counts as not usable and has no reason to show.
      const AbilityCheckResult check =
          callbacks.activatedAbilitySystem != nullptr
              ? callbacks.activatedAbilitySystem->canUseAbility(*unit, index, *game, game->phase)
              : AbilityCheckResult{false, std::nullopt};
      const bool usable = check.canUse;
      // Stays as it is for an ability without a cost; the cases below replace it by cost type.
      std::string icon = "auto_awesome";
      switch (ability.costType) {
        case AbilityCostType::discardCard:
          icon = "remove_circle_outline";
          break;
        case AbilityCostType::payFlow:
          icon = "bolt";
          break;
        case AbilityCostType::payGold:
          icon = "monetization_on";
          break;
        case AbilityCostType::sacrificeHp:
          icon = "favorite_border";
          break;
        case AbilityCostType::tap:
          icon = "undo";
          break;
        case AbilityCostType::none:
          break;
      }
      // The description is preferred; the name made from the effect keyword is the fallback for an
      // empty one.
      const QString name =
          ability.description.empty() ? _getAbilityDisplayName(ability.effect) : toQString(ability.description);
      // At most two lines, the second cut with an ellipsis.
      const QString shownName = elidedLines(name, viewFont(10, true), 170, 2).join(QLatin1Char('\n'));
      QWidget* nameLabel = popupText(shownName, 10, usable ? QColor(Qt::white) : unitPopupRgba(0xFFBDBDBD), true);
      std::vector<PopupPiece> column{PopupPiece{nameLabel}};
      if (!usable && check.reason) {
        QWidget* reason = popupText(toQString(*check.reason), 8, unitPopupRgba(0xFFEF9A9A));
        reason->setObjectName(QStringLiteral("abilityReason"));
        column.push_back(PopupPiece{reason});
      }
      // Stays empty for an ability that cannot be used, and the grey USE button is then built with
      // an empty handler.
      std::function<void()> onUse;
      if (usable) {
        // A discard cost needs a card first, so USE just opens the discard choice and nothing is
        // spent yet. Other costs run at once and pass a null card.
        if (ability.costType == AbilityCostType::discardCard) {
          onUse = [gameplay = &state] { gameplay->showUnitAbilitiesMenu(); };
        } else {
          // Inside this lambda `onUse` is the captured callback, not the local function being
          // assigned, so the call does not run into itself.
          onUse = [unit, index, onUse = callbacks.onUseUnitAbility, onChanged = callbacks.onChanged] {
            if (onUse) onUse(unit, index, nullptr);
            if (onChanged) onChanged();
          };
        }
      }
      auto* use = new CompactActionButton("bolt", QStringLiteral("USE"),
                                          unitPopupRgba(usable ? 0xFFFFA000 : kUnitPopupGrey), std::move(onUse));
      use->setObjectName(QStringLiteral("useAbilityButton"));
      QWidget* row =
          popupRow({PopupPiece{popupIcon(icon, 16, unitPopupRgba(usable ? 0xFFFFE082 : 0xFF9E9E9E))},
                    PopupPiece::space(6), PopupPiece{popupColumn(column)}, PopupPiece::space(8), PopupPiece{use}});
      auto* box = new UnitPopupRowBox(withAlpha(unitPopupRgba(0xFF424242), 0.7),
                                      unitPopupRgba(usable ? 0xFFFFA000 : 0xFF757575), 1);
      box->setObjectName(QStringLiteral("abilityRow"));
      children.push_back(PopupPiece{unitPopupBoxed(box, row)});
    }
  }
  children.push_back(PopupPiece::space(8));
  children.push_back(PopupPiece{_compactCancel(
      [gameplay = &state, onChanged = callbacks.onChanged] {
        gameplay->clearSelection();
        if (onChanged) onChanged();
      },
      QStringLiteral("CLOSE"))});
  return buildPopupCard(children, unitPopupName(unit), unitPopupRgba(0xFF009688));
}

// --- The discard choice -----------------------------------------------------------------------------------------

QWidget* SelectionPopupBuilders::buildUnitAbilitiesMenuPopup(const UnitRef& unit,
                                                             const std::vector<ActivatedAbility>& abilities) const {
  const GameState* game = _gameState();
  const auto found = std::find_if(abilities.begin(), abilities.end(), [](const ActivatedAbility& ability) {
    return ability.costType == AbilityCostType::discardCard;
  });
  if (game == nullptr || found == abilities.end()) return emptyPopupElement();
  // The position in the full list is kept because `onUseUnitAbility` expects that index, not one
  // counted among discard abilities.
  const int abilityIndex = static_cast<int>(found - abilities.begin());
  const std::vector<CardRef>& hand = game->getCurrentPlayerState().hand;
  // Empty until a card is tapped. With three cards in hand the indices 0 to 2 count as chosen; a
  // stored 3 is treated as no choice, so no entry is marked and CONFIRM has no handler.
  const std::optional<int> chosen = state.abilityDiscardCardIndex;
  // A hand that shrank while the choice was open is never read past its end.
  const bool chosenInHand = chosen && *chosen >= 0 && *chosen < static_cast<int>(hand.size());

  std::vector<PopupPiece> children{
      PopupPiece{popupText(toQString(found->description), 10, unitPopupRgba(0xFFFFE082))},
      PopupPiece::space(8),
  };
  if (hand.empty()) {
    children.push_back(PopupPiece{popupText(QStringLiteral("No cards in hand!"), 11, unitPopupRgba(0xFFEF9A9A))});
  } else {
    std::vector<PopupPiece> entries;
    for (int index = 0; index < static_cast<int>(hand.size()); ++index) {
      const CardRef& card = hand[static_cast<std::size_t>(index)];
      // Skipped entries still use up their index, so the stored number keeps pointing at the right
      // place in the hand.
      if (card == nullptr) continue;
      const bool isChosen = chosenInHand && *chosen == index;
      // The chosen entry differs in fill, border colour and border width. A tap on an entry stores
      // its index, so tapping another card moves the choice.
      auto* box = new UnitPopupRowBox(
          isChosen ? withAlpha(unitPopupRgba(0xFFFF8F00), 0.6) : withAlpha(unitPopupRgba(0xFF424242), 0.5),
          unitPopupRgba(isChosen ? 0xFFFFC107 : 0xFF9E9E9E), isChosen ? 2 : 1,
          [gameplay = &state, index] { gameplay->selectAbilityDiscardCard(index); });
      box->setObjectName(QStringLiteral("discardEntry"));
      QWidget* text = popupText(QStringLiteral("%1 (%2⚡)").arg(toQString(card->name)).arg(card->cost), 10,
                                isChosen ? QColor(Qt::white) : unitPopupRgba(0xFFBDBDBD));
      // Text and mark let mouse events through, so that a tap on either reaches the box behind
      // them and not just one on its bare edge.
      text->setAttribute(Qt::WA_TransparentForMouseEvents);
      auto* mark = new UnitPopupMark(isChosen);
      mark->setAttribute(Qt::WA_TransparentForMouseEvents);
      entries.push_back(
          PopupPiece{unitPopupBoxed(box, popupRow({PopupPiece{mark}, PopupPiece::space(8), PopupPiece{text}}))});
      entries.push_back(PopupPiece::space(4));
    }
    QWidget* list = popupColumn(entries);
    for (QWidget* entry : list->findChildren<UnitPopupRowBox*>()) entry->setMinimumWidth(200);
    // A list taller than 200 pixels goes into a scroll area of that height; a list of exactly 200
    // is added as it is.
    if (list->sizeHint().height() > 200) {
      auto* scroll = new QScrollArea;
      scroll->setObjectName(QStringLiteral("discardList"));
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll->setStyleSheet(QStringLiteral("background: transparent;"));
      scroll->setWidget(list);
      // The 12 extra pixels leave room beside the entries for the vertical scroll bar.
      scroll->setFixedSize(list->sizeHint().width() + 12, 200);
      children.push_back(PopupPiece{scroll});
    } else {
      children.push_back(PopupPiece{list});
    }
  }
  children.push_back(PopupPiece::space(8));
  std::function<void()> onConfirm;
  if (chosenInHand) {
    // The card itself is captured, not its index, so a hand that changes before the tap cannot
    // swap in another card. The ability runs first, then the menu closes, and the change is
    // reported once both are done.
    onConfirm = [gameplay = &state, unit, abilityIndex, card = hand[static_cast<std::size_t>(*chosen)],
                 onUse = callbacks.onUseUnitAbility, onChanged = callbacks.onChanged] {
      if (onUse) onUse(unit, abilityIndex, card);
      gameplay->hideUnitAbilitiesMenu();
      if (onChanged) onChanged();
    };
  }
  // Without a valid choice `onConfirm` is empty and the button grey, so the player sees that a
  // card must be picked first.
  auto* confirm =
      new CompactActionButton("check", QStringLiteral("CONFIRM"),
                              unitPopupRgba(chosenInHand ? 0xFF388E3C : kUnitPopupGrey), std::move(onConfirm));
  confirm->setObjectName(QStringLiteral("confirmButton"));
  // Leaves without paying: it closes the choice and clears the selection too, so the player does
  // not return to the unit's main-phase popup.
  QWidget* cancel = _compactCancel([gameplay = &state, onChanged = callbacks.onChanged] {
    gameplay->hideUnitAbilitiesMenu();
    gameplay->clearSelection();
    if (onChanged) onChanged();
  });
  children.push_back(PopupPiece{popupRow({PopupPiece{confirm}, PopupPiece::space(6), PopupPiece{cancel}})});
  return buildPopupCard(children, QStringLiteral("Select Card to Discard"), unitPopupRgba(0xFFFFC107));
}

}  // namespace zv
