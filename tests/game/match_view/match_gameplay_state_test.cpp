/*
 * Drives a MatchGameplayState over a real GameManager and checks what it reads from the match,
 * when it calls its change callback, and which choices each call ends. The shared fixture starts a
 * seeded match and counts the callbacks, so a test can measure how many notifications one call
 * made. Parameterized suites run the mutators through two rules: a call that changes something
 * notifies once, a repeat that changes nothing stays silent. The remaining tests follow single
 * flows, and the last two open every mode at once and clear them, with and without keeping the
 * viewed card.
 */
#include "game/match_view/match_gameplay_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/models/socketed_card.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

// Cards are numbered from 0 in both name and id: deckOf("Alice", 10) runs from "Alice 0" with id
// "Alice0" to "Alice 9" with id "Alice9".
std::vector<CardRef> deckOf(const std::string& prefix, int count) {
  std::vector<CardRef> deck;
  for (int i = 0; i < count; ++i)
    deck.push_back(unitCard(prefix + " " + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// Cards are named after the side, so a card's name tells whose it is. Ten cards are more than the
// four that a starting hand takes.
MatchSide side(const std::string& name) {
  return MatchSide{.champion = unitCard(name + " Champion").hero(), .deck = deckOf(name, 10), .name = name};
}

// A seeded match on a blank board with four cards in each hand, and a selection state over it
// whose change callback counts its calls.
class MatchGameplayStateTest : public ::testing::Test {
 protected:
  // The seed is set before the match is initialized, so that the setup's own random draws come
  // from it as well.
  MatchGameplayStateTest() {
    manager.setRandomSeed(11);
    manager.initializeGame(side("Alice"), side("Bob"), MatchSetupOptions{.customMap = true});
  }

  // Dereferences the manager's match, which exists here because the constructor has already
  // initialized it.
  GameState& game() { return *manager.gameState; }
  // Puts a new unit on the board and returns it. A refused placement is reported without stopping,
  // since a fatal gtest assertion cannot be used in a function that returns a value.
  UnitRef place(Player owner, Position cell, const std::string& name = "Footman") {
    UnitRef unit = makeUnit(unitCard(name), game().generateInstanceId(name), owner, cell);
    EXPECT_TRUE(game().placeUnit(unit, cell));
    return unit;
  }
  // How many notifications `change` made.
  int notificationsOf(const std::function<void()>& change) {
    // Takes a difference, so notifications from the test's earlier steps do not count.
    const int before = changes;
    change();
    return changes - before;
  }
  // Every mode, menu and choice at once, as a long tap sequence could leave them.
  void openEverything(const UnitRef& unit, const UnitRef& other) {
    // One card serves all the modes, and the fields are mostly written directly: going through the
    // mutators would not work, because starting one choice ends some of the others.
    const CardRef card = unitCard("Spell");
    // Must come first, as selecting a unit drops the hand index, the tile and the shown moves that
    // are set next. The flag marks the unit as an enemy whoever owns it. This call notifies, so
    // callers open everything before they start counting.
    state.selectUnit(unit, true);
    state.selectedHandIndex = 1;
    state.selectedTilePosition = Position{3, 3};
    state.showMoves = true;
    // Moves and attacks are shown together here, which the toggles themselves do not allow.
    state.showAttacks = true;
    state.viewingCard = card;
    state.viewingCardOwnerName = "Alice";
    state.spellTargetingCard = card;
    state.validSpellTargets = {unit};
    state.socketTargetingCard = card;
    state.validSocketTargets = {{Player::player1, 0}};
    state.dualSocketTargetingCard = card;
    state.validDualSocketTargets = {{Player::player2, 1}};
    state.selectedDualSockets = {{Player::player2, 1}};
    state.swapTargetingCard = card;
    state.validSwapTargets = {unit, other};
    state.selectedSwapUnits = {unit};
    state.spellTileTargetingCard = card;
    state.validSpellTilePositions = {{4, 4}};
    state.socketCastSlotIndex = 2;
    state.selectedManifest = "fire";
    state.attackTypeSelectionOpen = true;
    state.itemsMenuOpen = true;
    state.unitAbilitiesMenuOpen = true;
    state.abilityDiscardCardIndex = 0;
    state.abilityCostSelectionOpen = true;
    state.chosenCostAmount = 3;
    state.battleAbilityUnit = unit;
    state.battleAbilityPositions = {{5, 6}};
    state.battleAbilityTargets = {other};
    state.isBattleAbilityUnitTargeting = true;
    state.abilityPlacementUnit = unit;
    state.abilityPlacementIndex = 0;
    state.abilityPlacementPositions = {{5, 4}};
    state.deploymentCard = card;
    state.deploymentPositions = {{14, 7}};
    state.awaitingPlacement = true;
    state.tributeCard = card;
    state.validTributeTargets = {unit};
    state.selectedTributeUnits = {unit};
    state.requiredTributeCount = 1;
    state.discardCostCard = card;
    state.discardCostCardIndex = 3;
    state.requiredDiscardCount = 1;
    state.selectedDiscardIndices = {0};
    // From here on come values that clearing the selection must leave alone: hover, spectator
    // view, battle turn and debug overlay.
    state.hoveredPosition = Position{7, 7};
    state.hoveredCardIndex = 2;
    state.spectatorMode = true;
    state.visionMode = SpectatorVisionMode::player2Vision;
    state.battleTurnUnit = other;
    state.showDebugOverlay = false;
  }
  // Every mode and menu has ended.
  void expectEverythingEnded() {
    // The counterpart of openEverything(): a new mode needs a line in both, or clearing it goes
    // untested. The selected unit, hand card, tile and viewed card are left out, because whether
    // they survive depends on the argument to clearSelection().
    EXPECT_FALSE(state.showMoves);
    EXPECT_FALSE(state.showAttacks);
    EXPECT_EQ(state.spellTargetingCard, nullptr);
    EXPECT_TRUE(state.validSpellTargets.empty());
    EXPECT_EQ(state.socketTargetingCard, nullptr);
    EXPECT_TRUE(state.validSocketTargets.empty());
    EXPECT_EQ(state.dualSocketTargetingCard, nullptr);
    EXPECT_TRUE(state.validDualSocketTargets.empty());
    EXPECT_TRUE(state.selectedDualSockets.empty());
    EXPECT_EQ(state.swapTargetingCard, nullptr);
    EXPECT_TRUE(state.validSwapTargets.empty());
    EXPECT_TRUE(state.selectedSwapUnits.empty());
    EXPECT_EQ(state.spellTileTargetingCard, nullptr);
    EXPECT_TRUE(state.validSpellTilePositions.empty());
    EXPECT_EQ(state.socketCastSlotIndex, std::nullopt);
    EXPECT_EQ(state.selectedManifest, std::nullopt);
    EXPECT_FALSE(state.attackTypeSelectionOpen);
    EXPECT_FALSE(state.abilityCostSelectionOpen);
    EXPECT_FALSE(state.itemsMenuOpen);
    EXPECT_FALSE(state.unitAbilitiesMenuOpen);
    EXPECT_EQ(state.chosenCostAmount, std::nullopt);
    EXPECT_EQ(state.abilityDiscardCardIndex, std::nullopt);
    EXPECT_EQ(state.battleAbilityUnit, nullptr);
    EXPECT_TRUE(state.battleAbilityPositions.empty());
    EXPECT_TRUE(state.battleAbilityTargets.empty());
    EXPECT_FALSE(state.isBattleAbilityUnitTargeting);
    EXPECT_EQ(state.abilityPlacementUnit, nullptr);
    EXPECT_EQ(state.abilityPlacementIndex, std::nullopt);
    EXPECT_TRUE(state.abilityPlacementPositions.empty());
    EXPECT_EQ(state.deploymentCard, nullptr);
    EXPECT_TRUE(state.deploymentPositions.empty());
    EXPECT_FALSE(state.awaitingPlacement);
    EXPECT_EQ(state.tributeCard, nullptr);
    EXPECT_TRUE(state.validTributeTargets.empty());
    EXPECT_TRUE(state.selectedTributeUnits.empty());
    // The required counts go back to zero, while the optional choices around them become unset.
    EXPECT_EQ(state.requiredTributeCount, 0);
    EXPECT_EQ(state.discardCostCard, nullptr);
    EXPECT_EQ(state.discardCostCardIndex, std::nullopt);
    EXPECT_EQ(state.requiredDiscardCount, 0);
    EXPECT_TRUE(state.selectedDiscardIndices.empty());
  }

  // The declaration order matters: the manager takes the scheduler and the state takes the
  // manager, and members are destroyed in reverse, so each one goes before what it was given.
  VirtualScheduler scheduler;
  GameManager manager{scheduler, GameManagerOptions{.logSink = nullptr}};
  // Declared before the state, whose callback increments it.
  int changes = 0;
  // The last argument is the story mode flag. No human side is given, which makes it player 1.
  MatchGameplayState state{manager, [this] { ++changes; }, false};
};

// --- Reading the match ---------------------------------------------------------------------------

TEST_F(MatchGameplayStateTest, TheSelectedUnitFollowsTheCellNotTheUnit) {
  // The selection stores a position and looks the unit up on each read, so it can change without
  // any call to the state.
  const UnitRef knight = place(Player::player1, {6, 6}, "Knight");
  state.selectUnit(knight);
  EXPECT_EQ(state.selectedUnit(), knight);

  // The knight steps from (6, 6) to (6, 7). The stored position stays behind, and as the cell is
  // now empty the lookup gives null.
  ASSERT_TRUE(game().moveUnit(knight, {6, 7}));
  EXPECT_EQ(state.selectedPosition, (Position{6, 6}));
  EXPECT_EQ(state.selectedUnit(), nullptr);

  // A unit of the other side arriving on the remembered cell becomes the selected one.
  const UnitRef squire = place(Player::player2, {6, 6}, "Squire");
  EXPECT_EQ(state.selectedUnit(), squire);
  ASSERT_TRUE(game().removeUnit(squire));
  EXPECT_EQ(state.selectedUnit(), nullptr);
}

// Setting the unit this way stores its cell without telling the screen, unlike selectUnit(), which
// notifies.
TEST_F(MatchGameplayStateTest, SettingTheSelectedUnitKeepsItsAnchorSilently) {
  const UnitRef knight = place(Player::player1, {2, 9});
  const int notified = notificationsOf([&] { state.setSelectedUnit(knight); });
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(state.selectedPosition, (Position{2, 9}));
  // Null clears the stored position instead of being ignored.
  state.setSelectedUnit(nullptr);
  EXPECT_EQ(state.selectedPosition, std::nullopt);
}

// One index to try, with the hand position whose card both getters should return.
struct HandIndexCase {
  std::optional<int> index;
  std::optional<int> expectedCard;  // the hand position the getters return, unset: null
  // The hook googletest uses to print a parameter; it gives the case a readable form.
  friend void PrintTo(const HandIndexCase& c, std::ostream* out) {
    *out << "index " << (c.index ? std::to_string(*c.index) : "none");
  }
};

class MatchGameplayStateHandTest : public MatchGameplayStateTest,
                                   public ::testing::WithParamInterface<HandIndexCase> {};

// The same index goes to the selected and the hovered card, since both getters must apply the same
// bounds.
TEST_P(MatchGameplayStateHandTest, HandGettersReadOnlyIndicesInsideTheHand) {
  const std::vector<CardRef>& hand = game().player1.hand;
  // Fatal, because the cases take 3 as the last valid index and 4 as the first invalid one.
  ASSERT_EQ(hand.size(), 4u);
  // Written to the field rather than through selectCard(), so no particular card is remembered and
  // the index alone decides.
  state.selectedHandIndex = GetParam().index;
  state.hoveredCardIndex = GetParam().index;
  const CardRef expected = GetParam().expectedCard ? hand[static_cast<std::size_t>(*GetParam().expectedCard)] : nullptr;
  EXPECT_EQ(state.selectedCard(), expected);
  EXPECT_EQ(state.hoveredCard(), expected);
}

// Covers unset, one below the range, both ends of the four-card hand, one past it and far past it.
INSTANTIATE_TEST_SUITE_P(Indices, MatchGameplayStateHandTest,
                         ::testing::Values(HandIndexCase{std::nullopt, std::nullopt}, HandIndexCase{-1, std::nullopt},
                                           HandIndexCase{0, 0}, HandIndexCase{3, 3}, HandIndexCase{4, std::nullopt},
                                           HandIndexCase{100, std::nullopt}),
                         zv::test::printedName);

// A second state on the same manager with player 2 as the human reads the other hand, while the
// fixture's own state goes on reading player 1's.
TEST_F(MatchGameplayStateTest, TheHumanSideDecidesWhichHandIsRead) {
  MatchGameplayState second(
      manager, [] {}, false, Player::player2);
  EXPECT_EQ(second.humanPlayerState(), &game().player2);
  EXPECT_EQ(&second.currentHand(), &game().player2.hand);
  second.selectedHandIndex = 0;
  EXPECT_EQ(second.selectedCard(), game().player2.hand[0]);
  EXPECT_EQ(state.humanPlayerState(), &game().player1);
}

// Here the manager has been constructed but not initialized, so there is no match to read. The
// getters must answer null or empty instead of reaching through it.
TEST(MatchGameplayStateBeforeTheMatch, ReadsNothingUntilTheMatchIsBuilt) {
  VirtualScheduler scheduler;
  GameManager manager(scheduler, GameManagerOptions{.logSink = nullptr});
  // Built without a change callback, and with the story mode flag set, which is read back at the
  // end.
  MatchGameplayState state(manager, nullptr, true);
  // Index and cell are set on purpose: the null results below then come from the missing match,
  // not from an empty selection.
  state.selectedHandIndex = 0;
  state.selectedPosition = Position{1, 1};
  EXPECT_EQ(state.humanPlayerState(), nullptr);
  EXPECT_TRUE(state.currentHand().empty());
  EXPECT_EQ(state.selectedCard(), nullptr);
  EXPECT_EQ(state.selectedUnit(), nullptr);
  // Without a callback the mutators still work.
  state.selectSocketedCardForCast(0);
  // The slot is recorded even though there is no player whose socketed card could be shown.
  EXPECT_EQ(state.socketCastSlotIndex, 0);
  EXPECT_TRUE(state.storyMode);
}

struct VisionCase {
  bool spectatorMode;
  SpectatorVisionMode visionMode;
  Player humanPlayer;
  // Unset means that the view belongs to no single player.
  std::optional<Player> expected;
  friend void PrintTo(const VisionCase& c, std::ostream* out) {
    *out << (c.spectatorMode ? "spectator " : "player ") << kSpectatorVisionModeTable.name(c.visionMode) << " human "
         << kPlayerTable.name(c.humanPlayer);
  }
};

class MatchGameplayStateVisionTest : public MatchGameplayStateTest, public ::testing::WithParamInterface<VisionCase> {};

// Outside spectator mode the human side decides and the vision mode is ignored; in spectator mode
// it is the other way round.
TEST_P(MatchGameplayStateVisionTest, SpectatorVisionAppliesOnlyInSpectatorMode) {
  // Each case needs its own human side, so it builds its own state instead of using the fixture's.
  MatchGameplayState viewer(
      manager, [] {}, false, GetParam().humanPlayer);
  viewer.spectatorMode = GetParam().spectatorMode;
  viewer.visionMode = GetParam().visionMode;
  EXPECT_EQ(viewer.visionPlayer(), GetParam().expected);
}

// In all but the show-all cases, the vision mode names the player who is not the human. An answer
// taken from the wrong one of the two therefore cannot pass.
INSTANTIATE_TEST_SUITE_P(
    Views, MatchGameplayStateVisionTest,
    ::testing::Values(VisionCase{false, SpectatorVisionMode::showAll, Player::player1, Player::player1},
                      VisionCase{false, SpectatorVisionMode::player2Vision, Player::player1, Player::player1},
                      VisionCase{false, SpectatorVisionMode::player1Vision, Player::player2, Player::player2},
                      VisionCase{true, SpectatorVisionMode::showAll, Player::player1, std::nullopt},
                      VisionCase{true, SpectatorVisionMode::player1Vision, Player::player2, Player::player1},
                      VisionCase{true, SpectatorVisionMode::player2Vision, Player::player1, Player::player2}),
    zv::test::printedName);

// --- Notification --------------------------------------------------------------------------------

struct MutatorCase {
  // Names the mutator in failure messages; the generated test names use only the case number.
  const char* name;
  // Receives a unit that already stands on the board, for the mutators that need one; the others
  // ignore it.
  std::function<void(MatchGameplayState&, const UnitRef&)> call;
  bool fromEverythingOpen = false;  // a call that ends something starts with everything open
  friend void PrintTo(const MutatorCase& c, std::ostream* out) { *out << c.name; }
};

class MatchGameplayStateNotifyTest : public MatchGameplayStateTest,
                                     public ::testing::WithParamInterface<MutatorCase> {};

// Two notifications would be as wrong as none: a mutator that calls another one must not let both
// tell the screen.
TEST_P(MatchGameplayStateNotifyTest, EveryMutatorThatChangesSomethingNotifiesExactlyOnce) {
  const UnitRef unit = place(Player::player1, {8, 8});
  // Runs before the measured call, so the notification made while opening is not counted. The
  // second unit is placed only for the cases that need it.
  if (GetParam().fromEverythingOpen) openEverything(unit, place(Player::player2, {9, 9}));
  EXPECT_EQ(notificationsOf([&] { GetParam().call(state, unit); }), 1) << GetParam().name;
}

// Any card will do for a mode's card.
CardRef anyCard() {
  // Static, so that each call returns the same card object. A repeated call then passes the
  // identical reference and can count as no change.
  static const CardRef card = unitCard("Card");
  return card;
}

// The calls that cancel, hide or clear start with everything open, since on a fresh state they
// would change nothing and stay silent. Toggling discard index 0 needs this too: that index is
// already chosen there, so the call unchooses it. The tests are named by number because case names
// may contain spaces, which googletest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Mutators, MatchGameplayStateNotifyTest,
    ::testing::Values(MutatorCase{"selectUnit", [](MatchGameplayState& s, const UnitRef& u) { s.selectUnit(u); }},
                      MutatorCase{"selectCard", [](MatchGameplayState& s, const UnitRef&) { s.selectCard(1); }},
                      MutatorCase{"setViewingCard",
                                  [](MatchGameplayState& s, const UnitRef&) { s.setViewingCard(anyCard(), "A"); }},
                      MutatorCase{"selectTile",
                                  [](MatchGameplayState& s, const UnitRef&) {
                                    s.selectTile({1, 2});
                                  }},
                      MutatorCase{"setHoveredPosition",
                                  [](MatchGameplayState& s, const UnitRef&) { s.setHoveredPosition({}); }, true},
                      MutatorCase{"setHoveredCardIndex",
                                  [](MatchGameplayState& s, const UnitRef&) { s.setHoveredCardIndex(2); }},
                      MutatorCase{"toggleMoves", [](MatchGameplayState& s, const UnitRef&) { s.toggleMoves(); }},
                      MutatorCase{"toggleAttacks", [](MatchGameplayState& s, const UnitRef&) { s.toggleAttacks(); }},
                      MutatorCase{"showAttackTypeSelection",
                                  [](MatchGameplayState& s, const UnitRef&) { s.showAttackTypeSelection(); }},
                      MutatorCase{"selectAttackType",
                                  [](MatchGameplayState& s, const UnitRef&) { s.selectAttackType("fire"); }},
                      MutatorCase{"cancelAttackTypeSelection",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelAttackTypeSelection(); }, true},
                      MutatorCase{"showItemsMenu", [](MatchGameplayState& s, const UnitRef&) { s.showItemsMenu(); }},
                      MutatorCase{"hideItemsMenu", [](MatchGameplayState& s, const UnitRef&) { s.hideItemsMenu(); },
                                  true},
                      MutatorCase{"showUnitAbilitiesMenu",
                                  [](MatchGameplayState& s, const UnitRef&) { s.showUnitAbilitiesMenu(); }},
                      MutatorCase{"hideUnitAbilitiesMenu",
                                  [](MatchGameplayState& s, const UnitRef&) { s.hideUnitAbilitiesMenu(); }, true},
                      MutatorCase{"selectAbilityDiscardCard",
                                  [](MatchGameplayState& s, const UnitRef&) { s.selectAbilityDiscardCard(0); }},
                      MutatorCase{"enableSpectatorMode",
                                  [](MatchGameplayState& s, const UnitRef&) { s.enableSpectatorMode(); }},
                      MutatorCase{"setVisionMode",
                                  [](MatchGameplayState& s,
                                     const UnitRef&) { s.setVisionMode(SpectatorVisionMode::player1Vision); }},
                      MutatorCase{
                          "startSpellTargeting",
                          [](MatchGameplayState& s, const UnitRef& u) { s.startSpellTargeting(anyCard(), {u}); }},
                      MutatorCase{"cancelSpellTargeting",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelSpellTargeting(); }, true},
                      MutatorCase{"startSpellTileTargeting",
                                  [](MatchGameplayState& s,
                                     const UnitRef&) { s.startSpellTileTargeting(anyCard(), {{1, 1}}); }},
                      MutatorCase{"cancelSpellTileTargeting",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelSpellTileTargeting(); }, true},
                      MutatorCase{"startSwapTargeting", [](MatchGameplayState& s,
                                                           const UnitRef& u) { s.startSwapTargeting(anyCard(), {u}); }},
                      MutatorCase{"cancelSwapTargeting",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelSwapTargeting(); }, true},
                      MutatorCase{"toggleSwapSelection",
                                  [](MatchGameplayState& s, const UnitRef& u) { s.toggleSwapSelection(u); }},
                      MutatorCase{
                          "startZephynSocketTargeting",
                          [](MatchGameplayState& s,
                             const UnitRef&) { s.startZephynSocketTargeting(anyCard(), {{Player::player1, 0}}); }},
                      MutatorCase{"cancelZephynSocketTargeting",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelZephynSocketTargeting(); }, true},
                      MutatorCase{
                          "startDualZephynSocketTargeting",
                          [](MatchGameplayState& s,
                             const UnitRef&) { s.startDualZephynSocketTargeting(anyCard(), {{Player::player1, 0}}); }},
                      MutatorCase{"cancelDualZephynSocketTargeting",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelDualZephynSocketTargeting(); },
                                  true},
                      MutatorCase{"toggleDualSocketSelection",
                                  [](MatchGameplayState& s,
                                     const UnitRef&) { s.toggleDualSocketSelection(Player::player2, 4); }},
                      MutatorCase{
                          "startDiscardCostSelection",
                          [](MatchGameplayState& s, const UnitRef&) { s.startDiscardCostSelection(anyCard(), 0, 1); }},
                      MutatorCase{"toggleDiscardSelection",
                                  [](MatchGameplayState& s, const UnitRef&) { s.toggleDiscardSelection(0); }, true},
                      MutatorCase{"cancelDiscardCostSelection",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelDiscardCostSelection(); }, true},
                      MutatorCase{
                          "startTributeSelection",
                          [](MatchGameplayState& s, const UnitRef& u) { s.startTributeSelection(anyCard(), {u}, 1); }},
                      MutatorCase{"cancelTributeSelection",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelTributeSelection(); }, true},
                      MutatorCase{
                          "startBattleAbilityUnitTargeting",
                          [](MatchGameplayState& s, const UnitRef& u) { s.startBattleAbilityUnitTargeting(u, {u}); }},
                      MutatorCase{
                          "startBattleAbilityTargeting",
                          [](MatchGameplayState& s, const UnitRef& u) { s.startBattleAbilityTargeting(u, {{8, 9}}); }},
                      MutatorCase{"cancelBattleAbilityTargeting",
                                  [](MatchGameplayState& s, const UnitRef&) { s.cancelBattleAbilityTargeting(); },
                                  true},
                      MutatorCase{"startActivatedAbilityPlacementTargeting",
                                  [](MatchGameplayState& s, const UnitRef& u) {
                                    s.startActivatedAbilityPlacementTargeting(u, 0, {{8, 9}});
                                  }},
                      MutatorCase{
                          "cancelActivatedAbilityPlacementTargeting",
                          [](MatchGameplayState& s, const UnitRef&) { s.cancelActivatedAbilityPlacementTargeting(); },
                          true},
                      MutatorCase{"selectSocketedCardForCast",
                                  [](MatchGameplayState& s, const UnitRef&) { s.selectSocketedCardForCast(1); }},
                      MutatorCase{"clearSelection", [](MatchGameplayState& s, const UnitRef&) { s.clearSelection(); },
                                  true},
                      MutatorCase{"clearSelection keeping the viewed card",
                                  [](MatchGameplayState& s, const UnitRef&) { s.clearSelection(true); }, true}),
    [](const ::testing::TestParamInfo<MutatorCase>& info) { return "Case" + std::to_string(info.index); });

