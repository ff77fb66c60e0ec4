/*
 * Raises match events on a chain controller (summons, deaths, attacks, spells, champion damage,
 * turn ends, destroyed sockets) and checks which effects become links, in what order they resolve
 * and what they leave behind. A case places units, sockets or traps first, then raises the event,
 * because the controller collects from the match as it stands at that moment. Results are read
 * back from the kept response window, the active visual effects, the recorded notifications and
 * the captured log. Many checks match exact log text, so rewording a log line in the controller
 * breaks cases here even when play is unchanged. An attack on a player's unit opens a window only
 * if that player sees the attacker's cell, hence the visibility set-up before most attacks.
 */
#include "game/chain/chain_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "support/match_builder.h"
#include "support/param_names.h"
#include "vfx/vfx_controller.h"

namespace zv {
namespace {

// Trigger and effect are both plain strings, so swapping them still compiles. Other fields, such
// as value or condition, are set by the caller on the returned object.
CardEffect entry(std::string trigger, std::string effect, std::optional<std::string> target = std::nullopt) {
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(effect), .target = std::move(target)};
}

// A one-shot (trigger) socket card.
CardRef chainControllerSocketCard(std::string name, std::vector<CardEffect> effects, int cost = 0,
                                  std::string karma = "neutral") {
  // The id is built from the name, so "Own Alarm" becomes "socket_card_Own Alarm" and two cards of
  // one name share an id. The name is read twice here and must therefore not be moved in the first
  // use.
  CardModel card{.id = "socket_card_" + name,
                 .name = name,
                 .type = "socket",
                 .karma = std::move(karma),
                 .cost = cost,
                 .effects = std::move(effects)};
  // A default config is what makes the card one-shot in these cases: once resolved, it leaves its
  // slot for the scrap pile.
  card.socketConfig = ZephynSocketConfig{};
  return makeCardRef(std::move(card));
}

// Owner, trigger and persistence vary; the rest is fixed. The card name is "Snare" for each trap,
// so link names cannot tell two traps apart and cases distinguish them by cell.
TileTrap trap(std::string id, Player owner, TrapTriggerType trigger, bool persists = false) {
  return TileTrap{.id = std::move(id),
                  .cardName = "Snare",
                  .owner = owner,
                  .trapType = TrapType::magical,
                  .triggerTypes = {trigger},
                  .targetMode = TrapTargetMode::opponent,
                  .allowedTileTypes = std::nullopt,
                  .placedTurn = 1,
                  .persistsAfterTrigger = persists,
                  .effects = {Json{{"effect", "mark_trapped"}}}};
}

// Holds copies of the callback's arguments, because those arrive by reference and need not outlive
// the call.
struct Notification {
  std::string name;
  std::string karma;
  Position position;
  std::optional<std::string> description;
};

// A match in turn 3, player 1 to act, with a chain controller over it. The controller's window is
// kept when it opens, so that a test reads the chain after the event resolved and closed it; the
// effect controller and the socket notifications are recorded.
class ChainControllerTest : public test::MatchTest {
 protected:
  // Runs after the base fixture has built the match, so the match can be adjusted here and handed
  // to the controller. The callbacks capture this fixture and write to its members.
  ChainControllerTest() {
    // The chain's step-by-step traces are what these cases read.
    match->context().setLowestLogLevel(log::Level::Debug);
    match->turnNumber = 3;
    match->currentPlayer = Player::player1;
    // Both sides get 5 Flow, enough for free and cheap sockets. Cases about payment overwrite the
    // amount before raising their event.
    for (const Player side : {Player::player1, Player::player2}) {
      match.player(side).maxFlow = 10;
      match.player(side).flow = 5;
    }
    chain.setGameState(&match.state());
    chain.setVfxPlayer(&vfx);
    // The argument is a bare reference and cannot keep the window alive, so the shared pointer is
    // fetched from the manager, which must already count the window as active at this point. A
    // later event that opens no window leaves the earlier one in place here, so use windowsOpened
    // to tell whether anything was opened.
    chain.chainManager.onWindowOpened = [this](ResponseWindow&) {
      window = chain.chainManager.activeWindow();
      ++windowsOpened;
    };
    chain.onSocketNotification = [this](const std::string& name, const std::string& karma, const Position& position,
                                        const std::optional<std::string>& description, const CardRef&) {
      notifications.push_back({name, karma, position, description});
    };
    // The first three ids are the effects chosen by karma. The fourth belongs to no karma, so
    // seeing it played proves that a card's own config was used.
    for (const auto* id : {"socket_trigger_white", "socket_trigger_black", "socket_trigger_neutral", "ward_flash"}) {
      VfxDefinition definition;
      definition.id = id;
      database.registerVfx(definition);
    }
  }

  // A ready face-down socket: out of cooldown, enabled.
  std::shared_ptr<SocketedCard> socket(Player owner, int slot, CardRef card) {
    auto& side = match.player(owner);
    auto socketed = std::make_shared<SocketedCard>(std::move(card), socketedCardId(owner, slot, 1),
                                                   SocketedCardOptions{}, owner, slot, 1);
    // Cleared by hand, since no turn passes between placing the socket and the event that should
    // set it off.
    socketed->isInCooldown = false;
    // The slot and the caller share one object, so a case can still inspect the socket after the
    // controller has emptied the slot.
    side.socketSlots[slot] = socketed;
    return socketed;
  }

