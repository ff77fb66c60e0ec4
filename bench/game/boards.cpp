/*
 * Builds ready-made matches for benchmarks. Both boards start from the same seeded match with
 * shuffled decks and dealt hands, then get a champion and a castle on each side, then rows of
 * soldiers with buffs and some shields. One adds walls, traps and several turns of vision; the
 * other adds more soldiers, each with two items. Seeds, cells and figures are constants, so a
 * change to any of them, or to the order of random draws, changes what the benchmarks measure.
 */
#include "bench/game/boards.h"

#include <utility>
#include <vector>

namespace zv::bench {
namespace {

// Places no units: callers do that. The decks are shuffled before the opening hands are dealt, so
// the hands depend on the seed. Both shuffles draw from the match's generator, player 1's first,
// and swapping them would change the decks.
std::unique_ptr<GameState> emptyMatch(std::shared_ptr<log::Sink> sink) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 20; ++i) deck.push_back(unitCard("deck_" + std::to_string(i), 8, 2));
  const CardRef castle = castleCard();
  auto state = std::make_unique<GameState>(
      PlayerState(Player::player1, "Ann", unitCard("champion_one", 20, 3, true), castle, deck),
      PlayerState(Player::player2, "Ben", unitCard("champion_two", 20, 3, true), castle, deck),
      GameStateOptions{.seed = 20240611, .logSink = std::move(sink)});
  state->random().shuffle(state->player1.deck);
  state->random().shuffle(state->player2.deck);
  dealOpeningHands(state->player1, state->player2);
  return state;
}

// The castle stands on the edge with the champion one cell in front: {14, 7} and {13, 7} for
// player 1, {0, 7} and {1, 7} for player 2. Both units are also stored on the player, which
// placing them here does not replace.
void placeChampionAndCastle(GameState& s, Player side) {
  const bool one = side == Player::player1;
  const std::string word(kPlayerTable.name(side));
  PlayerState& player = s.getPlayerState(side);
  UnitRef champion = makeUnit(player.championCard, word + "_champion", side, one ? Position{13, 7} : Position{1, 7},
                              {.category = UnitCategory::champion});
  UnitRef keep = makeUnit(player.castleCard, word + "_castle", side, one ? Position{14, 7} : Position{0, 7},
                          {.blocksMovement = true, .category = UnitCategory::building});
  s.placeUnit(champion, champion->position);
  s.placeUnit(keep, keep->position);
  player.championUnit = champion;
  player.castleUnit = keep;
}

// Carries one effect for each of three triggers: on equipping, passive under a phase condition,
// and on a kill by the wearer. Equipped units therefore have modifiers of several kinds.
CardRef itemCard(const std::string& name, std::string slot) {
  CardModel card{.id = "item_" + name, .name = name, .type = "item", .rarity = "common"};
  card.itemConfig = ItemConfig{.slotType = std::move(slot)};
  card.effects.push_back(CardEffect{.trigger = "on_equip", .value = Json{{"atk", 1}, {"slashAtk", 2}}});
  card.effects.push_back(
      CardEffect{.trigger = "passive", .value = Json{{"def", 1}, {"fireDef", 1}}, .phaseCondition = "moon"});
  card.effects.push_back(CardEffect{.trigger = kEquippedUnitKillsTrigger, .value = Json{{"atk", 1}}});
  return makeCardRef(std::move(card));
}

}  // namespace

// With manifests set, the basic attack has two kinds, slash at the full attack and fire one below
// it: atk 3 gives 3 and 2. Without it those fields keep their defaults.
CardRef unitCard(const std::string& name, std::int64_t hp, std::int64_t atk, bool manifests) {
  CardModel card{.id = "unit_" + name, .name = name, .type = "unit", .rarity = "common"};
  card.stats = CardStats{.atk = atk, .def = 1, .hp = hp, .speed = 3, .move = 2, .visionRange = 3, .attackRange = 1};
  if (manifests) {
    card.stats->slashAtk = atk;
    card.stats->fireAtk = atk - 1;
    card.stats->basicAttackManifests = {"slash", "fire"};
  }
  return makeCardRef(std::move(card));
}

CardRef castleCard() {
  CardModel card{.id = "castle_keep", .name = "Keep", .type = "unit", .subtype = "castle", .rarity = "common"};
  card.stats = CardStats{.hp = 30, .move = 0, .isStructure = true, .isCastle = true};
  return makeCardRef(std::move(card));
}

