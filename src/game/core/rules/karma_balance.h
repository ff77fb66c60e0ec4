#pragma once

#include <cstdint>
#include <span>

#include "models/card_model.h"

namespace zv {

// The karma a pile of cards carries: the printed costs of its white cards less those of its black
// ones; any other karma weighs nothing. The Karmic Balance spell settles on the two scrap piles'
// scores, and the computer opponent weighs its target by the same count.
std::int64_t karmaScore(std::span<const CardRef> cards);

}  // namespace zv