  // Lets the defender's side see the attacker's cell.
  void seen(const UnitRef& attacker, Player by) { match->visiblePositions[by].insert(attacker->position); }

  // Gives the links in stacking order, lowest first, which is the reverse of the order they
  // resolve in. A unit's link is named after card and effect, as in "Herald - Mark A"; a socket or
  // trap link carries the card name alone. The list is empty when no window has opened yet.
  std::vector<std::string> linkNames() const {
    std::vector<std::string> names;
    if (window && window->chain)
      for (const auto& link : window->chain->links) names.push_back(link->effect->name);
    return names;
  }
  // Recovers the order of resolution from the log, because the chain's own list keeps only the
  // stacking order. It depends on the Debug level set in the constructor and on the exact wording
  // of the marker.
  std::vector<std::string> resolvedNames() const {
    static const std::string kMarker = "[ChainController]   Resolving link: ";
    std::vector<std::string> names;
    for (const auto& text : capture.texts()) {
      const auto at = text.find(kMarker);
      if (at == std::string::npos) continue;
      const auto name = text.substr(at + kMarker.size());
      // Cuts the rest of the line, so "Watcher - Mark C (action: ..." yields "Watcher - Mark C".
      // If the suffix is absent, find returns npos and the whole remainder is kept.
      names.push_back(name.substr(0, name.find(" (action: ")));
    }
    return names;
  }
  // Dereferences the target unchecked, so call it only when each active effect is known to have
  // one.
  std::vector<Position> effectTargets() const {
    std::vector<Position> out;
    for (const auto& [id, instance] : vfx.activeEffects()) out.push_back(*instance.target);
    return out;
  }
  std::vector<std::string> effectIds() const {
    std::vector<std::string> out;
    for (const auto& [id, instance] : vfx.activeEffects()) out.push_back(instance.definition->id);
    return out;
  }

