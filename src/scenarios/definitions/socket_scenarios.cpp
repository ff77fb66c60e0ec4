/*
 * Builds the scenarios for three white socket cards, first each card alone and then in
 * combinations. The records share one layout from socketRecord: the battle phase, with player 1's
 * champion at (10,7) within reach of an enemy at (9,7). Each builder then adds sockets, units and
 * an opponent script, and overrides the shared values where its case needs something else. Four
 * accessors freeze one batch each on first use, so the library can list the groups separately.
 */
#include "scenarios/definitions/socket_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// These ids are not checked against the card pool here, so a typing error would show only when a
// scenario is played. Naming each once keeps the records consistent.
constexpr const char* kSoulShield = "socket_white_063";
constexpr const char* kHolyBarrier = "socket_white_051";
constexpr const char* kBattleBanner = "socket_white_067";

// A socket record in the first battle phase; the champion stands at (10,7), right below the
// enemy at (9,7), unless the record keeps it home.
ScenarioDefinition socketRecord(std::string id, std::string name, std::string description) {
  // The fields set below are only starting values. Callers assign over them afterwards, as the
  // in-hand banner record does with the phase and the champion's cell.
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Zephyn Sockets", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.aiFlow = 10;
  record.playerChampionPos = Position{10, 7};
  return record;
}

// Leaving out the last argument puts the card in face down, which the shield and barrier records
// rely on; the banner records pass true. The slot must be 0 to 4 and unused by the record's other
// sockets, or the card is not put in.
ScenarioSocketCard ownSocket(const char* cardId, int slot, bool faceUp = false) {
  return scenario_catalogue::socketed(Player::player1, cardId, slot, faceUp);
}

std::vector<ScenarioDefinition> buildSoulShieldScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    // The positive case: the attack is aimed at the champion, the unit this socket is meant to
    // protect.
    auto r = socketRecord("socket_soul_shield_test", "Soul Shield: Champion Protection",
                          "Your champion stands at (10,7) below the enemy King of Clubs, scripted to attack it, with "
                          "Soul Shield face down in slot 0. Let the king strike and watch the socket trigger and "
                          "shield the champion.");
    r.socketedCards = {ownSocket(kSoulShield, 0)};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    // Names the champion as the target, so the test does not depend on how a script chooses among
    // neighbours.
    r.aiSettings = ScenarioAISettings::attackPlayerChampion();
    records.push_back(std::move(r));
  }
  {
    auto r =
        socketRecord("socket_soul_shield_non_champion", "Soul Shield: Non-Champion Test",
                     "Your champion stays home at (13,7) while the Queen of Hearts stands at (10,7) below the enemy "
                     "King of Clubs, with Soul Shield face down in slot 0. Let the king strike the queen and "
                     "check that the socket stays quiet: only the champion is shielded.");
    // Moves the champion off (10,7), which frees that cell for the queen. It is now four rows from
    // the king at (9,7), while the queen is one row away.
    r.playerChampionPos = Position{13, 7};
    r.socketedCards = {ownSocket(kSoulShield, 0)};
    r.boardUnits = {mine("hero_queen_hearts", {10, 7}), enemy("hero_king_clubs", {9, 7})};
    // The script goes for a neighbour here, because the strike has to land on the queen and not on
    // the champion.
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  return records;
}

