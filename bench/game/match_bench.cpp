#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/game_state.h"

namespace zv {
namespace {

CardRef unitCard(const std::string& name, std::int64_t hp, std::int64_t atk, bool manifests = false) {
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

// A board in the middle of a match: the 24 starting walls, both champions and castles, eight units
// a side with buffs and shields, a trap each, full hands and decks, both sides' vision and fog
// memory after a few turns, and drawn generators.
std::unique_ptr<GameState> midGameBoard(std::shared_ptr<log::Sink> sink) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 20; ++i) deck.push_back(unitCard("deck_" + std::to_string(i), 8, 2));
  const CardRef castle = castleCard();
  auto state = std::make_unique<GameState>(
      PlayerState(Player::player1, "Ann", unitCard("champion_one", 20, 3, true), castle, deck),
      PlayerState(Player::player2, "Ben", unitCard("champion_two", 20, 3, true), castle, deck),
      GameStateOptions{.seed = 20240611, .logSink = std::move(sink)});
  GameState& s = *state;
  s.random().shuffle(s.player1.deck);
  s.random().shuffle(s.player2.deck);
  dealOpeningHands(s.player1, s.player2);
  s.placeStartingWalls();
  for (const Player side : {Player::player1, Player::player2}) {
    const bool one = side == Player::player1;
    const std::string word(kPlayerTable.name(side));
    PlayerState& player = s.getPlayerState(side);
    UnitRef champion = makeUnit(player.championCard, word + "_champion", side, one ? Position{13, 7} : Position{1, 7},
                                {.category = UnitCategory::champion});
    UnitRef keep = makeUnit(castle, word + "_castle", side, one ? Position{14, 7} : Position{0, 7},
                            {.blocksMovement = true, .category = UnitCategory::building});
    s.placeUnit(champion, champion->position);
    s.placeUnit(keep, keep->position);
    player.championUnit = champion;
    player.castleUnit = keep;
    for (int i = 0; i < 8; ++i) {
      const Position cell{one ? 9 + i / 4 : 4 + i / 4, 5 + i % 4};
      UnitRef unit = makeUnit(unitCard("soldier_" + std::to_string(i), 10 + i, 2 + i % 3, i % 2 == 0),
                              s.generateInstanceId(word + "_unit"), side, cell);
      s.placeUnit(unit, cell);
      BuffDebuffInstance buff{.id = generateBuffDebuffId(s.ids()), .name = "Valour", .remainingDuration = 2};
      buff.statModifiers["atk"] = 1;
      unit->addBuff(buff);
      if (i % 3 == 0) unit->addShield(createPermanentShield(s.ids(), {.value = 3}));
    }
    s.getTile({one ? 10 : 4, 2})
        ->addTrap(
            TileTrap{.id = s.generateInstanceId("trap"), .cardId = "trap_snare", .cardName = "Snare", .owner = side});
  }
  s.seedLastKnownBuildings();
  s.phase = GamePhase::mainPhase;
  for (int turn = 1; turn <= 4; ++turn) {
    s.turnNumber = turn;
    s.calculateVision(Player::player1);
    s.calculateVision(Player::player2);
  }
  s.player1.addGold(5);
  s.context().generators().berserk.nextU64();
  return state;
}

void CloneMidGameBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  constexpr std::size_t kBatch = 256;
  std::vector<std::unique_ptr<GameState>> copies;
  copies.reserve(kBatch);
  for (auto _ : state) {
    copies.push_back(match->clone());
    if (copies.size() == kBatch) {
      // Dropping the copies is not part of a clone.
      state.PauseTiming();
      copies.clear();
      state.ResumeTiming();
    }
  }
  state.counters["units"] = static_cast<double>(match->unitsById().size());
}
BENCHMARK(CloneMidGameBoard)->Unit(benchmark::kMicrosecond);

// A look-ahead's pattern: each copy is dropped before the next is made, so the allocator reuses
// the memory at once.
void CloneAndDropMidGameBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  for (auto _ : state) benchmark::DoNotOptimize(match->clone());
}
BENCHMARK(CloneAndDropMidGameBoard)->Unit(benchmark::kMicrosecond);

void FingerprintMidGameBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = midGameBoard(log::nullSink());
  for (auto _ : state) benchmark::DoNotOptimize(match->fingerprint());
}
BENCHMARK(FingerprintMidGameBoard)->Unit(benchmark::kMicrosecond);

// A sink that keeps nothing but accepts every line, so each line is formatted and handed over.
class DiscardingSink final : public log::Sink {
 public:
  void write(log::Level, std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

constexpr int kPlacements = 10'000;

// 10,000 placements (each followed by the removal that frees the cell); every placement writes the
// match's eleven attack-capability lines.
void placeAndRemove(benchmark::State& state, const std::shared_ptr<log::Sink>& sink) {
  const std::unique_ptr<GameState> match = midGameBoard(sink);
  const UnitRef unit =
      makeUnit(unitCard("recruit", 10, 3, true), match->generateInstanceId("player1_unit"), Player::player1, {8, 2});
  for (auto _ : state) {
    for (int i = 0; i < kPlacements; ++i) {
      match->placeUnit(unit, {8, 2});
      match->removeUnit(unit);
    }
    match->player1.scrapPile.clear();
  }
  state.SetItemsProcessed(state.iterations() * kPlacements);
}

void PlacementsWithTheNullSink(benchmark::State& state) { placeAndRemove(state, log::nullSink()); }
BENCHMARK(PlacementsWithTheNullSink)->Unit(benchmark::kMillisecond);

void PlacementsFormattingEveryLine(benchmark::State& state) {
  placeAndRemove(state, std::make_shared<DiscardingSink>());
}
BENCHMARK(PlacementsFormattingEveryLine)->Unit(benchmark::kMillisecond);

// The app's sink: the process log, writing every line to the console (run with stdout sent to a
// file or /dev/null).
void PlacementsWithTheConsoleSink(benchmark::State& state) { placeAndRemove(state, log::processSink()); }
BENCHMARK(PlacementsWithTheConsoleSink)->Unit(benchmark::kMillisecond)->Iterations(3);

// One muted line: what a disabled log call costs the rules.
void MutedLogLine(benchmark::State& state) {
  const log::Channel channel(log::nullSink());
  int value = 7;
  for (auto _ : state) {
    channel.info("[GameState]   attackRange: {}", value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(MutedLogLine)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zv