// Calls that leave every value as it was: the pointer resting on a card or a cell sends the same
// hover again and again, and each notification rebuilds the screen.
struct SilentCase {
  // Describes the repeated situation; a case may make several calls.
  const char* name;
  std::function<void(MatchGameplayState&, const UnitRef&)> repeat;  // called twice, the second is silent
  friend void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }
};

class MatchGameplayStateSilentTest : public MatchGameplayStateTest, public ::testing::WithParamInterface<SilentCase> {};

// The first call brings the state to the wanted value and may notify. Only the second call, which
// finds that value already there, is counted.
TEST_P(MatchGameplayStateSilentTest, ACallThatChangesNothingDoesNotNotify) {
  const UnitRef unit = place(Player::player1, {8, 8});
  GetParam().repeat(state, unit);
  EXPECT_EQ(notificationsOf([&] { GetParam().repeat(state, unit); }), 0) << GetParam().name;
}

// Besides repeated hovers and selections, the cases cover closing what was never opened and
// toggling a null unit.
INSTANTIATE_TEST_SUITE_P(
    Repeats, MatchGameplayStateSilentTest,
    ::testing::Values(
        SilentCase{"hover the same card", [](MatchGameplayState& s, const UnitRef&) { s.setHoveredCardIndex(1); }},
        SilentCase{"hover off the hand", [](MatchGameplayState& s, const UnitRef&) { s.setHoveredCardIndex({}); }},
        SilentCase{"hover the same cell",
                   [](MatchGameplayState& s, const UnitRef&) {
                     s.setHoveredPosition(Position{4, 5});
                   }},
        SilentCase{"select the same card", [](MatchGameplayState& s, const UnitRef&) { s.selectCard(2); }},
        SilentCase{"select the same unit", [](MatchGameplayState& s, const UnitRef& u) { s.selectUnit(u); }},
        SilentCase{"select the same tile",
                   [](MatchGameplayState& s, const UnitRef&) {
                     s.selectTile({1, 1});
                   }},
        SilentCase{"view the same card",
                   [](MatchGameplayState& s, const UnitRef&) { s.setViewingCard(anyCard(), "A"); }},
        SilentCase{"close the closed menus",
                   [](MatchGameplayState& s, const UnitRef&) {
                     // The three calls share one count, so a single one that notifies needlessly
                     // fails the case.
                     s.hideItemsMenu();
                     s.hideUnitAbilitiesMenu();
                     s.cancelAttackTypeSelection();
                   }},
        SilentCase{"cancel what is not running",
                   [](MatchGameplayState& s, const UnitRef&) {
                     // Nothing has been started in this test, so each cancel finds its mode
                     // already ended. The expected count of zero holds for the group as a whole.
                     s.cancelSpellTargeting();
                     s.cancelSpellTileTargeting();
                     s.cancelSwapTargeting();
                     s.cancelZephynSocketTargeting();
                     s.cancelDualZephynSocketTargeting();
                     s.cancelDiscardCostSelection();
                     s.cancelTributeSelection();
                     s.cancelBattleAbilityTargeting();
                     s.cancelActivatedAbilityPlacementTargeting();
                   }},
        SilentCase{"clear an empty selection", [](MatchGameplayState& s, const UnitRef&) { s.clearSelection(); }},
        SilentCase{"toggle no unit", [](MatchGameplayState& s, const UnitRef&) { s.toggleSwapSelection(nullptr); }},
        SilentCase{"the same vision",
                   [](MatchGameplayState& s, const UnitRef&) { s.setVisionMode(SpectatorVisionMode::player2Vision); }}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return "Case" + std::to_string(info.index); });

