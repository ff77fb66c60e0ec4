/*
 * Assembles cards and match states for tests through chained calls. The card setters write into
 * one CardModel and return the builder, and the stat setters go through _stats(), which creates
 * the stats block when the card has none. TestMatch owns one GameState; its helpers place units
 * through that state or write its fields directly, without playing turns. Placements end in
 * _placeOrFail(), which turns a refusal into a test failure and a null unit. The fog helpers fill
 * the state's visibility and memory maps, keyed by viewer.
 */
#include "support/match_builder.h"

#include <cctype>
#include <utility>

namespace zv::test {

// --- Cards ----------------------------------------------------------------------------------------

CardBuilder& CardBuilder::id(std::string id) {
  _card.id = std::move(id);
  return *this;
}

// Leaves the id alone: unitCard("Knight").name("Baron") keeps the id "unit_test_knight".
CardBuilder& CardBuilder::name(std::string name) {
  _card.name = std::move(name);
  return *this;
}

CardBuilder& CardBuilder::cost(int cost) {
  _card.cost = cost;
  return *this;
}

CardBuilder& CardBuilder::subtype(std::string subtype) {
  _card.subtype = std::move(subtype);
  return *this;
}

CardBuilder& CardBuilder::hp(int hp) {
  _stats().hp = hp;
  return *this;
}

CardBuilder& CardBuilder::atk(int atk) {
  _stats().atk = atk;
  return *this;
}

CardBuilder& CardBuilder::def(int def) {
  _stats().def = def;
  return *this;
}

CardBuilder& CardBuilder::speed(int speed) {
  _stats().speed = speed;
  return *this;
}

CardBuilder& CardBuilder::move(int move) {
  _stats().move = move;
  return *this;
}

CardBuilder& CardBuilder::attackRange(int range) {
  _stats().attackRange = range;
  return *this;
}

CardBuilder& CardBuilder::vision(int range) {
  _stats().visionRange = range;
  return *this;
}

CardBuilder& CardBuilder::size(int width, int height) {
  _stats().width = width;
  _stats().height = height;
  return *this;
}

// Goes through effect(), so repeated calls add keywords rather than replace the earlier one.
CardBuilder& CardBuilder::passive(std::string keyword, std::optional<Json> valueMap) {
  return effect(CardEffect{.trigger = "passive", .effect = std::move(keyword), .valueMap = std::move(valueMap)});
}

CardBuilder& CardBuilder::effect(CardEffect effect) {
  _card.effects.push_back(std::move(effect));
  return *this;
}

CardBuilder& CardBuilder::waterMovement(std::vector<std::string> terrain) {
  _stats().movementTerrain = std::move(terrain);
  return *this;
}

CardBuilder& CardBuilder::itemSlots(int count, std::vector<std::string> kinds) {
  _stats().itemSlots = count;
  _stats().itemSlotTypes = std::move(kinds);
  return *this;
}

// Called without a rank, it also clears a rank set earlier.
CardBuilder& CardBuilder::hero(std::optional<std::string> rank) {
  _stats().isHeroUnit = true;
  _stats().heroRank = std::move(rank);
  return *this;
}

CardBuilder& CardBuilder::structure() {
  _stats().isStructure = true;
  return *this;
}

CardBuilder& CardBuilder::stats(const std::function<void(CardStats&)>& edit) {
  edit(_stats());
  return *this;
}

CardBuilder& CardBuilder::item(const std::function<void(ItemConfig&)>& edit) {
  // Created on demand, so edit() gets a configuration to work on even when the card was not made
  // by itemCard().
  if (!_card.itemConfig) _card.itemConfig = ItemConfig{};
  edit(*_card.itemConfig);
  return *this;
}

CardBuilder& CardBuilder::card(const std::function<void(CardModel&)>& edit) {
  edit(_card);
  return *this;
}

// itemCard() and trapCard() set no stats, so hp(5) on such a card first gives it a default
// CardStats and then changes hp alone.
CardStats& CardBuilder::_stats() {
  if (!_card.stats) _card.stats = CardStats{};
  return *_card.stats;
}

namespace {

// Lower-cases the name and turns spaces into underscores: "Sun Champion" with "unit_test_" gives
// "unit_test_sun_champion". Equal names therefore give equal ids; use id() where a test needs two
// cards of one name told apart.
std::string idFrom(const std::string& prefix, const std::string& name) {
  std::string id = prefix;
  // std::tolower is undefined for negative values, hence the cast to unsigned char first.
  for (const char c : name) id += (c == ' ') ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

}  // namespace

CardBuilder unitCard(std::string name) {
  // Braced initializers run from left to right, so the id is derived before the name is moved
  // away. The other card makers rely on the same order.
  CardModel card{.id = idFrom("unit_test_", name), .name = std::move(name), .type = "unit", .rarity = "common"};
  card.stats = CardStats{.atk = 2, .def = 0, .hp = 10, .speed = 3, .move = 2, .visionRange = 3, .attackRange = 1};
  return CardBuilder(std::move(card));
}

CardBuilder itemCard(std::string name, std::optional<std::string> slotType) {
  CardModel card{.id = idFrom("item_test_", name), .name = std::move(name), .type = "item", .rarity = "common"};
  card.itemConfig = ItemConfig{.slotType = std::move(slotType)};
  return CardBuilder(std::move(card));
}

CardBuilder trapCard(std::string name) {
  CardModel card{.id = idFrom("trap_test_", name), .name = std::move(name), .type = "trap", .rarity = "common"};
  card.trapConfig = TrapConfig{};
  return CardBuilder(std::move(card));
}

CardBuilder castleCard(std::string name) {
  CardModel card{.id = idFrom("castle_test_", name),
                 .name = std::move(name),
                 .type = "unit",
                 .subtype = "castle",
                 .rarity = "common"};
  card.stats = CardStats{.hp = 30, .move = 0, .isStructure = true, .isCastle = true};
  return CardBuilder(std::move(card));
}

// --- Match ----------------------------------------------------------------------------------------

TestMatch::TestMatch(TestMatchOptions options) {
  // These champions and castles are only handed to the player states; this constructor places no
  // unit. A test that needs them on the board calls champion() and castle().
  PlayerState one(Player::player1, "Player 1", unitCard("Champion One").hero(), castleCard("Castle One"), {});
  PlayerState two(Player::player2, "Player 2", unitCard("Champion Two").hero(), castleCard("Castle Two"), {});
  _state = std::make_unique<GameState>(std::move(one), std::move(two),
                                       GameStateOptions{.boardWidth = options.boardWidth,
                                                        .boardHeight = options.boardHeight,
                                                        .mapJson = std::move(options.mapJson),
                                                        .seed = options.seed,
                                                        .logSink = std::move(options.logSink),
                                                        .scheduler = options.scheduler});
  // Assigned directly, so no phase or turn change is run on the way to these values.
  _state->phase = options.phase;
  _state->turnNumber = options.turnNumber;
}

UnitRef TestMatch::unit(Player owner, Position anchor, CardRef card, UnitOptions options) {
  const std::string id = _state->generateInstanceId(std::string(kPlayerTable.name(owner)) + "_unit");
  return _placeOrFail(makeUnit(std::move(card), id, owner, anchor, options), anchor);
}

UnitRef TestMatch::neutral(Position anchor, CardRef card, UnitOptions options) {
  const std::string id = _state->generateInstanceId("neutral_unit");
  return _placeOrFail(makeUnit(std::move(card), id, std::nullopt, anchor, options), anchor);
}

UnitRef TestMatch::champion(Player owner, Position anchor, CardRef card) {
  // The id is fixed per side instead of generated, so a test can look the champion up by name; a
  // second call for the same side would reuse it.
  const std::string id = std::string(kPlayerTable.name(owner)) + "_champion";
  UnitRef unit =
      _placeOrFail(makeUnit(std::move(card), id, owner, anchor, {.category = UnitCategory::champion}), anchor);
  // Linked only after a successful placement, so a refusal leaves the player state's champion as
  // it was.
  if (unit) player(owner).championUnit = unit;
  return unit;
}

UnitRef TestMatch::castle(Player owner, Position anchor, CardRef card) {
  const std::string id = std::string(kPlayerTable.name(owner)) + "_castle";
  UnitRef unit = _placeOrFail(
      makeUnit(std::move(card), id, owner, anchor, {.blocksMovement = true, .category = UnitCategory::building}),
      anchor);
  if (unit) player(owner).castleUnit = unit;
  return unit;
}

// ADD_FAILURE does not stop the test, so execution goes on after a refusal and the caller has to
// be ready for null.
UnitRef TestMatch::_placeOrFail(const UnitRef& unit, Position anchor) {
  if (!_state->placeUnit(unit, anchor)) {
    ADD_FAILURE() << "the match refused to place " << unit->instanceId << " at " << anchor;
    return nullptr;
  }
  return unit;
}

Tile& TestMatch::tile(Position cell) {
  Tile* tile = _state->editTile(cell);
  if (tile == nullptr) {
    ADD_FAILURE() << "no tile at " << cell;
    // A reference must be returned even on failure, so operator[] adds a default tile if the map
    // has none, and the test runs on with it.
    return _state->tiles[cell];
  }
  return *tile;
}

TestMatch& TestMatch::terrain(Position cell, TileType type) {
  if (Tile* tile = _state->editTile(cell)) {
    // Only the type changes here; whatever else the existing tile holds is kept.
    tile->type = type;
  } else {
    _state->tiles.insert_or_assign(cell, Tile(cell, type));
  }
  return *this;
}

TestMatch& TestMatch::terrain(std::initializer_list<Position> cells, TileType type) {
  for (const Position& cell : cells) terrain(cell, type);
  return *this;
}

TestMatch& TestMatch::removeTile(Position cell) {
  // Erasing a cell without a tile does nothing. Units standing on the cell are not moved or
  // removed here.
  _state->tiles.erase(cell);
  return *this;
}

TestMatch& TestMatch::gold(Player owner, int amount) {
  PlayerState& side = player(owner);
  // Sets a total by passing the difference to addGold(): from 3 to 10 it adds 7, from 10 to 4 it
  // adds -6.
  side.addGold(amount - side.gold());
  return *this;
}

TestMatch& TestMatch::hand(Player owner, std::vector<CardRef> cards) {
  // Appends behind the cards already in hand, so two calls add up.
  for (CardRef& card : cards) player(owner).hand.push_back(std::move(card));
  return *this;
}

TestMatch& TestMatch::sees(Player viewer, std::vector<Position> cells) {
  PositionSet& visible = _state->visiblePositions[viewer];
  // Earlier sight is dropped first, so an empty list leaves the viewer seeing nothing.
  visible.clear();
  for (const Position& cell : cells) visible.insert(cell);
  return *this;
}

TestMatch& TestMatch::seesEverything(Player viewer) {
  std::vector<Position> cells;
  // Walks the full width and height, so cells whose tile was removed are included too.
  for (int row = 0; row < _state->boardHeight; ++row)
    for (int col = 0; col < _state->boardWidth; ++col) cells.push_back({row, col});
  return sees(viewer, std::move(cells));
}

TestMatch& TestMatch::remember(Player viewer, const UnitRef& unit, std::optional<Position> seenAt, int turnsAgo) {
  // The three maps share the unit's instance id as key and are written together, so that copy,
  // cell and turn describe one sighting; a later call for the same unit replaces all three.
  _state->lastKnownUnitStates[viewer].insert_or_assign(unit->instanceId, unit->copyForFog());
  _state->lastKnownPositions[viewer].insert_or_assign(unit->instanceId, seenAt.value_or(unit->position));
  // On turn 6 with turnsAgo 4 this stores 2. The default match is on turn 1, where the same call
  // stores -3, so set turnNumber if the test needs a real past turn.
  _state->lastSeenTurns[viewer].insert_or_assign(unit->instanceId, _state->turnNumber - turnsAgo);
  return *this;
}

UnitRef TestMatch::concealed(Player owner, Position anchor, CardRef card, std::string status) {
  UnitRef hidden = unit(owner, anchor, std::move(card));
  // A refused placement has already failed the test; the check keeps the null unit from being
  // dereferenced.
  if (hidden) hidden->addStatusEffect(status);
  return hidden;
}

::testing::AssertionResult isConsistent(const GameState& state) {
  // checkConsistency() returns a description of the fault, so an empty optional is the passing
  // case.
  if (const std::optional<std::string> fault = state.checkConsistency())
    return ::testing::AssertionFailure() << "the unit registry is broken: " << *fault;
  return ::testing::AssertionSuccess();
}

}  // namespace zv::test