  log::ScopedCapture capture;
  // Declaration order matters from here on. The effect controller takes the scheduler and the
  // database, and the chain controller takes the scheduler and a pointer to the effect controller,
  // so each must be declared after what it uses in order to be built later and destroyed earlier.
  VirtualScheduler scheduler;
  VfxDatabase database;
  VfxController vfx{scheduler, nullptr, &database};
  ChainController chain{scheduler};
  std::shared_ptr<ResponseWindow> window;
  int windowsOpened = 0;
  std::vector<Notification> notifications;
};

// No game state is set, so each event must return before doing any work. One unit can stand in for
// attacker, defender, source and summon because nothing should look at it.
TEST(ChainControllerWithoutMatch, EveryEventDoesNothing) {
  log::ScopedCapture capture;
  ChainController chain;
  const auto unit = makeUnit(test::unitCard("Scout"), "player1_unit_1", Player::player1, Position{3, 3});
  bool hooked = false;
  // Installed to show that the early return comes before the hook: with no match, not even
  // listeners are told of the attack.
  chain.onAttackDeclaredHook = [&](const UnitRef&, const UnitRef&) { hooked = true; };
  EXPECT_FALSE(chain.onAttackDeclared(unit, unit));
  EXPECT_FALSE(chain.onChampionDamage(unit, 3, unit));
  chain.onUnitSummoned(unit, unit->card);
  chain.onEndOfTurn(Player::player1);
  EXPECT_FALSE(hooked);
  EXPECT_TRUE(capture.lines().empty());
}

// Player one is to act, so both Herald effects go in first as links 0 and 1, in the order they
// stand on the card, and player two's Watcher becomes link 2. Resolution runs from the top down:
// 2, 1, 0.
TEST_F(ChainControllerTest, TheTurnPlayersTriggersAreTheLowerLinksAndResolveLast) {
  // The two trigger spellings differ on purpose: "on_summon" and "when_summoned" must both be
  // collected for the unit being summoned.
  const auto summoned = match.unit(
      Player::player1, {12, 4},
      test::unitCard("Herald").effect(entry("on_summon", "mark_a")).effect(entry("when_summoned", "mark_b")));
  match.unit(Player::player2, {2, 4}, test::unitCard("Watcher").effect(entry("when_opponent_summons", "mark_c")));
  chain.onUnitSummoned(summoned, summoned->card);

  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Herald - Mark A", "Herald - Mark B", "Watcher - Mark C"}));
  EXPECT_EQ(resolvedNames(), (std::vector<std::string>{"Watcher - Mark C", "Herald - Mark B", "Herald - Mark A"}));
  EXPECT_EQ(window->chain->links[2]->activatingPlayer, Player::player2);
  // The manager has let go of the window by now; the checks above work only because the fixture
  // holds its own pointer.
  EXPECT_EQ(chain.chainManager.activeWindow(), nullptr);
  EXPECT_TRUE(chain.chainManager.chainHistory().empty());
  EXPECT_FALSE(chain.isSummonPending());
}

TEST_F(ChainControllerTest, AResolvedAreaHealShowsItsNumbersHalfASecondLaterOnTheMatchScheduler) {
  // Built on the fixture's scheduler, so the same clock that the chain uses decides when the
  // numbers appear.
  HitsplatController hitsplats{scheduler};
  chain.effectResolver.hitsplats = &hitsplats;
  CardEffect resonance = entry("on_summon", "heal_self_and_adjacent");
  resonance.value = 3;
  const auto ally = match.unit(Player::player1, {12, 5}, test::unitCard("Squire"));
  const auto healer = match.unit(Player::player1, {12, 4}, test::unitCard("Healer").effect(resonance));
  // Health is lowered to make the heal of 3 visible: 5 + 3 = 8 for the ally in the next column and
  // 6 + 3 = 9 for the healer. It is applied as soon as the summon resolves, without advancing the
  // clock; only the displayed numbers wait.
  ally->hp = 5;
  healer->hp = 6;

  chain.onUnitSummoned(healer, healer->card);
  EXPECT_EQ(ally->hp, 8);
  EXPECT_EQ(healer->hp, 9);
  // Stopping at 499 ms and then adding 1 pins the delay to exactly 500 ms, where a single jump
  // would accept any shorter delay too. Two units were healed, so two numbers appear.
  scheduler.advanceBy(499);
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  scheduler.advanceBy(1);
  EXPECT_EQ(hitsplats.hitsplats().size(), 2u);
}

// Units and sockets follow different rules for a "when_opponent_" trigger. The summoner's own
// Squire still links, as unit effects are not filtered by side here, while the socket of the same
// side is rejected because its owner caused the event. The result also shows the order within a
// side: player two's unit goes in before player two's socket.
TEST_F(ChainControllerTest, ASummonSetsOffEverySidesReactionButNotTheSummonersOwnSocket) {
  match.unit(Player::player1, {12, 2}, test::unitCard("Squire").effect(entry("when_opponent_summons", "mark_own")));
  match.unit(Player::player2, {2, 2}, test::unitCard("Spy").effect(entry("when_opponent_summons", "mark_enemy")));
  socket(Player::player1, 0, chainControllerSocketCard("Own Alarm", {entry("when_opponent_summons", "mark_alarm")}));
  socket(Player::player2, 0, chainControllerSocketCard("Enemy Alarm", {entry("when_opponent_summons", "mark_alarm")}));
  const auto summoned = match.unit(Player::player1, {12, 4}, test::unitCard("Recruit"));

  bool pendingDuringHook = false;
  // Samples the flag from inside the hook, the one moment a listener could see a summon still
  // marked as pending.
  chain.onUnitSummonedHook = [&](const UnitRef&, const CardRef&) { pendingDuringHook = chain.isSummonPending(); };
  chain.onUnitSummoned(summoned, summoned->card);

  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Squire - Mark Own", "Spy - Mark Enemy", "Enemy Alarm"}));
  EXPECT_TRUE(
      capture.contains("[SOCKET]       REJECTED: \"when_opponent_\" trigger but event caused by socket "
                       "owner (P1 == P1)"));
  EXPECT_FALSE(pendingDuringHook);
  EXPECT_FALSE(chain.isSummonPending());
}

// With nothing collected the controller logs the fact and returns instead of opening an empty
// window. The summon itself is still logged.
TEST_F(ChainControllerTest, ASummonWithNothingToAnswerOpensNoWindow) {
  const auto summoned = match.unit(Player::player1, {12, 4}, test::unitCard("Recruit"));
  chain.onUnitSummoned(summoned, summoned->card);
  EXPECT_EQ(windowsOpened, 0);
  EXPECT_TRUE(capture.contains("[ChainController] No triggers for summon"));
  EXPECT_TRUE(capture.contains("[ChainController] Unit summoned: Recruit at " + summoned->position.toString()));
}

TEST_F(ChainControllerTest, AnOnCastEffectAnswersOnlySpellsOfItsCostAndDropsItsTarget) {
  auto condition = entry("on_cast", "empower", "self");
  // The threshold is inclusive: Spark at cost 2 fails "3 or more" and Blaze at cost 3 passes. The
  // refusal is logged with both numbers.
  condition.condition = Json("spell_cost_3_or_more");
  const auto mage = match.unit(Player::player1, {12, 4}, test::unitCard("Mage").effect(condition));
  // Has no cost condition, yet never links, because both spells are cast by player one and
  // "on_cast" answers its own side's spells.
  match.unit(Player::player2, {2, 4}, test::unitCard("Rival Mage").effect(entry("on_cast", "empower")));

  const auto cheap = makeCardRef(CardModel{.id = "spell_spark", .name = "Spark", .type = "spell", .cost = 2});
  chain.onSpellCast(cheap, Player::player1);
  EXPECT_EQ(windowsOpened, 0);
  EXPECT_TRUE(capture.contains("[ChainController] on_cast condition not met: Spark costs 2 (need 3+)"));

  const auto big = makeCardRef(CardModel{.id = "spell_blaze", .name = "Blaze", .type = "spell", .cost = 3});
  chain.onSpellCast(big, Player::player1);
  // An assertion rather than an expectation, because the lines below index the first link and
  // would read past the end of an empty chain.
  ASSERT_EQ(linkNames(), (std::vector<std::string>{"Mage - Empower"}));
  const auto& link = *window->chain->links[0];
  // The card says "self", but an "on_cast" link carries neither a target unit nor the target
  // string. The unit is reachable as the effect's source, and the spell and its caster travel in
  // the context data.
  EXPECT_EQ(link.targetUnit, nullptr);
  EXPECT_FALSE(link.effect->target.has_value());
  EXPECT_EQ(link.effect->sourceUnit, mage);
  ASSERT_TRUE(link.contextData.has_value());
  EXPECT_EQ(contextCard(*link.contextData, "spell"), big);
  EXPECT_EQ(contextPlayer(*link.contextData, "caster"), Player::player1);
  EXPECT_TRUE(capture.contains("[ChainController] Found on_cast trigger from Mage: empower"));
}

// Counterpart of the cast case above: for a summon trigger, "self" does become the link's target
// unit.
TEST_F(ChainControllerTest, ASelfTargetedTriggerTargetsItsOwnUnit) {
  const auto summoned =
      match.unit(Player::player1, {12, 4}, test::unitCard("Herald").effect(entry("on_summon", "mark_self", "self")));
  chain.onUnitSummoned(summoned, summoned->card);
  ASSERT_EQ(linkNames().size(), 1u);
  EXPECT_EQ(window->chain->links[0]->targetUnit, summoned);
}

TEST_F(ChainControllerTest, ANeutralDeathCollectsOnlyTheTrapsAtItsCell) {
  // The beast's own "on_death" effect is a decoy. A neutral unit has no owning side, and its
  // effect must not enter the chain.
  const auto beast = match.neutral({7, 7}, test::unitCard("Beast").effect(entry("on_death", "mark_death")));
  socket(Player::player1, 0, chainControllerSocketCard("Grave Bell", {entry("when_your_unit_dies", "mark_bell")}));
  ASSERT_TRUE(match.tile({7, 7}).addTrap(trap("trap_9", Player::player1, TrapTriggerType::onDeath)));
  const auto killer = match.unit(Player::player1, {8, 7});
  chain.onUnitDied(beast, killer);
  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Snare"}));
  // Checks for the header line of socket collection, so sockets must not even be examined for a
  // neutral death, rather than examined and rejected.
  EXPECT_FALSE(capture.contains("COLLECTING SOCKET TRIGGERS"));
  EXPECT_TRUE(capture.contains("[ChainController] Unit died: Beast (killed by Test Unit)"));
  EXPECT_TRUE(capture.contains("[ChainController] Trap trigger: Snare at (7, 7)"));
}

TEST_F(ChainControllerTest, AnOwnedDeathTellsTheSocketWhoDiedAndWhoKilledIt) {
  const auto fallen = match.unit(Player::player2, {2, 7}, test::unitCard("Page").atk(4));
  const auto killer = match.unit(Player::player1, {3, 7});
  socket(Player::player2, 1, chainControllerSocketCard("Grave Bell", {entry("when_your_unit_dies", "mark_bell")}));
  // Same effect as Grave Bell but on the killer's side. "Your unit" is judged against the owner of
  // the dead unit, so this one must stay silent.
  socket(Player::player1, 1, chainControllerSocketCard("Foe Bell", {entry("when_your_unit_dies", "mark_bell")}));
  chain.onUnitDied(fallen, killer);
  ASSERT_EQ(linkNames(), (std::vector<std::string>{"Grave Bell"}));
  // A reference into the link's context, valid because the fixture keeps the window alive. The
  // dead unit's attack is passed as a value of its own, 4 here, next to the unit.
  const auto& context = *window->chain->links[0]->contextData;
  EXPECT_EQ(contextUnit(context, "deadUnit"), fallen);
  EXPECT_EQ(contextJson(context, "deadUnitAtk"), Json(4));
  EXPECT_EQ(contextUnit(context, "killerUnit"), killer);
}

TEST_F(ChainControllerTest, DamageToAUnitThatIsNoChampionIsNotAnswered) {
  const auto unit = match.unit(Player::player1, {12, 4});
  const auto source = match.unit(Player::player2, {2, 4});
  // Would answer if the damaged unit were a champion, so the silence is down to the unit and not
  // to a lack of reactions. The event must return before its first log line, which is why neither
  // log prefix may appear.
  socket(Player::player1, 0,
         chainControllerSocketCard("Aegis", {entry("when_champion_takes_damage", "prevent_damage")}));
  EXPECT_FALSE(chain.onChampionDamage(unit, 5, source));
  EXPECT_EQ(windowsOpened, 0);
  EXPECT_FALSE(capture.contains("[ChainController]"));
  EXPECT_FALSE(capture.contains("[SOCKET]"));
}

// One hit on a champion raises two conditions, champion damage and king damage. This card lists
// both and is therefore collected once for each, giving two links for a single socket.
TEST_F(ChainControllerTest, ASocketAnsweringTwoDamageConditionsIsCollectedTwiceAndPaysOnce) {
  const auto champion = match.champion(Player::player1, {12, 7});
  const auto source = match.unit(Player::player2, {11, 7});
  // Exactly one payment's worth: the cost is 1, so a second charge could not be met.
  match.player(Player::player1).flow = 1;
  const auto card = chainControllerSocketCard(
      "Crown Ward",
      {entry("on_cast", "mark_first"), entry("when_ally_attacked", "mark_ally"),
       entry("when_champion_takes_damage", "mark_champion"), entry("when_king_takes_damage", "mark_king")},
      1);
  socket(Player::player1, 2, card);
  chain.onChampionDamage(champion, 4, source);

  ASSERT_EQ(linkNames(), (std::vector<std::string>{"Crown Ward", "Crown Ward"}));
  // Whichever condition matched, a socket reacts with its first "when_" effect.
  EXPECT_EQ(window->chain->links[0]->effect->action, "mark_ally");
  EXPECT_EQ(window->chain->links[0]->effect->trigger, "when_ally_attacked");
  // Both links belong to the same socket, but the follow-up happens once: 1 - 1 = 0 Flow, one
  // scrapped card, one effect and one notification.
  EXPECT_EQ(capture.count("Socket trigger Crown Ward paid 1 Flow (remaining: 0)"), 1u);
  EXPECT_EQ(match.player(Player::player1).scrapPile, (std::vector<CardRef>{card}));
  // The effect shows at the champion, the notification in front of the owner's base.
  EXPECT_EQ(effectTargets(), (std::vector<Position>{champion->position}));
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].position, (Position{13, 7}));
}

