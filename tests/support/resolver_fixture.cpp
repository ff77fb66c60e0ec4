/*
 * Builds chain links for resolver tests and turns a match into one JSON value that can be compared
 * before and after a resolution. The action overload of resolve packs its arguments into a link
 * through makeLink and passes it to the link overload, which runs the resolver on the fixture's
 * match. What the resolver reports on the way lands in the fixture's own lists: log lines through
 * a callback set at construction, visual effects through the recording player once
 * withPresentation has connected it.
 */
#include "support/resolver_fixture.h"

#include <utility>

#include "game/game_state.h"

namespace zv::test {
namespace {

// An empty reference still adds a default Json entry, so length and order match the zone: a card,
// a gap and a card give three entries. Reordering a deck therefore changes the snapshot too.
Json cardIds(const std::vector<CardRef>& cards) {
  Json ids = Json::array();
  for (const auto& card : cards) ids.push_back(card ? Json(card->id) : Json());
  return ids;
}

// Empty sockets keep their place in the list, so a socket that moves from one slot to another
// shows up as a difference.
Json playerSnapshot(const PlayerState& player) {
  Json sockets = Json::array();
  for (const auto& slot : player.socketSlots) sockets.push_back(slot ? slot->toJson() : Json());
  return Json{{"gold", player.gold()},
              {"flow", player.flow},
              {"maxFlow", player.maxFlow},
              {"cardsDrawnThisTurn", player.cardsDrawnThisTurn},
              {"deck", cardIds(player.deck)},
              {"hand", cardIds(player.hand)},
              {"scrapPile", cardIds(player.scrapPile)},
              {"sockets", std::move(sockets)}};
}

Json unitSnapshot(const UnitOnBoard& unit) {
  Json buffs = Json::array();
  for (const auto& buff : unit.buffs) buffs.push_back(buff.toJson());
  Json debuffs = Json::array();
  for (const auto& debuff : unit.debuffs) debuffs.push_back(debuff.toJson());
  Json shields = Json::array();
  for (const auto& shield : unit.shields) shields.push_back(shield.toJson());
  Json items = Json::array();
  // An item without a card is still listed, with "" as its card id, so its slot, cooldown and uses
  // stay comparable.
  for (const auto& [slot, item] : unit.equippedItems)
    items.push_back(Json{{"slot", slot},
                         {"card", item.card ? item.card->id : ""},
                         {"cooldown", item.currentCooldown},
                         {"uses", item.remainingUses},
                         {"killStacks", item.killStacks}});
  return Json{{"id", unit.instanceId},
              {"card", unit.card ? unit.card->id : ""},
              {"row", unit.position.row},
              {"col", unit.position.col},
              {"hp", unit.hp},
              {"atk", unit.atk},
              {"def", unit.def},
              {"speed", unit.speed},
              {"move", unit.move},
              {"statuses", unit.statuses},
              {"tapped", unit.isTapped},
              {"items", std::move(items)},
              {"buffs", std::move(buffs)},
              {"debuffs", std::move(debuffs)},
              {"shields", std::move(shields)}};
}

}  // namespace

// Braced initializers run in order, so the id is built from the action before the action is moved
// out: "steal_gold" gives the id "test_steal_gold". Keep `.id` ahead of `.action`.
ChainLink makeLink(std::string action, Json value, LinkOptions options) {
  ActivatableEffect effect{.id = "test_" + action,
                           .name = std::move(options.name),
                           .sourceCard = std::move(options.sourceCard),
                           .sourceUnit = std::move(options.source),
                           .targetPosition = options.targetPosition,
                           .owner = options.owner.value_or(options.activatingPlayer),
                           .target = std::move(options.targetText),
                           .action = std::move(action),
                           .value = std::move(value),
                           .contextData = std::move(options.effectContext)};
  // The link and its effect carry separate context data: linkContext goes here, effectContext went
  // into the effect above.
  return ChainLink{.linkNumber = 1,
                   .effect = makeActivatableEffect(std::move(effect)),
                   .activatingPlayer = options.activatingPlayer,
                   .targetUnit = std::move(options.target),
                   .contextData = std::move(options.linkContext)};
}

void RecordingVfxPlayer::playVfx(const std::string& effectId, const Position& target, std::optional<Position> source,
                                 std::optional<std::string> targetUnitId) {
  calls.push_back(Call{effectId, target, source, std::move(targetUnitId), false});
}

// Damage calls share the list with plain ones, so their relative order is kept; the last field
// tells them apart.
void RecordingVfxPlayer::playDamageVfx(const std::string& effectId, const Position& target,
                                       std::optional<Position> sourcePosition) {
  calls.push_back(Call{effectId, target, sourcePosition, std::nullopt, true});
}

Json matchSnapshot(const GameState& state) {
  Json units = Json::array();
  for (const auto& unit : state.allUnits()) units.push_back(unitSnapshot(*unit));
  Json traps = Json::array();
  for (const auto& [position, tile] : state.tiles) {
    for (const auto& trap : tile.traps) traps.push_back(trap.toJson());
  }
  return Json{{"player1", playerSnapshot(state.player1)},
              {"player2", playerSnapshot(state.player2)},
              {"units", std::move(units)},
              {"traps", std::move(traps)},
              {"messages", state.messages}};
}

// The callback captures this fixture, so the resolver must not log after logLines is gone.
ResolverTest::ResolverTest() {
  resolver.onLog = [this](const std::string& line) { logLines.push_back(line); };
}

// The resolver gets plain pointers to members declared before it, which are therefore destroyed
// after it. Call this before resolve, or that resolution runs without them.
void ResolverTest::withPresentation() {
  resolver.hitsplats = &hitsplats;
  resolver.overlays = &overlays;
  resolver.vfx = &vfx;
}

EffectResolutionResult ResolverTest::resolve(std::string action, Json value, LinkOptions options) {
  return resolve(makeLink(std::move(action), std::move(value), std::move(options)));
}

// Matches a case-sensitive substring within a single line; text spanning two log lines is not
// found, and with no lines logged even an empty text gives false.
bool ResolverTest::logged(std::string_view text) const {
  for (const auto& line : logLines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace zv::test
