#pragma once

#include <cstddef>
#include <vector>

#include "models/card_model.h"
#include "support/database_sandbox.h"

namespace zv::test {

// Copies every shipped card file and the version marker from the checkout's assets/cards into the
// sandbox's in-memory assets, under their asset paths, and answers how many card files it copied.
std::size_t addShippedCards(MemoryAssetBundle& bundle);

// The shipped catalogue as the game sees it: the card files loaded through the card catalogue
// service into the sandbox's database and read back, in name order.
std::vector<CardRef> loadShippedCatalogue(DatabaseSandbox& sandbox);

}  // namespace zv::test