// Uses a third spelling of the damage trigger, "when_champion_would_take_damage", which must be
// collected as well.
TEST_F(ChainControllerTest, ASocketOfPlayerTwoNotifiesAtRowOneWithoutAUnitToAimAt) {
  match->currentPlayer = Player::player2;
  const auto champion = match.champion(Player::player2, {2, 5});
  const auto source = match.unit(Player::player1, {3, 5});
  socket(Player::player2, 0,
         chainControllerSocketCard("Crown Ward", {entry("when_champion_would_take_damage", "mark")}));
  chain.onChampionDamage(champion, 2, source);
  ASSERT_EQ(notifications.size(), 1u);
  // The champion stands in column 5 but the notification appears in column 7, so the position
  // comes from the owner's side, row 1 here and row 13 for player one, and not from the damaged
  // unit. The effect still plays on the champion.
  EXPECT_EQ(notifications[0].position, (Position{1, 7}));
  EXPECT_EQ(effectTargets(), (std::vector<Position>{champion->position}));
}

// The hook runs before the visibility test, so listeners hear of both attacks even though neither
// can be answered.
TEST_F(ChainControllerTest, AHiddenOrNeutralDefenderOpensNoWindowAfterTheHook) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender =
      match.unit(Player::player2, {7, 4}, test::unitCard("Guard").effect(entry("when_attacked", "x")));
  const auto neutral = match.neutral({8, 5}, test::unitCard("Boar").effect(entry("when_attacked", "x")));
  int hooks = 0;
  chain.onAttackDeclaredHook = [&](const UnitRef&, const UnitRef&) { ++hooks; };

  EXPECT_FALSE(chain.onAttackDeclared(attacker, defender));  // player 2 does not see the attacker's cell
  // From here player two sees the attacker, so the second attack is refused because its defender
  // is neutral. Both refusals share one log line, hence the count of 2.
  seen(attacker, Player::player2);
  EXPECT_FALSE(chain.onAttackDeclared(attacker, neutral));
  EXPECT_EQ(hooks, 2);
  EXPECT_EQ(windowsOpened, 0);
  EXPECT_EQ(capture.count("[ChainController]   Attack from hidden unit - no response window, returning false"), 2u);
}

