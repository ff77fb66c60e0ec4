// The deck routes of the account service: list, upload and replace a player's own decks.
#include <string>

#include "core/json/json_reader.h"
#include "server/api/account_api.h"
#include "server/api/replies.h"
#include "server/api/request_body.h"

namespace zv::server {

namespace {

constexpr std::size_t kMaxDeckName = 64;
constexpr std::size_t kMaxCardId = 64;
// Both ends are allowed, so 59 cards are refused and 60 pass. The refusal texts below repeat these
// limits as words and must change with them.
constexpr std::size_t kMinCards = 60;
constexpr std::size_t kMaxCards = 100;
constexpr std::size_t kMaxRelics = 10;

// The deck a body describes, checked as the client checks it before upload.
DeckRecord deckFromBody(const std::string& text, const std::string& userId) {
  const auto request = body::parseObject(text);
  const JsonReader reader(request, "deck");
  // The owner is the authenticated caller, not a field of the body. The deck's id stays unset
  // here; _updateDeck fills it from the path.
  DeckRecord deck{.userId = userId,
                  .name = reader.requiredText("deckName"),
                  .cardIds = reader.requiredTextList("cardIds"),
                  .kingCardId = reader.requiredText("kingCardId"),
                  .castleCardId = reader.requiredText("castleCardId"),
                  .relicCardIds = reader.textList("relicCardIds")};
  body::checkText(deck.name, 1, kMaxDeckName, "Deck name must be 1 to 64 characters");
  // Tested before checkId, which would refuse an empty id too, but with a text that does not say
  // what is missing.
  if (deck.kingCardId.empty()) throw ApiError(400, "Deck has no champion selected");
  if (deck.castleCardId.empty()) throw ApiError(400, "Deck has no castle selected");
  if (deck.cardIds.size() < kMinCards || deck.cardIds.size() > kMaxCards) {
    throw ApiError(400, "Deck must have 60-100 cards (has " + std::to_string(deck.cardIds.size()) + ")");
  }
  if (deck.relicCardIds.size() > kMaxRelics) throw ApiError(400, "A deck has at most 10 relics");
  const auto checkId = [](const std::string& id) {
    body::checkText(id, 1, kMaxCardId, "Card ids must be 1 to 64 characters");
  };
  checkId(deck.kingCardId);
  checkId(deck.castleCardId);
  // Runs after the counts are checked, so at most 100 + 10 listed ids are walked however long the
  // body's lists were.
  for (const auto& id : deck.cardIds) checkId(id);
  for (const auto& id : deck.relicCardIds) checkId(id);
  return deck;
}

}  // namespace

ApiResponse AccountApi::_listDecks(const Call& call) {
  const auto user = _authenticate(call.request);
  Json list = Json::array();
  for (const auto& deck : _decks.listDecks(user.id)) list.push_back(replies::deck(deck));
  return ApiResponse::ok(std::move(list));
}

ApiResponse AccountApi::_createDeck(const Call& call) {
  // Comes before the body is read, so a call without a valid login gets 401 whatever it sent.
  const auto user = _authenticate(call.request);
  auto deck = deckFromBody(call.request.body, user.id);
  // With 99 decks stored one more is let through; at 100 it is refused. Replacing a deck does not
  // count against the limit.
  if (_decks.countDecks(user.id) >= kMaxDecks) throw ApiError(409, "Deck limit reached (100)");
  // Built by hand because ApiResponse::ok always answers 200.
  return {201, replies::deck(_decks.createDeck(std::move(deck), _now()))};
}

ApiResponse AccountApi::_updateDeck(const Call& call) {
  const auto user = _authenticate(call.request);
  auto deck = deckFromBody(call.request.body, user.id);
  // The route's pattern has a single "*", so the first id is the deck's.
  deck.id = call.ids.at(0);
  const auto updated = _decks.updateDeck(std::move(deck), _now());
  if (!updated) throw ApiError(404, "Deck not found");
  return ApiResponse::ok(replies::deck(*updated));
}

}  // namespace zv::server
