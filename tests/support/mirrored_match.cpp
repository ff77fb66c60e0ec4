/*
 * Plays one match on two GameManagers that share a scheduler, each taking one side as local, and
 * records where their states part. An action on one machine goes through _send, which queues the
 * sender's MirrorView for the other machine and posts the message to its RemotePlayerController;
 * when that one has finished the action, _received compares its own view with the queued one.
 * Views are also kept at each phase change and compared once play has run the scheduler until
 * idle. A caller constructs the match, may plant a change with beforeNextSend, calls play, then
 * reads the differences.
 */
#include "support/mirrored_match.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "game/chain/continuous_socket_system.h"
#include "game/core/models/socketed_card.h"
#include "game/network/game_action_message.h"
#include "game/orchestration/spell_effect_executor.h"
#include "support/match_builder.h"

namespace zv::test {
namespace {

// Ends at once, so the hooks that return it do not hold up the turn loop.
Task<void> mirrorFinished() { co_return; }

// The first entries of a view: the loop's place in the match.
constexpr std::ptrdiff_t kMirrorLoopEntries = 3;

// Counts steps along rows and columns between the two positions; a diagonal neighbour is 2 away.
int mirrorDistance(const Position& a, const Position& b) { return std::abs(a.row - b.row) + std::abs(a.col - b.col); }

// Keeps the order of the cards, so two decks with the same cards shuffled differently compare as
// different.
std::string mirrorIds(const std::vector<CardRef>& cards) {
  std::string text;
  for (const CardRef& card : cards) {
    if (!text.empty()) text += ",";
    text += card->id;
  }
  return text;
}

// Every unit strikes with a slash, the basic attack the attack queries offer.
CardBuilder mirrorSlashing(CardBuilder card, int strength) {
  card.stats([strength](CardStats& stats) {
    stats.slashAtk = strength;
    stats.basicAttackManifests = {"slash"};
  });
  return card;
}

// A continuous socket of cost 2: the side's units strike 1 harder while it lies face up.
CardRef mirrorBanner(const std::string& id) {
  return unitCard("War Banner").id(id).cost(2).card([](CardModel& card) {
    card.type = "socket";
    card.stats.reset();
    card.socketConfig = ZephynSocketConfig{.oneShot = false};
    card.effects = {CardEffect{.trigger = "passive",
                               .effect = "modify_stat",
                               .target = "all_friendly_non_structures",
                               .value = 1,
                               .stat = "atk"}};
  });
}

// A Joker's Gambit of cost 1.
CardRef mirrorGambit(const std::string& id) {
  return unitCard("Joker's Gambit").id(id).cost(1).card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
    card.effects = {CardEffect{.trigger = "on_play", .effect = "poker_gambit"}};
  });
}

// The gambit shown on a machine for `ms`, then closed without a choice: the winner keeps the spell's
// own pick.
Task<PokerGambitDialogResult> mirrorGambitShown(Scheduler& scheduler, std::int64_t ms) {
  // Both machines wait on the one scheduler, so different values of ms make one machine close the
  // gambit later than the other.
  co_await scheduler.delay(ms);
  co_return PokerGambitDialogResult{};
}

// Builds the same side on each call with the same name and options, which lets the two machines
// call it separately. Card ids join the name and the index, Alice0 to Alice19, so the two sides'
// ids do not collide.
MatchSide mirrorSide(const std::string& name, const MirroredMatchOptions& options) {
  static constexpr const char* kSuits[] = {"spades", "clubs", "diamonds", "hearts"};
  std::vector<CardRef> deck;
  for (int i = 0; i < 20; ++i) {
    const std::string id = name + std::to_string(i);
    // Cards 1, 5, 9, 13 and 17 become banners.
    if (options.continuousSockets && i % 4 == 1) {
      deck.push_back(mirrorBanner(id));
      continue;
    }
    // Cards 2, 7 and 12 become gambits, and 17 too unless the banner above has already taken it.
    if (options.gambits && i % 5 == 2) {
      deck.push_back(mirrorGambit(id));
      continue;
    }
    CardBuilder recruit = mirrorSlashing(unitCard(name + " Recruit " + std::to_string(i)).id(id).cost(1), 2);
    // Alice's cards are all hearts, a flush whatever five the gambit deals; Bob's ranks (their
    // costs) and suits differ, a straight at best.
    if (options.gambits) {
      const bool alice = name == "Alice";
      // Bob's card 3 costs 1 + 3 = 4 and is a heart; his card 8 costs 4 as well and is a spade.
      recruit.cost(alice ? 1 : 1 + i % 5).card([alice, i](CardModel& card) {
        card.suit = alice ? "hearts" : kSuits[i % 4];
      });
    }
    deck.push_back(recruit);
  }
  return MatchSide{.champion = mirrorSlashing(unitCard(name + " Champion").hp(20).atk(6).hero(), 6),
                   .deck = std::move(deck),
                   .name = name};
}

}  // namespace

