// The fingerprint of a match: every input, in one place. A field that the rules read or write and
// that lives in the match goes here, in the function of the record that holds it; a field left out
// says why. The hasher takes numbers by value and text by bytes, so the fingerprint is the same
// on every machine and with every compiler.

#include "game/game_state.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/hash/stable_hasher.h"
#include "game/fingerprint_cross_check.h"

namespace zv {
namespace {

// A field added to one of these records changes its size, and the build stops here until the field
// is hashed below (or its leaving out is written down) and the size updated. The sizes are those of
// libstdc++ on 64-bit targets; elsewhere the guard is off.
#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(UnitOnBoard) == 600,
              "UnitOnBoard changed: update the fingerprint's unit inputs and UnitHashInputs");
static_assert(sizeof(UnitBonus) == 328, "UnitBonus changed: update the fingerprint's unit inputs");
static_assert(sizeof(BuffDebuffInstance) == 1024, "BuffDebuffInstance changed: update the fingerprint's buff inputs");
static_assert(sizeof(ShieldInstance) == 440, "ShieldInstance changed: update the fingerprint's shield inputs");
static_assert(sizeof(EquippedItem) == 40, "EquippedItem changed: update the fingerprint's item inputs");
static_assert(sizeof(Tile) == 160, "Tile changed: update the fingerprint's tile inputs");
static_assert(sizeof(TileTrap) == 216, "TileTrap changed: update the fingerprint's trap inputs");
static_assert(sizeof(TileUpgrade) == 48, "TileUpgrade changed: update the fingerprint's tile inputs");
static_assert(sizeof(PlayerState) == 344, "PlayerState changed: update the fingerprint's side inputs");
static_assert(sizeof(SocketedCard) == 72, "SocketedCard changed: update the fingerprint's socket inputs");
static_assert(sizeof(MatchContext) == 432, "MatchContext changed: update the fingerprint's context inputs");
static_assert(sizeof(GameState) == 3376, "GameState changed: update GameState::fingerprint");
#endif

// Section marks keep two neighbouring lists from hashing alike when an entry moves between them.
enum class Mark : std::uint64_t {
  context = 0xC0,
  player,
  socket,
  board,
  tile,
  trap,
  unit,
  bonusGroups,
  item,
  buff,
  shield,
  registry,
  vision,
  memory,
};

void add(StableHasher& h, Mark mark) { h.add(static_cast<std::uint64_t>(mark)); }

template <typename Enum>
void addEnum(StableHasher& h, Enum value) {
  h.add(static_cast<std::int64_t>(value));
}

template <typename Enum>
void addEnum(StableHasher& h, const std::optional<Enum>& value) {
  h.add(value.has_value());
  if (value) addEnum(h, *value);
}

void add(StableHasher& h, const std::vector<std::string>& texts) {
  h.add(static_cast<std::uint64_t>(texts.size()));
  for (const std::string& text : texts) h.add(text);
}

void add(StableHasher& h, const std::optional<std::vector<std::string>>& texts) {
  h.add(texts.has_value());
  if (texts) add(h, *texts);
}

void add(StableHasher& h, const StatMap& map) {
  h.add(static_cast<std::uint64_t>(map.size()));
  for (const auto& [key, value] : map) h.add(key).add(value);
}

void add(StableHasher& h, const Position& cell) { h.addPair(cell.row, cell.col); }

// Board cells fit in 16 bits a coordinate: four to a word.
std::uint64_t packed(const Position& cell) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(cell.row)) << 16 | static_cast<std::uint16_t>(cell.col);
}

// Words gathered into runs of a fixed length, each run handed to the hasher at once; `flush` hands
// over the rest one by one.
class WordRuns {
 public:
  explicit WordRuns(StableHasher& h) : _h(h) {}
  WordRuns(const WordRuns&) = delete;
  WordRuns& operator=(const WordRuns&) = delete;
  ~WordRuns() = default;

  void add(std::uint64_t word) {
    _run[_count++] = word;
    if (_count == _run.size()) {
      _h.addWords(_run);
      _count = 0;
    }
  }
  void flush() {
    for (std::size_t i = 0; i < _count; ++i) _h.add(_run[i]);
    _count = 0;
  }

 private:
  StableHasher& _h;
  // Only the first `_count` words are ever read.
  std::array<std::uint64_t, 16> _run;
  std::size_t _count = 0;
};

// The count, then the cells two to a word, the last one alone when the count is odd.
void add(StableHasher& h, const PositionSet& cells) {
  const Position* cell = cells.values_container().data();
  const std::size_t count = cells.size();
  h.add(static_cast<std::uint64_t>(count));
  h.addEach(count / 2, [cell](std::size_t pair) { return packed(cell[2 * pair]) << 32 | packed(cell[2 * pair + 1]); });
  if (count % 2 != 0) h.add(packed(cell[count - 1]));
}

