#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/log/log.h"
#include "game/game_state.h"

namespace zv::bench {

// A plain unit card; with manifests it attacks with "slash" (its ATK) and "fire" (one less).
CardRef unitCard(const std::string& name, std::int64_t hp, std::int64_t atk, bool manifests = false);
CardRef castleCard();

// A board in the middle of a match: the 24 starting walls, both champions and castles, eight units
// a side with buffs and shields, a trap each, full hands and decks, both sides' vision and fog
// memory after a few turns, and drawn generators.
std::unique_ptr<GameState> midGameBoard(std::shared_ptr<log::Sink> sink);

// Thirty units and no walls: both champions and castles and thirteen units a side, each unit with
// two equipped items (an equip bonus, a Moon passive and kill stacks), a buff and, for every
// third, a shield.
std::unique_ptr<GameState> thirtyUnitBoard();

}  // namespace zv::bench
