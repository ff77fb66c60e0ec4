#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/tile_type.h"
#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"
#include "models/card_model.h"

// Small builders for match tests: cards in one line, and a match with both sides and a few units
// on the board in a few more.
//
//   TestMatch match;                                   // standard board, main phase, turn 1
//   UnitRef knight = match.unit(Player::player1, {12, 7}, unitCard("Knight").atk(3));
//   UnitRef giant = match.unit(Player::player2, {1, 6}, unitCard("Giant").size(2, 2));
//   match.terrain({11, 7}, TileType::river);
//   EXPECT_TRUE(match->moveUnit(knight, {11, 7}));
//   EXPECT_TRUE(isConsistent(match.state()));
namespace zv::test {

// A card under construction; converts to a CardRef wherever one is expected.
class CardBuilder {
 public:
  explicit CardBuilder(CardModel card) : _card(std::move(card)) {}

  CardBuilder& id(std::string id);
  CardBuilder& name(std::string name);
  CardBuilder& cost(int cost);
  CardBuilder& subtype(std::string subtype);
  CardBuilder& hp(int hp);
  CardBuilder& atk(int atk);
  CardBuilder& def(int def);
  CardBuilder& speed(int speed);
  CardBuilder& move(int move);
  CardBuilder& attackRange(int range);
  CardBuilder& vision(int range);
  CardBuilder& size(int width, int height);
  // A "passive" effect of that keyword, as card data gives flying, hover, lifesteal ...
  CardBuilder& passive(std::string keyword, std::optional<Json> valueMap = std::nullopt);
  CardBuilder& effect(CardEffect effect);
  // Moves through water: the stats list the terrain it may enter.
  CardBuilder& waterMovement(std::vector<std::string> terrain = {"river", "water"});
  CardBuilder& itemSlots(int count, std::vector<std::string> kinds = {});
  // A hero unit, of the rank when one is given ("king", "queen", "jack").
  CardBuilder& hero(std::optional<std::string> rank = std::nullopt);
  CardBuilder& structure();
  // Anything else of the stats, the item configuration or the card.
  CardBuilder& stats(const std::function<void(CardStats&)>& edit);
  CardBuilder& item(const std::function<void(ItemConfig&)>& edit);
  CardBuilder& card(const std::function<void(CardModel&)>& edit);

  CardRef build() const { return makeCardRef(_card); }
  // Implicit, so that a builder reads as a card in a call.
  operator CardRef() const { return build(); }

 private:
  CardStats& _stats();

  CardModel _card;
};

// A unit card with stats: hp 10, atk 2, def 0, speed 3, move 2, range 1, vision 3, one cell.
CardBuilder unitCard(std::string name = "Test Unit");
// An item card with an item configuration; `slotType` is the item's kind.
CardBuilder itemCard(std::string name = "Test Item", std::optional<std::string> slotType = std::nullopt);
// A trap card with a default trap configuration.
CardBuilder trapCard(std::string name = "Test Trap");
// A castle card: a structure marked as castle, hp 30, no move.
CardBuilder castleCard(std::string name = "Test Castle");

struct TestMatchOptions {
  GamePhase phase = GamePhase::mainPhase;
  int turnNumber = 1;
  // Unset: the built-in board.
  std::optional<Json> mapJson{};
  int boardWidth = kDefaultBoardSize;
  int boardHeight = kDefaultBoardSize;
  std::uint64_t seed = 1;
  // The process log by default, so log::ScopedCapture hears the match.
  std::shared_ptr<log::Sink> logSink = log::processSink();
  Scheduler* scheduler = nullptr;
};

// A match state with two sides ("Player 1" and "Player 2", empty decks and hands) on which tests
// place units in one line each. Placements that the state refuses fail the test.
class TestMatch {
 public:
  explicit TestMatch(TestMatchOptions options = {});

  GameState& state() { return *_state; }
  const GameState& state() const { return *_state; }
  GameState* operator->() { return _state.get(); }
  const GameState* operator->() const { return _state.get(); }
  PlayerState& player(Player player) { return _state->getPlayerState(player); }

  // Places a unit of the side (id "<player>_unit_<n>"); null, and a test failure, when refused.
  UnitRef unit(Player owner, Position anchor, CardRef card = unitCard(), UnitOptions options = {});
  // A unit without an owner (id "neutral_unit_<n>").
  UnitRef neutral(Position anchor, CardRef card = unitCard("Neutral Unit"), UnitOptions options = {});
  // The side's champion ("<player>_champion"), also set as the player state's champion.
  UnitRef champion(Player owner, Position anchor, CardRef card = unitCard("Champion").hp(20).hero());
  // The side's castle ("<player>_castle"), a building, also set as the player state's castle.
  UnitRef castle(Player owner, Position anchor, CardRef card = castleCard());

  // The tile at the cell, which must exist.
  Tile& tile(Position cell);
  // Changes the terrain of a cell, making the tile when the cell has none.
  TestMatch& terrain(Position cell, TileType type);
  TestMatch& terrain(std::initializer_list<Position> cells, TileType type);
  // Takes the cell off the board.
  TestMatch& removeTile(Position cell);
  TestMatch& gold(Player player, int amount);
  // Puts the cards into the side's hand, in order.
  TestMatch& hand(Player player, std::vector<CardRef> cards);

  // What a side sees and remembers, set directly instead of through the vision rules.
  //
  //   match.sees(Player::player1, {{6, 7}});                      // only that cell is in sight
  //   UnitRef scout = match.unit(Player::player2, {2, 7});
  //   match.remember(Player::player1, scout, {5, 7}, 4);          // seen at (5, 7) four turns ago
  //   UnitRef lurker = match.concealed(Player::player2, {6, 9});  // stealthed, so never made out

  // The side's cells in sight become exactly these.
  TestMatch& sees(Player viewer, std::vector<Position> cells);
  // The side sees every cell of the board.
  TestMatch& seesEverything(Player viewer);
  // The viewer's memory of a unit it no longer sees: a fog copy of the unit as it is now, the cell
  // where it was seen (unset: where it stands) and the turn, `turnsAgo` before the current one.
  TestMatch& remember(Player viewer, const UnitRef& unit, std::optional<Position> seenAt = std::nullopt,
                      int turnsAgo = 0);
  // A unit of the side that hides: placed with the status ("Stealthed" or "Invisible"), so an
  // enemy without detection does not make it out even in sight.
  UnitRef concealed(Player owner, Position anchor, CardRef card = unitCard("Lurker"), std::string status = "Stealthed");

 private:
  UnitRef _placeOrFail(const UnitRef& unit, Position anchor);

  std::unique_ptr<GameState> _state;
};

// Passes when the registry agrees with the units' anchors and footprints; names the first fault.
::testing::AssertionResult isConsistent(const GameState& state);

// A fixture with a fresh match that checks the registry once more after each test.
class MatchTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(isConsistent(match.state())); }

  TestMatch match;
};

}  // namespace zv::test