TEST_F(ChainControllerTest, ADefendersRetaliationIsLeftToCombatButAnAttackersIsChained) {
  const auto attacker =
      match.unit(Player::player1, {8, 4}, test::unitCard("Brute").effect(entry("when_attacked", "thorns")));
  // Of these three effects only the last may link. Thorns and the counter damage retaliate against
  // the attacker and are left out for a defender, while the same thorns on the attacker are
  // collected. That makes 2 triggers out of 4 effects, with the turn player's first.
  const auto defender = match.unit(Player::player2, {7, 4},
                                   test::unitCard("Hedgehog")
                                       .effect(entry("when_attacked", "thorns"))
                                       .effect(entry("before_damage", "counter_damage"))
                                       .effect(entry("when_opponent_attacks", "mark_guard")));
  seen(attacker, Player::player2);
  // False although the chain ran: the answer says whether damage was prevented, not whether
  // anything reacted.
  EXPECT_FALSE(chain.onAttackDeclared(attacker, defender));
  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Brute - Thorns", "Hedgehog - Mark Guard"}));
  EXPECT_TRUE(capture.contains("[ChainController]   Collected 2 attack triggers"));
  EXPECT_TRUE(
      capture.contains("[ChainController]   onAttackDeclared complete. Returning _lastChainPreventedDamage = "
                       "false"));
}

// The two sockets differ only in owner. The attacked unit belongs to player two, so player one's
// horn is turned down with the reason in the log.
TEST_F(ChainControllerTest, AnAllyAttackedSocketAnswersOnlyForItsOwnAttackedUnit) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  socket(Player::player1, 0, chainControllerSocketCard("Rally Horn", {entry("when_ally_attacked", "mark")}));
  socket(Player::player2, 0, chainControllerSocketCard("Shield Call", {entry("when_ally_attacked", "mark")}));
  chain.onAttackDeclared(attacker, defender);
  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Shield Call"}));
  EXPECT_TRUE(capture.contains("[SOCKET]       REJECTED: \"when_ally_attacked\" but affected player != socket owner"));
}

