#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_personality_manager.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "support/ai_controller_match.h"
#include "support/match_builder.h"
#include "support/test_paths.h"

// Every shipped computer opponent sits down at the same mid-game board and plays its side's main
// phase and then each of its units' battle turns: no step fails, every move it picks is one the
// engine takes, and the opponents do not all play alike.
namespace zv {
namespace {

using test::unitCard;

constexpr Player kPlaytestSide = Player::player1;
constexpr Player kPlaytestEnemy = Player::player2;
// A turn of the mid game for the usual thresholds, past the early game of every shipped one.
constexpr int kPlaytestTurn = 6;

const AIPersonalityManager& playtestCatalogue() {
  static const std::unique_ptr<AIPersonalityManager> manager = [] {
    auto loaded = std::make_unique<AIPersonalityManager>();
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    {
      log::ScopedCapture quiet;
      VirtualScheduler scheduler;
      runToCompletion(scheduler, loaded->loadAll());
    }
    AssetBundle::setInstance(nullptr);
    return loaded;
  }();
  return *manager;
}

// A unit card that strikes with a slash at its ATK, tagged with a role the card evaluator reads.
CardRef playtestCard(std::string name, int cost, std::string role,
                     const std::function<void(CardStats&)>& tweak = nullptr) {
  test::CardBuilder card = unitCard(std::move(name));
  card.cost(cost);
  card.stats([&](CardStats& stats) {
    if (tweak) tweak(stats);
    stats.basicAttackManifests = {"slash"};
    stats.slashAtk = stats.atk;
  });
  card.card([&](CardModel& model) { model.aiTags = AITags{.role = std::move(role), .priority = 5}; });
  return card;
}

// What one opponent did at the board.
struct PlaytestRecord {
  std::vector<std::string> summoned;  // "<card>@<cell>", in order
  std::vector<std::string> battle;    // "<unit>: attack <target>" / "<unit>: move <cell>" / "<unit>: hold"
  std::vector<std::string> problems;  // error lines and refused moves
  std::vector<std::string> errorLines;
  bool turnCompleted = false;

  std::string fingerprint() const {
    std::string out;
    for (const auto& line : summoned) out += line + ";";
    out += "|";
    for (const auto& line : battle) out += line + ";";
    return out;
  }
};

// The mid-game board: both sides' champions and castles at home, walls still standing, a unit of
// ours boxed in behind them, a skirmish in the middle (a fresh raider and a wounded brute next to
// our vanguard, a skirmisher in our archer's reach) and a sneak that can hide itself. The hand holds
// one unit card of each kind unless a test gives its own, with 6 of 10 Flow.
class PlaytestBoard {
 public:
  // The hand to play from; none: one unit card of each kind, the dearest one a finisher.
  explicit PlaytestBoard(std::vector<CardRef> hand = {}) : _match(test::AIControllerMatchOptions{.walls = true}) {
    GameState& state = _match.state();
    state.turnNumber = kPlaytestTurn;

    place(kPlaytestSide, {14, 7}, test::castleCard("Our Keep"), UnitCategory::building, true);
    place(kPlaytestSide, {13, 6},
          playtestCard("Our Champion", 0, "attacker",
                       [](CardStats& stats) {
                         stats.hp = 20;
                         stats.atk = 3;
                         stats.isHeroUnit = true;
                       }),
          UnitCategory::champion);
    place(kPlaytestEnemy, {0, 7}, test::castleCard("Their Keep"), UnitCategory::building, true);
    place(kPlaytestEnemy, {1, 7},
          playtestCard("Their Champion", 0, "attacker",
                       [](CardStats& stats) {
                         stats.hp = 20;
                         stats.atk = 3;
                         stats.isHeroUnit = true;
                       }),
          UnitCategory::champion);

    _match.unit(kPlaytestSide, {8, 7}, playtestCard("Vanguard", 3, "attacker", [](CardStats& stats) {
                  stats.atk = 4;
                  stats.hp = 12;
                }));
    _match.unit(kPlaytestSide, {10, 4}, playtestCard("Archer", 2, "support", [](CardStats& stats) {
                  stats.attackRange = 3;
                  stats.hp = 8;
                }));
    _match.unit(kPlaytestSide, {12, 8}, playtestCard("Warden", 2, "defender"));
    CardRef sneak = playtestCard("Sneak", 3, "finisher", [](CardStats& stats) { stats.speed = 4; });
    {
      CardModel withAbility = *sneak;
      withAbility.effects.push_back(CardEffect{.trigger = "battle_ability", .effect = "gain_stealth"});
      sneak = makeCardRef(std::move(withAbility));
    }
    _match.unit(kPlaytestSide, {9, 11}, sneak);

    _match.unit(kPlaytestEnemy, {7, 7}, playtestCard("Raider", 3, "attacker", [](CardStats& stats) { stats.atk = 3; }));
    const UnitRef brute =
        _match.unit(kPlaytestEnemy, {8, 8}, playtestCard("Brute", 4, "attacker", [](CardStats& stats) {
                      stats.hp = 14;
                      stats.atk = 4;
                    }));
    if (brute) brute->hp = 3;
    _match.unit(kPlaytestEnemy, {8, 4}, playtestCard("Skirmisher", 2, "support"));
    _match.unit(kPlaytestEnemy, {4, 9}, playtestCard("Sentinel", 2, "defender"));

    if (hand.empty())
      hand = {playtestCard("Pikeman", 2, "defender"), playtestCard("Cleric", 2, "support"),
              playtestCard("Hexer", 3, "control"), playtestCard("Berserker", 3, "attacker"),
              playtestCard("Colossus", 5, "finisher")};
    _match.hand(kPlaytestSide, std::move(hand));
    PlayerState& own = _match.player(kPlaytestSide);
    own.flow = 6;
    own.maxFlow = 10;
    _match.refreshVision();
  }

