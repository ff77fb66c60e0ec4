/*
 * Chooses what an AI side's spell is aimed at: a unit, a board cell, one or two socketed cards, or
 * a pair of units to swap. The selectors share one pattern: gather candidates from what the side
 * can see, drop those the spell may not hit, score the rest and return the best. A null or unset
 * result means there is no worthwhile target, and the casting code then leaves the spell in hand.
 * Stable sorts and strict comparisons give ties to the earlier candidate, so the order in which
 * candidates are gathered is part of the result. The small helpers at the top hold scoring rules
 * used by several selectors.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/board/board_queries.h"
#include "game/core/models/tile.h"
#include "game/game_state.h"
#include "game/orchestration/battle_action_executor.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

// Base HP of a unit whose card has no stats, as the unit choice of a spell counts it.
constexpr int kSpellTargetUnknownBaseHp = 10;
// At least this castle priority makes a damage spell go for the castle.
constexpr double kSpellTargetCastlePreference = 0.5;
// The weight of damage per remaining HP in a damage spell's efficiency score.
constexpr double kSpellTargetEfficiencyWeight = 5.0;
// A smaller Karmic Balance remainder is not worth the spell.
constexpr std::int64_t kKarmicBalanceLeastRemainder = 2;
// Below these scores the best meteor cell and the best swap are held back.
constexpr int kSpellMeteorThreshold = 5;
constexpr int kSpellSwapThreshold = 10;
// Opponent slots come before every own slot in a two-socket spell.
constexpr int kSpellDualSocketOpponentBonus = 200;

// A card without stats counts as no structure; the stats must be tested first because they are
// optional.
bool spellTargetIsStructure(const UnitOnBoard& unit) { return unit.card->stats && unit.card->stats->isStructure; }

// Reads the HP printed on the card, not the unit's maxHp(), so a unit raised above its printed
// value does not count as hurt until it falls below that value.
int spellTargetBaseHp(const UnitOnBoard& unit) {
  return unit.card->stats ? static_cast<int>(unit.card->stats->hp) : kSpellTargetUnknownBaseHp;
}

// A plain function rather than a lambda at each use, so it can be handed straight to
// spellTargetSortDescending as the key.
int spellTargetThreat(const UnitOnBoard& unit) { return AICardEvaluator::getThreatLevel(*unit.card); }

// The first of the candidates by the highest key; equal keys keep their order.
template <typename Key>
void spellTargetSortDescending(std::vector<UnitRef>& units, Key key) {
  // The comparison must stay strict: with >= two equal units would each come before the other,
  // which the sort does not allow. The key is worked out anew at each comparison, so it has to
  // give the same value for the same unit throughout the sort.
  std::stable_sort(units.begin(), units.end(),
                   [&key](const UnitRef& a, const UnitRef& b) { return key(*a) > key(*b); });
}

// One size serves rows and columns, so this holds for a square board. The neighbour loops use it
// to drop cells past the edge before they ask the view about them.
bool spellCellOnBoard(const Position& cell, int size) {
  return cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
}

// A cell without a tile counts as not water, so a caller that needs a real tile has to test for
// null itself.
bool spellCellIsWater(const GameState& state, const Position& cell) {
  const Tile* tile = state.getTile(cell);
  return tile != nullptr &&
         (tile->type == TileType::river || tile->type == TileType::ocean || tile->type == TileType::riverOcean);
}

// Free and visible as the side makes the board out: a unit concealed from it looks like nothing.
bool spellCellOpen(const AIBoardView& view, const Position& cell) {
  // An open cell is what the side believes to be free. A concealed unit may still stand there, and
  // the selectors do not hint at it, since that would give away what the side cannot see.
  return view.isVisible(cell) && view.unitSeenAt(cell) == nullptr;
}

// The smallest distance from the cell to a visible enemy; unset without one.
std::optional<int> spellNearestEnemyDistance(const Position& cell, const std::vector<UnitRef>& enemies) {
  // Only an empty enemy list leaves this unset. The scoring lambdas dereference the result without
  // a test, which holds because their callers return early when there are no enemies.
  std::optional<int> nearest;
  for (const UnitRef& enemy : enemies) {
    const int distance = cell.distanceTo(enemy->position);
    if (!nearest || distance < *nearest) nearest = distance;
  }
  return nearest;
}

// The side's units that are not structures on the cells around the cell, one for each such cell.
int spellOwnFightersAround(const AIBoardView& view, const Position& cell, int size) {
  // Structures are left out because the count stands for units that can fight beside the cell.
  // Some callers use it as a yes or no, spellBushPlacement multiplies it.
  int count = 0;
  for (const Position& next : cell.allNeighbors()) {
    if (!spellCellOnBoard(next, size)) continue;
    const UnitSnapshot unit = view.unitSeenAt(next);
    if (unit != nullptr && unit->owner == view.side() && !spellTargetIsStructure(*unit)) ++count;
  }
  return count;
}

// The first candidate that scores strictly above every earlier one.
template <typename Score>
std::optional<Position> bestSpellCell(const PositionSet& cells, Score score) {
  // Testing for an unset best first lets the first cell win whatever its score, so a set that is
  // not empty always gives a cell, even if every score is zero or negative. Callers that want a
  // minimum score must check it themselves.
  std::optional<Position> best;
  int bestScore = std::numeric_limits<int>::min();
  for (const Position& cell : cells) {
    const int value = score(cell);
    if (!best || value > bestScore) {
      best = cell;
      bestScore = value;
    }
  }
  return best;
}

// Offers river and riverOcean cells directly beside an own unit, without diagonals, that have no
// upgrade yet and look free. Plain ocean is not accepted.
std::optional<Position> spellWoodBridgePlacement(const AIBoardView& view, const GameState& state) {
  const int size = view.boardSize();
  PositionSet cells;
  for (const UnitRef& unit : view.ownUnits()) {
    for (const Position& next : unit->position.orthogonalNeighbors()) {
      if (!spellCellOnBoard(next, size)) continue;
      const Tile* tile = state.getTile(next);
      if (tile == nullptr || (tile->type != TileType::river && tile->type != TileType::riverOcean)) continue;
      if (tile->upgrade || !spellCellOpen(view, next)) continue;
      // Two units can share a neighbouring cell; the set keeps it once, so it is scored once.
      cells.insert(next);
    }
  }
  if (cells.empty()) return std::nullopt;
  const std::vector<UnitRef> enemies = view.visibleEnemyUnits();
  // Without a visible enemy there is no distance to score by, so the first cell is taken. This
  // return also guards the dereference in the lambda below.
  if (enemies.empty()) return *cells.begin();
  return bestSpellCell(cells, [&](const Position& cell) {
    const int distance = *spellNearestEnemyDistance(cell, enemies);
    // Nearness counts from 2 to 5: distance 2 gives 8 and distance 5 gives 5, while 1 or 6 gives
    // only 1. An own fighter beside the cell adds 3 once, so distance 5 with support reaches 8 and
    // ties with an unsupported cell at distance 2.
    int score = distance >= 2 && distance <= 5 ? 10 - distance : 1;
    if (spellOwnFightersAround(view, cell, size) > 0) score += 3;
    return score;
  });
}

// Works like the bridge placement, but takes grass cells and also looks at the diagonals around
// own units.
std::optional<Position> spellBushPlacement(const AIBoardView& view, const GameState& state) {
  const int size = view.boardSize();
  PositionSet cells;
  for (const UnitRef& unit : view.ownUnits()) {
    for (const Position& next : unit->position.allNeighbors()) {
      if (!spellCellOnBoard(next, size)) continue;
      const Tile* tile = state.getTile(next);
      if (tile == nullptr || tile->type != TileType::grass || tile->upgrade || !spellCellOpen(view, next)) continue;
      cells.insert(next);
    }
  }
  if (cells.empty()) return std::nullopt;
  const std::vector<UnitRef> enemies = view.visibleEnemyUnits();
  if (enemies.empty()) return *cells.begin();
  return bestSpellCell(cells, [&](const Position& cell) {
    // Enemies add up here instead of only the nearest one counting. With enemies at distances 3
    // and 4, one own fighter beside the cell and a bush next to it, the score is 5 + 5 + 3 + 2 =
    // 15.
    int score = 0;
    for (const UnitRef& enemy : enemies) {
      const int distance = cell.distanceTo(enemy->position);
      if (distance >= 2 && distance <= 4) score += 5;
    }
    score += 3 * spellOwnFightersAround(view, cell, size);
    const auto around = cell.allNeighbors();
    // A bush may be the tile's own type or an upgrade placed on another type, so both are tested.
    // Several bushes around the cell still add the 2 points only once.
    const bool besideBush = std::any_of(around.begin(), around.end(), [&](const Position& next) {
      const Tile* tile = state.getTile(next);
      return tile != nullptr && (tile->type == TileType::bush || (tile->upgrade && tile->upgrade->isBush()));
    });
    if (besideBush) score += 2;
    return score;
  });
}

// The side's castle on the board, else one of its units whose card id names a castle.
UnitRef spellOwnCastleOf(const AIBoardView& view, const std::vector<UnitRef>& ownUnits) {
  // The recorded castle is used only while it is among the units passed in, so a castle that is no
  // longer on the board is not returned. The search by card id is the fallback, and null means
  // that neither way found one.
  const UnitRef& castle = view.own().castleUnit;
  if (castle != nullptr && std::find(ownUnits.begin(), ownUnits.end(), castle) != ownUnits.end()) return castle;
  for (const UnitRef& unit : ownUnits)
    if (unit->card->id.find("castle") != std::string::npos) return unit;
  return nullptr;
}

// Trigger cards ready to fire and continuous cards at work are the sockets most worth hitting.
int spellSocketValue(const SocketedCard& socket, int turn) {
  // The order of the tests is the ranking: a face-up continuous card gives 100 even if it could
  // also trigger this turn. Of the cards left over, a face-down one at 60 outranks a face-up one
  // at 40.
  if (socket.isContinuous() && socket.isFaceUp) return 100;
  if (socket.canTriggerOnTurn(turn)) return 80;
  return socket.isFaceUp ? 40 : 60;
}

// What the side can tell of an opponent's socketed card: a face-down card is only a face-down card
// to it, so it weighs as one whatever it is.
int spellOpponentSocketValue(const SocketedCard& socket, int turn) {
  // The 60 matches what spellSocketValue gives a face-down card that cannot trigger. Calling that
  // function for a hidden card would return 80 when it is ready to trigger and so reveal it
  // through the choice.
  return socket.isFaceUp ? spellSocketValue(socket, turn) : 60;
}

// Keeps the log from naming a card the side cannot see.
std::string spellOpponentSocketName(const SocketedCard& socket) {
  return socket.isFaceUp ? socket.card->name : std::string("face-down card");
}

// Buildings are recognised in two ways, by the unit's category and by the structure flag on its
// card; either one is enough to rule the unit out.
bool spellSwappable(const UnitOnBoard& unit) {
  return unit.category != UnitCategory::champion && unit.category != UnitCategory::building &&
         !spellTargetIsStructure(unit);
}

}  // namespace

// --- Units ------------------------------------------------------------------------------------------

UnitRef AIController::_selectSpellTarget(const CardModel& card) const {
  // The first onPlay effect that has a target decides which group of units is considered; targets
  // of later effects play no part in the choice.
  std::optional<TargetWord> targetText;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger == EffectTrigger::onPlay && effect.target) {
      targetText = effect.target;
      break;
    }
  }
  // Null is returned both here and for a target word not handled below, and the caller takes
  // either as a reason not to cast.
  if (!targetText) return nullptr;

  const AIBoardView view(_state(), aiPlayer);
  std::vector<UnitRef> candidates;
  if (*targetText == EffectTarget::targetUnit || *targetText == EffectTarget::targetEnemyUnit ||
      *targetText == EffectTarget::enemyUnit) {
    candidates = view.visibleEnemyUnits();
    _log(fmt::format("  -> Visible enemy targets for spell: {}", candidates.size()));
  } else if (*targetText == EffectTarget::targetAlly || *targetText == EffectTarget::allyUnit) {
    candidates = view.ownUnits();
  } else if (*targetText == EffectTarget::anyNonChampionUnit) {
    // Returns at once, so the filter and the role rules below do not apply. This spell can harm or
    // heal, and only the scrap piles tell which, so it has a selector of its own.
    return _selectKarmicBalanceTarget();
  } else {
    return nullptr;
  }

  // The filter is the first effect's, whichever trigger it has.
  if (!card.effects.empty() && card.effects.front().targetFilter) {
    const CardEffect& first = card.effects.front();
    if (first.filterExcludesStructures()) {
      std::erase_if(candidates, [](const UnitRef& unit) { return spellTargetIsStructure(*unit); });
    }
    // A unit stays if at least one of its basic attack manifests is on the required list; it need
    // not have them all. An empty list means no restriction, and without that test every unit
    // would be dropped.
    if (const std::vector<std::string> manifests = first.filterRequiredManifests(); !manifests.empty()) {
      std::erase_if(candidates, [&manifests](const UnitRef& unit) {
        return std::none_of(unit->basicAttackManifests.begin(), unit->basicAttackManifests.end(),
                            [&manifests](const std::string& manifest) {
                              return std::find(manifests.begin(), manifests.end(), manifest) != manifests.end();
                            });
      });
    }
  }
  if (candidates.empty()) {
    _log("  -> No valid visible targets for spell");
    return nullptr;
  }

  // The card's role splits the choice: attacker, control and finisher spells look for the unit
  // most worth harming, other roles look for the one most in need.
  const AIRole role = AICardEvaluator::getRole(card);
  if (role == AIRole::attacker || role == AIRole::control || role == AIRole::finisher) {
    const bool debuffs = std::any_of(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
      return effect.trigger == EffectTrigger::onPlay && effect.effect == EffectKeyword::applyDebuff;
    });
    return debuffs ? _selectBestDebuffTarget(candidates) : _chooseSpellDamageTarget(candidates, card);
  }

  // Any other spell goes to the most hurt candidate.
  std::vector<UnitRef> injured;
  for (const UnitRef& unit : candidates)
    if (unit->hp < spellTargetBaseHp(*unit)) injured.push_back(unit);
  // With nobody hurt the first candidate is still returned, so a spell that is not about healing
  // gets its target.
  if (injured.empty()) return candidates.front();
  std::stable_sort(injured.begin(), injured.end(), [](const UnitRef& a, const UnitRef& b) {
    // Compares the share of HP left, not the points lost: 5 of 20 (0.25) comes before 3 of 10
    // (0.3). The cast to double matters, as integer division would turn both shares into 0.
    return static_cast<double>(a->hp) / spellTargetBaseHp(*a) < static_cast<double>(b->hp) / spellTargetBaseHp(*b);
  });
  return injured.front();
}

// Decides by rank before score: a champion, then the castle if the personality cares for it, then
// the most threatening unit that looks killable, and only then the best mix of threat and damage.
UnitRef AIController::_chooseSpellDamageTarget(const std::vector<UnitRef>& candidates, const CardModel& card) const {
  if (candidates.empty()) return nullptr;
  const int baseDamage = AICardEvaluator::getBaseSpellDamage(card);
  const double accuracy = personality().meta.statAccuracy;
  // An accurate opponent sees the damage after the target's defence, an inaccurate one the
  // printed damage.
  const auto perceivedDamage = [&](const UnitOnBoard& unit) {
    const int effective = AICardEvaluator::getEffectiveSpellDamage(card, unit);
    // Blends printed and effective damage by accuracy and rounds halves away from zero. With 4
    // printed, 2 effective and an accuracy of 0.75 the result is 4 * 0.25 + 2 * 0.75 = 2.5, which
    // becomes 3.
    return static_cast<int>(std::lround(baseDamage * (1.0 - accuracy) + effective * accuracy));
  };

  // The champion is taken whatever the perceived damage, even if that is 0; the number is worked
  // out only for the log.
  for (const UnitRef& unit : candidates) {
    if (unit->category != UnitCategory::champion) continue;
    _log(fmt::format("  -> Spell target: Champion (highest priority, {} perceived dmg)", perceivedDamage(*unit)));
    return unit;
  }
  const auto castle =
      std::find_if(candidates.begin(), candidates.end(), [](const UnitRef& unit) { return isCastleTarget(*unit); });
  // A castle passed over here is not excluded; it stays among the candidates and can still win as
  // killable or by score.
  if (castle != candidates.end() && personality().targeting.castlePriority >= kSpellTargetCastlePreference) {
    _log("  -> Spell target: Castle");
    return *castle;
  }

  std::vector<UnitRef> killable;
  // Uses the perceived damage, so an opponent with low accuracy may count a unit as killable
  // although its defence would save it.
  for (const UnitRef& unit : candidates)
    if (perceivedDamage(*unit) >= unit->hp) killable.push_back(unit);
  if (!killable.empty()) {
    spellTargetSortDescending(killable, spellTargetThreat);
    const UnitRef& target = killable.front();
    _log(fmt::format("  -> Spell target: Killable {} ({} dmg vs {} HP)", target->card->name, perceivedDamage(*target),
                     target->hp));
    return target;
  }

  std::vector<UnitRef> ranked = candidates;
  // Units that look killable have been dealt with above, so for a unit with HP left the damage
  // share is below 1 and adds less than 5 to the threat. Threat 4 with 3 damage on 6 HP scores 4 +
  // 0.5 * 5 = 6.5. The infinity also keeps the division away from zero HP.
  spellTargetSortDescending(ranked, [&](const UnitOnBoard& unit) {
    // A unit at 0 HP or less is as good as gone: any damage finishes it.
    const double perHp =
        unit.hp > 0 ? static_cast<double>(perceivedDamage(unit)) / unit.hp : std::numeric_limits<double>::infinity();
    return spellTargetThreat(unit) + perHp * kSpellTargetEfficiencyWeight;
  });
  const UnitRef& target = ranked.front();
  _log(fmt::format("  -> Spell target: Best efficiency {} ({} perceived dmg)", target->card->name,
                   perceivedDamage(*target)));
  return target;
}

// The two scrap pile scores are added, and the sum sets both mode and strength: below zero the
// spell damages an enemy, above zero it heals an ally. Scores of -7 and 3 give -4, which means
// damage of 4.
UnitRef AIController::_selectKarmicBalanceTarget() const {
  const AIBoardView view(_state(), aiPlayer);
  const std::int64_t first = _calculateKarmaScore(view.scrapPile(Player::player1));
  const std::int64_t second = _calculateKarmaScore(view.scrapPile(Player::player2));
  const std::int64_t remainder = first + second;
  _log(fmt::format("  -> Karmic Balance: p1={}, p2={}, remainder={}", first, second, remainder));
  if (remainder == 0) {
    _log("  -> Karmic Balance: remainder=0, would fizzle, skip");
    return nullptr;
  }
  // From here on the size is the strength of the effect without its sign. A remainder of 1 or -1
  // is turned down, 2 or -2 is the least that goes on.
  const std::int64_t size = std::abs(remainder);
  if (size < kKarmicBalanceLeastRemainder) {
    _log(fmt::format("  -> Karmic Balance: |remainder|={} < 2, too low value", size));
    return nullptr;
  }

  if (remainder < 0) {
    std::vector<UnitRef> enemies;
    // Champions are dropped because the spell may only aim at other units; structures stay in.
    for (const UnitRef& unit : view.visibleEnemyUnits())
      if (unit->category != UnitCategory::champion) enemies.push_back(unit);
    if (enemies.empty()) {
      _log("  -> Karmic Balance: damage mode but no visible non-champion enemies");
      return nullptr;
    }
    std::vector<UnitRef> killable;
    // Compared with the bare HP, without any defence: a strength of 4 counts as a kill on a unit
    // with 4 HP or less.
    for (const UnitRef& unit : enemies)
      if (unit->hp <= size) killable.push_back(unit);
    if (!killable.empty()) {
      spellTargetSortDescending(killable, spellTargetThreat);
      _log("  -> Karmic Balance: damage target (killable) " + killable.front()->card->name);
      return killable.front();
    }
    // When nothing can be killed the strongest threat is hit anyway, so damage mode gives up only
    // without a visible enemy other than the champion.
    spellTargetSortDescending(enemies, spellTargetThreat);
    _log("  -> Karmic Balance: damage target (threat) " + enemies.front()->card->name);
    return enemies.front();
  }

  std::vector<UnitRef> injured;
  // Hurt is measured against maxHp() here, not against the printed HP that _selectSpellTarget
  // uses, so a unit with a raised maximum can be healed beyond its printed value.
  for (const UnitRef& unit : view.ownUnits())
    if (unit->category != UnitCategory::champion && unit->hp < unit->maxHp()) injured.push_back(unit);
  if (injured.empty()) {
    _log("  -> Karmic Balance: heal mode but no injured non-champion allies");
    return nullptr;
  }
  // Ranks by points missing, not by share: a unit missing 6 of 20 comes before one missing 4 of 5.
  spellTargetSortDescending(injured, [](const UnitOnBoard& unit) { return unit.maxHp() - unit.hp; });
  const UnitRef& target = injured.front();
  _log(fmt::format("  -> Karmic Balance: heal target {} (missing {} HP)", target->card->name,
                   target->maxHp() - target->hp));
  return target;
}

// --- Cells --------------------------------------------------------------------------------------------

std::optional<Position> AIController::_selectStructurePlacement(const CardModel& card) const {
  const GameState& state = _state();
  // A spell that aims at an empty tile in vision is not bound to the deployment zone, so it is
  // told apart first and gets its own search.
  const bool totem = std::any_of(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onPlay && effect.target == EffectTarget::emptyTileInVision;
  });
  if (totem) return _selectFireTotemPlacement(state);

  const AIBoardView view(state, aiPlayer);
  const auto upgrade = std::find_if(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.effect == EffectKeyword::placeTileUpgrade;
  });
  if (upgrade != card.effects.end()) {
    // A text naming the wood bridge or the bush leads to its own search; another text or a null
    // value falls through to the general placement below. A value of another kind throws, which
    // _tryCastSpells logs as a failure of this one spell before it goes on to the next.
    const Json value = upgrade->effectiveValue();
    if (!value.is_null() && !value.is_string())
      throw std::invalid_argument("the tile upgrade of " + card.name + " is not named by a text");
    if (value.is_string()) {
      const std::string kind = value.get<std::string>();
      if (kind == kWoodBridgeUpgrade) return spellWoodBridgePlacement(view, state);
      if (kind == kBushUpgrade) return spellBushPlacement(view, state);
    }
  }

  const int size = view.boardSize();
  PositionSet cells;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const Position cell{row, col};
      // The general rule for a structure: inside the side's deployment zone, apparently free and
      // not on water.
      if (isInDeploymentZone(cell, aiPlayer, view.boardWidth(), view.boardHeight()) && spellCellOpen(view, cell) &&
          !spellCellIsWater(state, cell))
        cells.insert(cell);
    }
  }
  // For a spell that creates a token, the cells a builder could use are added, even outside the
  // deployment zone. They come from AITactics as they are and do not pass the tests above. An
  // unknown token card simply passes no material.
  if (const std::optional<std::string> tokenId = AITactics::getTokenIdFromStructureSpell(card)) {
    const CardRef token = gameManager.battleActionExecutor->getTokenCardById(*tokenId);
    for (const Position& cell :
         AITactics::getBuilderPlacementPositions(aiPlayer, state, token ? token->material : std::nullopt))
      cells.insert(cell);
  }
  if (cells.empty()) return std::nullopt;

  const std::vector<UnitRef> enemies = view.visibleEnemyUnits();
  if (enemies.empty()) {
    const std::vector<UnitRef> ownUnits = view.ownUnits();
    // With no enemy in sight the structure goes to the first cell beside the castle, or to the
    // first cell at all if there is no castle or no room beside it.
    if (const UnitRef castle = spellOwnCastleOf(view, ownUnits)) {
      const auto beside = std::find_if(cells.begin(), cells.end(),
                                       [&](const Position& cell) { return cell.isAdjacentTo(castle->position); });
      if (beside != cells.end()) return *beside;
    }
    return *cells.begin();
  }
  return bestSpellCell(cells, [&](const Position& cell) {
    const int distance = *spellNearestEnemyDistance(cell, enemies);
    // The best distance is 2 with 8 points, then 3 with 7 and 4 with 6; closer than 2 gives 3 and
    // farther than 4 gives 1. An own fighter beside the cell adds 2 once, so a far cell with
    // support scores 3, as much as an unsupported one right by an enemy.
    int score = distance < 2 ? 3 : distance <= 4 ? 10 - distance : 1;
    if (spellOwnFightersAround(view, cell, size) > 0) score += 2;
    return score;
  });
}

// Considers every cell the side sees as open, wherever it lies, except the tile types listed
// below. An upgrade on the tile does not rule it out.
std::optional<Position> AIController::_selectFireTotemPlacement(const GameState& state) const {
  const AIBoardView view(state, aiPlayer);
  const int size = view.boardSize();
  PositionSet cells;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const Position cell{row, col};
      const Tile* tile = state.getTile(cell);
      if (tile == nullptr || !spellCellOpen(view, cell)) continue;
      switch (tile->type) {
        case TileType::river:
        case TileType::ocean:
        case TileType::riverOcean:
        case TileType::water:
        case TileType::bridge:
        case TileType::blocked:
          // Inside the switch this continues the column loop, so the cell is skipped and not only
          // the switch left.
          continue;
        default:
          cells.insert(cell);
      }
    }
  }
  if (cells.empty()) return std::nullopt;
  const std::vector<UnitRef> enemies = view.visibleEnemyUnits();
  if (enemies.empty()) return *cells.begin();
  return bestSpellCell(cells, [&](const Position& cell) {
    // Each enemy on a neighbouring cell gives 5, and 3 more are added once if the nearest enemy is
    // within 1 to 3. Two neighbouring enemies make 5 + 5 + 3 = 13. There is no minimum score, so
    // an open cell is returned even if it scores 0.
    int score = 0;
    for (const Position& next : cell.allNeighbors()) {
      if (!spellCellOnBoard(next, size)) continue;
      const UnitSnapshot unit = view.unitSeenAt(next);
      if (unit != nullptr && unit->owner != aiPlayer) score += 5;
    }
    const int distance = *spellNearestEnemyDistance(cell, enemies);
    if (distance >= 1 && distance <= 3) score += 3;
    return score;
  });
}

std::optional<Position> AIController::_selectMeteorTarget(const CardModel& card) const {
  // Needed because the search below falls back to the first effect, which an empty list does not
  // have.
  if (card.effects.empty()) return std::nullopt;
  const auto found = std::find_if(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.effect == EffectKeyword::damageTileArea;
  });
  const CardEffect& effect = found != card.effects.end() ? *found : card.effects.front();
  // The fallback is used when the map is missing, is not an object, lacks the key or holds
  // something other than a number, so a card only has to list the values that differ.
  const auto mapInt = [&effect](const char* key, std::int64_t fallback) {
    if (!effect.valueMap || !effect.valueMap->is_object()) return fallback;
    const auto entry = effect.valueMap->find(key);
    return entry != effect.valueMap->end() && entry->is_number() ? entry->get<std::int64_t>() : fallback;
  };
  // The unit in the centre takes the effect's value plus the crush damage. A value of 4 with crush
  // damage 2 gives 6; without either entry it is 3, with a splash of 1.
  const std::int64_t centre = effect.effectiveIntValue().value_or(3) + mapInt("crush_damage", 0);
  const std::int64_t splash = mapInt("splash_damage", 1);

  const GameState& state = _state();
  const AIBoardView view(state, aiPlayer);
  const int size = view.boardSize();
  std::optional<Position> best;
  // Starts at 0 and is beaten only by a higher score, so a cell that scores 0 or less never
  // becomes the best and the position stays unset.
  std::int64_t bestScore = 0;
  for (const Position& cell : state.getVisiblePositions(aiPlayer)) {
    std::int64_t score = 0;
    if (const UnitSnapshot unit = view.unitSeenAt(cell)) {
      if (unit->owner == aiPlayer) {
        score -= 8;
      } else {
        // Damage counts up to 3 points beyond the target's HP, so overkill is worth little. With a
        // centre of 6, an enemy at 2 HP gives 5 plus 3 for the kill, one at 10 HP gives 6. The
        // inner maximum keeps the upper bound from falling below 0, which std::clamp does not
        // permit.
        score += std::clamp<std::int64_t>(centre, 0, std::max<std::int64_t>(0, unit->hp + 3));
        if (centre >= unit->hp) score += 3;
        if (unit->category == UnitCategory::champion) score += 5;
      }
    }
    for (const Position& next : cell.allNeighbors()) {
      if (!spellCellOnBoard(next, size)) continue;
      const UnitSnapshot unit = view.unitSeenAt(next);
      if (unit == nullptr) continue;
      if (unit->owner == aiPlayer) {
        score -= 2;
      } else {
        // Splash has no overkill margin: a splash of 1 on an enemy with 1 HP gives 1 point plus 2
        // for the kill. An own unit in the ring costs 2, against 8 in the centre.
        score += std::clamp<std::int64_t>(splash, 0, std::max(0, unit->hp));
        if (splash >= unit->hp) score += 2;
      }
    }
    const Tile* tile = state.getTile(cell);
    if (tile != nullptr && tile->upgrade && tile->upgrade->owner != aiPlayer) score += 1;
    if (score > bestScore) {
      best = cell;
      bestScore = score;
    }
  }
  const std::string where = best ? best->toString() : std::string("null");
  // With a centre of 3 and nothing else around, an enemy with 4 HP scores 3 and the spell is held,
  // while one with 3 HP scores 3 + 3 = 6 and is hit.
  if (bestScore >= kSpellMeteorThreshold) {
    _log(fmt::format("  -> Best meteor target: {} (score: {})", where, bestScore));
    return best;
  }
  _log(fmt::format("  -> Best meteor score {} at {} — below threshold 5, holding", bestScore, where));
  return std::nullopt;
}

// --- Sockets --------------------------------------------------------------------------------------------

std::optional<AIController::SpellSocketTarget> AIController::_selectZephynSocketTarget(bool faceUpOnly) const {
  // Looks only at the opponent's slots. With faceUpOnly set, face-down cards are skipped as if the
  // slot were empty; equal scores leave the lower slot in place.
  const GameState& state = _state();
  const Player opponent = opponentOf(aiPlayer);
  const PlayerState& other = state.getPlayerState(opponent);
  std::optional<SpellSocketTarget> best;
  int bestScore = 0;
  for (int slot = 0; slot < kSocketSlotCount; ++slot) {
    const PlayerState::SocketSlot& socket = other.socketSlots[static_cast<std::size_t>(slot)];
    if (socket == nullptr || (faceUpOnly && !socket->isFaceUp)) continue;
    const int score = spellOpponentSocketValue(*socket, state.turnNumber);
    _log(fmt::format("  Socket target candidate: slot {} {} score={}", slot, spellOpponentSocketName(*socket), score));
    if (!best || score > bestScore) {
      best = SpellSocketTarget{opponent, slot};
      bestScore = score;
    }
  }
  if (!best) _log("  No opponent sockets to target");
  return best;
}

std::optional<std::pair<AIController::SpellSocketTarget, AIController::SpellSocketTarget>>
AIController::_selectDualZephynSocketTargets() const {
  struct Candidate {
    Player owner;
    int score;
    int slotIndex;
  };
  const GameState& state = _state();
  const Player opponent = opponentOf(aiPlayer);
  std::vector<Candidate> candidates;
  const PlayerState& other = state.getPlayerState(opponent);
  for (int slot = 0; slot < kSocketSlotCount; ++slot) {
    const PlayerState::SocketSlot& socket = other.socketSlots[static_cast<std::size_t>(slot)];
    if (socket == nullptr) continue;
    // The bonus outweighs every own score: the weakest opponent card gets 40 + 200 = 240, the
    // strongest own one 100. Own slots are therefore used only when the opponent has fewer than
    // two filled ones.
    const int score = spellOpponentSocketValue(*socket, state.turnNumber) + kSpellDualSocketOpponentBonus;
    _log(fmt::format("  Dual socket candidate: opponent slot {} {} score={}", slot, spellOpponentSocketName(*socket),
                     score));
    candidates.push_back(Candidate{opponent, score, slot});
  }
  const PlayerState& own = state.getPlayerState(aiPlayer);
  for (int slot = 0; slot < kSocketSlotCount; ++slot) {
    const PlayerState::SocketSlot& socket = own.socketSlots[static_cast<std::size_t>(slot)];
    if (socket == nullptr) continue;
    // Own cards are scored by their real state, even face-down, because the side knows what it has
    // put there.
    const int score = spellSocketValue(*socket, state.turnNumber);
    _log(fmt::format("  Dual socket candidate: own slot {} {} score={}", slot, socket->card->name, score));
    candidates.push_back(Candidate{aiPlayer, score, slot});
  }
  if (candidates.size() < 2) {
    _log(fmt::format("  Not enough sockets to target (need 2, found {})", candidates.size()));
    return std::nullopt;
  }
  // Being stable, the sort leaves equal scores of one side in slot order, so the lower slot comes
  // first.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return std::pair{SpellSocketTarget{candidates[0].owner, candidates[0].slotIndex},
                   SpellSocketTarget{candidates[1].owner, candidates[1].slotIndex}};
}

// --- Swaps ------------------------------------------------------------------------------------------------

std::optional<std::pair<UnitRef, UnitRef>> AIController::_selectSwapTargets() const {
  // Scores every pairing of an own unit with a visible enemy, champions and structures left out,
  // and returns the best as own unit first, enemy second. The caller relies on that order.
  const AIBoardView view(_state(), aiPlayer);
  const std::vector<UnitRef> ownUnits = view.ownUnits();
  const std::vector<UnitRef> visibleEnemies = view.visibleEnemyUnits();
  // The side counts the units it knows of: its own and those in its sight.
  std::vector<UnitRef> own;
  std::vector<UnitRef> enemies;
  for (const UnitRef& unit : ownUnits)
    if (spellSwappable(*unit)) own.push_back(unit);
  for (const UnitRef& unit : visibleEnemies)
    if (spellSwappable(*unit)) enemies.push_back(unit);
  const std::size_t count = own.size() + enemies.size();
  if (count < 2) {
    _log(fmt::format("  Swap: Not enough valid units ({})", count));
    return std::nullopt;
  }
  // The count above may be reached by one side alone, so it does not replace this test.
  if (own.empty() || enemies.empty()) {
    _log("  Swap: Need at least 1 visible enemy and 1 AI unit");
    return std::nullopt;
  }

  // Searched among all own units, since the filtered list no longer holds champions.
  const auto ownChampion = std::find_if(ownUnits.begin(), ownUnits.end(),
                                        [](const UnitRef& unit) { return unit->category == UnitCategory::champion; });
  // The enemy champion where the side sees it, else where it last saw it.
  const UnitSnapshot enemyChampion = view.enemyChampion();
  std::optional<std::pair<UnitRef, UnitRef>> best;
  int bestScore = 0;
  for (const UnitRef& mine : own) {
    for (const UnitRef& theirs : enemies) {
      int score = 0;
      if (enemyChampion != nullptr) {
        // After the swap the own unit stands where the enemy stood. If that is closer to the enemy
        // champion, each step gained gives 15: from distance 6 to 2 is 60. A loss of ground costs
        // nothing.
        const int from = mine->position.distanceTo(enemyChampion->position);
        const int to = theirs->position.distanceTo(enemyChampion->position);
        if (to < from) score = (from - to) * 15;
      }
      if (ownChampion != ownUnits.end()) {
        // The same measure around the own champion: an enemy closer to it than the own unit is
        // moved away by the swap. An enemy at distance 1 and an own unit at 4 add 3 * 12 = 36.
        const int from = mine->position.distanceTo((*ownChampion)->position);
        const int to = theirs->position.distanceTo((*ownChampion)->position);
        if (to < from) score += (from - to) * 12;
      }
      const int theirThreat = spellTargetThreat(*theirs);
      score += 3 * theirThreat;
      // Keeps the spell from being spent on two minor units: threats of 2 and 2 without any gain
      // in distance end at 6 - 20 = -14.
      if (spellTargetThreat(*mine) < 3 && theirThreat < 3) score -= 20;
      _log(fmt::format("  Swap candidate: {} <-> {} score={}", mine->card->name, theirs->card->name, score));
      if (score > bestScore) {
        best = std::pair{mine, theirs};
        bestScore = score;
      }
    }
  }
  // With no gain in distance, an enemy of threat 3 gives 9 and is held back, while threat 4 gives
  // 12 and passes.
  if (best && bestScore >= kSpellSwapThreshold) return best;
  _log(fmt::format("  Swap: Best score {} below threshold 10 — not worth casting", bestScore));
  return std::nullopt;
}

}  // namespace zv
