#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/network/game_message.h"

namespace zv {

// The messages that open a networked match: joining, LAN announcements and the start of the match.
// Each record is built whole from its fields, for example
//   JoinRequest({.playerName = "Ada", .version = "0.1.0"}),
// and read back by its own fromJson, which applies the wire rules of message_members.h without
// looking at "type" again.

struct JoinRequestFields {
  std::string playerName;
  std::string version;                // "0.1.0" from a LAN client, "1.0.0" online; only logged
  std::optional<std::string> token;   // online only: the one-time game token; masked in every log line
  std::optional<std::string> roomId;  // online only
  friend bool operator==(const JoinRequestFields&, const JoinRequestFields&) = default;
};

// The first message a client sends once its socket is open.
class JoinRequest final : public GameMessage, public JoinRequestFields {
 public:
  static constexpr std::string_view kType = "join_request";
  explicit JoinRequest(JoinRequestFields fields) : JoinRequestFields(std::move(fields)) {}
  static JoinRequest fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct JoinAcceptedFields {
  std::int64_t playerNumber = 0;  // the LAN host always sends 2; the real side comes with game_start
  std::string roomId;
  // LAN only: the hosting player's name, which names the opponent on the joining machine.
  std::optional<std::string> hostName;
  friend bool operator==(const JoinAcceptedFields&, const JoinAcceptedFields&) = default;
};

class JoinAccepted final : public GameMessage, public JoinAcceptedFields {
 public:
  static constexpr std::string_view kType = "join_accepted";
  explicit JoinAccepted(JoinAcceptedFields fields) : JoinAcceptedFields(std::move(fields)) {}
  static JoinAccepted fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct JoinRejectedFields {
  std::string reason;  // the LAN host sends "Game is full"
  friend bool operator==(const JoinRejectedFields&, const JoinRejectedFields&) = default;
};

class JoinRejected final : public GameMessage, public JoinRejectedFields {
 public:
  static constexpr std::string_view kType = "join_rejected";
  explicit JoinRejected(JoinRejectedFields fields) : JoinRejectedFields(std::move(fields)) {}
  static JoinRejected fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct LanAnnounceFields {
  std::string hostName;
  std::int64_t port = 0;  // the LAN game host's WebSocket port
  std::string version;
  std::int64_t playerCount = 0;
  std::int64_t maxPlayers = 0;
  std::string roomId;
  friend bool operator==(const LanAnnounceFields&, const LanAnnounceFields&) = default;
};

// A LAN host's broadcast datagram; never sent over a WebSocket.
class LanAnnounce final : public GameMessage, public LanAnnounceFields {
 public:
  static constexpr std::string_view kType = "lan_announce";
  explicit LanAnnounce(LanAnnounceFields fields) : LanAnnounceFields(std::move(fields)) {}
  static LanAnnounce fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct GameSetupFields {
  std::string phase;
  friend bool operator==(const GameSetupFields&, const GameSetupFields&) = default;
};

// From the game server only; read and not acted on.
class GameSetupMessage final : public GameMessage, public GameSetupFields {
 public:
  static constexpr std::string_view kType = "game_setup";
  explicit GameSetupMessage(GameSetupFields fields) : GameSetupFields(std::move(fields)) {}
  static GameSetupMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct PlayerReadyFields {
  std::string championId;                // "" when the deck names none
  std::string castleId;                  // the chosen castle, else the deck's, else ""
  std::vector<std::string> deckCardIds;  // each id as many times as the deck holds it
  std::optional<std::string> relicId;
  std::optional<Json> avatar;  // the avatar loadout's JSON object, kept as it came
  friend bool operator==(const PlayerReadyFields&, const PlayerReadyFields&) = default;
};

// An online client's deck for the match, sent once its join is accepted.
class PlayerReady final : public GameMessage, public PlayerReadyFields {
 public:
  static constexpr std::string_view kType = "player_ready";
  explicit PlayerReady(PlayerReadyFields fields) : PlayerReadyFields(std::move(fields)) {}
  static PlayerReady fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

struct GameStartFields {
  std::int64_t yourPlayer = 0;  // the receiver's side, 1 or 2
  std::string p1Champion;
  std::string p2Champion;
  std::string p1Castle;  // "" when the side has none
  std::string p2Castle;
  std::int64_t p1HandSize = 0;
  std::int64_t p2HandSize = 0;
  std::optional<std::vector<std::string>> yourHand;
  std::optional<std::int64_t> seed;  // without one the receiver cannot start the match in step
  // The LAN host lists the hand first, in hand order, then the deck; the game server lists the deck
  // as its player sent it, for the receiver to shuffle and deal with the seed.
  std::optional<std::vector<std::string>> p1Deck;
  std::optional<std::vector<std::string>> p2Deck;
  std::optional<std::string> p1Relic;
  std::optional<std::string> p2Relic;
  std::optional<Json> p1Avatar;
  std::optional<Json> p2Avatar;
  friend bool operator==(const GameStartFields&, const GameStartFields&) = default;
};

// The host's or server's start of the match: sides, champions, castles, decks and the shared seed.
class GameStartMessage final : public GameMessage, public GameStartFields {
 public:
  static constexpr std::string_view kType = "game_start";
  explicit GameStartMessage(GameStartFields fields) : GameStartFields(std::move(fields)) {}
  static GameStartMessage fromJson(const Json& object);
  std::string_view type() const override { return kType; }
  Json toJson() const override;
};

}  // namespace zv