  PlaytestRecord play(const AIPersonalityRef& personality) {
    PlaytestRecord record;
    GameState& state = _match.state();
    log::ScopedCapture capture;
    AIController controller(kPlaytestSide, _match.manager(), AIConfig::controllerDefaults(), personality);

    std::set<std::string> unitsBefore;
    for (const UnitRef& unit : state.getPlayerUnits(kPlaytestSide)) unitsBefore.insert(unit->instanceId);
    _match.run(controller.processTurn());
    for (const UnitRef& unit : state.getPlayerUnits(kPlaytestSide))
      if (!unitsBefore.contains(unit->instanceId))
        record.summoned.push_back(fmt::format("{}@{}", unit->card->name, unit->position.toString()));
    record.turnCompleted = capture.contains("TURN COMPLETE");

    // The shared battle phase, our side's units in battle order: speed, then attack, then name.
    state.phase = GamePhase::battlePhase;
    state.currentPlayer = kPlaytestSide;
    std::vector<UnitRef> order;
    for (const UnitRef& unit : state.getPlayerUnits(kPlaytestSide))
      if (unit->category != UnitCategory::building && unit->hp > 0) order.push_back(unit);
    std::stable_sort(order.begin(), order.end(), [](const UnitRef& a, const UnitRef& b) {
      if (a->speed != b->speed) return a->speed > b->speed;
      if (a->atk != b->atk) return a->atk > b->atk;
      return a->card->name < b->card->name;
    });
    const ThreatHeatmap* heatmap = controller.threatHeatmap() ? &*controller.threatHeatmap() : nullptr;
    for (const UnitRef& unit : order) {
      _match.manager().turnManager->currentBattleUnit = unit;
      _match.run(controller.processBattleUnit(unit));

      const AIBoardView view(state, kPlaytestSide);
      const StrategicStance stance = AITactics::evaluateStrategicStance(view, personality.get());
      const std::vector<UnitRef> targets = _match.manager().getValidAttackTargets(unit);
      const auto [manifest, target] = AITactics::chooseBestAttackWithManifest(*unit, personality.get(), targets, view);
      if (target) {
        if (std::find(targets.begin(), targets.end(), target) == targets.end())
          record.problems.push_back(unit->card->name + " chose a target the engine does not offer");
        record.battle.push_back(fmt::format("{}: attack {}", unit->card->name, target->card->name));
        continue;
      }
      const std::vector<Position> cells = _match.manager().getValidMovePositions(unit);
      const std::optional<Position> cell = AITactics::chooseBestMovePosition(view, controller.goalManager(), heatmap,
                                                                             personality.get(), cells, stance, *unit);
      if (!cell) {
        record.battle.push_back(unit->card->name + ": hold");
        continue;
      }
      if (const auto refusal = _match.manager().moveUnit(unit, *cell)) {
        record.problems.push_back(fmt::format("{} to {} refused: {}", unit->card->name, cell->toString(), *refusal));
        continue;
      }
      record.battle.push_back(fmt::format("{}: move {}", unit->card->name, cell->toString()));
    }
    _match.manager().turnManager->currentBattleUnit = nullptr;

    for (const std::string& line : capture.texts())
      if (line.find("Exception") != std::string::npos || line.find("ERROR") != std::string::npos)
        record.errorLines.push_back(line);
    return record;
  }