// Cost 2 against 1 Flow fails while triggers are collected, not at resolution. The socket never
// becomes a link, no window opens for it, and neither the Flow nor the card is touched.
TEST_F(ChainControllerTest, AReadySocketItsOwnerCannotPayIsSkipped) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  match.player(Player::player2).flow = 1;
  const auto ward =
      socket(Player::player2, 3, chainControllerSocketCard("Mirror Ward", {entry("when_opponent_attacks", "mark")}, 2));
  EXPECT_FALSE(chain.onAttackDeclared(attacker, defender));
  EXPECT_EQ(windowsOpened, 0);
  EXPECT_TRUE(capture.contains("[SOCKET]     >>> TRIGGER SKIPPED: Mirror Ward - insufficient Flow (cost=2, have=1)"));
  EXPECT_EQ(match.player(Player::player2).flow, 1);
  EXPECT_FALSE(ward->isFaceUp);
}

// Deliberate: the Flow check at collection looks at what earlier sockets of the same event will
// already pay, so that two sockets never both fire on the one payment that covers only one.
TEST_F(ChainControllerTest, TwoSocketsOfOneSideNeverFireOnOnePayment) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  match.player(Player::player2).flow = 2;
  const auto first =
      socket(Player::player2, 0, chainControllerSocketCard("Mirror Ward", {entry("when_opponent_attacks", "a")}, 2));
  const auto second =
      socket(Player::player2, 1, chainControllerSocketCard("Iron Ward", {entry("when_opponent_attacks", "b")}, 2));
  // Mirror Ward in slot 0 is considered first and claims 2 of the 2 Flow, so Iron Ward is measured
  // against 2 - 2 = 0. That is why the log says "have=0" even though payment itself is made only
  // when the link resolves.
  chain.onAttackDeclared(attacker, defender);

  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Mirror Ward"}));
  EXPECT_TRUE(capture.contains("[SOCKET]     >>> TRIGGER SKIPPED: Iron Ward - insufficient Flow (cost=2, have=0)"));
  EXPECT_EQ(match.player(Player::player2).flow, 0);
  EXPECT_EQ(match.player(Player::player2).socketSlots[0], nullptr);
  EXPECT_EQ(match.player(Player::player2).socketSlots[1], second);
  EXPECT_FALSE(second->isFaceUp);

  // A later event starts from the Flow that is left.
  match.player(Player::player2).flow = 2;
  chain.onAttackDeclared(attacker, defender);
  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Iron Ward"}));
}

TEST_F(ChainControllerTest, ANegationOnTopSkipsTheLinkBelowAndItsSocketFollowUp) {
  // Makes player two the turn player although player one attacks. The ward then goes in as link 0
  // and the negation lands above it; the other way round the ward would resolve before it could be
  // negated.
  match->currentPlayer = Player::player2;
  const auto attacker =
      match.unit(Player::player1, {8, 4}, test::unitCard("Hexer").effect(entry("on_attack", "negate_effect")));
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  match.player(Player::player2).flow = 2;
  const auto ward =
      socket(Player::player2, 0, chainControllerSocketCard("Mirror Ward", {entry("when_opponent_attacks", "mark")}, 2));
  chain.onAttackDeclared(attacker, defender);

  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Mirror Ward", "Hexer - Negate Effect"}));
  EXPECT_TRUE(window->chain->links[0]->negated);
  EXPECT_TRUE(capture.contains("[ChainController] Mirror Ward was negated by Hexer - Negate Effect"));
  // The log counts links from one, so "link 1" is index 0 in the list.
  EXPECT_TRUE(capture.contains("[ChainController]     Chain link 1 was negated - skipping"));
  // A negated link is still announced as resolving before it is skipped, so this list shows the
  // links reached and not the effects that took place.
  EXPECT_EQ(resolvedNames(), (std::vector<std::string>{"Hexer - Negate Effect", "Mirror Ward"}));
  // The negated socket is neither paid nor revealed, and stays in its slot.
  EXPECT_EQ(match.player(Player::player2).flow, 2);
  EXPECT_FALSE(ward->isFaceUp);
  EXPECT_EQ(match.player(Player::player2).socketSlots[0], ward);
  EXPECT_TRUE(notifications.empty());
  EXPECT_TRUE(vfx.activeEffects().empty());
}

// A negation acts on a link beneath its own. As link 0 it has none, and it must not mark itself as
// negated.
TEST_F(ChainControllerTest, ANegationThatIsTheOnlyLinkNegatesNothing) {
  const auto summoned =
      match.unit(Player::player1, {12, 4}, test::unitCard("Hexer").effect(entry("on_summon", "negate_effect")));
  chain.onUnitSummoned(summoned, summoned->card);
  ASSERT_EQ(linkNames().size(), 1u);
  EXPECT_FALSE(window->chain->links[0]->negated);
  EXPECT_FALSE(capture.contains("was negated by"));
}

TEST_F(ChainControllerTest, AReductionOfNothingStillAnswersThatTheDamageIsPrevented) {
  const auto champion = match.champion(Player::player1, {12, 7});
  const auto source = match.unit(Player::player2, {11, 7});
  auto reduce = entry("when_champion_takes_damage", "reduce_damage");
  // Set to zero on purpose: the kind of effect that resolved decides the answer, not the amount
  // taken off. Callers cannot read true as proof that the damage became smaller.
  reduce.value = Json(0);
  socket(Player::player1, 0, chainControllerSocketCard("Buckler", {reduce}));
  EXPECT_TRUE(chain.onChampionDamage(champion, 3, source));
  EXPECT_TRUE(chain.lastChainPreventedDamage());
  EXPECT_TRUE(capture.contains(">>> Setting _lastChainPreventedDamage = TRUE (effect prevented/reduced damage)"));
}