// Selecting a card remembers the card as well as its index. The index counts as selected only
// while that card is still at that place in the hand.
TEST_F(MatchGameplayStateTest, TheChosenCardTakesItsSelectionAlongWhenItLeavesTheHand) {
  std::vector<CardRef>& hand = game().player1.hand;
  // Kept as a reference of its own, because the erase below removes it from the hand.
  const CardRef chosen = hand[1];
  state.selectCard(1);
  ASSERT_TRUE(state.isHandIndexSelected(1));
  EXPECT_EQ(state.selectedCard(), chosen);

  // Cast: the card leaves and the next one slides into its place, unselected.
  hand.erase(hand.begin() + 1);
  // Index 1 is still inside the hand but now holds a different card, so the selection reads as
  // empty and does not pass to the newcomer.
  EXPECT_EQ(state.selectedCard(), nullptr);
  EXPECT_FALSE(state.isHandIndexSelected(1));
  // The remembered card stays available after it has left the hand.
  EXPECT_EQ(state.selectedHandCard(), chosen);

  // Choosing the new card at the same place selects it again, and tells the screen.
  EXPECT_EQ(notificationsOf([&] { state.selectCard(1); }), 1);
  EXPECT_EQ(state.selectedCard(), hand[1]);

  // Once the match has moved on without it, the same card coming back to that place (returned to
  // the hand) is not selected again, and a click on it selects it, telling the screen.
  const CardRef returning = hand[1];
  // Removes the newly selected card, so that the next call finds its place taken by another card
  // or empty.
  hand.erase(hand.begin() + 1);
  // Drops the stored index for good. Without this step, putting the card back at index 1 would
  // make it look selected again.
  state.forgetCardThatLeftTheHand();
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  hand.insert(hand.begin() + 1, returning);
  EXPECT_EQ(state.selectedCard(), nullptr);
  EXPECT_FALSE(state.isHandIndexSelected(1));
  EXPECT_EQ(notificationsOf([&] { state.selectCard(1); }), 1);
  EXPECT_TRUE(state.isHandIndexSelected(1));
  // A card still in its place keeps its selection.
  state.forgetCardThatLeftTheHand();
  // The call may drop only a selection whose card has gone; it must not act as a general clear.
  EXPECT_TRUE(state.isHandIndexSelected(1));

  // An index set directly (as the controller does) reads whatever card is there.
  state.clearSelection();
  // With no remembered card to compare against, the index alone decides what is selected, and
  // selectedHandCard() stays null.
  state.selectedHandIndex = 0;
  EXPECT_EQ(state.selectedCard(), hand[0]);
  EXPECT_EQ(state.selectedHandCard(), nullptr);
}

