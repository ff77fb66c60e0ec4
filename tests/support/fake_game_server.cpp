/*
 * Plays the server's side of a two-seat match over WebSocket connections. Each connection gets a
 * link whose frames all go through one handler: a join ties the link to a seat, a ready message
 * may start the match, and an action is recorded and answered. Frames from a link without a seat
 * are dropped unless they are joins. Outgoing match messages are addressed by seat, so a seat
 * nobody has taken receives nothing.
 */
#include "support/fake_game_server.h"

#include <utility>

#include "game/core/models/game_enums.h"
#include "game/network/match_messages.h"

namespace zv::test {

FakeGameServer::FakeGameServer(WebSocketServerFactory& network, FakeGameServerOptions options)
    : _options(std::move(options)) {
  _server = network.listen(
      "0.0.0.0", _options.port, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> socket) {
        auto link = std::make_unique<Link>();
        Link& at = *link;
        at.socket = std::move(socket);
        // The handler keeps a reference to the link. Links are held by pointer, so their addresses
        // stay put when the list grows.
        at.listener =
            at.socket->listen({.onFrame = [this, &at](const WebSocketFrame& frame) { _received(at, frame.payload); }});
        _links.push_back(std::move(link));
      }});
}

FakeGameServer::~FakeGameServer() { close(); }

void FakeGameServer::close() {
  if (_server) _server->close();
  // Dropping the listeners stops frames from reaching this object, and with the seats cleared a
  // later sendTo does nothing.
  for (auto& link : _links) link->listener = {};
  _seats.clear();
}

std::string FakeGameServer::url() const { return "ws://127.0.0.1:" + std::to_string(_options.port); }

GameStartFields FakeGameServer::startFor(int seat) const {
  // A seat that has not reported ready yields default fields, so a start can be built early.
  const auto readyOf = [this](int at) {
    const auto found = ready.find(at);
    return found != ready.end() && found->second ? *found->second : PlayerReadyFields{};
  };
  const PlayerReadyFields one = readyOf(1);
  const PlayerReadyFields two = readyOf(2);
  return GameStartFields{.yourPlayer = seat,
                         .p1Champion = one.championId,
                         .p2Champion = two.championId,
                         .p1Castle = one.castleId,
                         .p2Castle = two.castleId,
                         .p1HandSize = 4,
                         .p2HandSize = 4,
                         .seed = _options.seed,
                         .p1Deck = one.deckCardIds,
                         .p2Deck = two.deckCardIds,
                         .p1Relic = one.relicId,
                         .p2Relic = two.relicId};
}

void FakeGameServer::sendTo(int seat, const GameMessage& message) {
  const auto found = _seats.find(seat);
  if (found == _seats.end()) return;
  found->second->socket->sendText(message.encode());
}

void FakeGameServer::_received(Link& link, const std::string& text) {
  const MessagePtr message = GameMessage::decode(text);
  if (const auto* join = message->as<JoinRequest>()) {
    const int seat = join->token == _options.seat1Token ? 1 : join->token == _options.seat2Token ? 2 : 0;
    if (seat == 0) {
      link.socket->sendText(JoinRejected({.reason = "Invalid game token"}).encode());
      return;
    }
    link.seat = seat;
    // A second join with the same token takes over the seat: from then on, messages go to the
    // newer socket.
    _seats[seat] = &link;
    joins[seat] = static_cast<const JoinRequestFields&>(*join);
    link.socket->sendText(JoinAccepted({.playerNumber = seat, .roomId = _options.roomId}).encode());
    return;
  }
  if (link.seat == 0) return;
  if (const auto* ready = message->as<PlayerReady>()) {
    this->ready[link.seat] = static_cast<const PlayerReadyFields&>(*ready);
    _maybeStart();
    return;
  }
  const auto* action = message->as<GameActionMessage>();
  if (!action) return;
  // Recorded before the rule is asked, so an action the rule refuses is kept too.
  actions[link.seat].push_back(*action);
  const int seat = link.seat;
  if (actionRule) {
    if (auto answers = actionRule(seat, *action)) {
      // An empty list of answers sends nothing at all, unlike no value, which falls through to the
      // ordinary success.
      for (const Answer& answer : *answers)
        for (const int to : answer.seats) sendTo(to, answer.result);
      return;
    }
  }
  const ActionResultMessage success =
      ActionResultMessage::success(seat == 1 ? Player::player1 : Player::player2, *action);
  sendTo(1, success);
  sendTo(2, success);
}

void FakeGameServer::_maybeStart() {
  if (_started || !_options.startWhenReady) return;
  // Looking up an absent seat adds an empty entry, which reads as not ready.
  if (!ready[1] || !ready[2]) return;
  _started = true;
  sendTo(1, GameStartMessage(startFor(1)));
  sendTo(2, GameStartMessage(startFor(2)));
}

}  // namespace zv::test