TEST_F(ChainControllerTest, AnAttackAnswersWhetherItsDamageWasPrevented) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  socket(Player::player2, 0,
         chainControllerSocketCard("Aegis", {entry("when_opponent_attacks", "prevent_damage_to_defender")}));
  // Aegis is one-shot, so it is gone after this attack and the next one finds nothing to answer.
  // The second call can return false only if the flag is cleared for each attack, even when no
  // window opens.
  EXPECT_TRUE(chain.onAttackDeclared(attacker, defender));
  // The next attack starts afresh.
  EXPECT_FALSE(chain.onAttackDeclared(attacker, defender));
  EXPECT_FALSE(chain.lastChainPreventedDamage());
}

TEST_F(ChainControllerTest, AResolvedSocketIsPaidFlippedShownAndScrapped) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  auto& owner = match.player(Player::player2);
  owner.flow = 2;
  // An older card at the bottom makes the order visible: the used socket must be appended behind
  // it, not replace it or go in front.
  owner.scrapPile = {test::unitCard("Old Card")};
  auto ward = chainControllerSocketCard("Mirror Ward", {entry("when_opponent_attacks", "mark")}, 2);
  {
    // The description belongs to the effect, which the helper does not set, so the model is
    // copied, edited and wrapped again. This has to happen before the socket is placed, or the
    // slot would hold the earlier card.
    CardModel edited = *ward;
    edited.effects[0].description = "Reflects the blow";
    ward = makeCardRef(edited);
  }
  const auto socketed = socket(Player::player2, 3, ward);
  chain.onAttackDeclared(attacker, defender);

  EXPECT_EQ(owner.flow, 0);
  EXPECT_TRUE(capture.contains("[ChainController] Socket trigger Mirror Ward paid 2 Flow (remaining: 0)"));
  EXPECT_TRUE(socketed->isFaceUp);
  // Read through the pointer kept by the case, since the slot is already empty by now.
  EXPECT_EQ(socketed->triggersThisTurn, 1);
  EXPECT_TRUE(capture.contains("[ChainController] Socket trigger Mirror Ward flipped face-up"));
  EXPECT_EQ(effectIds(), (std::vector<std::string>{"socket_trigger_neutral"}));
  EXPECT_EQ(effectTargets(), (std::vector<Position>{defender->position}));
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].name, "Mirror Ward");
  EXPECT_EQ(notifications[0].karma, "neutral");
  // For an attack, both the effect and the notification appear at the defender. The champion
  // damage cases put the notification in front of the owner's base instead.
  EXPECT_EQ(notifications[0].position, defender->position);
  EXPECT_EQ(notifications[0].description, "Reflects the blow");
  EXPECT_EQ(owner.socketSlots[3], nullptr);
  ASSERT_EQ(owner.scrapPile.size(), 2u);
  EXPECT_EQ(owner.scrapPile.back(), ward);
  EXPECT_TRUE(capture.contains("[ChainController] One-shot socket Mirror Ward removed and sent to scrap pile"));
}

// A cost of zero skips the payment line altogether instead of logging a payment of 0, while the
// flip and its log line still happen.
TEST_F(ChainControllerTest, AFreeSocketLogsNoPayment) {
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  socket(Player::player2, 0, chainControllerSocketCard("Whistle", {entry("when_opponent_attacks", "mark")}));
  chain.onAttackDeclared(attacker, defender);
  EXPECT_EQ(match.player(Player::player2).flow, 5);
  EXPECT_FALSE(capture.contains("paid"));
  EXPECT_TRUE(capture.contains("Socket trigger Whistle flipped face-up"));
}

// A row pairs a karma and an optional animation config with the effect id that must play.
struct SocketEffectCase {
  std::string karma;
  std::optional<Json> vfxConfig;
  std::string effectId;
  // GoogleTest finds this overload through the argument's type and prints a row as its karma, plus
  // the config as JSON when there is one, instead of dumping raw bytes.
  friend void PrintTo(const SocketEffectCase& c, std::ostream* out) {
    *out << c.karma << (c.vfxConfig ? " with " + c.vfxConfig->dump() : "");
  }
};

// The parameter interface is mixed in because the fixture is already a GoogleTest fixture;
// deriving from TestWithParam would bring in a second copy of that base.
class SocketTriggerEffects : public ChainControllerTest, public testing::WithParamInterface<SocketEffectCase> {};

TEST_P(SocketTriggerEffects, PlayTheCardsTriggerAnimationElseOneByKarma) {
  const auto& c = GetParam();
  CardModel card = *chainControllerSocketCard("Sigil", {entry("when_opponent_attacks", "mark")}, 0, c.karma);
  card.vfxConfig = c.vfxConfig;
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  socket(Player::player2, 0, makeCardRef(card));
  chain.onAttackDeclared(attacker, defender);
  EXPECT_EQ(effectIds(), (std::vector<std::string>{c.effectId}));
  EXPECT_TRUE(capture.contains("Playing socket trigger VFX: " + c.effectId + " at " + defender->position.toString() +
                               " for Sigil"));
}