// --- The comparison -------------------------------------------------------------------------------------

MirrorView mirrorView(const GameState& state) {
  // Flattens the state into an ordered list of named texts, so that two views can be compared
  // entry by entry and a mismatch has a name.
  MirrorView view;
  auto add = [&view](std::string key, std::string value) {
    view.entries.emplace_back(std::move(key), std::move(value));
  };
  // These three must stay first and stay three: _received cuts them off by the count in
  // kMirrorLoopEntries.
  add("phase", std::string(kGamePhaseTable.name(state.phase)));
  add("current player", std::string(kPlayerTable.name(state.currentPlayer)));
  add("turn", std::to_string(state.turnNumber));
  for (const Player side : {Player::player1, Player::player2}) {
    const PlayerState& player = state.getPlayerState(side);
    const std::string name(kPlayerTable.name(side));
    // The cards are listed in full for both sides, so a different draw or shuffle shows even
    // before a card is played.
    add(name + " hand", mirrorIds(player.hand));
    add(name + " deck", mirrorIds(player.deck));
    add(name + " scrap pile", mirrorIds(player.scrapPile));
    add(name + " flow", fmt::format("{}/{}", player.flow, player.maxFlow));
    // A slot prints as [Alice1 up], [Alice1] or [], so an empty slot keeps its place and a card in
    // the wrong slot shows.
    std::string sockets;
    for (const auto& slot : player.socketSlots)
      sockets += slot ? fmt::format("[{}{}]", slot->card->id, slot->isFaceUp ? " up" : "") : std::string("[]");
    add(name + " sockets", sockets);
  }
  // Entries are matched by position, so the two machines have to walk their units in the same
  // order and under the same ids.
  for (const auto& [id, unit] : state.unitsById()) {
    add("unit " + id, fmt::format("{} {} at {} {}x{} hp {} moved {} attacked {} tapped {} statuses {}", unit->card->id,
                                  unit->owner ? kPlayerTable.name(*unit->owner) : "neutral", unit->position.toString(),
                                  unit->width, unit->height, unit->hp, unit->hasMoved, unit->hasAttacked,
                                  unit->isTapped, fmt::join(unit->statuses, ",")));
  }
  // A cell without traps adds no entry, so a trap on one machine alone shifts or lengthens its
  // list.
  for (const auto& [cell, tile] : state.tiles)
    for (const TileTrap& trap : tile.traps)
      add("trap at " + cell.toString(), fmt::format("{} of {}", trap.cardId, kPlayerTable.name(trap.owner)));
  return view;
}

// Stops at the first mismatch, since one missing entry shifts the ones behind it and would make
// them differ too. Turn 3 against turn 4 reads "turn: 3 vs 4".
std::optional<std::string> mirrorDifference(const MirrorView& first, const MirrorView& second) {
  const std::size_t count = std::max(first.entries.size(), second.entries.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Reached when the views agree up to the end of the shorter one; the key of the extra entry
    // tells what the other machine lacks.
    if (i >= first.entries.size()) return second.entries[i].first + " only on the second machine";
    if (i >= second.entries.size()) return first.entries[i].first + " only on the first machine";
    const auto& [key, value] = first.entries[i];
    const auto& [otherKey, otherValue] = second.entries[i];
    if (key != otherKey) return fmt::format("{} vs {}", key, otherKey);
    if (value != otherValue) return fmt::format("{}: {} vs {}", key, value, otherValue);
  }
  return std::nullopt;
}

