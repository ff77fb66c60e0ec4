#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/json/json.h"
#include "game/chain/chain_link.h"
#include "game/chain/effect_resolver.h"
#include "game/chain/vfx_player.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "support/match_builder.h"
#include "vfx/unit_overlay_controller.h"

// Resolving single chain links against a test match:
//
//   TEST_F(ResolverTest, StealsGold) {
//     match.gold(Player::player2, 2);
//     const auto before = matchSnapshot(match.state());
//     auto result = resolve("steal_gold", 5);
//     EXPECT_EQ(result.message, "Player 1 stole 2 Gold");
//   }
namespace zv::test {

// What a link carries besides its action and value. The owner defaults to the activating side.
struct LinkOptions {
  Player activatingPlayer = Player::player1;
  std::optional<Player> owner{};
  std::string name = "Test Effect";
  UnitRef target{};
  UnitRef source{};
  CardRef sourceCard{};
  std::optional<Position> targetPosition{};
  std::optional<std::string> targetText{};
  std::optional<ContextData> linkContext{};
  std::optional<ContextData> effectContext{};
};

ChainLink makeLink(std::string action, Json value = nullptr, LinkOptions options = {});

// Records every effect the resolver asks for, in order.
class RecordingVfxPlayer : public VfxPlayer {
 public:
  struct Call {
    std::string effectId;
    Position target;
    std::optional<Position> source;
    std::optional<std::string> targetUnitId;
    bool damage = false;
  };

  using VfxPlayer::playVfx;
  void playVfx(const std::string& effectId, const Position& target, std::optional<Position> source,
               std::optional<std::string> targetUnitId) override;
  void playDamageVfx(const std::string& effectId, const Position& target,
                     std::optional<Position> sourcePosition) override;

  std::vector<Call> calls;
};

// Both sides' card zones, resources and sockets, every unit on the board with its numbers,
// statuses, items, buffs and shields, the traps on the tiles and the match's messages, as one value: two
// equal snapshots mean the resolver changed nothing it could have touched.
Json matchSnapshot(const GameState& state);

// A match with a resolver whose log lines are collected. The presentation stores exist from the
// start; `withPresentation()` hands them to the resolver (without it, the resolver has none).
class ResolverTest : public MatchTest {
 protected:
  ResolverTest();

  void withPresentation();

  EffectResolutionResult resolve(std::string action, Json value = nullptr, LinkOptions options = {});
  EffectResolutionResult resolve(const ChainLink& link) { return resolver.resolve(link, match.state()); }
  // Whether a collected log line contains the text.
  bool logged(std::string_view text) const;

  VirtualScheduler scheduler;
  HitsplatController hitsplats{scheduler};
  UnitOverlayController overlays{scheduler};
  RecordingVfxPlayer vfx;
  EffectResolver resolver;
  std::vector<std::string> logLines;
};

}  // namespace zv::test