// Cards are read-only data shared by every match: their id stands for them.
void add(StableHasher& h, const CardRef& card) {
  h.add(card != nullptr);
  if (card) h.add(card->id);
}

void add(StableHasher& h, const std::vector<CardRef>& cards) {
  h.add(static_cast<std::uint64_t>(cards.size()));
  for (const CardRef& card : cards) add(h, card);
}

void add(StableHasher& h, const Json& json) {
  addEnum(h, json.type());
  switch (json.type()) {
    case Json::value_t::object:
      h.add(static_cast<std::uint64_t>(json.size()));
      for (const auto& [key, value] : json.items()) {
        h.add(key);
        add(h, value);
      }
      break;
    case Json::value_t::array:
      h.add(static_cast<std::uint64_t>(json.size()));
      for (const Json& value : json) add(h, value);
      break;
    case Json::value_t::string:
      h.add(json.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      h.add(json.get<bool>());
      break;
    case Json::value_t::number_integer:
      h.add(json.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      h.add(json.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      h.add(json.get<double>());
      break;
    default:
      break;
  }
}

// The words of the hasher's number forms, for runs of fixed fields handed over in one go.
constexpr std::uint64_t wordOf(int value) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }
constexpr std::uint64_t wordOf(Mark mark) { return static_cast<std::uint64_t>(mark); }
// Two numbers in one word, as StableHasher::addPair takes them.
constexpr std::uint64_t pairOf(int first, int second) { return StableHasher::pairWord(first, second); }
constexpr std::uint64_t pairOf(const Position& cell) { return pairOf(cell.row, cell.col); }

// The numbers of a list in pairs, two to a word, the last one alone when the count is odd.
template <std::size_t N, std::size_t... Pair>
std::array<std::uint64_t, (N + 1) / 2> numberWords(const std::array<int, N>& numbers, std::index_sequence<Pair...>) {
  if constexpr (N % 2 == 0) {
    return {pairOf(numbers[2 * Pair], numbers[2 * Pair + 1])...};
  } else {
    return {pairOf(numbers[2 * Pair], numbers[2 * Pair + 1])..., wordOf(numbers[N - 1])};
  }
}
template <std::size_t N>
std::array<std::uint64_t, (N + 1) / 2> numberWords(const std::array<int, N>& numbers) {
  return numberWords(numbers, std::make_index_sequence<N / 2>{});
}

// Runs of words one after the other, as one run.
template <std::size_t... N>
std::array<std::uint64_t, (N + ...)> joined(const std::array<std::uint64_t, N>&... parts) {
  std::array<std::uint64_t, (N + ...)> words{};
  auto at = words.begin();
  ((at = std::copy(parts.begin(), parts.end(), at)), ...);
  return words;
}

// Which maps (or lists) of the list hold anything, as one word: a unit's maps are mostly empty.
template <typename List, std::size_t N, std::size_t... I>
std::uint64_t filledMask(const std::array<const List*, N>& lists, std::index_sequence<I...>) {
  return ((std::uint64_t{!lists[I]->empty()} << I) | ...);
}
template <typename List, std::size_t N>
std::uint64_t filledMask(const std::array<const List*, N>& lists) {
  static_assert(N <= 64);
  return filledMask(lists, std::make_index_sequence<N>{});
}

// The entries of the maps (or lists) that the mask names as filled.
template <typename List, std::size_t N>
void addFilledEntries(StableHasher& h, std::uint64_t filled, const std::array<const List*, N>& lists) {
  for (std::uint64_t rest = filled; rest != 0; rest &= rest - 1) add(h, *lists[std::countr_zero(rest)]);
}

// The mask of the filled maps (or lists), then their entries.
template <typename List, std::size_t N>
void addFilled(StableHasher& h, const std::array<const List*, N>& lists) {
  const std::uint64_t filled = filledMask(lists);
  h.add(filled);
  addFilledEntries(h, filled, lists);
}

// --- Units ----------------------------------------------------------------------------------------

void add(StableHasher& h, const CombatCondition& condition) {
  h.add(condition.targetKarma).add(condition.targetType).add(condition.targetSubtype);
  h.add(condition.targetMinHpPercent).add(condition.targetMaxHpPercent);
  h.add(condition.targetHasStatus).add(condition.targetNotStatus);
}

// Which of the optional texts are set, as one word.
template <std::size_t N, std::size_t... I>
std::uint64_t setMask(const std::array<const std::optional<std::string>*, N>& texts, std::index_sequence<I...>) {
  return ((std::uint64_t{texts[I]->has_value()} << I) | ...);
}
template <std::size_t N>
std::uint64_t setMask(const std::array<const std::optional<std::string>*, N>& texts) {
  static_assert(N <= 64);
  return setMask(texts, std::make_index_sequence<N>{});
}

// The set ones of the optional texts that the mask names.
template <std::size_t N>
void addSetTexts(StableHasher& h, std::uint64_t set, const std::array<const std::optional<std::string>*, N>& texts) {
  for (std::uint64_t rest = set; rest != 0; rest &= rest - 1) h.add(**texts[std::countr_zero(rest)]);
}

// An optional number as a pair: set or not, then the value.
std::array<int, 2> optionalNumber(const std::optional<int>& value) { return {value.has_value(), value.value_or(0)}; }

void add(StableHasher& h, const BuffDebuffInstance& buff) {
  add(h, Mark::buff);
  h.add(buff.id).add(buff.name);
  const auto [hasRemaining, remaining] = optionalNumber(buff.remainingDuration);
  const auto [hasMaxDuration, maxDuration] = optionalNumber(buff.maxDuration);
  const auto [hasMaxStacks, maxStacks] = optionalNumber(buff.maxStacks);
  const auto [hasDot, dot] = optionalNumber(buff.dotDamage);
  // Which of the optional texts are set, then the set ones.
  const std::array<const std::optional<std::string>*, 9> texts{
      &buff.description, &buff.sourceCardId, &buff.sourceName,  &buff.iconId,        &buff.dotManifest,
      &buff.applyVfxId,  &buff.tickVfxId,    &buff.expireVfxId, &buff.onExpireEffect};
  const std::uint64_t set = setMask(texts);
  h.addWords(
      joined(std::array{static_cast<std::uint64_t>(buff.type) << 48 | static_cast<std::uint64_t>(buff.category) << 32 |
                        static_cast<std::uint64_t>(buff.durationMode) << 16 | std::uint64_t{buff.canBeDispelled} << 1 |
                        std::uint64_t{buff.visibleToEnemy}},
             numberWords(std::array{buff.stacks, buff.appliedTurn, buff.appliedBattlePhase, hasRemaining, remaining,
                                    hasMaxDuration, maxDuration, hasMaxStacks, maxStacks, hasDot, dot}),
             std::array{set}));
  addSetTexts(h, set, texts);
  addFilled(h,
            std::array<const StatMap*, 3>{&buff.statModifiers, &buff.manifestAtkModifiers, &buff.manifestDefModifiers});
  addFilled(h, std::array<const std::vector<std::string>*, 2>{&buff.grantedAbilities, &buff.removedAbilities});
  h.add(buff.combatCondition.has_value());
  if (buff.combatCondition) add(h, *buff.combatCondition);
}

void add(StableHasher& h, const ShieldInstance& shield) {
  add(h, Mark::shield);
  h.add(shield.id);
  addEnum(h, shield.type);
  h.addPair(shield.currentValue, shield.maxValue);
  h.add(shield.remainingDuration);
  add(h, shield.manifestFilter);
  h.add(shield.appliedBattlePhase).add(shield.sourceCardId).add(shield.displayName);
  add(h, shield.grantedStats);
  add(h, shield.grantedManifestAtk);
  add(h, shield.grantedManifestDef);
  add(h, shield.grantedAbilities);
}

void add(StableHasher& h, const EquippedItem& item) {
  add(h, Mark::item);
  add(h, item.card);
  h.addPair(item.currentCooldown, item.remainingUses);
  h.add(item.possessedHp).add(item.killStacks);
}

// A unit: its identity, then every number, flag, map and list in one list each, the bonus records
// last in each (one block per source of bonuses, as the unit keeps them), then its records. Left
// out: `snapshotDigest`, this hash kept beside a fog copy.
void add(StableHasher& h, const UnitOnBoard& unit) {
  // A source that has given the unit nothing reads as an empty record.
  const UnitBonus& socketBonus = unit.bonuses[BonusSource::socket];
  const UnitBonus& itemBonus = unit.bonuses[BonusSource::item];
  const UnitBonus& equipmentBonus = unit.bonuses[BonusSource::equipment];
  const UnitBonus& shieldBonus = unit.bonuses[BonusSource::shield];
  const UnitBonus& buffBonus = unit.bonuses[BonusSource::buff];
  const UnitBonus& auraBonus = unit.bonuses[BonusSource::aura];
  const UnitBonus& goldScalingBonus = unit.bonuses[BonusSource::goldScaling];
  const UnitBonus& permanentBonus = unit.bonuses[BonusSource::permanent];
  add(h, Mark::unit);
  h.add(unit.instanceId);
  add(h, unit.card);
  h.addWords(
      std::array{pairOf(unit.position),
                 (static_cast<std::uint64_t>(unit.owner ? static_cast<int>(*unit.owner) + 1 : 0) << 32) |
                     (static_cast<std::uint64_t>(static_cast<int>(unit.category)) << 16) |
                     static_cast<std::uint64_t>(unit.feralBehavior ? static_cast<int>(*unit.feralBehavior) + 1 : 0)});
  h.add(unit.suit).add(unit.zodiacSign);
  // Every map, then every list, of the unit and its bonus records: which hold anything, then those.
  const std::array<const StatMap*, 21> maps{
      &unit.manifestAtk.get(), &unit.manifestDef.get(), &unit.effectiveness.get(), &unit.buildupCounters.get(),
      // Bonus records.
      &socketBonus.manifestAtk, &socketBonus.manifestDef,  //
      &itemBonus.manifestAtk, &itemBonus.manifestDef, &itemBonus.effectiveness, &equipmentBonus.manifestAtk,
      &equipmentBonus.manifestDef, &equipmentBonus.effectiveness, &shieldBonus.manifestAtk,
      &shieldBonus.manifestDef,                        //
      &buffBonus.manifestAtk, &buffBonus.manifestDef,  //
      &auraBonus.manifestAtk, &goldScalingBonus.manifestAtk, &auraBonus.manifestDef, &permanentBonus.manifestAtk,
      &permanentBonus.manifestDef};
  const std::array<const std::vector<std::string>*, 8> lists{
      &unit.basicAttackManifests.get(), &unit.statuses.get(),
      // Bonus records.
      &socketBonus.grantedAbilities, &itemBonus.grantedAbilities, &equipmentBonus.grantedAbilities,
      &shieldBonus.grantedAbilities, &buffBonus.grantedAbilities, &buffBonus.removedAbilities};
  const std::uint64_t filledMaps = filledMask(maps);
  h.addWords(joined(
      std::array{std::uint64_t{unit.hasMoved} | std::uint64_t{unit.hasAttacked} << 1 |
                 std::uint64_t{unit.isTapped} << 2 | std::uint64_t{unit.blocksMovement} << 3 |
                 std::uint64_t{unit.blocksVision} << 4},
      numberWords(std::array{unit.zIndex, unit.hp, unit.speed, unit.move, unit.attackRange, unit.visionRange, unit.atk,
                             unit.def, unit.level, unit.exp, unit.extraAttacks, unit.width, unit.height,
                             // Bonus records: continuous sockets, items, equipment, shields, buffs, auras,
                             // permanent, each with the numbers its source fills (no source fills the others).
                             socketBonus.atk, socketBonus.def, socketBonus.vision, socketBonus.move,
                             socketBonus.speed,  //
                             itemBonus.atk, itemBonus.def, itemBonus.speed, itemBonus.move, itemBonus.vision,
                             itemBonus.stealthVision, itemBonus.invisibilityVision,  //
                             equipmentBonus.hp, equipmentBonus.atk, equipmentBonus.def, equipmentBonus.speed,
                             equipmentBonus.move, equipmentBonus.vision,  //
                             shieldBonus.atk, shieldBonus.def, shieldBonus.speed, shieldBonus.move, shieldBonus.vision,
                             shieldBonus.stealthVision,
                             shieldBonus.invisibilityVision,  //
                             buffBonus.atk, buffBonus.def, buffBonus.speed, buffBonus.move, buffBonus.vision,
                             buffBonus.stealthVision, buffBonus.invisibilityVision,  //
                             auraBonus.heal, auraBonus.damageReduction,              //
                             permanentBonus.atk, permanentBonus.def, permanentBonus.hp, permanentBonus.speed,
                             permanentBonus.move}),
      std::array{wordOf(Mark::bonusGroups), filledMaps}));
  addFilledEntries(h, filledMaps, maps);
  addFilled(h, lists);
  h.add(static_cast<std::uint64_t>(unit.equippedItems.size()) | static_cast<std::uint64_t>(unit.buffs.size()) << 16 |
        static_cast<std::uint64_t>(unit.debuffs.size()) << 32 | static_cast<std::uint64_t>(unit.shields.size()) << 48);
  for (const auto& [slot, item] : unit.equippedItems) {
    h.add(slot);
    add(h, item);
  }
  for (const BuffDebuffInstance& buff : unit.buffs) add(h, buff);
  for (const BuffDebuffInstance& debuff : unit.debuffs) add(h, debuff);
  for (const ShieldInstance& shield : unit.shields) add(h, shield);
}

std::uint64_t hashOf(const UnitOnBoard& unit) {
  StableHasher own;
  add(own, unit);
  return own.finish();
}

std::atomic<bool>& fingerprintCrossCheckFlag() {
  static std::atomic<bool> enabled{false};
  return enabled;
}

}  // namespace

// Every input of a unit's hash that the unit holds by value: the numbers, flags and enums, the card
// (by identity: cards are never changed, and the record keeps the card alive so no other card can
// take its address), and the write stamps of every shared map, list and bonus record. Texts and the
// equipped items are kept beside it.
struct UnitHashInputs {
  static constexpr std::size_t kStamps = 17;
  static constexpr std::size_t kNumbers = 19;

  std::array<std::uint64_t, kStamps> stamps;
  std::uint64_t card;
  std::array<std::int32_t, kNumbers> numbers;

  // Hands each write stamp to `stamp(index, value)` and each number to `number(index, value)`, in
  // one fixed order: the one list both taking the inputs and checking them walk.
  template <typename Stamp, typename Number>
  static void visit(const UnitOnBoard& unit, const Stamp& stamp, const Number& number) {
    stamp(0, unit.manifestAtk.stamp());
    stamp(1, unit.manifestDef.stamp());
    stamp(2, unit.effectiveness.stamp());
    stamp(3, unit.buildupCounters.stamp());
    stamp(4, unit.basicAttackManifests.stamp());
    stamp(5, unit.statuses.stamp());
    stamp(6, unit.shields.stamp());
    stamp(7, unit.buffs.stamp());
    stamp(8, unit.debuffs.stamp());
    stamp(9, unit.bonuses.stamp(BonusSource::socket));
    stamp(10, unit.bonuses.stamp(BonusSource::item));
    stamp(11, unit.bonuses.stamp(BonusSource::equipment));
    stamp(12, unit.bonuses.stamp(BonusSource::shield));
    stamp(13, unit.bonuses.stamp(BonusSource::buff));
    stamp(14, unit.bonuses.stamp(BonusSource::permanent));
    stamp(15, unit.bonuses.stamp(BonusSource::aura));
    stamp(16, unit.bonuses.stamp(BonusSource::goldScaling));
    number(0, unit.position.row);
    number(1, unit.position.col);
    number(2, unit.owner ? static_cast<int>(*unit.owner) + 1 : 0);
    number(3, static_cast<int>(unit.category));
    number(4, unit.feralBehavior ? static_cast<int>(*unit.feralBehavior) + 1 : 0);
    number(5, int{unit.hasMoved} | int{unit.hasAttacked} << 1 | int{unit.isTapped} << 2 |
                  int{unit.blocksMovement} << 3 | int{unit.blocksVision} << 4);
    number(6, unit.zIndex);
    number(7, unit.hp);
    number(8, unit.speed);
    number(9, unit.move);
    number(10, unit.attackRange);
    number(11, unit.visionRange);
    number(12, unit.atk);
    number(13, unit.def);
    number(14, unit.level);
    number(15, unit.exp);
    number(16, unit.extraAttacks);
    number(17, unit.width);
    number(18, unit.height);
  }

  static std::uint64_t cardOf(const UnitOnBoard& unit) { return reinterpret_cast<std::uintptr_t>(unit.card.get()); }

  explicit UnitHashInputs(const UnitOnBoard& unit) : card(cardOf(unit)) {
    visit(
        unit, [this](std::size_t i, std::uint64_t value) { stamps[i] = value; },
        [this](std::size_t i, std::int32_t value) { numbers[i] = value; });
  }

  // Whether the unit still holds these inputs. Read straight from the unit, field by field without
  // an early exit: the inputs nearly always hold, and no copy of them is made to compare.
  bool heldBy(const UnitOnBoard& unit) const {
    std::uint64_t differ = card ^ cardOf(unit);
    std::uint32_t numbersDiffer = 0;
    visit(
        unit, [this, &differ](std::size_t i, std::uint64_t value) { differ |= stamps[i] ^ value; },
        [this, &numbersDiffer](std::size_t i, std::int32_t value) {
          numbersDiffer |= static_cast<std::uint32_t>(numbers[i] ^ value);
        });
    return (differ | numbersDiffer) == 0;
  }
};

// A unit's hash and every input it was taken from.
struct UnitHashRecord {
  UnitHashRecord(std::uint64_t hash, const UnitOnBoard& unit)
      : hash(hash),
        inputs(unit),
        instanceId(unit.instanceId),
        suit(unit.suit),
        zodiacSign(unit.zodiacSign),
        card(unit.card),
        items(unit.equippedItems.values_container()) {}

  // Whether the unit still holds every input the hash was taken from.
  bool holdsFor(const UnitOnBoard& unit) const {
    return inputs.heldBy(unit) && instanceId == unit.instanceId && suit == unit.suit && zodiacSign == unit.zodiacSign &&
           items == unit.equippedItems.values_container();
  }

  std::uint64_t hash;
  UnitHashInputs inputs;
  std::string instanceId;
  std::optional<std::string> suit;
  std::optional<std::string> zodiacSign;
  CardRef card;
  EquippedItems::values_container_type items;
};

void setFingerprintCrossCheck(bool enabled) { fingerprintCrossCheckFlag().store(enabled); }

bool fingerprintCrossCheckEnabled() { return fingerprintCrossCheckFlag().load(); }

namespace {

// How a fingerprint treats the hashes kept beside units: ignores them (another thread holds the
// state's guard), uses and keeps them, or also checks each one it uses against a fresh hash.
enum class KeptHashes { unused, kept, checked };

[[noreturn]] void throwStale(const UnitOnBoard& unit, const char* what) {
  throw std::logic_error("Fingerprint cross-check failed: the " + std::string(what) + " of unit " + unit.instanceId +
                         " differs from its fresh hash");
}

// Each unit's own hash. A side's champion and castle are hashed with the side and again in the
// registry while they stand: their hashes are remembered for that second time. Every other unit
// comes once (the registry holds each unit once; fog copies keep their own digest). The value
// depends only on the unit's content, never on which objects are shared or which hashes were kept.
class UnitHashes {
 public:
  explicit UnitHashes(KeptHashes kept) : _kept(kept) {}

  // A side's champion or castle: remembered for the registry.
  void addSideUnit(StableHasher& h, const UnitOnBoard* unit) {
    h.add(unit != nullptr);
    if (unit == nullptr) return;
    const std::uint64_t hash = keptHashOf(*unit);
    if (_sideUnitCount < _sideUnits.size()) _sideUnits[_sideUnitCount++] = {unit, hash};
    h.add(hash);
  }

  // A unit of the registry.
  void add(StableHasher& h, const UnitOnBoard* unit) {
    h.add(unit != nullptr);
    if (unit) h.add(of(*unit));
  }

  // A fog copy, never changed once taken: its hash is kept beside it for the next fingerprint.
  void addSnapshot(StableHasher& h, const UnitOnBoard* copy) const {
    h.add(copy != nullptr);
    if (copy == nullptr) return;
    std::uint64_t hash = copy->snapshotDigest.get();
    if (hash == 0) {
      hash = hashOf(*copy);
      copy->snapshotDigest.set(hash);
    } else if (_kept == KeptHashes::checked && hash != hashOf(*copy)) {
      throwStale(*copy, "kept hash of the fog copy");
    }
    h.add(hash);
  }

 private:
  struct Slot {
    const UnitOnBoard* unit = nullptr;
    std::uint64_t hash = 0;
  };

  std::uint64_t of(const UnitOnBoard& unit) const {
    for (std::size_t i = 0; i < _sideUnitCount; ++i)
      if (_sideUnits[i].unit == &unit) return _sideUnits[i].hash;
    return keptHashOf(unit);
  }

  // The hash kept beside the unit while the unit holds every input it was taken from, else a fresh
  // one, kept for the next fingerprint.
  std::uint64_t keptHashOf(const UnitOnBoard& unit) const {
    if (_kept == KeptHashes::unused) return hashOf(unit);
    const UnitHashRecord* record = unit.keptHash.get();
    if (record != nullptr && record->holdsFor(unit)) {
      if (_kept == KeptHashes::checked && record->hash != hashOf(unit)) throwStale(unit, "kept hash");
      return record->hash;
    }
    const std::uint64_t hash = hashOf(unit);
    unit.keptHash.keep(std::make_shared<const UnitHashRecord>(hash, unit));
    return hash;
  }

  KeptHashes _kept;
  // Both sides' champions and castles.
  std::array<Slot, 4> _sideUnits{};
  std::size_t _sideUnitCount = 0;
};

// --- Board ----------------------------------------------------------------------------------------

void add(StableHasher& h, const TileTrap& trap) {
  add(h, Mark::trap);
  h.add(trap.id).add(trap.cardId).add(trap.cardName);
  addEnum(h, trap.owner);
  addEnum(h, trap.trapType);
  h.add(static_cast<std::uint64_t>(trap.triggerTypes.size()));
  for (const TrapTriggerType trigger : trap.triggerTypes) addEnum(h, trigger);
  addEnum(h, trap.targetMode);
  h.add(trap.allowedTileTypes.has_value());
  if (trap.allowedTileTypes) {
    h.add(static_cast<std::uint64_t>(trap.allowedTileTypes->size()));
    for (const TileType type : *trap.allowedTileTypes) addEnum(h, type);
  }
  h.add(trap.isRevealed).add(trap.placedTurn).add(trap.persistsAfterTrigger);
  h.add(static_cast<std::uint64_t>(trap.effects.size()));
  for (const Json& effect : trap.effects) add(h, effect);
  h.add(trap.cost);
}

// Left out: `isHighlighted` (the developer readout's marking) and `artVariant` (which picture the
// board draws); no rule reads either.
// Its first word, which is all of a tile without effects, upgrade or traps.
std::uint64_t firstWord(const Tile& tile) {
  return packed(tile.position) << 32 | static_cast<std::uint64_t>(tile.type) << 24 |
         static_cast<std::uint64_t>(!tile.effects.empty()) << 17 |
         static_cast<std::uint64_t>(tile.upgrade.has_value()) << 16 | std::min<std::size_t>(tile.traps.size(), 0xFFFF);
}

bool isPlain(const Tile& tile) { return tile.effects.empty() && !tile.upgrade && tile.traps.empty(); }

void add(StableHasher& h, const Tile& tile) {
  h.add(firstWord(tile));
  if (!tile.effects.empty()) add(h, tile.effects);
  if (tile.upgrade) {
    h.add(tile.upgrade->type);
    addEnum(h, tile.upgrade->owner);
    h.addPair(tile.upgrade->hp, tile.upgrade->maxHp);
  }
  for (const TileTrap& trap : tile.traps) add(h, trap);
}

}  // namespace

// The words of the board's cells as the fingerprint takes them, for tiles of one write stamp.
struct KeptBoardWords {
  std::uint64_t stamp = 0;
  // Every tile's first word, in the tiles' order.
  std::vector<std::uint64_t> words;
  // The places in that order of the tiles hashed in full: those with effects, an upgrade or traps.
  std::vector<std::uint32_t> fullTiles;

  bool sameWords(const KeptBoardWords& other) const { return words == other.words && fullTiles == other.fullTiles; }
};

namespace {

std::shared_ptr<const KeptBoardWords> boardWordsOf(const TileMap& tiles, std::uint64_t stamp) {
  auto kept = std::make_shared<KeptBoardWords>();
  kept->stamp = stamp;
  kept->words.reserve(tiles.size());
  for (const auto& [cell, tile] : tiles) {
    if (!isPlain(tile)) kept->fullTiles.push_back(static_cast<std::uint32_t>(kept->words.size()));
    kept->words.push_back(firstWord(tile));
  }
  return kept;
}

// The cells in their order: the plain ones' words go over in runs, the others in full.
void addTiles(StableHasher& h, const TileMap& tiles) {
  WordRuns runs(h);
  for (const auto& [cell, tile] : tiles) {
    if (isPlain(tile)) {
      runs.add(firstWord(tile));
    } else {
      runs.flush();
      add(h, tile);
    }
  }
  runs.flush();
}

// The same words, the plain cells' read from what was kept for these tiles.
void addTiles(StableHasher& h, const TileMap& tiles, const KeptBoardWords& kept) {
  const auto& entries = tiles.values_container();
  std::size_t next = 0;
  const auto addPlainUpTo = [&h, &kept, &next](std::size_t end) {
    h.addWords(kept.words.data() + next, end - next);
    next = end;
  };
  for (const std::uint32_t full : kept.fullTiles) {
    addPlainUpTo(full);
    add(h, entries[full].second);
    next = full + 1;
  }
  addPlainUpTo(entries.size());
}

// --- Sides ----------------------------------------------------------------------------------------

void add(StableHasher& h, const SocketedCard& socket) {
  add(h, Mark::socket);
  h.add(socket.instanceId);
  add(h, socket.card);
  addEnum(h, socket.owner);
  h.addPair(socket.slotIndex, socket.socketedOnTurn);
  h.add(socket.isInCooldown).add(socket.isFaceUp).add(socket.isEnabled);
  h.add(socket.triggersThisTurn).add(socket.hasUsedIgnitionThisTurn);
}

// Left out: the observers (`onGoldChanged` and the game state as listener), which are wiring; and,
// unless `withName`, the display name, which the rules only write into texts and which each
// machine of a networked match may know otherwise.
void add(StableHasher& h, const PlayerState& side, UnitHashes& units, bool withName) {
  add(h, Mark::player);
  addEnum(h, side.player);
  if (withName) h.add(side.name);
  add(h, side.championCard);
  add(h, side.castleCard);
  add(h, side.deck);
  add(h, side.hand);
  add(h, side.scrapPile);
  // A champion or castle that fell has left the registry but still counts.
  units.addSideUnit(h, side.championUnit.get());
  units.addSideUnit(h, side.castleUnit.get());
  add(h, side.relicCard);
  h.addPair(side.flow, side.maxFlow).addPair(side.startingFlowBonus, side.cardsDrawnThisTurn);
  h.add(side.isFirstTurn).add(side.hasUsedMulligan);
  for (const PlayerState::SocketSlot& slot : side.socketSlots) {
    h.add(slot != nullptr);
    if (slot) add(h, *slot);
  }
  h.add(side.gold());
}

// --- The context ----------------------------------------------------------------------------------

// Left out: the log sink and the scheduler, which are where the match writes and runs, not what
// it is.
// The generators that a computer opponent draws its choices from.
bool isComputerGenerator(std::string_view purpose) {
  return purpose == MatchGenerators::kAiPlayer1Purpose || purpose == MatchGenerators::kAiPlayer2Purpose;
}

void add(StableHasher& h, const MatchContext& context, bool withComputerGenerators) {
  add(h, Mark::context);
  h.add(context.seed());
  context.generators().forEach([&h, withComputerGenerators](std::string_view purpose, const Random& random) {
    if (!withComputerGenerators && isComputerGenerator(purpose)) return;
    h.add(random.seed());
    for (const std::uint64_t word : random.stateWords()) h.add(word);
  });
  h.add(context.ids().count());
}

}  // namespace

// Left out: `actionLog`, the player-facing log that the screens attach and read from one side's
// point of view; `messages`, lines no rule reads, some of them one machine's own prompts to its
// player ("Now place your Castle"), so that two machines of one match could never agree; and
// `_sightMemo`, which only saves the vision update work.
std::uint64_t GameState::fingerprint() const { return _fingerprint(true); }

std::uint64_t GameState::sharedFingerprint() const { return _fingerprint(false); }

std::uint64_t GameState::_fingerprint(bool whole) const {
  StableHasher h;
  const KeptHashGuard::Scope guard(_keptHashGuard);
  const KeptHashes kept = !guard.held()                                                 ? KeptHashes::unused
                          : fingerprintCrossCheckFlag().load(std::memory_order_relaxed) ? KeptHashes::checked
                                                                                        : KeptHashes::kept;
  UnitHashes units(kept);
  add(h, _context, whole);

  add(h, player1, units, whole);
  add(h, player2, units, whole);
  // In the set-up both sides place at once, each machine with its own side as the one to play:
  // whose turn it is starts to count with the first turn.
  if (phase != GamePhase::setup) addEnum(h, currentPlayer);
  h.add(noCastle);
  add(h, championEquipmentMods);
  add(h, championEquipmentAbilities);
  addEnum(h, championEquipmentPlayer);
  addEnum(h, phase);
  h.add(turnNumber);

  add(h, Mark::board);
  h.addPair(boardWidth, boardHeight);
  h.add(static_cast<std::uint64_t>(tiles.size()));
  // The board's words are kept for the tiles as last written: most matches seldom change a tile.
  const std::uint64_t tilesStamp = tiles.stamp();
  if (kept == KeptHashes::unused || tilesStamp == 0) {
    addTiles(h, tiles);
  } else {
    const KeptBoardWords* board = _keptBoard.get();
    if (board == nullptr || board->stamp != tilesStamp) {
      std::shared_ptr<const KeptBoardWords> fresh = boardWordsOf(tiles, tilesStamp);
      board = fresh.get();
      _keptBoard.keep(std::move(fresh));
    } else if (kept == KeptHashes::checked && !board->sameWords(*boardWordsOf(tiles, tilesStamp))) {
      throw std::logic_error("Fingerprint cross-check failed: the kept words of the board differ from its tiles");
    }
    addTiles(h, tiles, *board);
  }

  // The units in placement order, then the cell index in its own order: rules that visit cells
  // visit them in that order.
  add(h, Mark::registry);
  h.add(static_cast<std::uint64_t>(_unitsById.size()));
  for (const auto& [id, unit] : _unitsById) units.add(h, unit.get());
  h.add(static_cast<std::uint64_t>(_unitsByPosition.size()));
  for (const auto& [cell, unit] : _unitsByPosition) {
    add(h, cell);
    h.add(unit->instanceId);
  }

  add(h, Mark::vision);
  for (const Player side : {Player::player1, Player::player2}) {
    add(h, visiblePositions[side]);
    add(h, everSeenPositions[side]);
    add(h, bushVisionPositions[side]);
  }
  h.add(static_cast<std::uint64_t>(neutralVisionPositions.size()));
  for (const auto& [id, cells] : neutralVisionPositions) {
    h.add(id);
    add(h, cells);
  }

  add(h, Mark::memory);
  for (const Player side : {Player::player1, Player::player2}) {
    h.add(static_cast<std::uint64_t>(lastKnownBuildings[side].size()));
    for (const auto& [cell, building] : lastKnownBuildings[side]) {
      add(h, cell);
      units.addSnapshot(h, building.get());
    }
    h.add(static_cast<std::uint64_t>(lastKnownUnitStates[side].size()));
    for (const auto& [id, copy] : lastKnownUnitStates[side]) units.addSnapshot(h, copy.get());
    h.add(static_cast<std::uint64_t>(lastKnownPositions[side].size()));
    for (const auto& [id, cell] : lastKnownPositions[side]) {
      h.add(id);
      add(h, cell);
    }
    h.add(static_cast<std::uint64_t>(lastSeenTurns[side].size()));
    for (const auto& [id, turn] : lastSeenTurns[side]) h.add(id).add(turn);
  }
  return h.finish();
}

}  // namespace zv