// --- Selection and the popup ---------------------------------------------------------------------

TEST_F(MatchGameplayStateTest, SelectingAUnitKeepsTheViewedCardAndDropsTheOtherChoices) {
  // Puts a viewed card, a hand card, a tile and both popup views in place first, so that the
  // selection below has something to keep and something to drop.
  const UnitRef enemy = place(Player::player2, {4, 4});
  const CardRef shown = unitCard("Shown");
  state.setViewingCard(shown, "Bob");
  state.selectCard(2);
  // Set directly, because selectTile() would drop the hand card chosen just above.
  state.selectedTilePosition = Position{9, 9};
  state.showMoves = true;
  state.showAttacks = true;

  // The second argument is what marks the unit as an enemy; the next selection must take that mark
  // away again.
  state.selectUnit(enemy, true);
  EXPECT_EQ(state.selectedPosition, (Position{4, 4}));
  EXPECT_TRUE(state.isEnemy);
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  EXPECT_EQ(state.selectedTilePosition, std::nullopt);
  EXPECT_FALSE(state.showMoves);
  EXPECT_FALSE(state.showAttacks);
  EXPECT_EQ(state.viewingCard, shown);
  EXPECT_EQ(state.viewingCardOwnerName, "Bob");

  // Choosing a hand card ends the unit selection and its enemy mark, but still leaves the viewed
  // card in the info panel.
  state.selectCard(1);
  EXPECT_EQ(state.selectedHandIndex, 1);
  EXPECT_EQ(state.selectedPosition, std::nullopt);
  EXPECT_FALSE(state.isEnemy);
  EXPECT_EQ(state.viewingCard, shown);

  // A tile and a hand card exclude each other in the same way.
  state.selectTile({3, 5});
  EXPECT_EQ(state.selectedTilePosition, (Position{3, 5}));
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  EXPECT_EQ(state.viewingCard, shown);

  // Leaving out the second argument selects the unit without the enemy mark.
  state.selectUnit(enemy);
  // Viewing no card closes the panel completely: the unit selection goes together with the card
  // and its owner's name.
  state.setViewingCard(nullptr, std::nullopt);
  EXPECT_EQ(state.selectedPosition, std::nullopt);
  EXPECT_EQ(state.viewingCard, nullptr);
  EXPECT_EQ(state.viewingCardOwnerName, std::nullopt);
}