// --- The machines ------------------------------------------------------------------------------------

struct MirroredMatch::Machine {
  Player local = Player::player1;
  MirrorPlayer kind = MirrorPlayer::computer;
  std::unique_ptr<GameManager> manager;
  std::unique_ptr<RemotePlayerController> remote;
  // Null on a scripted machine, hence the checks before dispose.
  std::unique_ptr<AIController> ai;
  // The sender's view at each action sent to this machine, oldest first.
  std::deque<std::pair<std::string, MirrorView>> expected;
  // One view for each phase change, in order; the two machines' lists are compared index by index.
  std::vector<MirrorView> phaseViews;
  // Set only after the turn loop has returned, so it stays false for a machine left waiting.
  bool ended = false;
  // The battle turn being played here: whether its unit attacked, and whether its turn stayed open
  // after that attack.
  bool attacked = false;
  bool openAfterAttack = false;
};

// Both machines are allocated before either is built: the callbacks made in _build keep references
// to them, and a send from one needs the other.
MirroredMatch::MirroredMatch(MirroredMatchOptions options)
    : _options(options), _player1(std::make_unique<Machine>()), _player2(std::make_unique<Machine>()) {
  _player1->kind = options.player1;
  _player2->kind = options.player2;
  _build(*_player1, Player::player1);
  _build(*_player2, Player::player2);
}

// The controllers go before the manager they were given. After a stop at the turn limit these
// calls are made a second time, so dispose has to bear repeating.
MirroredMatch::~MirroredMatch() {
  for (Machine* machine : {_player1.get(), _player2.get()}) {
    if (machine->ai) machine->ai->dispose();
    machine->remote->dispose();
    machine->manager->dispose();
  }
  // Posted deliveries hold references to the machines, so they are run off here while those still
  // exist.
  _scheduler.runUntilIdle();
}

GameManager& MirroredMatch::engine(Player local) {
  return local == Player::player1 ? *_player1->manager : *_player2->manager;
}
RemotePlayerController& MirroredMatch::remote(Player local) {
  return local == Player::player1 ? *_player1->remote : *_player2->remote;
}
bool MirroredMatch::ended(Player local) const { return local == Player::player1 ? _player1->ended : _player2->ended; }
MirroredMatch::Machine& MirroredMatch::_other(const Machine& machine) {
  return machine.local == Player::player1 ? *_player2 : *_player1;
}

// Mismatches found at actions come before those found at phase changes, which are added only after
// the run.
std::optional<std::string> MirroredMatch::firstDifference() const {
  if (_differences.empty()) return std::nullopt;
  return _differences.front();
}

