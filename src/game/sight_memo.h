#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/core/models/per_player.h"
#include "game/core/models/position.h"
#include "models/card_model.h"

namespace zv {

struct UnitOnBoard;

// The cells each viewer saw from each cell at the last vision updates, handed out again while
// nothing that decides those sight lines has changed: the viewer's cell, range and high vision, and
// what lies on every cell within that range (a tile, a bush, a sight-blocking unit and its high
// vision). A move, a summon or a death changes the lines of the units it concerns and of those
// whose range reaches a changed cell; every other unit's lines are not walked again. Not match
// state: it only saves work, the fingerprint leaves it out, and a copy of the match starts without
// it.
class SightMemo {
 public:
  // What decides whether a cell blocks a sight line, for any viewer. No padding, so that two
  // layouts compare as bytes.
  struct CellLayout {
    bool hasTile = false;
    bool bush = false;
    bool hasBlocker = false;
    bool unused = false;
    int blockerHighVision = 0;

    friend bool operator==(const CellLayout&, const CellLayout&) = default;
  };

  // The cells one viewer sees from one cell: the origin first, then row-major. `serial` names
  // this walk; a walk taken again after a change has another.
  struct Lines {
    std::uint64_t serial = 0;
    std::vector<Position> cells;
  };

  // What one side saw from its units at its last update: the walks it used, in order, and the
  // cells they gave (its setup zone first during mulligan and setup), before the bushes; then the
  // bush anchors it flood-filled from, in order, over the layout of `layoutGeneration`, and what
  // that gave: the bush cells it shares and every cell it sees. `result` names those last two: it
  // changes whenever they are gathered again.
  struct SideSight {
    bool setupZone = false;
    std::vector<std::uint64_t> walks;
    std::vector<Position> cells;
    std::vector<Position> bushStarts;
    std::uint64_t layoutGeneration = 0;
    bool gathered = false;
    std::vector<Position> bushes;
    std::vector<Position> seen;
    std::uint64_t result = 0;
    // The result last added to the side's ever-seen cells, and how many those were then.
    std::uint64_t everSeenResult = 0;
    std::size_t everSeenSize = 0;
    // A mark per cell of the square board for each of those cells, while `everSeenMarked`: the
    // ever-seen cells only grow, so marks made for as many cells as they hold still fit them.
    bool everSeenMarked = false;
    std::vector<std::uint8_t> everSeenMarks;
  };

  SightMemo() = default;
  SightMemo(const SightMemo&) noexcept {}  // a copied match walks its lines afresh
  SightMemo& operator=(const SightMemo&) noexcept {
    clear();
    return *this;
  }
  ~SightMemo() = default;

  // Starts an update over the square board's layout now, one entry per cell in row-major order:
  // forgets every walk whose range reaches a cell that changed since the last update.
  void beginUpdate(int boardSize, const std::vector<CellLayout>& layout);
  // The walk from `origin`, or null when it was not kept or may have changed. Valid until the
  // update ends.
  const Lines* find(const Position& origin, int range, int highVision);
  const Lines& keep(const Position& origin, int range, int highVision, std::vector<Position> cells);
  // An empty table for the cells of a new walk, with the memory of a forgotten one when there is one.
  std::vector<Position> spareCells();
  SideSight& side(Player player) { return _sides[player]; }
  // Counts the updates whose layout differed from the one before (the first included).
  std::uint64_t layoutGeneration() const { return _layoutGeneration; }
  // A new name for a side's gathered result.
  std::uint64_t nextResult() { return ++_serial; }
  // The scratch tables of one update, kept for their memory: a cell's entry by row-major index.
  std::vector<CellLayout>& layoutScratch() { return _layoutScratch; }
  // The tiles' part of the layout (`hasTile`, `bush`; no blockers) of a square board, as last
  // taken from the board's tiles at write stamp `tilesStamp`: null when the tiles were written
  // since, or the board has another size. A stamp of 0 (no tiles held) is never kept.
  const std::vector<CellLayout>* keptTileLayout(std::uint64_t tilesStamp, int boardSize) const;
  void keepTileLayout(std::uint64_t tilesStamp, int boardSize, const std::vector<CellLayout>& layout);
  std::vector<const UnitOnBoard*>& occupantScratch() { return _occupantScratch; }
  std::vector<std::uint8_t>& marks() { return _marks; }
  // Whether the card has an effect whose trigger or effect word is "trap_detection"; read once a card.
  bool detectsTraps(const CardRef& card);
  // Forgets, now and then, the walks that the last two updates did not ask for (units that moved or
  // died): they only take memory.
  void endUpdate();
  void clear();

 private:
  struct Entry {
    Position origin;
    int range = 0;
    int highVision = 0;
    std::uint64_t lastUsed = 0;
    Lines lines;
  };

  // The walks from one cell; a list, so that a walk kept during an update leaves the others in place.
  std::list<Entry>& _from(const Position& origin);
  // Moves the walks that `forget` picks to the spare entries, whose nodes and tables new walks reuse.
  template <typename Forget>
  static void _forget(std::list<Entry>& walks, const Forget& forget);
  // Forgotten walks kept for their memory, one list a thread: an update runs to its end on one
  // thread, and a spare entry holds nothing of the match it came from once a new walk reuses it.
  static std::list<Entry>& _spare();

  int _boardSize = -1;
  std::vector<CellLayout> _layout;
  std::vector<std::list<Entry>> _byOrigin;  // by cell, row-major
  std::list<Entry> _offBoard;               // origins off the square board
  PerPlayer<SideSight> _sides;
  std::uint64_t _update = 0;
  std::uint64_t _serial = 0;
  std::uint64_t _layoutGeneration = 0;
  std::vector<CellLayout> _layoutScratch;
  std::uint64_t _tilesStamp = 0;
  int _tilesBoardSize = -1;
  std::vector<CellLayout> _tileLayout;
  std::vector<const UnitOnBoard*> _occupantScratch;
  std::vector<std::uint8_t> _marks;
  // Holding the card keeps its address from naming another.
  std::unordered_map<const CardModel*, std::pair<CardRef, bool>> _detectors;
};

}  // namespace zv