// Opening one of these views closes the one shown before it, so the test walks from view to view
// and checks both the new one and the old one.
TEST_F(MatchGameplayStateTest, ThePopupShowsOneOfMovesAttacksAndMenusAtATime) {
  state.toggleMoves();
  EXPECT_TRUE(state.showMoves);
  state.toggleAttacks();
  EXPECT_TRUE(state.showAttacks);
  EXPECT_FALSE(state.showMoves);

  // Asking for the attack type hides the attacks until a type has been chosen.
  state.showAttackTypeSelection();
  EXPECT_TRUE(state.attackTypeSelectionOpen);
  EXPECT_FALSE(state.showAttacks);
  // Choosing a type closes the question and brings the attacks back, now with that type stored.
  state.selectAttackType("fire");
  EXPECT_EQ(state.selectedManifest, "fire");
  EXPECT_TRUE(state.showAttacks);
  EXPECT_FALSE(state.attackTypeSelectionOpen);
  // Toggling the attacks off forgets the chosen attack type.
  state.toggleAttacks();
  EXPECT_FALSE(state.showAttacks);
  EXPECT_EQ(state.selectedManifest, std::nullopt);

  // Opened again only so that the items menu has something to close.
  state.showAttackTypeSelection();
  state.showItemsMenu();
  EXPECT_TRUE(state.itemsMenuOpen);
  EXPECT_FALSE(state.attackTypeSelectionOpen);
  // Chosen before the abilities menu opens, to show that opening it starts without an old discard
  // choice.
  state.selectAbilityDiscardCard(3);
  state.showUnitAbilitiesMenu();
  EXPECT_TRUE(state.unitAbilitiesMenuOpen);
  EXPECT_FALSE(state.itemsMenuOpen);
  EXPECT_EQ(state.abilityDiscardCardIndex, std::nullopt);
  state.selectAbilityDiscardCard(2);
  // Closing the menu drops the discard choice as well, so it cannot reach the next ability.
  state.hideUnitAbilitiesMenu();
  EXPECT_FALSE(state.unitAbilitiesMenuOpen);
  EXPECT_EQ(state.abilityDiscardCardIndex, std::nullopt);
}