// Sets up one machine's game and hooks it to this match. The lambdas capture the machine, its
// manager and this match by reference or pointer, so these have to outlive the callbacks.
void MirroredMatch::_build(Machine& machine, Player local) {
  machine.local = local;
  machine.manager = std::make_unique<GameManager>(_scheduler, GameManagerOptions{.logSink = nullptr});
  GameManager& manager = *machine.manager;
  // Both machines get the same seed, and get it before initializeGame, so that random draws during
  // the setup come out alike.
  manager.setRandomSeed(_options.seed);
  MatchSide first = mirrorSide("Alice", _options);
  MatchSide second = mirrorSide("Bob", _options);
  // Renames Bob on player 1's machine and Alice on player 2's. The card ids were made from the
  // original names already, so the machines still agree on them.
  if (_options.opponentUnnamed) (local == Player::player1 ? second : first).name = "Player";
  manager.initializeGame(
      std::move(first), std::move(second),
      MatchSetupOptions{.customMap = true, .debugMode = true, .player1IsAI = true, .player2IsAI = true});
  // onPhaseChanged is set further down, so a phase change made by this call leaves no view.
  manager.endMulliganPhase();
  // Plays show at once here; the peer's machine keeps its own announcement time.
  manager.activationManager->onActivationStarted = [&manager](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
  };
  // Plays the other side on this machine. Its GameMessage callback does nothing, because actions
  // reach the peer through _send.
  machine.remote = std::make_unique<RemotePlayerController>(manager, opponentOf(local), [](const GameMessage&) {});
  machine.remote->onSplit = [this, &machine](const MatchSplit& split) {
    _splits.push_back(fmt::format(
        "{} on {}'s machine: {} vs {}", split.action.action, kPlayerTable.name(machine.local), split.expected,
        split.found ? std::to_string(*split.found) : "refused: " + split.refusal.value_or("")));
  };
  machine.remote->onActionFinished = [this, &machine](const GameActionMessage& message,
                                                      const std::optional<std::string>& refusal) {
    _received(machine, message, refusal);
  };
  if (machine.kind == MirrorPlayer::computer) {
    machine.ai = std::make_unique<AIController>(local, manager, AIConfig::matchDefaults());
    machine.ai->mirroredToPeer = true;
    // Notes how the battle turn stands before passing the action on, since _battleUnit decides
    // from these two flags whether a skip_battle must follow.
    machine.ai->onActionTaken = [this, &machine](const GameActionMessage& message) {
      if (message.action == "attack") {
        machine.attacked = true;
        machine.openAfterAttack = RemotePlayerController::keepsBattleTurnAfterAttack(
            *machine.manager, machine.manager->turnManager->currentBattleUnit);
      } else if (message.action == "move") {
        // A move made after an attack uses up the turn that stayed open, so no skip_battle is owed
        // for it.
        machine.openAfterAttack = false;
      }
      _send(machine, message);
    };
    machine.ai->animationQueue = nullptr;
  }

  // Gambit answers travel the same way as the other actions and are therefore compared on arrival
  // too.
  if (_options.gambits) {
    SpellEffectExecutor& spells = *manager.spellEffectExecutor;
    machine.remote->wireGambitAnswers(spells, local, [this, &machine](const GameActionMessage& answer) {
      ++_gambitAnswers;
      _send(machine, answer);
    });
    const std::int64_t shownMs =
        local == Player::player1 ? _options.gambitShownMsOnPlayer1 : _options.gambitShownMsOnPlayer2;
    spells.onPokerGambit = [this, shownMs](PokerGambitState) { return mirrorGambitShown(_scheduler, shownMs); };
  }

  TurnManager& turns = *manager.turnManager;
  // Both sides count as computer players on both machines, so the turn loop hands each side's play
  // to onAIMainPhase and onAIBattleUnit, where the local side is played and the other one awaited.
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
  turns.onPhaseChanged = [this, &machine](GamePhase) {
    machine.phaseViews.push_back(mirrorView(*machine.manager->gameState));
    // Ends a match that goes on past the turn limit. _stopping keeps the stop from being asked for
    // twice, and it is posted because this callback is called from a manager that _stopAll
    // disposes.
    if (machine.manager->gameState->turnNumber > _options.turnLimit && !_stopping) {
      _stopping = true;
      _scheduler.post([this] { _stopAll(); });
    }
  };
  turns.onPhaseAnnouncement = [](GamePhase) { return mirrorFinished(); };
  turns.onZephynShift = [](bool) { return mirrorFinished(); };
  turns.waitForAnimations = [&manager] { return manager.matchAnimator().waitForAllAnimations(); };
  turns.onAIMainPhase = [this, &machine] { return _mainPhase(machine); };
  turns.onAIBattleUnit = [this, &machine](UnitRef unit) { return _battleUnit(machine, std::move(unit)); };
  manager.wireHeadlessRuleSlots();
}

// Holds one change at a time; a second call replaces one that has not run yet. The next send of
// that action sets it off, whichever machine makes it.
void MirroredMatch::beforeNextSend(std::string action, std::function<void(GameManager&, Player)> change) {
  _plantBefore = std::move(action);
  _plant = std::move(change);
}