// Works in stages: walls, then each side's units and trap, then the known buildings once both
// castles stand, and vision last, over the finished board.
std::unique_ptr<GameState> midGameBoard(std::shared_ptr<log::Sink> sink) {
  std::unique_ptr<GameState> state = emptyMatch(std::move(sink));
  GameState& s = *state;
  s.placeStartingWalls();
  for (const Player side : {Player::player1, Player::player2}) {
    const bool one = side == Player::player1;
    const std::string word(kPlayerTable.name(side));
    placeChampionAndCastle(s, side);
    for (int i = 0; i < 8; ++i) {
      // Two lines of four: for i = 6 player 1 gets {10, 7} and player 2 {5, 7}.
      const Position cell{one ? 9 + i / 4 : 4 + i / 4, 5 + i % 4};
      UnitRef unit = makeUnit(unitCard("soldier_" + std::to_string(i), 10 + i, 2 + i % 3, i % 2 == 0),
                              s.generateInstanceId(word + "_unit"), side, cell);
      s.placeUnit(unit, cell);
      BuffDebuffInstance buff{.id = generateBuffDebuffId(s.ids()), .name = "Valour", .remainingDuration = 2};
      buff.statModifiers["atk"] = 1;
      unit->addBuff(buff);
      // Soldiers 0, 3 and 6 get a shield, so shielded and bare units stand side by side.
      if (i % 3 == 0) unit->addShield(createPermanentShield(s.ids(), {.value = 3}));
    }
    // Second coordinate 2 lies outside the soldiers' 5 to 8, so the trap shares no cell with them.
    s.editTile({one ? 10 : 4, 2})
        ->addTrap(
            TileTrap{.id = s.generateInstanceId("trap"), .cardId = "trap_snare", .cardName = "Snare", .owner = side});
  }
  s.seedLastKnownBuildings();
  s.phase = GamePhase::mainPhase;
  // Vision is worked out anew for each turn number, for both players; the match is left at turn 4.
  for (int turn = 1; turn <= 4; ++turn) {
    s.turnNumber = turn;
    s.calculateVision(Player::player1);
    s.calculateVision(Player::player2);
  }
  s.player1.addGold(5);
  // Draws one number and drops it, so this generator is no longer at its starting point.
  s.context().generators().berserk.nextU64();
  return state;
}

// Thirteen soldiers, a champion and a castle make 15 units a side. No walls or traps are placed
// and no vision is worked out here.
std::unique_ptr<GameState> thirtyUnitBoard() {
  std::unique_ptr<GameState> state = emptyMatch(log::nullSink());
  GameState& s = *state;
  const CardRef weapon = itemCard("blade", "weapon");
  const CardRef armour = itemCard("mail", "armour");
  for (const Player side : {Player::player1, Player::player2}) {
    const bool one = side == Player::player1;
    const std::string word(kPlayerTable.name(side));
    placeChampionAndCastle(s, side);
    for (int i = 0; i < 13; ++i) {
      // Lines of five, the third holding three: i = 12 gives {11, 7} for player 1 and {5, 7} for
      // player 2, clear of champions and castles.
      const Position cell{one ? 9 + i / 5 : 3 + i / 5, 5 + i % 5};
      // Copies the card out of its reference so that the item slots can be added before a new
      // reference is made from it.
      CardModel card = *unitCard("soldier_" + std::to_string(i), 10 + i, 2 + i % 3, i % 2 == 0);
      card.stats->itemSlots = 2;
      card.stats->itemSlotTypes = {"weapon", "armour"};
      UnitRef unit = makeUnit(makeCardRef(std::move(card)), s.generateInstanceId(word + "_unit"), side, cell);
      s.placeUnit(unit, cell);
      // The slot numbers follow the order of itemSlotTypes above: 0 is the weapon, 1 the armour.
      unit->equipItem(weapon, 0);
      unit->equipItem(armour, 1);
      // Stacks from 0 to 3 on the weapon, so its kill-triggered bonus differs between soldiers: i
      // = 7 has 3.
      unit->getEquippedItem(0)->killStacks = i % 4;
      BuffDebuffInstance buff{.id = generateBuffDebuffId(s.ids()), .name = "Valour", .remainingDuration = 2};
      buff.statModifiers["atk"] = 1;
      unit->addBuff(buff);
      if (i % 3 == 0) unit->addShield(createPermanentShield(s.ids(), {.value = 3}));
    }
  }
  s.phase = GamePhase::mainPhase;
  s.turnNumber = 3;
  return state;
}

}  // namespace zv::bench
