#pragma once

namespace zv {

// The Flow economy of one turn start. `turn` is the cycle number the turn loop passes (the number
// of the current group of six turns), so Flow grows once every six turns.

// The outcome of the Flow rule for one turn start.
struct FlowTurnResult {
  int flow = 0;
  int maxFlow = 0;
  // Set only by the deck-out rule when the maximum Flow has run down: the player is out.
  bool playerOut = false;

  static constexpr FlowTurnResult normal(int flow, int maxFlow) { return {flow, maxFlow, false}; }
  friend constexpr bool operator==(const FlowTurnResult&, const FlowTurnResult&) = default;
};

// 1 below turn 1, else the turn clamped to 1..5.
int calculateFlowGain(int turn);
// 10 below turn 1, else turn + 9 clamped to 10..15.
int calculateFlowCap(int turn);
// Current Flow plus the gain, clamped to 0..cap: unspent Flow carries over, Flow raised above the
// cap by effects is cut back to it.
int calculateFlowAfterTurnStart(int currentFlow, int turn);
// The turn start with `deckCount` cards left; an empty deck hands over to the deck-out rule. The
// maximum becomes the cap, so a maximum raised by an effect lasts only until the next turn start.
FlowTurnResult calculateFlowAtTurnStart(int currentFlow, int currentMaxFlow, int turn, int deckCount);
// A turn that starts with an empty deck gains nothing and lowers the player's own maximum by 1;
// once the maximum would fall below 1 the player is out.
FlowTurnResult calculateFlowAtTurnStartDeckOut(int currentFlow, int currentMaxFlow);

}  // namespace zv