// Expects the action to be already applied on the sender, since the view and fingerprint taken
// here are what the receiver must reach after applying it.
void MirroredMatch::_send(Machine& from, const GameActionMessage& message) {
  Machine& to = _other(from);
  // The change alters the sender alone and comes before the view is taken, so the view holds it
  // while the other machine's state does not. The exchange empties the slot, so it runs once.
  if (_plant && message.action == _plantBefore) std::exchange(_plant, nullptr)(*from.manager, from.local);
  // Taken now because the sender may have played on by the time the message is handled.
  to.expected.emplace_back(message.action, mirrorView(*from.manager->gameState));
  // A copy, both to add the fingerprint and because the caller's message may be gone when the
  // posted step runs.
  GameActionMessage sent = message;
  if (actionCarriesFingerprint(sent.action)) {
    sent.fingerprint = from.manager->gameState->sharedFingerprint();
    ++_fingerprintsSent;
  }
  // Delivered after the sender's current step, as a socket delivers it.
  _scheduler.post([&to, sent] { to.remote->handleGameAction(sent); });
}

// Relies on actions finishing in the order they were sent: the oldest queued view is taken as this
// action's.
void MirroredMatch::_received(Machine& at, const GameActionMessage& message,
                              const std::optional<std::string>& refusal) {
  if (refusal) _refusals.push_back(message.action + ": " + *refusal);
  // With no view queued there is nothing to compare with, so the stray action is itself recorded
  // as a difference.
  if (at.expected.empty()) {
    _differences.push_back(
        fmt::format("{} on {}'s machine: no action was sent", message.action, kPlayerTable.name(at.local)));
    return;
  }
  // Removed even when the action was refused, so that the next action meets its own view.
  auto [action, sent] = std::move(at.expected.front());
  at.expected.pop_front();
  ++_actionsCompared;
  MirrorView here = mirrorView(*at.manager->gameState);
  // An action that ends a wait of the turn loop lets the loop go on before it counts as finished
  // here: the loop's place (phase, current player, turn) is compared at the phase changes instead.
  if (action == "end_phase" || action == "skip_battle") {
    // Both views lose the same entries; cutting one alone would pair up different keys.
    sent.entries.erase(sent.entries.begin(), sent.entries.begin() + kMirrorLoopEntries);
    here.entries.erase(here.entries.begin(), here.entries.begin() + kMirrorLoopEntries);
  }
  if (const auto difference = mirrorDifference(sent, here))
    _differences.push_back(fmt::format("{} on {}'s machine: {}", action, kPlayerTable.name(at.local), *difference));
}

// --- The sides ---------------------------------------------------------------------------------------

Task<void> MirroredMatch::_mainPhase(Machine& machine) {
  // The turn loop calls this for both sides on both machines. The side played elsewhere is awaited
  // through the remote controller; the local one is played here and then announces its end.
  GameManager& manager = *machine.manager;
  if (manager.gameState->currentPlayer != machine.local) {
    co_await machine.remote->processRemoteMainPhase();
    co_return;
  }
  if (machine.kind == MirrorPlayer::computer) {
    co_await machine.ai->processTurn();
  } else {
    co_await _scriptedMainPhase(machine);
  }
  // Sent before this coroutine returns to the turn loop, so the view still shows the state at the
  // end of the main phase.
  _send(machine, GameActionMessage::endPhase());
}

Task<void> MirroredMatch::_battleUnit(Machine& machine, UnitRef unit) {
  if (unit->owner != machine.local) {
    co_await machine.remote->processRemoteBattleUnit(std::move(unit));
    co_return;
  }
  // Values left over from the unit before would decide whether this unit's skip_battle is sent.
  machine.attacked = false;
  machine.openAfterAttack = false;
  if (machine.kind == MirrorPlayer::computer) {
    co_await machine.ai->processBattleUnit(unit);
  } else {
    co_await _scriptedBattleUnit(machine, unit);
  }
  // The turn ends on the peer's machine as it did here: a unit that did not attack waits, and one
  // whose turn stayed open after its attack closes it.
  if (!machine.attacked) machine.manager->skipBattleAction();
  // An attack that ended the turn needs no message beyond its own.
  if (!machine.attacked || machine.openAfterAttack)
    _send(machine, GameActionMessage({.action = "skip_battle", .unitId = unit->instanceId}));
}