INSTANTIATE_TEST_SUITE_P(
    Karma, SocketTriggerEffects,
    testing::Values(SocketEffectCase{"white", std::nullopt, "socket_trigger_white"},
                    SocketEffectCase{"black", std::nullopt, "socket_trigger_black"},
                    SocketEffectCase{"neutral", std::nullopt, "socket_trigger_neutral"},
                    SocketEffectCase{"grey", std::nullopt, "socket_trigger_neutral"},
                    SocketEffectCase{"white", Json{{"trigger", {{"vfx_id", "ward_flash"}}}}, "ward_flash"},
                    // A config the card reader kept but the animation reader
                    // refuses plays the karma's effect; the chain goes on.
                    SocketEffectCase{"white", Json{{"trigger", Json::object()}}, "socket_trigger_white"},
                    SocketEffectCase{"black", Json{{"trigger", {{"vfx_id", "ward_flash"}, {"duration_ms", 1.5}}}},
                                     "socket_trigger_black"}),
    zv::test::printedName);

TEST_F(ChainControllerTest, AnUnreadableAnimationConfigIsLoggedAndTheSocketStillFires) {
  CardModel card = *chainControllerSocketCard("Sigil", {entry("when_opponent_attacks", "mark")}, 0, "white");
  // The id is a number where a string is expected. The reader's failure must stay inside the
  // controller, because an exception escaping here would cut the chain short before the socket is
  // flipped.
  card.vfxConfig = Json{{"trigger", {{"vfx_id", 5}}}};
  const auto attacker = match.unit(Player::player1, {8, 4});
  const auto defender = match.unit(Player::player2, {7, 4});
  seen(attacker, Player::player2);
  socket(Player::player2, 0, makeCardRef(card));
  EXPECT_NO_THROW(chain.onAttackDeclared(attacker, defender));
  // The text checked ends at the colon, so the reader's own explanation after it may change
  // freely.
  EXPECT_TRUE(capture.contains("[ChainController] Ignoring the unreadable vfx_config of Sigil: "));
  EXPECT_TRUE(capture.contains("Socket trigger Sigil flipped face-up"));
}

TEST_F(ChainControllerTest, AResolvedTrapLeavesItsTileUnlessItPersists) {
  // The two traps differ in cell and persistence. The first summon at (12, 4) must use up only the
  // trap under it, and the second needs a cell of its own because the first unit still stands
  // there.
  ASSERT_TRUE(match.tile({12, 4}).addTrap(trap("trap_1", Player::player2, TrapTriggerType::onSummon)));
  ASSERT_TRUE(match.tile({12, 5}).addTrap(trap("trap_2", Player::player2, TrapTriggerType::onSummon, true)));
  const auto first = match.unit(Player::player1, {12, 4});
  chain.onUnitSummoned(first, first->card);
  EXPECT_FALSE(match.tile({12, 4}).hasTrap());
  EXPECT_TRUE(capture.contains("[ChainController] Trap \"Snare\" consumed at (12, 4)"));

  const auto second = match.unit(Player::player1, {12, 5});
  chain.onUnitSummoned(second, second->card);
  EXPECT_TRUE(match.tile({12, 5}).hasTrap());
  EXPECT_TRUE(capture.contains("[ChainController] Trap at (12, 5) persists after trigger"));
}

TEST_F(ChainControllerTest, EndOfTurnChainsTheLivingUnitsOfThatSideOnly) {
  match.unit(Player::player1, {12, 4}, test::unitCard("Sentry").effect(entry("end_of_turn", "mark")));
  const auto fallen =
      match.unit(Player::player1, {12, 5}, test::unitCard("Ghost").effect(entry("end_of_turn", "mark")));
  // The unit stays in the match with 0 health, so the collection has to test for life itself and
  // cannot rely on dead units having been removed.
  fallen->hp = 0;
  match.unit(Player::player2, {2, 4}, test::unitCard("Rival").effect(entry("end_of_turn", "mark")));
  chain.onEndOfTurn(Player::player1);
  EXPECT_EQ(linkNames(), (std::vector<std::string>{"Sentry - Mark"}));
  // The side whose turn ends is stored on the window and not just on the links, so the whole
  // window can be traced back to it.
  EXPECT_EQ(contextPlayer(window->triggerData, "player"), Player::player1);
  EXPECT_EQ(window->trigger, ResponseTrigger::phaseEnd);
}

TEST_F(ChainControllerTest, ADestroyedSocketIsAnsweredBySocketsOfEitherSide) {
  // Never placed in a slot and without effects: the event works from the card handed to it, and
  // the destroyed socket cannot react to its own loss.
  const auto destroyed = chainControllerSocketCard("Lost Sigil", {});
  socket(Player::player2, 0, chainControllerSocketCard("Echo", {entry("when_zephyn_socket_destroyed", "mark")}));
  // Owner and destroyer are both of type Player, owner first, so swapping them would compile; the
  // check on "destroyer" below catches it.
  chain.onZephynSocketDestroyed(destroyed, Player::player2, Player::player1);
  ASSERT_EQ(linkNames(), (std::vector<std::string>{"Echo"}));
  // This event opens its window under the spell trigger. Anything that needs to know a socket was
  // lost must look at the context instead, where the link holds the card and the window holds the
  // destroyer.
  EXPECT_EQ(window->trigger, ResponseTrigger::spell);
  EXPECT_EQ(contextCard(*window->chain->links[0]->contextData, "destroyedCard"), destroyed);
  EXPECT_EQ(contextPlayer(window->triggerData, "destroyer"), Player::player1);
}

}  // namespace
}  // namespace zv
