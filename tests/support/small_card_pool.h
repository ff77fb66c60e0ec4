#pragma once

#include <vector>

#include "models/card_model.h"

namespace zv::test {

// A card pool that a match controller builds every random part of a match from: enough units,
// spells, items and sockets for two random decks, three champions ("hero_Alder", "hero_Birch",
// "hero_Cedar"), two castles ("castle_keep", "castle_tower") and two relics ("relic_orb",
// "relic_crown").
std::vector<CardRef> smallMatchPool();

}  // namespace zv::test