// Makes at most one socket play a main phase: a continuous card already lying face down is turned
// up first, and only when none waits is a new one set down from the hand.
void MirroredMatch::_scriptedSockets(Machine& machine) {
  GameManager& manager = *machine.manager;
  GameState& state = *manager.gameState;
  PlayerState& player = state.getPlayerState(machine.local);
  // A face-down continuous card in a slot is turned face up and paid for, as the socket popup's
  // cast does; the message names no hand card.
  for (const PlayerState::SocketSlot& socketed : player.socketSlots) {
    if (!socketed || socketed->isFaceUp || !socketed->isContinuous()) continue;
    const int cost = state.getEffectiveCost(*socketed->card, machine.local);
    // With 1 flow against a cost of 2 the card waits, and no other is set down meanwhile.
    if (player.flow < cost) return;
    socketed->isFaceUp = true;
    player.spendFlow(cost);
    // Applied before the send, so that the play is complete on this machine, flow spent and
    // modifiers renewed, when its view is taken.
    manager.continuousSocketSystem->applyPassiveModifiers();
    ++_socketFlips;
    _send(machine, GameActionMessage::socket(socketed->card->id, -1, true, socketed->slotIndex));
    return;
  }
  const int slot = player.firstEmptySlotIndex();
  if (slot < 0) return;
  for (std::size_t index = 0; index < player.hand.size(); ++index) {
    // A copy of the reference, since the message below still names the card after socketCard may
    // have changed the hand.
    const CardRef card = player.hand[index];
    if (!card->isSocket()) continue;
    // Only the first socket card in the hand is tried: accepted or not, the method returns after
    // it. The index sent is the card's place before it was played.
    if (player.socketCard(card, slot, state.turnNumber, false))
      _send(machine, GameActionMessage::socket(card->id, static_cast<int>(index), false, slot));
    return;
  }
}

// Tries the unit cards in hand order on the cells row by row until one activation is accepted. The
// method ends with that one, whether or not it then resolves, so a main phase brings at most one
// summon.
Task<void> MirroredMatch::_scriptedMainPhase(Machine& machine) {
  GameManager& manager = *machine.manager;
  GameState& state = *manager.gameState;
  _scriptedSockets(machine);
  // Copied after the socket play, which may take a card from the hand, so the indices sent fit the
  // hand as it is now. The copy also keeps the loop's card valid if the summon changes the hand.
  const std::vector<CardRef> hand = state.getPlayerState(machine.local).hand;
  for (std::size_t index = 0; index < hand.size(); ++index) {
    const CardRef& card = hand[index];
    if (!card->isUnit()) continue;
    for (int row = 0; row < state.boardHeight; ++row) {
      for (int col = 0; col < state.boardWidth; ++col) {
        // A returned value means the play was refused here, so the next cell is tried.
        if (manager.startCardActivation(card, CardActivationTargets{.targetPosition = Position{row, col}})) continue;
        // onActivationStarted signals the display as complete at once, so this wait does not
        // depend on a screen.
        co_await manager.activationManager->waitForDisplayComplete();
        if (!manager.resolveCurrentActivation())
          _send(machine, GameActionMessage::summon(card->id, static_cast<int>(index), row, col));
        co_return;
      }
    }
  }
}

