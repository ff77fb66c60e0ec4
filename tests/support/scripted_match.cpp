/*
 * Plays one match from a fixed list of named steps that call the engine directly and check its
 * answers with gtest expectations. The steps share one GameState and lean on one another: later
 * ones find their units by card name and rely on the positions, the trap and the turn left by
 * earlier ones, so adding, moving or dropping a step changes what follows. After each step the
 * scheduler is drained, the state is checked for consistency and new ids are gathered; playAll()
 * then takes a fingerprint.
 */
#include "support/scripted_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "game/core/board/board_layout.h"
#include "game/core/systems/berserk_system.h"
#include "game/core/systems/end_of_battle_phase_system.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"

namespace zv::test {
namespace {

// The heal step depends on these values: range 1 reaches the three allies beside the healer,
// excluding units at full hp leaves out the healer at 8 of 8, and the random tie-break must choose
// among allies that all stand at 3 hp.
Json healSettings() {
  return {{"heal_amount", 2}, {"aura_range", 1}, {"exclude_full_hp", true}, {"random_on_tie", true}};
}

// The trap answers a summon by its owner's opponent, so the unit that sets it off must belong to
// the other side.
TileTrap snare(std::string id, Player owner, int turn) {
  return TileTrap{.id = std::move(id),
                  .cardId = "trap_snare",
                  .cardName = "Snare",
                  .owner = owner,
                  .trapType = TrapType::mechanical,
                  .triggerTypes = {TrapTriggerType::onSummon},
                  .targetMode = TrapTargetMode::opponent,
                  .placedTurn = turn,
                  .effects = {Json{{"effect", "immobilize"}}}};
}

// Takes the first match in unitList() order, so of several units of one card, such as the three
// allies, only the first can be reached until it leaves the list. Apart from "more deaths", the
// steps use the result without a null test, so the named unit must be in the list when they run.
UnitRef byName(GameState& state, std::string_view name) {
  for (const UnitRef& unit : state.unitList())
    if (unit->card->name == name) return unit;
  return nullptr;
}

// Attacks until the defender falls or the attacker is refused; every unit may strike again each time.
void fightToTheEnd(GameState& state, const UnitRef& attacker, const UnitRef& defender) {
  // The cap of 20 rounds ends a fight whose blows never fell the defender; the attacker is tested
  // too, because it may leave the board before the defender does.
  for (int round = 0; round < 20 && state.isOnBoard(*defender) && state.isOnBoard(*attacker); ++round) {
    attacker->hasAttacked = false;
    if (!state.attack(attacker, defender)) return;
  }
}

// The lambdas capture nothing and reach the match through their argument, so one list can serve
// several matches.
std::vector<ScriptedMatch::Step> makeSteps() {
  using M = ScriptedMatch;
  return {
      {"set-up",
       [](M& m) {
         GameState& state = m.state();
         // Both shuffles come before the deal, so the opening hands are drawn from shuffled decks;
         // swapping the two would hand each deck different random draws.
         state.random().shuffle(state.player1.deck);
         state.random().shuffle(state.player2.deck);
         dealOpeningHands(state.player1, state.player2);
         // A bare board, so the lurker below wanders (and draws) rather than hides.
         for (const Position& cell : kDefaultBushCells) state.editTile(cell)->upgrade.reset();
         state.placeStartingWalls();
         for (const Player side : {Player::player1, Player::player2}) {
           PlayerState& player = state.getPlayerState(side);
           const bool one = side == Player::player1;
           // The sides face each other along column 7: player one has its castle on row 14 and its
           // champion on row 13, player two has them on rows 0 and 1. These ids come from the
           // side's name, not from generateInstanceId().
           UnitRef champion = makeUnit(player.championCard, std::string(kPlayerTable.name(side)) + "_champion", side,
                                       one ? Position{13, 7} : Position{1, 7}, {.category = UnitCategory::champion});
           UnitRef castle = makeUnit(m.scriptCards().castle, std::string(kPlayerTable.name(side)) + "_castle", side,
                                     one ? Position{14, 7} : Position{0, 7},
                                     {.blocksMovement = true, .category = UnitCategory::building});
           EXPECT_TRUE(state.placeUnit(champion, champion->position));
           EXPECT_TRUE(state.placeUnit(castle, castle->position));
           player.championUnit = champion;
           player.castleUnit = castle;
         }
         // This waits until both castles stand, so that they are among the buildings it can
         // record.
         state.seedLastKnownBuildings();
         state.phase = GamePhase::mainPhase;
         state.calculateVision(Player::player1);
         state.calculateVision(Player::player2);
       }},
      {"mulligan",
       [](M& m) {
         GameState& state = m.state();
         EXPECT_EQ(state.player2.mulligan(state.context().generators().mulligan[Player::player2]), std::nullopt);
       }},
      {"summons",
       [](M& m) {
         m.summon(Player::player1, m.scriptCards().knight, {10, 6});
         m.summon(Player::player2, m.scriptCards().archer, {6, 6});
         // Without an owner the lurker is neutral, and the berserk step later asks for its action.
         m.summon(std::nullopt, m.scriptCards().lurker, {10, 3});
         m.state().calculateVision(Player::player1);
         m.state().calculateVision(Player::player2);
       }},
      {"a trap is set",
       [](M& m) {
         GameState& state = m.state();
         // The cell is the one where player one's brute arrives in the next step.
         EXPECT_TRUE(state.editTile({10, 8})->addTrap(
             snare(state.generateInstanceId("trap"), Player::player2, state.turnNumber)));
         // The trap keeps the turn it was set on, so one set on turn t meets the summon on turn t
         // + 1.
         m.nextTurn();
       }},
      {"a summon sets off the trap",
       [](M& m) {
         const UnitRef brute = m.summon(Player::player1, m.scriptCards().brute, {10, 8});
         // This runs before runStep() drains the scheduler, so the chain has to finish inside
         // summon(). Either spelling of the status is accepted.
         EXPECT_TRUE(brute->hasStatus("immobilized") || brute->hasStatus("Immobilized")) << "the chain resolved";
         EXPECT_FALSE(m.state().getTile({10, 8})->hasTrap());
       }},
      {"buffs and a shield",
       [](M& m) {
         GameState& state = m.state();
         const UnitRef knight = byName(state, "Knight");
         const UnitRef brute = byName(state, "Brute");
         EXPECT_TRUE(m.resolver()
                         .resolve(makeLink("apply_buff", {{"name", "Valour"}, {"duration", 2}, {"stats", {{"atk", 2}}}},
                                           {.target = knight, .source = knight}),
                                  state)
                         .success);
         EXPECT_TRUE(
             m.resolver()
                 .resolve(makeLink("apply_debuff", {{"name", "Slow"}, {"duration", 1}, {"stats", {{"move", -1}}}},
                                   {.activatingPlayer = Player::player2,
                                    .target = byName(state, "Archer"),
                                    .source = byName(state, "Archer")}),
                          state)
                 .success);
         EXPECT_TRUE(m.resolver()
                         .resolve(makeLink("apply_shield", {{"amount", 3}, {"shield_type", "permanent"}},
                                           {.target = brute, .source = brute}),
                                  state)
                         .success);
       }},
      {"moves",
       [](M& m) {
         GameState& state = m.state();
         // The knight goes from row 10 to row 8 and the archer from row 6 to row 7, which leaves
         // them on neighbouring cells of column 6 for the attack step.
         EXPECT_TRUE(state.moveUnit(byName(state, "Knight"), {8, 6}));
         EXPECT_TRUE(state.moveUnit(byName(state, "Archer"), {7, 6}));
         state.calculateVision(Player::player1);
         state.calculateVision(Player::player2);
       }},
      {"a berserk turn",
       [](M& m) {
         GameState& state = m.state();
         BerserkSystem berserk(state.context().generators().berserk);
         const UnitRef lurker = byName(state, "Lurker");
         const BerserkActionResult action = berserk.decideAction(*lurker, state);
         EXPECT_EQ(action.type, BerserkActionType::move);
         // A failed expectation above does not stop the step, so the target is tested before it is
         // dereferenced.
         if (action.moveTarget) {
           EXPECT_TRUE(state.moveUnit(lurker, *action.moveTarget));
         }
         state.calculateNeutralVision();
       }},
      {"an attack and its counter",
       [](M& m) {
         GameState& state = m.state();
         EXPECT_TRUE(state.attack(byName(state, "Knight"), byName(state, "Archer")));
         m.nextTurn();
       }},
      {"a death",
       [](M& m) {
         GameState& state = m.state();
         // The reference is taken before the fight, because a lookup by name may find nothing once
         // the archer has fallen.
         const UnitRef archer = byName(state, "Archer");
         fightToTheEnd(state, byName(state, "Knight"), archer);
         EXPECT_FALSE(state.isOnBoard(*archer)) << "the archer fell";
         state.calculateVision(Player::player1);
         state.calculateVision(Player::player2);
       }},
      {"an end-of-battle heal breaks a tie",
       [](M& m) {
         GameState& state = m.state();
         m.summon(Player::player2, m.scriptCards().healer, {5, 11});
         // Each of these cells is one step from the healer at {5, 11}, and setting each ally to 3
         // of its 10 hp makes a three-way tie for the lowest.
         for (const Position cell : {Position{4, 11}, Position{5, 12}, Position{6, 11}})
           m.summon(Player::player2, m.scriptCards().ally, cell)->hp = 3;
         EndOfBattlePhaseSystem endOfBattle = EndOfBattlePhaseSystem::forMatch(state.context());
         // Exactly one healed unit shows that the tie was broken and the heal was not spread over
         // all three.
         EXPECT_EQ(endOfBattle.processEndOfBattlePhaseEffects(state.unitList()).healedByUnit.size(), 1u);
         m.nextTurn();
       }},
      {"gold and a deck shuffle",
       [](M& m) {
         GameState& state = m.state();
         state.player1.addGold(4);
         EXPECT_TRUE(m.resolver().resolve(makeLink("shuffle_deck"), state).success);
       }},
      {"more deaths",
       [](M& m) {
         GameState& state = m.state();
         const UnitRef brute = byName(state, "Brute");
         // The name is looked up afresh on each pass, so the second "Ally" finds another ally once
         // the first is gone.
         for (const std::string_view name : {"Ally", "Ally", "Healer"}) {
           const UnitRef victim = byName(state, name);
           if (!victim) continue;
           // The victim is brought to the cell one row above the brute, {9, 8} while the brute
           // stands at {10, 8}. A refused move passes only if the victim is no longer on the
           // board.
           EXPECT_TRUE(state.moveUnit(victim, {brute->position.row - 1, brute->position.col}) ||
                       !state.isOnBoard(*victim));
           fightToTheEnd(state, brute, victim);
           // A victim that outlives the fight can be found again by the next pass, which has to
           // move it once more.
           victim->hasMoved = false;
         }
         state.calculateVision(Player::player1);
         state.calculateVision(Player::player2);
       }},
  };
}

}  // namespace

// Each call builds a new set, so matches meant to share cards must be given the same pointer. The
// names matter as well as the stats, since byName() searches for them.
std::shared_ptr<const ScriptCards> ScriptedMatch::cards() {
  auto cards = std::make_shared<ScriptCards>();
  cards->championOne = unitCard("Champion One").hp(20).hero().id("champion_one");
  cards->championTwo = unitCard("Champion Two").hp(20).hero().id("champion_two");
  cards->castle = castleCard("Keep").id("castle_keep");
  cards->knight = unitCard("Knight").hp(12).atk(4).def(1).move(3).id("unit_knight");
  cards->archer = unitCard("Archer").hp(7).atk(2).move(2).attackRange(2).id("unit_archer");
  cards->brute = unitCard("Brute").hp(15).atk(6).move(9).id("unit_brute");
  cards->lurker = unitCard("Lurker")
                      .move(1)
                      .passive("feral", Json{{"feral_behavior", "passive"}})
                      .passive("grass_lurker")
                      .id("unit_lurker");
  cards->healer =
      unitCard("Healer")
          .hp(8)
          .effect(CardEffect::fromJson(
              {{"trigger", "end_of_battle_phase"}, {"effect", "heal_lowest_hp_ally"}, {"value", healSettings()}}))
          .move(4)
          .id("unit_healer");
  cards->ally = unitCard("Ally").hp(10).move(4).id("unit_ally");
  for (int i = 0; i < 12; ++i)
    cards->deck.push_back(unitCard("Deck Card " + std::to_string(i)).id("deck_card_" + std::to_string(i)));
  return cards;
}

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid.
const std::vector<ScriptedMatch::Step>& ScriptedMatch::steps() {
  static const std::vector<Step> kSteps = makeSteps();
  return kSteps;
}

ScriptedMatch::ScriptedMatch(std::uint64_t seed, std::shared_ptr<const ScriptCards> cards,
                             std::shared_ptr<log::Sink> logSink)
    : _cards(std::move(cards)) {
  PlayerState one(Player::player1, "Ann", _cards->championOne, _cards->castle, _cards->deck);
  PlayerState two(Player::player2, "Ben", _cards->championTwo, _cards->castle, _cards->deck);
  _state = std::make_unique<GameState>(
      std::move(one), std::move(two),
      GameStateOptions{.seed = seed, .logSink = std::move(logSink), .scheduler = &_scheduler});
  // The state exists only from here on, so the chain cannot receive it in its member initializer.
  // Members are destroyed in reverse order, which removes the chain before the state and the
  // scheduler it uses.
  _chain.setGameState(_state.get());
}

// Entry i of the result belongs to step i and is taken after that step's scheduled work has run.
std::vector<std::uint64_t> ScriptedMatch::playAll() {
  std::vector<std::uint64_t> fingerprints;
  for (const Step& step : steps()) {
    runStep(step);
    fingerprints.push_back(_state->fingerprint());
  }
  return fingerprints;
}

void ScriptedMatch::runStep(const Step& step) {
  SCOPED_TRACE(step.name);
  step.run(*this);
  // Work that the step left on the scheduler must finish first, or the check, the ids and the
  // fingerprint would describe a half-done step.
  _scheduler.runUntilIdle();
  EXPECT_TRUE(isConsistent(*_state)) << "after " << step.name;
  _collectIds();
}

// This runs once per step, so an id that appears and vanishes within a single step is not
// recorded. The linear search keeps the ids unique and in the order they were met.
void ScriptedMatch::_collectIds() {
  const auto keep = [this](const std::string& id) {
    if (std::find(_ids.begin(), _ids.end(), id) == _ids.end()) _ids.push_back(id);
  };
  for (const UnitRef& unit : _state->unitList()) {
    keep(unit->instanceId);
    for (const BuffDebuffInstance& buff : unit->buffs) keep(buff.id);
    for (const BuffDebuffInstance& debuff : unit->debuffs) keep(debuff.id);
    for (const ShieldInstance& shield : unit->shields) keep(shield.id);
  }
  for (const auto& [cell, tile] : _state->tiles)
    for (const TileTrap& trap : tile.traps) keep(trap.id);
  // The last known states may still name units that have left the board.
  for (const Player side : {Player::player1, Player::player2})
    for (const auto& [id, copy] : _state->lastKnownUnitStates[side]) keep(id);
}

// The order matters: the unit is placed and given its passives before the chain hears of it, so a
// trap that answers the summon meets a complete unit.
UnitRef ScriptedMatch::summon(std::optional<Player> owner, const CardRef& card, Position cell) {
  const std::string prefix = owner ? std::string(kPlayerTable.name(*owner)) + "_unit" : "neutral_unit";
  UnitRef unit = makeUnit(card, _state->generateInstanceId(prefix), owner, cell);
  EXPECT_TRUE(_state->placeUnit(unit, cell)) << card->name << " at " << cell;
  unit->applyCardPassives();
  _chain.onUnitSummoned(unit, card);
  return unit;
}

// The flags are cleared for the units of both sides and for neutral ones, not just for the player
// whose turn begins.
void ScriptedMatch::nextTurn() {
  _state->turnNumber += 1;
  _state->currentPlayer = opponentOf(_state->currentPlayer);
  for (const UnitRef& unit : _state->unitList()) {
    unit->hasMoved = false;
    unit->hasAttacked = false;
  }
}

}  // namespace zv::test
