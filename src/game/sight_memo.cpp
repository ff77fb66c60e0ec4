/*
 * Keeps sight walks from one vision update to the next and drops those whose surroundings changed.
 * An update opens with beginUpdate, which compares the new layout with the kept one and sizes the
 * per-cell lists that find and keep index. When find returns null, the caller can fill a table
 * from spareCells and hand it to keep. Forgotten entries move to a spare list shared by every memo
 * on the thread. The tile layout and the trap answers are separate caches, keyed by write stamp
 * and by card.
 */
#include "game/sight_memo.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace zv {

std::list<SightMemo::Entry>& SightMemo::_spare() {
  thread_local std::list<Entry> spare;
  return spare;
}

template <typename Forget>
void SightMemo::_forget(std::list<Entry>& walks, const Forget& forget) {
  for (auto it = walks.begin(); it != walks.end();) {
    // Taken before the splice: afterwards `it` belongs to the spare list, and stepping from it
    // would leave `walks`.
    const auto next = std::next(it);
    if (forget(*it)) _spare().splice(_spare().end(), walks, it);
    it = next;
  }
}

void SightMemo::beginUpdate(int boardSize, const std::vector<CellLayout>& layout) {
  ++_update;
  if (boardSize != _boardSize || layout.size() != _layout.size()) {
    clear();
    _boardSize = boardSize;
    _layout = layout;
    _byOrigin.resize(layout.size());
    ++_layoutGeneration;
    return;
  }
  if (layout.empty() || std::memcmp(layout.data(), _layout.data(), layout.size() * sizeof(CellLayout)) == 0) return;
  ++_layoutGeneration;
  std::vector<Position> changed;
  const int size = std::max(1, boardSize);
  for (std::size_t index = 0; index < layout.size(); ++index)
    if (!(layout[index] == _layout[index]))
      changed.push_back(Position{static_cast<int>(index) / size, static_cast<int>(index) % size});
  _layout = layout;
  // A sight line from the origin to a cell within range only reads cells of the square of that
  // range around the origin.
  const auto reachesAChange = [&changed](const Entry& entry) {
    return std::any_of(changed.begin(), changed.end(), [&entry](const Position& cell) {
      // With range 3 from (4,4), a change at (1,7) is at distance 3 and drops the walk; one at
      // (0,4) is at distance 4 and leaves it. A negative range counts as 0, so a change on the
      // origin itself still drops the walk.
      return entry.origin.chebyshevDistanceTo(cell) <= std::max(entry.range, 0);
    });
  };
  for (std::list<Entry>& walks : _byOrigin) _forget(walks, reachesAChange);
  _forget(_offBoard, reachesAChange);
}

std::list<SightMemo::Entry>& SightMemo::_from(const Position& origin) {
  const bool onBoard = origin.row >= 0 && origin.row < _boardSize && origin.col >= 0 && origin.col < _boardSize;
  if (!onBoard) return _offBoard;
  return _byOrigin[static_cast<std::size_t>(origin.row) * static_cast<std::size_t>(_boardSize) +
                   static_cast<std::size_t>(origin.col)];
}

const SightMemo::Lines* SightMemo::find(const Position& origin, int range, int highVision) {
  for (Entry& entry : _from(origin)) {
    // The origin test matters for the off-board list, where walks from different cells share one
    // list.
    if (entry.origin != origin || entry.range != range || entry.highVision != highVision) continue;
    entry.lastUsed = _update;
    return &entry.lines;
  }
  return nullptr;
}

const SightMemo::Lines& SightMemo::keep(const Position& origin, int range, int highVision,
                                        std::vector<Position> cells) {
  std::list<Entry>& walks = _from(origin);
  std::list<Entry>& spare = _spare();
  if (spare.empty()) {
    walks.push_back(Entry{origin, range, highVision, _update, Lines{++_serial, std::move(cells)}});
  } else {
    // Splicing moves the node without allocating, and the assignment below replaces every field,
    // so nothing of the old walk remains.
    walks.splice(walks.end(), spare, std::prev(spare.end()));  // the entry spareCells emptied
    walks.back() = Entry{origin, range, highVision, _update, Lines{++_serial, std::move(cells)}};
  }
  return walks.back().lines;
}

std::vector<Position> SightMemo::spareCells() {
  // The last spare entry gives its table; the entry itself is reused by the next walk kept.
  std::vector<Position> cells;
  std::list<Entry>& spare = _spare();
  if (!spare.empty()) cells = std::move(spare.back().lines.cells);
  cells.clear();
  return cells;
}

void SightMemo::endUpdate() {
  // A sweep visits every cell's list; one every few updates keeps the memo small all the same.
  constexpr std::uint64_t kSweepEvery = 32;
  if (_update % kSweepEvery != 0) return;
  // At update 64 this is 62: walks last used at 62 or later stay, those at 61 or earlier go. The
  // guard keeps the unsigned subtraction from wrapping at update 0.
  const std::uint64_t oldest = _update >= 2 ? _update - 2 : 0;
  const auto unused = [oldest](const Entry& entry) { return entry.lastUsed < oldest; };
  for (std::list<Entry>& walks : _byOrigin) _forget(walks, unused);
  _forget(_offBoard, unused);
}

bool SightMemo::detectsTraps(const CardRef& card) {
  const auto known = _detectors.find(card.get());
  if (known != _detectors.end()) return known->second.second;
  constexpr std::string_view kTrapDetection = "trap_detection";
  const bool detects = std::any_of(card->effects.begin(), card->effects.end(), [&](const CardEffect& effect) {
    return effect.trigger == kTrapDetection || effect.effect == kTrapDetection;
  });
  return _detectors.emplace(card.get(), std::pair{card, detects}).first->second.second;
}

const std::vector<SightMemo::CellLayout>* SightMemo::keptTileLayout(std::uint64_t tilesStamp, int boardSize) const {
  if (tilesStamp == 0 || tilesStamp != _tilesStamp || boardSize != _tilesBoardSize) return nullptr;
  return &_tileLayout;
}

void SightMemo::keepTileLayout(std::uint64_t tilesStamp, int boardSize, const std::vector<CellLayout>& layout) {
  _tilesStamp = tilesStamp;
  _tilesBoardSize = boardSize;
  _tileLayout = layout;
}

// The update, serial and generation counters run on, so earlier numbers are not given out again.
// The trap answers stay too, since they depend on the card alone. With the board size at -1, _from
// sends every origin to the empty off-board list until the next beginUpdate.
void SightMemo::clear() {
  _byOrigin.clear();
  _offBoard.clear();
  _layout.clear();
  _sides = {};
  _boardSize = -1;
  _tilesStamp = 0;
  _tilesBoardSize = -1;
  _tileLayout.clear();
}

}  // namespace zv
