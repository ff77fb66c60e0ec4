/*
 * Covers what the popup offers for a selected unit: moving, attacking and waiting in battle,
 * paying a variable cost, reading out an enemy, and items, abilities and demolishing in the main
 * phase. Tests arrange the match and the gameplay state, then call show(). Some clicks change just
 * the gameplay state, so the next view, such as the attack type choice or the discard menu,
 * appears after another show(). Work the popup puts off until after a frame waits in a queue that
 * drawFrame() runs.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/action_buttons.h"
#include "screens/match/widgets/selection_action_popup.h"
#include "screens/match/widgets/selection_popup_builders.h"
#include "screens/match/widgets/selection_popup_frame.h"
#include "support/match_screen_fixture.h"

namespace zv {
namespace {

using test::unitCard;

// A unit card striking with the manifests, each 3 ATK at range 1.
CardRef unitPopupFighter(const std::string& name, std::vector<std::string> manifests) {
  return unitCard(name).move(2).stats([manifests](CardStats& stats) {
    stats.basicAttackManifests = manifests;
    // Slash and crush are the manifests that receive an attack value here. Any other name would be
    // listed without one.
    for (const std::string& manifest : manifests) {
      if (manifest == "slash") stats.slashAtk = 3;
      if (manifest == "crush") stats.crushAtk = 3;
    }
  });
}

// Searches the whole widget tree below the root and compares the complete label text, so a partial
// match does not count.
bool unitPopupTexts(QWidget& root, const QString& text) {
  for (QLabel* label : root.findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}

// The unit popups over a match, every callback recorded by name.
class UnitPopupTest : public test::MatchScreenFixture {
 protected:
  UnitPopupTest() {
    match.toPhase(GamePhase::mainPhase, 1);
    gameplay = std::make_unique<MatchGameplayState>(
        match.gameManager(), [this] { ++notifications; }, false);
    match.state().player1.flow = 5;
  }
  ~UnitPopupTest() override {
    // The popup was built over the gameplay state and has to go first.
    popup.reset();
    gameplay.reset();
  }

  SelectionPopupCallbacks callbacks() {
    SelectionPopupCallbacks out;
    out.onWaitBattleAction = match.recorder.callback("onWaitBattleAction");
    out.onChanged = match.recorder.callback("onChanged");
    out.onAbilityCostSelected = [this](int flow) {
      match.recorder.record("onAbilityCostSelected " + std::to_string(flow));
    };
    out.onAbilityCostCancelled = match.recorder.callback("onAbilityCostCancelled");
    out.onAttackTypeSelected = [this](const std::string& manifest) {
      match.recorder.record("onAttackTypeSelected " + manifest);
    };
    out.onUseUnitAbility = [this](const UnitRef&, int index, const CardRef& card) {
      // The ability index and the chosen card end up in one entry, with "none" standing for a null
      // card.
      match.recorder.record("onUseUnitAbility " + std::to_string(index) + " " + (card ? card->name : "none"));
    };
    out.onUseItem = [this](const UnitRef&, int slot) { match.recorder.record("onUseItem " + std::to_string(slot)); };
    out.onDemolishWall = [this](const UnitRef&) { match.recorder.record("onDemolishWall"); };
    // The popup asks for the ability through this function, so a test sets battleAbility before
    // show(). Left empty, the unit has none.
    out.getUnitBattleAbility = [this](const UnitRef&) { return battleAbility; };
    out.getPlayerFlow = [this](Player player) { return match.state().getPlayerState(player).flow; };
    out.activatedAbilitySystem = match.gameManager().activatedAbilitySystem.get();
    // Steps are kept instead of run, which lets a test tell what happens during the build from
    // what happens after the frame.
    out.afterFrame = [this](std::function<void()> step) { frameSteps.push_back(std::move(step)); };
    return out;
  }

  QWidget& show() {
    popup.reset(SelectionActionPopup(*gameplay, callbacks()).build(nullptr));
    popup->show();
    QApplication::processEvents();
    return *popup;
  }

  template <typename T = ActionButton>
  T* child(const char* name) {
    return popup->findChild<T*>(QString::fromLatin1(name));
  }

  // Alice's unit in her battle turn, with a Bob unit next to it when `withTarget`.
  UnitRef battleUnit(CardRef card, bool withTarget = true) {
    const UnitRef unit = match.placeUnit(card, Player::player1, {8, 6});
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns a unit.
    EXPECT_NE(unit, nullptr);
    if (withTarget) {
      // The Raider stands one row away from the unit at row 8, within a range of 1.
      EXPECT_NE(match.placeUnit(unitCard("Raider"), Player::player2, {7, 6}), nullptr);
    }
    match.state().phase = GamePhase::battlePhase;
    // Runs after both units are on the board, since what Alice sees depends on where they stand.
    match.state().calculateVision(Player::player1);
    gameplay->battleTurnUnit = unit;
    // The gameplay state and the turn manager each hold their own idea of the acting unit, so both
    // are pointed at the same one.
    match.gameManager().turnManager->currentBattleUnit = unit;
    gameplay->selectUnit(unit);
    return unit;
  }

  void drawFrame() {
    // The queue is emptied before the steps run. A step that registers another one adds it to the
    // next frame and does not disturb this loop.
    for (const auto& step : std::exchange(frameSteps, {})) step();
  }

  std::unique_ptr<MatchGameplayState> gameplay;
  std::unique_ptr<QWidget> popup;
  std::optional<BattleAbility> battleAbility;
  std::vector<std::function<void()>> frameSteps;
  int notifications = 0;
};

// --- The battle action popup ------------------------------------------------------------------------

TEST_F(UnitPopupTest, AMovedUnitCanStillAttack) {
  const UnitRef unit = battleUnit(unitPopupFighter("Swordsman", {"slash"}));
  // Just the move is spent, so the attack has to be judged separately and stay open.
  unit->hasMoved = true;
  show();
  EXPECT_FALSE(child("moveButton")->spec().enabled);
  EXPECT_EQ(child("moveButton")->shownHint(), QStringLiteral("Already moved"));
  EXPECT_TRUE(child("attackButton")->spec().enabled);
  EXPECT_EQ(child("attackButton")->shownLabel(), QStringLiteral("ATTACK (SLASH)"));
}

TEST_F(UnitPopupTest, ATappedUnitHasSpentItsMoveAndAttack) {
  const UnitRef unit = battleUnit(unitPopupFighter("Swordsman", {"slash"}));
  // hasMoved is left alone: being tapped is enough to close both buttons, each with its own
  // reason.
  unit->isTapped = true;
  show();
  EXPECT_EQ(child("moveButton")->shownHint(), QStringLiteral("Already moved"));
  EXPECT_FALSE(child("attackButton")->spec().enabled);
  EXPECT_EQ(child("attackButton")->shownHint(), QStringLiteral("Already attacked"));
}

TEST_F(UnitPopupTest, AUnitWithoutTargetsHasNoEnemiesInRange) {
  // Without a target in reach the label also loses its manifest and reads plain "ATTACK".
  battleUnit(unitPopupFighter("Swordsman", {"slash"}), false);
  show();
  EXPECT_FALSE(child("attackButton")->spec().enabled);
  EXPECT_EQ(child("attackButton")->shownLabel(), QStringLiteral("ATTACK"));
  EXPECT_EQ(child("attackButton")->shownHint(), QStringLiteral("No enemies in range"));
}

TEST_F(UnitPopupTest, TwoManifestsOpenTheAttackTypeChoiceInThePopupsPlace) {
  battleUnit(unitPopupFighter("Brute", {"slash", "crush"}));
  show();
  // With two usable manifests the label ends in dots, because the click opens a choice and does
  // not start an attack.
  EXPECT_EQ(child("attackButton")->shownLabel(), QStringLiteral("ATTACK..."));
  QTest::mouseClick(child("attackButton"), Qt::LeftButton);
  // The click sets a flag on the gameplay state and calls nothing. The choice itself is built by
  // the next show().
  EXPECT_TRUE(gameplay->attackTypeSelectionOpen);
  EXPECT_TRUE(match.recorder.calls.empty());
  show();
  EXPECT_EQ(popup->objectName(), QStringLiteral("compactAttackPopup"));
  EXPECT_EQ(popup->findChildren<CompactAttackTypeButton*>().size(), 2);
  // Both reach the target: nothing is chosen for the player.
  drawFrame();
  EXPECT_TRUE(match.recorder.calls.empty());
}

TEST_F(UnitPopupTest, ALoneUsableManifestIsChosenAfterTheFrame) {
  const UnitRef unit = battleUnit(unitCard("Lancer").move(2).stats([](CardStats& stats) {
    stats.basicAttackManifests = std::vector<std::string>{"slash", "crush"};
    stats.slashAtk = 3;
    stats.crushAtk = 3;
    stats.manifestAttackConfigs.emplace();
    // Range 0 for slash cannot reach the Raider one cell away. Crush has no entry of its own and
    // still reaches it, which leaves a single usable manifest.
    stats.manifestAttackConfigs->insert_or_assign("slash", ManifestAttackConfig{.range = 0});
  }));
  ASSERT_NE(unit, nullptr);
  gameplay->showAttackTypeSelection();
  show();
  EXPECT_EQ(popup->findChildren<CompactAttackTypeButton*>().size(), 1);
  // Building the popup must not report the choice yet. It is queued through afterFrame and arrives
  // with drawFrame().
  EXPECT_TRUE(match.recorder.calls.empty());
  drawFrame();
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onAttackTypeSelected crush"}));
}

TEST_F(UnitPopupTest, MoveShowsTheCellsAndEndsThePopupInOneStep) {
  battleUnit(unitPopupFighter("Swordsman", {"slash"}));
  show();
  QTest::mouseClick(child("moveButton"), Qt::LeftButton);
  EXPECT_TRUE(gameplay->showMoves);
  // Just one callback is recorded: the move mode is switched on in the state, and onChanged is the
  // single notice to the screen.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onChanged"}));
}

TEST_F(UnitPopupTest, WaitEndsTheTurnAndThenThePopup) {
  battleUnit(unitPopupFighter("Swordsman", {"slash"}));
  show();
  QTest::mouseClick(child("waitButton"), Qt::LeftButton);
  // The order counts: the turn is ended first, and the screen is refreshed afterwards.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onWaitBattleAction", "onChanged"}));
}

TEST_F(UnitPopupTest, AnotherUnitsBattleTurnShowsNoPopup) {
  const UnitRef unit = battleUnit(unitPopupFighter("Swordsman", {"slash"}));
  // The selection stays on the Swordsman while the turn passes to another unit, so the popup must
  // compare the two and not rely on the selection.
  gameplay->battleTurnUnit = match.placeUnit(unitCard("Other"), Player::player1, {9, 9});
  EXPECT_TRUE(isEmptyPopupElement(&show()));
  (void)unit;
}

// --- The variable cost choice ---------------------------------------------------------------------------

TEST_F(UnitPopupTest, TheVariableCostChoiceOffersEachAmountThePlayerCanPay) {
  const UnitRef unit = battleUnit(unitPopupFighter("Mender", {"slash"}));
  battleAbility = BattleAbility{};
  battleAbility->isVariableCost = true;
  battleAbility->variableMin = 1;
  battleAbility->variableMax = 3;
  // Each Flow heals 2, so the costs 1, 2 and 3 heal 2, 4 and 6. With 2 Flow the third amount is
  // listed but cannot be tapped.
  battleAbility->scaleEffect = 2;
  match.state().player1.flow = 2;
  gameplay->battleAbilityUnit = unit;
  // Both settings are needed: the ability's unit without this flag leaves the selection with no
  // popup at all.
  gameplay->abilityCostSelectionOpen = true;
  show();
  const QList<TapArea*> costButtons = popup->findChildren<TapArea*>(QStringLiteral("costButton"));
  ASSERT_EQ(costButtons.size(), 3);
  const std::vector<std::pair<QString, bool>> expected{{QStringLiteral("1 Flow → Heal 2 HP"), true},
                                                       {QStringLiteral("2 Flow → Heal 4 HP"), true},
                                                       {QStringLiteral("3 Flow → Heal 6 HP"), false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(costButtons[static_cast<qsizetype>(i)]->accessibleName(), expected[i].first);
    EXPECT_EQ(costButtons[static_cast<qsizetype>(i)]->isTappable(), expected[i].second);
  }
  QTest::mouseClick(costButtons[1], Qt::LeftButton);
  // The callback receives the amount of Flow and not the position in the list: the second button,
  // at index 1, reports 2.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onAbilityCostSelected 2"}));
}

// --- Read-outs ---------------------------------------------------------------------------------------------

TEST_F(UnitPopupTest, TheEnemyReadOutShowsWhatTheHumanSideKnows) {
  const UnitRef enemy = match.placeUnit(unitCard("Raider").atk(4).hp(6), Player::player2, {9, 6});
  // The Scout stands next to the Raider so that Alice sees it. Vision is computed afterwards, or
  // the read-out would treat the enemy as unseen.
  match.placeUnit(unitCard("Scout"), Player::player1, {10, 6});
  match.state().calculateVision(Player::player1);
  gameplay->selectUnit(enemy, true);
  show();
  auto* text = popup->findChild<QLabel*>(QStringLiteral("enemyReadout"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("Enemy • ATK %1 / HP %2").arg(enemy->atk).arg(enemy->hp));
  EXPECT_FALSE(text->font().italic());
}

TEST_F(UnitPopupTest, AnUnseenEnemyShowsItsCardValuesInItalics) {
  const UnitRef enemy = match.placeUnit(unitCard("Lurker").atk(4).hp(6), Player::player2, {1, 1});
  match.state().calculateVision(Player::player1);
  // Guards the premise: if a change in sight ranges made this corner visible, the test would stop
  // here and not fail on the text.
  ASSERT_FALSE(match.state().isVisibleTo(enemy->position, Player::player1));
  gameplay->selectUnit(enemy, true);
  show();
  auto* text = popup->findChild<QLabel*>(QStringLiteral("enemyReadout"));
  ASSERT_NE(text, nullptr);
  // Two wordings are accepted: the printed values of a card marked unknown, or question marks for
  // a last known enemy.
  EXPECT_TRUE(text->text() == QStringLiteral("Enemy (Unknown) • ATK 4 / HP 6") ||
              text->text() == QStringLiteral("Enemy (Last Known) • ATK ? / HP ?"))
      << text->text().toStdString();
  EXPECT_TRUE(text->font().italic());
  EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFFCC80));
}

TEST_F(UnitPopupTest, AFeralUnitActsOnItsOwn) {
  const UnitRef unit = battleUnit(unitPopupFighter("Wolf", {"slash"}));
  unit->statuses.push_back("feral");
  // The unit carries both marks, and the badge must name the feral one although the widget is
  // called after berserk.
  unit->addStatusEffect("berserk");
  show();
  auto* badge = popup->findChild<SelectionPopupBanner*>(QStringLiteral("berserkBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("FERAL"));
  EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("berserkLine"))->text(), QStringLiteral("Acting autonomously..."));
  // Outside its battle turn the unit keeps the popup but changes the line from what it is doing
  // now to what it does in general.
  gameplay->battleTurnUnit = nullptr;
  show();
  EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("berserkLine"))->text(),
            QStringLiteral("This unit acts on its own"));
}

// --- The main phase ------------------------------------------------------------------------------------------

TEST_F(UnitPopupTest, AChampionWithEmptySlotsListsNoItems) {
  // Item slots alone are enough for a main phase popup, even while all three are empty.
  const UnitRef champion = match.placeUnit(unitCard("King").hp(20).hero().itemSlots(3), Player::player1, {9, 9});
  gameplay->selectUnit(champion);
  show();
  EXPECT_TRUE(unitPopupTexts(*popup, QStringLiteral("Items: 0/3")));
  EXPECT_TRUE(unitPopupTexts(*popup, QStringLiteral("No items equipped")));
}

TEST_F(UnitPopupTest, AnItemOnCooldownShowsItAndOffersNoUse) {
  const UnitRef unit = match.placeUnit(unitCard("Knight").itemSlots(2), Player::player1, {9, 9});
  const CardRef blade = test::itemCard("Blade").item([](ItemConfig& item) { item.activateCost = 1; });
  ASSERT_TRUE(unit->equipItem(blade, 0));
  // The cooldown is set straight on the equipped item. Its activation cost of 1 is covered by the
  // 5 Flow, so the cooldown is what removes the use button.
  unit->equippedItems.begin().value().currentCooldown = 2;
  gameplay->selectUnit(unit);
  show();
  EXPECT_TRUE(unitPopupTexts(*popup, QStringLiteral("CD: 2")));
  EXPECT_EQ(popup->findChild<CompactActionButton*>(QStringLiteral("useItemButton")), nullptr);
}

TEST_F(UnitPopupTest, AReadyBattleOnlyItemShowsTheBattleChip) {
  const UnitRef unit = match.placeUnit(unitCard("Knight").itemSlots(2), Player::player1, {9, 9});
  CardEffect effect;
  effect.trigger = "on_item_activate";
  effect.effect = "heal";
  // The item is ready and affordable, but its effect is tied to the battle phase and the match is
  // in the main phase, so a chip takes the button's place.
  effect.condition = "battle_phase_only";
  const CardRef horn = test::itemCard("Horn").effect(effect).item([](ItemConfig& item) { item.activateCost = 1; });
  ASSERT_TRUE(unit->equipItem(horn, 0));
  gameplay->selectUnit(unit);
  show();
  EXPECT_NE(popup->findChild<QWidget*>(QStringLiteral("battleChip")), nullptr);
  EXPECT_EQ(popup->findChild<CompactActionButton*>(QStringLiteral("useItemButton")), nullptr);
}

TEST_F(UnitPopupTest, TheSlotIconTestsEquipmentKindsBeforeConsumables) {
  CardModel card;
  card.type = "item";
  // This subtype matches two kinds. The slot icon tests for weapons first and the items menu tests
  // for consumables first, so the two functions disagree here on purpose and cannot be merged.
  card.subtype = "consumable weapon";
  EXPECT_EQ(SelectionPopupBuilders::getItemSlotIcon(card), QStringLiteral("⚔️"));
  EXPECT_EQ(_getItemIcon(card), QStringLiteral("🧪"));
  EXPECT_EQ(SelectionPopupBuilders::_getAbilityDisplayName("discard_for_flow"), QStringLiteral("Discard for Flow"));
  // A name without a wording of its own falls back to the identifier with spaces for underscores,
  // with no capital letters added.
  EXPECT_EQ(SelectionPopupBuilders::_getAbilityDisplayName("summon_token"), QStringLiteral("summon token"));
}

TEST_F(UnitPopupTest, ADiscardCostAbilityConfirmsOnlyAChosenCard) {
  CardEffect effect;
  effect.trigger = "activated_ability";
  effect.effect = "discard_for_flow";
  effect.value = 2;
  effect.cost = "discard_card";
  effect.description = "Discard a card: gain 2 Flow";
  const UnitRef altar = match.placeUnit(unitCard("Altar").effect(effect), Player::player1, {9, 9});
  // With two cards, picking the second shows that the chosen index is used and not simply the
  // first card.
  match.state().player1.hand = {unitCard("Fodder"), unitCard("Spare")};
  gameplay->selectUnit(altar);
  show();
  auto* use = child<CompactActionButton>("useAbilityButton");
  ASSERT_NE(use, nullptr);
  // An ability that costs a discard is not used by this click. It opens the menu where the card is
  // picked.
  QTest::mouseClick(use, Qt::LeftButton);
  ASSERT_TRUE(gameplay->unitAbilitiesMenuOpen);
  EXPECT_TRUE(match.recorder.calls.empty());
  show();
  EXPECT_EQ(qobject_cast<SelectionPopupFrame*>(popup.get())->title(), QStringLiteral("Select Card to Discard"));
  EXPECT_FALSE(child<CompactActionButton>("confirmButton")->isTappable());
  QTest::mouseClick(popup->findChildren<TapArea*>(QStringLiteral("discardEntry")).at(1), Qt::LeftButton);
  EXPECT_EQ(gameplay->abilityDiscardCardIndex, 1);
  // The confirm button's state is fixed when the popup is built, so the choice needs another
  // show() before the button can be tapped.
  show();
  QTest::mouseClick(child<CompactActionButton>("confirmButton"), Qt::LeftButton);
  // Index 0 is the altar's single ability, and "Spare" is the hand card at index 1. The menu is
  // closed again afterwards.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onUseUnitAbility 0 Spare", "onChanged"}));
  EXPECT_FALSE(gameplay->unitAbilitiesMenuOpen);
}

TEST_F(UnitPopupTest, TheDiscardChoiceNeverReadsPastAShrunkHand) {
  CardEffect effect;
  effect.trigger = "activated_ability";
  effect.effect = "discard_for_flow";
  effect.value = 2;
  effect.cost = "discard_card";
  const UnitRef altar = match.placeUnit(unitCard("Altar").effect(effect), Player::player1, {9, 9});
  match.state().player1.hand = {unitCard("Fodder")};
  gameplay->selectUnit(altar);
  gameplay->showUnitAbilitiesMenu();
  gameplay->selectAbilityDiscardCard(0);
  // The chosen index 0 outlives the card it pointed to. The popup has to check it against the
  // present hand, or it would read past the end.
  match.state().player1.hand.clear();
  show();
  EXPECT_TRUE(unitPopupTexts(*popup, QStringLiteral("No cards in hand!")));
  EXPECT_FALSE(child<CompactActionButton>("confirmButton")->isTappable());
}

TEST_F(UnitPopupTest, TheWallOffersDemolish) {
  // The id makes this a wall. A unit without item slots or abilities would otherwise have no popup
  // in the main phase.
  const UnitRef wall = match.placeUnit(unitCard("Wall").id("token_wall"), Player::player1, {9, 9});
  gameplay->selectUnit(wall);
  show();
  QTest::mouseClick(child("demolishButton"), Qt::LeftButton);
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"onDemolishWall", "onChanged"}));
}

}  // namespace
}  // namespace zv
