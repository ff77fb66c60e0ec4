#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "game/chain/activatable_effect.h"
#include "game/chain/chain_enums.h"
#include "game/chain/chain_link.h"
#include "game/chain/chain_manager.h"
#include "game/chain/context_data.h"
#include "game/chain/effect_resolver.h"
#include "game/chain/trap_trigger_system.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/per_player.h"
#include "game/core/models/position.h"
#include "game/core/models/socketed_card.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// Marks that a summon is being answered; the summon window carries it as its (empty) data.
struct PendingSummon {};

// The match's entry point for event responses. The executors and the turn loop report seven
// events to it; for each it collects the answering unit-card effects, socket triggers and tile
// traps, chains the mandatory ones (the turn player's first, so the other side's resolve first)
// and resolves the chain at once, last in, first out, through the effect resolver. Nothing waits
// for a player: by the time an event call returns its chain has resolved and its window closed.
// A resolved socket trigger is paid, turned face up, shown and sent to the scrap pile; a resolved
// trap leaves its tile unless it persists. One per match, owned by the match owner.
class ChainController {
 public:
  // (socket card name, its karma, where to show it, its first effect's description, the card).
  using SocketNotification = std::function<void(const std::string&, const std::string&, const Position&,
                                                const std::optional<std::string>&, const CardRef&)>;

  ChainController();
  // Resolver steps that wait (numbers shown after a pause) run on the match's scheduler, which
  // outlives this controller; without one they happen at once.
  explicit ChainController(Scheduler& scheduler);
  // The resolver's log callback points back at this controller.
  ChainController(const ChainController&) = delete;
  ChainController& operator=(const ChainController&) = delete;

  // Its callbacks stay silent: this controller resolves its chains itself and keeps no history.
  ChainManager chainManager;
  EffectResolver effectResolver;
  TrapTriggerSystem trapTriggerSystem;
  // The match's effect player (its effect controller), set by the match owner through
  // `setVfxPlayer`; it outlives this controller. Null: socket triggers and effect actions resolve
  // without their effects.
  VfxPlayer* vfxPlayer() const { return _vfx; }
  // Also hands the player to the effect resolver's actions.
  void setVfxPlayer(VfxPlayer* player);

  // Called at the very start of their events, before anything is collected (the story bridge).
  std::function<void(const UnitRef& unit, const CardRef& card)> onUnitSummonedHook;
  std::function<void(const UnitRef& dead, const UnitRef& killer)> onUnitDiedHook;
  std::function<void(const UnitRef& attacker, const UnitRef& defender)> onAttackDeclaredHook;
  std::function<void(const CardRef& spell, Player caster)> onSpellCastHook;
  SocketNotification onSocketNotification;

  // The match whose events this controller answers; also handed to the trap checks. It outlives
  // this controller. Null: every event does nothing.
  void setGameState(GameState* state);
  GameState* gameState() const { return _gameState; }
  void setOnSpecialNotification(decltype(EffectResolver::onSpecialNotification) callback);

  // --- Match events ----------------------------------------------------------------------------
  // The two answering events are true when a resolved link prevented or reduced the damage.

  // After the spell's own effects ran.
  void onSpellCast(const CardRef& spell, Player caster);
  // After a unit of a player was placed (summon, cast placement, champion or castle set-up).
  void onUnitSummoned(const UnitRef& unit, const CardRef& card);
  // For each unit that died in combat, after its on-death effects.
  void onUnitDied(const UnitRef& dead, const UnitRef& killer);
  // Before damage reaches a champion; any other unit answers false at once, silently.
  bool onChampionDamage(const UnitRef& champion, int damage, const UnitRef& source);
  // Before combat. A neutral defender, or an attacker on a cell the defender's side cannot see,
  // opens no window.
  bool onAttackDeclared(const UnitRef& attacker, const UnitRef& defender);
  void onEndOfTurn(Player player);
  // A spell destroyed a socketed card of `owner`.
  void onZephynSocketDestroyed(const CardRef& card, Player owner, Player destroyer);

  bool lastChainPreventedDamage() const { return _lastChainPreventedDamage; }
  bool isSummonPending() const { return _pendingSummon.has_value(); }

 private:
  using Effects = std::vector<ActivatableEffectRef>;

  // --- Collection ------------------------------------------------------------------------------
  Effects _collectSpellTriggers(const CardRef& spell, Player caster);
  Effects _collectSummonTriggers(const UnitRef& unit);
  Effects _collectDeathTriggers(const UnitRef& dead, const UnitRef& killer);
  Effects _collectChampionDamageTriggers(const UnitRef& champion, int damage, const UnitRef& source);
  Effects _collectAttackTriggers(const UnitRef& attacker, const UnitRef& defender);
  Effects _collectEndOfTurnTriggers(Player player);
  Effects _collectZephynSocketDestroyedTriggers(const CardRef& card, Player owner, Player destroyer);
  Effects _collectTrapTriggersAtPosition(const Position& position, TrapTriggerType type, std::optional<Player> player,
                                         const UnitRef& unit);
  // The ready face-down sockets of both sides (player 1's first) that answer the condition and
  // whose owner can still pay for them.
  Effects _collectSocketTriggers(const ContextData& contextData, Player eventPlayer, std::string_view condition,
                                 std::optional<Player> affectedPlayer);
  bool _socketMatchesTrigger(const SocketedCard& socket, std::string_view condition, Player socketOwner,
                             Player eventPlayer, std::optional<Player> affectedPlayer) const;
  ActivatableEffectRef _createSocketActivatableEffect(const SocketedCard& socket,
                                                      std::optional<ContextData> contextData) const;
  void _addFastEffectsToPool(Player player, Effects& pool) const;

  // --- Resolution ------------------------------------------------------------------------------
  // Splits the collected effects, opens the window and resolves it; the common tail of events.
  void _answer(const Effects& collected, ResponseTrigger trigger, ContextData triggerData);
  void _openResponseWindow(const Effects& mandatory, const Effects& others, ResponseTrigger trigger,
                           ContextData triggerData);
  void _addMandatoryTriggersToChain(const Effects& mandatory, Player turnPlayer);
  void _resolveMandatoryChainOrClose();
  void _resolveChain();
  void _negateEarlierLink(const ChainLinkRef& link, const Chain& chain);
  void _handleSocketTriggerResolution(const ChainLink& link);
  void _handleTrapTriggerResolution(const ChainLink& link);
  void _playSocketTriggerVfx(const SocketedCard& socket, const ContextData* context);
  void _fireSocketNotification(const SocketedCard& socket, const ChainLink& link);
  void _closeWindow();
  // The match's log; without a match, nothing is written.
  const log::Channel& _channel() const;

  GameState* _gameState = nullptr;
  VfxPlayer* _vfx = nullptr;
  std::optional<PendingSummon> _pendingSummon;
  bool _lastChainPreventedDamage = false;
  // The Flow that the sockets collected so far for the current event will pay, per side and
  // socket: a side never commits more sockets to one event than its Flow pays for.
  PerPlayer<tsl::ordered_map<std::string, int>> _committedFlow;
};

}  // namespace zv