// --- Spectator -----------------------------------------------------------------------------------

TEST_F(MatchGameplayStateTest, TheVisionModeTurnsTheLogsPointOfView) {
  // Given a definite viewer first, so that the check after enabling shows the log's point of view
  // untouched: entering spectator mode selects show-all but does not turn the log.
  state.actionLog->setViewerPerspective(Player::player1);
  state.enableSpectatorMode();
  EXPECT_TRUE(state.spectatorMode);
  EXPECT_EQ(state.visionMode, SpectatorVisionMode::showAll);
  EXPECT_EQ(state.actionLog->viewerPerspective(), Player::player1);

  // From here on the log's viewer and visionPlayer() must move together, or the log would tell the
  // story of one side while the board shows another.
  state.setVisionMode(SpectatorVisionMode::player2Vision);
  EXPECT_EQ(state.actionLog->viewerPerspective(), Player::player2);
  EXPECT_EQ(state.visionPlayer(), Player::player2);
  state.setVisionMode(SpectatorVisionMode::player1Vision);
  EXPECT_EQ(state.actionLog->viewerPerspective(), Player::player1);
  // Showing everything leaves both without a player, and so back at unset rather than at the last
  // side chosen.
  state.setVisionMode(SpectatorVisionMode::showAll);
  EXPECT_EQ(state.actionLog->viewerPerspective(), std::nullopt);
  EXPECT_EQ(state.visionPlayer(), std::nullopt);
}

// --- Targeting modes -----------------------------------------------------------------------------

TEST_F(MatchGameplayStateTest, ModesAreIndependentAndEndWithEmptyLists) {
  const UnitRef ally = place(Player::player1, {10, 4});
  const UnitRef foe = place(Player::player2, {3, 4});
  const CardRef spell = unitCard("Bolt");
  const CardRef summon = unitCard("Big Summon");
  // The tribute choice is started first so that it is already running when another mode starts and
  // ends. The viewed card and the hand card follow, as the spell targeting treats them
  // differently.
  state.startTributeSelection(summon, {ally}, 1);
  state.setViewingCard(spell, "Alice");
  state.selectCard(2);

  // Keeps the hand selection, which still marks the card being cast, but closes the viewed card.
  state.startSpellTargeting(spell, {foe});
  EXPECT_EQ(state.spellTargetingCard, spell);
  EXPECT_TRUE(state.isValidSpellTarget(foe));
  EXPECT_FALSE(state.isValidSpellTarget(ally));
  EXPECT_EQ(state.selectedHandIndex, 2);
  EXPECT_EQ(state.viewingCard, nullptr);
  // Starting the spell targeting left the tribute choice alone.
  EXPECT_EQ(state.tributeCard, summon);
  EXPECT_TRUE(state.isValidTributeTarget(ally));

  // Stands for a cast from a socket; cancelling must forget the slot along with the hand card.
  state.socketCastSlotIndex = 1;
  state.cancelSpellTargeting();
  EXPECT_EQ(state.spellTargetingCard, nullptr);
  EXPECT_TRUE(state.validSpellTargets.empty());
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  EXPECT_EQ(state.socketCastSlotIndex, std::nullopt);
  EXPECT_EQ(state.tributeCard, summon);

  // The pair (5, 6) and (6, 5) would expose a lookup that mixed up row and column.
  state.startSpellTileTargeting(spell, {{5, 5}, {5, 6}});
  EXPECT_TRUE(state.isValidSpellPlacementPosition({5, 6}));
  EXPECT_FALSE(state.isValidSpellPlacementPosition({6, 5}));
  state.cancelSpellTileTargeting();
  EXPECT_EQ(state.spellTileTargetingCard, nullptr);
  EXPECT_TRUE(state.validSpellTilePositions.empty());
  // A cell that was valid a moment ago must be refused once the mode has ended.
  EXPECT_FALSE(state.isValidSpellPlacementPosition({5, 6}));

  // The tribute choice has survived a whole spell targeting and now ends only through its own
  // cancel.
  state.cancelTributeSelection();
  EXPECT_EQ(state.tributeCard, nullptr);
  EXPECT_TRUE(state.validTributeTargets.empty());
  EXPECT_EQ(state.requiredTributeCount, 0);
}

// Choices are kept in the order they were made, and a third is ignored while two are held instead
// of replacing the oldest.
TEST_F(MatchGameplayStateTest, SwapKeepsAtMostTwoUnitsAndATapAgainUnchoosesOne) {
  const UnitRef a = place(Player::player1, {5, 1});
  const UnitRef b = place(Player::player2, {5, 2});
  const UnitRef c = place(Player::player2, {5, 3});
  // A leftover from an earlier swap, written directly; starting a new one must not inherit it.
  state.selectedSwapUnits = {c};
  state.startSwapTargeting(unitCard("Swap"), {a, b, c});
  EXPECT_TRUE(state.selectedSwapUnits.empty());
  EXPECT_TRUE(state.isValidSwapTarget(b));

  state.toggleSwapSelection(a);
  state.toggleSwapSelection(b);
  // The limit is already reached with a and b, so this tap leaves the list as it is.
  state.toggleSwapSelection(c);
  EXPECT_EQ(state.selectedSwapUnits, (std::vector<UnitRef>{a, b}));
  EXPECT_FALSE(state.isSwapSelected(c));

  // Swap units are told apart by instance id: an equal copy of a chosen unit unchooses it.
  const UnitRef copyOfA = std::make_shared<UnitOnBoard>(*a);
  // Matches a by id and removes it, which leaves b alone and one place free.
  state.toggleSwapSelection(copyOfA);
  EXPECT_EQ(state.selectedSwapUnits, (std::vector<UnitRef>{b}));
  // The same tap that was refused at the limit now succeeds, and c is added after b.
  state.toggleSwapSelection(c);
  EXPECT_EQ(state.selectedSwapUnits, (std::vector<UnitRef>{b, c}));

  state.cancelSwapTargeting();
  EXPECT_EQ(state.swapTargetingCard, nullptr);
  EXPECT_TRUE(state.validSwapTargets.empty());
  EXPECT_TRUE(state.selectedSwapUnits.empty());
}

