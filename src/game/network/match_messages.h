#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/network/game_message.h"

namespace zv {

// The messages that follow a running match (phase changes, draws, battle turns, the end) and the
// keep-alive pair. Built whole from their fields, read back by their own fromJson.

struct PhaseChangeFields {
  std::string phase;                                    // a GamePhase value name, such as "mainPhase"
  std::int64_t currentPlayer = 0;                       // 1 or 2
  std::optional<std::vector<std::string>> battleOrder;  // unit instance ids; the LAN host sends none
  friend bool operator==(const PhaseChangeFields&, const PhaseChangeFields&) = default;
};

// Sent by the LAN host (and the game server) on every phase change; the client compares it with its
// own phase and changes nothing.
class PhaseChangeMessage final : public GameMessage, public PhaseChangeFields {
 public:
  static constexpr std::string_view kType = "phase_change";
  explicit PhaseChangeMessage(PhaseChangeFields fields) : PhaseChangeFields(std::move(fields)) {}
  // The LAN host's form: the phase's value name and the current side, without a battle order.
  static PhaseChangeMessage announce(GamePhase phase, Player currentPlayer);
  static PhaseChangeMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct CardDrawnFields {
  std::string cardId;
  friend bool operator==(const CardDrawnFields&, const CardDrawnFields&) = default;
};

// From the game server: the card the receiver drew. Only logged.
class CardDrawnMessage final : public GameMessage, public CardDrawnFields {
 public:
  static constexpr std::string_view kType = "card_drawn";
  explicit CardDrawnMessage(CardDrawnFields fields) : CardDrawnFields(std::move(fields)) {}
  static CardDrawnMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct OpponentDrewFields {
  std::int64_t handSize = 0;  // after the draw
  friend bool operator==(const OpponentDrewFields&, const OpponentDrewFields&) = default;
};

// From the game server: the opponent drew. Only logged.
class OpponentDrewMessage final : public GameMessage, public OpponentDrewFields {
 public:
  static constexpr std::string_view kType = "opponent_drew";
  explicit OpponentDrewMessage(OpponentDrewFields fields) : OpponentDrewFields(std::move(fields)) {}
  static OpponentDrewMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct UnitTurnFields {
  std::string unitId;  // the unit whose action is awaited
  friend bool operator==(const UnitTurnFields&, const UnitTurnFields&) = default;
};

// Sent by the side that waits for its peer's unit in the battle phase. Only logged.
class UnitTurnMessage final : public GameMessage, public UnitTurnFields {
 public:
  static constexpr std::string_view kType = "unit_turn";
  explicit UnitTurnMessage(UnitTurnFields fields) : UnitTurnFields(std::move(fields)) {}
  static UnitTurnMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct BattleOrderFields {
  std::vector<std::string> unitIds;  // in acting order
  friend bool operator==(const BattleOrderFields&, const BattleOrderFields&) = default;
};

// From the game server; read and not acted on.
class BattleOrderMessage final : public GameMessage, public BattleOrderFields {
 public:
  static constexpr std::string_view kType = "battle_order";
  explicit BattleOrderMessage(BattleOrderFields fields) : BattleOrderFields(std::move(fields)) {}
  static BattleOrderMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct StateHashFields {
  std::int64_t turn = 0;
  std::string hash;
  friend bool operator==(const StateHashFields&, const StateHashFields&) = default;
};

// From the game server; read and not acted on.
class StateHashMessage final : public GameMessage, public StateHashFields {
 public:
  static constexpr std::string_view kType = "state_hash";
  explicit StateHashMessage(StateHashFields fields) : StateHashFields(std::move(fields)) {}
  static StateHashMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct MatchSplitFields {
  std::string action;  // the action after which the two machines parted
  // The sender's fingerprint after it and the one found here; none when the action was refused here.
  std::optional<std::uint64_t> expectedFingerprint;
  std::optional<std::uint64_t> foundFingerprint;
  std::optional<std::string> refusal;  // why this machine refused an action the other had applied
  friend bool operator==(const MatchSplitFields&, const MatchSplitFields&) = default;
};

// Sent by the machine that found its copy of the match no longer the peer's: the match ends there
// and here without a result, and both players are told.
class MatchSplitMessage final : public GameMessage, public MatchSplitFields {
 public:
  static constexpr std::string_view kType = "match_split";
  explicit MatchSplitMessage(MatchSplitFields fields) : MatchSplitFields(std::move(fields)) {}
  static MatchSplitMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct OpponentLinkFields {
  bool away = false;  // the opponent's link to the game server dropped (false: it is back)
  // While away: the whole seconds the server still holds the opponent's seat before the match is
  // given to this side.
  std::optional<std::int64_t> secondsLeft;
  friend bool operator==(const OpponentLinkFields&, const OpponentLinkFields&) = default;
};

// From the game server to the seat that stays: the opponent dropped, or came back. Not numbered
// among the match's frames: only the latest one counts.
class OpponentLinkMessage final : public GameMessage, public OpponentLinkFields {
 public:
  static constexpr std::string_view kType = "opponent_link";
  explicit OpponentLinkMessage(OpponentLinkFields fields) : OpponentLinkFields(std::move(fields)) {}
  static OpponentLinkMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct GameOverFields {
  std::int64_t winner = 0;  // 1 or 2, 0 for a draw
  std::string reason;
  friend bool operator==(const GameOverFields&, const GameOverFields&) = default;
};

// The end of the match, from the LAN host or the game server.
class GameOverMessage final : public GameMessage, public GameOverFields {
 public:
  static constexpr std::string_view kType = "game_over";
  explicit GameOverMessage(GameOverFields fields) : GameOverFields(std::move(fields)) {}
  // No winner is a draw, written 0.
  static GameOverMessage announce(std::optional<Player> winner, std::string reason);
  // The winning side, or none for a draw or a number that names no side.
  std::optional<Player> winnerSide() const;
  static GameOverMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

// Keep-alive. Whoever receives a ping answers with a pong at once; neither is passed on to listeners.
class PingMessage final : public GameMessage {
 public:
  static constexpr std::string_view kType = "ping";
  static PingMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
  friend bool operator==(const PingMessage&, const PingMessage&) { return true; }
};

class PongMessage final : public GameMessage {
 public:
  static constexpr std::string_view kType = "pong";
  static PongMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
  friend bool operator==(const PongMessage&, const PongMessage&) { return true; }
};

}  // namespace zv