// Three boards for one card: a single trigger, a second attack after the card is spent, and two
// cards against several attackers.
std::vector<ScenarioDefinition> buildHolyBarrierScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r =
        socketRecord("socket_holy_barrier_basic", "Holy Barrier: Defender Protection",
                     "Your champion stands at (10,7) below the enemy King of Clubs, with Holy Barrier face down in "
                     "slot 0. Let the king attack and watch the barrier trigger and shield the defender.");
    r.socketedCards = {ownSocket(kHolyBarrier, 0)};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  {
    auto r = socketRecord("socket_holy_barrier_oneshot", "Holy Barrier: One-Shot Test",
                          "The same board as the basic barrier test. Let the king attack twice: the barrier triggers "
                          "on the first attack, leaves its slot, and the second attack finds no barrier.");
    // The set-up equals the basic record's; only the instructions differ. With a single barrier
    // and no spare in another slot, the second attack shows whether the card is really gone.
    r.socketedCards = {ownSocket(kHolyBarrier, 0)};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  {
    auto r =
        socketRecord("socket_holy_barrier_multiple", "Holy Barrier: Multiple Sockets",
                     "Your champion stands at (10,7) with three attackers around it and Holy Barriers face down in "
                     "slots 0 and 1. Let the attackers strike and watch one barrier spent per attack until both "
                     "are gone.");
    // Two barriers face three attackers, so if each attack spends one, the third attack meets
    // none.
    r.socketedCards = {ownSocket(kHolyBarrier, 0), ownSocket(kHolyBarrier, 1)};
    // The attackers stand above, left and right of the champion at (10,7), each one step away, so
    // all three can reach it without moving.
    r.boardUnits = {enemy("hero_king_clubs", {9, 7}), enemy("unit_black_021", {10, 6}),
                    enemy("unit_black_022", {10, 8})};
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  return records;
}

// The banner is tested in three states: lying face up for its passive bonus, used for its
// activated ability, and still in hand.
std::vector<ScenarioDefinition> buildBattleBannerScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = socketRecord("socket_battle_banner_passive", "Battle Banner: Passive ATK Bonus",
                          "Battle Banner lies face up in slot 0 and three of your units stand around your champion at "
                          "(10,7), below an enemy at (9,7). Check that each of your units shows the banner's attack "
                          "bonus.");
    // The bonus is checked on a banner that already lies face up, so no turn has to be spent on
    // revealing it.
    r.socketedCards = {ownSocket(kBattleBanner, 0, true)};
    // With the enemy above, the three own units fill the champion's other neighbouring cells:
    // left, right and below.
    r.boardUnits = {enemy("unit_black_021", {9, 7}), mine("unit_white_001", {10, 6}), mine("unit_white_007", {10, 8}),
                    mine("unit_white_002", {11, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = socketRecord("socket_battle_banner_ignition", "Battle Banner: Ignition Ability",
                          "Battle Banner lies face up in slot 0, you have 15 Flow, and an enemy at 15 HP stands at "
                          "(9,7) above your champion. Use the banner's activated ability and watch its effect and its "
                          "Flow cost.");
    // More than the usual 10 Flow, which leaves room to pay for the ability and to see the cost
    // taken off.
    r.playerFlow = 15;
    r.socketedCards = {ownSocket(kBattleBanner, 0, true)};
    // Fixed hit points give a known starting number, so a change made by the ability can be read
    // off directly.
    r.boardUnits = {enemy("unit_black_021", {9, 7}, 15)};
    records.push_back(std::move(r));
  }
  {
    auto r = socketRecord("socket_battle_banner_in_hand", "Battle Banner: In Hand (Cast-Popup Test)",
                          "Battle Banner is in your hand in the main phase and your socket zone is empty. Play it, "
                          "choose to socket it face up in the popup, and watch it take its slot.");
    // Undoes the battle phase set by socketRecord, because this test is about playing the card
    // from the hand.
    r.startPhase = GamePhase::mainPhase;
    r.autoAdvancePhase = true;
    // No enemy is placed in this record, so the champion goes back to its home cell instead of
    // standing forward.
    r.playerChampionPos = Position{13, 7};
    // The same id used for socketing now goes into the hand. No sockets are set, so every slot is
    // free for the card.
    r.playerHandCardIds = {kBattleBanner};
    records.push_back(std::move(r));
  }
  return records;
}

// Each record pairs the face-up banner in slot 0 with one or both face-down defensive cards, to
// show that a triggered socket and a lasting one work side by side.
std::vector<ScenarioDefinition> buildSocketComboScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = socketRecord("socket_combo_banner_shield", "Socket Combo: Banner + Soul Shield",
                          "Battle Banner lies face up in slot 0 and Soul Shield face down in slot 1; the enemy King of "
                          "Clubs is scripted to attack your champion at (10,7). Watch the banner's bonus hold while "
                          "the shield triggers on the attack.");
    r.playerFlow = 15;
    // The cards take different slots on purpose: a second card aimed at a filled slot would not be
    // put in.
    r.socketedCards = {ownSocket(kBattleBanner, 0, true), ownSocket(kSoulShield, 1)};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    // Soul Shield answers only for the champion, so the script must aim at the champion for the
    // shield to have a reason to trigger.
    r.aiSettings = ScenarioAISettings::attackPlayerChampion();
    records.push_back(std::move(r));
  }
  {
    auto r = socketRecord("socket_combo_barrier_banner", "Socket Combo: Holy Barrier + Banner",
                          "Battle Banner lies face up in slot 0 and Holy Barrier face down in slot 1, with the enemy "
                          "King of Clubs above your champion. Let it attack and watch the barrier trigger while the "
                          "banner stays in place.");
    r.playerFlow = 15;
    r.socketedCards = {ownSocket(kBattleBanner, 0, true), ownSocket(kHolyBarrier, 1)};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    // Holy Barrier is described as shielding whichever unit defends, so a script that strikes a
    // neighbour is enough; the champion stands one row below the king.
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  {
    auto r = socketRecord("socket_combo_all_three", "Socket Combo: All 3 Sockets",
                          "All three white sockets are filled: Battle Banner face up in slot 0, Soul Shield and Holy "
                          "Barrier face down in slots 1 and 2. Let the enemy King of Clubs attack your champion and "
                          "watch which sockets answer, and in what order.");
    r.playerFlow = 20;
    r.aiFlow = 15;
    // Both defensive cards can apply to the same strike on the champion. Their slots, 1 and 2, are
    // fixed so the order in which they answer can be compared from one run to the next.
    r.socketedCards = {ownSocket(kBattleBanner, 0, true), ownSocket(kSoulShield, 1), ownSocket(kHolyBarrier, 2)};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

// Each accessor owns its own static list, built on first call. Reading one group does not build
// the others, and the returned reference stays valid for the rest of the program.
const std::vector<ScenarioRef>& soulShieldScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildSoulShieldScenarios());
  return kList;
}

const std::vector<ScenarioRef>& holyBarrierScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildHolyBarrierScenarios());
  return kList;
}

const std::vector<ScenarioRef>& battleBannerScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildBattleBannerScenarios());
  return kList;
}

const std::vector<ScenarioRef>& socketComboScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildSocketComboScenarios());
  return kList;
}

}  // namespace zv