// Follows the same rules as the unit swap, with a slot told apart by its owner together with its
// index.
TEST_F(MatchGameplayStateTest, DualSocketsKeepAtMostTwoSlotsAndATapAgainUnchoosesOne) {
  const std::vector<SocketSlotRef> offered = {{Player::player1, 0}, {Player::player2, 0}, {Player::player2, 3}};
  // A stale choice that is not even among the offered slots; starting the mode must drop it.
  state.selectedDualSockets = {{Player::player1, 4}};
  state.startDualZephynSocketTargeting(unitCard("Exchange"), offered);
  EXPECT_TRUE(state.selectedDualSockets.empty());
  // Index 3 is offered for player 2 only, so the next line fails if the owner is left out of the
  // comparison.
  EXPECT_TRUE(state.isValidDualSocketTarget(Player::player2, 3));
  EXPECT_FALSE(state.isValidDualSocketTarget(Player::player1, 3));

  state.toggleDualSocketSelection(Player::player1, 0);
  state.toggleDualSocketSelection(Player::player2, 0);
  // Ignored, because two slots are already held.
  state.toggleDualSocketSelection(Player::player2, 3);
  EXPECT_EQ(state.selectedDualSockets, (std::vector<SocketSlotRef>{{Player::player1, 0}, {Player::player2, 0}}));
  // Removes player 1's slot 0 and must leave player 2's slot 0, which has the same index.
  state.toggleDualSocketSelection(Player::player1, 0);
  EXPECT_EQ(state.selectedDualSockets, (std::vector<SocketSlotRef>{{Player::player2, 0}}));

  state.cancelDualZephynSocketTargeting();
  EXPECT_EQ(state.dualSocketTargetingCard, nullptr);
  EXPECT_TRUE(state.validDualSocketTargets.empty());
  EXPECT_TRUE(state.selectedDualSockets.empty());
}

// One card can have unit, dual socket and single socket targeting open together. Cancelling the
// single socket targeting therefore has to end all three, with their choices, and not just its
// own.
TEST_F(MatchGameplayStateTest, CancellingTheSocketTargetingEndsTheCardsOtherTargetingsToo) {
  const UnitRef a = place(Player::player1, {5, 1});
  const CardRef card = unitCard("Socket Swap");
  // The same card starts each of the three modes, and a choice is made in the first two so that
  // there is something to clear.
  state.startSwapTargeting(card, {a});
  state.toggleSwapSelection(a);
  state.startDualZephynSocketTargeting(card, {{Player::player1, 1}});
  state.toggleDualSocketSelection(Player::player1, 1);
  state.startZephynSocketTargeting(card, {{Player::player2, 2}});
  // Gives the cancel a hand selection to drop as well.
  state.selectCard(0);
  state.cancelZephynSocketTargeting();
  EXPECT_EQ(state.socketTargetingCard, nullptr);
  EXPECT_TRUE(state.validSocketTargets.empty());
  EXPECT_EQ(state.dualSocketTargetingCard, nullptr);
  EXPECT_TRUE(state.selectedDualSockets.empty());
  EXPECT_EQ(state.swapTargetingCard, nullptr);
  EXPECT_TRUE(state.selectedSwapUnits.empty());
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
}

// The card being paid for sits in the same hand as the cards that can be discarded, so its own
// index has to be refused.
TEST_F(MatchGameplayStateTest, DiscardCostTakesUpToTheRequiredCountButNeverThePaidCard) {
  state.selectCard(3);
  // Pays for the card at index 3 with two others. Starting the choice also takes over from the
  // plain hand selection.
  state.startDiscardCostSelection(unitCard("Costly"), 3, 2);
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  EXPECT_EQ(state.discardCostCardIndex, 3);

  // Index 3 is the paid card itself: the tap is ignored, and as nothing changed there is no
  // notification.
  EXPECT_EQ(notificationsOf([&] { state.toggleDiscardSelection(3); }), 0);
  EXPECT_TRUE(state.selectedDiscardIndices.empty());

  state.toggleDiscardSelection(0);
  state.toggleDiscardSelection(1);
  // At the limit a further index is ignored, and as nothing changed the screen is not told.
  EXPECT_EQ(notificationsOf([&] { state.toggleDiscardSelection(2); }), 0);
  EXPECT_EQ(state.selectedDiscardIndices, (std::vector<int>{0, 1}));
  EXPECT_FALSE(state.isDiscardSelected(2));

  // Unchoosing works at the limit too, and leaves the other choice in place.
  state.toggleDiscardSelection(0);
  EXPECT_EQ(state.selectedDiscardIndices, (std::vector<int>{1}));
  EXPECT_TRUE(state.isDiscardSelected(1));

  state.cancelDiscardCostSelection();
  EXPECT_EQ(state.discardCostCard, nullptr);
  EXPECT_EQ(state.discardCostCardIndex, std::nullopt);
  EXPECT_EQ(state.requiredDiscardCount, 0);
  EXPECT_TRUE(state.selectedDiscardIndices.empty());
}

// Candidates are compared by cell, unlike the swap, which compares instance ids.
TEST_F(MatchGameplayStateTest, TributeTakesOnlyCandidatesByTheirCell) {
  const UnitRef first = place(Player::player1, {11, 2});
  const UnitRef second = place(Player::player1, {11, 3});
  const UnitRef stranger = place(Player::player1, {11, 4});
  // Opened only to show that starting a tribute closes the menu.
  state.showItemsMenu();
  state.startTributeSelection(unitCard("Titan"), {first, second}, 1);
  EXPECT_FALSE(state.itemsMenuOpen);

  // The stranger belongs to the right player but was not offered, and that alone is enough to
  // refuse it.
  EXPECT_EQ(notificationsOf([&] { state.toggleTributeSelection(stranger); }), 0);
  EXPECT_TRUE(state.selectedTributeUnits.empty());

  // One tribute is required, so the first tap fills the choice and the second is ignored without
  // replacing it.
  state.toggleTributeSelection(first);
  state.toggleTributeSelection(second);
  EXPECT_EQ(state.selectedTributeUnits, std::vector<UnitRef>{first});
  EXPECT_TRUE(state.isTributeSelected(first));
  EXPECT_FALSE(state.isTributeSelected(second));

  // Whatever unit stands on a candidate's cell counts as that candidate.
  const UnitRef sameCell = std::make_shared<UnitOnBoard>(*first);
  // With a new id, only the copied position still links this unit to the candidate.
  sameCell->instanceId = "another";
  EXPECT_TRUE(state.isValidTributeTarget(sameCell));
  // Counts as a second tap on the first unit and so unchooses it.
  state.toggleTributeSelection(sameCell);
  EXPECT_TRUE(state.selectedTributeUnits.empty());
}

