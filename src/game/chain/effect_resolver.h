#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "game/chain/chain_link.h"
#include "game/chain/context_data.h"
#include "game/chain/hitsplat_sink.h"
#include "game/chain/unit_overlay_sink.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// What one resolved chain link did. Only fizzles carry `success` false; a handler that found
// nothing to do still succeeds.
struct EffectResolutionResult {
  bool success = false;
  std::string message{};
  // A map of keys that describe the outcome, or null. The chain acts on "negatedEffect",
  // "preventDamage" and "reduceDamage"; every other key is informational.
  Json data{};

  static EffectResolutionResult succeeded(std::string message, Json data = nullptr);
  // "Effect fizzled: <reason>", no data.
  static EffectResolutionResult fizzled(const std::string& reason);
};

class EffectResolver;

// One effect action: changes the match at once and never waits.
using EffectHandler = std::function<EffectResolutionResult(EffectResolver&, const ChainLink&, GameState&)>;
using EffectHandlerTable = tsl::ordered_map<std::string, EffectHandler>;

// Each action family lives in its own file and adds its handlers by action key; the resolver
// calls every built family once, in `_registerHandlers`.
void addControlActions(EffectHandlerTable& table);   // immobilise, disarm, immunity, damage prevention
void addNegationActions(EffectHandlerTable& table);  // negate an effect, a spell or an attack
void addDestroyActions(EffectHandlerTable& table);   // destroy units and sockets, revive
void addEconomyActions(EffectHandlerTable& table);   // gold and Flow
void addDeckActions(EffectHandlerTable& table);      // deck and hand
void addBuffActions(EffectHandlerTable& table);      // buffs, debuffs and shields
void addDamageActions(EffectHandlerTable& table);
void addHealingActions(EffectHandlerTable& table);

// Carries out one link of a response chain: looks its action key up in a fixed table of
// handlers and runs that handler against the match state. One per match, owned by the chain
// controller; it keeps nothing between links.
class EffectResolver {
 public:
  // Fills the handler table; nothing changes it afterwards.
  EffectResolver();
  // Delayed feedback refers back to this resolver, so it stays where it was made.
  EffectResolver(const EffectResolver&) = delete;
  EffectResolver& operator=(const EffectResolver&) = delete;

  // Set by the chain controller.
  log::Relay onLog;
  std::function<void(const ChainLink&, const EffectResolutionResult&)> onResolved;
  // (source card, cell, text, the card effect's "notification_popup" map or null, activating side).
  std::function<void(const CardRef&, const Position&, const std::string&, const Json&, Player)> onSpecialNotification;
  // The match's presentation stores, each optional: handlers skip feedback whose store is absent,
  // and no match state depends on them.
  HitsplatSink* hitsplats = nullptr;
  VfxPlayer* vfx = nullptr;
  UnitOverlaySink* overlays = nullptr;
  // The match's scheduler, for feedback shown after a pause; without one it shows at once.
  Scheduler* scheduler = nullptr;

  // Fizzles, without calling `onResolved`, when the effect's source unit has left the board or
  // fallen, or when no handler is built for the action.
  EffectResolutionResult resolve(const ChainLink& link, GameState& state);

  // Every action key of the table in registration order, built or not.
  static std::span<const std::string_view> actionKeys();
  const EffectHandlerTable& handlers() const { return _handlers; }

  // --- Shared by the action families -----------------------------------------------------------

  // Runs `step` after `delayMs` on the scheduler (at once without one). Only presentation waits
  // like this; destroying the resolver drops the steps still waiting.
  void afterDelay(std::int64_t delayMs, std::function<void(EffectResolver&)> step);
  // "[EffectResolver] <text>" to `onLog`, when set.
  void logLine(std::string_view text) const;
  template <typename... Args>
  requires(sizeof...(Args) > 0) void logLine(fmt::format_string<Args...> format, Args&&... args) const {
    onLog.tagged("[EffectResolver] ", format, std::forward<Args>(args)...);
  }
  // A whole number, or the whole number under "amount" of a map; anything else (texts, reals,
  // null, a map without "amount") is null, and the handler's default applies.
  static std::optional<int> getIntValue(const Json& value);
  // The unit the board holds at the unit's recorded anchor, when it is that same unit; null
  // otherwise. Hit points are not tested.
  static UnitRef getCurrentUnit(const UnitRef& unit, const GameState& state);
  // The same lookup, and the unit still has hit points.
  static bool sourceUnitExists(const UnitRef& unit, const GameState& state);
  // "turn_based" -> "turnBased": empty parts dropped, nothing lower-cased.
  static std::string normalizeEnumName(std::string_view name);

  // The event data a handler reads: the link's copy, else the effect's own; null when neither.
  static const ContextData* contextOf(const ChainLink& link);
  static Player opponentOf(Player player) { return zv::opponentOf(player); }
  // The "vfx_id" under `phase` in the card's "vfx_config", else `fallback`.
  static std::string cardVfxId(const CardRef& card, std::string_view phase, std::string_view fallback);

 private:
  void _registerHandlers();

  EffectHandlerTable _handlers;
  std::vector<Timer> _delayedFeedback;
};

}  // namespace zv
