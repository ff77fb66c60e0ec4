#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/chain/activatable_effect.h"
#include "game/chain/context_data.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

// One effect put on a chain, with the player who put it there. Links are shared (ChainLinkRef) so
// that a link resolving above can negate one below while the chain is being walked.
struct ChainLink {
  int linkNumber = 1;  // the place in its chain, counted from 1
  ActivatableEffectRef effect{};
  Player activatingPlayer = Player::player1;
  UnitRef targetUnit{};
  // A copy of the effect's event data taken when the link is made; unset when that was empty.
  std::optional<ContextData> contextData{};
  // A negated link is skipped when its turn to resolve comes.
  bool negated = false;

  // "Chain Link <linkNumber>: <effect name>".
  std::string toString() const;
};

using ChainLinkRef = std::shared_ptr<ChainLink>;

// The links of one chain in the order they were added; it resolves last in, first out.
struct Chain {
  std::vector<ChainLinkRef> links{};

  // The same links, the last added first.
  std::vector<ChainLinkRef> resolutionOrder() const;
  bool isEmpty() const { return links.empty(); }
  // The link added just before `link`: the one that a negation by `link` hits. Null for the
  // bottom link and for a link of another chain.
  ChainLinkRef linkBefore(const ChainLinkRef& link) const;
};

}  // namespace zv