// The same ability mode can ask for units or for cells. A flag tells which, and only the matching
// list may be filled.
TEST_F(MatchGameplayStateTest, BattleAbilityTargetingByUnitOrByCell) {
  const UnitRef caster = place(Player::player1, {9, 9});
  const UnitRef foe = place(Player::player2, {8, 9});
  // Selection, abilities menu and a cost choice are put in place first: starting the targeting
  // ends the first two, while the cost choice has to last to the end.
  state.selectUnit(caster);
  state.showUnitAbilitiesMenu();
  state.abilityCostSelectionOpen = true;
  state.chosenCostAmount = 2;

  state.startBattleAbilityUnitTargeting(caster, {foe});
  EXPECT_EQ(state.battleAbilityUnit, caster);
  EXPECT_TRUE(state.isBattleAbilityUnitTargeting);
  EXPECT_TRUE(state.isValidBattleAbilityTarget(foe));
  // The caster is the acting unit but not in the offered list, so it is no valid target.
  EXPECT_FALSE(state.isValidBattleAbilityTarget(caster));
  EXPECT_EQ(state.selectedPosition, std::nullopt);
  EXPECT_FALSE(state.unitAbilitiesMenuOpen);

  // Started without cancelling the unit targeting first; the switch itself must empty the old
  // targets and turn the flag off.
  state.startBattleAbilityTargeting(caster, {{7, 9}, {6, 9}});
  EXPECT_FALSE(state.isBattleAbilityUnitTargeting);
  EXPECT_TRUE(state.battleAbilityTargets.empty());
  EXPECT_TRUE(state.isValidBattleAbilityPosition({6, 9}));

  state.cancelBattleAbilityTargeting();
  EXPECT_EQ(state.battleAbilityUnit, nullptr);
  EXPECT_TRUE(state.battleAbilityPositions.empty());
  EXPECT_FALSE(state.isBattleAbilityUnitTargeting);
  // The variable-cost choice is the controller's to end.
  EXPECT_TRUE(state.abilityCostSelectionOpen);
  // The chosen amount of 2 is still there after two starts and one cancel.
  EXPECT_EQ(state.chosenCostAmount, 2);

  // Placement keeps a unit, an ability index and cells of its own, apart from the battle ability's
  // fields, and its cancel has to reset each of them.
  state.startActivatedAbilityPlacementTargeting(caster, 1, {{9, 10}});
  EXPECT_TRUE(state.isValidActivatedAbilityPlacementPosition({9, 10}));
  EXPECT_EQ(state.abilityPlacementIndex, 1);
  state.cancelActivatedAbilityPlacementTargeting();
  EXPECT_EQ(state.abilityPlacementUnit, nullptr);
  EXPECT_EQ(state.abilityPlacementIndex, std::nullopt);
  EXPECT_FALSE(state.isValidActivatedAbilityPlacementPosition({9, 10}));
}

// A cast from a socket takes over from whatever card was being handled: the hand selection and the
// running targetings end, and the socketed card moves into the info panel.
TEST_F(MatchGameplayStateTest, CastingASocketedCardShowsItAndEndsTheCardTargetings) {
  PlayerState& alice = game().player1;
  // Held separately, as the card is put into a socket next and is later compared with the viewed
  // card.
  const CardRef socketed = alice.hand[0];
  // Fills slot 2, the slot that is cast from below; slot 0 stays empty for the last part.
  ASSERT_TRUE(alice.socketCard(socketed, 2, 1, true));
  state.startSpellTargeting(unitCard("Bolt"), {});
  state.startZephynSocketTargeting(unitCard("Gem"), {{Player::player1, 2}});
  state.selectCard(1);

  state.selectSocketedCardForCast(2);
  EXPECT_EQ(state.socketCastSlotIndex, 2);
  EXPECT_EQ(state.viewingCard, socketed);
  // The owner's name comes from the player in the match, not from the caller, who passes only the
  // slot.
  EXPECT_EQ(state.viewingCardOwnerName, "Alice");
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  EXPECT_EQ(state.spellTargetingCard, nullptr);
  EXPECT_EQ(state.socketTargetingCard, nullptr);

  // An empty slot, or one past the five, leaves the info panel as it was.
  state.selectSocketedCardForCast(0);
  // The slot is recorded even when it is empty, so a set slot index does not prove that there is a
  // card in it.
  EXPECT_EQ(state.socketCastSlotIndex, 0);
  EXPECT_EQ(state.viewingCard, socketed);
  // Slots run from 0 to 4, so 5 is the first index past the end and must not be read.
  state.selectSocketedCardForCast(5);
  EXPECT_EQ(state.viewingCard, socketed);
}

// --- Clearing ------------------------------------------------------------------------------------

TEST_F(MatchGameplayStateTest, ClearSelectionEndsEveryModeInOneNotification) {
  // Everything is open at the start, so the single notification covers the end of many modes
  // together.
  const UnitRef unit = place(Player::player1, {6, 3});
  const UnitRef other = place(Player::player2, {6, 4});
  openEverything(unit, other);

  EXPECT_EQ(notificationsOf([&] { state.clearSelection(); }), 1);
  expectEverythingEnded();
  // These are the values that a plain clear drops but a clear that keeps the viewed card leaves in
  // place.
  EXPECT_EQ(state.selectedPosition, std::nullopt);
  EXPECT_EQ(state.selectedHandIndex, std::nullopt);
  EXPECT_EQ(state.selectedTilePosition, std::nullopt);
  EXPECT_FALSE(state.isEnemy);
  EXPECT_EQ(state.viewingCard, nullptr);
  EXPECT_EQ(state.viewingCardOwnerName, std::nullopt);
  // Hover, the spectator's view, the battle turn and the debug overlay box stay.
  EXPECT_EQ(state.hoveredPosition, (Position{7, 7}));
  EXPECT_EQ(state.hoveredCardIndex, 2);
  EXPECT_TRUE(state.spectatorMode);
  EXPECT_EQ(state.visionMode, SpectatorVisionMode::player2Vision);
  EXPECT_EQ(state.battleTurnUnit, other);
  EXPECT_FALSE(state.showDebugOverlay);
  // Clearing must not touch what the state was constructed with either: its manager, its human
  // side and its story mode flag.
  EXPECT_EQ(&state.gameManager, &manager);
  EXPECT_EQ(state.humanPlayer, Player::player1);
  EXPECT_FALSE(state.storyMode);
}

// Keeping the viewed card keeps more than its name says: the selected unit, the hand index and the
// tile stay with it, while the modes and menus still end.
TEST_F(MatchGameplayStateTest, ClearSelectionKeepingTheViewedCardKeepsTheSelectedUnit) {
  const UnitRef unit = place(Player::player1, {6, 3});
  const UnitRef other = place(Player::player2, {6, 4});
  openEverything(unit, other);
  // Read before the clear, so that the same card object can be compared afterwards.
  const CardRef shown = state.viewingCard;

  EXPECT_EQ(notificationsOf([&] { state.clearSelection(true); }), 1);
  expectEverythingEnded();
  EXPECT_EQ(state.selectedUnit(), unit);
  // Still true although player 1 owns the unit: the mark comes from the flag passed on selection,
  // and this clear leaves it alone.
  EXPECT_TRUE(state.isEnemy);
  EXPECT_EQ(state.selectedHandIndex, 1);
  EXPECT_EQ(state.selectedTilePosition, (Position{3, 3}));
  EXPECT_EQ(state.viewingCard, shown);
  EXPECT_EQ(state.viewingCardOwnerName, "Alice");
  EXPECT_EQ(state.battleTurnUnit, other);
}

}  // namespace
}  // namespace zv