 private:
  void place(Player owner, Position cell, CardRef card, UnitCategory category, bool castle = false) {
    const UnitRef unit =
        _match.unit(owner, cell, std::move(card), UnitOptions{.blocksMovement = castle, .category = category});
    if (!unit) return;
    PlayerState& side = _match.player(owner);
    if (castle)
      side.castleUnit = unit;
    else
      side.championUnit = unit;
  }

  test::AIControllerMatch _match;
};

// Each opponent plays its own fresh board once; the tests below read the records.
std::map<std::string, PlaytestRecord> playtestEveryOpponent(const std::function<std::vector<CardRef>()>& hand) {
  std::map<std::string, PlaytestRecord> out;
  for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
    const AIPersonalityRef personality = playtestCatalogue().getPersonality(id);
    if (!personality) continue;
    PlaytestBoard board(hand ? hand() : std::vector<CardRef>{});
    out.emplace(std::string(id), board.play(personality));
  }
  return out;
}

const std::map<std::string, PlaytestRecord>& playtestRecords() {
  static const std::map<std::string, PlaytestRecord> records = playtestEveryOpponent(nullptr);
  return records;
}

// The same board with a hand of three cheap units, all of one kind.
const std::map<std::string, PlaytestRecord>& playtestSwarmRecords() {
  static const std::map<std::string, PlaytestRecord> records = playtestEveryOpponent([] {
    return std::vector<CardRef>{playtestCard("Militia A", 2, "utility"), playtestCard("Militia B", 2, "utility"),
                                playtestCard("Militia C", 2, "utility")};
  });
  return records;
}

const PlaytestRecord& playtestRecordOf(const std::map<std::string, PlaytestRecord>& records, std::string_view id) {
  const auto found = records.find(std::string(id));
  if (found == records.end()) throw std::runtime_error("not in the shipped catalogue: " + std::string(id));
  return found->second;
}

class ShippedPersonalityPlay : public ::testing::TestWithParam<std::string_view> {
 protected:
  const AIPersonality& personality() const {
    const AIPersonalityRef found = playtestCatalogue().getPersonality(GetParam());
    if (!found) throw std::runtime_error("not in the shipped catalogue: " + std::string(GetParam()));
    return *found;
  }
};

TEST_P(ShippedPersonalityPlay, PlaysAMainPhaseAndABattlePhaseWithoutAFailure) {
  for (const auto* records : {&playtestRecords(), &playtestSwarmRecords()}) {
    const PlaytestRecord& played = playtestRecordOf(*records, GetParam());
    EXPECT_TRUE(played.turnCompleted);
    EXPECT_TRUE(played.errorLines.empty()) << fmt::format("{}", fmt::join(played.errorLines, "\n"));
    EXPECT_TRUE(played.problems.empty()) << fmt::format("{}", fmt::join(played.problems, "\n"));
    // The champion and four units of ours act, and whatever the main phase brought on.
    EXPECT_EQ(played.battle.size(), 5u + played.summoned.size()) << played.fingerprint();
  }
  // With 6 Flow and every kind of unit in hand, every opponent fields something.
  EXPECT_FALSE(playtestRecordOf(playtestRecords(), GetParam()).summoned.empty());
}

// How many cheap units an opponent brings on at once is its economy in play: three a turn for one
// that prefers cheap units, and for one that saves for big units a single one, the rest of its
// Flow kept back. (Past the first summon of a turn, a card may leave at most 1 - flowEfficiencyTarget
// of the Flow unspent, so a strict target fields fewer units.)
TEST_P(ShippedPersonalityPlay, FieldsAsManyCheapUnitsAsItsEconomySays) {
  const EconomyConfig& economy = personality().economy;
  const std::size_t fielded = playtestRecordOf(playtestSwarmRecords(), GetParam()).summoned.size();
  if (economy.preferCheapUnits) {
    EXPECT_EQ(fielded, 3u) << "a swarm opponent floods the board";
  } else if (economy.saveForBigUnits) {
    EXPECT_EQ(fielded, 1u) << "a patient opponent keeps its Flow";
  } else {
    EXPECT_GE(fielded, 1u);
    EXPECT_LE(fielded, 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryShippedFile, ShippedPersonalityPlay,
                         ::testing::ValuesIn(AIPersonalityManager::kPersonalityIds),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return std::string(info.param);
                         });

TEST(ShippedPersonalitiesInPlay, TheOpponentsDoNotAllPlayAlike) {
  // What each fielded and where each unit went; personalities of one archetype may agree on a
  // board this small, but the catalogue as a whole offers many ways to play it.
  std::set<std::string> plays;
  for (const auto id : AIPersonalityManager::kPersonalityIds)
    plays.insert(playtestRecordOf(playtestRecords(), id).fingerprint());
  EXPECT_GE(plays.size(), 10u);
}

}  // namespace
}  // namespace zv