// Attacks if it can; otherwise steps nearer to the enemy champion and tries again. A branch may
// leave without an attack, as _battleUnit then passes the turn.
Task<void> MirroredMatch::_scriptedBattleUnit(Machine& machine, UnitRef unit) {
  GameManager& manager = *machine.manager;
  if (unit->hp <= 0) co_return;
  // Tries the first target offered and returns true only when the attack was accepted; the flags
  // are then set and the message is on its way.
  auto attackFirst = [&]() {
    const std::vector<UnitRef> targets = manager.getValidAttackTargets(unit);
    if (targets.empty() || manager.attackWithUnit(unit, targets.front())) return false;
    ++_attacks;
    machine.attacked = true;
    // Has to follow attackWithUnit, as it asks about the state the attack left behind.
    machine.openAfterAttack = RemotePlayerController::keepsBattleTurnAfterAttack(manager, unit);
    _send(machine, GameActionMessage::attack(unit->instanceId, targets.front()->instanceId));
    return true;
  };
  auto walkTo = [&](const Position& cell) {
    if (manager.moveUnit(unit, cell)) return false;
    _send(machine, GameActionMessage::move(unit->instanceId, cell.row, cell.col));
    return true;
  };
  if (attackFirst()) {
    // Hit and run: back off to the offered cell farthest from the enemy champion.
    if (!machine.openAfterAttack) co_return;
    const UnitRef& enemy = manager.gameState->getPlayerState(opponentOf(machine.local)).championUnit;
    const std::vector<Position> offered = manager.getValidMovePositions(unit);
    // Leaves openAfterAttack set, so _battleUnit closes the turn with a skip_battle.
    if (!enemy || offered.empty()) co_return;
    // Of equally far cells the first one offered wins.
    const Position away = *std::max_element(offered.begin(), offered.end(), [&](const Position& a, const Position& b) {
      return mirrorDistance(a, enemy->position) < mirrorDistance(b, enemy->position);
    });
    // An accepted retreat uses up the turn; a refused one leaves the flag set, and a skip_battle
    // follows instead.
    if (walkTo(away)) machine.openAfterAttack = false;
    co_return;
  }
  const UnitRef& enemy = manager.gameState->getPlayerState(opponentOf(machine.local)).championUnit;
  if (!enemy) co_return;
  std::optional<Position> choice;
  // Starting from the present distance, a cell has to be strictly nearer: from 4 away with cells
  // at 4, 3 and 3 the first 3 is taken, and with none below 4 the unit stays.
  int nearest = mirrorDistance(unit->position, enemy->position);
  for (const Position& cell : manager.getValidMovePositions(unit)) {
    if (mirrorDistance(cell, enemy->position) < nearest) {
      nearest = mirrorDistance(cell, enemy->position);
      choice = cell;
    }
  }
  // The result of this second try can be dropped, since attackFirst sets machine.attacked itself.
  if (choice && walkTo(*choice)) attackFirst();
}

// --- Running -----------------------------------------------------------------------------------------

Task<void> MirroredMatch::_runLoop(Machine& machine) {
  co_await machine.manager->startTurnProcessing();
  machine.ended = true;
}

// Both loops are started before the scheduler is run, because each machine waits for messages that
// the other one sends.
void MirroredMatch::play() {
  spawn(_runLoop(*_player1), "player 1's machine");
  spawn(_runLoop(*_player2), "player 2's machine");
  // Both loops end at the game over; a machine left waiting shows as not ended.
  _scheduler.runUntilIdle();
  _comparePhaseChanges();
}

// Runs as a step of the scheduler that play is already running until idle, so unlike the
// destructor it does not run it again.
void MirroredMatch::_stopAll() {
  for (Machine* machine : {_player1.get(), _player2.get()}) {
    if (machine->ai) machine->ai->dispose();
    machine->remote->dispose();
    machine->manager->dispose();
  }
}

// Done after the run, since the two machines can reach the same phase change at different steps of
// the scheduler.
void MirroredMatch::_comparePhaseChanges() {
  const std::vector<MirrorView>& first = _player1->phaseViews;
  const std::vector<MirrorView>& second = _player2->phaseViews;
  const std::size_t count = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < count; ++i) {
    ++_phaseChangesCompared;
    if (const auto difference = mirrorDifference(first[i], second[i]))
      _differences.push_back(fmt::format("phase change {}: {}", i + 1, *difference));
  }
  // A stop at the turn limit can catch one machine a phase change ahead, so uneven counts are a
  // difference only when no such stop was made.
  if (first.size() != second.size() && !_stopping)
    _differences.push_back(fmt::format("phase changes: {} vs {}", first.size(), second.size()));
}

}  // namespace zv::test
